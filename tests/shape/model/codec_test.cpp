// Compressed feature codec: the varint codings and the exact byte string of known shapes,
// round trips of separators, z, measures, parametric records, annotation and CAD blocks, and
// byte strings that lie about their counts or lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <vector>

#include "shape/model/comp_feature.h"
#include "shape/model/comp_feature_internal.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A compressed feature with an initialised shape, freed with everything it owns.
struct Feature {
    comp_feature f{};
    Feature() { SgsShapeInit(nullptr, &f.feature_shape); }
    ~Feature()
    {
        JXS_comp_feature_free(&f);
        SgCoordRefFree(f.feature_shape.coordref);
        SgsFree(f.feature_shape.parametric);
    }
    SgShape& shape() { return f.feature_shape; }

    void set_points(int16_t entity, const std::vector<SgSimpleIntPoint>& pts, const int64_t* z,
                    const int64_t* m)
    {
        SgShape& s = shape();
        SgsShapeAllocate(&s, static_cast<int32_t>(pts.size()), z != nullptr, m != nullptr);
        for (size_t i = 0; i < pts.size(); ++i) {
            s.points[i] = pts[i];
            if (z) s.zvalues[i] = z[i];
            if (m) s.mvalues[i] = m[i];
        }
        s.numpts = static_cast<int32_t>(pts.size());
        s.entity = entity;
    }

    Bytes encode(int32_t options)
    {
        EXPECT_EQ(0, JXS_comp_feature_alloc(&f, shape().numpts, options, 0));
        EXPECT_EQ(0, JXS_feature_compress(&f, options));
        return Bytes(f.buffer, f.buffer + JXS_get_compressed_buffer_size(&f));
    }

    // Places bytes as a container would: an exact-size buffer, count and entity from outside.
    void place(const Bytes& bytes, int32_t numpts, int16_t entity)
    {
        std::free(f.buffer);
        f.buffer = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
        std::memcpy(f.buffer, bytes.data(), bytes.size());
        f.buffer_capacity = static_cast<int32_t>(bytes.size());
        shape().numpts = numpts;
        shape().entity = entity;
    }
};

Bytes varint64(int64_t v)
{
    unsigned char buf[16];
    return Bytes(buf, JXS_encode_varINT64(v, buf));
}

// The sizes the array sizers answer are the bytes the encoders write, at both ends of every
// magnitude length and for arrays of mixed lengths.
TEST(Varint, SizesAreTheBytesWritten)
{
    std::vector<int64_t> values = {0, INT64_MIN, INT64_MAX};
    for (int bits = 1; bits < 64; ++bits) {
        const int64_t top = static_cast<int64_t>((uint64_t{1} << bits) - 1);
        values.insert(values.end(), {top, -top});
        if (bits < 63) values.insert(values.end(), {top + 1, -top - 1});
    }
    int64_t total = 0;
    for (int64_t v : values) {
        SCOPED_TRACE(v);
        const auto bytes = static_cast<int64_t>(varint64(v).size());
        EXPECT_EQ(bytes, JXS_size_varINT64_array(&v, 1));
        total += bytes;
        if (v >= INT32_MIN && v <= INT32_MAX) {
            const auto v32 = static_cast<int32_t>(v);
            unsigned char buf[8];
            EXPECT_EQ(JXS_encode_varLONG(v32, buf) - buf, JXS_size_varLONG_array(&v32, 1));
        }
    }
    EXPECT_EQ(total, JXS_size_varINT64_array(values.data(), static_cast<int32_t>(values.size())));
}

TEST(Varint, CodingsOfBothWidths)
{
    const struct {
        int64_t v;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {-1, {0x41}},
        {63, {0x3F}},
        {64, {0x80, 0x01}},
        {-64, {0xC0, 0x01}},
        {100, {0xA4, 0x01}},
        {-100, {0xE4, 0x01}},
        {8192, {0x80, 0x80, 0x01}},
        {2147483647, {0xBF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {-2147483647, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {9007199254740992, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x20}},
        {INT64_MAX, {0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(c.bytes, varint64(c.v));
        EXPECT_EQ(static_cast<int64_t>(c.bytes.size()), JXS_size_varINT64_array(&c.v, 1));
        int64_t back = 0;
        EXPECT_EQ(c.bytes.data() + c.bytes.size(),
                  JXS_decode_varINT64_n(c.bytes.data(), c.bytes.data() + c.bytes.size(), &back));
        EXPECT_EQ(c.v, back);
        if (c.v >= INT32_MIN + 1 && c.v <= INT32_MAX) {
            unsigned char buf[8];
            const auto v32 = static_cast<int32_t>(c.v);
            EXPECT_EQ(c.bytes, Bytes(buf, JXS_encode_varLONG(v32, buf)));
            int32_t back32 = 0;
            EXPECT_EQ(c.bytes.data() + c.bytes.size(), JXS_decode_varLONG(c.bytes.data(), &back32));
            EXPECT_EQ(v32, back32);
        }
    }
}

TEST(Varint, BoundedDecodersRefuseCutAndOverlongCodings)
{
    int32_t v32 = 0;
    int64_t v64 = 0;
    const Bytes cut = {0x80, 0x80};
    EXPECT_EQ(nullptr, JXS_decode_varINT64_n(cut.data(), cut.data() + cut.size(), &v64));
    EXPECT_EQ(nullptr, JXS_decode_varLONG_n(cut.data(), cut.data(), &v32));
    const Bytes too_wide_for_32 = {0x80, 0x80, 0x80, 0x80, 0x10};  // 2^31
    EXPECT_EQ(nullptr, JXS_decode_varLONG_n(too_wide_for_32.data(),
                                            too_wide_for_32.data() + too_wide_for_32.size(), &v32));
    const Bytes six = {0x80, 0x80, 0x80, 0x80, 0x80, 0x00};
    EXPECT_EQ(nullptr, JXS_decode_varLONG_n(six.data(), six.data() + six.size(), &v32));
    const Bytes eleven(11, 0x80);
    EXPECT_EQ(nullptr, JXS_decode_varINT64_n(eleven.data(), eleven.data() + 11, &v64));
}

// Codings inside a longer byte string (as coordinates sit in a body) decode as they do at its
// end: every length from one byte to ten, at the length boundaries, whatever follows them.
TEST(Varint, CodingsFollowedByMoreBytesDecodeAlike)
{
    std::vector<int64_t> values = {0, 1, -1, 63, -63, 64, -64, INT64_MAX, INT64_MIN + 1, INT64_MIN};
    for (int bits = 6; bits <= 62; ++bits) {
        const int64_t edge = int64_t{1} << bits;
        for (int64_t v : {edge - 1, edge, edge + 1}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (const unsigned char fill : {0x00, 0x80, 0xFF}) {
        for (size_t tail : {0, 1, 7, 8, 16}) {
            for (const int64_t v : values) {
                SCOPED_TRACE(::testing::Message() << v << " tail " << tail << " fill " << int(fill));
                Bytes bytes = varint64(v);
                const size_t coded = bytes.size();
                bytes.insert(bytes.end(), tail, fill);
                int64_t back = 0;
                EXPECT_EQ(bytes.data() + coded, JXS_decode_varINT64_n(bytes.data(), bytes.data() + bytes.size(), &back));
                EXPECT_EQ(v, back);
            }
        }
    }
    // Refused however many bytes follow: too long a coding, and 2^63 without its sign.
    int64_t v64 = 0;
    Bytes eleven(11, 0x80);
    eleven.insert(eleven.end(), 8, 0x00);
    EXPECT_EQ(nullptr, JXS_decode_varINT64_n(eleven.data(), eleven.data() + eleven.size(), &v64));
    Bytes two63 = varint64(INT64_MIN);
    two63[0] &= ~0x40;
    two63.insert(two63.end(), 8, 0x00);
    EXPECT_EQ(nullptr, JXS_decode_varINT64_n(two63.data(), two63.data() + two63.size(), &v64));
}

// The body of a line with z and measures: the codings of the first point and the
// differences, x and y by turns, then the z and measure differences, each exactly as the varint
// encoder writes it alone.
void expect_body_is_varints(const std::vector<SgSimpleIntPoint>& pts, const std::vector<int64_t>& z,
                            const std::vector<int64_t>& m)
{
    Feature a;
    a.set_points(SG_ENTITY_LINE, pts, z.data(), m.data());
    const Bytes bytes = a.encode(JXS_FEATURE_Z | JXS_FEATURE_M);
    Bytes want;
    auto add = [&](int64_t v) {
        const Bytes b = varint64(v);
        want.insert(want.end(), b.begin(), b.end());
    };
    for (size_t i = 0; i < pts.size(); ++i) {
        add(i ? pts[i].x - pts[i - 1].x : pts[i].x);
        add(i ? pts[i].y - pts[i - 1].y : pts[i].y);
    }
    for (const auto* values : {&z, &m})
        for (size_t i = 0; i < values->size(); ++i) add(i ? (*values)[i] - (*values)[i - 1] : (*values)[i]);
    ASSERT_GE(bytes.size(), size_t{8});
    EXPECT_EQ(want, Bytes(bytes.begin() + 8, bytes.end()));
}

// A body holds the codings of the first point and the differences, x and y by turns, then the
// z and measure differences, each exactly as the varint encoder writes it alone: differences of
// every coded length (one to ten bytes) and sign, back to back.
TEST(CompFeature, BodyIsTheVarintsOfTheDifferences)
{
    std::vector<int64_t> steps = {0, 1, -1, 63, -64};
    for (int bits = 6; bits <= 61; bits += 5) steps.insert(steps.end(), {int64_t{1} << bits, -(int64_t{1} << bits) + 1});
    steps.insert(steps.end(), {int64_t{1} << 62, -(int64_t{1} << 62)});
    std::vector<SgSimpleIntPoint> pts;
    std::vector<int64_t> z, m;
    int64_t x = 5, y = 7, zv = 11, mv = 13;
    for (size_t i = 0; i < steps.size(); ++i) {
        x += steps[i];
        y -= steps[i];
        zv += steps[steps.size() - 1 - i];
        mv -= steps[steps.size() - 1 - i];
        pts.push_back({x, y});
        z.push_back(zv);
        m.push_back(mv);
    }
    expect_body_is_varints(pts, z, m);
}

// Differences at every coded length's boundary (2^k - 1, 2^k, 2^k + 1 of both signs, up to
// the ten-byte codings) come out of the body writer as the varint encoder writes each alone,
// whatever the lengths of their neighbours; z and measures too.
TEST(CompFeature, BodyCodingsAtEveryLengthBoundary)
{
    std::vector<int64_t> steps = {0, 1, -1, INT64_MAX / 4, INT64_MIN / 4};
    for (int bits = 1; bits <= 61; ++bits) {
        const int64_t edge = int64_t{1} << bits;
        for (int64_t v : {edge - 1, edge, edge + 1}) steps.insert(steps.end(), {v, -v, 3});
    }
    std::vector<SgSimpleIntPoint> pts;
    std::vector<int64_t> z, m;
    int64_t x = 0, y = INT64_MAX / 2, zv = 0, mv = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        x += steps[i];
        y -= steps[steps.size() - 1 - i];
        zv -= steps[i];
        mv += steps[i];
        pts.push_back({x, y});
        z.push_back(zv);
        m.push_back(mv);
    }
    expect_body_is_varints(pts, z, m);
}

// A point's x and y differences are coded together: every pairing of an x difference with a y
// difference (each 0, ±1, ±(2^k - 1), ±2^k, ±(2^k + 1) for every k, the int64 extremes, or
// random of random length), separators among them, with and without z and measures, comes out
// as the varint encoder writes each value alone, and the arrays keep the differences. Positions
// are summed modulo 2^64.
TEST(CompFeature, PointDifferencesCodedTogetherAsEachAlone)
{
    std::vector<int64_t> edges = {0, 1, -1, INT64_MAX, INT64_MIN, INT64_MIN + 1};
    for (int k = 1; k <= 62; ++k) {
        const int64_t e = int64_t{1} << k;
        edges.insert(edges.end(), {e - 1, e, e + 1, 1 - e, -e, -e - 1});
    }
    uint64_t seed = 0x9E3779B97F4A7C15u;
    auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed;
    };
    std::vector<std::pair<int64_t, int64_t>> steps;
    for (int64_t a : edges)
        for (int64_t b : edges) steps.push_back({a, b});
    for (int i = 0; i < 4000; ++i) {
        const auto x = static_cast<int64_t>(next() >> (next() % 64)), y = static_cast<int64_t>(next() >> (next() % 64));
        steps.push_back({i % 2 ? -x : x, i % 3 ? y : -y});
    }
    auto wrap = [](int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); };
    struct Case {
        const char* name;
        size_t count;
        bool z, m;
    };
    const Case cases[] = {{"empty", 0, false, false},       {"one point", 1, false, false},
                          {"all pairs", steps.size(), false, false}, {"with z", 700, true, false},
                          {"with measures", 700, false, true}, {"with both", 700, true, true}};
    for (const Case& c : cases) {
        std::vector<SgSimpleIntPoint> pts;
        std::vector<int64_t> z, m;
        int64_t x = 0, y = 0;
        for (size_t i = 0; i < c.count; ++i) {
            // Every 97th point a part separator, as multipart shapes carry.
            if (i % 97 == 50) {
                x = -1, y = 0;
            } else {
                x = wrap(x, steps[i].first), y = wrap(y, steps[i].second);
            }
            pts.push_back({x, y});
            z.push_back(wrap(static_cast<int64_t>(i), steps[steps.size() - 1 - i].first));
            m.push_back(steps[i].second);
        }
        Feature a;
        a.set_points(SG_ENTITY_LINE | SG_ENTITY_MULTIPART, pts, c.z ? z.data() : nullptr, c.m ? m.data() : nullptr);
        const int32_t options = (c.z ? JXS_FEATURE_Z : 0) | (c.m ? JXS_FEATURE_M : 0);
        const Bytes bytes = a.encode(options);
        Bytes want;
        auto add = [&want](int64_t v) {
            const Bytes b = varint64(v);
            want.insert(want.end(), b.begin(), b.end());
        };
        auto diff = [](int64_t v, int64_t before) { return static_cast<int64_t>(static_cast<uint64_t>(v) - static_cast<uint64_t>(before)); };
        for (size_t i = 0; i < pts.size(); ++i) {
            const SgSimpleIntPoint d{diff(pts[i].x, i ? pts[i - 1].x : 0), diff(pts[i].y, i ? pts[i - 1].y : 0)};
            add(d.x);
            add(d.y);
            EXPECT_EQ(d.x, a.shape().points[i].x) << c.name << " " << i;
            EXPECT_EQ(d.y, a.shape().points[i].y) << c.name << " " << i;
        }
        for (const auto* values : {c.z ? &z : nullptr, c.m ? &m : nullptr}) {
            if (!values) continue;
            for (size_t i = 0; i < values->size(); ++i) add(diff((*values)[i], i ? (*values)[i - 1] : 0));
        }
        ASSERT_GE(bytes.size(), size_t{8}) << c.name;
        EXPECT_EQ(want, Bytes(bytes.begin() + 8, bytes.end())) << c.name;
    }
}

// The decoder reads points, z and measures a window at a time while enough bytes are left and
// one coding at a time near the body's end or past a coding longer than its window. Whatever the mix, its
// points are those of reading each coding alone and summing the differences, and a shape with
// any point off the system range (other than the separator -1, 0) is refused.
TEST(CompFeature, DecodedPointsAreTheSummedDifferences)
{
    constexpr int64_t kMax = int64_t{1} << 53;
    // Differences of every coded length, the longest ones only where the sum stays in range.
    const std::vector<int64_t> steps = {0, 1, -1, 63, -64, 8191, -8192, int64_t{1} << 20, -(int64_t{1} << 27),
                                        int64_t{1} << 34, -(int64_t{1} << 41), int64_t{1} << 48};
    auto walk = [&](size_t n, size_t phase) {
        std::vector<SgSimpleIntPoint> pts;
        int64_t x = kMax / 2, y = kMax / 3;
        for (size_t i = 0; i < n; ++i) {
            x += steps[(i + phase) % steps.size()];
            y -= steps[(i * 7 + phase) % steps.size()];
            pts.push_back({x, y});
        }
        return pts;
    };
    struct Case {
        const char* what;
        std::vector<SgSimpleIntPoint> pts;
        bool z, m;
        bool valid;
    };
    std::vector<Case> cases = {
        {"one point", {{5, 7}}, false, false, true},
        {"separator and edges of the range", {{0, 0}, {kMax, kMax}, {-1, 0}, {kMax, 0}, {0, kMax}}, false, false, true},
        {"codings past the window: first point far from the origin", {{kMax, kMax}, {0, 0}, {kMax, 1}}, true, true, true},
        {"negative x", {{10, 10}, {-2, 10}, {10, 10}}, false, false, false},
        {"separator-like x with y", {{10, 10}, {-1, 1}}, false, false, false},
        {"beyond the range", {{10, 10}, {kMax + 1, 10}}, false, false, false},
        // Differences whose top bits only the longest window coding carries (bits 53 and 54), with
        // points after them, so that they are read from windows.
        {"x beyond the range in eight bytes",
         {{10, 10}, {(kMax << 1) + 10, 10}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}},
         false, false, false},
        {"y beyond the range in eight bytes",
         {{10, 10}, {10, (kMax << 2) - 1}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}},
         false, false, false},
        {"y beyond the range late in a long line", walk(40, 0), false, false, true},
    };
    cases.back().pts.push_back({5, kMax + 1});
    cases.back().valid = false;
    for (size_t n : {2, 3, 7, 16, 33}) {
        for (size_t phase = 0; phase < steps.size(); phase += 5) {
            cases.push_back({"walk", walk(n, phase), false, false, true});
            cases.push_back({"walk with z and m", walk(n, phase), true, true, true});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << " of " << c.pts.size() << (c.z ? " with z and m" : ""));
        const int32_t n = static_cast<int32_t>(c.pts.size());
        // z and measures take differences of every coded length as well.
        std::vector<int64_t> zm(c.pts.size());
        for (int32_t i = 0; i < n; ++i) zm[i] = (i ? zm[i - 1] : -40) + steps[(3 * i) % steps.size()];
        Feature a;
        a.set_points(SG_ENTITY_LINE, c.pts, c.z ? zm.data() : nullptr, c.m ? zm.data() : nullptr);
        const Bytes bytes = a.encode(c.z ? JXS_FEATURE_Z | JXS_FEATURE_M : 0);
        // The step-by-step reading.
        std::vector<SgSimpleIntPoint> want(c.pts.size());
        const unsigned char* p = bytes.data() + 8;
        const unsigned char* end = bytes.data() + bytes.size();
        int64_t x = 0, y = 0;
        for (int32_t i = 0; i < n; ++i) {
            int64_t dx = 0, dy = 0;
            p = JXS_decode_varINT64_n(p, end, &dx);
            ASSERT_NE(nullptr, p);
            p = JXS_decode_varINT64_n(p, end, &dy);
            ASSERT_NE(nullptr, p);
            x = static_cast<int64_t>(static_cast<uint64_t>(x) + static_cast<uint64_t>(dx));
            y = static_cast<int64_t>(static_cast<uint64_t>(y) + static_cast<uint64_t>(dy));
            want[i] = {x, y};
        }
        Feature b;
        b.place(bytes, n, SG_ENTITY_LINE);
        if (!c.valid) {
            EXPECT_EQ(JXS_ERR_INVALID_SHAPE, JXS_feature_uncompress(0, &b.f, nullptr));
            EXPECT_EQ(0, b.shape().numpts);
            continue;
        }
        ASSERT_EQ(0, JXS_feature_uncompress(0, &b.f, nullptr));
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(want[i].x, b.shape().points[i].x) << i;
            EXPECT_EQ(want[i].y, b.shape().points[i].y) << i;
            EXPECT_EQ(c.pts[i].x, b.shape().points[i].x) << i;
            if (c.z) {
                EXPECT_EQ(zm[i], b.shape().zvalues[i]) << i;
                EXPECT_EQ(zm[i], b.shape().mvalues[i]) << i;
            }
        }
    }
}

// The decoder that notes what it saw of the points gives the same record and answer as the
// plain one, and its notes are those of the decoded points walked one by one: extremes, a
// point equal to the one before, a value below 0. The cases reach each way the notes are
// taken: windows only, values at and past 2^52 (where the register's extremes do not stand),
// separators, codings longer than a window, a tail read alone, z and measures, refused bodies.
TEST(CompFeature, NotedDecodingEqualsThePlainOneAndItsPoints)
{
    constexpr int64_t k52 = int64_t{1} << 52, kMax = int64_t{1} << 53;
    auto line = [](size_t n, int64_t x, int64_t y, int64_t step) {
        std::vector<SgSimpleIntPoint> pts;
        for (size_t i = 0; i < n; ++i) pts.push_back({x + static_cast<int64_t>(i % 7) * step, y + static_cast<int64_t>(i) * step});
        return pts;
    };
    struct Case {
        const char* what;
        std::vector<SgSimpleIntPoint> pts;
        int16_t entity;
        bool zm;
        bool valid;
    };
    std::vector<Case> cases = {
        {"ring", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, SG_ENTITY_AREA, false, true},
        {"one point", {{5, 7}}, SG_ENTITY_POINT, false, true},
        {"first point at the origin, none repeated", {{0, 0}, {5, 5}, {0, 0}, {5, 0}}, SG_ENTITY_LINE, false, true},
        {"origin repeated", {{0, 0}, {0, 0}, {3, 3}}, SG_ENTITY_LINE, false, true},
        {"long line", line(40, 1000, 2000, 37), SG_ENTITY_LINE, false, true},
        {"long line with z and m", line(40, 1000, 2000, 37), SG_ENTITY_LINE, true, true},
        {"ring with a hole",
         {{0, 0}, {90, 0}, {90, 90}, {0, 90}, {0, 0}, {-1, 0}, {20, 20}, {20, 40}, {40, 40}, {40, 20}, {20, 20},
          {30, 30}, {31, 30}, {30, 31}},
         SG_ENTITY_AREA, false, true},
        {"two lines", {{5, 5}, {6, 6}, {7, 7}, {8, 8}, {-1, 0}, {9, 9}, {3, 1}, {2, 2}, {4, 4}, {5, 6}, {6, 7}},
         SG_ENTITY_LINE | SG_ENTITY_MULTIPART, false, true},
        {"just below 2^52", line(20, k52 - 200, k52 - 1 - 19 * 9, 9), SG_ENTITY_LINE, false, true},
        {"at 2^52", line(20, k52 - 200, k52 - 19 * 9, 9), SG_ENTITY_LINE, false, true},
        {"at the range's top", {{kMax, kMax}, {0, 0}, {kMax, 1}, {1, kMax}, {2, 2}, {3, 3}, {4, 4}}, SG_ENTITY_LINE,
         false, true},
        {"beyond the range", {{10, 10}, {kMax + 1, 10}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}, SG_ENTITY_LINE, false,
         false},
        {"negative y", {{10, 10}, {11, -3}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}, SG_ENTITY_LINE, false, false},
    };
    std::vector<SgSimpleIntPoint> late = line(30, 500, 500, 3);
    late[25] = late[24];  // a repeat among the last points, read alone
    cases.push_back({"repeat in the tail", late, SG_ENTITY_LINE, false, true});
    late = line(30, 500, 500, 3);
    late[8] = late[7];
    cases.push_back({"repeat in the windows", late, SG_ENTITY_LINE, true, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t n = static_cast<int32_t>(c.pts.size());
        std::vector<int64_t> zm(c.pts.size());
        for (int32_t i = 0; i < n; ++i) zm[i] = 7 * i - 3;
        Feature a;
        a.set_points(c.entity, c.pts, c.zm ? zm.data() : nullptr, c.zm ? zm.data() : nullptr);
        const Bytes bytes = a.encode(c.zm ? JXS_FEATURE_Z | JXS_FEATURE_M : 0);
        Feature plain, noted;
        plain.place(bytes, n, c.entity);
        noted.place(bytes, n, c.entity);
        const int want = JXS_feature_uncompress2(0, &plain.f, nullptr);
        jxs::PointFacts facts;
        facts.known = true;
        ASSERT_EQ(want, jxs::uncompress_noting(&noted.f, facts));
        EXPECT_EQ(want == 0, c.valid);
        const SgShape& ps = plain.shape();
        const SgShape& ns = noted.shape();
        ASSERT_EQ(ps.numpts, ns.numpts);
        EXPECT_EQ(ps.flags, ns.flags);
        EXPECT_EQ(std::memcmp(ps.points, ns.points, sizeof(SgSimpleIntPoint) * ps.numpts), 0);
        if (c.zm) {
            EXPECT_EQ(std::memcmp(ps.zvalues, ns.zvalues, sizeof(int64_t) * ps.numpts), 0);
            EXPECT_EQ(std::memcmp(ps.mvalues, ns.mvalues, sizeof(int64_t) * ps.numpts), 0);
        }
        EXPECT_EQ(facts.known, c.valid);
        if (!c.valid) continue;
        SgIntEnvelope e{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        bool repeated = false, below = false;
        for (int32_t i = 0; i < n; ++i) {
            const SgSimpleIntPoint q = ns.points[i];
            e = {std::min(e.minx, q.x), std::min(e.miny, q.y), std::max(e.maxx, q.x), std::max(e.maxy, q.y)};
            repeated |= i > 0 && q.x == ns.points[i - 1].x && q.y == ns.points[i - 1].y;
            below |= q.x < 0 || q.y < 0;
        }
        EXPECT_EQ(std::vector<int64_t>({facts.extent.minx, facts.extent.miny, facts.extent.maxx, facts.extent.maxy}),
                  std::vector<int64_t>({e.minx, e.miny, e.maxx, e.maxy}));
        EXPECT_EQ(facts.repeated, repeated);
        EXPECT_EQ(facts.below_origin, below);
    }

    // Nothing noted where no points were decoded: a parametric record, a body cut short.
    Feature circle;
    ASSERT_EQ(0, SgShapeGenerateCircle(20, &circle.shape(), 100, 200, 10));
    const int32_t circle_points = circle.shape().numpts;
    Feature parametric;
    parametric.place(circle.encode(0), circle_points, SG_ENTITY_AREA);
    jxs::PointFacts facts;
    EXPECT_EQ(0, jxs::uncompress_noting(&parametric.f, facts));
    EXPECT_FALSE(facts.known);
    Feature cut;
    cut.place({0x04, 0, 0, 0, 0, 0, 0, 0, 0xA8, 0x0F, 0x90, 0x1F}, 2, SG_ENTITY_LINE);
    facts.known = true;
    EXPECT_EQ(JXS_ERR_INVALID_SHAPE, jxs::uncompress_noting(&cut.f, facts));
    EXPECT_FALSE(facts.known);
}

// A coding longer than the window (an overlong one: 1 in nine bytes) in the middle of a body,
// as a point's x or its y, is read alone, and the points after it read on as before.
TEST(CompFeature, OverlongCodingInsideABodyDecodesAsItsValue)
{
    // With a ninth byte of 1 the same coding is 1 + 2^55, beyond the system range: refused.
    // Steps of (1, 1) before it move it through the body, at the start and across the
    // boundaries of the 64-byte blocks the decoder looks at; steps after it keep the body
    // long enough for those blocks.
    for (int lead : {0, 20, 27, 28, 29, 31, 40}) {
        for (int mode = 0; mode < 4; ++mode) {
            const bool in_y = mode & 1, beyond = mode & 2;
            const Bytes overlong = {0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, static_cast<unsigned char>(beyond)};
            SCOPED_TRACE(::testing::Message() << (in_y ? "y" : "x") << " after " << lead << (beyond ? ", beyond" : ""));
            Bytes body = {0x05, 0x07};
            for (int i = 0; i < lead; ++i) body.insert(body.end(), {0x01, 0x01});
            if (in_y) body.push_back(0x00);
            body.insert(body.end(), overlong.begin(), overlong.end());
            if (!in_y) body.push_back(0x00);
            for (int i = 0; i < 40; ++i) body.insert(body.end(), {0x01, 0x01});
            Bytes bytes = varint64(static_cast<int64_t>(body.size()));  // the length field: four bytes
            bytes.resize(4);
            bytes.insert(bytes.end(), {1, 0, 0, 0});
            bytes.insert(bytes.end(), body.begin(), body.end());
            const int n = lead + 42;
            Feature b;
            b.place(bytes, n, SG_ENTITY_LINE);
            if (beyond) {
                EXPECT_EQ(JXS_ERR_INVALID_SHAPE, JXS_feature_uncompress(0, &b.f, nullptr));
                continue;
            }
            ASSERT_EQ(0, JXS_feature_uncompress(0, &b.f, nullptr));
            int64_t x = 5, y = 7;
            for (int i = 0; i < n; ++i) {
                // The overlong coding is a step of 1 in x or in y alone; every other a step of 1, 1.
                if (i > 0) {
                    x += !(i == lead + 1 && in_y);
                    y += !(i == lead + 1 && !in_y);
                }
                EXPECT_EQ(x, b.shape().points[i].x) << i;
                EXPECT_EQ(y, b.shape().points[i].y) << i;
            }
        }
    }
}

TEST(CompFeature, PointInFreshRecordIsTwelveBytes)
{
    Feature a;
    a.set_points(SG_ENTITY_POINT, {{1000, 2000}}, nullptr, nullptr);
    const Bytes want = {0x04, 0, 0, 0, 0, 0, 0, 0, 0xA8, 0x0F, 0x90, 0x1F};
    EXPECT_EQ(want, a.encode(0));

    Feature b;
    b.place(want, 1, SG_ENTITY_POINT);
    ASSERT_EQ(0, JXS_feature_uncompress(1, &b.f, nullptr));
    EXPECT_EQ(1000, b.shape().points[0].x);
    EXPECT_EQ(2000, b.shape().points[0].y);
}

TEST(CompFeature, SeparatorsZAndMeasuresRoundTrip)
{
    const std::vector<SgSimpleIntPoint> pts = {{10, 20}, {3000, 40}, {-1, 0}, {50, 600000}, {7, 8}};
    const int64_t z[] = {5, 900, 0, -70, 1};
    const int64_t m[] = {-1, 2, -1, 400, 3};
    Feature a;
    a.set_points(SG_ENTITY_LINE | SG_ENTITY_MULTIPART, pts, z, m);
    const Bytes bytes = a.encode(JXS_FEATURE_Z | JXS_FEATURE_M);
    EXPECT_EQ(JXS_CONTENT_Z | JXS_CONTENT_M, bytes[5]);
    // The separator is the difference to the last point of the first part.
    const Bytes sep = varint64(-1 - 3000);
    EXPECT_TRUE(std::search(bytes.begin(), bytes.end(), sep.begin(), sep.end()) != bytes.end());

    Feature b;
    b.place(bytes, 5, SG_ENTITY_LINE | SG_ENTITY_MULTIPART);
    ASSERT_EQ(0, JXS_feature_uncompress(1, &b.f, nullptr));
    EXPECT_EQ(JXS_FEATURE_Z | JXS_FEATURE_M | 3, JXS_comp_feature_get_eflags(&b.f));
    EXPECT_TRUE(JXS_comp_feature_has_3D(&b.f));
    EXPECT_TRUE(JXS_comp_feature_has_measure(&b.f));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pts[i].x, b.shape().points[i].x) << i;
        EXPECT_EQ(pts[i].y, b.shape().points[i].y) << i;
        EXPECT_EQ(z[i], b.shape().zvalues[i]) << i;
        EXPECT_EQ(m[i], b.shape().mvalues[i]) << i;
    }
}

TEST(CompFeature, ArraysNotCodedAreResetOnDecode)
{
    const int64_t m[] = {4, 5};
    Feature a;
    a.set_points(SG_ENTITY_LINE, {{1, 1}, {2, 2}}, nullptr, m);
    const Bytes bytes = a.encode(0);  // measures present, option not set
    EXPECT_EQ(0, bytes[5]);
    EXPECT_EQ(12, static_cast<int>(bytes.size()));

    Feature b;
    const int64_t z[] = {7, 7};
    b.set_points(SG_ENTITY_LINE, {{9, 9}, {9, 9}}, z, m);
    b.place(bytes, 2, SG_ENTITY_LINE);
    ASSERT_EQ(0, JXS_feature_uncompress(1, &b.f, nullptr));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(0, b.shape().zvalues[i]);
        EXPECT_EQ(-1, b.shape().mvalues[i]);
    }
    EXPECT_EQ(2, b.shape().points[1].x);
}

// The one-point decoder gives what the general decoder gives, and leaves to it (untouched)
// every byte string that is not a plain point: flag words, annotation, cut or out-of-range
// values, other counts.
TEST(CompFeature, PlainPointDecodesAsTheGeneralDecoder)
{
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t numpts;
        bool plain;
    };
    const auto encoded = [](std::vector<SgSimpleIntPoint> pts, const int64_t* z, const int64_t* m, int32_t options) {
        Feature a;
        a.set_points(pts.size() == 1 ? SG_ENTITY_POINT : SG_ENTITY_POINT | SG_ENTITY_MULTIPART, pts, z, m);
        return a.encode(options);
    };
    const auto with_content = [](Bytes b, int bit) {
        b[5] = static_cast<unsigned char>(b[5] | bit);
        return b;
    };
    const int64_t z[] = {-70}, m[] = {400}, no_m[] = {-1};
    Bytes cut = encoded({{1000, 2000}}, nullptr, nullptr, 0);
    cut.resize(cut.size() - 1);
    cut[0] = static_cast<unsigned char>((cut.size() - 8) * 2);
    Bytes too_far = {0x06, 0, 0, 0, 0, 0, 0, 0};
    for (const unsigned char b : varint64((int64_t{1} << 53) + 1)) too_far.push_back(b);
    too_far.push_back(0x02);
    too_far[0] = static_cast<unsigned char>((too_far.size() - 8) * 2);
    const Case cases[] = {
        {"xy", encoded({{1000, 2000}}, nullptr, nullptr, 0), 1, true},
        {"xyz", encoded({{5, 6}}, z, nullptr, JXS_FEATURE_Z), 1, true},
        {"xym", encoded({{5, 6}}, nullptr, m, JXS_FEATURE_M), 1, true},
        {"xyzm, no measure", encoded({{5, 6}}, z, no_m, JXS_FEATURE_Z | JXS_FEATURE_M), 1, true},
        {"separator", encoded({{-1, 0}}, nullptr, nullptr, 0), 1, true},
        {"high precision", encoded({{5, 6}}, nullptr, nullptr, JXS_FEATURE_HIGH_PRECISION), 1, true},
        {"two points", encoded({{5, 6}, {7, 8}}, nullptr, nullptr, 0), 2, false},
        {"flag word", with_content(encoded({{5, 6}}, nullptr, nullptr, 0), JXS_CONTENT_FLAGS), 1, false},
        {"annotation bit", with_content(encoded({{5, 6}}, nullptr, nullptr, 0), JXS_CONTENT_ANNO), 1, false},
        {"cut short", cut, 1, false},
        {"beyond 2^53", too_far, 1, false},
    };
    for (const Case& c : cases) {
        Feature fast, general;
        // Arrays left from an earlier shape, as a reused record has them.
        const int64_t stale[] = {99};
        fast.set_points(SG_ENTITY_POINT, {{9, 9}}, stale, stale);
        general.set_points(SG_ENTITY_POINT, {{9, 9}}, stale, stale);
        fast.place(c.bytes, c.numpts, SG_ENTITY_POINT);
        general.place(c.bytes, c.numpts, SG_ENTITY_POINT);
        const int answer = JXS_feature_plain_point(&fast.f);
        EXPECT_EQ(answer == 0, c.plain) << c.what;
        const int st = JXS_feature_uncompress(1, &general.f, nullptr);
        if (!c.plain) {
            EXPECT_EQ(9, fast.shape().points[0].x) << c.what << ": left untouched";
            continue;
        }
        ASSERT_EQ(0, st) << c.what;
        const SgShape &a = fast.shape(), &b = general.shape();
        EXPECT_EQ(a.flags, b.flags) << c.what;
        EXPECT_EQ(a.points[0].x, b.points[0].x) << c.what;
        EXPECT_EQ(a.points[0].y, b.points[0].y) << c.what;
        ASSERT_EQ(a.zvalues != nullptr, b.zvalues != nullptr) << c.what;
        ASSERT_EQ(a.mvalues != nullptr, b.mvalues != nullptr) << c.what;
        if (a.zvalues) {
            EXPECT_EQ(a.zvalues[0], b.zvalues[0]) << c.what;
        }
        if (a.mvalues) {
            EXPECT_EQ(a.mvalues[0], b.mvalues[0]) << c.what;
        }
    }
}

TEST(CompFeature, ParametricCircleIsItsXdrRecord)
{
    Feature a;
    ASSERT_EQ(0, SgShapeGenerateCircle(20, &a.shape(), 100, 200, 10));
    const int32_t numpts = a.shape().numpts;
    const PARAMETRIC_SHAPE record = *a.shape().parametric;
    const Bytes bytes = a.encode(0);
    ASSERT_EQ(8u + 36u, bytes.size());
    EXPECT_EQ(36, bytes[0]);
    EXPECT_EQ(JXS_CONTENT_FLAGS, bytes[5]);
    EXPECT_EQ(0x01, bytes[7]);
    EXPECT_EQ(0, a.shape().numpts);  // generated points released

    Feature b;
    b.shape().flags = SG_FLAG_EXTENT_VALID;
    b.place(bytes, numpts, SG_ENTITY_AREA);
    EXPECT_EQ(1, JXS_comp_feature_is_parametric(&b.f));
    EXPECT_EQ(SG_PARAMETRIC_CIRCLE, JXS_comp_feature_get_parametric_type(&b.f));
    ASSERT_EQ(0, JXS_feature_uncompress(1, &b.f, nullptr));
    EXPECT_EQ(numpts, b.shape().numpts);
    EXPECT_EQ(SG_FLAG_PARAMETRIC, b.shape().flags);
    ASSERT_NE(nullptr, b.shape().parametric);
    EXPECT_EQ(record.center.x, b.shape().parametric->center.x);
    EXPECT_EQ(record.u.circle.radius, b.shape().parametric->u.circle.radius);

    // The same shape then given an ordinary byte string drops its stale record.
    Feature c;
    c.set_points(SG_ENTITY_POINT, {{1000, 2000}}, nullptr, nullptr);
    b.place(c.encode(0), 1, SG_ENTITY_POINT);
    ASSERT_EQ(0, JXS_feature_uncompress(1, &b.f, nullptr));
    EXPECT_EQ(nullptr, b.shape().parametric);
    EXPECT_EQ(0, b.shape().flags);
}

// A stored parametric shape names the number of points it generates twice: in its record and
// in the container's point count. Neither may exceed the generators' bound.
TEST(CompFeature, ParametricPointCountsAboveTheBoundAreRefused)
{
    Feature a;
    ASSERT_EQ(0, SgShapeGenerateCircle(20, &a.shape(), 100, 200, 10));
    const Bytes bytes = a.encode(0);
    ASSERT_EQ(8u + 36u, bytes.size());
    // The record's count is its last four bytes, big-endian.
    const auto with_record_count = [&bytes](uint32_t n) {
        Bytes b = bytes;
        for (int i = 0; i < 4; ++i) b[b.size() - 1 - i] = static_cast<unsigned char>(n >> (8 * i));
        return b;
    };
    const struct {
        const char* name;
        Bytes bytes;
        int32_t container_count;
        int status;
    } cases[] = {
        {"record at the bound", with_record_count(SG_PARAMETRIC_MAX_POINTS), 20, 0},
        {"record above the bound", with_record_count(SG_PARAMETRIC_MAX_POINTS + 1), 20, JXS_ERR_TOO_MANY_POINTS},
        {"record of 2^31-1", with_record_count(0x7FFFFFFF), 20, JXS_ERR_TOO_MANY_POINTS},
        {"container above the bound", bytes, SG_PARAMETRIC_MAX_POINTS + 1, JXS_ERR_TOO_MANY_POINTS},
        {"container of 2^31-1", bytes, 0x7FFFFFFF, JXS_ERR_TOO_MANY_POINTS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Feature b;
        b.place(c.bytes, c.container_count, SG_ENTITY_AREA);
        EXPECT_EQ(c.status, JXS_feature_uncompress(1, &b.f, nullptr));
        if (c.status == 0) continue;
        EXPECT_LE(b.shape().capacity, SG_PARAMETRIC_MAX_POINTS);
        int32_t n = 0;
        EXPECT_TRUE(b.shape().parametric == nullptr ||
                    (SgsShapeGetNumParametricPts(&b.shape(), 0, 0, &n) == 0 && n <= SG_PARAMETRIC_MAX_POINTS));
    }
}

TEST(CompFeature, HighPrecisionOptionSetsByteFour)
{
    Feature a;
    a.set_points(SG_ENTITY_POINT, {{1, 2}}, nullptr, nullptr);
    EXPECT_EQ(1, a.encode(JXS_FEATURE_HIGH_PRECISION)[4]);
}

TEST(CompFeature, AnnotationAndCadRoundTrip)
{
    Feature a;
    a.set_points(SG_ENTITY_POINT, {{1000, 2000}}, nullptr, nullptr);
    a.f.anno = static_cast<comp_feature_anno*>(std::calloc(1, sizeof(comp_feature_anno)));
    a.f.anno->anno_int1 = -5;
    a.f.anno->anno_int3 = 70000;
    a.f.anno->anno_value2 = 2.5;
    a.f.anno->anno_extra =
        static_cast<comp_feature_anno_extra*>(std::calloc(1, sizeof(comp_feature_anno_extra)));
    a.f.anno->anno_extra->values[11] = -9.75;
    SgShapeCreate(nullptr, &a.f.anno->anno_shape2);
    SgShape* s2 = a.f.anno->anno_shape2;
    SgsShapeAllocate(s2, 2, 0, 1);
    s2->points[0] = {5, 6};
    s2->points[1] = {-1, 0};
    s2->mvalues[0] = 3;
    s2->mvalues[1] = -1;
    s2->numpts = 2;
    s2->entity = SG_ENTITY_LINE;
    a.f.cad = static_cast<comp_feature_cad*>(std::calloc(1, sizeof(comp_feature_cad)));
    a.f.cad->cad_bytes = static_cast<unsigned char*>(std::malloc(3));
    std::memcpy(a.f.cad->cad_bytes, "xyz", 3);
    a.f.cad->cad_size = a.f.cad->cad_capacity = 3;
    const Bytes bytes = a.encode(JXS_FEATURE_ANNO | JXS_FEATURE_CAD);
    EXPECT_EQ(JXS_CONTENT_ANNO | JXS_CONTENT_CAD, bytes[5]);
    EXPECT_EQ(JXS_ANNO_SHAPE2 | JXS_ANNO_SHAPE2_M, bytes[6]);

    Feature b;
    b.f.anno = static_cast<comp_feature_anno*>(std::calloc(1, sizeof(comp_feature_anno)));
    b.f.cad = static_cast<comp_feature_cad*>(std::calloc(1, sizeof(comp_feature_cad)));
    b.place(bytes, 1, SG_ENTITY_POINT);
    const unsigned char* cad = nullptr;
    int32_t cad_left = 0;
    ASSERT_EQ(0, JXS_get_cad_buffer(&b.f, &cad, &cad_left));
    EXPECT_EQ(4, cad_left);  // varLONG 3 and "xyz"
    EXPECT_EQ(0, std::memcmp(cad + 1, "xyz", 3));

    ASSERT_EQ(0, JXS_feature_uncompress(0, &b.f, nullptr));
    EXPECT_EQ(-5, b.f.anno->anno_int1);
    EXPECT_EQ(70000, b.f.anno->anno_int3);
    EXPECT_EQ(2.5, b.f.anno->anno_value2);
    ASSERT_NE(nullptr, b.f.anno->anno_extra);
    EXPECT_EQ(-9.75, b.f.anno->anno_extra->values[11]);
    EXPECT_EQ(nullptr, b.f.anno->anno_shape1);
    ASSERT_NE(nullptr, b.f.anno->anno_shape2);
    EXPECT_EQ(-1, b.f.anno->anno_shape2->points[1].x);
    EXPECT_EQ(3, b.f.anno->anno_shape2->mvalues[0]);
    EXPECT_EQ(3, b.f.cad->cad_size);
    EXPECT_EQ(0, std::memcmp(b.f.cad->cad_bytes, "xyz", 3));
    EXPECT_EQ(1, JXS_comp_feature_has_anno(&b.f));
    EXPECT_EQ(1, JXS_comp_feature_has_cad(&b.f));
}

TEST(CompFeature, NoBlocksLocatesNothing)
{
    Feature a;
    a.set_points(SG_ENTITY_POINT, {{1, 2}}, nullptr, nullptr);
    a.encode(0);
    const unsigned char* pos = a.f.buffer;
    int32_t size = 9;
    EXPECT_EQ(0, JXS_get_cad_buffer(&a.f, &pos, &size));
    EXPECT_EQ(nullptr, pos);
    EXPECT_EQ(0, size);
}

// Byte strings from outside: every lie about a count or a length is refused as an invalid
// shape before anything is read beyond the bytes given or a huge array is allocated.
TEST(CompFeature, HostileByteStringsAreInvalid)
{
    const Bytes point = {0x04, 0, 0, 0, 0, 0, 0, 0, 0xA8, 0x0F, 0x90, 0x1F};
    const struct {
        const char* what;
        Bytes bytes;
        int32_t numpts;
        int16_t entity;
    } cases[] = {
        {"count beyond the body", point, 2, SG_ENTITY_LINE},
        {"huge area count", point, 0x40000000, SG_ENTITY_AREA},
        {"negative count", point, -1, SG_ENTITY_POINT},
        {"length beyond the bytes", {0x05, 0, 0, 0, 0, 0, 0, 0, 0xA8, 0x0F, 0x90, 0x1F}, 1, 1},
        {"shorter than a header", {0x00, 0, 0, 0}, 0, 0},
        {"varint cut by the length", {0x03, 0, 0, 0, 0, 0, 0, 0, 0xA8, 0x0F, 0x90, 0x1F}, 1, 1},
        {"z announced but absent", {0x04, 0, 0, 0, 0, 0x01, 0, 0, 0xA8, 0x0F, 0x90, 0x1F}, 1, 1},
        {"cad size beyond the body", {0x03, 0, 0, 0, 0, 0x08, 0, 0, 0x01, 0x01, 0x7F}, 1, 1},
        {"unknown content bits", {0x02, 0, 0, 0, 0, 0x40, 0, 0, 0x01, 0x01}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Feature b;
        b.f.cad = static_cast<comp_feature_cad*>(std::calloc(1, sizeof(comp_feature_cad)));
        b.place(c.bytes, c.numpts, c.entity);
        EXPECT_EQ(JXS_ERR_INVALID_SHAPE, JXS_feature_uncompress(0, &b.f, nullptr));
    }
}

TEST(CompFeature, BodyBeyondLengthFieldIsRefusedAndShapeKept)
{
    Feature a;
    a.set_points(SG_ENTITY_POINT, {{1000, 2000}}, nullptr, nullptr);
    a.f.cad = static_cast<comp_feature_cad*>(std::calloc(1, sizeof(comp_feature_cad)));
    const int32_t size = JXS_COMP_MAX_BODY - 8;  // + 4 point bytes + 4 size bytes = 2^27
    a.f.cad->cad_bytes = static_cast<unsigned char*>(std::calloc(size, 1));
    ASSERT_NE(nullptr, a.f.cad->cad_bytes);
    a.f.cad->cad_size = a.f.cad->cad_capacity = size;
    a.shape().points[0] = {1000, 2000};
    ASSERT_EQ(0, JXS_comp_feature_alloc(&a.f, 1, JXS_FEATURE_CAD, 0));
    EXPECT_EQ(JXS_ERR_TOO_MANY_POINTS, JXS_feature_compress(&a.f, JXS_FEATURE_CAD));
    EXPECT_EQ(1000, a.shape().points[0].x);

    // A line's points, z and measures come back too, the measures not written included: the
    // writer leaves differences in every array, and the refusal sums them again.
    {
        Feature b;
        const std::vector<SgSimpleIntPoint> pts = {{1000, 2000}, {1500, 2600}, {900, 2100}};
        const int64_t z[3] = {5, 9, 4}, m[3] = {7, 3, 8};
        b.set_points(SG_ENTITY_LINE, pts, z, m);
        b.f.cad = static_cast<comp_feature_cad*>(std::calloc(1, sizeof(comp_feature_cad)));
        b.f.cad->cad_bytes = static_cast<unsigned char*>(std::calloc(size, 1));
        ASSERT_NE(nullptr, b.f.cad->cad_bytes);
        b.f.cad->cad_size = b.f.cad->cad_capacity = size;
        const int32_t options = JXS_FEATURE_CAD | JXS_FEATURE_Z;
        ASSERT_EQ(0, JXS_comp_feature_alloc(&b.f, 3, options, 0));
        EXPECT_EQ(JXS_ERR_TOO_MANY_POINTS, JXS_feature_compress(&b.f, options));
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(b.shape().points[i].x == pts[i].x && b.shape().points[i].y == pts[i].y) << i;
            EXPECT_EQ(z[i], b.shape().zvalues[i]) << i;
            EXPECT_EQ(m[i], b.shape().mvalues[i]) << i;
        }
    }

    a.f.cad->cad_size = size - 1;
    ASSERT_EQ(0, JXS_feature_compress(&a.f, JXS_FEATURE_CAD));
    int32_t length = 0;
    JXS_decode_varLONG(a.f.buffer, &length);
    EXPECT_EQ(JXS_COMP_MAX_BODY - 1, length);
}

TEST(CompFeature, PrecisionConversionSkipsSeparators)
{
    Feature a;
    a.set_points(SG_ENTITY_LINE | SG_ENTITY_MULTIPART, {{10, 20}, {-1, 0}, {30, 40}}, nullptr,
                 nullptr);
    const Bytes bytes = a.encode(0);
    SgCoordRef* basic = nullptr;
    SgCoordRef* high = nullptr;
    SgCoordRefCreate(&basic);
    SgCoordRefCreate(&high);
    basic->xyunits = 10;
    high->xyunits = 1000;
    high->falsex = -1;
    Feature b;
    b.place(bytes, 3, SG_ENTITY_LINE | SG_ENTITY_MULTIPART);
    const comp_feature_precision ctx{high, basic, JXS_PRECISION_CONVERT};
    ASSERT_EQ(0, JXS_feature_uncompress(1, &b.f, &ctx));
    EXPECT_EQ(2000, b.shape().points[0].x);  // (10 / 10 + 0 + 1) * 1000
    EXPECT_EQ(2000, b.shape().points[0].y);
    EXPECT_EQ(-1, b.shape().points[1].x);
    EXPECT_EQ(0, b.shape().points[1].y);
    const comp_feature_precision missing{nullptr, basic, JXS_PRECISION_CONVERT};
    b.place(bytes, 3, SG_ENTITY_LINE | SG_ENTITY_MULTIPART);
    EXPECT_EQ(JXS_ERR_NO_COORDREF, JXS_feature_uncompress(1, &b.f, &missing));
    SgCoordRefFree(basic);
    SgCoordRefFree(high);
}

}  // namespace
