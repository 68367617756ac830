// Construction and verification entries of morvane through the test agent: Verify of simple
// lines that cross themselves and of NULL input, and the wedge, circle and ellipse generators
// with their measure checks, z and m of the centre, and areas beside GEOS's.
#include "geometry_fixtures.h"

#include <geos_c.h>

namespace {

using namespace mvgeom;

// Entity 4 is a simple line and 2 a line: Verify is expected to return success and change the type
// instead of raising an error.
TEST(MorvaneConstruction, VerifyMakesCrossingSimpleLinesLines)
{
    // The first and last segments cross at (5, 5).
    const Stored crossing = Make(4, {0, 0, 10, 10, 10, 0, 0, 10});
    // The same crossing with a separate second part that starts at point 4. Its entity is 256
    // higher, and the expected change from 260 to 258 keeps that 256.
    const Stored crossing_parts = Make(4, {0, 0, 10, 10, 10, 0, 0, 10, 20, 0, 30, 0}, {0, 4});
    const Stored simple = Make(4, {0, 0, 10, 10, 20, 0});
    InFreshProcess([&] {
        const struct {
            const Stored* g;
            int entity_in, entity_out;
        } cases[] = {{&crossing, 4, 2}, {&crossing_parts, 260, 258}, {&simple, 4, 4}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.entity_in);
            AgentGeometry in = GeometryOf(*c.g);
            // Sets the declared type explicitly, so that Verify is given exactly the entity listed
            // in the case.
            H().number_set_int(&in.entity, c.entity_in);
            AgentResult r = FreshResult();
            AgentSpref a = Spref().Args();
            EXPECT_EQ(agent_Verify(&a, &in, &r), 0);
            EXPECT_EQ(Errors(), Raised{});
            EXPECT_EQ(IntOf(r.entity), c.entity_out);
            EXPECT_EQ(r.points_ind, 0);
            EXPECT_EQ(r.numpts_ind, 0);
        }
        // A NULL points indicator is reported before the srid is looked at.
        AgentGeometry in = GeometryOf(simple);
        in.points_ind = -1;
        AgentSpref a = Spref().Args();
        H().number_set_bad(&a.srid);
        AgentResult r = FreshResult();
        EXPECT_EQ(agent_Verify(&a, &in, &r), -1);
        EXPECT_EQ(Errors(), (Raised{{20005, "Invalid (NULL) Lob locator (points)."}}));
        // A count the BLOB cannot hold is not decoded from stale bytes.
        in = GeometryOf(simple);
        // The BLOB holds only the three points of the simple line, far fewer than the 3000
        // claimed.
        H().number_set_int(&in.numpts, 3000);
        // Built anew because the srid was spoiled for the call before; otherwise that could be
        // what fails here.
        a = Spref().Args();
        EXPECT_EQ(agent_Verify(&a, &in, &r), -1);
        EXPECT_EQ(Errors(), (Raised{{20011, "Error generating shape. (SHAPE1)"}}));
    });
}

// One generator call and its outcome; an empty raised list means that the shape has to be
// generated.
struct GeneratorCase {
    const char* what;
    char kind;  // 'w' wedge, 'c' circle, 'e' ellipse
    double a, b, c, d;  // wedge: start, end, outer, inner; circle: radius; ellipse: major, minor, angle
    int numpts;
    Raised raised;
};

// Picks the generator by kind. All the numbers are converted whatever the shape, and those a
// generator doesn't take are simply not passed on, so their value in a case has no effect.
int Generate(const GeneratorCase& g, const AgentCentre& centre, AgentResult& r)
{
    OCINumber a, b, c, d, n;
    H().number_set_real(&a, g.a);
    H().number_set_real(&b, g.b);
    H().number_set_real(&c, g.c);
    H().number_set_real(&d, g.d);
    H().number_set_int(&n, g.numpts);
    AgentSpref sp = Spref().Args();
    switch (g.kind) {
    case 'w': return agent_generate_wedge(&centre, &a, &b, &c, &d, &n, &sp, &r);
    case 'c': return agent_generate_circle(&centre, &a, &n, &sp, &r);
    default: return agent_generate_ellipse(&centre, &a, &b, &c, &n, &sp, &r);
    }
}

// A centre with NULL z and m. To give it a measure, a caller has to set both the number and its
// indicator, since the indicator stays -1 otherwise.
AgentCentre CentreAt(double x, double y)
{
    AgentCentre c{};
    H().number_set_real(&c.x, x);
    H().number_set_real(&c.y, y);
    c.z_ind = c.m_ind = -1;
    return c;
}

TEST(MorvaneConstruction, GeneratorsCheckTheirMeasures)
{
    InFreshProcess([] {
        // The rows pin the limits: 9 points, a start angle of 0 and equal ellipse axes pass, while
        // 8 points and 360 degrees are refused. They also pin an order: with 8 points and a start
        // angle of 400 only the point count is reported.
        const GeneratorCase cases[] = {
            {"circle of 9 points", 'c', 5, 0, 0, 0, 9, {}},
            {"circle of 8 points", 'c', 5, 0, 0, 0, 8, {{20828, "Numpts must be greater than 9. "}}},
            {"circle without radius", 'c', 0, 0, 0, 0, 20, {{20831, "Radius must be greater than 0.0. "}}},
            // passes the checks; the shape library has no wedge of zero width
            {"wedge from 0, equal radii", 'w', 0, 90, 5, 5, 20,
             {{20022, "Error generating wedge (SgShapeGenerateWedge) (-2003)"}}},
            {"wedge from 0", 'w', 0, 90, 5, 4.5, 20, {}},
            {"wedge from 360", 'w', 360, 90, 5, 2, 20,
             {{20829, "StartAngle must be greater than 0.0 and less than 360 degrees. "}}},
            {"wedge to -1", 'w', 0, -1, 5, 2, 20,
             {{20829, "EndAngle must be greater than 0.0 and less than 360 degrees. "}}},
            {"wedge inner beyond outer", 'w', 0, 90, 5, 6, 20,
             {{20831, "OuterRadius must be greater than InnerRadius. "}}},
            {"wedge of 8 points and bad angle", 'w', 400, 90, 5, 2, 8, {{20828, "Numpts must be greater than 9. "}}},
            {"ellipse of equal axes", 'e', 4, 4, 30, 0, 20, {}},
            {"ellipse minor above major", 'e', 4, 5, 30, 0, 20,
             {{20830, "SemiMajorAxis must be greater than SemiMinorAxis. "}}},
            {"ellipse without axis", 'e', 4, 0, 30, 0, 20,
             {{20830, "SemiMajorAxis and SemiMinorAxis must be greater than 0.0. "}}},
            {"ellipse angle 360", 'e', 4, 2, 360, 0, 20,
             {{20829, "Angle must be greater than 0.0 and less than 360 degrees. "}}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Fresh for each case, so that a refused case can't show outputs left by a successful
            // one before it.
            AgentResult r = FreshResult();
            // The return value is not looked at; the outcome is judged by the raised errors and
            // the outputs.
            Generate(c, CentreAt(100, 200), r);
            EXPECT_EQ(Errors(), c.raised);
            if (c.raised.empty()) {
                EXPECT_EQ(IntOf(r.entity), 8);
                EXPECT_EQ(r.points_ind, 0);
            } else {
                EXPECT_EQ(r.points_ind, 5);  // untouched
            }
        }
    });
}

// The library runs in the child process, which sends each area and WKB through a pipe; GEOS then
// measures the same shapes in the parent. The pipe is needed because changes the child makes to
// captured variables don't reach the parent.
TEST(MorvaneConstruction, CircleCentreMeasuresAndAreasBesideGeos)
{
    std::vector<std::pair<double, std::string>> results;  // area and WKB of each generated shape
    int pipe_fd[2];
    ASSERT_EQ(pipe(pipe_fd), 0);
    InFreshProcess([&] {
        // Each side closes the end it doesn't use.
        close(pipe_fd[0]);
        AgentCentre centre = CentreAt(100, 200);
        H().number_set_real(&centre.m, 4);
        // Only m is made present; z stays NULL, so the two can be told apart in the bounds checked
        // below.
        centre.m_ind = 0;
        const GeneratorCase shapes[] = {{"circle", 'c', 10, 0, 0, 0, 100, {}},
                                        {"wedge", 'w', 30, 120, 10, 4, 60, {}},
                                        {"ellipse", 'e', 12, 5, 30, 0, 80, {}}};
        for (const auto& g : shapes) {
            SCOPED_TRACE(g.what);
            AgentResult r = FreshResult();
            EXPECT_EQ(Generate(g, centre, r), 0);
            EXPECT_EQ(Errors(), Raised{});
            EXPECT_EQ(r.minz_ind, -1);  // NULL centre z: no z
            EXPECT_EQ(r.maxz_ind, -1);
            EXPECT_EQ(r.minm_ind, 0);  // a centre m: measures
            EXPECT_DOUBLE_EQ(RealOf(r.minm), 4);
            // Turns the generated result into an input for AsBinary. Zeroed indicators mean not
            // NULL, and only count, entity and points are carried over, so the WKB is made without
            // the measures.
            AgentGeometry back{};
            back.numpts = r.numpts;
            back.entity = r.entity;
            back.points = r.points;
            OCILobLocator* wkb = H().lob_new(0);
            sb2 ind = 0;
            AgentSpref sp = Spref().Args();
            EXPECT_EQ(agent_AsBinary(&sp, &back, &wkb, &ind), 0);
            double area = RealOf(r.area);
            std::string bytes = LobText(wkb);
            // Each record is an 8-byte area, a 4-byte length and then the WKB bytes. The reading
            // loop has to follow the same order and widths.
            uint32_t n = static_cast<uint32_t>(bytes.size());
            (void)!write(pipe_fd[1], &area, 8);
            (void)!write(pipe_fd[1], &n, 4);
            (void)!write(pipe_fd[1], bytes.data(), n);
        }
        close(pipe_fd[1]);
    });
    // While the parent still held a write end, a read after too few records would block instead of
    // reporting the end of the data.
    close(pipe_fd[1]);
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKBReader* reader = GEOSWKBReader_create_r(h);
    // The count has to match the number of shapes sent by the child.
    for (int i = 0; i < 3; ++i) {
        double area = 0;
        uint32_t n = 0;
        ASSERT_EQ(read(pipe_fd[0], &area, 8), 8);
        ASSERT_EQ(read(pipe_fd[0], &n, 4), 4);
        // Sized before the read, which writes straight into the string's storage.
        std::string bytes(n, '\0');
        ASSERT_EQ(read(pipe_fd[0], bytes.data(), n), static_cast<ssize_t>(n));
        GEOSGeometry* g =
            GEOSWKBReader_read_r(h, reader, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        ASSERT_NE(g, nullptr) << i;
        double geos_area = 0;
        // GEOSArea_r returns 1 on success and hands the area back through the pointer.
        ASSERT_EQ(GEOSArea_r(h, g, &geos_area), 1);
        // The area must be that of the polygon through the points, not of the ideal curve: a
        // regular 100-sided polygon inscribed in a circle is about 0.07 percent smaller than it,
        // far beyond this tolerance of one millionth.
        EXPECT_NEAR(area, geos_area, 1e-6 * geos_area) << i;
        // Two areas of zero would pass the comparison above, so a real size is asked for as well.
        EXPECT_GT(area, 10);
        GEOSGeom_destroy_r(h, g);
    }
    close(pipe_fd[0]);
    GEOSWKBReader_destroy_r(h, reader);
    GEOS_finish_r(h);
}

}  // namespace
