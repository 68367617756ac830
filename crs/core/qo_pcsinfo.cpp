// Projected-system information: the projection's information routine fills the central
// meridian, pole codes and its own flags; the projected extent comes from the
// projection's extent routine or, failing that, from the projected horizon, and is
// widened by 100 m and rounded outward to a step that suits the linear unit (hundreds
// of metres, tenths of kilometres), then normalised through its 16-digit text form.
#include "crs/core/qo_pcsinfo.h"

#include <cmath>

#include "crs/core/qo_memory.h"
#include "crs/core/qo_object_internal.h"
#include "crs/core/qo_pcsinfo_internal.h"
#include "crs/core/qo_unicode.h"

// The default extent from the projected horizon, defined by the horizon layer.
extern "C" int qo_horizon_default_pcsminmax(qo_projcs* pcs, double* min, double* max);

namespace {

constexpr double kWidening = 100.0;  // metres added on every side

double rounding_step(double f)
{
    const double lg = std::log10(f);
    const double k = lg >= 0.0 ? std::floor(lg + 0.5) : 0.0;
    return std::pow(10.0, 2.0 - k);
}

// The value as written with 16 significant digits and read back, so that a rounded
// extent such as 0.1 * -12347 is stored as -1234.7.
double through_text(double x)
{
    char buf[QO_DTOA_BUF_SIZE];
    return qo_atod(qo_dtoa(buf, 16, x));
}

int compute_extent(qo_projcs* pcs, qo_hzn_minmax_rtn extent, double* min, double* max)
{
    if (extent && extent(pcs, min, max) != 0)
        return 1;
    return qo_horizon_default_pcsminmax(pcs, min, max);
}

}  // namespace

namespace qo {

double pcsinfo_round_min(double m, double f)
{
    const double step = rounding_step(f);
    return step * std::floor(((m * f - kWidening) / f) / step);
}

double pcsinfo_round_max(double M, double f)
{
    const double step = rounding_step(f);
    return step * std::ceil(((M * f + kWidening) / f) / step);
}

qo_pcsinfo* pcsinfo_generate(const qo_projcs* cpcs, int flags, qo_hzn_info_rtn info,
                             qo_hzn_minmax_rtn extent)
{
    if (!qo_projcs_p(cpcs) || !info)
        return nullptr;
    // The horizon routines take the system without const; they only read it.
    auto* pcs = const_cast<qo_projcs*>(cpcs);
    const qo_spheroid* sph = qo_datum_spheroid(qo_geogcs_datum(pcs->geogcs));
    const qo_spheroid_ae pair = {qo_spheroid_axis(sph), qo_spheroid_esquared(sph)};
    const double angular = qo_angunit_factor(qo_geogcs_unit(pcs->geogcs));
    qo_parm_array parm;
    qo_projcs_parm_array(pcs, parm);

    auto* record = alloc_record<qo_pcsinfo>(nullptr, "qo_pcsinfo_generate_extended", nullptr);
    if (!record)
        return nullptr;
    if (info(record, pcs, &pair, parm, angular) != 0) {
        free_record(record);
        return nullptr;
    }
    const int mode = flags & 3;
    double min[2] = {0.0, 0.0};
    double max[2] = {0.0, 0.0};
    const unsigned long refusals = qo_mem_refusals();
    const bool found = mode != 0 && compute_extent(pcs, extent, min, max) == 1;
    // An extent routine that ran out of memory is not one that does not apply: no
    // information then, rather than the horizon's extent or none.
    if (qo_mem_refusals() != refusals) {
        free_record(record);
        return nullptr;
    }
    if (!found)
        return record;
    if (mode != 3) {
        const double f = qo_linunit_factor(pcs->unit);
        for (int i = 0; i < 2; ++i) {
            min[i] = through_text(pcsinfo_round_min(min[i], f));
            max[i] = through_text(pcsinfo_round_max(max[i], f));
        }
    }
    record->minx = min[0];
    record->miny = min[1];
    record->maxx = max[0];
    record->maxy = max[1];
    record->flags |= QO_PCSINFO_HAS_EXTENT;
    return record;
}

}  // namespace qo

extern "C" {

qo_pcsinfo* qo_pcsinfo_generate_extended(const qo_projcs* pcs, int flags)
{
    if (!qo_projcs_p(pcs))
        return nullptr;
    return qo::pcsinfo_generate(pcs, flags, qo_projlist_get_infofunc(pcs->projection),
                                qo_horzlist_get_pcsminmaxfunc(pcs->projection));
}

qo_pcsinfo* qo_pcsinfo_generate(const qo_projcs* pcs)
{
    return qo_pcsinfo_generate_extended(pcs, 1);
}

void qo_pcsinfo_del(qo_pcsinfo* info)
{
    if (info)
        qo::free_record(info);
}

}  // extern "C"
