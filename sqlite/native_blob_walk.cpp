// The checked walk of a native geometry blob: its coordinates read from the stored byte string
// in one tight loop, checked as the decoder and its checks would check them, for the box of a
// blob that every reader reads (extents, the full-scan relations, the column checks' convex rings).
// This scalar walk is the reference; a vector path (native_blob_walk_vector.cpp) answers for the
// plain values of one part it can prove it would accept, and leaves every other value to it.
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

namespace {

using namespace native_blob_detail;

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

// For the processors that extract bits under a mask in one instruction (BMI2's pext): by the
// same map of stop bits as kPairLayouts, the bits of dx (six of its first byte, seven of each
// further one) and of dy in the eight bytes, the bytes the pair takes (0: not a pair of codings
// of four bytes or fewer each) and the position of dy's sign bit.
struct PairMasks {
    uint64_t x, y;
    unsigned char bytes, y_sign;
};

constexpr std::array<PairMasks, 256> S_pair_masks()
{
    std::array<PairMasks, 256> t{};
    for (int map = 0; map < 256; ++map) {
        const unsigned layout = kPairLayouts[static_cast<size_t>(map)];
        if (layout == 0) continue;
        const int l1 = static_cast<int>(layout & 15) / 4 + 1, l2 = static_cast<int>(layout & 15) % 4 + 1;
        uint64_t x = 0x3F, y = uint64_t{0x3F} << (8 * l1);
        for (int k = 1; k < l1; ++k) x |= uint64_t{0x7F} << (8 * k);
        for (int k = 1; k < l2; ++k) y |= uint64_t{0x7F} << (8 * (l1 + k));
        t[static_cast<size_t>(map)] = {x, y, static_cast<unsigned char>(l1 + l2), static_cast<unsigned char>(8 * l1 + 6)};
    }
    return t;
}
constexpr std::array<PairMasks, 256> kPairMasks = S_pair_masks();

#if defined(__x86_64__)
// The bits of v under mask m, packed at the bottom (pext; only where the processor has it).
__attribute__((always_inline)) inline uint64_t S_pext(uint64_t v, uint64_t m)
{
    uint64_t r;
    asm("pextq %2, %1, %0" : "=r"(r) : "r"(v), "r"(m));
    return r;
}
constexpr bool kCanExtract = true;
#else
inline uint64_t S_pext(uint64_t, uint64_t) { return 0; }
constexpr bool kCanExtract = false;
#endif

// S_decode_pair_word by bit extraction: the same pairs, the same values.
__attribute__((always_inline)) inline Pair S_extract_pair_word(uint64_t w, const unsigned char* p, int room)
{
    const uint64_t stops = (~w & 0x8080808080808080ull) >> 7;
    const PairMasks& k = kPairMasks[(stops * 0x0102040810204080ull) >> 56];
    if (k.bytes == 0 || (room < 8 && k.bytes > room)) return {nullptr, 0, 0};
    // Sign and magnitude: -m is (m ^ -1) + 1.
    const uint64_t sx = uint64_t{0} - ((w >> 6) & 1), sy = uint64_t{0} - ((w >> k.y_sign) & 1);
    return {p + k.bytes, static_cast<int64_t>((S_pext(w, k.x) ^ sx) - sx),
            static_cast<int64_t>((S_pext(w, k.y) ^ sy) - sy)};
}

template <bool Extract>
__attribute__((always_inline)) inline Pair S_pair_of_word(uint64_t w, const unsigned char* p, int room)
{
    if constexpr (Extract) return S_extract_pair_word(w, p, room);
    else return S_decode_pair_word(w, p, room);
}

// Whether the processor extracts bits under a mask (asked once).
bool S_can_extract()
{
    static const bool can = [] {
        if constexpr (!kCanExtract) return false;
        __builtin_cpu_init();
        return __builtin_cpu_supports("bmi2") != 0;
    }();
    return can;
}

// S_decode_pair_word on the eight bytes at p, which must be readable.
template <bool Extract>
__attribute__((always_inline)) inline Pair S_decode_pair(const unsigned char* p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t w;
    memcpy(&w, p, 8);
    return S_pair_of_word<Extract>(w, p, 8);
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
template <bool Extract>
__attribute__((always_inline)) inline Pair S_decode_tail_pair(const unsigned char* p, const unsigned char* end)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const int64_t left = end - p;
    if (left < 2 || left > 7) return {nullptr, 0, 0};
    uint64_t w;
    memcpy(&w, end - 8, 8);
    return S_pair_of_word<Extract>(w >> (8 * (8 - left)), p, static_cast<int>(left));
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

// A coding of up to eight bytes at p with eight bytes readable before end, as
// jxs::decode_i64_short reads it: with Extract by bit extraction (its six and seven-bit groups
// gathered under a mask), else by that reader; null for any other.
template <bool Extract>
__attribute__((always_inline)) inline const unsigned char* S_first_coding(const unsigned char* p, const unsigned char* end,
                                                                          int64_t* v)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if constexpr (Extract) {
        if (end - p < 8) return nullptr;
        uint64_t w;
        memcpy(&w, p, 8);
        const uint64_t stops = ~w & 0x8080808080808080ull;
        if (!stops) return nullptr;
        const uint64_t mag = S_pext(w, (stops ^ (stops - 1)) & 0x7F7F7F7F7F7F7F3Full);
        const uint64_t sign = uint64_t{0} - ((w >> 6) & 1);
        *v = static_cast<int64_t>((mag ^ sign) - sign);
        return p + (__builtin_ctzll(stops) >> 3) + 1;
    }
#endif
    return jxs::decode_i64_short(p, end, v);
}

// The byte string's length at p (whose eight bytes are readable): a coding within the first
// four bytes, as JXS_decode_varLONG_n(p, p + 4) reads it; false where it does not read.
inline bool S_body_length(const unsigned char* p, int32_t* length)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint32_t w;
    memcpy(&w, p, 4);
    const uint32_t stops = ~w & 0x80808080u;
    if (!stops) return false;  // a fifth byte would be past p + 4
    w &= stops ^ (stops - 1);
    const uint32_t mag = (w & 0x3F) | ((w >> 2) & 0x1FC0) | ((w >> 3) & 0xFE000) | ((w >> 4) & 0x7F00000);
    *length = (w & 0x40) ? -static_cast<int32_t>(mag) : static_cast<int32_t>(mag);
    return true;
#else
    return JXS_decode_varLONG_n(p, p + 4, length) != nullptr;
#endif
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
template <bool Lines, bool Area, bool Separators, bool Convex = false, bool Extract = false>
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
        if (pos <= window_end) d = S_decode_pair<Extract>(pos);
        else d = S_decode_tail_pair<Extract>(pos, end);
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
        const unsigned char* after = S_first_coding<Extract>(pos, end, &dx);
        if (after && (after = S_first_coding<Extract>(after, end, &dy))) {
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

// S_walk_parts for the entity's kind: areas, lines (with separators where they may have them)
// or points.
template <bool Extract>
bool S_walk_kind(int base, bool line, bool separators_allowed, Stream& s, int32_t n, PartTable& table,
                 SgIntEnvelope& e)
{
    if (base == SG_ENTITY_AREA)
        return separators_allowed ? S_walk_parts<false, true, true, false, Extract>(s, n, table, e)
                                  : S_walk_parts<false, true, false, false, Extract>(s, n, table, e);
    if (line)
        return separators_allowed ? S_walk_parts<true, false, true, false, Extract>(s, n, table, e)
                                  : S_walk_parts<true, false, false, false, Extract>(s, n, table, e);
    return S_walk_parts<false, false, false, false, Extract>(s, n, table, e);
}

}  // namespace

namespace native_blob_detail {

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
// refused whatever its turns). With Vector (the processor has the vector path's instructions), a
// value of more than 10 points and no part sizes goes to the vector path first, and to the
// scalar walk where that path cannot tell.
namespace {

template <bool Vector>
int S_walk_blob(const unsigned char* blob, int64_t length, int* srid, SgIntEnvelope* box, int* convex,
                const SgIntEnvelope* unless_meeting)
{
    if (convex) *convex = 0;
    if (length < NATIVE_BLOB_HEADER + JXS_COMP_HEADER_SIZE || blob[0] != NATIVE_BLOB_MAGIC) return 0;
    const GeometryBlobHeader h = S_header_of(blob);
    const int32_t n = h.point_count;
    if (n < 1 || h.entity == SG_ENTITY_NIL || !S_known_entity(h.entity)) return 0;
    if (h.entity == SG_ENTITY_POINT && n != 1) return 0;
    // One point (the commonest stored value): its header and one pair, as the plain point reader
    // checks them (what this walk would check of it); a line or area of one point never reads.
    if (n == 1) {
        int sql_type = 0, content = 0;
        int64_t x = 0, y = 0;
        if (!db_blob_plain_point(blob, length, srid, &sql_type, &content, &x, &y)) return 0;
        *box = {x, y, x, y};
        return 1;
    }
    const unsigned char* end = blob + length;
    const unsigned char* p = blob + NATIVE_BLOB_HEADER;
    int64_t stored[4] = {0, 0, 0, 0};
    if (n > 10) {
        if constexpr (Vector) {
            // Four codings of up to eight bytes each within the 32 bytes at p (the processor
            // extracts bits under a mask), else one at a time.
            const unsigned char* q = end - p >= 32 ? p : nullptr;
            for (int i = 0; i < 4 && q; ++i) q = S_first_coding<true>(q, end, &stored[i]);
            if (q) {
                p = q;
            } else {
                Stream envelope{p, end};
                for (int i = 0; i < 4 && envelope.pos; ++i) envelope.next(&stored[i]);
                p = envelope.pos;
            }
        } else {
            Stream envelope{p, end};
            for (int i = 0; i < 4 && envelope.pos; ++i) envelope.next(&stored[i]);
            p = envelope.pos;
        }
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
    if (!S_body_length(p, &body) || body < 0 || body != end - p - JXS_COMP_HEADER_SIZE) return 0;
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
    const unsigned char* after = nullptr;
    if (base == SG_ENTITY_AREA && convex && !separators_allowed) {
        ok = S_walk_convex_ring(s, n, table, e, convex);
    } else if (Vector && n > 10 && table.count == 0 &&
               S_vector_walk(s.pos, s.end, n, stored,
                             base == SG_ENTITY_AREA ? VectorWalkKind::kArea
                             : line                 ? VectorWalkKind::kLine
                                                    : VectorWalkKind::kPoints,
                             &after)) {
        // The scalar walk would accept these points with the stored envelope as their box.
        s.pos = after;
        e = {stored[0], stored[1], stored[2], stored[3]};
        ok = true;
    } else if (S_can_extract()) {
        ok = S_walk_kind<true>(base, line, separators_allowed, s, n, table, e);
    } else {
        ok = S_walk_kind<false>(base, line, separators_allowed, s, n, table, e);
    }
    if (!ok) return 0;
    if (n > 10 && (e.minx != stored[0] || e.miny != stored[1] || e.maxx != stored[2] || e.maxy != stored[3])) return 0;
    if ((z || m) && table.count > 0) return 0;
    if ((z && !S_values_in_range(s, n, false)) || (m && !S_values_in_range(s, n, true))) return 0;
    // The byte string's length counts the coordinates and nothing after them.
    if (s.pos != s.end) return 0;
    *srid = h.srid;
    *box = e;
    return 1;
}

}  // namespace

int S_checked_walk(const unsigned char* blob, int64_t length, int* srid, SgIntEnvelope* box, int* convex,
                   const SgIntEnvelope* unless_meeting)
{
    return S_vector_walk_available() ? S_walk_blob<true>(blob, length, srid, box, convex, unless_meeting)
                                     : S_walk_blob<false>(blob, length, srid, box, convex, unless_meeting);
}

int S_checked_walk_scalar(const unsigned char* blob, int64_t length, int* srid, SgIntEnvelope* box, int* convex,
                          const SgIntEnvelope* unless_meeting)
{
    return S_walk_blob<false>(blob, length, srid, box, convex, unless_meeting);
}

}  // namespace native_blob_detail

using namespace native_blob_detail;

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

extern "C" int db_geometry_blob_bounding_box(const unsigned char* blob, int64_t length, int* srid, SgIntEnvelope* box)
{
    return S_checked_walk(blob, length, srid, box) ? 1 : 0;
}
