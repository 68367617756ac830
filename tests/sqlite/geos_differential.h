/* The differential comparison with GEOS through the SQL layer: the checks of one case (operands
 * stored with ST_GeomFromText and read back through ST_AsBinary for GEOS; the four overlays,
 * buffers of both signs, ST_Relate and the predicates, validity), the tolerances, and a minimizer
 * that drops parts, holes and vertices while a failure persists. The test in this folder and
 * tools/geos_differential share it. */
#pragma once

#include <geos_c.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "geos_differential_cases.h"
#include "geos_differential_peers.h"

namespace gdiff {

/* ---- checks ---- */

/* What one case compares; a minimization runs only the operation of its failure. */
enum Ops : unsigned {
    kUnion = 1, kIntersection = 2, kDifference = 4, kSymDifference = 8, kBufferOut = 16, kBufferIn = 32,
    kRelate = 64, kAll = 127,
};

/* Categories of the report, in its order. */
inline const char* const kCategories[] = {"union", "intersection", "difference", "symdifference", "identity", "buffer", "relate", "validity", "refusal"};

struct Failure {
    std::string category; /* one of kCategories */
    std::string check;    /* what disagreed, e.g. "area", "invalid result", "matrix" */
    std::string sql;      /* the statement that shows it */
    std::string ours, geos;
    /* For relations: features closer than a cell, where the grid and exact numbers may see
     * different things: a vertex of one operand within a cell of the other's outline without
     * lying on it, or an operand thinner than a cell (a vertex within a cell of one of its own
     * edges that does not end there). */
    bool near_miss = false;
    /* For buffers: the narrowest place of the operand, in cells (the smallest distance of a
     * vertex to an edge of the operand's outline that does not end there). */
    double narrowest = 1e300;
    /* A relation's failure stays a near miss or not while minimized, so that dropping vertices
     * cannot turn a plain failure into an excused one. */
    bool same_kind(const Failure& o) const { return category == o.category && check == o.check && near_miss == o.near_miss; }
};

struct Tally {
    long compared = 0, failed = 0;
};
/* Comparisons and failures by system name and category. */
using Tallies = std::map<std::string, std::map<std::string, Tally>>;

/* Tolerances, in cells of the system's grid (GEOS works in grid units). An area may differ from
 * GEOS's by one cell along each cell of boundary, plus a cell for each vertex (each may move by
 * up to a cell when rounded); the symmetric difference of the two results, which counts a
 * displacement on both sides, by twice that. A buffer may differ besides by what approximating
 * its arcs with 96 points a circle (GEOS: 24 a quadrant) leaves, about 0.006 d^2 for each full
 * turn, and a turn may come at every vertex. Lines and points may lie up to three cells from
 * GEOS's; lines closer than a cell and a half may be joined. */
struct Tolerance {
    static double area(double boundary, int vertices) { return boundary + vertices; }
    static double buffer(double boundary, int vertices, double d) { return area(boundary, vertices) + 0.006 * d * d * (1 + vertices); }
    static double distance() { return 3; }
    /* Lines closer than this may be one line once rounded to the grid (a cell, and the half
     * diagonal a rounded vertex may move). */
    static double joined() { return 1.5; }
    /* Whether results of areas a and b whose symmetric difference has area x agree. */
    static bool areas_agree(double a, double b, double x, double tol) { return std::fabs(a - b) <= tol && x <= 2 * tol; }
};

/* How far rounding to the grid may move the areas that the identities of union and symmetric
 * difference compare (cells), for operands a and b in grid units: see identity_tolerance. */
inline double identity_tolerance(GEOSContextHandle_t h, const GEOSGeometry* a, const GEOSGeometry* b);

inline std::string fmt(double v)
{
    char b[40];
    snprintf(b, sizeof b, "%.10g", v);
    return b;
}

class Runner {
public:
    explicit Runner(const char* library) : sql_(library) {}
    bool ready() const { return sql_.ready(); }
    const std::string& error() const { return sql_.error(); }
    Tallies& tallies() { return tallies_; }
    /* Whether runs count into the tallies (a minimization's do not). */
    bool counting = true;
    Sql& sql() { return sql_; }
    const Geos& geos() const { return geos_; }

    /* Every failure of a case among the operations asked. */
    std::vector<Failure> run(const Case& c, unsigned ops = kAll);

    /* The stored form of an operand as a shape of the generator (its coordinates in fine units),
     * or false when it cannot be read or stored. */
    bool stored_form(const Case& c, const Geom& g, Geom& out);

private:
    struct Operand {
        std::string wkt, blob;
        Geos::G g{nullptr, Geos::Free{nullptr}};
        bool usable = false; /* stored, read back and valid for GEOS */
        int vertices = 0;
    };
    bool store(const Case& c, const Geom& g, int which, Operand& o, std::vector<Failure>& out);
    void overlays(const Case& c, const Operand& a, const Operand& b, unsigned ops, std::vector<Failure>& out);
    void overlay(const Case& c, const Operand& a, const Operand& b, int k, std::vector<Failure>& out);
    void identities(const Case& c, const Operand& a, const Operand& b, unsigned ops, std::vector<Failure>& out);
    std::string lower_dimension(const Case& c, const Operand& a, const Operand& b, const GEOSGeometry* mine,
                                const GEOSGeometry* theirs, int d, std::string& detail);
    void buffers(const Case& c, const Operand& a, unsigned ops, std::vector<Failure>& out);
    void buffer(const Case& c, const Operand& a, double d, std::vector<Failure>& out);
    Geos::G buffer_reference(const GEOSGeometry* g, double d) const;
    void relate(const Case& c, const Operand& a, const Operand& b, std::vector<Failure>& out);
    std::string our_matrix(const std::string& a, const std::string& b);
    bool near_miss(const GEOSGeometry* a, const GEOSGeometry* b) const;
    double narrowest(const GEOSGeometry* g) const;
    bool thin(const GEOSGeometry* g) const { return narrowest(g) < 1; }
    bool matrix_holds(const GEOSGeometry* a, const GEOSGeometry* b, const std::string& m) const;
    void count(const Case& c, const char* category, bool failed)
    {
        if (!counting) return;
        Tally& t = tallies_[c.system->name][category];
        ++t.compared;
        t.failed += failed;
    }
    std::string literal(const Case& c, const std::string& wkt) const
    {
        return "ST_GeomFromText('" + wkt + "', " + std::to_string(c.system->srid) + ")";
    }

    Sql sql_;
    Geos geos_;
    Tallies tallies_;
    /* Areas (cells) of our answers of the case being run, by overlay (kOverlays' order); NaN
     * when not asked or refused. */
    double ours_[4] = {};
};

inline bool Runner::store(const Case& c, const Geom& g, int which, Operand& o, std::vector<Failure>& out)
{
    const System& s = *c.system;
    o.wkt = wkt(s, g);
    o.vertices = vertex_count(g);
    const char* name = which ? "operand b" : "operand a";
    const Answer stored = sql_.run("SELECT ST_GeomFromText(?1, ?2)", {Sql::text(o.wkt), Sql::integer(s.srid)});
    const Geos::G input = geos_.grid_text(o.wkt, false);
    const bool input_valid = geos_.valid(input.get());
    Geos::G snapped = geos_.own(input ? GEOSGeom_setPrecision_r(geos_.h(), input.get(), 1.0, 0) : nullptr);
    /* Valid on the grid too, with no ring or part collapsed by rounding (whether such an input
     * is refused or stored without the collapsed part is left open here). */
    const bool snapped_valid = geos_.valid(snapped.get()) && !geos_.empty(snapped.get()) && !collapses_on_grid(s, g);
    const std::string sql = "SELECT ST_AsText(" + literal(c, o.wkt) + ");";
    if (stored.error || stored.null) {
        const bool refused = input_valid && snapped_valid;
        count(c, "refusal", refused);
        if (refused) out.push_back({"refusal", std::string(name) + " refused", sql, stored.bytes, "valid (also on the grid)"});
        return false;
    }
    o.blob = stored.bytes;
    const Answer back = sql_.run("SELECT ST_AsBinary(?1), ST_IsValid(?1), ST_IsSimple(?1)", {Sql::blob(o.blob)});
    if (back.error || back.null) {
        count(c, "refusal", true);
        out.push_back({"refusal", std::string(name) + " not read back", sql, back.bytes, ""});
        return false;
    }
    o.g = geos_.grid_wkb(back.bytes);
    if (!o.g) return false;
    bool bad = false;
    if (!geos_.valid(o.g.get())) {
        out.push_back({"validity", "stored operand invalid", sql, sql_.text_of(sql), geos_.reason(o.g.get())});
        bad = true;
    } else if (back.row.size() == 3 && back.row[1] != 1) {
        out.push_back({"validity", "ST_IsValid 0", sql, "0", "valid"});
        bad = true;
    } else if (!g.areal() && back.row.size() == 3 && (back.row[2] == 1) != (GEOSisSimple_r(geos_.h(), o.g.get()) == 1)) {
        out.push_back({"validity", "ST_IsSimple", "SELECT ST_IsSimple(" + literal(c, o.wkt) + ");", std::to_string(back.row[2]),
                       std::to_string(1 - back.row[2])});
        bad = true;
    } else if (input_valid && snapped_valid) {
        /* A valid input keeps its place when stored: the stored form is the input rounded to the
         * grid (compared on the grid, where GEOS's overlay is exact; on the input's own numbers,
         * a hair off the grid, it may fail to see two rings as one). */
        Geos::G x = geos_.own(GEOSSymDifference_r(geos_.h(), snapped.get(), o.g.get()));
        const double tol = Tolerance::area(geos_.length(input.get()), o.vertices);
        if (x && geos_.area(x.get()) > tol) {
            out.push_back({"validity", "stored form moved", sql, sql_.text_of(sql),
                           "the input (valid) rounded to the grid differs from it by an area of " + fmt(geos_.area(x.get()) * s.cell * s.cell) + " > " +
                               fmt(tol * s.cell * s.cell)});
            bad = true;
        }
    }
    if (!bad) {
        /* Stored again from what it reads back as, an operand keeps its rings (in any order,
         * from any vertex): storing settles them once, and a stored form that moves when read
         * (a ring split apart another way, a hole lost or a side moved) shows here. */
        const Answer again = sql_.run("SELECT ST_AsBinary(ST_GeomFromWKB(ST_AsBinary(?1), ?2))", {Sql::blob(o.blob), Sql::integer(s.srid)});
        const Geos::G twice = again.error || again.null ? geos_.own(nullptr) : geos_.grid_wkb(again.bytes);
        const Geos::G once = geos_.grid_wkb(back.bytes);
        if (!twice || GEOSNormalize_r(geos_.h(), twice.get()) != 0 || !once || GEOSNormalize_r(geos_.h(), once.get()) != 0 ||
            GEOSEqualsExact_r(geos_.h(), once.get(), twice.get(), 0) != 1) {
            const std::string resql = "SELECT ST_AsText(ST_GeomFromWKB(ST_AsBinary(" + literal(c, o.wkt) + "), " + std::to_string(s.srid) + "));";
            out.push_back({"validity", "stored again moved", resql, again.error ? again.bytes : sql_.text_of(resql), sql_.text_of(sql)});
            bad = true;
        }
    }
    count(c, "validity", bad);
    o.usable = !bad && !geos_.empty(o.g.get());
    return true;
}

struct OverlayOp {
    const char* name;
    const char* sql;
    unsigned op;
    GEOSGeometry* (*geos)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);
};
inline const OverlayOp kOverlays[] = {
    {"union", "SELECT ST_AsBinary(ST_Union(?1, ?2))", kUnion, GEOSUnion_r},
    {"intersection", "SELECT ST_AsBinary(ST_Intersection(?1, ?2))", kIntersection, GEOSIntersection_r},
    {"difference", "SELECT ST_AsBinary(ST_Difference(?1, ?2))", kDifference, GEOSDifference_r},
    {"symdifference", "SELECT ST_AsBinary(ST_SymDifference(?1, ?2))", kSymDifference, GEOSSymDifference_r},
};

inline void Runner::overlays(const Case& c, const Operand& a, const Operand& b, unsigned ops, std::vector<Failure>& out)
{
    const bool same_dimension = c.a.areal() == c.b.areal();
    for (double& v : ours_) v = NAN;
    for (int k = 0; k < 4; ++k) {
        if (!(ops & kOverlays[k].op)) continue;
        /* Union and symmetric difference are defined for one dimension only. */
        if (!same_dimension && (kOverlays[k].op == kUnion || kOverlays[k].op == kSymDifference)) continue;
        overlay(c, a, b, k, out);
    }
    if (c.a.areal() && c.b.areal()) identities(c, a, b, ops, out);
}

/* The areas of our union and symmetric difference beside what our own operands and
 * intersection make them: area(a) + area(b) - area(a ∩ b) and area(a) + area(b) - 2 area(a ∩ b).
 * No peer is needed. Rounding a crossing to the grid moves it by up to half a cell's diagonal,
 * which changes an answer's area along the two sides that meet there; the intersection is
 * rounded at the same crossings, so the identities hold within what the crossings move
 * (Tolerance::identity). */
inline void Runner::identities(const Case& c, const Operand& a, const Operand& b, unsigned ops, std::vector<Failure>& out)
{
    if (!(ops & (kUnion | kSymDifference))) return;
    if (std::isnan(ours_[1])) {
        const Answer i = sql_.run(kOverlays[1].sql, {Sql::blob(a.blob), Sql::blob(b.blob)});
        if (i.error) return; /* a refusal, reported by the intersection's own check */
        const Geos::G g = i.null ? geos_.text("GEOMETRYCOLLECTION EMPTY") : geos_.grid_wkb(i.bytes);
        if (!g) return;
        ours_[1] = geos_.area(geos_.of_dimension(g.get(), 2).get());
    }
    const double area_a = geos_.area(a.g.get()), area_b = geos_.area(b.g.get()), common = ours_[1];
    const double tol = identity_tolerance(geos_.h(), a.g.get(), b.g.get());
    for (int k : {0, 3}) {
        if (!(ops & kOverlays[k].op) || std::isnan(ours_[k])) continue;
        const double want = area_a + area_b - (k == 0 ? 1 : 2) * common;
        const bool failed = std::fabs(ours_[k] - want) > tol;
        count(c, "identity", failed);
        if (!failed) continue;
        const double c2 = c.system->cell * c.system->cell;
        const std::string fn = k == 0 ? "ST_Union" : "ST_SymDifference";
        const std::string pair = literal(c, a.wkt) + ", " + literal(c, b.wkt);
        out.push_back({"identity", kOverlays[k].name,
                       "SELECT ST_Area(" + fn + "(" + pair + ")), ST_Area(ST_Intersection(" + pair + "));",
                       "area " + fmt(ours_[k] * c2) + ", identity " + fmt(want * c2) + " (a " + fmt(area_a * c2) + ", b " +
                           fmt(area_b * c2) + ", a ∩ b " + fmt(common * c2) + "), apart by " + fmt(std::fabs(ours_[k] - want) * c2) +
                           " > " + fmt(tol * c2),
                       ""});
    }
}

/* Our overlay beside GEOS's on the highest dimension either answers: areas by the area of
 * their symmetric difference (a result of a lower dimension than GEOS's passes where GEOS's
 * area is within the tolerance), lines and points by lower_dimension. */
inline void Runner::overlay(const Case& c, const Operand& a, const Operand& b, int k, std::vector<Failure>& out)
{
    const System& s = *c.system;
    const OverlayOp& op = kOverlays[k];
    const GEOSContextHandle_t h = geos_.h();
    std::string fn = op.name;
    fn = fn == "symdifference" ? "ST_SymDifference" : "ST_" + std::string(1, static_cast<char>(toupper(fn[0]))) + fn.substr(1);
    const std::string sql = "SELECT ST_AsText(" + fn + "(" + literal(c, a.wkt) + ", " + literal(c, b.wkt) + "));";
    const Answer ours = sql_.run(op.sql, {Sql::blob(a.blob), Sql::blob(b.blob)});
    if (!ours.error) {
        const Geos::G g = ours.null ? geos_.text("GEOMETRYCOLLECTION EMPTY") : geos_.grid_wkb(ours.bytes);
        ours_[k] = g ? geos_.area(geos_.of_dimension(g.get(), 2).get()) : NAN;
    }
    Geos::G theirs = geos_.own(op.geos(h, a.g.get(), b.g.get()));
    if (!theirs) return; /* GEOS gave up */
    if (ours.error) {
        count(c, "refusal", true);
        out.push_back({"refusal", std::string(op.name) + " refused", sql, ours.bytes, geos_.wkt(theirs.get())});
        return;
    }
    count(c, "refusal", false);
    Geos::G mine = ours.null ? geos_.text("GEOMETRYCOLLECTION EMPTY") : geos_.grid_wkb(ours.bytes);
    const int dm = geos_.dimension(mine.get()), dg = geos_.dimension(theirs.get());
    const int d = std::max(dm, dg);
    std::string check;
    std::string detail;
    /* What is left of an area, or of two, is an area or nothing: a collapsed line there would
     * pass the area comparison below wherever GEOS's area is within the tolerance. */
    const int type = GEOSGeomTypeId_r(h, mine.get());
    if ((op.op & (kDifference | kSymDifference)) && c.a.areal() && c.b.areal() && !geos_.empty(mine.get()) &&
        type != GEOS_POLYGON && type != GEOS_MULTIPOLYGON) {
        check = "kind";
        const char* kinds[] = {"a point", "a line", "a ring", "a polygon", "points", "lines", "polygons", "a collection"};
        detail = std::string("an overlay of two areas answers ") + (type >= 0 && type < 8 ? kinds[type] : "?") +
                 ", GEOS's area " + fmt(geos_.area(theirs.get()) * s.cell * s.cell);
    } else if (d == 2) {
        const Geos::G m2 = geos_.of_dimension(mine.get(), 2), g2 = geos_.of_dimension(theirs.get(), 2);
        Geos::G x = geos_.own(GEOSSymDifference_r(h, m2.get(), g2.get()));
        const double tol = Tolerance::area(geos_.length(a.g.get()) + geos_.length(b.g.get()), a.vertices + b.vertices);
        if (!x || !Tolerance::areas_agree(geos_.area(m2.get()), geos_.area(g2.get()), geos_.area(x.get()), tol)) {
            const double c2 = s.cell * s.cell;
            check = "area";
            detail = "area " + fmt(geos_.area(m2.get()) * c2) + ", GEOS " + fmt(geos_.area(g2.get()) * c2) + ", apart by " +
                     fmt(x ? geos_.area(x.get()) * c2 : -1) + " > " + fmt(tol * c2);
        } else if (dm == 2 && !geos_.valid(m2.get())) {
            check = "invalid result";
            detail = geos_.reason(m2.get());
        }
    } else if (d >= 0) {
        check = lower_dimension(c, a, b, mine.get(), theirs.get(), d, detail);
    }
    count(c, op.name, !check.empty());
    if (check.empty()) return;
    out.push_back({op.name, check, sql, sql_.text_of(sql) + "  [" + detail + "]", geos_.wkt(theirs.get())});
}

/* Lines and points of an overlay beside GEOS's. Where the operands come within Tolerance::joined
 * of each other the grid decides (lines a fraction of a cell apart are one line once rounded), so the
 * results are compared outside that zone only: each side's pieces there must lie within the
 * distance tolerance of the other's result. */
inline std::string Runner::lower_dimension(const Case&, const Operand& a, const Operand& b, const GEOSGeometry* mine,
                                           const GEOSGeometry* theirs, int d, std::string& detail)
{
    const GEOSContextHandle_t h = geos_.h();
    const double tol = Tolerance::distance();
    {
        const Geos::G md = geos_.of_dimension(mine, d), gd = geos_.of_dimension(theirs, d);
        double far = 0;
        if (geos_.empty(md.get()) && geos_.empty(gd.get())) return "";
        if (!geos_.empty(md.get()) && !geos_.empty(gd.get()) && GEOSHausdorffDistance_r(h, md.get(), gd.get(), &far) && far <= tol)
            return "";
    }
    /* Where the operands come within a cell of each other, rounding may join them. */
    const double join = Tolerance::joined();
    /* Noded first: GEOS buffers a closed line that runs back over itself as a ring and leaves a
     * hole along it. */
    const auto zone_of = [&](const GEOSGeometry* g) {
        const Geos::G noded = geos_.own(GEOSUnaryUnion_r(h, g));
        return geos_.own(GEOSBuffer_r(h, noded ? noded.get() : g, join, 4));
    };
    const Geos::G za = zone_of(a.g.get()), zb = zone_of(b.g.get());
    const Geos::G zone = geos_.own(za && zb ? GEOSIntersection_r(h, za.get(), zb.get()) : nullptr);
    if (!zone) return "";
    const auto beyond = [&](const GEOSGeometry* x, const GEOSGeometry* other) {
        /* The part of x outside the zone that lies farther than the tolerance from `other`. */
        const Geos::G xd = geos_.of_dimension(x, d);
        const Geos::G outside = geos_.own(GEOSDifference_r(h, xd.get(), zone.get()));
        const Geos::G near = geos_.own(GEOSBuffer_r(h, other, tol * 1.05, 8));
        if (!outside || !near) return Geos::G(nullptr, Geos::Free{h});
        return geos_.own(GEOSDifference_r(h, outside.get(), near.get()));
    };
    const Geos::G extra = beyond(mine, theirs), missing = beyond(theirs, mine);
    const bool has_extra = extra && !geos_.empty(extra.get()), has_missing = missing && !geos_.empty(missing.get());
    if (!has_extra && !has_missing) return "";
    const char* what = d == 1 ? "lines" : "points";
    detail = has_extra ? std::string(what) + " GEOS lacks: " + geos_.wkt(extra.get(), 200)
                       : std::string(what) + " we lack: " + geos_.wkt(missing.get(), 200);
    return what;
}

inline void Runner::buffers(const Case& c, const Operand& a, unsigned ops, std::vector<Failure>& out)
{
    const double d = static_cast<double>(c.distance) * c.system->fine;
    if (ops & kBufferOut) buffer(c, a, d, out);
    if ((ops & kBufferIn) && c.a.areal()) buffer(c, a, -d, out);
}

inline void Runner::buffer(const Case& c, const Operand& a, double d, std::vector<Failure>& out)
{
    const System& s = *c.system;
    const GEOSContextHandle_t h = geos_.h();
    const std::string sql = "SELECT ST_AsText(ST_Buffer(" + literal(c, a.wkt) + ", " + fmt(d) + "));";
    const Answer ours = sql_.run("SELECT ST_AsBinary(ST_Buffer(?1, ?2))", {Sql::blob(a.blob), Sql::real(d)});
    /* In cells, and whole ones: the distance is rounded to the grid as the buffer rounds it. */
    const double dg = std::round(std::fabs(d) / s.cell) * (d < 0 ? -1 : 1);
    Geos::G theirs = geos_.own(GEOSBuffer_r(h, a.g.get(), dg, 24));
    if (!theirs) return;
    if (ours.error) {
        /* A distance under a cell rounds to nothing on the grid: an error may say so. */
        const bool refused = std::fabs(d) >= s.cell;
        count(c, "refusal", refused);
        if (!refused) return;
        out.push_back({"refusal", std::string(d > 0 ? "buffer" : "negative buffer") + " refused", sql, ours.bytes,
                       "area " + fmt(geos_.area(theirs.get()) * s.cell * s.cell)});
        return;
    }
    count(c, "refusal", false);
    Geos::G mine = ours.null ? geos_.text("POLYGON EMPTY") : geos_.grid_wkb(ours.bytes);
    Geos::G x = geos_.own(GEOSSymDifference_r(h, mine.get(), theirs.get()));
    const double tol = Tolerance::buffer(geos_.length(theirs.get()) + geos_.length(a.g.get()), a.vertices, dg);
    const auto agree = [&](const GEOSGeometry* want, const GEOSGeometry* apart) {
        return apart && Tolerance::areas_agree(geos_.area(mine.get()), geos_.area(want), geos_.area(apart), tol);
    };
    bool agreed = agree(theirs.get(), x.get());
    if (!agreed && dg != 0) {
        /* GEOS's buffer simplifies its input first and errs where that drops a shallow vertex
         * near a narrow place; the buffer by its definition settles it. */
        const Geos::G want = buffer_reference(a.g.get(), dg);
        if (want) {
            const Geos::G apart = geos_.own(GEOSSymDifference_r(h, mine.get(), want.get()));
            agreed = agree(want.get(), apart.get());
        }
    }
    std::string check, detail;
    if (!agreed) {
        const double c2 = s.cell * s.cell;
        check = d > 0 ? "area" : "area, negative distance";
        detail = "area " + fmt(geos_.area(mine.get()) * c2) + ", GEOS " + fmt(geos_.area(theirs.get()) * c2) + ", apart by " +
                 fmt(x ? geos_.area(x.get()) * c2 : -1) + " > " + fmt(tol * c2);
    } else if (!geos_.empty(mine.get()) && !geos_.valid(mine.get())) {
        check = "invalid result";
        detail = geos_.reason(mine.get());
    }
    count(c, "buffer", !check.empty());
    if (check.empty()) return;
    Failure f{"buffer", check, sql, sql_.text_of(sql) + "  [" + detail + "]", geos_.wkt(theirs.get())};
    f.narrowest = narrowest(a.g.get());
    out.push_back(f);
}

/* Our matrix, cell by cell (F, 0, 1 or 2; ? when no value answers), for the report. */
inline std::string Runner::our_matrix(const std::string& a, const std::string& b)
{
    std::string m;
    for (int i = 0; i < 9; ++i) {
        char found = '?';
        for (char v : std::string("F012")) {
            std::string pattern(9, '*');
            pattern[static_cast<size_t>(i)] = v;
            const Answer r = sql_.run("SELECT ST_Relate(?1, ?2, ?3)", {Sql::blob(a), Sql::blob(b), Sql::text(pattern)});
            if (!r.error && r.integer == 1) {
                found = v;
                break;
            }
        }
        m += found;
    }
    return m;
}

/* The rings and paths of a polygonal or linear geometry as point lists. */
inline std::vector<std::vector<std::pair<double, double>>> outlines(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    std::vector<std::vector<std::pair<double, double>>> out;
    const auto add = [&](const GEOSGeometry* line) {
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, line);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(h, seq, &n);
        out.emplace_back();
        for (unsigned i = 0; i < n; ++i) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(h, seq, i, &x, &y);
            out.back().emplace_back(x, y);
        }
    };
    for (int i = 0; i < GEOSGetNumGeometries_r(h, g); ++i) {
        const GEOSGeometry* c = GEOSGetGeometryN_r(h, g, i);
        if (GEOSGeomTypeId_r(h, c) == GEOS_POLYGON) {
            add(GEOSGetExteriorRing_r(h, c));
            for (int r = 0; r < GEOSGetNumInteriorRings_r(h, c); ++r) add(GEOSGetInteriorRingN_r(h, c, r));
        } else if (GEOSGeomTypeId_r(h, c) == GEOS_LINESTRING) {
            add(c);
        }
    }
    return out;
}

/* The buffer of g at d (cells) by its definition: the union of GEOS's round buffers of its points
 * and of each segment of its outlines on their own, which nothing simplifies, the area of g
 * added to it (d > 0) or the band taken from the area (d < 0). */
inline Geos::G Runner::buffer_reference(const GEOSGeometry* g, double d) const
{
    const GEOSContextHandle_t h = geos_.h();
    std::vector<GEOSGeometry*> pieces;
    const auto add = [&](GEOSGeometry* piece) {
        if (piece) pieces.push_back(GEOSBufferWithStyle_r(h, piece, std::fabs(d), 24, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5));
        GEOSGeom_destroy_r(h, piece);
        if (!pieces.empty() && !pieces.back()) pieces.pop_back();
    };
    for (int i = 0; i < GEOSGetNumGeometries_r(h, g); ++i) {
        const GEOSGeometry* c = GEOSGetGeometryN_r(h, g, i);
        if (GEOSGeomTypeId_r(h, c) == GEOS_POINT) add(GEOSGeom_clone_r(h, c));
    }
    for (const auto& run : outlines(h, g)) {
        if (run.size() == 1) {
            GEOSCoordSequence* p = GEOSCoordSeq_create_r(h, 1, 2);
            GEOSCoordSeq_setXY_r(h, p, 0, run[0].first, run[0].second);
            add(GEOSGeom_createPoint_r(h, p));
        }
        for (size_t k = 0; k + 1 < run.size(); ++k) {
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, 2, 2);
            GEOSCoordSeq_setXY_r(h, seq, 0, run[k].first, run[k].second);
            GEOSCoordSeq_setXY_r(h, seq, 1, run[k + 1].first, run[k + 1].second);
            add(GEOSGeom_createLineString_r(h, seq));
        }
    }
    if (pieces.empty()) return geos_.own(nullptr);
    const Geos::G all = geos_.own(GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, pieces.data(),
                                                              static_cast<unsigned>(pieces.size())));
    Geos::G band = geos_.own(all ? GEOSUnaryUnion_r(h, all.get()) : nullptr);
    const int type = GEOSGeomTypeId_r(h, g);
    if (!band || (type != GEOS_POLYGON && type != GEOS_MULTIPOLYGON)) return band;
    return geos_.own(d > 0 ? GEOSUnion_r(h, g, band.get()) : GEOSDifference_r(h, g, band.get()));
}

inline double segment_distance(std::pair<double, double> p, std::pair<double, double> a, std::pair<double, double> b);

/* The answers are the operands noded at each other's boundaries, each crossing rounded to the
 * nearest grid point and each side passing within a cell of a vertex of the other drawn
 * through that vertex; an operand's area changes by the triangles those moves cut from its
 * sides. For a crossing of side s of a with side t of b rounded to x, that is at most
 * dist(x, line s) |s| / 2 + dist(x, line t) |t| / 2; for a vertex v within a cell of a side s
 * (of the other operand or of another ring of its own), dist(v, line s) |s| / 2. The identities then hold within the sum, and half a
 * cell for each vertex for the slivers the engines merge away. A bound from the operands'
 * own crossings, far tighter than a cell along the boundaries where the operands cross at a
 * few places only. */
inline double identity_tolerance(GEOSContextHandle_t h, const GEOSGeometry* a, const GEOSGeometry* b)
{
    using Pt = std::pair<double, double>;
    const auto ra = outlines(h, a), rb = outlines(h, b);
    const auto length = [](Pt p, Pt q) { return std::hypot(q.first - p.first, q.second - p.second); };
    const auto off_line = [&](Pt p, Pt s0, Pt s1) {
        const double dx = s1.first - s0.first, dy = s1.second - s0.second, l = std::hypot(dx, dy);
        return l > 0 ? std::fabs((p.first - s0.first) * dy - (p.second - s0.second) * dx) / l : length(p, s0);
    };
    double tol = 0;
    int vertices = 0;
    for (const auto& r : ra) vertices += static_cast<int>(r.size());
    for (const auto& r : rb) vertices += static_cast<int>(r.size());
    for (const auto& r : ra)
        for (size_t i = 0; i + 1 < r.size(); ++i)
            for (const auto& q : rb)
                for (size_t j = 0; j + 1 < q.size(); ++j) {
                    const Pt p0 = r[i], p1 = r[i + 1], q0 = q[j], q1 = q[j + 1];
                    const double ex = p1.first - p0.first, ey = p1.second - p0.second, fx = q1.first - q0.first, fy = q1.second - q0.second;
                    const double den = ex * fy - ey * fx;
                    if (den == 0) continue; /* parallel: nothing rounded */
                    const double gx = q0.first - p0.first, gy = q0.second - p0.second;
                    const double u = (gx * fy - gy * fx) / den, v = (gx * ey - gy * ex) / den;
                    if (u < 0 || u > 1 || v < 0 || v > 1) continue;
                    /* At a tie (a coordinate half a cell from two grid points, as far as the
                     * double arithmetic here can tell) the engine, computing the crossing
                     * exactly, may round either way: the larger move counts. */
                    const auto nearest = [](double c) {
                        const double lo = std::floor(c), frac = c - lo;
                        const bool tie = std::fabs(frac - 0.5) <= 1e-9 * std::max(1.0, std::fabs(c));
                        return tie ? std::pair{lo, lo + 1} : std::pair{std::floor(c + 0.5), std::floor(c + 0.5)};
                    };
                    const auto cx = nearest(p0.first + u * ex), cy = nearest(p0.second + u * ey);
                    double worst = 0;
                    for (double xx : {cx.first, cx.second})
                        for (double yy : {cy.first, cy.second}) {
                            const Pt x = {xx, yy};
                            worst = std::max(worst, (off_line(x, p0, p1) * length(p0, p1) +
                                                     off_line(x, q0, q1) * length(q0, q1)) / 2);
                        }
                    tol += worst;
                }
    /* Vertices within a cell of a side, of the other operand or of another ring or part of
     * their own (a valid operand may pass a vertex of its own that close). */
    for (const auto* sides : {&ra, &rb})
        for (const auto& r : *sides)
            for (size_t i = 0; i + 1 < r.size(); ++i)
                for (const auto* points : {&ra, &rb})
                    for (const auto& q : *points)
                        for (const Pt& v : q) {
                            const double d = segment_distance(v, r[i], r[i + 1]);
                            if (d > 0 && d <= 1) tol += off_line(v, r[i], r[i + 1]) * length(r[i], r[i + 1]) / 2;
                        }
    return tol + 0.5 * vertices;
}

inline double segment_distance(std::pair<double, double> p, std::pair<double, double> a, std::pair<double, double> b)
{
    const double dx = b.first - a.first, dy = b.second - a.second, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.first - a.first) * dx + (p.second - a.second) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.first - a.first - t * dx, p.second - a.second - t * dy);
}

/* A vertex of a within a cell of b's outline without lying on it, or within a cell of one of
 * its segments that does not hold it while another does (the relations then put the vertex
 * on both: the second meeting is the grid's too). */
inline bool Runner::near_miss(const GEOSGeometry* a, const GEOSGeometry* b) const
{
    const GEOSContextHandle_t h = geos_.h();
    const Geos::G outline = geos_.own(geos_.dimension(b) == 2 ? GEOSBoundary_r(h, b) : GEOSGeom_clone_r(h, b));
    const Geos::G points = geos_.own(GEOSGeom_extractUniquePoints_r(h, a));
    if (!outline || !points) return false;
    const auto rings = outlines(h, b);
    for (int i = 0; i < GEOSGetNumGeometries_r(h, points.get()); ++i) {
        const GEOSGeometry* p = GEOSGetGeometryN_r(h, points.get(), i);
        double d = 0;
        if (GEOSDistance_r(h, p, outline.get(), &d) && d > 0 && d <= 1) return true;
        double x = 0, y = 0;
        GEOSGeomGetX_r(h, p, &x);
        GEOSGeomGetY_r(h, p, &y);
        for (const auto& r : rings)
            for (size_t k = 0; k + 1 < r.size(); ++k) {
                const double e = segment_distance({x, y}, r[k], r[k + 1]);
                if (e > 0 && e <= 1) return true;
            }
    }
    return false;
}

inline double Runner::narrowest(const GEOSGeometry* g) const
{
    const auto rings = outlines(geos_.h(), g);
    double least = 1e300;
    for (const auto& r : rings)
        for (const auto& p : r)
            for (const auto& q : rings)
                for (size_t k = 0; k + 1 < q.size(); ++k) {
                    if (p == q[k] || p == q[k + 1]) continue;
                    const double d = segment_distance(p, q[k], q[k + 1]);
                    if (d > 0) least = std::min(least, d);
                }
    return least;
}

/* Whether GEOS's matrix agrees with GEOS's overlay on where the operands and their boundaries
 * meet: its relation errs at times where its overlay does not (a line crossing itself on the
 * other's outline; a multilinestring whose parts cross off the grid), and such a case says
 * nothing of ours. */
inline bool Runner::matrix_holds(const GEOSGeometry* a, const GEOSGeometry* b, const std::string& m) const
{
    const GEOSContextHandle_t h = geos_.h();
    const auto cell = [&](int i) { return m[static_cast<size_t>(i)] == 'F' ? -1 : m[static_cast<size_t>(i)] - '0'; };
    const auto meet = [&](const GEOSGeometry* x, const GEOSGeometry* y) {
        const Geos::G i = geos_.own(GEOSIntersection_r(h, x, y));
        return i ? geos_.dimension(i.get()) : -2;
    };
    const Geos::G ba = geos_.own(GEOSBoundary_r(h, a)), bb = geos_.own(GEOSBoundary_r(h, b));
    if (!ba || !bb) return false;
    return meet(a, b) == std::max({cell(0), cell(1), cell(3), cell(4)}) && meet(ba.get(), b) == std::max(cell(3), cell(4)) &&
           meet(a, bb.get()) == std::max(cell(1), cell(4));
}

struct Predicate {
    const char* name;
    char (*geos)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);
};
inline const Predicate kPredicates[] = {
    {"ST_Intersects", GEOSIntersects_r}, {"ST_Touches", GEOSTouches_r}, {"ST_Overlaps", GEOSOverlaps_r},
    {"ST_Crosses", GEOSCrosses_r},       {"ST_Contains", GEOSContains_r}, {"ST_Within", GEOSWithin_r},
    {"ST_Equals", GEOSEquals_r},         {"ST_Disjoint", GEOSDisjoint_r},
};

inline void Runner::relate(const Case& c, const Operand& a, const Operand& b, std::vector<Failure>& out)
{
    const GEOSContextHandle_t h = geos_.h();
    char* m = GEOSRelate_r(h, a.g.get(), b.g.get());
    if (!m) return;
    const std::string matrix = m;
    GEOSFree_r(h, m);
    if (!matrix_holds(a.g.get(), b.g.get(), matrix)) return; /* GEOS's relation disagrees with its own overlay */
    const char* sql_text =
        "SELECT ST_Relate(?1, ?2, ?3), ST_Intersects(?1, ?2), ST_Touches(?1, ?2), ST_Overlaps(?1, ?2), ST_Crosses(?1, ?2),"
        " ST_Contains(?1, ?2), ST_Within(?1, ?2), ST_Equals(?1, ?2), ST_Disjoint(?1, ?2)";
    const Answer ours = sql_.run(sql_text, {Sql::blob(a.blob), Sql::blob(b.blob), Sql::text(matrix)});
    const std::string pair = literal(c, a.wkt) + ", " + literal(c, b.wkt);
    if (ours.error) {
        count(c, "refusal", true);
        out.push_back({"refusal", "relate refused", "SELECT ST_Relate(" + pair + ", '" + matrix + "');", ours.bytes, matrix});
        return;
    }
    count(c, "refusal", false);
    Failure f;
    if (ours.row.size() == 9 && ours.row[0] != 1) {
        f = {"relate", "matrix", "SELECT ST_Relate(" + pair + ", '" + matrix + "');", "0, matrix " + our_matrix(a.blob, b.blob), matrix};
    } else {
        for (size_t k = 0; k < std::size(kPredicates) && f.check.empty(); ++k) {
            const int want = kPredicates[k].geos(h, a.g.get(), b.g.get());
            if (ours.row.size() == 9 && ours.row[k + 1] != want)
                f = {"relate", kPredicates[k].name, "SELECT " + std::string(kPredicates[k].name) + "(" + pair + ");",
                     std::to_string(ours.row[k + 1]), std::to_string(want) + " (matrix " + matrix + ")"};
        }
    }
    count(c, "relate", !f.check.empty());
    if (f.check.empty()) return;
    f.near_miss = near_miss(a.g.get(), b.g.get()) || near_miss(b.g.get(), a.g.get()) || thin(a.g.get()) || thin(b.g.get());
    out.push_back(f);
}

inline std::vector<Failure> Runner::run(const Case& c, unsigned ops)
{
    std::vector<Failure> out;
    geos_.frame(*c.system);
    Operand a, b;
    const bool stored_a = store(c, c.a, 0, a, out);
    const bool stored_b = store(c, c.b, 1, b, out);
    if (stored_a && a.usable && (ops & (kBufferOut | kBufferIn))) buffers(c, a, ops, out);
    if (!stored_a || !stored_b || !a.usable || !b.usable) return out;
    overlays(c, a, b, ops, out);
    if (ops & kRelate) relate(c, a, b, out);
    return out;
}

/* ---- minimizing ---- */

/* The stored form in fine units; false for what the generator cannot hold (a collection). */
inline bool Runner::stored_form(const Case& c, const Geom& g, Geom& out)
{
    const System& s = *c.system;
    const Answer stored = sql_.run("SELECT ST_AsBinary(ST_GeomFromText(?1, ?2))", {Sql::text(wkt(s, g)), Sql::integer(s.srid)});
    if (stored.error || stored.null) return false;
    const Geos::G geom = geos_.wkb(stored.bytes);
    if (!geom) return false;
    const GEOSContextHandle_t h = geos_.h();
    const auto path_of = [&](const GEOSGeometry* line) {
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, line);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(h, seq, &n);
        Path p;
        for (unsigned i = 0; i < n; ++i) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(h, seq, i, &x, &y);
            p.push_back({llround((x - s.ox) / s.fine), llround((y - s.oy) / s.fine)});
        }
        return p;
    };
    const int type = GEOSGeomTypeId_r(h, geom.get());
    out = Geom{};
    if (type == GEOS_POLYGON || type == GEOS_MULTIPOLYGON) {
        out.kind = type == GEOS_POLYGON ? Kind::Polygon : Kind::MultiPolygon;
        for (int i = 0; i < GEOSGetNumGeometries_r(h, geom.get()); ++i) {
            const GEOSGeometry* poly = GEOSGetGeometryN_r(h, geom.get(), i);
            std::vector<Path> rings = {path_of(GEOSGetExteriorRing_r(h, poly))};
            for (int r = 0; r < GEOSGetNumInteriorRings_r(h, poly); ++r) rings.push_back(path_of(GEOSGetInteriorRingN_r(h, poly, r)));
            out.parts.push_back(rings);
        }
        return !out.parts.empty();
    }
    if (type == GEOS_LINESTRING || type == GEOS_MULTILINESTRING) {
        out.kind = type == GEOS_LINESTRING ? Kind::Line : Kind::MultiLine;
        for (int i = 0; i < GEOSGetNumGeometries_r(h, geom.get()); ++i) out.parts.push_back({path_of(GEOSGetGeometryN_r(h, geom.get(), i))});
        return !out.parts.empty();
    }
    return false;
}

/* Smaller forms of one operand: each part dropped, each hole dropped, each vertex dropped
 * (rings keep four points and their closure, paths two). */
inline std::vector<Geom> smaller(const Geom& g)
{
    std::vector<Geom> out;
    if (g.parts.size() > 1)
        for (size_t i = 0; i < g.parts.size(); ++i) {
            Geom m = g;
            m.parts.erase(m.parts.begin() + static_cast<long>(i));
            if (m.parts.size() == 1) m.kind = g.areal() ? Kind::Polygon : Kind::Line;
            out.push_back(m);
        }
    for (size_t i = 0; i < g.parts.size(); ++i)
        for (size_t r = 1; r < g.parts[i].size(); ++r) {
            Geom m = g;
            m.parts[i].erase(m.parts[i].begin() + static_cast<long>(r));
            out.push_back(m);
        }
    for (size_t i = 0; i < g.parts.size(); ++i)
        for (size_t r = 0; r < g.parts[i].size(); ++r) {
            const Path& p = g.parts[i][r];
            const size_t keep = g.areal() ? 4 : 2;
            if (p.size() <= keep) continue;
            const size_t last = g.areal() ? p.size() - 1 : p.size();
            for (size_t v = 0; v < last; ++v) {
                Geom m = g;
                Path& q = m.parts[i][r];
                q.erase(q.begin() + static_cast<long>(v));
                if (g.areal()) q.back() = q.front();
                out.push_back(m);
            }
        }
    return out;
}

/* The operation that shows a failure, to rerun only it. */
inline unsigned ops_of(const Failure& f)
{
    for (const OverlayOp& op : kOverlays)
        if (f.category == op.name || f.check == std::string(op.name) + " refused" || (f.category == "identity" && f.check == op.name))
            return op.op;
    if (f.category == "buffer" || f.check == "buffer refused") return f.check.find("negative") != std::string::npos ? kBufferIn : kBufferOut;
    if (f.check == "negative buffer refused") return kBufferIn;
    if (f.category == "relate" || f.check == "relate refused") return kRelate;
    return 0; /* the operands' own checks run always */
}

/* Shrinks a failing case while a failure of the same kind persists: first each operand is
 * replaced by its stored form (coordinates on the grid), then parts, holes and vertices are
 * dropped until no single drop keeps the failure. `fails` decides; the default runs the case. */
using Persists = std::function<bool(const Case&)>;

inline Case minimize(const Case& start, const Persists& fails, int budget = 400)
{
    Case best = start;
    bool progress = true;
    while (progress && budget > 0) {
        progress = false;
        for (int which = 0; which < 2 && !progress && budget > 0; ++which) {
            const Geom& g = which ? best.b : best.a;
            for (const Geom& m : smaller(g)) {
                if (--budget <= 0) break;
                Case t = best;
                (which ? t.b : t.a) = m;
                if (fails(t)) {
                    best = t;
                    progress = true;
                    break;
                }
            }
        }
    }
    return best;
}

inline Persists failure_persists(Runner& r, const Failure& f)
{
    return [&r, f](const Case& t) {
        for (const Failure& g : r.run(t, ops_of(f)))
            if (g.same_kind(f)) return true;
        return false;
    };
}

/* Minimizes a failure of a case: the stored forms first, then drops. Answers the failure as
 * the smallest case shows it. */
inline Failure minimized(Runner& r, const Case& c, const Failure& f, Case* smallest = nullptr)
{
    const bool counting = r.counting;
    r.counting = false;
    struct Restore {
        Runner& r;
        bool was;
        ~Restore() { r.counting = was; }
    } restore{r, counting};
    const Persists fails = failure_persists(r, f);
    Case t = c;
    for (int which = 0; which < 2; ++which) {
        Case u = t;
        if (r.stored_form(c, which ? t.b : t.a, which ? u.b : u.a) && fails(u)) t = u;
    }
    t = minimize(t, fails);
    if (smallest) *smallest = t;
    for (const Failure& g : r.run(t, ops_of(f)))
        if (g.same_kind(f)) return g;
    return f;
}

} // namespace gdiff
