/* The two sides of the differential comparison with GEOS: a GEOS context that reads geometries
 * in grid units of a case's system and measures them, and a connection with the extension and
 * the user grids that runs statements with bound values. */
#pragma once

#include <geos_c.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geos_differential_cases.h"

namespace gdiff {

/* ---- GEOS ---- */

class Geos {
public:
    Geos() : h_(GEOS_init_r())
    {
        GEOSContext_setNoticeHandler_r(h_, nullptr);
        GEOSContext_setErrorHandler_r(h_, nullptr);
        reader_ = GEOSWKBReader_create_r(h_);
        wkt_reader_ = GEOSWKTReader_create_r(h_);
    }
    ~Geos()
    {
        GEOSWKBReader_destroy_r(h_, reader_);
        GEOSWKTReader_destroy_r(h_, wkt_reader_);
        GEOS_finish_r(h_);
    }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;
    GEOSContextHandle_t h() const { return h_; }

    struct Free {
        GEOSContextHandle_t h;
        void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(h, g); }
    };
    using G = std::unique_ptr<GEOSGeometry, Free>;
    G own(GEOSGeometry* g) const { return G(g, Free{h_}); }
    G wkb(const std::string& bytes) const
    {
        return own(GEOSWKBReader_read_r(h_, reader_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    }
    G text(const std::string& t) const { return own(GEOSWKTReader_read_r(h_, wkt_reader_, t.c_str())); }

    /* GEOS works in grid units of the case's system, counted from where the shapes are drawn:
     * stored coordinates are then integers, exact in doubles, and GEOS computes on the same
     * points as we do (a decimal such as 0.018 is no double, and a point on a segment on our
     * grid may lie beside it in doubles). Areas and lengths are in cells; the texts shown are
     * in plane units. */
    void frame(const System& s) { frame_ = &s; }
    G grid(const GEOSGeometry* g, bool round = true) const
    {
        if (!g) return own(nullptr);
        Frame f{frame_, round};
        return own(GEOSGeom_transformXY_r(h_, g, to_grid, &f));
    }
    G grid_wkb(const std::string& bytes) const
    {
        const G plane = wkb(bytes);
        return grid(plane.get());
    }
    G grid_text(const std::string& t, bool round) const
    {
        const G plane = text(t);
        return grid(plane.get(), round);
    }
    std::string wkt(const GEOSGeometry* g, size_t limit = 400) const
    {
        if (!g) return "(GEOS failed)";
        Frame f{frame_, false};
        const G plane = own(GEOSGeom_transformXY_r(h_, g, to_plane, &f));
        if (!plane) return "(GEOS failed)";
        g = plane.get();
        GEOSWKTWriter* w = GEOSWKTWriter_create_r(h_);
        GEOSWKTWriter_setTrim_r(h_, w, 1);
        char* t = GEOSWKTWriter_write_r(h_, w, g);
        std::string s = t ? t : "";
        GEOSFree_r(h_, t);
        GEOSWKTWriter_destroy_r(h_, w);
        if (s.size() > limit) s = s.substr(0, limit) + " ...";
        return s;
    }
    double area(const GEOSGeometry* g) const
    {
        double a = 0;
        if (g) GEOSArea_r(h_, g, &a);
        return a;
    }
    double length(const GEOSGeometry* g) const
    {
        double l = 0;
        if (g) GEOSLength_r(h_, g, &l);
        return l;
    }
    bool empty(const GEOSGeometry* g) const { return !g || GEOSisEmpty_r(h_, g) == 1; }
    bool valid(const GEOSGeometry* g) const { return g && GEOSisValid_r(h_, g) == 1; }
    std::string reason(const GEOSGeometry* g) const
    {
        char* r = GEOSisValidReason_r(h_, g);
        std::string s = r ? r : "";
        GEOSFree_r(h_, r);
        return s;
    }
    /* Highest dimension of the non-empty components, -1 when none. */
    int dimension(const GEOSGeometry* g) const
    {
        int d = -1;
        if (!g) return d;
        for (int i = 0; i < GEOSGetNumGeometries_r(h_, g); ++i) d = std::max(d, component_dimension(GEOSGetGeometryN_r(h_, g, i)));
        return d;
    }
    /* The union of the components of dimension d (an empty collection when none). */
    G of_dimension(const GEOSGeometry* g, int d) const
    {
        std::vector<GEOSGeometry*> parts;
        for (int i = 0; g && i < GEOSGetNumGeometries_r(h_, g); ++i) {
            const GEOSGeometry* c = GEOSGetGeometryN_r(h_, g, i);
            if (component_dimension(c) != d) continue;
            /* A line of no length (GEOS's overlay makes some where lines cross) is its point. */
            const bool point_line = d == 0 && GEOSGeom_getDimensions_r(h_, c) == 1;
            parts.push_back(point_line ? GEOSGeomGetStartPoint_r(h_, c) : GEOSGeom_clone_r(h_, c));
        }
        GEOSGeometry* all = GEOSGeom_createCollection_r(h_, GEOS_GEOMETRYCOLLECTION, parts.data(), static_cast<unsigned>(parts.size()));
        if (parts.empty()) return own(all);
        GEOSGeometry* u = GEOSUnaryUnion_r(h_, all);
        GEOSGeom_destroy_r(h_, all);
        return own(u);
    }

private:
    /* Dimension of a component: -1 when empty, a line of no length a point. */
    int component_dimension(const GEOSGeometry* c) const
    {
        if (GEOSisEmpty_r(h_, c)) return -1;
        const int d = GEOSGeom_getDimensions_r(h_, c);
        return d == 1 && length(c) < 1e-9 ? 0 : d; /* in cells */
    }

    struct Frame {
        const System* s;
        bool round;
    };
    static int to_grid(double* x, double* y, void* data)
    {
        const Frame& f = *static_cast<const Frame*>(data);
        *x = (*x - f.s->ox) / f.s->cell;
        *y = (*y - f.s->oy) / f.s->cell;
        /* Ties round up, as the system's grid does (std::round would take them away from zero). */
        if (f.round) *x = std::floor(*x + 0.5), *y = std::floor(*y + 0.5);
        return 1;
    }
    static int to_plane(double* x, double* y, void* data)
    {
        const Frame& f = *static_cast<const Frame*>(data);
        *x = f.s->ox + *x * f.s->cell;
        *y = f.s->oy + *y * f.s->cell;
        return 1;
    }

    GEOSContextHandle_t h_;
    const System* frame_ = &kSystems[0];
    GEOSWKBReader* reader_;
    GEOSWKTReader* wkt_reader_;
};

/* ---- SQL ---- */

/* A value of a statement's first column, or its error. */
struct Answer {
    bool error = false, null = false;
    std::string bytes; /* blob or text */
    int64_t integer = 0;
    std::vector<int64_t> row; /* integers of every column */
};

class Sql {
public:
    explicit Sql(const char* library)
    {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) return;
        sqlite3_enable_load_extension(db_, 1);
        char* err = nullptr;
        if (sqlite3_load_extension(db_, library, "sqlite3_quillet_init", &err) != SQLITE_OK) {
            error_ = err ? err : "cannot load the extension";
            sqlite3_free(err);
            return;
        }
        ready_ = exec("SELECT CreateOGCTables()");
        for (const char* row : kGridRows) ready_ = ready_ && exec(row);
    }
    ~Sql()
    {
        for (auto& kv : statements_) sqlite3_finalize(kv.second);
        sqlite3_close(db_);
    }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;
    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }

    bool exec(const char* sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
        error_ = std::string(sql) + ": " + (err ? err : "");
        sqlite3_free(err);
        return false;
    }

    /* Runs a statement with values bound in order: blobs (std::string), doubles, integers or
     * texts, given as Bind entries. */
    struct Bind {
        enum { Blob, Text, Real, Int } type;
        std::string s;
        double d = 0;
        int64_t i = 0;
    };
    static Bind blob(const std::string& b) { return {Bind::Blob, b}; }
    static Bind text(const std::string& t) { return {Bind::Text, t}; }
    static Bind real(double d) { return {Bind::Real, {}, d}; }
    static Bind integer(int64_t i) { return {Bind::Int, {}, 0, i}; }

    Answer run(const char* sql, const std::vector<Bind>& binds)
    {
        Answer a;
        sqlite3_stmt* st = statement(sql);
        if (!st) {
            a.error = true;
            a.bytes = sqlite3_errmsg(db_);
            return a;
        }
        for (size_t k = 0; k < binds.size(); ++k) bind(st, static_cast<int>(k) + 1, binds[k]);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const int type = sqlite3_column_type(st, 0);
            a.null = type == SQLITE_NULL;
            if (type == SQLITE_BLOB || type == SQLITE_TEXT) {
                const void* p = type == SQLITE_BLOB ? sqlite3_column_blob(st, 0) : sqlite3_column_text(st, 0);
                a.bytes.assign(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st, 0)));
            }
            a.integer = sqlite3_column_int64(st, 0);
            for (int c = 0; c < sqlite3_column_count(st); ++c) a.row.push_back(sqlite3_column_type(st, c) == SQLITE_NULL ? -1 : sqlite3_column_int64(st, c));
        } else if (rc != SQLITE_DONE) {
            a.error = true;
            a.bytes = sqlite3_errmsg(db_);
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return a;
    }

    /* The rows of a statement as text, "a|b" a row, or "ERROR: ..." (for reports). */
    std::string text_of(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return std::string("ERROR: ") + sqlite3_errmsg(db_);
        std::string out;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (!out.empty()) out += "\n";
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                out += (c ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
            }
        }
        if (rc != SQLITE_DONE) out = std::string("ERROR: ") + sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3_stmt* statement(const char* sql)
    {
        auto it = statements_.find(sql);
        if (it != statements_.end()) return it->second;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return nullptr;
        statements_[sql] = st;
        return st;
    }
    static void bind(sqlite3_stmt* st, int k, const Bind& b)
    {
        switch (b.type) {
        case Bind::Blob: sqlite3_bind_blob(st, k, b.s.data(), static_cast<int>(b.s.size()), SQLITE_TRANSIENT); break;
        case Bind::Text: sqlite3_bind_text(st, k, b.s.c_str(), -1, SQLITE_TRANSIENT); break;
        case Bind::Real: sqlite3_bind_double(st, k, b.d); break;
        case Bind::Int: sqlite3_bind_int64(st, k, b.i); break;
        }
    }

    sqlite3* db_ = nullptr;
    bool ready_ = false;
    std::string error_;
    std::map<std::string, sqlite3_stmt*> statements_;
};

} // namespace gdiff
