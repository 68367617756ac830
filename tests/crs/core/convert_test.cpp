// Conversion drivers, exercised through test-only method records: a plate-carree-like
// projection (x = a (lon - lon0), y = a lat), a longitude shift by parameter slot 5 and a
// recorder that passes points through and keeps what the driver handed it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "crs/core/qo_convert.h"
#include "crs/math/qo_tolerance.h"
#include "tran_fixture.h"

using cs_test::kDegree;
using cs_test::Ptr;
using tran_test::gcs;
using tran_test::geogtran;
using tran_test::row_of;

namespace {

constexpr double kFoot = 0.3048;
constexpr double kHalfPi = 1.5707963267948966;

// ---- Test projection records

double g_seen_lat = 0.0;  // first latitude the forward routine received

int plate_forward(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*, const double*)
{
    g_seen_lat = xy[1];
    for (int i = 0; i < n; ++i) {
        xy[2 * i] = sph->a * (xy[2 * i] - parm[2]);
        xy[2 * i + 1] = sph->a * xy[2 * i + 1];
    }
    return n;
}

int plate_inverse(const qo_spheroid_ae* sph, const double* parm, int n, double* xy, const int*, const double*)
{
    for (int i = 0; i < n; ++i) {
        xy[2 * i] = qo_delta(xy[2 * i] / sph->a + parm[2]);
        xy[2 * i + 1] = xy[2 * i + 1] / sph->a;
    }
    return n;
}

int failing_forward(const qo_spheroid_ae*, const double*, int, double* xy, const int*, const double*)
{
    g_seen_lat = xy[1];
    xy[0] = 12345.0;  // garbage the driver must not mistake for a result
    return 0;
}

Ptr<qo_projcs> plate(qo_prj_conv_rtn fwd, qo_prj_conv_rtn inv, cs_test::ParmList parms, double lin = 1.0)
{
    qo_prj_vector row = *qo_projlist_from_name("Plate_Carree");
    row.forward = fwd;
    row.inverse = inv;
    qo_parameter* slots[QO_PARM_COUNT] = {};
    for (const auto& [name, value] : parms) {
        qo_parameter* p = qo_parameter_new(name, value);
        slots[qo_parameter_index(p)] = p;
    }
    if (!slots[2]) slots[2] = qo_parameter_new("Central_Meridian", 0.0);  // the method needs it
    qo_projcs* pcs = qo_projcs_new("Test", gcs("GCS_WGS_1984"), qo_projection_new_projlist(&row, nullptr),
                                   slots, qo_linunit_new(lin == 1.0 ? "Meter" : "Foot", lin));
    return Ptr<qo_projcs>(pcs);
}

// ---- Test transformation method records

std::array<double, QO_PARM_COUNT> g_parm{};
double g_seen_lon = 0.0;  // first longitude the method received, radians
int g_load_calls = 0;
int g_load_answer = 1;

int shift_lon(qo_geogtran*, const qo_spheroid_ae*, const qo_spheroid_ae*, const double* parm, int n,
              double* xy, double*)
{
    for (int i = 0; i < n; ++i)
        xy[2 * i] += parm[5];
    return n;
}

int recorder(qo_geogtran*, const qo_spheroid_ae*, const qo_spheroid_ae*, const double* parm, int n, double* xy,
             double*)
{
    std::copy(parm, parm + QO_PARM_COUNT, g_parm.begin());
    if (n > 0)
        g_seen_lon = xy[0];
    return n;
}

int counting_load(qo_constants*, qo_parameter**, int, const qo_gcs_extent*)
{
    ++g_load_calls;
    return g_load_answer;
}

qo_mth_vector method_row(int code, qo_mth_conv_rtn fwd, qo_mth_conv_rtn inv, qo_mth_load_rtn load = nullptr)
{
    qo_mth_vector row = row_of(code);
    row.forward = fwd;
    row.inverse = inv;
    row.constfunc = load;
    return row;
}

}  // namespace

TEST(GeogToProj, BadArgumentsAndMissingRoutine)
{
    Ptr<qo_projcs> pcs = plate(plate_forward, nullptr, {});
    ASSERT_NE(pcs, nullptr);
    double xy[2] = {10.0, 20.0};
    EXPECT_EQ(qo_geog_to_proj(pcs.get(), -1, xy), -1);
    EXPECT_EQ(qo_geog_to_proj(pcs.get(), 1, nullptr), -1);
    EXPECT_EQ(qo_geog_to_proj(nullptr, 1, xy), -1);
    EXPECT_EQ(qo_proj_to_geog(pcs.get(), -1, xy), -1);
    // No inverse routine: 0 and the point untouched.
    EXPECT_EQ(qo_proj_to_geog(pcs.get(), 1, xy), 0);
    EXPECT_EQ(xy[0], 10.0);
    EXPECT_EQ(xy[1], 20.0);
    EXPECT_EQ(qo_proj_geog(pcs.get(), 1, xy, 2), 0);
}

TEST(GeogToProj, LatitudeBeyondThePoleIsClampedEvenWhenTheRoutineFails)
{
    Ptr<qo_projcs> ok = plate(plate_forward, plate_inverse, {});
    double xy[2] = {0.0, 90.0000001};
    ASSERT_EQ(qo_geog_to_proj(ok.get(), 1, xy), 1);
    EXPECT_EQ(g_seen_lat, kHalfPi);
    EXPECT_DOUBLE_EQ(xy[1], cs_test::kWgs84Axis * kHalfPi);

    Ptr<qo_projcs> bad = plate(failing_forward, plate_inverse, {});
    double south[4] = {5.0, -90.0000001, 7.0, 45.0};
    EXPECT_EQ(qo_geog_to_proj(bad.get(), 2, south), 0);
    EXPECT_EQ(g_seen_lat, -kHalfPi);
    // Back in degrees with the clamped latitude kept; the second point as it was.
    EXPECT_DOUBLE_EQ(south[1], -90.0);
    EXPECT_DOUBLE_EQ(south[2], 7.0);
    EXPECT_DOUBLE_EQ(south[3], 45.0);
    EXPECT_DOUBLE_EQ(south[0], 12345.0 / kDegree);  // the routine's own write, divided back
}

TEST(GeogToProj, FalseOriginInTheSystemsLinearUnit)
{
    Ptr<qo_projcs> pcs = plate(plate_forward, plate_inverse,
                               {{"False_Easting", 2000000.0}, {"False_Northing", 500.0}, {"Central_Meridian", -120.0}},
                               kFoot);
    ASSERT_NE(pcs, nullptr);
    double xy[4] = {-120.0, 0.0, -119.0, 1.0};
    ASSERT_EQ(qo_geog_to_proj(pcs.get(), 2, xy), 2);
    EXPECT_DOUBLE_EQ(xy[0], 2000000.0);
    EXPECT_DOUBLE_EQ(xy[1], 500.0);
    EXPECT_NEAR(xy[2], 2000000.0 + cs_test::kWgs84Axis * kDegree / kFoot, 1e-6);

    ASSERT_EQ(qo_proj_geog(pcs.get(), 2, xy, 0), 2);
    EXPECT_NEAR(xy[0], -120.0, 1e-12);
    EXPECT_NEAR(xy[1], 0.0, 1e-12);
    EXPECT_NEAR(xy[2], -119.0, 1e-12);
    EXPECT_NEAR(xy[3], 1.0, 1e-12);
}

// The drivers keep what they gather from the system between calls; a parameter changed through
// the system drops it, so the next call converts with the new value, both ways.
TEST(GeogToProj, ParameterChangeReachesTheNextCall)
{
    Ptr<qo_projcs> pcs = plate(plate_forward, plate_inverse, {{"False_Easting", 1000.0}, {"Central_Meridian", 0.0}});
    ASSERT_NE(pcs, nullptr);
    for (int round = 0; round < 2; ++round) {
        double xy[2] = {1.0, 0.0};
        ASSERT_EQ(qo_geog_to_proj(pcs.get(), 1, xy), 1);
        EXPECT_NEAR(xy[0], 1000.0 + cs_test::kWgs84Axis * kDegree, 1e-6) << "call " << round;
    }
    ASSERT_EQ(qo_projcs_parameter_value_set(pcs.get(), 100001, 5000.0), 0);  // False_Easting
    ASSERT_EQ(qo_projcs_parameter_value_set(pcs.get(), 100010, 1.0), 0);     // Central_Meridian
    double xy[2] = {1.0, 0.0};
    ASSERT_EQ(qo_geog_to_proj(pcs.get(), 1, xy), 1);
    EXPECT_NEAR(xy[0], 5000.0, 1e-6);
    ASSERT_EQ(qo_proj_to_geog(pcs.get(), 1, xy), 1);
    EXPECT_NEAR(xy[0], 1.0, 1e-12);
    // A clone gathers its own.
    Ptr<qo_projcs> copy(qo_projcs_clone(pcs.get()));
    double again[2] = {1.0, 0.0};
    ASSERT_EQ(qo_geog_to_proj(copy.get(), 1, again), 1);
    EXPECT_NEAR(again[0], 5000.0, 1e-6);
}

TEST(ProjToGeog, CentreKeepsLongitudesWithinHalfATurn)
{
    Ptr<qo_projcs> pcs = plate(plate_forward, plate_inverse, {});
    const double lons[] = {-179.5, -90.0, 0.0, 90.0, 179.5};
    for (double centre : {0.0, 180.0}) {
        std::vector<double> xy;
        for (double lon : lons) {
            xy.push_back(lon);
            xy.push_back(10.0);
        }
        ASSERT_EQ(qo_geog_to_proj(pcs.get(), 5, xy.data()), 5);
        ASSERT_EQ(qo_proj_to_geog_center(pcs.get(), 5, xy.data(), centre), 5);
        for (int i = 0; i < 5; ++i) {
            double expected = lons[i];
            if (centre == 180.0 && expected < 0.0)
                expected += 360.0;
            EXPECT_NEAR(xy[2 * i], expected, 1e-9) << "centre " << centre;
            if (centre == 180.0) {
                EXPECT_GE(xy[2 * i], 0.0);
                EXPECT_LE(xy[2 * i], 360.0);
            }
        }
    }
}

// The test projection's inverse returns whatever latitude y / a gives: the driver keeps what
// lies on the earth, takes a latitude beyond a pole by rounding (up to 1e-9 radians) as the pole,
// and refuses the rest as (NaN, NaN), leaving them out of its answer.
TEST(ProjToGeog, PointsOffTheEarthAreRefusedAndNotCounted)
{
    Ptr<qo_projcs> pcs = plate(plate_forward, plate_inverse, {});
    const double a = cs_test::kWgs84Axis;
    struct Row {
        double x, y;
        bool converted;
        double lat;  // degrees, when converted
    };
    const Row rows[] = {
        {1e6, a * kHalfPi, true, 90.0},                    // the pole
        {1e6, -a * (kHalfPi + 5e-10), true, -90.0},        // beyond it by rounding
        {1e6, a * (kHalfPi + 1e-6), false, 0.0},           // 6 m beyond it
        {0.0, -2.0 * a, false, 0.0},                       // far beyond
        {std::nan(""), 0.0, false, 0.0},                   // no longitude
        {-1e6, a * 0.5, true, 0.5 / kDegree},              // an ordinary point
    };
    for (double centre : {0.0, 180.0}) {
        std::vector<double> xy;
        for (const Row& r : rows) {
            xy.push_back(r.x);
            xy.push_back(r.y);
        }
        EXPECT_EQ(qo_proj_to_geog_center(pcs.get(), 6, xy.data(), centre), 3);
        for (size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(testing::Message() << "row " << i << " centre " << centre);
            if (rows[i].converted) {
                EXPECT_TRUE(std::isfinite(xy[2 * i]));
                EXPECT_EQ(xy[2 * i + 1], rows[i].lat);
            } else {
                EXPECT_TRUE(std::isnan(xy[2 * i]) && std::isnan(xy[2 * i + 1]));
            }
        }
        // One point alone: refused with the answer 0.
        double one[2] = {0.0, -2.0 * a};
        EXPECT_EQ(qo_proj_to_geog_center(pcs.get(), 1, one, centre), 0);
        EXPECT_TRUE(std::isnan(one[0]) && std::isnan(one[1]));
    }
}

TEST(GeogToGeog, LongitudeRotationMovesByItsOwnAngleOrTheMeridianDifference)
{
    const qo_mth_vector row = method_row(9601, shift_lon, shift_lon);
    // Without an angle of its own: the difference of the meridians, whatever the datums' names
    // (a datum named after its meridian, "D_NTF_Paris" beside "D_NTF", is still the same one).
    Ptr<qo_geogtran> gt = geogtran("Rot", gcs("GCS_A", 0.0), gcs("GCS_B", 2.5, kDegree, "D_Other"), row);
    ASSERT_NE(gt, nullptr);
    double xy[2] = {10.0, 45.0};
    ASSERT_EQ(qo_geog1_to_geog2(gt.get(), 1, xy, nullptr), 1);
    EXPECT_NEAR(xy[0], 7.5, 1e-12);
    EXPECT_NEAR(xy[1], 45.0, 1e-12);
    xy[0] = 10.0;
    ASSERT_EQ(qo_geog2_to_geog1(gt.get(), 1, xy, nullptr), 1);
    EXPECT_NEAR(xy[0], 12.5, 1e-12);

    // A defined angle (arc-seconds) wins over the meridians: 36" between two Greenwich systems.
    Ptr<qo_geogtran> own = geogtran("Rot", gcs("GCS_A", 0.0), gcs("GCS_B", 0.0), row, {{"Longitude_Offset", 36.0}});
    xy[0] = 10.0;
    ASSERT_EQ(qo_geog1_to_geog2(own.get(), 1, xy, nullptr), 1);
    EXPECT_NEAR(xy[0], 10.01, 1e-12);
    ASSERT_EQ(qo_geog2_to_geog1(own.get(), 1, xy, nullptr), 1);
    EXPECT_NEAR(xy[0], 10.0, 1e-12);

    // Another spheroid is more than a renumbering of longitudes: nothing is converted.
    qo_geogcs* other_sph = qo_geogcs_new("GCS_C", qo_datum_new("D_C", qo_spheroid_new("Clarke_1866", 6378206.4,
                                                                                        1 / 294.9786982)),
                                         qo_primem_new("Meridian", 2.5), qo_angunit_new("Degree", kDegree));
    Ptr<qo_geogtran> other = geogtran("Rot", gcs("GCS_A", 0.0), other_sph, row);
    xy[0] = 10.0;
    EXPECT_EQ(qo_geog_to_geog(other.get(), 1, xy, nullptr, 0), 0);
    EXPECT_EQ(xy[0], 10.0);
}

TEST(GeogToGeog, EquationMethodsWorkOnGreenwichLongitudesAndConvertedParameters)
{
    g_load_answer = 1;
    const qo_mth_vector row = method_row(9606, recorder, recorder, counting_load);
    Ptr<qo_geogtran> gt = geogtran("PV", gcs("GCS_A", 0.0), gcs("GCS_B", 2.5), row,
                                   {{"X_Axis_Translation", 100.0}, {"Y_Axis_Translation", 0.0}, {"Z_Axis_Translation", 0.0},
                                    {"X_Axis_Rotation", 1.0}, {"Y_Axis_Rotation", 0.0}, {"Z_Axis_Rotation", 0.0},
                                    {"Scale_Difference", 2.0}});
    double xy[2] = {10.0, 45.0};
    ASSERT_EQ(qo_geog_to_geog(gt.get(), 1, xy, nullptr, 0), 1);
    EXPECT_NEAR(g_seen_lon, 10.0 * kDegree, 1e-15);
    EXPECT_NEAR(xy[0], 7.5, 1e-12);  // counted from the second system's meridian
    EXPECT_EQ(g_parm[0], 100.0);
    EXPECT_DOUBLE_EQ(g_parm[3], 4.84813681109536e-6);
    EXPECT_DOUBLE_EQ(g_parm[6], 2e-6);

    // Constants now loaded: the method gets zeros and reads its constants.
    xy[0] = 7.5;
    ASSERT_EQ(qo_geog_to_geog(gt.get(), 1, xy, nullptr, 1), 1);
    EXPECT_NEAR(g_seen_lon, 10.0 * kDegree, 1e-15);  // 7.5 from the 2.5 meridian
    EXPECT_NEAR(xy[0], 10.0, 1e-12);
    EXPECT_EQ(g_parm[0], 0.0);
    EXPECT_EQ(g_parm[3], 0.0);
}

TEST(GeogToGeog, OffsetsInArcSecondsAndNullMethodWithoutMeridians)
{
    const qo_mth_vector offset = method_row(9619, recorder, recorder);
    Ptr<qo_geogtran> gt = geogtran("Off", gcs("GCS_A"), gcs("GCS_B"), offset,
                                   {{"Longitude_Offset", 3600.0}, {"Latitude_Offset", -1.0}});
    double xy[2] = {1.0, 2.0};
    ASSERT_EQ(qo_geog_to_geog(gt.get(), 1, xy, nullptr, 0), 1);
    EXPECT_DOUBLE_EQ(g_parm[10], 3600.0 * 4.84813681109536e-6);
    EXPECT_DOUBLE_EQ(g_parm[11], -4.84813681109536e-6);

    const qo_mth_vector null_row = method_row(109600, recorder, recorder);
    Ptr<qo_geogtran> nul = geogtran("Nul", gcs("GCS_A", 0.0), gcs("GCS_B", 2.5), null_row);
    xy[0] = 10.0;
    ASSERT_EQ(qo_geog_to_geog(nul.get(), 1, xy, nullptr, 0), 1);
    EXPECT_NEAR(xy[0], 10.0, 1e-12);  // no meridian applied
    EXPECT_EQ(qo_geog_to_geog(nul.get(), -1, xy, nullptr, 0), -1);
    EXPECT_EQ(qo_geog_to_geog(nul.get(), 0, xy, nullptr, 0), 0);
}

TEST(GeogToGeog, MissingGridAnswersMinusOneAndIsNotReloaded)
{
    g_load_calls = 0;
    g_load_answer = -1;
    const qo_mth_vector row = method_row(9615, recorder, recorder, counting_load);
    Ptr<qo_geogtran> gt = geogtran("Grid", gcs("GCS_A"), gcs("GCS_B"), row, {{"Dataset_missing.gsb", 0.0}});
    double xy[2] = {10.0, 45.0};
    EXPECT_EQ(qo_geog_to_geog(gt.get(), 1, xy, nullptr, 0), -1);
    EXPECT_EQ(qo_geog_to_geog(gt.get(), 1, xy, nullptr, 1), -1);
    EXPECT_EQ(g_load_calls, 1);
    EXPECT_EQ(qo_geogtran_constants_status(gt.get()), -1);
    EXPECT_EQ(xy[0], 10.0);
    EXPECT_EQ(xy[1], 45.0);
}

TEST(GeogToGeog, CentreAppliesInTheTargetUnit)
{
    const qo_mth_vector row = method_row(109600, recorder, recorder);
    constexpr double kGrad = 0.015707963267948967;
    Ptr<qo_geogtran> gt = geogtran("Nul", gcs("GCS_A"), gcs("GCS_B", 0.0, kGrad), row);
    double xy[2] = {-90.0, 0.0};  // degrees in, grads out
    ASSERT_EQ(qo_geog_to_geog_center(gt.get(), 1, xy, nullptr, 0, 200.0), 1);
    EXPECT_NEAR(xy[0], 300.0, 1e-9);
    xy[0] = -100.0;  // grads in, degrees out
    ASSERT_EQ(qo_geog_to_geog_center(gt.get(), 1, xy, nullptr, 1, 180.0), 1);
    EXPECT_NEAR(xy[0], 270.0, 1e-9);
}
