// Default false origins, units and cluster tolerances a coordinate system gives a coordinate
// reference: for a projected system the lower-left of its projected extent at 10^-4 of a metre
// per system unit; for a geographic system -400 degrees at 10^-9 degree per system unit; fixed
// z and measure defaults chosen by the feature option bits.
#include <algorithm>
#include <cmath>

#include "crs/core/qo_datum.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unit.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_status.h"
#include "shape/model/sg_status_map.h"
#include "shape/model/sg_units.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPer1e9Degree = 1.7453292519943298e-11;

// A units factor always travels with its rounding step and half step.
void set_units(double& units, double& step, double& half, double value)
{
    units = value;
    SgsCalcCRound(&step, value);
    SgsCalcHalfSU(&half, step);
}

// 0, -142 when the system has no projected-system information or SG_OUT_OF_MEMORY.
int projected_defaults(const qo_projcs* pcs, SgCoordRef* cr)
{
    const unsigned long refusals = qo_mem_refusals();
    qo_pcsinfo* info = qo_pcsinfo_generate(pcs);
    if (!info) return qo_mem_refusals() != refusals ? SG_OUT_OF_MEMORY : JXS_ERROR_INVALID_COORDSYS_ID;
    const double f = qo_unit_factor(qo_projcs_unit(pcs)); // metres per unit
    cr->falsex = info->minx;
    cr->falsey = info->miny;
    set_units(cr->xyunits, cr->xycround, cr->xyhalfsu, 1.0 / ((1.0 / f) * 0.0001));
    cr->xycluster_tol = 0.001 / f;
    qo_pcsinfo_del(info);
    return 0;
}

void geographic_defaults(const qo_geogcs* gcs, SgCoordRef* cr)
{
    const double f = qo_unit_factor(qo_geogcs_unit(gcs)); // radians per unit
    cr->falsex = cr->falsey = -(kPi / (f * 180.0) * 400.0);
    set_units(cr->xyunits, cr->xycround, cr->xyhalfsu, 1.0 / ((1.0 / f) * kRadiansPer1e9Degree));
    // One millimetre due east on the equator, in the system's angular unit.
    const qo_spheroid* sph = qo_datum_spheroid(qo_geogcs_datum(gcs));
    const double a = qo_spheroid_axis(sph);
    const double fl = qo_spheroid_flattening(sph);
    double lon = 0.0, lat = 0.0;
    qo_geodesic_coordinate(&lon, &lat, a, (2.0 - fl) * fl, 0.0, 0.0, 0.001, kPi / 2.0);
    cr->xycluster_tol = std::max(lon * (1.0 / f), lat * (1.0 / f));
}

}  // namespace

extern "C" {

int JXS_coordref_get_default_offsets_units_using_cs(const qo_coordsys* cs, int options,
                                                    SgCoordRef* cr)
{
    // A coordinate-system handle is the geographic or projected system itself.
    if (qo_projcs_p(cs)) {
        if (int err = projected_defaults(reinterpret_cast<const qo_projcs*>(cs), cr)) return err;
    } else if (qo_geogcs_p(cs)) {
        geographic_defaults(reinterpret_cast<const qo_geogcs*>(cs), cr);
    }
    const double zm_units = (options & JXS_OPTION_HIGH_PRECISION) ? 10000.0 : 1000.0;
    if (options & JXS_OPTION_Z) {
        cr->falsez = -100000.0;
        set_units(cr->zunits, cr->zcround, cr->zhalfsu, zm_units);
        cr->zcluster_tol = 0.001;
    }
    if (options & JXS_OPTION_M) {
        cr->falsem = -100000.0;
        set_units(cr->munits, cr->mcround, cr->mhalfsu, zm_units);
        cr->mcluster_tol = 0.001;
    }
    return 0;
}

int JXS_coordref_get_default_offsets_units(int code, int options, SgCoordRef* cr)
{
    if (code == -1) return JXS_ERROR_INVALID_COORDSYS_ID;
    qo_coordsys* cs = static_cast<qo_coordsys*>(qo_factory_coordsys(code));
    if (!cs) return JXS_ERROR_INVALID_COORDSYS_ID;
    const int result = JXS_coordref_get_default_offsets_units_using_cs(cs, options, cr);
    qo_coordsys_del(cs);
    return result;
}

}  // extern "C"
