// The checked walk's vector path against the scalar walk it stands in for: on seeded rings (either
// way round, flat, stars), thin rings of a tiny area, lines (some of one place), multipoints,
// multipart values, values with z and measures, near 0 and 2^53, with differences whose codings
// take one to ten bytes and envelopes whose spans sit on either side of the path's thresholds
// (2^30 a side, n * spanx * spany against 2^53), and on copies of them with bytes flipped,
// inserted, deleted or cut, the stored envelope, point count or sign bits changed, or a point
// moved off the stored envelope; the walk (vector path where the processor has it) and the
// scalar walk must give the same answer, SRID, box and convexity for every one. The path itself
// answers only for values the scalar walk accepts with the stored envelope as their box, and
// takes most of the plain values it is made for. QUILLET_VECTOR_WALK_ALL=1 runs fifty times the
// seeded sample; QUILLET_VECTOR_WALK_COUNTS=1 prints how many values each way went.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "sqlite/native_blob.h"
#include "sqlite/native_blob_maker.h"
#include "sqlite/native_blob_internal.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Points = std::vector<SgSimpleIntPoint>;
using native_blob_detail::S_checked_walk;
using native_blob_detail::S_checked_walk_scalar;

constexpr int64_t kMax = int64_t{1} << 53;

// A value as the writer stores it: its points (parts split by the separator point), entity,
// and z values and measures when given (one per point).
struct Value {
    Points pts;
    int entity = 2;
    std::vector<int64_t> z, m;
};

Bytes S_write(const Value& v)
{
    return qtest_native_blob(static_cast<int32_t>(v.pts.size()), v.entity, !v.z.empty(), !v.m.empty(), 0, [&](SgShape& s) {
        std::copy(v.pts.begin(), v.pts.end(), s.points);
        if (!v.z.empty()) std::copy(v.z.begin(), v.z.end(), s.zvalues);
        if (!v.m.empty()) std::copy(v.m.begin(), v.m.end(), s.mvalues);
    });
}

// Where the stored envelope ends (after the header and, for more than 10 points, four codings).
size_t S_envelope_end(const Bytes& b)
{
    const unsigned char* p = b.data() + NATIVE_BLOB_HEADER;
    for (int i = 0; i < 4 && p; ++i) {
        int64_t ignored = 0;
        p = JXS_decode_varINT64_n(p, b.data() + b.size(), &ignored);
    }
    return p ? static_cast<size_t>(p - b.data()) : NATIVE_BLOB_HEADER;
}

// The blob with its stored envelope (more than 10 points) replaced by e.
Bytes S_with_envelope(const Bytes& blob, const SgIntEnvelope& e)
{
    Bytes out(blob.begin(), blob.begin() + NATIVE_BLOB_HEADER);
    unsigned char coded[4 * 10];
    unsigned char* p = coded;
    for (int64_t v : {e.minx, e.miny, e.maxx, e.maxy}) p = JXS_encode_varINT64(v, p);
    out.insert(out.end(), coded, p);
    out.insert(out.end(), blob.begin() + static_cast<std::ptrdiff_t>(S_envelope_end(blob)), blob.end());
    return out;
}

SgIntEnvelope S_box(const Points& pts)
{
    SgIntEnvelope e{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const SgSimpleIntPoint& q : pts) {
        if (q.x == -1 && q.y == 0) continue;
        e = {std::min(e.minx, q.x), std::min(e.miny, q.y), std::max(e.maxx, q.x), std::max(e.maxy, q.y)};
    }
    return e;
}

int64_t S_clamp(int64_t v) { return std::clamp<int64_t>(v, 0, kMax); }

// A random magnitude below 2^bits.
int64_t S_below(std::mt19937_64& rng, int bits) { return static_cast<int64_t>(rng() & ((uint64_t{1} << bits) - 1)); }

// A span on either side of the vector path's limits: small, about 2^26 to 2^31 (the 2^30 a
// side), or wide (codings of five to ten bytes).
int64_t S_span(std::mt19937_64& rng)
{
    switch (rng() % 4) {
    case 0: return 1 + S_below(rng, 1 + static_cast<int>(rng() % 16));
    case 1: return (int64_t{1} << (26 + rng() % 6)) + S_below(rng, 20) - (int64_t{1} << 19);
    case 2: return 1 + S_below(rng, 1 + static_cast<int>(rng() % 26));
    default: return 1 + S_below(rng, 30 + static_cast<int>(rng() % 23));
    }
}

// An origin near 0, near 2^53 or anywhere between, leaving room for the span.
int64_t S_origin(std::mt19937_64& rng, int64_t span)
{
    switch (rng() % 3) {
    case 0: return S_below(rng, 8);
    case 1: return std::max<int64_t>(0, kMax - span - S_below(rng, 8));
    default: return static_cast<int64_t>(rng() % static_cast<uint64_t>(std::max<int64_t>(1, kMax - span)));
    }
}

// One ring: a regular polygon or a star of n points about a random centre, either way round,
// now and then flat (all points on a line), closed on its first point.
Points S_ring(std::mt19937_64& rng, int n, int64_t rx, int64_t ry)
{
    const int64_t cx = S_origin(rng, 2 * rx) + rx, cy = S_origin(rng, 2 * ry) + ry;
    const bool star = rng() % 3 == 0, flat = rng() % 16 == 0, clockwise = rng() % 4 == 0;
    const double turn = (rng() % 1000) * 0.00628;
    Points ring;
    for (int i = 0; i < n - 1; ++i) {
        const double a = turn + (clockwise ? -2 : 2) * M_PI * i / (n - 1);
        const double r = star && (i & 1) ? 0.4 : 1.0;
        const int64_t x = S_clamp(cx + std::llround(static_cast<double>(rx) * r * std::cos(a)));
        const int64_t y = flat ? cy : S_clamp(cy + std::llround(static_cast<double>(ry) * r * std::sin(a)));
        ring.push_back({x, y});
    }
    ring.push_back(ring.front());
    return ring;
}

// A thin ring: out from a point by m steps (s, t), one point (u, v) off the far end, and back
// over the same points, with u t - v s = +-1 (s and t coprime): twice its area is +-1 while the
// partial sums of the decoder's area sum in double are large, inexact once n * spanx * spany
// passes 2^53, so that its sign there is now and then that of the rounding.
Points S_sliver(std::mt19937_64& rng)
{
    const int64_t m = 5 + static_cast<int64_t>(rng() % 120);
    int64_t s = 0, t = 0, a = 0, b = 0;
    for (;;) {
        s = 1 + static_cast<int64_t>(rng() % ((uint64_t{1} << (20 + rng() % 10)) / static_cast<uint64_t>(m)));
        t = 1 + static_cast<int64_t>(rng() % ((uint64_t{1} << (20 + rng() % 10)) / static_cast<uint64_t>(m)));
        // a t + b s = gcd(t, s), by Euclid.
        int64_t r0 = t, r1 = s, a0 = 1, a1 = 0, b0 = 0, b1 = 1;
        while (r1) {
            const int64_t q = r0 / r1;
            std::tie(r0, r1) = std::make_pair(r1, r0 - q * r1);
            std::tie(a0, a1) = std::make_pair(a1, a0 - q * a1);
            std::tie(b0, b1) = std::make_pair(b1, b0 - q * b1);
        }
        if (r0 == 1) {
            a = a0, b = b0;
            break;
        }
    }
    const int64_t sign = rng() & 1 ? 1 : -1, u = a * sign, v = -b * sign;
    const int64_t x0 = 2 * s + S_below(rng, 40), y0 = 2 * t + S_below(rng, 40);
    Points ring;
    for (int64_t k = 0; k <= m; ++k) ring.push_back({x0 + k * s, y0 + k * t});
    ring.push_back({x0 + m * s + u, y0 + m * t + v});
    for (int64_t k = m - 1; k >= 0; --k) ring.push_back({x0 + k * s, y0 + k * t});
    return ring;
}

// One line or multipoint: a random walk whose steps stay within spans (sx, sy) of its origin;
// now and then all of one place.
Points S_walk(std::mt19937_64& rng, int n, int64_t sx, int64_t sy)
{
    const int64_t ox = S_origin(rng, sx), oy = S_origin(rng, sy);
    const bool still = rng() % 16 == 0;
    Points pts;
    int64_t x = ox + S_below(rng, 62) % (sx + 1), y = oy + S_below(rng, 62) % (sy + 1);
    for (int i = 0; i < n; ++i) {
        pts.push_back({x, y});
        if (still) continue;
        x = ox + static_cast<int64_t>(rng() % static_cast<uint64_t>(sx + 1));
        y = oy + static_cast<int64_t>(rng() % static_cast<uint64_t>(sy + 1));
    }
    return pts;
}

// A value of a random kind. Most have more than 10 points (a stored envelope: what the vector
// path needs); some two parts, some z values or measures.
Value S_value(std::mt19937_64& rng)
{
    Value v;
    const int kind = static_cast<int>(rng() % 6);
    const int n = rng() % 8 == 0 ? 2 + static_cast<int>(rng() % 10) : 11 + static_cast<int>(rng() % 150);
    const int64_t sx = S_span(rng), sy = rng() % 4 ? S_span(rng) : sx;
    if (kind <= 1) {
        v.pts = rng() % 2 == 0 ? S_sliver(rng)
                               : S_ring(rng, std::max(n, 5), std::max<int64_t>(1, sx / 2), std::max<int64_t>(1, sy / 2));
        v.entity = kind == 0 ? 8 : 264;
        if (kind == 1 && rng() % 2) {
            // A second ring after a separator.
            const Points more = S_ring(rng, 5 + static_cast<int>(rng() % 20), 1 + sx / 8, 1 + sy / 8);
            v.pts.push_back({-1, 0});
            v.pts.insert(v.pts.end(), more.begin(), more.end());
        }
    } else {
        v.pts = S_walk(rng, n, sx, sy);
        v.entity = kind == 2 ? 2 : kind == 3 ? 4 : kind == 4 ? 257 : 258;
        if (kind == 5 && n >= 4 && rng() % 2) v.pts[static_cast<size_t>(n / 2)] = {-1, 0};
    }
    // z values (not on areas: the full decoder decides those) and measures.
    const bool area = v.entity == 8 || v.entity == 264;
    if (!area && rng() % 6 == 0)
        for (size_t i = 0; i < v.pts.size(); ++i) v.z.push_back(S_clamp(S_below(rng, 1 + static_cast<int>(rng() % 53))));
    if (rng() % 6 == 0)
        for (size_t i = 0; i < v.pts.size(); ++i)
            v.m.push_back(rng() % 5 == 0 ? -1 : S_clamp(S_below(rng, 1 + static_cast<int>(rng() % 53))));
    return v;
}

// A changed copy of blob: bytes flipped, set, inserted, deleted or cut; the stored envelope,
// point count or a sign bit changed; or (from the value) a point moved off the stored envelope,
// the ring turned round, a point of it moved so that it no longer closes.
Bytes S_mutant(std::mt19937_64& rng, const Bytes& blob, const Value& v)
{
    Bytes m = blob;
    const size_t size = m.size();
    const auto at = [&](size_t from) { return from + static_cast<size_t>(rng() % std::max<size_t>(1, size - from)); };
    switch (rng() % 12) {
    case 0: m[at(NATIVE_BLOB_HEADER)] ^= static_cast<unsigned char>(1u << (rng() % 8)); break;
    case 1: m[at(NATIVE_BLOB_HEADER)] = static_cast<unsigned char>(rng()); break;
    case 2: m.insert(m.begin() + static_cast<std::ptrdiff_t>(at(NATIVE_BLOB_HEADER)), static_cast<unsigned char>(rng())); break;
    case 3: m.erase(m.begin() + static_cast<std::ptrdiff_t>(at(NATIVE_BLOB_HEADER))); break;
    case 4: m.resize(at(NATIVE_BLOB_HEADER)); break;
    case 5: m[at(NATIVE_BLOB_HEADER)] ^= 0x40; break;  // the sign bit of a first byte, or a magnitude bit
    case 6: {
        // The point count one more or fewer, up to 24 more (points read from past the end of
        // the stored ones), or anything.
        const int32_t n = static_cast<int32_t>(m[4] | (m[5] << 8) | (m[6] << 16) | (static_cast<uint32_t>(m[7]) << 24));
        const int32_t k = rng() % 4 == 0   ? static_cast<int32_t>(rng())
                          : rng() % 2 == 0 ? n + 1 + static_cast<int32_t>(rng() % 24)
                                           : n + ((rng() & 1) ? 1 : -1);
        for (int i = 0; i < 4; ++i) m[static_cast<size_t>(4 + i)] = static_cast<unsigned char>(static_cast<uint32_t>(k) >> (8 * i));
        break;
    }
    case 7: {
        // One side of the stored envelope moved by one or more.
        SgIntEnvelope e = S_box(v.pts);
        int64_t* side[4] = {&e.minx, &e.miny, &e.maxx, &e.maxy};
        *side[rng() % 4] += (rng() & 1 ? 1 : -1) * (rng() % 3 ? 1 : S_below(rng, 40));
        m = S_with_envelope(blob, e);
        break;
    }
    case 8:
    case 9: {
        // A point moved off (or along) the box, the stored envelope kept: the walk's box differs.
        Value w = v;
        SgSimpleIntPoint& q = w.pts[rng() % w.pts.size()];
        if (q.x == -1 && q.y == 0) break;
        const int64_t d = (rng() % 3 ? 1 : S_below(rng, 1 + static_cast<int>(rng() % 40))) * (rng() & 1 ? 1 : -1);
        (rng() & 1 ? q.x : q.y) += d;
        const Bytes moved = S_write(w);
        if (!moved.empty()) m = v.pts.size() > 10 ? S_with_envelope(moved, S_box(v.pts)) : moved;
        break;
    }
    case 10: {
        // The points in the other order (a ring turned round), the blob's header kept.
        Value w = v;
        std::reverse(w.pts.begin(), w.pts.end());
        const Bytes turned = S_write(w);
        if (!turned.empty()) m = turned;
        break;
    }
    default: {
        // A far excursion: points pushed out by steps of 2^27 - 1 (codings of four bytes) well
        // past where 32-bit offsets wrap, and back, the stored envelope kept.
        Value w = v;
        const size_t out = 8 + rng() % 24;
        if (w.pts.size() < 2 * out + 2) break;
        const size_t i = rng() % (w.pts.size() - 2 * out - 1);
        const int64_t step = ((int64_t{1} << 27) - 1) * (rng() & 1 ? 1 : -1);
        for (size_t k = 0; k < 2 * out; ++k)
            w.pts[i + 1 + k].x = S_clamp(w.pts[i].x + static_cast<int64_t>(k < out ? k + 1 : 2 * out - k) * step);
        const Bytes far = S_write(w);
        if (!far.empty()) m = S_with_envelope(far, S_box(v.pts));
        break;
    }
    }
    return m;
}

// The walk and the scalar walk on one blob, in each of their forms: the same answer, SRID, box
// and convexity.
void S_expect_same(const Bytes& b, const char* what, int c)
{
    const auto length = static_cast<int64_t>(b.size());
    int srid_a = -7, srid_b = -7, convex_a = -7, convex_b = -7;
    SgIntEnvelope box_a{1, 2, 3, 4}, box_b{1, 2, 3, 4};
    const int a = S_checked_walk(b.data(), length, &srid_a, &box_a);
    const int r = S_checked_walk_scalar(b.data(), length, &srid_b, &box_b);
    ASSERT_EQ(a, r) << what << " " << c;
    if (r) {
        ASSERT_EQ(srid_a, srid_b) << what << " " << c;
        ASSERT_TRUE(box_a.minx == box_b.minx && box_a.miny == box_b.miny && box_a.maxx == box_b.maxx &&
                    box_a.maxy == box_b.maxy)
            << what << " " << c;
    }
    ASSERT_EQ(S_checked_walk(b.data(), length, &srid_a, &box_a, &convex_a),
              S_checked_walk_scalar(b.data(), length, &srid_b, &box_b, &convex_b))
        << what << " " << c;
    ASSERT_EQ(convex_a, convex_b) << what << " " << c;
    const SgIntEnvelope other{0, 0, int64_t{1} << 40, int64_t{1} << 40};
    ASSERT_EQ(S_checked_walk(b.data(), length, &srid_a, &box_a, nullptr, &other),
              S_checked_walk_scalar(b.data(), length, &srid_b, &box_b, nullptr, &other))
        << what << " " << c;
}

// Whether the vector path answers for a blob of more than 10 points of x and y only, of one
// part (no part sizes), whose header reads as the walk reads it before the points; its stored
// envelope in *stored. Where it answers, the scalar walk must accept the blob with that box.
bool S_vector_answers(const Bytes& b, SgIntEnvelope* stored)
{
    if (b.size() < NATIVE_BLOB_HEADER + JXS_COMP_HEADER_SIZE) return false;
    const GeometryBlobHeader h = native_blob_detail::S_header_of(b.data());
    if (h.point_count <= 10 || !native_blob_detail::S_known_entity(h.entity) || h.entity == SG_ENTITY_POINT) return false;
    const unsigned char* end = b.data() + b.size();
    const unsigned char* p = b.data() + NATIVE_BLOB_HEADER;
    int64_t e[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && p; ++i) p = JXS_decode_varINT64_n(p, end, &e[i]);
    int64_t parts = 0;
    if (p && native_blob_detail::S_is_multipart_table(h.entity)) p = JXS_decode_varINT64_n(p, end, &parts);
    if (!p || parts != 0 || end - p < JXS_COMP_HEADER_SIZE) return false;
    int32_t body = 0;
    if (!JXS_decode_varLONG_n(p, p + 4, &body) || body != end - p - JXS_COMP_HEADER_SIZE || p[5] != 0 || p[6] > 0x3F ||
        !native_blob_detail::S_kind_fits_content(h.entity, h.sql_type, 0))
        return false;
    const int base = h.entity & 0xFF;
    const auto kind = base == SG_ENTITY_AREA ? native_blob_detail::VectorWalkKind::kArea
                      : base == SG_ENTITY_LINE || base == SG_ENTITY_SIMPLE_LINE ? native_blob_detail::VectorWalkKind::kLine
                                                                                : native_blob_detail::VectorWalkKind::kPoints;
    const unsigned char* after = nullptr;
    *stored = {e[0], e[1], e[2], e[3]};
    return native_blob_detail::S_vector_walk(p + JXS_COMP_HEADER_SIZE, end, h.point_count, e, kind, &after) && after == end;
}

// The vector path's word on a blob: where it answers, the scalar walk accepts the blob with the
// stored envelope as its box.
void S_expect_vector_sound(const Bytes& b, const char* what, int c, int* answered)
{
    SgIntEnvelope stored{}, box{};
    int srid = 0;
    if (!S_vector_answers(b, &stored)) return;
    ++*answered;
    ASSERT_EQ(S_checked_walk_scalar(b.data(), static_cast<int64_t>(b.size()), &srid, &box), 1) << what << " " << c;
    ASSERT_TRUE(box.minx == stored.minx && box.miny == stored.miny && box.maxx == stored.maxx && box.maxy == stored.maxy)
        << what << " " << c;
}

TEST(NativeWalkVector, AnswersAsTheScalarWalkOnGeneratedAndChangedValues)
{
    const char* all = getenv("QUILLET_VECTOR_WALK_ALL");
    const int values = (all && *all == '1' ? 50 : 1) * (qtest_sanitized() ? 1000 : 6000);
    std::mt19937_64 rng(20261217);
    int walked = 0, vector = 0, mutants_vector = 0, mutants_walked = 0, mutants_refused = 0, with_zm = 0;
    for (int c = 0; c < values; ++c) {
        const Value v = S_value(rng);
        const Bytes blob = S_write(v);
        ASSERT_FALSE(blob.empty()) << c;
        with_zm += !v.z.empty() || !v.m.empty();
        S_expect_same(blob, "value", c);
        if (HasFailure()) return;
        int srid = 0;
        SgIntEnvelope box{};
        walked += S_checked_walk_scalar(blob.data(), static_cast<int64_t>(blob.size()), &srid, &box);
        S_expect_vector_sound(blob, "value", c, &vector);
        if (HasFailure()) return;
        for (int k = 0; k < 12; ++k) {
            const Bytes m = S_mutant(rng, blob, v);
            S_expect_same(m, "mutant", c);
            S_expect_vector_sound(m, "mutant", c, &mutants_vector);
            if (HasFailure()) return;
            if (S_checked_walk_scalar(m.data(), static_cast<int64_t>(m.size()), &srid, &box))
                ++mutants_walked;
            else
                ++mutants_refused;
        }
    }
    if (getenv("QUILLET_VECTOR_WALK_COUNTS"))
        printf("walked %d vector %d z/m %d mutants walked %d refused %d vector %d\n", walked, vector, with_zm,
               mutants_walked, mutants_refused, mutants_vector);
    EXPECT_GT(walked, values / 3);
    EXPECT_GT(with_zm, values / 10);
    EXPECT_GT(mutants_walked, values);
    EXPECT_GT(mutants_refused, values);
    if (native_blob_detail::S_vector_walk_available()) {
        EXPECT_GT(vector, values / 5);
        EXPECT_GT(mutants_vector, values / 2);
    }
}

}  // namespace
