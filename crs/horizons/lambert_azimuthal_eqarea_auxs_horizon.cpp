// Horizon of the Lambert_Azimuthal_Equal_Area_Auxiliary_Sphere projection, code 43133:
// the 179.75-degree disc of the Lambert azimuthal equal-area module on the auxiliary
// sphere. With Auxiliary_Sphere_Type 3 on an ellipsoid the centre moves to its authalic
// latitude and the outline is projected on the authalic sphere. The extent is the full
// projected disc of radius 2R about the false origin.
#include <cmath>

#include "crs/core/qo_parameter.h"
#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"

namespace {

using namespace qo::hzn;

// The radius is pi less a quarter degree, so the disc stops just short of the antipode; the far
// limit is pi/2 - 2e-7.
constexpr double kRadius = 3.1372293304598076;
constexpr double kFarLimit = 1.5707961267948967;

// Type 3 matters only off the sphere: with e2 zero, geodetic and authalic latitudes coincide and
// no conversion is needed.
bool authalic(const qo_spheroid_ae* sph, const double* parm)
{
    return !sphere(sph->e2) && int_parm(parm[12]) == 3;
}

// Distance to the pole of the centre's own hemisphere; the equator counts as north and gives pi/2.
double pole_distance(double phi0) { return phi0 >= 0.0 ? kHalfPi - phi0 : phi0 + kHalfPi; }

// Slots 2 and 6 mean the same in both projections, so the parameters pass through unchanged, with
// the centre still geodetic.
int qo_hzn_lambert_azimuthal_eqarea_auxs_info(qo_pcsinfo* info, qo_projcs* pcs, const qo_spheroid_ae* sph,
                                              const double* parm, double factor)
{
    return qo_hzn_lambert_azimuthal_eqarea_vector.info(info, pcs, sph, parm, factor);
}

int qo_hzn_lambert_azimuthal_eqarea_auxs_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kLatitudeOfOrigin,
                                  kAuxiliarySphereType});
}

qo_horizon* qo_hzn_lambert_azimuthal_eqarea_auxs_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const bool aux = authalic(sph, parm);
    double block[QO_AUXSPHERE_CONSTANTS_COUNT];
    double c = parm[6], l = kFarLimit;
    if (aux) {
        qo_beta_authalic_constants(block, 3, sph->e2);
        c = qo_phi_to_beta_wconst(block, sph->e2, c);
        // The limit is converted along with the centre, so the test below compares two latitudes
        // of the same kind.
        l = qo_phi_to_beta_wconst(block, sph->e2, kFarLimit);
    }
    qo_horizon* h;
    // A centre this near a pole gets a plain band two turns wide that leaves out only the strip at
    // the opposite pole.
    if (std::fabs(c) > l) {
        const double w = 6.283185507179586;
        h = parm[6] > 0.0 ? envelope(-w, -l, w, kHalfPi, 1, QO_HORIZON_REPLICATE_NONE)
                          : envelope(-w, -kHalfPi, w, l, 1, QO_HORIZON_REPLICATE_NONE);
    } else {
        h = qo_horizon_gcs_circle_setup(sph->a, 0.0, parm[2], c, kRadius, 0.25);
    }
    // Latitudes, the odd entries of each point pair, return to geodetic. Without aux the block was
    // never filled, so the loop must not run.
    for (int i = 0; aux && h && i < h->count; ++i) {
        for (int k = 0; h[i].points && k < h[i].npoints; ++k)
            h[i].points[2 * k + 1] = qo_beta_to_phi_wconst(block, sph->e2, h[i].points[2 * k + 1]);
    }
    return h;
}

qo_horizon* qo_hzn_lambert_azimuthal_eqarea_auxs_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    qo_parm_array local;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        local[i] = parm[i];
    qo_spheroid_ae s = *sph;
    double work = parm[6];
    // The centre and spheroid are replaced together, in local copies, so the forward routine works
    // wholly on the authalic sphere and the caller's parameters stay intact.
    if (authalic(sph, parm)) {
        work = qo_phi_to_beta(sph->e2, parm[6]);
        local[6] = work;
        local[12] = 0.0;
        s = {qo_auth_r(sph->a, sph->e2), 0.0};
    }
    qo_horizon* h;
    if (pole_distance(work) < kSliver)
        h = lambert_azimuthal_polar_ring(parm[6] >= 0.0, work >= 0.0);
    else
        h = qo_horizon_pcs_circle_setup(sph->a, 0.0, parm[2], work, kRadius, 0.25);
    return project(qo_prj_lambert_azimuthal_eqarea_auxs_vector, &s, local, h);
}

// Uses the closed form 2R sin(c/2), which reaches 2R at c = pi, instead of projecting sample
// points.
int qo_hzn_lambert_azimuthal_eqarea_auxs_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    if (!qo_projcs_p(pcs))
        return 0;
    const qo_spheroid* sp = qo_datum_spheroid(qo_geogcs_datum(qo_projcs_geogcs(pcs)));
    const double a = qo_spheroid_axis(sp), fl = qo_spheroid_flattening(sp), e2 = qo_spheroid_esquared(sp);
    const double u = qo_linunit_factor(qo_projcs_unit(pcs));
    qo_parameter* const* slots = qo_projcs_parameters_ptr(pcs);
    const double fe = slots[0] ? qo_parameter_value(slots[0]) : 0.0;
    const double fn = slots[1] ? qo_parameter_value(slots[1]) : 0.0;
    double r = a;
    // Type 1 takes the semi-minor axis, 2 and 3 the authalic radius; other values or an empty slot
    // keep the semi-major axis.
    if (slots[12]) {
        const int t = static_cast<int>(qo_parameter_value(slots[12]));
        if (t == 1)
            r = a * (1.0 - fl);
        else if (t == 2 || t == 3)
            r = qo_auth_r(a, e2);
    }
    // Only the radius is divided by the unit factor; the false origin is used as stored. With r =
    // 6378137, u = 1 and fe = 500000, x runs from -12256274 to 13256274.
    const double d = 2.0 * r / u;
    min[0] = fe - d;
    max[0] = fe + d;
    min[1] = fn - d;
    max[1] = fn + d;
    return 1;
}

}  // namespace

// The handlers have internal linkage, so other files reach them through this table, whose entries
// are matched by position.
extern "C" const qo_hzn_vector qo_hzn_lambert_azimuthal_eqarea_auxs_vector = {
    43133, 0, qo_hzn_lambert_azimuthal_eqarea_auxs_horizon_gcs, qo_hzn_lambert_azimuthal_eqarea_auxs_horizon_pcs,
    nullptr, nullptr, qo_hzn_lambert_azimuthal_eqarea_auxs_info, qo_hzn_lambert_azimuthal_eqarea_auxs_dflts,
    qo_hzn_lambert_azimuthal_eqarea_auxs_pcsminmax};
