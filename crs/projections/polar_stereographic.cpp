// Polar_Stereographic_Variant_A (code 43066), _Variant_B (43067) and _Variant_C (43068): the
// polar stereographic projection in the three parameterisations of EPSG Guidance Note 7-2
// (methods 9810: scale factor at the pole; 9829: latitude of true scale; 9830: latitude of true
// scale with the false origin where that parallel crosses the longitude of origin). They have no
// formulas of their own: variant A runs "Stereographic" with its origin on a pole, variants B and
// C run "Stereographic_North_Pole" or "Stereographic_South_Pole" (Snyder, "Map Projections: A
// Working Manual", USGS PP 1395 (1987), eqs. (21-33) to (21-35)); variant C moves the origin by
// the radius of the standard parallel, rho_c = a cos phi_c / w(phi_c) (EPSG 7-2, method 9830).
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Longitude_Of_Origin (lambda0); variant A: 5 Scale_Factor (k0 at the pole),
// 6 Latitude_Of_Origin (its sign chooses the pole); variants B, C: 3 Standard_Parallel_1
// (phi_c, whose sign chooses the pole). Angles in radians.
// Constants: those of the method run, in its layout (variant A 3 or 25 doubles, B and C 1 or 20).
#include <algorithm>
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

// --- Variant A: "Stereographic" with the latitude of origin on its pole ---------------------

// The parameters with the latitude of origin moved onto the pole of its side (0 goes north); a
// value already at the pole within 2^-53 is kept as it is.
void onto_pole(const double* parm, double* out)
{
    std::copy(parm, parm + QO_PARM_COUNT, out);
    const double phi0 = parm[6];
    const double pole = phi0 >= 0.0 ? QO_PI_2 : -QO_PI_2;
    if (phi0 == QO_PI_2 || phi0 == -QO_PI_2 || qo_eq_eps(phi0, pole, QO_EPS53)) return;
    out[6] = pole;
}

int qo_prj_polar_stereographic_variant_a_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    double p[QO_PARM_COUNT];
    onto_pole(parm, p);
    return qo_prj_stereographic_vector.constfunc(c, sph, p);
}

int qo_prj_polar_stereographic_variant_a_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                             const int* ivals, const double* dvals)
{
    double p[QO_PARM_COUNT];
    onto_pole(parm, p);
    return qo_prj_stereographic_vector.forward(sph, p, n, xy, ivals, dvals);
}

int qo_prj_polar_stereographic_variant_a_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                             const int* ivals, const double* dvals)
{
    double p[QO_PARM_COUNT];
    onto_pole(parm, p);
    return qo_prj_stereographic_vector.inverse(sph, p, n, xy, ivals, dvals);
}

int qo_prj_polar_stereographic_variant_a_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {
        {5, "Scale_Factor", false}, {2, "Longitude_Of_Origin", true}, {6, "Latitude_Of_Origin", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

// --- Variants B and C: the polar method of the standard parallel's hemisphere --------------

bool is_north(const double* parm)
{
    return parm[3] >= 0.0;  // a NaN parallel goes south
}

const qo_prj_vector& polar_method(const double* parm)
{
    return is_north(parm) ? qo_prj_stereographic_north_pole_vector : qo_prj_stereographic_south_pole_vector;
}

int qo_prj_polar_stereographic_variant_b_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    return polar_method(parm).constfunc(c, sph, parm);
}

int qo_prj_polar_stereographic_variant_b_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                             const int* ivals, const double* dvals)
{
    return polar_method(parm).forward(sph, parm, n, xy, ivals, dvals);
}

int qo_prj_polar_stereographic_variant_b_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                             const int* ivals, const double* dvals)
{
    return polar_method(parm).inverse(sph, parm, n, xy, ivals, dvals);
}

int polar_bc_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Longitude_Of_Origin", true},
                                                  {3, "Standard_Parallel_1", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

int qo_prj_polar_stereographic_variant_b_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return polar_bc_valid(parms, name, err);
}

int qo_prj_polar_stereographic_variant_c_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    return polar_method(parm).constfunc(c, sph, parm);
}

// Distance from the pole to the standard parallel, by the polar method's own radius formula
// (so that (lambda0, phi_c) lands exactly on the origin). d holds the polar method's constants.
double parallel_radius(bool north, const qo_spheroid_ae* sph, double phic, const double* d)
{
    double chic = phic, c = d[0];
    if (!qo_prj::is_sphere(sph->e2)) {
        chic = qo_phi_to_chi_wconst(d + 2, sph->e2, phic);  // (3-1)
        c /= d[1];                                          // 2 a k0 / E
    }
    return c * (north ? qo_tan_pid4_minus_phid2(0, 1, chic) : qo_tan_pid4_plus_phid2(0, 1, chic));  // (21-33)
}

int qo_prj_polar_stereographic_variant_c_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                             const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_polar_stereographic_variant_c_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const bool north = is_north(parm);
    const double rhoc = parallel_radius(north, sph, parm[3], k.dvals());
    const int done = polar_method(parm).forward(sph, parm, n, xy, k.ivals(), k.dvals());
    const double shift = north ? rhoc : -rhoc;
    for (int i = 0; i < n; ++i)
        xy[2 * i + 1] += shift;
    return done;
}

int qo_prj_polar_stereographic_variant_c_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,
                                             const int* ivals, const double* dvals)
{
    if (n <= 0) return 0;
    qo_prj::CallConstants k(qo_prj_polar_stereographic_variant_c_constants, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const bool north = is_north(parm);
    const double rhoc = parallel_radius(north, sph, parm[3], k.dvals());
    const double shift = north ? rhoc : -rhoc;
    for (int i = 0; i < n; ++i)
        xy[2 * i + 1] -= shift;
    return polar_method(parm).inverse(sph, parm, n, xy, k.ivals(), k.dvals());
}

int qo_prj_polar_stereographic_variant_c_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return polar_bc_valid(parms, name, err);
}

}  // namespace

extern "C" {

const qo_prj_vector qo_prj_polar_stereographic_variant_a_vector = {
    43066, 0, "Polar_Stereographic_Variant_A", qo_prj_polar_stereographic_variant_a_fwd,
    qo_prj_polar_stereographic_variant_a_inv, qo_prj_polar_stereographic_variant_a_constants,
    qo_prj_polar_stereographic_variant_a_valid, nullptr, nullptr};

const qo_prj_vector qo_prj_polar_stereographic_variant_b_vector = {
    43067, 0, "Polar_Stereographic_Variant_B", qo_prj_polar_stereographic_variant_b_fwd,
    qo_prj_polar_stereographic_variant_b_inv, qo_prj_polar_stereographic_variant_b_constants,
    qo_prj_polar_stereographic_variant_b_valid, nullptr, nullptr};

const qo_prj_vector qo_prj_polar_stereographic_variant_c_vector = {
    43068, 0, "Polar_Stereographic_Variant_C", qo_prj_polar_stereographic_variant_c_fwd,
    qo_prj_polar_stereographic_variant_c_inv, qo_prj_polar_stereographic_variant_c_constants,
    qo_prj_polar_stereographic_variant_c_valid, nullptr, nullptr};

}  // extern "C"
