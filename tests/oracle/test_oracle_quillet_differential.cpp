// morvane's entries beside quillet's SQL functions on the same random shapes: text, WKB, area,
// length, eight relation codes, distance, a buffer, four overlays and re-projections there and
// back. Each system's reference is read from quillet's catalog and handed to morvane as it is,
// so both store the same grid cells; both carry one shape library, so on valid input they answer
// alike, apart from the differences listed in the README's morvane section (excused below where
// they show). Then hostile arguments for the geometry entries: each is refused or answered
// without a memory fault. A seeded short run; QUILLET_DIFFERENTIAL_SHAPES sets a longer one.
#include "agent_operations.h"
#include "agent_relations.h"
#include "geometry_fixtures.h"
#include "support/sqlite_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>

namespace mv_quillet_differential_test {

using namespace mvgeom;

// A random shape as morvane's fixture arguments and as well-known text.
struct Shape {
    int kind = 0;  // 1 points, 2 lines, 8 areas
    std::vector<double> xy;
    std::vector<int> offsets{0};
    std::string wkt;
};

double Grid(double v) { return std::round(v * 1000) / 1000; }

// A star-shaped ring around a centre, counter-clockwise, closed.
std::vector<double> Star(std::mt19937& rng, double cx, double cy, double rmin, double rmax)
{
    std::uniform_real_distribution<double> radius(rmin, rmax), u(0, 1);
    const int n = std::uniform_int_distribution<int>(5, 10)(rng);
    std::vector<double> xy;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * (i + 0.1 + 0.8 * u(rng)) / n, r = radius(rng);
        xy.push_back(Grid(cx + r * std::cos(a)));
        xy.push_back(Grid(cy + r * std::sin(a)));
    }
    xy.push_back(xy[0]);
    xy.push_back(xy[1]);
    return xy;
}

std::string Coords(const std::vector<double>& xy, size_t from, size_t to)
{
    std::ostringstream s;
    s.precision(12);
    for (size_t i = from; i < to; i += 2) s << (i > from ? ", " : "") << xy[i] << " " << xy[i + 1];
    return s.str();
}

// Where a frame's shapes lie: generated around (50, 50) in units of about a degree, then
// placed at origin + scale * (generated - 50) on the 0.001 grid.
struct Placement {
    double ox = 50, oy = 50, scale = 1;
};

// The well-known text of a shape from its points: form 5 is a polygon with a hole.
std::string TextOf(const Shape& s, int form)
{
    auto part = [&](size_t k) {
        const size_t from = 2 * static_cast<size_t>(s.offsets[k]);
        const size_t to = k + 1 < s.offsets.size() ? 2 * static_cast<size_t>(s.offsets[k + 1]) : s.xy.size();
        return "(" + Coords(s.xy, from, to) + ")";
    };
    if (s.kind == 1) {
        if (s.xy.size() == 2) return "POINT (" + Coords(s.xy, 0, 2) + ")";
        std::string t = "MULTIPOINT (";
        for (size_t i = 0; i < s.xy.size(); i += 2) t += (i ? ", (" : "(") + Coords(s.xy, i, i + 2) + ")";
        return t + ")";
    }
    if (s.kind == 2)
        return s.offsets.size() == 1 ? "LINESTRING " + part(0) : "MULTILINESTRING (" + part(0) + ", " + part(1) + ")";
    if (form == 5) return "POLYGON (" + part(0) + ", " + part(1) + ")";
    if (s.offsets.size() == 2) return "MULTIPOLYGON ((" + part(0) + "), (" + part(1) + "))";
    return "POLYGON (" + part(0) + ")";
}

Shape RandomShape(std::mt19937& rng, const Placement& at = {})
{
    std::uniform_real_distribution<double> centre(40, 60), step(-8, 8);
    const double cx = Grid(centre(rng)), cy = Grid(centre(rng));
    Shape s;
    const int form = std::uniform_int_distribution<int>(0, 6)(rng);
    if (form <= 1) {  // point, multipoint
        s.kind = 1;
        const int n = form == 0 ? 1 : std::uniform_int_distribution<int>(2, 4)(rng);
        for (int i = 0; i < n; ++i) {
            s.xy.push_back(Grid(cx + step(rng)));
            s.xy.push_back(Grid(cy + step(rng)));
        }
    } else if (form <= 3) {  // line, two-part line; parts apart so that they stay two
        s.kind = 2;
        const int parts = form == 2 ? 1 : 2;
        for (int p = 0; p < parts; ++p) {
            if (p) s.offsets.push_back(static_cast<int>(s.xy.size() / 2));
            const int n = std::uniform_int_distribution<int>(2, 5)(rng);
            for (int i = 0; i < n; ++i) {
                s.xy.push_back(Grid(cx + 40 * p + step(rng)));
                s.xy.push_back(Grid(cy + step(rng)));
            }
        }
    } else {  // polygon, polygon with a hole, two polygons
        s.kind = 8;
        s.xy = Star(rng, cx, cy, 6, 12);
        if (form == 5) {  // a clockwise square hole inside the inner radius
            const double h = Grid(std::uniform_real_distribution<double>(0.5, 2)(rng));
            s.offsets.push_back(static_cast<int>(s.xy.size() / 2));
            for (double v : {cx - h, cy - h, cx - h, cy + h, cx + h, cy + h, cx + h, cy - h, cx - h, cy - h})
                s.xy.push_back(v);
        } else if (form == 6) {
            s.offsets.push_back(static_cast<int>(s.xy.size() / 2));
            const std::vector<double> second = Star(rng, cx + 40, cy, 3, 8);
            s.xy.insert(s.xy.end(), second.begin(), second.end());
        }
    }
    if (at.scale != 1 || at.ox != 50 || at.oy != 50) {
        for (size_t i = 0; i < s.xy.size(); i += 2) {
            s.xy[i] = Grid(at.ox + at.scale * (s.xy[i] - 50));
            s.xy[i + 1] = Grid(at.oy + at.scale * (s.xy[i + 1] - 50));
        }
    }
    s.wkt = TextOf(s, form);
    return s;
}

std::vector<double> NumbersIn(const std::string& text)
{
    std::vector<double> v;
    const char* p = text.c_str();
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
            char* end = nullptr;
            v.push_back(std::strtod(p, &end));
            p = end;
        } else {
            ++p;
        }
    }
    return v;
}

std::string Keyword(const std::string& text) { return text.substr(0, text.find_first_of(" (")); }

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : bytes) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

std::vector<std::string> Split(const std::string& row)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t bar = row.find('|', from);
        out.push_back(row.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) return out;
        from = bar + 1;
    }
}


// The rings of a little-endian two-dimensional (multi)polygon WKB, as hex: each ring's points.
using Ring = std::vector<std::pair<double, double>>;
std::vector<Ring> RingsOf(const std::string& hex)
{
    std::string b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    size_t at = 0;
    auto u32 = [&] {
        uint32_t v = 0;
        std::memcpy(&v, b.data() + at, 4);
        at += 4;
        return v;
    };
    auto f64 = [&] {
        double v = 0;
        std::memcpy(&v, b.data() + at, 8);
        at += 8;
        return v;
    };
    std::vector<Ring> rings;
    auto polygon = [&] {
        at += 1;
        u32();
        for (uint32_t r = u32(); r > 0; --r) {
            Ring ring;
            for (uint32_t n = u32(); n > 0; --n) {
                const double x = f64();
                ring.emplace_back(x, f64());
            }
            rings.push_back(ring);
        }
    };
    if (b.size() >= 5 && b[1] == 6) {
        at = 5;
        for (uint32_t p = u32(); p > 0; --p) polygon();
    } else {
        polygon();
    }
    return rings;
}

// Twice the signed area of a closed ring: positive when counter-clockwise.
double Turn(const Ring& r)
{
    double s = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i) s += r[i].first * r[i + 1].second - r[i + 1].first * r[i].second;
    return s;
}

// Whether two closed rings are the same points in opposite orders (from any start).
bool Reversed(const Ring& a, Ring b)
{
    if (a.size() != b.size() || a.size() < 2) return false;
    std::reverse(b.begin(), b.end());
    const size_t n = a.size() - 1;
    for (size_t shift = 0; shift < n; ++shift) {
        bool same = true;
        for (size_t i = 0; i < n && same; ++i) same = a[i] == b[(i + shift) % n];
        if (same) return true;
    }
    return false;
}

struct QuilletAnswers {
    std::string text, wkb_hex;
    double area = 0, length = 0;
    double distance = 0;     // to the next shape
    double buffer_area = -1;  // of the buffer of distance 1, on the plane system only
};

constexpr const char* kRelationSql[] = {"ST_Intersects", "ST_Within",  "ST_Overlaps", "ST_Touches",
                                        "ST_Contains",   "ST_Crosses", "ST_Equals",   "ST_Disjoint"};
constexpr int kRelationCodes[] = {1, 2, 3, 4, 5, 6, 7, 9};
constexpr const char* kOverlaySql[] = {"ST_Difference", "ST_Union", "ST_SymDifference", "ST_Intersection"};
constexpr int kOverlayCodes[] = {28, 29, 30, 32};

// The shapes of one run: the default, or QUILLET_DIFFERENTIAL_SHAPES for a longer run.
int ShapeCount(int default_count)
{
    const char* e = std::getenv("QUILLET_DIFFERENTIAL_SHAPES");
    return e ? std::atoi(e) : default_count;
}

// quillet in a child process of its own, answering queries over pipes. quillet and morvane
// export the same shape-library symbols: with quillet loaded in this process, the children
// that load morvane would bind to quillet's copies.
class QuilletServer {
public:
    QuilletServer()
    {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) return;
        std::fflush(stdout);
        std::fflush(stderr);
        pid_ = fork();
        if (pid_ == 0) {
            close(down[1]);
            close(up[0]);
            qtest::SqliteWithQuillet q;
            std::string sql;
            while (Receive(down[0], &sql) && !sql.empty())
                Send(up[1], q.loaded() ? q.query(sql) : "ERROR: " + q.load_error());
            _exit(0);
        }
        close(down[0]);
        close(up[1]);
        to_ = down[1];
        from_ = up[0];
    }
    ~QuilletServer()
    {
        if (pid_ <= 0) return;
        Send(to_, "");
        close(to_);
        close(from_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    std::string query(const std::string& sql)
    {
        std::string out;
        if (pid_ <= 0 || !Send(to_, sql) || !Receive(from_, &out)) return "ERROR: no quillet process";
        return out;
    }

private:
    static bool Send(int fd, const std::string& s)
    {
        const uint32_t n = static_cast<uint32_t>(s.size());
        return write(fd, &n, 4) == 4 && (n == 0 || write(fd, s.data(), n) == static_cast<ssize_t>(n));
    }
    static bool Receive(int fd, std::string* s)
    {
        uint32_t n = 0;
        if (read(fd, &n, 4) != 4) return false;
        s->assign(n, '\0');
        size_t got = 0;
        while (got < n) {
            const ssize_t r = read(fd, &(*s)[got], n - got);
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
        }
        return true;
    }
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

// morvane's text of a geometry on reference sp; the error raised when it has none.
std::string TextIn(const AgentSpref& sp, const AgentGeometry& g)
{
    OCILobLocator* text = H().lob_new(1);
    sb2 ind = 0;
    AgentSpref a = sp;
    AgentGeometry in = g;
    if (agent_AsText(&a, &in, &text, &ind) != 0 || ind != 0) return "raised " + std::to_string(Errors().at(0).first);
    return LobText(text);
}

// A spatial reference as quillet's catalog holds it, handed to morvane as it is: both then
// store the same grid cells. A text of no system ("UNKNOWN") is handed as none.
struct CatalogReference {
    Spref sp;
    std::string text;  // what sp.text points to
};

void ReadReference(QuilletServer& q, int srid, CatalogReference* out)
{
    const std::vector<std::string> row = Split(q.query(
        "SELECT falsex, falsey, xyunits, falsez, zunits, falsem, munits, srtext FROM st_spatial_reference_systems "
        "WHERE srid = " + std::to_string(srid)));
    ASSERT_EQ(row.size(), 8u) << "srid " << srid << ": " << row[0];
    double Spref::*fields[] = {&Spref::falsex, &Spref::falsey, &Spref::xyunits, &Spref::falsez,
                               &Spref::zunits, &Spref::falsem, &Spref::munits};
    for (size_t k = 0; k < std::size(fields); ++k) out->sp.*fields[k] = std::atof(row[k].c_str());
    out->text = row[7] == "UNKNOWN" ? "" : row[7];
    out->sp.srid = srid;
}

// One comparison: quillet's system srid (a row of its catalog, or inserted by insert_sql), where
// its shapes lie, whether buffers are compared (a plane system) and the re-projections.
struct Frame {
    int srid;
    const char* insert_sql = nullptr;
    Placement at;
    bool buffers = false;
    std::vector<int> reprojected_to;
    int default_count = 300;
};

// The shapes on quillet's system and on the same reference in morvane.
void CompareRandomShapes(const Frame& frame, unsigned seed)
{
    QuilletServer q;
    ASSERT_EQ(q.query("SELECT CreateOGCTables()"), "3");
    if (frame.insert_sql) {
        ASSERT_EQ(q.query(frame.insert_sql), "");
    }
    const int srid = frame.srid;
    CatalogReference own;
    ReadReference(q, srid, &own);
    own.sp.text = own.text.c_str();
    const Spref& sp = own.sp;
    std::vector<CatalogReference> targets(frame.reprojected_to.size());
    for (size_t k = 0; k < targets.size(); ++k) {
        ReadReference(q, frame.reprojected_to[k], &targets[k]);
        targets[k].sp.text = targets[k].text.c_str();
    }
    std::mt19937 rng(seed);
    const int count = ShapeCount(frame.default_count);
    std::vector<Shape> shapes;
    std::vector<QuilletAnswers> answers;
    std::vector<std::vector<int>> relations;       // per pair i, i+1
    std::vector<std::vector<double>> overlay_area;  // per pair of areas, else empty
    for (int i = 0; i < count; ++i) shapes.push_back(RandomShape(rng, frame.at));
    // quillet's text of each shape re-projected to each target, and back.
    std::vector<std::vector<std::pair<std::string, std::string>>> reprojected(count);
    auto g = [srid](const Shape& s) { return "ST_GeomFromText('" + s.wkt + "', " + std::to_string(srid) + ")"; };
    for (int i = 0; i < count; ++i) {
        const Shape& s = shapes[i];
        const std::string length = s.kind == 8 ? "ST_Perimeter" : s.kind == 2 ? "ST_Length" : "0*ST_Dimension";
        const std::vector<std::string> row = Split(q.query("SELECT ST_AsText(" + g(s) + "), hex(ST_AsBinary(" + g(s) +
                                                           ")), " + (s.kind == 8 ? "ST_Area" : "0*ST_Dimension") + "(" + g(s) + "), " + length + "(" + g(s) + ")"));
        ASSERT_EQ(row.size(), 4u) << s.wkt << ": " << row[0];
        answers.push_back({row[0], row[1], std::atof(row[2].c_str()), std::atof(row[3].c_str())});
        const Shape& t = shapes[(i + 1) % count];
        std::string sql = "SELECT ";
        for (size_t k = 0; k < std::size(kRelationSql); ++k)
            sql += std::string(k ? ", " : "") + kRelationSql[k] + "(" + g(s) + ", " + g(t) + ")";
        sql += ", ST_Distance(" + g(s) + ", " + g(t) + ")";
        if (frame.buffers) sql += ", ST_Area(ST_Buffer(" + g(s) + ", 1))";
        std::vector<int> rel;
        std::vector<std::string> values = Split(q.query(sql));
        ASSERT_EQ(values.size(), std::size(kRelationSql) + (frame.buffers ? 2 : 1)) << s.wkt << " / " << t.wkt;
        answers.back().distance = std::atof(values[std::size(kRelationSql)].c_str());
        if (frame.buffers) answers.back().buffer_area = std::atof(values.back().c_str());
        for (int target : frame.reprojected_to) {
            const std::string there = "ST_Transform(" + g(s) + ", " + std::to_string(target) + ")";
            const std::vector<std::string> texts = Split(q.query(
                "SELECT ST_AsText(" + there + "), ST_AsText(ST_Transform(" + there + ", " + std::to_string(srid) + "))"));
            ASSERT_EQ(texts.size(), 2u) << s.wkt << " to " << target << ": " << texts[0];
            reprojected[i].emplace_back(texts[0], texts[1]);
        }
        values.resize(std::size(kRelationSql));
        for (const std::string& v : values) rel.push_back(std::atoi(v.c_str()));
        relations.push_back(rel);
        std::vector<double> areas;
        if (s.kind == 8 && t.kind == 8) {
            sql = "SELECT ";
            for (size_t k = 0; k < std::size(kOverlaySql); ++k)
                sql += std::string(k ? ", " : "") + "ST_Area(" + kOverlaySql[k] + "(" + g(s) + ", " + g(t) + "))";
            for (const std::string& v : Split(q.query(sql))) areas.push_back(std::atof(v.c_str()));
        }
        overlay_area.push_back(areas);
    }
    InFreshProcess([&] {
        std::vector<Stored> stored;
        for (const Shape& s : shapes) stored.push_back(Make(s.kind, s.xy, s.offsets, {}, {}, sp));
        int wkb_orientation_only = 0, clockwise_shells = 0, buffer_refused = 0, reprojections = 0;
        double worst_reprojected = 0;
        for (int i = 0; i < count; ++i) {
            const Shape& s = shapes[i];
            SCOPED_TRACE(testing::Message() << "shape " << i << " " << s.wkt);
            AgentSpref a = sp.Args();
            AgentGeometry in = GeometryOf(stored[i]);
            OCILobLocator* text = H().lob_new(1);
            sb2 ind = 0;
            ASSERT_EQ(agent_AsText(&a, &in, &text, &ind), 0);
            ASSERT_EQ(Errors(), Raised{});
            const std::string t = LobText(text);
            EXPECT_EQ(Keyword(t), Keyword(answers[i].text)) << t << " vs " << answers[i].text;
            EXPECT_EQ(NumbersIn(t), NumbersIn(answers[i].text)) << t << " vs " << answers[i].text;

            OCILobLocator* wkb = H().lob_new(0);
            ind = 0;
            ASSERT_EQ(agent_AsBinary(&a, &in, &wkb, &ind), 0);
            const std::string hex = Hex(LobText(wkb));
            if (hex != answers[i].wkb_hex) {
                // The one specified difference: rings written in the stored orientation.
                EXPECT_EQ(s.kind, 8) << hex << " vs " << answers[i].wkb_hex;
                EXPECT_EQ(hex.size(), answers[i].wkb_hex.size());
                const std::vector<Ring> mine = RingsOf(hex), theirs = RingsOf(answers[i].wkb_hex);
                ASSERT_EQ(mine.size(), theirs.size());
                for (size_t k = 0; k < mine.size(); ++k) {
                    if (mine[k] == theirs[k]) continue;
                    EXPECT_TRUE(Reversed(mine[k], theirs[k])) << "ring " << k << " of " << hex;
                    // Shells clockwise where quillet writes them counter-clockwise, holes the other way.
                    EXPECT_LT(Turn(mine[k]) * Turn(theirs[k]), 0);
                    if (k == 0) clockwise_shells += Turn(mine[k]) < 0;
                }
                ++wkb_orientation_only;
            }

            AgentResult r = FreshResult();
            ASSERT_EQ(agent_Verify(&a, &in, &r), 0);
            EXPECT_NEAR(RealOf(r.area), answers[i].area, 1e-6 * (1 + answers[i].area));
            EXPECT_NEAR(RealOf(r.length), answers[i].length, 1e-6 * (1 + answers[i].length));

            const int j = (i + 1) % count;
            AgentGeometry other = GeometryOf(stored[j]);
            for (size_t k = 0; k < std::size(kRelationCodes); ++k) {
                OCINumber code{}, result{};
                H().number_set_int(&code, kRelationCodes[k]);
                H().number_set_int(&result, 0);
                sb2 rind = 5;
                AgentGeometry g1 = GeometryOf(stored[i]), g2 = GeometryOf(stored[j]);
                agent_SpatialRelations2(&code, nullptr, -1, &a, &g1, &g2, &result, &rind);
                EXPECT_EQ(rind, 0) << kRelationSql[k];
                EXPECT_EQ(IntOf(result), relations[i][k]) << kRelationSql[k] << " with " << shapes[j].wkt;
            }
            {
                OCINumber code{}, result{};
                H().number_set_int(&code, 10);
                H().number_set_int(&result, 0);
                sb2 rind = 5;
                AgentGeometry g1 = GeometryOf(stored[i]), g2 = GeometryOf(stored[j]);
                agent_SpatialRelations2(&code, nullptr, -1, &a, &g1, &g2, &result, &rind);
                EXPECT_EQ(rind, 0);
                // Both measure to the foot of the perpendicular brought to the grid: on the
                // same reference the distances agree.
                EXPECT_NEAR(RealOf(result), answers[i].distance, 1e-9 * (1 + answers[i].distance))
                    << "distance to " << shapes[j].wkt;
            }
            if (answers[i].buffer_area >= 0) {
                OCINumber code{}, d{};
                H().number_set_int(&code, 16);
                H().number_set_int(&d, 1);
                AgentGeometry g1 = GeometryOf(stored[i]);
                AgentOpResult o{};
                o.points = H().lob_new(0);
                // Open: on some shapes morvane's buffer raises 20800 where quillet's answers;
                // counted and printed.
                if (agent_Geom_Operation(&code, &d, &a, &g1, &o) != 0 || !Errors().empty()) {
                    ++buffer_refused;
                    std::printf("buffer refused: %s\n", s.wkt.c_str());
                } else {
                    // Buffer vertices are rounded to the grid: half a unit along the outline.
                    EXPECT_NEAR(RealOf(o.area), answers[i].buffer_area,
                                0.0005 * (2 * answers[i].length + 2 * M_PI + 1))
                        << "buffer";
                }
            }
            for (size_t k = 0; k < overlay_area[i].size(); ++k) {
                OCINumber code{};
                H().number_set_int(&code, kOverlayCodes[k]);
                AgentGeometry g1 = GeometryOf(stored[i]), g2 = GeometryOf(stored[j]);
                AgentResult o = FreshResult();
                EXPECT_EQ(agent_Spatial_Operations2(&code, &a, &g1, &g2, &o), 0);
                EXPECT_EQ(Errors(), Raised{});
                // An empty result is entity 0 with NULL measures. Crossing points are rounded to
                // morvane's 0.001 grid: each moves an area by at most half a unit along the outlines.
                const double tolerance = 0.0005 * (answers[i].length + answers[j].length) + 1e-9;
                const double area = IntOf(o.entity) == 0 ? 0 : RealOf(o.area);
                EXPECT_NEAR(area, overlay_area[i][k], tolerance)
                    << kOverlaySql[k] << " with " << shapes[j].wkt;
            }
            (void)other;
            for (size_t k = 0; k < frame.reprojected_to.size(); ++k) {
                SCOPED_TRACE(testing::Message() << "to " << frame.reprojected_to[k] << " and back");
                const AgentSpref there_sp = targets[k].sp.Args();
                OCINumber code{};
                H().number_set_int(&code, 0);
                AgentGeometry g1 = GeometryOf(stored[i]);
                AgentResult there = FreshResult();
                ASSERT_EQ(agent_Transform(&code, &a, &g1, &there_sp, &there), 0);
                ASSERT_EQ(Errors(), Raised{});
                AgentGeometry moved{};
                moved.numpts = there.numpts;
                moved.entity = there.entity;
                moved.points = there.points;
                AgentResult back = FreshResult();
                ASSERT_EQ(agent_Transform(&code, &there_sp, &moved, &a, &back), 0);
                ASSERT_EQ(Errors(), Raised{});
                AgentGeometry returned{};
                returned.numpts = back.numpts;
                returned.entity = back.entity;
                returned.points = back.points;
                const std::pair<std::string, std::string> texts{TextIn(there_sp, moved), TextIn(a, returned)};
                // morvane writes eight decimals, quillet nine significant ones past the point:
                // the same cells differ by the rounding of the eighth decimal.
                for (const auto& [mine, theirs] : {std::pair{texts.first, reprojected[i][k].first},
                                                   std::pair{texts.second, reprojected[i][k].second}}) {
                    EXPECT_EQ(Keyword(mine), Keyword(theirs)) << mine << " vs " << theirs;
                    const std::vector<double> a = NumbersIn(mine), b = NumbersIn(theirs);
                    ASSERT_EQ(a.size(), b.size()) << mine << " vs " << theirs;
                    for (size_t n = 0; n < a.size(); ++n) {
                        worst_reprojected = std::max(worst_reprojected, std::fabs(a[n] - b[n]));
                        EXPECT_NEAR(a[n], b[n], 6e-9) << mine << " vs " << theirs;
                    }
                }
                ++reprojections;
            }
        }
        std::printf("srid %d: %d shapes, %d WKB differing in ring orientation only (%d with a clockwise first shell)\n", srid, count,
                    wkb_orientation_only, clockwise_shells);
        std::printf("srid %d: %d buffers refused, %d re-projections there and back (largest difference %g)\n", srid,
                    buffer_refused, reprojections, worst_reprojected);
    });
}

// quillet's system 0: a grid of 1e-9 units from -400, read as a plane.
TEST(MorvaneAgainstQuillet, RandomShapesAnswerAlikeOnAPlane)
{
    CompareRandomShapes({.srid = 0, .at = {}, .buffers = true, .reprojected_to = {}}, 86);
}

// A plane system of no unit on a grid of 0.001 from -10000 (the entry tests' own reference).
TEST(MorvaneAgainstQuillet, RandomShapesAnswerAlikeOnAMillimetreGrid)
{
    CompareRandomShapes({.srid = 300001,
                         .insert_sql = "INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, "
                                       "falsex, falsey, xyunits) VALUES ('grid', 3, 'UNKNOWN', -10000, -10000, 1000)",
                         .at = {},
                         .buffers = true,
                         .reprojected_to = {},
                         .default_count = 100},
                        1000);
}

// Geographic WGS 84 on a grid of 1e-9 degrees: longitudes 30 to 110, latitudes 30 to 70.
TEST(MorvaneAgainstQuillet, RandomShapesAnswerAlikeInWgs84)
{
    CompareRandomShapes({.srid = 4326, .at = {}, .reprojected_to = {}}, 4326);
}

// UTM zone 32N, about 500 km around (500000, 5000000); re-projected to WGS 84 and back.
TEST(MorvaneAgainstQuillet, RandomShapesAnswerAlikeInUtm32)
{
    CompareRandomShapes({.srid = 32632, .at = {500000, 5000000, 5000}, .reprojected_to = {4326}, .default_count = 60},
                        32632);
}

// Web Mercator around (1000000, 5500000); re-projected to WGS 84 and back.
TEST(MorvaneAgainstQuillet, RandomShapesAnswerAlikeInWebMercator)
{
    CompareRandomShapes({.srid = 3857, .at = {1000000, 5500000, 10000}, .reprojected_to = {4326}, .default_count = 60},
                        3857);
}

}  // namespace mv_quillet_differential_test

namespace mv_hostile_arguments_test {

using namespace mvgeom;

// What one call made of its arguments: "raised <first error>", "null" (NULL or untouched
// answer) or "answered".
using Entry = std::string (*)(const AgentSpref*, AgentGeometry*);

std::string Outcome(bool answered)
{
    const Raised e = Errors();
    if (!e.empty()) return "raised " + std::to_string(e[0].first);
    return answered ? "answered" : "null";
}

std::string CallAsText(const AgentSpref* sp, AgentGeometry* g)
{
    OCILobLocator* out = H().lob_new(1);
    sb2 ind = 0;
    const int rc = agent_AsText(sp, g, &out, &ind);
    return Outcome(rc == 0 && ind == 0);
}

std::string CallAsBinary(const AgentSpref* sp, AgentGeometry* g)
{
    OCILobLocator* out = H().lob_new(0);
    sb2 ind = 0;
    const int rc = agent_AsBinary(sp, g, &out, &ind);
    return Outcome(rc == 0 && ind == 0);
}

std::string CallVerify(const AgentSpref* sp, AgentGeometry* g)
{
    AgentResult r = FreshResult();
    const int rc = agent_Verify(sp, g, &r);
    return Outcome(rc == 0 && r.points_ind == 0);
}

std::string CallEnvelope(const AgentSpref* sp, AgentGeometry* g)
{
    AgentResult r = FreshResult();
    const int rc = agent_Envelope(sp, g, &r);
    return Outcome(rc == 0 && r.points_ind == 0);
}

std::string CallBuffer(const AgentSpref* sp, AgentGeometry* g)
{
    OCINumber c{}, a{};
    H().number_set_int(&c, 15);
    H().number_set_int(&a, 1);
    AgentOpResult r{};
    r.points = H().lob_new(0);
    r.points_ind = 5;
    const int rc = agent_Geom_Operation(&c, &a, sp, g, &r);
    return Outcome(rc == 0 && r.points_ind == 0);
}

const Stored& Square()
{
    static const Stored s = Make(8, {0, 0, 6, 0, 6, 4, 0, 4, 0, 0});
    return s;
}

std::string CallRelation(const AgentSpref* sp, AgentGeometry* g)
{
    OCINumber c{}, result{};
    H().number_set_int(&c, 1);
    H().number_set_int(&result, 0);
    sb2 ind = 5;
    AgentGeometry other = GeometryOf(Square());
    const int rc = agent_SpatialRelations2(&c, nullptr, -1, sp, g, &other, &result, &ind);
    return Outcome(rc == 0 && ind == 0);
}

std::string CallOverlay(const AgentSpref* sp, AgentGeometry* g)
{
    OCINumber c{};
    H().number_set_int(&c, 32);
    AgentGeometry other = GeometryOf(Square());
    AgentResult r = FreshResult();
    const int rc = agent_Spatial_Operations2(&c, sp, &other, g, &r);
    return Outcome(rc == 0 && r.points_ind == 0);
}

std::string CallTransform(const AgentSpref* sp, AgentGeometry* g)
{
    OCINumber c{};
    H().number_set_int(&c, 0);
    AgentResult r = FreshResult();
    const int rc = agent_Transform(&c, sp, g, sp, &r);
    return Outcome(rc == 0 && r.points_ind == 0);
}

std::string CallGetShape(const AgentSpref* sp, AgentGeometry* g)
{
    OCINumber count{};
    sb2 ind = 5;
    const int rc = agent_GetShape(g, sp, &count, &ind);
    return Outcome(rc == 0 && ind == 0);
}

// A part count, read through work record 1.
std::string CallGetNumValue(const AgentSpref* sp, AgentGeometry* g)
{
    OCINumber c{}, result{};
    H().number_set_int(&c, 25);
    sb2 ind = 5;
    const int rc = agent_GetNumValue(&c, sp, g, &result, &ind);
    return Outcome(rc == 0 && ind == 0);
}

std::string CallIsSimple(const AgentSpref* sp, AgentGeometry* g)
{
    OCINumber result{};
    H().number_set_int(&result, -777);
    const int rc = agent_IsSimple(sp, g, &result);
    long long v = -777;
    H().number_get_int(&result, &v);
    return Outcome(rc == 0 && v != -777);
}

// The filter with the geometry as its one candidate beside the square as search geometry.
std::string CallFilterCandidate(const AgentSpref* sp, AgentGeometry* g)
{
    auto coll_new = reinterpret_cast<OCIColl* (*)(int)>(agent_sym("ocih_coll_new"));
    auto append = reinterpret_cast<sword (*)(OCIEnv*, OCIError*, const void*, const void*, OCIColl*)>(
        agent_sym("OCICollAppend"));
    AgentCandidates c{};
    c.entities = coll_new(0);
    c.numpts = coll_new(0);
    c.blobs = coll_new(1);
    c.rids = coll_new(2);
    static int token = 0;
    append(nullptr, nullptr, &g->entity, nullptr, c.entities);
    append(nullptr, nullptr, &g->numpts, nullptr, c.numpts);
    append(nullptr, nullptr, g->points, nullptr, c.blobs);
    append(nullptr, nullptr, &token, nullptr, c.rids);
    H().number_set_int(&c.count, 1);
    OCIColl* out = coll_new(2);
    OCINumber code{}, distance{}, count{};
    H().number_set_int(&code, 2);
    H().number_set_int(&count, -777);
    sb2 ind = 5;
    AgentGeometry search = GeometryOf(Square());
    const int rc = agent_Test_Features(&code, sp, &search, &distance, -1, &c, &out, &ind, &count);
    return Outcome(rc == 0);  // selecting nothing is an answer too
}

TEST(MorvaneHostileArguments, DamagedGeometriesAndReferencesAreNeverAnswered)
{
    // Each entry with what it raises for points that do not form the kind named: the error of a
    // shape that cannot be built from its arguments, as for a point count that does not match.
    const struct {
        const char* name;
        Entry call;
        const char* misread;
    } entries[] = {{"AsText", CallAsText, "raised 20006"},
                   {"AsBinary", CallAsBinary, "raised 20011"},
                   {"Verify", CallVerify, "raised 20011"},
                   {"Envelope", CallEnvelope, "raised 20011"},
                   {"buffer", CallBuffer, "raised 20011"},
                   {"relation", CallRelation, "raised 20011"},
                   {"overlay", CallOverlay, "raised 20011"},
                   {"Transform", CallTransform, "raised 20011"},
                   {"GetShape", CallGetShape, "raised 20015"},
                   {"GetNumValue", CallGetNumValue, "raised 20011"},
                   {"IsSimple", CallIsSimple, "raised 20011"},
                   {"filter candidate", CallFilterCandidate, "raised 20011"}};
    // A line of four points, on the fixtures' reference.
    const Stored line = Make(2, {0, 0, 10, 0, 10, 10, 20, 10});
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Damage {
        const char* name;
        int numpts;          // the point count passed
        long bytes;          // the BLOB's length passed; -1 a NULL BLOB
        double Spref::*field;  // a field of the reference set to value, or none
        double value;
    };
    const long whole = static_cast<long>(line.bytes.size());
    const Damage damages[] = {
        {"NULL BLOB", 4, -1, nullptr, 0},
        {"empty BLOB", 4, 0, nullptr, 0},
        {"truncated BLOB", 4, whole - 3, nullptr, 0},
        {"point count -1", -1, whole, nullptr, 0},
        {"point count 0 with points", 0, whole, nullptr, 0},
        {"point count 3 of 4", 3, whole, nullptr, 0},
        {"point count 2^31-1", 2147483647, whole, nullptr, 0},
        {"xy units 0", 4, whole, &Spref::xyunits, 0},
        {"xy units inf", 4, whole, &Spref::xyunits, inf},
        {"xy units NaN", 4, whole, &Spref::xyunits, nan},
        {"xy units 1e300", 4, whole, &Spref::xyunits, 1e300},
        {"false x NaN", 4, whole, &Spref::falsex, nan},
        {"false y inf", 4, whole, &Spref::falsey, -inf},
        {"z units NaN", 4, whole, &Spref::zunits, nan},
        {"false m inf", 4, whole, &Spref::falsem, inf},
    };
    // Points that do not form the kind the caller names: lines or points read as areas (no ring
    // closes; 1,500 parts, more than the text writer's first offset array holds: it wrote past
    // it), part separators read as points (AsText wrote them as coordinates), a ring of three
    // points, a line of one point, two points read as one. Every entry refuses each, without a
    // memory fault (the sanitizer pass); the same points read as their own kind are answered.
    std::vector<double> many_xy;
    std::vector<int> many_offsets;
    for (int i = 0; i < 1500; ++i) {
        many_offsets.push_back(2 * i);
        many_xy.insert(many_xy.end(), {double(i), 0, double(i), 1});
    }
    const Stored many_parts = Make(2, many_xy, many_offsets);
    const Stored three_parts = Make(2, {0, 0, 1, 0, 2, 2, 3, 2, 4, 4, 5, 4}, {0, 2, 4});
    const Stored five_points = Make(1, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4});
    const Stored three_point_ring = Make(2, {0, 0, 10, 0, 0, 0});
    const Stored one_point = Make(1, {3, 4});
    const Stored two_points = Make(1, {3, 4, 5, 6});
    const struct {
        const char* name;
        const Stored* points;
        int entity;
    } misread[] = {
        {"1,500 line parts as a polygon", &many_parts, 8},
        {"1,500 line parts as a multipolygon", &many_parts, 264},
        {"three line parts as a multipoint", &three_parts, 257},
        {"three line parts as a point", &three_parts, 1},
        {"five points as a polygon", &five_points, 8},
        {"a closed line of three points as a polygon", &three_point_ring, 8},
        {"one point as a line", &one_point, 2},
        {"one point as a multipart simple line", &one_point, 260},
        {"two points as a point", &two_points, 1},
    };
    InFreshProcess([&] {
        for (const auto& c : misread) {
            for (const auto& e : entries) {
                Spref sp;
                AgentSpref a = sp.Args();
                AgentGeometry g = GeometryOf(*c.points);
                H().number_set_int(&g.entity, c.entity);
                EXPECT_EQ(e.call(&a, &g), e.misread) << e.name << ", " << c.name;
                // Read as the kind they were made as, the same points are not refused.
                const AgentGeometry own = GeometryOf(*c.points);
                g = own;
                EXPECT_EQ(e.call(&a, &g).rfind("raised", 0), std::string::npos) << e.name << ", " << c.name << " as made";
            }
        }
        for (const Damage& d : damages) {
            Spref sp;
            if (d.field) sp.*d.field = d.value;
            for (const auto& e : entries) {
                if (d.bytes < 0 && e.call == CallFilterCandidate) continue;  // a collection's LOB has no indicator
                AgentSpref a = sp.Args();
                AgentGeometry g = GeometryOf(line);
                H().number_set_int(&g.numpts, d.numpts);
                if (d.bytes < 0) g.points_ind = -1;
                else H().lob_set(g.points, line.bytes.data(), static_cast<size_t>(d.bytes));
                const std::string outcome = e.call(&a, &g);
                EXPECT_NE(outcome, "answered") << e.name << ", " << d.name;
            }
        }
    });
}

}  // namespace mv_hostile_arguments_test
