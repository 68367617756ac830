// Horizon of the Laborde oblique Mercator, code 43063. The projection maps the ellipsoid
// conformally onto the sphere of its centre (EPSG Guidance Note 7-2, IOGP 373-7-2, method
// 9813): tan(pi/4 + psi/2) = C tan(pi/4 + chi/2)^B, chi the conformal latitude,
// B = sqrt(1 + e2 cos^4 phic / (1 - e2)), psic = asin(sin phic / B), and longitude
// differences multiplied by B; it is valid on the cap of 60 degrees about the centre on
// that sphere. Both horizons trace the cap on the sphere and carry it back to the
// ellipsoid; the projected one then runs it through the projection's forward routine.
// Parameters (slot): 7 Azimuth (information only), 10 Longitude_Of_Center lamc,
// 11 Latitude_Of_Center phic.
#include <cmath>

#include "crs/horizons/horizon_internal.h"
#include "crs/math/qo_auxsphere.h"
#include "crs/math/qo_trig.h"

namespace qo::hzn::laborde {

constexpr double kRadius = 1.0471975511965976;  // pi/3
constexpr double kSixth = 0.5235987755982988;   // pi/6

// The conformal sphere of the centre.
struct Sphere {
    qo_auxsphere_constants block;
    double e2, lamc, B, C, psic, chic;
};

Sphere sphere_of(double e2, double lamc, double phic)
{
    Sphere s;
    s.e2 = e2;
    s.lamc = lamc;
    qo_chi_conformal_constants(s.block, 3, e2);
    s.chic = qo_phi_to_chi_wconst(s.block, e2, phic);
    if (at_pole(phic)) {
        const double e = std::sqrt(e2);
        s.B = 1.0;
        s.psic = phic > 0.0 ? kHalfPi : -kHalfPi;
        s.C = phic > 0.0 ? std::pow((1.0 + e) / (1.0 - e), e / 2.0) : std::pow((1.0 - e) / (1.0 + e), e / 2.0);
        return s;
    }
    const double c = std::cos(phic);
    s.B = std::sqrt(1.0 + e2 * c * c * c * c / (1.0 - e2));
    s.psic = std::asin(std::sin(phic) / s.B);
    s.C = qo_tan_pid4_plus_phid2(1, 1, s.psic) / std::pow(qo_tan_pid4_plus_phid2(1, 1, s.chic), s.B);
    return s;
}

// The geodetic latitude of a latitude psi of the sphere.
double latitude(const Sphere& s, double psi)
{
    double chi;
    if (at_pole(psi)) {
        chi = psi > 0.0 ? kHalfPi : -kHalfPi;
    } else {
        const double E = std::pow((1.0 + std::sin(psi)) / ((1.0 - std::sin(psi)) * s.C * s.C), 1.0 / s.B);
        chi = std::asin(1.0 - 2.0 / (E + 1.0));
    }
    return qo_chi_to_phi_wconst(s.block, s.e2, chi);
}

// Every point (longitude difference from the centre, latitude) of the sphere to the ellipsoid.
void to_ellipsoid(const Sphere& s, qo_horizon* h)
{
    for (int i = 0; i < h->npoints; ++i) {
        double* p = pt(h, i);
        p[0] = p[0] / s.B + s.lamc;
        p[1] = latitude(s, p[1]);
    }
}

// The cap holding a pole: the run of the framework's ring that lies within one turn, closed
// along the pole on both ends.
qo_horizon* pole_ring(const Sphere& s, double a)
{
    qo_horizon* g = qo_horizon_gcs_circle_setup(a, 0.0, 0.0, s.psic, kRadius, 0.25);
    if (!g)
        return nullptr;
    int m = -1, k = 0;
    for (int i = 0; i < g->npoints; ++i) {
        const double lon = pt(g, i)[0];
        if (-kPi <= lon && lon <= kPi) {
            if (m < 0)
                m = i;
            ++k;
        }
    }
    const double pole = s.chic >= 0.0 ? kHalfPi : -kHalfPi;
    qo_horizon* h = k > 0 ? single(QO_HORIZON_POLYGON, 1, QO_HORIZON_REPLICATE_BOTH, k + 3) : nullptr;
    if (!h) {
        qo_horizon_del(g);
        return nullptr;
    }
    set(h, 0, pt(g, m)[0], pole);
    for (int i = 0; i < k; ++i)
        set(h, i + 1, pt(g, m + i)[0], pt(g, m + i)[1]);
    set(h, k + 1, pt(h, k)[0], pole);
    set(h, k + 2, pt(h, 0)[0], pole);
    qo_horizon_del(g);
    to_ellipsoid(s, h);
    h->replicate = std::fabs(s.lamc) < kPi / s.B ? QO_HORIZON_REPLICATE_BOTH
                                                 : (s.lamc < 0.0 ? QO_HORIZON_REPLICATE_EAST : QO_HORIZON_REPLICATE_WEST);
    return h;
}

}  // namespace qo::hzn::laborde

namespace {

using namespace qo::hzn;
using namespace qo::hzn::laborde;

int qo_hzn_laborde_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    const double phic = parm[11], alpha = parm[7];
    info->pole_codes = std::fabs(phic) < kSixth ? 0x00 : (phic > 0.0 ? 0x06 : 0x60);
    const bool along = std::fabs(alpha) <= QO_EPS || eq(alpha, alpha < 0.0 ? -kPi : kPi);
    info->flags = static_cast<unsigned char>(along ? info->flags | 0x10 : info->flags & ~0x10);
    info->central_meridian = parm[10] / factor;
    return 0;
}

int qo_hzn_laborde_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kScaleFactor, kLongitudeOfCenter, kLatitudeOfCenter,
                                  kAzimuth});
}

qo_horizon* qo_hzn_laborde_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double lamc = parm[10], phic = parm[11];
    if (sphere(sph->e2)) {
        return project(qo_prj_laborde_vector, sph, parm,
                       qo_horizon_pcs_circle_setup(sph->a, sph->e2, lamc, phic, kRadius, 0.25));
    }
    const laborde::Sphere s = sphere_of(sph->e2, lamc, phic);
    qo_horizon* h = qo_horizon_pcs_circle_setup(sph->a, 0.0, 0.0, s.psic, kRadius, 0.25);
    if (!h)
        return nullptr;
    to_ellipsoid(s, h);
    return project(qo_prj_laborde_vector, sph, parm, h);
}

qo_horizon* qo_hzn_laborde_horizon_gcs(const qo_spheroid_ae* sph, const double* parm)
{
    const double a = sph->a, lamc = parm[10], phic = parm[11];
    if (sphere(sph->e2))
        return qo_horizon_gcs_circle_setup(a, 0.0, lamc, phic, kRadius, 0.25);
    const laborde::Sphere s = sphere_of(sph->e2, lamc, phic);
    if (at_pole(phic)) {
        // The band between the pole and the cap's parallel: latitudes only.
        qo_horizon* h = qo_horizon_gcs_circle_setup(a, 0.0, 0.0, phic, kRadius, 0.25);
        for (int i = 0; h && i < h->npoints; ++i)
            pt(h, i)[1] = latitude(s, pt(h, i)[1]);
        return h;
    }
    // The cap on the sphere reaches a pole when its centre lies beyond 30 degrees there.
    const double c = kHalfPi - kRadius;
    if (std::fabs(s.psic) > c && !eq(std::fabs(s.psic), c))
        return pole_ring(s, a);
    qo_horizon* h = qo_horizon_gcs_circle_setup(a, 0.0, 0.0, s.psic, kRadius, 0.25);
    if (!h)
        return nullptr;
    to_ellipsoid(s, h);
    h->replicate = -kHalfPi < lamc && lamc < kHalfPi ? QO_HORIZON_REPLICATE_BOTH
                                                     : (lamc < 0.0 ? QO_HORIZON_REPLICATE_EAST : QO_HORIZON_REPLICATE_WEST);
    return h;
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_laborde_vector = {
    43063, 0, qo_hzn_laborde_horizon_gcs, qo_hzn_laborde_horizon_pcs, nullptr, nullptr, qo_hzn_laborde_info,
    qo_hzn_laborde_dflts, nullptr};
