// Horizon of the Orthographic_Auxiliary_Sphere projection, code 43141: the hemisphere of
// the orthographic module on the auxiliary sphere, both discs drawn with the geographic
// inset. With Auxiliary_Sphere_Type 3 on an ellipsoid the centre moves to its authalic
// latitude, the geographic disc's latitudes are taken back to geodetic ones and the
// projected disc is projected on the authalic sphere.
#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

bool authalic(const qo_spheroid_ae* sph, const double* parm)
{
    return !sphere(sph->e2) && int_parm(parm[12]) == 3;
}

int qo_hzn_orthographic_auxs_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph, const double* parm,
                                  double factor)
{
    return qo_hzn_orthographic_vector.info(info, pcs, sph, parm, factor);
}

int qo_hzn_orthographic_auxs_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kLongitudeOfCenter, kLatitudeOfCenter,
                                  kAuxiliarySphereType});
}

int qo_hzn_orthographic_auxs_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    return qo_hzn_orthographic_vector.pcsminmax(pcs, min, max);
}

qo_horizon* qo_hzn_orthographic_auxs_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    if (!authalic(sph, parm))
        return qo_horizon_gcs_circle_setup(sph->a, 0.0, parm[10], parm[11], orthographic_radius(parm[11]), 0.1);
    double block[QO_AUXSPHERE_CONSTANTS_COUNT];
    qo_beta_authalic_constants(block, 3, sph->e2);
    const double beta0 = qo_phi_to_beta_wconst(block, sph->e2, parm[11]);
    qo_horizon* h = qo_horizon_gcs_circle_setup(sph->a, 0.0, parm[10], beta0, orthographic_radius(beta0), 0.1);
    for (int i = 0; h && i < h->count; ++i) {
        for (int k = 0; h[i].points && k < h[i].npoints; ++k)
            h[i].points[2 * k + 1] = qo_beta_to_phi_wconst(block, sph->e2, h[i].points[2 * k + 1]);
    }
    return h;
}

qo_horizon* qo_hzn_orthographic_auxs_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    if (!authalic(sph, parm)) {
        qo_horizon* h =
            qo_horizon_pcs_circle_setup(sph->a, 0.0, parm[10], parm[11], orthographic_radius(parm[11]), 0.1);
        return project(qo_prj_orthographic_auxs_vector, sph, parm, h);
    }
    qo_parm_array local;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        local[i] = parm[i];
    local[11] = qo_phi_to_beta(sph->e2, parm[11]);
    local[12] = 0.0;
    const qo_spheroid_ae authalic_sphere{qo_auth_r(sph->a, sph->e2), 0.0};
    qo_horizon* h = qo_horizon_pcs_circle_setup(sph->a, 0.0, local[10], local[11], orthographic_radius(local[11]), 0.1);
    return project(qo_prj_orthographic_auxs_vector, &authalic_sphere, local, h);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_orthographic_auxs_vector = {
    43141, 0, qo_hzn_orthographic_auxs_horizon_gcs, qo_hzn_orthographic_auxs_horizon_pcs, nullptr, nullptr,
    qo_hzn_orthographic_auxs_info, qo_hzn_orthographic_auxs_dflts, qo_hzn_orthographic_auxs_pcsminmax};
