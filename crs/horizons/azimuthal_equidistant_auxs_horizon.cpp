// Horizon of the Azimuthal_Equidistant_Auxiliary_Sphere projection, code 43132: the
// region of the azimuthal equidistant module on the auxiliary sphere, with a cap radius
// of pi less 0.0001 degree for every centre. With Auxiliary_Sphere_Type 3 on an
// ellipsoid the centre moves to its authalic latitude; the projected extent is the disc
// of radius pi R about the false origin, R the auxiliary sphere's radius.
#include <cmath>

#include "crs/core/qo_parameter.h"
#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

// The cap stops short of the antipode, the one point that this projection spreads over a whole
// circle.
constexpr double kRadius = 3.1415909082605413;     // pi - 0.0001 degree
constexpr double kLimit = 1.5707961267948967;      // pi/2 - 2e-7

// Slot 12 holds the auxiliary sphere type. On a sphere authalic and geodetic latitudes coincide,
// so type 3 needs no conversion there.
bool authalic(const qo_spheroid_ae* sph, const double* parm)
{
    return !sphere(sph->e2) && int_parm(parm[12]) == 3;
}

int qo_hzn_azimuthal_equidistant_auxs_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph,
                                           const double* parm, double factor)
{
    return qo_hzn_azimuthal_equidistant_vector.info(info, pcs, sph, parm, factor);
}

int qo_hzn_azimuthal_equidistant_auxs_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin,
                                  kAuxiliarySphereType});
}

// With aux set, the region is built in authalic latitude and only its finished vertices go back to
// geodetic latitude.
qo_horizon* qo_hzn_azimuthal_equidistant_auxs_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const bool aux = authalic(sph, parm);
    double block[QO_AUXSPHERE_CONSTANTS_COUNT];
    double c = parm[6], t = kLimit;
    if (aux) {
        qo_beta_authalic_constants(block, 3, sph->e2);
        c = qo_phi_to_beta_wconst(block, sph->e2, c);
        // The pole limit is converted too, so that c and t are compared in the same kind of
        // latitude.
        t = qo_phi_to_beta_wconst(block, sph->e2, kLimit);
    }
    qo_horizon* h;
    // A centre within 2e-7 of a pole gets a band over all longitudes instead of a circle; near the
    // north pole it runs from -t to pi/2, leaving out a thin strip at the far pole.
    if (std::fabs(c) > t) {
        const double w = kTwoPi + kSliver;
        h = c > 0.0 ? envelope(-w, -t, w, kHalfPi, 1, QO_HORIZON_REPLICATE_NONE)
                    : envelope(-w, -kHalfPi, w, t, 1, QO_HORIZON_REPLICATE_NONE);
    } else {
        h = qo_horizon_gcs_circle_setup(sph->a, 0.0, parm[2], c, kRadius, 0.25);
    }
    // block is filled only when aux is set, so that test has to guard the loop. Odd entries are
    // latitudes; the longitudes stay as they are.
    for (int i = 0; aux && h && i < h->count; ++i) {
        for (int k = 0; h[i].points && k < h[i].npoints; ++k)
            h[i].points[2 * k + 1] = qo_beta_to_phi_wconst(block, sph->e2, h[i].points[2 * k + 1]);
    }
    return h;
}

qo_horizon* qo_hzn_azimuthal_equidistant_auxs_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    qo_parm_array local;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        local[i] = parm[i];
    qo_spheroid_ae s = *sph;
    // The centre becomes authalic and the sphere of radius R_q replaces the ellipsoid together;
    // doing one without the other would mix two surfaces. Other types keep the given spheroid.
    if (authalic(sph, parm)) {
        local[6] = qo_phi_to_beta(sph->e2, parm[6]);
        local[12] = 0.0;
        s = {qo_auth_r(sph->a, sph->e2), 0.0};
    }
    return azimuthal_equidistant_outline(qo_prj_azimuthal_equidistant_auxs_vector, &s, local, kRadius);
}

int qo_hzn_azimuthal_equidistant_auxs_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    if (!qo_projcs_p(pcs))
        return 0;
    const qo_spheroid* sp = qo_datum_spheroid(qo_geogcs_datum(qo_projcs_geogcs(pcs)));
    const double a = qo_spheroid_axis(sp), fl = qo_spheroid_flattening(sp), e2 = qo_spheroid_esquared(sp);
    const double u = qo_linunit_factor(qo_projcs_unit(pcs));
    qo_parameter* const* slots = qo_projcs_parameters_ptr(pcs);
    const double fe = slots[0] ? qo_parameter_value(slots[0]) : 0.0;
    const double fn = slots[1] ? qo_parameter_value(slots[1]) : 0.0;
    const int type = slots[12] ? int_parm(qo_parameter_value(slots[12])) : 0;
    double r = a;
    if (type == 1)
        r = a * (1.0 - fl);
    else if (type == 2 || type == 3)
        r = qo_auth_r(a, e2);
    // Dividing by the unit factor puts the radius in the unit of the false origin. With a =
    // 6378137, type 0 and u = 1, h is about 20037508.34. It takes the full pi, not kRadius, so the
    // box reaches slightly beyond the outline.
    const double h = r * kPi / u;
    min[0] = fe - h;
    max[0] = fe + h;
    min[1] = fn - h;
    max[1] = fn + h;
    return 1;
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_azimuthal_equidistant_auxs_vector = {
    43132, 0, qo_hzn_azimuthal_equidistant_auxs_horizon_gcs, qo_hzn_azimuthal_equidistant_auxs_horizon_pcs,
    nullptr, nullptr, qo_hzn_azimuthal_equidistant_auxs_info, qo_hzn_azimuthal_equidistant_auxs_dflts,
    qo_hzn_azimuthal_equidistant_auxs_pcsminmax};
