// Decoding of geometry arguments and writing of geometry results. Every decoder either
// answers 1 with an active, uncompressed shape or has set the function's result (NULL for a
// NULL argument, else an error naming the function) and answers 0 holding nothing.
#include "sqlite/geometry_args.h"

#include <stdlib.h>
#include <string.h>
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"
#include "shape/model/sg_units.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/db_messages.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_types.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/native_blob.h"

namespace {

GlobalFuncInfo* S_info(sqlite3_context* context) { return static_cast<GlobalFuncInfo*>(sqlite3_user_data(context)); }

void* S_grow(void* p, int n) { return sqlite3_realloc(p, n); }

// Undefined systems of a GeoPackage: srs_id 0 and -1 match each other.
bool S_undefined(int srid) { return srid == 0 || srid == -1; }

// What a connection keeps between rows (see RowFeature in geometry_args.h). Storage beyond
// the limits goes back to the heap after the row, so one large geometry does not stay.
constexpr int32_t kKeptPoints = 1 << 16;
constexpr int64_t kKeptBytes = 1 << 20;

}  // namespace

// One kept feature with its spare z and measure arrays.
struct RowSlot {
    comp_feature feature;
    bool busy;
    bool fresh;  // emptied and not yet decoded into
    int64_t* spare_z;
    int32_t spare_z_capacity;
    int64_t* spare_m;
    int32_t spare_m_capacity;
};

// Slots 0 and 1 take the geometry arguments of a row (two for the overlays), slot 2 the
// result shape of the functions that build one.
constexpr int kArgumentSlots = 2;
constexpr int kResultSlot = 2;

// The envelope last computed from a GeoPackage blob's geometry on a coordinate reference, by
// the blob's bytes (a copy; by their hash above kKeptBytes): an index trigger asks ST_MinX,
// ST_MaxX, ST_MinY and ST_MaxY of one value in turn, and a blob without an envelope in its
// header is decoded once for the four (or by the column check before them).
struct ExtentMemo {
    bool valid;
    int64_t length;
    uint64_t hash;
    unsigned char* bytes;
    int64_t capacity;
    const SgCoordRef* coordref;
    SgEnvelope envelope;
};

// The native blob a column check last found to read whole by the checked walk of its
// coordinates, kept byte for byte with the walk's answer: the readers that the table's index
// trigger then asks of the same value (ST_MinX .. ST_MaxY) do not walk it again.
struct WalkMemo {
    unsigned char* bytes;
    int64_t capacity;
    int64_t length;  // 0: none kept
    int srid;
    SgIntEnvelope box;
    int convex;  // an area of one strictly convex ring: 1 or 0; -1 not asked
};

struct RowWork {
    RowSlot slots[3];
    unsigned char* out;
    int64_t out_capacity;
    bool out_busy;
    ExtentMemo extent;
    WalkMemo walk;
};

namespace {

RowWork* S_row_work(sqlite3_context* context)
{
    GlobalFuncInfo* info = S_info(context);
    if (!info) return nullptr;
    if (!info->row_work) info->row_work = static_cast<RowWork*>(calloc(1, sizeof(RowWork)));
    return info->row_work;
}

// Moves a z or measure array of the kept feature to its spare slot.
void S_keep_spare(int64_t** array, int64_t** spare, int32_t* spare_capacity, int32_t capacity)
{
    if (!*array) return;
    SgsFree(*spare);
    *spare = nullptr;
    if (capacity <= kKeptPoints) {
        *spare = *array;
        *spare_capacity = capacity;
    } else {
        SgsFree(*array);
    }
    *array = nullptr;
}

// Empties the kept feature as a decoder expects a zeroed one, keeping its byte string and point
// array; z and measure arrays go to the spare slots, since their presence marks the kind.
void S_row_feature_reset(RowSlot* w)
{
    comp_feature& f = w->feature;
    SgShape& s = f.feature_shape;
    SgsFree(s.parametric);
    s.parametric = nullptr;
    SgsShapeSortStoreFree(&s);
    S_keep_spare(&s.zvalues, &w->spare_z, &w->spare_z_capacity, s.capacity);
    S_keep_spare(&s.mvalues, &w->spare_m, &w->spare_m_capacity, s.capacity);
    if (f.anno || f.cad || s.capacity > kKeptPoints || f.buffer_capacity > kKeptBytes) {
        f.feature_shape.coordref = nullptr;
        JXS_comp_feature_free(&f);
        s.capacity = 0;
    }
    // Field by field rather than a memset that keeps four of them: the block clear costs more
    // than the rest of a row's decoding.
    memset(s.magic, 0, sizeof s.magic);
    s.reserved_word = 0;
    s.reserved_long = 0;
    s.numpts = 0;
    s.entity = 0;
    s.envelope = SgIntEnvelope{};
    s.zmin = s.zmax = s.mmin = s.mmax = 0;
    s.area = s.length = 0.0;
    s.zvalues = s.mvalues = nullptr;
    s.flags = 0;
    s.coordref = nullptr;
    s.parametric = nullptr;
    s.sort_store = nullptr;
    f.anno = nullptr;
    f.cad = nullptr;
    w->fresh = true;
}

// Gives a spare array back to the kept feature when its kind wants it and its size still fits.
void S_lend_spare(int64_t** array, int64_t** spare, int32_t spare_capacity, int32_t capacity, bool wanted)
{
    if (!wanted || *array || !*spare) return;
    if (spare_capacity == capacity && capacity > 0) *array = *spare;
    else SgsFree(*spare);
    *spare = nullptr;
}

void S_row_feature_lend(RowSlot* w, bool z, bool m)
{
    SgShape& s = w->feature.feature_shape;
    S_lend_spare(&s.zvalues, &w->spare_z, w->spare_z_capacity, s.capacity, z);
    S_lend_spare(&s.mvalues, &w->spare_m, w->spare_m_capacity, s.capacity, m);
}

// The connection's kept slot whose feature f is, else null.
RowSlot* S_kept(sqlite3_context* context, const comp_feature* f)
{
    RowWork* w = S_info(context)->row_work;
    if (!w) return nullptr;
    for (RowSlot& slot : w->slots)
        if (f == &slot.feature) return &slot;
    return nullptr;
}

void* S_grow_heap(void* p, int n) { return realloc(p, static_cast<size_t>(n)); }

// Coordinate reference of an SRID through the cache; reports and answers null on failure.
SgCoordRef* S_lookup(sqlite3_context* context, const GlobalFuncInfo* name_source, int srid, const char* function)
{
    SgCoordRef* cr = nullptr;
    int status = 0;
    const int rc = S_coordref_from_srid(sqlite3_context_db_handle(context), S_info(context), name_source, srid, &cr,
                                        &status);
    return S_lookup_succeeded(context, function, rc, status, 1) ? cr : nullptr;
}

void S_mismatch(sqlite3_context* context, const char* function, int given, int found)
{
    db_report_message(context, "%s: mismatch in coordinate reference systems (%d != %d)", function, given, found);
}

// The coordinate reference of a blob's SRID, cached or looked up with the statement's context
// put back after the lookup's own SQL. A blob of the connection's form (and a GeoPackage blob,
// whose coordinates are numbers in plane units) takes the connection's catalog; a native blob
// on a GeoPackage connection takes a native catalog, whose units its stored integers are in.
// Reports and answers null on failure.
SgCoordRef* S_blob_coordref(sqlite3_context* context, bool geopackage_blob, int srid, const char* function)
{
    GlobalFuncInfo* info = S_info(context);
    const bool foreign_native = info->is_geopackage && !geopackage_blob;
    if (!foreign_native) {
        if (SgCoordRef* cached = S_coordref_cached(info, info->database_name, srid)) return cached;
        GlobalFuncInfo snapshot = *info;
        SgCoordRef* cr = S_lookup(context, &snapshot, srid, function);
        S_restore_execution_context(context, &snapshot);
        return cr;
    }
    GlobalFuncInfo snapshot = *info;
    SgCoordRef* cr = nullptr;
    int status = 0;
    const int rc = S_native_coordref_on_geopackage(sqlite3_context_db_handle(context), info, snapshot.database_name,
                                                   srid, &cr, &status);
    S_restore_execution_context(context, &snapshot);
    return S_lookup_succeeded(context, function, rc, status, 1) ? cr : nullptr;
}

uint64_t S_blob_hash(const unsigned char* p, int64_t n)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(n);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        memcpy(&w, p + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

bool S_extent_kept(const ExtentMemo& m, const unsigned char* blob, int64_t length, const SgCoordRef* cr)
{
    if (!m.valid || m.length != length || m.coordref != cr) return false;
    if (length <= kKeptBytes) return memcmp(m.bytes, blob, static_cast<size_t>(length)) == 0;
    return m.hash == S_blob_hash(blob, length);
}

void S_keep_extent(ExtentMemo& m, const unsigned char* blob, int64_t length, const SgCoordRef* cr,
                   const SgEnvelope& envelope)
{
    m.valid = false;
    if (length <= kKeptBytes) {
        if (m.capacity < length) {
            free(m.bytes);
            m.capacity = 0;
            if (!(m.bytes = static_cast<unsigned char*>(malloc(static_cast<size_t>(length))))) return;
            m.capacity = length;
        }
        memcpy(m.bytes, blob, static_cast<size_t>(length));
    } else {
        m.hash = S_blob_hash(blob, length);
    }
    m.length = length;
    m.coordref = cr;
    m.envelope = envelope;
    m.valid = true;
}

// Blobs longer than this are walked every time rather than kept.
constexpr int64_t kWalkMemoBytes = 1 << 16;

// The checked walk of a native blob (db_geometry_blob_bounding_box), through the connection's
// memo of the blob a column check last walked (KEEP: this call's blob is kept in it, when it
// passes): 1 with its SRID and box for a blob that reads whole by the walk, 0 for one the walk
// cannot tell, which the full decoder then decides. Readers do not keep theirs: a scan would
// copy every row's blob for nothing. CONVEX (when given) receives whether the blob is an area
// of one strictly convex ring (db_blob_convex_ring).
int S_walked(sqlite3_context* context, const unsigned char* blob, int64_t length, bool keep, int* srid,
             SgIntEnvelope* box, int* convex = nullptr)
{
    RowWork* w = S_row_work(context);
    WalkMemo* m = w ? &w->walk : nullptr;
    if (m && m->length == length && length > 0 && memcmp(m->bytes, blob, static_cast<size_t>(length)) == 0) {
        *srid = m->srid;
        *box = m->box;
        if (convex) *convex = m->convex >= 0 ? m->convex : db_blob_convex_ring(blob, length);
        return 1;
    }
    int ring = -1;
    if (!db_geometry_blob_walk(blob, length, srid, box, convex ? &ring : nullptr)) return 0;
    if (convex) *convex = ring;
    if (m && keep && length <= kWalkMemoBytes) {
        if (m->capacity < length) {
            free(m->bytes);
            m->capacity = 0;
            m->length = 0;
            if (!(m->bytes = static_cast<unsigned char*>(malloc(static_cast<size_t>(length))))) return 1;
            m->capacity = length;
        }
        memcpy(m->bytes, blob, static_cast<size_t>(length));
        m->length = length;
        m->srid = *srid;
        m->box = *box;
        m->convex = ring;
    }
    return 1;
}

}  // namespace

RowFeature::RowFeature(sqlite3_context* context, RowUse use) : feature_(&own_)
{
    RowWork* w = S_row_work(context);
    RowSlot* slot = nullptr;
    if (w && use == RowUse::result) {
        if (!w->slots[kResultSlot].busy) slot = &w->slots[kResultSlot];
    } else if (w) {
        for (int i = 0; i < kArgumentSlots && !slot; ++i)
            if (!w->slots[i].busy) slot = &w->slots[i];
    }
    if (slot) {
        slot->busy = true;
        work_ = slot;
        feature_ = &slot->feature;
        if (!slot->fresh) S_row_feature_reset(slot);
    } else {
        memset(&own_, 0, sizeof own_);
    }
}

RowFeature::~RowFeature()
{
    if (work_) {
        // Emptied now, so that the next row starts from a fresh feature without work of its own.
        S_row_feature_reset(work_);
        work_->busy = false;
    } else {
        S_FeatureFree(&own_);
    }
}

void RowFeature::want(bool z, bool m)
{
    if (work_) S_row_feature_lend(work_, z, m);
}

RowOutput::RowOutput(sqlite3_context* context) : buffer_(&own_), capacity_(&own_capacity_)
{
    RowWork* w = S_row_work(context);
    if (w && !w->out_busy) {
        w->out_busy = true;
        work_ = w;
        buffer_ = &w->out;
        capacity_ = &w->out_capacity;
    }
}

RowOutput::~RowOutput()
{
    if (work_ && work_->out_capacity > kKeptBytes) {
        free(work_->out);
        work_->out = nullptr;
        work_->out_capacity = 0;
    }
    if (work_) work_->out_busy = false;
    free(own_);
}

unsigned char* RowOutput::reserve(int64_t n)
{
    if (n > *capacity_) {
        void* grown = realloc(*buffer_, static_cast<size_t>(n));
        if (!grown) return nullptr;
        *buffer_ = static_cast<unsigned char*>(grown);
        *capacity_ = n;
    }
    return *buffer_;
}

extern "C" void S_free_row_work(RowWork* w)
{
    if (!w) return;
    for (RowSlot& slot : w->slots) {
        slot.feature.feature_shape.coordref = nullptr;
        S_FeatureFree(&slot.feature);
        SgsFree(slot.spare_z);
        SgsFree(slot.spare_m);
    }
    free(w->out);
    free(w->walk.bytes);
    free(w->extent.bytes);
    free(w);
}

extern "C" int S_lookup_succeeded(sqlite3_context* context, const char* function, int rc, int status, int site)
{
    if (rc != SQLITE_OK) {
        db_report_sqlite_error(context, function, rc, site);
        return 0;
    }
    if (status != 0) {
        db_report_kiv_error(context, function,
                            status == DB_SRID_NOT_FOUND ? status : JXS_map_shape_error_to_kiv(status), site);
        return 0;
    }
    return 1;
}

extern "C" int S_blob_is_geopackage(const unsigned char* blob, int64_t length, int connection_is_geopackage)
{
    if (length >= 2 && blob[0] == 'G' && blob[1] == 'P') return 1;
    if (length >= 1 && blob[0] == NATIVE_BLOB_MAGIC) return 0;
    return connection_is_geopackage ? 1 : 0;
}

extern "C" void S_note_result(sqlite3_context* context, const char* function, const unsigned char* blob,
                              int64_t length)
{
    GlobalFuncInfo* info = S_info(context);
    if (!info) return;
    strncpy(info->result_function, function, sizeof info->result_function - 1);
    info->result_function[sizeof info->result_function - 1] = 0;
    info->result_length = length;
    info->result_hash = S_blob_hash(blob, length);
}

extern "C" const char* S_result_maker(const GlobalFuncInfo* info, const unsigned char* blob, int64_t length)
{
    if (info->result_function[0] && info->result_length == length && info->result_hash == S_blob_hash(blob, length))
        return info->result_function;
    return "ST_Geometry";
}

extern "C" const unsigned char* S_ValueBlob(sqlite3_value* value, int64_t* length)
{
    static const unsigned char kNoBytes[1] = {0};
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_value_blob(value));
    *length = sqlite3_value_bytes(value);
    if (*length == 0) return kNoBytes;
    return bytes;
}

extern "C" int S_ShapeInit(SgCoordRef* coordref, SgShape* shape)
{
    shape->coordref = coordref;
    shape->entity = 0;
    shape->numpts = 0;
    SgsShapeSetActive(shape);
    // A shape that has its point array keeps its arrays as they are: allocating none is then
    // nothing to do.
    if (shape->points) return SG_SUCCESS;
    return SgsShapeAllocate(shape, 0, 0, 0);
}

extern "C" void S_ShapeFree(SgShape* shape)
{
    if (!shape) return;
    SgsShapeFree(shape);
    SgsFree(shape->parametric);
    shape->parametric = nullptr;
    memset(shape->magic, 0, sizeof shape->magic);
    free(shape);
}

extern "C" void S_FeatureFree(comp_feature* f)
{
    SgsFree(f->feature_shape.parametric);
    f->feature_shape.parametric = nullptr;
    f->feature_shape.coordref = nullptr;
    JXS_comp_feature_free(f);
}

extern "C" void S_free_GeometryInfo(void* info) { sqlite3_free(info); }

extern "C" void S_free_GeometryBlobInfo(void* p)
{
    auto* info = static_cast<GeometryBlobInfo*>(p);
    if (!info) return;
    sqlite3_free(info->blob);
    sqlite3_free(info);
}

namespace {

// S_GeometryArg2FeatureEx; with QUIET, a blob that its decoder or the expansion of its points
// refuses is not reported: *quiet receives the error number instead (0 for every other failure,
// which is reported).
int S_argument_feature(sqlite3_context* context, sqlite3_value** argv, int index, int part, int wanted,
                       SgCoordRef* given, const char* function, comp_feature* f, int* sql_type, int* quiet)
{
    if (quiet) *quiet = 0;
    if (sql_type) *sql_type = 0;
    sqlite3_value* arg = argv[index];
    if (sqlite3_value_type(arg) == SQLITE_NULL) {
        if (sql_type) *sql_type = -1;
        sqlite3_result_null(context);
        return 0;
    }
    if (sqlite3_value_type(arg) != SQLITE_BLOB) {
        db_report_message(context, "Invalid argument %d type, %s", index + 1, function);
        return 0;
    }
    int64_t length = 0;
    const unsigned char* blob = S_ValueBlob(arg, &length);
    if (!blob) {
        sqlite3_result_error_nomem(context);
        return 0;
    }
    GlobalFuncInfo* info = S_info(context);
    const bool gpkg = S_blob_is_geopackage(blob, length, info->is_geopackage);
    if ((!gpkg && length < NATIVE_BLOB_MIN) || (gpkg && length <= 16)) {
        db_report_message(context, "Invalid geometry blob %s", function);
        return 0;
    }
    RowSlot* const kept = S_kept(context, f);
    if (kept && !kept->fresh) S_row_feature_reset(kept);
    else if (!kept) memset(f, 0, sizeof *f);
    if (kept) kept->fresh = false;
    // Receives the blob's SRID (the only field the decoders write); the coordinate reference
    // the shape gets is looked up below.
    SgCoordRef local;
    local.srid = 0;
    f->feature_shape.coordref = &local;
    int st = 0;
    if (gpkg) {
        GeoPackageBlobHeader h;
        if (db_geopackage_blob_get_geometry_header(blob, length, &h)) {
            db_report_message(context, "Invalid geometry type %s", function);
            return 0;
        }
        SgCoordRef* cr = given;
        if (given && h.srs_id != given->srid && !(S_undefined(h.srs_id) && S_undefined(given->srid))) {
            S_mismatch(context, function, given->srid, h.srs_id);
            return 0;
        }
        if (!given && !(cr = info->is_geopackage ? S_lookup(context, info, h.srs_id, function)
                                                 : S_blob_coordref(context, true, h.srs_id, function)))
            return 0;
        f->feature_shape.coordref = cr;
        int wkb_type = 0;
        // The decoder stores the blob's srs_id into the coordinate reference; the cached or
        // given record keeps its own (srs_id 0 and -1 share one).
        const int32_t kept_srid = cr->srid;
        st = db_geopackage_blob_part_to_compressed_feature(blob, length, part, wanted, info->is_little_endian, f,
                                                          &wkb_type);
        cr->srid = kept_srid;
        if (!st && sql_type) *sql_type = S_WkbTypeToShapeSqlType(wkb_type);
    } else {
        st = db_blob_to_compressed_feature(blob, length, f, sql_type);
        // The byte string's header names the z and measure arrays the shape will need.
        if (!st && kept) S_row_feature_lend(kept, f->buffer[5] & JXS_CONTENT_Z, f->buffer[5] & JXS_CONTENT_M);
    }
    if (st) {
        S_FeatureFree(f);
        if (quiet) *quiet = st;
        else if (st == -135) db_report_message(context, "%s: Invalid N", function);
        else db_report_kiv_error(context, function, st, 1);
        return 0;
    }
    if (!gpkg) {
        const int srid = local.srid;
        if (given && given->srid != srid) {
            S_FeatureFree(f);
            S_mismatch(context, function, given->srid, srid);
            return 0;
        }
        SgCoordRef* cr = given ? given : S_blob_coordref(context, false, srid, function);
        if (!cr) {
            S_FeatureFree(f);
            return 0;
        }
        f->feature_shape.coordref = cr;
    }
    SgsShapeSetActive(&f->feature_shape);
    st = JXS_feature_plain_point(f) == 0 ? 0 : JXS_feature_uncompress(1, f, nullptr);
    // A native blob is read whole only when it agrees with itself: kind, counts, parts, rings and
    // stored envelope (GeoPackage blobs are held to their WKB by their own decoder).
    if (!st && !gpkg) st = db_blob_check_decoded(blob, length, f, blob[8]);
    if (st) {
        S_FeatureFree(f);
        if (quiet) *quiet = st;
        else db_report_kiv_error(context, function, st, 2);
        return 0;
    }
    SgsShapeSetActive(&f->feature_shape);
    return 1;
}

}  // namespace

extern "C" int S_GeometryArg2FeatureEx(sqlite3_context* context, sqlite3_value** argv, int index, int part,
                                       int wanted, SgCoordRef* given, const char* function, comp_feature* f,
                                       int* sql_type)
{
    return S_argument_feature(context, argv, index, part, wanted, given, function, f, sql_type, nullptr);
}

extern "C" int S_GeometryArg2FeatureStatus(sqlite3_context* context, sqlite3_value** argv, int index,
                                           const char* function, comp_feature* f, int* status)
{
    return S_argument_feature(context, argv, index, -1, -1, nullptr, function, f, nullptr, status);
}

extern "C" int S_GeometryArg2Feature(sqlite3_context* context, sqlite3_value** argv, int index, SgCoordRef* given,
                                     const char* function, comp_feature* f, int* sql_type)
{
    return S_GeometryArg2FeatureEx(context, argv, index, -1, -1, given, function, f, sql_type);
}

extern "C" int S_GeometryArg2Shape(sqlite3_context* context, sqlite3_value** argv, int index, SgCoordRef* given,
                                   const char* function, SgShape** out, int* sql_type)
{
    *out = nullptr;
    comp_feature f;
    sqlite3_value* arg = argv[index];
    GeoPackageBlobHeader h;
    if (sqlite3_value_type(arg) == SQLITE_BLOB && sqlite3_value_bytes(arg) >= GEOPACKAGE_BLOB_MIN) {
        int64_t length = 0;
        const unsigned char* blob = S_ValueBlob(arg, &length);
        if (!blob) {
            sqlite3_result_error_nomem(context);
            return 0;
        }
        const bool geopackage = S_blob_is_geopackage(blob, length, S_info(context)->is_geopackage);
        if (geopackage && db_geopackage_blob_get_geometry_header(blob, length, &h)) {
            db_report_message(context, "Invalid geometry type %s", function);
            return 0;
        }
        // A collection is decoded whole like any other value, so that the relations refuse it as
        // every other reader does, rather than answer for its polygons, lines or points alone.
    }
    if (!S_GeometryArg2Feature(context, argv, index, given, function, &f, sql_type)) return 0;
    if (f.feature_shape.entity == 0) {
        S_FeatureFree(&f);
        sqlite3_result_null(context);
        return 0;
    }
    auto* shape = static_cast<SgShape*>(malloc(sizeof(SgShape)));
    if (!shape) {
        S_FeatureFree(&f);
        sqlite3_result_error_nomem(context);
        return 0;
    }
    *shape = f.feature_shape;
    memset(&f.feature_shape, 0, sizeof f.feature_shape);
    S_FeatureFree(&f);
    if (SgStatus st = SgsShapeGenerateParametricPts(shape)) {
        S_ShapeFree(shape);
        db_report_shape_error(context, function, st, 3);
        return 0;
    }
    *out = shape;
    return 1;
}

namespace {

// The front of the envelope readers: the argument's bytes, their SRID checked against the given
// coordinate reference or looked up. Answers 1 with *blob, *length and *cr set; 0 with the
// function's result set (NULL for a NULL argument when null_ends, else an error); -1 for a NULL
// argument that does not end the call.
int S_extent_argument(sqlite3_context* context, sqlite3_value** argv, int index, SgCoordRef* given,
                      const char* function, int null_ends, const unsigned char** blob, int64_t* length,
                      SgCoordRef** cr)
{
    sqlite3_value* arg = argv[index];
    const int type = sqlite3_value_type(arg);
    if (type == SQLITE_NULL) {
        if (!null_ends) return -1;
        sqlite3_result_null(context);
        return 0;
    }
    if (type != SQLITE_BLOB) {
        db_report_message(context, "Invalid argument %d type, %s", index + 1, function);
        return 0;
    }
    if (!(*blob = S_ValueBlob(arg, length))) {
        sqlite3_result_error_nomem(context);
        return 0;
    }
    GlobalFuncInfo* info = S_info(context);
    const bool gpkg = S_blob_is_geopackage(*blob, *length, info->is_geopackage);
    int srid = 0;
    bool bad = (!gpkg && *length < NATIVE_BLOB_MIN) || (gpkg && *length < GEOPACKAGE_BLOB_MIN);
    if (!bad && gpkg) {
        GeoPackageBlobHeader h;
        bad = db_geopackage_blob_get_geometry_header(*blob, *length, &h) != 0;
        srid = h.srs_id;
    } else if (!bad) {
        GeometryBlobHeader h;
        bad = db_blob_get_compressed_feature_header(*blob, *length, &h) != 0;
        srid = h.srid;
    }
    if (bad) {
        db_report_message(context, "%s: Invalid geometry type ", function);
        return 0;
    }
    *cr = given;
    if (given && given->srid != srid && !(gpkg && S_undefined(srid) && S_undefined(given->srid))) {
        S_mismatch(context, function, given->srid, srid);
        return 0;
    }
    if (!*cr && !(*cr = S_blob_coordref(context, gpkg, srid, function))) return 0;
    return 1;
}

// A blob's extent is read only for a blob that reads whole: one that does not is refused with
// the decoder's error, as every other reader refuses it.
void S_report_extent_failure(sqlite3_context* context, const char* function, bool, int status)
{
    db_report_kiv_error(context, function, status, 2);
}

}  // namespace

extern "C" int S_GeometryArg2EnvExtent(sqlite3_context* context, sqlite3_value** argv, int index, SgCoordRef* given,
                                       const char* function, int null_ends, EnvRelateInfo* out)
{
    out->envelope = {SG_EMPTY_ENVELOPE_MIN, SG_EMPTY_ENVELOPE_MIN, SG_EMPTY_ENVELOPE_MAX, SG_EMPTY_ENVELOPE_MAX};
    out->coordref = given;
    const unsigned char* blob = nullptr;
    int64_t length = 0;
    SgCoordRef* cr = nullptr;
    const int front = S_extent_argument(context, argv, index, given, function, null_ends, &blob, &length, &cr);
    if (front <= 0) return front < 0 ? 1 : 0;
    const bool gpkg = S_blob_is_geopackage(blob, length, S_info(context)->is_geopackage);
    // A GeoPackage blob whose header has no envelope: its geometry decoded once for the calls
    // that ask the same value (the memo keeps no pointer into SQLite's memory).
    RowWork* work = gpkg && ((blob[3] >> 1) & 7) == 0 ? S_row_work(context) : nullptr;
    if (work && S_extent_kept(work->extent, blob, length, cr)) {
        out->envelope = work->extent.envelope;
        out->coordref = cr;
        return 1;
    }
    // A native blob that the checked walk reads whole: the box of its points.
    int walked_srid = 0;
    SgIntEnvelope box;
    if (!gpkg && S_walked(context, blob, length, false, &walked_srid, &box)) {
        const SgStatus converted = SgsEnvelopeToPlane(cr, &box, &out->envelope);
        if (converted) {
            db_report_kiv_error(context, function, JXS_map_shape_error_to_kiv(converted), 2);
            return 0;
        }
        out->coordref = cr;
        return 1;
    }
    const int st = gpkg ? db_geopackage_blob_get_extent(blob, length, cr, &out->envelope)
                        : db_geometry_blob_get_extent(blob, length, cr, &out->envelope);
    if (work && st == 0) S_keep_extent(work->extent, blob, length, cr, out->envelope);
    else if (work) work->extent.valid = false;
    if (st) {
        S_report_extent_failure(context, function, gpkg, st);
        return 0;
    }
    out->coordref = cr;
    return 1;
}

extern "C" int S_NativeBlobWalksWhole(sqlite3_context* context, const unsigned char* blob, int64_t length, int keep,
                                      int* convex)
{
    GlobalFuncInfo* info = S_info(context);
    int srid = 0;
    SgIntEnvelope box;
    return S_walked(context, blob, length, keep != 0, &srid, &box, convex) &&
                   S_coordref_cached(info, info->database_name, srid)
               ? 1
               : 0;
}

extern "C" void S_KeepGeoPackageExtent(sqlite3_context* context, const unsigned char* blob, int64_t length,
                                       comp_feature* f)
{
    // Only a blob whose header holds no envelope is read through the memo.
    if (length < 8 || ((blob[3] >> 1) & 7) != 0) return;
    RowWork* work = S_row_work(context);
    SgShape& s = f->feature_shape;
    if (!work || !s.coordref || s.entity == 0 || s.parametric) return;
    SgEnvelope e;
    if (SgShapeGetExtent(&s, 0, &e) != SG_SUCCESS || e.minx > e.maxx) return;
    S_keep_extent(work->extent, blob, length, s.coordref, e);
}

extern "C" int S_NativeBlobReadsWhole(sqlite3_context* context, const unsigned char* blob, int64_t length)
{
    GlobalFuncInfo* info = S_info(context);
    if (info->is_geopackage || !blob) return 0;
    // A plain point (the commonest stored value): its header and one pair, as the walk would
    // read them. (The point count, bytes 4 to 7, read first: other values go straight to the
    // walk.)
    int srid = 0, kind = 0, content = 0;
    int64_t x = 0, y = 0;
    if (length >= NATIVE_BLOB_HEADER && blob[4] == 1 && !blob[5] && !blob[6] && !blob[7] &&
        db_blob_plain_point(blob, length, &srid, &kind, &content, &x, &y))
        return S_coordref_cached(info, info->database_name, srid) ? 1 : 0;
    // The checked walk itself: a reader's blob is not kept, and in a scan the memo of the blob a
    // column check last walked (S_walked) holds another row's.
    SgIntEnvelope box;
    return db_geometry_blob_walk(blob, length, &srid, &box, nullptr) && S_coordref_cached(info, info->database_name, srid)
               ? 1
               : 0;
}

extern "C" int S_GeometryArgReadsWhole(sqlite3_context* context, sqlite3_value** argv, int index,
                                       const char* function)
{
    // The extent readers read exactly the values that read whole (a native blob by the checked
    // walk of its coordinates where it can tell), and refuse the others with the decoder's error.
    // The walk alone answers for a native blob of a cached SRID on a native connection.
    sqlite3_value* arg = argv[index];
    if (!S_info(context)->is_geopackage && sqlite3_value_type(arg) == SQLITE_BLOB) {
        const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(arg));
        if (S_NativeBlobReadsWhole(context, blob, sqlite3_value_bytes(arg))) return 1;
    }
    EnvRelateInfo ignored;
    return S_GeometryArg2EnvExtent(context, argv, index, nullptr, function, 1, &ignored);
}

extern "C" int S_GeoPackageMembersRead(sqlite3_context* context, const unsigned char* blob, int64_t length)
{
    GlobalFuncInfo* info = S_info(context);
    GeoPackageBlobHeader h;
    if (int st = db_geopackage_blob_get_geometry_header(blob, length, &h)) return st;
    SgCoordRef* cr = S_coordref_cached(info, info->database_name, h.srs_id);
    if (!cr) return DB_SRID_NOT_FOUND;
    SgEnvelope e;
    const int st = db_geopackage_blob_get_extent(blob, length, cr, &e);
    return st == -2018 ? DB_NOMEM : st;
}

extern "C" int S_GeometryArg2SystemExtent(sqlite3_context* context, sqlite3_value** argv, int index,
                                          const char* function, SgIntEnvelope* envelope, SgCoordRef** coordref)
{
    const unsigned char* blob = nullptr;
    int64_t length = 0;
    if (S_extent_argument(context, argv, index, nullptr, function, 1, &blob, &length, coordref) <= 0) return 0;
    // A GeoPackage blob holds its envelope in plane units.
    if (S_blob_is_geopackage(blob, length, false)) {
        SgEnvelope plane;
        if (const int st = db_geopackage_blob_get_extent(blob, length, *coordref, &plane)) {
            S_report_extent_failure(context, function, true, st);
            return 0;
        }
        if (plane.minx > plane.maxx || plane.miny > plane.maxy) {
            *envelope = {SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MAX,
                         SG_EMPTY_INT_ENVELOPE_MAX};
            return 1;
        }
        if (SgStatus st = SgsEnvelopeToSystem(*coordref, &plane, envelope)) {
            db_report_shape_error(context, function, st, 1);
            return 0;
        }
        return 1;
    }
    if (const int st = db_geometry_blob_get_system_extent(blob, length, *coordref, envelope)) {
        S_report_extent_failure(context, function, false, st);
        return 0;
    }
    return 1;
}

namespace {

// The connection's blob of the feature into *blob (grown with grow from *capacity bytes).
// Answers 1, or 0 with the error set; the buffer stays the caller's either way.
int S_write_result(sqlite3_context* context, const char* function, comp_feature* f, int sql_type, int flags,
                   int alloc_site, int compress_site, int blob_site, DbGrowRoutine grow, unsigned char** blob,
                   int64_t* capacity, int64_t* length, bool geopackage)
{
    GlobalFuncInfo* info = S_info(context);
    int st;
    if (geopackage) {
        st = db_compressed_feature_to_geopackage_blob(f, S_ShapeSqlTypeToWkbType(sql_type), grow,
                                                      info->is_little_endian, 0, blob, capacity, length);
        if (st) {
            db_report_kiv_error(context, function, st, blob_site);
            return 0;
        }
        return 1;
    }
    if ((st = JXS_comp_feature_alloc(f, f->feature_shape.numpts, flags, 0))) {
        db_report_kiv_error(context, function, st, alloc_site);
        return 0;
    }
    if ((st = JXS_feature_compress(f, flags))) {
        db_report_kiv_error(context, function, st, compress_site);
        return 0;
    }
    st = db_compressed_feature_to_blob(f, sql_type, grow, blob, capacity, length);
    if (st) {
        db_report_kiv_error(context, function, st, blob_site);
        return 0;
    }
    return 1;
}

}  // namespace

extern "C" int S_FeatureToResultBlob(sqlite3_context* context, const char* function, comp_feature* f, int sql_type,
                                     int flags, int alloc_site, int compress_site, int blob_site,
                                     unsigned char** blob, int64_t* length)
{
    *blob = nullptr;
    int64_t capacity = 0;
    if (!S_write_result(context, function, f, sql_type, flags, alloc_site, compress_site, blob_site, S_grow, blob,
                        &capacity, length, S_info(context)->is_geopackage)) {
        sqlite3_free(*blob);
        *blob = nullptr;
        return 0;
    }
    S_note_result(context, function, *blob, *length);
    return 1;
}

extern "C" int S_FeatureToBlobOfForm(sqlite3_context* context, const char* function, comp_feature* f, int sql_type,
                                     int flags, int geopackage, int site, unsigned char** blob, int64_t* length)
{
    *blob = nullptr;
    int64_t capacity = 0;
    if (!S_write_result(context, function, f, sql_type, flags, site, site, site, S_grow, blob, &capacity, length,
                        geopackage != 0)) {
        sqlite3_free(*blob);
        *blob = nullptr;
        return 0;
    }
    return 1;
}

extern "C" int S_ResultFeature(sqlite3_context* context, const char* function, comp_feature* f, int sql_type,
                               int flags, int alloc_site, int compress_site, int blob_site, GeometryBlobInfo* keep)
{
    RowOutput out(context);
    int64_t length = 0;
    if (!S_write_result(context, function, f, sql_type, flags, alloc_site, compress_site, blob_site, S_grow_heap,
                        out.buffer(), out.capacity(), &length, S_info(context)->is_geopackage))
        return 0;
    sqlite3_result_blob64(context, *out.buffer(), static_cast<sqlite3_uint64>(length), SQLITE_TRANSIENT);
    S_note_result(context, function, *out.buffer(), length);
    if (keep && (keep->blob = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(length))))) {
        memcpy(keep->blob, *out.buffer(), static_cast<size_t>(length));
        keep->length = length;
    }
    return 1;
}
