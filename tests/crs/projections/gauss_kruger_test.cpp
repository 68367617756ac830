// Gauss_Kruger and Transverse_Mercator: what the case files cannot show. Validation reports,
// the constants layouts and the sphere/ellipsoid switch, the delegation of Transverse_Mercator,
// the closure of the Newton inverse far from the central meridian, and behaviour past the poles
// and at the singular point of the sphere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_deflists.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/math/qo_tolerance.h"
#include "crs/projections/prj_newton.h"
#include "tests/crs/projections/projection_record_support.h"

// The series of the forward routine with its Jacobian, in the shape of the refinement's function.
extern "C" void qo_local_lamphi_to_xy(double point[], void* target, void* ivals, void* dvals, double residual[],
                                      double** jac);

namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr double kWgs84E2 = 0.0066943799901413165;

struct Parms {
    double v[QO_PARM_COUNT] = {};
    Parms(double lon0_deg, double k0, double lat0_deg)
    {
        v[2] = lon0_deg * kDeg;
        v[5] = k0;
        v[6] = lat0_deg * kDeg;
    }
};

std::vector<double> constants_of(const qo_prj_vector& rec, qo_spheroid_ae sph, const Parms& p, int* n)
{
    qo_constants* c = qo_constants_new();
    *n = rec.constfunc(c, &sph, p.v);
    std::vector<double> out;
    if (*n > 0) {
        EXPECT_EQ(qo_constants_ivals(c)[0], 2);
        EXPECT_EQ(qo_constants_ivals(c)[1], *n);
        out.assign(qo_constants_dvals(c), qo_constants_dvals(c) + *n);
    }
    qo_constants_del(c);
    return out;
}

// The ellipsoidal constants of Gauss_Kruger for a spheroid and parameters, held for a test.
class SeriesConstants {
public:
    SeriesConstants(const qo_spheroid_ae& sph, const Parms& p) : c_(qo_constants_new())
    {
        EXPECT_EQ(qo_prj_gauss_kruger_vector.constfunc(c_, &sph, p.v), 126);
    }
    ~SeriesConstants() { qo_constants_del(c_); }
    SeriesConstants(const SeriesConstants&) = delete;
    SeriesConstants& operator=(const SeriesConstants&) = delete;
    double* dvals() const { return qo_constants_dvals(c_); }

private:
    qo_constants* c_;
};

TEST(GaussKruger, ValidationReportsEachMissingParameterInSlotOrder)
{
    for (const qo_prj_vector* rec : {&qo_prj_gauss_kruger_vector, &qo_prj_transverse_mercator_vector}) {
        SCOPED_TRACE(rec->name);
        prjrec::Slots none({});
        qo_errext err{};
        const auto [ok, missing] = prjrec::validate(*rec, none, &err);
        EXPECT_EQ(ok, 0);
        const std::vector<std::string> expected = {"2:False_Easting", "2:False_Northing", "2:Scale_Factor",
                                                   "4:Central_Meridian", "2:Latitude_Of_Origin"};
        EXPECT_EQ(missing, expected);
        EXPECT_EQ(err.level, 4);
        EXPECT_STREQ(err.message, "Central_Meridian");

        // Everything but the false origin: valid, with a warning naming the false easting.
        prjrec::Slots most({{"Central_Meridian", 9}, {"Scale_Factor", 1}, {"Latitude_Of_Origin", 0}});
        qo_errext warn{};
        EXPECT_EQ(prjrec::validate(*rec, most, &warn).first, 1);
        EXPECT_EQ(warn.level, 2);
        EXPECT_STREQ(warn.message, "False_Easting");
        prjrec::Slots centre_only({{"Central_Meridian", 9}});
        EXPECT_EQ(prjrec::validate(*rec, centre_only).first, 1);
    }
}

TEST(GaussKruger, ConstantsLayoutsAndTheSphereSwitch)
{
    const Parms p(6, 0.9996, 30);
    int n = 0;
    const double a = 6378137.0;
    for (double e2 : {0.0, std::ldexp(1.0, -49)}) {
        std::vector<double> d = constants_of(qo_prj_gauss_kruger_vector, {a, e2}, p, &n);
        ASSERT_EQ(n, 2) << e2;
        EXPECT_DOUBLE_EQ(d[0], a * 0.9996);
        EXPECT_DOUBLE_EQ(d[1], a * 0.9996 / 2);
    }
    std::vector<double> d = constants_of(qo_prj_gauss_kruger_vector, {a, std::ldexp(1.0, -48)}, p, &n);
    EXPECT_EQ(n, 126);
    d = constants_of(qo_prj_gauss_kruger_vector, {a, kWgs84E2}, p, &n);
    ASSERT_EQ(n, 126);
    EXPECT_DOUBLE_EQ(d[0], kWgs84E2 / (1 - kWgs84E2));
    EXPECT_NEAR(d[1], qo_phi_to_mu(kWgs84E2, 30 * kDeg), 1e-15);
    EXPECT_DOUBLE_EQ(d[2], qo_rect_r(a, kWgs84E2));
    EXPECT_EQ(d[3], a);
    EXPECT_EQ(d[4], kWgs84E2);
    EXPECT_EQ(d[5], 0.9996);
    const double eps = d[0];
    EXPECT_DOUBLE_EQ(d[6], 8 + 9 * eps + 2 * eps * eps);  // P4, r^0
    EXPECT_DOUBLE_EQ(d[16], 70 * std::pow(eps, 4));       // P6, r^6
    EXPECT_DOUBLE_EQ(d[22], 14 * std::pow(eps, 3));       // P5, r^5
    EXPECT_EQ(d[125], 0.0);

    // Transverse_Mercator stores exactly the same constants.
    std::vector<double> tm = constants_of(qo_prj_transverse_mercator_vector, {a, kWgs84E2}, p, &n);
    EXPECT_EQ(tm, d);
}

TEST(GaussKruger, TransverseMercatorConvertsIdentically)
{
    const Parms p(-3, 0.9996, 0);
    const qo_spheroid_ae sph{6378137.0, kWgs84E2};
    double a[] = {-1 * kDeg, 52 * kDeg, 20 * kDeg, -40 * kDeg, 179 * kDeg, 0};
    double b[6];
    std::copy(a, a + 6, b);
    EXPECT_EQ(qo_prj_gauss_kruger_vector.forward(&sph, p.v, 3, a, nullptr, nullptr), 3);
    EXPECT_EQ(qo_prj_transverse_mercator_vector.forward(&sph, p.v, 3, b, nullptr, nullptr), 3);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], b[i]);
    EXPECT_EQ(qo_prj_gauss_kruger_vector.inverse(&sph, p.v, 3, a, nullptr, nullptr), 3);
    EXPECT_EQ(qo_prj_transverse_mercator_vector.inverse(&sph, p.v, 3, b, nullptr, nullptr), 3);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], b[i]);
}

// The inverse solves the forward series itself, so it recovers the forward's own points to
// rounding far beyond the range where the series is a good transverse Mercator.
TEST(GaussKruger, InverseClosesOnTheForwardSeriesFarFromTheMeridian)
{
    const Parms p(0, 1, 0);
    const qo_spheroid_ae sph{6378137.0, kWgs84E2};
    const double points[][2] = {{60, 30}, {-60, 30}, {45, -70}, {30, 85}, {3, 0}, {0, -45}, {0, 0}};
    for (const auto& pt : points) {
        double xy[2] = {pt[0] * kDeg, pt[1] * kDeg};
        ASSERT_EQ(qo_prj_gauss_kruger_vector.forward(&sph, p.v, 1, xy, nullptr, nullptr), 1);
        ASSERT_EQ(qo_prj_gauss_kruger_vector.inverse(&sph, p.v, 1, xy, nullptr, nullptr), 1);
        EXPECT_NEAR(xy[0] / kDeg, pt[0], 3e-13) << pt[0] << " " << pt[1];
        EXPECT_NEAR(xy[1] / kDeg, pt[1], 3e-13) << pt[0] << " " << pt[1];
    }
}

// The inverse stops once its residual is rounding. The series resolves a northing of 5,000 to
// 10,000 km only to 0.9 to 1.9 nm, and the refinement run on to its end (the shared Newton loop
// with line search) lands anywhere within that band: started 2 nm apart it ends up to 3 nm
// apart. The inverse's answer lies within that band of where the full refinement takes it,
// and the forward series at that answer is within a few units in the last place of the target,
// over a UTM zone, beyond it and near the poles.
TEST(GaussKruger, InverseLandsWhereTheFullRefinementEnds)
{
    const Parms p(3, 0.9996, 0);
    const qo_spheroid_ae sph{6378137.0, kWgs84E2};
    const SeriesConstants constants(sph, p);
    auto* d = constants.dvals();
    uint64_t state = 0x2545F4914F6CDD1Dull;
    auto uniform = [&state] {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < 20000; ++i) {
        const double span = i % 4 == 0 ? 25.0 : 4.0;  // a quarter beyond the zone
        const double lon = 3 + span * (2 * uniform() - 1), lat = 89.5 * (2 * uniform() - 1);
        double xy[2] = {lon * kDeg, lat * kDeg};
        ASSERT_EQ(qo_prj_gauss_kruger_vector.forward(&sph, p.v, 1, xy, nullptr, nullptr), 1);
        double target[2] = {xy[0], xy[1]};
        ASSERT_EQ(qo_prj_gauss_kruger_vector.inverse(&sph, p.v, 1, xy, nullptr, nullptr), 1);
        double ours[2] = {xy[0] - p.v[2], xy[1]}, full[2], residual[2];
        qo_prj::newton_refine_2(qo_local_lamphi_to_xy, ours, target, nullptr, d, full);
        const double n = qo_n(sph.a, sph.e2, full[1]);
        const double metres = std::hypot((ours[0] - full[0]) * n * std::cos(full[1]), (ours[1] - full[1]) * n);
        EXPECT_LE(metres, 5e-9) << lon << " " << lat;
        qo_local_lamphi_to_xy(ours, target, nullptr, d, residual, nullptr);
        const double scale = std::max(std::fabs(target[0]), std::fabs(target[1]));
        const double ulp = std::nextafter(scale, INFINITY) - scale;
        ASSERT_LE(std::max(std::fabs(residual[0]), std::fabs(residual[1])), 4 * ulp) << lon << " " << lat;
    }
}

TEST(GaussKruger, CentralMeridianPolesAndBeyond)
{
    const Parms p(6, 0.9996, 0);
    const qo_spheroid_ae sph{6378137.0, kWgs84E2};
    const double quadrant = 0.9996 * qo_q90(6378137.0, kWgs84E2);
    double pts[] = {6 * kDeg, 50 * kDeg, 20 * kDeg, 90 * kDeg, -70 * kDeg, -90 * kDeg};
    ASSERT_EQ(qo_prj_gauss_kruger_vector.forward(&sph, p.v, 3, pts, nullptr, nullptr), 3);
    EXPECT_EQ(pts[0], 0.0);
    EXPECT_LT(std::fabs(pts[2]), 1e-7);  // a few nanometres at the pole
    EXPECT_NEAR(pts[3], quadrant, 1e-6);
    EXPECT_NEAR(pts[5], -quadrant, 1e-6);
    EXPECT_NEAR(quadrant, 9997964.9430, 1e-4);

    // On the central meridian the inverse gives the central meridian exactly; beyond the pole
    // the latitude passes 90 degrees unclamped.
    double back[] = {0.0, 5000000.0, 0.0, quadrant * 1.05};
    ASSERT_EQ(qo_prj_gauss_kruger_vector.inverse(&sph, p.v, 2, back, nullptr, nullptr), 2);
    EXPECT_EQ(back[0], 6 * kDeg);
    EXPECT_GT(back[3], 90 * kDeg);
    EXPECT_LT(back[3], 95 * kDeg);
}

TEST(GaussKruger, SphereSingularPointGivesALargeFiniteEasting)
{
    const Parms p(0, 0.9996, 0);
    const qo_spheroid_ae sph{6378137.0, 0.0};
    double xy[] = {90 * kDeg, 0.0, -90 * kDeg, 0.0};
    ASSERT_EQ(qo_prj_gauss_kruger_vector.forward(&sph, p.v, 2, xy, nullptr, nullptr), 2);
    const double expected = 6378137.0 * 0.9996 * std::atanh(1 - std::ldexp(1.0, -48));
    EXPECT_NEAR(xy[0], expected, 1e-6 * expected);
    EXPECT_NEAR(xy[0], 1.08e8, 0.01e8);
    EXPECT_EQ(xy[2], -xy[0]);
}

TEST(GaussKruger, NothingToConvert)
{
    const Parms p(0, 1, 0);
    const qo_spheroid_ae sph{6378137.0, kWgs84E2};
    double xy[2] = {0.25, 0.5};
    EXPECT_EQ(qo_prj_gauss_kruger_vector.forward(&sph, p.v, 0, xy, nullptr, nullptr), 0);
    EXPECT_EQ(qo_prj_gauss_kruger_vector.inverse(&sph, p.v, -1, xy, nullptr, nullptr), 0);
    EXPECT_EQ(xy[0], 0.25);
    EXPECT_EQ(xy[1], 0.5);

    // A NaN point stays NaN and does not disturb its neighbours.
    double pts[] = {std::nan(""), 0.3, 0.01, 0.3};
    ASSERT_EQ(qo_prj_gauss_kruger_vector.forward(&sph, p.v, 2, pts, nullptr, nullptr), 2);
    EXPECT_TRUE(std::isnan(pts[0]) && std::isnan(pts[1]));
    EXPECT_TRUE(std::isfinite(pts[2]) && std::isfinite(pts[3]));
}

void forward_array_equals_series(const qo_spheroid_ae& sph);

uint64_t bits(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The ellipsoidal forward converts an array in blocks of points; every point of arrays of any
// length, across block boundaries, comes out as the series alone gives it at that point, to
// the bit: near and far from the central meridian, at and beyond the poles, past a half turn.
TEST(GaussKruger, ForwardOfAnArrayEqualsTheSeriesPointByPoint)
{
    // WGS 84, and a flatter spheroid whose latitudes convert by the exact forms.
    for (const double e2 : {kWgs84E2, 0.0075}) {
        SCOPED_TRACE(e2);
        forward_array_equals_series({6378137.0, e2});
    }
}

void forward_array_equals_series(const qo_spheroid_ae& sph)
{
    const Parms p(9, 0.9996, 0);
    const SeriesConstants constants(sph, p);
    auto* d = constants.dvals();
    const double table[][2] = {{9, 0},     {9, 45},   {7.2, 40.1}, {10.9, -33.3}, {-171, 10}, {189, -10},
                               {9, 90},    {9, -90},  {40, 89.99}, {-60, -89.5},  {60, 30},   {15, 1.5 / kDeg},
                               {8.5, -1e-9}, {100, 0}, {-80, 60},  {9.000001, 52}, {170, -60}, {10, -1.5 / kDeg},
                               {8, std::nan("")}, {9, 1e-300}};
    constexpr int kTable = sizeof table / sizeof table[0];
    for (int n : {1, 2, 15, 16, 17, 31, 32, 33, 50}) {
        std::vector<double> xy(2 * static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            xy[2 * i] = table[(i * 7) % kTable][0] * kDeg;
            xy[2 * i + 1] = table[(i * 7) % kTable][1] * kDeg;
        }
        const std::vector<double> given = xy;
        ASSERT_EQ(qo_prj_gauss_kruger_vector.forward(&sph, p.v, n, xy.data(), nullptr, nullptr), n);
        for (int i = 0; i < n; ++i) {
            double lam = given[2 * i] - p.v[2];
            if (std::fabs(lam) > M_PI) lam = qo_delta(lam);
            double point[2] = {lam, given[2 * i + 1]}, origin[2] = {0, 0}, series[2];
            qo_local_lamphi_to_xy(point, origin, nullptr, d, series, nullptr);
            EXPECT_EQ(bits(xy[2 * i]), bits(series[0])) << n << " " << i;
            EXPECT_EQ(bits(xy[2 * i + 1]), bits(series[1])) << n << " " << i;
            double alone[2] = {given[2 * i], given[2 * i + 1]};
            ASSERT_EQ(qo_prj_gauss_kruger_vector.forward(&sph, p.v, 1, alone, nullptr, nullptr), 1);
            EXPECT_EQ(bits(xy[2 * i]), bits(alone[0])) << n << " " << i;
            EXPECT_EQ(bits(xy[2 * i + 1]), bits(alone[1])) << n << " " << i;
        }
    }
}

}  // namespace

namespace {

void inverse_array_equals_each_point_alone(const qo_spheroid_ae& sph);

// The ellipsoidal inverse takes its starts, the series at them and its Jacobians there in
// blocks of points, two at a time; every point of arrays of any length, across block boundaries and in either lane of a
// pair, comes out as it does converted alone, to the bit: on the meridian and far from it, on
// the equator and near the poles, at a northing beyond the pole, and with NaN and infinite
// coordinates beside finite ones.
TEST(GaussKruger, InverseOfAnArrayEqualsEachPointAlone)
{
    for (const double e2 : {kWgs84E2, 0.0075}) {
        SCOPED_TRACE(e2);
        inverse_array_equals_each_point_alone({6378137.0, e2});
    }
}

void inverse_array_equals_each_point_alone(const qo_spheroid_ae& sph)
{
    const Parms p(9, 0.9996, 0);
    const double nan = std::nan(""), inf = INFINITY;
    // Geographic points taken forward first, and plane points given as they are.
    const double geographic[][2] = {{9, 0},    {9, 45},  {7.2, 40.1}, {10.9, -33.3}, {40, 89.99}, {-60, -89.5},
                                    {60, 30},  {15, 86}, {8.5, -1e-9}, {9.000001, 52}, {-80, 60}, {30, 0}};
    const double plane[][2] = {{0, 0},         {0, 1.2e7},      {-1.5e6, 9.9e6}, {nan, 4.4e6},
                               {5e5, nan},      {inf, 1e6},      {1e5, -inf},     {0, -0.0},
                               {2.5e6, -6e6},   {-1e-300, 1e-300}};
    std::vector<double> table;
    for (const auto& g : geographic) {
        double xy[2] = {g[0] * kDeg, g[1] * kDeg};
        ASSERT_EQ(qo_prj_gauss_kruger_vector.forward(&sph, p.v, 1, xy, nullptr, nullptr), 1);
        table.insert(table.end(), {xy[0], xy[1]});
    }
    for (const auto& q : plane) table.insert(table.end(), {q[0], q[1]});
    const int rows = static_cast<int>(table.size() / 2);
    for (int n : {1, 2, 15, 16, 17, 31, 32, 33, 50}) {
        std::vector<double> xy(2 * static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            xy[2 * i] = table[2 * ((i * 7) % rows)];
            xy[2 * i + 1] = table[2 * ((i * 7) % rows) + 1];
        }
        const std::vector<double> given = xy;
        ASSERT_EQ(qo_prj_gauss_kruger_vector.inverse(&sph, p.v, n, xy.data(), nullptr, nullptr), n);
        for (int i = 0; i < n; ++i) {
            double alone[2] = {given[2 * i], given[2 * i + 1]};
            ASSERT_EQ(qo_prj_gauss_kruger_vector.inverse(&sph, p.v, 1, alone, nullptr, nullptr), 1);
            EXPECT_EQ(bits(xy[2 * i]), bits(alone[0])) << n << " " << i;
            EXPECT_EQ(bits(xy[2 * i + 1]), bits(alone[1])) << n << " " << i;
        }
    }
}

}  // namespace
