// Writer and readers of the native geometry blob. The writer makes one pass over the
// compressed coordinate stream for the envelope and part sizes; the readers check every
// varint and the byte string against the blob's end ("Invalid shape" for a short blob).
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

namespace {

constexpr int kFailed = -1;
constexpr int kNoMemory = -12;
constexpr int kInvalidShape = -27;
constexpr int kInvalidEntity = -29;
constexpr int kNoCoordRef = -141;
constexpr int kLocalEntries = 100;

// Table entries coded on the stack before the blob is sized: the envelope and a short part table.
constexpr int64_t kCodedEntries = 8;

bool S_is_multipart_table(int entity) { return entity == 258 || entity == 260 || entity == 264; }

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

// Envelope (entries 0-3 when wanted) and part sizes from the coordinate stream.
int S_walk_stream(const unsigned char* bytes, int64_t size, int32_t n, bool envelope, bool multipart,
                  int64_t* table, int64_t entries)
{
    if (n < 1) return 0;
    if (size < JXS_COMP_HEADER_SIZE) return kInvalidShape;
    Stream s{bytes + JXS_COMP_HEADER_SIZE, bytes + size};
    int64_t x, y;
    if (!s.next(&x) || !s.next(&y)) return kInvalidShape;
    int64_t minx = x, miny = y, maxx = x, maxy = y;
    int64_t slot = envelope ? 4 : 0;
    const int64_t count_slot = slot;
    if (multipart) ++slot;
    int64_t separators = 0, start = 0;
    for (int32_t i = 1; i < n; ++i) {
        int64_t dx, dy;
        // Both codings from windows while sixteen bytes are left, else one at a time, bounded.
        const unsigned char* after = s.end - s.pos >= 16 ? jxs::decode_i64_window(s.pos, &dx) : nullptr;
        if (after && (after = jxs::decode_i64_window(after, &dy))) s.pos = after;
        else if (!s.next(&dx) || !s.next(&dy)) return kInvalidShape;
        // Sums modulo 2^64 as the decoder takes them: damaged differences must not overflow.
        x = jxs::wrap_add(x, dx);
        y = jxs::wrap_add(y, dy);
        const bool separator = SgIsPartSeparator({x, y});
        if (!separator) {
            minx = std::min(minx, x);
            miny = std::min(miny, y);
            maxx = std::max(maxx, x);
            maxy = std::max(maxy, y);
        } else if (multipart) {
            if (slot >= entries) return kFailed;
            table[slot++] = i + 1 - start;
            ++separators;
            start = i + 1;
        }
    }
    if (envelope) {
        table[0] = minx;
        table[1] = miny;
        table[2] = maxx;
        table[3] = maxy;
    }
    if (multipart) table[count_slot] = separators;
    return 0;
}

// Envelope entries of a parametric feature, computed from its parameters.
int S_parametric_envelope(comp_feature* f, int64_t* table)
{
    SgShape& s = f->feature_shape;
    if (!(s.flags & SG_FLAG_EXTENT_VALID)) {
        if (!s.parametric) {
            const int st = JXS_feature_uncompress(1, f, nullptr);
            if (st) return st == -999 ? kNoMemory : st;
            SgsShapeSetActive(&s);
        }
        if (SgStatus st = SgsParametricNvelop(&s)) return JXS_map_shape_error_to_kiv(st);
    }
    table[0] = s.envelope.minx;
    table[1] = s.envelope.miny;
    table[2] = s.envelope.maxx;
    table[3] = s.envelope.maxy;
    return 0;
}

int S_derived_sql_type(const comp_feature* f)
{
    // The byte string's header alone decides Z and M (not the arrays of the record).
    const int content = f->buffer && f->buffer_capacity >= JXS_COMP_HEADER_SIZE ? f->buffer[5] : 0;
    return S_kind_with_zm(S_kind_of_entity(f->feature_shape.entity), content & JXS_CONTENT_Z, content & JXS_CONTENT_M);
}

void S_put32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The fixed header of a native blob: magic, the SRID in three bytes, the point count, the SQL
// type and the folded entity.
void S_put_blob_header(unsigned char* out, int srid, int64_t points, int sql_type, int entity)
{
    const uint32_t id = static_cast<uint32_t>(srid);
    out[0] = NATIVE_BLOB_MAGIC;
    out[1] = id & 0xFF;
    out[2] = (id >> 8) & 0xFF;
    out[3] = (id >> 16) & 0xFF;
    S_put32(out + 4, static_cast<uint32_t>(points));
    out[8] = static_cast<unsigned char>(sql_type);
    out[9] = static_cast<unsigned char>(S_fold_entity(entity));
}

// The compressed body of a shape too small for a stored envelope: its coded values after a
// cleared feature header holding their byte count. Answers the blob's whole length.
int S_put_short_body(unsigned char* out, const int64_t* coded, int n)
{
    unsigned char* header = out + NATIVE_BLOB_HEADER;
    unsigned char* body = header + JXS_COMP_HEADER_SIZE;
    unsigned char* p = body;
    for (int i = 0; i < n; ++i) p = JXS_encode_varINT64(coded[i], p);
    memset(header, 0, JXS_COMP_HEADER_SIZE);
    JXS_encode_varLONG(static_cast<int32_t>(p - body), header);
    return static_cast<int>(p - out);
}

// Passes over the envelope and part table; null when a varint runs past the end.
const unsigned char* S_skip_tables(const GeometryBlobHeader& h, const unsigned char* p, const unsigned char* end,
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
bool S_known_entity(int entity)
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
bool S_kind_fits(int entity, int sql_type, bool z, bool m)
{
    // The any-kind code 0: readers take the kind, z and m from the geometry (not so with z or m
    // flagged on it: 1 to 3 name no kind a reader writes).
    if (sql_type == GEO_KIND_GEOMETRY) return true;
    if (!S_kind_is_typed(sql_type)) return false;
    if (S_kind_multi(S_kind_base(sql_type)) != S_kind_multi(S_kind_of_entity(entity))) return false;
    return (S_kind_has_z(sql_type) != 0) == z && (S_kind_has_m(sql_type) != 0) == m;
}

bool S_kind_fits_content(int entity, int sql_type, int content)
{
    return S_kind_fits(entity, sql_type, (content & JXS_CONTENT_Z) != 0, (content & JXS_CONTENT_M) != 0);
}

// Stored z and measures that a plane value of the system gives: z from 0 to 2^53, a measure
// from 0 to 2^53 or -1 (none). Others come from damaged bytes, and their text reads back as no
// geometry.
bool S_z_in_range(int64_t z) { return z >= 0 && z <= (int64_t{1} << 53); }
bool S_m_in_range(int64_t m) { return m == -1 || (m >= 0 && m <= (int64_t{1} << 53)); }

bool S_zm_in_range(const SgShape& s, bool z, bool m)
{
    for (int32_t i = 0; i < s.numpts; ++i) {
        if (SgIsPartSeparator(s.points[i])) continue;
        if (z && s.zvalues && !S_z_in_range(s.zvalues[i])) return false;
        if (m && s.mvalues && !S_m_in_range(s.mvalues[i])) return false;
    }
    return true;
}

// A parametric shape: its points generate, as many as the header's count, its stored envelope (above
// 10 points) that of its parameters, and a multipart part table holds no part.
int S_check_parametric(SgShape& s, const GeometryBlobHeader& h, const int64_t* stored, int64_t table_count)
{
    if (table_count > 0 || !s.parametric) return kInvalidShape;
    const int zm = s.parametric->zm_flags;
    if (!S_kind_fits(h.entity, h.sql_type, (zm & SG_PARAMETRIC_HAS_Z) != 0, (zm & SG_PARAMETRIC_HAS_M) != 0))
        return kInvalidShape;
    if (((zm & SG_PARAMETRIC_HAS_Z) && !S_z_in_range(s.parametric->center.z)) ||
        ((zm & SG_PARAMETRIC_HAS_M) && !S_m_in_range(s.parametric->center.m)))
        return kInvalidShape;
    // Its points as every reader generates them, as many as the header counts.
    if (const SgStatus st = SgsShapeGenerateParametricPts(&s))
        return JXS_map_shape_error_to_kiv(st);
    // The generated points carry z or m only where the kind has them: the text writer writes
    // every ordinate they carry, and a 2-D kind's text must not hold four.
    if (!S_kind_fits(h.entity, h.sql_type, s.zvalues != nullptr, s.mvalues != nullptr)) return kInvalidShape;
    int32_t generated = 0;
    if (SgsShapeGetNumParametricPts(&s, 0, 0, &generated) != SG_SUCCESS || generated < 1 ||
        generated != h.point_count)
        return kInvalidShape;
    if (h.point_count <= 10) return 0;
    if (SgsParametricNvelop(&s) != SG_SUCCESS) return kInvalidShape;
    const SgIntEnvelope& e = s.envelope;
    return e.minx == stored[0] && e.miny == stored[1] && e.maxx == stored[2] && e.maxy == stored[3] ? 0
                                                                                                    : kInvalidShape;
}

// The rings of an area as its text and WKB writers stage them: every ring closes, the first of
// each part runs counterclockwise and the later ones (its holes) clockwise, each enclosing an
// area. A ring of one point repeated, one that goes there and back or one whose points lie on a
// line encloses none, and no writer writes it; nor a ring whose closing z is not its first
// point's. Staging sets the multipart bit from the parts
// it finds; the entity is kept as stored.
int S_check_rings(SgShape& s)
{
    const int16_t entity = s.entity;
    SgStagedShape staged{};
    staged.shape = &s;
    SgStatus st = SgsStageShape(&staged, nullptr);
    // Each ring closes in height too: the text and WKB readers give a ring's closing point its
    // first point's z, so a ring stored open in z would change when read back.
    if (st == SG_SUCCESS && s.zvalues) {
        for (const SgStagedShell* r = staged.shells_first; r != staged.shells_end; ++r)
            if (s.zvalues[r->first_point - s.points] != s.zvalues[r->last_point - s.points])
                st = SG_POLYGON_NOT_CLOSED;
    }
    SgsFree(staged.block);
    s.entity = entity;
    if (st == SG_SUCCESS) return 0;
    if (st == SG_OUT_OF_MEMORY) return kNoMemory;
    return JXS_map_shape_error_to_kiv(SG_SHAPE_INTEGRITY_ERROR);
}

// The decoded points of a non-parametric shape against the header and tables: parts between
// separators are never empty (separators only in multipart lines and areas), line parts hold two
// points or more, the part table's sizes are those of the parts, the stored envelope (above 10
// points) is the extent of the points, and area parts parse into closed rings.
int S_check_points(SgShape& s, const GeometryBlobHeader& h, int content, const int64_t* stored,
                   const unsigned char* table, const unsigned char* end, int64_t table_count)
{
    const int entity = h.entity;
    const int32_t n = s.numpts;
    if (n != h.point_count || n < 1 || !s.points) return kInvalidShape;
    if (entity == SG_ENTITY_POINT && n != 1) return kInvalidShape;
    const bool separators_allowed = (entity & SG_ENTITY_MULTIPART) && !(entity & SG_ENTITY_POINT);
    const bool lines = (entity & 0xFF) == SG_ENTITY_LINE || (entity & 0xFF) == SG_ENTITY_SIMPLE_LINE;
    const bool has_table = S_is_multipart_table(entity);
    int64_t minx = INT64_MAX, miny = INT64_MAX, maxx = INT64_MIN, maxy = INT64_MIN;
    int32_t start = 0;
    int64_t separators = 0;
    // Whether the current line part has a point apart from its first: a part of one point
    // repeated has no length, and its text and WKB would not read back.
    bool apart = false;
    const int too_few = JXS_map_shape_error_to_kiv(SG_TOO_FEW_POINTS);
    for (int32_t i = 0; i < n; ++i) {
        const SgSimpleIntPoint& p = s.points[i];
        if (!SgIsPartSeparator(p)) {
            minx = std::min(minx, p.x);
            miny = std::min(miny, p.y);
            maxx = std::max(maxx, p.x);
            maxy = std::max(maxy, p.y);
            apart |= i > start && (p.x != s.points[start].x || p.y != s.points[start].y);
            continue;
        }
        if (!separators_allowed || i == start || (lines && i - start < 2)) return kInvalidShape;
        if (lines && !apart) return too_few;
        apart = false;
        // The table holds each part's size with its separator, the last part's left out.
        int64_t size = 0;
        if (!has_table || separators >= table_count || !(table = JXS_decode_varINT64_n(table, end, &size)) ||
            size != i + 1 - start)
            return kInvalidShape;
        ++separators;
        start = i + 1;
    }
    if (start == n || (lines && n - start < 2)) return kInvalidShape;
    if (lines && !apart) return too_few;
    if (!S_zm_in_range(s, content & JXS_CONTENT_Z, content & JXS_CONTENT_M)) return kInvalidShape;
    if (has_table && separators != table_count) return kInvalidShape;
    if (h.point_count > 10 &&
        (minx != stored[0] || miny != stored[1] || maxx != stored[2] || maxy != stored[3]))
        return kInvalidShape;
    if ((entity & 0xFF) == SG_ENTITY_AREA) {
        int32_t parts = 0, rings = 0;
        // No rings counted over points: a part does not parse into closed rings.
        if (SgsShapeGetPartCounts(&s, &parts, &rings) != SG_SUCCESS || parts < 1 || rings < 1)
            return JXS_map_shape_error_to_kiv(SG_SHAPE_INTEGRITY_ERROR);
        return S_check_rings(s);
    }
    return 0;
}

// n z values or measures after the points, summed from their differences as the decoder sums
// them, each in its range (no separator among the points: their values are not held to one).
bool S_values_in_range(Stream& s, int32_t n, bool measure)
{
    int64_t v = 0;
    for (int32_t i = 0; i < n; ++i) {
        int64_t d = 0;
        if (!s.next(&d)) return false;
        v = jxs::wrap_add(v, d);
        if (measure ? !S_m_in_range(v) : !S_z_in_range(v)) return false;
    }
    return true;
}

// The part table's sizes, read as the walk meets the separators.
struct PartTable {
    const unsigned char* pos = nullptr;
    const unsigned char* end = nullptr;
    int64_t count = 0, seen = 0;
    // The next stored size must be SIZE (the part's points and its separator).
    bool next(int64_t size)
    {
        int64_t stored = 0;
        if (!pos || seen >= count || !(pos = JXS_decode_varINT64_n(pos, end, &stored)) || stored != size) return false;
        ++seen;
        return true;
    }
};

// A point's two differences and the position after them; a null position when they could not
// be read so.
struct Pair {
    const unsigned char* after;
    int64_t dx, dy;
};

// The value of a coding of L bytes (one to four) held in the low bytes of c, as
// JXS_decode_varINT64 reads it: byte 0 gives six bits and the sign (bit 6), each further byte
// seven bits above them. The bytes above the coding are not looked at.
template <int L>
__attribute__((always_inline)) inline int64_t S_short_value(uint64_t c)
{
    uint64_t mag = c & 0x3F;
    if constexpr (L > 1) mag |= (c >> 2) & 0x1FC0;
    if constexpr (L > 2) mag |= (c >> 3) & 0xFE000;
    if constexpr (L > 3) mag |= (c >> 4) & 0x7F00000;
    const auto m = static_cast<int64_t>(mag);
    return (c & 0x40) ? -m : m;
}

// A pair of codings of L1 and L2 bytes at the start of w (at p).
template <int L1, int L2>
__attribute__((always_inline)) inline Pair S_short_pair(uint64_t w, const unsigned char* p)
{
    return {p + L1 + L2, S_short_value<L1>(w), S_short_value<L2>(w >> (8 * L1))};
}

// The layouts of a pair of codings of one to four bytes each, by the map of the stop bits of
// eight bytes (bit k: byte k's top bit is clear, and a coding ends there): 0 for any other
// pair, else (bytes used << 4) | (4 * (L1 - 1) + L2 - 1).
constexpr std::array<unsigned char, 256> S_pair_layouts()
{
    std::array<unsigned char, 256> t{};
    for (int map = 1; map < 256; ++map) {
        const int l1 = __builtin_ctz(static_cast<unsigned>(map)) + 1;
        const int rest = map >> l1;
        if (l1 > 4 || rest == 0) continue;
        const int l2 = __builtin_ctz(static_cast<unsigned>(rest)) + 1;
        if (l2 > 4) continue;
        t[map] = static_cast<unsigned char>(((l1 + l2) << 4) | (4 * (l1 - 1) + l2 - 1));
    }
    return t;
}
constexpr std::array<unsigned char, 256> kPairLayouts = S_pair_layouts();

// Two codings of four bytes or fewer each that end within the first ROOM of the eight bytes of
// W (those at p), such as a point's differences dx and dy mostly are: both decoded from the
// word by the code of their layout. Any other pair answers a null position, and the
// one-at-a-time reader then decodes it. The values are those JXS_decode_varINT64 gives.
__attribute__((always_inline)) inline Pair S_decode_pair_word(uint64_t w, const unsigned char* p, int room)
{
    // The stop bits gathered into one byte: bit 8k moved to bit 56 + k (no two products meet).
    const uint64_t stops = (~w & 0x8080808080808080ull) >> 7;
    const unsigned layout = kPairLayouts[(stops * 0x0102040810204080ull) >> 56];
    // (A pair of codings of four bytes or fewer each always fits a whole window of eight.)
    if (layout == 0 || (room < 8 && static_cast<int>(layout >> 4) > room)) return {nullptr, 0, 0};
    switch (layout & 15) {
    case 0: return S_short_pair<1, 1>(w, p);
    case 1: return S_short_pair<1, 2>(w, p);
    case 2: return S_short_pair<1, 3>(w, p);
    case 3: return S_short_pair<1, 4>(w, p);
    case 4: return S_short_pair<2, 1>(w, p);
    case 5: return S_short_pair<2, 2>(w, p);
    case 6: return S_short_pair<2, 3>(w, p);
    case 7: return S_short_pair<2, 4>(w, p);
    case 8: return S_short_pair<3, 1>(w, p);
    case 9: return S_short_pair<3, 2>(w, p);
    case 10: return S_short_pair<3, 3>(w, p);
    case 11: return S_short_pair<3, 4>(w, p);
    case 12: return S_short_pair<4, 1>(w, p);
    case 13: return S_short_pair<4, 2>(w, p);
    case 14: return S_short_pair<4, 3>(w, p);
    case 15: return S_short_pair<4, 4>(w, p);
    default: __builtin_unreachable();  // layout & 15 is one of the above
    }
}

// S_decode_pair_word on the eight bytes at p, which must be readable.
__attribute__((always_inline)) inline Pair S_decode_pair(const unsigned char* p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t w;
    memcpy(&w, p, 8);
    return S_decode_pair_word(w, p, 8);
#else
    (void)p;
    return {nullptr, 0, 0};
#endif
}

// The pair at p among the last two to seven bytes before end, as S_decode_pair reads it, from
// the eight bytes that end there (the byte string's own eight-byte header lies before its
// coordinates, so they are readable): the bytes before p are shifted out and zero bytes come in
// above, each of which would end a coding; a pair that reaches into them runs past end and is
// left to the one-at-a-time reader.
__attribute__((always_inline)) inline Pair S_decode_tail_pair(const unsigned char* p, const unsigned char* end)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const int64_t left = end - p;
    if (left < 2 || left > 7) return {nullptr, 0, 0};
    uint64_t w;
    memcpy(&w, end - 8, 8);
    return S_decode_pair_word(w >> (8 * (8 - left)), p, static_cast<int>(left));
#else
    (void)p;
    (void)end;
    return {nullptr, 0, 0};
#endif
}

// The pair at p one coding at a time, bounded by end: out of the walk's loop, which it would
// otherwise crowd.
__attribute__((noinline)) Pair S_read_pair_slowly(const unsigned char* p, const unsigned char* end)
{
    Stream one{p, end};
    Pair out{nullptr, 0, 0};
    if (one.next(&out.dx) && one.next(&out.dy)) out.after = one.pos;
    return out;
}

// Spans of x and of y below which the verification's products of coordinate differences are
// exact in double (as sgv::ring_is_strictly_convex holds them).
constexpr uint64_t kExactSpan = uint64_t{1} << 26;

bool S_within_exact_span(const SgIntEnvelope& e)
{
    return static_cast<uint64_t>(e.maxx) - static_cast<uint64_t>(e.minx) < kExactSpan &&
           static_cast<uint64_t>(e.maxy) - static_cast<uint64_t>(e.miny) < kExactSpan;
}

// a - b modulo 2^64: exact for the points of a ring within the exact spans, and no undefined
// overflow for the others, which those spans refuse anyway.
inline int64_t S_minus(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// Half of an edge direction: [0, pi) is 0, [pi, 2 pi) is 1. A ring's edge directions go round
// once when, cyclically, exactly one edge of the second half is followed by one of the first.
inline int S_half(int64_t dx, int64_t dy) { return static_cast<int>((dy < 0) | ((dy == 0) & (dx <= 0))); }

// The turn from edge (dx, dy) to edge (ex, ey): bit 0 when it is not to the right, bit 1 when
// it is not to the left (both: straight on or back). Products in 64 bits, exact for edges
// within the exact spans.
inline int S_turn(int64_t dx, int64_t dy, int64_t ex, int64_t ey)
{
    const int64_t turn = S_minus(static_cast<int64_t>(static_cast<uint64_t>(dx) * static_cast<uint64_t>(ey)),
                                 static_cast<int64_t>(static_cast<uint64_t>(dy) * static_cast<uint64_t>(ex)));
    return static_cast<int>(turn >= 0) | (static_cast<int>(turn <= 0) << 1);
}

// The points of a plain byte string, part by part, checked as the decoder and
// db_blob_check_decoded check them: every part holds a point, separators only where the entity
// has parts and the table their sizes, a line part has length, and an area part is one ring,
// closed by its last point, whose area summed as staging sums it (SgsShellArea) is above 0.
// Fills the box of the points; false for anything else. Where the entity has no separators
// (Separators false) a point is not tested for one: a separator's x of -1 lies outside the
// system's range, which the box is held to at the end. With Convex (one ring, no separators)
// *convex tells whether that ring is strictly convex as S_convex_ring tells it.
template <bool Lines, bool Area, bool Separators, bool Convex = false>
__attribute__((noinline)) bool S_walk_parts(Stream& s, int32_t n, PartTable& table, SgIntEnvelope& box, int* convex = nullptr)
{
    static_assert(!Convex || (Area && !Separators), "the turns are those of one ring");
    // The cursor and the sums live in locals, so that the loop keeps them in registers.
    const unsigned char* pos = s.pos;
    const unsigned char* const end = s.end;
    // Past this a pair is read one coding at a time, bounded by end.
    const unsigned char* const window_end = end - pos >= 8 ? end - 8 : pos - 1;
    int64_t x = 0, y = 0;
    int64_t minx = INT64_MAX, miny = INT64_MAX, maxx = INT64_MIN, maxy = INT64_MIN;
    // The next point's differences, both from one window where they fit, else one at a time,
    // bounded; the sums modulo 2^64 as the decoder takes them. Inlined: it runs once per point.
    const auto read = [&pos, end, window_end, &x, &y]() __attribute__((always_inline)) {
        Pair d{nullptr, 0, 0};
        if (pos <= window_end) d = S_decode_pair(pos);
        else d = S_decode_tail_pair(pos, end);
        if (__builtin_expect(!d.after, 0) && !(d = S_read_pair_slowly(pos, end)).after) return false;
        pos = d.after;
        x = jxs::wrap_add(x, d.dx);
        y = jxs::wrap_add(y, d.dy);
        return true;
    };
    // A part's first point, its coordinates mostly codings of more than four bytes: each from a
    // window of eight bytes where they fit, else as read() reads it.
    const auto read_first = [&pos, end, &read, &x, &y]() __attribute__((always_inline)) {
        int64_t dx = 0, dy = 0;
        const unsigned char* after = jxs::decode_i64_short(pos, end, &dx);
        if (after && (after = jxs::decode_i64_short(after, end, &dy))) {
            pos = after;
            x = jxs::wrap_add(x, dx);
            y = jxs::wrap_add(y, dy);
            return true;
        }
        return read();
    };
    const auto widen = [&]() __attribute__((always_inline)) {
        minx = std::min(minx, x), miny = std::min(miny, y), maxx = std::max(maxx, x), maxy = std::max(maxy, y);
    };
    int32_t left = n;  // points not yet read
    while (left > 0) {
        if (!read_first() || SgIsPartSeparator({x, y})) return false;
        const int32_t part_left = left--;  // the part's points are read from here
        const int64_t x0 = x, y0 = y;
        widen();
        int64_t y1 = 0, prev_y = y0, cx = x, cy = y;
        double sum = 0.0;
        bool apart = false, separated = false;
        // With Convex: the first edge, the one before the current point, the half of its
        // direction, and the turns and windings met (as S_convex_ring counts them).
        int64_t fx = 0, fy = 0, ex = 0, ey = 0;
        int first_half = 0, before = 0, turns = 0, windings = 0;
        if constexpr (Area) {
            // The second point starts the sum: the ring's area is summed from the first point on.
            if (left > 0) {
                if (!read()) return false;
                --left;
                if (Separators && x == -1 && y == 0) {
                    separated = true;
                } else {
                    widen();
                    y1 = y, cx = x, cy = y;
                    if constexpr (Convex) {
                        fx = ex = S_minus(x, x0), fy = ey = S_minus(y, y0);
                        first_half = before = S_half(fx, fy);
                    }
                }
            }
        }
        for (; !separated && left > 0; --left) {
            if (!read()) return false;
            if (Separators && x == -1 && y == 0) {
                separated = true;
                --left;
                break;
            }
            widen();
            if constexpr (Lines) apart |= (x != x0) | (y != y0);
            if constexpr (Convex) {
                const int64_t nx = S_minus(x, cx), ny = S_minus(y, cy);
                turns |= S_turn(ex, ey, nx, ny);
                const int now = S_half(nx, ny);
                windings += before & (now ^ 1);
                before = now, ex = nx, ey = ny;
            }
            if constexpr (Area) {
                // The term of the point before this one, in the order SgsShellArea sums them.
                sum += static_cast<double>(cx - x0) * static_cast<double>(y - prev_y);
                prev_y = cy, cx = x, cy = y;
            }
        }
        // Points of the part read, its separator left out.
        const int32_t k = part_left - left - (separated ? 1 : 0);
        if constexpr (Lines) {
            if (k < 2 || !apart) return false;
        }
        if constexpr (Area) {
            if (k < 4 || cx != x0 || cy != y0) return false;
            sum += static_cast<double>(cx - x0) * static_cast<double>(y1 - prev_y);
            if (!(0.5 * sum > 0.0)) return false;
            if constexpr (Convex) {
                // The closing turn, from the last edge to the first.
                turns |= S_turn(ex, ey, fx, fy);
                windings += before & (first_half ^ 1);
                *convex = turns != 3 && windings == 1;
            }
        }
        // The part and its separator take k + 1 entries of the point array.
        if (separated && (left == 0 || !table.next(k + 1))) return false;
    }
    s.pos = pos;
    if (table.seen != table.count) return false;
    // The points in the system's range (a separator is never among them).
    constexpr int64_t kMax = int64_t{1} << 53;
    if (minx < 0 || miny < 0 || maxx > kMax || maxy > kMax) return false;
    box = {minx, miny, maxx, maxy};
    if constexpr (Convex) *convex = *convex && S_within_exact_span(box);
    return true;
}

// The walk of one ring that also tells whether it is strictly convex (the column checks' walk),
// out of the line of the readers' walk.
__attribute__((noinline)) bool S_walk_convex_ring(Stream& s, int32_t n, PartTable& table, SgIntEnvelope& box,
                                                  int* convex)
{
    return S_walk_parts<false, true, false, true>(s, n, table, box, convex);
}

// A walk over a blob's coordinates that checks, as it goes, everything the decoder and
// db_blob_check_decoded would check of the same blob, so that a box is answered only for a blob
// that every reader reads: a known entity of one point or more, a kind that fits it and the byte
// string's content, tables that read, points within the byte string's own length and in the
// system's range, parts as S_walk_parts checks them, and a stored envelope equal to the walk's;
// z values and measures are read and held to their ranges as well. Answers 1 with the SRID and
// the box of the points; 0 when the blob is not of that plain form or does not read, which the
// full decoder then decides (empty and parametric geometries, rings with holes, annotations).
// With CONVEX, *convex tells (for a blob the walk answers for) whether the blob is an area of
// one ring whose ring is strictly convex as sgv::ring_is_strictly_convex tells it of the
// stored points: every turn between neighbouring edges, the closing one included, the same way
// and none straight on or back, the edge directions going round once, and the spans of x and y
// below 2^26 (turns are taken in 64 bits: exact within those spans, and a ring beyond them is
// refused whatever its turns).
int S_checked_walk(const unsigned char* blob, int64_t length, int* srid, SgIntEnvelope* box, int* convex = nullptr,
                   const SgIntEnvelope* unless_meeting = nullptr)
{
    if (convex) *convex = 0;
    if (length < NATIVE_BLOB_HEADER + JXS_COMP_HEADER_SIZE || blob[0] != NATIVE_BLOB_MAGIC) return 0;
    const GeometryBlobHeader h = S_header_of(blob);
    const int32_t n = h.point_count;
    if (n < 1 || h.entity == SG_ENTITY_NIL || !S_known_entity(h.entity)) return 0;
    if (h.entity == SG_ENTITY_POINT && n != 1) return 0;
    const unsigned char* end = blob + length;
    const unsigned char* p = blob + NATIVE_BLOB_HEADER;
    int64_t stored[4] = {0, 0, 0, 0};
    if (n > 10) {
        Stream envelope{p, end};
        for (int i = 0; i < 4 && envelope.pos; ++i) envelope.next(&stored[i]);
        p = envelope.pos;
        // A stored envelope that meets the caller's box: the walk's box, which must equal it,
        // would meet it too, and the caller reads the value in full anyway.
        const SgIntEnvelope* w = unless_meeting;
        if (p && w && stored[0] <= w->maxx && stored[2] >= w->minx && stored[1] <= w->maxy && stored[3] >= w->miny)
            return 0;
    }
    PartTable table;
    if (p && S_is_multipart_table(h.entity)) {
        p = JXS_decode_varINT64_n(p, end, &table.count);
        if (!p || table.count < 0) return 0;
        table.pos = p;
        table.end = end;
        // The byte string follows the sizes.
        for (int64_t i = 0; p && i < table.count; ++i) {
            int64_t ignored;
            p = JXS_decode_varINT64_n(p, end, &ignored);
        }
    }
    // The byte string's header: its length within the blob, and content bits of z and measures
    // only (the flags of annotations and parametric shapes go to the full decoder).
    if (!p || end - p < JXS_COMP_HEADER_SIZE || end - p > INT32_MAX) return 0;
    int32_t body = 0;
    if (!JXS_decode_varLONG_n(p, p + 4, &body) || body < 0 || body != end - p - JXS_COMP_HEADER_SIZE) return 0;
    const int content = p[5];
    if ((content & ~(JXS_CONTENT_Z | JXS_CONTENT_M)) || p[6] > 0x3F || !S_kind_fits_content(h.entity, h.sql_type, content))
        return 0;
    const bool z = content & JXS_CONTENT_Z, m = content & JXS_CONTENT_M;
    // Whether each ring closes in z is the full decoder's to tell.
    if (z && (h.entity & 0xFF) == SG_ENTITY_AREA) return 0;
    if (static_cast<int64_t>(n) * (2 + z + m) > body) return 0;
    Stream s{p + JXS_COMP_HEADER_SIZE, p + JXS_COMP_HEADER_SIZE + body};
    const int base = h.entity & 0xFF;
    const bool separators_allowed = (h.entity & SG_ENTITY_MULTIPART) && !(h.entity & SG_ENTITY_POINT);
    SgIntEnvelope e;
    bool ok;
    const bool line = base == SG_ENTITY_LINE || base == SG_ENTITY_SIMPLE_LINE;
    if (base == SG_ENTITY_AREA && convex && !separators_allowed) {
        ok = S_walk_convex_ring(s, n, table, e, convex);
    } else if (base == SG_ENTITY_AREA) {
        ok = separators_allowed ? S_walk_parts<false, true, true>(s, n, table, e)
                                : S_walk_parts<false, true, false>(s, n, table, e);
    } else if (line) {
        ok = separators_allowed ? S_walk_parts<true, false, true>(s, n, table, e)
                                : S_walk_parts<true, false, false>(s, n, table, e);
    } else {
        ok = S_walk_parts<false, false, false>(s, n, table, e);
    }
    if (!ok) return 0;
    if (n > 10 && (e.minx != stored[0] || e.miny != stored[1] || e.maxx != stored[2] || e.maxy != stored[3])) return 0;
    if ((z || m) && table.count > 0) return 0;
    if ((z && !S_values_in_range(s, n, false)) || (m && !S_values_in_range(s, n, true))) return 0;
    *srid = h.srid;
    *box = e;
    return 1;
}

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

extern "C" int db_compressed_feature_to_blob(comp_feature* f, int sql_type, DbGrowRoutine grow,
                                             unsigned char** buffer, int64_t* capacity, int64_t* length)
{
    SgShape& s = f->feature_shape;
    const int64_t bytes = JXS_get_compressed_buffer_size(f);
    *length = bytes + NATIVE_BLOB_HEADER;
    const bool parametric = JXS_comp_feature_is_parametric(f);
    int32_t points = s.numpts;
    if (parametric) {
        SgsShapeSetActive(&s);
        if (SgStatus st = SgShapeGetNumPoints(&s, 0, 0, &points)) return JXS_map_shape_error_to_kiv(st);
    }
    const int n = s.numpts;
    const bool envelope = points > 10;
    const bool multipart = S_is_multipart_table(s.entity);
    int64_t entries = envelope ? 4 : 0;
    if (s.entity == 258 || s.entity == 260) entries += (static_cast<int64_t>(n) + 2) / 3;
    if (s.entity == 264) entries += (static_cast<int64_t>(n) + 4) / 5;
    const int64_t count_slot = envelope ? 4 : 0;
    if (multipart) entries = std::max(entries, count_slot + 1);  // room for the separator count

    int64_t local[kLocalEntries];
    std::vector<int64_t> heap;
    int64_t* table = local;
    if (entries > kLocalEntries) {
        try {
            heap.resize(static_cast<size_t>(entries));
        } catch (...) {
            return kNoMemory;
        }
        table = heap.data();
    }
    if (multipart) table[count_slot] = 0;
    if (entries > 0) {
        int st = 0;
        if (parametric) {
            // Its envelope only above 10 points: otherwise entry 0 is the part table's count.
            if (envelope) st = S_parametric_envelope(f, table);
        } else if (envelope && !multipart && (s.flags & SG_FLAG_EXTENT_VALID)) {
            table[0] = s.envelope.minx;
            table[1] = s.envelope.miny;
            table[2] = s.envelope.maxx;
            table[3] = s.envelope.maxy;
        } else {
            st = S_walk_stream(f->buffer, bytes, n, envelope, multipart, table, entries);
        }
        if (st) return st;
    }
    // Entries actually used: envelope, separator count and the part sizes stored. A few of
    // them are coded once here, their byte count taken from the coding; more are sized first and
    // coded into the blob.
    int64_t used = count_slot;
    if (multipart) used += 1 + table[count_slot];
    unsigned char coded[kCodedEntries * 10 + 8];
    int64_t coded_bytes = -1;
    if (used <= kCodedEntries) {
        unsigned char* c = coded;
        for (int64_t i = 0; i < used; ++i) c = jxs::encode_i64(table[i], c);
        coded_bytes = c - coded;
        *length += coded_bytes;
    } else {
        *length += JXS_size_varINT64_array(table, static_cast<int32_t>(used));
    }

    if (*length > *capacity) {
        if (*length > INT32_MAX) return kNoMemory;
        void* grown = grow(*buffer, static_cast<int>(*length));
        if (!grown) return kNoMemory;
        *buffer = static_cast<unsigned char*>(grown);
        *capacity = *length;
    }
    if (sql_type == 0) sql_type = S_derived_sql_type(f);
    unsigned char* out = *buffer;
    S_put_blob_header(out, s.coordref ? s.coordref->srid : 0, points, sql_type, s.entity);
    unsigned char* p = out + NATIVE_BLOB_HEADER;
    if (coded_bytes >= 0) {
        memcpy(p, coded, static_cast<size_t>(coded_bytes));
        p += coded_bytes;
    } else {
        for (int64_t i = 0; i < used; ++i) p = JXS_encode_varINT64(table[i], p);
    }
    if (bytes > 0) memcpy(p, f->buffer, static_cast<size_t>(bytes));
    return 0;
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

extern "C" int db_blob_check_decoded(const unsigned char* blob, int64_t length, comp_feature* f, int sql_type)
{
    GeometryBlobHeader h;
    if (length < NATIVE_BLOB_HEADER) return kInvalidShape;
    S_harray_to_header(blob, &h);
    if (!S_known_entity(h.entity)) return kInvalidEntity;
    SgShape& s = f->feature_shape;
    // The tables again, as db_blob_to_compressed_feature passed over them.
    const unsigned char* end = blob + length;
    int64_t env[4];
    const unsigned char* q = h.point_count < 0 ? nullptr : S_skip_tables(h, blob + NATIVE_BLOB_HEADER, end, env);
    // The writer ends the blob with the byte string: bytes after it are part of no value (every
    // rewrite would drop them), so the byte string's length must be the rest of the blob.
    int32_t body = 0;
    if (!q || end - q < JXS_COMP_HEADER_SIZE || !JXS_decode_varLONG_n(q, q + 4, &body) ||
        body != end - q - JXS_COMP_HEADER_SIZE)
        return kInvalidShape;
    // An empty geometry reads as the empty geometry of its kind, which it must name.
    if (h.entity == SG_ENTITY_NIL) return h.point_count == 0 && S_kind_is_typed(sql_type) ? 0 : kInvalidShape;
    if (!f->buffer || f->buffer_capacity < JXS_COMP_HEADER_SIZE) return kInvalidShape;
    h.sql_type = sql_type;
    const bool parametric = JXS_comp_feature_is_parametric(f);
    if (!parametric && !S_kind_fits_content(h.entity, sql_type, f->buffer[5])) return kInvalidShape;
    const unsigned char* p = blob + NATIVE_BLOB_HEADER;
    int64_t stored[4] = {0, 0, 0, 0};
    if (h.point_count > 10) {
        for (int i = 0; i < 4 && p; ++i) p = JXS_decode_varINT64_n(p, end, &stored[i]);
    }
    int64_t table_count = 0;
    if (p && S_is_multipart_table(h.entity)) p = JXS_decode_varINT64_n(p, end, &table_count);
    if (!p || table_count < 0) return kInvalidShape;
    if (parametric) return S_check_parametric(s, h, stored, table_count);
    if (int st = S_check_points(s, h, f->buffer[5], stored, p, end, table_count)) return st;
    if ((h.entity & 0xFF) != SG_ENTITY_AREA) return 0;
    // A ring's run of points repeated in x and y is one vertex, as the text and WKB readers
    // make it (the highest z of the run, the earliest of equal ones, with its measure), so a
    // stored ring reads with the points its text and WKB read back with.
    const int32_t flags = s.flags;
    s.flags |= SG_FLAG_INCLUSIONS_ARE_RINGS;
    const SgStatus merged = sgk::merge_vertical_steps(&s);
    s.flags = (s.flags & ~SG_FLAG_INCLUSIONS_ARE_RINGS) | (flags & SG_FLAG_INCLUSIONS_ARE_RINGS);
    return merged == SG_OUT_OF_MEMORY ? kNoMemory : merged ? JXS_map_shape_error_to_kiv(merged) : 0;
}

extern "C" int db_blob_plain_point(const unsigned char* blob, int64_t length, int* srid, int* sql_type, int* content,
                                   int64_t* x, int64_t* y)
{
    if (length < 18 || blob[0] != NATIVE_BLOB_MAGIC) return 0;
    GeometryBlobHeader h;
    S_harray_to_header(blob, &h);
    if (h.point_count != 1 || (h.entity != SG_ENTITY_POINT && h.entity != (SG_ENTITY_POINT | SG_ENTITY_MULTIPART)))
        return 0;
    const unsigned char* p = blob + NATIVE_BLOB_HEADER;
    const unsigned char* end = blob + length;
    // The byte string: a 4-byte length field, precision, content, annotation and flag bytes,
    // then x and y (z and measure may follow).
    int32_t body = 0;
    if (end - p < JXS_COMP_HEADER_SIZE || !JXS_decode_varLONG_n(p, p + 4, &body) || body < 0 ||
        body != end - p - JXS_COMP_HEADER_SIZE)
        return 0;
    if ((p[5] & ~(JXS_CONTENT_Z | JXS_CONTENT_M)) || p[6] > 0x3F || !S_kind_fits_content(h.entity, h.sql_type, p[5])) return 0;
    const unsigned char* q = p + JXS_COMP_HEADER_SIZE;
    const unsigned char* body_end = q + body;
    int64_t vx = 0, vy = 0;
    if (!(q = JXS_decode_varINT64_n(q, body_end, &vx)) || !(q = JXS_decode_varINT64_n(q, body_end, &vy))) return 0;
    constexpr int64_t kMax = int64_t{1} << 53;
    if (SgIsPartSeparator({vx, vy}) || vx < 0 || vx > kMax || vy < 0 || vy > kMax) return 0;
    // z and the measure follow, each held to the range the general decoder's check holds it to.
    int64_t extra = 0;
    if ((p[5] & JXS_CONTENT_Z) && (!(q = JXS_decode_varINT64_n(q, body_end, &extra)) || !S_z_in_range(extra)))
        return 0;
    if ((p[5] & JXS_CONTENT_M) && (!(q = JXS_decode_varINT64_n(q, body_end, &extra)) || !S_m_in_range(extra)))
        return 0;
    *srid = h.srid;
    *sql_type = h.sql_type;
    *content = p[5];
    *x = vx;
    *y = vy;
    return 1;
}

extern "C" int db_blob_convex_ring(const unsigned char* blob, int64_t length)
{
    int srid = 0, convex = 0;
    SgIntEnvelope box;
    return S_checked_walk(blob, length, &srid, &box, &convex) && convex ? 1 : 0;
}

extern "C" int db_geometry_blob_box_unless_meeting(const unsigned char* blob, int64_t length,
                                                   const SgIntEnvelope* other, int* srid, SgIntEnvelope* box)
{
    return S_checked_walk(blob, length, srid, box, nullptr, other) ? 1 : 0;
}

extern "C" int db_geometry_blob_walk(const unsigned char* blob, int64_t length, int* srid, SgIntEnvelope* box,
                                     int* convex)
{
    return S_checked_walk(blob, length, srid, box, convex) ? 1 : 0;
}

extern "C" int db_plain_point_to_blob(int srid, int sql_type, int64_t x, int64_t y, unsigned char* out)
{
    S_put_blob_header(out, srid, 1, sql_type, 1);
    // One point: its coordinates are their own differences.
    const int64_t coded[2] = {x, y};
    return S_put_short_body(out, coded, 2);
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

extern "C" int db_geometry_blob_bounding_box(const unsigned char* blob, int64_t length, int* srid, SgIntEnvelope* box)
{
    return S_checked_walk(blob, length, srid, box) ? 1 : 0;
}

extern "C" int db_geometry_blob_get_extent(const unsigned char* blob, int64_t length, const SgCoordRef* cr,
                                           SgEnvelope* out)
{
    SgIntEnvelope e;
    if (int st = db_geometry_blob_get_system_extent(blob, length, cr, &e)) return st;
    return JXS_map_shape_error_to_kiv(SgsEnvelopeToPlane(cr, &e, out));
}

extern "C" int db_rectangle_to_blob(int srid, int sql_type, const SgIntEnvelope* e, unsigned char* out)
{
    S_put_blob_header(out, srid, 5, sql_type, 8);
    // Five points (no stored envelope at so few), counterclockwise from the lower left corner,
    // coded as the first point and the differences from each point to the next.
    // Differences modulo 2^64, as the decoder sums them back: an envelope from the readers lies
    // within the system's range, where these are the plain differences.
    const auto minus = [](int64_t a, int64_t b) {
        return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
    };
    const int64_t w = minus(e->maxx, e->minx), h = minus(e->maxy, e->miny);
    const int64_t coded[10] = {e->minx, e->miny, w, 0, 0, h, minus(0, w), 0, 0, minus(0, h)};
    return S_put_short_body(out, coded, 10);
}
