// Affine and projective planar methods: identities, inverses through the determinant and the
// adjugate, singular matrices refused by the inverse only, and the default coefficient arrays.
#include <gtest/gtest.h>

#include <vector>

#include "crs/core/qo_axis.h"
#include "crs/core/qo_deflists.h"

namespace {

// fwd is the expected result for in. With invertible false, the forward method must still work and
// the inverse must refuse.
struct Case {
    const char* label;
    const char* method;
    std::vector<double> coef;
    double in[2];
    double fwd[2];
    bool invertible;
};

TEST(PlanarParametric, ForwardAndInverseByCase)
{
    // Coefficients go row by row. The general affine case gives x = 0.5 * 10 - 2 * 20 + 100 = 65
    // and y = 3 * 10 + 0.25 * 20 - 50 = -15. The projective methods divide by a third row ending
    // in a fixed 1: 0.01 * 10 + 0.02 * 20 + 1 = 1.5 under 43 and 72. The singular cases have rows
    // that are multiples of each other.
    const Case cases[] = {
        {"affine identity", "Affine_Parametric", {1, 0, 0, 0, 1, 0}, {3.5, -7.25}, {3.5, -7.25}, true},
        {"affine doubling", "Affine_Parametric", {2, 0, 0, 0, 2, 0}, {3, 4}, {6, 8}, true},
        {"affine general", "Affine_Parametric", {0.5, -2, 100, 3, 0.25, -50}, {10, 20}, {65, -15}, true},
        {"affine singular", "Affine_Parametric", {1, 1, 0, 1, 1, 0}, {1, 2}, {3, 3}, false},
        {"projective identity", "2D_Projective_Parametric", {1, 0, 0, 0, 1, 0, 0, 0}, {3, 4}, {3, 4}, true},
        {"projective perspective", "2D_Projective_Parametric", {1, 0, 0, 0, 1, 0, 1, 0}, {1, 5}, {0.5, 2.5}, true},
        {"projective general", "2D_Projective_Parametric", {2, 1, 3, -1, 4, 2, 0.01, 0.02}, {10, 20},
         {43.0 / 1.5, 72.0 / 1.5}, true},
        {"projective singular", "2D_Projective_Parametric", {1, 2, 3, 2, 4, 6, 0, 0}, {1, 1}, {6, 12}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const qo_htm_vector* rec = qo_htmethlist_from_name(c.method);
        ASSERT_NE(rec, nullptr);
        // The methods convert in place, so the case's input is copied and remains available for
        // the inverse check.
        double xy[2] = {c.in[0], c.in[1]};
        ASSERT_EQ(rec->forward(nullptr, c.coef.data(), 1, xy), 1);
        EXPECT_NEAR(xy[0], c.fwd[0], 1e-12);
        EXPECT_NEAR(xy[1], c.fwd[1], 1e-12);
        // A refused inverse must return 0 and leave the point as it was, so the forward result is
        // saved for comparison.
        const double before[2] = {xy[0], xy[1]};
        if (!c.invertible) {
            EXPECT_EQ(rec->inverse(nullptr, c.coef.data(), 1, xy), 0);
            EXPECT_EQ(xy[0], before[0]);
            EXPECT_EQ(xy[1], before[1]);
            continue;
        }
        ASSERT_EQ(rec->inverse(nullptr, c.coef.data(), 1, xy), 1);
        EXPECT_NEAR(xy[0], c.in[0], 1e-12);
        EXPECT_NEAR(xy[1], c.in[1], 1e-12);
        // With a count of 0 there is nothing to convert, and both directions return 0.
        EXPECT_EQ(rec->forward(nullptr, c.coef.data(), 0, xy), 0);
        EXPECT_EQ(rec->inverse(nullptr, c.coef.data(), 0, xy), 0);
    }
}

TEST(PlanarParametric, DefaultArraysAreTheIdentity)
{
    struct Row {
        const char* method;
        int count;
    } rows[] = {{"Affine_Parametric", 6}, {"2D_Projective_Parametric", 8}};
    for (const auto& r : rows) {
        const qo_htm_vector* rec = qo_htmethlist_from_name(r.method);
        ASSERT_NE(rec, nullptr);
        qo_array* arr = rec->array();
        ASSERT_NE(arr, nullptr);
        EXPECT_EQ(qo_array_num_values(arr), r.count);
        // Copies the values, so the later checks and the forward call work on the vector while the
        // array is still to be deleted by this test.
        std::vector<double> v(qo_array_values_pointer(arr), qo_array_values_pointer(arr) + r.count);
        EXPECT_EQ(v[0], 1.0);
        EXPECT_EQ(v[4], 1.0);
        double xy[2] = {12.5, -3.0};
        // Elements 0 and 4 are the diagonal. The exact result for a point with two non-zero,
        // unequal coordinates also exposes a stray offset, cross term or, in the projective case,
        // a divisor other than 1.
        ASSERT_EQ(rec->forward(nullptr, v.data(), 1, xy), 1);
        EXPECT_EQ(xy[0], 12.5);
        EXPECT_EQ(xy[1], -3.0);
        qo_array_del(arr);
    }
}

}  // namespace
