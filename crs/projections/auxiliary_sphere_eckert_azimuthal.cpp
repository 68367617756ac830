// The auxiliary-sphere variants of five spherical methods: Equidistant_Cylindrical (code
// 43102), Eckert_VI (43110), Eckert_IV (43112), Azimuthal_Equidistant (43132) and Gnomonic
// (43147)_Auxiliary_Sphere. Each runs its base method's record (code - 100) on a sphere picked
// by Auxiliary_Sphere_Type: 0 radius a, 1 radius b, 2 the authalic radius, 3 the authalic
// radius with geodetic latitudes (of the points and of the base's latitude parameter)
// replaced by authalic ones; other values read as 0. On a sphere the base runs unchanged.
// Formulas: the authalic radius and latitude of J. P. Snyder, "Map Projections: A Working
// Manual", USGS Professional Paper 1395 (1987), (3-11), (3-13), (3-18), through the library's
// authalic series.
// Parameters: False_Easting (slot 0, m), False_Northing (1, m), Central_Meridian (2, rad; the
// gnomonic variant Longitude_Of_Center, 10), Auxiliary_Sphere_Type (12, integer read as
// (int)(value + 0.001)), and the base's latitude parameter: Standard_Parallel_1 (3) of the
// equidistant cylindrical, Latitude_Of_Origin (6) of the azimuthal equidistant and
// Latitude_Of_Center (11) of the gnomonic variant.
#include <cmath>
#include <cstring>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_trig.h"
#include "crs/projections/prj_common.h"

namespace {

constexpr int kAuxSphereType = 12;

// What differs between the variants: the base record, the slot of its latitude parameter (-1
// none), and whether the constants start with the base's two sphere constants (then the
// authalic block follows them at entry 2).
enum class Lead { none, sin_cos, cos_sin };
struct Variant {
    const qo_prj_vector* base;
    int lat_slot;
    Lead lead;
};

constexpr Variant kEquidistantCylindrical{&qo_prj_equidistant_cylindrical_vector, 3, Lead::none};
constexpr Variant kEckertIV{&qo_prj_eckert_iv_vector, -1, Lead::none};
constexpr Variant kEckertVI{&qo_prj_eckert_vi_vector, -1, Lead::none};
constexpr Variant kAzimuthalEquidistant{&qo_prj_azimuthal_equidistant_vector, 6, Lead::sin_cos};
constexpr Variant kGnomonic{&qo_prj_gnomonic_vector, 11, Lead::cos_sin};

int sphere_type(const double* parm)
{
    return static_cast<int>(parm[kAuxSphereType] + 0.001);
}

int block_offset(const Variant& v)
{
    return v.lead == Lead::none ? 0 : 2;
}

// Azimuthal variants: {sin, cos} or {cos, sin} of the (authalic) latitude parameter, then for
// an ellipsoid with type 3 the authalic block and a spare entry (20). The others store nothing
// unless the ellipsoid has type 3: then the block and a spare entry (18).
int constants(const Variant& v, qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    const bool authalic = !qo_prj::is_sphere(sph->e2) && sphere_type(parm) == 3;
    double d[20] = {};
    const int off = block_offset(v);
    if (authalic) qo_beta_authalic_constants(d + off, 0, sph->e2);
    if (v.lead == Lead::none) return authalic ? qo_prj::store_constants(c, d, 18) : 0;
    double phi0 = parm[v.lat_slot];
    if (authalic) phi0 = qo_phi_to_beta_wconst(d + off, sph->e2, phi0);
    if (v.lead == Lead::sin_cos) {
        d[0] = qo_sin(phi0);
        d[1] = qo_cos(phi0);
    } else {
        d[0] = std::cos(phi0);
        d[1] = std::sin(phi0);
    }
    return qo_prj::store_constants(c, d, authalic ? 20 : 2);
}

// The sphere the base runs on for types 0 to 2 (and any other value).
qo_spheroid_ae plain_sphere(const qo_spheroid_ae* sph, int type)
{
    if (type == 1) return {sph->a * std::sqrt(1.0 - sph->e2), 0.0};
    if (type == 2 || type == 3) return {qo_auth_r(sph->a, sph->e2), 0.0};
    return {sph->a, 0.0};
}

using ConstFn = int (*)(qo_constants*, const qo_spheroid_ae*, const double*);

int convert(const Variant& v, ConstFn own, bool forward, const qo_spheroid_ae* sph, const double* parm, int n,
            double* xy, const int* ivals, const double* dvals)
{
    const qo_prj_conv_rtn base = forward ? v.base->forward : v.base->inverse;
    if (!base || n <= 0) return 0;
    if (qo_prj::is_sphere(sph->e2)) return base(sph, parm, n, xy, ivals, dvals);
    qo_prj::CallConstants k(own, sph, parm, ivals, dvals);
    if (!k.ok()) return 0;
    const int type = sphere_type(parm);
    const qo_spheroid_ae aux = plain_sphere(sph, type);
    if (type != 3) return base(&aux, parm, n, xy, k.ivals(), k.dvals());
    const double* block = k.dvals() + block_offset(v);
    double local[QO_PARM_COUNT];
    std::memcpy(local, parm, sizeof local);
    if (v.lat_slot >= 0) local[v.lat_slot] = qo_phi_to_beta_wconst(block, sph->e2, parm[v.lat_slot]);
    if (forward)
        for (int i = 0; i < n; ++i) xy[2 * i + 1] = qo_phi_to_beta_wconst(block, sph->e2, xy[2 * i + 1]);
    const int count = base(&aux, local, n, xy, k.ivals(), k.dvals());
    // Geodetic latitudes back: the answer of an inverse, or the caller's input after a failure.
    if (forward == (count == 0))
        for (int i = 0; i < n; ++i) xy[2 * i + 1] = qo_beta_to_phi_wconst(block, sph->e2, xy[2 * i + 1]);
    return count;
}

// Validation: the slots of each variant in the order they are tested.
using Rules = qo_prj::SlotRule;
constexpr Rules kCentralMeridian{2, "Central_Meridian", true};
constexpr Rules kType{kAuxSphereType, "Auxiliary_Sphere_Type", true};

#define QO_AUXS_ROUTINES(id, variant, ...)                                                                    \
    int qo_prj_##id##_auxs_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)          \
    {                                                                                                         \
        return constants(variant, c, sph, parm);                                                              \
    }                                                                                                         \
    int qo_prj_##id##_auxs_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,              \
                               const int* ivals, const double* dvals)                                         \
    {                                                                                                         \
        return convert(variant, qo_prj_##id##_auxs_constants, true, sph, parm, n, xy, ivals, dvals);          \
    }                                                                                                         \
    int qo_prj_##id##_auxs_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy,              \
                               const int* ivals, const double* dvals)                                         \
    {                                                                                                         \
        return convert(variant, qo_prj_##id##_auxs_constants, false, sph, parm, n, xy, ivals, dvals);         \
    }                                                                                                         \
    int qo_prj_##id##_auxs_valid(qo_parameter** parms, const char* name, qo_errext* err)                      \
    {                                                                                                         \
        static constexpr Rules rules[] = {__VA_ARGS__};                                                       \
        return qo_prj::check_slots(parms, name, err, rules);                                                  \
    }

QO_AUXS_ROUTINES(equidistant_cylindrical, kEquidistantCylindrical, kCentralMeridian,
                 Rules{3, "Standard_Parallel_1", true}, kType)
QO_AUXS_ROUTINES(eckert_iv, kEckertIV, kCentralMeridian, kType)
QO_AUXS_ROUTINES(eckert_vi, kEckertVI, kCentralMeridian, kType)
QO_AUXS_ROUTINES(azimuthal_equidistant, kAzimuthalEquidistant, kCentralMeridian, kType,
                 Rules{6, "Latitude_Of_Origin", false})
QO_AUXS_ROUTINES(gnomonic, kGnomonic, Rules{10, "Longitude_Of_Center", true},
                 Rules{11, "Latitude_Of_Center", true}, kType)

#undef QO_AUXS_ROUTINES

}  // namespace

#define QO_AUXS_RECORD(id, code, name)                                                                       \
    extern "C" const qo_prj_vector qo_prj_##id##_auxs_vector = {                                              \
        code, 0, name, qo_prj_##id##_auxs_fwd, qo_prj_##id##_auxs_inv, qo_prj_##id##_auxs_constants,          \
        qo_prj_##id##_auxs_valid, nullptr, nullptr};

QO_AUXS_RECORD(equidistant_cylindrical, 43102, "Equidistant_Cylindrical_Auxiliary_Sphere")
QO_AUXS_RECORD(eckert_vi, 43110, "Eckert_VI_Auxiliary_Sphere")
QO_AUXS_RECORD(eckert_iv, 43112, "Eckert_IV_Auxiliary_Sphere")
QO_AUXS_RECORD(azimuthal_equidistant, 43132, "Azimuthal_Equidistant_Auxiliary_Sphere")
QO_AUXS_RECORD(gnomonic, 43147, "Gnomonic_Auxiliary_Sphere")
