// Write and read back through the real SQLite with the built libquillet loaded: seeded random
// values of every kind (points, lines, polygons with holes, multis; z, m and zm; empties; circles,
// ellipses and wedges; other SRIDs; coordinates outside the system; GeoPackage blobs made from the
// byte layout as other programs write them; mutants of stored blobs) written through every write
// path (INSERT VALUES, INSERT ... SELECT, UPDATE, UPSERT) into native and GeoPackage columns of
// every declared kind, with and without a spatial index, and through ST_VOGR tables into a
// GeoPackage layer and a shapefile. Every value, offered or stored, is handed to a set of reading
// functions, which must all answer or all refuse; a value that reads must read back through its
// text and its WKB with the same kind, z, m, SRID and points; a stored value must read, with the
// column's kind and SRID. Every generated value is also read from its text and from its WKB,
// which must give the same text (points, z and m), area and number of points, or the same fault.
// Findings are gathered by cause and reported with an example each.
// QUILLET_RW_SEED and QUILLET_RW_CASES choose the seed and the number of values (a longer run by
// hand); CI runs a short seeded one, shorter under the sanitizers.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;
using Bytes = std::vector<unsigned char>;

std::string hex(const Bytes& b)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : b) s += {digits[c >> 4], digits[c & 15]};
    return s;
}

// ---- The geometry model the values are generated in ----

enum Kind { kPoint = 1, kLine, kPolygon, kMultiPoint, kMultiLine, kMultiPolygon };
const char* const kKindWord[] = {"", "POINT", "LINESTRING", "POLYGON", "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON"};

struct Pt {
    double x, y, z, m;
};
using Ring = std::vector<Pt>;

// A geometry: its parts, each a list of rings (a point part is one ring of one point, a line
// part one ring). No parts: empty.
struct Geom {
    Kind kind = kPoint;
    bool z = false, m = false;
    int srid = 4326;
    std::vector<std::vector<Ring>> parts;
};

std::string num(double v)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

std::string wkt_ring(const Geom& g, const Ring& r)
{
    std::string s = "(";
    for (size_t i = 0; i < r.size(); ++i) {
        s += (i ? ", " : "") + num(r[i].x) + " " + num(r[i].y);
        if (g.z) s += " " + num(r[i].z);
        if (g.m) s += " " + num(r[i].m);
    }
    return s + ")";
}

std::string wkt_part(const Geom& g, const std::vector<Ring>& part, Kind single)
{
    if (single == kPoint || single == kLine) return wkt_ring(g, part[0]);
    std::string s = "(";
    for (size_t i = 0; i < part.size(); ++i) s += (i ? ", " : "") + wkt_ring(g, part[i]);
    return s + ")";
}

std::string wkt(const Geom& g)
{
    std::string s = kKindWord[g.kind];
    if (g.z || g.m) s += std::string(" ") + (g.z ? "Z" : "") + (g.m ? "M" : "");
    if (g.parts.empty()) return s + " EMPTY";
    const Kind single = g.kind > kPolygon ? static_cast<Kind>(g.kind - 3) : g.kind;
    if (g.kind <= kPolygon) return s + " " + wkt_part(g, g.parts[0], single);
    s += " (";
    for (size_t i = 0; i < g.parts.size(); ++i) s += (i ? ", " : "") + wkt_part(g, g.parts[i], single);
    return s + ")";
}

// ISO WKB, little-endian; an empty point has NaN coordinates, as other programs write it.
struct Writer {
    Bytes b;
    void u8(int v) { b.push_back(static_cast<unsigned char>(v)); }
    void u32(uint32_t v) { for (int i = 0; i < 4; ++i) u8((v >> (8 * i)) & 0xFF); }
    void f64(double d)
    {
        uint64_t v;
        memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i) u8(static_cast<int>((v >> (8 * i)) & 0xFF));
    }
    void head(const Geom& g, int kind) { u8(1), u32(static_cast<uint32_t>(kind + (g.z ? 1000 : 0) + (g.m ? 2000 : 0))); }
    void pt(const Geom& g, const Pt& p)
    {
        f64(p.x), f64(p.y);
        if (g.z) f64(p.z);
        if (g.m) f64(p.m);
    }
    void ring(const Geom& g, const Ring& r)
    {
        u32(static_cast<uint32_t>(r.size()));
        for (const Pt& p : r) pt(g, p);
    }
    void part(const Geom& g, const std::vector<Ring>& part, Kind single)
    {
        head(g, single);
        if (single == kPoint) return pt(g, part[0][0]);
        if (single == kLine) return ring(g, part[0]);
        u32(static_cast<uint32_t>(part.size()));
        for (const Ring& r : part) ring(g, r);
    }
};

Bytes wkb(const Geom& g)
{
    Writer w;
    if (g.kind == kPoint && g.parts.empty()) {
        w.head(g, kPoint);
        w.pt(g, {NAN, NAN, NAN, NAN});
        return w.b;
    }
    if (g.kind <= kPolygon) {
        if (g.parts.empty()) w.head(g, g.kind), w.u32(0);
        else w.part(g, g.parts[0], g.kind);
        return w.b;
    }
    w.head(g, g.kind);
    w.u32(static_cast<uint32_t>(g.parts.size()));
    for (const auto& p : g.parts) w.part(g, p, static_cast<Kind>(g.kind - 3));
    return w.b;
}

// A GeoPackage blob as other programs write one: header, the box (when ENVELOPE) and the WKB.
Bytes geopackage_blob(const Geom& g, bool envelope)
{
    Writer w;
    w.u8('G'), w.u8('P'), w.u8(0);
    const bool empty = g.parts.empty();
    w.u8((empty ? 0x10 : 0) | (envelope && !empty ? 0x02 : 0) | 0x01);
    w.u32(static_cast<uint32_t>(g.srid));
    if (envelope && !empty) {
        double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
        for (const auto& part : g.parts)
            for (const Ring& r : part)
                for (const Pt& p : r) {
                    lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
                    lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
                }
        w.f64(lo[0]), w.f64(hi[0]), w.f64(lo[1]), w.f64(hi[1]);
    }
    const Bytes body = wkb(g);
    w.b.insert(w.b.end(), body.begin(), body.end());
    return w.b;
}

// ---- Random values ----

struct Rng {
    std::mt19937_64 gen;
    explicit Rng(uint64_t seed) : gen(seed) {}
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); }
    int below(int n) { return static_cast<int>(gen() % static_cast<uint64_t>(n)); }
    bool chance(int one_in) { return below(one_in) == 0; }
};

// The systems the values are written in: the area inside the system, the sizes of shapes there,
// the grid coordinates are rounded to, and a coordinate well outside.
struct System {
    int srid;
    double lo_x, hi_x, lo_y, hi_y;
    double sizes[4];
    double grid;
    double outside;
};
const System kSystems[] = {
    {4326, -170, 170, -80, 80, {1e-4, 0.01, 1, 10}, 1e-7, 500},
    {3857, -1.9e7, 1.9e7, -1.9e7, 1.9e7, {0.5, 50, 5000, 5e5}, 1e-3, 1e15},
    {32632, 250000, 750000, 100000, 9e6, {0.5, 50, 5000, 5e4}, 1e-3, 1e15},
};

double on_grid(double v, double grid) { return std::round(v / grid) * grid; }

struct Generator {
    Rng& rng;
    const System& sys;
    Geom& g;
    double size;

    Pt at(double x, double y)
    {
        return {on_grid(x, sys.grid), on_grid(y, sys.grid), static_cast<double>(rng.below(100)),
                static_cast<double>(rng.below(1000))};
    }
    // A star-shaped ring around (cx, cy): its centre lies inside, beyond 0.19 of the size from
    // every edge; turned either way and started at any vertex.
    Ring star(double cx, double cy, double r)
    {
        const int n = 4 + rng.below(5);
        Ring ring;
        for (int i = 0; i < n; ++i) {
            const double a = (i + rng.uniform(-0.25, 0.25)) * 2 * M_PI / n;
            const double d = r * rng.uniform(0.5, 1.0);
            ring.push_back(at(cx + d * std::cos(a), cy + d * std::sin(a)));
        }
        finish(ring);
        return ring;
    }
    Ring square(double cx, double cy, double h)
    {
        Ring ring = {at(cx - h, cy - h), at(cx + h, cy - h), at(cx + h, cy + h), at(cx - h, cy + h)};
        finish(ring);
        return ring;
    }
    // A ring that crosses itself (a bow tie) or touches itself at its centre (a figure 8),
    // half-width h around (cx, cy).
    Ring figure8(double cx, double cy, double h)
    {
        Ring ring = rng.chance(2) ? Ring{at(cx - h, cy - h), at(cx + h, cy + h), at(cx + h, cy - h), at(cx - h, cy + h)}
                                  : Ring{at(cx, cy), at(cx - h, cy - h), at(cx - h, cy + h), at(cx, cy), at(cx + h, cy + h),
                                         at(cx + h, cy - h)};
        finish(ring);
        return ring;
    }
    // Turns, restarts and closes an open ring; sometimes a vertex repeated, or (with z) a
    // vertical step: the same x and y again with another z.
    void finish(Ring& ring)
    {
        if (rng.chance(2)) std::reverse(ring.begin(), ring.end());
        std::rotate(ring.begin(), ring.begin() + rng.below(static_cast<int>(ring.size())), ring.end());
        if (rng.chance(12)) {
            const size_t k = static_cast<size_t>(rng.below(static_cast<int>(ring.size())));
            ring.insert(ring.begin() + static_cast<long>(k) + 1, ring[k]);
        } else if (g.z && rng.chance(5)) {
            const size_t k = static_cast<size_t>(rng.below(static_cast<int>(ring.size())));
            Pt step = ring[k];
            step.z += 1 + rng.below(50);
            ring.insert(ring.begin() + static_cast<long>(k) + 1, step);
        }
        ring.push_back(ring.front());
    }
    std::vector<Ring> part(Kind single, double cx, double cy)
    {
        if (single == kPoint) return {{at(cx, cy)}};
        if (single == kLine) {
            Ring line{at(cx, cy)};
            if (rng.chance(15)) {
                // No length: one place of x and y, now and then stepping in z and m.
                Pt step = line[0];
                if (rng.chance(2)) step.z += 1 + rng.below(9), step.m += 1 + rng.below(9);
                return {{line[0], step}};
            }
            if (g.z && rng.chance(4)) {
                // Crossing itself in x and y but not in z (rising), now and then closed in x and
                // y, or with a vertical step.
                line = {at(cx, cy), at(cx + size, cy + size), at(cx, cy + size), at(cx + size, cy)};
                for (size_t i = 0; i < line.size(); ++i) line[i].z = 10.0 * static_cast<double>(i);
                if (rng.chance(2)) line.push_back({line[0].x, line[0].y, rng.chance(2) ? line[0].z : 77, line[0].m});
                if (rng.chance(3)) line.insert(line.begin() + 2, {line[1].x, line[1].y, line[1].z + 5, line[1].m});
                return {line};
            }
            for (int n = 1 + rng.below(6); n > 0; --n)
                line.push_back(at(line.back().x + rng.uniform(-size, size), line.back().y + rng.uniform(-size, size)));
            if (rng.chance(12)) line.insert(line.begin() + 1, line[1]);
            else if (g.m && rng.chance(8)) line.insert(line.begin() + 1, {line[1].x, line[1].y, line[1].z, line[1].m + 3});
            return {line};
        }
        std::vector<Ring> rings{rng.chance(12) ? figure8(cx, cy, size) : star(cx, cy, size)};
        if (rng.chance(3)) rings.push_back(rng.chance(4) ? figure8(cx, cy, 0.1 * size) : square(cx, cy, 0.1 * size));
        return rings;
    }
};

Geom random_geom(Rng& rng)
{
    Geom g;
    const System& sys = kSystems[rng.chance(3) ? 1 + rng.below(2) : 0];
    g.srid = sys.srid;
    g.kind = static_cast<Kind>(1 + rng.below(6));
    const int dims = rng.below(4);
    g.z = dims & 1, g.m = dims & 2;
    if (rng.chance(10)) return g;
    Generator gen{rng, sys, g, sys.sizes[rng.below(4)]};
    double cx = rng.uniform(sys.lo_x, sys.hi_x), cy = rng.uniform(sys.lo_y, sys.hi_y);
    // Now and then a shape beyond the system's area.
    if (rng.chance(10)) (rng.chance(2) ? cx : cy) = (rng.chance(2) ? 1 : -1) * sys.outside;
    const int parts = g.kind > kPolygon ? 1 + rng.below(3) : 1;
    const Kind single = g.kind > kPolygon ? static_cast<Kind>(g.kind - 3) : g.kind;
    for (int i = 0; i < parts; ++i) g.parts.push_back(gen.part(single, cx + 3 * i * gen.size, cy));
    return g;
}

// ---- Values as SQL: an expression over parameters ?2, ?3, ... (?1 is the row id) ----

struct Param {
    enum { Null, Int, Real, Text, Blob } type = Null;
    long long i = 0;
    double d = 0;
    std::string s;
    Bytes b;
};
Param P_int(long long v) { Param p; p.type = Param::Int, p.i = v; return p; }
Param P_real(double v) { Param p; p.type = Param::Real, p.d = v; return p; }
Param P_text(std::string v) { Param p; p.type = Param::Text, p.s = std::move(v); return p; }
Param P_blob(Bytes v) { Param p; p.type = Param::Blob, p.b = std::move(v); return p; }
Param P_null() { return Param(); }

struct Value {
    std::string what;  // how it was made, for the report
    std::string expr;
    std::vector<Param> params;
    // For a generated polygon: the same with each ring started at another vertex.
    std::string restarted;
    std::string source = {};  // the text of a generated WKB or GeoPackage blob
    // For every generated value: its text and its WKB, which must read alike.
    std::string text = {};
    Bytes binary = {};
    int srid = 0;
};

std::string describe(const Value& v)
{
    std::string s = v.what + ": " + v.expr;
    for (size_t i = 0; i < v.params.size(); ++i) {
        const Param& p = v.params[i];
        s += i ? ", " : " with ";
        if (p.type == Param::Null) s += "NULL";
        if (p.type == Param::Int) s += std::to_string(p.i);
        if (p.type == Param::Real) s += num(p.d);
        if (p.type == Param::Text) s += "'" + p.s + "'";
        if (p.type == Param::Blob) s += "x'" + hex(p.b) + "'";
    }
    return v.source.empty() ? s : s + " (" + v.source + ")";
}

void bind(sqlite3_stmt* st, int first, const std::vector<Param>& params)
{
    for (size_t k = 0; k < params.size(); ++k) {
        const int i = first + static_cast<int>(k);
        const Param& p = params[k];
        if (p.type == Param::Null) sqlite3_bind_null(st, i);
        if (p.type == Param::Int) sqlite3_bind_int64(st, i, p.i);
        if (p.type == Param::Real) sqlite3_bind_double(st, i, p.d);
        if (p.type == Param::Text) sqlite3_bind_text(st, i, p.s.c_str(), -1, SQLITE_TRANSIENT);
        if (p.type == Param::Blob) {
            if (p.b.empty()) sqlite3_bind_zeroblob(st, i, 0);
            else sqlite3_bind_blob(st, i, p.b.data(), static_cast<int>(p.b.size()), SQLITE_TRANSIENT);
        }
    }
}

Geom restart_rings(Geom g, Rng& rng)
{
    for (auto& part : g.parts)
        for (Ring& r : part) {
            r.pop_back();
            std::rotate(r.begin(), r.begin() + 1 + rng.below(static_cast<int>(r.size()) - 1), r.end());
            r.push_back(r.front());
        }
    return g;
}

// A generated geometry as text, as WKB, or (for a GeoPackage connection) as the blob other
// programs write.
Value generated(Rng& rng, bool geopackage)
{
    const Geom g = random_geom(rng);
    const int form = rng.below(geopackage ? 5 : 3);
    Value v;
    if (form < 2) {
        v = {"text", "ST_GeomFromText(?2, ?3)", {P_text(wkt(g)), P_int(g.srid)}, "", ""};
        if ((g.kind == kPolygon || g.kind == kMultiPolygon) && !g.parts.empty()) v.restarted = wkt(restart_rings(g, rng));
    } else if (form == 2) {
        v = {"WKB", "ST_GeomFromWKB(?2, ?3)", {P_blob(wkb(g)), P_int(g.srid)}, "", wkt(g)};
    } else {
        v = {"GeoPackage blob", "?2", {P_blob(geopackage_blob(g, form == 4))}, "", wkt(g) + " in " + std::to_string(g.srid)};
    }
    v.text = wkt(g);
    v.binary = wkb(g);
    v.srid = g.srid;
    return v;
}

// A circle, ellipse or wedge, now and then with arguments the constructor refuses.
Value parametric(Rng& rng)
{
    const System& sys = kSystems[rng.chance(3) ? 1 + rng.below(2) : 0];
    const double size = sys.sizes[rng.below(4)];
    const double x = on_grid(rng.uniform(sys.lo_x, sys.hi_x), sys.grid), y = on_grid(rng.uniform(sys.lo_y, sys.hi_y), sys.grid);
    std::vector<Param> params{P_real(x), P_real(y), rng.chance(2) ? P_null() : P_int(rng.below(100)),
                              rng.chance(2) ? P_null() : P_int(rng.below(100))};
    const Param points = rng.chance(4) ? P_null() : P_int(rng.chance(8) ? rng.below(9) : 9 + rng.below(200));
    const double r = rng.chance(20) ? 0 : size * rng.uniform(0.5, 2);
    const int kind = rng.below(3);
    std::string what;
    if (kind == 0) {
        what = "circle";
        params.push_back(P_real(r));
    } else if (kind == 1) {
        what = "ellipse";
        params.push_back(P_real(r));
        params.push_back(P_real(r * rng.uniform(0.1, 1)));
        params.push_back(P_real(rng.uniform(-180, 180)));
    } else {
        what = "wedge";
        params.push_back(P_real(rng.uniform(0, 360)));
        params.push_back(P_real(rng.uniform(0, 360)));
        params.push_back(P_real(r));
        params.push_back(rng.chance(3) ? P_null() : P_real(r * rng.uniform(0, 0.9)));
    }
    params.push_back(points);
    params.push_back(P_int(sys.srid));
    std::string expr = "ST_Geometry(";
    for (size_t i = 0; i < params.size(); ++i) expr += (i ? ", ?" : "?") + std::to_string(i + 2);
    return {what, expr + ")", params, "", ""};
}

// A stored blob changed: a byte anywhere or in the header and tables, a bit, cut or extended.
Bytes mutate(const Bytes& seed, Rng& rng)
{
    Bytes m = seed;
    const auto pick = [&](size_t n) { return static_cast<size_t>(rng.below(static_cast<int>(n))); };
    // A GeoPackage header's flags: the empty flag turned, or the byte orders and envelope kind
    // changed under the same bytes.
    if (m.size() > 8 && m[0] == 'G' && rng.chance(6)) {
        if (rng.chance(2)) m[3] ^= 0x10;
        else m[3] = static_cast<unsigned char>((m[3] & 0x10) | rng.below(16));
        if (m != seed) return m;
    }
    switch (rng.below(8)) {
    case 0:
    case 1:
    case 2: m[pick(m.size())] = static_cast<unsigned char>(rng.below(256)); break;
    case 3:
    case 4: m[pick(std::min<size_t>(m.size(), 40))] = static_cast<unsigned char>(rng.below(256)); break;
    case 5: m[pick(m.size())] ^= static_cast<unsigned char>(1u << rng.below(8)); break;
    case 6: m.resize(pick(m.size())); break;
    default:
        for (size_t k = 1 + pick(24); k > 0; --k) m.push_back(static_cast<unsigned char>(rng.chance(3) ? 0 : rng.below(256)));
        break;
    }
    return m == seed ? mutate(seed, rng) : m;
}

Bytes from_hex(const std::string& h)
{
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return b;
}

// Blobs that showed faults before, offered first: native ones whose rings are four equal
// points, go there and back, are collinear, repeat a vertex, make a line of no length, hold a
// multipolygon of points all at the origin, leave a ring open, make a line whose coordinates
// reach past the grid, a multilinestring stored as a simple line that crosses itself in x
// and y, a polygon whose hole lies outside its shell (its text reads as a multipolygon) and one
// whose ring crosses itself (its text reads back with another area), a square with a hole
// touching itself (its text shows two holes) and a simple line without z that crosses itself (a
// line, as its text reads back); GeoPackage ones a point given a measure of NaN by a column, an
// empty point of another SRID, headers flagged empty over a WKB type no decoder knows and over a
// negative count, a polygon whose ring crosses itself (it reads as a multipolygon), a multipolygon
// of two overlapping squares (it reads as one polygon), a square with a hole crossing itself (two
// holes) and a multipoint of two points (its members are points).
const std::vector<const char*> kKnownNative = {
    "64E61000040000001008120000000000000080A8B3D7AB1780D08991B317000000000000",
    "64E61000030000001008180000000000000080A8B3D7AB1780D08991B31780D0ACF30E00C0D0ACF30E00",
    "64E610000400000010081E0000000000000080A8B3D7AB1780D08991B31780A8D6B9070080A8D6B90700C0D0ACF30E00",
    "64E61000050000001008240000000000000080A8B3D7AB1780D08991B31780D0ACF30E0000000080D0ACF30EC0D0ACF30EC0D0ACF30E",
    "64E61000020000000C040E0000000000000080A8B3D7AB1780D08991B3170000",
    "64110f000500000018081c000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000ff000000",
    "64E61000040000001008220000000000000080A8B3D7AB1780D08991B31780D0ACF30E000080D0ACF30EC0D0ACF30EC0A8D6B907",
    "64E61000020000000C041500000000000000C0A0E1E392989DC2DF0100C090DFC08090DFC04A00",
    "64E610000400000014041E00000000000000B88BF7A2BD19BC9B91B3CA19D4DD09A8EB0B80D804ECB10AA4920B8CA402",
    "64E6100009000000100884010000000000008080DD9DA4178080DD9DA41780D0ACF30E000080D0ACF30EC0D0ACF30E0000C0D0ACF30E80C8"
    "AFA02580C8AFA02580A8D6B90780A8D6B90700C0A8D6B907C0A8D6B90700",
    "64E610000600000010082E000000000000008080DD9DA4178080DD9DA41780A0D9E61D000080A0D9E61DC0D0ACF30E0000C0C8AFA025C0D0"
    "ACF30E80A8D6B907",
    "64E610000C00000010088080DD9DA4178080DD9DA4178090BCDEEE178090BCDEEE17A2010000000000008080DD9DA4178080DD9DA41780"
    "90DFC04A00008090DFC04AC090DFC04A0000C090DFC04A80D0ACF30E80D0ACF30E0080F085DA2C80F882AD16C0F882AD1680F882AD1680F8"
    "82AD1600C0F085DA2CC0F882AD1680F882AD16C0F882AD16C0F882AD16",
    "64E61000050000000C042C000000000000008080DD9DA4178080DD9DA41780A8D6B90780A8D6B907C0A8D6B9070080A8D6B907C0A8D6B907"
    "C0A8D6B90700",
};
const std::vector<const char*> kKnownGeoPackage = {
    "47500001E610000001D10700000000000000001C400000000000000840000000000000F87F",
    "47500011110F00000101000000000000000000F87F000000000000F87F",
    "47500011E610000001130B000000000000",
    "47500011E61000000102000000FFFFFFFF",
    "47500001E61000000103000000010000000500000000000000000000000000000000000000000000000000004000000000000000400000"
    "00000000004000000000000000000000000000000000000000000000004000000000000000000000000000000000",
    "47500001E61000000106000000020000000103000000010000000500000000000000000000000000000000000000000000000000004000"
    "00000000000000000000000000004000000000000000400000000000000000000000000000004000000000000000000000000000000000"
    "01030000000100000005000000000000000000F03F000000000000F03F0000000000000840000000000000F03F00000000000008400000"
    "000000000840000000000000F03F0000000000000840000000000000F03F000000000000F03F",
    "47500001E610000001030000000200000005000000000000000000000000000000000000000000000000002440000000000000000000000000"
    "0000244000000000000024400000000000000000000000000000244000000000000000000000000000000000050000000000000000000040"
    "000000000000004000000000000020400000000000002040000000000000204000000000000000400000000000000040000000000000204000"
    "000000000000400000000000000040",
    "47500001E610000001EC0300000200000001E9030000000000000000F03F000000000000004000000000000014400"
    "1E9030000000000000000084000000000000010400000000000001840",
};

// ---- Statements and answers ----

struct Answer {
    int rc;            // SQLITE_ROW or SQLITE_ERROR; anything else is a finding of its own
    std::string text;  // the first column (NULL as "NULL"), or the error message
    bool ok() const { return rc == SQLITE_ROW; }
};

struct Stmt {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    Stmt() = default;
    Stmt(sqlite3* d, const std::string& sql) : db(d)
    {
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
    }
    Stmt(Stmt&& o) noexcept : db(o.db), st(o.st) { o.st = nullptr; }
    Stmt& operator=(Stmt&& o) noexcept
    {
        std::swap(db, o.db), std::swap(st, o.st);
        return *this;
    }
    ~Stmt() { sqlite3_finalize(st); }
    // Steps once with the row id and the value's parameters (or a blob as ?1): the first column.
    Answer run(long long id, const std::vector<Param>& params, int columns = 1)
    {
        if (!st) return {SQLITE_ERROR, "not prepared"};
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        sqlite3_bind_int64(st, 1, id);
        bind(st, 2, params);
        return step(columns);
    }
    Answer on(const Bytes& blob, int columns = 1) { return run_blob(blob, columns); }
    // Steps once with BLOB as ?1 and the integer N as ?2.
    Answer on(const Bytes& blob, long long n)
    {
        if (!st) return {SQLITE_ERROR, "not prepared"};
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        sqlite3_bind_blob(st, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, n);
        return step(1);
    }
    // Steps once with the integer V as ?1.
    Answer on_integer(long long v)
    {
        if (!st) return {SQLITE_ERROR, "not prepared"};
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        sqlite3_bind_int64(st, 1, v);
        return step(1);
    }
    Answer run_blob(const Bytes& blob, int columns)
    {
        if (!st) return {SQLITE_ERROR, "not prepared"};
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (blob.empty()) sqlite3_bind_zeroblob(st, 1, 0);
        else sqlite3_bind_blob(st, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        return step(columns);
    }
    Answer step(int columns)
    {
        if (!st) return {SQLITE_ERROR, "not prepared"};
        Answer a{sqlite3_step(st), ""};
        if (a.rc == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                const auto* t = sqlite3_column_text(st, c);
                a.text += (c ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
            }
        } else if (a.rc == SQLITE_DONE) {
            a.text = "no row";
        } else {
            a.text = sqlite3_errmsg(db);
        }
        sqlite3_reset(st);
        return a;
    }
    Bytes blob_of(long long id, const std::vector<Param>& params, Answer* a)
    {
        if (!st) {
            *a = {SQLITE_ERROR, "not prepared"};
            return {};
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        sqlite3_bind_int64(st, 1, id);
        bind(st, 2, params);
        return take_blob(a);
    }
    Bytes take_blob(Answer* a)
    {
        Bytes b;
        *a = {sqlite3_step(st), ""};
        if (a->rc == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_BLOB) {
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
            b.assign(p, p + sqlite3_column_bytes(st, 0));
        } else if (a->rc == SQLITE_ROW) {
            a->text = sqlite3_column_type(st, 0) == SQLITE_NULL ? "NULL" : "not a blob";
        } else {
            a->text = a->rc == SQLITE_DONE ? "no row" : sqlite3_errmsg(db);
        }
        sqlite3_reset(st);
        return b;
    }
};

// The short form of a refusal: the status of the shape library, else the message without the
// function's name.
std::string cause(const std::string& message)
{
    const size_t k = message.find("error ");
    if (k != std::string::npos && message.find(":'", k) != std::string::npos) {
        const size_t end = message.find(":'", k);
        const size_t text_end = message.find("'", end + 2);
        return message.substr(k + 6, end - k - 6) + " " + message.substr(end + 2, text_end - end - 2);
    }
    const size_t colon = message.find(": ");
    return (colon != std::string::npos && colon < 24 ? message.substr(colon + 2) : message).substr(0, 90);
}

// Findings by cause: how many, where (the columns and write paths), and the first examples.
class Findings {
public:
    void add(const std::string& cls, const std::string& example, const std::string& where = "")
    {
        auto& f = found_[cls];
        if (++f.count <= 2) f.examples.push_back((where.empty() ? "" : where + ": ") + example);
        if (!where.empty()) f.where.insert(where);
    }
    bool empty() const { return found_.empty(); }
    std::string report() const
    {
        std::string s;
        for (const auto& [cls, f] : found_) {
            s += "\n* " + cls + " (" + std::to_string(f.count) + " times)";
            if (!f.where.empty()) {
                s += "\n    in:";
                for (const std::string& w : f.where) s += " [" + w + "]";
            }
            for (const std::string& e : f.examples) s += "\n    " + e;
        }
        return s;
    }

private:
    struct Found {
        int count = 0;
        std::set<std::string> where;
        std::vector<std::string> examples;
    };
    std::map<std::string, Found> found_;
};

// The window the two intersection readers test the value against.
#define kWindow "'POLYGON ((0 0, 5 0, 5 5, 0 5, 0 0))'"

// The reading functions, each a statement over the value as ?1.
struct Reader {
    const char* name;
    const char* sql;
};
const Reader kReaders[] = {
    {"ST_AsText", "SELECT ST_AsText(?1)"},
    {"ST_AsBinary", "SELECT hex(ST_AsBinary(?1))"},
    {"ST_NumPoints", "SELECT ST_NumPoints(?1)"},
    {"ST_Area", "SELECT ST_Area(?1)"},
    {"ST_Length", "SELECT ST_Length(?1)"},
    {"ST_IsValid", "SELECT ST_IsValid(?1)"},
    {"ST_MinX", "SELECT ST_MinX(?1)"},
    {"ST_MaxY", "SELECT ST_MaxY(?1)"},
    {"ST_Envelope", "SELECT hex(ST_Envelope(?1))"},
    {"ST_EnvIntersects", "SELECT ST_EnvIntersects(?1, 0, 0, 5, 5)"},
    {"ST_Intersects", "SELECT ST_Intersects(?1, ST_GeomFromText(" kWindow ", ST_SRID(?1)))"},
    {"ST_Dimension", "SELECT ST_Dimension(?1)"},
    {"ST_CoordDim", "SELECT ST_CoordDim(?1)"},
    {"ST_Is3D", "SELECT ST_Is3D(?1)"},
    {"ST_IsMeasured", "SELECT ST_IsMeasured(?1)"},
    {"ST_IsEmpty", "SELECT ST_IsEmpty(?1)"},
    {"ST_NumGeometries", "SELECT ST_NumGeometries(?1)"},
    {"ST_GeometryN", "SELECT hex(ST_GeometryN(?1, 1))"},
    {"ST_NumInteriorRing", "SELECT ST_NumInteriorRing(?1)"},
    {"ST_ExteriorRing", "SELECT hex(ST_ExteriorRing(?1))"},
    {"ST_InteriorRingN", "SELECT hex(ST_InteriorRingN(?1, 1))"},
    {"ST_IsClosed", "SELECT ST_IsClosed(?1)"},
    {"ST_IsRing", "SELECT ST_IsRing(?1)"},
    {"ST_IsSimple", "SELECT ST_IsSimple(?1)"},
    {"ST_PointN", "SELECT hex(ST_PointN(?1, 1))"},
    {"ST_SRID", "SELECT ST_SRID(?1)"},
    {"ST_GeometryType", "SELECT ST_GeometryType(?1)"},
};
constexpr size_t kReaderCount = sizeof kReaders / sizeof kReaders[0];

// The kinds a reader of some kinds only reads; another kind it refuses by name, having read the
// value ("Operation not valid on supplied shape type").
bool reads_kind(const std::string& reader, const std::string& type)
{
    const bool points = type == "ST_POINT" || type == "ST_MULTIPOINT";
    const bool lines = type == "ST_LINESTRING" || type == "ST_MULTILINESTRING";
    const bool areas = type == "ST_POLYGON" || type == "ST_MULTIPOLYGON";
    if (reader == "ST_Area") return !points && !lines;
    if (reader == "ST_Length") return !points && !areas;
    if (reader == "ST_NumGeometries") return type.rfind("ST_MULTI", 0) == 0;
    if (reader == "ST_NumInteriorRing" || reader == "ST_ExteriorRing" || reader == "ST_InteriorRingN") return type == "ST_POLYGON";
    if (reader == "ST_IsClosed") return lines;
    if (reader == "ST_IsRing" || reader == "ST_PointN") return type == "ST_LINESTRING";
    return true;
}

// The facts a read back must keep, of ?1 and of its text and WKB read again.
const char* const kFacts = "ST_GeometryType(%1$s), ST_SRID(%1$s), ST_Is3D(%1$s), ST_IsMeasured(%1$s), ST_NumPoints(%1$s), "
                           "ST_IsEmpty(%1$s), CASE WHEN ST_GeometryType(%1$s) <> 'ST_GEOMETRYCOLLECTION' THEN ST_Dimension(%1$s) END, CASE WHEN ST_GeometryType(%1$s) LIKE 'ST_MULTI%%' THEN "
                           "ST_NumGeometries(%1$s) END, CASE WHEN ST_GeometryType(%1$s) IN ('ST_LINESTRING', 'ST_MULTILINESTRING') THEN "
                           "ST_IsClosed(%1$s) || ST_IsSimple(%1$s) END, CASE WHEN ST_GeometryType(%1$s) = 'ST_POLYGON' THEN "
                           "ST_NumInteriorRing(%1$s) END";
constexpr int kFactCount = 10;
std::string facts_of(const std::string& g)
{
    char b[2000];
    std::snprintf(b, sizeof b, kFacts, g.c_str());
    return b;
}

// A value's text in pieces: its header ("MULTIPOLYGON Z "), the header of its single kind, and
// each part's point lists "( x y, ...)" (a polygon's rings; a multipoint's points one a part).
struct TextShape {
    std::string head, single;
    std::vector<std::vector<std::string>> parts;
    int points = 0;
};
TextShape text_shape(const std::string& text)
{
    TextShape t;
    const size_t open = text.find('(');
    t.head = text.substr(0, open == std::string::npos ? text.size() : open);
    const bool multi = t.head.rfind("MULTI", 0) == 0, polygon = t.head.find("POLYGON") != std::string::npos;
    const bool multipoint = multi && t.head.find("POINT") != std::string::npos;
    t.single = multi ? t.head.substr(5) : t.head;
    if (open == std::string::npos) return t;
    const int list_depth = (polygon ? 2 : 1) + (multi && !multipoint ? 1 : 0);
    if (!multi) t.parts.emplace_back();
    int depth = 0;
    size_t start = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(') {
            if (++depth == 2 && multi && polygon) t.parts.emplace_back();
            if (depth == list_depth) start = i;
        } else if (text[i] == ')') {
            if (depth-- != list_depth) continue;
            const std::string list = text.substr(start, i - start + 1);
            t.points += 1 + static_cast<int>(std::count(list.begin(), list.end(), ','));
            if (multipoint) {
                std::stringstream in(list.substr(1, list.size() - 2));
                for (std::string point; std::getline(in, point, ',');) t.parts.push_back({"(" + point + ")"});
            } else if (multi && !polygon) {
                t.parts.push_back({list});
            } else {
                t.parts.back().push_back(list);
            }
        }
    }
    return t;
}

// What the readers made of a value: all answered, all refused, or they disagree.
enum class Reading { whole, refused, disputed };

// Everything a connection needs to check one value: the readers and the reads back.
class Checker {
public:
    Checker(sqlite3* db, Findings& findings) : findings_(findings)
    {
        for (const Reader& r : kReaders) readers_.emplace_back(db, r.sql);
        window_ = Stmt(db, "SELECT ST_AsText(ST_GeomFromText(" kWindow ", ?1))");
        facts_ = Stmt(db, "SELECT " + facts_of("?1"));
        text_back_ = Stmt(db, "SELECT " + facts_of("w") + ", ST_AsText(w) = ST_AsText(?1) FROM (SELECT ST_GeomFromText(ST_AsText(?1), ST_SRID(?1)) w)");
        wkb_back_ = Stmt(db, "SELECT " + facts_of("w") + ", ST_AsText(w) = ST_AsText(?1) FROM (SELECT ST_GeomFromWKB(ST_AsBinary(?1), ST_SRID(?1)) w)");
        // For the report of a read back that differs: the value's text and its text read back.
        texts_ = Stmt(db, "SELECT ST_AsText(?1), ST_AsText(ST_GeomFromText(ST_AsText(?1), ST_SRID(?1))), "
                          "ST_AsText(ST_GeomFromWKB(ST_AsBinary(?1), ST_SRID(?1)))");
        text_ = Stmt(db, "SELECT ST_AsText(?1), ST_NumPoints(?1)");
        interior_rings_ = Stmt(db, "SELECT ST_NumInteriorRing(?1)");
        ring_ = Stmt(db, "SELECT ST_AsText(CASE WHEN ?2 = 0 THEN ST_ExteriorRing(?1) ELSE ST_InteriorRingN(?1, ?2) END)");
        parts_ = Stmt(db, "SELECT ST_NumGeometries(?1)");
        part_ = Stmt(db, "SELECT ST_AsText(ST_GeometryN(?1, ?2))");
    }

    // Hands BLOB to every reader: they all answer, or all refuse (a disagreement is a finding).
    // A native area OFFERED (not stored) that reads but does not verify is read as stored by every
    // reader while ST_IsValid answers 0: no finding, since no column stores it (a column that does
    // is found when its stored value is read).
    Reading readers(const Bytes& blob, const std::string& form, const std::string& where, const std::string& example,
                    bool offered_native = false)
    {
        Answer a[kReaderCount];
        for (size_t i = 0; i < kReaderCount; ++i) {
            a[i] = readers_[i].on(blob);
            if (a[i].rc != SQLITE_ROW && a[i].rc != SQLITE_ERROR)
                findings_.add(form + ": " + kReaders[i].name + " answered status " + std::to_string(a[i].rc),
                              example + " [" + hex(blob) + "]", where);
        }
        const std::string& t = a[kReaderCount - 1].text;
        const bool typed = a[kReaderCount - 1].ok();
        const bool areas = t == "ST_POLYGON" || t == "ST_MULTIPOLYGON";
        // A system whose range does not hold the window (a mutant's SRID) makes the two
        // intersection readers refuse the window, whatever the value: they do not count.
        const Answer& srid = a[kReaderCount - 2];
        const bool window = !srid.ok() || window_.on_integer(std::atoll(srid.text.c_str())).ok();
        std::set<std::string> answered, refused, causes;
        for (size_t i = 0; i < kReaderCount; ++i) {
            const std::string name = kReaders[i].name;
            if (!window && (name == "ST_EnvIntersects" || name == "ST_Intersects")) continue;
            bool ok = a[i].ok();
            // A measure or a part reader that does not apply to the kind refuses it, having read it.
            if (!ok && typed && a[i].text.find("Operation not valid on supplied shape type") != std::string::npos &&
                !reads_kind(name, t))
                ok = true;
            // A collection has no one dimension.
            if (!ok && typed && name == "ST_Dimension" && t == "ST_GEOMETRYCOLLECTION" &&
                a[i].text == "Invalid geometry blob ST_Dimension")
                ok = true;
            // Parts are taken of multi kinds only (a GeoPackage single value is its own member),
            // and an empty value has none.
            if (!ok && typed && name == "ST_GeometryN" &&
                (a[i].text == "ST_GeometryN: operation invalid on supplied shape" || a[i].text == "ST_GeometryN: Invalid N"))
                ok = true;
            // A polygon without holes has no first hole to take.
            if (!ok && typed && name == "ST_InteriorRingN" && a[i].text == "ST_InteriorRingN: Invalid N") ok = true;
            // The validity test answers 0 for what does not read, and never refuses.
            if (name == "ST_IsValid") ok = a[i].ok() && a[i].text == "1";
            (ok ? answered : refused).insert(name);
            if (!ok) causes.insert(name == "ST_IsValid" ? "0" : cause(a[i].text));
        }
        if (offered_native && areas && refused.size() == 1 && *refused.begin() == "ST_IsValid")
            return Reading::disputed;
        if (!answered.empty() && !refused.empty()) {
            std::string cls = form + ": readers disagree; refused by";
            for (const std::string& r : refused) cls += " " + r;
            cls += " (";
            for (const std::string& c : causes) cls += (c == *causes.begin() ? "" : "; ") + c;
            cls += ")";
            std::string answers;
            for (size_t i = 0; i < kReaderCount; ++i)
                answers += std::string(i ? "; " : "") + kReaders[i].name + " " + (a[i].ok() ? "" : "ERROR ") + a[i].text.substr(0, 70);
            findings_.add(cls, example + " [" + hex(blob) + "] answers: " + answers, where);
        }
        return refused.empty() ? Reading::whole : answered.empty() ? Reading::refused : Reading::disputed;
    }

    // The points, rings and parts of a value that reads are those its text shows: counted, and
    // taken one by one (up to eight of each).
    void pieces_as_text(const Bytes& blob, const std::string& form, const std::string& where, const std::string& example)
    {
        const Answer text = text_.on(blob, 2);
        if (!text.ok()) return;
        const std::string value = text.text.substr(0, text.text.rfind('|'));
        const TextShape t = text_shape(value);
        std::vector<std::string> wrong;
        const std::string points = text.text.substr(text.text.rfind('|') + 1);
        if (points != (t.points ? std::to_string(t.points) : "NULL")) wrong.push_back("ST_NumPoints " + points);
        if (t.head.rfind("POLYGON", 0) == 0 && !t.parts.empty()) {
            const std::vector<std::string>& rings = t.parts[0];
            const Answer n = interior_rings_.on(blob);
            if (n.text != std::to_string(rings.size() - 1)) wrong.push_back("ST_NumInteriorRing " + n.text);
            const std::string line = "LINESTRING" + t.head.substr(7);
            for (size_t r = 0; r <= rings.size() && r < 8; ++r) {
                const Answer a = ring_.on(blob, static_cast<long long>(r));
                if (a.text != (r < rings.size() ? line + rings[r] : "ST_InteriorRingN: Invalid N"))
                    wrong.push_back((r ? "ST_InteriorRingN " + std::to_string(r) : std::string("ST_ExteriorRing")) + " " + a.text);
            }
        } else if (t.head.rfind("MULTI", 0) == 0) {
            const Answer n = parts_.on(blob);
            if (n.text != std::to_string(t.parts.size())) wrong.push_back("ST_NumGeometries " + n.text);
            const bool polygon = t.head.find("POLYGON") != std::string::npos;
            for (size_t p = 0; p < t.parts.size() && p < 8; ++p) {
                std::string part = polygon ? "(" : "";
                for (size_t r = 0; r < t.parts[p].size(); ++r) part += (r ? "," : "") + t.parts[p][r];
                const Answer a = part_.on(blob, static_cast<long long>(p + 1));
                if (a.text != t.single + part + (polygon ? ")" : "")) wrong.push_back("ST_GeometryN " + std::to_string(p + 1) + " " + a.text);
            }
        }
        if (wrong.empty()) return;
        std::string said;
        for (const std::string& w : wrong) said += "; " + w.substr(0, 200);
        findings_.add(form + ": a point, ring or part reader disagrees with the text", example + " [" + hex(blob) + "] text " +
                                                                                           value.substr(0, 400) + said, where);
    }

    // A value that reads reads back through its text and its WKB with the same facts.
    void reads_back(const Bytes& blob, const std::string& form, const std::string& where, const std::string& example)
    {
        pieces_as_text(blob, form, where, example);
        const Answer facts = facts_.on(blob, kFactCount);
        if (!facts.ok()) {
            findings_.add(form + ": the facts of a value that reads are refused: " + cause(facts.text), example + " [" + hex(blob) + "]", where);
            return;
        }
        for (auto [stmt, how] : {std::pair{&text_back_, "ST_GeomFromText(ST_AsText(g))"},
                                 std::pair{&wkb_back_, "ST_GeomFromWKB(ST_AsBinary(g))"}}) {
            const Answer back = stmt->on(blob, kFactCount + 1);
            std::string cls;
            if (!back.ok()) cls = how + std::string(" refuses it: ") + cause(back.text);
            else if (back.text.substr(0, back.text.size() - 2) != facts.text)
                cls = how + std::string(" changes its kind, SRID, z, m, points, emptiness, dimension or parts");
            else if (back.text.substr(back.text.size() - 1) != "1")
                cls = how + std::string(" reads back with another text");
            if (!cls.empty()) {
                const Answer texts = texts_.on(blob, 3);
                findings_.add(form + ": " + cls, example + " [" + hex(blob) + "] facts " + facts.text + ", read back " +
                                                     back.text + "; text, from text, from WKB: " + texts.text.substr(0, 600),
                              where);
            }
        }
    }

private:
    Findings& findings_;
    std::vector<Stmt> readers_;
    Stmt facts_, text_back_, wkb_back_, window_, texts_, text_, interior_rings_, ring_, parts_, part_;
};

// ---- The columns and write paths ----

const char* const kTypes[] = {"geometry", "point", "linestring", "polygon", "multipoint", "multilinestring", "multipolygon"};
const char* const kDims[] = {"", "z", "m", "zm"};
enum Path { kInsertValues, kInsertSelect, kUpdate, kUpsert, kPathCount };
const char* const kPathName[] = {"INSERT VALUES", "INSERT SELECT", "UPDATE", "UPSERT"};

struct Column {
    std::string table, type;
    bool z, m, index;
    Stmt insert_null, read;
    std::string kind;  // the type its values read as; "" any
};

std::string write_sql(const Column& c, Path path, const std::string& expr)
{
    const std::string& t = c.table;
    switch (path) {
    case kInsertValues: return "INSERT INTO " + t + "(id, g) VALUES (?1, " + expr + ")";
    case kInsertSelect: return "INSERT INTO " + t + "(id, g) SELECT ?1, " + expr;
    case kUpdate: return "UPDATE " + t + " SET g = " + expr + " WHERE id = ?1";
    default:
        // An UPSERT that updates a row of a GeoPackage table with an index fails in the index's
        // own triggers, as it does in other programs: there it inserts.
        return "INSERT INTO " + t + "(id, g) VALUES (?1, " + expr + ") ON CONFLICT(id) DO UPDATE SET g = excluded.g";
    }
}

// A database file of one form with a registered column of every declared type, with and
// without an index, each in a table of its own.
class Database {
public:
    Database(const std::filesystem::path& file, bool geopackage, Findings& findings)
        : geopackage_(geopackage), findings_(findings)
    {
        std::filesystem::remove(file);
        if (geopackage) {
            SqliteWithQuillet setup(file.string().c_str());
            // Every EPSG system, the other systems of the values among them.
            EXPECT_EQ(setup.query("SELECT CreateGpkgTables(NULL, 'epsg')").rfind("ERROR", 0), std::string::npos);
        }
        conn_ = std::make_unique<SqliteWithQuillet>(file.string().c_str());
        EXPECT_TRUE(conn_->loaded()) << conn_->load_error();
        if (!geopackage) {
            EXPECT_EQ(q("SELECT CreateOGCTables()"), "3");
        }
        // Every declared type in each of its forms; each type and each form both with and
        // without an index. (Each registered column makes the connection's schema longer to read
        // again: twice the columns cost four times as long to make.)
        for (size_t t = 0; t < std::size(kTypes); ++t)
            for (size_t d = 0; d < std::size(kDims); ++d) add_column(kTypes[t], kDims[d], (t + d) % 2 == 0);
        checker_ = std::make_unique<Checker>(conn_->db(), findings_);
    }
    sqlite3* db() const { return conn_->db(); }
    std::string q(const std::string& sql) { return conn_->query(sql); }
    // The SRID a blob says it has, "" when ST_SRID refuses it.
    std::string srid(const Bytes& blob)
    {
        if (!srid_) srid_ = std::make_unique<Stmt>(db(), "SELECT ST_SRID(?1)");
        const Answer a = srid_->on(blob);
        return a.ok() ? a.text : "";
    }
    bool geopackage() const { return geopackage_; }
    Checker& checker() { return *checker_; }

    // The value as this connection makes it outside a write: its blob, or empty with the refusal.
    Bytes make(const Value& v, Answer* a)
    {
        Stmt st(db(), "SELECT " + v.expr);
        return st.blob_of(0, v.params, a);
    }

    // Writes the value into every column, each by a write path of its own; every value taken
    // must read, with the column's kind and SRID, and read back. Answers a blob stored.
    // SRID is that of the value as offered ("" when unknown): a value of another SRID than the
    // column's is refused, an empty one too.
    Bytes write_everywhere(const Value& v, const std::string& srid, long long id, Rng& rng)
    {
        Bytes kept;
        const std::string form = geopackage_ ? "GeoPackage stored" : "native stored";
        for (Column& c : columns_) {
            const Path path = static_cast<Path>(rng.below(kPathCount));
            const bool fresh = path == kInsertValues || path == kInsertSelect || (path == kUpsert && geopackage_ && c.index);
            if (!fresh) {
                const Answer a = c.insert_null.run(id, {});
                if (a.rc != SQLITE_DONE) {
                    ADD_FAILURE() << c.table << ": a row without geometry is refused: " << a.text;
                    continue;
                }
            }
            const std::string sql = write_sql(c, path, v.expr);
            auto it = writes_.find(sql);
            if (it == writes_.end()) it = writes_.emplace(sql, Stmt(db(), sql)).first;
            const Answer w = it->second.run(id, v.params);
            const std::string where = c.type + (c.index ? " indexed" : "") + " " + kPathName[path];
            if (w.rc != SQLITE_DONE && w.rc != SQLITE_ERROR) {
                findings_.add(form + ": the write answered status " + std::to_string(w.rc), describe(v), where);
                continue;
            }
            if (w.rc != SQLITE_DONE) continue;
            if (!srid.empty() && srid != "4326")
                findings_.add(form + ": a column of SRID 4326 takes a value of SRID " + srid, describe(v), where);
            Answer r;
            const Bytes stored = c.read.blob_of(id, {}, &r);
            if (r.rc != SQLITE_ROW || stored.empty()) {
                if (r.text != "NULL" || path != kUpdate) findings_.add(form + ": the row written reads " + r.text, describe(v), where);
                continue;
            }
            const std::string example = describe(v) + " stored as";
            held_to_column(c, stored, form, where, example);
            // A blob stored before (by another column or path) has been read already.
            auto seen = checked_.find(stored);
            if (seen == checked_.end()) {
                const Reading reading = checker_->readers(stored, form, where, example);
                if (reading == Reading::whole) checker_->reads_back(stored, form, where, example);
                seen = checked_.emplace(stored, reading).first;
            }
            if (seen->second == Reading::refused)
                findings_.add(form + ": the column stores a value no reader reads", example + " [" + hex(stored) + "]", where);
            if (seen->second == Reading::whole) kept = stored;
        }
        return kept;
    }

private:
    void add_column(const char* type, const char* dims, bool index)
    {
        Column c;
        c.type = std::string(type) + dims;
        c.table = "t_" + c.type + (index ? "_i" : "");
        c.z = strchr(dims, 'z') != nullptr, c.m = strchr(dims, 'm') != nullptr, c.index = index;
        c.kind = std::string(type) == "geometry" ? "" : "ST_" + std::string(type);
        for (char& ch : c.kind) ch = static_cast<char>(toupper(ch));
        ASSERT_EQ(q("CREATE TABLE " + c.table + "(id INTEGER PRIMARY KEY)"), "");
        ASSERT_EQ(q("SELECT AddGeometryColumn(NULL, '" + c.table + "', 'g', 4326, '" + c.type + "')").rfind("ERROR", 0),
                  std::string::npos) << c.type;
        if (index) {
            ASSERT_EQ(q("SELECT CreateSpatialIndex(NULL, '" + c.table + "', 'g', 'RTREEXY')").rfind("ERROR", 0),
                      std::string::npos);
        }
        c.insert_null = Stmt(db(), "INSERT INTO " + c.table + "(id, g) VALUES (?1, NULL)");
        c.read = Stmt(db(), "SELECT g FROM " + c.table + " WHERE id = ?1");
        columns_.push_back(std::move(c));
    }

    // A stored value has the column's SRID, kind, z and m (an empty one any z and m).
    void held_to_column(Column& c, const Bytes& stored, const std::string& form, const std::string& where, const std::string& example)
    {
        if (!holds_) holds_ = std::make_unique<Stmt>(db(), "SELECT ST_GeometryType(?1), ST_SRID(?1), ST_Is3D(?1), ST_IsMeasured(?1), ST_IsEmpty(?1)");
        const Answer a = holds_->on(stored, 5);
        std::string want = (c.kind.empty() ? a.text.substr(0, a.text.find('|')) : c.kind) + "|4326|" + (c.z ? "1" : "0") + "|" +
                           (c.m ? "1" : "0") + "|0";
        if (a.text.size() > 2 && a.text.substr(a.text.size() - 2) == "|1") {
            // Empty: its kind and SRID only.
            want = want.substr(0, want.find("|4326|") + 6);
            if (a.text.rfind(want, 0) != 0)
                findings_.add(form + ": an empty value stored with another kind or SRID", example + " [" + hex(stored) + "] " + a.text, where);
            return;
        }
        if (a.text != want)
            findings_.add(form + ": a value stored with another kind, SRID, z or m than the column's",
                          example + " [" + hex(stored) + "] " + a.text + " in a column of " + want, where);
    }

    bool geopackage_;
    Findings& findings_;
    std::unique_ptr<SqliteWithQuillet> conn_;
    std::vector<Column> columns_;
    std::unique_ptr<Checker> checker_;
    std::unique_ptr<Stmt> holds_, srid_;
    std::map<std::string, Stmt> writes_;
    std::map<Bytes, Reading> checked_;  // stored blobs read already, and how
};

struct RunSize {
    uint64_t seed;
    int cases;
};

RunSize run_size()
{
    int cases = qtest_sanitized() ? 40 : 120;  // the sanitizer build runs some twenty times slower
    const char* c = std::getenv("QUILLET_RW_CASES");
    const char* s = std::getenv("QUILLET_RW_SEED");
    if (c && std::atoi(c) > 0) cases = std::atoi(c);
    return {s ? std::strtoull(s, nullptr, 10) : 96, cases};
}

// The next value offered: generated, parametric, or a mutant of a blob stored before.
Value next_value(Rng& rng, bool geopackage, const std::vector<Bytes>& stored)
{
    const int pick = rng.below(20);
    if (pick < 12 || stored.empty()) return generated(rng, geopackage);
    if (pick < 15) return parametric(rng);
    return {"mutant", "?2", {P_blob(mutate(stored[static_cast<size_t>(rng.below(static_cast<int>(stored.size())))], rng))}, "", ""};
}

class WriteReadBack : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("quillet_rw_" + std::to_string(getpid()) + (GetParam() ? "_gpkg" : "_native"));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

// Values offered to every column of one form: generated, parametric, and mutants of the blobs
// the columns stored. Each is also handed to the readers as the connection makes it, and a
// polygon's area must not depend on the vertex its rings start at.
TEST_P(WriteReadBack, EveryValueTakenReadsBackAndEveryReaderAgrees)
{
    const bool geopackage = GetParam();
    Findings findings;
    Database base(dir_ / (geopackage ? "values.gpkg" : "values.db"), geopackage, findings);
    if (HasFatalFailure()) return;
    const RunSize size = run_size();
    Rng rng(size.seed * 2 + (geopackage ? 1 : 0));
    ASSERT_EQ(base.q("BEGIN"), "");
    Stmt area(base.db(), "SELECT ST_Area(ST_GeomFromText(?2, ?3)) || ' ' || ST_NumPoints(ST_GeomFromText(?2, ?3))");
    const std::string read_alike = " AS g) SELECT ST_AsText(g) || ' / ' || ST_NumPoints(g) || ' / ' || "
                                   "CASE WHEN ST_Dimension(g) = 2 THEN ST_Area(g) ELSE '' END FROM r";
    Stmt from_text(base.db(), "WITH r AS (SELECT ST_GeomFromText(?2, ?3)" + read_alike);
    Stmt from_wkb(base.db(), "WITH r AS (SELECT ST_GeomFromWKB(?2, ?3)" + read_alike);
    std::vector<Bytes> stored;
    int taken = 0, reading = 0;
    const std::vector<const char*>& known = geopackage ? kKnownGeoPackage : kKnownNative;
    const int total = size.cases + static_cast<int>(known.size());
    for (int i = 0; i < total; ++i) {
        const size_t k = static_cast<size_t>(i);
        const Value v = k < known.size() ? Value{"found before", "?2", {P_blob(from_hex(known[k]))}, "", ""}
                                         : next_value(rng, geopackage, stored);
        const std::string example = describe(v);
        Answer made;
        const Bytes blob = base.make(v, &made);
        if (made.rc != SQLITE_ROW && made.rc != SQLITE_ERROR) findings.add("the constructor answered status " + std::to_string(made.rc), example);
        std::string srid;
        if (!blob.empty()) {
            const std::string form = std::string(geopackage ? "GeoPackage" : "native") + " value offered";
            if (base.checker().readers(blob, form, v.what, example, !geopackage) == Reading::whole) {
                ++reading;
                base.checker().reads_back(blob, form, v.what, example);
            }
            srid = base.srid(blob);
        }
        if (!v.restarted.empty()) {
            const Answer one = area.run(0, v.params);
            const Answer other = area.run(0, {P_text(v.restarted), v.params[1]});
            double a1 = 0, a2 = 0;
            int n1 = 0, n2 = 0;
            const bool same = one.ok() == other.ok() &&
                              (!one.ok() || (std::sscanf(one.text.c_str(), "%lf %d", &a1, &n1) == 2 &&
                                             std::sscanf(other.text.c_str(), "%lf %d", &a2, &n2) == 2 && n1 == n2 &&
                                             std::fabs(a1 - a2) <= 1e-9 * std::fabs(a1)));
            if (!same)
                findings.add("a polygon is taken or refused, or its area or number of points changes, by the vertex its rings start at",
                             example + " gives " + one.text + "; started elsewhere, '" + v.restarted + "' gives " + other.text);
        }
        if (!v.text.empty()) {
            // The text reader and the WKB reader of one value: both refuse it with one fault, or
            // both read the same points, z and m (the text written), area and vertex count.
            const Answer t = from_text.run(0, {P_text(v.text), P_int(v.srid)});
            const Answer b = from_wkb.run(0, {P_blob(v.binary), P_int(v.srid)});
            const auto fault = [](const Answer& a) {
                const size_t at = a.text.find(" failed with ");
                return at == std::string::npos ? a.text : a.text.substr(at);
            };
            if (t.ok() != b.ok() || (t.ok() ? t.text != b.text : fault(t) != fault(b)))
                findings.add(t.ok() && b.ok() ? "the text and the WKB of one value read differently"
                                              : "the text and the WKB of one value are not taken or refused alike",
                             "'" + v.text + "' in " + std::to_string(v.srid) + ": from text " + t.text + "; from WKB x'" +
                                 hex(v.binary) + "' " + b.text);
        }
        const Bytes kept = base.write_everywhere(v, srid, i + 1, rng);
        if (!kept.empty()) ++taken, stored.push_back(kept);
        else if (k < known.size()) continue;
        else if (!blob.empty() && v.expr != "?2") stored.push_back(blob);
    }
    ASSERT_EQ(base.q("COMMIT"), "");
    std::printf("write and read back, %s: seed %llu, %d values (%d read as offered, %d stored somewhere)\n",
                geopackage ? "GeoPackage" : "native", static_cast<unsigned long long>(size.seed), size.cases, reading, taken);
    EXPECT_TRUE(findings.empty()) << "seed " << size.seed << ", " << size.cases << " values:" << findings.report();
}


// ---- Writes through ST_VOGR tables ----

// Layers made by ogr2ogr from one feature of each kind: the GeoPackage layers and a shapefile.
struct Layer {
    const char* file;    // made in the fixture's directory
    const char* kind;    // ogr2ogr's -nlt
    const char* feature; // GeoJSON geometry of the first feature
};
const Layer kLayers[] = {
    {"point.gpkg", "POINT", R"({"type":"Point","coordinates":[1,2]})"},
    {"line.gpkg", "LINESTRING", R"({"type":"LineString","coordinates":[[0,0],[1,1]]})"},
    {"polygon.gpkg", "POLYGON", R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]})"},
    {"multipolygon.gpkg", "MULTIPOLYGON", R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]})"},
    {"pointz.gpkg", "POINT25D", R"({"type":"Point","coordinates":[1,2,3]})"},
    {"polygon.shp", "POLYGON", R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]})"},
};

// Values written through a table over each layer, on a native or a GeoPackage connection, by
// INSERT VALUES, INSERT ... SELECT or UPDATE: every value taken reads back through the table
// whole, with the layer's SRID, and every reader agrees on it; the GeoPackage files GDAL wrote
// read whole in a GeoPackage connection of their own.
TEST_P(WriteReadBack, LayerWritesReadBackThroughTheTableAndTheFile)
{
    const bool geopackage = GetParam();
    setenv("KIVGDALLIB", QUILLET_GDAL_LIB, 1);
    Findings findings;
    for (const Layer& l : kLayers) {
        std::ofstream(dir_ / "seed.geojson") << R"({"type":"FeatureCollection","features":[{"type":"Feature",)"
                                                R"("properties":{"k":0},"geometry":)" << l.feature << "}]}";
        const std::string command = "cd '" + dir_.string() + "' && ogr2ogr -nlt " + l.kind + " -a_srs EPSG:4326 -nln layer " +
                                    l.file + " seed.geojson 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << "ogr2ogr (Debian gdal-bin) is needed: " << command;
    }
    const std::filesystem::path main = dir_ / (geopackage ? "main.gpkg" : "main.db");
    if (geopackage) {
        SqliteWithQuillet setup(main.string().c_str());
        ASSERT_EQ(setup.query("SELECT CreateGpkgTables(NULL, 'epsg')").rfind("ERROR", 0), std::string::npos);
    }
    SqliteWithQuillet conn(main.string().c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    if (!geopackage) {
        ASSERT_EQ(conn.query("SELECT CreateOGCTables()"), "3");
    }
    sqlite3* db = conn.db();
    struct Table {
        const Layer* layer;
        std::string name;
        Stmt read, insert_bare;
    };
    std::vector<Table> tables;
    for (const Layer& l : kLayers) {
        const std::string name = std::string("v_") + std::to_string(tables.size());
        const std::string file = (dir_ / l.file).string();
        ASSERT_EQ(conn.query("CREATE VIRTUAL TABLE " + std::string(geopackage ? "temp." : "") + name + " USING ST_VOGR('" +
                             file + "', '" + (std::string(l.file).find(".shp") != std::string::npos ? "polygon" : "layer") + "', 'geom')"),
                  "")
            << l.file;
        tables.push_back({&l, name, Stmt(db, "SELECT geom FROM " + name + " WHERE k = ?1"),
                          Stmt(db, "INSERT INTO " + name + "(k) VALUES (?1)")});
    }
    Checker checker(db, findings);
    const RunSize size = run_size();
    Rng rng(size.seed * 2 + 7 + (geopackage ? 1 : 0));
    const int count = std::max(4, size.cases / 5);
    const std::string form = std::string(geopackage ? "GeoPackage" : "native") + " ST_VOGR";
    std::map<std::string, Stmt> writes;
    std::vector<Bytes> stored;
    int taken = 0;
    for (int i = 1; i <= count; ++i) {
        const Value v = next_value(rng, geopackage, stored);
        for (Table& t : tables) {
            const Path path = static_cast<Path>(rng.below(3));
            const std::string where = std::string(t.layer->file) + " " + kPathName[path];
            std::string sql;
            if (path == kInsertValues) sql = "INSERT INTO " + t.name + "(k, geom) VALUES (?1, " + v.expr + ")";
            if (path == kInsertSelect) sql = "INSERT INTO " + t.name + "(k, geom) SELECT ?1, " + v.expr;
            if (path == kUpdate) {
                sql = "UPDATE " + t.name + " SET geom = " + v.expr + " WHERE k = ?1";
                const Answer bare = t.insert_bare.run(i, {});
                ASSERT_EQ(bare.rc, SQLITE_DONE) << where << ": " << bare.text;
            }
            auto it = writes.find(sql);
            if (it == writes.end()) it = writes.emplace(sql, Stmt(db, sql)).first;
            const Answer w = it->second.run(i, v.params);
            if (w.rc != SQLITE_DONE && w.rc != SQLITE_ERROR)
                findings.add(form + ": the write answered status " + std::to_string(w.rc), describe(v), where);
            if (w.rc != SQLITE_DONE) continue;
            Answer r;
            const Bytes blob = t.read.blob_of(i, {}, &r);
            if (blob.empty()) {
                // A shapefile has no empty geometry: GDAL reads one written there as NULL.
                const bool shapefile = std::string(t.layer->file).find(".shp") != std::string::npos;
                if (shapefile && r.text == "NULL" &&
                    Stmt(db, "SELECT ?1, ST_IsEmpty(" + v.expr + ")").run(i, v.params, 2).text == std::to_string(i) + "|1")
                    continue;
                findings.add(form + ": a geometry written reads back as " + r.text, describe(v), where);
                continue;
            }
            const std::string example = describe(v) + " read back as";
            const Reading reading = checker.readers(blob, form, where, example);
            if (reading == Reading::refused)
                findings.add(form + ": a geometry written reads back as a value no reader reads", example + " [" + hex(blob) + "]", where);
            if (reading != Reading::whole) continue;
            checker.reads_back(blob, form, where, example);
            const Answer srid = Stmt(db, "SELECT ST_SRID(?1)").on(blob);
            if (srid.text != "4326") findings.add(form + ": a geometry written reads back with another SRID", example + " [" + hex(blob) + "] " + srid.text, where);
            ++taken;
            stored.push_back(blob);
        }
    }
    // What GDAL wrote into the GeoPackage layers reads whole in a connection of its own.
    for (const Layer& l : kLayers) {
        if (std::string(l.file).find(".gpkg") == std::string::npos) continue;
        SqliteWithQuillet file((dir_ / l.file).string().c_str());
        ASSERT_TRUE(file.loaded()) << file.load_error();
        Checker own(file.db(), findings);
        sqlite3_stmt* rows = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(file.db(), "SELECT k, geom FROM layer WHERE geom IS NOT NULL", -1, &rows, nullptr), SQLITE_OK);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(rows, 1));
            const Bytes blob(p, p + sqlite3_column_bytes(rows, 1));
            const std::string example = std::string(l.file) + " row k = " + std::to_string(sqlite3_column_int(rows, 0));
            const Reading reading = own.readers(blob, form + " file", l.file, example);
            if (reading == Reading::whole) own.reads_back(blob, form + " file", l.file, example);
            if (reading == Reading::refused)
                findings.add(form + " file: a row GDAL wrote reads in no reader", example + " [" + hex(blob) + "]", l.file);
        }
        sqlite3_finalize(rows);
    }
    std::printf("write and read back through ST_VOGR, %s: seed %llu, %d values, %d writes read back\n",
                geopackage ? "GeoPackage" : "native", static_cast<unsigned long long>(size.seed), count, taken);
    EXPECT_TRUE(findings.empty()) << "seed " << size.seed << ", " << count << " values:" << findings.report();
}

INSTANTIATE_TEST_SUITE_P(Forms, WriteReadBack, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "geopackage" : "native"; });

}  // namespace
