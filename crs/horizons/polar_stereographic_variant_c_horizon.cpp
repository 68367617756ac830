// Horizon of the Polar_Stereographic_Variant_C projection, code 43068: variant B with
// the false origin moved to the standard parallel, so its projected coordinates are the
// pole module's shifted along y by rho_F = +-2 a k0 tan(pi/4 -+ chi_F/2) / c, the
// projected distance of the standard parallel from the pole (Snyder, Map Projections -
// A Working Manual, 1987, eq. 21-33). Geographic horizon and information as variant B.
#include <cmath>

#include "crs/core/qo_parameter.h"
#include "crs/horizons/stereographic_polar.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_trig.h"

namespace {

using namespace qo::hzn;

const qo_hzn_vector& pole_module(double phi_f)
{
    return phi_f >= 0.0 ? qo_hzn_stereographic_north_pole_vector : qo_hzn_stereographic_south_pole_vector;
}

int qo_hzn_polar_stereographic_variant_c_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph,
                                              const double* parm, double factor)
{
    return pole_module(parm[3]).info(info, pcs, sph, parm, factor);
}

int qo_hzn_polar_stereographic_variant_c_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kLongitudeOfOrigin, kStandardParallel1});
}

qo_horizon* qo_hzn_polar_stereographic_variant_c_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    return pole_module(parm[3]).horizon_gcs(sph, parm);
}

qo_horizon* qo_hzn_polar_stereographic_variant_c_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double phi_f = parm[3], pole = phi_f >= 0.0 ? 1.0 : -1.0;
    const double k0 = polar_scale(sph, phi_f, pole), d = 2.0 * sph->a * k0;
    const bool sph_ = sphere(sph->e2);
    const double c = sph_ ? 1.0 : polar_c(std::sqrt(sph->e2));
    const double chi_f = sph_ ? phi_f : qo_phi_to_chi(sph->e2, phi_f);
    const double rho0 = pole > 0.0 ? qo_tan_pid4_minus_phid2(0, 1, chi_f) * d / c
                                   : -d * qo_tan_pid4_plus_phid2(0, 1, chi_f) / c;
    double r = k0 * (-0.7853981633974483) + 3.141592653589793;
    if (r > 3.12413936106985)
        r = 3.12413936106985;
    const double rho = sph_ ? std::tan(r / 2.0) * d
                            : std::tan((kHalfPi - qo_phi_to_chi(sph->e2, kHalfPi - r)) / 2.0) * d / c;
    qo_horizon* h = single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_NONE, 1441);
    if (!h)
        return nullptr;
    double theta = 0.0;
    for (int i = 0; i < 1440; ++i) {
        set(h, i, std::cos(theta) * rho, std::sin(-theta) * rho + rho0);
        theta += kQuarterDegree;
    }
    set(h, 1440, h->points[0], h->points[1]);
    return h;
}

// The shift of the false origin from the projection's own constants (0 when they
// cannot be loaded), in metres.
double origin_shift(qo_projcs* pcs, double phi_f, double e2)
{
    if (!qo_projcs_isconstloaded(pcs))
        qo_projcs_load_constants(pcs);
    if (qo_projcs_constants_status(pcs) != QO_CONSTANTS_LOADED)
        return 0.0;
    const double* dv = qo_constants_dvals(qo_projcs_constants(pcs));
    if (!dv)
        return 0.0;
    const bool sph = sphere(e2);
    const double d = dv[0], c = sph ? 1.0 : dv[1];
    const double chi = sph ? phi_f : qo_phi_to_chi_wconst(dv + 2, e2, phi_f);
    return phi_f >= 0.0 ? qo_tan_pid4_minus_phid2(0, 1, chi) * d / c : -qo_tan_pid4_plus_phid2(0, 1, chi) * d / c;
}

int qo_hzn_polar_stereographic_variant_c_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_parm_array parm;
    qo_projcs_parm_array(pcs, parm);
    const double phi_f = parm[3], e2 = esquared(pcs);
    const double u = qo_linunit_factor(qo_projcs_unit(pcs));
    const double rho0 = origin_shift(pcs, phi_f, e2);
    // The pole projection on the same system, for the extent about the pole.
    qo_geogcs* gcs = qo_geogcs_clone(qo_projcs_geogcs(pcs));
    qo_linunit* unit = qo_linunit_clone(qo_projcs_unit(pcs));
    qo_parameter* slots[QO_PARM_COUNT] = {};
    qo_parameter* const* own = qo_projcs_parameters_ptr(pcs);
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        slots[i] = own[i] ? qo_parameter_clone(own[i]) : nullptr;
    qo_projection* prj = qo_projection_new(phi_f >= 0.0 ? "Stereographic_North_Pole" : "Stereographic_South_Pole");
    qo_projcs* tmp = qo_projcs_new("tmp", gcs, prj, slots, unit);
    int result = 0;
    if (tmp) {
        result = pole_module(phi_f).pcsminmax(tmp, min, max);
        qo_projcs_del(tmp);
    } else {
        qo_projection_del(prj);
        qo_geogcs_del(gcs);
        qo_linunit_del(unit);
        for (qo_parameter* p : slots)
            qo_parameter_del(p);
    }
    min[1] += rho0 / u;
    max[1] += rho0 / u;
    return result;
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_polar_stereographic_variant_c_vector = {
    43068, 0, qo_hzn_polar_stereographic_variant_c_horizon_gcs, qo_hzn_polar_stereographic_variant_c_horizon_pcs,
    nullptr, nullptr, qo_hzn_polar_stereographic_variant_c_info, qo_hzn_polar_stereographic_variant_c_dflts,
    qo_hzn_polar_stereographic_variant_c_pcsminmax};
