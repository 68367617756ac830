// Private to the line-type modules: the angle tests they all share, written once over the
// library's tolerance test qo_eq (relative, 2^-48). Hidden from the shared libraries' exports.
#ifndef QO_LINETYPE_TESTS_H
#define QO_LINETYPE_TESTS_H

#include "crs/math/qo_tolerance.h"

#pragma GCC visibility push(hidden)

namespace qo::linetype {

// phi at the pole of its hemisphere (the north pole for phi >= 0).
inline bool at_pole(double phi) { return phi < 0.0 ? qo_eq(phi, -QO_PI_2) : qo_eq(phi, QO_PI_2); }
// x at +-pi/2, the sign taken from x.
inline bool at_right_angle(double x) { return x < 0.0 ? qo_eq(x, -QO_PI_2) : qo_eq(x, QO_PI_2); }
// x at +-pi, the sign taken from x.
inline bool at_straight_angle(double x) { return x < 0.0 ? qo_eq(x, -QO_PI) : qo_eq(x, QO_PI); }
// +1 for x >= 0, -1 otherwise.
inline double sign_of(double x) { return x < 0.0 ? -1.0 : 1.0; }
// The azimuth at a pole that names the meridian of longitude lam.
inline double pole_azimuth(bool north, double lam) { return north ? qo_delta(QO_PI - lam) : lam; }
// Writes v through p unless p is null.
inline void put(double* p, double v) {
  if (p != nullptr) *p = v;
}

}  // namespace qo::linetype

#pragma GCC visibility pop

#endif
