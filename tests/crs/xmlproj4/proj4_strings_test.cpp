// The PROJ.4 token list and its look-ups, angle notation, the keyword tables (in both forms:
// the morvane form, QUILLET_MORVANE_REVISION, has no Equal Earth rows), init files with the
// defaults file, where init files are looked for and what is refused, and the EPSG code the
// factory takes from an init token.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_formatter.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_projcs.h"
#include "crs/db/qo_factory_string.h"
#include "crs/xmlproj4/qo_proj4.h"
#include "tests/crs/wkt/wkt2_db_fixture.h"

namespace fs = std::filesystem;

namespace {

using wkt2_test::Obj;

// Copies the tokens out, since they live in the local list. A refused text gives n = -1, so the
// loop does not run and the result looks the same as for a text without tokens.
std::vector<std::string> tokens(const char* text)
{
    qo_token_list list;
    const int n = qo_proj4_tokenize_str(&list, text);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(list.tokens[i]);
    return out;
}

// ---- Token list -------------------------------------------------------------------------------

TEST(Proj4Tokens, SplitsAtBlanksKeepingTitlesAndQuotedValues)
{
    using V = std::vector<std::string>;
    // A title runs on to the next blank followed by a plus sign, so its inner blanks survive, even
    // doubled ones. Quotes around a value are dropped, and a lone opening quote leaves the value
    // empty. The mark <> stays a token between others but is dropped at the end of the text.
    const struct {
        const char* text;
        V want;
    } cases[] = {
        {"+proj=merc +title=My World Map +lon_0=10", {"proj=merc", "title=My World Map", "lon_0=10"}},
        {"+title=Last  words", {"title=Last  words"}},
        {"  +units=\"us-ft\"\t+a=\" +b=\"\"", {"units=us-ft", "a=", "b="}},
        {"proj=utm <> +zone=1 <>", {"proj=utm", "<>", "zone=1"}},
        {"", {}},
        {" \t ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokens(c.text), c.want) << c.text;
    qo_token_list list;
    // A null list is an error (-1), while a null text counts as one without tokens (0).
    EXPECT_EQ(qo_proj4_tokenize_str(nullptr, "+a=1"), -1);
    EXPECT_EQ(qo_proj4_tokenize_str(&list, nullptr), 0);
}

// Two separate limits apply: the length of the text and the number of tokens. Passing the first is
// an error that empties the list, while passing the second keeps what fits and still succeeds.
TEST(Proj4Tokens, ListLimits)
{
    qo_token_list list;
    // 3 + 3068 = 3071 characters is the longest text taken; the same text with one more x is
    // refused below.
    const std::string longest = "+a=" + std::string(3068, 'x');
    EXPECT_EQ(qo_proj4_tokenize_str(&list, longest.c_str()), 1);
    // A full text leaves no room for one more token.
    qo_proj4_token_add(&list, "b=1");
    EXPECT_EQ(list.count, 1);
    // The list held one token from the call before. The refused text must clear it, so that a
    // caller who ignores the -1 does not go on with old tokens.
    EXPECT_EQ(qo_proj4_tokenize_str(&list, (longest + "x").c_str()), -1);
    EXPECT_EQ(list.count, 0);

    std::string many;
    // Makes t0 to t299, 44 more than the 256 tokens a list takes.
    for (int i = 0; i < 300; ++i)
        many += " +t" + std::to_string(i);
    ASSERT_EQ(qo_proj4_tokenize_str(&list, many.c_str()), 256);
    EXPECT_EQ(std::string(list.tokens[254]), "t254");
    // Splitting stops at the last slot, so token 255 holds the whole rest of the text, from t255
    // on, with its blanks and plus signs.
    EXPECT_EQ(std::string(list.tokens[255]).substr(0, 11), "t255 +t256 ");
    // The add gives no sign that the list is full; the token is simply not there afterwards, as
    // the count and the look-up show.
    qo_proj4_token_add(&list, "extra=1");
    EXPECT_EQ(list.count, 256);
    EXPECT_FALSE(qo_proj4_parm_lookup_present(&list, "extra"));
}

TEST(Proj4Tokens, ArgumentVectorsTakeOnlyPlusArguments)
{
    qo_token_list list;
    // Three of the six entries become tokens. The bare "zone" is passed over for want of a plus
    // sign, and the null entry ends the reading although the count says 6, so +x=1 is not reached.
    const char* argv[] = {"+proj=utm", "zone", "+zone=32", "+south", nullptr, "+x=1"};
    // Success is 0 here, not the number of tokens as in the string form; the number has to be read
    // from list.count.
    ASSERT_EQ(qo_proj4_tokenize_argv(&list, 6, argv), 0);
    ASSERT_EQ(list.count, 3);
    EXPECT_STREQ(list.tokens[1], "zone=32");
    qo_proj4_token_add(&list, "ellps=GRS80");
    EXPECT_EQ(list.count, 4);
    // 3 + 3070 = 3073 characters, over the same limit as for a string. The failure also drops the
    // four tokens the list held.
    const std::string big = "+a=" + std::string(3070, 'x');
    const char* too_long[] = {big.c_str()};
    EXPECT_EQ(qo_proj4_tokenize_argv(&list, 1, too_long), -1);
    EXPECT_EQ(list.count, 0);
}

TEST(Proj4Tokens, AddAndMergeKeepEarlierTokens)
{
    qo_token_list list, src;
    qo_proj4_tokenize_str(&list, "+proj=tmerc +datum=WGS84 +lon_0=9");
    // Adding does not look for a token of the same name: lon_0 is now there twice, and the count
    // goes from 3 to 5 with k. The look-up returns the first, so the earlier 9 wins over 10.
    qo_proj4_token_add(&list, "lon_0=10");
    qo_proj4_token_add(&list, "k=0.5");
    EXPECT_EQ(list.count, 5);
    const char* v = nullptr;
    ASSERT_TRUE(qo_proj4_parm_lookup_string(&list, "lon_0", &v));
    EXPECT_STREQ(v, "9");
    qo_proj4_tokenize_str(&src, "k=0.9 +lat_0=30 +ellps=GRS80 +lat_0=40 +x_0=5");
    // Unlike an add, a merge skips names that are already present, those it has just adopted
    // included: lat_0=30 is in the list by the time lat_0=40 comes up. That gives 5 + 2 = 7
    // tokens.
    ASSERT_EQ(qo_proj4_tokens_merge(&list, &src), 0);
    EXPECT_EQ(list.count, 7);  // lat_0=30 and x_0=5 adopted; k, ellps (a datum is there) and lat_0=40 not
    ASSERT_TRUE(qo_proj4_parm_lookup_string(&list, "k", &v));
    EXPECT_STREQ(v, "0.5");
    ASSERT_TRUE(qo_proj4_parm_lookup_string(&list, "lat_0", &v));
    EXPECT_STREQ(v, "30");
    EXPECT_FALSE(qo_proj4_parm_lookup_present(&list, "ellps"));
    ASSERT_TRUE(qo_proj4_parm_lookup_string(&list, "x_0", &v));
    EXPECT_STREQ(v, "5");

    // A source whose text does not fit changes nothing.
    qo_token_list big;
    // 6 + 3050 = 3056 characters are within the limit for a list of their own, but not on top of
    // the text the other list already holds, which began with 33 characters: 3056 + 33 = 3089,
    // more than 3071.
    qo_proj4_tokenize_str(&big, ("+note=" + std::string(3050, 'n')).c_str());
    EXPECT_EQ(qo_proj4_tokens_merge(&list, &big), -1);
    EXPECT_EQ(list.count, 7);
}

TEST(Proj4Tokens, LookupsMatchWholeNames)
{
    qo_token_list list;
    // The names are chosen to overlap: k and k_0, lat and lat_0, a and alpha. Matching by prefix
    // in either direction would find a wrong token here. The key may carry a leading plus or a
    // trailing equals sign.
    qo_proj4_tokenize_str(&list, "+k=0.5 +lat_0=45 +a=6378137 +title=World +R_A +flag= +zone=32N +x=12abc");
    EXPECT_EQ(qo_proj4_parm_lookup(&list, "+k_0"), nullptr);
    EXPECT_STREQ(qo_proj4_parm_lookup(&list, "+k"), "k=0.5");
    EXPECT_EQ(qo_proj4_parm_lookup(&list, "lat"), nullptr);
    EXPECT_EQ(qo_proj4_parm_lookup(&list, "alpha"), nullptr);
    EXPECT_STREQ(qo_proj4_parm_lookup(&list, "title="), "title=World");
    EXPECT_TRUE(qo_proj4_parm_lookup_present(&list, "R_A"));
    const char* v = nullptr;
    // A bare flag is present but has no string value, whereas "flag=" has one, the empty string.
    // Callers that need to tell the two apart must use the matching look-up.
    EXPECT_FALSE(qo_proj4_parm_lookup_string(&list, "R_A", &v));
    ASSERT_TRUE(qo_proj4_parm_lookup_string(&list, "flag", &v));
    EXPECT_STREQ(v, "");
    int n = -1;
    // The integer look-up is lenient: it reads the leading digits of 32N as 32, and a text without
    // digits as 0 while still reporting it found. The look-up for doubles refuses 12abc outright.
    EXPECT_TRUE(qo_proj4_parm_lookup_int(&list, "zone", &n));
    EXPECT_EQ(n, 32);
    EXPECT_TRUE(qo_proj4_parm_lookup_int(&list, "title", &n));
    EXPECT_EQ(n, 0);
    double d = 0.0;
    EXPECT_FALSE(qo_proj4_parm_lookup_double(&list, "x", &d));
    EXPECT_TRUE(qo_proj4_parm_lookup_double(&list, "a", &d));
    EXPECT_EQ(d, 6378137.0);
    // A marker value, to show that a failed look-up leaves the caller's variable as it was.
    // Defaults set before the call therefore survive.
    d = -1.0;
    EXPECT_FALSE(qo_proj4_parm_lookup_dms(&list, "title", &d));
    EXPECT_EQ(d, -1.0);
    EXPECT_TRUE(qo_proj4_parm_lookup_dms(&list, "lat_0", &d));
    EXPECT_EQ(d, 45.0);
}

TEST(Proj4Tokens, FlagValues)
{
    // The return value tells whether a value was read, and v is the flag itself. A bare +R_A has
    // no value and counts as not found, just like a missing name, so v keeps its -1. Code that
    // wants to accept the bare form has to ask for presence instead.
    const struct {
        const char* text;
        int found, value;
    } cases[] = {
        {"+R_A=true", 1, 1}, {"+R_A=T", 1, 1}, {"+R_A=7", 1, 1},   {"+R_A=no", 1, 0},
        {"+R_A=0", 1, 0},    {"+R_A=F", 1, 0}, {"+R_A", 0, -1},     {"+other=1", 0, -1},
    };
    for (const auto& c : cases) {
        qo_token_list list;
        qo_proj4_tokenize_str(&list, c.text);
        int v = -1;
        EXPECT_EQ(qo_proj4_parm_lookup_bool(&list, "R_A", &v), c.found) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(Proj4Tokens, ParametersStoredFromValues)
{
    qo_token_list list;
    qo_proj4_tokenize_str(&list, "+lon_0=122d15'W +k=0.9996 +x_0=500000 +bad=1x +lat_0=north");
    // The code passed to each call chooses the slot that is filled: 100001 goes to slot 0, 100002
    // to 1, 100010 to 2 and 100003 to 5. The slots start out null, which is how an absent optional
    // parameter is recognised below.
    qo_parameter* parms[QO_PARM_COUNT] = {};
    qo_errext err;
    EXPECT_EQ(qo_proj4_parm_set(&list, "lon_0", nullptr, parms, 100010, QO_PROJ4_KIND_ANGLE, 1, &err), 0);
    // The list has no k_0, so the second name, k, supplies the value.
    EXPECT_EQ(qo_proj4_parm_set(&list, "k_0", "k", parms, 100003, QO_PROJ4_KIND_NUMBER, 0, &err), 0);
    EXPECT_EQ(qo_proj4_parm_set(&list, "+x_0", nullptr, parms, 100001, QO_PROJ4_KIND_LENGTH, 0, &err), 0);
    // 122d15'W is 122 + 15/60 = 122.25, negative for west.
    EXPECT_EQ(qo_parameter_value(parms[2]), -122.25);
    EXPECT_EQ(qo_parameter_value(parms[5]), 0.9996);
    EXPECT_EQ(qo_parameter_value(parms[0]), 500000.0);
    // The argument before the error record says whether the parameter is required. With 0 an
    // absent y_0 succeeds and leaves its slot null; with 1 the same call fails with 704 and names
    // the parameter.
    EXPECT_EQ(qo_proj4_parm_set(&list, "y_0", nullptr, parms, 100002, QO_PROJ4_KIND_LENGTH, 0, &err), 0);
    EXPECT_EQ(parms[1], nullptr);
    EXPECT_EQ(qo_proj4_parm_set(&list, "y_0", nullptr, parms, 100002, QO_PROJ4_KIND_LENGTH, 1, &err), -1);
    EXPECT_EQ(err.code, 704);
    EXPECT_STREQ(err.name, "qo_proj4_parm_set");
    EXPECT_STREQ(err.message, "y_0");
    // Cleared between the failures, so that the code and message checked next can only come from
    // the next call.
    qo_err_clear(&err);
    // Here the name is present but the number has a trailing letter. Even an optional parameter
    // fails then, and the message quotes the offending value, not the name.
    EXPECT_EQ(qo_proj4_parm_set(&list, "bad", nullptr, parms, 100002, QO_PROJ4_KIND_LENGTH, 0, &err), -1);
    EXPECT_EQ(err.code, 423);
    EXPECT_STREQ(err.message, "1x");
    qo_err_clear(&err);
    EXPECT_EQ(qo_proj4_parm_set(&list, "lat_0", nullptr, parms, 100021, QO_PROJ4_KIND_ANGLE, 0, &err), -1);
    EXPECT_EQ(err.code, 423);
    EXPECT_EQ(qo_proj4_parm_set(&list, "x_0", nullptr, parms, 100001, 9, 0, &err), -1);
    // The calls above created the parameters in these slots, and it is up to the caller to delete
    // them.
    for (qo_parameter*& p : parms)
        qo_parameter_del(p);
}

// ---- Angles -----------------------------------------------------------------------------------

TEST(Proj4Angles, ReadsDegreeMinuteSecondAndDecimalForms)
{
    // A minus sign and a south mark do not cancel out: -30dS is still -30. A trailing r means
    // radians. Minutes must be whole, so 30d30.5' is refused, and so is a hemisphere after a
    // decimal fraction, as in 12.5N. An e is an exponent only when digits follow it: 2E+1N is 20
    // north, but 2e is 2 degrees east and 45d1e is 45 + 1/60 east.
    const struct {
        const char* text;
        double want;  // NaN: not an angle
    } cases[] = {
        {"30d30'N", 30.5},
        {"30d30'S", -30.5},
        {"-30dS", -30.0},
        {"1.5707963267948966r", 90.0},
        {"-0.785398r", -0.785398 * 57.29577951308232},
        {"30d30.5'", NAN},
        {"abc", NAN},
        {"", 0.0},
        {"122d15'W", -122.25},
        {"46d57'8.660\"N", 46.0 + 57.0 / 60 + 8.66 / 3600},
        {"30d30'15", 30.0 + 30.0 / 60 + 15.0 / 3600},
        {"30d", 30.0},
        {"12.5", 12.5},
        {"+7", 7.0},
        {"12.5N", NAN},
        {"30x", NAN},
        {"d30", NAN},
        // An exponent is not the hemisphere east.
        {"1e-7", 1e-7},
        {"-1e1", -10.0},
        {"2E+1N", 20.0},
        {"1e1S", -10.0},
        {"1e1d30'", 10.5},
        {"2e", 2.0},
        {"2E", 2.0},
        {"45d1e", 45.0 + 1.0 / 60},
    };
    for (const auto& c : cases) {
        const double v = qo_proj4_dms_to_dd(c.text);
        // NaN compares unequal even to itself, so the refused texts need a test of their own.
        if (std::isnan(c.want))
            EXPECT_TRUE(std::isnan(v)) << c.text;
        else
            EXPECT_DOUBLE_EQ(v, c.want) << c.text;
    }
    // EXPECT_DOUBLE_EQ in the loop tolerates a few units in the last place. A quarter turn in
    // radians has to come out as exactly 90, hence the plain comparison.
    EXPECT_EQ(qo_proj4_dms_to_dd("1.5707963267948966r"), 90.0);
    // Null reads like the empty text, as 0 and not as NaN, so a caller cannot detect a missing
    // value by testing for NaN.
    EXPECT_EQ(qo_proj4_dms_to_dd(nullptr), 0.0);
}

TEST(Proj4Angles, WritesHemispheresAndRoundsSeconds)
{
    // Parts that are zero are left out from the end: 30.5 has no seconds and 0 has neither minutes
    // nor seconds. A zero in the middle stays, as in 10.0125 = 10d0'45.0", since 0.0125 * 3600 =
    // 45. The value 59.999999999999 is only 3.6e-9 seconds short of 60 degrees, so rounding has to
    // carry through minutes and degrees rather than print 60 seconds. The plain kind writes a
    // number without a hemisphere.
    const struct {
        int kind;
        double v;
        const char* want;
    } cases[] = {
        {QO_PROJ4_LAT, 30.5, "30d30'N"},
        {QO_PROJ4_LON, -122.25, "122d15'W"},
        {QO_PROJ4_LAT, 0.0, "0dN"},
        {QO_PROJ4_LAT, 10.0125, "10d0'45.0\"N"},
        {QO_PROJ4_LAT, 59.999999999999, "60dN"},
        {QO_PROJ4_LON, 2.5, "2d30'E"},
        {QO_PROJ4_LAT, -90.0, "90dS"},
        {QO_PROJ4_PLAIN, 0.9996, "0.9996"},
        {QO_PROJ4_PLAIN, 500000.0, "500000.0"},
    };
    for (const auto& c : cases) {
        char buf[QO_PROJ4_PART_SIZE];
        EXPECT_STREQ(qo_proj4_dd_to_dms(c.kind, buf, c.v), c.want) << c.v;
    }
    // What is written reads back to the same angle.
    for (double v : {46.95240555555556, -71.6056177777778, 7.439583333333333, 0.000001, -179.999999, 23.5}) {
        char buf[QO_PROJ4_PART_SIZE];
        // 1e-12 degrees is 3.6e-9 seconds, so the seconds must be written with many decimals. For
        // example -179.999999 is 179d59'59.9964"W, and 0.000001 is just 0.0036 seconds.
        EXPECT_NEAR(qo_proj4_dms_to_dd(qo_proj4_dd_to_dms(QO_PROJ4_LON, buf, v)), v, 1e-12) << buf;
    }
    char buf[QO_PROJ4_PART_SIZE];
    EXPECT_STREQ(qo_proj4_dd_to_dms(QO_PROJ4_LAT, buf, NAN), "NaN");
}

// ---- Keyword tables ---------------------------------------------------------------------------

TEST(Proj4Tables, LookupsByNameAndValue)
{
    // Asserted first because the next line dereferences the row. Names match in any letter case,
    // but a trailing blank is not trimmed, as "tmerc " shows.
    ASSERT_TRUE(qo_proj4_tbl_lookup_projection("LCC"));
    EXPECT_STREQ(qo_proj4_tbl_lookup_projection("LCC")->name, "lcc");
    EXPECT_EQ(qo_proj4_tbl_lookup_projection("tmerc "), nullptr);
    EXPECT_STREQ(qo_proj4_tbl_lookup_pid(43059)->name, "goode");
    EXPECT_STREQ(qo_proj4_tbl_lookup_pid(43037)->name, "somerc");
    EXPECT_EQ(qo_proj4_tbl_lookup_pid(43061), nullptr);
    // Ellipsoids, prime meridians, datums and units are found by their long names as well as by
    // the PROJ.4 keyword; both lead to the same row.
    EXPECT_STREQ(qo_proj4_tbl_lookup_ellipse("international_1924")->name, "intl");
    EXPECT_STREQ(qo_proj4_tbl_lookup_ellipse("CLRK66")->name, "clrk66");
    EXPECT_EQ(qo_proj4_tbl_lookup_ellipse("nonesuch"), nullptr);
    EXPECT_STREQ(qo_proj4_tbl_lookup_primem("Paris")->name, "paris");
    EXPECT_STREQ(qo_proj4_tbl_lookup_primem("Greenwich")->name, "greenwich");
    EXPECT_STREQ(qo_proj4_tbl_lookup_datum("D_North_American_1927")->name, "NAD27");
    EXPECT_STREQ(qo_proj4_tbl_lookup_linunit("Foot_US")->name, "us-ft");
    // The international foot and the US survey foot (1200/3937 = 0.3048006096...) differ by about
    // 6.1e-7 metres. The tolerance of the match must stay below that, or one of the two would be
    // written as the other.
    EXPECT_STREQ(qo_proj4_tbl_lookup_linunit_val(0.3048)->name, "ft");
    EXPECT_STREQ(qo_proj4_tbl_lookup_linunit_val(1200.0 / 3937.0)->name, "us-ft");
    EXPECT_EQ(qo_proj4_tbl_lookup_linunit_val(0.5), nullptr);
    // The second argument is the inverse flattening, with 0 standing for a sphere.
    EXPECT_STREQ(qo_proj4_tbl_lookup_ellipse_val(6370997, 0)->name, "sphere");
    EXPECT_STREQ(qo_proj4_tbl_lookup_ellipse_val(6378145, 298.25)->name, "NWL9D");
    EXPECT_STREQ(qo_proj4_tbl_lookup_ellipse_val(6378137, 298.257222101)->name, "GRS80");
    // Ferro lies 17 degrees 40 minutes west: -(17 + 40/60) = -17.6666...
    EXPECT_STREQ(qo_proj4_tbl_lookup_primem_val(-17.666666666666668)->name, "ferro");
}

TEST(Proj4Tables, EveryRowIsUsable)
{
#ifdef QUILLET_MORVANE_REVISION
    // The form without Equal Earth has one row less in each of the two tables. Whoever adds or
    // removes a row has to change the counts in both branches.
    constexpr int kProjections = 61, kPids = 83;
#else
    constexpr int kProjections = 62, kPids = 84;
#endif
    int n = 0;
    // The tables have no stored length; a row with a null name ends each of them.
    for (const pj_projection_row* r = pj_projections; r->name; ++r, ++n) {
        EXPECT_TRUE(r->reader && r->writer) << r->name;
        // Each name finds its own row, but for the second "lcc", which is never reached.
        const pj_projection_row* found = qo_proj4_tbl_lookup_projection(r->name);
        EXPECT_TRUE(found == r || (std::strcmp(r->name, "lcc") == 0 && found->reader == r->reader)) << r->name;
    }
    EXPECT_EQ(n, kProjections);
    n = 0;
    // Each numeric code must lead to a keyword that has a projection row and must also be known to
    // the library's own projection list. There are more codes than projection rows, so some codes
    // share a keyword.
    for (const pj_pid_row* r = pj_pids; r->name; ++r, ++n) {
        EXPECT_TRUE(qo_proj4_tbl_lookup_projection(r->name)) << r->name;
        EXPECT_TRUE(qo_projlist_from_code(r->code)) << r->code;
    }
    EXPECT_EQ(n, kPids);
    for (const pj_datum_row* r = pj_datums; r->name; ++r)
        EXPECT_TRUE(qo_proj4_tbl_lookup_ellipse(r->ellipse)) << r->name;
    // Compares row addresses, not names. A keyword that also matches an earlier row would find
    // that one and fail here, as it would in the two loops below.
    for (const pj_ellipse_row* r = pj_ellipses; r->name; ++r)
        EXPECT_EQ(qo_proj4_tbl_lookup_ellipse(r->name), r);
    for (const pj_linunit_row* r = pj_linunits; r->name; ++r)
        EXPECT_EQ(qo_proj4_tbl_lookup_linunit(r->name), r);
    for (const pj_primem_row* r = pj_primems; r->name; ++r)
        EXPECT_EQ(qo_proj4_tbl_lookup_primem(r->name), r);

    qo_errext err;
    Obj eqearth(qo_formatter_str_to_object(0x2, "+proj=eqearth +lon_0=10 +ellps=WGS84", nullptr, &err));
#ifdef QUILLET_MORVANE_REVISION
    // Without the rows the text gives no object at all, rather than one with some other
    // projection.
    EXPECT_FALSE(eqearth);
    EXPECT_EQ(qo_proj4_tbl_lookup_pid(43085), nullptr);
#else
    ASSERT_TRUE(eqearth) << err.message;
    EXPECT_EQ(qo_object_code(qo_projcs_projection(static_cast<qo_projcs*>(eqearth.get()))), 43085);
    std::vector<char> buf(512);
    // 0x40000 asks the formatter for the PROJ.4 form. The written text is not the input: the
    // ellipsoid comes before the meridian, the angle gains its hemisphere and +no_defs is
    // appended.
    EXPECT_EQ(qo_formatter_object_to_str(eqearth.get(), nullptr, 0x40000, 512, buf.data()), 0);
    EXPECT_STREQ(buf.data(), "+proj=eqearth +ellps=WGS84 +lon_0=10dE +no_defs");
#endif
}

// ---- Init files -------------------------------------------------------------------------------

// PROJ_LIB names a directory for the test and is restored afterwards; the data home is empty.
class ProjLib {
public:
    // An empty directory means that PROJ_LIB is unset for the test. The data home is cleared too,
    // so a test that needs one has to set it after constructing this object, and has to clear it
    // again itself, because the destructor restores only PROJ_LIB.
    explicit ProjLib(const std::string& dir)
    {
        // The value is copied into a string before the variable is changed, because setenv and
        // unsetenv may invalidate the pointer getenv returned.
        const char* v = std::getenv("PROJ_LIB");
        had_ = v != nullptr;
        if (had_)
            old_ = v;
        if (dir.empty())
            ::unsetenv("PROJ_LIB");
        else
            ::setenv("PROJ_LIB", dir.c_str(), 1);
        qo_datahome_setdir(nullptr);
    }
    ~ProjLib()
    {
        if (had_)
            ::setenv("PROJ_LIB", old_.c_str(), 1);
        else
            ::unsetenv("PROJ_LIB");
    }

private:
    // Tells a variable that was unset from one that was set to an empty string; the destructor has
    // to restore each as it was.
    bool had_ = false;
    std::string old_;
};

const std::string kFixtures = std::string(QUILLET_TEST_DATA) + "/proj4";

// The marker keeps a missing key apart from one with an empty value. A bare flag without an equals
// sign also reads as absent.
std::string value_of(const qo_token_list& list, const char* key)
{
    const char* v = nullptr;
    return qo_proj4_parm_lookup_string(&list, key, &v) ? v : "<absent>";
}

TEST(Proj4Init, SyntaxAndMissingFiles)
{
    ProjLib lib(kFixtures);
    // Both strings would make a valid system without their init token, yet no object results: a
    // malformed token (719) or a file that cannot be found (720) is fatal. A missing section,
    // further down, is not.
    const struct {
        const char* text;
        int code;
        const char* name;
        const char* message;
    } cases[] = {
        {"+init=epsg +proj=longlat +ellps=WGS84", 719, "qo_proj4_init", "epsg"},
        {"+init=nofile:1 +proj=longlat +ellps=WGS84", 720, "qo_proj4_init", "nofile"},
    };
    for (const auto& c : cases) {
        qo_errext err;
        EXPECT_FALSE(Obj(qo_proj4_str_to_object(0, c.text, nullptr, &err))) << c.text;
        EXPECT_EQ(err.code, c.code) << c.text;
        EXPECT_STREQ(err.name, c.name);
        EXPECT_STREQ(err.message, c.message);
    }
    // A missing section is reported, and the string's own tokens still make the object.
    qo_token_list list;
    qo_proj4_tokenize_str(&list, "+init=testinit:999 +proj=longlat +ellps=WGS84");
    qo_errext err;
    qo_err_clear(&err);
    // The result 1 does not say that the section was found; that is told only by the 705 in the
    // error record.
    EXPECT_EQ(qo_proj4_init(&list, &err), 1);
    EXPECT_EQ(err.code, 705);
    EXPECT_STREQ(err.name, "qo_proj4_init_lookup");
    EXPECT_STREQ(err.message, "testinit:999");
    Obj obj(qo_proj4_str_to_object(0, "+init=testinit:999 +proj=longlat +ellps=WGS84", nullptr, &err));
    EXPECT_TRUE(obj);
    // The record still held the 705 from the call above. Once the object is made, no report may
    // remain in it.
    EXPECT_EQ(err.level, 0);
}

TEST(Proj4Init, SectionsAndDefaults)
{
    ProjLib lib(kFixtures);
    // Tokens already present win over those that come later, so the string's lat_1=20 stands
    // whatever the file says. An ellipsoid is a default only when nothing else fixes the figure of
    // the earth: a datum (4326) or an axis (902) keeps it out. Section 903 appears twice, to show
    // that +no_defs in the string suppresses the same defaults that it otherwise receives.
    const struct {
        const char* text;
        std::vector<std::pair<const char*, const char*>> want;
    } cases[] = {
        // A section over two lines; the defaults add units, not an ellipsoid beside a datum.
        {"+init=testinit:4326", {{"proj", "longlat"}, {"datum", "WGS84"}, {"units", "m"}, {"ellps", "<absent>"}}},
        // no_defs in the section: no defaults at all.
        {"+init=testinit:900", {{"proj", "tmerc"}, {"ellps", "GRS80"}, {"k_0", "<absent>"}, {"units", "<absent>"}}},
        {"+init=testinit:903 +no_defs", {{"k_0", "<absent>"}, {"units", "<absent>"}}},
        // The string, then the section, then the projection's defaults, then "general".
        {"+init=testinit:901 +lat_1=20",
         {{"lat_1", "20"}, {"lat_2", "45.5"}, {"ellps", "GRS80"}, {"units", "m"}, {"lat_0", "23"}}},
        {"+init=testinit:902", {{"a", "6378137"}, {"ellps", "<absent>"}}},
        {"+init=testinit:903", {{"k_0", "0.9996"}, {"ellps", "WGS84"}}},
    };
    for (const auto& c : cases) {
        qo_token_list list;
        qo_proj4_tokenize_str(&list, c.text);
        qo_errext err;
        ASSERT_EQ(qo_proj4_init(&list, &err), 1) << c.text;
        for (const auto& [key, v] : c.want)
            EXPECT_EQ(value_of(list, key), v) << c.text << " " << key;
    }
    qo_errext err;
    // The string holds nothing but the init token, so the type 0x1, a geographic system, follows
    // from the section alone.
    Obj gcs(qo_proj4_str_to_object(0, "+init=testinit:4326", nullptr, &err));
    ASSERT_TRUE(gcs) << err.message;
    EXPECT_EQ(qo_object_type(gcs.get()), 0x1);
}

TEST(Proj4Init, CodesOnlyFromEpsgInitTokens)
{
    // Zero means that there is no code to take. The authority matches in any letter case and the
    // token may stand anywhere in the string. Another file's name gives 0 even with a number after
    // it, because its sections need not be EPSG codes. 99999999999 does not fit an int and must
    // give 0, not a wrapped number.
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"+init=epsg:4326 +no_defs", 4326}, {"+init=EPSG:27700", 27700}, {"+proj=tmerc +init=epsg:2056", 2056},
        {"+init=nad83:3001", 0},            {"+init=epsg:abc", 0},       {"+init=epsg:", 0},
        {"+init=epsg:0", 0},                {"+init=epsg:99999999999", 0}, {"+init=epsg", 0},
        {"+proj=longlat", 0},               {"", 0},                     {nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qo_proj4_init_code(c.text), c.code) << (c.text ? c.text : "null");
}

// Init names come from stored definitions: only a bare name, in PROJ_LIB or the data home's
// "proj4" folder, and only a regular file, read up to a bound.
class Proj4InitPlaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's directories.
        root_ = fs::temp_directory_path() / ("proj4_init_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "lib");
        fs::create_directories(root_ / "home" / "proj4");
        fs::create_directories(root_ / "cwd");
        fs::create_directories(root_ / "lib" / "dir");
        // These two .txt files are asked for without the suffix, to show that the search tries the
        // name with .txt as well.
        write(root_ / "lib" / "suffixed.txt", "<1> proj=longlat ellps=GRS80 no_defs <>\n");
        write(root_ / "home" / "proj4" / "homeinit", "<1> proj=longlat ellps=intl no_defs <>\n");
        write(root_ / "home" / "proj4" / "other.txt", "<1> proj=longlat ellps=bessel no_defs <>\n");
        write(root_ / "cwd" / "localinit", "<1> proj=longlat ellps=WGS84 no_defs <>\n");
        // Opening a pipe for reading normally blocks until a writer appears, so a search that
        // simply opened it would hang the test.
        ASSERT_EQ(::mkfifo((root_ / "lib" / "pipe").c_str(), 0600), 0);
        // A name without path parts that leads to a device without an end: the type that counts is
        // that of the link's target.
        fs::create_symlink("/dev/zero", root_ / "lib" / "zero");
        // The section lies beyond the bytes a search reads.
        std::ofstream big(root_ / "lib" / "big");
        // 1023 characters and a newline make 1024 bytes, so the section starts after 4200 * 1024 =
        // 4,300,800 bytes. If the search bound is ever raised beyond that, this file has to grow
        // too.
        const std::string line(1023, '#');
        for (int i = 0; i < 4200; ++i)
            big << line << '\n';
        big << "<1> proj=longlat ellps=WGS84 no_defs <>\n";
    }
    void TearDown() override
    {
        // A test may have pointed the data home into the tree that is removed next. The error_code
        // overload keeps a failed removal from throwing.
        qo_datahome_setdir(nullptr);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static void write(const fs::path& p, const char* text) { std::ofstream(p) << text; }

    // The code reported reading the string as a geographic system (0: read).
    static int report(const std::string& text)
    {
        qo_errext err;
        // Cleared first, so that the code returned for a missing object comes from this reading.
        qo_err_clear(&err);
        Obj obj(qo_proj4_str_to_object(0x1, text.c_str(), nullptr, &err));
        return obj ? 0 : err.code;
    }

    fs::path root_;
};

TEST_F(Proj4InitPlaces, BareNamesInTheirDirectoriesOnly)
{
    ProjLib lib((root_ / "lib").string());
    EXPECT_EQ(report("+init=suffixed:1"), 0);
    // Refused names give the same 720 as a file that does not exist. Several of them would lead to
    // something real if they were followed: the first resolves to the file that was just read, and
    // the last three exist in the directory but are not regular files.
    for (const char* name : {"../lib/suffixed", "/etc/passwd", ".hidden", "lib\\suffixed", "pipe", "zero", "dir"})
        EXPECT_EQ(report(std::string("+init=") + name + ":1"), 720) << name;
    qo_token_list list;
    qo_proj4_tokenize_str(&list, "+init=big:1");
    qo_errext err;
    qo_err_clear(&err);
    // The file itself is found and opened, so the report is 705 for the section and not 720 for
    // the file.
    EXPECT_EQ(qo_proj4_init(&list, &err), 1);
    EXPECT_EQ(err.code, 705);

    // Set only now, because the ProjLib constructor cleared it. PROJ_LIB still names the other
    // directory, so both places are searched from here on.
    qo_datahome_setdir((root_ / "home").c_str());
    EXPECT_EQ(report("+init=homeinit:1"), 0);
    EXPECT_EQ(report("+init=other:1"), 0);
    EXPECT_EQ(report("+init=../proj4/homeinit:1"), 720);

    // Not the current directory.
    const fs::path cwd = fs::current_path();
    // The current directory belongs to the whole process. The result is kept in a variable and
    // checked only after the directory has been restored.
    fs::current_path(root_ / "cwd");
    const int local = report("+init=localinit:1");
    fs::current_path(cwd);
    EXPECT_EQ(local, 720);
    // The function that opens the file applies the rules itself: it refuses an empty directory,
    // and also a name with path parts that would resolve to an existing file.
    EXPECT_EQ(qo_proj4_init_fp_open_dir("", "suffixed"), nullptr);
    EXPECT_EQ(qo_proj4_init_fp_open_dir((root_ / "lib").c_str(), "../lib/suffixed"), nullptr);
}

// ---- The factory ------------------------------------------------------------------------------

class Proj4Factory : public wkt2_test::BuiltinDatabase {};

TEST_F(Proj4Factory, EpsgInitCodesComeFromTheDatabase)
{
    qo_errext err;
    Obj wgs84(qo_factory_object_from_string_errext("+init=epsg:4326 +no_defs", &err));
    ASSERT_TRUE(wgs84) << err.message;
    // The code shows that the object was taken from the database.
    EXPECT_EQ(qo_object_code(wgs84.get()), 4326);

    // Section 3001 of PROJ's file nad83 is New Mexico East, not EPSG's 3001.
    ProjLib lib("/usr/share/proj");
    Obj nm(qo_factory_object_from_string_errext("+init=nad83:3001", &err));
    ASSERT_TRUE(nm) << err.message;
    // This reading needs PROJ's own data files in the directory named above. A code of 3001 would
    // mean that the section number had been mistaken for an EPSG code.
    EXPECT_NE(qo_object_code(nm.get()), 3001);
    qo_parameter** parms = qo_projcs_parameters_ptr(static_cast<qo_projcs*>(nm.get()));
    ASSERT_TRUE(parms);
    // Slot 2 is the central meridian, 104 degrees 20 minutes west, and slot 5 the scale factor, 1
    // - 1/11000. The parameters still belong to the system, so they are not deleted here.
    EXPECT_NEAR(qo_parameter_value(parms[2]), -104.0 - 20.0 / 60, 1e-12);
    EXPECT_NEAR(qo_parameter_value(parms[5]), 0.9999090909090909, 1e-15);

    // A string whose object is of another type than the one asked gives none.
    EXPECT_FALSE(Obj(qo_factory_object_from_string_by_type_errext(0x8, "+proj=longlat +ellps=WGS84", &err)));
    // The type is a set of bits. 0x60 does not contain 0x1, the type of a longlat string, while
    // 0x3 below does.
    EXPECT_FALSE(Obj(qo_formatter_str_to_object(0x60, "+proj=longlat +ellps=WGS84", nullptr, &err)));
    EXPECT_TRUE(Obj(qo_formatter_str_to_object(0x3, "+proj=longlat +ellps=WGS84", nullptr, &err)));
}

}  // namespace
