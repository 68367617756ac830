// Relation entries through the test agent: SpatialRelations2 by code beside GEOS on pairs in
// general position, the relation matrix (NULL, malformed, valid), distances, empty sides, and
// the secondary filter Test_Features (candidates inside the search geometry, an empty list,
// a claimed count beyond the collections).
#include "agent_relations.h"
#include "geometry_fixtures.h"

#include <geos_c.h>

#include <functional>
#include <random>

namespace {

using namespace mvgeom;

struct Pair {
    const char* name;
    int kind1;
    std::vector<double> xy1;
    int kind2;
    std::vector<double> xy2;
};

std::string Wkt(int kind, const std::vector<double>& xy)
{
    std::string s = kind == 8 ? "POLYGON((" : kind == 1 ? "POINT(" : "LINESTRING(";
    for (size_t i = 0; i < xy.size(); i += 2)
        s += (i ? "," : "") + std::to_string(xy[i]) + " " + std::to_string(xy[i + 1]);
    return s + (kind == 8 ? "))" : ")");
}

// The answer of GEOS for one relation code (the code's meaning in SpatialRelations2).
int GeosAnswer(GEOSContextHandle_t h, const GEOSGeometry* a, const GEOSGeometry* b, int code, const char* matrix)
{
    switch (code) {
    case 1: return GEOSIntersects_r(h, a, b);
    case 2: return GEOSWithin_r(h, a, b);
    case 3: return GEOSOverlaps_r(h, a, b);
    case 4: return GEOSTouches_r(h, a, b);
    case 5: return GEOSContains_r(h, a, b);
    case 6: return GEOSCrosses_r(h, a, b);
    case 9: return GEOSDisjoint_r(h, a, b);
    case 11: return GEOSRelatePattern_r(h, a, b, matrix);
    default: return -1;
    }
}

int Relation(int code, const Stored& g1, const Stored& g2, const char* matrix = nullptr, double distance = 0,
             double* real = nullptr)
{
    OCINumber c{}, result{};
    H().number_set_int(&c, code);
    H().number_set_real(&result, distance);
    sb2 ind = 5;
    const Spref spref;  // the text pointer of the arguments points into it
    AgentSpref sp = spref.Args();
    AgentGeometry a = GeometryOf(g1), b = GeometryOf(g2);
    const int rc = agent_SpatialRelations2(&c, matrix, matrix ? 0 : -1, &sp, &a, &b, &result, &ind);
    if (ind != 0) return -100 - ind;  // raised or ended early: no answer
    EXPECT_EQ(rc, 0) << "code " << code;
    if (real) {
        *real = RealOf(result);
        return 0;
    }
    return static_cast<int>(IntOf(result));
}

TEST(MorvaneRelations, CodesAgreeWithGeos)
{
    const std::vector<Pair> pairs = {
        {"overlapping squares", 8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}, 8, {5, 5, 15, 5, 15, 15, 5, 15, 5, 5}},
        {"square in square", 8, {2, 2, 4, 2, 4, 4, 2, 4, 2, 2}, 8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}},
        {"square around square", 8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}, 8, {2, 2, 4, 2, 4, 4, 2, 4, 2, 2}},
        {"squares sharing a side", 8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}, 8, {10, 2, 20, 2, 20, 8, 10, 8, 10, 2}},
        {"apart", 8, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, 8, {5, 5, 6, 5, 6, 6, 5, 6, 5, 5}},
        {"line through square", 2, {-5, 5, 15, 5.5}, 8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}},
        {"crossing lines", 2, {0, 0, 10, 10}, 2, {0, 10, 10, 0}},
        {"line ending on line", 2, {0, 0, 5, 5}, 2, {0, 10, 10, 0}},
        {"point in square", 1, {3, 4}, 8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}},
    };
    const char* const patterns[] = {"T*F**F***", "FF*FF****", "2********", "T*T***T**", "F***T****"};
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    for (const Pair& p : pairs) {
        GEOSGeometry* a = GEOSWKTReader_read_r(h, reader, Wkt(p.kind1, p.xy1).c_str());
        GEOSGeometry* b = GEOSWKTReader_read_r(h, reader, Wkt(p.kind2, p.xy2).c_str());
        ASSERT_TRUE(a && b) << p.name;
        const Stored g1 = Make(p.kind1, p.xy1), g2 = Make(p.kind2, p.xy2);
        InFreshProcess([&] {
            for (int code : {1, 2, 3, 4, 5, 6, 9})
                EXPECT_EQ(Relation(code, g1, g2), GeosAnswer(h, a, b, code, nullptr)) << p.name << ", code " << code;
            for (const char* m : patterns)
                EXPECT_EQ(Relation(11, g1, g2, m), GeosAnswer(h, a, b, 11, m)) << p.name << ", matrix " << m;
            EXPECT_EQ(Relation(7, g1, g2), GEOSEquals_r(h, a, b)) << p.name;
            EXPECT_EQ(Relation(7, g1, g1), 1) << p.name;
        });
        GEOSGeom_destroy_r(h, a);
        GEOSGeom_destroy_r(h, b);
    }
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
}

TEST(MorvaneRelations, MatrixDistanceEmptySidesAndCodes)
{
    const Stored square = Make(8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0});
    const Stored far = Make(8, {13, 0, 14, 0, 14, 1, 13, 1, 13, 0});
    const Stored touching = Make(8, {10, 0, 12, 0, 12, 1, 10, 1, 10, 0});
    const Stored empty;  // nil: no points, entity 0
    InFreshProcess([&] {
        // The matrix reaches the relation language only as nine cells; anything else is refused.
        struct {
            const char* matrix;
            bool refused;
        } matrices[] = {{nullptr, true},          {"T*F**F", true},       {"T*F**F***F", true},
                        {"T*F**F**'", true},      {"T*F**F*'')", true},   {"T*F**X***", true},
                        {"FF*FF****", false},     {"ff*ff****", false}};
        for (const auto& c : matrices) {
            const int r = Relation(11, square, far, c.matrix);
            if (c.refused) {
                EXPECT_EQ(r, -99) << (c.matrix ? c.matrix : "NULL");  // indicator -1
                EXPECT_EQ(Errors(), (Raised{{20019, "ST_Relate matrix is NULL."}}));
            } else {
                EXPECT_EQ(r, 1) << c.matrix;
            }
        }
        double d = -1;
        EXPECT_EQ(Relation(10, square, far, nullptr, 0, &d), 0);
        EXPECT_NEAR(d, 3.0, 1e-9);
        EXPECT_EQ(Relation(12, square, touching, nullptr, 0), 1);  // distance 0: they meet
        EXPECT_EQ(Relation(12, square, far, nullptr, 0), 0);
        EXPECT_EQ(Relation(12, square, far, nullptr, 3.5), 1);
        EXPECT_EQ(Relation(1, square, touching), 1);
        EXPECT_EQ(Relation(1, empty, square), 0);
        EXPECT_EQ(Relation(1, square, empty), 0);
        EXPECT_EQ(Relation(31, square, far), -99);
        EXPECT_EQ(Errors(), (Raised{{20010, "Invalid Spatial Relation function"}}));
    });
}

// A geometry read by the text constructor, as a caller would store it.
Stored FromText(const std::string& text)
{
    OCILobLocator* clob = H().lob_new(1);
    H().lob_set(clob, text.data(), text.size());
    AgentResult r = FreshResult();
    H().number_set_int(&r.entity, 0);  // any kind
    AgentSpref a = Spref().Args();
    EXPECT_EQ(agent_GeometryFromText(clob, 0, &a, &r), 0) << text;
    Stored out;
    out.bytes = LobText(r.points);
    out.numpts = static_cast<int>(IntOf(r.numpts));
    out.entity = static_cast<int>(IntOf(r.entity));
    return out;
}

// Touching and self-touching shapes: a line through the point where two parts meet lies
// within them; a line's end on its own interior is boundary only; a closed path touched at
// its closing point is not simple. Answers and matrices are those of GEOS.
TEST(MorvaneRelations, TouchingShapes)
{
    InFreshProcess([&] {
        const Stored parts = FromText("MULTIPOLYGON (((0 0, 2 0, 2 2, 0 2, 0 0)), ((1 2, 2 4, 0 4, 1 2)))");
        const Stored through = FromText("LINESTRING (1 0.5, 1 3.5)");
        const Stored hook = FromText("LINESTRING (0 0, 4 4, 4 2, 2 2)");
        const Stored cross = FromText("LINESTRING (4 0, 0 4)");
        const Stored loop = FromText("MULTILINESTRING ((0 0, 2 0, 1 1, 0 0), (0 0, -2 0))");
        const Stored chain = FromText("MULTILINESTRING ((0 0, 2 0), (2 0, 2 2), (2 0, 4 -1))");
        EXPECT_EQ(Relation(2, through, parts), 1);
        EXPECT_EQ(Relation(11, through, parts, "10F0FF212"), 1);
        EXPECT_EQ(Relation(5, parts, through), 1);
        EXPECT_EQ(Relation(4, hook, cross), 1);
        EXPECT_EQ(Relation(6, hook, cross), 0);
        EXPECT_EQ(Relation(11, hook, cross, "FF10F0102"), 1);
        const struct {
            const Stored* g;
            int simple;
        } simplicity[] = {{&loop, 0}, {&chain, 1}, {&hook, 0}};
        for (const auto& c : simplicity) {
            AgentSpref a = Spref().Args();
            AgentGeometry in = GeometryOf(*c.g);
            OCINumber result;
            EXPECT_EQ(agent_IsSimple(&a, &in, &result), 0);
            EXPECT_EQ(IntOf(result), c.simple) << "entity " << c.g->entity;
        }
        EXPECT_EQ(Errors(), Raised{});
    });
}

// SpatialRelations1: the second geometry on a grid of its own is re-gridded onto the first's
// when the srids differ; equal srids take it as it is.
TEST(MorvaneRelations, SecondReferenceIsRegriddedUnlessTheSridsAgree)
{
    Spref fine;  // 1000 units a metre, srid 7
    Spref coarse;
    coarse.xyunits = 100;
    coarse.srid = 8;
    const Stored inner = Make(8, {2, 2, 4, 2, 4, 4, 2, 4, 2, 2}, {0}, {}, {}, fine);
    const Stored outer = Make(8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}, {0}, {}, {}, coarse);
    InFreshProcess([&] {
        auto run = [&](const Spref& second) {
            OCINumber c{}, result{};
            H().number_set_int(&c, 2);
            sb2 ind = 5;
            AgentSpref a = fine.Args(), b = second.Args();
            AgentGeometry g1 = GeometryOf(inner), g2 = GeometryOf(outer);
            EXPECT_EQ(agent_SpatialRelations1(&c, nullptr, -1, &a, &g1, &b, &g2, &result, &ind), 0);
            EXPECT_EQ(ind, 0);
            return IntOf(result);
        };
        EXPECT_EQ(run(coarse), 1);  // re-gridded: the inner square lies in the outer one
        Spref same_srid = coarse;
        same_srid.srid = fine.srid;
        EXPECT_EQ(run(same_srid), 0);  // taken unchanged, the outer square lands elsewhere
        EXPECT_TRUE(Errors().empty());
    });
}

// The filter: candidates as collections, the row ids of those that hold appended.
struct Filter {
    std::vector<Stored> candidates;
    std::vector<int> tokens;  // what each row id points at
    std::function<void(AgentCandidates&)> tweak;  // changes the collections before the call
    int expected_rc = 0;

    std::vector<int> Run(int code, const Stored& search, int claimed = -1, sb2* out_ind = nullptr,
                         long long* count = nullptr, const Spref* candidates_ref = nullptr)
    {
        auto coll_new = reinterpret_cast<OCIColl* (*)(int)>(agent_sym("ocih_coll_new"));
        auto append = reinterpret_cast<sword (*)(OCIEnv*, OCIError*, const void*, const void*, OCIColl*)>(
            agent_sym("OCICollAppend"));
        auto get = reinterpret_cast<sword (*)(OCIEnv*, OCIError*, const OCIColl*, sb4, boolean*, void**, void**)>(
            agent_sym("OCICollGetElem"));
        AgentCandidates c{};
        c.entities = coll_new(0);
        c.numpts = coll_new(0);
        c.blobs = coll_new(1);
        c.rids = coll_new(2);
        tokens.resize(candidates.size());
        for (size_t i = 0; i < candidates.size(); ++i) {
            OCINumber n{}, e{};
            H().number_set_int(&n, candidates[i].numpts);
            H().number_set_int(&e, candidates[i].entity);
            append(nullptr, nullptr, &e, nullptr, c.entities);
            append(nullptr, nullptr, &n, nullptr, c.numpts);
            append(nullptr, nullptr, BlobOf(candidates[i].bytes), nullptr, c.blobs);
            tokens[i] = static_cast<int>(i);
            append(nullptr, nullptr, &tokens[i], nullptr, c.rids);
        }
        H().number_set_int(&c.count, claimed < 0 ? static_cast<int>(candidates.size()) : claimed);
        if (tweak) tweak(c);
        OCIColl* out = coll_new(2);
        OCINumber code_n{}, dist{}, out_count{};
        H().number_set_int(&code_n, code);
        H().number_set_int(&out_count, -777);
        sb2 ind = 5;
        const Spref spref;  // the text pointer of the arguments points into it
    AgentSpref sp = spref.Args();
        AgentGeometry g = GeometryOf(search);
        if (candidates_ref) {
            AgentSpref sp2 = candidates_ref->Args();
            EXPECT_EQ(agent_Test_Features2(&code_n, &sp, &sp2, &g, &dist, -1, &c, &out, &ind, &out_count),
                      expected_rc);
        } else {
            EXPECT_EQ(agent_Test_Features(&code_n, &sp, &g, &dist, -1, &c, &out, &ind, &out_count), expected_rc);
        }
        if (out_ind) *out_ind = ind;
        if (count) H().number_get_int(&out_count, count);
        std::vector<int> selected;
        for (int k = 0;; ++k) {
            boolean exists = 0;
            void* elem = nullptr;
            get(nullptr, nullptr, out, k, &exists, &elem, nullptr);
            if (!exists) break;
            // The output holds the row-id elements as the iterator gave them.
            selected.push_back(**static_cast<int**>(*static_cast<void**>(elem)));
        }
        return selected;
    }
};

TEST(MorvaneRelations, FilterSelectsCandidatesOfTheSearchGeometry)
{
    const Stored search = Make(8, {0, 0, 100, 0, 100, 100, 0, 100, 0, 0});
    InFreshProcess([&] {
        Filter f;
        f.candidates = {Make(8, {10, 10, 20, 10, 20, 20, 10, 20, 10, 10}),      // inside
                        Make(8, {90, 90, 110, 90, 110, 110, 90, 110, 90, 90}),  // overlapping
                        Make(2, {200, 200, 300, 300}),                            // apart
                        Make(1, {50, 50})};                                      // inside
        EXPECT_EQ(f.Run(2, search), (std::vector<int>{0, 3}));  // the candidate in the search geometry
        EXPECT_EQ(f.Run(1, search), (std::vector<int>{0, 1, 3}));
        EXPECT_EQ(f.Run(3, search), (std::vector<int>{1}));
        for (int code : {9, 10, 11, 12, 40}) EXPECT_TRUE(f.Run(code, search).empty()) << code;
        EXPECT_TRUE(Errors().empty());
        // The relation entry asks the other way round: the search polygon is not in the candidate.
        EXPECT_EQ(Relation(2, search, f.candidates[0]), 0);
        EXPECT_EQ(Relation(2, f.candidates[0], search), 1);

        sb2 ind = 5;
        long long count = 0;
        EXPECT_EQ(f.Run(1, search, -1, &ind, &count).size(), 3u);
        EXPECT_EQ(ind, 0);
        EXPECT_EQ(count, 3);
        // A count beyond the collections stops at their end.
        EXPECT_EQ(f.Run(1, search, 9, &ind, &count), (std::vector<int>{0, 1, 3}));
        EXPECT_TRUE(Errors().empty());

        Filter none;
        count = -777;
        EXPECT_TRUE(none.Run(1, search, -1, &ind, &count).empty());
        EXPECT_EQ(ind, -1);
        EXPECT_EQ(count, -777);  // no count written
    });
}

// A candidate collection passed as NULL (by indicator or as a null pointer) while candidates
// are announced is raised, never answered as an empty selection; with no candidates none is read.
TEST(MorvaneRelations, FilterRaisesOnNullCandidateCollections)
{
    const Stored search = Make(8, {0, 0, 100, 0, 100, 100, 0, 100, 0, 0});
    InFreshProcess([&] {
        const char* const rids_text = "Failed to get boundary rids from collection (NULL collection)";
        struct {
            const char* name;
            std::function<void(AgentCandidates&)> tweak;
            const char* raised;
        } cases[] = {
            {"rids null", [](AgentCandidates& c) { c.rids = nullptr; }, rids_text},
            {"rids indicator", [](AgentCandidates& c) { c.rids_ind = -1; }, rids_text},
            {"entities indicator", [](AgentCandidates& c) { c.entities_ind = -1; },
             "Candidate entity collection is NULL"},
            {"counts null", [](AgentCandidates& c) { c.numpts = nullptr; },
             "Candidate point count collection is NULL"},
            {"blobs indicator", [](AgentCandidates& c) { c.blobs_ind = -1; }, "Candidate points collection is NULL"},
            {"all four null",
             [](AgentCandidates& c) { c.entities = c.numpts = c.blobs = c.rids = nullptr; },
             "Candidate entity collection is NULL"},
        };
        for (const auto& k : cases) {
            for (bool second : {false, true}) {
                Filter f;
                f.candidates = {Make(8, {10, 10, 20, 10, 20, 20, 10, 20, 10, 10})};
                f.tweak = k.tweak;
                f.expected_rc = -1;
                const Spref other;
                EXPECT_TRUE(f.Run(1, search, -1, nullptr, nullptr, second ? &other : nullptr).empty()) << k.name;
                EXPECT_EQ(Errors(), (Raised{{20000, k.raised}})) << k.name << (second ? " (second form)" : "");
            }
        }
        // No candidates announced: the NULL collections are not read, and nothing is selected.
        Filter none;
        none.tweak = [](AgentCandidates& c) { c.entities = c.numpts = c.blobs = c.rids = nullptr; };
        sb2 ind = 5;
        EXPECT_TRUE(none.Run(1, search, 0, &ind).empty());
        EXPECT_EQ(ind, -1);
        EXPECT_TRUE(Errors().empty());
    });
}

// Random candidates of every kind on a small grid, many of them touching the search geometry
// at vertices, along edges or only by envelope: whatever shortcuts the filter takes over a
// list of candidates, it selects exactly those for which the relation entry, asked about the
// one pair, answers 1. Code 2 asks "candidate in search", which the entry asks as code 5 with
// the search geometry first. The candidates vary in size, so one record of the filter holds
// larger and smaller shapes in turn; some claim the multipart type for a single part.
TEST(MorvaneRelations, FilterAnswersAsTheRelationEntryForEachCandidate)
{
    std::mt19937 rng(4712);
    auto coord = [&rng](int lo, int hi) { return static_cast<double>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    auto box = [&](double x, double y, double w, double h) {
        return std::vector<double>{x, y, x + w, y, x + w, y + h, x, y + h, x, y};
    };
    std::vector<Stored> candidates;
    for (int n = 0; n < 160; ++n) {
        const double x = coord(0, 36), y = coord(0, 36);
        switch (n % 8) {
        case 0: candidates.push_back(Make(1, {x, y})); break;
        case 1: candidates.push_back(Make(1, {x, y, coord(0, 40), coord(0, 40), coord(0, 40), coord(0, 40)})); break;
        case 2: {
            std::vector<double> xy = {x, y};
            for (int k = 0, m = 1 + n % 5; k < m; ++k) xy.insert(xy.end(), {coord(0, 40), coord(0, 40)});
            candidates.push_back(Make(n % 3 ? 4 : 2, xy));
            break;
        }
        case 3: candidates.push_back(Make(2, {x, y, coord(0, 40), coord(0, 40), coord(0, 40), coord(0, 40), x, y + 2}, {0, 2})); break;
        case 4: candidates.push_back(Make(2, {x, y, x + 4, y, x + 4, y + 4, x, y + 4, x, y})); break;  // closed line
        case 5: candidates.push_back(Make(8, box(x, y, 1 + coord(0, 12), 1 + coord(0, 12)))); break;
        case 6: {
            std::vector<double> xy = box(x, y, 8, 8), hole = box(x + 2, y + 2, 4, 4);
            xy.insert(xy.end(), hole.begin(), hole.end());
            candidates.push_back(Make(8, xy, {0, 5}));
            break;
        }
        default: {
            Stored line = Make(2, {x, y, coord(0, 40), coord(0, 40)});
            line.entity = 2 | 0x100;  // the multipart type, one part
            candidates.push_back(line);
            break;
        }
        }
    }
    // Points, squares and lines a grid step or two (0.001) off the boundary of the area below,
    // on either side, along its edges, its hole and its cut corner.
    for (double d : {-0.003, -0.002, -0.001, 0.0, 0.001, 0.002, 0.003}) {
        candidates.push_back(Make(1, {10 + d, 20}));
        candidates.push_back(Make(1, {16 + d, 20, 40, 40}));
        candidates.push_back(Make(1, {12 + d, 28 - d}));
        candidates.push_back(Make(8, box(6 + d, 18, 4, 4)));
        candidates.push_back(Make(8, box(24 + d, 20, 3, 3)));
        candidates.push_back(Make(2, {8, 8 + d, 12, 10 + d}));
        candidates.push_back(Make(2, {11 + d, 27 + d, 13, 40}));
    }
    // An area with a hole and a cut corner, its edges on the grid lines the candidates use, and
    // a line.
    std::vector<double> holed = {10, 10, 30, 10, 30, 30, 14, 30, 10, 26, 10, 10}, hole = box(16, 16, 8, 8);
    holed.insert(holed.end(), hole.begin(), hole.end());
    const Stored searches[] = {Make(8, holed, {0, 6}), Make(2, {4, 20, 20, 20, 20, 4, 36, 36})};
    candidates.insert(candidates.end(), std::begin(searches), std::end(searches));
    InFreshProcess([&] {
        for (const Stored& search : searches) {
            Filter f;
            f.candidates = candidates;
            for (int code : {1, 2, 3, 4, 5, 6, 8}) {
                std::vector<int> expected;
                for (size_t i = 0; i < candidates.size(); ++i)
                    if (Relation(code == 2 ? 5 : code, search, candidates[i]) == 1) expected.push_back(static_cast<int>(i));
                EXPECT_EQ(f.Run(code, search), expected) << "code " << code << ", search of type " << search.entity;
            }
        }
        EXPECT_TRUE(Errors().empty());
    });
}

// Test_Features2: candidates stored on a coarser grid of their own; the search geometry is
// re-expressed on it before the tests.
TEST(MorvaneRelations, SecondFilterTestsOnTheCandidatesReference)
{
    const Stored search = Make(8, {0, 0, 100, 0, 100, 100, 0, 100, 0, 0});
    Spref coarse;
    coarse.xyunits = 100;
    coarse.srid = 8;
    InFreshProcess([&] {
        Filter f;
        f.candidates = {Make(8, {10, 10, 20, 10, 20, 20, 10, 20, 10, 10}, {0}, {}, {}, coarse),
                        Make(2, {200, 200, 300, 300}, {0}, {}, {}, coarse), Make(1, {50, 50}, {0}, {}, {}, coarse)};
        EXPECT_EQ(f.Run(2, search, -1, nullptr, nullptr, &coarse), (std::vector<int>{0, 2}));
        EXPECT_EQ(f.Run(1, search, -1, nullptr, nullptr, &coarse), (std::vector<int>{0, 2}));
        EXPECT_TRUE(Errors().empty());
    });
}

}  // namespace
