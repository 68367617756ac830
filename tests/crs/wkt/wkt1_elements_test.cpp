// WKT1 tokenizer, element readers and writers, and the entry points: token depths and
// the tokenizer's reports, unit factors and names, the writers' length convention and
// flags, and the dispatch by leading keyword.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unit.h"
#include "crs/wkt/qo_wkt.h"

namespace {

// One Obj type holds units, spheroids, datums and whole systems alike, so a test casts to the
// concrete type before it calls that type's accessors.
struct Del {
    void operator()(void* p) const { qo_object_del(p); }
};
using Obj = std::unique_ptr<void, Del>;

// Flattens the tokens into one string of text(depth) items, so that a single comparison covers
// count, order, text and nesting. rec is not initialised here: the loop relies on the tokenizer
// setting count, even when it fails.
std::string tokens_of(const char* text, const char* keyword, int* rc = nullptr)
{
    qo_wkt_tokens rec;
    const int r = qo_wkt_str_to_tokens(&rec, text, keyword);
    if (rc)
        *rc = r;
    std::string out;
    for (int i = 0; i < rec.count; ++i)
        out += std::string(rec.tokens[i].text) + "(" + std::to_string(rec.tokens[i].depth) + ") ";
    return out;
}

// The keyword has depth 0 and its values depth 1. Brackets or parentheses, blanks around and
// inside the quotes, a lower-case keyword and text before or after the element make no difference
// to the tokens.
TEST(Wkt1Tokens, NormalisedElementsGiveTheSameTokens)
{
    const char* want = "AUTHORITY(0) EPSG(1) 4326(1) ";
    for (const char* text : {"AUTHORITY[\"EPSG\",4326]", "AUTHORITY(\"EPSG\",4326)",
                             "xx AUTHORITY [ \" EPSG \" ,\n 4326 ] trailing"})
        EXPECT_EQ(tokens_of(text, "authority"), want) << text;
    // A nested keyword has the depth of its sibling values, and its own values lie one deeper:
    // AUTHORITY(1), then EPSG(2). A null keyword starts at the beginning of the text.
    EXPECT_EQ(tokens_of("UNIT[\"Degree\",0.0174532925199433,AUTHORITY[\"EPSG\",9102]]", nullptr),
              "UNIT(0) Degree(1) 0.0174532925199433(1) AUTHORITY(1) EPSG(2) 9102(2) ");
    // Nothing between two commas still gives an empty token, so the values after it keep their
    // positions.
    EXPECT_EQ(tokens_of("UNIT[\"a\",,1]", nullptr), "UNIT(0) a(1) (1) 1(1) ");
    EXPECT_EQ(tokens_of("GEOGCS[\"g\",DATUM[\"d\"],UNIT[\"u\",1]]", nullptr),
              "GEOGCS(0) g(1) DATUM(1) d(2) UNIT(1) u(2) 1(2) ");
    // Inside quotes a tab becomes a blank, a double blank is kept and a doubled quote stands for
    // one quote. The surplus closing bracket is ignored.
    EXPECT_EQ(tokens_of("UNIT[\"a\tb  c\"\"q\",1]]", nullptr), "UNIT(0) a b  c\"q(1) 1(1) ");
    // The keyword found inside a word starts the element there.
    EXPECT_EQ(tokens_of("ANGUNIT[\"d\",1]", "unit"), "UNIT(0) d(1) 1(1) ");
}

// The return code and the level are separate: a missing closing bracket is only a level 2 report
// and the tokens are still good (0), while a blank text is also level 2 but gives -1. The length
// limit covers the whole text: 3066 letters and the five characters around them make 3071, which
// passes, and one more fails.
TEST(Wkt1Tokens, ProblemsAreReportedWithTheirCodes)
{
    const struct {
        std::string text;
        const char* keyword;
        int rc, level, code;
        const char* message;
    } cases[] = {
        {"UNIT[\"Degree\",0.01", nullptr, 0, 2, 464, "1"},
        {"UNIT[\"Degree\"x", nullptr, -1, 4, 458, "Expecting ',' or '[' in WKT string"},
        {"UNIT[\"Degree\"", nullptr, -1, 4, 458, "Expecting ',' or '[' in WKT string"},
        {"UNIT[\"Degree", nullptr, -1, 4, 469, "Unbalanced quotes in WKT string"},
        {"UNIT[\"a\"]x", nullptr, 0, 0, 0, ""},
        {"GEOGCS[\"a\"]", "vdatum", -1, 4, 466, "vdatum"},
        {"   ", nullptr, -1, 2, 457, "Empty WKT string"},
        {"[x]", nullptr, -1, 4, 463, "Invalid syntax"},
        {"U[\"" + std::string(3066, 'a') + "\"]", nullptr, 0, 0, 0, ""},
        {"U[\"" + std::string(3067, 'a') + "\"]", nullptr, -1, 4, 467, "3071"},
    };
    for (const auto& c : cases) {
        qo_wkt_tokens rec;
        EXPECT_EQ(qo_wkt_str_to_tokens(&rec, c.text.c_str(), c.keyword), c.rc) << c.text;
        // The tokenizer reports through the token record itself, not through a qo_errext.
        EXPECT_EQ(rec.level, c.level) << c.text;
        EXPECT_EQ(rec.code, c.code) << c.text;
        EXPECT_STREQ(rec.message, c.message) << c.text;
    }
    std::string many = "A[";
    for (int i = 0; i < 255; ++i)
        many += "1,";
    qo_wkt_tokens rec;
    // The last comma is dropped, which leaves the keyword and 255 values: 256 tokens, the most
    // that fit.
    EXPECT_EQ(qo_wkt_str_to_tokens(&rec, (many.substr(0, many.size() - 1) + "]").c_str(), nullptr), 0);
    EXPECT_EQ(rec.count, 256);
    // Here the comma stays and one more value follows, so the 257th token is refused.
    EXPECT_EQ(qo_wkt_str_to_tokens(&rec, (many + "1]").c_str(), nullptr), -1);
    EXPECT_EQ(rec.code, 468);
}

TEST(Wkt1Units, FactorsNamesAndTexts)
{
    Obj a(qo_wkt_angunit_from_str("ANGUNIT[\"Degree\",0.0174532925199433]", nullptr, nullptr));
    ASSERT_TRUE(a);
    // The 15 digit factor in the text is not the nearest double to a degree; the reader replaces
    // it with the full-precision value. A factor that is clearly different, such as 0.017 below,
    // is kept as written.
    EXPECT_EQ(qo_angunit_factor(static_cast<qo_unit*>(a.get())), 0.017453292519943295);
    Obj b(qo_wkt_angunit_from_str("UNIT[\"Degree\",0.017]", nullptr, nullptr));
    ASSERT_TRUE(b);
    EXPECT_EQ(qo_angunit_factor(static_cast<qo_unit*>(b.get())), 0.017);
    Obj ft(qo_wkt_linunit_from_str("UNIT[\"Foot\",0.3048,\"foot\",\"feet\",\"ft\"]", nullptr, nullptr));
    ASSERT_TRUE(ft);
    char buf[512];
    // Flag 0x40 writes the further names after the factor, which a reader has kept from the input.
    EXPECT_EQ(qo_wkt_linunit_to_str(ft.get(), nullptr, 0x40, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "UNIT[\"Foot\",0.3048,\"foot\",\"feet\",\"ft\"]");
    // Length convention: exactly size - 1 characters fit, size characters do not.
    const int len = static_cast<int>(std::strlen(buf));
    // The size counts the terminator, so a buffer of len + 1 is just enough.
    EXPECT_EQ(qo_wkt_linunit_to_str(ft.get(), nullptr, 0x40, len + 1, buf), 0);
    // When the text does not fit, the result is the length it needs, without the terminator, and
    // the buffer is left as an empty string and not a cut text.
    EXPECT_EQ(qo_wkt_linunit_to_str(ft.get(), nullptr, 0x40, len, buf), len);
    EXPECT_STREQ(buf, "");
    // A zero factor, a factor that is not a number, a missing factor and a name with children of
    // its own each have their own code. The first two messages also carry the unit name and the
    // offending value.
    const struct {
        const char* text;
        int code;
        const char* message;
    } bad[] = {
        {"UNIT[\"Degree\",0]", 422, "Unit factor in WKT string is <= 0: Degree: 0.000000"},
        {"UNIT[\"Degree\",abc]", 475, "Invalid numeric string: Degree: abc"},
        {"UNIT[\"Degree\"]", 459, "Insufficient tokens in WKT string"},
        {"UNIT[Degree[1]]", 455, "Degree"},
    };
    for (const auto& c : bad) {
        qo_errext err;
        qo_err_clear(&err);
        EXPECT_FALSE(Obj(qo_wkt_angunit_from_str(c.text, nullptr, &err))) << c.text;
        EXPECT_EQ(err.code, c.code) << c.text;
        EXPECT_STREQ(err.message, c.message) << c.text;
    }
    qo_errext err;
    qo_err_clear(&err);
    // The parameter unit reader follows the same rule on the factor, and an AUTHORITY after it
    // does not change that.
    EXPECT_FALSE(Obj(qo_wkt_paramunit_from_str("PARAMUNIT[\"p\",0,AUTHORITY[\"EPSG\",1]]", nullptr, &err)));
    EXPECT_EQ(err.code, 422);
}

TEST(Wkt1Elements, SpheroidAuthorityAndFlags)
{
    Obj s(qo_wkt_str_to_object(0, "ELLIPSOID[\"Sphere\",6371000,0]", nullptr, nullptr));
    ASSERT_TRUE(s);
    // An inverse flattening of 0 stands for a sphere, so the reader must give a flattening of 0
    // and not divide by it.
    EXPECT_EQ(qo_spheroid_flattening(static_cast<qo_spheroid*>(s.get())), 0.0);
    char buf[512];
    qo_wkt_object_to_str(s.get(), nullptr, 0, sizeof buf, buf);
    EXPECT_STREQ(buf, "SPHEROID[\"Sphere\",6371000.0,0.0]");
    qo_errext err;
    qo_err_clear(&err);
    // An inverse flattening of 0.5 would mean a flattening of 2, which no ellipsoid can have.
    EXPECT_FALSE(Obj(qo_wkt_spheroid_from_str("SPHEROID[\"x\",6378137,0.5]", nullptr, &err)));
    EXPECT_EQ(err.code, 421);

    // The reader passes over TOWGS84: the datum is accepted, but none of the written texts below
    // holds that element.
    const char* dat = "DATUM[\"D\",TOWGS84[1,2,3],SPHEROID[\"S\",6378137,298.257223563,AUTHORITY[\"EPSG\",7030,\"8.8\"]],"
                      "AUTHORITY[\"EPSG\",6326]]";
    Obj d(qo_wkt_str_to_object(0, dat, nullptr, nullptr));
    ASSERT_TRUE(d);
    // The low bits do not simply add up. 0x1 writes the authority of the outermost element only,
    // 0x2 that of the nested one too, 0x4 adds the version to it, and 0x1 with 0x2 leaves out all
    // of them.
    const struct {
        int flags;
        const char* text;
    } cases[] = {
        {0x1, "DATUM[\"D\",SPHEROID[\"S\",6378137.0,298.257223563],AUTHORITY[\"EPSG\",6326]]"},
        {0x2, "DATUM[\"D\",SPHEROID[\"S\",6378137.0,298.257223563,AUTHORITY[\"EPSG\",7030]],AUTHORITY[\"EPSG\",6326]]"},
        {0x6, "DATUM[\"D\",SPHEROID[\"S\",6378137.0,298.257223563,AUTHORITY[\"EPSG\",7030,\"8.8\"]],AUTHORITY[\"EPSG\",6326]]"},
        {0x3, "DATUM[\"D\",SPHEROID[\"S\",6378137.0,298.257223563]]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qo_wkt_object_to_str(d.get(), nullptr, c.flags, sizeof buf, buf), 0);
        EXPECT_STREQ(buf, c.text) << c.flags;
    }
    // Without a buffer the result is -1, not the length needed, so this call cannot be used to
    // measure a text.
    EXPECT_EQ(qo_wkt_object_to_str(d.get(), nullptr, 0, 0, nullptr), -1);
    qo_object_hidden_set(d.get(), 1);
    // A hidden object is written as an empty text with result 0, so success does not mean that
    // there is text.
    EXPECT_EQ(qo_wkt_object_to_str(d.get(), nullptr, 0, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(qo_wkt_object_to_str(d.get(), nullptr, 0x4003, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "DATUM[\"D\",SPHEROID[\"S\",6378137.0,298.257223563],AUTOGENERATED[]]");
}

// The first argument 0 accepts an object of any type, so the keyword alone picks the reader. Each
// object is then written and read back.
TEST(Wkt1Entry, LeadingKeywordPicksTheReader)
{
    const char* gcs = "GEOGCS[\"g\",DATUM[\"D\",SPHEROID[\"S\",6378137,298.257223563]],PRIMEM[\"G\",0],"
                      "UNIT[\"Degree\",0.0174532925199433]]";
    const std::string vcs = "VERTCS[\"v\",VDATUM[\"Mean_Sea_Level\"],PARAMETER[\"Vertical_Shift\",0],"
                            "PARAMETER[\"Direction\",1],UNIT[\"Meter\",1]]";
    // Blanks and digits before the keyword are skipped, and geog_cs( is taken for GEOGCS[ (gcs + 7
    // skips those seven characters). A bare UNIT gets a type with several bits set, among them the
    // 0x200 of ANGUNIT.
    const struct {
        std::string text;
        int type;
    } cases[] = {
        {std::string(" \n7") + gcs, 0x1},
        {std::string("geog_cs(") + (gcs + 7), 0x1},
        {std::string(gcs) + "," + vcs, 0x10},
        {"VERT_DATUM[\"NAVD_1988\"]", 0x40},
        {"ELLIPSOID[\"s\",6378137,298.257223563]", 0x800},
        {"UNIT[\"Meter\",1]", 0x8600300},
        {"ANGUNIT[\"Degree\",0.0174532925199433]", 0x200},
        {"ARRAY[\"a\",3,1,2,3]", 0x40000},
        {vcs, 0x8},
    };
    for (const auto& c : cases) {
        qo_errext err;
        qo_err_clear(&err);
        Obj obj(qo_wkt_str_to_object(0, c.text.c_str(), nullptr, &err));
        ASSERT_TRUE(obj) << c.text << " " << err.message;
        EXPECT_EQ(qo_object_type(obj.get()), c.type) << c.text;
        // What is written reads back equal.
        char buf[QO_TOKEN_TEXT_SIZE];
        ASSERT_EQ(qo_wkt_object_to_str(obj.get(), nullptr, 0, sizeof buf, buf), 0);
        Obj back(qo_wkt_str_to_object(0, buf, nullptr, nullptr));
        EXPECT_TRUE(qo_object_eq(obj.get(), back.get())) << buf;
    }
    // With no known keyword at the start there is no object but also no report: the level stays 0,
    // so a caller has to test the pointer.
    for (const char* text : {"FOO[\"x\"]", "12345", ""}) {
        qo_errext err;
        qo_err_clear(&err);
        EXPECT_FALSE(Obj(qo_wkt_str_to_object(0, text, nullptr, &err)));
        EXPECT_EQ(err.level, 0) << text;
    }
    // A nonzero first argument limits the types wanted, and a GEOGCS is not among these, although
    // the same text reads well with 0.
    EXPECT_FALSE(Obj(qo_wkt_str_to_object(0x2000000, gcs, nullptr, nullptr)));
}

TEST(Wkt1Entry, PrettyPrintingLaysOutTheWholeTextOnce)
{
    const char* gcs = "GEOGCS[\"g\",DATUM[\"D\",SPHEROID[\"S\",6378137,298.257223563]],PRIMEM[\"G\",0],"
                      "UNIT[\"Degree\",0.0174532925199433]]";
    Obj g(qo_wkt_str_to_object(0, gcs, nullptr, nullptr));
    ASSERT_TRUE(g);
    char compact[512], laid[512];
    ASSERT_EQ(qo_wkt_object_to_str(g.get(), nullptr, 0, sizeof compact, compact), 0);
    ASSERT_EQ(qo_wkt_object_to_str(g.get(), nullptr, 0x200, sizeof laid, laid), 0);
    // Each nested element starts a new line with one tab per depth: DATUM has one, SPHEROID inside
    // it two.
    EXPECT_NE(std::string(laid).find("\n\tDATUM[\"D\",\n\t\tSPHEROID["), std::string::npos) << laid;
    Obj back(qo_wkt_str_to_object(0, laid, nullptr, nullptr));
    EXPECT_TRUE(qo_object_eq(g.get(), back.get())) << laid;
    // Room for the compact text only: the compact text is kept, never a cut layout.
    const int n = static_cast<int>(std::strlen(compact));
    // n + 1 bytes hold the compact text and its terminator but not the added line breaks and tabs.
    // The call still returns 0, so a caller cannot tell from the result that the layout was left
    // out.
    ASSERT_EQ(qo_wkt_object_to_str(g.get(), nullptr, 0x100, n + 1, laid), 0);
    EXPECT_STREQ(laid, compact);
}

TEST(Wkt1Entry, ArrayCountsAndTransformations)
{
    // The first number is the count and must match the values that follow: too few and too many
    // both give 425. A count of 0 and a value that is not a number have codes of their own.
    for (auto [text, code] : {std::pair{"ARRAY[\"a\",3,1,2]", 425}, std::pair{"ARRAY[\"a\",2,1,2,3]", 425},
                              std::pair{"ARRAY[\"a\",0]", 310}, std::pair{"ARRAY[\"a\",2,1,x]", 475}}) {
        qo_errext err;
        qo_err_clear(&err);
        EXPECT_FALSE(Obj(qo_wkt_array_from_str(text, nullptr, &err))) << text;
        EXPECT_EQ(err.code, code) << text;
    }
    // This is a printf format: %d makes the names g1, g2 and g3 differ while the systems are
    // otherwise alike.
    const char* g = "GEOGCS[\"g%d\",DATUM[\"D\",SPHEROID[\"S\",6378137,298.257223563]],PRIMEM[\"G\",0],"
                    "UNIT[\"Degree\",0.0174532925199433]]";
    char g1[300], g2[300], g3[300];
    std::snprintf(g1, sizeof g1, g, 1);
    std::snprintf(g2, sizeof g2, g, 2);
    std::snprintf(g3, sizeof g3, g, 3);
    // The parameters are given out of order, Z before X and Y, so that the check on the written
    // text shows them sorted into the method's own order.
    const std::string tail = "METHOD[\"Geocentric_Translation\"],PARAMETER[\"Z_Axis_Translation\",3],"
                             "PARAMETER[\"X_Axis_Translation\",1],PARAMETER[\"Y_Axis_Translation\",2]]";
    // Dropping the final bracket of tail lets the two systems follow the method and its
    // parameters, which shows that the reader does not depend on the order of the children.
    const std::string gt = std::string("GEOGTRAN[\"t\",") + tail.substr(0, tail.size() - 1) + "," + g1 + "," + g2 + "]";
    Obj t(qo_wkt_str_to_object(0, gt.c_str(), nullptr, nullptr));
    ASSERT_TRUE(t);
    char buf[QO_TOKEN_TEXT_SIZE];
    ASSERT_EQ(qo_wkt_object_to_str(t.get(), nullptr, 0, sizeof buf, buf), 0);
    EXPECT_NE(std::string(buf).find("METHOD[\"Geocentric_Translation\"],PARAMETER[\"X_Axis_Translation\",1.0],"
                                    "PARAMETER[\"Y_Axis_Translation\",2.0],PARAMETER[\"Z_Axis_Translation\",3.0]]"),
              std::string::npos)
        << buf;
    Obj back(qo_wkt_str_to_object(0, buf, nullptr, nullptr));
    EXPECT_TRUE(qo_object_eq(t.get(), back.get()));
    // Three systems give 406 and a single one 435. In the last text the foreign parameter comes
    // before METHOD and is still refused (424), so parameters are matched against the method
    // wherever it stands.
    const struct {
        std::string text;
        int code;
    } bad[] = {
        {std::string("GEOGTRAN[\"t\",") + g1 + "," + g2 + "," + g3 + "," + tail, 406},
        {std::string("GEOGTRAN[\"t\",") + g1 + "," + tail, 435},
        {std::string("GEOGTRAN[\"t\",") + g1 + "," + g2 + ",PARAMETER[\"Vertical_Offset\",1]," + tail, 424},
    };
    for (const auto& c : bad) {
        qo_errext err;
        qo_err_clear(&err);
        EXPECT_FALSE(Obj(qo_wkt_geogtran_from_str(c.text.c_str(), nullptr, &err))) << c.text;
        EXPECT_EQ(err.code, c.code) << c.text;
    }
}

}  // namespace
