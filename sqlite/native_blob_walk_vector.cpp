// The checked walk's vector path: the points of a blob of one part (a ring, a line or a
// multipoint) whose stored envelope is small, decoded eight points a step with AVX2 (four
// codings a table lookup), held to the stored envelope, and the ring's area summed exactly in
// integers. It answers only where it proves that the scalar walk (native_blob_walk.cpp) accepts
// the blob with the stored envelope as its box; anything else (a longer coding, a point outside
// the envelope, a separator) it leaves to that walk, which then gives the answer.
#include <stdint.h>
#include <string.h>
#include <array>
#include "sqlite/native_blob_internal.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace native_blob_vector {

// Four codings of one to four bytes each at the start of sixteen bytes, read by the mask of
// their continuation bits (bit k: byte k's top bit is set) from two tables: the bytes the four
// take (kQuadBytes: 16 where one of them is longer, so that a reader moves on by no more than
// sixteen bytes), and the offset of their shuffle in kQuadShuffles (kQuadLayouts: sixteen times
// their layout, two bits per coding, its length less one, the first coding lowest) with bit 0 set
// where one of the four is longer than four bytes or does not end within the sixteen, bit 1 where
// one of the first two is (a longer coding counts as one byte in the layout).
constexpr unsigned kQuadLong = 1, kPairLong = 2;

struct QuadTables {
    std::array<unsigned char, 65536> bytes;
    std::array<uint16_t, 65536> layouts;
};

constexpr QuadTables S_quad_tables()
{
    QuadTables t{};
    for (unsigned mask = 0; mask < 65536; ++mask) {
        unsigned at = 0, layout = 0, flags = 0;
        for (unsigned i = 0; i < 4; ++i) {
            // The coding at byte at ends at the first clear bit from there (bit 16 of ~mask is set).
            unsigned length = static_cast<unsigned>(__builtin_ctz(~mask >> at)) + 1;
            if (length > 4 || at + length > 16) {
                flags |= i < 2 ? kQuadLong | kPairLong : kQuadLong;
                length = 1;
            }
            layout |= (length - 1) << (2 * i);
            at += length;
        }
        t.bytes[mask] = static_cast<unsigned char>(flags ? 16 : at);
        t.layouts[mask] = static_cast<uint16_t>((layout << 4) | flags);
    }
    return t;
}
constexpr QuadTables kQuad = S_quad_tables();
constexpr const std::array<unsigned char, 65536>& kQuadBytes = kQuad.bytes;
constexpr const std::array<uint16_t, 65536>& kQuadLayouts = kQuad.layouts;

// For each layout, the byte shuffle that puts coding i's bytes at the bottom of 32-bit lane i,
// zero above them; and sixteen bytes more, so that an offset with flags (a few bytes past a
// shuffle, whose result is refused) reads within the table.
struct alignas(16) Shuffle {
    unsigned char b[16];
};
constexpr std::array<Shuffle, 257> S_quad_shuffles()
{
    std::array<Shuffle, 257> t{};
    for (unsigned layout = 0; layout < 256; ++layout) {
        unsigned at = 0;
        for (unsigned i = 0; i < 4; ++i) {
            const unsigned length = ((layout >> (2 * i)) & 3) + 1;
            for (unsigned k = 0; k < 4; ++k)
                t[layout].b[4 * i + k] = static_cast<unsigned char>(k < length ? at + k : 0x80);
            at += length;
        }
    }
    return t;
}
constexpr std::array<Shuffle, 257> kQuadShuffles = S_quad_shuffles();

// The bytes of the first two codings (one point) of a layout entry whose pair fits.
inline unsigned S_first_pair_bytes(unsigned layout) { return ((layout >> 4) & 3) + ((layout >> 6) & 3) + 2; }

#if defined(__x86_64__)

#define QV_TARGET __attribute__((target("avx2"), always_inline)) inline

// The bytes from p to end (fewer than 64) copied into buf (128 bytes), zeros after them: a
// zero byte is a coding of 0, so reading on past the copied bytes adds nothing, and the
// position reached tells whether the points ran past end.
QV_TARGET void S_copy_tail(unsigned char* buf, const unsigned char* p, size_t r)
{
    const __m256i zero = _mm256_setzero_si256();
    for (int i = 0; i < 4; ++i) _mm256_storeu_si256(reinterpret_cast<__m256i*>(buf + 32 * i), zero);
    if (r >= 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(buf), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(buf + r - 32),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + r - 32)));
    } else if (r >= 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(buf), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(buf + r - 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + r - 16)));
    } else if (r >= 8) {
        uint64_t a, b;
        memcpy(&a, p, 8), memcpy(&b, p + r - 8, 8);
        memcpy(buf, &a, 8), memcpy(buf + r - 8, &b, 8);
    } else if (r >= 4) {
        uint32_t a, b;
        memcpy(&a, p, 4), memcpy(&b, p + r - 4, 4);
        memcpy(buf, &a, 4), memcpy(buf + r - 4, &b, 4);
    } else {
        for (size_t i = 0; i < r; ++i) buf[i] = p[i];
    }
}

// The running state of the walk: the last point (in both halves of every 64-bit lane), the
// lowest and highest offsets met, and the partial sums of twice the ring's area.
struct Sums {
    __m256i base, lo, hi, area;
};

// Four runs of sixteen bytes from pos, each after the four codings of the one before, with the
// layout entries of their codings; after: the position after the sixteen codings.
struct Window {
    __m128i a, b, c, e;
    unsigned la, lb, lc, le;
    const unsigned char *pb, *pc, *pe, *after;
};

QV_TARGET __m128i S_load16(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

QV_TARGET Window S_window(const unsigned char* pos)
{
    Window w;
    unsigned m = static_cast<unsigned>(_mm_movemask_epi8(w.a = S_load16(pos)));
    w.la = kQuadLayouts[m];
    w.pb = pos + kQuadBytes[m];
    m = static_cast<unsigned>(_mm_movemask_epi8(w.b = S_load16(w.pb)));
    w.lb = kQuadLayouts[m];
    w.pc = w.pb + kQuadBytes[m];
    m = static_cast<unsigned>(_mm_movemask_epi8(w.c = S_load16(w.pc)));
    w.lc = kQuadLayouts[m];
    w.pe = w.pc + kQuadBytes[m];
    m = static_cast<unsigned>(_mm_movemask_epi8(w.e = S_load16(w.pe)));
    w.le = kQuadLayouts[m];
    w.after = w.pe + kQuadBytes[m];
    return w;
}

// The differences of four points: four codings from the sixteen bytes a (layout entry la) and
// four from the sixteen bytes b (entry lb), each in its 32-bit lane; garbage where an entry has
// flags.
QV_TARGET __m256i S_decode4(__m128i a, __m128i b, unsigned la, unsigned lb)
{
    const __m256i low7 = _mm256_set1_epi32(0x7F7F7F3F);  // six bits of byte 0, seven of the others
    // Byte multipliers (the unsigned operand of pmaddubsw): byte 0 x1 + byte 1 x2^6, byte 2 x1 +
    // byte 3 x2^7; then the two 16-bit halves: low + high x2^13.
    const __m256i join_bytes = _mm256_set1_epi32(static_cast<int>(0x80014001u));
    const __m256i join_words = _mm256_set1_epi32(0x20000001);
    const __m256i one = _mm256_set1_epi32(1);
    const auto* shuffles = reinterpret_cast<const unsigned char*>(kQuadShuffles.data());
    const __m256i raw = _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
    const __m256i order = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles + la))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles + lb)), 1);
    // Lane i of v: coding i's bytes; its magnitude joined from the 6- and 7-bit groups, its sign
    // from bit 6 of its first byte (psignd's zero for a zero operand: the or'd 1 keeps the
    // operand nonzero).
    const __m256i v = _mm256_shuffle_epi8(raw, order);
    const __m256i d = _mm256_madd_epi16(_mm256_maddubs_epi16(join_bytes, _mm256_and_si256(v, low7)), join_words);
    return _mm256_sign_epi32(d, _mm256_or_si256(_mm256_slli_epi32(v, 25), one));
}

// The eight points of window w from the differences d1 (the first four) and d2: their running
// sums from the last point, the box of their offsets and the ring's area.
template <bool Area>
QV_TARGET void S_step8(Sums& s, __m256i d1, __m256i d2)
{
    __m256i c1 = _mm256_add_epi32(d1, _mm256_slli_si256(d1, 8));
    c1 = _mm256_add_epi32(c1, _mm256_shuffle_epi32(_mm256_permute2x128_si256(c1, c1, 0x08), 0xEE));
    const __m256i p1 = _mm256_add_epi32(c1, s.base);
    const __m256i mid = _mm256_permute4x64_epi64(p1, 0xFF);
    __m256i c2 = _mm256_add_epi32(d2, _mm256_slli_si256(d2, 8));
    c2 = _mm256_add_epi32(c2, _mm256_shuffle_epi32(_mm256_permute2x128_si256(c2, c2, 0x08), 0xEE));
    const __m256i p2 = _mm256_add_epi32(c2, mid);
    s.lo = _mm256_min_epi32(s.lo, _mm256_min_epi32(p1, p2));
    s.hi = _mm256_max_epi32(s.hi, _mm256_max_epi32(p1, p2));
    if constexpr (Area) {
        // Twice the ring's area as the sum over its edges of (x before + x after) * (y after -
        // y before): the cross products' sum for a closed ring. x + x fits 32 bits (spans below
        // 2^30); the products are taken in 64.
        const __m256i x1 = _mm256_sub_epi32(_mm256_add_epi32(p1, p1), d1);
        const __m256i x2 = _mm256_sub_epi32(_mm256_add_epi32(p2, p2), d2);
        s.area = _mm256_add_epi64(s.area, _mm256_add_epi64(_mm256_mul_epi32(x1, _mm256_srli_epi64(d1, 32)),
                                                           _mm256_mul_epi32(x2, _mm256_srli_epi64(d2, 32))));
    }
    s.base = _mm256_permute4x64_epi64(p2, 0xFF);
}

// Eight points while 64 bytes are readable at pos and eight or more are left. The layouts'
// flags are gathered in *flags, for the caller to refuse a longer coding met (a run of sixteen
// bytes with one moves the reader on by sixteen bytes: what it reads after stays in bounds).
template <bool Area>
QV_TARGET void S_run8(Sums& s, const unsigned char*& pos, const unsigned char* last, int32_t& left, unsigned* flags)
{
    unsigned seen = 0;
    while (left >= 8 && pos <= last) {
        const Window w = S_window(pos);
        seen |= w.la | w.lb | w.lc | w.le;
        S_step8<Area>(s, S_decode4(w.a, w.b, w.la, w.lb), S_decode4(w.c, w.e, w.lc, w.le));
        pos = w.after;
        left -= 8;
    }
    *flags |= seen;
}

// The walk proper, from the first point (rx, ry, relative to the envelope's low corner) over
// the LEFT points after it. The points are held as 32-bit offsets from the envelope's low
// corner: a point leaves the envelope (by less than 2^30, the most eight differences of four
// bytes move it) before any offset could wrap, and the lowest and highest offsets keep that
// record, so that an envelope met exactly at both ends proves every point was inside it.
template <bool Area>
QV_TARGET bool S_run(const unsigned char* pos, const unsigned char* end, int32_t left,
                                           int32_t rx, int32_t ry, int32_t spanx, int32_t spany,
                                           const unsigned char** after)
{
    const uint64_t first = static_cast<uint32_t>(rx) | (static_cast<uint64_t>(static_cast<uint32_t>(ry)) << 32);
    Sums s;
    s.base = s.lo = s.hi = _mm256_set1_epi64x(static_cast<int64_t>(first));
    s.area = _mm256_setzero_si256();
    unsigned flags = 0;
    // Eight points a step while 64 bytes are readable at pos (pos is past the blob's header, so
    // pos - 1 is a position of it); the last bytes (fewer than 64) from a copy, zeros after them.
    alignas(32) unsigned char buf[128];
    const unsigned char* tail = nullptr;  // where the copied bytes start
    const unsigned char* last = end - pos >= 64 ? end - 64 : pos - 1;
    for (;;) {
        S_run8<Area>(s, pos, last, left, &flags);
        if (tail || left == 0 || end - pos >= 64) break;
        tail = pos;
        S_copy_tail(buf, pos, static_cast<size_t>(end - pos));
        pos = buf;
        last = buf + 64;
    }
    // Points left for more than the copied bytes (past end), or a longer coding met.
    if (left >= 8 || (tail && pos > buf + 64) || (flags & kQuadLong)) return false;
    if (left > 0) {
        // The last one to seven points: the differences of the points after them are set to
        // 0 (each repeats the last point, which changes neither the box nor the area). The
        // runs of their whole pairs of points must fit, and a last single point's pair.
        const Window w = S_window(pos);
        const unsigned l[4] = {w.la, w.lb, w.lc, w.le};
        const unsigned char* const start[4] = {pos, w.pb, w.pc, w.pe};
        const int whole = left / 2;
        for (int i = 0; i < whole; ++i)
            if (l[i] & kQuadLong) return false;
        if (left & 1) {
            if (l[whole] & kPairLong) return false;
            pos = start[whole] + S_first_pair_bytes(l[whole]);
        } else {
            pos = start[whole];
        }
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i count = _mm256_set1_epi32(2 * left);
        const __m256i keep1 = _mm256_cmpgt_epi32(count, lanes);
        const __m256i keep2 = _mm256_cmpgt_epi32(count, _mm256_add_epi32(lanes, _mm256_set1_epi32(8)));
        const __m256i d1 = S_decode4(w.a, w.b, w.la & 0xFF0, w.lb & 0xFF0);
        const __m256i d2 = S_decode4(w.c, w.e, w.lc & 0xFF0, w.le & 0xFF0);
        S_step8<Area>(s, _mm256_and_si256(d1, keep1), _mm256_and_si256(d2, keep2));
    }
    if (tail) pos = tail + (pos - buf);
    if (pos > end) return false;
    // The lowest and highest offsets must be the envelope's corners.
    __m128i l = _mm_min_epi32(_mm256_castsi256_si128(s.lo), _mm256_extracti128_si256(s.lo, 1));
    l = _mm_min_epi32(l, _mm_shuffle_epi32(l, 0x4E));
    __m128i h = _mm_max_epi32(_mm256_castsi256_si128(s.hi), _mm256_extracti128_si256(s.hi, 1));
    h = _mm_max_epi32(h, _mm_shuffle_epi32(h, 0x4E));
    const uint64_t corner = static_cast<uint64_t>(_mm_cvtsi128_si64(l));
    const uint64_t far = static_cast<uint64_t>(_mm_cvtsi128_si64(h));
    if (corner != 0 || far != (static_cast<uint32_t>(spanx) | (static_cast<uint64_t>(static_cast<uint32_t>(spany)) << 32)))
        return false;
    if constexpr (Area) {
        // Closed on the first point, and twice its area above 0.
        if (static_cast<uint64_t>(_mm256_extract_epi64(s.base, 0)) != first) return false;
        __m128i sum = _mm_add_epi64(_mm256_castsi256_si128(s.area), _mm256_extracti128_si256(s.area, 1));
        sum = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
        if (!(_mm_cvtsi128_si64(sum) > 0)) return false;
    }
    *after = pos;
    return true;
}

// One coding at p, bounded by end, as JXS_decode_varINT64_n reads it: one of up to eight bytes
// with eight bytes readable by bit extraction (its six and seven-bit groups gathered by pext),
// any other by that reader.
__attribute__((target("bmi2"), always_inline)) inline const unsigned char* S_read_extract(const unsigned char* p,
                                                                         const unsigned char* end, int64_t* v)
{
    if (end - p >= 8) {
        uint64_t w;
        memcpy(&w, p, 8);
        const uint64_t stops = ~w & 0x8080808080808080ull;
        if (stops) {
            // The bytes up to the first stop bit, the first's six bits and the others' seven.
            const uint64_t mag = _pext_u64(w, (stops ^ (stops - 1)) & 0x7F7F7F7F7F7F7F3Full);
            const uint64_t sign = uint64_t{0} - ((w >> 6) & 1);
            *v = static_cast<int64_t>((mag ^ sign) - sign);
            return p + (__builtin_ctzll(stops) >> 3) + 1;
        }
    }
    return JXS_decode_varINT64_n(p, end, v);
}

#undef QV_TARGET

static bool S_available()
{
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
    }();
    return available;
}

#else

template <bool Area>
bool S_run(const unsigned char*, const unsigned char*, int32_t, int32_t, int32_t, int32_t, int32_t,
           const unsigned char**)
{
    return false;
}
static bool S_available() { return false; }
inline const unsigned char* S_read_extract(const unsigned char* p, const unsigned char* end, int64_t* v)
{
    return JXS_decode_varINT64_n(p, end, v);
}

#endif

}  // namespace native_blob_vector

namespace native_blob_detail {

bool S_vector_walk_available() { return native_blob_vector::S_available(); }

// Preconditions that let the vector path stand in for the scalar walk: an envelope in the
// system's range whose spans are below 2^30 (offsets in 32 bits), for a ring also with
// n * spanx * spany below 2^53. Then every term of the scalar walk's area sum in double, and every
// partial sum, is an integer below 2^53 in magnitude, so that sum is exact and its sign is that of
// the integer sum of the ring's cross products taken here (the same twice-area of a closed ring).
#if defined(__x86_64__)
__attribute__((target("avx2,bmi2")))
#endif
bool S_vector_walk(const unsigned char* pos, const unsigned char* end, int32_t n, const int64_t stored[4],
                   VectorWalkKind kind, const unsigned char** after)
{
    if (!native_blob_vector::S_available() || n < 2) return false;
    constexpr int64_t kMax = int64_t{1} << 53, kSpan = int64_t{1} << 30;
    const int64_t minx = stored[0], miny = stored[1], maxx = stored[2], maxy = stored[3];
    if (minx < 0 || miny < 0 || maxx > kMax || maxy > kMax || maxx < minx || maxy < miny) return false;
    const int64_t spanx = maxx - minx, spany = maxy - miny;
    if (spanx >= kSpan || spany >= kSpan) return false;
    if (kind == VectorWalkKind::kArea &&
        static_cast<unsigned __int128>(n) * static_cast<uint64_t>(spanx) * static_cast<uint64_t>(spany) >=
            static_cast<unsigned __int128>(kMax))
        return false;
    // A line must hold a point apart from its first: with every point in the envelope and the
    // envelope met at both ends, that is an envelope of some extent.
    if (kind == VectorWalkKind::kLine && spanx == 0 && spany == 0) return false;
    int64_t x = 0, y = 0;
    if (!(pos = native_blob_vector::S_read_extract(pos, end, &x)) ||
        !(pos = native_blob_vector::S_read_extract(pos, end, &y)))
        return false;
    if (x < minx || x > maxx || y < miny || y > maxy) return false;
    const auto rx = static_cast<int32_t>(x - minx), ry = static_cast<int32_t>(y - miny);
    const auto sx = static_cast<int32_t>(spanx), sy = static_cast<int32_t>(spany);
    return kind == VectorWalkKind::kArea ? native_blob_vector::S_run<true>(pos, end, n - 1, rx, ry, sx, sy, after)
                                         : native_blob_vector::S_run<false>(pos, end, n - 1, rx, ry, sx, sy, after);
}

}  // namespace native_blob_detail
