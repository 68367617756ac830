// Molodensky methods: "Molodensky" (9604), "Molodensky_Abridged" (9605) and
// "Molodensky_Badekas" (9636).
// Source: EPSG Guidance Note 7-2 (2019), methods 9604 and 9605 (closed-form shifts of
// latitude, longitude and height from three geocentric translations and the spheroid
// differences Δa, Δf) and 9636 (similarity about a rotation origin Xr, coordinate-frame
// rotations): X_T = (1 + s)·R·(X_S − Xr) + Xr + T, with the exact rotation matrix.
// Symbols: ρ meridian radius, ν prime-vertical radius, W = sqrt(1 − e²·sin²φ) on the source
// spheroid. The inverses of the two closed forms are the reversed transformations (negated
// translations, spheroids exchanged), so they undo the forward only to the formulas' order.
#include <cmath>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/transformations/mth_common.h"

namespace {

using qo_mth::Similarity;

// The order here is the order in which missing parameters are reported. The slots come from the
// parameter list's rows, and the shift code reads them as parm[0] to parm[2].
constexpr int kTranslationCodes[] = {qo_mth::kXTranslation, qo_mth::kYTranslation, qo_mth::kZTranslation};
// The scale stands last here although badekas_from_parm reads it from slot 6, ahead of the origin.
// That does no harm, since require and defaults find each slot by code and not by position in this
// list.
constexpr int kBadekasCodes[] = {qo_mth::kXTranslation,    qo_mth::kYTranslation,    qo_mth::kZTranslation,
                                 qo_mth::kXRotation,       qo_mth::kYRotation,       qo_mth::kZRotation,
                                 qo_mth::kXRotationOrigin, qo_mth::kYRotationOrigin, qo_mth::kZRotationOrigin,
                                 qo_mth::kScaleDifference};

// Follows from (1 − f)² = 1 − e². An e2 of 0.19 gives 1 − sqrt(0.81) = 0.1, and a sphere (e2 = 0)
// gives 0.
double flattening(double e2) { return 1.0 - std::sqrt(1.0 - e2); }

// Longitude shift over the parallel's radius; none at a pole, where cos φ is zero.
double lon_shift(double numerator, double radius, double cos_phi)
{
    return qo_eq(cos_phi, 0.0) ? 0.0 : numerator / (radius * cos_phi);
}

// Slots 0 to 2 are translations, 3 to 5 rotations, 6 the scale difference and 7 to 9 the origin.
// Nothing is converted here, so rotations must already be in radians and the scale a plain ratio.
Similarity badekas_from_parm(const double* parm)
{
    return qo_mth::similarity(parm, parm + 3, parm[6], parm + 7);
}

}  // namespace

extern "C" {

// Points are longitude, latitude pairs in radians, changed in place. A null h means every point is
// taken at height 0 and no height is written.
int qo_mth_molodensky_fwd(qo_geogtran*, const qo_spheroid_ae* sph1, const qo_spheroid_ae* sph2,
                          const double* parm, int n, double* xy, double* h)
{
    if (n <= 0) return n;
    const double a1 = sph1->a, e2 = sph1->e2;
    const double f1 = flattening(e2);
    // Both differences are target minus source. The inverse relies on this: exchanging the
    // spheroids flips both signs.
    const double da = sph2->a - a1, df = flattening(sph2->e2) - f1;
    const double tx = parm[0], ty = parm[1], tz = parm[2];
    for (int i = 0; i < n; ++i) {
        const double lam = xy[2 * i], phi = xy[2 * i + 1], height = h ? h[i] : 0.0;
        const double sp = std::sin(phi), cp = std::cos(phi), sl = std::sin(lam), cl = std::cos(lam);
        const double rho = qo_m(a1, e2, phi), nu = qo_n(a1, e2, phi), w = qo_w(e2, phi);
        // The numerator is the eastward part of the translation in metres, so dividing by the
        // parallel's radius gives radians. At latitude and longitude 0 with ty = 100 and a radius
        // of 6378137, the shift is about 1.57e-5, or 3.2 arc-seconds.
        const double dlam = lon_shift(-sl * tx + cl * ty, nu + height, cp);
        // The first three terms are the northward part of the translation. The da and df terms
        // carry sin φ·cos φ, so a change of spheroid moves no latitude at the equator or the
        // poles.
        const double dphi = (-sp * cl * tx - sp * sl * ty + cp * tz + e2 * sp * cp / w * da +
                             sp * cp * (rho / (1.0 - f1) + nu * (1.0 - f1)) * df) /
                            (rho + height);
        xy[2 * i] = qo_delta(lam + dlam);
        xy[2 * i + 1] = qo_mth::clamp_lat(phi + dphi);
        // With no translation the height falls by da at the equator, where w is 1. At a pole w
        // equals 1 − f1, and the change is minus the first-order growth of the polar semi-axis.
        if (h) h[i] = height + cp * cl * tx + cp * sl * ty + sp * tz - w * da + a1 * (1.0 - f1) / w * sp * sp * df;
    }
    return n;
}

// Unlike the full form, no height enters the radii, so the new longitude and latitude are the same
// whatever h holds.
int qo_mth_molodensky_abridged_fwd(qo_geogtran*, const qo_spheroid_ae* sph1, const qo_spheroid_ae* sph2,
                                   const double* parm, int n, double* xy, double* h)
{
    if (n <= 0) return n;
    const double a1 = sph1->a, e2 = sph1->e2;
    const double f1 = flattening(e2);
    const double da = sph2->a - a1, df = flattening(sph2->e2) - f1;
    // First-order change of a·f, the difference between the two semi-axes; it stands in for the
    // separate da and df terms of the full form.
    const double d = a1 * df + f1 * da;
    const double tx = parm[0], ty = parm[1], tz = parm[2];
    for (int i = 0; i < n; ++i) {
        const double lam = xy[2 * i], phi = xy[2 * i + 1];
        const double sp = std::sin(phi), cp = std::cos(phi), sl = std::sin(lam), cl = std::cos(lam);
        const double rho = qo_m(a1, e2, phi), nu = qo_n(a1, e2, phi);
        const double dlam = lon_shift(-sl * tx + cl * ty, nu, cp);
        const double dphi = (-sp * cl * tx - sp * sl * ty + cp * tz + 2.0 * d * sp * cp) / rho;
        xy[2 * i] = qo_delta(lam + dlam);
        xy[2 * i + 1] = qo_mth::clamp_lat(phi + dphi);
        // The shift does not depend on the height itself, so it is simply added to whatever h[i]
        // holds.
        if (h) h[i] += cp * cl * tx + cp * sl * ty + sp * tz + d * sp * sp - da;
    }
    return n;
}

// The reversed transformation: negated translations from the second spheroid to the first.
int qo_mth_molodensky_inv(qo_geogtran* gt, const qo_spheroid_ae* sph1, const qo_spheroid_ae* sph2,
                          const double* parm, int n, double* xy, double* h)
{
    // The array has the full parameter length and its other slots are zero; the forward reads the
    // first three.
    double reversed[QO_PARM_COUNT] = {-parm[0], -parm[1], -parm[2]};
    // The points lie on sph2 here, so it goes in as the source spheroid. The forward also handles
    // n <= 0 and a null h.
    return qo_mth_molodensky_fwd(gt, sph2, sph1, reversed, n, xy, h);
}

int qo_mth_molodensky_abridged_inv(qo_geogtran* gt, const qo_spheroid_ae* sph1, const qo_spheroid_ae* sph2,
                                   const double* parm, int n, double* xy, double* h)
{
    // The radii and sines are then taken at the shifted point on sph2, not at the original one,
    // which is why a round trip leaves a small remainder.
    double reversed[QO_PARM_COUNT] = {-parm[0], -parm[1], -parm[2]};
    return qo_mth_molodensky_abridged_fwd(gt, sph2, sph1, reversed, n, xy, h);
}

int qo_mth_molodensky_dflts(qo_parameter** parms) { return qo_mth::defaults(parms, kTranslationCodes, 3); }
int qo_mth_molodensky_abridged_dflts(qo_parameter** parms) { return qo_mth::defaults(parms, kTranslationCodes, 3); }

int qo_mth_molodensky_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return qo_mth::require(parms, name, err, kTranslationCodes, 3);
}

int qo_mth_molodensky_abridged_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return qo_mth::require(parms, name, err, kTranslationCodes, 3);
}

// Turns the parameter objects into a stored similarity once, so that later calls need no
// trigonometry for the matrix. The load flag and the extent play no part, as there is no grid.
// Answers what store answers: 1 or -1.
int qo_mth_molodensky_badekas_load(qo_constants* c, qo_parameter** parms, int, const qo_gcs_extent*)
{
    double v[QO_PARM_COUNT];
    qo_mth::values(parms, v);
    // The rotation parameters are in arc-seconds and the scale in parts per million: 1 arc-second
    // becomes about 4.848e-6 radians and 10 ppm becomes 1e-5.
    for (int i = 3; i <= 5; ++i)
        v[i] *= qo_mth::kArcSecond;
    v[6] *= qo_mth::kPpm;
    return qo_mth::store(c, badekas_from_parm(v));
}

int qo_mth_molodensky_badekas_fwd(qo_geogtran* gt, const qo_spheroid_ae* sph1, const qo_spheroid_ae* sph2,
                                  const double* parm, int n, double* xy, double* h)
{
    if (n <= 0) return n;
    Similarity sim;
    // Without stored constants the similarity is built from parm once per call, not per point. No
    // unit conversion happens on this path, so parm must hold radians and a ratio.
    if (!qo_mth::loaded(gt, &sim)) sim = badekas_from_parm(parm);
    qo_mth::apply(sim, false, sph1, sph2, n, xy, h);
    return n;
}

int qo_mth_molodensky_badekas_inv(qo_geogtran* gt, const qo_spheroid_ae* sph1, const qo_spheroid_ae* sph2,
                                  const double* parm, int n, double* xy, double* h)
{
    if (n <= 0) return n;
    Similarity sim;
    if (!qo_mth::loaded(gt, &sim)) sim = badekas_from_parm(parm);
    // The inverse flag and the exchanged spheroids belong together: the points start on sph2 and
    // must end on sph1. With heights given this undoes the forward to rounding; with a null h the
    // height gained on the way is lost.
    qo_mth::apply(sim, true, sph2, sph1, n, xy, h);
    return n;
}

int qo_mth_molodensky_badekas_dflts(qo_parameter** parms) { return qo_mth::defaults(parms, kBadekasCodes, 10); }

int qo_mth_molodensky_badekas_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    return qo_mth::require(parms, name, err, kBadekasCodes, 10);
}

const qo_mth_vector qo_mth_molodensky_vector = {
    9604, 1, "Molodensky", 1.0, qo_mth_molodensky_fwd, qo_mth_molodensky_inv, nullptr, nullptr,
    qo_mth_molodensky_dflts, qo_mth_molodensky_valid, nullptr, nullptr};

const qo_mth_vector qo_mth_molodensky_abridged_vector = {
    9605, 1, "Molodensky_Abridged", 1.0, qo_mth_molodensky_abridged_fwd, qo_mth_molodensky_abridged_inv, nullptr,
    nullptr, qo_mth_molodensky_abridged_dflts, qo_mth_molodensky_abridged_valid, nullptr, nullptr};

// This row has a load entry where the two closed forms have none, because only here is there a
// matrix worth preparing.
const qo_mth_vector qo_mth_molodensky_badekas_vector = {
    9636, 1, "Molodensky_Badekas", 1.0, qo_mth_molodensky_badekas_fwd, qo_mth_molodensky_badekas_inv,
    qo_mth_molodensky_badekas_load, nullptr, qo_mth_molodensky_badekas_dflts, qo_mth_molodensky_badekas_valid,
    nullptr, nullptr};

}  // extern "C"
