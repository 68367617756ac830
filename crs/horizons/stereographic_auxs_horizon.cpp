// Horizon of the Stereographic_Auxiliary_Sphere projection, code 43126: the disc of the
// oblique stereographic module on the auxiliary sphere. With Auxiliary_Sphere_Type 3 on
// an ellipsoid the centre moves to its authalic latitude, the disc is traced there and
// its latitudes are taken back to geodetic ones; the projected outline is projected on
// the authalic sphere about the authalic centre.
#include <cmath>

#include "crs/core/qo_parameter.h"
#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

bool authalic(const qo_spheroid_ae* sph, const double* parm)
{
    return !sphere(sph->e2) && int_parm(parm[12]) == 3;
}

int qo_hzn_stereographic_auxs_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph, const double* parm,
                                   double factor)
{
    return qo_hzn_stereographic_vector.info(info, pcs, sph, parm, factor);
}

int qo_hzn_stereographic_auxs_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kScaleFactor, kCentralMeridian, kLatitudeOfOrigin,
                                  kAuxiliarySphereType});
}

qo_horizon* qo_hzn_stereographic_auxs_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double r = stereographic_radius(parm[5]);
    if (!authalic(sph, parm))
        return qo_horizon_gcs_circle_setup(sph->a, 0.0, parm[2], parm[6], r, 0.25);
    double block[QO_AUXSPHERE_CONSTANTS_COUNT];
    qo_beta_authalic_constants(block, 3, sph->e2);
    const double beta0 = qo_phi_to_beta_wconst(block, sph->e2, parm[6]);
    qo_horizon* h = qo_horizon_gcs_circle_setup(sph->a, 0.0, parm[2], beta0, r, 0.25);
    for (int i = 0; h && i < h->count; ++i) {
        for (int k = 0; h[i].points && k < h[i].npoints; ++k)
            h[i].points[2 * k + 1] = qo_beta_to_phi_wconst(block, sph->e2, h[i].points[2 * k + 1]);
    }
    return h;
}

qo_horizon* qo_hzn_stereographic_auxs_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double r = stereographic_radius(parm[5]);
    if (!authalic(sph, parm)) {
        qo_horizon* h = qo_horizon_pcs_circle_setup(sph->a, 0.0, parm[2], parm[6], r, 0.25);
        return project(qo_prj_stereographic_auxs_vector, sph, parm, h);
    }
    qo_parm_array local;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        local[i] = parm[i];
    local[6] = qo_phi_to_beta(sph->e2, parm[6]);
    local[12] = 0.0;
    const qo_spheroid_ae authalic_sphere{qo_auth_r(sph->a, sph->e2), 0.0};
    qo_horizon* h = qo_horizon_pcs_circle_setup(sph->a, 0.0, local[2], local[6], r, 0.25);
    return project(qo_prj_stereographic_auxs_vector, &authalic_sphere, local, h);
}

// The disc centred on (0, 0): its rim on the equator and its northernmost and
// southernmost rim points (beyond the pole, on the opposite meridian, for a disc larger
// than a hemisphere).
int qo_hzn_stereographic_auxs_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    qo_parameter** slots = qo_projcs_parameters_ptr(clone);
    if (slots[6])
        qo_parameter_value_set(slots[6], 0.0);
    else
        slots[6] = qo_parameter_new("Latitude_Of_Origin", 0.0);
    qo_projcs_unload_constants(clone);
    const double f = angular_factor(clone), e2 = esquared(clone);
    const double r = kPi - qo_parameter_value(slots[5]) * kPi / 4.0;
    double rr, c;
    if (r > 3.12413936106985) {
        rr = 3.12413936106985;
        c = kDegree;
    } else if (r < kDegree) {
        rr = c = kDegree;
    } else {
        rr = r;
        c = r > kHalfPi ? kPi - r : r;
    }
    if (!sphere(e2) && slots[12] && int_parm(qo_parameter_value(slots[12])) == 3)
        c = qo_beta_to_phi(e2, c);
    const double l = rr > kHalfPi ? kPi / f : 0.0;
    double xy[8] = {-rr / f, 0.0, l, c / f, rr / f, 0.0, l, -c / f};
    return extent_of_points(clone, 4, xy, min, max);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_stereographic_auxs_vector = {
    43126, 0, qo_hzn_stereographic_auxs_horizon_gcs, qo_hzn_stereographic_auxs_horizon_pcs, nullptr, nullptr,
    qo_hzn_stereographic_auxs_info, qo_hzn_stereographic_auxs_dflts, qo_hzn_stereographic_auxs_pcsminmax};
