// The checked walk over a native blob's coordinates (db_geometry_blob_bounding_box), which the
// box readers, ST_SRID and the column checks answer from without decoding, against the full
// decoder and its check: seeded lines, multipoints, multipart lines and rectangles whose
// coordinate differences take codings of one to ten bytes (so that the walk's two-at-a-time
// reading meets every length, sign and position in its window), then the same blobs with bytes
// of their coordinates changed. Wherever the walk answers, the decoder must read the blob whole
// with the same box; wherever the decoder reads a plain blob whole, the walk must answer. The
// walk's word on an area of one strictly convex ring (which the column checks take as verified)
// against the verification's own convexity test and the verification itself. Through SQL, the
// full-scan predicate, which goes by a stored envelope only to choose between the walk and the
// full read, on rows whose stored envelope was changed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>
#include "shape/kernel/sg_verify_variant.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "sqlite/geometry_measures.h"
#include "sqlite/native_blob.h"
#include "sqlite/native_blob_maker.h"
#include "support/sqlite_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Points = std::vector<SgSimpleIntPoint>;

constexpr int64_t kMax = int64_t{1} << 53;

// The blob of the points (parts split by the separator point) as the writer makes it.
Bytes S_blob(const Points& pts, int entity)
{
    return qtest_native_blob(static_cast<int32_t>(pts.size()), entity, false, false, 0,
                             [&](SgShape& s) { std::copy(pts.begin(), pts.end(), s.points); });
}

// Whether the full decoder and its check read the blob whole, the box of its points and (when
// asked) the points as stored (before the check merges a repeated vertex).
bool S_decodes(const Bytes& blob, SgIntEnvelope* box, Points* points = nullptr)
{
    comp_feature f{};
    SgShape& s = f.feature_shape;
    SgsShapeInit(nullptr, &s);
    SgCoordRef* cr = s.coordref;
    int sql_type = 0;
    int st = db_blob_to_compressed_feature(blob.data(), static_cast<int64_t>(blob.size()), &f, &sql_type);
    if (!st) {
        SgsShapeSetActive(&s);
        st = JXS_feature_uncompress(1, &f, nullptr);
        if (!st && points) points->assign(s.points, s.points + s.numpts);
    }
    if (!st) st = db_blob_check_decoded(blob.data(), static_cast<int64_t>(blob.size()), &f, sql_type);
    if (!st) {
        *box = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (int32_t i = 0; i < s.numpts; ++i) {
            const SgSimpleIntPoint& q = s.points[i];
            if (q.x == -1 && q.y == 0) continue;
            *box = {std::min(box->minx, q.x), std::min(box->miny, q.y), std::max(box->maxx, q.x),
                    std::max(box->maxy, q.y)};
        }
    }
    SgsFree(s.parametric);
    s.parametric = nullptr;
    JXS_comp_feature_free(&f);
    SgCoordRefFree(cr);
    return st == 0;
}

// A step of a random magnitude: its coding takes one to eight bytes, and now and then more.
int64_t S_step(std::mt19937_64& rng)
{
    const int bits = static_cast<int>(rng() % 52);
    const int64_t m = static_cast<int64_t>(rng() & ((uint64_t{1} << bits) - 1));
    return (rng() & 1) ? m : -m;
}

// A coordinate in the system's range, near a random origin.
int64_t S_near(int64_t origin, int64_t step) { return std::clamp(origin + step, int64_t{0}, kMax); }

struct Shape {
    Points pts;
    int entity;
};

// Lines, multipoints and two-part lines of random steps, and counterclockwise rectangles.
Shape S_shape(std::mt19937_64& rng)
{
    const int kind = static_cast<int>(rng() % 4);
    const int64_t ox = static_cast<int64_t>(rng() % kMax), oy = static_cast<int64_t>(rng() % kMax);
    Shape out;
    if (kind == 3) {
        const int64_t w = std::max<int64_t>(1, std::llabs(S_step(rng))), h = std::max<int64_t>(1, std::llabs(S_step(rng)));
        const int64_t x0 = std::min(ox, kMax - w), y0 = std::min(oy, kMax - h);
        out.pts = {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}, {x0, y0}};
        out.entity = 8;
        return out;
    }
    const int n = 2 + static_cast<int>(rng() % 30);
    int64_t x = ox, y = oy;
    for (int i = 0; i < n; ++i) {
        if (kind == 2 && i == n / 2 && i >= 2 && n - i >= 2) out.pts.push_back({-1, 0});
        out.pts.push_back({x, y});
        x = S_near(x, S_step(rng));
        y = S_near(y, S_step(rng));
    }
    out.entity = kind == 0 ? 2 : kind == 1 ? 257 : 258;
    if (kind == 2 && out.pts.size() == static_cast<size_t>(n)) out.entity = 2;
    return out;
}

TEST(NativeWalk, AnswersExactlyForBlobsThatDecodeWholeWithTheirBox)
{
    std::mt19937_64 rng(9602);
    int walked = 0, mutants_walked = 0, mutants_refused = 0;
    for (int c = 0; c < 3000; ++c) {
        const Shape shape = S_shape(rng);
        const Bytes blob = S_blob(shape.pts, shape.entity);
        ASSERT_FALSE(blob.empty()) << c;
        SgIntEnvelope walk{}, full{};
        int srid = -1;
        const bool w = db_geometry_blob_bounding_box(blob.data(), static_cast<int64_t>(blob.size()), &srid, &walk) != 0;
        const bool d = S_decodes(blob, &full);
        // A plain blob the writer made: both read it, to the same box.
        ASSERT_TRUE(d) << "case " << c;
        ASSERT_TRUE(w) << "case " << c;
        EXPECT_EQ(walk.minx, full.minx) << c;
        EXPECT_EQ(walk.miny, full.miny) << c;
        EXPECT_EQ(walk.maxx, full.maxx) << c;
        EXPECT_EQ(walk.maxy, full.maxy) << c;
        ++walked;
        // Bytes of the coordinates changed: the walk answers only where the decoder reads whole.
        for (int k = 0; k < 8 && blob.size() > 19; ++k) {
            Bytes m = blob;
            const size_t at = 18 + rng() % (m.size() - 18);
            m[at] = static_cast<unsigned char>((rng() & 1) ? m[at] ^ (1u << (rng() % 8)) : rng());
            SgIntEnvelope mw{}, mf{};
            const bool mwalk = db_geometry_blob_bounding_box(m.data(), static_cast<int64_t>(m.size()), &srid, &mw) != 0;
            const bool mdec = S_decodes(m, &mf);
            if (mwalk) {
                ++mutants_walked;
                ASSERT_TRUE(mdec) << "case " << c << " byte " << at;
                EXPECT_TRUE(mw.minx == mf.minx && mw.miny == mf.miny && mw.maxx == mf.maxx && mw.maxy == mf.maxy)
                    << "case " << c << " byte " << at;
            } else if (!mdec) {
                ++mutants_refused;
            }
        }
    }
    EXPECT_EQ(walked, 3000);
    EXPECT_GT(mutants_walked, 1000);
    EXPECT_GT(mutants_refused, 1000);
}

// One ring of a random kind, closed: a regular polygon of random centre, radius and turn,
// rounded to the grid (now and then no longer strictly convex), either way round; the same with
// a vertex repeated, a point put on an edge or a vertex pulled inwards; random points; spans
// about the 2^26 at which the convexity shortcut stops.
Points S_ring(std::mt19937_64& rng)
{
    const int kind = static_cast<int>(rng() % 6);
    const int n = 3 + static_cast<int>(rng() % 40);
    const double radius = kind == 5 ? std::ldexp(1.0, 24) * (3.6 + (rng() % 1000) / 1000.0) / 2
                                    : std::ldexp(1.0, static_cast<int>(rng() % 30)) * (1 + (rng() % 100) / 100.0);
    const double cx = 1e3 + radius + static_cast<double>(rng() % (uint64_t{1} << 40));
    const double cy = 1e3 + radius + static_cast<double>(rng() % (uint64_t{1} << 40));
    const double turn = (rng() % 1000) * 0.00628;
    Points ring;
    for (int i = 0; i < n; ++i) {
        const double a = turn + 2 * M_PI * i / n;
        double r = radius;
        if (kind == 3 && i == n / 2) r *= 0.5;
        if (kind == 4) r *= 0.2 + (rng() % 1000) / 1000.0;
        ring.push_back({static_cast<int64_t>(std::llround(cx + r * std::cos(a))),
                        static_cast<int64_t>(std::llround(cy + r * std::sin(a)))});
        if (kind == 1 && i == n / 2) ring.push_back(ring.back());
    }
    if (kind == 2) {
        const SgSimpleIntPoint a = ring[0], b = ring[1];
        ring.insert(ring.begin() + 1, {a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2});
        if ((b.x - a.x) % 2 || (b.y - a.y) % 2) ring[1] = a;  // no grid point on the edge: a repeat
    }
    if (rng() % 4 == 0) std::reverse(ring.begin(), ring.end());
    ring.push_back(ring.front());
    return ring;
}

TEST(NativeWalk, TellsAStrictlyConvexRingAsTheVerificationDoes)
{
    std::mt19937_64 rng(9603);
    int convex = 0, other = 0, mutants_convex = 0;
    for (int c = 0; c < 3000; ++c) {
        const Points ring = S_ring(rng);
        const Bytes blob = S_blob(ring, 8);
        ASSERT_FALSE(blob.empty()) << c;
        for (int k = 0; k < 4; ++k) {
            Bytes m = blob;
            if (k > 0) {
                const size_t at = 18 + rng() % (m.size() - 18);
                m[at] = static_cast<unsigned char>((rng() & 1) ? m[at] ^ (1u << (rng() % 8)) : rng());
            }
            const auto length = static_cast<int64_t>(m.size());
            SgIntEnvelope box{}, walk{};
            Points pts;
            int srid = 0, walked_convex = -1;
            const bool walked = db_geometry_blob_walk(m.data(), length, &srid, &walk, &walked_convex) != 0;
            const bool whole = S_decodes(m, &box, &pts);
            // Convex as the verification tells it of the stored points, for a blob of one ring that
            // reads whole. (A ring with a repeated vertex is not: the full verification decides.)
            const bool expected = whole && walked && m[9] == 8 && pts.size() >= 4 &&
                                  sgv::ring_is_strictly_convex(pts.data(), static_cast<int32_t>(pts.size()) - 1);
            ASSERT_EQ(db_blob_convex_ring(m.data(), length), expected ? 1 : 0) << "case " << c << " mutant " << k;
            if (walked) EXPECT_EQ(walked_convex, expected ? 1 : 0) << "case " << c << " mutant " << k;
            if (expected) {
                EXPECT_EQ(S_native_geometry_verifies(m.data(), length, nullptr, false), 1) << "case " << c;
                ++(k ? mutants_convex : convex);
            } else if (k == 0) {
                ++other;
            }
        }
    }
    EXPECT_GT(convex, 300);
    EXPECT_GT(other, 1000);
    EXPECT_GT(mutants_convex, 50);
}

Bytes S_from_hex(const std::string& hex)
{
    Bytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return b;
}

std::string S_hex(const Bytes& b)
{
    static const char* const kDigits = "0123456789ABCDEF";
    std::string out = "x'";
    for (unsigned char c : b) out += kDigits[c >> 4], out += kDigits[c & 15];
    return out + "'";
}

// The blob with the envelope stored after its header (more than 10 points) replaced by that of
// another blob, the rest unchanged.
Bytes S_with_envelope_of(const Bytes& blob, const Bytes& other)
{
    auto entries = [](const Bytes& b) {
        const unsigned char* p = b.data() + NATIVE_BLOB_HEADER;
        for (int i = 0; i < 4 && p; ++i) {
            int64_t ignored = 0;
            p = JXS_decode_varINT64_n(p, b.data() + b.size(), &ignored);
        }
        return static_cast<size_t>(p - b.data());
    };
    Bytes out(blob.begin(), blob.begin() + NATIVE_BLOB_HEADER);
    out.insert(out.end(), other.begin() + NATIVE_BLOB_HEADER, other.begin() + static_cast<std::ptrdiff_t>(entries(other)));
    out.insert(out.end(), blob.begin() + static_cast<std::ptrdiff_t>(entries(blob)), blob.end());
    return out;
}

TEST(NativeWalk, FullScanPredicateAnswersAsTheDecoderWhateverTheStoredEnvelope)
{
    qtest::SqliteWithQuillet c;
    ASSERT_TRUE(c.loaded()) << c.load_error();
    ASSERT_EQ(c.query("SELECT CreateOGCTables()").rfind("ERROR", 0), std::string::npos);
    ASSERT_EQ(c.query("CREATE TABLE t(id INTEGER PRIMARY KEY, g BLOB)"), "");
    // 12-gons (13 points: a stored envelope) about (x, y).
    auto gon = [&](double x, double y) {
        std::string wkt = "POLYGON ((";
        for (int k = 0; k <= 12; ++k)
            wkt += (k ? ", " : "") + std::to_string(x + 0.5 * std::cos(M_PI * (k % 12) / 6)) + " " +
                   std::to_string(y + 0.5 * std::sin(M_PI * (k % 12) / 6));
        return S_from_hex(c.query("SELECT hex(ST_GeomFromText('" + wkt + "))', 4326))"));
    };
    const Bytes apart = gon(3, 3), meeting = gon(10.2, 10.2);
    ASSERT_GT(apart.size(), 30u);
    ASSERT_EQ(c.query("INSERT INTO t VALUES (1, " + S_hex(gon(1.5, 1.5)) + ")"), "");
    const std::string window = "ST_GeomFromText('POLYGON ((10 10, 11 10, 11 11, 10 11, 10 10))', 4326)";
    const std::string scan = "SELECT group_concat(ST_Intersects(g, " + window + ")) FROM t WHERE id IN (1, 2)";
    const struct {
        const char* name;
        Bytes value;
        const char* answer;  // of the scan, or the error every reader gives
    } cases[] = {
        {"apart", apart, "0,0"},
        {"meeting", meeting, "0,1"},
        // The stored envelope meets the window, the points do not: the full read refuses it.
        {"apart, envelope meeting", S_with_envelope_of(apart, meeting), "-27"},
        // The points meet the window, the stored envelope does not: the walk leaves it to the full read.
        {"meeting, envelope apart", S_with_envelope_of(meeting, apart), "-27"},
    };
    for (const auto& k : cases) {
        ASSERT_EQ(c.query("INSERT OR REPLACE INTO t VALUES (2, " + S_hex(k.value) + ")"), "") << k.name;
        const std::string answer = c.query(scan);
        if (k.answer[0] != '-') {
            EXPECT_EQ(answer, k.answer) << k.name;
            continue;
        }
        const std::string kiv = std::string("failed with KIV error ") + k.answer + ":";
        EXPECT_NE(answer.find("ERROR: ST_Intersects " + kiv), std::string::npos) << k.name << ": " << answer;
        const std::string text = c.query("SELECT ST_AsText(g) FROM t WHERE id = 2");
        EXPECT_NE(text.find("ERROR: ST_AsText " + kiv), std::string::npos) << k.name << ": " << text;
    }
}

}  // namespace
