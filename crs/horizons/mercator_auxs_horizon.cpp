// Horizon of the Mercator_Auxiliary_Sphere projection, code 43104: the Mercator world
// between +-89 degrees on the auxiliary sphere that Auxiliary_Sphere_Type selects (0 the
// radius a, 1 the semi-minor axis, 2 the authalic radius, 3 the authalic radius with
// authalic latitudes, where the limit is authalic latitude 89 degrees). Information as
// Mercator; scale factor and latitude of origin play no part.
#include <cmath>

#include "crs/core/qo_parameter.h"
#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_trig.h"

namespace {

using namespace qo::hzn;

constexpr double k89 = 1.5533430342749532;

// Picks the sphere for both horizons. With zero eccentricity all the radii coincide, so slot 12 is
// ignored and the plain case 0 serves.
int aux_type(const qo_spheroid_ae* sph, const double* parm)
{
    return sphere(sph->e2) ? 0 : int_parm(parm[12]);
}

int qo_hzn_mercator_auxs_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph, const double* parm,
                              double factor)
{
    return qo_hzn_mercator_vector.info(info, pcs, sph, parm, factor);
}

int qo_hzn_mercator_auxs_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kStandardParallel1,
                                  kAuxiliarySphereType});
}

qo_horizon* qo_hzn_mercator_auxs_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    qo_horizon* h = mercator_envelope(parm[2], -k89, k89);
    // For type 3 the envelope's +-89 degrees are authalic latitudes, so each point's latitude (odd
    // index) is turned into a geodetic one; longitudes stay as they are.
    if (h && aux_type(sph, parm) == 3) {
        double block[QO_AUXSPHERE_CONSTANTS_COUNT];
        qo_beta_authalic_constants(block, 3, sph->e2);
        for (int i = 0; i < h->npoints; ++i)
            h->points[2 * i + 1] = qo_beta_to_phi_wconst(block, sph->e2, h->points[2 * i + 1]);
    }
    return h;
}

qo_horizon* qo_hzn_mercator_auxs_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double phi1 = parm[3];
    // Radius of the standard parallel on a sphere of radius a; it stands for type 0 and for values
    // outside 1 to 3.
    double r = sph->a * std::cos(phi1);
    switch (aux_type(sph, parm)) {
    case 1:
        r = sph->a * std::sqrt(1.0 - sph->e2) * std::cos(phi1);
        break;
    case 2:
        r = qo_auth_r(sph->a, sph->e2) * std::cos(phi1);
        break;
    case 3:
        // Unlike type 2, the standard parallel must itself become an authalic latitude before its
        // cosine is taken.
        r = qo_auth_r(sph->a, sph->e2) * std::cos(qo_phi_to_beta(sph->e2, phi1));
        break;
    default:
        break;
    }
    // ln tan(89.5 degrees) is about 4.74, so the rectangle runs 4.74 r north and south but only pi
    // r east and west. 89 degrees is already a latitude on the chosen sphere, so type 3 needs no
    // conversion here.
    const double c = std::log(qo_tan_pid4_plus_phid2(0, 0, k89));
    return envelope(-kPi * r + 1e-6, -c * r, kPi * r - 1e-6, c * r, 1, QO_HORIZON_REPLICATE_NONE);
}

int qo_hzn_mercator_auxs_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    const double f = angular_factor(clone), e2 = esquared(clone);
    // An absent slot 12 counts as type 0.
    const qo_parameter* t = qo_projcs_parameters_ptr(clone)[12];
    const double type = t ? qo_parameter_value(t) : 0.0;
    const double limit = !sphere(e2) && int_parm(type) == 3 ? qo_beta_to_phi(e2, k89) : k89;
    // Two opposite corners bound the rectangle; dividing by f gives the system's own angular unit,
    // such as 180 for pi in degrees.
    double xy[4] = {-kPi / f, -limit / f, kPi / f, limit / f};
    return extent_of_points(clone, 2, xy, min, max);
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_mercator_auxs_vector = {
    43104, 0, qo_hzn_mercator_auxs_horizon_gcs, qo_hzn_mercator_auxs_horizon_pcs, nullptr, nullptr,
    qo_hzn_mercator_auxs_info, qo_hzn_mercator_auxs_dflts, qo_hzn_mercator_auxs_pcsminmax};
