// Geocentric shift methods: "Geocentric_Translation" (9603), "Bursa_Wolf" (109607),
// "Coordinate_Frame" (9607) and "Position_Vector" (9606).
// Source: EPSG Guidance Note 7-2 (2019), methods 9603, 9606 and 9607, applied to geographic
// coordinates through the geocentric conversions on the source and target spheroids. The
// rotation matrix is the exact product R3(rz)·R2(ry)·R1(rx) (coordinate-frame convention), and
// each inverse applies the exact inverse matrix Rᵀ/(1 + s) rather than negated parameters.
// Parameters (slots): tx, ty, tz in metres (0-2); rx, ry, rz stored in arc-seconds (3-5);
// scale difference stored in parts per million (6). The driver delivers radians and a ratio.
#include <cstring>

#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_parameter.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/transformations/mth_common.h"

namespace {

using qo_mth::Similarity;

// Each entry point gets a Similarity and hands it to qo_mth::apply with a direction flag and the
// two spheroids in order of travel. The translation method builds its own from three parameters on
// each call; the others share one path through the Bursa-Wolf functions, the position-vector ones
// after flipping the signs of slots 3 to 5. That similarity comes either from constants a load
// function stored earlier, in which case the call's parameters are not used, or from the
// parameters themselves. The two sources use different units, so each converts, or not, on its
// own.
constexpr int kTranslationCodes[] = {qo_mth::kXTranslation, qo_mth::kYTranslation, qo_mth::kZTranslation};
constexpr int kSevenCodes[] = {qo_mth::kXTranslation, qo_mth::kYTranslation, qo_mth::kZTranslation,
                               qo_mth::kXRotation,    qo_mth::kYRotation,    qo_mth::kZRotation,
                               qo_mth::kScaleDifference};

// The similarity of a call: the loaded constants, else computed from the driver's parameters.
Similarity call_similarity(qo_geogtran* gt, const double* parm)
{
    // Loaded constants win over parm, so a sign change made only in parm has no effect once they
    // exist. That is why qo_mth_position_vector_load must store the negated rotations as well.
    Similarity sim;
    if (qo_mth::loaded(gt, &sim)) return sim;
    const double zero[3] = {0.0, 0.0, 0.0};
    // The driver's values are already radians and a ratio, so no kArcSecond or kPpm factor belongs
    // here, unlike in qo_mth_bursa_wolf_load.
    return qo_mth::similarity(parm, parm + 3, parm[6], zero);
}

// The driver's parameters with the three rotations negated: the point rotates, not the frame.
struct NegatedRotations {
    // A full-length copy, since the function it is passed on to expects the whole parameter array
    // and not just the rotations.
    double parm[QO_PARM_COUNT];
    explicit NegatedRotations(const double* given)
    {
        // Copies QO_PARM_COUNT doubles, so the given array must be that long and not null, even
        // for a call with no points: the copy is made before the point count is tested.
        std::memcpy(parm, given, sizeof parm);
        for (int i = 3; i <= 5; ++i)
            parm[i] = -parm[i];
    }
};

}  // namespace

extern "C" {

// The handle is ignored and the similarity is rebuilt on each call, because this method has no
// load function.
int qo_mth_geocentric_translation_fwd(qo_geogtran*, const qo_spheroid_ae* sph1, const qo_spheroid_ae* sph2,
                                      const double* parm, int n, double* xy, double* h)
{
    // A zero or negative count is handed back as it came, before the parameters or the points are
    // touched.
    if (n <= 0) return n;
    // With no rotation and no scale difference the similarity is reduced to adding tx, ty and tz.
    const double r[3] = {0.0, 0.0, 0.0}, origin[3] = {0.0, 0.0, 0.0};
    qo_mth::apply(qo_mth::similarity(parm, r, 0.0, origin), false, sph1, sph2, n, xy, h);
    return n;
}

// The parameters keep their forward signs; the flag asks apply for the inverse.
int qo_mth_geocentric_translation_inv(qo_geogtran*, const qo_spheroid_ae* sph1, const qo_spheroid_ae* sph2,
                                      const double* parm, int n, double* xy, double* h)
{
    if (n <= 0) return n;
    const double r[3] = {0.0, 0.0, 0.0}, origin[3] = {0.0, 0.0, 0.0};
    // The spheroids change places, because the points now start on the target spheroid sph2 and
    // end on sph1.
    qo_mth::apply(qo_mth::similarity(parm, r, 0.0, origin), true, sph2, sph1, n, xy, h);
    return n;
}

int qo_mth_geocentric_translation_dflts(qo_parameter** parms) { return qo_mth::defaults(parms, kTranslationCodes, 3); }

int qo_mth_geocentric_translation_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return qo_mth::require(parms, name, err, kTranslationCodes, 3);
}

int qo_mth_bursa_wolf_fwd(qo_geogtran* gt, const qo_spheroid_ae* sph1, const qo_spheroid_ae* sph2,
                          const double* parm, int n, double* xy, double* h)
{
    // Tested ahead of call_similarity, so an empty call neither looks up constants nor reads parm.
    if (n <= 0) return n;
    qo_mth::apply(call_similarity(gt, parm), false, sph1, sph2, n, xy, h);
    return n;
}

int qo_mth_bursa_wolf_inv(qo_geogtran* gt, const qo_spheroid_ae* sph1, const qo_spheroid_ae* sph2,
                          const double* parm, int n, double* xy, double* h)
{
    if (n <= 0) return n;
    // The same similarity serves both directions: only the flag and the order of the spheroids
    // differ from the forward call, so the loaded constants need no separate inverse.
    qo_mth::apply(call_similarity(gt, parm), true, sph2, sph1, n, xy, h);
    return n;
}

// Prepares the similarity once for later calls. The whole-or-area arguments are unnamed, as the
// constants do not depend on them.
int qo_mth_bursa_wolf_load(qo_constants* c, qo_parameter** parms, int, const qo_gcs_extent*)
{
    double v[QO_PARM_COUNT];
    qo_mth::values(parms, v);
    // Values come here as stored, not as the driver delivers them: a rotation of 1 arc-second
    // becomes about 4.848e-6 radians, and below a scale difference of 20 ppm becomes 0.00002.
    const double r[3] = {v[3] * qo_mth::kArcSecond, v[4] * qo_mth::kArcSecond, v[5] * qo_mth::kArcSecond};
    const double origin[3] = {0.0, 0.0, 0.0};
    return qo_mth::store(c, qo_mth::similarity(v, r, v[6] * qo_mth::kPpm, origin));
}

int qo_mth_bursa_wolf_dflts(qo_parameter** parms) { return qo_mth::defaults(parms, kSevenCodes, 7); }

int qo_mth_bursa_wolf_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return qo_mth::require(parms, name, err, kSevenCodes, 7);
}

// "Coordinate_Frame" is "Bursa_Wolf" under another code and name.
int qo_mth_coordinate_frame_fwd(qo_geogtran* gt, const qo_spheroid_ae* sph1, const qo_spheroid_ae* sph2,
                                const double* parm, int n, double* xy, double* h)
{
    // Goes through the vector's function pointers, so whatever is entered for Bursa-Wolf in the
    // table below applies here too.
    return qo_mth_bursa_wolf_vector.forward(gt, sph1, sph2, parm, n, xy, h);
}

int qo_mth_coordinate_frame_inv(qo_geogtran* gt, const qo_spheroid_ae* sph1, const qo_spheroid_ae* sph2,
                                const double* parm, int n, double* xy, double* h)
{
    return qo_mth_bursa_wolf_vector.inverse(gt, sph1, sph2, parm, n, xy, h);
}

int qo_mth_coordinate_frame_load(qo_constants* c, qo_parameter** parms, int whole, const qo_gcs_extent* area)
{
    return qo_mth_bursa_wolf_vector.constfunc(c, parms, whole, area);
}

int qo_mth_coordinate_frame_dflts(qo_parameter** parms) { return qo_mth_bursa_wolf_vector.dfltsfunc(parms); }

int qo_mth_coordinate_frame_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return qo_mth_bursa_wolf_vector.validfunc(parms, name, err);
}

// "Position_Vector" rotates the point rather than the frame: Bursa-Wolf with the rotations negated.
int qo_mth_position_vector_fwd(qo_geogtran* gt, const qo_spheroid_ae* sph1, const qo_spheroid_ae* sph2,
                               const double* parm, int n, double* xy, double* h)
{
    // Made on every call, though it only counts when no constants are loaded; otherwise
    // call_similarity takes the stored ones.
    const NegatedRotations copy(parm);
    return qo_mth_bursa_wolf_vector.forward(gt, sph1, sph2, copy.parm, n, xy, h);
}

int qo_mth_position_vector_inv(qo_geogtran* gt, const qo_spheroid_ae* sph1, const qo_spheroid_ae* sph2,
                               const double* parm, int n, double* xy, double* h)
{
    const NegatedRotations copy(parm);
    return qo_mth_bursa_wolf_vector.inverse(gt, sph1, sph2, copy.parm, n, xy, h);
}

// Negates on clones, so the caller's parameters keep their signs and can be loaded again with the
// same result.
int qo_mth_position_vector_load(qo_constants* c, qo_parameter** parms, int whole, const qo_gcs_extent* area)
{
    qo_parameter* clones[QO_PARM_COUNT] = {};
    // Empty slots, or a null list, leave null entries, so the clone list has the same gaps as the
    // original.
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        clones[i] = parms && parms[i] ? qo_parameter_clone(parms[i]) : nullptr;
    // Stored arc-seconds are negated as they are; the conversion to radians follows in the
    // Bursa-Wolf load.
    for (int i = 3; i <= 5; ++i)
        if (clones[i]) qo_parameter_value_set(clones[i], -qo_parameter_value(parms[i]));
    const int rc = qo_mth_bursa_wolf_vector.constfunc(c, clones, whole, area);
    // The clones can go whatever the result, because the load has copied their values into its own
    // array and stores only the similarity computed from them.
    for (qo_parameter* p : clones)
        qo_parameter_del(p);
    return rc;
}

// Defaults and validation are shared with Bursa-Wolf unchanged: the sign convention alters the
// meaning of the rotations, not which parameters are needed.
int qo_mth_position_vector_dflts(qo_parameter** parms) { return qo_mth_bursa_wolf_vector.dfltsfunc(parms); }

int qo_mth_position_vector_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return qo_mth_bursa_wolf_vector.validfunc(parms, name, err);
}

// The null after the inverse function is the load slot: this method stores no constants.
const qo_mth_vector qo_mth_geocentric_translation_vector = {
    9603, 1, "Geocentric_Translation", 1.0, qo_mth_geocentric_translation_fwd, qo_mth_geocentric_translation_inv,
    nullptr, nullptr, qo_mth_geocentric_translation_dflts, qo_mth_geocentric_translation_valid, nullptr, nullptr};

const qo_mth_vector qo_mth_bursa_wolf_vector = {
    109607, 1, "Bursa_Wolf", 1.0, qo_mth_bursa_wolf_fwd, qo_mth_bursa_wolf_inv, qo_mth_bursa_wolf_load,
    nullptr, qo_mth_bursa_wolf_dflts, qo_mth_bursa_wolf_valid, nullptr, nullptr};

const qo_mth_vector qo_mth_coordinate_frame_vector = {
    9607, 1, "Coordinate_Frame", 1.0, qo_mth_coordinate_frame_fwd, qo_mth_coordinate_frame_inv,
    qo_mth_coordinate_frame_load, nullptr, qo_mth_coordinate_frame_dflts, qo_mth_coordinate_frame_valid,
    nullptr, nullptr};

// Has its own load function because the negation must also reach the stored constants, not only
// the per-call parameters.
const qo_mth_vector qo_mth_position_vector_vector = {
    9606, 1, "Position_Vector", 1.0, qo_mth_position_vector_fwd, qo_mth_position_vector_inv,
    qo_mth_position_vector_load, nullptr, qo_mth_position_vector_dflts, qo_mth_position_vector_valid,
    nullptr, nullptr};

}  // extern "C"
