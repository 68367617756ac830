// Winkel_I (code 43018), Winkel_II (code 43019) and Winkel_Tripel (code 43042): O. Winkel's
// (1914, 1921) world projections, each the arithmetic mean of the equirectangular projection with
// standard parallel phi1 and a second projection: the sinusoidal (I), an elliptical-meridian
// projection (II) or the Aitoff projection (Tripel). All on the sphere of radius a (e2 not read).
// Sources: Snyder, "Flattening the Earth" (1993), on Winkel's projections; Aitoff as in Snyder and
// Voxland, "An Album of Map Projections", USGS PP 1453 (1989): x = 2*sigma*cos(phi)*sin(lam/2),
// y = sigma*sin(phi), sigma = alpha/sin(alpha), cos(alpha) = cos(phi)*cos(lam/2).
// Winkel Tripel has no closed inverse: a coarse table of projected graticule nodes (made once with
// the forward) gives a seed by linear interpolation in a triangle, refined by Newton solutions of
// the latitude and longitude equations in turn.
// Parameters: slot 0 False_Easting, 1 False_Northing (metres, applied by the drivers),
// 2 Central_Meridian (lambda0), 3 Standard_Parallel_1 (phi1), radians.
// Constants of Winkel_Tripel: ivals {244, 2, table}, the table holding for nodes (r, c),
// r, c = 0 .. 10 (latitude 10r, longitude 20c degrees east of lambda0) the pair
// (|x|, |y|)/(a/2)*1e5 rounded, row and column 10 being guard nodes beyond the edge;
// dvals {cos phi1, a/2}.
#include <cmath>
#include <cstring>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_unicode.h"
#include "crs/math/qo_solvers.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_common.h"

namespace {

int qo_prj_winkel_tripel_fwd(const qo_spheroid_ae*, const double*, int, double*, const int*, const double*);

// ---- Winkel I and II --------------------------------------------------------------------

// Half the sum of the two parallel-length factors at phi.
double winkel_i_factor(double cos_phi1, double phi) { return (cos_phi1 + std::cos(phi)) / 2.0; }
double winkel_ii_factor(double cos_phi1, double phi)
{
    double t = phi * 2.0 / QO_PI;
    if (t > 1.0) t = 1.0;
    if (t < -1.0) t = -1.0;
    return (std::sqrt(1.0 - t * t) + cos_phi1) / 2.0;
}

template <double (*Factor)(double, double)>
int averaged_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy)
{
    const double a = sph->a, lam0 = parm[2], cos_phi1 = std::cos(parm[3]);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        p[0] = a * qo_delta(p[0] - lam0) * Factor(cos_phi1, p[1]);
        p[1] = a * p[1];
    }
    return n > 0 ? n : 0;
}

template <double (*Factor)(double, double)>
int averaged_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy)
{
    const double a = sph->a, lam0 = parm[2], cos_phi1 = std::cos(parm[3]);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double phi = p[1] / a;
        p[0] = qo_delta(p[0] / (a * Factor(cos_phi1, phi)) + lam0);
        p[1] = phi;
    }
    return n > 0 ? n : 0;
}

int qo_prj_winkel_i_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                        const double*)
{
    return averaged_fwd<winkel_i_factor>(sph, parm, n, xy);
}

int qo_prj_winkel_i_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                        const double*)
{
    return averaged_inv<winkel_i_factor>(sph, parm, n, xy);
}

int qo_prj_winkel_ii_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                         const double*)
{
    return averaged_fwd<winkel_ii_factor>(sph, parm, n, xy);
}

int qo_prj_winkel_ii_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                         const double*)
{
    return averaged_inv<winkel_ii_factor>(sph, parm, n, xy);
}

// ---- Winkel Tripel: constants ------------------------------------------------------------

constexpr int kNodes = 11;
constexpr int kIntCount = 2 + 2 * kNodes * kNodes;  // 244
constexpr double kRowStep = 0.17453292519943295;   // 10 degrees
constexpr double kColStep = 0.3490658503988659;    // 20 degrees
constexpr double kTableUnit = 100000.0;            // table units per a/2

int& node_x(int* iv, int r, int c) { return iv[2 + 2 * (kNodes * r + c)]; }
int& node_y(int* iv, int r, int c) { return iv[3 + 2 * (kNodes * r + c)]; }
int node_x(const int* iv, int r, int c) { return iv[2 + 2 * (kNodes * r + c)]; }
int node_y(const int* iv, int r, int c) { return iv[3 + 2 * (kNodes * r + c)]; }

void fill_seed_table(const qo_spheroid_ae* sph, const double* parm, int* iv)
{
    double pts[2 * kNodes * kNodes];
    double lat = 0.0;
    for (int r = 0; r < kNodes; ++r, lat += kRowStep) {
        double offset = 0.0;
        for (int c = 0; c < kNodes; ++c, offset += kColStep) {
            pts[2 * (kNodes * r + c)] = qo_delta(parm[2] + offset);
            pts[2 * (kNodes * r + c) + 1] = lat;
        }
    }
    qo_prj_winkel_tripel_fwd(sph, parm, kNodes * kNodes, pts, nullptr, nullptr);
    const double half = sph->a / 2.0;
    for (int r = 0; r < kNodes; ++r)
        for (int c = 0; c < kNodes; ++c) {
            node_x(iv, r, c) = static_cast<int>(std::fabs(pts[2 * (kNodes * r + c)]) / half * kTableUnit + 0.5);
            node_y(iv, r, c) = static_cast<int>(std::fabs(pts[2 * (kNodes * r + c) + 1]) / half * kTableUnit + 0.5);
        }
    // Guard nodes: a row above the pole line and a column beyond the edge.
    for (int c = 0; c < kNodes - 1; ++c) {
        node_x(iv, 10, c) = node_x(iv, 9, c);
        node_y(iv, 10, c) = node_y(iv, 9, c) + 1;
    }
    node_y(iv, 10, 10) = node_y(iv, 10, 9);
    for (int r = 0; r < kNodes - 1; ++r) {
        node_x(iv, r, 10) = node_x(iv, r, 9) + node_x(iv, r, 9) / 36;
        node_y(iv, r, 10) = node_y(iv, r, 9);
    }
    node_x(iv, 10, 10) = node_x(iv, 9, 10);
}

int qo_prj_winkel_tripel_constants(qo_constants* c, const qo_spheroid_ae* sph, const double* parm)
{
    if (!c) return -1;
    int* iv = static_cast<int*>(qo_memalloc(kIntCount * sizeof(int)));
    double* dv = static_cast<double*>(qo_memalloc(2 * sizeof(double)));
    if (!iv || !dv) {
        qo_memdealloc(iv);
        qo_memdealloc(dv);
        return -1;
    }
    std::memset(iv, 0, kIntCount * sizeof(int));
    iv[0] = kIntCount;
    iv[1] = 2;
    dv[0] = std::cos(parm[3]);
    dv[1] = sph->a / 2.0;
    fill_seed_table(sph, parm, iv);
    qo_constants_ivals_set(c, iv);
    qo_constants_dvals_set(c, dv);
    return 2;
}

// ---- Winkel Tripel: forward --------------------------------------------------------------

int qo_prj_winkel_tripel_fwd(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*,
                             const double* dvals)
{
    if (n <= 0) return 0;
    const double a = sph->a, lam0 = parm[2];
    const double cos_phi1 = dvals ? dvals[0] : std::cos(parm[3]);
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double lam = qo_delta(p[0] - lam0), phi = p[1];
        const double alpha = std::acos(std::cos(phi) * std::cos(lam / 2.0));
        const double sigma = (alpha == 0.0 || std::fabs(alpha) <= QO_EPS) ? 1.0 : alpha / std::sin(alpha);
        p[0] = (2.0 * a * sigma * std::cos(phi) * std::sin(lam / 2.0) + a * lam * cos_phi1) / 2.0;
        p[1] = (a * sigma * std::sin(phi) + a * phi) / 2.0;
    }
    return n;
}

// ---- Winkel Tripel: inverse --------------------------------------------------------------

// A seed (lam, phi) in the first quadrant for the point (X, Y) in table units, from the
// triangle of table nodes that holds it. False when no triangle does.
bool seed_from_table(const int* iv, double X, double Y, double& lam, double& phi)
{
    const int xi = static_cast<int>(X + 0.5), yi = static_cast<int>(Y + 0.5);
    for (int r = 0; r < kNodes - 1; ++r)
        for (int c = 0; c < kNodes - 1; ++c) {
            if (!(node_x(iv, r + 1, c) <= xi && xi <= node_x(iv, r, c + 1) && node_y(iv, r, c) <= yi &&
                  yi <= node_y(iv, r + 1, c + 1)))
                continue;
            const int tri[2][3][2] = {{{r, c}, {r, c + 1}, {r + 1, c + 1}}, {{r, c}, {r + 1, c + 1}, {r + 1, c}}};
            for (const auto& t : tri) {
                double px[3], py[3];
                for (int k = 0; k < 3; ++k) {
                    px[k] = node_x(iv, t[k][0], t[k][1]);
                    py[k] = node_y(iv, t[k][0], t[k][1]);
                }
                if (!qo_is_point_in_triangle(px[0], py[0], px[1], py[1], px[2], py[2], X, Y)) continue;
                // Linear interpolation by the sub-triangle areas (barycentric weights).
                const double w1 = (px[1] - X) * (py[2] - Y) - (px[2] - X) * (py[1] - Y);
                const double w2 = (px[2] - X) * (py[0] - Y) - (px[0] - X) * (py[2] - Y);
                const double w3 = (px[0] - X) * (py[1] - Y) - (px[1] - X) * (py[0] - Y);
                const double s = w1 + w2 + w3;
                if (s == 0.0 || std::fabs(s) <= QO_EPS) return false;
                lam = (t[0][1] * w1 + t[1][1] * w2 + t[2][1] * w3) * kColStep / s;
                phi = (t[0][0] * w1 + t[1][0] * w2 + t[2][0] * w3) * kRowStep / s;
                return std::fabs(lam) <= 1e10 && std::fabs(phi) <= 1e10;
            }
        }
    return false;
}

// Solves target - k*w - s*sin(m*w) = 0 for w by Newton's method from w. False on a step
// beyond 1e12 or after 100 steps without a residual of 1e-12 or less.
bool newton(double target, double k, double s, double m, double& w)
{
    for (int step = 0; step < 100; ++step) {
        const double r = target - k * w - s * std::sin(m * w);
        const double delta = r / (-k - s * m * std::cos(m * w));
        if (!(std::fabs(delta) <= 1e12)) return false;
        w -= delta;
        if (std::fabs(r) <= 1e-12) return true;
    }
    return false;
}

// sigma = alpha/sin(alpha) for cos(alpha) = cos(phi)*cos(lam/2); 1 near alpha = 0.
double aitoff_sigma(double lam, double phi)
{
    const double c = std::cos(phi) * std::cos(lam / 2.0);
    const double sn = std::sqrt(1.0 - c * c);
    const double alpha = std::atan2(sn, c);
    return alpha < 1e-10 ? 1.0 : alpha / sn;
}

// Refines the seed on tx = x/(a/2), ty = y/(a/2) (both >= 0). False when a Newton solution
// fails or the refinement does not settle within 100 passes.
bool refine(double tx, double ty, double cos_phi1, double& lam, double& phi)
{
    double e = 0.0;
    for (int pass = 0; pass < 100; ++pass) {
        // Latitude: u + sigma*sin(u) = ty.
        double sigma = aitoff_sigma(lam, phi);
        double u = phi;
        const bool ok_lat = ty > 1.0 ? newton(1.0, 1.0 / ty, sigma / ty, 1.0, u) : newton(ty, 1.0, sigma, 1.0, u);
        if (!ok_lat) return false;
        const double phi_n = u;
        // Longitude: cos(phi1)*v + 2*sigma*cos(phi_n)*sin(v/2) = tx.
        sigma = aitoff_sigma(lam, phi_n);
        const double s = 2.0 * sigma * std::cos(phi_n);
        double v, k;
        if (tx > 1.0) {
            k = 2.0 * cos_phi1 / tx;
            v = lam / 2.0;
            if (!newton(1.0, k, s / tx, 1.0, v)) return false;
            v *= 2.0;
        } else {
            k = cos_phi1;
            v = lam;
            if (!newton(tx, k, s, 0.5, v)) return false;
        }
        const double lam_n = v;
        e = std::sqrt(((lam_n - lam) * std::cos(phi_n / 2.0)) * ((lam_n - lam) * std::cos(phi_n / 2.0)) +
                      (phi_n - phi) * (phi_n - phi)) * k;
        if (pass < 2) {
            lam = lam_n;
            phi = phi_n;
        } else {
            lam = (lam + lam_n) / 2.0;
            phi = (phi + phi_n) / 2.0;
        }
        if (e <= 1e-16) break;
    }
    return e == 0.0 || std::fabs(e) <= QO_EPS;
}

int qo_prj_winkel_tripel_inv(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int* ivals,
                             const double* dvals)
{
    if (n <= 0) return 0;
    const bool own = !dvals || !ivals;
    qo_prj::CallConstants k(qo_prj_winkel_tripel_constants, sph, parm, own ? nullptr : ivals,
                            own ? nullptr : dvals);
    if (!k.ok()) return 0;
    const int* iv = k.ivals();
    const double cos_phi1 = k.dvals()[0], half = k.dvals()[1], lam0 = parm[2];
    // Table coordinates beyond this lie far outside every node (and would not fit an int).
    const double limit = 1e9;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        double* p = xy + 2 * i;
        const double tx = std::fabs(p[0]) / half, ty = std::fabs(p[1]) / half;
        double lam = 0.0, phi = 0.0;
        const bool in_range = tx * kTableUnit < limit && ty * kTableUnit < limit;
        if (!in_range || !seed_from_table(iv, tx * kTableUnit, ty * kTableUnit, lam, phi) ||
            !refine(tx, ty, cos_phi1, lam, phi)) {
            p[0] = p[1] = qo_double_nan();
            continue;
        }
        if (p[0] < 0.0) lam = -lam;
        if (p[1] < 0.0) phi = -phi;
        const double over = std::fabs(lam) - QO_PI;
        // On a map centred on Greenwich a point on the edge keeps its side.
        p[0] = (lam0 == 0.0 && over > 0.0 && over < 2e-7) ? std::copysign(QO_PI, lam) : qo_delta(lam + lam0);
        p[1] = phi;
        ++count;
    }
    return count;
}

int qo_prj_winkel_valid(qo_parameter** parms, const char* name, qo_errext* err)
{
    static constexpr qo_prj::SlotRule kRules[] = {{2, "Central_Meridian", true}, {3, "Standard_Parallel_1", true}};
    return qo_prj::check_slots(parms, name, err, kRules);
}

}  // namespace

extern "C" {
const qo_prj_vector qo_prj_winkel_i_vector = {
    43018, 0, "Winkel_I", qo_prj_winkel_i_fwd, qo_prj_winkel_i_inv, nullptr, qo_prj_winkel_valid, nullptr, nullptr};
const qo_prj_vector qo_prj_winkel_ii_vector = {
    43019, 0, "Winkel_II", qo_prj_winkel_ii_fwd, qo_prj_winkel_ii_inv, nullptr, qo_prj_winkel_valid, nullptr,
    nullptr};
const qo_prj_vector qo_prj_winkel_tripel_vector = {
    43042, 0, "Winkel_Tripel", qo_prj_winkel_tripel_fwd, qo_prj_winkel_tripel_inv, qo_prj_winkel_tripel_constants,
    qo_prj_winkel_valid, nullptr, nullptr};
}
