// Stereographic family, polar stereographic variants and double stereographic: validation
// reports, the centre and the opposite pole of the polar cases, the polar scale factors, the
// false origin of variant C and the longitude squeeze of the double stereographic.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crs/core/qo_deflist_rows.h"
#include "record_test_support.h"

namespace {

using rectest::kDeg;
using rectest::kWgs84;
using rectest::Parm;
using Reports = std::vector<std::string>;

const qo_spheroid_ae kSphere{6371000.0, 0.0};
const qo_prj_vector& stere = qo_prj_stereographic_vector;

TEST(Stereographic, ValidationReportsPerRecord)
{
    const Reports origin{"2:False_Easting", "2:False_Northing", "2:Scale_Factor", "4:Central_Meridian",
                         "2:Latitude_Of_Origin"};
    const Reports polar{"2:False_Easting", "2:False_Northing", "4:Central_Meridian", "4:Standard_Parallel_1"};
    const Reports psa{"2:False_Easting", "2:False_Northing", "2:Scale_Factor", "4:Longitude_Of_Origin",
                      "4:Latitude_Of_Origin"};
    const Reports psbc{"2:False_Easting", "2:False_Northing", "4:Longitude_Of_Origin", "4:Standard_Parallel_1"};
    const struct {
        const qo_prj_vector* rec;
        Reports reports;
    } cases[] = {
        {&qo_prj_stereographic_vector, origin},
        {&qo_prj_double_stereographic_vector, origin},
        {&qo_prj_stereographic_north_pole_vector, polar},
        {&qo_prj_stereographic_south_pole_vector, polar},
        {&qo_prj_polar_stereographic_variant_a_vector, psa},
        {&qo_prj_polar_stereographic_variant_b_vector, psbc},
        {&qo_prj_polar_stereographic_variant_c_vector, psbc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rec->name);
        EXPECT_EQ(rectest::validate(*c.rec, {}), std::make_pair(0, c.reports));
    }
    // Stereographic needs only its central meridian.
    EXPECT_EQ(rectest::validate(stere, {{"Central_Meridian", 3}}).first, 1);
}

TEST(Stereographic, SphereBelowTwoToMinus48)
{
    const Parm parm = Parm().set(5, 1.0).deg(6, 40);
    for (const qo_prj_vector* rec : {&stere, &qo_prj_double_stereographic_vector}) {
        EXPECT_EQ(rectest::constants_count(*rec, {6378137.0, rectest::kE2Limit / 2}, parm.v), 3);
        EXPECT_EQ(rectest::constants_count(*rec, {6378137.0, rectest::kE2Limit}, parm.v), 25);
    }
    EXPECT_EQ(rectest::constants_count(qo_prj_stereographic_north_pole_vector, {6378137.0, 0.0}, parm.v), 1);
    EXPECT_EQ(rectest::constants_count(qo_prj_stereographic_north_pole_vector, kWgs84, parm.v), 20);
}

TEST(Stereographic, OriginAndPolesOfThePolarCases)
{
    for (const qo_spheroid_ae& sph : {kSphere, kWgs84}) {
        SCOPED_TRACE(sph.e2);
        // North polar: the centre pole maps next to 0 and inverts to the origin exactly; the
        // south pole lies at infinity and still counts.
        const Parm north = Parm().set(5, 1.0).deg(2, 30).deg(6, 90);
        double p[2][2] = {{30 * kDeg, 90 * kDeg}, {50 * kDeg, -90 * kDeg}};
        ASSERT_EQ(stere.forward(&sph, north.v, 2, &p[0][0], nullptr, nullptr), 2);
        EXPECT_LT(std::hypot(p[0][0], p[0][1]), 1e-9);
        EXPECT_TRUE(std::isinf(p[1][1]));
        ASSERT_EQ(stere.inverse(&sph, north.v, 1, &p[0][0], nullptr, nullptr), 1);
        EXPECT_EQ(p[0][0], 30 * kDeg);
        EXPECT_EQ(p[0][1], M_PI / 2);
        // South polar: the centre pole maps to 0 exactly; the north pole to a finite, huge radius.
        const Parm south = Parm().set(5, 1.0).deg(6, -90);
        double s[2][2] = {{10 * kDeg, -90 * kDeg}, {0, 90 * kDeg}};
        ASSERT_EQ(stere.forward(&sph, south.v, 2, &s[0][0], nullptr, nullptr), 2);
        EXPECT_EQ(s[0][0], 0.0);
        EXPECT_EQ(s[0][1], 0.0);
        EXPECT_TRUE(std::isfinite(s[1][1]));
        EXPECT_GT(s[1][1], 1e22);
        // Oblique and equatorial: the origin maps to (0, 0) and back exactly.
        for (double phi0 : {0.0, 52.0, -33.0}) {
            const Parm parm = Parm().set(5, 0.9999).deg(2, -5).deg(6, phi0);
            double o[2] = {-5 * kDeg, phi0 * kDeg};
            ASSERT_EQ(stere.forward(&sph, parm.v, 1, o, nullptr, nullptr), 1);
            EXPECT_NEAR(o[0], 0.0, 1e-9);
            EXPECT_NEAR(o[1], 0.0, 1e-8);
            o[0] = o[1] = 0.0;
            ASSERT_EQ(stere.inverse(&sph, parm.v, 1, o, nullptr, nullptr), 1);
            EXPECT_EQ(o[0], -5 * kDeg);
            EXPECT_EQ(o[1], phi0 * kDeg);
        }
    }
}

TEST(Stereographic, LatitudeOfOriginWithinTheToleranceOfAPoleIsPolar)
{
    // Just inside the tolerance of the pole the polar formulas run: the antipode is infinite.
    // Just outside it the oblique formulas run, whose denominator there is a small residue.
    const double inside = M_PI / 2 - 1e-15, outside = M_PI / 2 - 1e-9;
    const Parm polar = Parm().set(5, 1.0).set(6, inside), oblique = Parm().set(5, 1.0).set(6, outside);
    double a[2] = {0.0, -M_PI / 2}, b[2] = {0.0, -M_PI / 2};
    ASSERT_EQ(stere.forward(&kSphere, polar.v, 1, a, nullptr, nullptr), 1);
    ASSERT_EQ(stere.forward(&kSphere, oblique.v, 1, b, nullptr, nullptr), 1);
    EXPECT_TRUE(std::isinf(a[1]));
    EXPECT_TRUE(std::isfinite(b[1]));
}

TEST(StereographicPole, ScaleFactorFromTheStandardParallel)
{
    const qo_prj_vector& np = qo_prj_stereographic_north_pole_vector;
    const qo_prj_vector& sp = qo_prj_stereographic_south_pole_vector;
    // On a sphere k0 = (1 + sin phic) / 2 (north) and (1 - sin phic) / 2 (south): the radius of
    // the pole's opposite equator point is 2 a k0.
    const struct {
        const qo_prj_vector* rec;
        double phic, k0;
    } cases[] = {{&np, 90, 1.0}, {&np, 71, (1 + std::sin(71 * kDeg)) / 2}, {&sp, -90, 1.0},
                 {&sp, -71, (1 + std::sin(71 * kDeg)) / 2}};
    for (const auto& c : cases) {
        const Parm parm = Parm().deg(3, c.phic);
        double p[2] = {0.0, 0.0};
        ASSERT_EQ(c.rec->forward(&kSphere, parm.v, 1, p, nullptr, nullptr), 1);
        EXPECT_NEAR(std::hypot(p[0], p[1]), 2 * kSphere.a * c.k0, 1e-6) << c.phic;
    }
    // On the ellipsoid the scale on the standard parallel is 1: its radius is a cos phic / w.
    for (const auto* rec : {&np, &sp}) {
        const double phic = rec == &np ? 71 * kDeg : -71 * kDeg;
        const Parm parm = Parm().set(3, phic);
        double p[2] = {1.0, phic};
        ASSERT_EQ(rec->forward(&kWgs84, parm.v, 1, p, nullptr, nullptr), 1);
        const double s = std::sin(phic);
        EXPECT_NEAR(std::hypot(p[0], p[1]), kWgs84.a * std::cos(phic) / std::sqrt(1 - kWgs84.e2 * s * s), 1e-6);
        ASSERT_EQ(rec->inverse(&kWgs84, parm.v, 1, p, nullptr, nullptr), 1);
        EXPECT_NEAR(p[1], phic, 1e-14);
        double centre[2] = {0.0, 0.0};
        ASSERT_EQ(rec->inverse(&kWgs84, parm.v, 1, centre, nullptr, nullptr), 1);
        EXPECT_EQ(centre[1], rec == &np ? M_PI / 2 : -M_PI / 2);
    }
}

TEST(PolarStereographicVariants, PoleAndHemisphereChoice)
{
    const qo_prj_vector& va = qo_prj_polar_stereographic_variant_a_vector;
    const qo_prj_vector& vb = qo_prj_polar_stereographic_variant_b_vector;
    // Variant A: a latitude of origin 0 chooses the north pole, any negative one the south.
    for (const auto& [phi0, pole] : {std::pair{0.0, 90.0}, {-12.0, -90.0}, {45.0, 90.0}}) {
        const Parm a = Parm().set(5, 0.994).deg(6, phi0), ref = Parm().set(5, 0.994).deg(6, pole);
        double p[2] = {40 * kDeg, 70 * kDeg * (pole > 0 ? 1 : -1)}, q[2] = {p[0], p[1]};
        ASSERT_EQ(va.forward(&kWgs84, a.v, 1, p, nullptr, nullptr), 1);
        ASSERT_EQ(stere.forward(&kWgs84, ref.v, 1, q, nullptr, nullptr), 1);
        EXPECT_EQ(p[0], q[0]);
        EXPECT_EQ(p[1], q[1]);
        EXPECT_EQ(a.v[6], phi0 * kDeg);  // the caller's array is left as it was
    }
    // Variant B: a standard parallel of 0 is the north-pole method with k0 = 0.5 on a sphere; a
    // negative one is the south-pole method.
    const Parm zero = Parm().deg(3, 0);
    double p[2] = {0.0, 0.0};
    ASSERT_EQ(vb.forward(&kSphere, zero.v, 1, p, nullptr, nullptr), 1);
    EXPECT_NEAR(p[1], -kSphere.a, 1e-6);
    const Parm south = Parm().deg(3, -71).deg(2, 70);
    double q[2] = {120 * kDeg, -75 * kDeg}, r[2] = {q[0], q[1]};
    ASSERT_EQ(vb.forward(&kWgs84, south.v, 1, q, nullptr, nullptr), 1);
    ASSERT_EQ(qo_prj_stereographic_south_pole_vector.forward(&kWgs84, south.v, 1, r, nullptr, nullptr), 1);
    EXPECT_EQ(q[0], r[0]);
    EXPECT_EQ(q[1], r[1]);
}

TEST(PolarStereographicVariants, VariantCFalseOriginOnTheStandardParallel)
{
    const qo_prj_vector& vc = qo_prj_polar_stereographic_variant_c_vector;
    for (const qo_spheroid_ae& sph : {kSphere, kWgs84}) {
        SCOPED_TRACE(sph.e2);
        for (double phic : {71.0, -67.0}) {
            const Parm parm = Parm().deg(2, 140).deg(3, phic);
            double p[2] = {140 * kDeg, phic * kDeg};
            ASSERT_EQ(vc.forward(&sph, parm.v, 1, p, nullptr, nullptr), 1);
            EXPECT_EQ(p[0], 0.0);
            EXPECT_EQ(p[1], 0.0);
            ASSERT_EQ(vc.inverse(&sph, parm.v, 1, p, nullptr, nullptr), 1);
            EXPECT_NEAR(p[0], 140 * kDeg, 1e-15);
            EXPECT_NEAR(p[1], phic * kDeg, 1e-14);
            // The pole lies rho_c = a cos phic / w(phic) from the origin, north above, south below.
            const double s = std::sin(phic * kDeg);
            const double rhoc = sph.a * std::cos(phic * kDeg) / std::sqrt(1 - sph.e2 * s * s);
            double pole[2] = {0.0, phic > 0 ? rhoc : -rhoc};
            ASSERT_EQ(vc.inverse(&sph, parm.v, 1, pole, nullptr, nullptr), 1);
            EXPECT_NEAR(pole[1], phic > 0 ? M_PI / 2 : -M_PI / 2, 1e-8);
        }
    }
}

TEST(DoubleStereographic, LongitudeSqueezeOnTheEquatorialGaussSphere)
{
    const qo_prj_vector& ds = qo_prj_double_stereographic_vector;
    // Origin on the equator: N = sqrt(1 + e2 / (1 - e2)) > 1, so a longitude difference of pi is
    // squeezed to pi / N before the Gauss sphere multiplies it by N; the inverse undoes it.
    const Parm parm = Parm().set(5, 1.0);
    double p[2][2] = {{M_PI, 0.0}, {M_PI / 2, 0.0}};
    ASSERT_EQ(ds.forward(&kWgs84, parm.v, 2, &p[0][0], nullptr, nullptr), 2);
    EXPECT_TRUE(std::isinf(p[0][0]) || std::fabs(p[0][0]) > 1e20 || std::isnan(p[0][0]));  // antipode
    ASSERT_EQ(ds.inverse(&kWgs84, parm.v, 1, &p[1][0], nullptr, nullptr), 1);
    EXPECT_NEAR(p[1][0], M_PI / 2, 1e-14);
    EXPECT_NEAR(p[1][1], 0.0, 1e-14);
    // Points beyond the limit L = 2 pi / N - pi come back where they started.
    const double n = std::sqrt(1 + kWgs84.e2 / (1 - kWgs84.e2));
    const double lim = M_PI - 2 * (M_PI - M_PI / n);
    double q[2] = {lim + 0.5 * (M_PI - lim), 10 * kDeg};
    const double lon = q[0];
    ASSERT_EQ(ds.forward(&kWgs84, parm.v, 1, q, nullptr, nullptr), 1);
    ASSERT_EQ(ds.inverse(&kWgs84, parm.v, 1, q, nullptr, nullptr), 1);
    EXPECT_NEAR(q[0], lon, 1e-9);
    EXPECT_NEAR(q[1], 10 * kDeg, 1e-9);
}

TEST(DoubleStereographic, PolarOriginAndPoles)
{
    const qo_prj_vector& ds = qo_prj_double_stereographic_vector;
    for (double phi0 : {90.0, -90.0}) {
        const Parm parm = Parm().set(5, 0.994).deg(6, phi0);
        double p[2][2] = {{0.3, phi0 * kDeg}, {1.0, 80 * kDeg * (phi0 > 0 ? 1 : -1)}};
        ASSERT_EQ(ds.forward(&kWgs84, parm.v, 2, &p[0][0], nullptr, nullptr), 2);
        EXPECT_LT(std::hypot(p[0][0], p[0][1]), 1e-6);
        ASSERT_EQ(ds.inverse(&kWgs84, parm.v, 2, &p[0][0], nullptr, nullptr), 2);
        EXPECT_EQ(p[0][1], phi0 * kDeg);
        EXPECT_NEAR(p[1][0], 1.0, 1e-12);
        EXPECT_NEAR(p[1][1], 80 * kDeg * (phi0 > 0 ? 1 : -1), 1e-12);
    }
    // On a sphere every point equals the Stereographic record's.
    const qo_spheroid_ae tiny{6378137.0, rectest::kE2Limit / 2};
    const Parm parm = Parm().set(5, 0.9).deg(6, 40).deg(2, 20);
    double a[2] = {-30 * kDeg, -10 * kDeg}, b[2] = {a[0], a[1]};
    ds.forward(&tiny, parm.v, 1, a, nullptr, nullptr);
    stere.forward(&tiny, parm.v, 1, b, nullptr, nullptr);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
}

}  // namespace
