// Internal to crs/math: the auxiliary-latitude series shared by the per-call conversions
// and the constants blocks. A conversion x -> x + sum_k c_k sin 2kx is held as the seven
// coefficients p0..p6 of sin 2x * P(cos 2x), from sin 2kx = sin 2x U_(k-1)(cos 2x).
#ifndef QO_MATH_AUXLAT_SERIES_H
#define QO_MATH_AUXLAT_SERIES_H

namespace qo_math {

enum class AuxKind { conformal, authalic, rectifying };

// The polynomial coefficients p0..p6 of one direction (forward: geodetic -> auxiliary).
void aux_series_poly(AuxKind kind, bool forward, double e2, double p[7]);

// p0..p6 from the Fourier coefficients c1..c7.
void fourier_to_poly(const double c[7], double p[7]);

// sum_k c_k sin 2kx evaluated as sin 2x * P(cos 2x).
double sine_sum(const double p[7], double x);

// The same sum from sin 2x and cos 2x already at hand.
inline double sine_sum_of(const double p[7], double sin2x, double cos2x) {
  const double y = cos2x;
  const double poly = ((((((p[6] * y + p[5]) * y + p[4]) * y + p[3]) * y + p[2]) * y + p[1]) * y + p[0]);
  return poly * sin2x;
}

// x + sine_sum(p, x).
inline double aux_series(const double p[7], double x) { return x + sine_sum(p, x); }

// Third flattening n from the eccentricity squared.
double third_flattening(double e2);

// True when a conversion answers its input: sphere, exactly 0, or a pole within tolerance.
bool aux_identity(double e2, double x);

}  // namespace qo_math

#endif
