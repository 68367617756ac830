// The decoded blob's check (db_blob_check_decoded), which takes a plain line, area or multipoint
// on one pass over its points instead of staging it, against the full checks alone
// (S_check_decoded_in_full): over seeded shapes (regular rings and stars either way round,
// rings with runs of repeated points and vertical steps, rings passing their first point again,
// rings with holes, several parts, rings that enclose nothing, lines and multipoints, with z
// and measures, some open in z) and copies of their blobs with bytes changed, both must give the
// same answer and, where it is 0, the same points, z values and measures.
// QUILLET_CHECK_SCAN_SHAPES sets the number of seeded shapes (a longer run by hand).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>
#include "shape/model/comp_feature.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "sqlite/native_blob.h"
#include "sqlite/native_blob_maker.h"
#include "sqlite/native_blob_check.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Vertex {
    int64_t x, y, z = 0, m = -1;
};

constexpr Vertex kSeparator{-1, 0, 0, -1};

struct Shape {
    std::vector<Vertex> v;
    int entity = SG_ENTITY_AREA;
    bool z = false, m = false;
};

// The blob of the shape as the writer makes it (its kind derived from the feature).
Bytes S_blob(const Shape& shape)
{
    const auto n = static_cast<int32_t>(shape.v.size());
    const int32_t options = (shape.z ? JXS_FEATURE_Z : 0) | (shape.m ? JXS_FEATURE_M : 0);
    return qtest_native_blob(n, shape.entity, shape.z, shape.m, options, [&](SgShape& s) {
        for (int32_t i = 0; i < n; ++i) {
            const Vertex& v = shape.v[static_cast<size_t>(i)];
            s.points[i] = {v.x, v.y};
            if (shape.z) s.zvalues[i] = v.z;
            if (shape.m) s.mvalues[i] = v.m;
        }
    });
}

// What a check made of a decoded blob: its answer and, where 0, the points after it.
struct Outcome {
    int status = 0;
    bool decoded = false;
    std::vector<int64_t> values;  // x, y, z, m of each point (z and m where the shape has them)
};

Outcome S_check(const Bytes& blob, bool full)
{
    Outcome out;
    comp_feature f{};
    SgShape& s = f.feature_shape;
    SgsShapeInit(nullptr, &s);
    SgCoordRef* cr = s.coordref;
    int sql_type = 0;
    const auto length = static_cast<int64_t>(blob.size());
    int st = db_blob_to_compressed_feature(blob.data(), length, &f, &sql_type);
    if (!st) {
        SgsShapeSetActive(&s);
        st = JXS_feature_uncompress(1, &f, nullptr);
    }
    if (!st) {
        out.decoded = true;
        st = full ? native_blob_detail::S_check_decoded_in_full(blob.data(), length, &f, blob[8])
                  : db_blob_check_decoded(blob.data(), length, &f, blob[8]);
        if (!st) {
            for (int32_t i = 0; i < s.numpts; ++i) {
                out.values.push_back(s.points[i].x);
                out.values.push_back(s.points[i].y);
                if (s.zvalues) out.values.push_back(s.zvalues[i]);
                if (s.mvalues) out.values.push_back(s.mvalues[i]);
            }
        }
    }
    out.status = st;
    SgsFree(s.parametric);
    s.parametric = nullptr;
    JXS_comp_feature_free(&f);
    SgCoordRefFree(cr);
    return out;
}

// The points of a ring of k vertices about (cx, cy): regular, or a star (every other vertex at
// half the radius), closed, counterclockwise unless clockwise is asked.
std::vector<Vertex> S_ring(int64_t cx, int64_t cy, double r, int k, bool star, bool clockwise)
{
    std::vector<Vertex> v;
    for (int i = 0; i <= k; ++i) {
        const double a = 2 * M_PI * (i % k) / k * (clockwise ? -1 : 1);
        const double rr = star && i % 2 ? r / 2 : r;
        v.push_back({cx + std::llround(rr * std::cos(a)), cy + std::llround(rr * std::sin(a))});
    }
    v.back() = v.front();
    return v;
}

// A seeded shape of one of the families the checks tell apart.
Shape S_shape(std::mt19937_64& rng)
{
    const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    // Near the origin now and then, so that a changed byte meets the range's lower end, and
    // now and then far from it, beyond what the scan's two-at-a-time sums take.
    const int64_t span = pick(4) == 0 ? 100000 : pick(6) == 0 ? int64_t{1} << 51 : int64_t{1} << 40;
    const int64_t cx = span + static_cast<int64_t>(rng() % static_cast<uint64_t>(span));
    const int64_t cy = span + static_cast<int64_t>(rng() % static_cast<uint64_t>(span));
    const bool wide = span > (int64_t{1} << 50);  // rings some 2^51 across
    const double r = 10.0 + static_cast<double>(rng() % static_cast<uint64_t>(wide ? span - span / 8 : span / 4));
    Shape s;
    s.z = pick(4) == 0;
    s.m = pick(5) == 0;
    const int family = pick(9);
    const int k = 3 + pick(pick(3) == 0 ? 200 : 12);
    if (family <= 3) {
        // One ring, or several parts; either way round; a star or not.
        const int parts = family == 3 ? 2 + pick(3) : 1;
        for (int p = 0; p < parts; ++p) {
            if (p) s.v.push_back(kSeparator);
            const auto ring = S_ring(cx + static_cast<int64_t>(3 * r * p), cy, r, k, pick(2) == 0, pick(8) == 0);
            s.v.insert(s.v.end(), ring.begin(), ring.end());
        }
        if (parts > 1) s.entity |= SG_ENTITY_MULTIPART;
    } else if (family == 4) {
        // A ring with a hole in the same part, or a ring that passes its first point again.
        s.v = S_ring(cx, cy, r, k, false, false);
        const auto inner = pick(2) ? S_ring(cx, cy, r / 3, k, false, true) : S_ring(cx, cy, r / 3, 4, false, false);
        if (pick(2)) {
            s.v.insert(s.v.end(), inner.begin(), inner.end());
        } else {
            std::vector<Vertex> lobe = S_ring(s.v[0].x + static_cast<int64_t>(r), s.v[0].y, r / 2, 5, false, pick(2));
            lobe[0] = lobe.back() = s.v[0];
            s.v.insert(s.v.end(), lobe.begin() + 1, lobe.end());
        }
    } else if (family == 5) {
        // A ring that encloses nothing: its points on a line, or going there and back.
        const auto step = std::max<int64_t>(1, static_cast<int64_t>(2 * r) / k);
        const int64_t rise = pick(2) ? step : 0;
        for (int i = 0; i < k; ++i) s.v.push_back({cx - static_cast<int64_t>(r) + i * step, cy - static_cast<int64_t>(r) + i * rise});
        s.v.push_back(s.v.front());
    } else if (family == 6) {
        // Lines, one part or several, some of one point repeated.
        const int parts = 1 + pick(3);
        for (int p = 0; p < parts; ++p) {
            if (p) s.v.push_back(kSeparator);
            const int n = 1 + pick(8);
            const bool still = pick(6) == 0;
            for (int i = 0; i < n; ++i)
                s.v.push_back({cx + (still ? 0 : pick(1000)), cy + (still ? 0 : pick(1000))});
        }
        s.entity = (pick(2) ? SG_ENTITY_LINE : SG_ENTITY_SIMPLE_LINE) | (parts > 1 ? SG_ENTITY_MULTIPART : 0);
    } else if (family == 7) {
        // Points.
        const int n = 1 + pick(12);
        for (int i = 0; i < n; ++i) s.v.push_back({cx + pick(1000), cy + pick(1000)});
        s.entity = n > 1 || pick(2) ? SG_ENTITY_POINT | SG_ENTITY_MULTIPART : SG_ENTITY_POINT;
    } else {
        // A figure of eight: its lobes either way round.
        const auto a = S_ring(cx, cy, r, 6, false, false);
        const auto b = S_ring(cx + static_cast<int64_t>(2 * r), cy, r * (pick(2) ? 1 : 0.5), 6, false, pick(2));
        s.v.assign(a.begin(), a.end() - 1);
        s.v.push_back({cx + static_cast<int64_t>(r), cy});
        s.v.insert(s.v.end(), b.begin() + 3, b.end());
        s.v.insert(s.v.end(), b.begin() + 1, b.begin() + 3);
        s.v.push_back(s.v.front());
    }
    // Separators where the entity allows none: parts of a single-part entity, a multipoint's.
    if (pick(12) == 0) {
        if (s.entity & SG_ENTITY_POINT) s.v.insert(s.v.begin() + 1, kSeparator);
        else s.entity &= ~SG_ENTITY_MULTIPART;
    }
    // Runs of points repeated in x and y (vertical steps where z differs), at the start of a
    // ring, at its close or within it.
    if ((s.entity & 0xFF) == SG_ENTITY_AREA && pick(3) == 0) {
        for (int runs = 1 + pick(3); runs > 0; --runs) {
            const size_t at = pick(4) == 0 ? 0 : pick(4) == 0 ? s.v.size() - 1 : rng() % s.v.size();
            if (s.v[at].x < 0) continue;
            s.v.insert(s.v.begin() + static_cast<std::ptrdiff_t>(at), static_cast<size_t>(1 + pick(2)), s.v[at]);
        }
    }
    for (Vertex& v : s.v) {
        if (v.x < 0) continue;
        if (s.z) v.z = pick(3) == 0 ? 0 : pick(100);
        if (s.m) v.m = pick(4) == 0 ? -1 : pick(100);
    }
    // Each ring closed in z unless asked otherwise.
    if (s.z && (s.entity & 0xFF) == SG_ENTITY_AREA && pick(4) != 0) {
        size_t first = 0;
        for (size_t i = 1; i <= s.v.size(); ++i) {
            if (i < s.v.size() && s.v[i].x >= 0) continue;
            if (s.v[i - 1].x == s.v[first].x && s.v[i - 1].y == s.v[first].y) s.v[i - 1].z = s.v[first].z;
            first = i + 1;
        }
    }
    return s;
}

// Where the byte string starts in a blob: it ends the blob, its length coded in its first bytes.
size_t S_byte_string(const Bytes& blob)
{
    for (size_t at = NATIVE_BLOB_HEADER; at + 8 <= blob.size(); ++at) {
        int32_t body = -1;
        if (JXS_decode_varLONG_n(blob.data() + at, blob.data() + at + 4, &body) &&
            static_cast<size_t>(body) + 8 == blob.size() - at)
            return at;
    }
    return blob.size();
}

size_t S_count()
{
    const char* v = std::getenv("QUILLET_CHECK_SCAN_SHAPES");
    return v ? static_cast<size_t>(std::strtoull(v, nullptr, 10)) : 3000;
}

void S_expect_same(const Bytes& blob, const std::string& what, int* passed)
{
    const Outcome full = S_check(blob, true), scan = S_check(blob, false);
    ASSERT_EQ(full.decoded, scan.decoded) << what;
    EXPECT_EQ(full.status, scan.status) << what;
    EXPECT_EQ(full.values, scan.values) << what;
    if (full.decoded && full.status == 0) ++*passed;
}

// Every seeded shape and its changed copies: the same answers and the same points.
TEST(NativeCheckScan, SameAnswersAndPointsAsTheFullChecks)
{
    std::mt19937_64 rng(20261217);
    int passed = 0, refused = 0, mutants_passed = 0;
    const size_t shapes = S_count();
    for (size_t i = 0; i < shapes; ++i) {
        const Shape shape = S_shape(rng);
        const Bytes blob = S_blob(shape);
        if (blob.empty()) continue;
        const int before = passed;
        S_expect_same(blob, "shape " + std::to_string(i), &passed);
        if (passed == before) ++refused;
        if (::testing::Test::HasFailure()) return;
        // The byte string's flags: rings of an area closed by the next repetition of their
        // first point (a ring passing its first point again is two rings then).
        if ((shape.entity & 0xFF) == SG_ENTITY_AREA) {
            const size_t at = S_byte_string(blob);
            if (at + 8 <= blob.size()) {
                Bytes flagged = blob;
                flagged[at + 5] |= 0x10;
                flagged[at + 7] = 0x02;
                S_expect_same(flagged, "shape " + std::to_string(i) + " flagged", &mutants_passed);
            }
        }
        // Copies with one to three bytes changed: coordinates, tables and headers alike.
        for (int k = 0; k < 6; ++k) {
            Bytes mutant = blob;
            for (int changes = 1 + static_cast<int>(rng() % 3); changes > 0; --changes) {
                const size_t at = rng() % mutant.size();
                mutant[at] = rng() % 2 ? static_cast<unsigned char>(rng()) : static_cast<unsigned char>(mutant[at] ^ (1u << (rng() % 8)));
            }
            S_expect_same(mutant, "shape " + std::to_string(i) + " mutant " + std::to_string(k), &mutants_passed);
            if (::testing::Test::HasFailure()) return;
        }
    }
    if (std::getenv("QUILLET_CHECK_SCAN_SHAPES")) printf("passed %d refused %d mutants passed %d\n", passed, refused, mutants_passed);
    // Both verdicts are met often, and changed copies that still read are met too.
    EXPECT_GT(passed, static_cast<int>(shapes / 4));
    EXPECT_GT(refused, static_cast<int>(shapes / 10));
    EXPECT_GT(mutants_passed, static_cast<int>(shapes / 10));
}

}  // namespace
