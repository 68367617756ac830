// Auxiliary-sphere variants of six spherical methods: Mercator_Auxiliary_Sphere (43104),
// Miller_Cylindrical_Auxiliary_Sphere (43103), Mollweide_Auxiliary_Sphere (43109),
// Orthographic_Auxiliary_Sphere (43141), Stereographic_Auxiliary_Sphere (43126) and
// Van_der_Grinten_I_Auxiliary_Sphere (43129). Each runs its base record on a sphere that
// Auxiliary_Sphere_Type (slot 12, read as (int)(value + 0.001)) chooses from the ellipsoid:
// 0 the semi-major radius a, 1 the semi-minor radius a sqrt(1 - e2), 2 the authalic radius Rq,
// 3 the authalic sphere (radius Rq, authalic latitudes), any other value as 0. On a sphere the
// base runs on it unchanged. Mercator_Auxiliary_Sphere with type 0 is the "web" Mercator.
// Formulas: the authalic radius and latitude, Snyder, "Map Projections: A Working Manual", USGS
// PP 1395 (1987), eqs. (3-11), (3-12), (3-18); the projections are those of the base records.
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers), 12
// Auxiliary_Sphere_Type, and the base's own: 2 Central_Meridian for all but Orthographic (10
// Longitude_Of_Center, 11 Latitude_Of_Center); Mercator 3 Standard_Parallel_1; Stereographic 5
// Scale_Factor and 6 Latitude_Of_Origin. Angles in radians.
// Constants: the base's spherical constants on the auxiliary sphere followed, for type 3 on an
// ellipsoid, by the authalic-latitude block:
//   Mercator       2 or 20: {R cos phi1, 0, [2..19] block} (no scale factor, northing from the equator)
//   Miller, Van der Grinten I  none or 18: {[0..17] block}
//   Mollweide      2 or 20: {R sqrt 2, R sqrt 2 / (pi/2), [2..19] block}
//   Orthographic   2 or 20: {cos phi1, sin phi1, [2..19] block} (phi1 the latitude of the centre)
//   Stereographic  3 or 21: {2 R k0, sin phi0, cos phi0, [3..20] block}
// with each latitude parameter replaced by its authalic latitude for type 3.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_prj_parm_rules.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kAuthalicSphere = 3;
constexpr int kMaxCount = 21;
constexpr double kSqrt2 = 1.4142135623730951;

// Auxiliary_Sphere_Type as an integer, truncated toward zero after adding 0.001.
int sphere_type(const double* parm)
{
    const double v = parm[12] + 0.001;
    if (!(v > -1.0e6 && v < 1.0e6)) return 0;  // NaN or absurd: behaves as 0
    return static_cast<int>(v);
}

bool authalic_sphere(const qo_spheroid_ae* sph, const double* parm)
{
    return !qo_prj::is_sphere(sph->e2) && sphere_type(parm) == kAuthalicSphere;
}

double sphere_radius(const qo_spheroid_ae* sph, const double* parm)
{
    if (qo_prj::is_sphere(sph->e2)) return sph->a;
    switch (sphere_type(parm)) {
    case 1: return sph->a * std::sqrt(1.0 - sph->e2);
    case 2:
    case 3: return qo_auth_r(sph->a, sph->e2);
    default: return sph->a;
    }
}

enum class Kind { Mercator, Miller, Mollweide, Orthographic, Stereographic, VanDerGrinten };

// How one member sits on its base: the base record, the slot of the base's latitude parameter
// (-1 when none), and where the authalic block lies in the constants.
struct Member {
    Kind kind;
    const qo_prj_vector& base;
    int lat_slot;
    int block;
    int count_sphere;  // doubles stored unless type 3 on an ellipsoid (0: nothing stored)
};

// The base's latitude parameter on the auxiliary sphere (authalic for type 3).
double sphere_latitude(const Member& m, const qo_spheroid_ae* sph, const double* parm, const double* block)
{
    const double phi = parm[m.lat_slot];
    return authalic_sphere(sph, parm) ? qo_phi_to_beta_wconst(block, sph->e2, phi) : phi;
}

int member_constants(const Member& m, qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const bool t3 = authalic_sphere(sph, parm);
    if (!t3 && m.count_sphere == 0) return 0;  // the base needs nothing
    double d[kMaxCount] = {};
    double* block = d + m.block;
    if (t3) qo_beta_authalic_constants(block, 0, sph->e2);
    const double r = sphere_radius(sph, parm);
    switch (m.kind) {
    case Kind::Mercator: d[0] = r * std::cos(sphere_latitude(m, sph, parm, block)); break;
    case Kind::Mollweide:
        d[0] = r * kSqrt2;
        d[1] = r * kSqrt2 / QO_PI_2;
        break;
    case Kind::Orthographic: {
        const double phi1 = sphere_latitude(m, sph, parm, block);
        d[0] = std::cos(phi1);
        d[1] = std::sin(phi1);
        break;
    }
    case Kind::Stereographic: {
        const double phi0 = sphere_latitude(m, sph, parm, block);
        d[0] = 2.0 * r * parm[5];
        d[1] = std::sin(phi0);
        d[2] = std::cos(phi0);
        break;
    }
    case Kind::Miller:
    case Kind::VanDerGrinten: break;
    }
    const int n = t3 ? m.block + QO_AUXSPHERE_CONSTANTS_COUNT : m.count_sphere;
    return qo_prj::store_constants(c, d, n);
}

// The base's forward or inverse on the auxiliary sphere, with authalic latitudes for type 3.
int member_convert(const Member& m, qo_prj_const_rtn constfunc, bool forward, const qo_spheroid_ae* sph,
                   const double* parm, int n, double* xy, const int* ivals, const double* dvals)
{
    const qo_prj_conv_rtn base = forward ? m.base.forward : m.base.inverse;
    if (!base) return 0;
    // Loaded or not, the base always sees this member's constants (which may hold none).
    qo_prj::CallConstants k(constfunc, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const qo_spheroid_ae aux{sphere_radius(sph, parm), 0.0};
    if (qo_prj::is_sphere(sph->e2)) return base(sph, parm, n, xy, k.ivals(), k.dvals());
    if (!authalic_sphere(sph, parm)) return base(&aux, parm, n, xy, k.ivals(), k.dvals());

    const double e2 = sph->e2;
    const double* block = k.dvals() + m.block;
    double p[QO_PARM_COUNT];
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        p[i] = parm[i];
    if (m.lat_slot >= 0) p[m.lat_slot] = qo_phi_to_beta_wconst(block, e2, parm[m.lat_slot]);
    if (forward) {
        for (int i = 0; i < n; ++i)
            xy[2 * i + 1] = qo_phi_to_beta_wconst(block, e2, xy[2 * i + 1]);  // (3-11)
        const int done = base(&aux, p, n, xy, k.ivals(), k.dvals());
        if (done == 0)
            for (int i = 0; i < n; ++i)
                xy[2 * i + 1] = qo_beta_to_phi_wconst(block, e2, xy[2 * i + 1]);
        return done;
    }
    const int done = base(&aux, p, n, xy, k.ivals(), k.dvals());
    if (done != 0)
        for (int i = 0; i < n; ++i)
            xy[2 * i + 1] = qo_beta_to_phi_wconst(block, e2, xy[2 * i + 1]);  // (3-18)
    return done;
}

const Member kMercator{Kind::Mercator, qo_prj_mercator_vector, 3, 2, 2};
const Member kMiller{Kind::Miller, qo_prj_miller_cylindrical_vector, -1, 0, 0};
const Member kMollweide{Kind::Mollweide, qo_prj_mollweide_vector, -1, 2, 2};
const Member kOrthographic{Kind::Orthographic, qo_prj_orthographic_vector, 11, 2, 2};
const Member kStereographic{Kind::Stereographic, qo_prj_stereographic_vector, 6, 3, 3};
const Member kVanDerGrinten{Kind::VanDerGrinten, qo_prj_van_der_grinten_i_vector, -1, 0, 0};

// The four routines of one member, named as its record expects.
#define QO_AUXS_ROUTINES(id, member)                                                                       \
    int qo_prj_##id##_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)            \
    {                                                                                                      \
        return member_constants(member, c, sph, parm);                                                     \
    }                                                                                                      \
    int qo_prj_##id##_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* iv, \
                          const double* dv)                                                                \
    {                                                                                                      \
        if (n <= 0) return 0;                                                                              \
        return member_convert(member, qo_prj_##id##_constants, true, sph, parm, n, xy, iv, dv);            \
    }                                                                                                      \
    int qo_prj_##id##_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* iv, \
                          const double* dv)                                                                \
    {                                                                                                      \
        if (n <= 0) return 0;                                                                              \
        return member_convert(member, qo_prj_##id##_constants, false, sph, parm, n, xy, iv, dv);           \
    }

QO_AUXS_ROUTINES(mercator_auxs, kMercator)
QO_AUXS_ROUTINES(miller_cylindrical_auxs, kMiller)
QO_AUXS_ROUTINES(mollweide_auxs, kMollweide)
QO_AUXS_ROUTINES(orthographic_auxs, kOrthographic)
QO_AUXS_ROUTINES(stereographic_auxs, kStereographic)
QO_AUXS_ROUTINES(van_der_grinten_i_auxs, kVanDerGrinten)

#undef QO_AUXS_ROUTINES

int qo_prj_mercator_auxs_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {
        {12, "Auxiliary_Sphere_Type", false}, {2, "Central_Meridian", true}, {3, "Standard_Parallel_1", false}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

// Miller, Mollweide and Van der Grinten I: the central meridian and the type.
int meridian_and_type_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true},
                                                  {12, "Auxiliary_Sphere_Type", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

int qo_prj_miller_cylindrical_auxs_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return meridian_and_type_valid(parms, name, err);
}

int qo_prj_mollweide_auxs_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return meridian_and_type_valid(parms, name, err);
}

int qo_prj_van_der_grinten_i_auxs_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return meridian_and_type_valid(parms, name, err);
}

int qo_prj_orthographic_auxs_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{10, "Longitude_Of_Center", true},
                                                  {11, "Latitude_Of_Center", true},
                                                  {12, "Auxiliary_Sphere_Type", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

int qo_prj_stereographic_auxs_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{5, "Scale_Factor", false},
                                                  {2, "Central_Meridian", true},
                                                  {12, "Auxiliary_Sphere_Type", true},
                                                  {6, "Latitude_Of_Origin", false}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" {

// The comparator (slots 0, 1, 2, 3 and 12 equal) is the core's qo_prj_mercator_auxs_comp.
const qo_prj_vector qo_prj_mercator_auxs_vector = {
    43104, 0, "Mercator_Auxiliary_Sphere", qo_prj_mercator_auxs_fwd, qo_prj_mercator_auxs_inv,
    qo_prj_mercator_auxs_constants, qo_prj_mercator_auxs_valid, qo_prj_mercator_auxs_comp, nullptr};

const qo_prj_vector qo_prj_miller_cylindrical_auxs_vector = {
    43103, 0, "Miller_Cylindrical_Auxiliary_Sphere", qo_prj_miller_cylindrical_auxs_fwd,
    qo_prj_miller_cylindrical_auxs_inv, qo_prj_miller_cylindrical_auxs_constants,
    qo_prj_miller_cylindrical_auxs_valid, nullptr, nullptr};

const qo_prj_vector qo_prj_mollweide_auxs_vector = {
    43109, 0, "Mollweide_Auxiliary_Sphere", qo_prj_mollweide_auxs_fwd, qo_prj_mollweide_auxs_inv,
    qo_prj_mollweide_auxs_constants, qo_prj_mollweide_auxs_valid, nullptr, nullptr};

const qo_prj_vector qo_prj_orthographic_auxs_vector = {
    43141, 0, "Orthographic_Auxiliary_Sphere", qo_prj_orthographic_auxs_fwd, qo_prj_orthographic_auxs_inv,
    qo_prj_orthographic_auxs_constants, qo_prj_orthographic_auxs_valid, nullptr, nullptr};

const qo_prj_vector qo_prj_stereographic_auxs_vector = {
    43126, 0, "Stereographic_Auxiliary_Sphere", qo_prj_stereographic_auxs_fwd, qo_prj_stereographic_auxs_inv,
    qo_prj_stereographic_auxs_constants, qo_prj_stereographic_auxs_valid, nullptr, nullptr};

const qo_prj_vector qo_prj_van_der_grinten_i_auxs_vector = {
    43129, 0, "Van_der_Grinten_I_Auxiliary_Sphere", qo_prj_van_der_grinten_i_auxs_fwd,
    qo_prj_van_der_grinten_i_auxs_inv, qo_prj_van_der_grinten_i_auxs_constants,
    qo_prj_van_der_grinten_i_auxs_valid, nullptr, nullptr};

}  // extern "C"
