// Horizon of the Gnomonic_Auxiliary_Sphere projection, code 43147: the 75-degree disc of
// the gnomonic modules on the auxiliary sphere. With Auxiliary_Sphere_Type 3 on an
// ellipsoid the centre moves to its authalic latitude, the geographic disc's latitudes
// are taken back to geodetic ones and the projected disc is projected on the authalic
// sphere.
#include "crs/core/qo_parameter.h"
#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

// Decides between two ways of building the 75-degree disc, and both horizon functions branch on
// it. The plain way uses the centre in slots 10 and 11 as given; the authalic way works in
// authalic latitude and differs in where it converts back. The extent function makes the same test
// on a clone's parameters. A sphere takes the plain way even with type 3, since there both
// latitudes agree.
bool authalic(const qo_spheroid_ae* sph, const double* parm)
{
    return !sphere(sph->e2) && int_parm(parm[12]) == 3;
}

int qo_hzn_gnomonic_auxs_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph, const double* parm,
                              double factor)
{
    return qo_hzn_gnomonic_vector.info(info, pcs, sph, parm, factor);
}

int qo_hzn_gnomonic_auxs_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kLongitudeOfCenter, kLatitudeOfCenter,
                                  kAuxiliarySphereType});
}

qo_horizon* qo_hzn_gnomonic_auxs_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    if (!authalic(sph, parm))
        return qo_horizon_gcs_circle_setup(sph->a, 0.0, parm[10], parm[11], kGnomonicRadius, 0.25);
    // The constants depend only on e2, so one block serves the centre and every vertex.
    double block[QO_AUXSPHERE_CONSTANTS_COUNT];
    qo_beta_authalic_constants(block, 3, sph->e2);
    const double beta0 = qo_phi_to_beta_wconst(block, sph->e2, parm[11]);
    qo_horizon* h = qo_horizon_gcs_circle_setup(sph->a, 0.0, parm[10], beta0, kGnomonicRadius, 0.25);
    for (int i = 0; h && i < h->count; ++i) {
        // Only latitudes change; longitude is the same on the authalic sphere.
        for (int k = 0; h[i].points && k < h[i].npoints; ++k)
            h[i].points[2 * k + 1] = qo_beta_to_phi_wconst(block, sph->e2, h[i].points[2 * k + 1]);
    }
    return h;
}

qo_horizon* qo_hzn_gnomonic_auxs_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    if (!authalic(sph, parm)) {
        qo_horizon* h = qo_horizon_pcs_circle_setup(sph->a, 0.0, parm[10], parm[11], kGnomonicRadius, 0.25);
        return project(qo_prj_gnomonic_auxs_vector, sph, parm, h);
    }
    qo_parm_array local;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        local[i] = parm[i];
    // The centre is converted here and the spheroid passed below has e2 = 0, so the projection
    // works directly in authalic latitudes.
    local[11] = qo_phi_to_beta(sph->e2, parm[11]);
    local[12] = 0.0;
    const qo_spheroid_ae authalic_sphere{qo_auth_r(sph->a, sph->e2), 0.0};
    qo_horizon* h = qo_horizon_pcs_circle_setup(sph->a, 0.0, local[10], local[11], kGnomonicRadius, 0.25);
    return project(qo_prj_gnomonic_auxs_vector, &authalic_sphere, local, h);
}

int qo_hzn_gnomonic_auxs_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    // Works on a clone because the centre is moved to (0, 0). The other parameters stay, so false
    // easting and northing still shift the result.
    qo_projcs* clone = qo_projcs_clone(pcs);
    if (!clone)
        return 0;
    qo_parameter** slots = qo_projcs_parameters_ptr(clone);
    const char* names[2] = {"Longitude_Of_Center", "Latitude_Of_Center"};
    for (int i = 0; i < 2; ++i) {
        if (slots[10 + i])
            qo_parameter_value_set(slots[10 + i], 0.0);
        else
            slots[10 + i] = qo_parameter_new(names[i], 0.0);
    }
    qo_projcs_unload_constants(clone);
    const double f = angular_factor(clone), e2 = esquared(clone), b = kGnomonicRadius / f;
    double c = kGnomonicRadius;
    // The rim's north point is at authalic 75 degrees, which is a slightly larger geodetic
    // latitude. The east and west points lie on the equator, where the two agree.
    if (!sphere(e2) && slots[12] && int_parm(qo_parameter_value(slots[12])) == 3)
        c = qo_beta_to_phi(e2, kGnomonicRadius);
    double xy[8] = {-b, 0.0, 0.0, c / f, b, 0.0, 0.0, -c / f};
    return extent_of_points(clone, 4, xy, min, max);
}

}  // namespace

// The functions above have internal linkage and are reached from outside through this table. Its
// entries are positional, so their order must follow qo_hzn_vector.
extern "C" const qo_hzn_vector qo_hzn_gnomonic_auxs_vector = {
    43147, 0, qo_hzn_gnomonic_auxs_horizon_gcs, qo_hzn_gnomonic_auxs_horizon_pcs, nullptr, nullptr,
    qo_hzn_gnomonic_auxs_info, qo_hzn_gnomonic_auxs_dflts, qo_hzn_gnomonic_auxs_pcsminmax};
