// Projected-system information with a test-only information routine and extent routine:
// the extent widened by 100 m and rounded outward to the unit's step, flags 0 and 3, and
// the failures that answer null.
#include <gtest/gtest.h>

#include "crs/core/qo_pcsinfo.h"
#include "crs/core/qo_pcsinfo_internal.h"
#include "cs_fixture.h"

using cs_test::kDegree;
using cs_test::Ptr;

namespace {

int g_info_answer = 0;
double g_extent[4] = {};  // min x, min y, max x, max y in the system's unit
int g_extent_answer = 1;

int test_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double angfactor)
{
    info->central_meridian = parm[2] / angfactor;
    info->pole_codes = 0x55;
    info->flags = 0x01;
    return g_info_answer;
}

int test_extent(qo_projcs*, double* min, double* max)
{
    min[0] = g_extent[0];
    min[1] = g_extent[1];
    max[0] = g_extent[2];
    max[1] = g_extent[3];
    return g_extent_answer;
}

struct InfoDeleter {
    void operator()(qo_pcsinfo* p) const { qo_pcsinfo_del(p); }
};
using InfoPtr = std::unique_ptr<qo_pcsinfo, InfoDeleter>;

InfoPtr generate(const qo_projcs* pcs, int flags, double minx, double miny, double maxx, double maxy)
{
    g_info_answer = 0;
    g_extent_answer = 1;
    g_extent[0] = minx;
    g_extent[1] = miny;
    g_extent[2] = maxx;
    g_extent[3] = maxy;
    return InfoPtr(qo::pcsinfo_generate(pcs, flags, test_info, test_extent));
}

Ptr<qo_projcs> system(double lin)
{
    return Ptr<qo_projcs>(cs_test::projcs("Test", "Plate_Carree", {{"Central_Meridian", 15.0}}, lin));
}

}  // namespace

TEST(Pcsinfo, ExtentWidenedAndRoundedToTheUnitsStep)
{
    struct Case {
        double lin;
        double in[4];
        double out[4];
    };
    const Case cases[] = {
        // Metres: widened by 100 m, rounded outward to hundreds.
        {1.0, {-1234567.8, -50.0, 1234567.8, 0.0}, {-1234700.0, -200.0, 1234700.0, 100.0}},
        // Kilometres: 100 m is 0.1 km, and the step is 0.1 km.
        {1000.0, {-1234.5678, 0.0, 1234.5678, 99.99}, {-1234.7, -0.1, 1234.7, 100.1}},
        // Feet: a factor below 1 keeps the step at 100 units.
        {0.3048, {-1000.0, 0.0, 1000.0, 0.0}, {-1400.0, -400.0, 1400.0, 400.0}},
    };
    for (const Case& c : cases) {
        Ptr<qo_projcs> pcs = system(c.lin);
        ASSERT_NE(pcs, nullptr);
        InfoPtr info = generate(pcs.get(), 1, c.in[0], c.in[1], c.in[2], c.in[3]);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->flags, 0x21);
        EXPECT_EQ(info->pole_codes, 0x55);
        EXPECT_DOUBLE_EQ(info->central_meridian, 15.0);
        // Exact: the values went through their 16-digit text form.
        EXPECT_EQ(info->minx, c.out[0]) << c.lin;
        EXPECT_EQ(info->miny, c.out[1]) << c.lin;
        EXPECT_EQ(info->maxx, c.out[2]) << c.lin;
        EXPECT_EQ(info->maxy, c.out[3]) << c.lin;
    }
}

TEST(Pcsinfo, ExtentFlagsChooseNoneRoundedOrAsComputed)
{
    Ptr<qo_projcs> pcs = system(1.0);
    InfoPtr none = generate(pcs.get(), 0, -1.5, -2.5, 3.5, 4.5);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->flags & QO_PCSINFO_HAS_EXTENT, 0);
    EXPECT_EQ(none->minx, 0.0);

    InfoPtr raw = generate(pcs.get(), 3, -1.5, -2.5, 3.5, 4.5);
    EXPECT_EQ(raw->flags & QO_PCSINFO_HAS_EXTENT, QO_PCSINFO_HAS_EXTENT);
    EXPECT_EQ(raw->minx, -1.5);
    EXPECT_EQ(raw->maxy, 4.5);

    InfoPtr two = generate(pcs.get(), 2, -1.5, -2.5, 3.5, 4.5);
    EXPECT_EQ(two->minx, -200.0);
    EXPECT_EQ(two->maxy, 200.0);
}

// A system whose projection has no horizon routines in this build; null when every
// projection has them.
Ptr<qo_projcs> system_without_horizon()
{
    for (int i = 0; qo_projlist_tbl[i]; ++i) {
        const qo_hzn_vector* h = qo_horzlist_from_code(qo_projlist_tbl[i]->code);
        if (h && !h->info && !h->horizon_pcs) {
            Ptr<qo_projcs> pcs(cs_test::projcs("Test", qo_projlist_tbl[i]->name, {}, 1.0));
            if (pcs)
                return pcs;
        }
    }
    return nullptr;
}

TEST(Pcsinfo, FailuresAnswerNullOrARecordWithoutExtent)
{
    Ptr<qo_projcs> pcs = system_without_horizon();
    if (!pcs)
        GTEST_SKIP() << "every projection has horizon routines";
    Ptr<qo_geogcs> gcs(cs_test::wgs84());
    EXPECT_EQ(qo::pcsinfo_generate(reinterpret_cast<qo_projcs*>(gcs.get()), 1, test_info, test_extent), nullptr);
    EXPECT_EQ(qo::pcsinfo_generate(pcs.get(), 1, nullptr, test_extent), nullptr);
    g_info_answer = 1;
    EXPECT_EQ(qo::pcsinfo_generate(pcs.get(), 1, test_info, test_extent), nullptr);

    // No extent from the projection and no horizon to fall back on: no extent.
    g_info_answer = 0;
    g_extent_answer = 0;
    InfoPtr info(qo::pcsinfo_generate(pcs.get(), 1, test_info, test_extent));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->flags & QO_PCSINFO_HAS_EXTENT, 0);

    // A projection without an information routine gives no record.
    EXPECT_EQ(qo_pcsinfo_generate(pcs.get()), nullptr);
    EXPECT_EQ(qo_pcsinfo_generate(nullptr), nullptr);
    qo_pcsinfo_del(nullptr);
}
