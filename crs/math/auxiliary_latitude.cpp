// Conversions between geodetic latitude and the rectifying (mu), authalic (beta) and
// conformal (chi) latitudes for a spheroid given by e2. Each call computes what it needs of
// the constants block of qo_auxsphere.h (one direction of the series, or the exact-form
// constants) and converts through the block reader, so both routes give the same result.
#include "crs/math/qo_ellipsoid.h"

#include "crs/math/auxlat_series.h"
#include "crs/math/qo_auxsphere.h"

namespace {

using Filler = void (*)(double *, int, double);
using Reader = double (*)(const double *, double, double);

double convert(Filler fill, Reader read, int direction, double e2, double x) {
  if (qo_math::aux_identity(e2, x)) return x;
  qo_auxsphere_constants block;
  fill(block, direction, e2);
  return read(block, e2, x);
}

}  // namespace

extern "C" {

double qo_phi_to_mu(double e2, double phi) {
  return convert(qo_mu_rectifying_constants, qo_phi_to_mu_wconst, QO_AUXSPHERE_FORWARD, e2, phi);
}

double qo_mu_to_phi(double e2, double mu) {
  return convert(qo_mu_rectifying_constants, qo_mu_to_phi_wconst, QO_AUXSPHERE_INVERSE, e2, mu);
}

double qo_phi_to_beta(double e2, double phi) {
  return convert(qo_beta_authalic_constants, qo_phi_to_beta_wconst, QO_AUXSPHERE_FORWARD, e2, phi);
}

double qo_beta_to_phi(double e2, double beta) {
  return convert(qo_beta_authalic_constants, qo_beta_to_phi_wconst, QO_AUXSPHERE_INVERSE, e2, beta);
}

double qo_phi_to_chi(double e2, double phi) {
  return convert(qo_chi_conformal_constants, qo_phi_to_chi_wconst, QO_AUXSPHERE_FORWARD, e2, phi);
}

double qo_chi_to_phi(double e2, double chi) {
  return convert(qo_chi_conformal_constants, qo_chi_to_phi_wconst, QO_AUXSPHERE_INVERSE, e2, chi);
}

}  // extern "C"
