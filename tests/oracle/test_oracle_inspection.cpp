// Inspection entries of morvane through the test agent: counts of rings and parts, features
// with offsets and coordinates in collections, simplicity, closure (z counts, m does not) and
// the dimension codes of a points BLOB's header.
#include "geometry_fixtures.h"

namespace {

using namespace mvgeom;

using CollGetElemFn = sword (*)(OCIEnv*, OCIError*, const OCIColl*, sb4, boolean*, void**, void**);

// Reads a collection of numbers by index from 0 until the getter reports no element there, so no
// size is asked for and an empty collection gives an empty vector.
std::vector<double> Values(OCIColl* coll)
{
    auto get = Sym<CollGetElemFn>("OCICollGetElem");
    std::vector<double> out;
    for (sb4 i = 0;; ++i) {
        // Reset on each turn, so a getter that leaves the flag alone ends the loop before the null
        // elem is read.
        boolean exists = 0;
        void* elem = nullptr;
        get(nullptr, nullptr, coll, i, &exists, &elem, nullptr);
        if (!exists) break;
        out.push_back(RealOf(*static_cast<OCINumber*>(elem)));
    }
    return out;
}

// A square ring of side 10, then a hole of side 2 from (2,2) to (4,4). Each ring repeats its first
// point at the end and so takes five points, or ten numbers; the hole starts at point 5.
const std::vector<double> kHoled = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 2, 2, 4, 2, 4, 4, 2, 4, 2, 2};

TEST(MorvaneInspection, GetNumValueCountsRingsAndParts)
{
    std::vector<double> two = kHoled;
    for (size_t i = 0; i < kHoled.size(); i += 2) {
        // Only x moves: the copy's shell spans 20 to 30, clear of the first at 0 to 10. The four
        // rings then start at 0, 5, 10 and 15, counted in points, not in numbers.
        two.push_back(kHoled[i] + 20);
        two.push_back(kHoled[i + 1]);
    }
    const Stored g = Make(8, two, {0, 5, 10, 15});
    InFreshProcess([&] {
        const struct {
            // Two shells and two holes make four rings, so an answer of 2 cannot come from
            // counting every ring.
            int code, value;
            Raised raised;
        } cases[] = {{25, 2, {}}, {26, 2, {}}, {24, -777, {{20010, "Invalid Spatial Relation function"}}}};
        for (const auto& c : cases) {
            OCINumber code, result;
            H().number_set_int(&code, c.code);
            // No count is negative, so a result still at -777 shows that the refused code 24 wrote
            // nothing.
            H().number_set_int(&result, -777);
            sb2 ind = 5;
            AgentSpref a = Spref().Args();
            AgentGeometry in = GeometryOf(g);
            agent_GetNumValue(&code, &a, &in, &result, &ind);
            EXPECT_EQ(Errors(), c.raised) << c.code;
            EXPECT_EQ(IntOf(result), c.value) << c.code;
        }
    });
}

TEST(MorvaneInspection, GetFeatureGivesOffsetsAndCoordinates)
{
    const Stored rectangle = Make(8, {0, 0, 0, 10, 20, 10, 20, 0, 0, 0});
    // The start point stands twice at the end, which gives this triangle five points like the
    // rectangle; a test by point count alone would confuse them.
    const Stored triangle = Make(8, {0, 0, 10, 0, 5, 10, 0, 0, 0, 0}, {0});
    const Stored lines = Make(2, {0, 0, 1, 1, 5, 5, 6, 4, 7, 7}, {0, 2});
    InFreshProcess([&] {
        auto coll_new = reinterpret_cast<OCIColl* (*)(int)>(agent_sym("ocih_coll_new"));
        // Resets the whole of f before the call: numbers to -777, indicators to 5 and new empty
        // collections, so nothing read afterwards can be left over from the shape before.
        auto run = [&](const Stored& g, AgentFeature& f) {
            f = AgentFeature{};
            for (OCINumber* n : {&f.numpts, &f.entity, &f.parts, &f.subparts, &f.rectangle}) H().number_set_int(n, -777);
            for (OCIColl** c : {&f.part_offsets, &f.subpart_offsets, &f.x, &f.y, &f.z, &f.m}) *c = coll_new(0);
            f.numpts_ind = f.part_offsets_ind = f.subpart_offsets_ind = f.x_ind = f.y_ind = f.z_ind = f.m_ind = 5;
            AgentSpref a = Spref().Args();
            AgentGeometry in = GeometryOf(g);
            EXPECT_EQ(agent_GetFeature(&a, &in, &f), 0);
            EXPECT_EQ(Errors(), Raised{});
        };
        AgentFeature f;
        run(rectangle, f);
        EXPECT_EQ(IntOf(f.rectangle), 1);
        EXPECT_EQ(IntOf(f.numpts), 5);
        EXPECT_EQ(IntOf(f.entity), 8);
        EXPECT_EQ(Values(f.part_offsets), (std::vector<double>{0}));
        EXPECT_EQ(Values(f.subpart_offsets), (std::vector<double>{0}));
        EXPECT_EQ(IntOf(f.subparts), 1);
        EXPECT_EQ(Values(f.x).size(), 5u);
        EXPECT_EQ(Values(f.y).size(), 5u);
        // With indicators of 0 (set), -1 (null) or 5 (untouched), four of them add up to 0 only
        // when all four are 0.
        EXPECT_EQ(f.x_ind + f.y_ind + f.part_offsets_ind + f.subpart_offsets_ind, 0);
        EXPECT_EQ(f.z_ind, 5);  // z and m collections are not filled
        run(triangle, f);
        EXPECT_EQ(IntOf(f.rectangle), 0);
        run(lines, f);
        EXPECT_EQ(IntOf(f.parts), 2);
        EXPECT_EQ(Values(f.part_offsets), (std::vector<double>{0, 2}));
        EXPECT_EQ(IntOf(f.subparts), 0);
        // Lines have no rings, so the offsets are made null (-1), which differs from being left
        // untouched (5).
        EXPECT_EQ(f.subpart_offsets_ind, -1);
        // The coordinates of both parts follow one another with nothing between them: 2 + 3 points
        // give 5 values, and only part_offsets tells where the second part starts.
        EXPECT_EQ(Values(f.x), (std::vector<double>{0, 1, 5, 6, 7}));
        EXPECT_EQ(Values(f.y), (std::vector<double>{0, 1, 5, 4, 7}));
    });
}

TEST(MorvaneInspection, SimpleAndClosed)
{
    const Stored repeated = Make(1, {1, 1, 2, 2, 1, 1});
    const Stored distinct = Make(1, {1, 1, 2, 2, 3, 1});
    const Stored polygon = Make(8, kHoled, {0, 5});
    const Stored line = Make(2, {0, 0, 10, 0, 10, 10});
    // The ends meet in x and y, but z runs from 1 to 4, so the ring is open. The next shape puts
    // the same values in m and counts as closed.
    const Stored ring_z = Make(4, {0, 0, 10, 0, 10, 10, 0, 0}, {0}, {1, 2, 3, 4});
    const Stored ring_m = Make(4, {0, 0, 10, 0, 10, 10, 0, 0}, {0}, {}, {1, 2, 3, 4});
    const Stored one_open = Make(2, {0, 0, 10, 0, 0, 10, 0, 0, 20, 20, 30, 20}, {0, 4});
    // The same two parts in the other order: a check that looked only at the first part, or only
    // at the last, would get one of the two shapes wrong.
    const Stored open_first = Make(2, {20, 20, 30, 20, 0, 0, 10, 0, 0, 10, 0, 0}, {0, 2});
    InFreshProcess([&] {
        const struct {
            const char* what;
            const Stored* g;
            // The entity replaces the stored one before the calls. The same line is not simple as
            // 2 but simple as 4, so the answer follows the code and not just the points. A closed
            // of -1 means closure is not asked.
            int entity, simple, closed;
        } cases[] = {
            {"multipoint with a repeated point", &repeated, 257, 0, -1},
            {"multipoint of distinct points", &distinct, 257, 1, -1},
            {"polygon with a hole", &polygon, 8, 0, 1},
            {"line", &line, 2, 0, 0},
            {"simple line", &line, 4, 1, 0},
            {"ring differing in z only", &ring_z, 4, 1, 0},
            {"ring differing in m only", &ring_m, 4, 1, 1},
            {"multipart line, second part open", &one_open, 258, 0, 0},
            {"multipart line, first part open", &open_first, 258, 0, 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            AgentSpref a = Spref().Args();
            AgentGeometry in = GeometryOf(*c.g);
            H().number_set_int(&in.entity, c.entity);
            OCINumber result, check_ring;
            H().number_set_int(&check_ring, 1);
            EXPECT_EQ(agent_IsSimple(&a, &in, &result), 0);
            EXPECT_EQ(IntOf(result), c.simple);
            if (c.closed >= 0) {
                EXPECT_EQ(agent_IsClosed(&a, &in, &check_ring, &result), 0);
                EXPECT_EQ(IntOf(result), c.closed);
            }
            EXPECT_EQ(Errors(), Raised{});
        }
        // The closure of a simple line reads the decoded points, not the caller's count.
        AgentSpref a = Spref().Args();
        AgentGeometry in = GeometryOf(ring_z);
        // The points BLOB holds four points. The count of 400 contradicts it, and the call must
        // answer -1 with an error instead of a closure.
        H().number_set_int(&in.numpts, 400);
        OCINumber result, check_ring;
        H().number_set_int(&check_ring, 0);
        EXPECT_EQ(agent_IsClosed(&a, &in, &check_ring, &result), -1);
        EXPECT_EQ(Errors(), (Raised{{20011, "Error generating shape. (SHAPE1)"}}));
    });
}

TEST(MorvaneInspection, DimensionCodesFromTheHeader)
{
    const Stored plain = Make(1, {1, 2});
    const Stored z = Make(1, {1, 2}, {0}, {3});
    const Stored m = Make(1, {1, 2}, {0}, {}, {4});
    const Stored zm = Make(1, {1, 2}, {0}, {3}, {4});
    InFreshProcess([&] {
        const struct {
            const Stored* g;
            // A z point and an m point both have 3 coordinates; only dim_type, 2 against 3, tells
            // them apart.
            int dim_type, coord_dim;
        } cases[] = {{&plain, 1, 2}, {&z, 2, 3}, {&m, 3, 3}, {&zm, 4, 4}};
        for (const auto& c : cases) {
            OCINumber dim_type, coord_dim;
            EXPECT_EQ(agent_GetDimType(BlobOf(c.g->bytes), 0, &dim_type), 0);
            EXPECT_EQ(agent_CoordDim(BlobOf(c.g->bytes), 0, &coord_dim), 0);
            EXPECT_EQ(IntOf(dim_type), c.dim_type);
            EXPECT_EQ(IntOf(coord_dim), c.coord_dim);
        }
        OCINumber r;
        // The indicator -1 marks the BLOB as null, where the calls above pass 0.
        EXPECT_EQ(agent_CoordDim(BlobOf(""), -1, &r), -1);
        EXPECT_EQ(Errors(), (Raised{{20005, "Invalid (NULL) Lob locator (points)."}}));
    });
}

}  // namespace
