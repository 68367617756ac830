/* Reading side of the compressed feature: decoding the byte string into the shape (and the
 * annotation and CAD records), the optional basic-to-high precision conversion, and the header
 * queries. The bytes come from stored values anyone can write, so the header's length is
 * checked against buffer_capacity, every read against the body's end, and point counts
 * against the bytes that could hold them before anything is allocated. */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "shape/model/comp_feature.h"
#include "shape/model/comp_feature_internal.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"

namespace {

using jxs::BodyReader;
using jxs::wrap_add;

constexpr int64_t kInt32Max = 2147483647;

struct Header {
    int32_t length = 0;
    int precision = 0;
    int32_t content = 0;
    int32_t anno_bits = 0;
    int32_t high = 0;
    const unsigned char* body = nullptr;
    const unsigned char* end = nullptr;
};

bool read_header(const comp_feature* f, Header& h)
{
    if (!f || !f->buffer || f->buffer_capacity < JXS_COMP_HEADER_SIZE) return false;
    const unsigned char* b = f->buffer;
    if (!JXS_decode_varLONG_n(b, b + 4, &h.length)) return false;
    if (h.length < 0 || h.length > f->buffer_capacity - JXS_COMP_HEADER_SIZE) return false;
    h.precision = b[4];
    h.content = b[5];
    h.anno_bits = b[6];
    h.high = b[7];
    if (h.content > 0x1F || h.anno_bits > 0x3F) return false;
    h.body = b + JXS_COMP_HEADER_SIZE;
    h.end = h.body + h.length;
    return true;
}

bool header_parametric(const Header& h) { return (h.content & JXS_CONTENT_FLAGS) && (h.high & 1); }

// Each coded value takes at least one byte: refuse counts the body cannot hold.
bool count_fits(int64_t n, int values_per_point, const BodyReader& r)
{
    return n >= 0 && n * values_per_point <= static_cast<int64_t>(r.left());
}

bool read_points(BodyReader& r, SgSimpleIntPoint* p, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        int64_t x = 0, y = 0;
        if (!r.i64(x) || !r.i64(y)) return false;
        if (p) p[i] = SgSimpleIntPoint{x, y};
    }
    return true;
}

// Decoded x and y must be a system value (0 .. 2^53) or the separator x -1, y 0: anything
// else came from a crafted byte string, and would overflow the arithmetic of the measures and
// relations that take the shape next.
bool point_in_range(int64_t x, int64_t y)
{
    constexpr uint64_t kMax = uint64_t{1} << 53;
    return (static_cast<uint64_t>(x) <= kMax && static_cast<uint64_t>(y) <= kMax) || SgIsPartSeparator({x, y});
}

// The end of the two codings that start at p, read from one mask of the sixteen bytes at p
// (a byte whose top bit is clear ends a coding), with the length of the first in first; null
// when either coding is longer than eight bytes or does not end within the sixteen. Taking
// both ends from one load keeps the next point's position from waiting on the decoding of this
// one's x.
inline const unsigned char* pair_end(const unsigned char* p, int& first)
{
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned stops = ~static_cast<unsigned>(_mm_movemask_epi8(bytes)) & 0xFFFFu;
    const unsigned rest = stops & (stops - 1);
    if (!rest) return nullptr;
    first = __builtin_ctz(stops) + 1;
    const int second_end = __builtin_ctz(rest) + 1;
    if (first > 8 || second_end - first > 8) return nullptr;
    return p + second_end;
#else
    int64_t scratch = 0;
    const unsigned char* next = jxs::decode_i64_window(p, &scratch);
    if (!next) return nullptr;
    first = static_cast<int>(next - p);
    return jxs::decode_i64_window(next, &scratch);
#endif
}

// Reads n delta-coded points into p as absolute points, adding each difference to the point
// before it, as read_points followed by jxs::points_from_differences gives them; in_range
// tells whether every point passed point_in_range. While sixteen bytes are left a point whose
// two codings end within them is read from windows (both codings of at most eight bytes); the
// rest go through the bounded reader, one coding at a time.
#if defined(__SSE2__) && defined(__x86_64__)
// The two differences coded at p (x) and p + first (y), both codings of at most eight bytes
// and readable as eight-byte windows, in the two lanes of one register: decode_i64_window's
// steps done on both windows at once.
inline __m128i decode_pair(const unsigned char* p, int first)
{
    const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + first));
    __m128i w = _mm_unpacklo_epi64(lo, hi);
    const auto splat = [](uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); };
    // Up to and including each window's first stop bit.
    const __m128i stops = _mm_andnot_si128(w, splat(0x8080808080808080ull));
    w = _mm_and_si128(w, _mm_xor_si128(stops, _mm_sub_epi64(stops, splat(1))));
    __m128i g = _mm_or_si128(_mm_and_si128(w, splat(0x7F7F7F7F7F7F7F00ull)),
                             _mm_slli_epi64(_mm_and_si128(w, splat(0x3F)), 1));
    g = _mm_or_si128(_mm_and_si128(g, splat(0x007F007F007F007Full)),
                     _mm_srli_epi64(_mm_and_si128(g, splat(0x7F007F007F007F00ull)), 1));
    g = _mm_or_si128(_mm_and_si128(g, splat(0x00003FFF00003FFFull)),
                     _mm_srli_epi64(_mm_and_si128(g, splat(0x3FFF00003FFF0000ull)), 2));
    g = _mm_or_si128(_mm_and_si128(g, splat(0x000000000FFFFFFFull)),
                     _mm_srli_epi64(_mm_and_si128(g, splat(0x0FFFFFFF00000000ull)), 4));
    const __m128i mag = _mm_srli_epi64(g, 1);
    // All ones in a lane whose sign bit (0x40 of its first byte) is set: -mag there.
    const __m128i sign = _mm_sub_epi64(_mm_setzero_si128(), _mm_and_si128(_mm_srli_epi64(w, 6), splat(1)));
    return _mm_sub_epi64(_mm_xor_si128(mag, sign), sign);
}
#endif

// Notes taken of the decoded points for jxs::PointFacts; NoNotes takes none, so the plain
// decoder's loop does no work for them.
struct NoNotes {
    static constexpr bool kTaken = false;
    void point(int64_t, int64_t, bool) {}
    void extremes(int64_t, int64_t, int64_t, int64_t) {}
};

struct Notes {
    static constexpr bool kTaken = true;
    int64_t minx = INT64_MAX, miny = INT64_MAX, maxx = INT64_MIN, maxy = INT64_MIN;
    uint64_t signs = 0;  // the or of every x and y: its top bit is set when one is below 0
    bool repeated = false;
    // step_zero: the point's difference to the one before it is 0 in x and y.
    void point(int64_t x, int64_t y, bool step_zero)
    {
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
        signs |= static_cast<uint64_t>(x) | static_cast<uint64_t>(y);
        repeated |= step_zero;
    }
    // The extremes of points that all lie in 0 .. 2^52 - 1.
    void extremes(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
    {
        minx = std::min(minx, x0);
        miny = std::min(miny, y0);
        maxx = std::max(maxx, x1);
        maxy = std::max(maxy, y1);
    }
    void store(jxs::PointFacts& f) const
    {
        f.extent = SgIntEnvelope{minx, miny, maxx, maxy};
        f.repeated = repeated;
        f.below_origin = (signs >> 63) != 0;
        f.known = true;
    }
};

#if defined(__SSE2__) && defined(__x86_64__)
// The register's two lanes as integers.
inline int64_t lane0(__m128i v) { return _mm_cvtsi128_si64(v); }
inline int64_t lane1(__m128i v) { return _mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)); }

// The stop bits of the 64 bytes at p: bit k set when byte k ends a coding (top bit clear).
inline uint64_t block_stops(const unsigned char* p)
{
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        m |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(bytes))) << (16 * k);
    }
    return ~m;
}

// Reads points from windows, from point i on, while a point's two codings (both of at most
// eight bytes) can be read as eight-byte windows inside the body; answers the index of the
// first point not read and leaves xy at the last point read, pos after it. While 72 bytes are
// left the ends of the codings come from the stop bits of a 64-byte block, taken one after the
// other, so that finding the next point's position waits on no load; then, while sixteen
// bytes are left, from the sixteen bytes at each point. Whether the points lie in the system
// range, and their extremes, are taken in the register: each value's bits from 52 up are
// or-ed into high, and a value below 2^52 with the exponent bits 0x433 set is the double
// 2^52 + value, a normal number, so doubles compare as the values do. Only when high stays
// zero (every value in 0 .. 2^52 - 1) do these stand: the caller then needs no other test.
template <class Note>
int32_t read_windows(const unsigned char*& pos, const unsigned char* end, SgSimpleIntPoint* p, int32_t i, int32_t n,
                     __m128i& xy, __m128i& high, Note& notes)
{
    static_assert(sizeof(SgSimpleIntPoint) == 16, "a point is the two lanes of one register");
    const __m128i exponent = _mm_set1_epi64x(0x4330000000000000ll);
    __m128d lo = _mm_set1_pd(HUGE_VAL), hi = _mm_set1_pd(-HUGE_VAL);
    int repeated = 0;
    const int32_t from = i;
    // The point whose codings are at at (the first first bytes long), ending before after.
    const auto take = [&](const unsigned char* at, int first, const unsigned char* after) {
        const __m128i step = decode_pair(at, first);
        xy = _mm_add_epi64(xy, step);  // sums modulo 2^64, as wrap_add
        pos = after;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), xy);
        high = _mm_or_si128(high, _mm_srli_epi64(xy, 52));
        if constexpr (Note::kTaken) {
            const __m128d as_double = _mm_castsi128_pd(_mm_or_si128(xy, exponent));
            lo = _mm_min_pd(lo, as_double);
            hi = _mm_max_pd(hi, as_double);
            const bool zero = _mm_movemask_epi8(_mm_cmpeq_epi32(step, _mm_setzero_si128())) == 0xFFFF;
            repeated |= zero & (i != 0);
        }
    };
    // A pair starts at most 62 bytes into the block, and its windows reach 8 bytes on.
    while (i < n && end - pos >= 72) {
        const unsigned char* const base = pos;
        uint64_t stops = block_stops(base);
        for (; i < n && (stops & (stops - 1)); ++i) {  // two codings end within the block
            const int x_end = __builtin_ctzll(stops);
            stops &= stops - 1;
            const int y_end = __builtin_ctzll(stops);
            stops &= stops - 1;
            const int first = static_cast<int>(base + x_end + 1 - pos);
            if (first > 8 || y_end - x_end > 8) break;
            take(pos, first, base + y_end + 1);
        }
        if (pos == base || (i < n && (stops & (stops - 1)))) break;  // a longer coding: read below
    }
    for (; i < n && end - pos >= 16; ++i) {
        int first = 0;
        const unsigned char* after = pair_end(pos, first);
        if (!after) break;
        take(pos, first, after);
    }
    if constexpr (Note::kTaken) {
        notes.repeated |= repeated != 0;
        if (i > from) {
            const __m128i mantissa = _mm_set1_epi64x((int64_t{1} << 52) - 1);
            const __m128i low = _mm_and_si128(_mm_castpd_si128(lo), mantissa);
            const __m128i top = _mm_and_si128(_mm_castpd_si128(hi), mantissa);
            notes.extremes(lane0(low), lane1(low), lane0(top), lane1(top));
        }
    }
    return i;
}
#endif

// Reads n delta-coded points into p as absolute points, adding each difference to the point
// before it, as read_points followed by jxs::points_from_differences gives them; in_range
// tells whether every point passed point_in_range, and notes sees every point with whether it
// equals the one before it (never so for the first). The points read from windows (see
// read_windows) are tested one by one only when one of their values reaches 2^52 or lies
// below 0 (a separator); the rest go through the bounded reader, one coding at a time.
template <class Note>
bool read_absolute_points(BodyReader& r, SgSimpleIntPoint* p, int32_t n, bool& in_range, Note& notes)
{
    const unsigned char* pos = r.pos;
    const unsigned char* const end = r.end;
    int64_t px = 0, py = 0;
    bool all_in = true;
    int32_t i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    __m128i xy = _mm_setzero_si128();  // the first point's codings are its own values: 0 + x, 0 + y
    __m128i high = _mm_setzero_si128();
    i = read_windows(pos, end, p, 0, n, xy, high, notes);
    px = lane0(xy);
    py = lane1(xy);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_setzero_si128())) != 0xFFFF) {
        // The register's answers do not stand: every point again, one at a time.
        for (int32_t k = 0; k < i; ++k) all_in &= point_in_range(p[k].x, p[k].y);
        if constexpr (Note::kTaken) {
            Note exact;
            exact.repeated = notes.repeated;
            for (int32_t k = 0; k < i; ++k) exact.point(p[k].x, p[k].y, false);
            notes = exact;
        }
    }
#else
    for (; i < n && end - pos >= 16; ++i) {
        int first = 0;
        const unsigned char* after = pair_end(pos, first);
        if (!after) break;
        int64_t dx = 0, dy = 0;
        jxs::decode_i64_window(pos, &dx);  // codings of at most eight bytes: always read
        jxs::decode_i64_window(pos + first, &dy);
        pos = after;
        px = wrap_add(px, dx);  // the first point's coding is its own value: 0 + x
        py = wrap_add(py, dy);
        p[i] = SgSimpleIntPoint{px, py};
        all_in &= point_in_range(px, py);
        notes.point(px, py, (dx | dy) == 0 && i != 0);
    }
#endif
    r.pos = pos;
    for (; i < n; ++i) {
        int64_t dx = 0, dy = 0;
        if (!r.i64(dx) || !r.i64(dy)) return false;
        px = wrap_add(px, dx);
        py = wrap_add(py, dy);
        p[i] = SgSimpleIntPoint{px, py};
        all_in &= point_in_range(px, py);
        notes.point(px, py, (dx | dy) == 0 && i != 0);
    }
    in_range = all_in;
    return true;
}

bool read_values(BodyReader& r, int64_t* v, int32_t n)
{
    int32_t i = 0;
    if (v && r.ok) {
        // While eight bytes are left a coding fits the short decoder's window.
        const unsigned char* pos = r.pos;
        const unsigned char* const end = r.end;
        for (; i < n && end - pos >= 8; ++i) {
            const unsigned char* next = jxs::decode_i64_window(pos, &v[i]);
            if (!next) break;
            pos = next;
        }
        r.pos = pos;
    }
    for (; i < n; ++i) {
        int64_t x = 0;
        if (!r.i64(x)) return false;
        if (v) v[i] = x;
    }
    return true;
}

void fill(int64_t* v, int32_t n, int64_t value)
{
    if (v) std::fill_n(v, n, value);
}

// Reads one annotation shape into *slot (created when null), or skips it when slot is null.
int read_anno_shape(BodyReader& r, SgShape** slot, bool z, bool m)
{
    int32_t entity = 0, n = 0;
    if (!r.i32(entity) || !r.i32(n) || !count_fits(n, 2 + z + m, r)) return JXS_ERR_INVALID_SHAPE;
    SgShape* s = nullptr;
    if (slot) {
        if (!*slot) {
            if (SgStatus st = SgShapeCreate(nullptr, slot)) return JXS_map_shape_error_to_kiv(st);
        }
        s = *slot;
        s->entity = static_cast<int16_t>(entity);
        s->numpts = 0;
        if (SgStatus st = SgsShapeAllocate(s, n, z, m)) return JXS_map_shape_error_to_kiv(st);
        s->numpts = n;
    }
    if (!read_points(r, s ? s->points : nullptr, n)) return JXS_ERR_INVALID_SHAPE;
    if (z && !read_values(r, s ? s->zvalues : nullptr, n)) return JXS_ERR_INVALID_SHAPE;
    if (m && !read_values(r, s ? s->mvalues : nullptr, n)) return JXS_ERR_INVALID_SHAPE;
    if (!s) return 0;
    if (!z) fill(s->zvalues, s->capacity, 0);
    if (!m) fill(s->mvalues, s->capacity, -1);
    jxs::points_from_differences(s->points, n);
    if (s->zvalues) jxs::from_differences(s->zvalues, n);
    if (m) jxs::from_differences(s->mvalues, n);
    return 0;
}

int read_anno_extra(BodyReader& r, comp_feature_anno* anno)
{
    int32_t mark = 0;
    if (!r.i32(mark) || (mark != 0 && mark != 1)) return JXS_ERR_INVALID_SHAPE;
    if (mark == 0) {
        if (anno) {
            std::free(anno->anno_extra);
            anno->anno_extra = nullptr;
        }
        return 0;
    }
    if (!anno) return r.skip(104) ? 0 : JXS_ERR_INVALID_SHAPE;
    comp_feature_anno_extra scratch;
    if (!r.raw(&scratch, 104)) return JXS_ERR_INVALID_SHAPE;
    if (!anno->anno_extra) {
        anno->anno_extra =
            static_cast<comp_feature_anno_extra*>(std::calloc(1, sizeof(comp_feature_anno_extra)));
        if (!anno->anno_extra) return JXS_ERR_NO_MEMORY;
    }
    std::memcpy(anno->anno_extra, &scratch, 104);
    return 0;
}

int read_anno(BodyReader& r, int32_t bits, comp_feature_anno* anno)
{
    int32_t ints[3];
    for (int32_t& v : ints)
        if (!r.i32(v)) return JXS_ERR_INVALID_SHAPE;
    if (anno) {
        anno->anno_int1 = ints[0];
        anno->anno_int2 = ints[1];
        anno->anno_int3 = ints[2];
    }
    if (int st = read_anno_extra(r, anno)) return st;
    double values[4];
    if (!r.raw(values, 32)) return JXS_ERR_INVALID_SHAPE;
    if (anno) {
        std::memcpy(&anno->anno_value1, &values[0], 8);
        std::memcpy(&anno->anno_value2, &values[1], 8);
        std::memcpy(&anno->anno_value3, &values[2], 8);
        std::memcpy(&anno->anno_value4, &values[3], 8);
    }
    struct Slot {
        SgShape** shape;
        int32_t present, z, m;
    };
    const Slot slots[2] = {
        {anno ? &anno->anno_shape1 : nullptr, JXS_ANNO_SHAPE1, JXS_ANNO_SHAPE1_Z, JXS_ANNO_SHAPE1_M},
        {anno ? &anno->anno_shape2 : nullptr, JXS_ANNO_SHAPE2, JXS_ANNO_SHAPE2_Z, JXS_ANNO_SHAPE2_M}};
    for (const Slot& s : slots) {
        if (bits & s.present) {
            if (int st = read_anno_shape(r, s.shape, bits & s.z, bits & s.m)) return st;
        } else if (s.shape) {
            SgShapeFree(*s.shape);
            *s.shape = nullptr;
        }
    }
    return 0;
}

int read_cad(BodyReader& r, comp_feature_cad* cad)
{
    int32_t size = 0;
    if (!r.i32(size) || size < 0 || static_cast<size_t>(size) > r.left())
        return JXS_ERR_INVALID_SHAPE;
    if (!cad) return r.skip(static_cast<size_t>(size)) ? 0 : JXS_ERR_INVALID_SHAPE;
    if (cad->cad_capacity < size || !cad->cad_bytes) {
        void* grown = std::realloc(cad->cad_bytes, static_cast<size_t>(std::max(size, 1)));
        if (!grown) {
            cad->cad_capacity = 0;
            return JXS_ERR_NO_MEMORY;
        }
        cad->cad_bytes = static_cast<unsigned char*>(grown);
        cad->cad_capacity = std::max(size, 1);
    }
    cad->cad_size = size;
    r.raw(cad->cad_bytes, static_cast<size_t>(size));
    return 0;
}

int64_t convert_value(int64_t v, double b_units, double b_false, double h_false, double h_units)
{
    return static_cast<int64_t>(
        std::trunc((static_cast<double>(v) / b_units + b_false - h_false) * h_units + 0.5));
}

void convert_shape(SgShape* s, const SgCoordRef& b, const SgCoordRef& h)
{
    if (!s || SgShapeIsParametric(s)) return;
    for (int32_t i = 0; i < s->numpts; ++i) {
        SgSimpleIntPoint& p = s->points[i];
        if (SgIsPartSeparator(p)) continue;
        p.x = convert_value(p.x, b.xyunits, b.falsex, h.falsex, h.xyunits);
        p.y = convert_value(p.y, b.xyunits, b.falsey, h.falsey, h.xyunits);
        if (s->zvalues && s->zvalues[i] != 0)
            s->zvalues[i] = convert_value(s->zvalues[i], b.zunits, b.falsez, h.falsez, h.zunits);
        if (s->mvalues && s->mvalues[i] != -1)
            s->mvalues[i] = convert_value(s->mvalues[i], b.munits, b.falsem, h.falsem, h.munits);
    }
}

int convert_precision(comp_feature* f, const comp_feature_precision& ctx, bool anno_decoded)
{
    if (!ctx.high || !ctx.basic || (ctx.basic->range_flags & 0x10)) return JXS_ERR_NO_COORDREF;
    convert_shape(&f->feature_shape, *ctx.basic, *ctx.high);
    if (anno_decoded && f->anno) {
        convert_shape(f->anno->anno_shape1, *ctx.basic, *ctx.high);
        convert_shape(f->anno->anno_shape2, *ctx.basic, *ctx.high);
    }
    return 0;
}

// A stored record draws its ring from its own centre and sizes: every point of that ring must
// be a system value (above 0, at most 2^53) and every angle finite, or the generated points
// would overflow the arithmetic of everything that measures them.
bool record_in_range(const PARAMETRIC_SHAPE& p)
{
    constexpr int64_t kMax = int64_t{1} << 53;
    int64_t reach = 0;
    switch (p.shape_type) {
    case SG_PARAMETRIC_NONE: return true;
    case SG_PARAMETRIC_CIRCLE: reach = p.u.circle.radius; break;
    case SG_PARAMETRIC_ELLIPSE:
        if (p.u.ellipse.semi_major_axis <= 0 || p.u.ellipse.semi_minor_axis <= 0 ||
            !std::isfinite(p.u.ellipse.angle))
            return false;
        reach = std::max(p.u.ellipse.semi_major_axis, p.u.ellipse.semi_minor_axis);
        break;
    case SG_PARAMETRIC_WEDGE:
        if (p.u.wedge.inner_radius < 0 || p.u.wedge.inner_radius > p.u.wedge.outer_radius ||
            !std::isfinite(p.u.wedge.start_angle) || !std::isfinite(p.u.wedge.end_angle))
            return false;
        reach = p.u.wedge.outer_radius;
        break;
    default: return false;
    }
    if (reach < 0 || reach > kMax) return false;
    return p.center.x > reach && p.center.x <= kMax - reach && p.center.y > reach &&
           p.center.y <= kMax - reach;
}

// Points the record generates, the closing point included (0 for kind 0).
int32_t record_points(const PARAMETRIC_SHAPE& p)
{
    switch (p.shape_type) {
    case SG_PARAMETRIC_CIRCLE: return p.u.circle.num_points;
    case SG_PARAMETRIC_ELLIPSE: return p.u.ellipse.num_points;
    case SG_PARAMETRIC_WEDGE: return p.u.wedge.num_points;
    default: return 0;
    }
}

// Decodes the geometry: the parametric record, or numpts delta-coded points, z and measures.
int read_geometry(comp_feature* f, const Header& h, int16_t old_flags, BodyReader& r, jxs::PointFacts* facts)
{
    SgShape& s = f->feature_shape;
    const int32_t n = s.numpts;
    if (s.flags & SG_FLAG_PARAMETRIC) {
        if (!s.parametric) {
            s.parametric = static_cast<PARAMETRIC_SHAPE*>(SgsCalloc(1, sizeof(PARAMETRIC_SHAPE)));
            if (!s.parametric) return JXS_ERR_NO_MEMORY;
        }
        size_t used = 0;
        if (!jxs::param_form_read(r.pos, std::min<size_t>(76, r.left()), *s.parametric, used))
            return JXS_ERR_FAILED;
        if (!record_in_range(*s.parametric)) {
            *s.parametric = PARAMETRIC_SHAPE{};  // nothing of the bad record is ever drawn
            return JXS_ERR_INVALID_SHAPE;
        }
        if (record_points(*s.parametric) > SG_PARAMETRIC_MAX_POINTS) {
            *s.parametric = PARAMETRIC_SHAPE{};
            return JXS_ERR_TOO_MANY_POINTS;
        }
        r.pos += used;
        fill(s.zvalues, s.capacity, 0);
        fill(s.mvalues, s.capacity, -1);
        return 0;
    }
    const bool z = h.content & JXS_CONTENT_Z, m = h.content & JXS_CONTENT_M;
    bool in_range = true;
    if (facts) {
        Notes notes;
        if (!read_absolute_points(r, s.points, n, in_range, notes)) return JXS_ERR_INVALID_SHAPE;
        notes.store(*facts);
    } else {
        NoNotes none;
        if (!read_absolute_points(r, s.points, n, in_range, none)) return JXS_ERR_INVALID_SHAPE;
    }
    if (old_flags & SG_FLAG_PARAMETRIC) {
        SgsFree(s.parametric);
        s.parametric = nullptr;
    }
    if (!z) fill(s.zvalues, s.capacity, 0);
    if (!m) fill(s.mvalues, s.capacity, -1);
    if (z && !read_values(r, s.zvalues, n)) return JXS_ERR_INVALID_SHAPE;
    if (m && !read_values(r, s.mvalues, n)) return JXS_ERR_INVALID_SHAPE;
    if (s.zvalues) jxs::from_differences(s.zvalues, n);
    if (m) jxs::from_differences(s.mvalues, n);
    return in_range ? 0 : JXS_ERR_INVALID_SHAPE;
}

int prepare_shape(comp_feature* f, const Header& h, bool area_room)
{
    SgShape& s = f->feature_shape;
    const bool parametric = s.flags & SG_FLAG_PARAMETRIC;
    const bool z = h.content & JXS_CONTENT_Z, m = h.content & JXS_CONTENT_M;
    const int64_t n = s.numpts;
    const BodyReader probe{h.body, h.end};
    if (n < 0 || (!parametric && !count_fits(n, 2 + z + m, probe))) return JXS_ERR_INVALID_SHAPE;
    // A parametric shape's count is that of the points it will generate, which no byte
    // string bounds: the container's word is held to the generators' bound instead.
    if (parametric && n > SG_PARAMETRIC_MAX_POINTS) return JXS_ERR_TOO_MANY_POINTS;
    const int64_t count = area_room && (s.entity & SG_ENTITY_AREA) ? n / 3 * 5 + 5 : n;
    if (count > kInt32Max) return JXS_ERR_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(&s, static_cast<int32_t>(count), z, m))
        return JXS_map_shape_error_to_kiv(st);
    SgsShapeSortStoreFree(&s);
    return 0;
}

int read_blocks(comp_feature* f, const Header& h, BodyReader& r)
{
    const bool cad = h.content & JXS_CONTENT_CAD;
    if ((h.content & JXS_CONTENT_ANNO) && (f->anno || cad)) {
        if (int st = JXS_uncompress_anno(h.anno_bits, cad, &r.pos, r.end, f->anno)) return st;
    }
    if (cad) return read_cad(r, f->cad);
    return 0;
}

// With exact, the caller's point count must account for every byte of a plain point body (the
// body's length counts exactly what it holds): a count below the stored points, or bytes after
// them, leave bytes over and are refused, as a count above them is by running out.
int uncompress(int mode, comp_feature* f, const comp_feature_precision* ctx, bool area_room,
               jxs::PointFacts* facts = nullptr, bool exact = false)
{
    Header h;
    if (!read_header(f, h)) return JXS_ERR_INVALID_SHAPE;
    SgShape& s = f->feature_shape;
    const int16_t old_flags = s.flags;
    s.flags = static_cast<int16_t>((h.content & JXS_CONTENT_FLAGS) ? (h.high << 8) : 0);
    if (int st = prepare_shape(f, h, area_room)) return st;
    BodyReader r{h.body, h.end};
    if (int st = read_geometry(f, h, old_flags, r, facts)) {
        if (st == JXS_ERR_INVALID_SHAPE) s.numpts = 0;
        return st;
    }
    if (exact && !(s.flags & SG_FLAG_PARAMETRIC) && !(h.content & (JXS_CONTENT_ANNO | JXS_CONTENT_CAD)) &&
        r.pos != h.end) {
        s.numpts = 0;
        return JXS_ERR_INVALID_SHAPE;
    }
    int result = 0;
    if (mode == 0) result = read_blocks(f, h, r);
    if (ctx && h.precision == 0 && (ctx->flags & JXS_PRECISION_CONVERT)) {
        const int st = convert_precision(f, *ctx, mode == 0 && (h.content & JXS_CONTENT_ANNO));
        if (result == 0) result = st;
    }
    return result;
}

// Position just past the geometry, or null when the body cannot be walked.
const unsigned char* skip_geometry(const comp_feature* f, const Header& h)
{
    BodyReader r{h.body, h.end};
    if (header_parametric(h)) {
        PARAMETRIC_SHAPE scratch;
        size_t used = 0;
        if (!jxs::param_form_read(r.pos, std::min<size_t>(76, r.left()), scratch, used))
            return nullptr;
        return r.pos + used;
    }
    const int32_t n = f->feature_shape.numpts;
    const bool z = h.content & JXS_CONTENT_Z, m = h.content & JXS_CONTENT_M;
    if (!count_fits(n, 2 + z + m, r) || !read_points(r, nullptr, n)) return nullptr;
    if (z && !read_values(r, nullptr, n)) return nullptr;
    if (m && !read_values(r, nullptr, n)) return nullptr;
    return r.pos;
}

int locate(const comp_feature* f, bool past_anno, const unsigned char** pos, int32_t* size)
{
    if (!pos || !size) return JXS_ERR_INVALID_SHAPE;
    *pos = nullptr;
    *size = 0;
    Header h;
    if (!read_header(f, h)) return JXS_ERR_INVALID_SHAPE;
    if (!(h.content & (JXS_CONTENT_ANNO | JXS_CONTENT_CAD))) return 0;
    const unsigned char* p = skip_geometry(f, h);
    if (!p) return JXS_ERR_INVALID_SHAPE;
    const int32_t both = JXS_CONTENT_ANNO | JXS_CONTENT_CAD;
    if (past_anno && (h.content & both) == both) {
        if (JXS_uncompress_anno(h.anno_bits, 1, &p, h.end, nullptr)) return JXS_ERR_INVALID_SHAPE;
    }
    *pos = p;
    *size = static_cast<int32_t>(h.end - p);
    return 0;
}

int32_t content_bits(const comp_feature* f)
{
    return f && f->buffer && f->buffer_capacity >= JXS_COMP_HEADER_SIZE ? f->buffer[5] : 0;
}

}  // namespace

jxs::PointFacts jxs::point_facts(const SgSimpleIntPoint* p, int32_t n)
{
    Notes notes;
    for (int32_t i = 0; i < n; ++i)
        notes.point(p[i].x, p[i].y, i != 0 && p[i].x == p[i - 1].x && p[i].y == p[i - 1].y);
    PointFacts facts;
    notes.store(facts);
    return facts;
}

int jxs::uncompress_noting(comp_feature* f, PointFacts& facts)
{
    facts = PointFacts{};
    const int st = uncompress(0, f, nullptr, false, &facts, true);
    if (st) facts.known = false;
    return st;
}

extern "C" {

int JXS_feature_uncompress(int mode, comp_feature* f, const comp_feature_precision* context)
{
    return uncompress(mode, f, context, true, nullptr, true);
}

int JXS_feature_uncompress2(int mode, comp_feature* f, const comp_feature_precision* context)
{
    return uncompress(mode, f, context, false, nullptr, true);
}

int JXS_feature_plain_point(comp_feature* f)
{
    if (!f) return 1;
    SgShape& s = f->feature_shape;
    if (s.numpts != 1 || s.parametric || (s.flags & SG_FLAG_PARAMETRIC)) return 1;
    Header h;
    if (!read_header(f, h) || (h.content & ~(JXS_CONTENT_Z | JXS_CONTENT_M))) return 1;
    const bool z = h.content & JXS_CONTENT_Z, m = h.content & JXS_CONTENT_M;
    // The values in the order of the general decoder: x and y, then z, then the measure.
    BodyReader r{h.body, h.end};
    int64_t x = 0, y = 0, zv = 0, mv = 0;
    if (!r.i64(x) || !r.i64(y) || (z && !r.i64(zv)) || (m && !r.i64(mv))) return 1;
    // The body's length counts exactly the point: bytes after it are the general decoder's to refuse.
    if (r.pos != h.end) return 1;
    constexpr int64_t kMax = int64_t{1} << 53;
    if (!SgIsPartSeparator({x, y}) && (x < 0 || x > kMax || y < 0 || y > kMax)) return 1;
    s.flags = 0;
    if (SgsShapeAllocate(&s, 1, z, m)) return 1;
    SgsShapeSortStoreFree(&s);
    s.points[0] = SgSimpleIntPoint{x, y};
    if (z) s.zvalues[0] = zv;
    else fill(s.zvalues, s.capacity, 0);
    if (m) s.mvalues[0] = mv;
    else fill(s.mvalues, s.capacity, -1);
    return 0;
}

int JXS_uncompress_anno(int32_t anno_bits, int cad_flag, const unsigned char** cursor,
                        const unsigned char* end, comp_feature_anno* anno)
{
    if (!cursor || !*cursor || !end) return JXS_ERR_INVALID_SHAPE;
    if (!anno && !cad_flag) return 0;
    BodyReader r{*cursor, end};
    const int st = read_anno(r, anno_bits, anno);
    if (st == 0) *cursor = r.pos;
    return st;
}

int32_t JXS_get_compressed_buffer_size(const comp_feature* f)
{
    Header h;
    return read_header(f, h) ? JXS_COMP_HEADER_SIZE + h.length : 0;
}

int JXS_get_compressed_anno_cad(const comp_feature* f, const unsigned char** pos, int32_t* size)
{
    return locate(f, false, pos, size);
}

int JXS_get_cad_buffer(const comp_feature* f, const unsigned char** pos, int32_t* size)
{
    return locate(f, true, pos, size);
}

int JXS_comp_feature_has_anno(const comp_feature* f)
{
    return f && f->anno && (content_bits(f) & JXS_CONTENT_ANNO) ? 1 : 0;
}

int JXS_comp_feature_has_cad(const comp_feature* f)
{
    return f && f->cad && f->cad->cad_size != 0 && (content_bits(f) & JXS_CONTENT_CAD) ? 1 : 0;
}

int JXS_comp_feature_entity_has_cad(const comp_feature* f)
{
    return (content_bits(f) & JXS_CONTENT_CAD) ? 1 : 0;
}

int JXS_comp_feature_has_3D(const comp_feature* f)
{
    return f && f->feature_shape.zvalues && (content_bits(f) & JXS_CONTENT_Z) ? 1 : 0;
}

int JXS_comp_feature_has_measure(const comp_feature* f)
{
    return f && f->feature_shape.mvalues && (content_bits(f) & JXS_CONTENT_M) ? 1 : 0;
}

int JXS_comp_feature_is_parametric(const comp_feature* f)
{
    return (content_bits(f) & JXS_CONTENT_FLAGS) && (f->buffer[7] & 1) ? 1 : 0;
}

int32_t JXS_comp_feature_get_eflags(const comp_feature* f)
{
    const int32_t c = content_bits(f);
    return c | ((c & JXS_CONTENT_Z) ? JXS_FEATURE_Z : 0) | ((c & JXS_CONTENT_M) ? JXS_FEATURE_M : 0);
}

int32_t JXS_comp_feature_get_parametric_type(const comp_feature* f)
{
    Header h;
    if (!JXS_comp_feature_is_parametric(f) || !read_header(f, h)) return 0;
    PARAMETRIC_SHAPE scratch;
    size_t used = 0;
    const size_t room = std::min<size_t>(76, static_cast<size_t>(h.length));
    return jxs::param_form_read(h.body, room, scratch, used) ? scratch.shape_type : 0;
}

}  // extern "C"
