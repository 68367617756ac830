/* Random messy operands for the differential comparison with GEOS: the coordinate systems
 * compared (three user grids and 4326), small polygons, multipolygons and lines in classes that
 * stress a grid (near-coincident vertices, spikes out and back, self-touching loops, holes
 * touching shells, parts touching, bands thinner than a cell, lines turning back), the second
 * operand of a pair (independent, shifted or jittered copy, the same shape), and their WKT.
 * Coordinates are integers in a fine unit of each system, so that a shape prints exactly. */
#pragma once

#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace gdiff {

/* One coordinate system of the run. Coordinates are origin + k * fine for integer k; shapes are
 * drawn in units of `unit` fine units (one grid cell on the user grids), sized between
 * min_size and max_size drawing units, and jittered by up to max_jitter fine units. */
struct System {
    const char* name;
    int srid;
    double cell;       /* the grid step of the stored coordinates, plane units */
    double ox, oy;     /* where shapes are drawn */
    double fine;       /* plane units of one fine unit */
    int decimals;      /* digits that print a fine unit exactly */
    int64_t unit;      /* fine units of one drawing unit */
    double min_size, max_size;
    int64_t max_jitter;
};

/* The user grids of 1, 1e-3 and 1e-7 units (SRIDs 300001 .. 300003 once inserted in that
 * order) and the geographic 4326 on its 1e-9 degree grid, drawn near 7.39 E 46.9 N with
 * sizes up to 0.02 degrees and jitter up to 1e-6 degrees. */
inline const System kSystems[] = {
    {"grid 1", 300001, 1, 0, 0, 0.1, 1, 10, 3, 300, 30},
    {"grid 1e-3", 300002, 1e-3, 0, 0, 1e-4, 4, 10, 3, 300, 30},
    {"grid 1e-7", 300003, 1e-7, 0, 0, 1e-8, 8, 10, 3, 300, 30},
    {"4326", 4326, 1e-9, 7.39, 46.9, 1e-9, 9, 100000, 3, 200, 1000},
};

/* The rows that make the user grids, in SRID order. */
inline const char* const kGridRows[] = {
    "INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, xyunits)"
    " VALUES ('grid', 1, 'UNKNOWN', -45035997, -45035997, 1)",
    "INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, xyunits)"
    " VALUES ('grid', 2, 'UNKNOWN', -1000000, -1000000, 1000)",
    "INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, xyunits)"
    " VALUES ('grid', 3, 'UNKNOWN', -1000, -1000, 10000000)",
};

struct P {
    int64_t x, y;
    bool operator==(const P& o) const { return x == o.x && y == o.y; }
};

/* A ring is closed (first point repeated last); a path is not. Polygons: each part is a shell
 * and its holes. Lines: each part holds one path. */
using Path = std::vector<P>;
enum class Kind { Polygon, MultiPolygon, Line, MultiLine };

struct Geom {
    Kind kind = Kind::Polygon;
    std::vector<std::vector<Path>> parts;
    bool areal() const { return kind == Kind::Polygon || kind == Kind::MultiPolygon; }
};

inline std::string number(const System& s, double origin, int64_t k)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.*f", s.decimals, origin + static_cast<double>(k) * s.fine);
    std::string t = buf;
    if (t.find('.') != std::string::npos) {
        while (t.back() == '0') t.pop_back();
        if (t.back() == '.') t.pop_back();
    }
    return t == "-0" ? "0" : t;
}

inline std::string path_text(const System& s, const Path& p)
{
    std::string t = "(";
    for (size_t i = 0; i < p.size(); ++i)
        t += (i ? ", " : "") + number(s, s.ox, p[i].x) + " " + number(s, s.oy, p[i].y);
    return t + ")";
}

inline std::string part_text(const System& s, const std::vector<Path>& part)
{
    std::string t = "(";
    for (size_t i = 0; i < part.size(); ++i) t += (i ? ", " : "") + path_text(s, part[i]);
    return t + ")";
}

inline std::string wkt(const System& s, const Geom& g)
{
    static const char* const names[] = {"POLYGON", "MULTIPOLYGON", "LINESTRING", "MULTILINESTRING"};
    std::string t = names[static_cast<int>(g.kind)];
    if (g.parts.empty()) return t + " EMPTY";
    if (g.kind == Kind::Polygon) return t + " " + part_text(s, g.parts[0]);
    if (g.kind == Kind::Line) return t + " " + path_text(s, g.parts[0][0]);
    t += " (";
    for (size_t i = 0; i < g.parts.size(); ++i)
        t += (i ? ", " : "") + (g.kind == Kind::MultiPolygon ? part_text(s, g.parts[i]) : path_text(s, g.parts[i][0]));
    return t + ")";
}

inline int vertex_count(const Geom& g)
{
    int n = 0;
    for (const auto& part : g.parts)
        for (const Path& p : part) n += static_cast<int>(p.size());
    return n;
}

/* Whether rounding to the system's grid (half up, as the stored coordinates are) leaves a ring
 * with under three distinct points or no area, or a path with one point. */
inline bool collapses_on_grid(const System& s, const Geom& g)
{
    const double ratio = s.fine / s.cell;
    for (const auto& part : g.parts)
        for (const Path& p : part) {
            std::vector<std::pair<double, double>> q;
            for (const P& v : p) {
                const std::pair<double, double> r = {floor(v.x * ratio + 0.5), floor(v.y * ratio + 0.5)};
                if (q.empty() || q.back() != r) q.push_back(r);
            }
            double area = 0;
            for (size_t i = 0; i + 1 < q.size(); ++i) area += q[i].first * q[i + 1].second - q[i + 1].first * q[i].second;
            if (g.areal() ? q.size() < 4 || area == 0 : q.size() < 2) return true;
        }
    return false;
}

/* Drawing of one case: a random source and the system's scales. */
class Draw {
public:
    Draw(const System& s, uint64_t seed) : s_(s), rng_(seed) {}

    std::mt19937_64& rng() { return rng_; }
    const System& system() const { return s_; }
    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
    int integer(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
    bool chance(double p) { return uniform(0, 1) < p; }
    double log_uniform(double a, double b) { return exp(uniform(log(a), log(b))); }

    /* A size in fine units, and whether this case keeps its main vertices on whole drawing
     * units (on the user grids: on the grid). */
    int64_t size() { return static_cast<int64_t>(log_uniform(s_.min_size, s_.max_size) * s_.unit); }
    void set_on_grid(bool on) { on_grid_ = on; }
    int64_t round(double v) const
    {
        return on_grid_ ? static_cast<int64_t>(llround(v / s_.unit)) * s_.unit : static_cast<int64_t>(llround(v));
    }
    P point(double x, double y) const { return {round(x), round(y)}; }
    /* A small displacement: up to the system's jitter, most often less than a cell. */
    int64_t jitter_size() { return static_cast<int64_t>(log_uniform(1, static_cast<double>(s_.max_jitter))); }
    P jitter(P p, int64_t j)
    {
        return {p.x + std::uniform_int_distribution<int64_t>(-j, j)(rng_),
                p.y + std::uniform_int_distribution<int64_t>(-j, j)(rng_)};
    }

private:
    const System& s_;
    std::mt19937_64 rng_;
    bool on_grid_ = true;
};

inline double shell_area(const Path& r)
{
    double a = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i)
        a += static_cast<double>(r[i].x) * r[i + 1].y - static_cast<double>(r[i + 1].x) * r[i].y;
    return a / 2;
}

inline void close(Path& r)
{
    if (!r.empty() && !(r.front() == r.back())) r.push_back(r.front());
}

/* Vertices at sorted random angles around a centre with random radii: a simple ring before
 * rounding, counterclockwise, closed. */
inline Path star(Draw& d, P c, int64_t radius, int n)
{
    std::vector<double> angles(n);
    for (double& a : angles) a = d.uniform(0, 2 * M_PI);
    std::sort(angles.begin(), angles.end());
    Path r;
    for (double a : angles) {
        const double rr = radius * d.uniform(0.25, 1.0);
        const P p = d.point(c.x + rr * cos(a), c.y + rr * sin(a));
        if (r.empty() || !(r.back() == p)) r.push_back(p);
    }
    close(r);
    if (r.size() < 4) {
        /* Rounding left fewer than three vertices: a triangle of the same size instead. */
        const int64_t q = std::max(radius, d.system().unit);
        r = {d.point(c.x + q, c.y), d.point(c.x, c.y + q), d.point(c.x - q, c.y - q)};
        close(r);
    }
    if (shell_area(r) < 0) std::reverse(r.begin(), r.end());
    return r;
}

inline Path box(P lo, P hi) { return {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}, lo}; }

inline Geom polygon(Path shell) { return {Kind::Polygon, {{std::move(shell)}}}; }

/* A star ring with enough vertices to work on. */
inline Path star_shell(Draw& d, P c, int64_t size) { return star(d, c, size, d.integer(4, 12)); }

/* Inserts points after vertex i of a closed ring, keeping it closed. */
inline void insert_after(Path& r, size_t i, const std::vector<P>& pts)
{
    r.insert(r.begin() + static_cast<long>(i) + 1, pts.begin(), pts.end());
    r.back() = r.front();
}

inline size_t pick_vertex(Draw& d, const Path& r) { return static_cast<size_t>(d.integer(0, static_cast<int>(r.size()) - 2)); }

inline P toward(P from, P to, double f)
{
    return {from.x + static_cast<int64_t>(llround((to.x - from.x) * f)), from.y + static_cast<int64_t>(llround((to.y - from.y) * f))};
}

/* Polygon classes. Each takes a centre and a size in fine units. */
inline Geom near_coincident(Draw& d, P c, int64_t size)
{
    Path r = star_shell(d, c, size);
    for (int k = d.integer(1, 3); k > 0; --k) {
        const size_t i = pick_vertex(d, r);
        const P next = r[i + 1];
        /* A vertex next to another, or one just off the middle of an edge. */
        const P base = d.chance(0.5) ? r[i] : toward(r[i], next, 0.5);
        insert_after(r, i, {d.jitter(base, d.jitter_size())});
    }
    return polygon(r);
}

inline Geom spike(Draw& d, P c, int64_t size)
{
    Path r = star_shell(d, c, size);
    const size_t i = pick_vertex(d, r);
    const double out = d.chance(0.6) ? d.uniform(1.2, 2.5) : d.uniform(0.1, 0.8); /* beyond the shell or into it */
    const P tip = {c.x + static_cast<int64_t>((r[i].x - c.x) * out), c.y + static_cast<int64_t>((r[i].y - c.y) * out)};
    const P back = d.chance(0.4) ? r[i] : d.jitter(r[i], d.jitter_size());
    insert_after(r, i, {tip, back});
    return polygon(r);
}

/* A loop leaving a vertex and coming back to it: inside the shell (a hole that touches it)
 * or outside (two lobes that touch). */
inline Geom self_touch(Draw& d, P c, int64_t size)
{
    Path r = star_shell(d, c, size);
    const size_t i = pick_vertex(d, r);
    const P v = r[i];
    const bool inward = d.chance(0.6);
    const double f1 = inward ? d.uniform(0.3, 0.7) : d.uniform(1.3, 1.8), f2 = f1 * d.uniform(0.7, 1.0);
    const double turn = d.uniform(0.15, 0.5) * (d.chance(0.5) ? 1 : -1);
    const auto at = [&](double f, double t) {
        const double dx = (v.x - c.x) * f, dy = (v.y - c.y) * f;
        return d.point(c.x + dx * cos(t) - dy * sin(t), c.y + dx * sin(t) + dy * cos(t));
    };
    const P back = d.chance(0.7) ? v : d.jitter(v, d.jitter_size());
    insert_after(r, i, {at(f1, turn), at(f2, -turn), back});
    return polygon(r);
}

inline Geom hole_touch(Draw& d, P c, int64_t size)
{
    Path shell = star_shell(d, c, size);
    const size_t i = pick_vertex(d, shell);
    /* The hole's touching point: a shell vertex or the middle of a shell edge, maybe moved. */
    P touch = d.chance(0.5) ? shell[i] : toward(shell[i], shell[i + 1], 0.5);
    if (d.chance(0.4)) touch = d.jitter(touch, d.jitter_size());
    const P a = toward(touch, c, d.uniform(0.3, 0.6)), b = toward(touch, c, d.uniform(0.3, 0.6));
    const P a2 = {a.x + (c.y - touch.y) / 4, a.y - (c.x - touch.x) / 4};
    const P b2 = {b.x - (c.y - touch.y) / 4, b.y + (c.x - touch.x) / 4};
    Path hole = {touch, d.point(a2.x, a2.y), d.point(b2.x, b2.y), touch};
    if (shell_area(hole) > 0) std::reverse(hole.begin(), hole.end());
    return {Kind::Polygon, {{shell, hole}}};
}

inline Geom with_holes(Draw& d, P c, int64_t size)
{
    Path shell = star(d, c, size, d.integer(6, 12));
    const int64_t h = std::max<int64_t>(size / 8, d.system().unit);
    Path hole = box({c.x - h, c.y - h}, {c.x + h, c.y + h});
    std::reverse(hole.begin(), hole.end());
    std::vector<Path> rings = {shell, hole};
    if (d.chance(0.5)) {
        /* A second hole touching the first at a corner, or a cell or less away. */
        const int64_t gap = d.chance(0.5) ? 0 : d.jitter_size();
        Path second = box({c.x + h + gap, c.y + h + gap}, {c.x + 2 * h + gap, c.y + 2 * h + gap});
        std::reverse(second.begin(), second.end());
        rings.push_back(second);
    }
    return {Kind::Polygon, {rings}};
}

/* Two or three parts side by side, each touching the one before at a vertex (moved by a cell
 * or less at times), or two boxes sharing part of an edge. */
inline Geom multi_touch(Draw& d, P c, int64_t size)
{
    Geom g{Kind::MultiPolygon, {}};
    if (d.chance(0.3)) {
        const int64_t h = size / 2, w = size / 3, gap = d.chance(0.5) ? 0 : d.jitter_size();
        const int64_t shift = static_cast<int64_t>(d.uniform(-0.5, 0.5) * h);
        g.parts.push_back({box(d.point(c.x - w, c.y - h / 2), d.point(c.x, c.y + h / 2))});
        g.parts.push_back({box(d.point(c.x + gap, c.y - h / 2 + shift), d.point(c.x + gap + w, c.y + h / 2 + shift))});
        return g;
    }
    Path first = star_shell(d, c, size / 2);
    g.parts.push_back({first});
    for (int k = d.integer(1, 2); k > 0; --k) {
        const Path& last = g.parts.back()[0];
        const P right = *std::max_element(last.begin(), last.end(), [](P a, P b) { return a.x < b.x; });
        Path next = star_shell(d, c, size / 2);
        const P left = *std::min_element(next.begin(), next.end(), [](P a, P b) { return a.x < b.x; });
        P to = right;
        if (d.chance(0.3)) to = {right.x + d.jitter_size(), right.y + d.integer(-1, 1) * d.jitter_size()};
        for (P& p : next) p = {p.x + to.x - left.x, p.y + to.y - left.y};
        g.parts.push_back({next});
    }
    return g;
}

/* A box with a hole that leaves bands thinner than a cell or two and meets the shell at a
 * corner. */
inline Geom sliver(Draw& d, P c, int64_t size)
{
    const int64_t s = size, u = d.system().unit;
    const P lo = {c.x - s / 2, c.y - s / 2}, hi = {c.x + s / 2, c.y + s / 2};
    const auto thin = [&]() { return d.chance(0.5) ? u : std::max<int64_t>(1, d.jitter_size() / 2); };
    Path hole = {{hi.x - u * 2, hi.y - u * 2}, {lo.x + thin(), hi.y - u * 2}, lo, {hi.x - u * 2, lo.y + thin()},
                 {hi.x - u * 2, hi.y - u * 2}};
    if (shell_area(hole) > 0) std::reverse(hole.begin(), hole.end());
    return {Kind::Polygon, {{box(lo, hi), hole}}};
}

inline Geom plain_star(Draw& d, P c, int64_t size) { return polygon(star_shell(d, c, size)); }

/* Line classes. */
inline Geom polyline(Draw& d, P c, int64_t size)
{
    Path p;
    for (int k = d.integer(2, 7); k > 0; --k) p.push_back(d.point(c.x + d.uniform(-1, 1) * size, c.y + d.uniform(-1, 1) * size));
    return {Kind::Line, {{p}}};
}

/* A line that turns back sharply over a few cells or straight back over itself. */
inline Geom turn_back(Draw& d, P c, int64_t size)
{
    const int64_t len = d.chance(0.5) ? d.integer(2, 8) * d.system().unit : size;
    const double a = d.uniform(0, 2 * M_PI), back = a + M_PI + d.uniform(-0.4, 0.4);
    const P p0 = c, p1 = d.point(c.x + len * cos(a), c.y + len * sin(a));
    Path p = {p0, p1};
    if (d.chance(0.3)) p.push_back(p0);
    else p.push_back(d.point(p1.x + len * d.uniform(0.5, 1.2) * cos(back), p1.y + len * d.uniform(0.5, 1.2) * sin(back)));
    if (d.chance(0.3)) p.push_back(d.point(c.x + d.uniform(-1, 1) * size, c.y + d.uniform(-1, 1) * size));
    return {Kind::Line, {{p}}};
}

inline Geom zigzag(Draw& d, P c, int64_t size)
{
    const int n = d.integer(4, 11);
    const int64_t step = std::max<int64_t>(d.system().unit, size / n), h = d.chance(0.5) ? size / 2 : 3 * d.system().unit;
    Path p;
    for (int k = 0; k < n; ++k) p.push_back({c.x + k * step, c.y + (k % 2 ? h : -h)});
    return {Kind::Line, {{p}}};
}

/* A closed line, or one crossing itself. */
inline Geom closed_line(Draw& d, P c, int64_t size)
{
    Path p = star(d, c, size, d.integer(3, 8));
    if (d.chance(0.5) && p.size() > 4) std::swap(p[1], p[2]);
    return {Kind::Line, {{p}}};
}

/* Two or three paths, later ones starting on a vertex of an earlier one or crossing it. */
inline Geom multi_line(Draw& d, P c, int64_t size)
{
    Geom g{Kind::MultiLine, {}};
    g.parts.push_back({polyline(d, c, size).parts[0][0]});
    for (int k = d.integer(1, 2); k > 0; --k) {
        Path p = polyline(d, c, size).parts[0][0];
        const Path& other = g.parts[static_cast<size_t>(d.integer(0, static_cast<int>(g.parts.size()) - 1))][0];
        if (d.chance(0.6)) p.front() = other[static_cast<size_t>(d.integer(0, static_cast<int>(other.size()) - 1))];
        g.parts.push_back({p});
    }
    return g;
}

using Maker = Geom (*)(Draw&, P, int64_t);
struct Class {
    const char* name;
    Maker make;
};

inline const Class kAreaClasses[] = {
    {"star", plain_star},        {"near-coincident", near_coincident}, {"spike", spike},
    {"self-touch", self_touch},  {"hole-touch", hole_touch},           {"holes", with_holes},
    {"multi-touch", multi_touch}, {"sliver", sliver},
};
inline const Class kLineClasses[] = {
    {"polyline", polyline}, {"turn-back", turn_back}, {"zigzag", zigzag}, {"closed-line", closed_line}, {"multi-line", multi_line},
};

/* The second operand made from the first. */
inline Geom moved(const Geom& g, int64_t dx, int64_t dy)
{
    Geom m = g;
    for (auto& part : m.parts)
        for (Path& p : part)
            for (P& q : p) q = {q.x + dx, q.y + dy};
    return m;
}

inline Geom jittered(Draw& d, const Geom& g, int64_t j)
{
    Geom m = g;
    for (auto& part : m.parts)
        for (Path& p : part) {
            for (P& q : p) q = d.jitter(q, j);
            if (m.areal()) p.back() = p.front();
        }
    return m;
}

/* A path along the shell of an area, jittered: lines on and beside its boundary. */
inline Geom along(Draw& d, const Geom& area)
{
    const Path& shell = area.parts[0][0];
    const size_t from = pick_vertex(d, shell), count = static_cast<size_t>(d.integer(2, 5));
    Path p;
    const int64_t j = d.chance(0.5) ? 0 : d.jitter_size();
    for (size_t k = 0; k < count; ++k) p.push_back(d.jitter(shell[(from + k) % (shell.size() - 1)], j));
    return {Kind::Line, {{p}}};
}

/* One case: two operands, their classes, and a buffer distance in fine units. */
struct Case {
    const System* system = nullptr;
    Geom a, b;
    std::string a_class, b_class;
    int64_t distance = 0;
};

inline Geom make_of(Draw& d, bool area, P c, int64_t size, std::string& name)
{
    if (area) {
        const Class& k = kAreaClasses[d.integer(0, static_cast<int>(std::size(kAreaClasses)) - 1)];
        name = k.name;
        return k.make(d, c, size);
    }
    const Class& k = kLineClasses[d.integer(0, static_cast<int>(std::size(kLineClasses)) - 1)];
    name = k.name;
    return k.make(d, c, size);
}

/* The case of a seed and an index on a system: the same numbers always give the same case. */
inline Case make_case(const System& s, uint64_t seed, uint64_t index)
{
    Draw d(s, seed * 0x9E3779B97F4A7C15ull + index * 0xBF58476D1CE4E5B9ull + static_cast<uint64_t>(s.srid));
    d.set_on_grid(d.chance(0.6));
    Case c;
    c.system = &s;
    const int64_t size = d.size();
    const double pair = d.uniform(0, 1);
    const bool a_area = pair < 0.75, b_area = pair < 0.6 || (pair >= 0.75 && pair < 0.85);
    c.a = make_of(d, a_area, {0, 0}, size, c.a_class);
    const double how = d.uniform(0, 1);
    if (a_area == b_area && how < 0.35) {
        const int64_t j = d.chance(0.3) ? 0 : d.jitter_size();
        const int64_t dx = d.chance(0.5) ? j : static_cast<int64_t>(d.uniform(-3, 3) * s.unit);
        c.b = moved(c.a, dx, d.chance(0.5) ? dx : j);
        if (d.chance(0.3)) c.b = jittered(d, c.b, d.jitter_size());
        c.b_class = "shifted copy";
    } else if (a_area == b_area && how < 0.45) {
        c.b = c.a;
        c.b_class = "same";
    } else if (a_area && !b_area && how < 0.6) {
        c.b = along(d, c.a);
        c.b_class = "along boundary";
    } else {
        const P centre = d.point(d.uniform(-0.6, 0.6) * size, d.uniform(-0.6, 0.6) * size);
        c.b = make_of(d, b_area, centre, static_cast<int64_t>(size * d.log_uniform(0.3, 1.5)), c.b_class);
    }
    /* Buffer distances from a fraction of a cell to half the size; the sign is chosen when
     * buffering (areas take both). */
    const double cells = s.cell / s.fine;
    c.distance = static_cast<int64_t>(d.chance(0.1) ? cells * d.uniform(0.3, 1.0) : d.log_uniform(cells, std::max(cells * 1.5, size / 2.0)));
    c.distance = std::max<int64_t>(c.distance, 1);
    return c;
}

/* ---- the touching family ----
 * Areas whose rings meet at single points or pass a cell or a few apart: holes chained vertex
 * to vertex from a shell vertex inward, multipolygons whose parts (with such chains) meet at a
 * vertex, often the one a chain starts from, and near-copies of them whose holes, shells or
 * vertices lie one cell off. Their unions and symmetric differences are checked by the area
 * identities as well as beside GEOS. */

/* A shell of n vertices at evenly spread angles (each moved by up to a third of the step) and
 * radii between 0.85 and 1 of the size: convex or nearly, so holes drawn in from a vertex stay
 * inside. Counterclockwise, closed. */
inline Path round_shell(Draw& d, P c, int64_t size)
{
    const int n = d.integer(5, 10);
    const double step = 2 * M_PI / n, start = d.uniform(0, step);
    Path r;
    for (int k = 0; k < n; ++k) {
        const double a = start + k * step + d.uniform(-step / 3, step / 3), rr = size * d.uniform(0.85, 1.0);
        const P p = d.point(c.x + rr * cos(a), c.y + rr * sin(a));
        if (r.empty() || !(r.back() == p)) r.push_back(p);
    }
    close(r);
    if (shell_area(r) < 0) std::reverse(r.begin(), r.end());
    return r;
}

/* What separates two touching features: nothing (they share the point), one cell, or a few. */
inline int64_t touch_gap(Draw& d)
{
    const double u = d.uniform(0, 1);
    return u < 0.55 ? 0 : u < 0.85 ? d.system().unit : d.integer(2, 4) * d.system().unit;
}

/* A clockwise closed triangle. */
inline Path hole_triangle(P a, P b, P c)
{
    Path h = {a, b, c, a};
    if (shell_area(h) > 0) std::reverse(h.begin(), h.end());
    return h;
}

/* A chain of one to four triangular holes running from the shell vertex v toward the centre c:
 * the first has its apex on v (or a cell or a few inside), each next one its apex on a base
 * corner of the one before (or a cell or a few beyond it), so that the holes touch the shell
 * and one another at single points. A small hole may hang off the other base corner. */
inline void hole_chain(Draw& d, P v, P c, std::vector<Path>& rings)
{
    const double dx = static_cast<double>(c.x - v.x), dy = static_cast<double>(c.y - v.y), len = std::hypot(dx, dy);
    if (len < 4.0 * d.system().unit) return;
    const double ux = dx / len, uy = dy / len;
    const int count = d.integer(1, 4);
    const double reach = len * d.uniform(0.5, 0.8) / count;
    double ax = v.x, ay = v.y;
    for (int k = 0; k < count; ++k) {
        const double gap = static_cast<double>(touch_gap(d));
        ax += ux * gap, ay += uy * gap;
        const double l = reach * d.uniform(0.6, 1.0), w = l * d.uniform(0.12, 0.3);
        const double bx = ax + ux * l, by = ay + uy * l;
        const P apex = d.point(ax, ay), left = d.point(bx - uy * w, by + ux * w), right = d.point(bx + uy * w, by - ux * w);
        rings.push_back(hole_triangle(apex, left, right));
        const bool on_left = d.chance(0.5);
        if (d.chance(0.35)) {
            /* A small hole hanging off the other corner, narrower than the chain's next one. */
            const double hx = on_left ? bx + uy * w : bx - uy * w, hy = on_left ? by - ux * w : by + ux * w;
            const double hl = l * d.uniform(0.2, 0.5), hw = hl * d.uniform(0.1, 0.25);
            const double ex = hx + ux * hl, ey = hy + uy * hl;
            rings.push_back(hole_triangle(d.point(hx, hy), d.point(ex - uy * hw, ey + ux * hw), d.point(ex + uy * hw, ey - ux * hw)));
        }
        ax = on_left ? bx - uy * w : bx + uy * w;
        ay = on_left ? by + ux * w : by - ux * w;
    }
}

/* A part: a round shell with up to two hole chains, one of them from vertex `from` when it is
 * a vertex index. */
inline std::vector<Path> chained_part(Draw& d, P c, int64_t size, long from = -1)
{
    std::vector<Path> rings = {round_shell(d, c, size)};
    const Path shell = rings[0];
    for (int k = d.integer(1, 2); k > 0; --k) {
        const size_t i = from >= 0 && k == 1 ? static_cast<size_t>(from) % (shell.size() - 1) : pick_vertex(d, shell);
        hole_chain(d, shell[i], c, rings);
    }
    return rings;
}

inline Geom chained_holes(Draw& d, P c, int64_t size) { return {Kind::Polygon, {chained_part(d, c, size)}}; }

/* The mean of a ring's vertices (its closing point left out). */
inline P middle(const Path& r)
{
    double x = 0, y = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i) x += static_cast<double>(r[i].x), y += static_cast<double>(r[i].y);
    const double n = static_cast<double>(r.size() - 1);
    return {llround(x / n), llround(y / n)};
}

inline size_t extreme_vertex(const Path& r, double ux, double uy)
{
    size_t best = 0;
    for (size_t i = 1; i + 1 < r.size(); ++i)
        if (r[i].x * ux + r[i].y * uy > r[best].x * ux + r[best].y * uy) best = i;
    return best;
}

/* Two or three parts with hole chains, each next one placed so that a vertex of it meets (or
 * comes a cell or a few short of) the farthest vertex of the one before in a random direction,
 * a chain often starting from the meeting vertex on either side. */
inline Geom touching_parts(Draw& d, P c, int64_t size)
{
    Geom g{Kind::MultiPolygon, {}};
    const int64_t part = std::max<int64_t>(size * 2 / 3, 8 * d.system().unit);
    g.parts.push_back(chained_part(d, c, part));
    for (int k = d.integer(1, 2); k > 0; --k) {
        const double a = d.uniform(0, 2 * M_PI), ux = cos(a), uy = sin(a);
        const Path& last = g.parts.back()[0];
        const size_t i = extreme_vertex(last, ux, uy);
        const P meet = last[i];
        std::vector<Path> next = chained_part(d, {0, 0}, static_cast<int64_t>(part * d.uniform(0.5, 1.2)));
        const size_t j = extreme_vertex(next[0], -ux, -uy);
        const int64_t gap = touch_gap(d);
        const P to = {meet.x + static_cast<int64_t>(llround(ux * gap)), meet.y + static_cast<int64_t>(llround(uy * gap))};
        const P off = {to.x - next[0][j].x, to.y - next[0][j].y};
        for (Path& r : next)
            for (P& p : r) p = {p.x + off.x, p.y + off.y};
        /* A chain from the meeting vertex of the part before, or of this one. */
        if (d.chance(0.5)) hole_chain(d, meet, middle(g.parts.back()[0]), g.parts.back());
        else if (d.chance(0.5)) hole_chain(d, next[0][j], middle(next[0]), next);
        g.parts.push_back(next);
    }
    return g;
}

/* A near-copy: the holes moved by one cell, the shells moved by one cell, the whole moved by
 * one cell, or a third of the vertices each moved by one cell. */
inline Geom near_copy(Draw& d, const Geom& g, std::string& name)
{
    const int64_t u = d.system().unit;
    const auto step = [&]() {
        P s{0, 0};
        while (s.x == 0 && s.y == 0) s = {d.integer(-1, 1) * u, d.integer(-1, 1) * u};
        return s;
    };
    Geom m = g;
    const int mode = d.integer(0, 3);
    static const char* const names[] = {"holes a cell off", "shells a cell off", "a cell off", "vertices a cell off"};
    name = names[mode];
    const P s = step();
    for (auto& part : m.parts)
        for (size_t r = 0; r < part.size(); ++r) {
            Path& p = part[r];
            const bool move = mode == 2 || (mode == 0 && r > 0) || (mode == 1 && r == 0);
            if (mode == 3) {
                for (size_t i = 0; i + 1 < p.size(); ++i)
                    if (d.chance(0.35)) p[i] = {p[i].x + step().x, p[i].y + step().y};
                p.back() = p.front();
            } else if (move) {
                for (P& q : p) q = {q.x + s.x, q.y + s.y};
            }
        }
    return m;
}

/* A triangle or a star crossing the shape, as a bridge between its parts. */
inline Geom bridge(Draw& d, int64_t size)
{
    if (d.chance(0.5)) return plain_star(d, d.point(d.uniform(-0.5, 0.5) * size, d.uniform(-0.5, 0.5) * size), size / 2);
    const auto corner = [&]() { return d.point(d.uniform(-1.2, 1.2) * size, d.uniform(-1.2, 1.2) * size); };
    Path r = {corner(), corner(), corner()};
    close(r);
    if (shell_area(r) < 0) std::reverse(r.begin(), r.end());
    return polygon(r);
}

inline const Class kTouchingClasses[] = {{"chained holes", chained_holes}, {"touching parts", touching_parts}};

/* A case of the touching family: an operand of its classes with a near-copy of it, a bridge
 * across it, or another of its classes beside it; the operands exchanged at times. */
inline Case make_touching_case(const System& s, uint64_t seed, uint64_t index)
{
    Draw d(s, (seed ^ 0x7F4A7C159E3779B9ull) * 0x9E3779B97F4A7C15ull + index * 0xD1B54A32D192ED03ull + static_cast<uint64_t>(s.srid));
    d.set_on_grid(d.chance(0.8));
    Case c;
    c.system = &s;
    const int64_t size = std::max<int64_t>(d.size() * 3 / 2, 20 * s.unit);
    const Class& k = kTouchingClasses[d.integer(0, 1)];
    c.a = k.make(d, {0, 0}, size);
    c.a_class = k.name;
    const double how = d.uniform(0, 1);
    if (how < 0.4) {
        c.b = near_copy(d, c.a, c.b_class);
    } else if (how < 0.7) {
        c.b = bridge(d, size);
        c.b_class = "bridge";
    } else {
        const Class& o = kTouchingClasses[d.integer(0, 1)];
        const P centre = d.point(d.uniform(-0.7, 0.7) * size, d.uniform(-0.7, 0.7) * size);
        c.b = o.make(d, centre, static_cast<int64_t>(size * d.log_uniform(0.4, 1.2)));
        c.b_class = o.name;
    }
    if (d.chance(0.5)) {
        std::swap(c.a, c.b);
        std::swap(c.a_class, c.b_class);
    }
    c.distance = std::max<int64_t>(static_cast<int64_t>(d.log_uniform(s.cell / s.fine, size / 2.0)), 1);
    return c;
}

/* ---- tiled parts ----
 * Large multipolygons of many parts of many vertices: the tiles of a jittered lattice taken in
 * checkerboard order, so that parts meet only at lattice points (a part's corner pulled in by a
 * cell or a few at times, so that two parts pass a few cells apart), or every tile with its
 * sides drawn in a cell or a few, so that neighbours meet at two corners around a thin pocket
 * outside both (the parts enclose it); each lattice edge a wiggled path of several vertices
 * shared by the two tiles beside it, some parts with hole chains from a corner. The second operand is the other colour of the same lattice (sharing every edge, or
 * with edges drawn anew, so that the two overlap along them), the same colour with edges drawn
 * anew, the first moved by a cell or a few (corners of the two meeting a few cells apart), a
 * near-copy, or the tiles of another lattice over it. Extents run to thousands of cells. */
struct Lattice {
    int nx = 0, ny = 0;
    std::vector<P> corner;           /* (nx + 1) * (ny + 1), row by row */
    std::vector<Path> across, up;    /* edge paths, ends included: across (i, j) -> (i + 1, j), up (i, j) -> (i, j + 1) */
    const P& at(int i, int j) const { return corner[static_cast<size_t>(j * (nx + 1) + i)]; }
    const Path& h(int i, int j) const { return across[static_cast<size_t>(j * nx + i)]; }
    const Path& v(int i, int j) const { return up[static_cast<size_t>(j * (nx + 1) + i)]; }
};

/* A path from p to q through up to `most` vertices moved off the line by up to `amp` times the
 * edge's length, the offset tapering to nothing at the ends so that paths meeting at a corner
 * stay apart: a function of the position along the edge, so a simple path. */
inline Path wiggle(Draw& d, P p, P q, int most, double amp)
{
    Path r = {p};
    const int n = d.integer(0, most);
    std::vector<double> t(static_cast<size_t>(n));
    for (double& v : t) v = d.uniform(0.02, 0.98);
    std::sort(t.begin(), t.end());
    const double dx = static_cast<double>(q.x - p.x), dy = static_cast<double>(q.y - p.y);
    for (double v : t) {
        const double off = amp * 2 * std::min(v, 1 - v) * d.uniform(-1, 1);
        const P w = d.point(p.x + v * dx - off * dy, p.y + v * dy + off * dx);
        if (!(w == r.back()) && !(w == q)) r.push_back(w);
    }
    r.push_back(q);
    return r;
}

inline void draw_edges(Draw& d, Lattice& l, int most, double amp)
{
    l.across.clear();
    l.up.clear();
    for (int j = 0; j <= l.ny; ++j)
        for (int i = 0; i < l.nx; ++i) l.across.push_back(wiggle(d, l.at(i, j), l.at(i + 1, j), most, amp));
    for (int j = 0; j < l.ny; ++j)
        for (int i = 0; i <= l.nx; ++i) l.up.push_back(wiggle(d, l.at(i, j), l.at(i, j + 1), most, amp));
}

/* A lattice of nx by ny tiles of `tile` fine units from `lo`, its points moved by up to a
 * tenth of a tile (turned by `turn` radians about lo), with edges of up to `most` vertices. */
inline Lattice lattice(Draw& d, P lo, int nx, int ny, int64_t tile, double turn, int most)
{
    Lattice l;
    l.nx = nx, l.ny = ny;
    const double c = cos(turn), s = sin(turn), shake = 0.1 * static_cast<double>(tile);
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double x = i * static_cast<double>(tile) + d.uniform(-shake, shake), y = j * static_cast<double>(tile) + d.uniform(-shake, shake);
            l.corner.push_back(d.point(lo.x + x * c - y * s, lo.y + x * s + y * c));
        }
    draw_edges(d, l, most, d.uniform(0.02, 0.08));
    return l;
}

/* The shell of tile (i, j), counterclockwise: bottom, right, top reversed, left reversed. */
inline Path tile_shell(const Lattice& l, int i, int j)
{
    Path r;
    const auto add = [&](const Path& p, bool reversed) {
        for (size_t k = 0; k + 1 < p.size(); ++k) r.push_back(reversed ? p[p.size() - 1 - k] : p[k]);
    };
    add(l.h(i, j), false);
    add(l.v(i + 1, j), false);
    add(l.h(i, j + 1), true);
    add(l.v(i, j), true);
    close(r);
    return r;
}

/* The tiles of one colour ((i + j) % 2 == colour), or all of them with their sides drawn in
 * (colour 2), a few left out at times; corners pulled in by a cell or a few toward the tile's
 * middle at times, and hole chains from a corner in some. */
inline Geom tiles(Draw& d, const Lattice& l, int colour, double pull, double holes)
{
    Geom g{Kind::MultiPolygon, {}};
    const double skip = d.chance(0.5) ? 0 : 0.15;
    for (int j = 0; j < l.ny; ++j)
        for (int i = 0; i < l.nx; ++i) {
            if ((colour < 2 && (i + j) % 2 != colour) || d.chance(skip)) continue;
            Path shell = tile_shell(l, i, j);
            const P mid = middle(shell);
            P corners[] = {l.at(i, j), l.at(i + 1, j), l.at(i + 1, j + 1), l.at(i, j + 1)};
            const auto is_corner = [&](P v) { return std::find(std::begin(corners), std::end(corners), v) != std::end(corners); };
            if (colour == 2) {
                /* Every tile: the sides drawn in by a cell or a few between the corners, so that
                 * neighbours meet at the corners only, with a thin pocket between them. */
                for (size_t k = 0; k + 1 < shell.size(); ++k)
                    if (is_corner(shell[k]) && is_corner(shell[k + 1])) {
                        const P half = toward(shell[k], shell[k + 1], 0.5);
                        shell.insert(shell.begin() + static_cast<long>(k + 1), half);
                        ++k;
                    }
                const double in = static_cast<double>(d.integer(1, 4) * d.system().unit);
                for (P& v : shell) {
                    if (is_corner(v)) continue;
                    const double dx = static_cast<double>(mid.x - v.x), dy = static_cast<double>(mid.y - v.y), len = std::hypot(dx, dy);
                    v = d.point(v.x + dx / len * in * 1.5, v.y + dy / len * in * 1.5);
                }
            }
            for (P& v : shell) {
                P* corner = std::find(std::begin(corners), std::end(corners), v);
                if (corner == std::end(corners) || !d.chance(pull)) continue;
                const double dx = static_cast<double>(mid.x - v.x), dy = static_cast<double>(mid.y - v.y), len = std::hypot(dx, dy);
                const double gap = static_cast<double>(d.integer(1, 4) * d.system().unit);
                v = d.point(v.x + dx / len * gap * 1.5, v.y + dy / len * gap * 1.5);
                *corner = v;
            }
            shell.back() = shell.front();
            std::vector<Path> rings = {shell};
            if (d.chance(holes)) hole_chain(d, corners[d.integer(0, 3)], mid, rings);
            g.parts.push_back(rings);
        }
    if (g.parts.empty()) g.parts.push_back({tile_shell(l, 0, 0)});
    if (g.parts.size() == 1) g.kind = Kind::Polygon;
    return g;
}

/* A case of tiled parts on a system: the first operand's lattice and the second operand. */
inline Case make_tiled_case(const System& s, uint64_t seed, uint64_t index)
{
    Draw d(s, (seed ^ 0x2545F4914F6CDD1Dull) * 0x9E3779B97F4A7C15ull + index * 0x94D049BB133111EBull + static_cast<uint64_t>(s.srid));
    d.set_on_grid(d.chance(0.8));
    Case c;
    c.system = &s;
    const int nx = static_cast<int>(d.log_uniform(2, 9)), ny = static_cast<int>(d.log_uniform(2, 9));
    const int64_t tile = static_cast<int64_t>(d.log_uniform(20, s.unit < 1000 ? 1500 : 600) * s.unit);
    const int most = d.integer(2, 14);
    const P lo = {-tile * nx / 2, -tile * ny / 2};
    const double pull = d.chance(0.5) ? 0 : d.uniform(0.05, 0.4), holes = d.chance(0.5) ? 0 : d.uniform(0.1, 0.5);
    Lattice l = lattice(d, lo, nx, ny, tile, d.chance(0.5) ? 0 : d.uniform(-0.5, 0.5), most);
    const int colour = d.integer(0, 1);
    const bool pockets = d.chance(0.35);
    c.a = tiles(d, l, pockets ? 2 : colour, pull, holes);
    c.a_class = pockets ? "tiled parts with pockets" : "tiled parts";
    const double how = d.uniform(0, 1);
    if (how < 0.2) {
        c.b = tiles(d, l, 1 - colour, pull, holes);
        c.b_class = "other colour, shared edges";
    } else if (how < 0.35) {
        draw_edges(d, l, most, d.uniform(0.02, 0.08));
        c.b = tiles(d, l, 1 - colour, pull, holes);
        c.b_class = "other colour, edges anew";
    } else if (how < 0.5) {
        draw_edges(d, l, most, d.uniform(0.02, 0.08));
        c.b = tiles(d, l, pockets ? 2 : colour, pull, holes);
        c.b_class = "same colour, edges anew";
    } else if (how < 0.7) {
        const int64_t u = s.unit;
        c.b = moved(c.a, d.integer(-4, 4) * u, d.integer(-4, 4) * u);
        c.b_class = "moved a cell or a few";
    } else if (how < 0.85) {
        c.b = near_copy(d, c.a, c.b_class);
    } else {
        const int mx = static_cast<int>(d.log_uniform(2, 9)), my = static_cast<int>(d.log_uniform(2, 9));
        const int64_t t2 = static_cast<int64_t>(static_cast<double>(tile) * d.uniform(0.5, 2.0));
        const P lo2 = d.point(d.uniform(-0.6, 0.6) * tile * nx / 2 - t2 * mx / 2.0, d.uniform(-0.6, 0.6) * tile * ny / 2 - t2 * my / 2.0);
        const Lattice m = lattice(d, lo2, mx, my, t2, d.uniform(-0.8, 0.8), most);
        c.b = tiles(d, m, d.integer(0, 1), pull, holes);
        c.b_class = "another lattice";
    }
    if (d.chance(0.5)) {
        std::swap(c.a, c.b);
        std::swap(c.a_class, c.b_class);
    }
    c.distance = std::max<int64_t>(static_cast<int64_t>(d.log_uniform(s.cell / s.fine, static_cast<double>(tile))), 1);
    return c;
}

} // namespace gdiff
