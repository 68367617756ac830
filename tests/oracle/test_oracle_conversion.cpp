// Conversion entries of morvane through the test agent: well-known text both ways (the text's
// exact form, long coordinates, round trips, reader errors), WKB and shape buffers in
// (constructor constraints, WKB from GEOS back through AsBinary), point counts, and compressed
// XML documents inflated into CLOBs.
#include "geometry_fixtures.h"
#include "shape/model/shape_buffer.h"

#include <geos_c.h>
#include <zlib.h>

namespace {

using namespace mvgeom;

std::string Fixed(double v)
{
    char b[400];
    std::snprintf(b, sizeof b, " %.8lf", v);
    return b;
}

// AsText of a stored geometry: the CLOB's text, or "<NULL>" when its indicator is -1.
std::string TextOf(const Stored& g, const Spref& sp = Spref())
{
    AgentSpref a = sp.Args();
    AgentGeometry in = GeometryOf(g);
    OCILobLocator* clob = H().lob_new(1);
    sb2 ind = 0;
    EXPECT_EQ(agent_AsText(&a, &in, &clob, &ind), 0);
    EXPECT_EQ(Errors(), Raised{});
    return ind == -1 ? "<NULL>" : LobText(clob);
}

TEST(MorvaneConversion, AsTextWritesTheTextFormOfEachKind)
{
    const Stored point = Make(1, {1, 2});
    const Stored line_z = Make(4, {0, 0, 1, 1.5, 2, 0}, {0}, {7, 8, 9});
    const Stored holed = Make(8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 2, 2, 4, 2, 4, 4, 2, 4, 2, 2}, {0, 5});
    const Stored two = Make(8,
                            {0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 2, 2, 4, 2, 4, 4, 2, 4, 2, 2,  //
                             20, 0, 30, 0, 30, 10, 20, 10, 20, 0, 22, 2, 24, 2, 24, 4, 22, 4, 22, 2},
                            {0, 5, 10, 15});
    Stored nil;
    nil.bytes = "";
    SgCoordRef* known = nullptr;
    SgCoordRefCreate(&known);
    ASSERT_EQ(SgCoordRefSetById(known, 32633), 0);
    std::string wkt(SG_COORDREF_DESCRIPTION_SIZE, '\0');
    ASSERT_EQ(SgCoordRefGetDescription(known, wkt.data()), 0);
    SgCoordRefFree(known);
    Spref projected;
    projected.text = wkt.c_str();
    InFreshProcess([&] {
        EXPECT_EQ(TextOf(nil), "EMPTY");
        EXPECT_EQ(TextOf(point), "POINT  ( 1.00000000 2.00000000)");
        EXPECT_EQ(TextOf(point, projected), "POINT  ( 1.00000000 2.00000000)");  // with a coordinate system
        EXPECT_EQ(TextOf(line_z), "LINESTRING Z ( 0.00000000 0.00000000 7.00000000, 1.00000000 1.50000000 8.00000000,"
                                  " 2.00000000 0.00000000 9.00000000)");
        const std::string t = TextOf(holed);
        // One part of two point lists: the shell and the hole.
        ASSERT_EQ(t.rfind("POLYGON  ((", 0), 0u) << t;
        EXPECT_EQ(std::count(t.begin(), t.end(), '('), 3) << t;
        EXPECT_NE(t.find("),("), std::string::npos) << t;
        EXPECT_EQ(t.substr(t.size() - 2), "))");
        const std::string m = TextOf(two);
        ASSERT_EQ(m.rfind("MULTIPOLYGON  (((", 0), 0u) << m;
        EXPECT_EQ(std::count(m.begin(), m.end(), '('), 7) << m;
        EXPECT_NE(m.find(")),(("), std::string::npos) << m;
        EXPECT_EQ(m.substr(m.size() - 3), ")))");

        // Each text read back gives the same attributes and points.
        for (const Stored* g : {&point, &line_z, &holed, &two}) {
            const std::string text = TextOf(*g);
            SCOPED_TRACE(text);
            OCILobLocator* clob = H().lob_new(1);
            H().lob_set(clob, text.data(), text.size());
            AgentResult r = FreshResult();
            H().number_set_int(&r.entity, 0);  // any kind
            AgentSpref a = Spref().Args();
            EXPECT_EQ(agent_GeometryFromText(clob, 0, &a, &r), 0);
            EXPECT_EQ(Errors(), Raised{});
            EXPECT_EQ(IntOf(r.numpts), g->numpts);
            EXPECT_EQ(r.numpts_ind, 0);
            EXPECT_EQ(IntOf(r.entity), g->entity);
            EXPECT_EQ(LobText(r.points), g->bytes);
            EXPECT_EQ(r.minz_ind, g == &line_z ? 0 : -1);
        }
    });
}

// A multi kind of one part is stored as its single kind; of two parts as the multi kind (lines
// that do not cross themselves as simple lines, 4 and 260).
TEST(MorvaneConversion, OnePartMultiIsStoredAsItsSingleKind)
{
    InFreshProcess([&] {
        const struct {
            const char* text;
            int entity;
        } cases[] = {
            {"MULTIPOINT ((1 1))", 1},
            {"MULTILINESTRING ((0 0, 1 1))", 4},
            {"MULTIPOLYGON (((0 0, 4 0, 4 4, 0 0)))", 8},
            {"MULTIPOINT ((1 1), (2 2))", 257},
            {"MULTILINESTRING ((0 0, 1 1), (2 2, 3 1))", 260},
            {"MULTIPOLYGON (((0 0, 4 0, 4 4, 0 0)), ((10 10, 14 10, 14 14, 10 10)))", 264},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            OCILobLocator* clob = H().lob_new(1);
            H().lob_set(clob, c.text, strlen(c.text));
            AgentResult r = FreshResult();
            H().number_set_int(&r.entity, 0);  // any kind
            AgentSpref a = Spref().Args();
            EXPECT_EQ(agent_GeometryFromText(clob, 0, &a, &r), 0);
            EXPECT_EQ(Errors(), Raised{});
            EXPECT_EQ(IntOf(r.entity), c.entity);
        }
    });
}

// Coordinates far from zero take more characters than the first size of the text buffer
// allows for; the text still comes out whole, each value as "%.8lf" writes it.
TEST(MorvaneConversion, AsTextOfLongCoordinatesIsWhole)
{
    Spref far;
    far.falsex = far.falsey = -1e18;
    far.xyunits = 1;
    std::vector<double> xy;
    for (int i = 1; i <= 400; ++i) {
        xy.push_back(-1e18 + 1024.0 * i);
        xy.push_back(-1e18 + 2048.0 * i);
    }
    const Stored many = Make(1, xy, {0}, {}, {}, far);
    std::string expected = "MULTIPOINT  (";
    for (size_t i = 0; i < xy.size(); i += 2) expected += Fixed(xy[i]) + Fixed(xy[i + 1]) + ",";
    expected.back() = ')';
    ASSERT_GT(expected.size(), 400u * 56 + 30);  // beyond what the buffer is first grown to
    InFreshProcess([&] { EXPECT_EQ(TextOf(many, far), expected); });
}

TEST(MorvaneConversion, GeometryFromTextReportsUnreadableText)
{
    const std::string short_text = "POINT (1 2) trailing";  // 20 characters
    const std::string long_text = "POINT (1 2) " + std::string(1488, 'x');
    ASSERT_EQ(short_text.size(), 20u);
    ASSERT_EQ(long_text.size(), 1500u);
    InFreshProcess([&] {
        for (const std::string& text : {short_text, long_text}) {
            OCILobLocator* clob = H().lob_new(1);
            H().lob_set(clob, text.data(), text.size());
            AgentResult r = FreshResult();
            H().number_set_int(&r.entity, 0);
            AgentSpref a = Spref().Args();
            EXPECT_EQ(agent_GeometryFromText(clob, 0, &a, &r), -1);
            Raised e = Errors();
            ASSERT_EQ(e.size(), 1u);
            EXPECT_EQ(e[0].first, 20004);
            const std::string head = "Error generating shape from text: Invalid text used to construct geometry (-1).\n";
            EXPECT_EQ(e[0].second, text.size() < 1500 ? head + " \nText: " + text + "\n" : head);
        }
        AgentResult r = FreshResult();
        AgentSpref a = Spref().Args();
        EXPECT_EQ(agent_GeometryFromText(H().lob_new(1), -1, &a, &r), -1);
        EXPECT_EQ(Errors(), (Raised{{20005, "Invalid (NULL) Lob locator (geometry_str)."}}));
    });
}

// The WKB of a geometry as GEOS writes it.
std::string GeosWkb(GEOSContextHandle_t h, const char* wkt)
{
    GEOSWKTReader* r = GEOSWKTReader_create_r(h);
    GEOSGeometry* g = GEOSWKTReader_read_r(h, r, wkt);
    GEOSWKBWriter* w = GEOSWKBWriter_create_r(h);
    size_t n = 0;
    unsigned char* b = GEOSWKBWriter_write_r(h, w, g, &n);
    std::string out(reinterpret_cast<char*>(b), n);
    GEOSFree_r(h, b);
    GEOSWKBWriter_destroy_r(h, w);
    GEOSGeom_destroy_r(h, g);
    GEOSWKTReader_destroy_r(h, r);
    return out;
}

TEST(MorvaneConversion, WkbFromGeosComesBackThroughAsBinary)
{
    GEOSContextHandle_t h = GEOS_init_r();
    const char* wkts[] = {"POINT (3.5 -2)", "MULTIPOINT ((1 1), (2 5))", "LINESTRING (0 0, 10 5, 3 8)",
                          "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 4 2, 2 2))",
                          "MULTILINESTRING ((0 0, 1 1), (5 5, 6 4, 7 7))",
                          "MULTIPOLYGON (((0 0, 4 0, 4 4, 0 4, 0 0)), ((10 10, 14 10, 12 13, 10 10)))"};
    std::vector<std::string> inputs;
    for (const char* w : wkts) inputs.push_back(GeosWkb(h, w));
    std::vector<std::string> outputs(inputs.size());
    // The entries run in the child; the WKB they give back is compared here.
    int pipe_fd[2];
    ASSERT_EQ(pipe(pipe_fd), 0);
    InFreshProcess([&] {
        close(pipe_fd[0]);
        for (const std::string& wkb : inputs) {
            AgentResult r = FreshResult();
            OCINumber code;
            H().number_set_int(&code, 8);
            AgentSpref a = Spref().Args();
            EXPECT_EQ(agent_GeomFromShape(&code, BlobOf(wkb), 0, &a, &r), 0);
            EXPECT_EQ(Errors(), Raised{});
            AgentGeometry g{};
            g.numpts = r.numpts;
            g.entity = r.entity;
            g.points = r.points;
            OCILobLocator* out = H().lob_new(0);
            sb2 ind = 0;
            EXPECT_EQ(agent_AsBinary(&a, &g, &out, &ind), 0);
            EXPECT_EQ(ind, 0);
            std::string back = LobText(out);
            uint32_t n = static_cast<uint32_t>(back.size());
            (void)!write(pipe_fd[1], &n, 4);
            (void)!write(pipe_fd[1], back.data(), n);
        }
        close(pipe_fd[1]);
    });
    close(pipe_fd[1]);
    for (auto& o : outputs) {
        uint32_t n = 0;
        ASSERT_EQ(read(pipe_fd[0], &n, 4), 4);
        o.resize(n);
        ASSERT_EQ(read(pipe_fd[0], o.data(), n), static_cast<ssize_t>(n));
    }
    close(pipe_fd[0]);
    GEOSWKBReader* reader = GEOSWKBReader_create_r(h);
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(wkts[i]);
        GEOSGeometry* a = GEOSWKBReader_read_r(h, reader, reinterpret_cast<const unsigned char*>(inputs[i].data()),
                                               inputs[i].size());
        GEOSGeometry* b = GEOSWKBReader_read_r(h, reader, reinterpret_cast<const unsigned char*>(outputs[i].data()),
                                               outputs[i].size());
        ASSERT_NE(b, nullptr);
        GEOSNormalize_r(h, a);
        GEOSNormalize_r(h, b);
        EXPECT_EQ(GEOSEqualsExact_r(h, a, b, 0.001), 1);  // one system unit
        GEOSGeom_destroy_r(h, a);
        GEOSGeom_destroy_r(h, b);
    }
    GEOSWKBReader_destroy_r(h, reader);
    GEOS_finish_r(h);
}

// Holes that cross themselves, or cross or collapse once on the grid, through the text and
// the WKB entries: every lobe kept as GEOS's repair keeps it (a bow-tie hole takes out both
// triangles, 82; a hole with a loop keeps the loop as land, 47.075), the valid polygon whose
// hole crosses itself on a grid of one unit keeps its loop (47 on the grid), and a hole smaller
// than a cell of the 1e-7 grid vanishes instead of failing the constructor.
TEST(MorvaneConversion, SelfCrossingAndSubCellHolesKeepTheirArea)
{
    Spref fine;  // the 1e-7 grid of the unknown plane reference
    fine.falsex = fine.falsey = -45035996.0495;
    fine.xyunits = 1e7;
    Spref unit;  // a grid of one unit
    unit.falsex = unit.falsey = -45035997;
    unit.xyunits = 1;
    struct Case {
        const char* wkt;
        const Spref* sp;
        double area;
        long long entity;
    };
    const Case cases[] = {
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 8 8, 8 2, 2 8, 2 2))", &fine, 82, 8},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (1 1, 2 1, 6 6, 7 4, 4 4, 8 1, 9 1, 9 9, 1 9, 1 1))", &fine, 47.075,
         0x108},
        {"POLYGON ((9 0, 0 0, 0 8, 9 8, 9 0), (2 1, 3.1 1, 4 6, 7 5, 7 3, 3.4 2.2, 4 1, 8 1, 8 7, 2 7, 2 1))", &unit, 47,
         0x108},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (5.00000002 5.00000002, 4.99999999 5.00000001, 5.00000002 "
         "5.00000001, 5.00000002 5.00000002))",
         &fine, 100, 8},
    };
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<std::string> wkbs;
    for (const Case& c : cases) wkbs.push_back(GeosWkb(h, c.wkt));
    GEOS_finish_r(h);
    InFreshProcess([&] {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.wkt);
            AgentSpref a = c.sp->Args();
            OCILobLocator* clob = H().lob_new(1);
            H().lob_set(clob, c.wkt, std::strlen(c.wkt));
            AgentResult from_text = FreshResult();
            H().number_set_int(&from_text.entity, 0);
            EXPECT_EQ(agent_GeometryFromText(clob, 0, &a, &from_text), 0);
            AgentResult from_wkb = FreshResult();
            OCINumber code;
            H().number_set_int(&code, 8);
            EXPECT_EQ(agent_GeomFromShape(&code, BlobOf(wkbs[i]), 0, &a, &from_wkb), 0);
            EXPECT_EQ(Errors(), Raised{});
            for (const AgentResult* r : {&from_text, &from_wkb}) {
                EXPECT_NEAR(RealOf(r->area), c.area, 1e-9);
                EXPECT_EQ(IntOf(r->entity), c.entity);
            }
        }
    });
}

TEST(MorvaneConversion, GeomFromShapeHoldsItsConstraints)
{
    GEOSContextHandle_t h = GEOS_init_r();
    const std::string line_wkb = GeosWkb(h, "LINESTRING (0 0, 10 5)");
    GEOS_finish_r(h);
    // A two-part polyline as a shape buffer.
    std::string polyline;
    {
        Spref sp;
        SgCoordRef* cr = sp.Make();
        SgShape* s = nullptr;
        SgShapeCreate(cr, &s);
        SgSimplePoint pts[] = {{0, 0}, {1, 1}, {5, 5}, {6, 4}};
        int32_t offsets[] = {0, 2};
        ASSERT_EQ(SgShapeGenerateLine(4, 2, offsets, pts, nullptr, nullptr, s), 0);
        int32_t size = 0, written = 0;
        ASSERT_EQ(SgShapeGetBinarySize(s, &size), 0);
        polyline.resize(static_cast<size_t>(size));
        ASSERT_EQ(SgShapeToBinary(s, size, &written, reinterpret_cast<unsigned char*>(polyline.data())), 0);
        polyline.resize(static_cast<size_t>(written));
        SgShapeFree(s);
        SgCoordRefFree(cr);
    }
    InFreshProcess([&] {
        const struct {
            int code;
            const std::string* input;
            Raised raised;
        } cases[] = {
            {9, &line_wkb,
             {{20015, "Error generating shape from binary: Type mismatch WKB shape is LineWKB operator (ST_PointFromWkb)."}}},
            {10, &line_wkb, {}},
            {3, &polyline, {{20015, "Error generating shape from binary: Too many parts (20607).\n"}}},
            {6, &polyline, {}},
            {1, &polyline, {}},
            {15, &polyline, {}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.code);
            AgentResult r = FreshResult();
            OCINumber code;
            H().number_set_int(&code, c.code);
            AgentSpref a = Spref().Args();
            agent_GeomFromShape(&code, BlobOf(*c.input), 0, &a, &r);
            EXPECT_EQ(Errors(), c.raised);
            const bool written = c.raised.empty() && c.code <= 14;
            EXPECT_EQ(r.points_ind, written ? 0 : 5);
            EXPECT_EQ(IntOf(r.entity), written ? (c.code == 10 ? 4 : 260) : -777) << "entity";
        }
    });
}

TEST(MorvaneConversion, PointCountsAndTheWorkRecordReset)
{
    const Stored line = Make(2, {0, 0, 1, 1, 2, 0}, {0});
    InFreshProcess([&] {
        AgentGeometry g = GeometryOf(line);
        AgentSpref a = Spref().Args();
        OCINumber count;
        sb2 ind = -1;
        EXPECT_EQ(agent_GetShape(&g, &a, &count, &ind), 0);
        EXPECT_EQ(IntOf(count), 3);
        EXPECT_EQ(ind, 0);
        ExtProcInfo* ctx = Begin();  // GetShape left work record 1 on its own stack reference
        EXPECT_EQ(ctx->work[0].feature_shape.coordref, ctx->work_arrays[0].coordref);
        H().call_end();

        // A count that the BLOB cannot hold is refused, not decoded from the bytes of an earlier call.
        AgentGeometry empty = GeometryOf(line);
        H().lob_set(empty.points, "", 0);
        EXPECT_EQ(agent_GetShape(&empty, &a, &count, &ind), -1);
        EXPECT_EQ(Errors(), (Raised{{20015, "Error generating shape from binary (20602)\n"}}));
        OCILobLocator* wkb = H().lob_new(0);
        sb2 wkb_ind = 0;
        EXPECT_EQ(agent_AsBinary(&a, &empty, &wkb, &wkb_ind), -1);
        EXPECT_EQ(Errors(), (Raised{{20011, "Error generating shape. (SHAPE1)"}}));

        // With no points AsBinary builds neither spatial reference nor shape.
        Spref unreadable;
        unreadable.text = "not a coordinate system";
        AgentSpref u = unreadable.Args();
        AgentGeometry none = GeometryOf(line);
        H().number_set_int(&none.numpts, 0);
        H().number_set_int(&none.entity, 8);
        H().lob_set(none.points, "", 0);
        wkb_ind = 0;
        EXPECT_EQ(agent_AsBinary(&u, &none, &wkb, &wkb_ind), 0);
        EXPECT_EQ(Errors(), Raised{});
        EXPECT_EQ(wkb_ind, 0);
        const std::string empty_polygon("\x01\x03\0\0\0\0\0\0\0", 9);  // no rings
        EXPECT_EQ(LobText(wkb), empty_polygon);
        // With points, an unreadable system ends the call quietly with a NULL answer.
        wkb_ind = 0;
        AgentGeometry some = GeometryOf(line);
        EXPECT_EQ(agent_AsBinary(&u, &some, &wkb, &wkb_ind), 0);
        EXPECT_EQ(Errors(), Raised{});
        EXPECT_EQ(wkb_ind, -1);
        OCILobLocator* text = H().lob_new(1);
        H().lob_set(text, "POINT (9 9)", 11);
        sb2 text_ind = 0;
        EXPECT_EQ(agent_AsText(&u, &some, &text, &text_ind), 0);
        EXPECT_EQ(Errors(), Raised{});
        EXPECT_EQ(text_ind, -1);
    });
}

// A compressed XML BLOB: the text's length as a varint, then from byte 8 its zlib stream.
std::string XmlBlob(const std::string& text, int32_t declared)
{
    std::string blob(8, '\0');
    JXS_encode_varLONG(declared, reinterpret_cast<unsigned char*>(blob.data()));
    uLongf n = compressBound(text.size());
    std::string z(n, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(text.data()), text.size());
    return blob + z.substr(0, n);
}

TEST(MorvaneConversion, XmlDocumentsAreInflatedIntoText)
{
    std::string doc = "<doc>";
    while (doc.size() < 4990) doc += "<item>caf\xC3\xA9 \xE2\x82\xAC</item>";
    doc += "</doc>";
    const int32_t chars = 5000;
    InFreshProcess([&] {
        OCILobLocator* text = H().lob_new(1);
        sb2 ind = 0;
        EXPECT_EQ(agent_KIVXML_To_Text(BlobOf(XmlBlob(doc, chars)), 0, &text, &ind), 0);
        EXPECT_EQ(Errors(), Raised{});
        EXPECT_EQ(ind, 0);
        EXPECT_EQ(LobText(text), doc);  // non-ASCII characters intact, nothing after them
        ExtProcInfo* ctx = Begin();
        EXPECT_EQ(ctx->xmltext_capacity, 20000u);
        H().call_end();

        // Damaged BLOBs give a NULL text without an exception.
        const std::string cases[] = {std::string(8, '\0'), "", XmlBlob(doc, -5), XmlBlob(doc, 0), XmlBlob(doc, 0x7FFFFFF),
                                     XmlBlob(doc, chars).substr(0, 40)};
        for (const std::string& blob : cases) {
            OCILobLocator* out = H().lob_new(1);
            H().lob_set(out, "stale", 5);
            ind = 0;
            EXPECT_EQ(agent_KIVXML_To_Text(BlobOf(blob), 0, &out, &ind), 0) << blob.size();
            EXPECT_EQ(ind, -1) << blob.size();
            EXPECT_EQ(Errors(), Raised{});
        }
        ind = 0;
        EXPECT_EQ(agent_KIVXML_To_Text(BlobOf(""), -1, &text, &ind), -1);
        EXPECT_EQ(Errors(), (Raised{{20005, "Invalid (NULL) Lob locator (xml)."}}));
    });
}

}  // namespace

// Little-endian WKB from a type word and coordinates, for the kinds GEOS writes in another form.
std::string HandWkb(uint32_t type, const std::vector<double>& values, int32_t count = -1)
{
    std::string out(1, '\x01');
    out.append(reinterpret_cast<const char*>(&type), 4);
    if (count >= 0) out.append(reinterpret_cast<const char*>(&count), 4);
    for (double v : values) out.append(reinterpret_cast<const char*>(&v), 8);
    return out;
}

// Damaged or unusual input that the SQL functions refuse or take is answered the same way:
// bytes after the geometry and a polygon that splits into several are refused, Z-flagged WKB
// is taken by the kind-constrained constructors as by the unconstrained one.
TEST(MorvaneConversion, GeomFromShapeAnswersDamagedWkbAsTheSqlFunctionsDo)
{
    GEOSContextHandle_t h = GEOS_init_r();
    const std::string point = GeosWkb(h, "POINT (1 2)");
    const std::string crossing = GeosWkb(h, "POLYGON ((0 0, 4 0, 0 4, 4 4, 0 0))");
    GEOS_finish_r(h);
    const std::string trailing = point + std::string(8, '\0');
    const std::string point_z = HandWkb(0x80000001u, {1, 2, 3});
    const std::string line_z = HandWkb(0x80000002u, {0, 0, 1, 5, 5, 2}, 2);
    const std::string extra = "Error generating shape from binary: Invalid shape (20800).\n";
    InFreshProcess([&] {
        const struct {
            int code;
            const std::string* input;
            Raised raised;
            int entity;  // of the written result
        } cases[] = {
            {8, &trailing, {{20015, extra}}, 0},
            {9, &trailing, {{20015, extra}}, 0},
            {8, &point_z, {}, 1},
            {9, &point_z, {}, 1},
            {10, &line_z, {}, 4},
            {11, &crossing, {{20015, "Error generating shape from binary: Too many parts (20607).\n"}}, 0},
            {8, &crossing, {}, 264},  // the unconstrained constructor takes the split
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.code);
            AgentResult r = FreshResult();
            OCINumber code;
            H().number_set_int(&code, c.code);
            AgentSpref a = Spref().Args();
            agent_GeomFromShape(&code, BlobOf(*c.input), 0, &a, &r);
            EXPECT_EQ(Errors(), c.raised);
            EXPECT_EQ(r.points_ind, c.raised.empty() ? 0 : 5);
            EXPECT_EQ(IntOf(r.entity), c.raised.empty() ? c.entity : -777) << "entity";
            if (c.input != &crossing && c.raised.empty()) {
                EXPECT_EQ(r.minz_ind, 0) << "z kept";
            }
        }
    });
}

// A stored geometry whose point count does not match its points, or whose spatial reference has
// no usable grid, is no geometry: every entry refuses it (AsText and AsBinary answer NULL or
// raise, never a body-less or collapsed text, nor an empty geometry).
TEST(MorvaneConversion, DamagedRowsAndSystemsAreRefused)
{
    const Stored ring = Make(8, {0, 0, 4, 0, 4, 4, 0, 4, 0, 0});
    const Stored line = Make(2, {0, 0, 1, 1, 2, 0});
    Stored short4 = ring, short3 = ring, negative = line, beyond = ring;
    short4.numpts = 4;
    short3.numpts = 3;
    negative.numpts = -1;
    beyond.numpts = 6;
    const double inf = HUGE_VAL, nan = std::nan("");
    auto spref = [](double Spref::*field, double v) {
        Spref s;
        s.*field = v;
        return s;
    };
    const Spref systems[] = {spref(&Spref::xyunits, 1e300), spref(&Spref::xyunits, inf),
                             spref(&Spref::xyunits, nan),   spref(&Spref::falsex, nan),
                             spref(&Spref::falsey, nan),    spref(&Spref::falsex, -inf),
                             spref(&Spref::zunits, inf),    spref(&Spref::falsez, nan),
                             spref(&Spref::munits, nan),    spref(&Spref::falsem, inf)};
    const Raised shape_error{{20011, "Error generating shape. (SHAPE1)"}};
    InFreshProcess([&] {
        for (const Stored* g : {&short4, &short3, &negative, &beyond}) {
            SCOPED_TRACE(g->numpts);
            AgentSpref a = Spref().Args();
            AgentGeometry in = GeometryOf(*g);
            OCILobLocator* text = H().lob_new(1);
            sb2 text_ind = 0;
            EXPECT_EQ(agent_AsText(&a, &in, &text, &text_ind), 0);
            EXPECT_EQ(Errors(), Raised{});
            EXPECT_EQ(text_ind, -1) << LobText(text);
            OCILobLocator* wkb = H().lob_new(0);
            sb2 wkb_ind = 0;
            EXPECT_EQ(agent_AsBinary(&a, &in, &wkb, &wkb_ind), -1);
            EXPECT_EQ(Errors(), shape_error);
            AgentResult r = FreshResult();
            agent_Verify(&a, &in, &r);
            EXPECT_EQ(Errors(), shape_error);
        }
        for (const Spref& sp : systems) {
            SCOPED_TRACE(::testing::Message() << sp.falsex << " " << sp.falsey << " " << sp.xyunits << " " << sp.falsez
                                              << " " << sp.zunits << " " << sp.falsem << " " << sp.munits);
            AgentSpref a = sp.Args();
            AgentGeometry in = GeometryOf(line);
            OCILobLocator* text = H().lob_new(1);
            sb2 text_ind = 0;
            EXPECT_EQ(agent_AsText(&a, &in, &text, &text_ind), 0);
            EXPECT_EQ(Errors(), Raised{});
            EXPECT_EQ(text_ind, -1) << LobText(text);
            OCILobLocator* wkb = H().lob_new(0);
            sb2 wkb_ind = 0;
            EXPECT_EQ(agent_AsBinary(&a, &in, &wkb, &wkb_ind), 0);
            EXPECT_EQ(wkb_ind, -1);
            AgentResult r = FreshResult();
            agent_Verify(&a, &in, &r);
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_EQ(Errors()[0].first, 20002);
            // The text reader refuses the same system.
            OCILobLocator* clob = H().lob_new(1);
            H().lob_set(clob, "POINT (1 2)", 11);
            AgentResult t = FreshResult();
            EXPECT_EQ(agent_GeometryFromText(clob, 0, &a, &t), -1);
            EXPECT_EQ(Errors().size(), 1u);
        }
    });
}
