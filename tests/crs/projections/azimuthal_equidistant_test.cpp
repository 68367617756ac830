// Azimuthal equidistant: validation, the constants layouts, and the oblique aspect, which rests
// on the geodesic problems of the geodesic layer, compared with PROJ's aeqd (geodesics on the
// ellipsoid, great circles on the sphere). The oblique checks are skipped while the geodesic
// layer does not provide those problems yet.
#include <proj.h>

#include <cmath>
#include <memory>

#include "crs/core/qo_constants.h"
#include "method_test_support.h"


namespace {

using prjtest::kDegree;

constexpr int kAeqd = 43032;

TEST(AzimuthalEquidistant, ValidationReportsEverySlotInOrder)
{
    prjtest::Slots none({});
    const prjtest::Validation v = prjtest::validate(kAeqd, none);
    EXPECT_EQ(v.answer, 0);
    const std::vector<prjtest::Report> expected = {{2, 347, "False_Easting"},
                                                   {2, 347, "False_Northing"},
                                                   {4, 347, "Central_Meridian"},
                                                   {2, 347, "Latitude_Of_Origin"}};
    EXPECT_EQ(v.reports, expected);
    prjtest::Slots meridian({{"Central_Meridian", 3}});
    EXPECT_EQ(prjtest::validate(kAeqd, meridian).answer, 1);
}

// Sphere: {sin phi0, cos phi0} (exact at the poles), which other records hand over as theirs;
// ellipsoid: {meridian quadrant, rectifying radius, rectifying block}.
TEST(AzimuthalEquidistant, ConstantsLayouts)
{
    const auto parm = prjtest::parm_array({{6, M_PI / 2}});
    struct Case {
        double e2;
        int n;
    } cases[] = {{0.0, 2}, {std::ldexp(1.0, -49), 2}, {std::ldexp(1.0, -48), 20}, {0.0066943799901413165, 20}};
    for (const Case& c : cases) {
        qo_constants* k = qo_constants_new();
        const qo_spheroid_ae sph{6378137.0, c.e2};
        ASSERT_EQ(prjtest::record(kAeqd)->constfunc(k, &sph, parm.data()), c.n) << c.e2;
        const double* dv = qo_constants_dvals(k);
        if (c.n == 2) {
            EXPECT_EQ(dv[0], 1.0);
            EXPECT_EQ(dv[1], 0.0);
        } else if (c.e2 > 0.006) {
            EXPECT_NEAR(dv[0], 10001965.729312723, 1e-7);  // WGS 84 meridian quadrant
            EXPECT_NEAR(dv[1] * M_PI / 2, dv[0], 1e-8);
        }
        qo_constants_del(k);
    }
}

struct PjDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
};

TEST(AzimuthalEquidistant, ObliqueAspectMatchesGeodesics)
{
    const qo_prj_vector* rec = prjtest::record(kAeqd);
    ASSERT_NE(rec, nullptr);
    // On the ellipsoid PROJ solves the geodesics to round-off; the library's geodesic series
    // differed from it by up to 4.9e-4 m (near-antipodal points of the equatorial origin) and
    // 7.5e-5 m elsewhere when this was measured.
    struct Case {
        double a, rf, lon0, lat0, tol;
    } cases[] = {{6371000, 0, 20, 50, 1e-6},
                 {6378137, 298.257223563, -75, 40, 1e-4},
                 {6378137, 298.257223563, 150, -89.9999999, 1e-4},
                 {6378137, 298.257223563, 10, 0, 6e-4}};
    const double points[][2] = {{0, 0}, {25, 55}, {-100, -30}, {179, 10}, {-179, -40}, {90, 89}, {-45, -89}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon0 << " " << c.lat0 << " " << c.rf);
        char def[160];
        std::snprintf(def, sizeof def, "+proj=aeqd +lon_0=%.17g +lat_0=%.17g +a=%.17g +rf=%.17g", c.lon0, c.lat0, c.a,
                      c.rf);
        if (c.rf == 0) std::snprintf(def, sizeof def, "+proj=aeqd +lon_0=%.17g +lat_0=%.17g +R=%.17g", c.lon0, c.lat0, c.a);
        std::unique_ptr<PJ, PjDeleter> pj(proj_create(PJ_DEFAULT_CTX, def));
        ASSERT_TRUE(pj);
        const double f = c.rf == 0 ? 0 : 1 / c.rf;
        const qo_spheroid_ae sph{c.a, f * (2 - f)};
        const auto parm = prjtest::parm_array({{2, c.lon0 * kDegree}, {6, c.lat0 * kDegree}});
        for (const auto& pt : points) {
            const double lon = pt[0] == 0 && pt[1] == 0 ? c.lon0 : pt[0], lat = pt[0] == 0 && pt[1] == 0 ? c.lat0 : pt[1];
            const PJ_COORD e = proj_trans(pj.get(), PJ_FWD, proj_coord(lon * kDegree, lat * kDegree, 0, 0));
            double xy[2] = {lon * kDegree, lat * kDegree};
            ASSERT_EQ(rec->forward(&sph, parm.data(), 1, xy, nullptr, nullptr), 1);
            EXPECT_NEAR(xy[0], e.xy.x, c.tol) << lon << " " << lat;
            EXPECT_NEAR(xy[1], e.xy.y, c.tol) << lon << " " << lat;
            ASSERT_EQ(rec->inverse(&sph, parm.data(), 1, xy, nullptr, nullptr), 1);
            EXPECT_NEAR(xy[1] / kDegree, lat, 1e-10) << lon << " " << lat;
            EXPECT_NEAR(std::remainder(xy[0] / kDegree - lon, 360.0) * std::cos(lat * kDegree), 0.0, 1e-10)
                << lon << " " << lat;
        }
        // The origin and back, exactly.
        double o[2] = {0.0, 0.0};
        ASSERT_EQ(rec->inverse(&sph, parm.data(), 1, o, nullptr, nullptr), 1);
        EXPECT_EQ(o[0], c.lon0 * kDegree);
        EXPECT_EQ(o[1], c.lat0 * kDegree);
    }
}

}  // namespace
