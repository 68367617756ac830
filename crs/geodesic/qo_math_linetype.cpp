// Line types and dispatch: the three dispatchers that hand an inverse problem, a direct
// problem or an extent to the line type named by its code (0 geodesic, 1 loxodrome, 2 great
// ellipse, 3 normal section; any other code the geodesic), the common densification along a
// line of any type, and the geodesic's densification entry points.
//
// Densification: n = ceil(d / s) + 1 points at the spacing s from point 1, each solved
// directly from point 1 with the start azimuth (the constant azimuth of a loxodrome), so
// errors do not accumulate; the end point is copied, never computed.
#include <climits>
#include <iterator>
#include <cmath>

#include "crs/geodesic/geodesic_prepared.h"
#include "crs/geodesic/qo_math_linetype.h"
#include "crs/math/qo_tolerance.h"

namespace {

using DistanceFn = void (*)(double*, double*, double*, double, double, double, double, double, double);
using CoordinateFn = void (*)(double*, double*, double, double, double, double, double, double);
using ExtentFn = int (*)(double*, double*, double*, double*, double*, double, double, double, double, double);

// One row holds the three operations of a single kind of line. All kinds share these signatures,
// so a caller can switch kind by changing only the row.
struct LineType {
  DistanceFn distance;
  CoordinateFn coordinate;
  // Takes e2 but not a: the extent consists of angles, which do not change with the size of the
  // spheroid.
  ExtentFn extent;
};

// Rows are indexed directly by the QO_LINETYPE_ codes 0 to 3, so their order must match those
// defines; a swapped row would silently solve the wrong kind of line.
constexpr LineType kLineTypes[] = {
    {qo_geodesic_distance, qo_geodesic_coordinate, qo_geodesic_extent_and_inflection},
    {qo_loxodrome_distance, qo_loxodrome_coordinate, qo_loxodrome_extent_and_inflection},
    {qo_great_elliptic_distance, qo_great_elliptic_coordinate, qo_great_elliptic_extent_and_inflection},
    {qo_normal_section_distance, qo_normal_section_coordinate, qo_normal_section_extent_and_inflection},
};

const LineType& line_type(qo_linetype type) {
  // The unsigned cast turns a negative code into a very large index (-1 becomes UINT_MAX), so the
  // single upper bound test below rejects bad codes at both ends.
  const auto index = static_cast<unsigned>(type);
  return index < std::size(kLineTypes) ? kLineTypes[index] : kLineTypes[QO_LINETYPE_GEODESIC];
}

}  // namespace

// Rounds 1 + d / spacing up to a whole number, counting both end points. With d = 10 and spacing
// 3, t is 4.33 and the result 5 (0, 3, 6, 9 and the end at 10); with d = 9, t is exactly 4 and
// stays 4.
int qo::geodesic::point_count(double d, double spacing) {
  const double t = 1.0 + d / spacing;
  const double fl = std::floor(t);
  const double n = t > fl ? fl + 1.0 : fl;
  // Written as a negated comparison so that NaN fails it too, as do infinity and counts above
  // INT_MAX; converting any of these to int would be undefined.
  if (!(n <= static_cast<double>(INT_MAX))) return -1;
  return static_cast<int>(n);
}

extern "C" void qo_geodetic_distance(double* dist, double* az12, double* az21, qo_linetype type, double a, double e2,
                                     double lam1, double phi1, double lam2, double phi2) {
  line_type(type).distance(dist, az12, az21, a, e2, lam1, phi1, lam2, phi2);
}

extern "C" void qo_geodetic_coordinate(double* lam2, double* phi2, qo_linetype type, double a, double e2,
                                       double lam1, double phi1, double dist, double az) {
  line_type(type).coordinate(lam2, phi2, a, e2, lam1, phi1, dist, az);
}

extern "C" int qo_geodetic_extent_and_inflection(double* phi_min, double* phi_max, double* lam_west,
                                                 double* lam_east, double* inflection, qo_linetype type, double e2,
                                                 double lam1, double phi1, double lam2, double phi2) {
  return line_type(type).extent(phi_min, phi_max, lam_west, lam_east, inflection, e2, lam1, phi1, lam2, phi2);
}

extern "C" int qo_geodetic_densify_segment_center(double* pts, int capacity, qo_linetype type, double a, double e2,
                                                  double lam1, double phi1, double lam2, double phi2,
                                                  double max_spacing, double centre_lam) {
  // The end points written to pts carry the results of qo_delta, not the caller's raw longitudes.
  lam1 = qo_delta(lam1), lam2 = qo_delta(lam2);
  double d = 0.0, az = 0.0;
  qo_geodetic_distance(&d, &az, nullptr, type, a, e2, lam1, phi1, lam2, phi2);
  // Besides rejecting segments with nothing to divide, this keeps n - 1 at 1 or more for the
  // division in the even-spread branch.
  if (qo_zero(d) || capacity < 2) return 0;

  int n = capacity;
  double spacing;
  // Zero, negative and NaN spacings all fail this test and take the even spread over the full
  // capacity.
  if (max_spacing > 0.0) {
    n = qo::geodesic::point_count(d, max_spacing);
    // Passing on the -1 from point_count would read as "one point needed", so a count too large
    // for int is reported as -INT_MAX.
    if (n < 0) return -INT_MAX;
    // No point has been written yet, so a caller can take n from the result, enlarge the buffer
    // and call again.
    if (n > capacity) return -n;
    // The spacing is not shrunk to fit, so the last interval takes the remainder: 1 when d = 10
    // and the spacing is 3.
    spacing = max_spacing;
  } else {
    spacing = d / (n - 1);
  }
  pts[0] = lam1, pts[1] = phi1;
  for (int i = 1; i < n - 1; ++i) qo_geodetic_coordinate(&pts[2 * i], &pts[2 * i + 1], type, a, e2, lam1, phi1, i * spacing, az);
  pts[2 * (n - 1)] = lam2, pts[2 * (n - 1) + 1] = phi2;
  // Recentring comes last, so it shifts only the stored longitudes, end points included, and never
  // the inputs of the direct solutions. A zero centre means no shift.
  if (!qo_zero(centre_lam))
    for (int i = 0; i < n; ++i) pts[2 * i] = qo_delta_center(pts[2 * i], centre_lam);
  return n;
}

extern "C" int qo_geodetic_densify_segment(double* pts, int capacity, qo_linetype type, double a, double e2,
                                           double lam1, double phi1, double lam2, double phi2, double max_spacing) {
  // The centre of 0.0 switches recentring off.
  return qo_geodetic_densify_segment_center(pts, capacity, type, a, e2, lam1, phi1, lam2, phi2, max_spacing, 0.0);
}

extern "C" int qo_geodesic_densify_segment_center(double* pts, int capacity, double a, double e2, double lam1,
                                                  double phi1, double lam2, double phi2, double max_spacing,
                                                  double centre_lam) {
  return qo_geodetic_densify_segment_center(pts, capacity, QO_LINETYPE_GEODESIC, a, e2, lam1, phi1, lam2, phi2,
                                            max_spacing, centre_lam);
}

extern "C" int qo_geodesic_densify_segment(double* pts, int capacity, double a, double e2, double lam1, double phi1,
                                           double lam2, double phi2, double max_spacing) {
  return qo_geodetic_densify_segment(pts, capacity, QO_LINETYPE_GEODESIC, a, e2, lam1, phi1, lam2, phi2, max_spacing);
}
