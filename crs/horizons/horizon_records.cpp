// Horizon arrays and the generators that turn a coordinate system into its horizon: the
// projection's horizon routine (from the horizon list) is called with the spheroid pair
// and a private parameter array, and the result is converted from radians to the
// geographic unit, or from metres without false origin to the linear unit with it.
#include <cstddef>

#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_memory.h"
#include "crs/horizons/horizon_internal.h"

namespace {


// Applies x = (x + dx) / f, y = (y + dy) / f to every point of every element.
void convert(qo_horizon* h, double dx, double dy, double f)
{
    if (!h)
        return;
    for (int i = 0; i < h->count; ++i) {
        double* p = h[i].points;
        for (int k = 0; p && k < h[i].npoints; ++k) {
            p[2 * k] = (p[2 * k] + dx) / f;
            p[2 * k + 1] = (p[2 * k + 1] + dy) / f;
        }
    }
}

qo_spheroid_ae spheroid_of(const qo_geogcs* gcs)
{
    const qo_spheroid* s = qo_datum_spheroid(qo_geogcs_datum(gcs));
    return {qo_spheroid_axis(s), qo_spheroid_esquared(s)};
}

// A projected system's horizon routine called on its spheroid and parameter array; the
// caller's copy of the array is returned in parm for the false origin.
qo_horizon* call_slot(const qo_projcs* pcs, qo_hzn_gen_rtn slot, qo_parm_array parm)
{
    if (!slot)
        return nullptr;
    const qo_spheroid_ae sph = spheroid_of(qo_projcs_geogcs(pcs));
    qo_projcs_parm_array(pcs, parm);
    qo_parm_array scratch;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        scratch[i] = parm[i];
    return slot(&sph, scratch);
}

qo_horizon* gcs_from_slot(const qo_projcs* pcs, qo_hzn_gen_rtn slot)
{
    qo_parm_array parm;
    qo_horizon* h = call_slot(pcs, slot, parm);
    convert(h, 0.0, 0.0, qo::hzn::angular_factor(pcs));
    return h;
}

}  // namespace

extern "C" {

qo_horizon* qo_horizon_allocate(int count)
{
    if (count < 1)
        return nullptr;
    auto* h = static_cast<qo_horizon*>(qo_allocate_rtn(sizeof(qo_horizon) * static_cast<size_t>(count), 0, 0));
    if (!h)
        return nullptr;
    for (int i = 0; i < count; ++i)
        h[i] = qo_horizon{count, QO_HORIZON_ENVELOPE, 0, 0, 0, nullptr};
    return h;
}

void qo_horizon_del(qo_horizon* horizon)
{
    if (!horizon)
        return;
    const int count = horizon->count;
    for (int i = 0; i < count; ++i)
        qo_deallocate_rtn(horizon[i].points, 0, 0);
    qo_deallocate_rtn(horizon, 0, 0);
}

qo_horizon* qo_horizon_gcs_generate(const void* coordsys)
{
    if (qo_geogcs_p(coordsys)) {
        const auto* gcs = static_cast<const qo_geogcs*>(coordsys);
        const qo_spheroid_ae sph = spheroid_of(gcs);
        qo_parm_array parm = {};
        qo_horizon* h = qo_horizon_gcs_normal_cylindrical(&sph, parm);
        convert(h, 0.0, 0.0, qo_angunit_factor(qo_geogcs_unit(gcs)));
        return h;
    }
    if (qo_projcs_p(coordsys)) {
        const auto* pcs = static_cast<const qo_projcs*>(coordsys);
        return gcs_from_slot(pcs, qo_projection_horizon_gcs(qo_projcs_projection(pcs)));
    }
    return nullptr;
}

qo_horizon* qo_generate_horizon(const void* coordsys)
{
    return qo_horizon_gcs_generate(coordsys);
}

qo_horizon* qo_horizon_pcs_generate(const qo_projcs* pcs)
{
    if (!qo_projcs_p(pcs))
        return nullptr;
    qo_parm_array parm;
    qo_horizon* h = call_slot(pcs, qo_projection_horizon_pcs(qo_projcs_projection(pcs)), parm);
    convert(h, parm[0], parm[1], qo_linunit_factor(qo_projcs_unit(pcs)));
    return h;
}

qo_horizon* qo_horizon_gcs_raster_generate(const qo_projcs* pcs)
{
    if (!qo_projcs_p(pcs))
        return nullptr;
    return gcs_from_slot(pcs, qo_projection_horizon_gcs_raster(qo_projcs_projection(pcs)));
}

qo_horizon* qo_horizon_pcs_raster_generate(const qo_projcs* pcs)
{
    if (!qo_projcs_p(pcs))
        return nullptr;
    qo_parm_array parm;
    qo_horizon* h = call_slot(pcs, qo_projection_horizon_pcs_raster(qo_projcs_projection(pcs)), parm);
    convert(h, 0.0, 0.0, qo_linunit_factor(qo_projcs_unit(pcs)));
    return h;
}

}  // extern "C"
