// Parts, rings and points of geometries: the counts ST_NumPoints, ST_Numinteriorring and
// ST_NumGeometries, the tests ST_IsClosed and ST_IsRing, and the extractions ST_ExteriorRing,
// ST_InteriorRingN and ST_GeometryN, which build a new geometry and store it as the derived
// geometries do. The shape work is the shape library's. An area's rings, points and parts are
// those of the area as its text and WKB are written: a hole stored joined to itself where it
// touches itself is two holes there.
#include <stdint.h>
#include <string.h>
#include "shape/kernel/sg_part_ops.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/encoder_areas.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_parts.h"
#include "shape/model/sg_shape.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_functions.h"
#include "sqlite/geometry_types.h"
#include "sqlite/geopackage_blob.h"

namespace {

// Body codes of S_IsClosed_Main.
constexpr int kClosedTest = 24;
constexpr int kRingTest = 25;

const GlobalFuncInfo* S_info(sqlite3_context* context)
{
    return static_cast<const GlobalFuncInfo*>(sqlite3_user_data(context));
}

// Whether the argument is taken as a GeoPackage blob: one by its first bytes, or, when it is no
// blob of either form (or no blob), one of the connection's form.
bool S_geopackage_argument(const GlobalFuncInfo* info, sqlite3_value* arg)
{
    if (sqlite3_value_type(arg) != SQLITE_BLOB) return info->is_geopackage;
    const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(arg));
    return blob ? S_blob_is_geopackage(blob, sqlite3_value_bytes(arg), info->is_geopackage) : info->is_geopackage;
}

// Whether a GeoPackage argument's header names a polygon or a multipolygon (any z and m): the
// decoder cleans their rings, and a ring that crosses itself reads as several shells, so their
// parts are counted and taken from the decoded value, not from the WKB's members. So are those
// of a collection of one kind (below).
bool S_geopackage_areas(sqlite3_value* arg)
{
    if (sqlite3_value_type(arg) != SQLITE_BLOB) return false;
    const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(arg));
    GeoPackageBlobHeader h;
    if (!blob || db_geopackage_blob_get_geometry_header(blob, sqlite3_value_bytes(arg), &h)) return false;
    const int base = h.wkb_type % 1000;
    if (h.wkb_type > 0 && h.wkb_type <= 3006 && (base == 3 || base == 6)) return true;
    // A collection whose members are of one dimension reads as the multi kind of that
    // dimension, whose parts are those of its members (a multi member's parts each on its own):
    // counted and taken from the decoded value too. One of mixed kinds has its members.
    int read = 0, dimensions = 0;
    return base == 7 && db_geopackage_blob_read_kind(blob, sqlite3_value_bytes(arg), &read, &dimensions) == 0 &&
           read % 1000 != 7;
}

// The decoded shape as the text and WKB writers write it: the shape itself, or for an area whose
// rings touch (a ring through one of its own vertices again, two rings sharing a vertex) a copy
// in which every ring closes on its own, so that rings, points and parts are counted and taken as
// the text shows them. status is the writers' own when the rings cannot be parted.
struct AsWritten {
    sgmodel::OwnedShape copy;
    SgShape* shape = nullptr;
    SgStatus status = SG_SUCCESS;
    explicit AsWritten(SgShape* decoded) { status = sgmodel::area_in_ring_form(decoded, copy, shape); }
};

// Whether a GeoPackage argument's header names a multipoint (any z and m): its member n is its
// n-th point, taken from the decoded value as a point (the WKB member reader keeps a multipoint
// for it).
bool S_geopackage_multipoint(sqlite3_value* arg)
{
    if (sqlite3_value_type(arg) != SQLITE_BLOB) return false;
    const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(arg));
    GeoPackageBlobHeader h;
    if (!blob || db_geopackage_blob_get_geometry_header(blob, sqlite3_value_bytes(arg), &h)) return false;
    return h.wkb_type > 0 && h.wkb_type <= 3004 && h.wkb_type % 1000 == 4;
}

// A second argument that must be an INTEGER above 0; false when it is not.
bool S_positive_integer(sqlite3_value* arg, int64_t* n)
{
    if (sqlite3_value_numeric_type(arg) != SQLITE_INTEGER) return false;
    *n = sqlite3_value_int64(arg);
    return *n > 0;
}

// Compress flags of a result: its own z and m, or those of the argument's type when the
// result is nil.
int S_result_flags(const SgShape* result, int argument_type)
{
    return result->entity == 0 ? S_EflagsFromShapeSqlType(argument_type)
                               : (result->zvalues ? GEO_EFLAG_Z : 0) | (result->mvalues ? GEO_EFLAG_M : 0);
}

// Stores the result as the connection's blob; the result feature is freed.
void S_store_result(sqlite3_context* context, const char* name, comp_feature* result, int sql_type, int flags)
{
    unsigned char* blob = nullptr;
    int64_t length = 0;
    const int ok = S_FeatureToResultBlob(context, name, result, sql_type, flags, 8, 9, 10, &blob, &length);
    S_FeatureFree(result);
    if (ok) sqlite3_result_blob64(context, blob, static_cast<sqlite3_uint64>(length), sqlite3_free);
}

void S_IsClosed_Main(sqlite3_context* context, sqlite3_value** argv, int code, const char* name)
{
    comp_feature f;
    int type = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, &f, &type)) return;
    const SgShape* s = &f.feature_shape;
    const int base = S_kind_base(type);
    const bool accepted = base == GEO_KIND_LINESTRING || (code == kClosedTest && base == GEO_KIND_MULTILINESTRING);
    if (!accepted) {
        S_FeatureFree(&f);
        return db_report_message(context, "%s Operation not valid on supplied shape type", name);
    }
    // Only a simple line can be closed; every part must end where it starts (x and y). A line
    // of one part stored as a plain line is verified below as a simple line: its text reads
    // back as one when it is one.
    if (s->entity == SG_ENTITY_LINE) f.feature_shape.entity = SG_ENTITY_SIMPLE_LINE;
    int closed = s->entity == SG_ENTITY_SIMPLE_LINE || s->entity == (SG_ENTITY_SIMPLE_LINE | SG_ENTITY_MULTIPART);
    if (s->numpts < 1) closed = 0;
    for (int32_t first = 0; closed && first < s->numpts;) {
        const int32_t size = SgsShapeGetPartSize(s, first);
        if (size < 1) break;
        const SgSimpleIntPoint &a = s->points[first], &b = s->points[first + size - 1];
        closed = a.x == b.x && a.y == b.y;
        first += size + 1;
    }
    // A simple line crosses itself nowhere (in x and y, or with its z in three dimensions), as
    // its text reads back; one stored with its z dropped or added and not tested again may: it
    // is then a line, never closed.
    SgStatus st = SG_SUCCESS;
    if (closed && (st = SgsShapeVerify(&f.feature_shape)) != SG_SUCCESS) closed = 0;
    S_FeatureFree(&f);
    if (st == SG_OUT_OF_MEMORY) return sqlite3_result_error_nomem(context);
    sqlite3_result_int(context, closed);
}

// Copies ring `index` (0 the exterior ring) of part 1 of S, the argument as written, into the
// result as a simple line (a line when it crosses itself), through plane units, and frees the
// argument. Answers 0 or the failing status.
SgStatus S_copy_ring(comp_feature* argument, SgShape* s, int32_t index, SgShape* result, bool* nomem)
{
    int32_t points = 0, rings = 0;
    SgStatus st = SgShapeGetNumPoints(s, 1, 0, &points);
    if (st == SG_SUCCESS) st = SgShapeGetNumSubParts(s, 1, &rings);
    if (st != SG_SUCCESS) {
        S_FeatureFree(argument);
        return st;
    }
    const bool with_z = s->zvalues != nullptr, with_m = s->mvalues != nullptr;
    // One work buffer: x and y, z and m when the argument has them, then the ring offsets.
    const size_t n = static_cast<size_t>(points);
    const size_t per_point = 16 + (with_z ? 8 : 0) + (with_m ? 8 : 0) + 4;
    auto* block = static_cast<unsigned char*>(sqlite3_malloc64(per_point * n + 8));
    if (!block) {
        S_FeatureFree(argument);
        *nomem = true;
        return SG_OUT_OF_MEMORY;
    }
    auto* xy = reinterpret_cast<SgSimplePoint*>(block);
    auto* z = with_z ? reinterpret_cast<double*>(block + 16 * n) : nullptr;
    auto* m = with_m ? reinterpret_cast<double*>(block + (16 + (with_z ? 8 : 0)) * n) : nullptr;
    auto* offsets = reinterpret_cast<int32_t*>(block + (per_point - 4) * n);
    // Offsets the walk does not write stay -1: only the rings it found are copied, whatever the
    // counts said.
    for (size_t i = 0; i < n; ++i) offsets[i] = -1;
    st = SgShapeGetPoints(s, 1, 0, offsets, xy, z, m);
    S_FeatureFree(argument);
    int32_t found = 0;
    while (st == SG_SUCCESS && found < points && offsets[found] >= (found ? offsets[found - 1] + 1 : 0) &&
           offsets[found] < points)
        ++found;
    if (st == SG_SUCCESS && index >= found) st = SG_INVALID_PART_NUMBER;
    if (st == SG_SUCCESS) {
        const int32_t start = offsets[index];
        const int32_t end = index + 1 < found ? offsets[index + 1] : points;
        const int32_t first_offset = 0;
        st = SgShapeGenerateSimpleLine(end - start, 1, &first_offset, xy + start, z ? z + start : nullptr,
                                       m ? m + start : nullptr, result);
        // The ring of an area stored without verification may cross itself: it is the line its
        // points make, as the area's text shows it.
        if (st == SG_SELF_INTERSECTING)
            st = SgShapeGenerateLine(end - start, 1, &first_offset, xy + start, z ? z + start : nullptr,
                                     m ? m + start : nullptr, result);
    }
    sqlite3_free(block);
    return st;
}

void S_ExtractRing_Main(sqlite3_context* context, sqlite3_value** argv, int64_t index, const char* name)
{
    comp_feature f;
    int type = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, &f, &type)) return;
    SgShape* s = &f.feature_shape;
    auto fail_message = [&](const char* format) {
        S_FeatureFree(&f);
        db_report_message(context, format, name);
    };
    auto fail_status = [&](SgStatus st, int site) {
        S_FeatureFree(&f);
        db_report_shape_error(context, name, st, site);
    };
    if (S_kind_base(type) != GEO_KIND_POLYGON) return fail_message("%s Operation not valid on supplied shape type");
    if (s->entity == 0 || s->numpts < 1) {
        S_FeatureFree(&f);
        return sqlite3_result_null(context);
    }
    AsWritten written(s);
    if (written.status) return fail_status(written.status, 3);
    int32_t rings = 0, points = 0;
    if (SgStatus st = SgShapeGetNumSubParts(written.shape, 1, &rings)) return fail_status(st, 3);
    // An n past the last interior ring is refused, one past as any other: the rule of every N
    // accessor (ST_GeometryN, ST_PointN).
    if (index > rings - 1) return fail_message("ST_InteriorRingN: Invalid N");
    if (SgStatus st = SgShapeGetNumPoints(written.shape, 1, static_cast<int32_t>(index) + 1, &points)) {
        if (st != SG_INVALID_PART_NUMBER) return fail_status(st, 4);
        return fail_message("ST_InteriorRingN: Invalid N");
    }
    comp_feature result{};
    if (SgStatus st = S_ShapeInit(s->coordref, &result.feature_shape)) {
        S_FeatureFree(&result);
        return fail_status(st, 6);
    }
    bool nomem = false;
    const SgStatus st = S_copy_ring(&f, written.shape, static_cast<int32_t>(index), &result.feature_shape, &nomem);
    if (st) {
        S_FeatureFree(&result);
        if (nomem) return sqlite3_result_error_nomem(context);
        if (st == SG_INVALID_PART_NUMBER) return db_report_message(context, "%s: Invalid N", name);
        return db_report_shape_error(context, name, st, 7);
    }
    const int flags = S_result_flags(&result.feature_shape, type);
    S_store_result(context, name, &result,
                   S_EntityTypeToShapeSqlType(SG_ENTITY_LINE, flags & GEO_EFLAG_Z, flags & GEO_EFLAG_M), flags);
}

// A member of a GeoPackage collection that is itself a collection, answered on a GeoPackage
// connection as it stands: its bytes under a header of the value's srs_id, so that a nested
// collection of mixed kinds keeps its own members. False for any other member.
bool S_geopackage_collection_member(sqlite3_context* context, sqlite3_value* arg, int part)
{
    int64_t length = 0;
    const unsigned char* blob = S_ValueBlob(arg, &length);
    const unsigned char* member = nullptr;
    int64_t size = 0;
    int type = 0, empty = 0;
    if (!blob || db_geopackage_blob_member_wkb(blob, length, part, &member, &size, &type, &empty) != 0 ||
        type % 1000 != 7)
        return false;
    auto* out = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(size) + 8));
    if (!out) {
        sqlite3_result_error_nomem(context);
        return true;
    }
    GeoPackageBlobHeader h;
    db_geopackage_blob_get_geometry_header(blob, length, &h);
    out[0] = 'G';
    out[1] = 'P';
    out[2] = 0;
    out[3] = empty ? 0x11 : 0x01;
    S_export_GP32i(out + 4, h.srs_id, 1);
    memcpy(out + 8, member, static_cast<size_t>(size));
    sqlite3_result_blob64(context, out, static_cast<sqlite3_uint64>(size) + 8, sqlite3_free);
    return true;
}

// ST_GeometryN of a GeoPackage blob: member n read straight from the blob.
void S_geopackage_member(sqlite3_context* context, sqlite3_value** argv, int64_t n, const char* name)
{
    // The member is read for a value that reads whole only, as every other reader reads it.
    if (!S_GeometryArgReadsWhole(context, argv, 0, name)) return;
    // An n past the members is refused as on a native connection: a single geometry is its own
    // only member, and a geometry flagged empty has none.
    {
        int64_t value_length = 0;
        const unsigned char* value = S_ValueBlob(argv[0], &value_length);
        if (!value) return sqlite3_result_error_nomem(context);
        int wkb_type = 0, members = 0;
        if (db_geopackage_blob_get_info(value, value_length, S_info(context)->is_little_endian, &wkb_type, &members) ==
            0) {
            const int base = wkb_type % 1000;
            if ((base >= 1 && base <= 3 && n > 1) || n > members)
                return db_report_message(context, "%s: Invalid N", name);
        }
    }
    const int part = n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
    if (S_info(context)->is_geopackage && S_geopackage_collection_member(context, argv[0], part)) return;
    comp_feature f;
    int type = 0;
    if (!S_GeometryArg2FeatureEx(context, argv, 0, part, -1, nullptr, name, &f, &type)) return;
    unsigned char* blob = nullptr;
    int64_t length = 0;
    const int ok = S_FeatureToResultBlob(context, name, &f, type, 0, 3, 3, 3, &blob, &length);
    S_FeatureFree(&f);
    if (ok) sqlite3_result_blob64(context, blob, static_cast<sqlite3_uint64>(length), sqlite3_free);
}

}  // namespace

extern "C" void S_ST_NumPoints_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    comp_feature f;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, "ST_NumPoints", &f, nullptr)) return;
    int32_t count = 0;
    AsWritten written(&f.feature_shape);
    SgStatus st = written.status;
    if (st == SG_SUCCESS) st = SgShapeGetNumPoints(written.shape, 0, 0, &count);
    written.copy.reset();
    S_FeatureFree(&f);
    if (st) return db_report_shape_error(context, "ST_NumPoints", st, 3);
    if (count < 1) return sqlite3_result_null(context);
    sqlite3_result_int(context, count);
}

extern "C" void S_ST_Numinteriorring_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    comp_feature f;
    int type = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, "ST_Numinteriorring", &f, &type)) return;
    if (S_kind_base(type) != GEO_KIND_POLYGON) {
        S_FeatureFree(&f);
        return db_report_message(context, "ST_Numinteriorring: Operation not valid on supplied shape type");
    }
    int32_t rings = 0;
    AsWritten written(&f.feature_shape);
    SgStatus st = written.status;
    if (st == SG_SUCCESS) st = SgShapeGetNumSubParts(written.shape, 1, &rings);
    written.copy.reset();
    S_FeatureFree(&f);
    if (st) return db_report_shape_error(context, "ST_Numinteriorring", st, 3);
    if (rings < 1) return sqlite3_result_null(context);
    sqlite3_result_int(context, rings - 1);
}

extern "C" void S_ST_NumGeometries_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    const char* name = "ST_NumGeometries";
    const GlobalFuncInfo* info = S_info(context);
    if (S_geopackage_argument(info, argv[0])) {
        // The member count is read from the header of the blob's WKB, without decoding, of a
        // value that reads whole; a polygon or multipolygon is counted as it reads (below).
        const int arg_type = sqlite3_value_type(argv[0]);
        if (arg_type == SQLITE_NULL) return sqlite3_result_null(context);
        if (arg_type != SQLITE_BLOB) return db_report_message(context, "Invalid argument 1 for %s", name);
        // An empty blob has no bytes to point at; only a longer one without them is out of memory.
        const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(argv[0]));
        const int length = sqlite3_value_bytes(argv[0]);
        if (!blob && length > 0) return sqlite3_result_error_nomem(context);
        int wkb_type = 0, members = 0;
        if (db_geopackage_blob_get_info(blob, length, info->is_little_endian, &wkb_type, &members))
            return db_report_message(context, "Invalid geometry type %s", name);
        if (!S_geopackage_areas(argv[0])) {
            if (!S_GeometryArgReadsWhole(context, argv, 0, name)) return;
            const int base = wkb_type % 1000;
            if (wkb_type < 0 || wkb_type > 3007 || base < 4 || base > 7)
                return db_report_message(context, "ST_NumGeometries: Operation not valid on supplied shape type");
            return sqlite3_result_int(context, members);
        }
    }
    comp_feature f;
    int type = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, &f, &type)) return;
    if (!S_kind_is_multi(type)) {
        S_FeatureFree(&f);
        return db_report_message(context, "ST_NumGeometries: Operation not valid on supplied shape type");
    }
    int32_t parts = 0;
    const SgStatus st = SgShapeGetNumParts(&f.feature_shape, &parts, nullptr);
    S_FeatureFree(&f);
    if (st) return db_report_shape_error(context, name, st, 3);
    sqlite3_result_int(context, parts);
}

extern "C" void S_ST_IsClosed_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_IsClosed_Main(context, argv, kClosedTest, "ST_IsClosed");
}

extern "C" void S_ST_IsRing_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_IsClosed_Main(context, argv, kRingTest, "ST_IsRing");
}

extern "C" void S_ST_ExteriorRing_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_ExtractRing_Main(context, argv, 0, "ST_ExteriorRing");
}

extern "C" void S_ST_InteriorRingN_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    int64_t n = 0;
    if (!S_positive_integer(argv[1], &n)) return db_report_message(context, "ST_InteriorRingN: Invalid ring number");
    S_ExtractRing_Main(context, argv, n, "ST_InteriorRingN");
}

extern "C" void S_ST_GeometryN_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    const char* name = "ST_GeometryN";
    int64_t n = 0;
    if (!S_positive_integer(argv[1], &n)) return db_report_message(context, "ST_GeometryN: Invalid N");
    const bool geopackage = S_geopackage_argument(S_info(context), argv[0]);
    if (geopackage && !S_geopackage_areas(argv[0]) && !S_geopackage_multipoint(argv[0]))
        return S_geopackage_member(context, argv, n, name);
    comp_feature f;
    int type = 0;
    if (!S_GeometryArg2Feature(context, argv, 0, nullptr, name, &f, &type)) return;
    // A GeoPackage polygon that reads as one polygon is its own only member.
    if (geopackage && !S_kind_is_multi(type) && n > 1) {
        S_FeatureFree(&f);
        return db_report_message(context, "%s: Invalid N", name);
    }
    if (geopackage && !S_kind_is_multi(type)) {
        unsigned char* blob = nullptr;
        int64_t length = 0;
        const int ok = S_FeatureToResultBlob(context, name, &f, type, 0, 3, 3, 3, &blob, &length);
        S_FeatureFree(&f);
        if (ok) sqlite3_result_blob64(context, blob, static_cast<sqlite3_uint64>(length), sqlite3_free);
        return;
    }
    SgShape* s = &f.feature_shape;
    auto fail_message = [&](const char* message) {
        S_FeatureFree(&f);
        db_report_message(context, message);
    };
    auto fail_status = [&](SgStatus st, int site) {
        S_FeatureFree(&f);
        db_report_shape_error(context, name, st, site);
    };
    if (!S_kind_is_multi(type)) return fail_message("ST_GeometryN: operation invalid on supplied shape");
    AsWritten written(s);
    if (written.status) return fail_status(written.status, 4);
    int32_t parts = 0;
    if (SgStatus st = SgShapeGetNumParts(written.shape, &parts, nullptr)) return fail_status(st, 4);
    if (n > parts) return fail_message("ST_GeometryN: Invalid N");
    comp_feature result{};
    if (SgStatus st = S_ShapeInit(s->coordref, &result.feature_shape)) {
        S_FeatureFree(&result);
        return fail_status(st, 6);
    }
    SgStatus st = SgShapeGenerateFromPart(written.shape, static_cast<int32_t>(n), &result.feature_shape);
    if (st == SG_SELF_INTERSECTING && (s->entity & 0xFF) == SG_ENTITY_SIMPLE_LINE) {
        // A line stored as simple whose part crosses itself in x and y (its z dropped by a
        // column that holds none): the part is the plain line its text reads back as.
        s->entity = static_cast<int16_t>((s->entity & SG_ENTITY_MULTIPART) | SG_ENTITY_LINE);
        st = SgShapeGenerateFromPart(s, static_cast<int32_t>(n), &result.feature_shape);
    }
    if (st) {
        S_FeatureFree(&result);
        return fail_status(st, 7);
    }
    S_FeatureFree(&f);
    const int flags = S_result_flags(&result.feature_shape, type);
    // The single kind of the argument's family, Z and M carried over.
    S_store_result(context, name, &result, type <= 11 ? type - 4 : type - 8, flags);
}
