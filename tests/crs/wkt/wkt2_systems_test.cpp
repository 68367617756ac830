// WKT2 reference systems and operations: the entry points' keyword dispatch and writer
// rules; geodetic, vertical, projected and compound systems and coordinate operations with
// their report codes; and every system and transformation of the built-in database written
// and read back through the formatter table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_datum.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_hvcoordsys.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_unit.h"
#include "crs/core/qo_vertcs.h"
#include "crs/core/qo_verttran.h"
#include "crs/wkt/qo_wkt2.h"
#include "shape/model/sg_coordref.h"
#include "tests/crs/wkt/wkt2_db_fixture.h"

namespace {

using wkt2_test::Obj;
using Reader = void* (*)(const char*, const char*, qo_errext*);
using Writer = int (*)(const void*, const char*, int, int, char*);

// Runs one writer into a local buffer and returns its text. The writer must return 0, and a text
// too long for the buffer makes it return something else, so an oversized system shows up here as
// a failed expectation. An empty string is a valid result: writers return 0 with no text for a
// hidden object or one of a kind they do not handle.
std::string written(Writer w, const void* obj, int flags = 0)
{
    char buf[8192];
    EXPECT_EQ(w(obj, nullptr, flags, sizeof buf, buf), 0);
    return buf;
}

// Goes through the general writing entry point, which picks the writer by the object's own type,
// so the same call serves systems and operations.
std::string wkt2(const void* obj, int flags = 0)
{
    return written(qo_wkt2_object_to_str, obj, flags);
}

// Every report that reaches the message callback while it lives.
class Reports {
public:
    // Saves the callback in force with its user pointer and masks, then installs record with this
    // object as the user pointer. The object must stay in place while it is installed, since the
    // callback holds its address.
    Reports()
    {
        qo_msg_getrtn(&old_user_, &old_levels_, &old_categories_, &old_rtn_);
        qo_msg_setrtn(this, QO_ERR_LEVEL_INFO | QO_ERR_LEVEL_WARNING | QO_ERR_LEVEL_ERROR, 127, record);
    }
    // Puts the earlier callback back before the object goes away; otherwise the next report would
    // be recorded through a dangling pointer.
    ~Reports() { qo_msg_setrtn(old_user_, old_levels_, old_categories_, old_rtn_); }
    // Report codes in order of arrival; empty means that nothing was reported.
    std::vector<int> codes;

private:
    // The callback is a plain function pointer, so it is static and gets the instance back from
    // the user pointer.
    static int record(void* user, qo_errext* r)
    {
        static_cast<Reports*>(user)->codes.push_back(r->code);
        return 0;
    }
    // The callback state found on construction, kept so that the destructor can restore it
    // exactly.
    void* old_user_ = nullptr;
    int old_levels_ = 0, old_categories_ = 0;
    qo_msg_rtn old_rtn_ = nullptr;
};

// A reader that must fail, with and without an error record: the code, object name and
// message it leaves in the record (name and message only when given).
struct Refusal {
    // Called twice per case, first with a record and then without one.
    Reader reader;
    std::string text;
    // The code expected in the record after the failure.
    int code;
    // Null means that the name is not compared. It is the innermost named element that failed, so
    // a bad child is reported under its own name.
    const char* name;
    // Null means that the message is not compared. Often it is just the name again, or the
    // offending token.
    const char* message;
};

// Clears the record before each reading, so a code left by the previous case cannot satisfy the
// next. Results are wrapped in Obj so that an object returned against expectation is still freed.
void expect_refusals(const std::vector<Refusal>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        qo_errext err;
        qo_err_clear(&err);
        EXPECT_FALSE(Obj(c.reader(c.text.c_str(), nullptr, &err)));
        EXPECT_EQ(err.code, c.code);
        if (c.name) {
            EXPECT_STREQ(err.name, c.name);
        }
        if (c.message) {
            EXPECT_STREQ(err.message, c.message);
        }
        // The second reading passes no record: refusal must not depend on having a place to store
        // the report.
        EXPECT_FALSE(Obj(c.reader(c.text.c_str(), nullptr, nullptr)));
    }
}

// The ellipsoid has no unit of its own, so it reads as metres and is written back with
// LENGTHUNIT["Meter",1.0]. These strings are built from one another at start-up in order of
// definition, so a constant must stay below the ones it uses.
const std::string kDatum = "DATUM[\"D\",ELLIPSOID[\"S\",6378137,298.257223563]]";
// A degree in radians rounded to 15 significant digits, the same digits the writer puts out.
const std::string kDegree = "ANGLEUNIT[\"Degree\",0.0174532925199433]";
// The smallest geodetic system that reads: a datum and a unit, with no prime meridian, CS or axes.
const std::string kGeod = "GEODCRS[\"g\"," + kDatum + "," + kDegree + "]";
// The same children under the keyword a projected system uses for its base; here the unit has to
// be given, as the base does not take it from elsewhere.
const std::string kBase = "BASEGEODCRS[\"b\"," + kDatum + "," + kDegree + "]";
// The smallest vertical system that reads, with a name-only vertical datum and a linear unit.
const std::string kVert = "VERTCRS[\"v\",VDATUM[\"x\"],UNIT[\"Meter\",1]]";
// The five values a Transverse Mercator takes in these tests. The order here differs from the slot
// order, so the writer's ordering can be told from the reader's.
const std::string kTmParms =
    "PARAMETER[\"False_Easting\",500000],PARAMETER[\"False_Northing\",0],PARAMETER[\"Central_Meridian\",9],"
    "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0]";

// A Transverse Mercator system with the given conversion children (after its METHOD) and tail.
std::string tm(const std::string& parms, const std::string& tail = ",UNIT[\"Meter\",1]")
{
    // Empty parms drop the comma too, leaving the METHOD alone. The tail follows the closed
    // CONVERSION and must start with its own comma; an empty tail gives a system without a unit.
    return "PROJCRS[\"p\"," + kBase + ",CONVERSION[\"c\",METHOD[\"Transverse_Mercator\"]" +
           (parms.empty() ? "" : "," + parms) + "]" + tail + "]";
}
// Calls tm while the file's constants are being initialized, so it has to come after kBase and
// kTmParms.
const std::string kProj = tm(kTmParms);

// A geographic operation with the given children after its two systems.
std::string geo_op(const std::string& rest)
{
    // Source and target are the same system, which the reader accepts. The rest must start with a
    // comma or be empty, and an empty one leaves an operation without a METHOD.
    return "COORDINATEOPERATION[\"t\",SOURCECRS[" + kGeod + "],TARGETCRS[" + kGeod + "]" + rest + "]";
}
// The Z translation is given first on purpose: the written text must bring it back to X, Y, Z.
const std::string kGeoOp = geo_op(",METHOD[\"Geocentric_Translation\"],PARAMETER[\"Z_Axis_Translation\",3],"
                                  "PARAMETER[\"X_Axis_Translation\",1],PARAMETER[\"Y_Axis_Translation\",2]");
std::string vert_op(const std::string& rest)
{
    // The vertical counterpart of geo_op, with the same comma rule for the rest.
    return "COORDINATEOPERATION[\"t\",SOURCECRS[" + kVert + "],TARGETCRS[" + kVert + "]" + rest + "]";
}

// Finds the parameter array by the object's type and returns the entry at k, still owned by the
// object. Anything that is not a projected or vertical system or a geographic operation is cast to
// a vertical operation, so pass no other type. The index is not checked; a null result means that
// the slot is empty or there is no array.
const qo_parameter* slot(const void* obj, int k)
{
    qo_parameter** p = qo_projcs_p(obj)     ? qo_projcs_parameters_ptr(static_cast<const qo_projcs*>(obj))
                       : qo_vertcs_p(obj)   ? qo_vertcs_parameters_ptr(static_cast<const qo_vertcs*>(obj))
                       : qo_geogtran_p(obj) ? qo_geogtran_parameters_ptr(static_cast<const qo_geogtran*>(obj))
                                            : qo_verttran_parameters_ptr(static_cast<const qo_verttran*>(obj));
    return p ? p[k] : nullptr;
}

// Reads each text through the general entry point and compares the type of the result. A text with
// no matching reader must give null quietly, with the record untouched and nothing sent to the
// callback, because the formatter table tries readers in turn and a miss is not an error.
TEST(Wkt2Dispatch, LeadingKeywordChoosesTheReader)
{
    // The type asked for is a bit mask, and 0 leaves the choice to the keyword. With 0x3, which is
    // 0x1 | 0x2, a PROJCRS text gives 0x2; with 0x80080 the geographic operation gives 0x80. The
    // first rows also show that a leading number, lower case, round brackets and an underscore
    // inside the keyword do not stop a match.
    const struct {
        std::string text;
        int type;  // asked for
        int want;  // type of the object read, 0 for none
    } cases[] = {
        {kProj + "," + kVert, 0, 0x10},
        {kGeod + " , " + kVert, 0, 0x10},
        {kProj, 0, 0x2},
        {" 1 " + kGeod, 0, 0x1},
        {"geodcrs(\"g\"," + kDatum + "," + kDegree + ")", 0, 0x1},
        {"GEOD_CRS[\"g\"," + kDatum + "," + kDegree + "]", 0, 0x1},
        {kVert, 0, 0x8},
        {"COMPOUNDCRS[\"c\"," + kVert + "]", 0, 0x10},
        {kGeoOp, 0, 0x80},
        // Only the short system keywords dispatch without a type.
        {"GEODETICCRS[\"g\"," + kDatum + "," + kDegree + "]", 0, 0},
        {"VERTICALCRS[\"v\",VDATUM[\"x\"],UNIT[\"Meter\",1]]", 0, 0},
        {"UNIT[\"Meter\",1]", 0, 0},
        {"ELLIPSOID[\"S\",6378137,298.257223563]", 0, 0},
        {"GEODETICCRS[\"g\"," + kDatum + "," + kDegree + "]", 0x1, 0x1},
        {"VERTICALCRS[\"v\",VDATUM[\"x\"],UNIT[\"Meter\",1]]", 0x8, 0x8},
        {"UNIT[\"Meter\",1]", 0x8600300, 0x8600300},
        {"ELLIPSOID[\"S\",6378137,298.257223563]", 0x800, 0x800},
        {kProj, 0x3, 0x2},
        {kGeoOp, 0x80080, 0x80},
        // Types WKT2 has no element of.
        {"METADATA[\"m\"]", 0x1000000, 0},
        {kGeod, 0x4, 0},
        {"12 [] ", 0, 0},
    };
    // The reporter lives inside the loop, so each case starts with an empty list and the former
    // callback is back before the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Reports reports;
        qo_errext err;
        qo_err_clear(&err);
        Obj obj(qo_wkt2_str_to_object(c.type, c.text.c_str(), nullptr, &err));
        // A null object has type 0, which lets one comparison cover both the texts that read and
        // those that do not.
        EXPECT_EQ(qo_object_type(obj.get()), c.want);
        EXPECT_EQ(err.code, 0);
        if (!c.want) {
            EXPECT_TRUE(reports.codes.empty());
        }
    }
    // A null text with no record is answered with null as well.
    EXPECT_FALSE(qo_wkt2_str_to_object(0, nullptr, nullptr, nullptr));
}

// Through the formatter table: WKT2 text is read after WKT1 gave nothing and written when
// the flags ask for the WKT2 form alone.
TEST(Wkt2Dispatch, FormatterTableRow)
{
    // The type is 0, so the table has to find the row by the text alone.
    qo_errext err;
    Obj gcs(qo_formatter_str_to_object(0, kGeod.c_str(), nullptr, &err));
    ASSERT_TRUE(qo_geogcs_p(gcs.get())) << err.code << " " << err.message;
    // The object remembers the form it was read from: 0x100000 is the same bit that asks the table
    // for WKT2 output below.
    EXPECT_EQ(qo_object_string_type(gcs.get()), 0x100000);
    EXPECT_EQ(qo_object_status(gcs.get()), 2);
    char buf[2048];
    ASSERT_EQ(qo_formatter_object_to_str(gcs.get(), nullptr, 0x100000, sizeof buf, buf), 0);
    // A search from the end limited to position 0 can match just at the start, so this tests how
    // the text begins.
    EXPECT_EQ(std::string(buf).rfind("GEODCRS[\"g\",", 0), 0u) << buf;
    // With 0x10000 set beside 0x100000 the WKT1 form wins, so the same object comes out as GEOGCS
    // instead of GEODCRS.
    ASSERT_EQ(qo_formatter_object_to_str(gcs.get(), nullptr, 0x110000, sizeof buf, buf), 0);
    EXPECT_EQ(std::string(buf).rfind("GEOGCS[\"g\",", 0), 0u) << buf;
    // Through the coordinate reference a spatial reference's text makes.
    SgCoordRef* cr = nullptr;
    // The same WKT2 text must also pass through the shape model's coordinate reference and give
    // back an equal system.
    ASSERT_EQ(SgCoordRefCreate(&cr), 0);
    EXPECT_EQ(SgCoordRefSetByDescription(cr, wkt2(gcs.get()).c_str()), 0);
    qo_coordsys* cs = nullptr;
    ASSERT_EQ(SgCoordRefGetCoordSys(cr, &cs), 0);
    EXPECT_TRUE(qo_object_eq(cs, gcs.get()));
    // The system obtained from the reference belongs to the caller and is deleted on its own,
    // apart from the reference freed next.
    qo_coordsys_del(cs);
    SgCoordRefFree(cr);
}

// Covers the return values of the writer: 0 for success, including a hidden object with no text;
// -1 for a null buffer or a type that WKT2 does not write; and the text's length when the buffer
// is too small.
TEST(Wkt2Dispatch, WritingEntryPoint)
{
    Obj gcs(qo_wkt2_geogcs_from_str(kGeod.c_str(), nullptr, nullptr));
    ASSERT_TRUE(gcs);
    char buf[2048];
    EXPECT_EQ(qo_wkt2_object_to_str(gcs.get(), nullptr, 0, sizeof buf, nullptr), -1);
    Obj disp(qo_dispname_new_errext("d", nullptr));
    Obj area(qo_areaunit_new("Square_Meter", 1.0));
    for (const void* obj : {disp.get(), area.get()}) {
        // The buffer is filled first so that the empty string afterwards proves the writer cleared
        // it, even though it failed.
        std::strcpy(buf, "x");
        EXPECT_EQ(qo_wkt2_object_to_str(obj, nullptr, 0, sizeof buf, buf), -1);
        EXPECT_STREQ(buf, "");
    }
    // Laid out over lines, and read back; a layout that does not fit leaves the compact text.
    const std::string compact = wkt2(gcs.get());
    // Under 0x100 a child goes on its own line, indented one space per level: DATUM is one level
    // down and gets one space, the ELLIPSOID inside it gets two.
    const std::string laid = wkt2(gcs.get(), 0x100);
    EXPECT_NE(laid.find("\n DATUM["), std::string::npos) << laid;
    EXPECT_NE(laid.find("\n  ELLIPSOID["), std::string::npos) << laid;
    Obj back(qo_wkt2_str_to_object(0, laid.c_str(), nullptr, nullptr));
    EXPECT_TRUE(qo_object_eq(back.get(), gcs.get()));
    // Exactly the compact text and its terminating null, so there is no room for the line breaks
    // that 0x200 would add. The call still returns 0.
    std::vector<char> small(compact.size() + 1);
    EXPECT_EQ(qo_wkt2_object_to_str(gcs.get(), nullptr, 0x200, static_cast<int>(small.size()), small.data()), 0);
    EXPECT_EQ(std::string(small.data()), compact);
    // One byte less than needed, since the terminating null counts. The result is the text's
    // length instead of 0, and the buffer is emptied rather than cut short.
    EXPECT_EQ(qo_wkt2_object_to_str(gcs.get(), nullptr, 0, static_cast<int>(compact.size()), small.data()),
              static_cast<int>(compact.size()));
    EXPECT_STREQ(small.data(), "");
    // Hidden objects only under 0x4000.
    qo_object_hidden_set(gcs.get(), 1);
    std::strcpy(buf, "x");
    EXPECT_EQ(qo_wkt2_object_to_str(gcs.get(), nullptr, 0, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_NE(wkt2(gcs.get(), 0x4000).find(",AUTOGENERATED[]]"), std::string::npos);
}

TEST(Wkt2Geodetic, DefaultsAxesAndUnits)
{
    // No prime meridian: Greenwich, which is not written; the CS is never read.
    Obj g(qo_wkt2_geogcs_from_str(("GEODCRS[\"g\"," + kDatum + ",CS[ellipsoidal,3]," + kDegree + "]").c_str(),
                                  nullptr, nullptr));
    // The text claims three ellipsoidal axes, yet it reads, and the text written below says two:
    // the CS element has no effect on the result.
    ASSERT_TRUE(g);
    const qo_primem* pm = qo_geogcs_primem(static_cast<qo_geogcs*>(g.get()));
    EXPECT_STREQ(qo_header_get_name(pm), "Greenwich");
    EXPECT_EQ(qo_primem_longitude(pm), 0.0);
    // Axes are written as longitude then latitude with fixed names, whatever the text read had.
    // Whole numbers gain a decimal, 6378137 becoming 6378137.0.
    EXPECT_EQ(wkt2(g.get()),
              "GEODCRS[\"g\",DATUM[\"D\",ELLIPSOID[\"S\",6378137.0,298.257223563,LENGTHUNIT[\"Meter\",1.0]]],"
              "CS[ellipsoidal,2],AXIS[\"Longitude (Lon)\",east],AXIS[\"Latitude (Lat)\",north],"
              "ANGLEUNIT[\"Degree\",0.0174532925199433]]");
    // The unit the axes carry, under UNIT or ANGLEUNIT, when the system has none of its own.
    const struct {
        const char* unit;
        double factor;
    } axes[] = {
        {"UNIT[\"Degree\",0.0174532925199433]", 0.017453292519943295},
        {"ANGLEUNIT[\"grad\",0.015707963267949]", M_PI / 200.0},
    };
    // Both axes carry the same unit here; differing units, or one axis without a unit, are refused
    // in the next test.
    for (const auto& a : axes) {
        const std::string text = "GEODCRS[\"g\"," + kDatum + ",CS[ellipsoidal,2],AXIS[\"lat\",north," + a.unit +
                                 "],AXIS[\"lon\",east," + a.unit + "]]";
        Obj gcs(qo_wkt2_geogcs_from_str(text.c_str(), nullptr, nullptr));
        ASSERT_TRUE(gcs) << text;
        // The tolerance is tighter than the rounding of the grad text: 0.015707963267949 lies
        // about 3.4e-17 above pi/200, so a plain parse would miss the 1e-17 limit. The reader has
        // to bring the rounded factor to its full value. The degree text is off by about 4e-18 and
        // would pass either way.
        EXPECT_NEAR(qo_angunit_factor(qo_geogcs_unit(static_cast<qo_geogcs*>(gcs.get()))), a.factor, 1e-17);
    }
    // The long keyword reads, the short one is written; a prime meridian elsewhere is.
    Obj paris(qo_wkt2_str_to_object(0x1,
                                    ("GEODETICCRS[\"g\"," + kDatum + ",PRIMEM[\"Paris\",2.5969213,ANGLEUNIT[\"grad\","
                                     "0.015707963267949]]," + kDegree +
                                     ",ID[\"EPSG\",4807],BBOX[-90,-180,90,180],AREA[\"World\"]]").c_str(),
                                    nullptr, nullptr));
    ASSERT_TRUE(paris);
    // Flag 1 adds the identifier. The longitude is stored in degrees whatever its unit: 2.5969213
    // grads times 0.9 is 2.33722917, which is written with a Degree unit.
    const std::string text = wkt2(paris.get(), 1);
    EXPECT_NE(text.find("GEODCRS[\"g\",DATUM[\"D\",ELLIPSOID[\"S\",6378137.0,298.257223563,LENGTHUNIT[\"Meter\",1.0]]],"
                        "PRIMEM[\"Paris\",2.33722917,ANGLEUNIT[\"Degree\",0.0174532925199433]],CS[ellipsoidal,2]"),
              std::string::npos)
        << text;
    // Metadata before the identifier, unless the flags leave it out.
    EXPECT_NE(text.find(",AREA[\"World\"],BBOX[-90.0,-180.0,90.0,180.0],ID[\"EPSG\",4807]]"), std::string::npos)
        << text;
    // 0x8000 drops the metadata while the low bit still asks for the identifier.
    EXPECT_EQ(wkt2(paris.get(), 0x8001).find("AREA"), std::string::npos);
    Obj back(qo_wkt2_str_to_object(0, text.c_str(), nullptr, nullptr));
    // Equality and the second writing check different things: the objects agree, and the written
    // form is stable once it has been through the reader.
    EXPECT_TRUE(qo_object_eq(back.get(), paris.get()));
    EXPECT_EQ(wkt2(back.get(), 1), text);
}

TEST(Wkt2Geodetic, Refusals)
{
    // Two axes that agree in unit, used to show that a third one is refused even when nothing else
    // is wrong.
    const std::string a1 = "AXIS[\"lat\",north,UNIT[\"Degree\",0.0174532925199433]]";
    const std::string a2 = "AXIS[\"lon\",east,UNIT[\"Degree\",0.0174532925199433]]";
    // Read beside a1, this gives two axes with different units, code 477.
    const std::string grads = "AXIS[\"lon\",east,UNIT[\"Grad\",0.015707963267949]]";
    // Read beside a1, one axis has a unit and the other none, which is a separate code, 478.
    const std::string bare = "AXIS[\"lon\",east]";
    // Left open on purpose: each case appends its children and the closing bracket.
    const std::string g = "GEODCRS[\"g\"," + kDatum + ",";
    // Repeated children have a code for their kind: 405 for a datum, 412 for a prime meridian, 401
    // for an angular unit and 403 for an identifier. Absent ones differ again: 431 for the datum
    // and 427 for the unit, as CS alone supplies none. When no name could be read, the record
    // holds the keyword in lower case, such as geodcrs.
    expect_refusals({
        {qo_wkt2_geogcs_from_str, g + a1 + "," + grads + "]", 477, "g", "g"},
        {qo_wkt2_geogcs_from_str, g + a1 + "," + bare + "]", 478, "g", "g"},
        {qo_wkt2_geogcs_from_str, g + a1 + "," + a2 + "," + a2 + "]", 476, "g", "g"},
        {qo_wkt2_geogcs_from_str, "GEODCRS[\"g\"," + kDegree + "]", 431, "g", "g"},
        {qo_wkt2_geogcs_from_str, g + kDatum + "," + kDegree + "]", 405, "g", "g"},
        {qo_wkt2_geogcs_from_str, g + "PRIMEM[\"a\",1],PRIMEM[\"b\",2]," + kDegree + "]", 412, "g", nullptr},
        {qo_wkt2_geogcs_from_str, g + kDegree + "," + kDegree + "]", 401, "g", nullptr},
        {qo_wkt2_geogcs_from_str, g + "CS[ellipsoidal,2]]", 427, "g", "g"},
        {qo_wkt2_geogcs_from_str, g + kDegree + ",ID[\"EPSG\",1],ID[\"EPSG\",2]]", 403, "g", nullptr},
        {qo_wkt2_geogcs_from_str, "GEODCRS[]", 459, "geodcrs", nullptr},
        {qo_wkt2_base_geodcrs_from_str, "BASEGEODCRS[\"b\"," + kDatum + "]", 427, "b", nullptr},
        // A failing child: its own report stays.
        {qo_wkt2_geogcs_from_str, g + "PRIMEM[\"x\",200]," + kDegree + "]", 419, "x", nullptr},
        // The tokenizer's report comes with the code's text before its own message.
        {qo_wkt2_geogcs_from_str, "GEODCRS[\"g\"x]", 458, "geodcrs",
         "Expecting ',' or '[' in WKT string: Expecting ',' or '[' in WKT string"},
    });
}

TEST(Wkt2Vertical, DirectionShiftAndUnit)
{
    // The axis decides the sign of the direction parameter. Its value is matched without regard to
    // case or quotes, and no axis at all means up.
    const struct {
        std::string axis;
        double direction;
        const char* written_axis;
    } cases[] = {
        {",AXIS[\"depth\",down]", -1.0, "AXIS[\"depth\",down]"},
        {",AXIS[\"d\",\"down\"]", -1.0, "AXIS[\"depth\",down]"},
        {",AXIS[\"h\",UP]", 1.0, "AXIS[\"gravity-related height\",up]"},
        {"", 1.0, "AXIS[\"gravity-related height\",up]"},
    };
    // Slot 0 holds the vertical shift and slot 1 the direction. The axis name read is not kept:
    // "d" with down is written as "depth", and "h" with up as "gravity-related height".
    for (const auto& c : cases) {
        const std::string text = "VERTCRS[\"v\",VDATUM[\"x\"],CS[vertical,1]" + c.axis + ",UNIT[\"Meter\",1]]";
        Obj v(qo_wkt2_vertcs_from_str(text.c_str(), nullptr, nullptr));
        ASSERT_TRUE(v) << text;
        EXPECT_EQ(qo_parameter_value(slot(v.get(), 1)), c.direction) << text;
        EXPECT_EQ(qo_parameter_value(slot(v.get(), 0)), 0.0);
        EXPECT_EQ(wkt2(v.get()), std::string("VERTCRS[\"v\",VDATUM[\"x\"],CS[vertical,1],") + c.written_axis +
                                     ",UNIT[\"Meter\",1.0]]");
    }
    // A shift that is not 0 is written and read back; other parameters give nothing.
    Obj v(qo_wkt2_vertcs_from_str("VERTCRS[\"v\",VDATUM[\"x\"],PARAMETER[\"Direction\",-1],"
                                  "PARAMETER[\"Vertical_Shift\",2.5],UNIT[\"Meter\",1]]",
                                  nullptr, nullptr));
    ASSERT_TRUE(v);
    EXPECT_EQ(qo_parameter_value(slot(v.get(), 0)), 2.5);
    // Still 1.0 although the text gave a Direction parameter of -1: the direction comes from the
    // AXIS alone, and there is none here.
    EXPECT_EQ(qo_parameter_value(slot(v.get(), 1)), 1.0);
    const std::string text = wkt2(v.get());
    // The shift goes after the unit. The texts in the loop above had a shift of 0 and were written
    // without the parameter.
    EXPECT_EQ(text, "VERTCRS[\"v\",VDATUM[\"x\"],CS[vertical,1],AXIS[\"gravity-related height\",up],"
                    "UNIT[\"Meter\",1.0],PARAMETER[\"Vertical_Shift\",2.5]]");
    Obj back(qo_wkt2_vertcs_from_str(text.c_str(), nullptr, nullptr));
    EXPECT_TRUE(qo_object_eq(back.get(), v.get()));
    // The axis unit stands in for a missing unit; a geodetic datum is kept as such.
    Obj feet(qo_wkt2_vertcs_from_str(("VERTCRS[\"v\"," + kDatum + ",AXIS[\"h\",up,LENGTHUNIT[\"Foot\",0.3048]]]").c_str(),
                                     nullptr, nullptr));
    ASSERT_TRUE(feet);
    // An exact comparison works because both sides come from the same decimal, 0.3048, with no
    // conversion in between.
    EXPECT_EQ(qo_linunit_factor(qo_vertcs_unit(static_cast<qo_vertcs*>(feet.get()))), 0.3048);
    EXPECT_TRUE(qo_datum_p(qo_vertcs_hvdatum(static_cast<qo_vertcs*>(feet.get()))));
    EXPECT_EQ(wkt2(feet.get()).rfind("VERTCRS[\"v\",DATUM[\"D\",ELLIPSOID[", 0), 0u);

    // An open system text with its datum in place; the cases that need no datum, or a whole text
    // of their own, do not use it.
    const std::string v0 = "VERTCRS[\"v\",VDATUM[\"x\"],";
    // A vertical system takes one axis, so the second gives 476. An axis unit may stand in for the
    // system's own but not contradict it: feet on the axis against metres gives 477. No datum is
    // 437, no unit 438, and repeats give 408 for the datum, 409 for the unit and 411 for the
    // shift.
    expect_refusals({
        {qo_wkt2_vertcs_from_str, v0 + "AXIS[\"h\",up,UNIT[\"Foot\",0.3048]],UNIT[\"Meter\",1]]", 477, "v", nullptr},
        {qo_wkt2_vertcs_from_str, v0 + "AXIS[\"h\",up],AXIS[\"d\",down],UNIT[\"Meter\",1]]", 476, "v", nullptr},
        {qo_wkt2_vertcs_from_str, "VERTCRS[\"v\",UNIT[\"Meter\",1]]", 437, "v", "v"},
        {qo_wkt2_vertcs_from_str, v0 + "CS[vertical,1]]", 438, "v", "v"},
        {qo_wkt2_vertcs_from_str, v0 + "VDATUM[\"y\"],UNIT[\"Meter\",1]]", 408, "v", nullptr},
        {qo_wkt2_vertcs_from_str, v0 + "UNIT[\"Meter\",1],UNIT[\"Meter\",1]]", 409, "v", nullptr},
        {qo_wkt2_vertcs_from_str, v0 + "PARAMETER[\"Vertical_Shift\",1],PARAMETER[\"Vertical_Shift\",2],"
                                       "UNIT[\"Meter\",1]]",
         411, "v", nullptr},
    });
}

TEST(Wkt2Projected, ParametersInSlotOrderWithTheirUnits)
{
    Obj pcs(qo_wkt2_projcs_from_str(tm("PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"False_Easting\",500000],"
                                       "PARAMETER[\"Central_Meridian\",9]").c_str(),
                                    nullptr, nullptr));
    ASSERT_TRUE(pcs);
    // The parameters were read as scale, easting, meridian and come out in slot order 0, 2, 5. The
    // conversion is written under the method's name, not "c". Linear values carry the system's
    // unit, angular ones the base system's, and the scale has none. Parameters absent from the
    // text are not written.
    EXPECT_EQ(wkt2(pcs.get()),
              "PROJCRS[\"p\",BASEGEODCRS[\"b\",DATUM[\"D\",ELLIPSOID[\"S\",6378137.0,298.257223563,"
              "LENGTHUNIT[\"Meter\",1.0]]],ANGLEUNIT[\"Degree\",0.0174532925199433]],"
              "CONVERSION[\"Transverse_Mercator\",METHOD[\"Transverse_Mercator\"],"
              "PARAMETER[\"False_Easting\",500000.0,UNIT[\"Meter\",1.0]],"
              "PARAMETER[\"Central_Meridian\",9.0,ANGLEUNIT[\"Degree\",0.0174532925199433]],"
              "PARAMETER[\"Scale_Factor\",0.9996]],"
              "CS[Cartesian,2],AXIS[\"Easting (E)\",east],AXIS[\"Northing (N)\",north],UNIT[\"Meter\",1.0]]");
    // A value written in another unit than its slot's is converted into the slot's unit.
    const struct {
        // The system's unit matters for linear values: 500 km in a metre system is 500 * 1000 / 1
        // = 500000, and 152400.3048006096 m in a US foot system is divided by 0.3048006096012192,
        // again 500000. Ten grads become 9 degrees, and 999600 parts per million become 0.9996.
        std::string parm, unit;
        // Index into the projection's parameter array: 0 for the false easting, 2 for the central
        // meridian and 5 for the scale factor.
        int slot;
        double value;
    } cases[] = {
        {"PARAMETER[\"False_Easting\",500,LENGTHUNIT[\"kilometre\",1000]]", "UNIT[\"Meter\",1]", 0, 500000.0},
        {"PARAMETER[\"False_Easting\",152400.3048006096,LENGTHUNIT[\"metre\",1]]", "UNIT[\"Foot_US\",0.3048006096012192]",
         0, 500000.0},
        {"PARAMETER[\"Central_Meridian\",10,ANGLEUNIT[\"grad\",0.015707963267949]]", "UNIT[\"Meter\",1]", 2, 9.0},
        {"PARAMETER[\"Scale_Factor\",999600,SCALEUNIT[\"parts per million\",1E-06]]", "UNIT[\"Meter\",1]", 5, 0.9996},
        {"PARAMETER[\"Scale_Factor\",0.9996,SCALEUNIT[\"unity\",1]]", "UNIT[\"Meter\",1]", 5, 0.9996},
        // The name as the synonyms map it chooses the slot.
        {"PARAMETER[\"Scale factor at natural origin\",0.9996]", "UNIT[\"Meter\",1]", 5, 0.9996},
    };
    // Fillers for the other slots. The false easting, meridian and scale are 1 here, so a value
    // landing in the wrong slot would not match the one expected.
    const char* others[] = {"PARAMETER[\"False_Northing\",0]", "PARAMETER[\"Latitude_Of_Origin\",0]",
                            "PARAMETER[\"False_Easting\",1]", "PARAMETER[\"Central_Meridian\",1]",
                            "PARAMETER[\"Scale_Factor\",1]"};
    for (const auto& c : cases) {
        // The parameter under test and those of the other slots the projection needs.
        std::string parms = c.parm;
        for (const char* o : others) {
            // The part up to the first comma, for example PARAMETER["False_Easting" with its
            // closing quote, which identifies the parameter by its full name.
            const std::string head(o, std::strchr(o, ',') - o);
            // Leaves out the filler of the parameter under test, since giving it twice would be
            // refused as a duplicate. The second condition is for the synonym case: "Scale factor
            // at natural origin" does not begin like the Scale_Factor filler but fills the same
            // slot 5.
            if (c.parm.compare(0, head.size(), head) != 0 && !(c.slot == 5 && head.find("Scale") != std::string::npos))
                parms += std::string(",") + o;
        }
        const std::string text = tm(parms, "," + c.unit);
        Obj p(qo_wkt2_projcs_from_str(text.c_str(), nullptr, nullptr));
        ASSERT_TRUE(p) << text;
        // Checked first because the value is read through this pointer on the next line.
        ASSERT_TRUE(slot(p.get(), c.slot)) << text;
        EXPECT_NEAR(qo_parameter_value(slot(p.get(), c.slot)), c.value, 1e-7) << text;
    }
}

TEST(Wkt2Projected, KeywordsAxesAndEitherKind)
{
    // Read from the long keyword, written with the short one; the conversion takes the
    // projection's name; the axes give the unit, whatever its name.
    const std::string axes = ",AXIS[\"x\",east,UNIT[\"Meter\",1.0]],AXIS[\"y\",north,UNIT[\"Meter\",1.0]]";
    // The axes replace the default tail, so the system has no unit outside them.
    std::string text = tm(kTmParms, axes);
    // The 7 characters replaced are the leading PROJCRS; the rest of the text is unchanged.
    text.replace(0, 7, "PROJECTEDCRS");
    Obj pcs(qo_wkt2_projcs_from_str(text.c_str(), nullptr, nullptr));
    ASSERT_TRUE(pcs) << text;
    const std::string out = wkt2(pcs.get());
    EXPECT_EQ(out.rfind("PROJCRS[\"p\",BASEGEODCRS[", 0), 0u) << out;
    EXPECT_NE(out.find("CONVERSION[\"Transverse_Mercator\","), std::string::npos) << out;
    EXPECT_EQ(qo_linunit_factor(qo_projcs_unit(static_cast<qo_projcs*>(pcs.get()))), 1.0);
    // An angular name with a factor of 0.5 shows that a projected system takes the axes' unit as
    // its linear unit without judging the name.
    const std::string deg = ",AXIS[\"x\",east,UNIT[\"Degree\",0.5]],AXIS[\"y\",north,UNIT[\"Degree\",0.5]]";
    Obj odd(qo_wkt2_projcs_from_str(tm(kTmParms, deg).c_str(), nullptr, nullptr));
    ASSERT_TRUE(odd);
    EXPECT_STREQ(qo_header_get_name(qo_projcs_unit(static_cast<qo_projcs*>(odd.get()))), "Degree");

    // Either kind of horizontal system.
    EXPECT_EQ(qo_object_type(Obj(qo_wkt2_coordsys_from_str(kGeod.c_str(), nullptr, nullptr)).get()), 0x1);
    EXPECT_EQ(qo_object_type(Obj(qo_wkt2_coordsys_from_str(kProj.c_str(), nullptr, nullptr)).get()), 0x2);
    // This reader goes by the short keywords. The text starts with PROJECTEDCRS, so it is not
    // taken as projected and the result is a geographic system. Use the projected reader, as
    // above, for the long keyword.
    EXPECT_EQ(qo_object_type(Obj(qo_wkt2_coordsys_from_str(text.c_str(), nullptr, nullptr)).get()), 0x1);
    qo_errext err;
    qo_err_clear(&err);
    EXPECT_FALSE(Obj(qo_wkt2_coordsys_from_str(("GEODETICCRS[\"g\"," + kDatum + "," + kDegree + "]").c_str(),
                                               nullptr, &err)));
    // The long geodetic keyword gives null here without a report, so a null result with code 0
    // means that no system was recognized, not that one was malformed.
    EXPECT_EQ(err.code, 0);
    Obj v(qo_wkt2_vertcs_from_str(kVert.c_str(), nullptr, nullptr));
    char buf[64] = "x";
    // An object of the wrong kind counts as success with no text, unlike the -1 the general writer
    // gives for types it cannot write.
    EXPECT_EQ(qo_wkt2_coordsys_to_str(v.get(), nullptr, 0, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "");
}

// A conversion that cannot be read as written fails the system, with or without a record.
TEST(Wkt2Projected, Refusals)
{
    // The same text as tm's default tail, for cases that pass a tail of their own or spell out the
    // whole system.
    const std::string tail = ",UNIT[\"Meter\",1]";
    // The name tells where it failed: "c" for the conversion's own parameters, "p" for the system
    // around it. Longitude_Of_Origin counts as a duplicate although kTmParms does not spell it
    // that way, since parameters are told apart by slot. A name that is known but does not belong
    // to the projection gives 424, an unknown one 423. A second METHOD and a second CONVERSION
    // share code 414.
    expect_refusals({
        {qo_wkt2_projcs_from_str, tm(kTmParms + ",PARAMETER[\"Longitude_Of_Origin\",3]"), 411, "c",
         "Duplicate parameter in WKT string: c: Longitude_Of_Origin"},
        {qo_wkt2_projcs_from_str, tm(kTmParms + ",PARAMETER[\"Vertical_Shift\",3]"), 424, "c",
         "Parameter in WKT string is not valid for object: c: Vertical_Shift"},
        {qo_wkt2_projcs_from_str, tm(kTmParms + ",PARAMETER[\"Bogus\",3]"), 423, "c",
         "Invalid parameter name in WKT string: c: Bogus"},
        {qo_wkt2_projcs_from_str, tm("METHOD[\"Mercator\"]," + kTmParms), 414, "c", nullptr},
        {qo_wkt2_projcs_from_str, tm(kTmParms, ",CONVERSION[\"d\",METHOD[\"Mercator\"]]" + tail), 414, "p", nullptr},
        {qo_wkt2_projcs_from_str,
         "PROJCRS[\"p\"," + kBase + ",CONVERSION[\"c\"," + kTmParms + "]" + tail + "]", 441, "p",
         "p"},
        {qo_wkt2_projcs_from_str, "PROJCRS[\"p\",CONVERSION[\"c\",METHOD[\"Mercator\"]]" + tail + "]", 433, "p",
         nullptr},
        {qo_wkt2_projcs_from_str, tm(kTmParms, ""), 438, "p", nullptr},
        {qo_wkt2_projcs_from_str, tm("PARAMETER[\"False_Easting\",abc]"), 475, "False_Easting", "abc"},
        {qo_wkt2_projcs_from_str, tm("PARAMETER[\"False_Easting\",1,LENGTHUNIT[\"km\",-1]]"), 422, "km", nullptr},
        {qo_wkt2_projcs_from_str, tm(kTmParms, ",AXIS[\"x\",east,UNIT[\"Meter\",1]],AXIS[\"y\",north,UNIT[\"Foot\","
                                               "0.3048]]"),
         477, "p", nullptr},
        {qo_wkt2_projcs_from_str, tm(kTmParms, ",UNIT[\"Meter\",1],UNIT[\"Meter\",1]"), 409, "p", nullptr},
        {qo_wkt2_projcs_from_str, "PROJCRS[\"p\"," + kBase + "," + kBase + ",CONVERSION[\"c\",METHOD[\"Mercator\"]]" +
                                      tail + "]",
         406, "p", nullptr},
    });
}

TEST(Wkt2Compound, ReadWriteAndPlainForm)
{
    // The horizontal system is written first whatever the order read.
    Obj c(qo_wkt2_hvcoordsys_from_str(("COMPOUNDCRS[\"c\"," + kVert + "," + kProj + ",ID[\"EPSG\",7405]]").c_str(),
                                      nullptr, nullptr));
    ASSERT_TRUE(c);
    // Flag 1 brings in the compound's identifier, which is placed after both components.
    const std::string out = wkt2(c.get(), 1);
    EXPECT_EQ(out.rfind("COMPOUNDCRS[\"c\",PROJCRS[\"p\",", 0), 0u) << out;
    EXPECT_NE(out.find("]],VERTCRS[\"v\",VDATUM[\"x\"],"), std::string::npos) << out;
    EXPECT_NE(out.find("]],ID[\"EPSG\",7405]]"), std::string::npos) << out;
    // An unnamed compound without identifier and metadata is written in the plain form.
    Obj p(qo_wkt2_projcs_from_str(kProj.c_str(), nullptr, nullptr));
    Obj v(qo_wkt2_vertcs_from_str(kVert.c_str(), nullptr, nullptr));
    // Two system texts joined by a comma, with no COMPOUNDCRS around them, still make one compound
    // object.
    Obj plain(qo_wkt2_hvcoordsys_from_str((kProj + "," + kVert).c_str(), nullptr, nullptr));
    ASSERT_TRUE(plain);
    // The empty name is what lets the writer choose the plain form again.
    EXPECT_STREQ(qo_header_get_name(plain.get()), "");
    const std::string text = wkt2(plain.get());
    // The components are read and written separately above to build the expected text, so the
    // plain form must be their two texts and a comma, nothing more.
    EXPECT_EQ(text, wkt2(p.get()) + "," + wkt2(v.get()));
    // The plain form has no keyword of its own, so both the compound reader and the dispatch
    // without a type have to recognize it.
    for (Reader r : {qo_wkt2_hvcoordsys_from_str, qo_wkt2_str_to_object_no_type}) {
        Obj back(r(text.c_str(), nullptr, nullptr));
        EXPECT_TRUE(qo_object_eq(back.get(), plain.get()));
    }
    // One system alone.
    Obj vonly(qo_wkt2_hvcoordsys_from_str(kVert.c_str(), nullptr, nullptr));
    ASSERT_TRUE(vonly);
    // A compound may lack its horizontal part, and the accessor then gives null; callers must
    // check before using it.
    EXPECT_FALSE(qo_hvcoordsys_coordsys(static_cast<qo_hvcoordsys*>(vonly.get())));
    Obj conly(qo_wkt2_hvcoordsys_from_str(("COMPOUNDCRS[\"c\"," + kVert + "]").c_str(), nullptr, nullptr));
    ASSERT_TRUE(conly);
    EXPECT_TRUE(qo_hvcoordsys_vertcs(static_cast<qo_hvcoordsys*>(conly.get())));
    // A component takes only its own AREA.
    const std::string area_in_vert = "VERTCRS[\"v\",VDATUM[\"x\"],UNIT[\"Meter\",1],AREA[\"a\"]]";
    Obj a(qo_wkt2_hvcoordsys_from_str(("COMPOUNDCRS[\"c\"," + kProj + "," + area_in_vert + "]").c_str(), nullptr,
                                      nullptr));
    ASSERT_TRUE(a);
    // The components and metadata reached from here still belong to the compound held by a, so
    // they are not deleted.
    const auto* hv = static_cast<qo_hvcoordsys*>(a.get());
    // The AREA sits inside the vertical system, and neither its sibling nor the enclosing compound
    // may pick it up.
    EXPECT_FALSE(qo_coordsys_metadata(qo_hvcoordsys_coordsys(hv)));
    EXPECT_FALSE(qo_hvcoordsys_metadata(hv));
    char name[80];
    ASSERT_TRUE(qo_vertcs_metadata(qo_hvcoordsys_vertcs(hv)));
    EXPECT_STREQ(qo_metadata_name(qo_vertcs_metadata(qo_hvcoordsys_vertcs(hv)), name), "a");

    // At least one system is needed, and an identifier alone does not count: code 430. Two
    // horizontal systems give 404 whether they are of the same kind or not, and two vertical ones
    // give 418. A text that is no compound at all is reported under "hvcoordsys", as there is no
    // name to use.
    expect_refusals({
        {qo_wkt2_hvcoordsys_from_str, "COMPOUNDCRS[\"c\"]", 430, "c", "c"},
        {qo_wkt2_hvcoordsys_from_str, "COMPOUNDCRS[\"c\",ID[\"EPSG\",1]]", 430, "c", nullptr},
        {qo_wkt2_hvcoordsys_from_str, "COMPOUNDCRS[\"c\"," + kProj + "," + kProj + "]", 404, "c", nullptr},
        {qo_wkt2_hvcoordsys_from_str, "COMPOUNDCRS[\"c\"," + kGeod + "," + kProj + "]", 404, "c", nullptr},
        {qo_wkt2_hvcoordsys_from_str, "COMPOUNDCRS[\"c\"," + kVert + "," + kVert + "]", 418, "c", nullptr},
        {qo_wkt2_hvcoordsys_from_str, "UNIT[\"Meter\",1]", 430, "hvcoordsys", nullptr},
    });
    // A COMPOUNDCRS text that cannot be tokenized leaves the record as it was.
    qo_errext err;
    qo_err_clear(&err);
    // A value planted in the record to show that the failed reading does not write to it. The text
    // opens a quote after the bracket and never closes it, so no tokens can be made.
    err.code = 1;
    EXPECT_FALSE(Obj(qo_wkt2_hvcoordsys_from_str("COMPOUNDCRS[\"c,VERTCRS[]]", nullptr, &err)));
    EXPECT_EQ(err.code, 1);
}

TEST(Wkt2Operations, GeographicAndVertical)
{
    Obj gt(qo_wkt2_geogtran_from_str(kGeoOp.c_str(), nullptr, nullptr));
    ASSERT_TRUE(gt);
    const std::string text = wkt2(gt.get());
    // The source text gave Z first; the writer goes by slot, so X, Y and Z come out in order with
    // their values still attached to the right names.
    EXPECT_NE(text.find("METHOD[\"Geocentric_Translation\"],PARAMETER[\"X_Axis_Translation\",1.0],"
                        "PARAMETER[\"Y_Axis_Translation\",2.0],PARAMETER[\"Z_Axis_Translation\",3.0]]"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.rfind("COORDINATEOPERATION[\"t\",SOURCECRS[GEODCRS[\"g\",", 0), 0u) << text;
    qo_wkt_tokens rec;
    // Tokenizes the text once under the keyword in lower case, so that the reader working on
    // tokens can be tried beside the two that take text.
    ASSERT_EQ(qo_wkt2_str_to_tokens(&rec, text.c_str(), "coordinateoperation", nullptr), 0);
    std::vector<Obj> backs;
    backs.emplace_back(qo_wkt2_coordop_from_str(text.c_str(), nullptr, nullptr));
    backs.emplace_back(qo_wkt2_coordop_from_tokens(&rec, nullptr, 0, nullptr, nullptr));
    backs.emplace_back(qo_wkt2_str_to_object(0, text.c_str(), nullptr, nullptr));
    // The three routes, from text, from tokens and by dispatch, must agree with the object first
    // read.
    for (const Obj& back : backs) {
        EXPECT_EQ(qo_object_type(back.get()), 0x80);
        EXPECT_TRUE(qo_object_eq(back.get(), gt.get()));
    }
    // A grid file, the operation's accuracy and an INTERPOLATIONCRS, which a geographic
    // operation passes over.
    Obj grid(qo_wkt2_geogtran_from_str(
        geo_op(",INTERPOLATIONCRS[" + kGeod + "],METHOD[\"NTv2\"],PARAMETERFILE[\"ntv2_0.gsb\"],OPERATIONACCURACY[2.5]")
            .c_str(),
        nullptr, nullptr));
    ASSERT_TRUE(grid);
    char name[80];
    // The file name is kept as a parameter in slot 15 whose name is "Dataset_" followed by the
    // file. The writer takes the added part off again and gives PARAMETERFILE["ntv2_0.gsb"].
    EXPECT_STREQ(qo_object_name(slot(grid.get(), 15), name), "Dataset_ntv2_0.gsb");
    EXPECT_EQ(qo_object_code(slot(grid.get(), 15)), 100047);
    // The accuracy is held in the operation's metadata, not among its parameters, and is written
    // after them.
    EXPECT_EQ(qo_metadata_accuracy(qo_geogtran_metadata(static_cast<qo_geogtran*>(grid.get()))), 2.5);
    const std::string gtext = wkt2(grid.get());
    EXPECT_NE(gtext.find("METHOD[\"NTv2\"],PARAMETERFILE[\"ntv2_0.gsb\"],OPERATIONACCURACY[2.5]]"), std::string::npos)
        << gtext;

    // A vertical operation tied to a horizontal system.
    const std::string vtext = vert_op(",INTERPOLATIONCRS[" + kGeod +
                                      "],METHOD[\"Vertical_Offset\"],PARAMETER[\"Vertical_Offset\",2.5]");
    Obj vt(qo_wkt2_str_to_object(0, vtext.c_str(), nullptr, nullptr));
    // Both kinds of operation share the COORDINATEOPERATION keyword, so the dispatch must tell
    // them apart by the systems inside: vertical ones give 0x80000, geographic ones 0x80.
    ASSERT_EQ(qo_object_type(vt.get()), 0x80000);
    EXPECT_TRUE(qo_geogcs_p(qo_verttran_coordsys(static_cast<qo_verttran*>(vt.get()))));
    EXPECT_EQ(qo_parameter_value(slot(vt.get(), 0)), 2.5);
    const std::string vout = wkt2(vt.get());
    // The brackets before the comma close the unit, the vertical system and TARGETCRS, so the
    // interpolation system is placed right after the target and before the METHOD.
    EXPECT_NE(vout.find("]]],INTERPOLATIONCRS[GEODCRS[\"g\","), std::string::npos) << vout;
    Obj vback(qo_wkt2_coordop_from_str(vout.c_str(), nullptr, nullptr));
    EXPECT_TRUE(qo_object_eq(vback.get(), vt.get()));
    EXPECT_EQ(wkt2(vback.get()), vout);

    // An INTERPOLATIONCRS that holds no horizontal system: refused with a record (nothing
    // reported), passed over without one.
    const std::string bad =
        vert_op(",INTERPOLATIONCRS[" + kVert + "],METHOD[\"Vertical_Offset\"],PARAMETER[\"Vertical_Offset\",1]");
    qo_errext err;
    qo_err_clear(&err);
    EXPECT_FALSE(Obj(qo_wkt2_verttran_from_str(bad.c_str(), nullptr, &err)));
    EXPECT_EQ(err.code, 0);
    // The same text reads when no record is passed, and the operation then has no horizontal
    // system. A caller that wants such a child refused must pass a record.
    Obj loose(qo_wkt2_verttran_from_str(bad.c_str(), nullptr, nullptr));
    ASSERT_TRUE(loose);
    EXPECT_FALSE(qo_verttran_coordsys(static_cast<qo_verttran*>(loose.get())));

    // Neither kind of system named: nothing read, nothing reported; a datum is not written.
    qo_err_clear(&err);
    // The kind is chosen by the short keywords GEODCRS and VERTCRS, and the long GEODETICCRS is
    // not taken for either.
    EXPECT_FALSE(Obj(qo_wkt2_coordop_from_str("COORDINATEOPERATION[\"t\",SOURCECRS[GEODETICCRS[\"g\"]]]", nullptr, &err)));
    EXPECT_EQ(err.code, 0);
    Obj datum(qo_wkt2_datum_from_str(kDatum.c_str(), nullptr, nullptr));
    char buf[64] = "x";
    // A type the operation writer does not handle empties the buffer and still returns 0.
    EXPECT_EQ(qo_wkt2_transform_to_str(datum.get(), nullptr, 0, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "");
    // The operation writer and the general one must give the same text for the same object.
    EXPECT_EQ(written(qo_wkt2_transform_to_str, vt.get()), vout);
}

TEST(Wkt2Operations, Refusals)
{
    const std::string m = ",METHOD[\"Geocentric_Translation\"]";
    // A parameter that is valid for one kind of operation is refused with 424 in the other, tried
    // in both directions. With neither system present the source is reported first, 434; with just
    // the target absent it is 435. No METHOD gives 439 in a geographic operation and 445 in a
    // vertical one. Repeated systems take the code of their kind: 406 geodetic, 418 vertical, 404
    // for the interpolation system.
    expect_refusals({
        {qo_wkt2_geogtran_from_str, geo_op(m + ",PARAMETER[\"Vertical_Offset\",1]"), 424, "t",
         "Parameter in WKT string is not valid for object: t: Vertical_Offset"},
        {qo_wkt2_geogtran_from_str, geo_op(m + ",PARAMETER[\"X_Axis_Translation\",1],PARAMETER[\"X_Axis_Translation\",2]"),
         411, "t", "Duplicate parameter in WKT string: t: X_Axis_Translation"},
        {qo_wkt2_verttran_from_str, vert_op(",METHOD[\"Vertical_Offset\"],PARAMETER[\"X_Axis_Translation\",1]"), 424,
         "t", nullptr},
        {qo_wkt2_geogtran_from_str, "COORDINATEOPERATION[\"t\",SOURCECRS[" + kGeod + "]" + m + "]", 435, "t", "t"},
        {qo_wkt2_geogtran_from_str, "COORDINATEOPERATION[\"t\"]", 434, "t", "t"},
        {qo_wkt2_geogtran_from_str, geo_op(""), 439, "t", nullptr},
        {qo_wkt2_geogtran_from_str, geo_op(m + m), 410, "t", nullptr},
        {qo_wkt2_geogtran_from_str, geo_op(",SOURCECRS[" + kGeod + "]" + m), 406, "t", nullptr},
        {qo_wkt2_verttran_from_str, vert_op(""), 445, "t", nullptr},
        {qo_wkt2_verttran_from_str, vert_op(",TARGETCRS[" + kVert + "],METHOD[\"Vertical_Offset\"]"), 418, "t", nullptr},
        {qo_wkt2_verttran_from_str,
         vert_op(",INTERPOLATIONCRS[" + kGeod + "],INTERPOLATIONCRS[" + kGeod + "],METHOD[\"Vertical_Offset\"]"), 404,
         "t", nullptr},
        // A vertical operation read as a geographic one: its SOURCECRS holds no GEODCRS.
        {qo_wkt2_geogtran_from_str, vert_op(",METHOD[\"Vertical_Offset\"]"), 466, "geodcrs", nullptr},
    });
}

// Adds nothing to the shared fixture except a suite name of its own for this file.
class Wkt2Database : public wkt2_test::BuiltinDatabase {};

// Every system and transformation of the database, written with identifiers everywhere
// (also laid out over lines), reads back through the formatter table equal to the
// factory's object and writes the same text again.
TEST_F(Wkt2Database, EverythingRoundTrips)
{
    // Type bits with the number of codes expected for each. The 623 geographic systems are one
    // more than the PROJ comparison counts, because that test passes over code 8449, which PROJ
    // holds with three axes.
    const struct {
        int type, count;
    } kinds[] = {{0x1, 623}, {0x2, 5401}, {0x8, 258}, {0x10, 146}, {0x80, 1604}, {0x80000, 110}};
    for (const auto& k : kinds) {
        int read = 0;
        for (int code : codes(k.type)) {
            Obj obj = create(k.type, code);
            ASSERT_TRUE(obj) << code;
            // 0x2 asks for identifiers throughout, and 0x102 is the same with the 0x100 line
            // layout added, so line breaks and indents go through the reader too.
            for (int flags : {0x2, 0x102}) {
                const std::string text = wkt2(obj.get(), flags);
                ASSERT_FALSE(text.empty()) << code;
                qo_errext err;
                Obj back(qo_formatter_str_to_object(0, text.c_str(), nullptr, &err));
                // A failed reading has type 0, so this also catches null before the object is used
                // below. A failure ends the whole test, and later codes and types are then not
                // tried.
                ASSERT_EQ(qo_object_type(back.get()), k.type) << code << " " << err.code << " " << err.message << "\n"
                                                              << text;
                // The table tries WKT1 first; this bit shows that the WKT2 reader is the one that
                // took the text.
                EXPECT_EQ(qo_object_string_type(back.get()), 0x100000);
                EXPECT_TRUE(qo_object_eq(obj.get(), back.get())) << code << "\n" << text;
                // Writing under the same flags must reproduce the text exactly, which catches
                // differences in layout or digits that object equality might not see.
                EXPECT_EQ(wkt2(back.get(), flags), text) << code;
            }
            // Counted after both forms have been read, so a code contributes once.
            ++read;
        }
        // Without the count, an empty or shortened code list would let the loop pass having
        // checked little or nothing. Adding systems to the database means updating the table
        // above.
        EXPECT_EQ(read, k.count) << k.type;
    }
}

}  // namespace
