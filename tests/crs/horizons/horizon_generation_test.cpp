// Horizon arrays and the generators: the geographic system's world envelope in its own
// unit, a projected system's horizons through its projection's module with the false
// origin added before the unit is applied, the null answers for systems without a
// horizon, and the information record built on the horizon modules.
#include "hzn_fixture.h"

using namespace hzn_test;

TEST(HorizonRecords, AllocateFillsEveryElementAndDeleteAcceptsNull)
{
    HorizonPtr h(qo_horizon_allocate(3));
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(h.get()[i].count, 3);
        EXPECT_EQ(h.get()[i].kind, 0);
        EXPECT_EQ(h.get()[i].npoints, 0);
        EXPECT_EQ(h.get()[i].points, nullptr);
    }
    EXPECT_EQ(qo_horizon_allocate(0), nullptr);
    qo_horizon_del(nullptr);
}

TEST(HorizonGeneration, GeographicSystemInDegreesIsTheWorldLessTheDateLineSliver)
{
    Ptr<qo_geogcs> gcs(cs_test::wgs84());
    HorizonPtr h(qo_horizon_gcs_generate(gcs.get()));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->count, 1);
    EXPECT_EQ(h->kind, QO_HORIZON_ENVELOPE);
    EXPECT_EQ(h->inclusive, 1);
    EXPECT_EQ(h->replicate, QO_HORIZON_REPLICATE_BOTH);
    const double edge = 180.0 - 2e-7 * 180.0 / kPi;
    EXPECT_NEAR(x(h.get(), 0), -edge, 1e-12);
    EXPECT_NEAR(y(h.get(), 0), -90.0, 1e-12);
    EXPECT_NEAR(x(h.get(), 1), edge, 1e-12);
    EXPECT_NEAR(y(h.get(), 1), 90.0, 1e-12);
    HorizonPtr same(qo_generate_horizon(gcs.get()));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(x(same.get(), 1), x(h.get(), 1));
}

TEST(HorizonGeneration, ProjectedSystemGeographicHorizonIsInItsAngularUnit)
{
    // Gauss-Kruger on an ellipsoid: 45 degrees either side of the central meridian.
    auto pcs = system("Gauss_Kruger", {{"Central_Meridian", 100.0}});
    ASSERT_NE(pcs, nullptr);
    HorizonPtr h(qo_horizon_gcs_generate(pcs.get()));
    ASSERT_NE(h, nullptr);
    EXPECT_NEAR(x(h.get(), 0), 55.0, 1e-12);
    EXPECT_NEAR(x(h.get(), 1), 145.0, 1e-12);
    EXPECT_NEAR(y(h.get(), 1), 90.0, 1e-12);
    EXPECT_EQ(h->replicate, QO_HORIZON_REPLICATE_WEST);

    const double grad = kPi / 200.0;
    auto in_grads = system("Gauss_Kruger", {{"Central_Meridian", 0.0}}, 1.0, grad);
    ASSERT_NE(in_grads, nullptr);
    HorizonPtr g(qo_horizon_gcs_generate(in_grads.get()));
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(x(g.get(), 1), 50.0, 1e-12);
    EXPECT_NEAR(y(g.get(), 1), 100.0, 1e-12);
}

TEST(HorizonGeneration, ProjectedHorizonAddsFalseOriginInMetresThenAppliesTheUnit)
{
    // The NGA envelope needs no projection routine, so it shows the conversion alone.
    auto m = system("Transverse_Mercator_NGA_2014", {{"Scale_Factor", 0.9996}});
    auto ft = system("Transverse_Mercator_NGA_2014",
                     {{"Scale_Factor", 0.9996}, {"False_Easting", 500000.0 / kFoot}, {"False_Northing", 1000.0 / kFoot}},
                     kFoot);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(ft, nullptr);
    HorizonPtr hm(qo_horizon_pcs_generate(m.get()));
    HorizonPtr hf(qo_horizon_pcs_generate(ft.get()));
    ASSERT_NE(hm, nullptr);
    ASSERT_NE(hf, nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(x(hf.get(), i), (x(hm.get(), i) + 500000.0) / kFoot, 1e-6);
        EXPECT_NEAR(y(hf.get(), i), (y(hm.get(), i) + 1000.0) / kFoot, 1e-6);
    }
    // The raster horizon of a method without one is null.
    EXPECT_EQ(qo_horizon_pcs_raster_generate(ft.get()), nullptr);
    EXPECT_EQ(qo_horizon_gcs_raster_generate(ft.get()), nullptr);
}

TEST(HorizonGeneration, NoHorizonForOtherObjectsOrMethodsWithoutOne)
{
    Ptr<qo_geogcs> gcs(cs_test::wgs84());
    EXPECT_EQ(qo_horizon_pcs_generate(reinterpret_cast<qo_projcs*>(gcs.get())), nullptr);
    EXPECT_EQ(qo_horizon_pcs_generate(nullptr), nullptr);
    EXPECT_EQ(qo_horizon_gcs_generate(nullptr), nullptr);
    Ptr<qo_parameter> parm(qo_parameter_new("False_Easting", 1.0));
    EXPECT_EQ(qo_horizon_gcs_generate(parm.get()), nullptr);
    // A system whose module gives no projected horizon: the transverse cylindrical equal-area
    // projection on a figure flatter than an inverse flattening of 1.81.
    auto flat = system("Transverse_Cylindrical_Equal_Area", {{"Central_Meridian", 0.0}, {"Scale_Factor", 1.0}}, 1.0,
                       kDegree, 1.0 / 1.5);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(qo_horizon_pcs_generate(flat.get()), nullptr);
    double mn[2] = {0, 0}, mx[2] = {0, 0};
    EXPECT_EQ(qo_horizon_default_pcsminmax(flat.get(), mn, mx), 0);
    EXPECT_TRUE(std::isnan(mn[0]) && std::isnan(mn[1]) && std::isnan(mx[0]) && std::isnan(mx[1]));
}

TEST(HorizonGeneration, InformationRecordFallsBackToTheProjectedHorizonExtent)
{
    // No extent routine: the extent is that of the generated projected horizon.
    auto pcs = system("Transverse_Mercator_NGA_2014",
                      {{"Scale_Factor", 0.9996}, {"Central_Meridian", 9.0}, {"False_Easting", 500000.0}});
    ASSERT_NE(pcs, nullptr);
    InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 3));
    ASSERT_NE(info, nullptr);
    HorizonPtr h(qo_horizon_pcs_generate(pcs.get()));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(info->flags, 0x9A | QO_PCSINFO_HAS_EXTENT);
    EXPECT_EQ(info->pole_codes, 0x66);
    EXPECT_DOUBLE_EQ(info->central_meridian, 9.0);
    EXPECT_EQ(info->minx, x(h.get(), 0));
    EXPECT_EQ(info->miny, y(h.get(), 0));
    EXPECT_EQ(info->maxx, x(h.get(), 1));
    EXPECT_EQ(info->maxy, y(h.get(), 1));
}
