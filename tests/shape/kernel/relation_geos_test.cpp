/* The relation matrix against GEOS over random pairs of octilinear shapes: rectangles,
 * diamonds, rectangles with a hole, x-monotone lines, points and multipoints on even grid
 * coordinates, every edge horizontal, vertical or at 45 degrees, so that every crossing is a
 * grid point and both libraries see the same exact geometry. Pairs whose relation needs an
 * overlay are counted apart while the overlay is not wired in. */
#include <geos_c.h>
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "geos_polygons.h"
#include "relation_fixtures.h"

namespace {

using reltest::kOverlayWired;
using reltest::Octilinear;
using reltest::relate;
using reltest::Relation;

std::string geos_relate(const k1test::Geos& geos, const std::string& a, const std::string& b)
{
    const auto ga = geos.read(a), gb = geos.read(b);
    if (!ga.g || !gb.g) return "?";
    char* m = GEOSRelate_r(geos.h(), ga.g, gb.g);
    std::string s = m ? m : "?";
    GEOSFree_r(geos.h(), m);
    return s;
}

TEST(RelationGeos, OctilinearPairsAgree)
{
    k1test::Geos geos;
    Octilinear gen(20240611);
    int compared = 0, overlay = 0;
    std::ostringstream seam;
    for (int n = 0; n < 600; ++n) {
        const std::string a = gen.any(), b = gen.any();
        const Relation r = relate(a, b);
        if (r.status == SG_NOT_IMPLEMENTED && !kOverlayWired) {
            ++overlay;
            seam << "  " << a << " | " << b << "\n";
            continue;
        }
        ASSERT_EQ(r.status, SG_SUCCESS) << a << " | " << b;
        ++compared;
        EXPECT_EQ(r.text(), geos_relate(geos, a, b)) << a << " | " << b;
    }
    EXPECT_GE(compared, 400);
    std::cout << compared << " pairs agree with GEOS; " << overlay << " need the overlay:\n" << seam.str();
}

} // namespace
