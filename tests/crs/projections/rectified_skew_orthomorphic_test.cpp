// Rectified skew orthomorphic: validation reports and the choice of the rotation (the marker
// +-720 degrees, no rotation, a quarter turn with an exact zero cosine), checked against the
// azimuth core's own skew coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_deflists.h"
#include "crs/projections/hotine_oblique_mercator.h"
#include "tests/crs/projections/projection_record_support.h"

namespace {

// Checks the two rectified skew orthomorphic records, the center one and the natural origin one,
// first for the parameters they require and then for their coordinates. The second test builds one
// constants block, takes the unrotated skew pair v, u from the azimuth core with it, and derives
// by hand the x, y expected for each rotation. Each result is then sent back through the inverse
// to recover the starting longitude and latitude.
constexpr double kDeg = 0.017453292519943295;
const qo_spheroid_ae kWgs84{6378137.0, 0.0066943799901413165};

TEST(RectifiedSkewOrthomorphic, ValidationNeedsTheLineAndTheRotation)
{
    const std::vector<std::string> expected = {"2:False_Easting",      "2:False_Northing", "2:Scale_Factor",
                                               "4:Longitude_Of_Center", "4:Latitude_Of_Center", "4:Azimuth",
                                               "4:XY_Plane_Rotation"};
    for (const qo_prj_vector* rec : {&qo_prj_rso_center_vector, &qo_prj_rso_natorigin_vector}) {
        SCOPED_TRACE(rec->name);
        prjrec::Slots none({});
        const auto [ok, missing] = prjrec::validate(*rec, none);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(missing, expected);
        // Only the rotation is still absent, and that alone keeps validation at 0.
        prjrec::Slots line({{"Longitude_Of_Center", 10}, {"Latitude_Of_Center", 40}, {"Azimuth", 30}});
        EXPECT_EQ(prjrec::validate(*rec, line).first, 0);
        // The false origin and scale factor are still unset, yet validation passes: entries
        // reported with 2 do not block it, those with 4 do.
        prjrec::Slots all(
            {{"Longitude_Of_Center", 10}, {"Latitude_Of_Center", 40}, {"Azimuth", 30}, {"XY_Plane_Rotation", 0}});
        EXPECT_EQ(prjrec::validate(*rec, all).first, 1);
    }
}

TEST(RectifiedSkewOrthomorphic, RotationChoices)
{
    double parm[QO_PARM_COUNT] = {};
    parm[5] = 0.9999;
    parm[7] = 40 * kDeg;
    parm[10] = 20 * kDeg;
    parm[11] = 50 * kDeg;
    qo_constants* c = qo_constants_new();
    // parm[14], the rotation, is still 0 here. The 29 values equal the azimuth core's own, so this
    // one block serves every rotation tried below.
    ASSERT_EQ(qo_prj_rso_center_vector.constfunc(c, &kWgs84, parm), 29);
    const double* d = qo_constants_dvals(c);
    std::vector<double> core(d, d + 29);
    qo_constants* az = qo_constants_new();
    ASSERT_EQ(qo_prj_hotine_azimuth_constants(az, &kWgs84, parm), 29);
    EXPECT_EQ(core, std::vector<double>(qo_constants_dvals(az), qo_constants_dvals(az) + 29));
    qo_constants_del(az);

    const double lonlat[2] = {25 * kDeg, 53 * kDeg};
    double skew[2] = {lonlat[0], lonlat[1]};
    // Converts in place: skew goes in as longitude, latitude and comes out as v, u.
    ASSERT_EQ(qo_prj_hotine_azimuth_fwd(&kWgs84, parm, 1, skew, nullptr, d), 1);
    const double v = skew[0], u = skew[1], uc = d[7];

    struct Case {
        double theta;
        const qo_prj_vector* rec;
        double x, y;
    };
    const double sg = d[3], cg = d[4];
    // General form: x = v cos + u' sin, y = u' cos - v sin, where u' is u - uc for the center
    // record and plain u for the natural origin one. At 90 degrees cos is 0 and sin is 1, leaving
    // (u - uc, -v); at +-720 the stored pair sg, cg takes the place of the angle's own sine and
    // cosine.
    const Case cases[] = {
        {0.0, &qo_prj_rso_center_vector, v, u - uc},
        {0.0, &qo_prj_rso_natorigin_vector, v, u},
        {90 * kDeg, &qo_prj_rso_center_vector, u - uc, -v},
        {720 * kDeg, &qo_prj_rso_natorigin_vector, v * cg + u * sg, u * cg - v * sg},
        {-720 * kDeg, &qo_prj_rso_center_vector, v * cg + (u - uc) * sg, (u - uc) * cg - v * sg},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.theta / kDeg);
        parm[14] = k.theta;
        double xy[2] = {lonlat[0], lonlat[1]};
        ASSERT_EQ(k.rec->forward(&kWgs84, parm, 1, xy, qo_constants_ivals(c), d), 1);
        EXPECT_EQ(xy[0], k.x);  // exact: a quarter turn has an exact zero cosine
        EXPECT_EQ(xy[1], k.y);
        // No constants are passed, so the inverse has to manage from parm alone, including the
        // +-720 marker.
        ASSERT_EQ(k.rec->inverse(&kWgs84, parm, 1, xy, nullptr, nullptr), 1);
        EXPECT_NEAR(xy[0], lonlat[0], 1e-14);
        EXPECT_NEAR(xy[1], lonlat[1], 1e-14);
    }
    qo_constants_del(c);
}

}  // namespace
