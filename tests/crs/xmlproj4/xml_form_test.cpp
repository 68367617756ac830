// The XML definition form: exact text of a well-known system, the writer's buffer, hidden
// objects and flags, the reports of malformed documents, every object of the built-in
// database written and read back (checked well-formed by xmllint), a prime meridian beside
// PROJ's, and an XML definition in the coordinate-system table of the SQL layer.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "crs/core/qo_datum.h"
#include "crs/core/qo_formatter.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_hvcoordsys.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unit.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_db_builtin_lookup.h"
#include "crs/db/qo_factory.h"
#include "crs/xmlproj4/qo_pxml.h"
#include "support/sqlite_fixture.h"
#include "support/command_output.h"

namespace {

// A unique_ptr to void needs its own deleter, since the default one cannot delete a void pointer.
// This way one alias can own objects of any type.
struct Del {
    void operator()(void* p) const { qo_object_del(p); }
};
using Obj = std::unique_ptr<void, Del>;

// The parser's tree is not a library object and has its own release function, so it must not be
// put into an Obj.
struct TreeDel {
    void operator()(qo_xd* p) const { qo_xd_free_list(p); }
};
using Tree = std::unique_ptr<qo_xd, TreeDel>;

class XmlForm : public ::testing::Test {
 protected:
    void SetUp() override
    {
        // Closes whatever an earlier test left open, so that the built-in database is the one that
        // serves the codes asked for below.
        qo_database_uninit();
        qo_database_init("-", 0, 0);
        qo_database_desc d;
        std::memset(&d, 0, sizeof d);
        std::strcpy(d.type, "builtin");
        d.objtypes = QO_DB_ALL_OBJTYPES;
        d.rectypes = QO_DB_ALL_RECTYPES;
        ASSERT_GT(qo_database_open(&d, nullptr), 0);
    }
    void TearDown() override { qo_database_uninit(); }

    // The whole text, the buffer grown to the length the writer asks for.
    static std::string write(const void* obj, int flags = 0)
    {
        // A positive result is the length needed without the terminator, hence the + 1 before the
        // second call. The 235 characters of the WGS 84 text fit at the first try; a projected
        // system with authorities may need the second. A negative result is not retried and fails
        // the expectation.
        std::vector<char> buf(256);
        int rc = qo_pxml_object_to_str(obj, nullptr, flags, static_cast<int>(buf.size()), buf.data());
        if (rc > 0) {
            buf.resize(static_cast<size_t>(rc) + 1);
            rc = qo_pxml_object_to_str(obj, nullptr, flags, static_cast<int>(buf.size()), buf.data());
        }
        EXPECT_EQ(rc, 0);
        return buf.data();
    }
    static Obj read(const std::string& text, int type = 0, qo_errext* err = nullptr)
    {
        // Type 0 accepts any object. Callers that do not care about the report leave err null.
        return Obj(qo_pxml_str_to_object(type, text.c_str(), nullptr, err));
    }
};

Obj wgs84_from_parts()
{
    // The constructor takes the flattening itself, 1/298.257223563, while the XML attribute named
    // flattening holds its inverse.
    return Obj(qo_geogcs_new("GCS_WGS_1984",
                             qo_datum_new("D_WGS_1984", qo_spheroid_new("WGS_1984", 6378137.0, 1 / 298.257223563)),
                             qo_primem_new("Greenwich", 0.0), qo_angunit_new("Degree", 0.0174532925199433)));
}

// The expected text, 235 characters long. Whole numbers are written with a decimal point, as in
// 6378137.0 and 0.0.
const char kWgs84Xml[] =
    "<GEOGCS name=\"GCS_WGS_1984\"><DATUM name=\"D_WGS_1984\"><SPHEROID name=\"WGS_1984\" axis=\"6378137.0\" "
    "flattening=\"298.257223563\"/></DATUM><PRIMEM name=\"Greenwich\" longitude=\"0.0\"/><ANGUNIT "
    "name=\"Degree\" factor=\"0.0174532925199433\"/></GEOGCS>";

TEST_F(XmlForm, WritesTheExactTextIntoTheCallersBuffer)
{
    Obj gcs = wgs84_from_parts();
    ASSERT_TRUE(gcs);
    EXPECT_EQ(write(gcs.get()), kWgs84Xml);
    const int len = static_cast<int>(std::strlen(kWgs84Xml));

    // Filled with a visible character, so that an empty result can only come from the writer
    // having stored a terminator.
    std::vector<char> buf(len + 1, '#');
    EXPECT_EQ(qo_pxml_object_to_str(gcs.get(), nullptr, 0, 1, buf.data()), len);
    EXPECT_STREQ(buf.data(), "");
    // A buffer of 235 bytes lacks room for the terminator alone. The writer then returns the
    // length and leaves an empty string rather than a cut-off document; 236 bytes are enough.
    EXPECT_EQ(qo_pxml_object_to_str(gcs.get(), nullptr, 0, len, buf.data()), len);
    EXPECT_STREQ(buf.data(), "");
    EXPECT_EQ(qo_pxml_object_to_str(gcs.get(), nullptr, 0, len + 1, buf.data()), 0);
    EXPECT_STREQ(buf.data(), kWgs84Xml);
    EXPECT_EQ(qo_pxml_object_to_str(gcs.get(), nullptr, 0, len + 1, nullptr), -1);

    // The formatter table reaches the form by its format bit and by a text's first '<'.
    EXPECT_EQ(qo_formatter_object_to_str(gcs.get(), nullptr, 0x20000, len + 1, buf.data()), 0);
    EXPECT_STREQ(buf.data(), kWgs84Xml);
    qo_errext err;
    // Blanks and line breaks before the first '<' must not keep the text from being recognised as
    // XML.
    Obj back(qo_formatter_str_to_object(0, (std::string("  \n") + kWgs84Xml).c_str(), nullptr, &err));
    ASSERT_TRUE(back) << err.message;
    EXPECT_TRUE(qo_object_eq(gcs.get(), back.get()));
    // The object remembers that it was read from a text, and from which form: 0x20000 is the same
    // bit that selects the XML form for writing.
    EXPECT_EQ(qo_object_status(back.get()), 2);
    EXPECT_EQ(qo_object_string_type(back.get()), 0x20000);

    // Indented layouts: one blank or one tab a level, no declaration.
    EXPECT_EQ(write(gcs.get(), 0x100).substr(0, 42), "<GEOGCS name=\"GCS_WGS_1984\">\n <DATUM name=");
    // With both layout bits set the blank wins over the tab. The 42 characters compared are the
    // opening tag (28), the newline, one blank and the 12 characters up to the equals sign; the
    // tab case takes in one more, the quote.
    EXPECT_EQ(write(gcs.get(), 0x300).substr(0, 42), "<GEOGCS name=\"GCS_WGS_1984\">\n <DATUM name=");
    EXPECT_EQ(write(gcs.get(), 0x200).substr(0, 43), "<GEOGCS name=\"GCS_WGS_1984\">\n\t<DATUM name=\"");

    // A hidden object is left out unless asked for; so are hidden parts.
    qo_object_hidden_set(gcs.get(), 1);
    buf.assign(len + 1, '#');
    // Leaving out a hidden object is a success with an empty text, so a caller cannot tell it by
    // the return value alone.
    EXPECT_EQ(qo_pxml_object_to_str(gcs.get(), nullptr, 0, len + 1, buf.data()), 0);
    EXPECT_STREQ(buf.data(), "");
    EXPECT_EQ(write(gcs.get(), 0x4000), kWgs84Xml);
    qo_object_hidden_set(gcs.get(), 0);
    // Only the prime meridian is hidden now. The system around it is written as usual, without
    // that element.
    qo_object_hidden_set(qo_geogcs_primem(static_cast<qo_geogcs*>(gcs.get())), 1);
    EXPECT_EQ(write(gcs.get()).find("PRIMEM"), std::string::npos);

    // An object of a kind without an element.
    EXPECT_EQ(qo_pxml_object_to_str("not an object", nullptr, 0, len + 1, buf.data()), 0);
}

// Reports filed while reading, in order, through the message callback.
std::vector<int> g_codes;
// The callback is installed with a null context pointer, so it passes the codes on through the
// global. A test has to clear g_codes before it installs the callback.
int collect(void*, qo_errext* r)
{
    g_codes.push_back(r->code);
    return 0;
}

// The strings below are built from one another. That works because objects in one source file are
// initialised in the order of their definitions; moving kProjcs above its parts would break it.
const std::string kGcs = kWgs84Xml;
// What a projected system needs after its geographic system. False_Easting is among the
// parameters, so the cases that add another one have a duplicate.
const std::string kTm =
    "<PROJECTION name=\"Transverse_Mercator\"/><LINUNIT name=\"Meter\" factor=\"1.0\"/>"
    "<PARAMETER name=\"False_Easting\" value=\"500000.0\"/><PARAMETER name=\"False_Northing\" value=\"0.0\"/>"
    "<PARAMETER name=\"Central_Meridian\" value=\"15.0\"/><PARAMETER name=\"Scale_Factor\" value=\"0.9996\"/>"
    "<PARAMETER name=\"Latitude_Of_Origin\" value=\"0.0\"/>";
const std::string kProjcs = "<PROJCS name=\"utm\">" + kGcs + kTm + "</PROJCS>";
const std::string kVertcs =
    "<VERTCS name=\"v\"><VDATUM name=\"Mean_Sea_Level\"/><LINUNIT name=\"Meter\" factor=\"1.0\"/>"
    "<PARAMETER name=\"Vertical_Shift\" value=\"0.0\"/><PARAMETER name=\"Direction\" value=\"1.0\"/></VERTCS>";
const std::string kSpheroid = "<SPHEROID name=\"s\" axis=\"6378137.0\" flattening=\"298.257223563\"/>";
// Left without its closing tag, so that a case can either close it or add a fourth value first.
const std::string kArray3 = "<ARRAY name=\"c\" num_values=\"3\"><VALUE>1</VALUE><VALUE>2</VALUE><VALUE>3</VALUE>";
// The children of an adjusted system without the enclosing element, complete with one array, so
// that one more array makes a duplicate.
const std::string kAdjParts =
    kGcs + "<HTMETHOD name=\"Affine_Parametric\"/>" +
    "<ARRAY name=\"c\" num_values=\"6\"><VALUE>1</VALUE><VALUE>0</VALUE><VALUE>0</VALUE><VALUE>0</VALUE>"
    "<VALUE>1</VALUE><VALUE>0</VALUE></ARRAY><LINUNIT name=\"Meter\" factor=\"1\"/>";

TEST_F(XmlForm, ReadingReportsWhatIsWrong)
{
    const struct Case {
        // A mask of accepted types, 0 for any. A part can be taken out of a larger definition:
        // asking a PROJCS text for 0x1 gives its geographic system. With 0x3 the root itself fits
        // and is returned. If nothing fits, 603 names the root element and the type wanted.
        int type;
        std::string text;
        int want_type;  // type of the object read, 0 for none
        // 0 can go with no object at all: an unknown root element such as FOO gives neither object
        // nor report. Most of the malformed cases check just the code; the array cases show that
        // the declared number of values must match the elements exactly, with 425 for too few as
        // well as for too many.
        int code;       // report kept in the record
        const char* message;
    } cases[] = {
        {0, "", 0, 601, "Null string"},
        {0, "  \n ", 0, 602, "Empty input stream"},
        {0, "<GEOGCS>", 0, 602, "line 1: col 8: no element found"},
        {0, kGcs, 0x1, 0, nullptr},
        {0x1, kProjcs, 0x1, 0, nullptr},
        {0x20, kProjcs, 0x20, 0, nullptr},
        {0x3, kProjcs, 0x2, 0, nullptr},
        {0x8600300, "<LINUNIT name=\"Foot_US\" factor=\"0.3048006096012192\"/>", 0x100, 0, nullptr},
        {0x4, kProjcs, 0, 603, "PROJCS (geoxyzcs)"},
        {0x10, "<DATUM name=\"d\">" + kSpheroid + "</DATUM>", 0, 603, "DATUM (hvcoordsys)"},
        {0, "<FOO name=\"x\"/>", 0, 0, nullptr},
        {0, "<COORDSYS name=\"x\"/>", 0, 0, nullptr},
        {0, "<PROJCS name=\"p\">" + kGcs + kTm + "<PARAMETER name=\"False_Easting\" value=\"1\"/></PROJCS>", 0, 411,
         "PARAMETER"},
        {0, "<PROJCS name=\"p\">" + kGcs + kTm + "<parameter name=\"Not_A_Parameter\" value=\"1\"/></PROJCS>", 0,
         604, "parameter"},
        {0, "<PROJCS name=\"p\">" + kGcs + kGcs + kTm + "</PROJCS>", 0, 406, nullptr},
        {0, "<DATUM name=\"d\">" + kSpheroid + kSpheroid + "</DATUM>", 0, 415, nullptr},
        {0, "<GEOGTRAN name=\"t\">" + kGcs + kGcs + kGcs + "<METHOD name=\"Geocentric_Translation\"/></GEOGTRAN>", 0,
         406, nullptr},
        {0, "<VERTCS name=\"v\"><DATUM name=\"d\">" + kSpheroid + "</DATUM><VDATUM name=\"m\"/></VERTCS>", 0, 408,
         nullptr},
        {0, "<ADJHCS name=\"a\">" + kAdjParts + "<ARRAY name=\"c\" num_values=\"1\"><VALUE>1</VALUE></ARRAY></ADJHCS>",
         0, 402, nullptr},
        {0, "<ARRAY name=\"c\" num_values=\"3\"><VALUE>1</VALUE><VALUE>2</VALUE></ARRAY>", 0, 425, nullptr},
        {0, kArray3 + "<VALUE>4</VALUE></ARRAY>", 0, 425, nullptr},
        {0, "<ARRAY name=\"c\" num_values=\"17\"/>", 0, 425, nullptr},
        {0, "<ARRAY name=\"c\" num_values=\"0\"/>", 0, 425, nullptr},
        {0, "<ARRAY name=\"c\"><VALUE>1</VALUE></ARRAY>", 0, 448, nullptr},
        {0, kArray3 + "</ARRAY>", 0x40000, 0, nullptr},
        {0, "<AUTHORITY authname=\"EPSG\"/>", 0, 473, nullptr},
        {0, "<AUTHORITY authver=\"1\"/>", 0, 474, nullptr},
        {0, "<AUTHORITY authname=\"EPSG\" authcode=\"4326\" authver=\"9.8\"/>", 0x10000, 0, nullptr},
        {0, "<SPHEROID name=\"s\" axis=\"6378137.0\" flattening=\"0.5\"/>", 0, 303, nullptr},
        {0, "<SPHEROID name=\"s\" flattening=\"300\"/>", 0, 451, nullptr},
        {0, "<SPHEROID name=\"s\"/>", 0, 451, nullptr},
        {0, "<SPHEROID name=\"s\" axis=\"6378137.0\"/>", 0, 452, nullptr},
        {0, "<SPHEROID name=\"s\" axis=\"6378137x\" flattening=\"300\"/>", 0, 475, nullptr},
        {0, "<SPHEROID name=\"s\" axis=\"6378137\" flattening=\"abc\"/>", 0, 475, nullptr},
        {0, "<PRIMEM name=\"p\"/>", 0, 449, nullptr},
        {0, "<PRIMEM name=\"p\" longitude=\"200\"/>", 0, 301, nullptr},
        {0, "<PARAMETER name=\"False_Easting\"/>", 0, 450, nullptr},
        {0, "<ANGUNIT name=\"Degree\"/>", 0, 455, nullptr},
        {0, "<ANGUNIT name=\"Degree\" factor=\"0\"/>", 0, 304, nullptr},
        {0, "<PROJECTION name=\"No_Such_Projection\"/>", 0, 309, nullptr},
        {0, "<METADATA name=\"m\" slat=\"0\" rlon=\"1\"/>", 0, 471, nullptr},
        {0, "<METADATA name=\"m\" llon=\"0\" slat=\"0\" rlon=\"1\" nlat=\"1\" areacode=\"12a\"/>", 0, 475, nullptr},
        {0, "<GEOGCS name=\"g\"><DISPNAME uname=\"a\"/><DISPNAME uname=\"b\"/></GEOGCS>", 0, 470, nullptr},
        {0, "<GEOGCS name=\"g\"><DATUM name=\"d\">" + kSpheroid + "</DATUM><DISPNAME/><DISPNAME uname=\"b\"/>" +
                "<PRIMEM name=\"Greenwich\" longitude=\"0\"/><ANGUNIT name=\"Degree\" factor=\"0.0174532925199433\"/>"
                "</GEOGCS>",
         0x1, 0, nullptr},
    };
    for (const Case& c : cases) {
        qo_errext err;
        // Fills the record with junk. The cases that expect code 0 then prove that the reader
        // resets the record itself, even where it finds nothing to report.
        std::memset(&err, 0x55, sizeof err);
        Obj obj = read(c.text, c.type, &err);
        EXPECT_EQ(obj ? qo_object_type(obj.get()) : 0, c.want_type) << c.text;
        EXPECT_EQ(err.code, c.code) << c.text << ": " << err.message;
        if (c.code) {
            EXPECT_EQ(err.level, 4) << c.text;
        }
        if (c.message) {
            EXPECT_STREQ(err.message, c.message) << c.text;
        }
    }
}

TEST_F(XmlForm, ReadingEdgeCases)
{
    qo_errext err;
    // A vertical system asked for as a compound one: no horizontal part, no name.
    Obj hv = read(kVertcs, 0x10, &err);
    ASSERT_TRUE(hv) << err.message;
    EXPECT_EQ(qo_object_type(hv.get()), 0x10);
    // The vertical system is wrapped in a new compound one. Code that handles compound systems
    // must therefore expect a null horizontal part; the name is an empty string, not null.
    EXPECT_EQ(qo_hvcoordsys_coordsys(static_cast<qo_hvcoordsys*>(hv.get())), nullptr);
    EXPECT_NE(qo_hvcoordsys_vertcs(static_cast<qo_hvcoordsys*>(hv.get())), nullptr);
    EXPECT_STREQ(qo_header_get_name(hv.get()), "");
    // The same wrapping for a horizontal system: the projected system becomes the horizontal part.
    Obj hp = read(kProjcs, 0x10, &err);
    ASSERT_TRUE(hp) << err.message;
    EXPECT_TRUE(qo_projcs_p(qo_hvcoordsys_coordsys(static_cast<qo_hvcoordsys*>(hp.get()))));

    // Element and attribute names in any letter case.
    std::string lower = kWgs84Xml;
    // The cast matters because tolower is undefined for negative values other than EOF. The loop
    // lowers the attribute values too, so the objects' names must also come out as equal.
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    Obj upper_obj = read(kWgs84Xml), lower_obj = read(lower);
    ASSERT_TRUE(lower_obj);
    EXPECT_TRUE(qo_object_eq(upper_obj.get(), lower_obj.get()));

    // A root UNIT keeps its name as written; a LINUNIT takes its canonical name.
    Obj generic = read("<UNIT name=\"my metre\" factor=\"1.0\"/>");
    ASSERT_TRUE(generic);
    EXPECT_EQ(qo_object_type(generic.get()), 0x8600300);
    EXPECT_STREQ(qo_header_get_name(generic.get()), "my metre");
    EXPECT_EQ(write(generic.get()), "<UNIT name=\"my metre\" factor=\"1.0\"/>");

    // A sphere is written with 0; an ellipsoid's inverse flattening round-trips.
    Obj sphere = read("<SPHEROID name=\"s\" axis=\"6371000\" flattening=\"0\"/>");
    ASSERT_TRUE(sphere);
    // The attribute is an inverse flattening, and 0 stands for a sphere; it must not be inverted
    // by a division.
    EXPECT_EQ(qo_spheroid_flattening(static_cast<qo_spheroid*>(sphere.get())), 0.0);
    EXPECT_EQ(write(sphere.get()), "<SPHEROID name=\"s\" axis=\"6371000.0\" flattening=\"0.0\"/>");

    // METADATA without llon and nlat: two reports; defaults for what may be absent.
    g_codes.clear();
    // The error record holds just one report, so the callback is needed to see that both absent
    // attributes, llon and nlat, are reported. It is removed right after the reading, before the
    // next one can add codes.
    qo_msg_setrtn(nullptr, 0xff, 0xff, collect);
    EXPECT_FALSE(read("<METADATA name=\"m\" slat=\"0\" rlon=\"1\"/>", 0, &err));
    qo_msg_setrtn(nullptr, 0, 0, nullptr);
    EXPECT_EQ(g_codes, (std::vector<int>{471, 471}));
    Obj md = read("<METADATA name=\"m\" llon=\"-10\" slat=\"40\" rlon=\"5\" nlat=\"55\"/>");
    ASSERT_TRUE(md);
    // Attributes that were absent from the input are written out with their default values, so the
    // text that comes back is longer than the one read.
    EXPECT_EQ(write(md.get()),
              "<METADATA name=\"m\" llon=\"-10.0\" slat=\"40.0\" rlon=\"5.0\" nlat=\"55.0\" primem=\"0.0\" "
              "factor=\"0.0174532925199433\" accuracy=\"999.0\" areacode=\"0\"/>");

    // AUTHORITY without authcode is named after the authority; the version goes with it.
    EXPECT_FALSE(read("<AUTHORITY authname=\"ACME\"/>", 0, &err));
    EXPECT_STREQ(err.name, "ACME");
    Obj a = read("<AUTHORITY authname=\"EPSG\" authcode=\"4326\" authver=\"9.8\"/>");
    EXPECT_EQ(write(a.get()), "<AUTHORITY authname=\"EPSG\" authcode=\"4326\" authver=\"9.8\"/>");

    // A duplicate is reported under the object's name and survives the children after it.
    EXPECT_FALSE(read("<PROJCS name=\"p\">" + kGcs + "<PARAMETER name=\"False_Easting\" value=\"1\"/>" + kTm +
                      "</PROJCS>",
                      0, &err));
    // The duplicate stands in the middle: the first False_Easting comes before kTm, which brings
    // the second and then more valid parameters. Those later children must neither clear the
    // report nor let the object be made.
    EXPECT_EQ(err.code, 411);
    EXPECT_STREQ(err.name, "p");
}

// The callers pass the opening bracket with the element name, so closing tags are not counted.
int count(const std::string& s, const std::string& what)
{
    int n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
        ++n;
    return n;
}

TEST_F(XmlForm, FlagsChooseAuthoritiesDisplayNamesAndUnitTexts)
{
    Obj pcs(qo_factory_create_by_type(0, QO_TYPE_PROJCS, nullptr, 32633, nullptr));
    ASSERT_TRUE(pcs);
    // Bit 1 writes the authority of the outermost object and bit 2 those of the parts as well.
    // Both together, 3, suppress them just as 0 does, so the bits cannot simply be combined to get
    // more.
    EXPECT_EQ(count(write(pcs.get(), 0), "<AUTHORITY"), 0);
    const std::string outer = write(pcs.get(), 1);
    EXPECT_EQ(count(outer, "<AUTHORITY"), 1);
    const size_t at = outer.find("<AUTHORITY authname=\"EPSG\" authcode=\"32633\"");
    EXPECT_NE(at, std::string::npos);
    // The authority belongs after the system's own parameters, not at the front.
    EXPECT_GT(at, outer.find("<PARAMETER name=\"Latitude_Of_Origin\""));
    const std::string every = write(pcs.get(), 2);
    EXPECT_GT(count(every, "<AUTHORITY"), 3);
    EXPECT_NE(every.find("authcode=\"4326\""), std::string::npos);
    EXPECT_EQ(count(write(pcs.get(), 3), "<AUTHORITY"), 0);
    // 0x8000 suppresses the METADATA elements, even when authorities are asked for.
    EXPECT_EQ(count(write(pcs.get(), 0x8000 | 2), "<METADATA"), 0);

    // Unit texts under 0x40, each only when it is not empty.
    Obj unit = read("<LINUNIT name=\"Meter\" display=\"metre\" abbr=\"m\" factor=\"1.0\"/>");
    ASSERT_TRUE(unit);
    EXPECT_EQ(write(unit.get(), 0x40), "<LINUNIT name=\"Meter\" display=\"metre\" abbr=\"m\" factor=\"1.0\"/>");
    // The display name and the abbreviation were read but are left out without the flag.
    EXPECT_EQ(write(unit.get(), 0), "<LINUNIT name=\"Meter\" factor=\"1.0\"/>");

    // An adjusted system writes no authority of its own; its parts each write theirs as the
    // outermost object of their own subtree.
    const std::string adj_text =
        "<ADJHCS name=\"a\"><GEOGCS name=\"GCS_WGS_1984\">" + kGcs.substr(28, kGcs.size() - 37) +
        "<AUTHORITY authname=\"EPSG\" authcode=\"4326\"/></GEOGCS>"
        "<HTMETHOD name=\"Affine_Parametric\"><AUTHORITY authname=\"X\" authcode=\"7\"/></HTMETHOD>"
        "<ARRAY name=\"c\" num_values=\"2\"><VALUE>1</VALUE><VALUE>0</VALUE><DISPNAME uname=\"arr\"/></ARRAY>"
        "<LINUNIT name=\"Meter\" factor=\"1\"><AUTHORITY authname=\"EPSG\" authcode=\"9001\"/></LINUNIT>"
        "<AUTHORITY authname=\"EPSG\" authcode=\"5\"/><DISPNAME uname=\"adjusted\"/></ADJHCS>";
    // The substr in the text above cuts the opening tag (28 characters) and the closing tag (9)
    // off kGcs, 37 in total, so that an authority can be placed inside a GEOGCS element built
    // anew.
    qo_errext err;
    Obj adj = read(adj_text, 0, &err);
    ASSERT_TRUE(adj) << err.code << " " << err.message;
    const std::string text = write(adj.get(), 1 | 0x10);
    char msg[QO_XD_MSG_SIZE];
    // Parsed as a plain tree rather than searched as text, because the question is under which
    // parent each AUTHORITY stands.
    Tree tree(qo_vxml_load_buf(text.c_str(), msg));
    ASSERT_TRUE(tree) << msg;
    // The input did have an authority of its own with code 5, so its absence here is the writer's
    // doing.
    EXPECT_EQ(qo_xd_find_next(tree->child, "AUTHORITY"), nullptr);
    EXPECT_TRUE(qo_xd_find_next(tree->child, "DISPNAME"));
    for (const char* part : {"GEOGCS", "HTMETHOD", "LINUNIT"})
        EXPECT_TRUE(qo_xd_find_next(qo_xd_find_next(tree->child, part)->child, "AUTHORITY")) << part;
    EXPECT_TRUE(qo_xd_find_patt(tree.get(), "ARRAY.DISPNAME"));
    EXPECT_EQ(qo_xd_find_patt(tree.get(), "GEOGCS.DATUM.AUTHORITY"), nullptr);
    Obj back = read(text, 0, &err);
    ASSERT_TRUE(back) << err.message;
    // The object read back has lost the system's own authority and still compares equal, so
    // equality does not depend on it.
    EXPECT_TRUE(qo_object_eq(adj.get(), back.get()));
}

// ---- The built-in database -------------------------------------------------------------------

const int kStride = qtest_sanitized() ? 10 : 1;  // every tenth object under the sanitizers

TEST_F(XmlForm, EveryBuiltInObjectRoundTrips)
{
    std::string all = "<ALL>\n";
    int tried = 0;
    // A row with type 0 ends the directory. Rows without data and the extents are passed over.
    for (const qo_db_builtin_obj_data_row* dir = qo_db_builtin_obj_data; dir->type; ++dir) {
        if (!dir->data || dir->type == QO_TYPE_EXTENT)
            continue;
        int failures = 0;
        for (int i = 0; i < dir->data->count; i += kStride) {
            // The tables have different row types, so rows are reached by the stored row size.
            // Each row must begin with a pointer followed directly by the int code; memcpy reads
            // it without assuming the type of the row.
            const char* row = static_cast<const char*>(dir->data->rows) + static_cast<size_t>(i) * dir->data->row_size;
            int code;
            std::memcpy(&code, row + sizeof(const char*), sizeof code);
            Obj obj(qo_factory_create_by_type(0, dir->type, nullptr, code, nullptr));
            if (!obj) {
                ADD_FAILURE() << "type " << dir->type << " code " << code << " not built";
                continue;
            }
            ++tried;
            // Once plain and once with 0x100 (indented by blanks), 0x40 (unit texts) and 0x2
            // (authorities of the parts too) combined.
            for (int flags : {0, 0x142}) {
                const std::string text = write(obj.get(), flags);
                // The texts are gathered under one root element, so that a single run of xmllint
                // can check the whole lot.
                all += text + "\n";
                qo_errext err;
                Obj back = read(text, 0, &err);
                // Writing the object again and comparing the texts catches what equality alone
                // lets pass, such as a lost authority.
                const bool ok = back && qo_object_eq(obj.get(), back.get()) && write(back.get(), flags) == text;
                // Failures are all counted, but only the first three of each type are printed in
                // full.
                if (!ok && ++failures <= 3)
                    ADD_FAILURE() << "type " << dir->type << " code " << code << " flags " << flags << ": "
                                  << (back ? "differs" : err.message) << "\n"
                                  << text << "\n"
                                  << (back ? write(back.get(), flags) : "");
            }
        }
        EXPECT_EQ(failures, 0) << "type " << dir->type;
    }
    RecordProperty("objects", tried);
    // Guards against a loop that passes because it hardly ran: more than 8000 objects are
    // expected, or more than 800 when only each tenth is tried.
    EXPECT_GT(tried, 8000 / kStride);
    all += "</ALL>\n";
    // An array rather than a pointer to a literal, because mkstemp replaces the six X characters
    // in place.
    char path[] = "/tmp/qo_xml_formXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, all.data(), all.size()), static_cast<ssize_t>(all.size()));
    close(fd);
    // The error output is merged in and the exit status appended, so the expected text "rc=0"
    // alone proves both success and the absence of any message.
    const std::string out = qtest::command_output(std::string("xmllint --noout ") + path + " 2>&1; echo rc=$?");
    std::remove(path);
    EXPECT_EQ(out, "rc=0\n");
}

TEST_F(XmlForm, PrimeMeridianOfParisAgreesWithProj)
{
    Obj gcs(qo_factory_create_by_type(0, QO_TYPE_GEOGCS, nullptr, 4807, nullptr));
    ASSERT_TRUE(gcs);
    char msg[QO_XD_MSG_SIZE];
    // The text is a temporary that is gone after this statement, so the tree cannot refer back to
    // it.
    Tree tree(qo_vxml_load_buf(write(gcs.get()).c_str(), msg));
    ASSERT_TRUE(tree) << msg;
    const qo_xd* pm = qo_xd_find_patt(tree.get(), "PRIMEM");
    ASSERT_TRUE(pm);
    // If the attribute were missing, "nan" would be converted to NaN, and the comparison at the
    // end would fail instead of passing on a 0.
    const double ours = std::atof(qo_xd_get_attr(pm, "longitude", "nan"));

    const std::string wkt = qtest::command_output("projinfo -q -o WKT1_GDAL EPSG:4807 2>/dev/null");
    const size_t at = wkt.find("PRIMEM[\"Paris\",");
    ASSERT_NE(at, std::string::npos) << wkt;
    // 15 is the length of the text searched for, PRIMEM["Paris", with its comma, so the conversion
    // starts at the longitude.
    const double proj = std::atof(wkt.c_str() + at + 15);
    // Checks the number taken from projinfo first, so that a changed output format is not mistaken
    // for a wrong meridian on our side.
    EXPECT_DOUBLE_EQ(proj, 2.33722917);
    EXPECT_NEAR(ours, proj, 1e-12);
}

// ---- SQL -------------------------------------------------------------------------------------

TEST_F(XmlForm, XmlDefinitionServesAnSrid)
{
    Obj gcs(qo_factory_create_by_type(0, QO_TYPE_GEOGCS, nullptr, 4326, nullptr));
    ASSERT_TRUE(gcs);
    const std::string xml = write(gcs.get());
    qtest::SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    // The table is created by hand with the columns the SQL functions look for; query gives an
    // empty string when a statement returns nothing and succeeds.
    ASSERT_EQ(conn.query("CREATE TABLE st_spatial_reference_systems(srid INTEGER, falsex REAL, falsey REAL, "
                         "xyunits REAL, falsez REAL, zunits REAL, falsem REAL, munits REAL, object_flags INTEGER, "
                         "srtext TEXT)"),
              "");
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(conn.db(),
                                 "INSERT INTO st_spatial_reference_systems VALUES"
                                 "(9, -400, -400, 1000000000, -100000, 10000, -100000, 10000, 1, ?)",
                                 -1, &st, nullptr),
              SQLITE_OK);
    // Bound as a parameter, so that the quotes in the XML need no escaping. SQLITE_TRANSIENT makes
    // SQLite take its own copy of the text.
    sqlite3_bind_text(st, 1, xml.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    // The srid 9 stands for the row just inserted, whose srtext is the XML document, so the
    // geometry is built against a definition in this form.
    EXPECT_EQ(conn.query("SELECT ST_SRID(ST_GeomFromText('POINT (1 2)', 9))"), "9");
}

}  // namespace
