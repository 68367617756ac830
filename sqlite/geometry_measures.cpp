// Measures and validity of geometries: ST_Length, ST_Perimeter and ST_Area (plane units, or a
// named linear unit through the shape library's unit measures), ST_Distance (each decoded and
// staged argument kept for the statement, so a constant geometry is prepared once), ST_IsSimple
// from the shape's type and points (an area ring by ring), and ST_IsValid, which walks the stored
// blob's header varints and verifies the stored points of an area.
#include "sqlite/geometry_measures.h"

#include <stdlib.h>
#include <string.h>
#include "shape/kernel/sg_distance.h"
#include "shape/kernel/sg_joined_rings.h"
#include "shape/kernel/sg_named_units.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_parts.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"
#include "shape/model/sg_units.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/db_messages.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_types.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/interrupts.h"
#include "sqlite/native_blob.h"
#include "sqlite/spatial_relations.h"

namespace geometry_measures {

// Body codes of S_Length_Main and S_Area_Main.
constexpr int kArea = 9;
constexpr int kAreaLU = 10;
constexpr int kLength = 11;
constexpr int kLengthLU = 12;
constexpr int kPerimeter = 13;
constexpr int kPerimeterLU = 14;

GlobalFuncInfo* S_info(sqlite3_context* context) { return static_cast<GlobalFuncInfo*>(sqlite3_user_data(context)); }

// The unit argument of an LU form: TEXT, else the argument-type error. Null after reporting.
const char* S_unit_argument(sqlite3_context* context, sqlite3_value* arg, int position, const char* name)
{
    if (sqlite3_value_type(arg) != SQLITE_TEXT) {
        db_report_message(context, "Invalid type for argument %d for %s", position, name);
        return nullptr;
    }
    const auto* unit = reinterpret_cast<const char*>(sqlite3_value_text(arg));
    if (!unit) sqlite3_result_error_nomem(context);
    return unit;
}

// Length, perimeter (line and area kinds apart) and area of argument 1, planar or in a unit.
void S_Measure_Main(sqlite3_context* context, sqlite3_value** argv, int code, const char* unit, const char* name)
{
    const InterruptScope interrupts(context);
    comp_feature f;
    int type = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, &f, &type)) return;
    const bool accepted = code == kLength || code == kLengthLU ? S_kind_is_linear(type) : S_kind_is_areal(type);
    if (!accepted) {
        S_FeatureFree(&f);
        return db_report_message(context, "%s: Operation not valid on supplied shape type", name);
    }
    SgShape* s = &f.feature_shape;
    const bool empty = s->entity == SG_ENTITY_NIL;
    double value = 0;
    SgStatus st = empty ? SG_SUCCESS : SgsShapeGenerateParametricPts(s);
    if (st == SG_SUCCESS) {
        switch (code) {
        case kArea: st = empty ? SG_SUCCESS : SgShapeGetArea(s, 0, &value); break;
        case kAreaLU: st = SgShapeGetAreaLU(s, unit, &value); break;
        case kLengthLU:
        case kPerimeterLU: st = SgShapeGetLengthLU(s, unit, &value); break;
        default: st = empty ? SG_SUCCESS : SgShapeGetLength(s, 0, &value); break;
        }
    }
    // A measure in a named unit needs the system's ellipsoid or linear unit: a system defined
    // without a coordinate system (srtext 'UNKNOWN') has neither.
    const bool no_system = unit && st == SG_INVALID_COORDREF_OBJECT && s->coordref && !s->coordref->coordsys;
    const int srid = s->coordref ? s->coordref->srid : 0;
    if (no_system) {
        S_FeatureFree(&f);
        return db_report_message(context,
                                 "%s: SRID %d has no coordinate system (no ellipsoid or unit) to measure in '%s'",
                                 name, srid, unit);
    }
    if (st == SG_INVALID_LINEAR_UNIT) db_report_linear_unit_error(context, name, 3, unit);
    else if (st != SG_SUCCESS) db_report_shape_error_of(context, name, st, 3, s, nullptr);
    S_FeatureFree(&f);
    if (st != SG_SUCCESS) return;
    if (empty) return sqlite3_result_null(context);
    sqlite3_result_double(context, value);
}

void S_Length_Main(sqlite3_context* context, sqlite3_value** argv, int code, const char* name)
{
    const char* unit = nullptr;
    if ((code == kLengthLU || code == kPerimeterLU) && !(unit = S_unit_argument(context, argv[1], 2, name))) return;
    S_Measure_Main(context, argv, code, unit, name);
}

void S_Area_Main(sqlite3_context* context, sqlite3_value** argv, int code)
{
    const char* unit = nullptr;
    if (code == kAreaLU && !(unit = S_unit_argument(context, argv[1], 2, "ST_Area"))) return;
    S_Measure_Main(context, argv, code, unit, "ST_Area");
}

// The per-statement record of argument INDEX, as the relation predicates keep theirs: the
// decoded shape with its staged form (made by the first distance search that needs it); no
// relation program. The kept one, or a new one decoded (against GIVEN when not null). Null
// with the result set (NULL for a NULL or empty geometry, else the error).
RelateInfo* S_distance_arg(sqlite3_context* context, sqlite3_value** argv, int index, SgCoordRef* given, bool* made)
{
    *made = false;
    if (auto* kept = static_cast<RelateInfo*>(sqlite3_get_auxdata(context, index))) return kept;
    auto* info = static_cast<RelateInfo*>(sqlite3_malloc(sizeof(RelateInfo)));
    if (!info) {
        sqlite3_result_error_nomem(context);
        return nullptr;
    }
    memset(info, 0, sizeof *info);
    if (!S_GeometryArg2Shape(context, argv, index, given, "ST_Distance", &info->staged.shape, nullptr)) {
        sqlite3_free(info);
        return nullptr;
    }
    *made = true;
    return info;
}

// SRIDs that name the same reference: equal, or both undefined in a GeoPackage.
bool S_same_srid(const GlobalFuncInfo* info, int a, int b)
{
    return a == b || (info->is_geopackage && (a == 0 || a == -1) && (b == 0 || b == -1));
}

void S_distance(sqlite3_context* context, sqlite3_value** argv)
{
    const InterruptScope interrupts(context);
    bool made1 = false, made2 = false;
    RelateInfo* a = S_distance_arg(context, argv, 0, nullptr, &made1);
    if (!a) return;
    SgShape* shape1 = a->staged.shape;
    RelateInfo* b = S_distance_arg(context, argv, 1, shape1->coordref, &made2);
    auto discard = [&] {
        if (made1) S_free_RelateInfo(a);
        if (made2) S_free_RelateInfo(b);
    };
    if (!b) return discard();
    SgShape* shape2 = b->staged.shape;
    // A kept argument was checked against the other argument of its first row only.
    const int srid1 = shape1->coordref->srid, srid2 = shape2->coordref->srid;
    if (!S_same_srid(S_info(context), srid1, srid2)) {
        discard();
        return db_report_message(context, "ST_Distance: mismatch in coordinate reference systems (%d != %d)", srid1,
                                 srid2);
    }
    // The records' staged forms serve the search; staging it makes becomes theirs.
    SgProximityContext work;
    memset(&work, 0, sizeof work);
    work.staged1 = a->staged;
    work.staged2 = b->staged;
    double distance = 0;
    const SgStatus st = SgsProximityMem(shape1, shape2, &distance, 1, &work);
    if (work.staged1.block && !a->staged.block) a->staged = work.staged1;
    if (work.staged2.block && !b->staged.block) b->staged = work.staged2;
    if (st != SG_SUCCESS) {
        discard();
        return db_report_shape_error(context, "ST_Distance", st, 5);
    }
    const SgCoordRef* cr = shape1->coordref;
    double plane = 0;
    SgsLFloatValueToPlane(&plane, 0, cr->xyunits, cr->xycround, cr->xyhalfsu, distance);
    // SQLite may free a record at once here: neither is used after being handed over.
    if (made1) sqlite3_set_auxdata(context, 0, a, S_free_RelateInfo);
    if (made2) sqlite3_set_auxdata(context, 1, b, S_free_RelateInfo);
    sqlite3_result_double(context, plane);
}

void S_distance_lu(sqlite3_context* context, sqlite3_value** argv)
{
    const InterruptScope interrupts(context);
    comp_feature f1, f2;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, "ST_Distance", &f1, nullptr)) return;
    if (!S_GeometryArg2Feature(context, argv, 1, f1.feature_shape.coordref, "ST_Distance", &f2, nullptr)) {
        S_FeatureFree(&f1);
        return;
    }
    const char* unit = S_unit_argument(context, argv[2], 3, "ST_Distance");
    double distance = 0;
    SgStatus st = SG_SUCCESS;
    const bool empty = f1.feature_shape.entity == SG_ENTITY_NIL || f2.feature_shape.entity == SG_ENTITY_NIL;
    if (unit && !empty) st = SgShapeCalculateDistanceLU(&f1.feature_shape, &f2.feature_shape, unit, &distance, 1);
    if (st == SG_INVALID_LINEAR_UNIT) db_report_linear_unit_error(context, "ST_Distance", 5, unit);
    else if (st != SG_SUCCESS)
        db_report_shape_error_of(context, "ST_Distance", st, 5, &f1.feature_shape, &f2.feature_shape);
    S_FeatureFree(&f1);
    S_FeatureFree(&f2);
    if (!unit || st != SG_SUCCESS) return;
    if (empty) return sqlite3_result_null(context);
    sqlite3_result_double(context, distance);
}

// Multipoint simplicity: no two points share x and y.
SgStatus S_multipoint_is_simple(SgShape* s, int* simple)
{
    *simple = 1;
    if (s->numpts < 2) return SG_SUCCESS;
    POINT_REF* sorted = nullptr;
    int32_t entries = 0;
    const SgStatus st = SgsShapeSortPointArray(s, 0, s->numpts - 1, &sorted, &entries);
    for (int32_t i = 1; st == SG_SUCCESS && i < entries && *simple; ++i)
        *simple = !(sorted[i].x == sorted[i - 1].x && sorted[i].y == sorted[i - 1].y);
    SgsFree(sorted);
    return st;
}

// Verification of a copy of the shape: 0 when it takes the shape, its status when it refuses it.
SgStatus S_verifies(const SgShape* s)
{
    SgShape* copy = nullptr;
    SgStatus st = SgShapeCreate(s->coordref, &copy);
    if (st == SG_SUCCESS) st = SgsShapeDuplicate(s, copy);
    if (st == SG_SUCCESS) st = SgsShapeVerify(copy);
    SgShapeFree(copy);
    return st;
}

// Polygon simplicity, ring by ring: every ring, taken alone, is a closed line that meets itself
// only where it closes (rings of one polygon may touch or cross each other and stay simple).
// An area that verifies has simple rings; otherwise each ring is verified alone, in the ring
// form the writers write (a shell and a hole joined at a vertex are two rings).
SgStatus S_rings_are_simple(const SgShape* s, int* simple)
{
    *simple = 1;
    SgStatus st = S_verifies(s);
    if (st == SG_SUCCESS || st == SG_OUT_OF_MEMORY) return st;
    SgShape* rings = nullptr;
    SgShape* ring = nullptr;
    st = SgShapeCreate(s->coordref, &rings);
    if (st == SG_SUCCESS) st = SgsShapeDuplicate(s, rings);
    // Rings that cannot be parted where they join stay as they are: each then meets itself.
    // Memory refused on the way is a failure, not such rings.
    bool joined = false;
    if (st == SG_SUCCESS) st = sgk::has_joined_rings(rings, &joined);
    if (st == SG_SUCCESS && joined) {
        const SgStatus parted = SgShapeInclusionsToRings(rings);
        if (parted == SG_OUT_OF_MEMORY) st = parted;
        else if (parted != SG_SUCCESS) st = SgsShapeDuplicate(s, rings);
    }
    if (st == SG_SUCCESS) st = SgShapeCreate(s->coordref, &ring);
    const SgSimpleIntPoint* p = rings ? rings->points : nullptr;
    for (int32_t first = 0; st == SG_SUCCESS && *simple && first < rings->numpts;) {
        if (SgIsPartSeparator(p[first])) {
            ++first;
            continue;
        }
        int32_t close = first + 1;
        while (close < rings->numpts && !SgIsPartSeparator(p[close]) &&
               !(p[close].x == p[first].x && p[close].y == p[first].y))
            ++close;
        if (close == rings->numpts || SgIsPartSeparator(p[close])) {
            *simple = 0; // a ring that does not close
            break;
        }
        const int32_t n = close - first + 1;
        st = SgsShapeAllocate(ring, n, 0, 0);
        if (st != SG_SUCCESS) break;
        memcpy(ring->points, p + first, static_cast<size_t>(n) * sizeof *p);
        ring->numpts = n;
        ring->entity = SG_ENTITY_AREA;
        ring->flags = 0;
        const SgStatus alone = SgsShapeVerify(ring);
        if (alone == SG_OUT_OF_MEMORY) st = alone;
        else if (alone != SG_SUCCESS) *simple = 0;
        first = close + 1;
    }
    SgShapeFree(ring);
    SgShapeFree(rings);
    return st;
}

void S_is_simple(sqlite3_context* context, sqlite3_value** argv)
{
    comp_feature f;
    int type = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, "ST_Simple", &f, &type)) return;
    SgShape* s = &f.feature_shape;
    int simple = 0;
    SgStatus st = SG_SUCCESS;
    if (S_kind_base(type) == GEO_KIND_POINT) {
        simple = 1;
    } else if (S_kind_is_areal(type)) {
        simple = 1;
        if ((s->entity & 0xFF) == SG_ENTITY_AREA) st = S_rings_are_simple(s, &simple);
    } else if (S_kind_is_linear(type)) {
        // A simple line is one that verification takes as such. A line of one part stored as a
        // plain line is verified too: its text reads back as a simple line when it is one.
        // (Parts that meet at their ends stay a plain line, as the text reader leaves them.)
        if (s->entity == SG_ENTITY_LINE) s->entity = SG_ENTITY_SIMPLE_LINE;
        simple = s->entity == SG_ENTITY_NIL || (s->entity & 0xFF) == SG_ENTITY_SIMPLE_LINE;
        if (simple && s->entity != SG_ENTITY_NIL) {
            st = S_verifies(s);
            simple = st == SG_SUCCESS;
            if (st != SG_OUT_OF_MEMORY) st = SG_SUCCESS;
        }
    } else if (S_kind_base(type) == GEO_KIND_MULTIPOINT) {
        st = S_multipoint_is_simple(s, &simple);
    }
    S_FeatureFree(&f);
    if (st != SG_SUCCESS) return db_report_shape_error(context, "ST_Simple", st, 3);
    sqlite3_result_int(context, simple);
}

// Bounded varint reader over the blob.
struct Cursor {
    const unsigned char* pos;
    const unsigned char* end;
    bool next(int64_t* v)
    {
        pos = pos ? JXS_decode_varINT64_n(pos, end, v) : nullptr;
        return pos != nullptr;
    }
};

// Entity, kind and point count agree.
bool S_entity_fits(int entity, int kind, int64_t points)
{
    const int base = S_kind_base(kind);
    switch (entity) {
    case SG_ENTITY_NIL: return points == 0;
    case SG_ENTITY_POINT: return points == 1 && (base == GEO_KIND_POINT || base == GEO_KIND_MULTIPOINT);
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE: return points >= 2 && S_kind_is_linear(kind);
    case SG_ENTITY_AREA: return points >= 4 && S_kind_is_areal(kind);
    case SG_ENTITY_POINT | SG_ENTITY_MULTIPART: return points >= 1 && base == GEO_KIND_MULTIPOINT;
    case SG_ENTITY_LINE | SG_ENTITY_MULTIPART:
    case SG_ENTITY_SIMPLE_LINE | SG_ENTITY_MULTIPART: return points >= 2 && base == GEO_KIND_MULTILINESTRING;
    case SG_ENTITY_AREA | SG_ENTITY_MULTIPART: return points >= 4 && base == GEO_KIND_MULTIPOLYGON;
    default: return false;
    }
}

}  // namespace geometry_measures

using namespace geometry_measures;

// The stored points of a native blob whose structure has been read: the blob must read whole
// (as every reader decodes it), and an area is verified as stored (its rings must not cross or
// touch where they may not, holes must lie in their shells, parts must not overlap). Points and
// lines, simple or not, and parametric shapes are valid once they read. 1 valid, 0 refused, -1
// out of memory.
int S_native_geometry_verifies(const unsigned char* blob, int64_t length, int* status, bool read_whole)
{
    GeometryBlobHeader h;
    if (status) *status = 0;
    if (int header = db_blob_get_compressed_feature_header(blob, length, &h)) {
        if (status) *status = header;
        return 0;
    }
    // The decoder writes the SRID into the coordinate reference and uses nothing else of it;
    // verification works in the stored system units.
    SgCoordRef srid_only;
    memset(&srid_only, 0, sizeof srid_only);
    comp_feature f;
    memset(&f, 0, sizeof f);
    f.feature_shape.coordref = &srid_only;
    int sql_type = 0;
    int st = db_blob_to_compressed_feature(blob, length, &f, &sql_type);
    int valid = 0;
    if (st == 0) {
        SgsShapeSetActive(&f.feature_shape);
        st = JXS_feature_uncompress(1, &f, nullptr);
    }
    if (st == 0 && !read_whole) st = db_blob_check_decoded(blob, length, &f, sql_type);
    if (st == 0 && (JXS_comp_feature_is_parametric(&f) || (h.entity & 0xFF) != SG_ENTITY_AREA)) {
        valid = 1;
    } else if (st == 0) {
        const SgStatus verified = SgsShapeVerify(&f.feature_shape);
        valid = verified == SG_SUCCESS ? 1 : verified == SG_OUT_OF_MEMORY ? -1 : 0;
        if (status && valid == 0) *status = JXS_map_shape_error_to_kiv(verified);
    }
    if (status && valid == 0 && st != 0) *status = st;
    if (st == JXS_ERR_NO_MEMORY || st == -12) valid = -1; // the codec's and the blob reader's numbers
    // The parametric record the decoder made is the feature's too.
    SgsFree(f.feature_shape.parametric);
    f.feature_shape.parametric = nullptr;
    f.feature_shape.coordref = nullptr;
    JXS_comp_feature_free(&f);
    return valid;
}

extern "C" int S_native_blob_is_valid(const unsigned char* blob, int64_t length)
{
    GeometryBlobHeader h;
    if (length < NATIVE_BLOB_MIN || db_blob_get_compressed_feature_header(blob, length, &h)) return 0;
    const int64_t points = static_cast<uint32_t>(h.point_count);
    Cursor c{blob + NATIVE_BLOB_HEADER, blob + length};
    if (points > 10) {
        int64_t e[4];
        for (int64_t& v : e)
            if (!c.next(&v)) return 0;
        if (e[2] < e[0] || e[3] < e[1]) return 0;
    }
    const int entity = h.entity;
    constexpr int kMultiArea = SG_ENTITY_AREA | SG_ENTITY_MULTIPART;
    if (entity == (SG_ENTITY_LINE | SG_ENTITY_MULTIPART) || entity == (SG_ENTITY_SIMPLE_LINE | SG_ENTITY_MULTIPART) ||
        entity == kMultiArea) {
        const int64_t smallest = entity == kMultiArea ? 5 : 3;
        int64_t count = 0, sum = 0;
        if (!c.next(&count) || count < 1) return 0;
        for (int64_t i = 0; i < count; ++i) {
            int64_t size = 0;
            if (!c.next(&size) || size < smallest) return 0;
            sum += size;
            if (sum >= points) return 0;
        }
    }
    if (!S_entity_fits(h.entity, h.sql_type, points)) return 0;
    const int64_t rest = c.end - c.pos;
    if (rest < JXS_COMP_HEADER_SIZE || rest > INT32_MAX) return 0;
    comp_feature probe{};
    probe.buffer = const_cast<unsigned char*>(c.pos);
    probe.buffer_capacity = static_cast<int32_t>(rest);
    return JXS_get_compressed_buffer_size(&probe) == rest ? 1 : 0;
}

extern "C" void S_ST_Length_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_Length_Main(context, argv, kLength, "ST_Length");
}

extern "C" void S_ST_LengthLU_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_Length_Main(context, argv, kLengthLU, "ST_Length");
}

extern "C" void S_ST_Perimeter_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_Length_Main(context, argv, kPerimeter, "ST_Perimeter");
}

extern "C" void S_ST_PerimeterLU_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_Length_Main(context, argv, kPerimeterLU, "ST_Perimeter");
}

extern "C" void S_ST_Area_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_Area_Main(context, argv, kArea);
}

extern "C" void S_ST_AreaLU_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_Area_Main(context, argv, kAreaLU);
}

extern "C" void S_ST_Distance_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_distance(context, argv);
}

extern "C" void S_ST_DistanceLU_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_distance_lu(context, argv);
}

extern "C" void S_ST_IsSimple_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_is_simple(context, argv);
}

namespace {

// 1 when the connection knows the SRID of a blob of the given form (its coordinate reference is
// cached or found, for a native blob on a GeoPackage connection in the native catalog the readers
// use), 0 when it does not, -1 when memory ran out. Nothing is reported.
int S_srid_known(sqlite3_context* context, bool geopackage_blob, int srid)
{
    GlobalFuncInfo* info = S_info(context);
    const bool foreign_native = info->is_geopackage && !geopackage_blob;
    if (!foreign_native && S_coordref_cached(info, info->database_name, srid)) return 1;
    GlobalFuncInfo snapshot = *info;
    SgCoordRef* cr = nullptr;
    int status = 0;
    sqlite3* db = sqlite3_context_db_handle(context);
    const int rc = foreign_native
                       ? S_native_coordref_on_geopackage(db, info, snapshot.database_name, srid, &cr, &status)
                       : S_coordref_from_srid(db, info, &snapshot, srid, &cr, &status);
    S_restore_execution_context(context, &snapshot);
    if (rc == SQLITE_NOMEM || status == -2018) return -1;
    return rc == SQLITE_OK && status == 0 && cr ? 1 : 0;
}

}  // namespace

extern "C" void S_ST_IsValid_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    sqlite3_value* arg = argv[0];
    const int type = sqlite3_value_type(arg);
    if (type == SQLITE_NULL) return sqlite3_result_int(context, 1);
    if (type != SQLITE_BLOB) return sqlite3_result_int(context, 0);
    int64_t length = 0;
    const unsigned char* blob = S_ValueBlob(arg, &length);
    if (!blob) return sqlite3_result_error_nomem(context);
    if (length == 0) return sqlite3_result_int(context, 0);
    int valid = 0;
    if (S_blob_is_geopackage(blob, length, S_info(context)->is_geopackage)) {
        valid = db_geopackage_is_valid(blob, length);
        GeoPackageBlobHeader h;
        // Valid only when it reads as every reader reads it, on the coordinate reference of its
        // SRID: one the connection does not know reads nowhere.
        if (valid && db_geopackage_blob_get_geometry_header(blob, length, &h) != 0) valid = 0;
        if (valid) {
            const int known = S_srid_known(context, true, h.srs_id);
            if (known < 0) return sqlite3_result_error_nomem(context);
            valid = known;
        }
        if (valid) {
            RowFeature f(context);
            GlobalFuncInfo snapshot = *S_info(context);
            int status = 0;
            const int decoded = S_GeometryArg2FeatureStatus(context, argv, 0, "ST_IsValid", f.get(), &status);
            S_restore_execution_context(context, &snapshot);
            // A collection of mixed kinds is valid when each of its members is.
            const bool mixed = !decoded && status == DB_MIXED_COLLECTION;
            if (mixed) status = S_GeoPackageMembersRead(context, blob, length);
            if (status == DB_NOMEM) return sqlite3_result_error_nomem(context);
            valid = decoded || (mixed && status == 0) ? 1 : 0;
        }
    } else if (S_native_blob_is_valid(blob, length)) {
        valid = S_native_geometry_verifies(blob, length);
        if (valid < 0) return sqlite3_result_error_nomem(context);
        if (valid) {
            // Every reader reads a value on the coordinate reference of its SRID: one the
            // connection does not know reads nowhere, so it is not valid either.
            GeometryBlobHeader h;
            const int known = db_blob_get_compressed_feature_header(blob, length, &h) ? 0 : S_srid_known(context, false, h.srid);
            if (known < 0) return sqlite3_result_error_nomem(context);
            valid = known;
        }
    }
    sqlite3_result_int(context, valid);
}
