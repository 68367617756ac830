// IGAC Plano Cartesiano record: validation reports, the origin, the plane at the ellipsoid,
// and the limits on the latitude of origin and the height of the plane.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_ellipsoid.h"
#include "projection_record_support.h"

namespace {

using prjrec::kDeg;
using prjrec::Parm;
using prjrec::Slots;

// Tests one record's validation, then its forward and inverse against the origin, a closed formula
// and the edges of the accepted parameters. Slots 5, 10, 11 and 14 carry scale, centre longitude,
// centre latitude and height. A refused system answers 0 and must leave the coordinates alone,
// while an accepted one must survive forward followed by inverse.
const qo_prj_vector& igac = qo_prj_igac_plano_cartesiano_vector;
const qo_spheroid_ae kGrs80{6378137.0, 0.00669438002290079};
const qo_spheroid_ae kSphere{6371000.0, 0.0};

TEST(IgacPlanoCartesiano, ValidationReports)
{
    Slots s({{"Scale_Factor", 1}});
    const auto [ok, reports] = prjrec::validate(igac, s);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(reports, (std::vector<std::string>{"2:False_Easting", "2:False_Northing", "4:Longitude_Of_Center",
                                                 "4:Latitude_Of_Center", "4:Height"}));
    // The slots omitted here are level 2, which validation reports without refusing the system.
    Slots all({{"Longitude_Of_Center", -74}, {"Latitude_Of_Center", 4.7}, {"Height", 2550}});
    EXPECT_EQ(prjrec::validate(igac, all).first, 1);
}

TEST(IgacPlanoCartesiano, OriginAndThePlaneAtTheEllipsoid)
{
    for (const qo_spheroid_ae& sph : {kGrs80, kSphere}) {
        const Parm p = Parm().set(5, 1.0).deg(10, -74).deg(11, 4.7).set(14, 2550);
        double o[2] = {-74 * kDeg, 4.7 * kDeg};
        ASSERT_EQ(igac.forward(&sph, p.v, 1, o, nullptr, nullptr), 1);
        EXPECT_NEAR(o[0], 0.0, 1e-9);
        EXPECT_NEAR(o[1], 0.0, 1e-9);
        double z[2] = {0.0, 0.0};
        ASSERT_EQ(igac.inverse(&sph, p.v, 1, z, nullptr, nullptr), 1);
        EXPECT_NEAR(z[0], -74 * kDeg, 1e-15);
        EXPECT_NEAR(z[1], 4.7 * kDeg, 1e-15);
    }
    // Height 0: y = k M0 (phi - phi0 + q^2 B / W^2) with the scale applied last.
    const Parm flat = Parm().set(5, 2.0).deg(10, 0).deg(11, 30);
    // q is the longitude difference shrunk by the cosine of the point's latitude, 31, not of the
    // origin's 30.
    const double phi = 31 * kDeg, phi0 = 30 * kDeg, q = 1 * kDeg * std::cos(phi);
    const double b = std::tan(phi0) / 2 * std::pow(1 - kGrs80.e2 * std::sin(phi0) * std::sin(phi0), 2) / (1 - kGrs80.e2);
    double xy[2] = {1 * kDeg, phi};
    ASSERT_EQ(igac.forward(&kGrs80, flat.v, 1, xy, nullptr, nullptr), 1);
    // The easting uses the radius N at the point, while the northing below uses M at the origin;
    // swapping the latitudes would break the match.
    EXPECT_NEAR(xy[0], 2 * qo_n(kGrs80.a, kGrs80.e2, phi) * q, 1e-8);
    const double w2 = 1 - kGrs80.e2 * std::sin(phi) * std::sin(phi);
    EXPECT_NEAR(xy[1], 2 * qo_m(kGrs80.a, kGrs80.e2, phi0) * (phi - phi0 + q * q * b / w2), 1e-8);
}

TEST(IgacPlanoCartesiano, LimitsOfTheOriginAndTheHeight)
{
    const struct {
        const qo_spheroid_ae* sph;
        double lat0, height;
        bool ok;
    } rows[] = {
        {&kGrs80, 89.8, 0, true},           {&kGrs80, 89.81, 0, false},
        {&kSphere, -89.8, 0, true},         {&kSphere, -89.81, 0, false},
        {&kSphere, 10, -0.99 * 6371000.0, false}, {&kSphere, 10, -0.98 * 6371000.0, true},
        {&kGrs80, 10, -6.4e6, false},       {&kGrs80, 10, -6.0e6, true},
    };
    // The latitude limit lies between 89.8 and 89.81 in both hemispheres. The height must stay
    // well above the figure's centre: -0.98 of the sphere's radius passes and -0.99 does not.
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.lat0) + " " + std::to_string(r.height));
        const Parm p = Parm().set(5, 1.0).deg(10, 0).deg(11, r.lat0).set(14, r.height);
        // The offset of 0.001 radians is about 0.057 degrees, so even from -89.8 the point stays
        // short of the pole, at about -89.857.
        double xy[2] = {0.01, r.lat0 * kDeg - 0.001};
        const double in[2] = {xy[0], xy[1]};
        EXPECT_EQ(igac.forward(r.sph, p.v, 1, xy, nullptr, nullptr), r.ok ? 1 : 0);
        if (!r.ok) {
            EXPECT_EQ(xy[0], in[0]);
            EXPECT_EQ(xy[1], in[1]);
        }
        // For a refused system the input is still the untouched longitude and latitude, which does
        // no harm because just the answer 0 is checked.
        EXPECT_EQ(igac.inverse(r.sph, p.v, 1, xy, nullptr, nullptr), r.ok ? 1 : 0);
        if (r.ok) {
            EXPECT_NEAR(xy[0], in[0], 1e-9);
            EXPECT_NEAR(xy[1], in[1], 1e-9);
        }
    }
}

}  // namespace
