// Internal to crs/math: the amplitudes of the descending Landen transformation, shared by
// the real Jacobi functions and the complex ones. Not exported.
#ifndef QO_MATH_LANDEN_H
#define QO_MATH_LANDEN_H

namespace qo_math {

struct LandenAmplitudes {
  double phi0;  // am(u | m)
  double phi1;  // the next amplitude of the sequence, for dn = cos phi0 / cos(phi1 - phi0)
};

// AGM from a0 = 1, b0, c0 (b0 = sqrt(1 - m), c0 = sqrt(m) for parameter m), then the
// amplitudes back from phi_N = 2^N a_N u (Abramowitz and Stegun 16.4).
LandenAmplitudes landen_amplitudes(double u, double b0, double c0);

}  // namespace qo_math

#endif
