// GeoPackage geometry blobs to and from compressed features. The WKB body goes through the
// shape library's WKB codec; this file decides the header, which geometry or collection
// member is decoded, and checks every count and size read from the body against the blob.
#include "sqlite/geopackage_blob.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include "shape/kernel/sg_part_ops.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"
#include "shape/model/sg_units.h"
#include "shape/model/wkb.h"
#include "sqlite/db_messages.h"
#include "sqlite/readable_lines.h"

namespace {

constexpr int kNoMemory = -12;
constexpr int kInvalidShape = -27;
constexpr int kTruncated = DB_TRUNCATED_BLOB;
constexpr int kInvalidEntity = -29;
constexpr int kEntityNotAllowed = -35;
constexpr int kInvalidParameter = -66;
constexpr int kNoSuchPart = -135;
constexpr int kInvalidWkbType = -199;
constexpr int kNilForWkb = -208;
constexpr int kMaxNesting = 32;
constexpr int kEnvelopeBytes[] = {0, 32, 48, 48, 64};
constexpr int kReservedFlags = 0xC0;

bool S_known_type(int type)
{
    const int base = type % 1000;
    return type >= 1 && type <= 3007 && base >= 1 && base <= 7;
}
bool S_is_multi(int type) { return S_known_type(type) && type % 1000 >= 4; }
int S_coordinate_bytes(int type) { return type < 1001 ? 16 : type <= 3000 ? 24 : 32; }

// The shared header checks; *wkb_offset is where the WKB begins. Flag bits 6 and 7 are reserved
// by the GeoPackage standard, to be written 0: a blob that sets them is of a layout this reader
// does not know, and every reader refuses it rather than read it as today's layout.
int S_check_blob(const unsigned char* blob, int64_t length, int* wkb_offset)
{
    if (length <= 16 || blob[0] != 'G' || blob[1] != 'P' || blob[2] != 0) return kInvalidShape;
    if (blob[3] & kReservedFlags) return kInvalidShape;
    const int kind = (blob[3] >> 1) & 0x7;
    if (kind > 4) return kInvalidShape;
    const int offset = 8 + kEnvelopeBytes[kind];
    if (kind > 0 && length < offset + 9) return kInvalidShape;
    if (blob[offset] > 1) return kInvalidShape;
    *wkb_offset = offset;
    return 0;
}

int S_header_int(const unsigned char* blob) { return S_import_GP32i(blob + 4, blob[3] & 1); }

// The type and byte size of the WKB geometry at WKB. A geometry whose counts reach past LENGTH
// answers kTruncated: the blob was cut short. *empty (optional) says whether it holds no
// coordinates: a point of NaN coordinates, no points, rings or members, or only empty members.
int S_geometry_info(const unsigned char* wkb, int64_t length, int* type, int64_t* size, int depth,
                    bool* empty = nullptr)
{
    if (depth > kMaxNesting) return kInvalidShape;
    if (length <= 8) return kTruncated;  // shorter than any geometry's header and first count
    int order = 0, count = 0, header = 0;
    if (int st = S_wkb_get_header(wkb, length, 1, &order, type, &count, &header)) return st;
    if (!S_known_type(*type)) return kInvalidWkbType;
    const int64_t cs = S_coordinate_bytes(*type);
    int64_t at = header;
    // 1 for a count, 0 for a count cut by the end, -1 for a negative one.
    auto read_count = [&](int64_t* n) {
        if (length - at < 4) return 0;
        *n = S_import_GP32i(wkb + at, order);
        at += 4;
        return *n >= 0 ? 1 : -1;
    };
    auto run_of_points = [&]() {
        int64_t n;
        const int read = read_count(&n);
        if (read <= 0) return read < 0 ? kInvalidShape : kTruncated;
        if (n > (length - at) / cs) return kTruncated;
        at += n * cs;
        return 0;
    };
    bool none = true;
    switch (*type % 1000) {
    case 1:
        if (empty && length - at >= 16)
            none = isnan(S_import_GP64f(wkb + at, order)) && isnan(S_import_GP64f(wkb + at + 8, order));
        at += cs;
        break;
    case 2:
        none = length - at >= 4 && S_import_GP32i(wkb + at, order) == 0;
        if (int st = run_of_points()) return st;
        break;
    case 3: {
        int64_t rings;
        const int read = read_count(&rings);
        if (read <= 0) return read < 0 ? kInvalidShape : kTruncated;
        none = rings == 0;
        for (int64_t r = 0; r < rings; ++r)
            if (int st = run_of_points()) return st;
        break;
    }
    default:
        if (count < 0) return kInvalidShape;
        for (int i = 0; i < count; ++i) {
            int member_type;
            int64_t member_size;
            bool member_empty = false;
            if (int st = S_geometry_info(wkb + at, length - at, &member_type, &member_size, depth + 1,
                                         empty ? &member_empty : nullptr))
                return st;
            // A collection's members have its own Z and M: one of other dimensions is no member
            // any reader can join to the others.
            if (*type % 1000 == 7 && member_type / 1000 != *type / 1000) return kInvalidShape;
            none = none && member_empty;
            at += member_size;
        }
    }
    if (empty) *empty = none;
    if (at > length) return kTruncated;
    *size = at;
    return 0;
}

// Whether the WKB body reads: a type the decoder knows, members of known types nested no deeper
// than kMaxNesting, no negative count, and every count within its bytes. Every reader holds a
// blob to this first, the decoder whatever the header's empty flag says, so that a flag cannot
// make one reader take a body another refuses. A top type the decoder does not know is refused
// as the WKB reader refuses it (-29); a member of an unknown type with -199. *empty (optional)
// says whether the body holds no coordinates.
int S_check_body(const unsigned char* wkb, int64_t length, bool* empty = nullptr)
{
    int type = 0;
    int64_t size = 0;
    const int st = S_geometry_info(wkb, length, &type, &size, 0, empty);
    return st == kInvalidWkbType && !S_known_type(type) ? kInvalidEntity : st;
}

// Empties the shape a blob decodes into, with empty arrays, and gives its coordinate reference
// the blob's srs_id.
int S_empty_shape(const unsigned char* blob, SgShape* s)
{
    s->entity = 0;
    s->numpts = 0;
    SgsShapeSetActive(s);
    if (SgStatus st = SgsShapeAllocate(s, 0, 0, 0)) return JXS_map_shape_error_to_kiv(st);
    if (s->coordref) s->coordref->srid = S_header_int(blob);
    return 0;
}

int S_compress(comp_feature* f, int wkb_type)
{
    const int flags = wkb_type > 3000 ? 0x90000 : wkb_type > 2000 ? 0x80000 : wkb_type > 1000 ? 0x10000 : 0;
    if (int st = JXS_comp_feature_alloc(f, f->feature_shape.numpts, flags, 0)) return st;
    return JXS_feature_compress(f, flags);
}

// Reads one WKB geometry. A polygon whose rings cross or touch is cleaned into shells, and
// when that splits it into several parts its type becomes the multipolygon of the same
// dimensions, so the type reported always fits the shape.
int S_from_wkb(const unsigned char* wkb, int64_t length, SgShape* shape, int* type)
{
    int32_t found = 0;
    const SgStatus st = S_refuse_line_on_one_place(shape, SgShapeFromWkb(wkb, static_cast<int32_t>(length), &found, shape));
    if (!st && S_known_type(found) && found % 1000 == 3 && SgShapeIsMultipart(shape)) found += 3;
    *type = found;
    return st ? JXS_map_shape_error_to_kiv(st) : 0;
}

// The collection members of the wanted kind (or its single kind), joined into one shape:
// each member after the first is appended as further parts, and the result verified.
int S_collect_members(const unsigned char* wkb, int64_t length, int wanted, comp_feature* f, int* last_type)
{
    int order, type, count, header;
    if (int st = S_wkb_get_header(wkb, length, 1, &order, &type, &count, &header)) return st;
    const int single = S_is_multi(wanted) && wanted % 1000 <= 6 ? wanted - 3 : -1;
    int64_t at = header;
    bool first = true;
    for (int i = 0; i < count; ++i) {
        int member;
        int64_t size;
        if (at >= length) return kTruncated;
        if (int st = S_geometry_info(wkb + at, length - at, &member, &size, 1)) return st;
        *last_type = member;
        if (member == wanted || member == single) {
            int read;
            if (first) {
                if (int st = S_from_wkb(wkb + at, size, &f->feature_shape, &read)) return st;
                first = false;
            } else {
                SgShape* work = nullptr;
                if (SgShapeCreate(f->feature_shape.coordref, &work)) return -999;
                int st = S_from_wkb(wkb + at, size, work, &read);
                if (!st) st = JXS_map_shape_error_to_kiv(SgShapeAddPart(work, &f->feature_shape, 1));
                SgShapeFree(work);
                if (st) return st;
            }
        }
        at += size;
    }
    return 0;
}

// The dimension of a WKB type other than a collection, as a bit: 1 points, 2 lines, 4 areas.
int S_dimension_bit(int type)
{
    const int base = type % 1000;
    return base == 1 || base == 4 ? 1 : base == 2 || base == 5 ? 2 : 4;
}

// Calls VISIT(member WKB, size, type, empty) for every member of the collection whose WKB is at
// WKB, nested collections looked into (their members visited, not themselves). The body was
// checked whole before, so the walk stays within LENGTH; a failing visit ends it with its status.
template <class Visit>
int S_each_leaf(const unsigned char* wkb, int64_t length, int depth, Visit visit)
{
    int order, type, count, header;
    if (int st = S_wkb_get_header(wkb, length, 1, &order, &type, &count, &header)) return st;
    int64_t at = header;
    for (int i = 0; i < count; ++i) {
        int member;
        int64_t size;
        bool empty = false;
        if (at >= length) return kTruncated;
        if (int st = S_geometry_info(wkb + at, length - at, &member, &size, depth + 1, &empty)) return st;
        const int st = member % 1000 == 7 ? S_each_leaf(wkb + at, size, depth + 1, visit)
                                          : visit(wkb + at, size, member, empty);
        if (st) return st;
        at += size;
    }
    return 0;
}

// The dimensions of the members of a collection that hold coordinates (nested collections looked
// into), a bit each as S_dimension_bit gives them.
int S_collection_dimensions(const unsigned char* wkb, int64_t length, int* dims)
{
    *dims = 0;
    return S_each_leaf(wkb, length, 0, [&](const unsigned char*, int64_t, int member, bool empty) {
        if (!empty) *dims |= S_dimension_bit(member);
        return 0;
    });
}

bool S_one_dimension(int dims) { return dims == 1 || dims == 2 || dims == 4; }

// Decodes a geometry collection whole. Its point set is that of a multi kind when every member
// that holds coordinates is of one dimension (all points, all lines or all areas, as GDAL writes
// a layer of collections whose rows each hold one kind): it reads exactly as the WKB of that
// multi kind whose parts are those members (the parts of a multi member, and the members of a
// nested collection, taken one by one; members without coordinates left out), which is built
// here and given to the WKB reader, so that overlapping areas are joined and rings cleaned as in
// any multipolygon. A collection of several dimensions is no shape: it is refused
// (DB_MIXED_COLLECTION) rather than read as the members of one dimension alone. One without
// coordinates decodes as an empty shape. *type receives the multi kind (with the collection's Z
// and M), or the collection's own type when it holds nothing.
int S_decode_collection(const unsigned char* wkb, int64_t length, comp_feature* f, int* type)
{
    int order, body, count, header;
    if (int st = S_wkb_get_header(wkb, length, 1, &order, &body, &count, &header)) return st;
    int dims = 0;
    if (int st = S_collection_dimensions(wkb, length, &dims)) return st;
    *type = body;
    if (dims == 0) return 0;
    if (!S_one_dimension(dims)) {
        // Refused as a collection of mixed kinds only when each member reads: one that does not
        // refuses the value with its own fault, as the member and extent readers refuse it.
        return S_each_leaf(wkb, length, 0, [&](const unsigned char* at, int64_t size, int, bool) {
            SgShape* work = nullptr;
            if (SgShapeCreate(f->feature_shape.coordref, &work)) return -999;
            int read = 0;
            const int st = S_from_wkb(at, size, work, &read);
            SgShapeFree(work);
            return st;
        }) ?: DB_MIXED_COLLECTION;
    }
    const int multi = (dims == 1 ? 4 : dims == 2 ? 5 : 6) + body / 1000 * 1000;
    // The parts take no more bytes than the body holds; the multi header is 9 bytes.
    struct Buffer {
        unsigned char* bytes = nullptr;
        ~Buffer() { free(bytes); }
    } out;
    if (!(out.bytes = static_cast<unsigned char*>(malloc(static_cast<size_t>(length) + 9)))) return -999;
    int64_t used = 9;
    int32_t parts = 0;
    auto append = [&](const unsigned char* at, int64_t size) {
        memcpy(out.bytes + used, at, static_cast<size_t>(size));
        used += size;
        ++parts;
    };
    if (int st = S_each_leaf(wkb, length, 0, [&](const unsigned char* at, int64_t size, int member, bool empty) {
            if (empty) return 0;
            if (member % 1000 <= 3) {
                append(at, size);
                return 0;
            }
            // A multi member: each of its parts that holds coordinates.
            return S_each_leaf(at, size, 0, [&](const unsigned char* part, int64_t part_size, int, bool part_empty) {
                if (!part_empty) append(part, part_size);
                return 0;
            });
        }))
        return st;
    out.bytes[0] = 1;
    S_export_GP32i(out.bytes + 1, multi, 1);
    S_export_GP32i(out.bytes + 5, parts, 1);
    int read = 0;
    if (int st = S_from_wkb(out.bytes, used, &f->feature_shape, &read)) return st;
    *type = multi;
    return 0;
}

// Decodes one WKB geometry whole: a collection as above, anything else by the WKB reader.
int S_decode_whole(const unsigned char* wkb, int64_t length, comp_feature* f, int* type)
{
    int order, body, count, header;
    if (int st = S_wkb_get_header(wkb, length, 1, &order, &body, &count, &header)) return st;
    if (S_known_type(body) && body % 1000 == 7) return S_decode_collection(wkb, length, f, type);
    return S_from_wkb(wkb, length, &f->feature_shape, type);
}

// Keeps point `part` (from 1) of a multipoint shape as a one-point multipoint.
int S_keep_multipoint_member(SgShape* s, int part)
{
    if (part > s->numpts) return kNoSuchPart;
    s->points[0] = s->points[part - 1];
    if (s->zvalues) s->zvalues[0] = s->zvalues[part - 1];
    if (s->mvalues) s->mvalues[0] = s->mvalues[part - 1];
    s->numpts = 1;
    s->envelope = {s->points[0].x, s->points[0].y, s->points[0].x, s->points[0].y};
    return 0;
}

int S_wkb_type_of_entity(const SgShape& s)
{
    int base;
    switch (s.entity) {
    case 1: base = 1; break;
    case 2:
    case 4: base = 2; break;
    case 8: base = 3; break;
    case 257: base = 4; break;
    case 258:
    case 260: base = 5; break;
    case 264: base = 6; break;
    default: return -1;
    }
    return base + (s.zvalues ? 1000 : 0) + (s.mvalues ? 2000 : 0);
}

// Accepts the entity for the WKB type, promoting single to multipart where asked.
int S_fit_entity(SgShape& s, int wkb_type)
{
    if (!S_known_type(wkb_type)) return kInvalidEntity;
    const int e = s.entity;
    switch (wkb_type % 1000) {
    case 1: return e == 1 || e == 0 ? 0 : kEntityNotAllowed;
    case 2: return e == 0 || e == 2 || e == 4 ? 0 : kEntityNotAllowed;
    case 3: return e == 0 || e == 8 ? 0 : kEntityNotAllowed;
    case 4:
        if (e == 1) s.entity = 257;
        return e == 0 || e == 1 || e == 257 ? 0 : kEntityNotAllowed;
    case 5:
        if (e == 2 || e == 4) s.entity = static_cast<int16_t>(e | 0x100);
        return e == 0 || e == 2 || e == 4 || e == 258 || e == 260 ? 0 : kEntityNotAllowed;
    case 6:
        if (e == 8) s.entity = 264;
        return e == 0 || e == 8 || e == 264 ? 0 : kEntityNotAllowed;
    default: return 0;
    }
}

}  // namespace

// The host is little-endian or big-endian; a value stored in the other order is byte-swapped.
constexpr int kHostLittle = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 1 : 0;

extern "C" int S_import_GP32i(const unsigned char* p, int little_endian)
{
    uint32_t v;
    memcpy(&v, p, sizeof v);
    if ((little_endian != 0) != kHostLittle) v = __builtin_bswap32(v);
    return static_cast<int32_t>(v);
}

extern "C" double S_import_GP64f(const unsigned char* p, int little_endian)
{
    uint64_t v;
    memcpy(&v, p, sizeof v);
    if ((little_endian != 0) != kHostLittle) v = __builtin_bswap64(v);
    double d;
    memcpy(&d, &v, sizeof d);
    return d;
}

extern "C" void S_export_GP32i(unsigned char* p, int32_t value, int little_endian)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[little_endian ? i : 3 - i] = static_cast<unsigned char>(v >> (8 * i));
}

extern "C" void S_export_GP64f(unsigned char* p, double value, int little_endian)
{
    uint64_t v;
    memcpy(&v, &value, sizeof v);
    for (int i = 0; i < 8; ++i) p[little_endian ? i : 7 - i] = static_cast<unsigned char>(v >> (8 * i));
}

extern "C" int S_wkb_get_header(const unsigned char* wkb, int64_t length, int, int* byte_order, int* type,
                                int* member_count, int* header_size)
{
    if (length <= 8 || wkb[0] > 1) return kInvalidShape;
    const int order = wkb[0];
    const int t = S_import_GP32i(wkb + 1, order);
    const bool multi = S_is_multi(t);
    if (byte_order) *byte_order = order;
    if (type) *type = t;
    *member_count = multi ? S_import_GP32i(wkb + 5, order) : 1;
    if (header_size) *header_size = multi ? 9 : 5;
    return 0;
}

extern "C" int S_wkb_geometrycollection_get_geometry_info(const unsigned char* wkb, int64_t length, int,
                                                          int* type, int64_t* size)
{
    // Its callers report a read past the end as an invalid shape.
    const int st = S_geometry_info(wkb, length, type, size, 0);
    return st == kTruncated ? kInvalidShape : st;
}

extern "C" int db_geopackage_blob_get_geometry_header(const unsigned char* blob, int64_t length,
                                                      GeoPackageBlobHeader* h)
{
    if (length <= 16 || blob[0] != 'G' || blob[1] != 'P') return kInvalidShape;
    h->version = blob[2];
    if (h->version != 0) return kInvalidShape;
    if (blob[3] & 0x20) return kInvalidEntity;
    h->empty = (blob[3] >> 4) & 1;
    h->srs_id = S_header_int(blob);
    int offset = 0;
    if (int st = S_check_blob(blob, length, &offset)) return st;
    h->wkb_type = S_import_GP32i(blob + offset + 1, blob[offset]);
    return 0;
}

extern "C" int db_geopackage_blob_get_info(const unsigned char* blob, int64_t length, int host_le, int* wkb_type,
                                           int* member_count)
{
    int offset = 0;
    if (int st = S_check_blob(blob, length, &offset)) return st;
    if (blob[3] & 0x20) return kInvalidEntity;
    if (int st = S_wkb_get_header(blob + offset, length - offset, host_le, nullptr, wkb_type, member_count, nullptr))
        return st;
    if (int st = S_check_body(blob + offset, length - offset)) return st;
    if (blob[3] & 0xF0) *member_count = 0;
    return 0;
}

extern "C" int db_geopackage_blob_check_whole(const unsigned char* blob, int64_t length, int* empty)
{
    int offset = 0;
    if (int st = S_check_blob(blob, length, &offset)) return st;
    if (blob[3] & 0x20) return kInvalidEntity;
    bool none = false;
    if (int st = S_check_body(blob + offset, length - offset, &none)) return st;
    *empty = none ? 1 : 0;
    return 0;
}

extern "C" int db_geopackage_is_valid(const unsigned char* blob, int64_t length)
{
    int offset = 0;
    if (S_check_blob(blob, length, &offset) || (blob[3] & 0xE0)) return 0;
    if (S_header_int(blob) < -1) return 0;
    return S_check_body(blob + offset, length - offset) == 0 ? 1 : 0;
}

extern "C" int db_compressed_feature_to_geopackage_blob(comp_feature* f, int wkb_type, DbGrowRoutine grow, int,
                                                        int uncompress, unsigned char** buffer, int64_t* capacity,
                                                        int64_t* length)
{
    SgShape& s = f->feature_shape;
    if (uncompress) {
        const int st = JXS_feature_uncompress(1, f, nullptr);
        if (st) return st == -999 ? kNoMemory : st;
        SgsShapeSetActive(&s);
    }
    if (wkb_type == -1) {
        if (s.entity == 0) return kNilForWkb;
        wkb_type = S_wkb_type_of_entity(s);
        if (wkb_type == -1) return kInvalidEntity;
    }
    if (int st = S_fit_entity(s, wkb_type)) return st;
    const bool empty = s.entity == 0;
    int32_t wkb_size = 0;
    if (empty && wkb_type % 1000 == 1) {
        wkb_size = 21 + (wkb_type == 1001 || wkb_type == 3001 ? 8 : 0) + (wkb_type == 2001 || wkb_type == 3001 ? 8 : 0);
    } else if (empty) {
        wkb_size = 9;
    } else if (SgStatus st = SgShapeGetWkbSize(&s, &wkb_size)) {
        return JXS_map_shape_error_to_kiv(st);
    }
    *length = wkb_size + 8;
    if (*length > *capacity) {
        void* grown = grow(*buffer, static_cast<int>(*length));
        if (!grown) return kNoMemory;
        *buffer = static_cast<unsigned char*>(grown);
        *capacity = *length;
    }
    unsigned char* out = *buffer;
    unsigned char* wkb = out + 8;
    if (empty && wkb_type % 1000 == 1) {
        wkb[0] = 1;
        S_export_GP32i(wkb + 1, wkb_type, 1);
        for (int i = 0; 5 + 8 * i < wkb_size; ++i) S_export_GP64f(wkb + 5 + 8 * i, NAN, 1);
    } else if (empty) {
        wkb[0] = 1;
        S_export_GP32i(wkb + 1, wkb_type, 1);
        S_export_GP32i(wkb + 5, 0, 1);
    } else {
        int32_t written = 0;
        // ISO codes throughout: the top type follows the shape, as promoted above.
        if (SgStatus st = SgShapeToWkbEx(&s, wkb_size, -1, 1, 0, &written, wkb))
            return JXS_map_shape_error_to_kiv(st);
    }
    out[0] = 'G';
    out[1] = 'P';
    out[2] = 0;
    out[3] = empty ? 0x11 : 0x01;
    S_export_GP32i(out + 4, s.coordref ? s.coordref->srid : 0, 1);
    return 0;
}

extern "C" int db_geopackage_blob_part_to_compressed_feature(const unsigned char* blob, int64_t length, int part,
                                                             int wanted, int, comp_feature* f, int* wkb_type)
{
    int offset = 0;
    if (int st = S_check_blob(blob, length, &offset)) return st;
    if (part > 0 && wanted != -1) return kInvalidParameter;
    const unsigned char* wkb = blob + offset;
    const int64_t wkb_length = length - offset;
    int body_order = 0, body_type = 0, count = 0, header = 0;
    if (int st = S_wkb_get_header(wkb, wkb_length, 1, &body_order, &body_type, &count, &header)) return st;
    if (int st = S_check_body(wkb, wkb_length)) return st;
    const int base = body_type % 1000;
    const bool collection = base == 7;
    SgShape& s = f->feature_shape;
    if (int st = S_empty_shape(blob, &s)) return st;
    int last = body_type;
    if (blob[3] & 0x10) {
        if (wkb_type) *wkb_type = collection && wanted != -1 ? wanted : body_type;
        return S_compress(f, last);
    }
    if (part > 0 && (base == 5 || base == 6 || collection)) {
        if (part > count) return kNoSuchPart;
        int64_t at = header;
        for (int i = 1; i < part; ++i) {
            int member;
            int64_t size;
            if (at >= wkb_length) return kTruncated;
            if (int st = S_geometry_info(wkb + at, wkb_length - at, &member, &size, 1)) return st;
            at += size;
        }
        int member;
        int64_t size;
        if (at >= wkb_length) return kTruncated;
        if (int st = S_geometry_info(wkb + at, wkb_length - at, &member, &size, 1)) return st;
        // A member that is itself a collection reads as a collection decoded whole does.
        if (int st = S_decode_whole(wkb + at, size, f, &last)) return st;
    } else if (wanted != -1 && collection) {
        if (int st = S_collect_members(wkb, wkb_length, wanted, f, &last)) return st;
        if (wkb_type) *wkb_type = wanted;
        return S_compress(f, last);
    } else {
        if (int st = S_decode_whole(wkb, wkb_length, f, &last)) return st;
        if (base == 4 && part >= 2) {
            if (int st = S_keep_multipoint_member(&s, part)) return st;
        }
    }
    if (wkb_type) *wkb_type = last;
    return S_compress(f, last);
}

extern "C" int db_geopackage_blob_to_compressed_feature(const unsigned char* blob, int64_t length, int host_le,
                                                        comp_feature* f, int* wkb_type)
{
    return db_geopackage_blob_part_to_compressed_feature(blob, length, -1, -1, host_le, f, wkb_type);
}

namespace {

// Decodes what DECODE puts into a fresh feature on the coordinate reference, and widens the
// envelope by its extent.
template <class Decode>
int S_widen_by(const SgCoordRef* cr, SgEnvelope* env, Decode decode)
{
    comp_feature f{};
    SgCoordRef local = S_bare_coordref(*cr);
    f.feature_shape.coordref = &local;
    int st = decode(&f);
    SgEnvelope e{};
    if (!st) st = JXS_feature_uncompress(1, &f, nullptr);
    if (!st) {
        SgsShapeSetActive(&f.feature_shape);
        st = SgShapeGetExtent(&f.feature_shape, 0, &e);
    }
    f.feature_shape.coordref = nullptr;
    JXS_comp_feature_free(&f);
    if (st == 0 && e.minx <= e.maxx) {
        env->minx = fmin(env->minx, e.minx);
        env->miny = fmin(env->miny, e.miny);
        env->maxx = fmax(env->maxx, e.maxx);
        env->maxy = fmax(env->maxy, e.maxy);
    }
    return st;
}

// The part decoder's work for the collection member of SIZE bytes at byte AT of the body.
int S_member_to_feature(const unsigned char* blob, const unsigned char* wkb, int64_t at, int64_t size,
                        comp_feature* f)
{
    SgShape& s = f->feature_shape;
    if (int st = S_empty_shape(blob, &s)) return st;
    int last = 0;
    if (int st = S_from_wkb(wkb + at, size, &s, &last)) return st;
    return S_compress(f, last);
}

}  // namespace

extern "C" int db_geopackage_blob_member_to_compressed_feature(const unsigned char* blob, int64_t length,
                                                               int64_t* at, comp_feature* f)
{
    int offset = 0;
    if (int st = S_check_blob(blob, length, &offset)) return st;
    const unsigned char* wkb = blob + offset;
    const int64_t wkb_length = length - offset;
    int count = 0, header = 0;
    if (int st = S_wkb_get_header(wkb, wkb_length, 1, nullptr, nullptr, &count, &header)) return st;
    if (*at <= 0) *at = header;
    int member;
    int64_t size;
    if (int st = S_geometry_info(wkb + *at, wkb_length - *at, &member, &size, 1)) return st;
    const int64_t start = *at;
    *at += size;
    return S_member_to_feature(blob, wkb, start, size, f);
}

extern "C" int db_geopackage_blob_get_extent(const unsigned char* blob, int64_t length, const SgCoordRef* cr,
                                             SgEnvelope* env)
{
    // A blob the checked walk reads whole: the box of its points, as the decoder would give it.
    int srs_id = 0;
    SgIntEnvelope box;
    if (db_geopackage_blob_walk(blob, length, cr, &srs_id, &box)) return SgsEnvelopeToPlane(cr, &box, env);
    GeoPackageBlobHeader h;
    if (int st = db_geopackage_blob_get_geometry_header(blob, length, &h)) return st;
    *env = {SG_EMPTY_ENVELOPE_MIN, SG_EMPTY_ENVELOPE_MIN, SG_EMPTY_ENVELOPE_MAX, SG_EMPTY_ENVELOPE_MAX};
    auto decode = [&](comp_feature* f) {
        return db_geopackage_blob_part_to_compressed_feature(blob, length, -1, -1, 1, f, nullptr);
    };
    // A header flagged empty still has a body the decoder reads: one that does not read is
    // refused as the decoder refuses it.
    if (h.empty) {
        int empty = 0;
        return db_geopackage_blob_check_whole(blob, length, &empty);
    }
    if (h.wkb_type % 1000 != 7) return S_widen_by(cr, env, decode);
    // A collection of one kind reads as its multi kind: the extent of that, as decoded (a
    // collection whose members cannot be joined is refused as the decoder refuses it).
    int offset = 0;
    if (int st = S_check_blob(blob, length, &offset)) return st;
    const unsigned char* wkb = blob + offset;
    if (int st = S_check_body(wkb, length - offset)) return st;
    int dims = 0;
    if (int st = S_collection_dimensions(wkb, length - offset, &dims)) return st;
    if (S_one_dimension(dims) || dims == 0) return S_widen_by(cr, env, decode);
    // A collection of mixed kinds: the union of its members' extents, each member (and each
    // member of a nested collection) decoded as its own geometry, in one walk. A member that
    // does not read refuses the whole value.
    return S_each_leaf(wkb, length - offset, 0, [&](const unsigned char* at, int64_t size, int, bool) {
        return S_widen_by(cr, env, [&](comp_feature* f) { return S_member_to_feature(blob, at, 0, size, f); });
    });
}

extern "C" int db_geopackage_blob_read_kind(const unsigned char* blob, int64_t length, int* wkb_type, int* dimensions)
{
    int offset = 0;
    if (int st = S_check_blob(blob, length, &offset)) return st;
    const unsigned char* wkb = blob + offset;
    if (int st = S_check_body(wkb, length - offset)) return st;
    int order = 0, body = 0, count = 0, header = 0;
    if (int st = S_wkb_get_header(wkb, length - offset, 1, &order, &body, &count, &header)) return st;
    *wkb_type = body;
    *dimensions = 0;
    if (body % 1000 != 7) {
        bool empty = false;
        int type = 0;
        int64_t size = 0;
        if (int st = S_geometry_info(wkb, length - offset, &type, &size, 0, &empty)) return st;
        if (!empty && !(blob[3] & 0x10)) *dimensions = S_dimension_bit(body);
        return 0;
    }
    if (blob[3] & 0x10) return 0;
    if (int st = S_collection_dimensions(wkb, length - offset, dimensions)) return st;
    if (S_one_dimension(*dimensions)) *wkb_type = (*dimensions == 1 ? 4 : *dimensions == 2 ? 5 : 6) + body / 1000 * 1000;
    return 0;
}

extern "C" int db_geopackage_blob_member_wkb(const unsigned char* blob, int64_t length, int part,
                                            const unsigned char** member, int64_t* size, int* type, int* empty)
{
    int offset = 0;
    if (int st = S_check_blob(blob, length, &offset)) return st;
    const unsigned char* wkb = blob + offset;
    const int64_t wkb_length = length - offset;
    if (int st = S_check_body(wkb, wkb_length)) return st;
    int order = 0, body = 0, count = 0, header = 0;
    if (int st = S_wkb_get_header(wkb, wkb_length, 1, &order, &body, &count, &header)) return st;
    if (body % 1000 != 7) return kInvalidEntity;
    if (part < 1 || part > count || (blob[3] & 0x10)) return kNoSuchPart;
    int64_t at = header;
    for (int i = 1;; ++i) {
        bool none = false;
        if (int st = S_geometry_info(wkb + at, wkb_length - at, type, size, 1, &none)) return st;
        if (i == part) {
            *member = wkb + at;
            *empty = none ? 1 : 0;
            return 0;
        }
        at += *size;
    }
}

extern "C" int db_geopackage_blob_member_ranges(const unsigned char* blob, int64_t length, const SgCoordRef* cr,
                                               SgEnvelope* env, double z[2], double m[2])
{
    int offset = 0;
    if (int st = S_check_blob(blob, length, &offset)) return st;
    const unsigned char* wkb = blob + offset;
    if (int st = S_check_body(wkb, length - offset)) return st;
    *env = {SG_EMPTY_ENVELOPE_MIN, SG_EMPTY_ENVELOPE_MIN, SG_EMPTY_ENVELOPE_MAX, SG_EMPTY_ENVELOPE_MAX};
    z[0] = m[0] = SG_EMPTY_ENVELOPE_MIN;
    z[1] = m[1] = SG_EMPTY_ENVELOPE_MAX;
    if (blob[3] & 0x10) return 0;
    return S_each_leaf(wkb, length - offset, 0, [&](const unsigned char* at, int64_t size, int, bool empty) {
        if (empty) return 0;
        comp_feature f{};
        SgCoordRef local = S_bare_coordref(*cr);
        f.feature_shape.coordref = &local;
        int st = S_member_to_feature(blob, at, 0, size, &f);
        if (!st) st = JXS_feature_uncompress(1, &f, nullptr);
        SgShape& s = f.feature_shape;
        SgEnvelope e{};
        double low = 0, high = 0;
        if (!st) {
            SgsShapeSetActive(&s);
            st = SgShapeGetExtent(&s, 0, &e);
        }
        if (!st && e.minx <= e.maxx) {
            env->minx = fmin(env->minx, e.minx);
            env->miny = fmin(env->miny, e.miny);
            env->maxx = fmax(env->maxx, e.maxx);
            env->maxy = fmax(env->maxy, e.maxy);
        }
        if (!st && s.zvalues && !(st = SgShapeGetZRange(&s, 0, &low, &high))) z[0] = fmin(z[0], low), z[1] = fmax(z[1], high);
        if (!st && s.mvalues && !(st = SgShapeGetMRange(&s, 0, &low, &high))) m[0] = fmin(m[0], low), m[1] = fmax(m[1], high);
        s.coordref = nullptr;
        JXS_comp_feature_free(&f);
        return st;
    });
}
