// Laborde Oblique Mercator record: validation reports, the centre, the sphere's constants, the
// poles of the oblique frame (NaN, still counted) and a centre at a pole.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflist_rows.h"
#include "projection_record_support.h"

namespace {

using prjrec::kDeg;
using prjrec::Parm;
using prjrec::Slots;

// Checks the record by converting points forward and straight back in the same buffer, on an
// ellipsoid and on a sphere. Parameters go in by slot: 5 is the scale, 7 the azimuth, 10 and 11
// the longitude and latitude of the centre. Plane results are compared in metres and angles in
// radians, which is why the tolerances differ so much between the two directions.
const qo_prj_vector& labrd = qo_prj_laborde_vector;
const qo_spheroid_ae kIntl{6378388.0, 0.006722670022333322};
const qo_spheroid_ae kSphere{6371000.0, 0.0};

TEST(LabordeObliqueMercator, ValidationReports)
{
    Slots s({{"Azimuth", 10}});
    const auto [ok, reports] = prjrec::validate(labrd, s);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(reports, (std::vector<std::string>{"2:False_Easting", "2:False_Northing", "2:Scale_Factor",
                                                 "4:Longitude_Of_Center", "4:Latitude_Of_Center"}));
    // The two names reported with 4 above are enough, next to the azimuth, to make validation
    // pass; the offsets and the scale may stay absent.
    Slots all({{"Azimuth", 10}, {"Longitude_Of_Center", 46}, {"Latitude_Of_Center", -19}});
    EXPECT_EQ(prjrec::validate(labrd, all).first, 1);
}

TEST(LabordeObliqueMercator, CentreMapsToTheOriginAndBack)
{
    for (const qo_spheroid_ae& sph : {kIntl, kSphere}) {
        for (double az : {0.0, 18.9, 100.0}) {
            const Parm p = Parm().set(5, 0.9995).deg(7, az).deg(10, 46.4).deg(11, -18.9);
            // The centre must reach the origin whatever the azimuth, since turning the plane about
            // its origin leaves that point in place. The inverse starts from a literal (0, 0), so
            // it does not inherit rounding left by forward.
            double c[2] = {46.4 * kDeg, -18.9 * kDeg};
            ASSERT_EQ(labrd.forward(&sph, p.v, 1, c, nullptr, nullptr), 1);
            EXPECT_NEAR(c[0], 0.0, 1e-9);
            EXPECT_NEAR(c[1], 0.0, 1e-9);
            double z[2] = {0.0, 0.0};
            ASSERT_EQ(labrd.inverse(&sph, p.v, 1, z, nullptr, nullptr), 1);
            EXPECT_NEAR(z[0], 46.4 * kDeg, 1e-14);
            EXPECT_NEAR(z[1], -18.9 * kDeg, 1e-14);
        }
    }
}

TEST(LabordeObliqueMercator, SphereConstantsAndSwitch)
{
    const Parm p = Parm().set(5, 0.5).deg(7, 30).deg(11, 40);
    // A size of 9 identifies the sphere's set of constants and 27 the ellipsoid's. The values are
    // read in the first case alone, because the layout is checked for the sphere: slot 2 is scale
    // times radius, 0.5 * 6371000 = 3185500.
    const struct {
        double e2;
        int size;
    } rows[] = {{0.0, 9}, {std::ldexp(1.0, -49), 9}, {std::ldexp(1.0, -48), 27}};
    for (const auto& r : rows) {
        const qo_spheroid_ae sph{6371000.0, r.e2};
        qo_constants* c = qo_constants_new();
        ASSERT_EQ(labrd.constfunc(c, &sph, p.v), r.size);
        const double* dv = qo_constants_dvals(c);
        if (r.size == 9) {
            EXPECT_EQ(dv[0], 1.0);           // B
            EXPECT_NEAR(dv[1], 1.0, 1e-15);  // C
            EXPECT_EQ(dv[2], 0.5 * 6371000.0);
            EXPECT_NEAR(dv[4], std::sin(40 * kDeg), 1e-15);
        }
        qo_constants_del(c);
    }
}

TEST(LabordeObliqueMercator, InverseSettlesAcrossTheGrid)
{
    // The inverse stops when the real part of the residual vanishes; check that the imaginary
    // part has settled too, on and off the axes of the plane.
    for (double az : {0.0, 18.9, 45.0, 135.0}) {
        const Parm p = Parm().set(5, 0.9995).deg(7, az).deg(10, 46.4).deg(11, -18.9);
        // Nine steps each way give 81 points per azimuth, from 34.4 to 58.4 degrees east and from
        // 30.9 to 6.9 south. The tolerance of 1e-13 radians is under a micrometre on the ground,
        // so an iteration that stops early shows up.
        for (double dlon = -12; dlon <= 12; dlon += 3) {
            for (double dlat = -12; dlat <= 12; dlat += 3) {
                double xy[2] = {(46.4 + dlon) * kDeg, (-18.9 + dlat) * kDeg};
                ASSERT_EQ(labrd.forward(&kIntl, p.v, 1, xy, nullptr, nullptr), 1);
                ASSERT_EQ(labrd.inverse(&kIntl, p.v, 1, xy, nullptr, nullptr), 1);
                EXPECT_NEAR(xy[0], (46.4 + dlon) * kDeg, 1e-13) << az << " " << dlon << " " << dlat;
                EXPECT_NEAR(xy[1], (-18.9 + dlat) * kDeg, 1e-13) << az << " " << dlon << " " << dlat;
            }
        }
    }
}

TEST(LabordeObliqueMercator, PoleOfTheObliqueFrameIsNanButCounted)
{
    const Parm p = Parm().set(5, 1.0).deg(7, 30).deg(10, 0).deg(11, 0);
    // With the centre at (0, 0), the first point lies 90 degrees away along the equator. The count
    // of 2 includes it, so a caller has to test the coordinates for NaN and cannot rely on the
    // count.
    double xy[4] = {90 * kDeg, 0.0, 10 * kDeg, 5 * kDeg};
    EXPECT_EQ(labrd.forward(&kSphere, p.v, 2, xy, nullptr, nullptr), 2);
    EXPECT_TRUE(std::isnan(xy[0]) && std::isnan(xy[1]));
    EXPECT_TRUE(std::isfinite(xy[2]) && std::isfinite(xy[3]));
}

TEST(LabordeObliqueMercator, CentreAtAPole)
{
    for (double lat : {90.0, -90.0}) {
        const Parm p = Parm().set(5, 1.0).deg(7, 20).deg(10, 30).deg(11, lat);
        // Multiplying by lat keeps the points in the hemisphere of the centre: 90, 72 and 54
        // degrees, or their negatives.
        const double pts[][2] = {{30, lat}, {60, lat * 0.8}, {-100, lat * 0.6}};
        for (const auto& pt : pts) {
            double xy[2] = {pt[0] * kDeg, pt[1] * kDeg};
            ASSERT_EQ(labrd.forward(&kIntl, p.v, 1, xy, nullptr, nullptr), 1);
            EXPECT_TRUE(std::isfinite(xy[0]) && std::isfinite(xy[1]));
            ASSERT_EQ(labrd.inverse(&kIntl, p.v, 1, xy, nullptr, nullptr), 1);
            // Longitude has no meaning at the pole, so the inverse need not return the one put in;
            // latitude is still checked.
            if (std::fabs(pt[1]) != 90) {
                EXPECT_NEAR(xy[0], pt[0] * kDeg, 1e-12);
            }
            EXPECT_NEAR(xy[1], pt[1] * kDeg, 1e-12);
        }
    }
}

}  // namespace
