/* The one definition of the library's tolerance test, angle reductions, guarded cosine,
 * overflow-safe hypotenuse and 3-vector products, inline for the hot loops of C++ callers
 * (a geodetic area walks every densified piece of every edge through them). The exported C
 * routines (qo_eq_eps, qo_delta, qo_delta_center, qo_cos, qo_zabs, qo_vector3d_*) are these
 * same functions, so a caller gets the same answer by either road. */
#pragma once

#include <cmath>

#include "crs/math/qo_tolerance.h"

namespace qo::math {

// Exact equality, or |a - b| <= (1 + (|a| + |b|) / 2) * eps.
inline bool eq_eps(double a, double b, double eps)
{
  if (a == b) return true;
  const double d = std::fabs(a - b);
  const double s = std::fabs(a) + std::fabs(b);
  return (s * 0.5 + 1.0) * eps >= d;
}

inline bool eq(double a, double b) { return eq_eps(a, b, QO_EPS); }

// Angle reduced to [-pi, pi], both ends kept. Within a half turn the remainder is the angle
// itself and neither correction applies: the common case, answered without the division.
inline double delta(double angle)
{
  if (std::fabs(angle) <= QO_PI) return angle;
  const double r = std::fmod(angle, QO_TWO_PI);
  if (r < 0.0) return r >= -QO_PI ? r : r + QO_TWO_PI;
  return r <= QO_PI ? r : r - QO_TWO_PI;
}

// Angle moved by whole turns to lie within pi of the centre. fmod is exact, so below one turn
// its remainder is the difference itself and below two turns the difference less one turn
// (exact by Sterbenz's lemma): those cases skip the division.
inline double delta_center(double angle, double centre)
{
  const double y = angle - centre;
  const double m = std::fabs(y);
  const double r = m < QO_TWO_PI ? y : m < 2.0 * QO_TWO_PI ? (y < 0.0 ? y + QO_TWO_PI : y - QO_TWO_PI)
                                                           : std::fmod(y, QO_TWO_PI);
  if (r < -QO_PI) return (r + QO_TWO_PI) + centre;
  if (r > QO_PI) return (r - QO_TWO_PI) + centre;
  return centre + r;
}

// The cosine with exact 0 and -1 at right and straight angles (within the tolerance).
inline double cos_guarded(double angle)
{
  const double a = std::fabs(delta(angle));
  if (eq(a, QO_PI_2)) return 0.0;
  if (eq(a, QO_PI)) return -1.0;
  return std::cos(a);
}

// Overflow-safe hypotenuse.
inline double hypotenuse(double x, double y)
{
  const double a = std::fabs(x), b = std::fabs(y);
  if (a + b == 0.0) return 0.0;
  if (a > b) {
    const double r = b / a;
    return a * std::sqrt(1.0 + r * r);
  }
  const double r = a / b;
  return b * std::sqrt(1.0 + r * r);
}

inline void cross3(const double* u, const double* v, double* out)
{
  const double x = u[1] * v[2] - u[2] * v[1];
  const double y = u[2] * v[0] - u[0] * v[2];
  const double z = u[0] * v[1] - u[1] * v[0];
  out[0] = x, out[1] = y, out[2] = z;
}

inline double dot3(const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

inline double magnitude3(const double* u) { return hypotenuse(hypotenuse(u[0], u[1]), u[2]); }

}  // namespace qo::math
