// Geometry aggregates: AggrEnvp folds a column of geometries into their joint envelope with Z
// and M ranges (eight doubles). Two-dimensional geometries answer from the blob's envelope
// alone; geometries with Z or M and collections are decoded for their ranges.
// ST_Aggr_Union unites the rows of the highest dimension seen as a balanced tree over the rows
// ordered by location (batches of rows along a Hilbert curve through their envelopes' centres),
// so that each union joins neighbours whatever the order of the rows; ST_Aggr_ConvexHull answers
// the convex hull of the points of every row, whatever its dimension, so that the hull holds
// every row; ST_Aggr_Intersection folds the
// rows into one running geometry, keeping the common part of the highest dimension, and an
// empty intersection stays empty with the type it had.
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <utility>
#include <vector>
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_convex_hull.h"
#include "shape/operations/sg_overlay_ops.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_measures.h"
#include "sqlite/geometry_types.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/interrupts.h"
#include "sqlite/native_blob.h"
#include "sqlite/spatial_relations.h"

namespace geometry_aggregates {

// The aggregate context of AggrEnvp; the first eight doubles are the result, in this order.
struct EnvelopeAggregate {
    double minx, miny, maxx, maxy;
    double minz, minm, maxz, maxm;
    SgCoordRef* coordref;  // of the first geometry seen, from the SRID cache (not owned)
    int32_t started;
};

constexpr int kResultBytes = 8 * sizeof(double);

void S_start(EnvelopeAggregate* a)
{
    a->minx = a->miny = a->minz = a->minm = SG_EMPTY_ENVELOPE_MIN;
    a->maxx = a->maxy = a->maxz = a->maxm = SG_EMPTY_ENVELOPE_MAX;
    a->coordref = nullptr;
    a->started = 1;
}

void S_widen(double* low, double* high, double lo, double hi)
{
    if (lo < *low) *low = lo;
    if (hi > *high) *high = hi;
}

// The ShapeSqlType of the argument's header; false after reporting a bad blob.
bool S_header_type(sqlite3_context* context, const unsigned char* blob, int64_t length, int* type)
{
    const bool gpkg =
        S_blob_is_geopackage(blob, length, static_cast<GlobalFuncInfo*>(sqlite3_user_data(context))->is_geopackage);
    bool bad = gpkg ? length < GEOPACKAGE_BLOB_MIN : length < NATIVE_BLOB_MIN;
    if (!bad && gpkg) {
        GeoPackageBlobHeader h;
        bad = db_geopackage_blob_get_geometry_header(blob, length, &h) != 0;
        if (!bad) *type = S_WkbTypeToShapeSqlType(h.wkb_type);
    } else if (!bad) {
        GeometryBlobHeader h;
        bad = db_blob_get_compressed_feature_header(blob, length, &h) != 0;
        if (!bad) *type = h.sql_type;
    }
    if (bad) db_report_message(context, "Invalid geometry blob %s", "AggrEnvp1");
    return !bad;
}

// Geometries with Z or M, and collections: decoded for their extent and ranges.
// A GeoPackage collection of mixed kinds, which reads by its members: their extent and ranges.
// False for any other value.
bool S_widen_by_members(sqlite3_context* context, sqlite3_value** argv, EnvelopeAggregate* a)
{
    int64_t length = 0;
    const unsigned char* blob = S_ValueBlob(argv[0], &length);
    int read = 0, dimensions = 0;
    if (!blob || db_geopackage_blob_read_kind(blob, length, &read, &dimensions) != 0 || read % 1000 != 7 ||
        read > 3007 || dimensions == 0)
        return false;
    EnvRelateInfo extent;  // the SRID checked against the aggregate's, and its coordinate reference
    if (!S_GeometryArg2EnvExtent(context, argv, 0, a->coordref, "AggrEnvp", 0, &extent)) return true;
    SgEnvelope e;
    double z[2], m[2];
    if (const int st = db_geopackage_blob_member_ranges(blob, length, extent.coordref, &e, z, m)) {
        if (st == -2018 || st == -999) sqlite3_result_error_nomem(context);
        else db_report_kiv_error(context, "AggrEnvp", st, 3);
        return true;
    }
    S_widen(&a->minx, &a->maxx, e.minx, e.maxx);
    S_widen(&a->miny, &a->maxy, e.miny, e.maxy);
    if (z[0] <= z[1]) S_widen(&a->minz, &a->maxz, z[0], z[1]);
    if (m[0] <= m[1]) S_widen(&a->minm, &a->maxm, m[0], m[1]);
    if (!a->coordref) a->coordref = extent.coordref;
    return true;
}

void S_widen_decoded(sqlite3_context* context, sqlite3_value** argv, EnvelopeAggregate* a, int type)
{
    if (S_widen_by_members(context, argv, a)) return;
    comp_feature f;
    int decoded_type = 0;
    if (!S_GeometryArg2FeatureEx(context, argv, 0, -1, -1, a->coordref, "AggrEnvp", &f, &decoded_type)) return;
    SgShape* s = &f.feature_shape;
    SgStatus st = SG_SUCCESS;
    if (s->entity != SG_ENTITY_NIL) {
        SgEnvelope e;
        st = SgShapeGetExtent(s, 0, &e);
        if (st == SG_SUCCESS) {
            S_widen(&a->minx, &a->maxx, e.minx, e.maxx);
            S_widen(&a->miny, &a->maxy, e.miny, e.maxy);
        }
        double low = 0, high = 0;
        // The kind read (a collection reads as its multi kind), whose Z and M are in place.
        if (S_kind_is_typed(decoded_type)) type = decoded_type;
        if (st == SG_SUCCESS && S_kind_has_z(type) && s->zvalues &&
            (st = SgShapeGetZRange(s, 0, &low, &high)) == SG_SUCCESS)
            S_widen(&a->minz, &a->maxz, low, high);
        if (st == SG_SUCCESS && S_kind_has_m(type) && s->mvalues &&
            (st = SgShapeGetMRange(s, 0, &low, &high)) == SG_SUCCESS)
            S_widen(&a->minm, &a->maxm, low, high);
    }
    if (st == SG_SUCCESS && !a->coordref) a->coordref = s->coordref;
    S_FeatureFree(&f);
    if (st != SG_SUCCESS) db_report_shape_error(context, "AggrEnvp", st, 3);
}

void S_envelope_step(sqlite3_context* context, sqlite3_value** argv)
{
    sqlite3_value* arg = argv[0];
    if (sqlite3_value_type(arg) == SQLITE_NULL) return;
    auto* a = static_cast<EnvelopeAggregate*>(sqlite3_aggregate_context(context, sizeof(EnvelopeAggregate)));
    if (!a) return sqlite3_result_error_nomem(context);
    if (!a->started) S_start(a);
    if (sqlite3_value_type(arg) != SQLITE_BLOB)
        return db_report_message(context, "Invalid argument %d type, %s", 1, "AggrEnvp1");
    int64_t length = 0;
    const unsigned char* blob = S_ValueBlob(arg, &length);
    if (!blob) return sqlite3_result_error_nomem(context);
    int type = 0;
    if (!S_header_type(context, blob, length, &type)) return;
    if (type == 0) return;
    if (!S_kind_has_z(type) && !S_kind_has_m(type) && type <= GEO_KIND_MULTIPOLYGON) {
        EnvRelateInfo extent;
        if (!S_GeometryArg2EnvExtent(context, argv, 0, a->coordref, "AggrEnvp2", 0, &extent)) return;
        const SgEnvelope& e = extent.envelope;
        S_widen(&a->minx, &a->maxx, e.minx, e.maxx);
        S_widen(&a->miny, &a->maxy, e.miny, e.maxy);
        if (!a->coordref) a->coordref = extent.coordref;
        return;
    }
    S_widen_decoded(context, argv, a, type);
}

void S_envelope_final(sqlite3_context* context)
{
    auto* a = static_cast<EnvelopeAggregate*>(sqlite3_aggregate_context(context, sizeof(EnvelopeAggregate)));
    if (!a) return sqlite3_result_error_nomem(context);
    if (!a->started) S_start(a);
    sqlite3_result_blob(context, a, kResultBytes, SQLITE_TRANSIENT);
}

// Kind codes of the overlay aggregates (the convex hull steps as the union).
constexpr int kConvexHull = 3;
constexpr int kIntersection = 6;
constexpr int kUnion = 8;

// The union's rows and partial results. Rows gather in a batch until their points pass
// kBatchPoints; the batch is then ordered along a Hilbert curve through the centres of the rows'
// envelopes (S_order_by_location) and united as a balanced tree of neighbours along the curve,
// so that unions join rows that meet and the boundaries they share dissolve early, whatever the
// order the rows came in.
// The batches' unions are the digits of a binary counter: partial[k] is null or the union of 2^k
// consecutive batches, all of them earlier than those of the lower levels; a new batch union
// carries upward, united with each full level it meets. The work grows with n log n, and the
// memory with one batch and one partial per level however many rows the group has.
struct UnionLevels {
    static constexpr int kLevels = 64;
    SgShape* partial[kLevels] = {};  // owned records
    std::vector<SgShape*> batch;     // owned records, in the order they came
    int64_t batch_points = 0;        // points of the batch's rows
    int64_t rows = 0;                // rows kept at the dimension below
    int dimension = -1;              // of the rows kept; -1 before the first
};

// Points a batch gathers before it is united: about 128 MB of coordinates, so that a layer of
// some 700,000 small polygons is ordered as one batch. Batches of rows in no spatial order each
// cover the whole layer, and their unions meet everywhere.
constexpr int64_t kBatchPoints = int64_t{1} << 23;

// The aggregate context of the overlay aggregates. The union keeps the rows of the highest
// dimension seen, united as a balanced tree (UnionLevels) while the rows arrive; the final
// unites what the levels hold.
struct OverlayAggregate {
    SgShape* running;   // C heap record on a borrowed coordinate reference; null once let go
    int32_t last_type;  // ShapeSqlType the running geometry had when it became empty; 0 none
    int32_t started;
    UnionLevels* pending;                   // union: the partial unions (owned), or null
    std::vector<SgSimpleIntPoint>* points;  // convex hull: the points of the rows, or null
};

// A zeroed, empty shape record on a borrowed coordinate reference; null when out of memory
// (*status -2018) or when it cannot be readied (*status).
SgShape* S_new_shape(SgCoordRef* coordref, SgStatus* status)
{
    auto* shape = static_cast<SgShape*>(calloc(1, sizeof(SgShape)));
    *status = shape ? S_ShapeInit(coordref, shape) : SG_OUT_OF_MEMORY;
    if (*status != SG_SUCCESS) {
        S_ShapeFree(shape);
        return nullptr;
    }
    return shape;
}

// Copies SRC over the running geometry. The copy writes the source's coordinate reference
// into the target's when they differ, so the target borrows the source's for the copy and
// keeps its own (the cached record, never written) afterwards.
SgStatus S_copy_into(SgShape* running, const SgShape* src)
{
    SgCoordRef* kept = running->coordref;
    running->coordref = src->coordref;
    const SgStatus st = SgShapeDuplicate(src, running);
    running->coordref = kept;
    return st;
}

int S_type_of(const SgShape* s) { return S_EntityTypeToShapeSqlType(s->entity, s->zvalues != nullptr, s->mvalues != nullptr); }

// Empties the running geometry, recording its type first unless it is empty already.
SgStatus S_make_empty(OverlayAggregate* a)
{
    if (a->running->entity == SG_ENTITY_NIL) return SG_SUCCESS;
    a->last_type = S_type_of(a->running);
    return SgShapeMakeNil(a->running);
}

// Frees the partials of every level and the batch's rows, and empties the levels.
void S_clear_levels(UnionLevels* levels)
{
    for (SgShape*& shape : levels->partial) {
        S_ShapeFree(shape);
        shape = nullptr;
    }
    for (SgShape* shape : levels->batch) S_ShapeFree(shape);
    levels->batch.clear();
    levels->batch_points = 0;
    levels->rows = 0;
}

void S_free_pending(OverlayAggregate* a)
{
    delete a->points;
    a->points = nullptr;
    if (!a->pending) return;
    S_clear_levels(a->pending);
    delete a->pending;
    a->pending = nullptr;
}

// A point, or a multipoint of the distinct points given, on the coordinate reference.
SgShape* S_points_shape(SgCoordRef* coordref, std::vector<SgSimpleIntPoint>& points, SgStatus* status)
{
    const auto before = [](const SgSimpleIntPoint& p, const SgSimpleIntPoint& q) {
        return p.x != q.x ? p.x < q.x : p.y < q.y;
    };
    const auto same = [](const SgSimpleIntPoint& p, const SgSimpleIntPoint& q) { return p.x == q.x && p.y == q.y; };
    std::sort(points.begin(), points.end(), before);
    points.erase(std::unique(points.begin(), points.end(), same), points.end());
    SgShape* shape = S_new_shape(coordref, status);
    if (!shape || points.empty()) return shape;
    const auto n = static_cast<int32_t>(points.size());
    if ((*status = SgsShapeAllocate(shape, n, 0, 0)) != SG_SUCCESS) {
        S_ShapeFree(shape);
        return nullptr;
    }
    std::copy(points.begin(), points.end(), shape->points);
    shape->numpts = n;
    shape->entity = n == 1 ? SG_ENTITY_POINT : SG_ENTITY_POINT | SG_ENTITY_MULTIPART;
    return shape;
}

// The hull's points so far give way to the vertices of their hull once they pass this many:
// the kept points stay few however many rows the group has.
constexpr size_t kHullPointsKept = 1 << 16;

// The convex hull of the points given, into a new record; the points are sorted and unique.
SgShape* S_hull_of_points(SgCoordRef* coordref, std::vector<SgSimpleIntPoint>& points, SgStatus* status)
{
    SgShape* input = S_points_shape(coordref, points, status);
    if (!input) return nullptr;
    SgShape* hull = S_new_shape(coordref, status);
    if (hull && input->numpts > 0 && (*status = SgShapeGenerateConvexHull(input, hull)) != SG_SUCCESS) {
        S_ShapeFree(hull);
        hull = nullptr;
    }
    S_ShapeFree(input);
    return hull;
}

// Hull step: the row's points join the kept points; many kept points are cut to their hull's.
SgStatus S_keep_for_hull(OverlayAggregate* a, const SgShape* row)
{
    if (!a->points) a->points = new std::vector<SgSimpleIntPoint>();
    std::vector<SgSimpleIntPoint>& points = *a->points;
    for (int32_t i = 0; i < row->numpts; ++i)
        if (!SgIsPartSeparator(row->points[i])) points.push_back(row->points[i]);
    if (points.size() < kHullPointsKept) return SG_SUCCESS;
    SgStatus st = SG_SUCCESS;
    SgShape* hull = S_hull_of_points(a->running->coordref, points, &st);
    if (!hull) return st;
    points.clear();
    for (int32_t i = 0; i < hull->numpts; ++i)
        if (!SgIsPartSeparator(hull->points[i])) points.push_back(hull->points[i]);
    S_ShapeFree(hull);
    return SG_SUCCESS;
}

// The decoded geometry moved out of its feature into a record of its own.
SgShape* S_take_shape(comp_feature* f)
{
    auto* shape = static_cast<SgShape*>(malloc(sizeof(SgShape)));
    if (!shape) return nullptr;
    *shape = f->feature_shape;
    memset(&f->feature_shape, 0, sizeof f->feature_shape);
    return shape;
}

// The union of two partials, earlier rows first, into a new record; both are freed, also on
// failure (*united null then).
SgStatus S_unite_two(SgShape* earlier, SgShape* later, SgShape** united)
{
    SgStatus st = SG_SUCCESS;
    SgShape* result = S_new_shape(earlier->coordref, &st);
    if (result && (st = SgShapeUnion(earlier, later, result)) != SG_SUCCESS) {
        S_ShapeFree(result);
        result = nullptr;
    }
    S_ShapeFree(earlier);
    S_ShapeFree(later);
    *united = result;
    return st;
}

// Adds one row (owned) to the levels: it carries upward through the full levels, united with
// each, and settles in the first empty one.
SgStatus S_carry(UnionLevels* levels, SgShape* row)
{
    SgShape* carry = row;
    for (int k = 0; k < UnionLevels::kLevels; ++k) {
        if (!levels->partial[k]) {
            levels->partial[k] = carry;
            return SG_SUCCESS;
        }
        SgShape* earlier = levels->partial[k];
        levels->partial[k] = nullptr;
        if (SgStatus st = S_unite_two(earlier, carry, &carry)) return st;
    }
    // 2^64 rows: the counter cannot overflow before the row count does.
    S_ShapeFree(carry);
    return SG_INVALID_PARAM_VALUE;
}

// The distance along a Hilbert curve through a square of 2^31 by 2^31 cells of the cell (x, y).
uint64_t S_hilbert_index(uint32_t x, uint32_t y)
{
    uint64_t d = 0;
    for (uint32_t s = uint32_t{1} << 30; s > 0; s >>= 1) {
        const uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
        d += static_cast<uint64_t>(s) * s * ((3 * rx) ^ ry);
        // Turns the quadrant so that the curve within it starts and ends where the whole does.
        if (ry == 0) {
            if (rx == 1) {
                x = s - 1 - (x & (s - 1));
                y = s - 1 - (y & (s - 1));
            }
            std::swap(x, y);
        }
        x &= s - 1;
        y &= s - 1;
    }
    return d;
}

// The median of the values, reordered.
int64_t S_median(std::vector<int64_t>& v)
{
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The box of the row's points (part separators left out); the record's envelope may not be
// computed yet.
SgIntEnvelope S_row_box(const SgShape* row)
{
    SgIntEnvelope e{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (int32_t i = 0; i < row->numpts; ++i) {
        const SgSimpleIntPoint& p = row->points[i];
        if (SgIsPartSeparator(p)) continue;
        e.minx = std::min(e.minx, p.x), e.miny = std::min(e.miny, p.y);
        e.maxx = std::max(e.maxx, p.x), e.maxy = std::max(e.maxy, p.y);
    }
    if (e.minx > e.maxx) e = {0, 0, 0, 0};
    return e;
}

// Orders the batch's rows by location: along a Hilbert curve through a grid whose cells are the
// size of a typical row (the medians of the envelopes' widths and heights), by the centres of
// the rows' envelopes, so that rows next in the order are next to each other on the ground.
// Rows in one cell of the grid keep the order of their centres, and then the order they came in.
void S_order_by_location(std::vector<SgShape*>& rows)
{
    const size_t n = rows.size();
    if (n < 3) return;
    struct Keyed {
        uint64_t key;
        __int128 x2, y2;  // twice the centre, exact
        size_t seq;
        SgShape* row;
    };
    std::vector<Keyed> keyed(n);
    std::vector<int64_t> widths(n), heights(n);
    __int128 lo_x = 0, lo_y = 0, hi_x = 0, hi_y = 0;
    for (size_t i = 0; i < n; ++i) {
        const SgIntEnvelope e = S_row_box(rows[i]);
        Keyed& k = keyed[i];
        k = {0, static_cast<__int128>(e.minx) + e.maxx, static_cast<__int128>(e.miny) + e.maxy, i, rows[i]};
        widths[i] = e.maxx - e.minx;
        heights[i] = e.maxy - e.miny;
        if (i == 0 || k.x2 < lo_x) lo_x = k.x2;
        if (i == 0 || k.y2 < lo_y) lo_y = k.y2;
        if (i == 0 || k.x2 > hi_x) hi_x = k.x2;
        if (i == 0 || k.y2 > hi_y) hi_y = k.y2;
    }
    // The grid's cell, in the units of the doubled centres; coarser when the rows' span would
    // need more than 2^31 cells.
    const __int128 span = std::max(hi_x - lo_x, hi_y - lo_y);
    __int128 cell = 2 * static_cast<__int128>(std::max<int64_t>({S_median(widths), S_median(heights), 1}));
    cell = std::max(cell, span / ((__int128{1} << 31) - 1) + 1);
    for (Keyed& k : keyed)
        k.key = S_hilbert_index(static_cast<uint32_t>((k.x2 - lo_x) / cell), static_cast<uint32_t>((k.y2 - lo_y) / cell));
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& p, const Keyed& q) {
        if (p.key != q.key) return p.key < q.key;
        if (p.x2 != q.x2) return p.x2 < q.x2;
        if (p.y2 != q.y2) return p.y2 < q.y2;
        return p.seq < q.seq;
    });
    for (size_t i = 0; i < n; ++i) rows[i] = keyed[i].row;
}

// Unites the batch's rows, ordered by location, as a balanced tree of neighbours, and carries
// the union into the levels. The batch is empty afterwards, also on failure.
SgStatus S_flush_batch(UnionLevels* levels)
{
    std::vector<SgShape*>& rows = levels->batch;
    levels->batch_points = 0;
    if (rows.empty()) return SG_SUCCESS;
    SgStatus st = SG_SUCCESS;
    try {
        S_order_by_location(rows);
    } catch (...) {
        st = SG_OUT_OF_MEMORY;
    }
    // Each pass unites rows 2i and 2i + 1 into place i; an odd last row moves up unchanged.
    for (size_t n = rows.size(); st == SG_SUCCESS && n > 1; n = (n + 1) / 2) {
        for (size_t i = 0; i < n / 2; ++i) {
            if (SgsCancelRequested()) { st = SG_INTERRUPTED; break; }
            SgShape* united = nullptr;
            SgShape *earlier = rows[2 * i], *later = rows[2 * i + 1];
            rows[2 * i] = rows[2 * i + 1] = nullptr;
            st = S_unite_two(earlier, later, &united);
            rows[i] = united;
            if (st != SG_SUCCESS) break;
        }
        if (st == SG_SUCCESS && n % 2) {
            rows[n / 2] = rows[n - 1];
            if (n / 2 != n - 1) rows[n - 1] = nullptr;
        }
        if (st == SG_SUCCESS) rows.resize((n + 1) / 2);
    }
    if (st != SG_SUCCESS) {
        for (SgShape* row : rows) S_ShapeFree(row);
        rows.clear();
        return st;
    }
    SgShape* united = rows.front();
    rows.clear();
    return S_carry(levels, united);
}

// Union step: keeps the row when its dimension is the highest seen (dropping the lower rows
// kept so far), drops it when lower. *site becomes 5 when uniting rows fails, as at the final.
SgStatus S_keep_for_union(OverlayAggregate* a, comp_feature* f, int* site)
{
    const int e = S_GetShapeDimension(&f->feature_shape);
    if (e < 0) return SG_SUCCESS;
    if (!a->pending) a->pending = new UnionLevels();
    UnionLevels* levels = a->pending;
    if (e < levels->dimension) return SG_SUCCESS;
    if (e > levels->dimension) {
        S_clear_levels(levels);
        levels->dimension = e;
    }
    // Room first, so that a failure to grow leaves the row with the feature, which frees it.
    std::vector<SgShape*>& batch = levels->batch;
    if (batch.size() == batch.capacity()) batch.reserve(std::max<size_t>(64, 2 * batch.capacity()));
    SgShape* shape = S_take_shape(f);
    if (!shape) return SG_OUT_OF_MEMORY;
    levels->batch.push_back(shape);
    levels->batch_points += shape->numpts;
    ++levels->rows;
    if (levels->batch_points < kBatchPoints) return SG_SUCCESS;
    *site = 5;
    return S_flush_batch(levels);
}

// Unites the rows of the batch and the partials of the levels, lowest first, into the running
// geometry.
SgStatus S_unite_pending(OverlayAggregate* a)
{
    UnionLevels* levels = a->pending;
    if (SgStatus st = S_flush_batch(levels)) return st;
    SgShape* total = nullptr;
    for (SgShape*& partial : levels->partial) {
        if (!partial) continue;
        SgShape* earlier = partial;
        partial = nullptr;
        if (!total) {
            total = earlier;
        } else if (SgStatus st = S_unite_two(earlier, total, &total)) {
            return st;
        }
    }
    if (!total) return SG_SUCCESS;
    // As the scalar overlays answer: a stretch the rows share, or that a row walks twice, once.
    // One row is its own union as it is.
    SgStatus st = levels->rows > 1 ? SgsShapeDropRepeatedSegments(total) : SG_SUCCESS;
    if (st == SG_SUCCESS) st = S_copy_into(a->running, total);
    S_ShapeFree(total);
    return st;
}

SgStatus S_intersect(OverlayAggregate* a, SgShape* next, int goal)
{
    int32_t count = 0;
    SgShape** common = nullptr;
    SgStatus st = SgShapeIntersect(a->running, next, &count, &common);
    if (st == SG_SUCCESS) {
        int status = 0;
        const int chosen = S_FindHighestShapeDimension(goal, count, common, &status);
        if (chosen == -2) st = status;
        else if (chosen < 0) st = S_make_empty(a);
        else if ((st = SgsShapeDropRepeatedSegments(common[chosen])) == SG_SUCCESS)
            st = S_copy_into(a->running, common[chosen]);
    }
    SgShapeFreeArray(count, common);
    return st;
}

// One later row of the intersection: *site names the step of a failure.
SgStatus S_fold_intersection(OverlayAggregate* a, SgShape* next, int* site)
{
    const int d = S_GetShapeDimension(a->running), e = S_GetShapeDimension(next);
    *site = 4;
    if (d < 0 || e < 0) {
        if (d < 0) {
            a->last_type = S_type_of(next);
            return SG_SUCCESS;
        }
        return S_make_empty(a);
    }
    *site = 5;
    return S_intersect(a, next, d < e ? d : e);
}

// Lets go of the running geometry after a failed step: the final must neither use nor free it.
void S_drop_running(OverlayAggregate* a)
{
    S_ShapeFree(a->running);
    a->running = nullptr;
    S_free_pending(a);
}

void S_overlay_step(sqlite3_context* context, sqlite3_value** argv, int kind, const char* name)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    const InterruptScope interrupts(context);
    auto* a = static_cast<OverlayAggregate*>(sqlite3_aggregate_context(context, sizeof(OverlayAggregate)));
    if (!a) return sqlite3_result_error_nomem(context);
    const bool first = !a->started;
    if (first) {
        a->started = 1;
        SgStatus st = SG_SUCCESS;
        if (!(a->running = S_new_shape(nullptr, &st))) return db_report_shape_error(context, name, st, 0);
    }
    // After a failed row the statement has failed already: later rows change nothing.
    if (!a->running) return;
    comp_feature f;
    if (!S_GeometryArg2Feature(context, argv, 0, first ? nullptr : a->running->coordref, name, &f, nullptr)) return;
    SgShape* next = &f.feature_shape;
    if (first) a->running->coordref = next->coordref;
    int site = 3;
    SgStatus st = SgsShapeGenerateParametricPts(next);
    try {
        if (st != SG_SUCCESS) {
        } else if (kind == kUnion) {
            site = 4;
            st = S_keep_for_union(a, &f, &site);
        } else if (kind == kConvexHull) {
            site = 4;
            st = S_keep_for_hull(a, next);
        } else if (first) {
            st = S_copy_into(a->running, next);
        } else {
            st = S_fold_intersection(a, next, &site);
        }
    } catch (...) {
        st = SG_OUT_OF_MEMORY;
    }
    S_FeatureFree(&f);
    if (st != SG_SUCCESS) {
        S_drop_running(a);
        db_report_shape_error(context, name, st, site);
    }
}

// The convex hull of the rows' points replaces the running geometry; *site names the step of a
// failure.
SgStatus S_hull_of_running(OverlayAggregate* a, int* site)
{
    SgStatus st = SG_SUCCESS;
    *site = 3;
    if (!a->points) return SG_SUCCESS;
    SgShape* hull = S_hull_of_points(a->running->coordref, *a->points, &st);
    if (!hull) return st;
    S_ShapeFree(a->running);
    a->running = hull;
    return SG_SUCCESS;
}

void S_overlay_final(sqlite3_context* context, int kind, const char* name)
{
    const InterruptScope interrupts(context);
    auto* a = static_cast<OverlayAggregate*>(sqlite3_aggregate_context(context, sizeof(OverlayAggregate)));
    if (!a) return sqlite3_result_error_nomem(context);
    const bool rows_seen = a->started;
    if (!a->started) {
        a->started = 1;
        SgStatus st = SG_SUCCESS;
        if (!(a->running = S_new_shape(nullptr, &st))) return db_report_shape_error(context, name, st, 1);
    }
    // A failed step has reported its error and let go of the running geometry.
    if (!a->running) return sqlite3_result_null(context);
    if (a->pending) {
        const SgStatus st = S_unite_pending(a);
        S_free_pending(a);
        if (st != SG_SUCCESS) {
            S_drop_running(a);
            return db_report_shape_error(context, name, st, 5);
        }
    }
    if (kind == kConvexHull && rows_seen) {
        int site = 0;
        const SgStatus st = S_hull_of_running(a, &site);
        S_free_pending(a);
        if (st != SG_SUCCESS) {
            S_drop_running(a);
            return db_report_shape_error(context, name, st, site);
        }
    }
    SgShape* result = a->running;
    a->running = nullptr;
    const bool empty = result->entity == SG_ENTITY_NIL;
    const int flags = (result->zvalues ? GEO_EFLAG_Z : 0) | (result->mvalues ? GEO_EFLAG_M : 0);
    const int type = empty ? (a->last_type ? a->last_type : 4) : S_type_of(result);
    // The result record's arrays move into a feature that the blob writer compresses.
    comp_feature f{};
    f.feature_shape = *result;
    free(result);
    unsigned char* blob = nullptr;
    int64_t length = 0;
    const int ok = S_FeatureToResultBlob(context, name, &f, type, flags, 4, 5, 5, &blob, &length);
    S_FeatureFree(&f);
    if (ok) sqlite3_result_blob64(context, blob, static_cast<sqlite3_uint64>(length), sqlite3_free);
}

}  // namespace geometry_aggregates

using namespace geometry_aggregates;

extern "C" void S_AggrEnvp_Step_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_envelope_step(context, argv);
}

extern "C" void S_AggrEnvp_Final_function(sqlite3_context* context) { S_envelope_final(context); }

extern "C" void S_ST_AggrUnion_Step_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_overlay_step(context, argv, kUnion, "ST_Aggr_Union");
}

extern "C" void S_ST_AggrUnion_Final_function(sqlite3_context* context)
{
    S_overlay_final(context, kUnion, "ST_Aggr_Union");
}

extern "C" void S_ST_AggrIntersection_Step_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_overlay_step(context, argv, kIntersection, "ST_Aggr_Intersection");
}

extern "C" void S_ST_AggrIntersection_Final_function(sqlite3_context* context)
{
    S_overlay_final(context, kIntersection, "ST_Aggr_Intersection");
}

extern "C" void S_ST_AggrConvexHull_Step_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_overlay_step(context, argv, kConvexHull, "ST_Aggr_ConvexHull");
}

extern "C" void S_ST_AggrConvexHull_Final_function(sqlite3_context* context)
{
    S_overlay_final(context, kConvexHull, "ST_Aggr_ConvexHull");
}
