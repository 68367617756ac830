// Rectified skew orthomorphic: Rectified_Skew_Orthomorphic_Center (code 43054) and
// Rectified_Skew_Orthomorphic_Natural_Origin (code 43053). The oblique Mercator of the azimuth
// core (hotine_azimuth.cpp) with the skew coordinates rotated into the grid by the angle of the
// rectified grid given as a parameter instead of by the azimuth of the central line (EPSG
// Guidance Note 7-2, "Hotine Oblique Mercator (variant B)" for the centre form, "(variant A)" for
// the natural-origin form, with gamma_c the rectified-grid angle):
//   x = v cos gamma_c + u sin gamma_c,  y = u cos gamma_c - v sin gamma_c,
// u measured from the centre (u - u_c) in the centre form. The marker value +-720 degrees of the
// rotation asks for the core's own rectified-grid angle gamma0 (the azimuth of the central line
// at the natural origin).
//
// Parameters (slot, unit): False_Easting (0, m) and False_Northing (1, m), applied by the
// drivers; Scale_Factor k0 (5); Azimuth (7, rad), Longitude_Of_Center (10, rad) and
// Latitude_Of_Center (11, rad), read by the core; XY_Plane_Rotation gamma_c (14, rad). All but
// the false origin and the scale factor are required.
// Constants: those of the azimuth core (hotine_oblique_mercator.h); the records read
// sin gamma0 [3], cos gamma0 [4] and u_c [7].
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/hotine_oblique_mercator.h"
#include "crs/projections/hotine_setup.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr double kFourPi = 12.566370614359172;  // 720 degrees: use the core's gamma0

void rotation_by_parameter(const double* parm, const double* d, double* s, double* c)
{
    const double theta = parm[14];
    if (qo_eq(theta, theta >= 0.0 ? kFourPi : -kFourPi)) {
        *s = d[3];
        *c = d[4];
        return;
    }
    *s = std::sin(theta);
    *c = theta == (theta >= 0.0 ? QO_PI_2 : -QO_PI_2) ? 0.0 : std::cos(theta);
}

}  // namespace

extern "C" {

static int qo_prj_rso_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    return qo_prj_hotine_azimuth_constants(c, sph, parm);
}

static constexpr qo_prj::HotineGrid kCentreGrid = {qo_prj_rso_constants, qo_prj_hotine_azimuth_fwd,
                                                   rotation_by_parameter, true};
static constexpr qo_prj::HotineGrid kCentreInverse = {qo_prj_rso_constants, qo_prj_hotine_azimuth_inv,
                                                      rotation_by_parameter, true};
static constexpr qo_prj::HotineGrid kOriginGrid = {qo_prj_rso_constants, qo_prj_hotine_azimuth_fwd,
                                                   rotation_by_parameter, false};
static constexpr qo_prj::HotineGrid kOriginInverse = {qo_prj_rso_constants, qo_prj_hotine_azimuth_inv,
                                                      rotation_by_parameter, false};

static int qo_prj_rso_center_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                                 const double* dvals)
{
    return qo_prj::hotine_grid_fwd(kCentreGrid, sph, parm, n, xy, ivals, dvals);
}

static int qo_prj_rso_center_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                                 const double* dvals)
{
    return qo_prj::hotine_grid_inv(kCentreInverse, sph, parm, n, xy, ivals, dvals);
}

static int qo_prj_rso_natorigin_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                    const int* ivals, const double* dvals)
{
    return qo_prj::hotine_grid_fwd(kOriginGrid, sph, parm, n, xy, ivals, dvals);
}

static int qo_prj_rso_natorigin_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                    const int* ivals, const double* dvals)
{
    return qo_prj::hotine_grid_inv(kOriginInverse, sph, parm, n, xy, ivals, dvals);
}

static int qo_prj_rso_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {
        {5, "Scale_Factor", false},
        {10, "Longitude_Of_Center", true},
        {11, "Latitude_Of_Center", true},
        {7, "Azimuth", true},
        {14, "XY_Plane_Rotation", true},
    };
    return qo_prj::check_slots(parms, name, err, kRules);
}

const qo_prj_vector qo_prj_rso_center_vector = {43054,
                                                0,
                                                "Rectified_Skew_Orthomorphic_Center",
                                                qo_prj_rso_center_fwd,
                                                qo_prj_rso_center_inv,
                                                qo_prj_rso_constants,
                                                qo_prj_rso_valid,
                                                nullptr,
                                                nullptr};

const qo_prj_vector qo_prj_rso_natorigin_vector = {43053,
                                                   0,
                                                   "Rectified_Skew_Orthomorphic_Natural_Origin",
                                                   qo_prj_rso_natorigin_fwd,
                                                   qo_prj_rso_natorigin_inv,
                                                   qo_prj_rso_constants,
                                                   qo_prj_rso_valid,
                                                   nullptr,
                                                   nullptr};

}  // extern "C"
