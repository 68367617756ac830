// An independent reference for lines that are plane sections of the spheroid (the great
// ellipse through the centre, the normal section through the normal at point 1): the
// section is walked as rays from a point C of the plane inside the spheroid, its length is
// the chord sum of a fine polygon refined by Richardson extrapolation, and its azimuths
// come from the tangent n x grad at each end. No formula of the code under test is used.
#pragma once

#include <cmath>

namespace section_oracle {

struct Vec {
  double x, y, z;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator*(double k, Vec a) { return {k * a.x, k * a.y, k * a.z}; }
inline double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec unit(Vec a) { return (1.0 / std::sqrt(dot(a, a))) * a; }

// Point of the spheroid (1, e2) at geodetic latitude phi and longitude lam.
inline Vec surface(double e2, double lam, double phi) {
  const double n = 1.0 / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
  return {n * std::cos(phi) * std::cos(lam), n * std::cos(phi) * std::sin(lam), n * (1.0 - e2) * std::sin(phi)};
}

struct Result {
  double length, az12, az21;  // length on (1, e2); azimuths in radians
};

// The section of (1, e2) by the plane through c, p1 and p2, from p1 to p2 the short way.
inline Result solve(double e2, Vec c, double lam1, double phi1, double lam2, double phi2) {
  const Vec p1 = surface(e2, lam1, phi1), p2 = surface(e2, lam2, phi2);
  const Vec u = unit(p1 - c), n = unit(cross(p1 - c, p2 - c)), v = cross(n, u);
  const double t2 = std::atan2(dot(p2 - c, v), dot(p2 - c, u));
  const double q = 1.0 - e2;
  const auto point = [&](double t) {
    const Vec d = std::cos(t) * u + std::sin(t) * v;
    const double A = d.x * d.x + d.y * d.y + d.z * d.z / q;
    const double B = 2.0 * (c.x * d.x + c.y * d.y + c.z * d.z / q);
    const double C = c.x * c.x + c.y * c.y + c.z * c.z / q - 1.0;
    return c + ((-B + std::sqrt(B * B - 4.0 * A * C)) / (2.0 * A)) * d;
  };
  const auto chords = [&](int steps) {
    double sum = 0.0;
    Vec prev = point(0.0);
    for (int i = 1; i <= steps; ++i) {
      const Vec next = point(t2 * i / steps);
      sum += std::sqrt(dot(next - prev, next - prev));
      prev = next;
    }
    return sum;
  };
  const double coarse = chords(20000), fine = chords(40000);
  const auto azimuth = [&](Vec p, double lam, double phi, Vec dir) {
    const Vec east{-std::sin(lam), std::cos(lam), 0.0};
    const Vec north{-std::sin(phi) * std::cos(lam), -std::sin(phi) * std::sin(lam), std::cos(phi)};
    (void)p;
    return std::atan2(dot(dir, east), dot(dir, north));
  };
  const auto tangent = [&](Vec p) { return cross(n, Vec{p.x, p.y, p.z / q}); };  // toward increasing t
  return {(4.0 * fine - coarse) / 3.0, azimuth(p1, lam1, phi1, tangent(p1)),
          azimuth(p2, lam2, phi2, -1.0 * tangent(p2))};
}

}  // namespace section_oracle
