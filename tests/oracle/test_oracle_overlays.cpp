// Overlay and reprojection entries through the test agent: areas of the four overlays beside
// GEOS, the intersection that keeps the line of an area and a line, the refused operation
// code, Spatial_Operations1 re-projecting the second geometry only when the srids differ, and
// Transform re-gridding within one coordinate system, and re-projection from a source whose
// envelope the entry settled beside the same source left to the re-projection.
#include "agent_relations.h"
#include "geometry_fixtures.h"
#include "oracle/overlay_entries.h"
#include "shape/model/comp_feature_internal.h"
#include "shape/model/sg_accessors.h"
#include "shape/operations/sg_reproject.h"

#include <algorithm>
#include <map>
#include <string>

#include <geos_c.h>

namespace {

using namespace mvgeom;

AgentResult Overlay(int code, const Stored& a, const Stored& b, const Spref* second = nullptr)
{
    OCINumber c{};
    H().number_set_int(&c, code);
    const Spref first;
    AgentSpref s1 = first.Args();
    AgentGeometry g1 = GeometryOf(a), g2 = GeometryOf(b);
    AgentResult r = FreshResult();
    if (second) {
        AgentSpref s2 = second->Args();
        agent_Spatial_Operations1(&c, &s1, &g1, &s2, &g2, &r);
    } else {
        agent_Spatial_Operations2(&c, &s1, &g1, &g2, &r);
    }
    return r;
}

TEST(MorvaneOverlays, AreasAgreeWithGeos)
{
    const std::vector<double> a = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
    const std::vector<double> b = {4, 3, 15, 5, 7, 14, 4, 3};
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    GEOSGeometry* ga = GEOSWKTReader_read_r(h, reader, "POLYGON((0 0,10 0,10 10,0 10,0 0))");
    GEOSGeometry* gb = GEOSWKTReader_read_r(h, reader, "POLYGON((4 3,15 5,7 14,4 3))");
    double expected[4];
    GEOSGeometry* results[4] = {GEOSDifference_r(h, ga, gb), GEOSUnion_r(h, ga, gb), GEOSSymDifference_r(h, ga, gb),
                                GEOSIntersection_r(h, ga, gb)};
    for (int i = 0; i < 4; ++i) {
        GEOSArea_r(h, results[i], &expected[i]);
        GEOSGeom_destroy_r(h, results[i]);
    }
    const Stored sa = Make(8, a), sb = Make(8, b);
    const Stored line = Make(2, {-5, 5, 20, 5});
    InFreshProcess([&] {
        const int codes[4] = {28, 29, 30, 32};
        for (int i = 0; i < 4; ++i) {
            AgentResult r = Overlay(codes[i], sa, sb);
            EXPECT_TRUE(Errors().empty()) << codes[i];
            EXPECT_NEAR(RealOf(r.area), expected[i], 1e-3) << codes[i];  // system unit 0.001
        }
        // An area and a line meet in a line: the line comes back, whatever else the overlay finds.
        AgentResult r = Overlay(32, sa, line);
        EXPECT_EQ(IntOf(r.entity), 2);
        EXPECT_NEAR(RealOf(r.length), 10.0, 1e-3);
        Overlay(31, sa, sb);
        EXPECT_EQ(Errors(), (Raised{{20018, "Invalid Spatial Operation function"}}));
    });
    GEOSGeom_destroy_r(h, ga);
    GEOSGeom_destroy_r(h, gb);
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
}

// Overlays where parts or rings touch, beside GEOS: areas sharing only edges meet in a line of
// two parts; a hole touching its shell keeps its triangle in the difference; parts touching
// each other at a point, one of them touching the other operand's boundary, are their own
// intersection.
TEST(MorvaneOverlays, TouchingPartsAndHoles)
{
    const char* const two_squares = "MULTIPOLYGON(((0 0,10 0,10 10,0 10,0 0)),((20 0,30 0,30 10,20 10,20 0)))";
    const char* const middle = "POLYGON((10 0,20 0,20 10,10 10,10 0))";
    const char* const square = "POLYGON((0 0,10 0,10 10,0 10,0 0))";
    const char* const notched = "POLYGON((-1 5,11 5,11 11,-1 11,-1 5),(5 5,6 7,4 7,5 5))";
    const char* const touching = "MULTIPOLYGON(((0 2,3 1,3 3,1 3,0 2)),((3 3,5 3,5 5,3 5,3 3)))";
    std::map<std::string, Stored> stored = {
        {two_squares, Make(8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 20, 0, 30, 0, 30, 10, 20, 10, 20, 0}, {0, 5})},
        {middle, Make(8, {10, 0, 20, 0, 20, 10, 10, 10, 10, 0})},
        {square, Make(8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0})},
        // The hole touching its shell at (5 5), stored as one ring through the touching point.
        {notched, Make(8, {-1, 5, 5, 5, 4, 7, 6, 7, 5, 5, 11, 5, 11, 11, -1, 11, -1, 5})},
        {touching, Make(8, {0, 2, 3, 1, 3, 3, 1, 3, 0, 2, 3, 3, 5, 3, 5, 5, 3, 5, 3, 3}, {0, 5})},
    };
    struct Case {
        const char* what;
        int code;
        const char *a, *b;
        int entity;
        const char* kind;
        int lists; // point lists and their enclosing lists: each "(" of the text
    } const cases[] = {
        {"edges shared by two parts", 32, two_squares, middle, 258, "MULTILINESTRING", 3},
        {"hole touching its shell, difference", 28, square, notched, 264, "MULTIPOLYGON", 5},
        {"hole touching its shell, symmetric difference", 30, square, notched, 264, "MULTIPOLYGON", 7},
        {"parts touching at a point", 32, square, touching, 264, "MULTIPOLYGON", 5},
    };
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    InFreshProcess([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            GEOSGeometry* ga = GEOSWKTReader_read_r(h, reader, c.a);
            GEOSGeometry* gb = GEOSWKTReader_read_r(h, reader, c.b);
            GEOSGeometry* want = c.code == 28   ? GEOSDifference_r(h, ga, gb)
                                 : c.code == 30 ? GEOSSymDifference_r(h, ga, gb)
                                                : GEOSIntersection_r(h, ga, gb);
            double area = 0, length = 0;
            GEOSArea_r(h, want, &area);
            GEOSLength_r(h, want, &length);
            for (GEOSGeometry* g : {ga, gb, want}) GEOSGeom_destroy_r(h, g);

            AgentResult r = Overlay(c.code, stored[c.a], stored[c.b]);
            EXPECT_TRUE(Errors().empty());
            EXPECT_EQ(IntOf(r.entity), c.entity);
            EXPECT_NEAR(RealOf(r.area), area, 1e-3);
            EXPECT_NEAR(RealOf(r.length), length, 1e-3);
            // The stored result reads back as its kind, every part in a list of its own.
            size_t n = 0;
            const char* bytes = static_cast<const char*>(H().lob_data(r.points, &n));
            Stored result;
            result.bytes.assign(bytes, n);
            result.numpts = static_cast<int>(IntOf(r.numpts));
            result.entity = static_cast<int>(IntOf(r.entity));
            const Spref sp;
            AgentSpref args = sp.Args();
            AgentGeometry g = GeometryOf(result);
            OCILobLocator* clob = H().lob_new(1);
            sb2 ind = 0;
            EXPECT_EQ(agent_AsText(&args, &g, &clob, &ind), 0);
            const std::string text = LobText(clob);
            EXPECT_EQ(text.rfind(c.kind, 0), 0u) << text;
            EXPECT_EQ(std::count(text.begin(), text.end(), '('), c.lists) << text;
        }
    });
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
}

// Slivers thinner than the grid (a thousandth here): a thin triangle cut across near its tip
// has in common with the box the stretch of its base that its two sides collapse onto, not a
// repeated point or nothing; what the other box leaves of it is nothing (what is left of an area
// is an area or nothing, and a sliver has no area on the grid); a simple line running out and back
// a unit apart, cut across its turn, is the stretch its two passes collapse onto near the turn,
// once (not refused, nor written out and back), and its two passes apart where they are apart.
// Lines that share a stretch, or run back over one, hold it once in their union. The line
// cases' lengths are GEOS's overlay on the same grid; GEOS drops a collapsed area where this
// system keeps its line, so the slivers' lengths are fixed.
TEST(MorvaneOverlays, SliversCollapseToTheirLine)
{
    const Stored thin = Make(8, {0, 0, 10, 0, 0, 0.001, 0, 0});
    const Stored back = Make(4, {0, 0, 10, 0, 0, 0.001});
    const Stored tip_box = Make(8, {9, -1, 20, -1, 20, 1, 9, 1, 9, -1});
    const Stored base_box = Make(8, {-1, -1, 9, -1, 9, 1, -1, 1, -1, -1});
    const Stored left = Make(4, {0, 0, 10, 0}), right = Make(4, {5, 0, 15, 0});
    const Stored out_back = Make(2, {0, 0, 10, 0, 4, 0}), across = Make(4, {2, -1, 2, 1});
    const char* const back_wkt = "LINESTRING (0 0, 10 0, 0 0.001)";
    const char* const tip_wkt = "POLYGON ((9 -1, 20 -1, 20 1, 9 1, 9 -1))";
    struct Case {
        const char* what;
        int code;
        const Stored &a, &b;
        int kind;               // line 2 or simple line 4; 0 nothing
        double length;          // when there is no GEOS pair
        const char *ga, *gb;    // the pair for GEOS, or null
    } const cases[] = {
        {"intersection", 32, thin, tip_box, 2, 1, nullptr, nullptr},
        {"difference", 28, thin, base_box, 0, 0, nullptr, nullptr},
        {"line out and back, intersection", 32, back, tip_box, 2, 0, back_wkt, tip_wkt},
        {"line out and back, difference", 28, back, tip_box, 4, 0, back_wkt, tip_wkt},
        {"lines sharing a stretch, union", 29, left, right, 2, 0, "LINESTRING (0 0, 10 0)", "LINESTRING (5 0, 15 0)"},
        {"line partly back over itself, union", 29, out_back, across, 2, 0, "LINESTRING (0 0, 10 0, 4 0)",
         "LINESTRING (2 -1, 2 1)"},
    };
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    std::vector<double> want;
    for (const Case& c : cases) {
        if (!c.ga) {
            want.push_back(c.length);
            continue;
        }
        GEOSGeometry* ga = GEOSWKTReader_read_r(h, reader, c.ga);
        GEOSGeometry* gb = GEOSWKTReader_read_r(h, reader, c.gb);
        GEOSGeometry* r = c.code == 28   ? GEOSDifferencePrec_r(h, ga, gb, 0.001)
                          : c.code == 29 ? GEOSUnionPrec_r(h, ga, gb, 0.001)
                                         : GEOSIntersectionPrec_r(h, ga, gb, 0.001);
        double length = -1;
        if (r) GEOSLength_r(h, r, &length);
        want.push_back(length);
        for (GEOSGeometry* g : {ga, gb, r}) GEOSGeom_destroy_r(h, g);
    }
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
    InFreshProcess([&] {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.what);
            AgentResult r = Overlay(c.code, c.a, c.b);
            EXPECT_TRUE(Errors().empty());
            EXPECT_EQ(IntOf(r.entity) & 0xff, c.kind);
            if (c.kind == 0) continue;
            EXPECT_NEAR(RealOf(r.length), want[i], 1e-3);
            EXPECT_NEAR(RealOf(r.area), 0, 1e-9);
        }
    });
}

TEST(MorvaneOverlays, SecondGeometryMovesOnlyWhenTheSridsDiffer)
{
    Spref coarse;
    coarse.xyunits = 100;
    coarse.srid = 8;
    const Stored a = Make(8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0});
    const Stored b = Make(8, {5, 0, 15, 0, 15, 10, 5, 10, 5, 0}, {0}, {}, {}, coarse);
    InFreshProcess([&] {
        EXPECT_NEAR(RealOf(Overlay(32, a, b, &coarse).area), 50.0, 1e-3);  // re-gridded onto the first
        Spref same_srid = coarse;
        same_srid.srid = 7;  // equal srids alone decide
        AgentResult r = Overlay(32, a, b, &same_srid);
        // Taken as it is, the second geometry keeps its own grid: the overlay refuses the pair,
        // and the entry raises that rather than answering success with nothing written.
        EXPECT_EQ(Errors(), (Raised{{20603, "Incompatible spatial references"}}));
        EXPECT_EQ(IntOf(r.numpts), -777);
    });
}

// Decodes a stored geometry as the overlay entries do (z and m dropped unless kept) into a
// record on cr. With the entity type given only afterwards, the points are not checked against
// it (a work record's order).
void Decode(const Stored& g, int entity, bool keep_zm, SgCoordRef* cr, comp_feature& f, bool entity_after = false)
{
    std::memset(&f, 0, sizeof f);
    KivActivateShape(&f.feature_shape);
    f.feature_shape.coordref = cr;
    f.feature_shape.entity = static_cast<int16_t>(entity_after ? 0 : entity);
    ASSERT_EQ(KivMakeShapeFromArgs(nullptr, g.numpts, g.bytes.data(), static_cast<int64_t>(g.bytes.size()), keep_zm,
                                   keep_zm, 0, &f),
              0);
    f.feature_shape.entity = static_cast<int16_t>(entity);
}

// The envelope an operand is given before the overlay is the one normalisation gives it, with
// the same entity, point count, points, ranges and flags; shapes that normalisation would
// change otherwise (parts, repeated points, too few points, z or m, point types) are left alone.
TEST(MorvaneOverlays, SettledEnvelopeIsTheNormalisedOne)
{
    const std::vector<double> square = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
    const std::vector<double> holed = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 2, 2, 2, 4, 4, 4, 4, 2, 2, 2};
    const std::vector<double> twice = {0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 5, 5, 6, 5, 6, 6, 5, 6, 5, 5};
    const struct {
        const char* name;
        Stored stored;
        int entity;
        bool keep_zm, settles;
        bool misread = false;  // too few points for the kind: the entries' builder refuses them
    } cases[] = {
        {"ring", Make(8, square), 8, false, true},
        {"far ring", Make(8, {9e5, 8e5, 9.5e5, 8e5, 9.5e5, 8.7e5, 9e5, 8e5}), 8, false, true},
        {"holed", Make(8, holed, {0, 5}), 8, false, true},
        {"two rings", Make(8, twice, {0, 5}), 264, false, false},
        {"two rings as one", Make(8, twice, {0, 5}), 8, false, false},
        {"line", Make(2, {1, 2, 3, 5, 7, 1}), 2, false, true},
        {"simple line", Make(4, {1, 2, 3, 5, 7, 1}), 4, false, true},
        {"two points", Make(2, {1, 2, 3, 5}), 2, false, true},
        {"one part as multipart", Make(2, {1, 2, 3, 5}), 258, false, false},
        {"two lines", Make(2, {1, 2, 3, 5, 7, 1, 8, 8}, {0, 2}), 258, false, false},
        {"repeated point", Make(2, {1, 2, 3, 5, 3, 5, 7, 1}), 2, false, false},
        {"repeated area point", Make(2, {0, 0, 10, 0, 10, 0, 10, 10, 0, 0}), 8, false, false},
        {"three-point area", Make(2, {0, 0, 10, 0, 0, 0}), 8, false, false, true},
        {"one-point line", Make(1, {3, 4}), 2, false, false, true},
        {"point", Make(1, {3, 4}), 1, false, false},
        {"multipoint", Make(1, {3, 4, 5, 6}), 257, false, false},
        {"z and m dropped", Make(2, {1, 2, 3, 5, 7, 1}, {0}, {1, 2, 3}, {4, 5, 6}), 2, false, true},
        {"z and m kept", Make(2, {1, 2, 3, 5, 7, 1}, {0}, {1, 2, 3}, {4, 5, 6}), 2, true, false},
        {"empty", Stored{"", 0, 8}, 8, false, false},
    };
    const Spref sp;
    SgCoordRef* cr = sp.Make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        comp_feature settled, normalised;
        Decode(c.stored, c.entity, c.keep_zm, cr, settled, c.misread);
        Decode(c.stored, c.entity, c.keep_zm, cr, normalised, c.misread);
        mv_overlay::settle_extent(&settled.feature_shape);
        SgShape& a = settled.feature_shape;
        SgShape& b = normalised.feature_shape;
        if (!c.keep_zm) {
            // Settled from what the entries' decoder noted instead of a walk: the same record.
            comp_feature noted;
            jxs::PointFacts facts;
            ASSERT_EQ(jxs_entry::build(nullptr, noted, cr, c.entity, c.stored.numpts, c.stored.bytes.data(),
                                       static_cast<int64_t>(c.stored.bytes.size()), &facts),
                      c.misread ? jxs_entry::kMisreadKind : 0);
            if (!c.misread) {
                mv_overlay::settle_extent(&noted.feature_shape, &facts);
                const SgShape& d = noted.feature_shape;
                EXPECT_EQ(d.flags, a.flags);
                EXPECT_EQ(d.numpts, a.numpts);
                EXPECT_EQ(std::memcmp(&d.envelope, &a.envelope, sizeof d.envelope), 0);
                EXPECT_EQ(std::vector<int64_t>({d.zmin, d.zmax, d.mmin, d.mmax}),
                          std::vector<int64_t>({a.zmin, a.zmax, a.mmin, a.mmax}));
            }
            SgsShapeFree(&noted.feature_shape);
        }
        EXPECT_EQ((a.flags & SG_FLAG_EXTENT_VALID) != 0, c.settles);
        SgEnvelope ea{}, eb{};
        EXPECT_EQ(SgShapeGetExtent(&a, 0, &ea), SgShapeGetExtent(&b, 0, &eb));
        EXPECT_EQ(a.numpts, b.numpts);
        EXPECT_EQ(a.entity, b.entity);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(std::memcmp(&a.envelope, &b.envelope, sizeof a.envelope), 0);
        EXPECT_EQ(std::vector<int64_t>({a.zmin, a.zmax, a.mmin, a.mmax}),
                  std::vector<int64_t>({b.zmin, b.zmax, b.mmin, b.mmax}));
        EXPECT_EQ(std::memcmp(&ea, &eb, sizeof ea), 0);
        for (int32_t i = 0; i < std::min(a.numpts, b.numpts); ++i)
            EXPECT_TRUE(a.points[i].x == b.points[i].x && a.points[i].y == b.points[i].y) << i;
        SgsShapeFree(&a);
        SgsShapeFree(&b);
    }
    SgCoordRefFree(cr);
}

// Each overlay entry writes what the overlay routine gives on the operands decoded and
// normalised by the overlay itself: same counts, entity, envelope, measures and bytes.
TEST(MorvaneOverlays, EntryResultsEqualTheRoutinesOnDecodedOperands)
{
    const Stored shapes[] = {
        Make(8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}),
        Make(8, {4, 3, 15, 5, 7, 14, 4, 3}),
        Make(8, {1, 1, 9, 1, 9, 9, 1, 9, 1, 1, 3, 3, 3, 6, 6, 6, 6, 3, 3, 3}, {0, 5}),
        Make(8, {-2, -2, 1, -2, 1, 1, -2, 1, -2, -2, 8, 8, 12, 8, 12, 12, 8, 12, 8, 8}, {0, 5}),
        Make(2, {-5, 5, 5, 5, 5, 5, 20, 6}),
        Make(4, {-5, 2, 20, 8}),
    };
    using Routine = int (*)(ExtProcInfo*, SgShape*, SgShape*, SgShape*);
    InFreshProcess([&] {
        auto make_ref = Sym<int (*)(const char*, SgCoordRef*, double, double, double, double, double, double,
                                    double)>("KivMakeSpatialRef");
        auto activate = Sym<void (*)(SgShape*)>("KivActivateShape");
        auto make_shape = Sym<int (*)(ExtProcInfo*, int32_t, const void*, int64_t, int, int, int, comp_feature*)>(
            "KivMakeShapeFromArgs");
        auto params = Sym<int (*)(ExtProcInfo*, comp_feature*, int, ShapeParams*, void**, int32_t*)>(
            "KivShapeGetParams");
        const std::pair<int, const char*> routines[] = {
            {28, "S_st_difference"}, {29, "S_st_union"}, {30, "S_st_symmetricdiff"}, {32, "S_st_intersection"}};
        const Spref sp;
        for (const Stored& a : shapes)
            for (const Stored& b : shapes)
                for (const auto& [code, name] : routines) {
                    SCOPED_TRACE(::testing::Message() << name << " " << a.entity << "/" << a.numpts << " "
                                                      << b.entity << "/" << b.numpts);
                    AgentResult r = Overlay(code, a, b);
                    ExtProcInfo* ctx = Begin();
                    SgCoordRef refs[3];
                    comp_feature f[3];
                    for (int i = 0; i < 3; ++i) {
                        make_ref(sp.text, &refs[i], sp.falsex, sp.falsey, sp.xyunits, sp.falsez, sp.zunits,
                                 sp.falsem, sp.munits);
                        std::memset(&f[i], 0, sizeof f[i]);
                        activate(&f[i].feature_shape);
                        f[i].feature_shape.coordref = &refs[i];
                    }
                    const Stored* in[2] = {&a, &b};
                    for (int i = 0; i < 2; ++i) {
                        f[i].feature_shape.entity = static_cast<int16_t>(in[i]->entity);
                        ASSERT_EQ(make_shape(ctx, in[i]->numpts, in[i]->bytes.data(),
                                             static_cast<int64_t>(in[i]->bytes.size()), 0, 0, 0, &f[i]),
                                  0);
                        f[i].feature_shape.entity = static_cast<int16_t>(in[i]->entity);
                    }
                    const int rc = Sym<Routine>(name)(ctx, &f[0].feature_shape, &f[1].feature_shape,
                                                     &f[2].feature_shape);
                    ShapeParams p{};
                    void* bytes = nullptr;
                    int32_t count = 0;
                    if (rc == 0) {
                        ASSERT_EQ(params(ctx, &f[2], 0, &p, &bytes, &count), 0);
                    }
                    const std::string expected = count > 0 ? std::string(static_cast<char*>(bytes), count) : "";
                    H().call_end();
                    if (rc != 0) {  // the entry returns the status unraised and writes nothing
                        EXPECT_EQ(IntOf(r.numpts), -777);
                        continue;
                    }
                    if (p.numpts == 0 && p.entity == 0) {
                        EXPECT_EQ(IntOf(r.entity), 0);
                        continue;
                    }
                    EXPECT_EQ(IntOf(r.numpts), p.numpts);
                    EXPECT_EQ(IntOf(r.entity), p.entity);
                    const double got[6] = {RealOf(r.minx), RealOf(r.miny), RealOf(r.maxx),
                                           RealOf(r.maxy), RealOf(r.area), RealOf(r.length)};
                    const double want[6] = {p.minx, p.miny, p.maxx, p.maxy, p.area, p.length};
                    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << i;
                    EXPECT_EQ(LobText(r.points), expected);
                }
    });
}

TEST(MorvaneTransform, SameSystemOtherUnitsRegridsEveryPart)
{
    const Stored lines = Make(2, {1.234, 2.346, 5.5, 6.25, 7, 8, 9.127, 3.5}, {0, 2});
    Spref coarse;
    coarse.xyunits = 100;
    coarse.srid = 8;
    InFreshProcess([&] {
        const Spref fine;
        for (int gt : {0, 999999}) {  // an unknown transformation code goes on without one
            OCINumber code{};
            H().number_set_int(&code, gt);
            AgentSpref s1 = fine.Args(), s2 = coarse.Args();
            AgentGeometry g = GeometryOf(lines);
            AgentResult r = FreshResult();
            EXPECT_EQ(agent_Transform(&code, &s1, &g, &s2, &r), 0) << gt;
            EXPECT_TRUE(Errors().empty());
            EXPECT_EQ(IntOf(r.numpts), lines.numpts);
            // Plane coordinates stay, to the coarser grid's resolution.
            EXPECT_NEAR(RealOf(r.minx), 1.23, 1e-9);
            EXPECT_NEAR(RealOf(r.miny), 2.35, 1e-9);
            EXPECT_NEAR(RealOf(r.maxx), 9.13, 1e-9);
            EXPECT_NEAR(RealOf(r.maxy), 8.0, 1e-9);
        }
        Spref broken = coarse;
        broken.text = "NOT A SYSTEM";
        OCINumber code{};
        H().number_set_int(&code, 0);
        AgentSpref s1 = fine.Args(), s2 = broken.Args();
        AgentGeometry g = GeometryOf(lines);
        AgentResult r = FreshResult();
        agent_Transform(&code, &s1, &g, &s2, &r);
        EXPECT_EQ(Errors(), (Raised{{20002, "Error converting spatial reference (SHAPE2)"}}));
    });
}

// Everything a re-projection writes into its result, and the source's points after it.
std::string Outcome(SgStatus st, const SgShape& r, const SgShape& source)
{
    std::string t = "status " + std::to_string(st) + " n " + std::to_string(r.numpts) + " entity " +
                    std::to_string(r.entity) + " flags " + std::to_string(r.flags) + " env " +
                    std::to_string(r.envelope.minx) + "," + std::to_string(r.envelope.miny) + "," +
                    std::to_string(r.envelope.maxx) + "," + std::to_string(r.envelope.maxy) + " z " +
                    std::to_string(r.zmin) + ".." + std::to_string(r.zmax) + " m " + std::to_string(r.mmin) + ".." +
                    std::to_string(r.mmax);
    uint64_t a = 0, l = 0;
    std::memcpy(&a, &r.area, sizeof a);
    std::memcpy(&l, &r.length, sizeof l);
    t += " area " + std::to_string(a) + " length " + std::to_string(l);
    for (const SgShape* s : {&r, &source}) {
        t += " | pts";
        for (int32_t i = 0; i < s->numpts && s->points; ++i) {
            t += " " + std::to_string(s->points[i].x) + "," + std::to_string(s->points[i].y);
            if (s->zvalues) t += "," + std::to_string(s->zvalues[i]);
            if (s->mvalues) t += "," + std::to_string(s->mvalues[i]);
        }
    }
    return t;
}

// A source whose envelope the entry settled is re-projected as the same source left for the
// re-projection to normalise (which then works on a copy): same result to the bit, same source
// after it. Sources the settling takes and sources it leaves, onto a projected system and onto
// the same geographic system on another grid.
TEST(MorvaneTransform, SettledSourceReprojectsAsTheUnsettledOne)
{
    Spref geographic;
    geographic.falsex = geographic.falsey = -400;
    geographic.xyunits = 1e7;
    geographic.text = kWgs84;
    const std::vector<double> ring = {6, 44, 12, 44, 12, 48, 6, 48, 6, 44};
    const std::vector<double> holed = {6, 44, 12, 44, 12, 48, 6, 48, 6, 44, 8, 45, 8, 46, 9, 46, 9, 45, 8, 45};
    const struct {
        const char* name;
        Stored stored;
        int entity;
        bool keep_zm;
    } cases[] = {
        {"line", Make(2, {6, 44, 8.5, 45.25, 11.75, 47.5, 7, 46}, {0}, {}, {}, geographic), 2, false},
        {"simple line", Make(4, {6, 44, 8.5, 45.25, 11.75, 47.5}, {0}, {}, {}, geographic), 4, false},
        {"self-crossing simple line", Make(4, {6, 44, 12, 48, 12, 44, 6, 48}, {0}, {}, {}, geographic), 4, false},
        {"area", Make(8, ring, {0}, {}, {}, geographic), 8, false},
        {"area with a hole", Make(8, holed, {0, 5}, {}, {}, geographic), 8, false},
        {"two lines", Make(2, {6, 44, 7, 45, 10, 46, 11, 47}, {0, 2}, {}, {}, geographic), 258, false},
        {"repeated point", Make(2, {6, 44, 7, 45, 7, 45, 9, 46}, {0}, {}, {}, geographic), 2, false},
        {"z and m", Make(2, {6, 44, 7, 45, 9, 46}, {0}, {1, 2, 3}, {4, 5, 6}, geographic), 2, true},
        {"across the antimeridian", Make(2, {170, 10, 179.9999999, 11, -179.9999999, 12, -170, 13}, {0}, {}, {},
                                         geographic), 2, false},
        {"along the range's limits", Make(2, {-180, -90, 180, -90, 180, 90, -180, 90}, {0}, {}, {}, geographic), 2,
         false},
        {"near a pole", Make(4, {0, 89.9999999, 90, 89.9999999, 180, 89.9999999}, {0}, {}, {}, geographic), 4,
         false},
        {"empty", Stored{"", 0, 2}, 2, false},
    };
    SgCoordRef* source_ref = geographic.Make();
    ASSERT_EQ(SgCoordRefSetByDescription(source_ref, kWgs84), 0);
    SgCoordRef* utm = Spref().Make();
    SgCoordRefSetXY(utm, -1e7, -1e7, 1e4);
    ASSERT_EQ(SgCoordRefSetByDescription(utm, kUtm32), 0);
    SgCoordRef* other_grid = Spref().Make();
    SgCoordRefSetXY(other_grid, -500, -500, 1e6);
    ASSERT_EQ(SgCoordRefSetByDescription(other_grid, kWgs84), 0);
    int settled_count = 0, second_tries = 0;
    for (const auto& c : cases) {
        for (SgCoordRef* target : {utm, other_grid}) {
            SCOPED_TRACE(std::string(c.name) + (target == utm ? " to UTM" : " to another grid"));
            comp_feature settled, left;
            Decode(c.stored, c.entity, c.keep_zm, source_ref, settled);
            Decode(c.stored, c.entity, c.keep_zm, source_ref, left);
            mv_overlay::settle_extent(&settled.feature_shape);
            settled_count += (settled.feature_shape.flags & SG_FLAG_EXTENT_VALID) != 0;
            {
                // Settled from what Transform's decoder noted instead of a walk: the same record.
                comp_feature noted;
                std::memset(&noted, 0, sizeof noted);
                KivActivateShape(&noted.feature_shape);
                noted.feature_shape.coordref = source_ref;
                noted.feature_shape.entity = static_cast<int16_t>(c.entity);
                jxs::PointFacts facts;
                ASSERT_EQ(jxs_entry::make_noted(nullptr, c.stored.numpts, c.stored.bytes.data(),
                                                static_cast<int64_t>(c.stored.bytes.size()), c.keep_zm, c.keep_zm,
                                                noted, &facts),
                          0);
                noted.feature_shape.entity = static_cast<int16_t>(c.entity);
                mv_overlay::settle_extent(&noted.feature_shape, &facts);
                const SgShape& a = settled.feature_shape;
                const SgShape& d = noted.feature_shape;
                EXPECT_EQ(d.flags, a.flags);
                EXPECT_EQ(std::memcmp(&d.envelope, &a.envelope, sizeof d.envelope), 0);
                EXPECT_EQ(std::vector<int64_t>({d.zmin, d.zmax, d.mmin, d.mmax}),
                          std::vector<int64_t>({a.zmin, a.zmax, a.mmin, a.mmax}));
                SgsShapeFree(&noted.feature_shape);
            }
            SgShape *ra = nullptr, *rb = nullptr;
            SgShapeCreate(target, &ra);
            SgShapeCreate(target, &rb);
            SgStatus sa = SgShapeChangeCoordRef(&settled.feature_shape, target, nullptr, ra);
            SgStatus sb = SgShapeChangeCoordRef(&left.feature_shape, target, nullptr, rb);
            EXPECT_EQ(Outcome(sa, *ra, settled.feature_shape), Outcome(sb, *rb, left.feature_shape));
            if (sa == -2035) {  // the entry's second try, as a plain line
                settled.feature_shape.entity = left.feature_shape.entity = SG_ENTITY_LINE;
                sa = SgShapeChangeCoordRef(&settled.feature_shape, target, nullptr, ra);
                sb = SgShapeChangeCoordRef(&left.feature_shape, target, nullptr, rb);
                EXPECT_EQ(Outcome(sa, *ra, settled.feature_shape), Outcome(sb, *rb, left.feature_shape));
                ++second_tries;
            }
            SgShapeFree(ra);
            SgShapeFree(rb);
            SgsShapeFree(&settled.feature_shape);
            SgsShapeFree(&left.feature_shape);
        }
    }
    EXPECT_EQ(settled_count, 2 * 8);  // the shortcut is taken where it can be
    EXPECT_GT(second_tries, 0);
    for (SgCoordRef* cr : {source_ref, utm, other_grid}) SgCoordRefFree(cr);
}

}  // namespace
