// Patterns shared by the geographic transformation methods: required-parameter checks and
// default parameter arrays by parameter code, parameter values by slot, and the exact
// seven-parameter similarity (rotation matrix R3(rz)·R2(ry)·R1(rx), scale, translation) in
// geocentric coordinates with its stored constants layout.
#pragma once

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"

namespace qo_mth {

constexpr double kArcSecond = 4.84813681109536e-6;  // radians per arc-second
constexpr double kPpm = 1e-6;

// Parameter codes of the geographic transformation parameters, by slot.
enum ParmCode : int {
    kXTranslation = 100040,
    kYTranslation = 100041,
    kZTranslation = 100042,
    kXRotation = 100043,
    kYRotation = 100044,
    kZRotation = 100045,
    kScaleDifference = 100046,
    kXRotationOrigin = 100048,
    kYRotationOrigin = 100049,
    kZRotationOrigin = 100050,
    kLongitudeOffset = 100051,
    kLatitudeOffset = 100052,
};

// Reports each absent parameter of `codes` (in order) as message 347 "Missing parameter",
// level 4, category 8; answers 0 when any was absent, else 1.
int require(qo_parameter** parms, const char* name, qo_errext* err, const int* codes, int count);
// Stores a new parameter at its default value in the slot of each code; answers the count stored.
int defaults(qo_parameter** parms, const int* codes, int count);

// The 24 values of a parameter-object array (0 for an absent slot).
void values(qo_parameter* const* parms, double* out);

// A similarity in geocentric coordinates: X' = M·X + T forward, X = Mi·(X' − T) inverse.
struct Similarity {
    double m[9];
    double mi[9];
    double t[3];
};

// From translations (metres), rotations (radians), scale difference (ratio) and a rotation
// origin (metres; zero for Bursa-Wolf): M = (1 + s)·R, Mi = Rᵀ/(1 + s), T = t + Xr − M·Xr.
Similarity similarity(const double t[3], const double r[3], double s, const double origin[3]);
// The stored layout: 21 doubles, M, Mi, T. Answers 1, or -1 when the arrays cannot be had.
int store(qo_constants* c, const Similarity& sim);
// The similarity from a loaded transformation's constants, when it has them.
bool loaded(struct qo_geogtran* gt, Similarity* sim);

// Converts n points (and heights when h is not null) through the geocentric similarity from
// spheroid `from` to spheroid `to`; `inverse` applies Mi·(X − T).
void apply(const Similarity& sim, bool inverse, const qo_spheroid_ae* from, const qo_spheroid_ae* to, int n,
           double* xy, double* h);

// Latitude held at the poles (NaN passes).
inline double clamp_lat(double phi)
{
    constexpr double kHalfPi = 1.5707963267948966;
    return phi > kHalfPi ? kHalfPi : (phi < -kHalfPi ? -kHalfPi : phi);
}

}  // namespace qo_mth
