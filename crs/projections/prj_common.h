// Patterns every projection method shares: the missing-parameter checks of the validation
// routines, the sphere test, storing a constants record, and the temporary constants that a
// forward or inverse routine computes for itself when it is called without loaded ones.
#pragma once

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/math/qo_tolerance.h"

#include <cmath>

namespace qo_prj {

// Spheroids flatter than this are treated as spheres (only a is used).
constexpr double kSphereE2 = 1.0 / 281474976710656.0;  // 2^-48
inline bool is_sphere(double e2) { return e2 < kSphereE2; }

// An angle reduced to a half turn either side of zero as qo_delta answers it, with the call left
// out for the angles already within it (the common case of a per-point longitude).
inline double reduce_half_turn(double angle)
{
    return std::fabs(angle) <= QO_PI ? angle : qo_delta(angle);
}

// The arcsine of a sine that can exceed 1 in magnitude only by rounding (a combination of sines and
// cosines of one configuration): taken as 1 there, so that a point at a pole or on the horizon
// gets its latitude instead of NaN. NaN stays NaN.
inline double asin_rounded(double s)
{
    return std::asin(s > 1.0 ? 1.0 : (s < -1.0 ? -1.0 : s));
}

// How far beyond a map's pole line, as a fraction of the pole line's own distance from the
// equator, a northing still reads as the pole (a few centimetres on the earth: the rounding of
// coordinates printed to the millimetre or so).
constexpr double kPoleLineSlack = 1e-8;

// v, a plane coordinate whose pole line lies at |v| = v_pole, moved onto the pole line when it
// lies beyond it by no more than kPoleLineSlack; false when it lies beyond it by more (the point
// has no position). NaN answers true and stays NaN.
inline bool onto_pole_line(double& v, double v_pole)
{
    const double m = std::fabs(v);
    if (!(m > v_pole)) return true;
    if (m - v_pole > kPoleLineSlack * v_pole) return false;
    v = std::copysign(v_pole, v);
    return true;
}

// A layout or option code read from a parameter: value + 0.001 truncated toward zero, so that
// 2.9995 reads 3 and 2.998 reads 2. Values beyond the int range saturate and NaN reads 0, so that
// no conversion overflows.
inline int option_code(double value)
{
    const double v = value + 0.001;
    if (!(v == v)) return 0;
    if (v <= -2147483648.0) return -2147483647 - 1;
    if (v >= 2147483647.0) return 2147483647;
    return static_cast<int>(v);
}

// One slot a method reads: the parameter name it expects there (as the parameter list spells
// it) and whether the method can do without it.
struct SlotRule {
    int slot;
    const char* name;
    bool required;
};

// Reports every empty slot of the rules, in order, with message 347 "Missing parameter" (level
// 2 when optional, 4 when required, category 8). The false easting and northing come first
// and are always optional. Answers 1 when no required slot is empty, else 0.
int check_slots(qo_parameter** parms, const char* name, qo_errext* err, const SlotRule* rules, int count);
template <int N>
int check_slots(qo_parameter** parms, const char* name, qo_errext* err, const SlotRule (&rules)[N])
{
    return check_slots(parms, name, err, rules, N);
}

// Reports one missing slot (used by methods whose checks depend on values).
void report_missing(const char* name, qo_errext* err, const char* parm_name, bool required);

// Stores n doubles as the record's dvals with ivals {2, n} (both arrays through the memory
// hooks). When either allocation fails nothing changes and the answer is -1; else n.
int store_constants(qo_constants* c, const double* values, int n);

// Constants for one forward or inverse call: the loaded ones when given, otherwise computed
// with the method's constants routine into a temporary record freed with this object.
class CallConstants {
public:
    CallConstants(qo_prj_const_rtn constfunc, const qo_spheroid_ae* sph, const double* parm, const int* ivals,
                  const double* dvals);
    ~CallConstants();
    CallConstants(const CallConstants&) = delete;
    CallConstants& operator=(const CallConstants&) = delete;
    // False when no constants could be had: the routine then converts nothing and answers 0.
    bool ok() const { return ok_; }
    const int* ivals() const { return ivals_; }
    const double* dvals() const { return dvals_; }

private:
    qo_constants* temp_ = nullptr;
    const int* ivals_ = nullptr;
    const double* dvals_ = nullptr;
    bool ok_ = false;
};

}  // namespace qo_prj
