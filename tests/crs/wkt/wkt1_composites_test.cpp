// WKT1 compound and adjusted systems and vertical transformations: keyword and loose
// forms, written texts read back equal, and the duplicate and missing children reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"
#include "crs/wkt/qo_wkt.h"

namespace {

// The readers return objects the caller owns, and one deleter taking void* serves for all the
// kinds in this test. unique_ptr does not call it for a null result.
struct Del {
    void operator()(void* p) const { qo_object_del(p); }
};
using Obj = std::unique_ptr<void, Del>;

const std::string kGcs = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137,298.257223563]],"
                         "PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.0174532925199433]]";
const std::string kPcs = "PROJCS[\"utm\"," + kGcs +
                         ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000],"
                         "PARAMETER[\"False_Northing\",0],PARAMETER[\"Central_Meridian\",9],"
                         "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0],UNIT[\"Meter\",1]]";
// Only the name varies, so two results with different names are complete, valid systems that can
// stand for a source and a target or for an unwanted duplicate.
std::string vertcs(const char* name)
{
    return std::string("VERTCS[\"") + name +
           "\",VDATUM[\"Mean_Sea_Level\"],PARAMETER[\"Vertical_Shift\",0],PARAMETER[\"Direction\",1],"
           "UNIT[\"Meter\",1]]";
}

// Writes with flags 0. A failed write is recorded but does not stop the test, and the text is
// copied into the returned string before buf goes out of scope.
std::string write(const void* obj)
{
    char buf[QO_TOKEN_TEXT_SIZE];
    EXPECT_EQ(qo_wkt_object_to_str(obj, nullptr, 0, sizeof buf, buf), 0);
    return buf;
}

// Checks the type, the leading keyword and the round trip of each system. COMPD_CS comes back
// under the keyword HVCOORDSYS, while the loose pair keeps its loose form and so starts with
// PROJCS, although both have type 0x10.
TEST(Wkt1Composites, WrittenTextsReadBackEqual)
{
    const struct {
        std::string text;
        int type;
        const char* starts;
    } cases[] = {
        {"COMPD_CS[\"c\"," + kPcs + "," + vertcs("v") + "]", 0x10, "HVCOORDSYS[\"c\",PROJCS["},
        {kPcs + "," + vertcs("v"), 0x10, "PROJCS["},
        {vertcs("v"), 0x8, "VERTCS["},
        {"ADJHCS[\"a\"," + kGcs + ",HTMETHOD[\"Affine_Parametric\"],ARRAY[\"c\",6,1,0,0,0,1,0],"
         "LINUNIT[\"Meter\",1],AUTHORITY[\"EPSG\",1]]",
         0x20000, "ADJHCS[\"a\",GEOGCS["},
        {"VERTTRAN[\"t\"," + vertcs("a") + "," + vertcs("b") +
             ",VTMETHOD[\"Vertical_Offset\"],PARAMETER[\"Vertical_Offset\",2.5]]",
         0x80000, "VERTTRAN[\"t\",VERTCS[\"a\""},
    };
    for (const auto& c : cases) {
        qo_errext err;
        // The record is a plain local with no initial values, so it has to be cleared before its
        // fields can be read.
        qo_err_clear(&err);
        Obj obj(qo_wkt_str_to_object(0, c.text.c_str(), nullptr, &err));
        ASSERT_TRUE(obj) << c.text << " " << err.code << " " << err.message;
        EXPECT_EQ(qo_object_type(obj.get()), c.type);
        const std::string out = write(obj.get());
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(out.rfind(c.starts, 0), 0u) << out;
        // The ADJHCS case carries an AUTHORITY that the reader accepts; with flags 0 the writer
        // leaves it out.
        EXPECT_EQ(out.find("AUTHORITY"), std::string::npos) << out;
        Obj back(qo_wkt_str_to_object(0, out.c_str(), nullptr, nullptr));
        ASSERT_TRUE(back) << out;
        EXPECT_TRUE(qo_object_eq(obj.get(), back.get())) << out;
        // Comparing the texts as well shows that writing is stable: a second pass changes nothing,
        // not even a detail that qo_object_eq might pass over.
        EXPECT_EQ(write(back.get()), out);
    }
    // The loose form comes back as the two texts joined by one comma.
    Obj loose(qo_wkt_hvcoordsys_from_str((kGcs + " , " + vertcs("v")).c_str(), nullptr, nullptr));
    ASSERT_TRUE(loose);
    Obj g(qo_wkt_geogcs_from_str(kGcs.c_str(), nullptr, nullptr));
    Obj v(qo_wkt_vertcs_from_str(vertcs("v").c_str(), nullptr, nullptr));
    // The spaces around the comma in the input are not kept.
    EXPECT_EQ(write(loose.get()), write(g.get()) + "," + write(v.get()));
}

// Each text breaks one rule on the number of children, and the code must tell which.
TEST(Wkt1Composites, DuplicateAndMissingChildren)
{
    const std::string arr = ",ARRAY[\"c\",6,1,0,0,0,1,0]";
    // Two vertical systems in a compound give 418, and so does a third one in a VERTTRAN, which
    // takes two. Two horizontal systems give 404 in both. LINUNIT and UNIT count as the same
    // child, so having both is a duplicate (416), while a missing ARRAY gives 428.
    const struct {
        std::string text;
        int code;
    } cases[] = {
        {"HVCOORDSYS[\"c\"," + vertcs("a") + "," + vertcs("b") + "]", 418},
        {"HVCOORDSYS[\"c\"," + kGcs + "," + kPcs + "]", 404},
        {"HVCOORDSYS[]", 459},
        {"HVCOORDSYS[\"c\",METADATA[\"x\",0,0,0,0,0,1,0,0]]", 430},
        {"ADJHCS[\"a\"," + kGcs + ",HTMETHOD[\"Affine_Parametric\"]" + arr + ",LINUNIT[\"Meter\",1],UNIT[\"Meter\",1]]", 416},
        {"ADJHCS[\"a\"," + kGcs + ",HTMETHOD[\"Affine_Parametric\"],LINUNIT[\"Meter\",1]]", 428},
        {"VERTTRAN[\"t\"," + vertcs("a") + "," + vertcs("b") + "," + vertcs("c") + ",VTMETHOD[\"Vertical_Offset\"]]", 418},
        {"VERTTRAN[\"t\"," + kGcs + "," + kPcs + "," + vertcs("a") + "," + vertcs("b") + ",VTMETHOD[\"Vertical_Offset\"]]", 404},
    };
    for (const auto& c : cases) {
        qo_errext err;
        qo_err_clear(&err);
        // The temporary Obj frees the object if a text is read against expectation.
        EXPECT_FALSE(Obj(qo_wkt_str_to_object(0, c.text.c_str(), nullptr, &err))) << c.text;
        EXPECT_EQ(err.code, c.code) << c.text;
    }
}

}  // namespace

namespace {

// A half that fails to read: the compound read fails in quillet; the older reader of
// morvane (QUILLET_MORVANE_REVISION) builds the compound system from the other half when
// no error record asks it to stop.
TEST(Wkt1Composites, HalfThatFailsToRead)
{
    const std::string bad_vertcs = "VERTCS[\"v\",UNIT[\"Meter\",1]]";  // no datum
    // The same broken half is tried in the keyword form and in the loose form, both without an
    // error record.
    for (const std::string& text : {"HVCOORDSYS[\"c\"," + kGcs + "," + bad_vertcs + "]", kGcs + "," + bad_vertcs}) {
        Obj obj(qo_wkt_hvcoordsys_from_str(text.c_str(), nullptr, nullptr));
#ifdef QUILLET_MORVANE_REVISION
        ASSERT_TRUE(obj) << text;
        EXPECT_EQ(qo_object_type(obj.get()), 0x10);
#else
        EXPECT_FALSE(obj) << text;
#endif
    }
    qo_errext err;
    qo_err_clear(&err);
    // With an error record the read fails in either build, which is why this check stands outside
    // the #ifdef.
    EXPECT_FALSE(Obj(qo_wkt_hvcoordsys_from_str(("HVCOORDSYS[\"c\"," + kGcs + "," + bad_vertcs + "]").c_str(),
                                                nullptr, &err)));
    EXPECT_EQ(err.code, 437);
}

}  // namespace
