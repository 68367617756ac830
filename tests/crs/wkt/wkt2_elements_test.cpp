// WKT2 element readers and writers: the tokenizer's keyword pair and the child lookup,
// the writers' flags and length convention, units, ellipsoid, prime meridian, datums,
// identifiers and extents, axes, methods and parameters, with their report codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "crs/core/qo_axis.h"
#include "crs/core/qo_datum.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unit.h"
#include "crs/wkt/qo_wkt2.h"

namespace {

// A std::unique_ptr<void> has no usable default deleter, because void is an incomplete type, so
// this one passes the raw pointer to qo_object_del. One handle type can then hold units, datums,
// methods and metadata alike. The smart pointer skips the call when it holds null, so a reader
// that fails may be wrapped directly.
struct Del {
    void operator()(void* p) const { qo_object_del(p); }
};
using Obj = std::unique_ptr<void, Del>;

// An axis read from text refers to a unit it does not own: both go together.
struct AxisDel {
    void operator()(void* p) const
    {
        // The unit must be fetched and released first, because its pointer can only be reached
        // through the axis. With the two calls swapped, qo_axis_unit would read a deleted axis. An
        // axis read without a unit passes null here.
        qo_unit_del(qo_axis_unit(static_cast<qo_axis*>(p)));
        qo_object_del(p);
    }
};
using Axis = std::unique_ptr<void, AxisDel>;

using Reader = void* (*)(const char*, const char*, qo_errext*);
using Writer = int (*)(const void*, const char*, int, int, char*);

// Runs a writer that must succeed and returns its text. Flags default to 0, which leaves
// identifiers out. The check on the return code is not fatal, so a failing writer still lets the
// caller's comparison run and show what was in the buffer.
std::string written(Writer w, const void* obj, int flags = 0, const char* auth = nullptr)
{
    char buf[QO_TOKEN_TEXT_SIZE];
    EXPECT_EQ(w(obj, auth, flags, sizeof buf, buf), 0);
    return buf;
}

// Flattens the token list into one string, so that a single comparison covers texts, depths and
// count. Depth 0 is the element's own keyword and depth 1 its direct children: AREA["w"] becomes
// "AREA(0) w(1) ", trailing space included.
std::string tokens_of(const char* text, const char* keyword, const char* alt)
{
    qo_wkt_tokens rec;
    // The return code is dropped here; the failing lookup is checked separately on its own record.
    qo_wkt2_str_to_tokens(&rec, text, keyword, alt);
    std::string out;
    for (int i = 0; i < rec.count; ++i)
        out += std::string(rec.tokens[i].text) + "(" + std::to_string(rec.tokens[i].depth) + ") ";
    return out;
}

// Every report that reaches the message callback while it lives.
class Reports {
public:
    // The old callback has to be saved before the new one is set, or the destructor would have
    // nothing to restore. The callback receives this object's address, so a Reports must stay
    // where it was built: a copy would not receive the reports, and its destructor would restore
    // the old callback too early.
    Reports()
    {
        qo_msg_getrtn(&old_user_, &old_levels_, &old_categories_, &old_rtn_);
        qo_msg_setrtn(this, QO_ERR_LEVEL_INFO | QO_ERR_LEVEL_WARNING | QO_ERR_LEVEL_ERROR, 127, record);
    }
    ~Reports() { qo_msg_setrtn(old_user_, old_levels_, old_categories_, old_rtn_); }
    std::vector<std::pair<int, std::string>> seen;

private:
    // Static because the library takes a plain function pointer; the object comes back through the
    // user argument. Code and message are copied into the vector, so they stay readable after the
    // record is cleared or reused.
    static int record(void* user, qo_errext* r)
    {
        static_cast<Reports*>(user)->seen.emplace_back(r->code, r->message);
        return 0;
    }
    // The callback settings found at construction, put back unchanged by the destructor.
    // Collectors must therefore end in the reverse order of their creation, which block scope
    // gives.
    void* old_user_ = nullptr;
    int old_levels_ = 0, old_categories_ = 0;
    qo_msg_rtn old_rtn_ = nullptr;
};

// A reader that must fail: the code (and the message, when given) it leaves in the record.
struct Refusal {
    Reader reader;
    const char* text;
    int code;
    // Null means that the message is not compared; the code is compared in either case.
    const char* message;
};

// Reads each text with a freshly cleared record, so a code left by one case cannot satisfy the
// next. The result goes into an Obj, so an object returned against expectation is still released.
// The text is attached to each check because the cases share the same source lines.
void expect_refusals(std::initializer_list<Refusal> cases)
{
    for (const auto& c : cases) {
        qo_errext err;
        qo_err_clear(&err);
        EXPECT_FALSE(Obj(c.reader(c.text, nullptr, &err))) << c.text;
        EXPECT_EQ(err.code, c.code) << c.text;
        if (c.message) {
            EXPECT_STREQ(err.message, c.message) << c.text;
        }
    }
}

TEST(Wkt2Tokens, KeywordPairAndTextAfterTheElement)
{
    // The second form is searched only where the first does not occur; a hit inside a
    // longer word starts the element there.
    EXPECT_EQ(tokens_of("LENGTHUNIT[\"metre\",1.0]", "parametricunit", "unit"), "UNIT(0) metre(1) 1.0(1) ");
    // The preferred keyword wins even when the alternative stands earlier in the text: SPHEROID is
    // passed over and the list starts at ELLIPSOID. The lowercase search words match uppercase
    // text.
    EXPECT_EQ(tokens_of("SPHEROID[\"a\",1,0] ELLIPSOID[\"b\",2,0]", "ellipsoid", "spheroid"),
              "ELLIPSOID(0) b(1) 2(1) 0(1) ");
    // Round brackets serve as well as square ones, and a blank may stand before them. Text ahead
    // of the element is skipped, and the list ends with its closing bracket, so PRIMEM adds no
    // token.
    EXPECT_EQ(tokens_of("x SPHEROID (\"a\",1,0)\nPRIMEM[\"p\",0]", "ellipsoid", "spheroid"),
              "SPHEROID(0) a(1) 1(1) 0(1) ");
    // A keyword met without a bracket is passed over.
    EXPECT_EQ(tokens_of("AREA, AREA[\"w\"]", "area", nullptr), "AREA(0) w(1) ");
    qo_wkt_tokens rec;
    EXPECT_EQ(qo_wkt2_str_to_tokens(&rec, "DATUM[\"x\"]", "ellipsoid", "spheroid"), -1);
    // When neither spelling occurs, the record carries code 466 and names the first keyword of the
    // pair, not the alternative.
    EXPECT_EQ(rec.code, 466);
    EXPECT_STREQ(rec.message, "ellipsoid");

    // The same substring rule seen through a reader: UNIT is found inside LENGTHUNIT, so a length
    // unit is accepted and comes back as a parametric unit. The type follows the reader that was
    // called, not the keyword in the text.
    Obj u(qo_wkt2_paramunit_from_str("LENGTHUNIT[\"metre\",1.0]", nullptr, nullptr));
    ASSERT_TRUE(u);
    EXPECT_EQ(qo_object_type(u.get()), 0x200000);
    EXPECT_EQ(qo_paramunit_factor(static_cast<qo_unit*>(u.get())), 1.0);
}

TEST(Wkt2Tokens, MissingBracketIsAWarningThatTheReadClears)
{
    Reports reports;
    qo_errext err;
    qo_err_clear(&err);
    Obj id(qo_wkt2_authority_from_str("ID[\"EPSG\",4326", nullptr, &err));
    ASSERT_TRUE(id);
    EXPECT_EQ(qo_authority_authcode(static_cast<qo_authority*>(id.get())), 4326);
    // The warning is seen by the callback, yet the caller's record ends at level 0. Code that
    // looks at the record alone cannot tell that the bracket was missing.
    EXPECT_EQ(err.level, 0);
    ASSERT_EQ(reports.seen.size(), 1u);
    EXPECT_EQ(reports.seen[0].first, 464);
    EXPECT_EQ(reports.seen[0].second, "1");
}

TEST(Wkt2Tokens, ChildLookupStaysAtItsDepth)
{
    qo_wkt_tokens rec;
    ASSERT_EQ(qo_wkt2_str_to_tokens(&rec, "GEODCRS[\"g\",DATUM[\"d\",AREA[\"in\"]],ID[\"E\",1],AREA[\"out\"]]",
                                    "geodcrs", nullptr),
              0);
    // Index 0 is GEODCRS at depth 0, so the lookup wants depth 1. The AREA inside DATUM is at
    // index 4 with depth 2 and is passed over; the one at index 9 matches, and the next token is
    // its text, "out".
    const int found = qo_wkt2_find_token(&rec, "area", 0);
    ASSERT_GE(found, 0);
    EXPECT_STREQ(rec.tokens[found + 1].text, "out");
    // The element as the last token of the list, and only nested ones.
    ASSERT_EQ(qo_wkt2_str_to_tokens(&rec, "X[\"x\",AREA]", "x", nullptr), 0);
    // The tokens are X, x and AREA, so the match is index 2 with nothing behind it. A caller that
    // reads the token after a match must first check that there is one. The keyword is compared
    // without regard to case.
    EXPECT_EQ(qo_wkt2_find_token(&rec, "Area", 0), 2);
    // A start of -1 stands before the first token and is accepted; here it gives the same answer
    // as starting from index 0.
    EXPECT_EQ(qo_wkt2_find_token(&rec, "area", -1), 2);
    ASSERT_EQ(qo_wkt2_str_to_tokens(&rec, "X[\"x\",Y[AREA[\"a\"]]]", "x", nullptr), 0);
    // AREA is a grandchild of X, at depth 2 under Y, so a search from X for depth 1 finds nothing.
    EXPECT_EQ(qo_wkt2_find_token(&rec, "area", 0), -1);
    // From a nested element the children of its siblings are searched too.
    ASSERT_EQ(qo_wkt2_str_to_tokens(&rec, "C[\"c\",P[\"p\",BBOX[1,2,3,4]],V[\"v\",AREA[\"a\"]]]", "c", nullptr), 0);
    // The indexes are C 0, P 2, BBOX 4, V 9 and AREA 11. Starting at P, which has depth 1, the
    // search wants depth 2 and takes AREA although it belongs to V. A caller must not conclude
    // from a match that the element is a child of the start token.
    EXPECT_EQ(qo_wkt2_find_token(&rec, "area", 2), 11);
    // The match lies before the start index, so the search is not limited to later tokens. From
    // BBOX itself, at depth 2, it would need depth 3, where there are only numbers.
    EXPECT_EQ(qo_wkt2_find_token(&rec, "bbox", 9), 4);
    EXPECT_EQ(qo_wkt2_find_token(&rec, "bbox", 4), -1);
}

TEST(Wkt2Writers, IdentifierFlagsAndLengthConvention)
{
    Obj d(qo_wkt2_datum_from_str("DATUM[\"My datum\",ELLIPSOID[\"My ellipsoid\",6378137,298.257223563,"
                                 "ID[\"EPSG\",7030]],ID[\"EPSG\",6326]]",
                                 nullptr, nullptr));
    ASSERT_TRUE(d);
    // The ellipsoid text without its closing bracket, so that each case can end it with or without
    // an ID. The input has no unit; the writer adds metres.
    const std::string ell = "ELLIPSOID[\"My ellipsoid\",6378137.0,298.257223563,LENGTHUNIT[\"Meter\",1.0]";
    // The two low flags do not add up. 0 writes no identifiers, 1 writes the outermost object's
    // alone, 2 writes the nested ones as well, and 3 writes none again.
    const struct {
        int flags;
        std::string text;
    } cases[] = {
        {0x0, "DATUM[\"My datum\"," + ell + "]]"},
        {0x1, "DATUM[\"My datum\"," + ell + "],ID[\"EPSG\",6326]]"},
        {0x2, "DATUM[\"My datum\"," + ell + ",ID[\"EPSG\",7030]],ID[\"EPSG\",6326]]"},
        {0x3, "DATUM[\"My datum\"," + ell + "]]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(written(qo_wkt2_datum_to_str, d.get(), c.flags), c.text) << c.flags;

    char buf[512];
    const int len = static_cast<int>(cases[1].text.size());
    // A buffer of exactly the text's length has no room for the terminating zero. The writer then
    // returns the length needed, without that zero, and leaves an empty string rather than a cut
    // one. One more byte makes the same call return 0.
    EXPECT_EQ(qo_wkt2_datum_to_str(d.get(), nullptr, 1, len, buf), len);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(qo_wkt2_datum_to_str(d.get(), nullptr, 1, len + 1, buf), 0);
    EXPECT_EQ(buf, cases[1].text);
    // A null buffer with size 0 is an error, -1, and not a way to ask for the length needed.
    EXPECT_EQ(qo_wkt2_datum_to_str(d.get(), nullptr, 0, 0, nullptr), -1);
    // An object of another type writes nothing.
    EXPECT_EQ(qo_wkt2_primem_to_str(d.get(), nullptr, 0, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "");
}

TEST(Wkt2Writers, HiddenObjectsAndQuotedNames)
{
    Obj unity(qo_paramunit_new("Unity", 1.0));
    qo_object_hidden_set(unity.get(), 1);
    // Filled beforehand so that the check below can tell a buffer the writer emptied from one it
    // left untouched.
    char buf[512] = "x";
    EXPECT_EQ(qo_wkt2_paramunit_to_str(unity.get(), nullptr, 0, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(written(qo_wkt2_paramunit_to_str, unity.get(), 0x4000), "PARAMETRICUNIT[\"Unity\",1.0,AUTOGENERATED[]]");
    Obj scale(qo_scaleunit_new("Unity", 1.0));
    qo_object_hidden_set(scale.get(), 1);
    EXPECT_EQ(written(qo_wkt2_unit_to_str, scale.get(), 0x4000), "SCALEUNIT[\"Unity\",1.0,AUTOGENERATED[]]");

    // Names holding a quote, a comma or brackets read back unchanged.
    for (const char* name : {"a\"b", "\"", "x,y[z]", "(a)"}) {
        // These names contain the characters the tokenizer splits on. The text must keep them
        // inside quotes, with an inner quote doubled, or the name would end early and the rest
        // would be read as further tokens.
        Obj s(qo_spheroid_new(name, 6378137.0, 0.0));
        const std::string text = written(qo_wkt2_spheroid_to_str, s.get());
        Obj back(qo_wkt2_spheroid_from_str(text.c_str(), nullptr, nullptr));
        ASSERT_TRUE(back) << text;
        EXPECT_STREQ(qo_header_get_name(back.get()), name) << text;
        // The WKT1 writer quotes alike.
        char wkt1[512];
        ASSERT_EQ(qo_wkt_spheroid_to_str(s.get(), nullptr, 0, sizeof wkt1, wkt1), 0);
        Obj back1(qo_wkt_spheroid_from_str(wkt1, nullptr, nullptr));
        ASSERT_TRUE(back1) << wkt1;
        EXPECT_STREQ(qo_header_get_name(back1.get()), name) << wkt1;
    }
    // A name of quotes only fills the head without running past it.
    const std::string quotes(79, '"');
    Obj q(qo_primem_new(quotes.c_str(), 1.0));
    const std::string text = written(qo_wkt2_primem_to_str, q.get());
    // Each of the 79 quotes is written twice, which gives 2 * 79 = 158 characters on top of the
    // same text with an empty name.
    EXPECT_EQ(text.size(), std::string("PRIMEM[\"\",1.0,ANGLEUNIT[\"Degree\",0.0174532925199433]]").size() + 158);
    Obj qback(qo_wkt2_primem_from_str(text.c_str(), nullptr, nullptr));
    ASSERT_TRUE(qback);
    EXPECT_EQ(qo_header_get_name(qback.get()), quotes);
}

TEST(Wkt2Units, FactorsKindsAndTexts)
{
    // A unit name that the library knows brings its full-precision factor, so the 15 digits in the
    // text come back as 0.017453292519943295. The unknown name below keeps the number as written.
    // The exact comparisons are what tells the two apart.
    Obj deg(qo_wkt2_angunit_from_str("ANGLEUNIT[\"degree\",0.0174532925199433]", nullptr, nullptr));
    ASSERT_TRUE(deg);
    EXPECT_EQ(qo_angunit_factor(static_cast<qo_unit*>(deg.get())), 0.017453292519943295);
    Obj other(qo_wkt2_angunit_from_str("ANGLEUNIT[\"not a table unit\",0.0174532925199433]", nullptr, nullptr));
    ASSERT_TRUE(other);
    EXPECT_EQ(qo_angunit_factor(static_cast<qo_unit*>(other.get())), 0.0174532925199433);

    const struct {
        Reader reader;
        int type;
    } kinds[] = {
        {qo_wkt2_linunit_from_str, 0x100},
        {qo_wkt2_angunit_from_str, 0x200},
        {qo_wkt2_unit_from_str, 0x8600300},
        {qo_wkt2_timeunit_from_str, 0x8000000},
        {qo_wkt2_scaleunit_from_str, 0x400000},
    };
    // Every reader in the table accepts plain UNIT, and the object's type comes from the reader:
    // the name "Meter" does not stop the angular reader from making an angular unit.
    for (const auto& k : kinds) {
        Obj u(k.reader("UNIT[\"Meter\",1]", nullptr, nullptr));
        ASSERT_TRUE(u) << k.type;
        // The generic type is the union of the bits of the single kinds: 0x100, 0x200, 0x200000,
        // 0x400000 and 0x8000000 combine to 0x8600300.
        EXPECT_EQ(qo_object_type(u.get()), k.type);
        EXPECT_EQ(qo_unit_factor(static_cast<qo_unit*>(u.get())), 1.0);
    }
    Obj m(qo_wkt2_linunit_from_str("LENGTHUNIT[\"metre\",1.0,ID[\"EPSG\",9001]]", nullptr, nullptr));
    ASSERT_TRUE(m);
    // Read as LENGTHUNIT but written as UNIT: a linear unit written on its own loses the specific
    // keyword, while inside an ellipsoid it appears as LENGTHUNIT. The identifier is kept in the
    // object and shows when flag 1 asks for it.
    EXPECT_EQ(written(qo_wkt2_linunit_to_str, m.get()), "UNIT[\"metre\",1.0]");
    EXPECT_EQ(written(qo_wkt2_linunit_to_str, m.get(), 1), "UNIT[\"metre\",1.0,ID[\"EPSG\",9001]]");
    Obj meter(qo_linunit_new("Meter", 1.0));
    const std::string text = written(qo_wkt2_linunit_to_str, meter.get());
    EXPECT_EQ(text, "UNIT[\"Meter\",1.0]");
    Obj back(qo_wkt2_linunit_from_str(text.c_str(), nullptr, nullptr));
    EXPECT_TRUE(qo_object_eq(meter.get(), back.get()));
    // The generic writer gives a unit of one kind under its kind's keyword.
    EXPECT_EQ(written(qo_wkt2_unit_to_str, deg.get()), "ANGLEUNIT[\"degree\",0.0174532925199433]");
    Obj generic(qo_wkt2_unit_from_str("UNIT[\"Meter\",1]", nullptr, nullptr));
    EXPECT_EQ(written(qo_wkt2_unit_to_str, generic.get()), "UNIT[\"Meter\",1.0]");
    // A generic unit has no kind of its own, so the writer decides the keyword. The angular writer
    // gives ANGLEUNIT even for "Meter".
    EXPECT_EQ(written(qo_wkt2_angunit_to_str, generic.get()), "ANGLEUNIT[\"Meter\",1.0]");
}

TEST(Wkt2Units, Refusals)
{
    // A missing value is 459, one that is not a number 475, and a factor of zero or below 422. An
    // identifier may occur once: the second ID is refused with 403 although it equals the first. A
    // name that is itself followed by a bracket is refused too.
    expect_refusals({
        {qo_wkt2_paramunit_from_str, "PARAMETRICUNIT[\"p\"]", 459, "Insufficient tokens in WKT string"},
        {qo_wkt2_paramunit_from_str, "PARAMETRICUNIT[\"p\",0]", 422, "Unit factor in WKT string is <= 0: p: 0.000000"},
        {qo_wkt2_timeunit_from_str, "TIMEUNIT[\"s\",abc]", 475, "abc"},
        {qo_wkt2_timeunit_from_str, "TIMEUNIT[\"s\",abc,ID[\"EPSG\",1]]", 475, "abc"},
        {qo_wkt2_angunit_from_str, "ANGLEUNIT[\"deg\",-1,ID[\"EPSG\",9102]]", 422, nullptr},
        {qo_wkt2_angunit_from_str, "ANGLEUNIT[\"deg\",abc]", 475, "Invalid numeric string: deg: abc"},
        {qo_wkt2_linunit_from_str, "LENGTHUNIT[\"metre\",1.0,ID[\"EPSG\",9001],ID[\"EPSG\",9001]]", 403, "metre"},
        {qo_wkt2_unit_from_str, "UNIT[Degree[1]]", 455, "Degree"},
        {qo_wkt2_scaleunit_from_str, "SCALEUNIT[\"x\",1,ID[\"EPSG\"]]", 459, nullptr},
    });
    // The token reader given another kind's keyword.
    qo_wkt_tokens rec;
    // The list is built successfully for one keyword and then handed to the reader of another. The
    // reader checks the token at the start index itself and reports the keyword it wanted, in both
    // message and name.
    ASSERT_EQ(qo_wkt2_str_to_tokens(&rec, "SCALEUNIT[\"x\",1]", "scaleunit", nullptr), 0);
    qo_errext err;
    EXPECT_FALSE(Obj(qo_wkt2_paramunit_from_tokens(&rec, nullptr, 0, nullptr, &err)));
    EXPECT_EQ(err.code, 466);
    EXPECT_STREQ(err.message, "parametricunit");
    EXPECT_STREQ(err.name, "parametricunit");
    // The ID after a bad angular factor is not read: the broken ID reports nothing.
    Reports reports;
    qo_err_clear(&err);
    EXPECT_FALSE(Obj(qo_wkt2_angunit_from_str("ANGLEUNIT[\"deg\",-1,ID[\"EPSG\"]]", nullptr, &err)));
    ASSERT_EQ(reports.seen.size(), 1u);
    EXPECT_EQ(reports.seen[0].first, 422);
    // Without an error record the time unit goes on to its ID and reports it too.
    reports.seen.clear();
    EXPECT_FALSE(Obj(qo_wkt2_timeunit_from_str("TIMEUNIT[\"s\",abc,ID[\"EPSG\"]]", nullptr, nullptr)));
    // Two reports come from one call, the bad factor first and then the incomplete ID. Passing no
    // record therefore changes how far this reader goes, not just what the caller learns.
    ASSERT_EQ(reports.seen.size(), 2u);
    EXPECT_EQ(reports.seen[1].first, 459);
}

TEST(Wkt2Geodetic, Ellipsoids)
{
    Obj s(qo_wkt2_spheroid_from_str("ELLIPSOID[\"s\",6378137,298.257223563,LENGTHUNIT[\"metre\",1]]", nullptr, nullptr));
    ASSERT_TRUE(s);
    const qo_spheroid* sph = static_cast<const qo_spheroid*>(s.get());
    EXPECT_EQ(qo_spheroid_axis(sph), 6378137.0);
    // The text holds the inverse flattening, the object the flattening itself, hence the
    // reciprocal; the writer turns it back into 298.257223563.
    EXPECT_DOUBLE_EQ(qo_spheroid_flattening(sph), 1 / 298.257223563);
    EXPECT_EQ(written(qo_wkt2_spheroid_to_str, s.get()),
              "ELLIPSOID[\"s\",6378137.0,298.257223563,LENGTHUNIT[\"Meter\",1.0]]");
    // Inverse 0 is the notation for a sphere, where the reciprocal does not exist. A huge inverse
    // such as 1e12 is taken as a sphere as well: the flattening is exactly 0, not 1e-12, and the
    // text comes back with 0.0.
    for (const char* sphere : {"SPHEROID[\"s\",6378137,0]", "SPHEROID[\"s\",6378137,1e12]"}) {
        Obj o(qo_wkt2_spheroid_from_str(sphere, nullptr, nullptr));
        ASSERT_TRUE(o) << sphere;
        EXPECT_EQ(qo_spheroid_flattening(static_cast<qo_spheroid*>(o.get())), 0.0);
        EXPECT_EQ(written(qo_wkt2_spheroid_to_str, o.get()),
                  "ELLIPSOID[\"s\",6378137.0,0.0,LENGTHUNIT[\"Meter\",1.0]]");
    }
    // The axis is converted from the unit given into metres.
    Obj km(qo_wkt2_spheroid_from_str("ELLIPSOID[\"s\",6378.137,298.3,LENGTHUNIT[\"km\",1000]]", nullptr, nullptr));
    ASSERT_TRUE(km);
    // 6378.137 * 1000 gives 6378137 metres. The object holds the converted axis, so anything that
    // uses it can count on metres whatever unit the text gave.
    EXPECT_DOUBLE_EQ(qo_spheroid_axis(static_cast<qo_spheroid*>(km.get())), 6378137.0);
    // An inverse flattening must be 0 or at least 1, so 0.5 fails. In the case with both x and 0.5
    // the axis is reported, so the axis error takes precedence. Two units give 416 and two
    // identifiers 403, both with the ellipsoid's name as the message; an error inside the unit
    // comes through with its own code.
    expect_refusals({
        {qo_wkt2_spheroid_from_str, "ELLIPSOID[\"s\",6378137,0.5]", 421, "Flattening inverse in WKT string is not 0 and is < 1: s: 0.500000"},
        {qo_wkt2_spheroid_from_str, "ELLIPSOID[\"s\",-1,300]", 420, nullptr},
        {qo_wkt2_spheroid_from_str, "ELLIPSOID[\"s\",6378137]", 459, nullptr},
        {qo_wkt2_spheroid_from_str, "ELLIPSOID[\"s\",x,0.5,ID[\"EPSG\",7030]]", 475, "x"},
        {qo_wkt2_spheroid_from_str, "ELLIPSOID[\"s\",6378137,298,UNIT[\"m\",1],UNIT[\"m\",1]]", 416, "s"},
        {qo_wkt2_spheroid_from_str, "ELLIPSOID[\"s\",6378137,298,LENGTHUNIT[\"m\",0]]", 422, nullptr},
        {qo_wkt2_spheroid_from_str, "ELLIPSOID[\"s\",6378137,298,ID[\"EPSG\",1],ID[\"EPSG\",1]]", 403, "s"},
    });
}

TEST(Wkt2Geodetic, PrimeMeridians)
{
    Obj paris(qo_wkt2_primem_from_str("PRIMEM[\"Paris\",2.5969213,ANGLEUNIT[\"grad\",0.015707963267949]]", nullptr, nullptr));
    ASSERT_TRUE(paris);
    // The longitude is kept in degrees. A grad is 0.9 degrees, so 2.5969213 becomes 2.33722917;
    // the tolerance allows for rounding in the factors. A meridian without a unit, like Ferro
    // below, is taken as degrees already.
    EXPECT_NEAR(qo_primem_longitude(static_cast<qo_primem*>(paris.get())), 2.33722917, 1e-14);
    Obj deg(qo_wkt2_primem_from_str("PRIMEMERIDIAN[\"Ferro\",-17.6666666666667]", nullptr, nullptr));
    ASSERT_TRUE(deg);
    EXPECT_EQ(qo_primem_longitude(static_cast<qo_primem*>(deg.get())), -17.6666666666667);
    // 200 grads, about 180 degrees, is refused with 419. In the third case the longitude is
    // missing, so the token after the name is ANGLEUNIT and fails as a number instead of being
    // taken as the unit.
    expect_refusals({
        {qo_wkt2_primem_from_str, "PRIMEM[\"x\",200,ANGLEUNIT[\"grad\",0.015707963267949]]", 419, nullptr},
        {qo_wkt2_primem_from_str, "PRIMEM[\"x\",1,ANGLEUNIT[\"d\",1],UNIT[\"d\",1]]", 416, "x"},
        {qo_wkt2_primem_from_str, "PRIMEM[\"x\",ANGLEUNIT[\"d\",1]]", 475, "ANGLEUNIT"},
        {qo_wkt2_primem_from_str, "PRIMEM[x[1]]", 449, "x"},
    });
    // The writer leaves the meridian out when both conditions hold: the name is Greenwich in any
    // case of letters, and the longitude is 0. Greenwich at 0.5 and another name at 0 are written
    // in full, since dropping them would lose information.
    const struct {
        const char* name;
        double lon;
        const char* text;
    } writes[] = {
        {"Greenwich", 0.0, ""},
        {"GREENWICH", 0.0, ""},
        {"Greenwich", 0.5, "PRIMEM[\"Greenwich\",0.5,ANGLEUNIT[\"Degree\",0.0174532925199433]]"},
        {"Ferro", 0.0, "PRIMEM[\"Ferro\",0.0,ANGLEUNIT[\"Degree\",0.0174532925199433]]"},
    };
    for (const auto& w : writes) {
        Obj pm(qo_primem_new(w.name, w.lon));
        EXPECT_EQ(written(qo_wkt2_primem_to_str, pm.get()), w.text) << w.name;
    }
}

TEST(Wkt2Geodetic, Datums)
{
    // A geodetic datum needs exactly one ellipsoid. None gives 442, and an unrelated child such as
    // ANCHOR does not count as one; two give 415. A fault inside the ellipsoid keeps the
    // ellipsoid's code, so a caller sees the actual cause.
    expect_refusals({
        {qo_wkt2_datum_from_str, "DATUM[\"D\"]", 442, "D"},
        {qo_wkt2_datum_from_str, "DATUM[\"D\",ANCHOR[\"x\"]]", 442, "D"},
        {qo_wkt2_datum_from_str,
         "DATUM[\"D\",ELLIPSOID[\"a\",6378137,298],ELLIPSOID[\"b\",6378137,298]]", 415, "D"},
        {qo_wkt2_datum_from_str, "DATUM[\"D\",ELLIPSOID[\"a\",6378137,0.5]]", 421, nullptr},
        {qo_wkt2_vdatum_from_str, "VDATUM[\"v\",ID[\"x\",1],ID[\"x\",2]]", 403, "v"},
    });
    Obj geodetic(qo_wkt2_datum_from_str("GEODETICDATUM[\"D\",ELLIPSOID[\"a\",6378137,298]]", nullptr, nullptr));
    ASSERT_TRUE(geodetic);
    EXPECT_EQ(written(qo_wkt2_hvdatum_to_str, geodetic.get()),
              "DATUM[\"D\",ELLIPSOID[\"a\",6378137.0,298.0,LENGTHUNIT[\"Meter\",1.0]]]");
    // Through the union both spellings of the vertical datum give one.
    for (const char* text : {"VDATUM[\"x\"]", "VERTICALDATUM[\"x\",ID[\"EPSG\",5100]]"}) {
        Obj v(qo_wkt2_hvdatum_from_str(text, nullptr, nullptr));
        ASSERT_TRUE(v) << text;
        // The union reader returns an object of the concrete type it found, here 0x40, and both
        // spellings are written back as VDATUM.
        EXPECT_EQ(qo_object_type(v.get()), 0x40);
        EXPECT_EQ(written(qo_wkt2_hvdatum_to_str, v.get()), "VDATUM[\"x\"]");
    }
    // The union's token reader leaves other keywords and the record alone.
    qo_wkt_tokens rec;
    ASSERT_EQ(qo_wkt2_str_to_tokens(&rec, "ELLIPSOID[\"a\",1,0]", "ellipsoid", nullptr), 0);
    qo_errext err;
    qo_err_clear(&err);
    // Values no reader would leave by chance, here and in next. They show that the union reader
    // returned null without touching either, so its null alone does not mean that an error was
    // reported.
    err.code = 77;
    int next = -5;
    EXPECT_FALSE(Obj(qo_wkt2_hvdatum_from_tokens(&rec, nullptr, 0, &next, &err)));
    EXPECT_EQ(err.code, 77);
    EXPECT_EQ(next, -5);
}

TEST(Wkt2Geodetic, Wkt1ElementsLeaveUnitsToWkt2)
{
    const char* pm = "PRIMEM[\"Paris\",2.5969213,ANGLEUNIT[\"grad\",0.015707963267949]]";
    const char* ell = "ELLIPSOID[\"s\",20922931.8,300.8017255,LENGTHUNIT[\"Indian foot\",0.304799510248147]]";
    // The WKT1 readers refuse a unit inside these elements with 461 instead of skipping it.
    // Skipped, 2.5969213 grads would pass for degrees and an axis in feet for metres. In the datum
    // case the unit sits one level down, in the ellipsoid, and is still refused.
    const struct {
        Reader wkt1;
        const char* text;
    } cases[] = {
        {qo_wkt_primem_from_str, pm},
        {qo_wkt_spheroid_from_str, ell},
        {qo_wkt_datum_from_str, "DATUM[\"D\",ELLIPSOID[\"s\",20922931.8,300.8,LENGTHUNIT[\"ft\",0.3048]]]"},
    };
    for (const auto& c : cases) {
        qo_errext err;
        qo_err_clear(&err);
        EXPECT_FALSE(Obj(c.wkt1(c.text, nullptr, &err))) << c.text;
        EXPECT_EQ(err.code, 461) << c.text;
    }
}

TEST(Wkt2Identity, IdentifiersAreasBoxesAndAccuracy)
{
    // The code may be a bare number or a quoted string, and the older AUTHORITY keyword is
    // accepted. Both forms are written back as ID with an unquoted number.
    for (const char* text : {"ID[\"EPSG\",4326]", "AUTHORITY[\"EPSG\",\"4326\"]"}) {
        Obj id(qo_wkt2_authority_from_str(text, nullptr, nullptr));
        ASSERT_TRUE(id) << text;
        EXPECT_STREQ(qo_header_get_name(id.get()), "EPSG");
        EXPECT_EQ(qo_authority_authcode(static_cast<qo_authority*>(id.get())), 4326);
        EXPECT_EQ(written(qo_wkt2_authority_to_str, id.get()), "ID[\"EPSG\",4326]");
    }
    // The version is the token that follows the code, whatever it is: URI["x"] stores the word
    // URI. It is written, quoted, when flag 0x4 is set.
    const struct {
        const char* text;
        const char* version;
        const char* with_version;
    } versions[] = {
        {"ID[\"EPSG\",4326,\"10.076\"]", "10.076", "ID[\"EPSG\",4326,\"10.076\"]"},
        {"ID[\"EPSG\",4326,URI[\"x\"]]", "URI", "ID[\"EPSG\",4326,\"URI\"]"},
        {"ID[\"EPSG\",4326,\"a\"\"b\"]", "a\"b", "ID[\"EPSG\",4326,\"a\"\"b\"]"},
    };
    for (const auto& v : versions) {
        Obj id(qo_wkt2_authority_from_str(v.text, nullptr, nullptr));
        ASSERT_TRUE(id) << v.text;
        char buf[32];
        EXPECT_STREQ(qo_authority_version(static_cast<qo_authority*>(id.get()), buf), v.version);
        EXPECT_EQ(written(qo_wkt2_authority_to_str, id.get(), 0x4), v.with_version);
        EXPECT_EQ(written(qo_wkt2_authority_to_str, id.get()), "ID[\"EPSG\",4326]");
    }
    // A code that is present but not a number gives 311, a missing one 459. A box needs all four
    // values, and a negative accuracy is refused with 352.
    expect_refusals({
        {qo_wkt2_authority_from_str, "ID[\"EPSG\",abc]", 311, nullptr},
        {qo_wkt2_authority_from_str, "ID[\"EPSG\"]", 459, nullptr},
        {qo_wkt2_bbox_from_str, "BBOX[1,2,3]", 459, nullptr},
        {qo_wkt2_accuracy_from_str, "OPERATIONACCURACY[-1]", 352, nullptr},
        {qo_wkt2_area_from_str, "AREA[]", 459, nullptr},
    });

    Obj area(qo_wkt2_area_from_str("AREA[\"World\"]", nullptr, nullptr));
    ASSERT_TRUE(area);
    // Reading an area sets the name and leaves the extent at zeros. The box writer treats such an
    // extent as absent, which is why it gives an empty text for this object.
    EXPECT_EQ(qo_metadata_gcs_extent_ptr(static_cast<qo_metadata*>(area.get()))->north, 0.0);
    EXPECT_EQ(written(qo_wkt2_area_to_str, area.get()), "AREA[\"World\"]");
    EXPECT_EQ(written(qo_wkt2_bbox_to_str, area.get()), "");

    // The text order is south, west, north, east, so -90 comes first. The struct is addressed by
    // field name, and the checks below would catch a swap of latitude and longitude.
    Obj box(qo_wkt2_bbox_from_str("BBOX[-90,-180,90,180]", nullptr, nullptr));
    ASSERT_TRUE(box);
    const qo_gcs_extent* e = qo_metadata_gcs_extent_ptr(static_cast<qo_metadata*>(box.get()));
    EXPECT_EQ(e->west, -180.0);
    EXPECT_EQ(e->south, -90.0);
    EXPECT_EQ(e->east, 180.0);
    EXPECT_EQ(e->north, 90.0);
    EXPECT_EQ(e->central_meridian, 0.0);
    EXPECT_EQ(e->angular_factor, 0.017453292519943295);
    EXPECT_EQ(written(qo_wkt2_bbox_to_str, box.get()), "BBOX[-90.0,-180.0,90.0,180.0]");
    EXPECT_EQ(written(qo_wkt2_area_to_str, box.get()), "");
    // Box values that are not numbers are read as 0 without an error. The result cannot be told
    // from an object with no box, and nothing is written for it.
    Obj zero(qo_wkt2_bbox_from_str("BBOX[a,b,c,d]", nullptr, nullptr));
    ASSERT_TRUE(zero);
    EXPECT_EQ(written(qo_wkt2_bbox_to_str, zero.get()), "");

    // An accuracy that is not a number is read as 0, unlike a negative one, which is refused. 0
    // counts as not known and is left out of the text.
    const struct {
        const char* text;
        double accuracy;
        const char* back;
    } accuracies[] = {
        {"OPERATIONACCURACY[2.5]", 2.5, "OPERATIONACCURACY[2.5]"},
        {"OPERATIONACCURACY[1]", 1.0, "OPERATIONACCURACY[1.0]"},
        {"OPERATIONACCURACY[abc]", 0.0, ""},
    };
    for (const auto& a : accuracies) {
        Obj md(qo_wkt2_accuracy_from_str(a.text, nullptr, nullptr));
        ASSERT_TRUE(md) << a.text;
        EXPECT_EQ(qo_metadata_accuracy(static_cast<qo_metadata*>(md.get())), a.accuracy);
        EXPECT_EQ(written(qo_wkt2_accuracy_to_str, md.get()), a.back);
    }
}

TEST(Wkt2Identity, MetadataIsJoinedAndWrittenAsItsElements)
{
    auto read = [](Reader r, const char* text) { return r(text, nullptr, nullptr); };
    // The parts go in as raw pointers and the test releases just the joined object, so the merge
    // has to take over what it is given. The writer's order is fixed: area, box, accuracy. Any
    // part may be null, and three nulls give null.
    Obj all(qo_wkt2_merge_metadatas(read(qo_wkt2_area_from_str, "AREA[\"France\"]"),
                                    read(qo_wkt2_bbox_from_str, "BBOX[41.31,-4.87,51.14,9.63]"),
                                    read(qo_wkt2_accuracy_from_str, "OPERATIONACCURACY[2]")));
    ASSERT_TRUE(all);
    const std::string joined = "AREA[\"France\"],BBOX[41.31,-4.87,51.14,9.63],OPERATIONACCURACY[2.0]";
    EXPECT_EQ(written(qo_wkt2_metadata_to_str, all.get()), joined);
    Obj box_only(qo_wkt2_merge_metadatas(nullptr, read(qo_wkt2_bbox_from_str, "BBOX[1,2,3,4]"), nullptr));
    EXPECT_EQ(written(qo_wkt2_metadata_to_str, box_only.get()), "BBOX[1.0,2.0,3.0,4.0]");
    Obj area_only(qo_wkt2_merge_metadatas(read(qo_wkt2_area_from_str, "AREA[\"World\"]"), nullptr, nullptr));
    EXPECT_EQ(written(qo_wkt2_metadata_to_str, area_only.get()), "AREA[\"World\"]");
    EXPECT_EQ(qo_wkt2_merge_metadatas(nullptr, nullptr, nullptr), nullptr);
    char buf[64];
    // 20 bytes are too few, so the joined writer follows the same rule as the single ones: it
    // returns the full length and leaves an empty buffer, not the first elements that would have
    // fitted.
    EXPECT_EQ(qo_wkt2_metadata_to_str(all.get(), nullptr, 0, 20, buf), static_cast<int>(joined.size()));
    EXPECT_STREQ(buf, "");
}

TEST(Wkt2Axes, ReadWriteAndUnits)
{
    Axis e(qo_wkt2_axis_from_str("AXIS[\"Easting (E)\",east,UNIT[\"Meter\",1.0]]", nullptr, nullptr));
    ASSERT_TRUE(e);
    const qo_axis* a = static_cast<const qo_axis*>(e.get());
    // One buffer serves both getters. That works because each result is compared before the next
    // call writes over it.
    char buf[80];
    // The axis name is split at the brackets: "Easting (E)" gives the name Easting and the
    // abbreviation E, and the writer joins them again.
    EXPECT_STREQ(qo_header_get_name(a), "Easting");
    EXPECT_STREQ(qo_axis_abbrev(a, buf), "E");
    EXPECT_STREQ(qo_axis_direction(a, buf), "east");
    ASSERT_TRUE(qo_axis_unit(a));
    EXPECT_EQ(qo_object_type(qo_axis_unit(a)), 0x8600300);
    EXPECT_EQ(qo_unit_factor(qo_axis_unit(a)), 1.0);
    EXPECT_EQ(written(qo_wkt2_axis_to_str, e.get()), "AXIS[\"Easting (E)\",east,UNIT[\"Meter\",1.0]]");

    // A unit under a kind's keyword is read by that kind's reader, and written back so.
    const struct {
        const char* text;
        int unit_type;
        const char* back;
    } cases[] = {
        {"AXIS[\"x\",east,LENGTHUNIT[\"metre\",1.0]]", 0x100, "AXIS[\"x\",east,UNIT[\"metre\",1.0]]"},
        {"AXIS[\"geodetic latitude (Lat)\",north,ORDER[1],ANGLEUNIT[\"degree\",0.0174532925199433]]", 0x200,
         "AXIS[\"geodetic latitude (Lat)\",north,ANGLEUNIT[\"degree\",0.0174532925199433]]"},
        {"AXIS[\"t\",future,TIMEUNIT[\"s\",1]]", 0x8000000, "AXIS[\"t\",future,TIMEUNIT[\"s\",1.0]]"},
        {"AXIS[\"(h)\",\"north east\"]", 0, "AXIS[\"(h)\",\"north east\"]"},
        {"AXIS[\"x\",\"\",UNIT[\"m\",1]]", 0x8600300, "AXIS[\"x\",\"\",UNIT[\"m\",1.0]]"},
        {"AXIS[\"x\",\"up\",ID[\"EPSG\",1]]", 0, "AXIS[\"x\",up]"},
    };
    // The text returned is a normal form, not the input. ORDER and ID are dropped, and a direction
    // loses its quotes when it is one plain word, as "up" does, but keeps them when it is empty or
    // holds a blank. An axis may have an abbreviation and no name.
    for (const auto& c : cases) {
        Axis axis(qo_wkt2_axis_from_str(c.text, nullptr, nullptr));
        ASSERT_TRUE(axis) << c.text;
        const qo_unit* u = qo_axis_unit(static_cast<qo_axis*>(axis.get()));
        // Type 0 in the table stands for an axis without a unit.
        EXPECT_EQ(qo_object_type(u), c.unit_type) << c.text;
        const std::string text = written(qo_wkt2_axis_to_str, axis.get());
        EXPECT_EQ(text, c.back);
        // Compared with the first written text and not with the input: once in normal form,
        // another read and write must change nothing.
        Axis back(qo_wkt2_axis_from_str(text.c_str(), nullptr, nullptr));
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(written(qo_wkt2_axis_to_str, back.get()), text);
    }
    // UNIT and LENGTHUNIT count as the same child, so one of each is already a duplicate, 416.
    // With a record passed in, a bad unit fails the whole axis with the unit's code.
    expect_refusals({
        {qo_wkt2_axis_from_str, "AXIS[\"x\"]", 459, nullptr},
        {qo_wkt2_axis_from_str, "AXIS[\"x\",east,UNIT[\"m\",1],LENGTHUNIT[\"m\",1]]", 416, "x"},
        {qo_wkt2_axis_from_str, "AXIS[x[y],east]", 465, "x"},
        {qo_wkt2_axis_from_str, "AXIS[\"x\",east,UNIT[\"m\",0]]", 422, nullptr},
    });
    // Without an error record a unit that fails leaves the axis without one.
    Axis no_unit(qo_wkt2_axis_from_str("AXIS[\"x\",east,UNIT[\"m\",0]]", nullptr, nullptr));
    ASSERT_TRUE(no_unit);
    EXPECT_EQ(qo_axis_unit(static_cast<qo_axis*>(no_unit.get())), nullptr);
}

TEST(Wkt2Methods, ListEntriesByName)
{
    // The method is found by its name alone. An ID and nested parameters may follow, but neither
    // changes the object or appears in the text written with flags 0.
    for (const char* text : {"METHOD[\"Mercator\"]", "PROJECTION[\"Mercator\",ID[\"EPSG\",9804]]",
                             "METHOD[\"Mercator\",PARAMETER[\"False_Easting\",1]]"}) {
        Obj p(qo_wkt2_projection_from_str(text, nullptr, nullptr));
        ASSERT_TRUE(p) << text;
        EXPECT_EQ(qo_object_type(p.get()), 0x4000);
        EXPECT_EQ(written(qo_wkt2_projection_to_str, p.get()), "METHOD[\"Mercator\"]");
    }
    // The three readers accept the same keyword but look in different lists, so an unknown name
    // gives each its own code: 309 for projections, 305 and 307 for the other two.
    expect_refusals({
        {qo_wkt2_projection_from_str, "METHOD[\"No such method\"]", 309, "No such method"},
        {qo_wkt2_method_from_str, "METHOD[\"No such method\"]", 305, "No such method"},
        {qo_wkt2_vtmethod_from_str, "METHOD[\"No such method\"]", 307, "No such method"},
        {qo_wkt2_method_from_str, "METHOD[\"Geocentric_Translation\",ID[\"E\",1],ID[\"E\",1]]", 403, nullptr},
        {qo_wkt2_method_from_str, "METHOD[]", 459, nullptr},
    });
    Obj m(qo_wkt2_method_from_str("METHOD[\"Geocentric_Translation\",ID[\"EPSG\",9603]]", nullptr, nullptr));
    ASSERT_TRUE(m);
    EXPECT_EQ(qo_object_type(m.get()), 0x1000);
    EXPECT_EQ(written(qo_wkt2_method_to_str, m.get(), 1), "METHOD[\"Geocentric_Translation\",ID[\"EPSG\",9603]]");
    // A method found through the method reader has type 0x1000, not the 0x4000 of a projection, so
    // the projection writer gives an empty text although both use the METHOD keyword.
    EXPECT_EQ(written(qo_wkt2_projection_to_str, m.get()), "");
}

TEST(Wkt2Methods, ParametersAndParameterFiles)
{
    Obj fe(qo_wkt2_parameter_from_str("PARAMETER[\"False_Easting\",500000.0,LENGTHUNIT[\"metre\",1.0]]", nullptr, nullptr));
    ASSERT_TRUE(fe);
    EXPECT_EQ(qo_parameter_value(static_cast<qo_parameter*>(fe.get())), 500000.0);
    // The unit in the text is accepted but not written back. A caller that needs it has to take it
    // from elsewhere.
    EXPECT_EQ(written(qo_wkt2_parameter_to_str, fe.get()), "PARAMETER[\"False_Easting\",500000.0]");
    Obj e3(qo_wkt2_parameter_from_str("PARAMETER[\"False_Easting\",1.5e3]", nullptr, nullptr));
    ASSERT_TRUE(e3);
    EXPECT_EQ(qo_parameter_value(static_cast<qo_parameter*>(e3.get())), 1500.0);
    Obj unknown(qo_wkt2_parameter_from_str("PARAMETER[\"no such parameter\",1]", nullptr, nullptr));
    ASSERT_TRUE(unknown);
    // An unknown parameter name is not an error, unlike an unknown method name. The object is made
    // with code -1, which callers can test.
    EXPECT_EQ(qo_object_code(unknown.get()), -1);
    expect_refusals({
        {qo_wkt2_parameter_from_str, "PARAMETER[\"False_Easting\",abc]", 475, "abc"},
        {qo_wkt2_parameter_from_str, "PARAMETER[\"False_Easting\",abc,ID[\"EPSG\",8806]]", 475, "abc"},
        {qo_wkt2_parameter_from_str, "PARAMETER[\"False_Easting\"]", 459, nullptr},
        {qo_wkt2_parameter_from_str, "PARAMETER[False_Easting[1],2]", 450, "False_Easting"},
        {qo_wkt2_paramfile_from_str, "PARAMETERFILE[\"f\",ID[\"a\",1],ID[\"a\",1]]", 403, "f"},
    });

    // Longer than a name can be, to show where it is cut. Names hold 79 characters: the 8 of
    // "Dataset_" leave room for 71 of the 100.
    const std::string long_name(100, 'g');
    // The file name is stored behind the prefix "Dataset_", which is added just when it is
    // missing, so Dataset_conus is not given a second one. The writer takes the prefix off again.
    const struct {
        std::string text;
        std::string name;
        std::string back;
    } files[] = {
        {"PARAMETERFILE[\"ntv2_0.gsb\"]", "Dataset_ntv2_0.gsb", "PARAMETERFILE[\"ntv2_0.gsb\"]"},
        {"PARAMETERFILE[\"Dataset_conus\"]", "Dataset_conus", "PARAMETERFILE[\"conus\"]"},
        {"PARAMETERFILE[\"" + long_name + "\"]", "Dataset_" + long_name.substr(0, 71),
         "PARAMETERFILE[\"" + long_name.substr(0, 71) + "\"]"},
    };
    for (const auto& f : files) {
        Obj p(qo_wkt2_paramfile_from_str(f.text.c_str(), nullptr, nullptr));
        ASSERT_TRUE(p) << f.text;
        // All file parameters share this code and have the value 0; the file is told from another
        // by the object's name alone.
        EXPECT_EQ(qo_object_code(p.get()), 100047);
        EXPECT_EQ(qo_parameter_value(static_cast<qo_parameter*>(p.get())), 0.0);
        EXPECT_EQ(qo_header_get_name(p.get()), f.name);
        EXPECT_EQ(written(qo_wkt2_paramfile_to_str, p.get()), f.back);
    }
    // A dataset parameter read as PARAMETER is written as PARAMETERFILE.
    Obj ds(qo_wkt2_parameter_from_str("PARAMETER[\"Dataset_ntv2_0.gsb\",0]", nullptr, nullptr));
    ASSERT_TRUE(ds);
    // The stored prefix decides the keyword, not the reader that was used, so both ways of naming
    // a grid file end in the same text.
    EXPECT_EQ(written(qo_wkt2_parameter_to_str, ds.get()), "PARAMETERFILE[\"ntv2_0.gsb\"]");
}

}  // namespace
