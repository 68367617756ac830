// Overlays of areas whose parts and holes meet at single points or pass a cell apart, on the
// user grid of 1 unit (SRID 300001): every operation answers for operands that GEOS and
// ST_IsValid accept, the union and the symmetric difference keep the area identities with our
// own intersection (area(a) + area(b) - area(a ∩ b), and - 2 area(a ∩ b)) within what rounding
// the crossings to the grid can move, and every answer's area agrees with GEOS's on the same
// stored points. The cases were reported from the random comparison's touching family.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sqlite/geos_differential.h"

namespace {

using gdiff::Answer;
using gdiff::Geos;
using gdiff::Sql;

struct OverlayCase {
    const char* what;
    const char* a;
    const char* b;
};

const OverlayCase kCases[] = {
    {"difference and symmetric difference refused: near-copies a cell apart, a spike of one beside a part of the other",
     "MULTIPOLYGON (((-252 62, 61 -164, 51 -152, 110 -178, 130 -113, 138 -100, 133 -107, 19 63, -252 62), (-26 47, 15 20, "
     "-40 -3, -16 11, -44 -4, -26 47)), ((-138 -107, -124 -107, -127 -106, -138 -107)))",
     "POLYGON ((-252 63, -129 -106, -139 -108, -120 -108, -129 -68, 61 -163, 51 -151, 128 -118, 139 -100, 133 -107, 19 62, "
     "-252 63), (-26 46, 15 21, -39 -3, -15 12, -44 -4, -26 46))"},
    {"intersection losing most of its area: parts meeting at points, a copy a cell off; the answer at the finest "
     "resolution, brought back to the grid, cleaned with a ring folded flat elsewhere",
     "MULTIPOLYGON (((-582 187, -415 260, -567 341, -582 187), (-547 285, -532 271, -507 222, -547 285)), ((-145 403, -67 "
     "379, -90 439, -145 403), (-90 439, -88 424, -94 425, -90 439)))",
     "MULTIPOLYGON (((-583 187, -508 222, -538 275, -583 187)), ((-537 278, -508 222, -498 354, -537 278)), ((-146 403, "
     "-68 379, -91 439, -146 403)), ((-91 439, -25 323, -66 446, -91 439)), ((-568 340, -562 317, -538 275, -537 278, -568 "
     "340)))"},
};

const gdiff::System& grid_1() { return gdiff::kSystems[0]; }

class TouchingOverlays : public ::testing::TestWithParam<size_t> {
protected:
    Sql sql_{QUILLET_LIB_PATH};
    Geos geos_;

    std::string stored(const char* wkt)
    {
        const Answer a = sql_.run("SELECT ST_GeomFromText(?1, 300001)", {Sql::text(wkt)});
        EXPECT_FALSE(a.error || a.null) << wkt << ": " << a.bytes;
        return a.bytes;
    }
    Geos::G read(const std::string& blob)
    {
        const Answer a = sql_.run("SELECT ST_AsBinary(?1)", {Sql::blob(blob)});
        return geos_.grid_wkb(a.bytes);
    }
};

TEST_P(TouchingOverlays, EveryOverlayAnswersWithTheIdentitiesAndGeosArea)
{
    ASSERT_TRUE(sql_.ready()) << sql_.error();
    const OverlayCase& c = kCases[GetParam()];
    geos_.frame(grid_1());
    const std::string a = stored(c.a), b = stored(c.b);
    const Geos::G ga = read(a), gb = read(b);
    ASSERT_TRUE(ga && gb);
    ASSERT_TRUE(geos_.valid(ga.get()) && geos_.valid(gb.get())) << c.what;
    EXPECT_EQ(sql_.run("SELECT ST_IsValid(?1) + ST_IsValid(?2)", {Sql::blob(a), Sql::blob(b)}).integer, 2) << c.what;
    struct Op {
        const char* sql;
        GEOSGeometry* (*geos)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);
        bool swap;
    };
    const Op ops[] = {
        {"SELECT ST_AsBinary(ST_Union(?1, ?2))", GEOSUnion_r, false},
        {"SELECT ST_AsBinary(ST_Intersection(?1, ?2))", GEOSIntersection_r, false},
        {"SELECT ST_AsBinary(ST_Difference(?1, ?2))", GEOSDifference_r, false},
        {"SELECT ST_AsBinary(ST_Difference(?1, ?2))", GEOSDifference_r, true},
        {"SELECT ST_AsBinary(ST_SymDifference(?1, ?2))", GEOSSymDifference_r, false},
    };
    const double tol = gdiff::Tolerance::area(geos_.length(ga.get()) + geos_.length(gb.get()), 0);
    double areas[5] = {};
    for (size_t k = 0; k < std::size(ops); ++k) {
        const Op& op = ops[k];
        const std::string& first = op.swap ? b : a;
        const std::string& second = op.swap ? a : b;
        const Answer r = sql_.run(op.sql, {Sql::blob(first), Sql::blob(second)});
        ASSERT_FALSE(r.error) << c.what << ": " << op.sql << (op.swap ? " (b, a)" : "") << ": " << r.bytes;
        const Geos::G mine = r.null ? geos_.text("POLYGON EMPTY") : geos_.grid_wkb(r.bytes);
        const Geos::G theirs = geos_.own(op.geos(geos_.h(), op.swap ? gb.get() : ga.get(), op.swap ? ga.get() : gb.get()));
        areas[k] = geos_.area(mine.get());
        const Geos::G apart = geos_.own(GEOSSymDifference_r(geos_.h(), mine.get(), theirs.get()));
        EXPECT_TRUE(gdiff::Tolerance::areas_agree(areas[k], geos_.area(theirs.get()), geos_.area(apart.get()), tol))
            << c.what << ": " << op.sql << (op.swap ? " (b, a)" : "") << ": area " << areas[k] << ", GEOS " << geos_.area(theirs.get());
        EXPECT_TRUE(geos_.valid(mine.get())) << c.what << ": " << op.sql << ": " << geos_.reason(mine.get());
    }
    const double id_tol = gdiff::identity_tolerance(geos_.h(), ga.get(), gb.get());
    const double sum = geos_.area(ga.get()) + geos_.area(gb.get());
    EXPECT_NEAR(areas[0], sum - areas[1], id_tol) << c.what << ": union";
    EXPECT_NEAR(areas[4], sum - 2 * areas[1], id_tol) << c.what << ": symmetric difference";
}

INSTANTIATE_TEST_SUITE_P(Cases, TouchingOverlays, ::testing::Range<size_t>(0, std::size(kCases)));

}  // namespace
