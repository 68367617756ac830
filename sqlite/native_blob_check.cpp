// The decoder's checks of a native geometry blob: a blob read into a feature is held against
// its own header and tables (entity, kind, z and m, parts, part table, stored envelope, rings
// that stage), so that every reader gets the same geometry or none.
#include "sqlite/native_blob.h"

#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <array>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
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
#include "sqlite/native_blob_check.h"
#include "sqlite/native_blob_internal.h"

using namespace native_blob_detail;

namespace {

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
        if (lines && !apart) return JXS_map_shape_error_to_kiv(SG_TOO_FEW_POINTS);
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
    if (lines && !apart) return JXS_map_shape_error_to_kiv(SG_TOO_FEW_POINTS);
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

// What one pass over the points of a shape's parts found: their extent, the or of their x and
// y (a bit from 62 up tells a point below 0, such as a separator, or far beyond the system's
// range), and whether a point repeats the one before it in x and y (a step the merge of
// vertical steps would take out).
struct PointScan {
    int64_t minx = INT64_MAX, miny = INT64_MAX, maxx = INT64_MIN, maxy = INT64_MIN;
    uint64_t bits = 0;
    bool steps = false;
};

// a - b modulo 2^64: exact for the points the scan lets pass, and no undefined overflow for the
// others, which it refuses.
inline int64_t S_difference(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// The points p[0..k) into the scan; with Apart, whether one of them lies apart from the first.
template <bool Apart>
bool S_scan_part(const SgSimpleIntPoint* p, int32_t k, PointScan& a)
{
    int64_t minx = a.minx, miny = a.miny, maxx = a.maxx, maxy = a.maxy;
    uint64_t bits = a.bits, apart = 0;
    const int64_t x0 = p[0].x, y0 = p[0].y;
    for (int32_t i = 0; i < k; ++i) {
        const int64_t x = p[i].x, y = p[i].y;
        bits |= static_cast<uint64_t>(x) | static_cast<uint64_t>(y);
        minx = std::min(minx, x), miny = std::min(miny, y), maxx = std::max(maxx, x), maxy = std::max(maxy, y);
        if constexpr (Apart) apart |= static_cast<uint64_t>(x ^ x0) | static_cast<uint64_t>(y ^ y0);
    }
    a.minx = minx, a.miny = miny, a.maxx = maxx, a.maxy = maxy, a.bits = bits;
    return !Apart || apart != 0;
}

// The running sums of a ring's pass: its extent, the or of its x and y, the least over its
// points of the bits in which a point differs from the one before it (0 where one repeats
// it), and the area terms summed so far.
struct RingSums {
    int64_t minx, miny, maxx, maxy;
    uint64_t bits, differ;
    double sum;
};

#if defined(__x86_64__)
// Whether the processor has AVX2 (asked once).
bool S_has_avx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// Points i = 1, 2, ... of a ring of k points two at a time, while both lie before its closing
// point, for processors with AVX2: the same sums as the one-at-a-time loop of S_ring_part,
// each area term from the same exact differences and product, added in the same order. The
// differences are made doubles exactly by adding 1.5 * 2^52 to their bits, which holds only
// below 2^51 in size: the caller takes the sums only when every x and y lies below 2^50.
// Answers the first point not taken.
__attribute__((target("avx2"))) int32_t S_ring_pairs(const SgSimpleIntPoint* p, int32_t k, RingSums& r)
{
    const __m256i x0 = _mm256_set1_epi64x(p[0].x);
    const __m256i magic = _mm256_set1_epi64x(0x4338000000000000ll);  // the bits of 1.5 * 2^52
    const __m256d magic_d = _mm256_castsi256_pd(magic);
    __m256i lo = _mm256_setr_epi64x(r.minx, r.miny, r.minx, r.miny);
    __m256i hi = _mm256_setr_epi64x(r.maxx, r.maxy, r.maxx, r.maxy);
    __m256i bits = _mm256_setzero_si256(), same = _mm256_setzero_si256();
    __m128d sum = _mm_set_sd(r.sum);
    int32_t i = 1;
    for (; i + 1 < k - 1; i += 2) {
        const auto* q = reinterpret_cast<const __m256i*>(p + i);
        const __m256i v = _mm256_loadu_si256(q);  // x and y of points i and i + 1
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 1));
        const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
        bits = _mm256_or_si256(bits, _mm256_or_si256(v, after));  // every point read here
        lo = _mm256_blendv_epi8(lo, v, _mm256_cmpgt_epi64(lo, v));
        hi = _mm256_blendv_epi8(hi, v, _mm256_cmpgt_epi64(v, hi));
        // A point equal in x and in y to the one before it.
        const __m256i eq = _mm256_cmpeq_epi64(v, before);
        same = _mm256_or_si256(same, _mm256_and_si256(eq, _mm256_shuffle_epi32(eq, 0x4E)));
        // Each point's x - x0 beside its next y minus its previous y, as doubles, multiplied.
        const __m256i terms = _mm256_blend_epi32(_mm256_sub_epi64(v, x0), _mm256_sub_epi64(after, before), 0xCC);
        const __m256d c = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(terms, magic)), magic_d);
        const __m256d products = _mm256_mul_pd(c, _mm256_permute_pd(c, 0x5));
        sum = _mm_add_sd(sum, _mm256_castpd256_pd128(products));
        sum = _mm_add_sd(sum, _mm256_extractf128_pd(products, 1));
    }
    alignas(32) int64_t l[4], h[4], b[4], e[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(l), lo);
    _mm256_store_si256(reinterpret_cast<__m256i*>(h), hi);
    _mm256_store_si256(reinterpret_cast<__m256i*>(b), bits);
    _mm256_store_si256(reinterpret_cast<__m256i*>(e), same);
    r.minx = std::min(l[0], l[2]), r.miny = std::min(l[1], l[3]);
    r.maxx = std::max(h[0], h[2]), r.maxy = std::max(h[1], h[3]);
    r.bits |= static_cast<uint64_t>(b[0] | b[1] | b[2] | b[3]);
    if (e[0] | e[2]) r.differ = 0;
    r.sum = _mm_cvtsd_f64(sum);
    return i;
}
#endif

// Points from..k - 2 of a ring of k points one at a time, then its closing point.
void S_ring_points(const SgSimpleIntPoint* p, int32_t k, int32_t from, RingSums& r)
{
    const int64_t x0 = p[0].x;
    int64_t minx = r.minx, miny = r.miny, maxx = r.maxx, maxy = r.maxy;
    uint64_t bits = r.bits, differ = r.differ;
    int64_t px = p[from - 1].x, py = p[from - 1].y;
    double sum = r.sum;
    for (int32_t i = from; i < k - 1; ++i) {
        const int64_t x = p[i].x, y = p[i].y;
        bits |= static_cast<uint64_t>(x) | static_cast<uint64_t>(y);
        minx = std::min(minx, x), miny = std::min(miny, y), maxx = std::max(maxx, x), maxy = std::max(maxy, y);
        differ = std::min(differ, static_cast<uint64_t>(x ^ px) | static_cast<uint64_t>(y ^ py));
        sum += static_cast<double>(S_difference(x, x0)) * static_cast<double>(S_difference(p[i + 1].y, py));
        px = x, py = y;
    }
    // The closing point's term, with the ring's second point after it.
    sum += static_cast<double>(S_difference(p[k - 1].x, x0)) * static_cast<double>(S_difference(p[1].y, py));
    differ = std::min(differ, static_cast<uint64_t>(p[k - 1].x ^ px) | static_cast<uint64_t>(p[k - 1].y ^ py));
    r = {minx, miny, maxx, maxy, bits, differ, sum};
}

// An area part of k points p[0..k) that stages as one ring, as staging and the part counts
// find a part's ring with the inclusions-are-rings flag clear (closed by the part's last
// point): four points or more, the last one the first, and the area staging gives the ring
// (SgsShellArea: the same terms, summed in the same order) above 0, so that it runs
// counterclockwise. The points go into the scan.
bool S_ring_part(const SgSimpleIntPoint* p, int32_t k, PointScan& a)
{
    if (k < 4 || p[k - 1].x != p[0].x || p[k - 1].y != p[0].y) return false;
    const int64_t x0 = p[0].x, y0 = p[0].y;
    const RingSums first{std::min(a.minx, x0), std::min(a.miny, y0), std::max(a.maxx, x0), std::max(a.maxy, y0),
                         static_cast<uint64_t>(x0) | static_cast<uint64_t>(y0), UINT64_MAX, 0.0};
    RingSums r = first;
    int32_t from = 1;
#if defined(__x86_64__)
    if (k > 5 && S_has_avx2()) {
        from = S_ring_pairs(p, k, r);
        // Sums of coordinates beyond the exact conversion: the ring again, one point at a time.
        if (r.bits >> 50) r = first, from = 1;
    }
#endif
    S_ring_points(p, k, from, r);
    a.minx = r.minx, a.miny = r.miny, a.maxx = r.maxx, a.maxy = r.maxy, a.bits |= r.bits;
    a.steps |= r.differ == 0;
    return 0.5 * r.sum > 0.0;
}

// Whether the decoded points of a line, area or multipoint of two points or more pass every
// check of S_check_points and, for an area, S_check_rings, told in one pass without staging:
// parts as S_check_points holds them, each area part one ring (the inclusions-are-rings flag
// clear) as S_ring_part tells it and closed in z, and no point below 0 (a separator where the
// entity has none). False for anything else, which the full checks then decide and report; so
// the verdicts are theirs. *steps: whether an area has a point repeating the one before it.
bool S_plain_points_pass(const SgShape& s, const GeometryBlobHeader& h, int content, const int64_t* stored,
                         const unsigned char* table, const unsigned char* end, int64_t table_count, bool* steps)
{
    const int entity = h.entity;
    const int32_t n = s.numpts;
    if (n != h.point_count || n < 2 || !s.points) return false;
    const int base = entity & 0xFF;
    const bool area = base == SG_ENTITY_AREA;
    const bool lines = base == SG_ENTITY_LINE || base == SG_ENTITY_SIMPLE_LINE;
    if (!area && !lines && entity != (SG_ENTITY_POINT | SG_ENTITY_MULTIPART)) return false;
    if (area && (s.flags & SG_FLAG_INCLUSIONS_ARE_RINGS)) return false;
    // Multipart lines and areas: parts between separators, their sizes in the part table.
    const bool separated = S_is_multipart_table(entity);
    PointScan a;
    int64_t parts = 0;
    for (int32_t start = 0;;) {
        int32_t stop = n;
        if (separated) {
            stop = start;
            while (stop < n && !SgIsPartSeparator(s.points[stop])) ++stop;
        }
        const SgSimpleIntPoint* p = s.points + start;
        const int32_t k = stop - start;
        if (area) {
            if (!S_ring_part(p, k, a) || (s.zvalues && s.zvalues[start] != s.zvalues[stop - 1])) return false;
        } else if (lines) {
            if (k < 2 || !S_scan_part<true>(p, k, a)) return false;
        } else {
            S_scan_part<false>(p, k, a);
        }
        if (stop == n) break;
        // The table holds each part's size with its separator, the last part's left out.
        int64_t size = 0;
        if (parts >= table_count || !(table = JXS_decode_varINT64_n(table, end, &size)) || size != k + 1)
            return false;
        ++parts;
        start = stop + 1;
        if (start == n) return false;
    }
    if (parts != table_count || (a.bits >> 62) != 0) return false;
    if (h.point_count > 10 && (a.minx != stored[0] || a.miny != stored[1] || a.maxx != stored[2] || a.maxy != stored[3]))
        return false;
    if ((content & (JXS_CONTENT_Z | JXS_CONTENT_M)) && !S_zm_in_range(s, content & JXS_CONTENT_Z, content & JXS_CONTENT_M))
        return false;
    *steps = area && a.steps;
    return true;
}

// db_blob_check_decoded; FAST lets a plain line, area or multipoint pass on the one-pass scan
// (S_plain_points_pass) instead of the full checks, whose verdict it gives.
int S_check_decoded(const unsigned char* blob, int64_t length, comp_feature* f, int sql_type, bool fast)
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
    // One decoded point (the commonest stored value), checked as below from the point itself:
    // no tables, a kind that fits its content, not a separator, z and measure in their ranges.
    if (h.point_count == 1 && !parametric && (h.entity == SG_ENTITY_POINT || h.entity == (SG_ENTITY_POINT | SG_ENTITY_MULTIPART))) {
        const int content = f->buffer[5];
        if (!S_kind_fits_content(h.entity, sql_type, content) || s.numpts != 1 || !s.points ||
            SgIsPartSeparator(s.points[0]))
            return kInvalidShape;
        if ((content & JXS_CONTENT_Z) && s.zvalues && !S_z_in_range(s.zvalues[0])) return kInvalidShape;
        if ((content & JXS_CONTENT_M) && s.mvalues && !S_m_in_range(s.mvalues[0])) return kInvalidShape;
        return 0;
    }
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
    // An area with no point repeating the one before it has no run to merge.
    bool steps = true;
    if (!fast || !S_plain_points_pass(s, h, f->buffer[5], stored, p, end, table_count, &steps)) {
        if (int st = S_check_points(s, h, f->buffer[5], stored, p, end, table_count)) return st;
    }
    if ((h.entity & 0xFF) != SG_ENTITY_AREA || !steps) return 0;
    // A ring's run of points repeated in x and y is one vertex, as the text and WKB readers
    // make it (the highest z of the run, the earliest of equal ones, with its measure), so a
    // stored ring reads with the points its text and WKB read back with.
    const int32_t flags = s.flags;
    s.flags |= SG_FLAG_INCLUSIONS_ARE_RINGS;
    const SgStatus merged = sgk::merge_vertical_steps(&s);
    s.flags = (s.flags & ~SG_FLAG_INCLUSIONS_ARE_RINGS) | (flags & SG_FLAG_INCLUSIONS_ARE_RINGS);
    return merged == SG_OUT_OF_MEMORY ? kNoMemory : merged ? JXS_map_shape_error_to_kiv(merged) : 0;
}

}  // namespace

int native_blob_detail::S_check_decoded_in_full(const unsigned char* blob, int64_t length, comp_feature* f,
                                                 int sql_type)
{
    return S_check_decoded(blob, length, f, sql_type, false);
}

extern "C" int db_blob_check_decoded(const unsigned char* blob, int64_t length, comp_feature* f, int sql_type)
{
    return S_check_decoded(blob, length, f, sql_type, true);
}
