// Outline building blocks: the normal-cylindrical world envelope about any central
// meridian, spherical caps (at a pole, on the equator, through a pole, around a pole,
// larger than a hemisphere) checked against an independent great-circle distance, and
// the projected outlines (world outlines, conic and disc outlines) by size and shape.
#include "hzn_fixture.h"

using namespace hzn_test;

namespace {

// One central meridian with the envelope expected for it, in degrees; the test converts the
// meridian to radians before the call and the envelope back afterwards.
struct CylCase {
    double cm_deg;
    double west_deg, east_deg;
    int replicate;
};

}  // namespace

TEST(GeographicBlocks, NormalCylindricalEnvelopeAboutTheCentralMeridian)
{
    // Each side stops 2e-7 radians, about 0.0000115 degrees, short of the full half turn, so the
    // two edges never fall on the same meridian.
    const double s = 2e-7 / kDegree;  // the sliver in degrees
    // Meridians 180 and -180 are the same line and must give the same envelope, 0 to 360, not one
    // from -360 to 0. The others stay centred on the value given, such as 100 - 180 = -80 to 100 +
    // 180 = 280.
    const CylCase cases[] = {
        {0.0, -180.0 + s, 180.0 - s, 3},
        {180.0, s, 360.0 - s, 1},
        {-180.0, s, 360.0 - s, 1},
        {100.0, -80.0 + s, 280.0 - s, 3},
        {-100.0, -280.0 + s, 80.0 - s, 3},
    };
    for (const CylCase& c : cases) {
        Parms p;
        // Slot 2 carries the central meridian in radians. The spheroid passed below is null
        // because this envelope does not need one.
        p.at(2, c.cm_deg * kDegree);
        HorizonPtr h(qo_horizon_gcs_normal_cylindrical(nullptr, p.v));
        ASSERT_NE(h, nullptr);
        SCOPED_TRACE(c.cm_deg);
        EXPECT_EQ(h->kind, QO_HORIZON_ENVELOPE);
        EXPECT_EQ(h->replicate, c.replicate);
        EXPECT_NEAR(x(h.get(), 0) / kDegree, c.west_deg, 1e-9);
        EXPECT_NEAR(x(h.get(), 1) / kDegree, c.east_deg, 1e-9);
        // The latitudes reach the poles exactly; only the longitudes are drawn in by the sliver.
        EXPECT_EQ(y(h.get(), 0), -kHalfPi);
        EXPECT_EQ(y(h.get(), 1), kHalfPi);
    }
}

TEST(GeographicBlocks, CapCentredOnAPoleIsABand)
{
    // The arguments are axis, squared eccentricity, centre longitude, centre latitude, angular
    // radius and step in degrees. About a pole the cap is the band from 90 - 30 = 60 degrees up to
    // the pole, so the centre longitude 0.3 leaves no trace in the result.
    HorizonPtr n(qo_horizon_gcs_circle_setup(1.0, 0.0, 0.3, kHalfPi, 30 * kDegree, 0.25));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->kind, QO_HORIZON_ENVELOPE);
    // The band covers two full turns and sticks out by 2e-7 radians at each end, where the
    // cylindrical envelope is drawn in instead.
    EXPECT_NEAR(x(n.get(), 0) / kDegree, -360.0000115, 1e-6);
    EXPECT_NEAR(y(n.get(), 0) / kDegree, 60.0, 1e-12);
    EXPECT_NEAR(x(n.get(), 1) / kDegree, 360.0000115, 1e-6);
    EXPECT_EQ(y(n.get(), 1), kHalfPi);
    HorizonPtr s(qo_horizon_gcs_circle_setup(1.0, 0.0, 0.3, -kHalfPi, 30 * kDegree, 0.25));
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(y(s.get(), 1) / kDegree, -60.0, 1e-12);
}

TEST(GeographicBlocks, HemisphereOnTheEquatorIsAnEnvelopeReplicatedByItsCentre)
{
    // The box reaches 90 degrees either side of the centre. About 100 it runs from 10 to 190, past
    // 180, and gets code 1; about -100 it passes -180 and gets 2; about 0 it gets 3.
    const struct {
        double lon;
        int replicate;
    } cases[] = {{100.0, 1}, {-100.0, 2}, {0.0, 3}};
    for (const auto& c : cases) {
        HorizonPtr h(qo_horizon_gcs_circle_setup(6371000.0, 0.0, c.lon * kDegree, 0.0, kHalfPi, 0.25));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->kind, QO_HORIZON_ENVELOPE);
        EXPECT_EQ(h->replicate, c.replicate);
        EXPECT_NEAR(x(h.get(), 0) / kDegree, c.lon - 90.0, 1e-9);
        EXPECT_NEAR(x(h.get(), 1) / kDegree, c.lon + 90.0, 1e-9);
    }
}

TEST(GeographicBlocks, PlainCapPointsLieAtTheRadius)
{
    const double lon0 = 20 * kDegree, lat0 = 10 * kDegree, r = 40 * kDegree;
    HorizonPtr h(qo_horizon_gcs_circle_setup(6371000.0, 0.0, lon0, lat0, r, 0.25));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kind, QO_HORIZON_POLYGON);
    EXPECT_EQ(h->inclusive, 1);
    EXPECT_EQ(h->replicate, 3);
    // A full circle in steps of 0.25 degrees is 1440 points, plus one that repeats the first to
    // close the ring.
    ASSERT_EQ(h->npoints, 1441);
    for (int i = 0; i < h->npoints; ++i)
        ASSERT_NEAR(arc(lon0, lat0, x(h.get(), i), y(h.get(), i)), r, 1e-12) << i;
    EXPECT_NEAR(y(h.get(), 0), lat0 + r, 1e-12);  // azimuth 0 first
    EXPECT_EQ(x(h.get(), 1440), x(h.get(), 0));
}

TEST(GeographicBlocks, CapLargerThanAHemisphereIsItsComplementExcluded)
{
    // A radius of 120 degrees leaves out a cap of 180 - 120 = 60 degrees about the antipode,
    // longitude 180 and latitude -30. The polygon outlines that smaller cap, and inclusive 0 says
    // that its interior is what the horizon excludes.
    HorizonPtr h(qo_horizon_gcs_circle_setup(1.0, 0.0, 0.0, 30 * kDegree, 120 * kDegree, 0.25));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->inclusive, 0);
    for (int i = 0; i < h->npoints; ++i)
        ASSERT_NEAR(arc(kPi, -30 * kDegree, x(h.get(), i), y(h.get(), i)), 60 * kDegree, 1e-12) << i;
}

TEST(GeographicBlocks, CapThroughThePoleRunsAlongIt)
{
    const double lon0 = 10 * kDegree;
    HorizonPtr h(qo_horizon_gcs_circle_setup(1.0, 0.0, lon0, 45 * kDegree, 45 * kDegree, 0.25));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->npoints, 1441);
    // The circle meets the pole at right angles to the centre meridian, so longitude jumps there
    // from lon0 - 90 to lon0 + 90 degrees. Two points at the pole, index 0 and index 1439, carry
    // those limits and let the outline run along the pole between them.
    EXPECT_NEAR(x(h.get(), 0), lon0 + kHalfPi, 1e-15);
    EXPECT_EQ(y(h.get(), 0), kHalfPi);
    EXPECT_NEAR(x(h.get(), 1439), lon0 - kHalfPi, 1e-15);
    EXPECT_EQ(y(h.get(), 1439), kHalfPi);
    for (int i = 1; i < 1439; ++i)
        ASSERT_NEAR(arc(lon0, 45 * kDegree, x(h.get(), i), y(h.get(), i)), 45 * kDegree, 1e-12) << i;
}

TEST(GeographicBlocks, CapAroundAPoleSweepsTwoTurnsAndClosesAlongThePole)
{
    // The pole is 15 degrees from the centre, inside the radius of 25, so the boundary goes round
    // every longitude and cannot close by itself. It is drawn from -360 to 360 degrees and closed
    // along latitude -90; with both turns present, replicate is 0.
    const double lon0 = 30 * kDegree, lat0 = -75 * kDegree, r = 25 * kDegree;
    HorizonPtr h(qo_horizon_gcs_circle_setup(1.0, 0.0, lon0, lat0, r, 0.25));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->replicate, 0);
    const int n = h->npoints;
    ASSERT_GT(n, 2 * 1440);
    EXPECT_EQ(x(h.get(), 0), -kTwoPi);
    EXPECT_EQ(y(h.get(), 0), -kHalfPi);
    EXPECT_EQ(x(h.get(), n - 2), kTwoPi);
    EXPECT_EQ(y(h.get(), n - 2), -kHalfPi);
    EXPECT_EQ(x(h.get(), n - 1), -kTwoPi);
    // Between the closing points the boundary rises monotonically in longitude and every
    // point lies on the circle (shifted copies included).
    for (int i = 2; i < n - 3; ++i) {
        // Strict growth matters: a repeated or backward longitude would fold the outline. The
        // distance check holds in both turns because whole turns do not change a great-circle
        // distance.
        ASSERT_GT(x(h.get(), i + 1), x(h.get(), i)) << i;
        ASSERT_NEAR(arc(lon0, lat0, x(h.get(), i), y(h.get(), i)), r, 1e-12) << i;
    }
}

TEST(ProjectedBlocks, WorldOutlinesHaveTheirSizes)
{
    HorizonPtr p(qo_horizon_pcs_world_point_poles_setup(0.25, 2e-13));
    ASSERT_NE(p, nullptr);
    // Index 0 is the south pole as a single point, 732 the north pole and 1464 the south pole
    // again, giving 2 * 732 + 1 points. Index 1 is already on the west edge, held 2e-13 inside
    // -pi.
    ASSERT_EQ(p->npoints, 1465);
    EXPECT_EQ(x(p.get(), 0), 0.0);
    EXPECT_EQ(y(p.get(), 0), -kHalfPi);
    EXPECT_EQ(x(p.get(), 1464), 0.0);
    EXPECT_EQ(y(p.get(), 1464), -kHalfPi);
    EXPECT_EQ(y(p.get(), 732), kHalfPi);
    EXPECT_NEAR(x(p.get(), 1), -kPi + 2e-13, 1e-15);

    HorizonPtr s(qo_horizon_pcs_world_straight_line_poles_setup(0.25, 0.1, 89, 2e-13));
    ASSERT_NE(s, nullptr);
    // Each side has 10 steps of 0.1 degrees up to -89, 712 of 0.25 up to 89 and 10 more to the
    // pole, which makes 733 points. Two sides and the closing point give 1467, and index 733
    // starts the second side at the north pole.
    ASSERT_EQ(s->npoints, 1467);
    EXPECT_NEAR(y(s.get(), 10) / kDegree, -89.0, 1e-9);  // ten polar steps
    EXPECT_EQ(y(s.get(), 733), kHalfPi);
    EXPECT_EQ(x(s.get(), 1466), x(s.get(), 0));
    EXPECT_EQ(y(s.get(), 1466), y(s.get(), 0));

    HorizonPtr c(qo_horizon_pcs_world_curved_line_poles_setup(0.25, 2e-9));
    ASSERT_NE(c, nullptr);
    // The pole lines are subdivided as well: two sides of 720 steps and two poles of 1440 make
    // 4320, plus the closing point.
    ASSERT_EQ(c->npoints, 4321);
    EXPECT_EQ(x(c.get(), 4320), x(c.get(), 0));
    EXPECT_EQ(y(c.get(), 4320), y(c.get(), 0));
}

TEST(ProjectedBlocks, ConicOutlineByStandardParallels)
{
    Parms band;
    // Slots 3 and 4 hold the standard parallels in radians. The count is two rows of 1441 points
    // and a closing one; the second row, from index 1441, stops 2e-6 radians short of the north
    // pole.
    band.at(3, 30 * kDegree).at(4, 30 * kDegree);
    HorizonPtr b(qo_horizon_pcs_conic1(nullptr, band.v));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->npoints, 2883);
    EXPECT_EQ(y(b.get(), 0), -kHalfPi);
    EXPECT_NEAR(y(b.get(), 1441), kHalfPi - 2e-6, 1e-15);
    EXPECT_EQ(x(b.get(), 2882), x(b.get(), 0));

    Parms cyl;
    // Parallels symmetric about the equator flatten the cone into a cylinder, so the outline is a
    // plain envelope.
    cyl.at(3, 30 * kDegree).at(4, -30 * kDegree);
    HorizonPtr e(qo_horizon_pcs_conic1(nullptr, cyl.v));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, QO_HORIZON_ENVELOPE);

    Parms poles;
    // These parallels are symmetric too, but no cone or cylinder fits both poles. The null answer
    // must take precedence over the envelope of the previous case.
    poles.at(3, kHalfPi).at(4, -kHalfPi);
    EXPECT_EQ(qo_horizon_pcs_conic1(nullptr, poles.v), nullptr);

    Parms tangent;
    // With both parallels at the north pole the cone opens into a plane, and one ring along the
    // opposite pole is the whole boundary.
    tangent.at(3, kHalfPi).at(4, kHalfPi);
    HorizonPtr t(qo_horizon_pcs_conic1(nullptr, tangent.v));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->npoints, 1441);
    EXPECT_EQ(y(t.get(), 700), -kHalfPi);

    Parms one;
    // With just one parallel at the pole the outline has a row of 1441 points, then a single point
    // exactly at the north pole, then the closing point: 1443.
    one.at(3, 60 * kDegree).at(4, kHalfPi);
    HorizonPtr o(qo_horizon_pcs_conic1(nullptr, one.v));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->npoints, 1443);
    EXPECT_EQ(y(o.get(), 1441), kHalfPi);
}

TEST(ProjectedBlocks, DiscOutlines)
{
    const double lon0 = 40 * kDegree;
    HorizonPtr hemi(qo_horizon_pcs_circle_setup(1.0, 0.0, lon0, 0.0, kHalfPi, 0.25));
    ASSERT_NE(hemi, nullptr);
    ASSERT_EQ(hemi->npoints, 1441);
    // The boundary consists of the meridians 90 degrees either side of the centre. It goes from
    // the north pole down longitude 130, reaches the south pole at index 720 and returns up
    // longitude -50.
    EXPECT_EQ(y(hemi.get(), 0), kHalfPi);
    EXPECT_EQ(y(hemi.get(), 720), -kHalfPi);
    EXPECT_NEAR(x(hemi.get(), 1), lon0 + kHalfPi, 1e-15);
    EXPECT_NEAR(x(hemi.get(), 721), lon0 - kHalfPi, 1e-15);

    HorizonPtr pole(qo_horizon_pcs_circle_setup(1.0, 0.0, 0.0, kHalfPi, 60 * kDegree, 0.25));
    ASSERT_NE(pole, nullptr);
    ASSERT_EQ(pole->npoints, 1441);
    EXPECT_EQ(x(pole.get(), 0), kPi);
    // A radius of 60 degrees about the pole puts the whole ring at latitude 90 - 60 = 30. It
    // starts at longitude pi and runs westward.
    EXPECT_NEAR(y(pole.get(), 5), 30 * kDegree, 1e-15);
    EXPECT_LT(x(pole.get(), 1), x(pole.get(), 0));

    // A cap larger than a hemisphere comes back inclusive, in reverse order.
    HorizonPtr big(qo_horizon_pcs_circle_setup(1.0, 0.0, 0.0, 20 * kDegree, 150 * kDegree, 0.25));
    HorizonPtr cap(qo_horizon_gcs_circle_setup(1.0, 0.0, 0.0, 20 * kDegree, 150 * kDegree, 0.25));
    ASSERT_NE(big, nullptr);
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(big->inclusive, 1);
    ASSERT_EQ(big->npoints, cap->npoints);
    // The reversal starts from the second-to-last point of the cap, since the last is just the
    // closing one. Reversing the order while setting inclusive to 1 describes the same region from
    // the other side.
    EXPECT_EQ(x(big.get(), 0), x(cap.get(), cap->npoints - 2));
    EXPECT_EQ(y(big.get(), 1), y(cap.get(), cap->npoints - 3));
}
