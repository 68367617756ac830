// What the files of the native geometry blob share: its error codes, the header's fields, the
// entity and kind checks every reader applies, and a bounded reader of the coordinate stream.
// The writer (native_blob_encode.cpp), the decoder and its checks (native_blob.cpp,
// native_blob_check.cpp) and the checked walk (native_blob_walk.cpp) include it.
#pragma once
#include <stdint.h>
#include <string.h>
#include "shape/model/comp_feature_internal.h"
#include "shape/model/sg_kinds.h"
#include "shape/model/sg_shape.h"
#include "sqlite/native_blob.h"

namespace native_blob_detail {

constexpr int kFailed = -1;
constexpr int kNoMemory = -12;
constexpr int kInvalidShape = -27;
constexpr int kInvalidEntity = -29;
constexpr int kNoCoordRef = -141;
constexpr int kLocalEntries = 100;

inline bool S_is_multipart_table(int entity) { return entity == 258 || entity == 260 || entity == 264; }

// The entity byte unfolded: bit 6 is the multipart bit 0x100; 100 and above add 1000.
constexpr int S_unfolded(int byte)
{
    const int b = byte >= 100 ? byte - 100 : byte;
    return (byte >= 100 ? 1000 : 0) + ((b & 0x40) ? (b & 0x3F) + 0x100 : b);
}

// The fields of the 10-byte header at b.
inline GeometryBlobHeader S_header_of(const unsigned char* b)
{
    GeometryBlobHeader h;
    h.magic = b[0];
    h.srid = b[1] | (b[2] << 8) | (b[3] << 16);
    h.point_count = static_cast<int>(static_cast<uint32_t>(b[4]) | (static_cast<uint32_t>(b[5]) << 8) |
                                     (static_cast<uint32_t>(b[6]) << 16) | (static_cast<uint32_t>(b[7]) << 24));
    h.sql_type = b[8];
    h.entity = static_cast<int16_t>(S_unfolded(b[9]));
    return h;
}

// Bounded reader of the coordinate stream of a non-parametric byte string.
struct Stream {
    const unsigned char* pos;
    const unsigned char* end;
    bool next(int64_t* v)
    {
        if (!pos) return false;
        // A coding of up to eight bytes with eight bytes left is read from one window.
        if (const unsigned char* after = jxs::decode_i64_short(pos, end, v)) {
            pos = after;
            return true;
        }
        pos = JXS_decode_varINT64_n(pos, end, v);
        return pos != nullptr;
    }
};

// Passes over the envelope and part table; null when a varint runs past the end.
inline const unsigned char* S_skip_tables(const GeometryBlobHeader& h, const unsigned char* p, const unsigned char* end,
                                   int64_t* envelope)
{
    if (h.point_count > 10) {
        for (int i = 0; i < 4 && p; ++i) p = JXS_decode_varINT64_n(p, end, &envelope[i]);
    }
    if (p && S_is_multipart_table(h.entity)) {
        int64_t count = 0;
        p = JXS_decode_varINT64_n(p, end, &count);
        if (p && (count < 0 || count > end - p)) return nullptr;
        for (int64_t i = 0; p && i < count; ++i) {
            int64_t ignored;
            p = JXS_decode_varINT64_n(p, end, &ignored);
        }
    }
    return p;
}

// Entities a blob may name: nil, and points, lines (simple or not) and areas, single or multipart.
inline bool S_known_entity(int entity)
{
    switch (entity) {
    case SG_ENTITY_NIL:
    case SG_ENTITY_POINT:
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE:
    case SG_ENTITY_AREA:
    case SG_ENTITY_POINT | SG_ENTITY_MULTIPART:
    case SG_ENTITY_LINE | SG_ENTITY_MULTIPART:
    case SG_ENTITY_SIMPLE_LINE | SG_ENTITY_MULTIPART:
    case SG_ENTITY_AREA | SG_ENTITY_MULTIPART: return true;
    default: return false;
    }
}

// The kind byte of a geometry agrees with its entity (its base kind or that kind's multi kind:
// a single part written into a multi column keeps its entity; or the any kind 0) and names z
// and m as the geometry holds them (the byte string's content bits, or a parametric record's own flags).
inline bool S_kind_fits(int entity, int sql_type, bool z, bool m)
{
    // The any-kind code 0: readers take the kind, z and m from the geometry (not so with z or m
    // flagged on it: 1 to 3 name no kind a reader writes).
    if (sql_type == GEO_KIND_GEOMETRY) return true;
    if (!S_kind_is_typed(sql_type)) return false;
    if (S_kind_multi(S_kind_base(sql_type)) != S_kind_multi(S_kind_of_entity(entity))) return false;
    return (S_kind_has_z(sql_type) != 0) == z && (S_kind_has_m(sql_type) != 0) == m;
}

inline bool S_kind_fits_content(int entity, int sql_type, int content)
{
    return S_kind_fits(entity, sql_type, (content & JXS_CONTENT_Z) != 0, (content & JXS_CONTENT_M) != 0);
}

// Stored z and measures that a plane value of the system gives: z from 0 to 2^53, a measure
// from 0 to 2^53 or -1 (none). Others come from damaged bytes, and their text reads back as no
// geometry.
inline bool S_z_in_range(int64_t z) { return z >= 0 && z <= (int64_t{1} << 53); }
inline bool S_m_in_range(int64_t m) { return m == -1 || (m >= 0 && m <= (int64_t{1} << 53)); }

// One signed coding at p, bounded by end, as JXS_decode_varINT64_n reads it; the position after
// it, or null. The eight bytes before end must be readable (a byte string's own header lies
// before its coordinates): a coding among the last seven bytes is read from the word that ends
// at end, its bytes shifted down, and one that would run past end goes to the general reader.
__attribute__((always_inline)) inline const unsigned char* S_read_coding(const unsigned char* p, const unsigned char* end, int64_t* v)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const int64_t left = end - p;
    if (left >= 8) {
        if (const unsigned char* after = jxs::decode_i64_window(p, v)) return after;
    } else if (left > 0) {
        uint64_t w;
        memcpy(&w, end - 8, 8);
        w >>= 8 * (8 - left);
        const uint64_t stops = ~w & 0x8080808080808080ull;
        const int bytes = (__builtin_ctzll(stops) >> 3) + 1;  // the zero bytes shifted in stop it
        if (bytes <= left) {
            int64_t value = 0;
            unsigned char word[8];
            memcpy(word, &w, 8);
            if (jxs::decode_i64_window(word, &value)) {
                *v = value;
                return p + bytes;
            }
        }
    }
#endif
    return JXS_decode_varINT64_n(p, end, v);
}

// The checked walk (native_blob_walk.cpp): a box answered only for a blob every reader reads.
// It takes the vector path (below) where the processor has one and the blob fits it.
int S_checked_walk(const unsigned char* blob, int64_t length, int* srid, SgIntEnvelope* box, int* convex = nullptr,
                   const SgIntEnvelope* unless_meeting = nullptr);
// The same walk on the scalar path only: the reference the vector path must agree with.
int S_checked_walk_scalar(const unsigned char* blob, int64_t length, int* srid, SgIntEnvelope* box,
                          int* convex = nullptr, const SgIntEnvelope* unless_meeting = nullptr);

// The vector path (native_blob_walk_vector.cpp), for the N points of one part from pos to the
// byte string's end, with the STORED envelope (minx, miny, maxx, maxy): true (and the position
// after the points) only where the scalar walk of that kind accepts the points with the stored
// envelope as their box; false where it cannot tell, and the scalar walk decides.
enum class VectorWalkKind { kArea, kLine, kPoints };
bool S_vector_walk_available();
bool S_vector_walk(const unsigned char* pos, const unsigned char* end, int32_t n, const int64_t stored[4],
                   VectorWalkKind kind, const unsigned char** after);

}  // namespace native_blob_detail
