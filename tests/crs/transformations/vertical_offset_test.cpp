// "Vertical_Offset" and "Vertical_Offset_and_Slope": heights against PROJ's vertoffset
// operation, forward/inverse round trips under unit factors, the longitude difference
// reduced to +-180 degrees, and the default and validity routines.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_parameter.h"

namespace {

// Degrees to radians. It builds the radian parameters and is also passed to the routines as the
// unit factor of the xy coordinates, which is why those can stay in degrees.
constexpr double kDeg = 0.017453292519943295;
constexpr double kArcSec = kDeg / 3600.0;
// The second member is the squared eccentricity 2f - f * f, not the flattening: f =
// 1/298.257222101 gives 0.00669438.
const qo_spheroid_ae kGrs80 = {6378137.0, 0.0066943800229007876};

// EXPECT_NE only records the failure and the null pointer is still returned, so a caller needs its
// own ASSERT_TRUE before it goes on to use the record.
const qo_vtm_vector *rec(const char *name)
{
    const qo_vtm_vector *r = qo_vtmethlist_from_name(name);
    EXPECT_NE(r, nullptr) << name;
    return r;
}

// lon0 and lat0 are the evaluation point, the other three members of that row the parameters, and
// lon, lat, h the point to shift. The units are those of PROJ's definition string; the test
// converts them to radians for the parameter array.
struct SlopeCase {
    double lon0, lat0, offset, incl_n, incl_e;  // degrees, metres, arc-seconds
    double lon, lat, h;
};

}  // namespace

// Neither method has load, unload, usable or filenames entries, so the tests call forward and
// inverse without any set-up. The needs_coords values match the calls further down: the plain
// offset works with a null xy, the slope method returns 0 for one.
TEST(VerticalOffset, RecordsAreListedWithTheirRoutines)
{
    const qo_vtm_vector *off = rec("Vertical_Offset");
    const qo_vtm_vector *slope = rec("Vertical_Offset_and_Slope");
    ASSERT_TRUE(off && slope);
    EXPECT_EQ(off->code, 129616);
    EXPECT_EQ(off->needs_coords, 0);
    EXPECT_EQ(slope->code, 129657);
    EXPECT_EQ(slope->needs_coords, 3);
    for (const qo_vtm_vector *r : {off, slope}) {
        EXPECT_NE(r->forward, nullptr);
        EXPECT_NE(r->inverse, nullptr);
        EXPECT_EQ(r->load, nullptr);
        EXPECT_EQ(r->unload, nullptr);
        EXPECT_EQ(r->usable, nullptr);
        EXPECT_EQ(r->filenames, nullptr);
    }
}

TEST(VerticalOffset, AddsTheOffsetBetweenTheUnitFactors)
{
    const qo_vtm_vector *r = rec("Vertical_Offset");
    ASSERT_TRUE(r);
    double parm[QO_PARM_COUNT] = {};
    parm[0] = 2.5;
    std::vector<double> h = {0.0, -3.0, 1234.5};
    // The return value is the number of heights converted, which are changed in place. The last
    // two arguments are the unit factors, both 1 here.
    ASSERT_EQ(r->forward(nullptr, nullptr, parm, 3, nullptr, h.data(), kDeg, 0, 1, 1), 3);
    EXPECT_DOUBLE_EQ(h[0], 2.5);
    EXPECT_DOUBLE_EQ(h[1], -0.5);
    EXPECT_DOUBLE_EQ(h[2], 1237.0);
    ASSERT_EQ(r->inverse(nullptr, nullptr, parm, 3, nullptr, h.data(), kDeg, 0, 1, 1), 3);
    EXPECT_DOUBLE_EQ(h[1], -3.0);

    // Feet in, metres out: (h * 0.3048 + A) * 1; the way back takes metres to feet
    // through its own factors: (h * 1 - A) / 0.3048.
    double ft = 100.0;
    ASSERT_EQ(r->forward(nullptr, nullptr, parm, 1, nullptr, &ft, kDeg, 0, 0.3048, 1.0), 1);
    EXPECT_DOUBLE_EQ(ft, 30.48 + 2.5);
    // In the inverse the first factor is applied after the subtraction: (32.98 * 1 - 2.5) * (1 /
    // 0.3048) = 100. Applied before it, the result would be about 105.7.
    ASSERT_EQ(r->inverse(nullptr, nullptr, parm, 1, nullptr, &ft, kDeg, 0, 1.0 / 0.3048, 1.0), 1);
    EXPECT_NEAR(ft, 100.0, 1e-12);

    parm[0] = 0.0;
    double z = 17.25;
    // With a zero offset and unit factors the height must come back bit for bit, hence EXPECT_EQ
    // and not a tolerance.
    EXPECT_EQ(r->forward(nullptr, nullptr, parm, 1, nullptr, &z, kDeg, 0, 1, 1), 1);
    EXPECT_EQ(z, 17.25);
    // No points, or no height array, gives a count of 0.
    EXPECT_EQ(r->forward(nullptr, nullptr, parm, 0, nullptr, &z, kDeg, 0, 1, 1), 0);
    EXPECT_EQ(r->forward(nullptr, nullptr, parm, 1, nullptr, nullptr, kDeg, 0, 1, 1), 0);
}

TEST(VerticalOffset, SlopeMatchesProjVertoffset)
{
    const qo_vtm_vector *r = rec("Vertical_Offset_and_Slope");
    ASSERT_TRUE(r);
    // In the second row both coordinate differences are zero, so the height becomes 100.5 whatever
    // the inclinations. In the last row the raw difference -175 - 170 = -345 degrees has to be
    // reduced to +15.
    const SlopeCase cases[] = {
        {8.0, 46.0, 0.5, 0.2, -0.1, 10.0, 50.0, 100.0},
        {8.0, 46.0, 0.5, 0.2, -0.1, 8.0, 46.0, 100.0},     // evaluation point: offset only
        {-120.0, 35.0, -1.25, -0.35, 0.6, -118.5, 33.9, 12.0},
        {170.0, -40.0, 0.0, 1.0, 1.0, -175.0, -41.0, 0.0},  // across the antimeridian
    };
    PJ_CONTEXT *ctx = proj_context_create();
    for (const SlopeCase &c : cases) {
        char def[512];
        // Seventeen significant digits carry a double through text unchanged, so PROJ works with
        // the same parameters as our routine.
        std::snprintf(def, sizeof def,
                      "+proj=vertoffset +ellps=GRS80 +lat_0=%.17g +lon_0=%.17g +dh=%.17g +slope_lat=%.17g "
                      "+slope_lon=%.17g",
                      c.lat0, c.lon0, c.offset, c.incl_n, c.incl_e);
        PJ *pj = proj_create(ctx, def);
        ASSERT_NE(pj, nullptr) << def;
        // PROJ takes the longitude and latitude of this operation in radians, while our routine
        // below gets degrees and the factor kDeg.
        PJ_COORD in = proj_coord(c.lon * kDeg, c.lat * kDeg, c.h, 0);
        const double want = proj_trans(pj, PJ_FWD, in).xyz.z;
        proj_destroy(pj);

        double parm[QO_PARM_COUNT] = {};
        // Slot 0 holds the offset, 2 and 6 the evaluation longitude and latitude, 13 and 14 the
        // north and east inclinations. The angles are in radians here: 0.2 arc-seconds become
        // about 9.7e-7.
        parm[0] = c.offset;
        parm[2] = c.lon0 * kDeg;
        parm[6] = c.lat0 * kDeg;
        parm[13] = c.incl_n * kArcSec;
        parm[14] = c.incl_e * kArcSec;
        double xy[2] = {c.lon, c.lat};
        double h = c.h;
        ASSERT_EQ(r->forward(nullptr, &kGrs80, parm, 1, xy, &h, kDeg, 0, 1, 1), 1);
        EXPECT_NEAR(h, want, 1e-9) << def;
        // The inverse needs the same horizontal position to take off the same amount, so the round
        // trip also depends on forward leaving xy as it was.
        ASSERT_EQ(r->inverse(nullptr, &kGrs80, parm, 1, xy, &h, kDeg, 0, 1, 1), 1);
        EXPECT_NEAR(h, c.h, 1e-9);
    }
    proj_context_destroy(ctx);
}

TEST(VerticalOffset, SlopeTakesTheShortWayRoundInLongitude)
{
    const qo_vtm_vector *r = rec("Vertical_Offset_and_Slope");
    ASSERT_TRUE(r);
    double parm[QO_PARM_COUNT] = {};
    parm[14] = 1e-6;  // east inclination only, evaluation point at 0, 0
    // Height change at a longitude on the equator, starting from height 0, so the result is the
    // slope term alone.
    auto at = [&](double lon) {
        double xy[2] = {lon, 0.0};
        double h = 0.0;
        r->forward(nullptr, &kGrs80, parm, 1, xy, &h, kDeg, 0, 1, 1);
        return h;
    };
    // At exactly 180 degrees the reduced difference may take either sign, so only the magnitudes
    // are compared.
    EXPECT_NEAR(std::fabs(at(180.0)), std::fabs(at(-180.0)), 1e-9);
    EXPECT_NEAR(at(190.0), at(-170.0), 1e-9);
    // 190 degrees is reduced to -170, which gives about 6378137 * 1e-6 * -2.967 = -18.9 m. Without
    // the reduction it would be about +21.2 m.
    EXPECT_LT(at(190.0), 0.0);

    // No inclinations: the same heights as the plain offset.
    parm[14] = 0.0;
    parm[0] = 3.0;
    double xy[4] = {12.0, 40.0, -60.0, -10.0};
    double a[2] = {1.0, 2.0}, b[2] = {1.0, 2.0};
    ASSERT_EQ(r->forward(nullptr, &kGrs80, parm, 2, xy, a, kDeg, 0, 1, 1), 2);
    // The plain offset reads the same parameter array and needs neither spheroid nor coordinates.
    // Equality is exact because zero inclinations must add nothing at all.
    ASSERT_EQ(rec("Vertical_Offset")->forward(nullptr, nullptr, parm, 2, nullptr, b, kDeg, 0, 1, 1), 2);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_EQ(r->forward(nullptr, &kGrs80, parm, 2, nullptr, a, kDeg, 0, 1, 1), 0);
}

// For each method, dflts fills an empty array and returns how many parameters it placed; valid
// then accepts the full array and refuses it once those slots are emptied again.
TEST(VerticalOffset, DefaultsAndValidity)
{
    struct Case {
        const char *method;
        int placed;
        std::vector<int> slots;
    } cases[] = {
        {"Vertical_Offset", 1, {0}},
        {"Vertical_Offset_and_Slope", 5, {0, 2, 6, 13, 14}},
    };
    for (const Case &c : cases) {
        const qo_vtm_vector *r = rec(c.method);
        ASSERT_TRUE(r);
        qo_parameter *parms[QO_PARM_COUNT] = {};
        EXPECT_EQ(r->dflts(parms), c.placed);
        for (int s : c.slots) {
            ASSERT_NE(parms[s], nullptr) << c.method << " slot " << s;
            EXPECT_EQ(qo_parameter_value(parms[s]), 0.0);
        }
        qo_errext err = {};
        EXPECT_EQ(r->valid(parms, "T", &err), 1);
        for (int s : c.slots) {
            // The caller owns the parameters that dflts placed. Each slot is set to null after the
            // deletion, so that valid sees a missing parameter and not a dangling pointer.
            qo_parameter_del(parms[s]);
            parms[s] = nullptr;
        }
        // A null error record is allowed: the refusal then shows only in the return value.
        EXPECT_EQ(r->valid(parms, "T", nullptr), 0);
    }

    // Every missing one is reported, the last report naming the last slot checked.
    qo_errext err = {};
    qo_parameter *none[QO_PARM_COUNT] = {};
    EXPECT_EQ(rec("Vertical_Offset_and_Slope")->valid(none, "T", &err), 0);
    EXPECT_EQ(err.code, 347);
    EXPECT_EQ(err.level, 4);
}
