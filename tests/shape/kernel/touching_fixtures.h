/* Touching configurations for the relation and simplicity comparisons with GEOS: shapes whose
 * parts, rings or paths meet at a point or along an edge (multipolygons of parts touching at
 * a vertex or at a point inside an edge, holes touching their shell, lines ending on their own
 * interior, closed lines, lines joined end to end), moved by a random turn, mirror and shift,
 * and probes built from their own vertices, edge midpoints and near points, so that probes run
 * through exactly the places where things touch. Coordinates are small integers; the shapes are
 * read at 1000 system units per unit so that rounded crossings never fall on a vertex. */
#pragma once

#include <algorithm>
#include <utility>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace touchgen {

struct Pt {
    int x, y;
    bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
};

/* kind 0 point set, 1 lines, 2 areas; parts of rings (areas) or of one path (lines, points). */
struct Geom {
    int kind = 0;
    std::vector<std::vector<std::vector<Pt>>> parts;
};

inline std::string coords(const std::vector<Pt>& ring)
{
    std::ostringstream s;
    s << "(";
    for (size_t i = 0; i < ring.size(); ++i) s << (i ? ", " : "") << ring[i].x << " " << ring[i].y;
    s << ")";
    return s.str();
}

inline std::string wkt(const Geom& g)
{
    std::ostringstream s;
    const bool multi = g.parts.size() > 1;
    if (g.kind == 0) {
        if (!multi) return "POINT " + coords(g.parts[0][0]);
        s << "MULTIPOINT (";
        for (size_t i = 0; i < g.parts.size(); ++i) s << (i ? ", " : "") << coords(g.parts[i][0]);
        s << ")";
        return s.str();
    }
    if (g.kind == 1) {
        if (!multi) return "LINESTRING " + coords(g.parts[0][0]);
        s << "MULTILINESTRING (";
        for (size_t i = 0; i < g.parts.size(); ++i) s << (i ? ", " : "") << coords(g.parts[i][0]);
        s << ")";
        return s.str();
    }
    s << (multi ? "MULTIPOLYGON (" : "POLYGON ");
    for (size_t i = 0; i < g.parts.size(); ++i) {
        s << (i ? ", (" : "(");
        for (size_t r = 0; r < g.parts[i].size(); ++r) s << (r ? ", " : "") << coords(g.parts[i][r]);
        s << ")";
    }
    if (multi) s << ")";
    return s.str();
}

inline Geom area(std::vector<std::vector<std::vector<Pt>>> parts) { return {2, std::move(parts)}; }
inline Geom lines(const std::vector<std::vector<Pt>>& paths)
{
    Geom g{1, {}};
    for (const auto& p : paths) g.parts.push_back({p});
    return g;
}

/* The templates: what touches is named beside each. Coordinates even, so edge midpoints are
 * whole numbers. */
inline std::vector<Geom> templates()
{
    return {
        /* parts touching at a point inside an edge of one of them (a line through it stays in) */
        area({{{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}}, {{{2, 4}, {4, 8}, {0, 8}, {2, 4}}}}),
        /* parts touching at a shared corner */
        area({{{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}}, {{{4, 4}, {8, 4}, {8, 8}, {4, 8}, {4, 4}}}}),
        /* three parts around one vertex */
        area({{{{0, 0}, {4, 0}, {4, 4}, {0, 0}}},
              {{{0, 0}, {0, 4}, {-4, 4}, {0, 0}}},
              {{{0, 0}, {-4, -2}, {0, -4}, {0, 0}}}}),
        /* a hole touching its shell at a point inside a shell edge */
        area({{{{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}}, {{4, 0}, {2, 4}, {6, 4}, {4, 0}}}}),
        /* a hole touching its shell at a shell corner */
        area({{{{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}}, {{0, 0}, {2, 6}, {6, 2}, {0, 0}}}}),
        /* two holes touching each other at a vertex */
        area({{{{0, 0}, {12, 0}, {12, 8}, {0, 8}, {0, 0}},
               {{2, 2}, {2, 6}, {6, 4}, {2, 2}},
               {{6, 4}, {10, 6}, {10, 2}, {6, 4}}}}),
        /* a plain square: the probes built on its vertices share its edges and corners */
        area({{{{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}}}}),
        /* an island in the hole of another part, touching the hole at a vertex */
        area({{{{0, 0}, {12, 0}, {12, 12}, {0, 12}, {0, 0}}, {{2, 2}, {2, 10}, {10, 10}, {10, 2}, {2, 2}}},
              {{{2, 2}, {8, 4}, {6, 8}, {2, 2}}}}),
        /* a line whose end lies on its own interior */
        lines({{{0, 0}, {8, 8}, {8, 4}, {4, 4}}}),
        /* a line whose end lies on one of its own interior vertices */
        lines({{{0, 0}, {4, 0}, {4, 4}, {8, 4}, {8, 0}, {4, 0}}}),
        /* a line whose start and end touch its own interior vertices */
        lines({{{4, 0}, {4, 4}, {0, 4}, {0, 0}, {8, 0}, {8, 4}, {4, 4}}}),
        /* a closed line */
        lines({{{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}}}),
        /* a closed line touched at its closing point by another path */
        lines({{{0, 0}, {4, 0}, {2, 2}, {0, 0}}, {{0, 0}, {-4, 0}}}),
        /* a closed line touched at an interior vertex by another path's end */
        lines({{{0, 0}, {4, 0}, {2, 2}, {0, 0}}, {{4, 0}, {8, 0}}}),
        /* paths joined end to end (the joint is no boundary) */
        lines({{{0, 0}, {4, 0}}, {{4, 0}, {4, 4}}}),
        /* three path ends at one point (it is boundary) */
        lines({{{0, 0}, {4, 0}}, {{4, 0}, {4, 4}}, {{4, 0}, {8, -2}}}),
        /* a path crossing itself at a vertex of both passes */
        lines({{{0, 0}, {4, 4}, {8, 0}, {8, 8}, {4, 4}, {0, 8}}}),
        /* two paths, one ending on the other's interior */
        lines({{{0, 0}, {8, 0}}, {{4, 0}, {4, 6}}}),
    };
}

inline Pt apply(const Pt& p, int turn, bool mirror, Pt shift)
{
    Pt q = mirror ? Pt{-p.x, p.y} : p;
    for (int k = 0; k < turn; ++k) q = {-q.y, q.x};
    return {q.x + shift.x, q.y + shift.y};
}

/* The shape moved; a mirror reverses every ring so that the orientation stays as written. */
inline Geom moved(const Geom& g, int turn, bool mirror, Pt shift)
{
    Geom out = g;
    for (auto& part : out.parts)
        for (auto& ring : part) {
            for (Pt& p : ring) p = apply(p, turn, mirror, shift);
            if (mirror && g.kind == 2) std::reverse(ring.begin(), ring.end());
        }
    return out;
}

/* Vertices, edge midpoints and points just off vertices of a shape. */
inline std::vector<Pt> places(const Geom& g)
{
    std::vector<Pt> out;
    for (const auto& part : g.parts)
        for (const auto& ring : part)
            for (size_t i = 0; i < ring.size(); ++i) {
                out.push_back(ring[i]);
                if (i + 1 < ring.size()) out.push_back({(ring[i].x + ring[i + 1].x) / 2, (ring[i].y + ring[i + 1].y) / 2});
                out.push_back({ring[i].x + 1, ring[i].y + 1});
                out.push_back({ring[i].x - 1, ring[i].y + 2});
            }
    std::sort(out.begin(), out.end(), [](const Pt& a, const Pt& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

inline long long orient(const Pt& a, const Pt& b, const Pt& c)
{
    return static_cast<long long>(b.x - a.x) * (c.y - a.y) - static_cast<long long>(b.y - a.y) * (c.x - a.x);
}

/* p lies on segment a-b strictly between its ends. */
inline bool inside_segment(const Pt& p, const Pt& a, const Pt& b)
{
    return orient(a, b, p) == 0 && !(p == a) && !(p == b) && std::min(a.x, b.x) <= p.x &&
           p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

/* Segments of a line shape, as pairs of points. */
inline std::vector<std::pair<Pt, Pt>> segments(const Geom& g)
{
    std::vector<std::pair<Pt, Pt>> out;
    if (g.kind != 1) return out;
    for (const auto& part : g.parts)
        for (size_t i = 0; i + 1 < part[0].size(); ++i) out.push_back({part[0][i], part[0][i + 1]});
    return out;
}

/* Two segments of a line cross at a point inside both that is no vertex: a crossing off the
 * grid, which the peer's relate cannot place on the other shape's line work exactly. */
inline bool crosses_itself_off_vertices(const Geom& g)
{
    const auto s = segments(g);
    for (size_t i = 0; i < s.size(); ++i)
        for (size_t j = i + 1; j < s.size(); ++j) {
            const auto& [a, b] = s[i];
            const auto& [c, d] = s[j];
            const long long o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
            if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
        }
    return false;
}

/* A boundary point of the line (an end met by an odd number of path ends) lies on its own
 * interior. */
inline bool boundary_on_own_interior(const Geom& g)
{
    if (g.kind != 1) return false;
    std::vector<Pt> ends;
    for (const auto& part : g.parts)
        if (!(part[0].front() == part[0].back())) ends.push_back(part[0].front()), ends.push_back(part[0].back());
    const auto s = segments(g);
    for (const Pt& e : ends) {
        if (std::count(ends.begin(), ends.end(), e) % 2 == 0) continue;
        for (const auto& [a, b] : s)
            if (inside_segment(e, a, b)) return true;
    }
    return false;
}

class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed), bases_(templates()) {}

    /* A template, moved at random. */
    Geom base()
    {
        const Geom& t = bases_[pick(0, static_cast<int>(bases_.size()) - 1)];
        return moved(t, pick(0, 3), pick(0, 1) == 1, {2 * pick(0, 5), 2 * pick(0, 5)});
    }

    /* A shape meeting g at its own places: a point, a multipoint, a line through a place
     * (reaching as far beyond it as before it), a line between places, a triangle of places,
     * or another template moved so that it shares a vertex of g. */
    Geom probe(const Geom& g)
    {
        const std::vector<Pt> at = places(g);
        const auto any = [&] { return at[pick(0, static_cast<int>(at.size()) - 1)]; };
        switch (pick(0, 6)) {
        case 0: return {0, {{{any()}}}};
        case 1: {
            Geom m{0, {}};
            std::vector<Pt> used;
            for (int n = pick(2, 3); n > 0; --n) {
                const Pt p = any();
                if (std::find(used.begin(), used.end(), p) == used.end()) used.push_back(p), m.parts.push_back({{p}});
            }
            return m;
        }
        case 2: {
            const Pt p = any(), q = any();
            if (p == q) return {0, {{{p}}}};
            return lines({{q, p, {2 * p.x - q.x, 2 * p.y - q.y}}});
        }
        case 3: {
            std::vector<Pt> path;
            for (int n = pick(2, 4); n > 0; --n) {
                const Pt p = any();
                if (path.empty() || !(path.back() == p)) path.push_back(p);
            }
            if (path.size() < 2) return {0, {{{path[0]}}}};
            return lines({path});
        }
        case 4: {
            Pt a = any(), b = any(), c = any();
            const long cross = static_cast<long>(b.x - a.x) * (c.y - a.y) - static_cast<long>(b.y - a.y) * (c.x - a.x);
            if (cross == 0) return lines({{a, b}});
            if (cross < 0) std::swap(b, c);
            return area({{{a, b, c, a}}});
        }
        case 5: {
            /* a copy of g itself, moved onto one of its vertices */
            const Pt v = g.parts[0][0][pick(0, static_cast<int>(g.parts[0][0].size()) - 1)];
            const Pt w = any();
            return moved(g, 0, false, {v.x - w.x, v.y - w.y});
        }
        default: {
            Geom t = base();
            const Pt v = t.parts[0][0][0];
            const Pt w = g.parts[0][0][pick(0, static_cast<int>(g.parts[0][0].size()) - 1)];
            return moved(t, 0, false, {w.x - v.x, w.y - v.y});
        }
        }
    }

    /* A line of one to three paths from a template or from places of one, for simplicity. */
    Geom line_work()
    {
        if (pick(0, 2) == 0) {
            Geom t = base();
            if (t.kind == 1) return t;
        }
        const Geom g = base();
        const std::vector<Pt> at = places(g);
        const auto any = [&] { return at[pick(0, static_cast<int>(at.size()) - 1)]; };
        Geom out{1, {}};
        for (int n = pick(1, 3); n > 0; --n) {
            std::vector<Pt> path;
            const int points = pick(2, 5);
            for (int k = 0; k < points; ++k) {
                const Pt p = any();
                if (path.empty() || !(path.back() == p)) path.push_back(p);
            }
            if (path.size() >= 3 && pick(0, 2) == 0) path.push_back(path.front()); /* closed */
            if (path.size() >= 2) out.parts.push_back({path});
        }
        if (out.parts.empty()) out.parts.push_back({{{0, 0}, {2, 2}}});
        return out;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::mt19937 rng_;
    std::vector<Geom> bases_;
};

} // namespace touchgen
