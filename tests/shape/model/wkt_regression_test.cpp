// WKT reader faults found by fuzzing, one case each: a stray character before the first
// number of a text without a dimension word stalled the lexer, and the reader never returned.
#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "shape/model/wkt.h"

namespace {

TEST(WktRegression, StrayCharacterBeforeTheFirstNumberIsASyntaxError)
{
    const char* texts[] = {
        "MULTILINESTRING (*(0 0, 5 6))",
        "POINT (@1 2)",
        "POLYGON ((0 0, 1 0, 1 1, 0 0)) #",
        "LINESTRING (0 0, 1 1) !",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto s = sgtest::make_shape();
        int32_t found = 0;
        EXPECT_EQ(SG_TEXT_SYNTAX_ERROR, SgShapeFromText(0, text, &found, s.get()));
    }
}

}  // namespace
