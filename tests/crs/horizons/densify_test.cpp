// Shape-preserving densifiers (quillet only) on a test map that bends straight lines,
// x = lon, y = lat + 0.1 lon^2: every inverse-densified point lies on the projected
// edge, the chords between them stay within the tolerance, the run is the same
// whichever way the edge is given, and the end points follow the include flags.
#include "hzn_fixture.h"

#ifndef QUILLET_MORVANE_REVISION

#include "crs/core/qo_vector.h"

using namespace hzn_test;

namespace {

int bend(const qo_spheroid_ae*, const double*, int n, double* xy, const int*, const double*)
{
    for (int i = 0; i < n; ++i)
        xy[2 * i + 1] += 0.1 * xy[2 * i] * xy[2 * i];
    return n;
}

int unbend(const qo_spheroid_ae*, const double*, int n, double* xy, const int*, const double*)
{
    for (int i = 0; i < n; ++i)
        xy[2 * i + 1] -= 0.1 * xy[2 * i] * xy[2 * i];
    return n;
}

int identity(const qo_spheroid_ae*, const double*, int n, double*, const int*, const double*) { return n; }

struct VectorDeleter {
    void operator()(qo_vector* v) const { qo_vector_destroy(v); }
};
using VectorPtr = std::unique_ptr<qo_vector, VectorDeleter>;

VectorPtr vec() { return VectorPtr(qo_vector_create_pct(16, 40, 50)); }

std::vector<std::pair<double, double>> points(const qo_vector* v)
{
    std::vector<std::pair<double, double>> out(qo_vector_length(v));
    for (size_t i = 0; i < out.size(); ++i) {
        double xy[2];
        qo_vector_get(v, static_cast<int>(i), xy);
        out[i] = {xy[0], xy[1]};
    }
    return out;
}

const qo_spheroid_ae kSph{1.0, 0.0};
const double kParm[QO_PARM_COUNT] = {};

}  // namespace

TEST(ShapePreservingDensify, InverseFollowsTheProjectedEdge)
{
    const double seg[4] = {-1.0, 0.0, 1.0, 0.0};
    auto coarse = vec(), fine = vec();
    EXPECT_EQ(qo_shape_preserve_inverse_gcs_segment(seg, 1, 1, bend, unbend, nullptr, 1e-9, 1e-9, 1e-2, &kSph, kParm,
                                                    coarse.get()),
              1);
    EXPECT_EQ(qo_shape_preserve_inverse_gcs_segment(seg, 1, 1, bend, unbend, nullptr, 1e-9, 1e-9, 1e-4, &kSph, kParm,
                                                    fine.get()),
              1);
    const auto c = points(coarse.get()), f = points(fine.get());
    ASSERT_GE(c.size(), 3u);
    EXPECT_GT(f.size(), c.size());
    EXPECT_EQ(c.front().first, -1.0);
    EXPECT_NEAR(c.front().second, -0.1, 1e-15);
    EXPECT_EQ(c.back().first, 1.0);
    for (size_t i = 0; i + 1 < f.size(); ++i) {
        ASSERT_LT(f[i].first, f[i + 1].first);
        ASSERT_NEAR(f[i].second + 0.1 * f[i].first * f[i].first, 0.0, 1e-15);  // on the edge
        // The projected middle of each geographic chord stays near the edge.
        const double mx = (f[i].first + f[i + 1].first) / 2, my = (f[i].second + f[i + 1].second) / 2;
        ASSERT_LT(std::fabs(my + 0.1 * mx * mx), 1e-4) << i;
    }
}

TEST(ShapePreservingDensify, SameRunWhicheverWayAndIncludeFlags)
{
    const double fwd_seg[4] = {-1.0, 0.5, 2.0, -0.5}, back_seg[4] = {2.0, -0.5, -1.0, 0.5};
    auto a = vec(), b = vec(), c = vec();
    qo_shape_preserve_inverse_gcs_segment(fwd_seg, 1, 1, bend, unbend, nullptr, 0, 0, 1e-3, &kSph, kParm, a.get());
    qo_shape_preserve_inverse_gcs_segment(back_seg, 1, 1, bend, unbend, nullptr, 0, 0, 1e-3, &kSph, kParm, b.get());
    qo_shape_preserve_inverse_gcs_segment(fwd_seg, 0, 0, bend, unbend, nullptr, 0, 0, 1e-3, &kSph, kParm, c.get());
    const auto pa = points(a.get()), pb = points(b.get()), pc = points(c.get());
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); ++i) {
        EXPECT_DOUBLE_EQ(pa[i].first, pb[pa.size() - 1 - i].first);
        EXPECT_DOUBLE_EQ(pa[i].second, pb[pa.size() - 1 - i].second);
    }
    EXPECT_EQ(pa.front().first, -1.0);  // the caller's first point first
    ASSERT_EQ(pc.size() + 2, pa.size());
    EXPECT_EQ(pc.front(), pa[1]);
    // A tolerance not above zero appends nothing.
    EXPECT_EQ(qo_shape_preserve_inverse_gcs_segment(fwd_seg, 1, 1, bend, unbend, nullptr, 0, 0, 0.0, &kSph, kParm,
                                                    a.get()),
              0);
    EXPECT_EQ(points(a.get()).size(), pa.size());
}

TEST(ShapePreservingDensify, ForwardKeepsTheImageNearStraightPieces)
{
    qo_hzn_segment seg{-1.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0};
    auto v = vec();
    EXPECT_EQ(qo_shape_preserve_gcs_segment(&seg, 0, 1, 1, bend, nullptr, 1e-9, 1e-4, &kSph, kParm, v.get()), 1);
    const auto p = points(v.get());
    ASSERT_GT(p.size(), 10u);
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        EXPECT_EQ(p[i].second, 0.0);  // on the geographic edge
        // Image chord against the image of the geographic middle.
        const double m = (p[i].first + p[i + 1].first) / 2;
        const double chord = 0.1 * (p[i].first * p[i].first + p[i + 1].first * p[i + 1].first) / 2;
        ASSERT_LT(std::fabs(chord - 0.1 * m * m), 1e-4) << i;
    }
    // Arc mode on a sphere: points on the circle, in the caller's order (due east first).
    qo_hzn_segment circle{0.0, 0.0, kHalfPi, 0.0, 0.5, 1.0, 0.0};
    auto w = vec();
    qo_shape_preserve_gcs_segment(&circle, 1, 1, 1, identity, nullptr, 1e-9, 1e-5, &kSph, kParm, w.get());
    const auto q = points(w.get());
    ASSERT_GT(q.size(), 3u);
    EXPECT_NEAR(q.front().first, 0.5, 1e-12);
    EXPECT_NEAR(q.front().second, 0.0, 1e-12);
    EXPECT_NEAR(q.back().second, 0.5, 1e-12);
    for (const auto& pt : q)
        EXPECT_NEAR(arc(0.0, 0.0, pt.first, pt.second), 0.5, 1e-12);
}

#endif  // QUILLET_MORVANE_REVISION
