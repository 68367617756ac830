// Private to the library: the geodesic's inverse and direct problems with each point's reduced
// latitude prepared once, for callers that walk many segments sharing their vertices (lengths
// and areas of rings and paths). Each answers exactly what qo_geodesic_distance and
// qo_geodesic_coordinate answer for the same point: both run the same solvers. Hidden from the
// shared libraries' exports.
#ifndef QO_GEODESIC_PREPARED_H
#define QO_GEODESIC_PREPARED_H

#pragma GCC visibility push(hidden)

namespace qo::geodesic {

// A latitude with its reduced latitude and that one's sine and cosine.
struct PreparedLatitude {
  double phi, u, sin_u, cos_u;
};

PreparedLatitude prepare_latitude(double e2, double phi);

// ceil(1 + d / s), or -1 when it does not fit an int (NaN included): the point count of the
// common densification of a segment of length d at spacing s.
int point_count(double d, double spacing);

// qo_geodesic_distance (dist and az12 only; either may be null) of (lam1, p1.phi) and
// (lam2, p2.phi), both prepared with the same e2.
void distance_prepared(double* dist, double* az12, double a, double e2, double lam1, const PreparedLatitude& p1,
                       double lam2, const PreparedLatitude& p2);

// qo_geodesic_coordinate from (lam1, p1.phi), prepared with the same e2.
void coordinate_prepared(double* lam2, double* phi2, double a, double e2, double lam1, const PreparedLatitude& p1,
                         double dist, double az);

// The direct problem's quantities fixed by the start and the azimuth.
struct DirectConstants {
  double sin_u1, cos_u1, sin_alpha, cos_alpha, sigma1, sin_ae, A, B;
};

// A geodesic from (lam1, p1.phi) along az, its start-and-azimuth work done once for the
// points along it; general is false for the lines the direct problem hands to other routines.
struct PreparedLine {
  double a, e2, lam1, phi1, az;
  bool general;
  DirectConstants direct;
};

PreparedLine prepare_line(double a, double e2, double lam1, const PreparedLatitude& p1, double az);

// qo_geodesic_coordinate of the line's start and azimuth at distance dist.
void line_point(const PreparedLine& line, double dist, double* lam2, double* phi2);

}  // namespace qo::geodesic

#pragma GCC visibility pop

#endif
