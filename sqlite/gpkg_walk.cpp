// The checked walk of a GeoPackage blob (db_geopackage_blob_walk): tight loops over the WKB's
// doubles for the forms values mostly take (points, lines, their multis, polygons of one ring),
// with AVX2 loops chosen at run time for little-endian x/y runs. Each loop answers only where it
// reads exactly what the walk as first written reads (gpkg_walk_reference.cpp: the same checks,
// the same conversions into system units, the same ring tests); every other blob, and every
// blob a loop cannot tell, goes to that walk, so the answers are its answers.
#include <math.h>
#include <stdint.h>
#include <string.h>
#include "shape/model/sg_types.h"
#include "shape/model/sg_units.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/global_func_info.h"
#include "sqlite/gpkg_walk_internal.h"
#if defined(__x86_64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <immintrin.h>
#define GPKG_WALK_AVX2 1
#endif

namespace gpkg_walk {
// File-local: direct calls the compiler may inline (the library is position-independent).
namespace {

using gpkg_wkb::Cursor;
using gpkg_wkb::kEnvelopeBytes;
using gpkg_wkb::S_f64;
using gpkg_wkb::S_i32;
// The longest ring the walk tells (as the first walk: its points are held for the ring tests).
constexpr int32_t kRingPoints = 512;
constexpr int64_t kSpan = int64_t{1} << 26;



// The coordinate reference's conversion into system units, read once a value: a value is the
// integer part of (v - origin) * units + 0.5, which must lie in (0, bound] (x and y: the bound of
// the precision; z and measures: 2^53, a NaN measure being none).
struct Grid {
    double ox, oy, u, bound;
    double oz, uz, om, um;
};

Grid S_grid(const SgCoordRef* cr)
{
    const double bound =
        (cr->precision_flags & (SG_PRECISION_64BIT | SG_PRECISION_BASIC)) ? SG_SYSTEM_BOUND_53 : SG_SYSTEM_BOUND_32;
    return {cr->falsex, cr->falsey, cr->xyunits, bound, cr->falsez, cr->zunits, cr->falsem, cr->munits};
}

inline bool S_to_system(double v, double origin, double units, double bound, int64_t* out)
{
    const double a = (v - origin) * units + 0.5;
    if (!(a > 0.0 && a <= bound)) return false;
    *out = static_cast<int64_t>(a);
    return true;
}

struct Dims {
    bool z = false, m = false;
    int64_t bytes = 16;
};

// z and measure of the point at p: a z that is NaN or out of range refused, a NaN measure taken
// as none. The z converted into *z (0 without z).
inline bool S_zm(const unsigned char* p, int order, const Dims& d, const Grid& g, int64_t* z)
{
    *z = 0;
    if (d.z && !S_to_system(S_f64(p + 16, order), g.oz, g.uz, SG_SYSTEM_BOUND_53, z)) return false;
    if (d.m) {
        const double v = S_f64(p + 16 + 8 * d.z, order);
        int64_t m;
        if (!isnan(v) && !S_to_system(v, g.om, g.um, SG_SYSTEM_BOUND_53, &m)) return false;
    }
    return true;
}


inline void S_widen(SgIntEnvelope& box, int64_t x, int64_t y)
{
    box.minx = x < box.minx ? x : box.minx;
    box.miny = y < box.miny ? y : box.miny;
    box.maxx = x > box.maxx ? x : box.maxx;
    box.maxy = y > box.maxy ? y : box.maxy;
}

// One point at p, converted, into (x, y, z).
__attribute__((always_inline)) inline bool S_point(const unsigned char* p, int order, const Dims& d, const Grid& g, int64_t* x, int64_t* y,
                    int64_t* z)
{
    return S_to_system(S_f64(p, order), g.ox, g.u, g.bound, x) && S_to_system(S_f64(p + 8, order), g.oy, g.u, g.bound, y) &&
           (!(d.z || d.m) || S_zm(p, order, d, g, z));
}

// The converted box of the points whose raw least and greatest x and y are lo and hi: the
// conversion keeps order (its units positive), so every point lies in range exactly when these
// do, and the box of the converted points is theirs.
inline bool S_box_of_raw(const double lohi[4], const Grid& g, SgIntEnvelope* box)
{
    return g.u > 0 && S_to_system(lohi[0], g.ox, g.u, g.bound, &box->minx) &&
           S_to_system(lohi[1], g.oy, g.u, g.bound, &box->miny) && S_to_system(lohi[2], g.ox, g.u, g.bound, &box->maxx) &&
           S_to_system(lohi[3], g.oy, g.u, g.bound, &box->maxy);
}

#ifdef GPKG_WALK_AVX2
bool S_has_avx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// The least and greatest x and y of n >= 2 little-endian x/y points at p (x, y, x, y lanes), and
// with Sum the sum of all their values, NaN where one is NaN. A NaN value may be lost from the
// least and greatest: the callers find it in the sum or in their own loops.
template <bool Sum>
__attribute__((target("avx2"))) void S_raw_box_avx2(const unsigned char* p, int32_t n, double out[4], double* sum)
{
    const double* q = reinterpret_cast<const double*>(p);
    __m256d lo = _mm256_loadu_pd(q), hi = lo, lo2 = lo, hi2 = lo, s = lo, s2 = _mm256_setzero_pd();
    int32_t i = 2;
    for (; i + 8 <= n; i += 8) {
        const __m256d a = _mm256_loadu_pd(q + 2 * i), b = _mm256_loadu_pd(q + 2 * i + 4);
        const __m256d a2 = _mm256_loadu_pd(q + 2 * i + 8), b2 = _mm256_loadu_pd(q + 2 * i + 12);
        lo = _mm256_min_pd(_mm256_min_pd(lo, a), a2);
        hi = _mm256_max_pd(_mm256_max_pd(hi, a), a2);
        lo2 = _mm256_min_pd(_mm256_min_pd(lo2, b), b2);
        hi2 = _mm256_max_pd(_mm256_max_pd(hi2, b), b2);
        if constexpr (Sum) s = _mm256_add_pd(_mm256_add_pd(s, a), a2), s2 = _mm256_add_pd(_mm256_add_pd(s2, b), b2);
    }
    for (; i + 2 <= n; i += 2) {
        const __m256d a = _mm256_loadu_pd(q + 2 * i);
        lo = _mm256_min_pd(lo, a);
        hi = _mm256_max_pd(hi, a);
        if constexpr (Sum) s = _mm256_add_pd(s, a);
    }
    if (i < n) {
        // The last point, with the one before it again (already counted: not in the sum).
        const __m256d a = _mm256_loadu_pd(q + 2 * (n - 2));
        lo = _mm256_min_pd(lo, a);
        hi = _mm256_max_pd(hi, a);
        if constexpr (Sum) s2 = _mm256_add_pd(s2, _mm256_blend_pd(_mm256_setzero_pd(), a, 0xC));
    }
    lo = _mm256_min_pd(lo, lo2);
    hi = _mm256_max_pd(hi, hi2);
    const __m128d l = _mm_min_pd(_mm256_castpd256_pd128(lo), _mm256_extractf128_pd(lo, 1));
    const __m128d h = _mm_max_pd(_mm256_castpd256_pd128(hi), _mm256_extractf128_pd(hi, 1));
    _mm_storeu_pd(out, l);
    _mm_storeu_pd(out + 2, h);
    if constexpr (Sum) {
        double t[4];
        _mm256_storeu_pd(t, _mm256_add_pd(s, s2));
        *sum = (t[0] + t[1]) + (t[2] + t[3]);
    }
}

// The points of vector j (points 2j and 2j + 1) in system units less the centre: the integer
// part of (v - origin) * units + 0.5, each operation rounded as the scalar one is (no fused
// multiply-add: this target has none), taken as 0.5 - t for t = (origin - v) * units, the same
// roundings of the same values with their signs turned. Folded (every value of the box from 2^26
// + 1 to 2^52 - 2 units), as the floor of (0.5 - centre) - t, half minus the centre in sub: with
// 2^26 <= -t < 2^52, 0.5 - t and its difference from the centre (below 2^26 in magnitude, a
// multiple of the ulp of t) are exact, so the floor of the difference is the integer part less
// the centre.
template <bool Folded>
__attribute__((target("avx2"), always_inline)) inline __m256d S_centred(const double* q, __m256d origin,
                                                                        __m256d units, __m256d sub, __m256d centre)
{
    const __m256d t = _mm256_mul_pd(_mm256_sub_pd(origin, _mm256_loadu_pd(q)), units);
    if constexpr (Folded) return _mm256_round_pd(_mm256_sub_pd(sub, t), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    return _mm256_sub_pd(_mm256_round_pd(_mm256_sub_pd(sub, t), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), centre);
}

__attribute__((target("avx2"), always_inline)) inline __m256d S_clamp(__m256d x)
{
    // min(1, x) and max(-1, .) answer their second operand where either is NaN: NaN stays NaN.
    return _mm256_max_pd(_mm256_set1_pd(-1.0), _mm256_min_pd(_mm256_set1_pd(1.0), x));
}

template <bool Folded>
__attribute__((target("avx2"))) bool S_star_avx2(const unsigned char* p, int32_t n, const Grid& g, int64_t cx,
                                                 int64_t cy)
{
    const double* q = reinterpret_cast<const double*>(p);
    const __m256d origin = _mm256_setr_pd(g.ox, g.oy, g.ox, g.oy), units = _mm256_set1_pd(g.u);
    const __m256d centre = _mm256_setr_pd(static_cast<double>(cx), static_cast<double>(cy), static_cast<double>(cx),
                                          static_cast<double>(cy));
    const __m256d half = Folded ? _mm256_sub_pd(_mm256_set1_pd(0.5), centre) : _mm256_set1_pd(0.5);
    // Vector j holds points 2j and 2j + 1 and the edges from them; the last vector's second
    // edge, with an odd number of edges, is the first one again (the last point is the first).
    const int32_t edges = n - 1, vectors = (edges + 1) / 2;
    const __m256d first = S_centred<Folded>(q, origin, units, half, centre);
    __m256d u = first;
    __m256d least = _mm256_set1_pd(INFINITY), most = _mm256_set1_pd(-INFINITY), crossings = _mm256_setzero_pd();
    // Pairs of vectors while both have a vector after them.
    const double* at = q + 4;
    const double* const stop = q + 4 * (vectors - 1);
    for (; at < stop; at += 8) {
        const __m256d u1 = S_centred<Folded>(at, origin, units, half, centre);
        const __m256d u2 = S_centred<Folded>(at + 4, origin, units, half, centre);
        const __m256d v = _mm256_permute2f128_pd(u, u1, 0x21), v1 = _mm256_permute2f128_pd(u1, u2, 0x21);
        // u x v of the four edges.
        const __m256d turns = _mm256_hsub_pd(_mm256_mul_pd(u, _mm256_permute_pd(v, 0x5)),
                                             _mm256_mul_pd(u1, _mm256_permute_pd(v1, 0x5)));
        least = _mm256_min_pd(least, turns);
        most = _mm256_max_pd(most, turns);
        crossings = _mm256_add_pd(crossings, _mm256_add_pd(S_clamp(_mm256_mul_pd(u, v)), S_clamp(_mm256_mul_pd(u1, v1))));
        u = u2;
    }
    for (int32_t j = static_cast<int32_t>((at - q) / 4) - 1; j < vectors; ++j) {
        __m256d next;
        if (j + 1 < vectors) next = S_centred<Folded>(q + 4 * j + 4, origin, units, half, centre);
        else if (edges % 2 == 0) next = first;
        else next = _mm256_permute2f128_pd(first, S_centred<Folded>(q + 4, origin, units, half, centre), 0x21);
        const __m256d v = _mm256_permute2f128_pd(u, next, 0x21);
        const __m256d prod = _mm256_mul_pd(u, _mm256_permute_pd(v, 0x5));
        const __m256d turns = _mm256_hsub_pd(prod, prod);
        least = _mm256_min_pd(least, turns);
        most = _mm256_max_pd(most, turns);
        __m256d w = S_clamp(_mm256_mul_pd(u, v));
        if (j + 1 == vectors && edges % 2 != 0) w = _mm256_blend_pd(w, _mm256_setzero_pd(), 0xC);
        crossings = _mm256_add_pd(crossings, w);
        u = next;
    }
    double lo[4], hi[4], c[4];
    _mm256_storeu_pd(lo, least);
    _mm256_storeu_pd(hi, most);
    _mm256_storeu_pd(c, crossings);
    const double sum = (c[0] + c[1]) + (c[2] + c[3]);
    if (isnan(sum) || sum != 2.0 * edges - 8.0) return false;
    const bool left = lo[0] > 0 && lo[1] > 0 && lo[2] > 0 && lo[3] > 0;
    const bool right = hi[0] < 0 && hi[1] < 0 && hi[2] < 0 && hi[3] < 0;
    return left || right;
}

// A ring of n >= 4 little-endian x/y points at p that runs once round its box's centre, told by
// the vector loops: its box, in range and spanning less than 2^26 units, into box.
__attribute__((noinline)) bool S_star_ring_avx2(const unsigned char* p, int32_t n, const Grid& g, SgIntEnvelope* box)
{
    double lohi[4];
    S_raw_box_avx2<false>(p, n, lohi, nullptr);
    SgIntEnvelope b;
    int64_t x0, y0, x1, y1;
    const unsigned char* last = p + 16 * int64_t{n - 1};
    if (!S_box_of_raw(lohi, g, &b) || b.maxx - b.minx >= kSpan || b.maxy - b.miny >= kSpan) return false;
    // Closed: the same values at both ends (in range: the box is), or values that convert alike.
    const double fx = S_f64(p, 1), fy = S_f64(p + 8, 1), lx = S_f64(last, 1), ly = S_f64(last + 8, 1);
    if ((fx != lx || fy != ly) &&
        (!S_to_system(fx, g.ox, g.u, g.bound, &x0) || !S_to_system(lx, g.ox, g.u, g.bound, &x1) || x0 != x1 ||
         !S_to_system(fy, g.oy, g.u, g.bound, &y0) || !S_to_system(ly, g.oy, g.u, g.bound, &y1) || y0 != y1))
        return false;
    const int64_t cx = b.minx + (b.maxx - b.minx) / 2, cy = b.miny + (b.maxy - b.miny) / 2;
    constexpr int64_t kLow = (int64_t{1} << 26) + 1, kHigh = (int64_t{1} << 52) - 2;
    const bool folded = b.minx >= kLow && b.miny >= kLow && b.maxx <= kHigh && b.maxy <= kHigh;
    if (!(folded ? S_star_avx2<true>(p, n, g, cx, cy) : S_star_avx2<false>(p, n, g, cx, cy))) return false;
    *box = b;
    return true;
}
#endif

// n points at the cursor (within its bytes) converted; the box widened by them; their points into
// out when given, and the first and last z.
bool S_run(Cursor& c, const Dims& d, const Grid& g, int32_t n, SgIntEnvelope& box, SgSimpleIntPoint* out,
           int64_t* first_z, int64_t* last_z)
{
    const unsigned char* p = c.pos;
    SgIntEnvelope b = box;
    int64_t z = 0;
    for (int32_t i = 0; i < n; ++i, p += d.bytes) {
        int64_t x, y;
        if (!S_point(p, c.order, d, g, &x, &y, &z)) return false;
        S_widen(b, x, y);
        if (out) out[i] = {x, y};
        if (i == 0) *first_z = z;
    }
    *last_z = z;
    box = b;
    c.pos = p;
    return true;
}

// A line of n points (n read): two or more, within the bytes, each in range, two of them apart
// in x and y (so the box of the converted points is not one place).
bool S_line(Cursor& c, const Dims& d, const Grid& g, int32_t n, SgIntEnvelope& box, bool vector)
{
    if (n < 2 || n > c.left() / d.bytes) return false;
    SgIntEnvelope run{SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MIN, 0, 0};
#ifdef GPKG_WALK_AVX2
    if (vector && d.bytes == 16 && c.order == 1) {
        double lohi[4], sum = 0;
        S_raw_box_avx2<true>(c.pos, n, lohi, &sum);
        if (isnan(sum) || !S_box_of_raw(lohi, g, &run)) return false;
        c.pos += 16 * int64_t{n};
    } else
#endif
    {
        (void)vector;
        int64_t z0, z1;
        if (!S_run(c, d, g, n, run, nullptr, &z0, &z1)) return false;
    }
    if (run.minx == run.maxx && run.miny == run.maxy) return false;
    box = {run.minx < box.minx ? run.minx : box.minx, run.miny < box.miny ? run.miny : box.miny,
           run.maxx > box.maxx ? run.maxx : box.maxx, run.maxy > box.maxy ? run.maxy : box.maxy};
    return true;
}

// The ring of n points at the cursor converted one point at a time and given to the first
// walk's ring tests.
__attribute__((noinline)) bool S_converted_ring(Cursor& c, const Dims& d, const Grid& g, int32_t n, SgIntEnvelope& box)
{
    SgSimpleIntPoint ring[kRingPoints];
    SgIntEnvelope b{SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MIN, 0, 0};
    int64_t z0 = 0, z1 = 0;
    if (!S_run(c, d, g, n, b, ring, &z0, &z1)) return false;
    if (ring[0].x != ring[n - 1].x || ring[0].y != ring[n - 1].y || z0 != z1) return false;
    if (!db_geopackage_ring_reads_as_one(ring, n - 1, &b)) return false;
    box = b;
    return true;
}

// A polygon of one ring (its ring count read): n from 4 to kRingPoints points within the bytes,
// in range, closed in x, y and z, which the ring tests read as one ring; its box into box. The
// vector loop tells the rings that run once round their box's centre; the others are converted
// and given to the first walk's ring tests.
inline bool S_one_ring_polygon(Cursor& c, const Dims& d, const Grid& g, int32_t rings, SgIntEnvelope& box,
                               bool vector)
{
    int32_t n = 0;
    if (rings != 1 || !c.i32(&n) || n < 4 || n > kRingPoints || n > c.left() / d.bytes) return false;
#ifdef GPKG_WALK_AVX2
    if (vector && d.bytes == 16 && c.order == 1 && S_star_ring_avx2(c.pos, n, g, &box)) {
        c.pos += 16 * int64_t{n};
        return true;
    }
#endif
    (void)vector;
    return S_converted_ring(c, d, g, n, box);
}

// The body after its header (type known, its first count not 0), as the first walk reads it
// before it turns to the decoder: false where that walk does not read it so.
inline bool S_body(Cursor& c, int32_t type, const Dims& d, const Grid& g, SgIntEnvelope& box, bool vector)
{
    const int32_t single = type - 3;
    int32_t count = 0;
    int64_t x, y, z;
    switch (type % 1000) {
    case 1:
        if (!S_point(c.pos, c.order, d, g, &x, &y, &z)) return false;
        box = {x, y, x, y};
        return true;
    case 2: return c.i32(&count) && S_line(c, d, g, count, box, vector);
    case 3: return c.i32(&count) && S_one_ring_polygon(c, d, g, count, box, vector);
    case 4:
        if (!c.i32(&count) || count < 0) return false;
        for (int32_t i = 0; i < count; ++i) {
            if (!c.member(single) || c.left() < d.bytes || !S_point(c.pos, c.order, d, g, &x, &y, &z)) return false;
            S_widen(box, x, y);
            c.pos += d.bytes;
        }
        return true;
    case 5:
        if (!c.i32(&count) || count < 0) return false;
        for (int32_t i = 0; i < count; ++i) {
            int32_t n = 0;
            if (!c.member(single) || !c.i32(&n) || !S_line(c, d, g, n, box, vector)) return false;
        }
        return true;
    case 6: {
        int32_t rings = 0;
        return c.i32(&count) && count == 1 && c.member(single) && c.i32(&rings) &&
               S_one_ring_polygon(c, d, g, rings, box, vector);
    }
    default: return false;
    }
}

// The walk's own loops: 1 with the answer where they read the blob, -1 where they leave it to
// the first walk.
int S_walk(const unsigned char* blob, int64_t length, const SgCoordRef* cr, int* srs_id, SgIntEnvelope* box,
           bool vector)
{
    if (!cr || length <= 16 || blob[0] != 'G' || blob[1] != 'P' || blob[2] != 0 || (blob[3] & 0xF0)) return -1;
    const int kind = (blob[3] >> 1) & 0x7;
    if (kind > 4) return -1;
    const int64_t offset = 8 + kEnvelopeBytes[kind];
    if (length - offset <= 8 || blob[offset] > 1) return -1;
    Cursor c{blob + offset + 1, blob + length, blob[offset]};
    int32_t type = 0;
    c.i32(&type);
    const int base = type % 1000;
    if (type < 1 || type > 3006 || base < 1 || base > 6) return -1;
    Dims d;
    d.z = type / 1000 == 1 || type / 1000 == 3;
    d.m = type / 1000 >= 2;
    d.bytes = 8 * (2 + d.z + d.m);
    SgIntEnvelope found{SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MAX,
                        SG_EMPTY_INT_ENVELOPE_MAX};
    // The empty geometry of each kind: a point of NaN x and y, or a first count of 0.
    bool empty = false;
    if (base == 1) {
        if (c.left() < d.bytes) return -1;
        empty = isnan(S_f64(c.pos, c.order)) && isnan(S_f64(c.pos + 8, c.order));
    } else {
        empty = S_i32(c.pos, c.order) == 0;
    }
    if (!empty && !S_body(c, type, d, S_grid(cr), found, vector)) return -1;
    *srs_id = S_i32(blob + 4, blob[3] & 1);
    *box = found;
    return 1;
}

// Whether the vector loops run here.
inline bool S_vector()
{
#ifdef GPKG_WALK_AVX2
    return S_has_avx2();
#else
    return false;
#endif
}

}  // namespace
}  // namespace gpkg_walk

extern "C" int db_geopackage_walk_has_vector_path(void)
{
#ifdef GPKG_WALK_AVX2
    return gpkg_walk::S_has_avx2() ? 1 : 0;
#else
    return 0;
#endif
}

extern "C" int db_geopackage_blob_walk_loops(const unsigned char* blob, int64_t length, const SgCoordRef* cr,
                                             int* srs_id, SgIntEnvelope* box, int vector)
{
    return gpkg_walk::S_walk(blob, length, cr, srs_id, box, vector && db_geopackage_walk_has_vector_path());
}

extern "C" int db_geopackage_blob_walk_on(const unsigned char* blob, int64_t length, const SgCoordRef* cr, int* srs_id,
                                          SgIntEnvelope* box, int path)
{
    if (path != GPKG_WALK_REFERENCE) {
        const bool vector = path == GPKG_WALK_VECTOR && db_geopackage_walk_has_vector_path();
        if (gpkg_walk::S_walk(blob, length, cr, srs_id, box, vector) > 0) return 1;
    }
    return db_geopackage_blob_walk_reference(blob, length, cr, srs_id, box);
}

extern "C" int db_geopackage_blob_walk(const unsigned char* blob, int64_t length, const SgCoordRef* cr, int* srs_id,
                                       SgIntEnvelope* box)
{
    return db_geopackage_blob_walk_on(blob, length, cr, srs_id, box, GPKG_WALK_VECTOR);
}

extern "C" int db_geopackage_blob_walks_whole(const GlobalFuncInfo* info, const unsigned char* blob, int64_t length,
                                              int* empty)
{
    if (!info->is_geopackage || length <= 16) return 0;
    const SgCoordRef* cr = S_coordref_cached(info, info->database_name, gpkg_wkb::S_i32(blob + 4, blob[3] & 1));
    int srs_id = 0;
    SgIntEnvelope box;
    if (!cr) return 0;
    if (gpkg_walk::S_walk(blob, length, cr, &srs_id, &box, gpkg_walk::S_vector()) < 0 &&
        !db_geopackage_blob_walk_reference(blob, length, cr, &srs_id, &box))
        return 0;
    if (empty) *empty = box.minx > box.maxx;
    return 1;
}
