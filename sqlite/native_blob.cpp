// Readers of the native geometry blob: the header, the blob into a compressed feature, the
// plain point read without a feature, and extents (the checked walk where it can tell, else the
// full decoder and its check). Every reader checks the blob against its end ("Invalid shape" for
// a short blob); the writer, the checks and the walk are in the other native_blob_*.cpp files.
#include "sqlite/native_blob.h"

#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <array>
#include <vector>
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify_variant.h"
#include "shape/kernel/sg_vertical_steps.h"
#include "shape/model/comp_feature_internal.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_kinds.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_parts.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"
#include "shape/model/sg_units.h"
#include "sqlite/native_blob_internal.h"

using namespace native_blob_detail;

namespace {

// The extent of a blob read by the full decoder and its check (a parametric shape's that of
// its parameters, an empty geometry's the empty envelope); the decoder's error for a blob that
// does not read whole.
int S_decoded_extent(const unsigned char* blob, int64_t length, const SgCoordRef& cr, SgIntEnvelope* out)
{
    comp_feature f{};
    SgCoordRef local = S_bare_coordref(cr);
    SgShape& s = f.feature_shape;
    s.coordref = &local;
    int sql_type = 0;
    int st = db_blob_to_compressed_feature(blob, length, &f, &sql_type);
    if (!st) {
        SgsShapeSetActive(&s);
        st = JXS_feature_plain_point(&f) == 0 ? 0 : JXS_feature_uncompress(1, &f, nullptr);
        if (st == -999) st = kNoMemory;
    }
    if (!st) st = db_blob_check_decoded(blob, length, &f, sql_type);
    if (!st && s.entity == SG_ENTITY_NIL) {
        *out = {SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MAX,
                SG_EMPTY_INT_ENVELOPE_MAX};
    } else if (!st && s.parametric) {
        if (SgsParametricNvelop(&s)) st = kFailed;
        *out = s.envelope;
    } else if (!st) {
        SgIntEnvelope e{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (int32_t i = 0; i < s.numpts; ++i) {
            const SgSimpleIntPoint& q = s.points[i];
            if (SgIsPartSeparator(q)) continue;
            e = {std::min(e.minx, q.x), std::min(e.miny, q.y), std::max(e.maxx, q.x), std::max(e.maxy, q.y)};
        }
        *out = e;
    }
    SgsFree(s.parametric);
    s.parametric = nullptr;
    s.coordref = nullptr;
    JXS_comp_feature_free(&f);
    return st;
}

}  // namespace

extern "C" int S_fold_entity(int entity)
{
    auto fold = [](int e) { return (e & 0x100) ? ((e & 0xFF) | 0x40) : e; };
    return entity >= 1000 ? 100 + fold(entity - 1000) : fold(entity);
}

extern "C" int S_unfold_entity(int byte)
{
    return S_unfolded(byte);
}

extern "C" void S_harray_to_header(const unsigned char* b, GeometryBlobHeader* h)
{
    *h = S_header_of(b);
}

extern "C" int db_blob_get_compressed_feature_header(const unsigned char* blob, int64_t length,
                                                     GeometryBlobHeader* header)
{
    if (length < NATIVE_BLOB_HEADER) return kFailed;
    S_harray_to_header(blob, header);
    return header->magic == NATIVE_BLOB_MAGIC ? 0 : kInvalidShape;
}

extern "C" int db_blob_to_compressed_feature(const unsigned char* blob, int64_t length, comp_feature* f,
                                             int* sql_type)
{
    GeometryBlobHeader h;
    if (length < NATIVE_BLOB_HEADER) return kInvalidShape;
    S_harray_to_header(blob, &h);
    if (h.magic != NATIVE_BLOB_MAGIC) return kInvalidShape;
    SgShape& s = f->feature_shape;
    if (s.coordref) s.coordref->srid = h.srid;
    s.numpts = h.point_count;
    if (sql_type) *sql_type = h.sql_type;
    s.entity = h.entity;
    if (h.point_count < 0) return kInvalidShape;
    const unsigned char* end = blob + length;
    int64_t env[4];
    const unsigned char* p = S_skip_tables(h, blob + NATIVE_BLOB_HEADER, end, env);
    if (!p) return kInvalidShape;
    if (h.point_count > 10) {
        s.envelope = {env[0], env[1], env[2], env[3]};
        s.flags |= SG_FLAG_EXTENT_VALID;
    }
    const int64_t rest = end - p;
    // The byte string's own header must be there and its length varint must fit the rest.
    if (rest < JXS_COMP_HEADER_SIZE || rest > INT32_MAX) return kInvalidShape;
    int32_t body = 0;
    if (!JXS_decode_varLONG_n(p, p + 4, &body) || body < 0 || body > rest - JXS_COMP_HEADER_SIZE)
        return kInvalidShape;
    if (f->buffer_capacity < rest || !f->buffer) {
        void* grown = realloc(f->buffer, static_cast<size_t>(rest));
        if (!grown) return kNoMemory;
        f->buffer = static_cast<unsigned char*>(grown);
        f->buffer_capacity = static_cast<int32_t>(rest);
    }
    memcpy(f->buffer, p, static_cast<size_t>(rest));
    return 0;
}

namespace {

#if defined(__x86_64__)
// The bits of v under mask m, packed at the bottom (BMI2's pext; only where the processor has it).
__attribute__((always_inline)) inline uint64_t S_extract_bits(uint64_t v, uint64_t m)
{
    uint64_t r;
    asm("pextq %2, %1, %0" : "=r"(r) : "r"(v), "r"(m));
    return r;
}
#else
inline uint64_t S_extract_bits(uint64_t, uint64_t) { return 0; }
#endif

// Whether the processor extracts bits under a mask (asked once).
bool S_extracts_bits()
{
#if defined(__x86_64__)
    static const bool can = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("bmi2") != 0;
    }();
    return can;
#else
    return false;
#endif
}

// One signed coding at p, bounded by end, as S_read_coding reads it (the eight bytes before end
// readable): the coding in the eight bytes at p, or among the last seven bytes in the word that
// ends at end, its magnitude extracted in one step (Extract) or joined group by group.
template <bool Extract>
__attribute__((always_inline)) inline const unsigned char* S_point_coding(const unsigned char* p, const unsigned char* end,
                                                                         int64_t* v)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const int64_t left = end - p;
    if (left <= 0) return nullptr;
    uint64_t w;
    if (left >= 8) {
        memcpy(&w, p, 8);
    } else {
        memcpy(&w, end - 8, 8);
        w >>= 8 * (8 - left);  // the zero bytes shifted in stop a coding that runs past end
    }
    const uint64_t stops = ~w & 0x8080808080808080ull;
    if (stops) {
        const int bytes = (__builtin_ctzll(stops) >> 3) + 1;
        if (bytes > left) return nullptr;
        const uint64_t x = w & (stops ^ (stops - 1));
        uint64_t mag;
        if constexpr (Extract) {
            mag = S_extract_bits(x, 0x7F7F7F7F7F7F7F3Full);
        } else {
            uint64_t g = (x & 0x7F7F7F7F7F7F7F00ull) | ((x & 0x3F) << 1);
            g = (g & 0x007F007F007F007Full) | ((g & 0x7F007F007F007F00ull) >> 1);
            g = (g & 0x00003FFF00003FFFull) | ((g & 0x3FFF00003FFF0000ull) >> 2);
            g = (g & 0x000000000FFFFFFFull) | ((g & 0x0FFFFFFF00000000ull) >> 4);
            mag = g >> 1;
        }
        *v = (x & 0x40) ? static_cast<int64_t>(uint64_t{0} - mag) : static_cast<int64_t>(mag);
        return p + bytes;
    }
#endif
    return JXS_decode_varINT64_n(p, end, v);
}

// db_blob_plain_point; it runs for every row of a point column.
template <bool Extract>
int S_plain_point(const unsigned char* blob, int64_t length, int* srid, int* sql_type, int* content, int64_t* x,
                  int64_t* y)
{
    if (length < 18 || blob[0] != NATIVE_BLOB_MAGIC) return 0;
    const GeometryBlobHeader h = S_header_of(blob);
    if (h.point_count != 1 || (h.entity != SG_ENTITY_POINT && h.entity != (SG_ENTITY_POINT | SG_ENTITY_MULTIPART)))
        return 0;
    const unsigned char* p = blob + NATIVE_BLOB_HEADER;
    const unsigned char* end = blob + length;
    // The byte string: a 4-byte length field, precision, content, annotation and flag bytes,
    // then x and y (z and measure may follow). The length is a coding within the field's four
    // bytes, read as JXS_decode_varLONG_n bounded there reads it (the header's eight bytes are
    // there: 18 bytes or more in all).
    int64_t body = 0;
    const unsigned char* field_end = S_point_coding<Extract>(p, p + 8, &body);
    if (!field_end || field_end > p + 4 || body < 0 || body != end - p - JXS_COMP_HEADER_SIZE) return 0;
    if ((p[5] & ~(JXS_CONTENT_Z | JXS_CONTENT_M)) || p[6] > 0x3F || !S_kind_fits_content(h.entity, h.sql_type, p[5])) return 0;
    const unsigned char* q = p + JXS_COMP_HEADER_SIZE;
    int64_t vx = 0, vy = 0;
    if (!(q = S_point_coding<Extract>(q, end, &vx)) || !(q = S_point_coding<Extract>(q, end, &vy))) return 0;
    constexpr int64_t kMax = int64_t{1} << 53;
    if (SgIsPartSeparator({vx, vy}) || vx < 0 || vx > kMax || vy < 0 || vy > kMax) return 0;
    // z and the measure follow, each held to the range the general decoder's check holds it to.
    int64_t extra = 0;
    if ((p[5] & JXS_CONTENT_Z) && (!(q = S_point_coding<Extract>(q, end, &extra)) || !S_z_in_range(extra)))
        return 0;
    if ((p[5] & JXS_CONTENT_M) && (!(q = S_point_coding<Extract>(q, end, &extra)) || !S_m_in_range(extra)))
        return 0;
    // The byte string's length counts the point and nothing after it.
    if (q != end) return 0;
    *srid = h.srid;
    *sql_type = h.sql_type;
    *content = p[5];
    *x = vx;
    *y = vy;
    return 1;
}

}  // namespace

extern "C" int db_blob_plain_point(const unsigned char* blob, int64_t length, int* srid, int* sql_type, int* content,
                                   int64_t* x, int64_t* y)
{
    return S_extracts_bits() ? S_plain_point<true>(blob, length, srid, sql_type, content, x, y)
                             : S_plain_point<false>(blob, length, srid, sql_type, content, x, y);
}

extern "C" int db_geometry_blob_get_system_extent(const unsigned char* blob, int64_t length, const SgCoordRef* cr,
                                                  SgIntEnvelope* out)
{
    if (!cr) return kNoCoordRef;
    if (length < NATIVE_BLOB_HEADER) return kFailed;
    if (blob[0] != NATIVE_BLOB_MAGIC) return kInvalidShape;
    int srid = 0;
    if (S_checked_walk(blob, length, &srid, out)) return 0;
    return S_decoded_extent(blob, length, *cr, out);
}

extern "C" int db_geometry_blob_get_extent(const unsigned char* blob, int64_t length, const SgCoordRef* cr,
                                           SgEnvelope* out)
{
    SgIntEnvelope e;
    if (int st = db_geometry_blob_get_system_extent(blob, length, cr, &e)) return st;
    return JXS_map_shape_error_to_kiv(SgsEnvelopeToPlane(cr, &e, out));
}
