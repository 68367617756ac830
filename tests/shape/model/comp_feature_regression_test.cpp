// Compressed-feature faults found by fuzzing, one case each: a stored parametric record whose
// centre and sizes put its ring outside the system range (or whose angles are not finite) was
// decoded as is, and generating its points overflowed the measures of the ring; plain points
// whose running sums leave the system range were decoded as is and overflowed the length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "shape/model/comp_feature.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Appends the low bytes of v, highest first: 20 in 4 bytes becomes 00 00 00 14. Signed values
// arrive cast to uint64_t, which keeps their two's complement form, so a negative radius is stored
// as such.
void be(Bytes& b, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void be_double(Bytes& b, double d)
{
    uint64_t v;
    // Copies the bit pattern, so NaN and infinity reach the record unchanged.
    std::memcpy(&v, &d, 8);
    be(b, v, 8);
}

// A stored parametric byte string: header, then the record's XDR form.
Bytes stored(uint32_t kind, int64_t cx, int64_t cy, const Bytes& parameters)
{
    Bytes body;
    be(body, kind, 4);
    be(body, 0, 4);  // no z, no measure
    be(body, static_cast<uint64_t>(cx), 8);
    be(body, static_cast<uint64_t>(cy), 8);
    body.insert(body.end(), parameters.begin(), parameters.end());
    // The fixed part of the body is 24 bytes. With the parameters a circle makes 36, an ellipse 52
    // and a wedge 60, so the length still fits the single byte; a longer record would need another
    // length coding. The vector zeroes the header bytes not set below.
    Bytes out(8 + body.size());
    out[0] = static_cast<unsigned char>(body.size());  // below 64: a one-byte varLONG
    out[5] = JXS_CONTENT_FLAGS;
    out[7] = 0x01;
    std::copy(body.begin(), body.end(), out.begin() + 8);
    return out;
}

Bytes circle(int64_t r)
{
    Bytes b;
    be(b, static_cast<uint64_t>(r), 8);
    be(b, 20, 4);
    return b;
}
// The angle follows the two axes, whereas a wedge puts its angles first; the order is part of the
// stored form.
Bytes ellipse(int64_t major, int64_t minor, double angle)
{
    Bytes b;
    be(b, static_cast<uint64_t>(major), 8);
    be(b, static_cast<uint64_t>(minor), 8);
    be_double(b, angle);
    be(b, 20, 4);
    return b;
}
Bytes wedge(double start, double end, int64_t outer, int64_t inner)
{
    Bytes b;
    be_double(b, start);
    be_double(b, end);
    be(b, static_cast<uint64_t>(outer), 8);
    be(b, static_cast<uint64_t>(inner), 8);
    be(b, 20, 4);
    return b;
}

// Decodes one byte string and returns the status. The status is kept until all memory is released,
// so refused records are cleaned up the same way as accepted ones. The buffer comes from malloc
// because JXS_comp_feature_free takes it over.
int decode(const Bytes& bytes)
{
    comp_feature f{};
    SgsShapeInit(nullptr, &f.feature_shape);
    f.buffer = static_cast<unsigned char*>(std::malloc(bytes.size()));
    std::memcpy(f.buffer, bytes.data(), bytes.size());
    f.buffer_capacity = static_cast<int32_t>(bytes.size());
    f.feature_shape.numpts = 21;
    f.feature_shape.entity = SG_ENTITY_AREA;
    const int st = JXS_feature_uncompress(1, &f, nullptr);
    JXS_comp_feature_free(&f);
    SgCoordRefFree(f.feature_shape.coordref);
    SgsFree(f.feature_shape.parametric);
    return st;
}

TEST(CompFeatureRegression, ParametricRecordOutsideTheSystemRangeIsInvalid)
{
    // top, 2^53, is the highest coordinate accepted. big is 2^62, so big + big already exceeds
    // int64_t.
    const int64_t big = int64_t{1} << 62, top = int64_t{1} << 53;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The kind, 1, 2 or 3, must match the helper that builds the parameters. The limits are tested
    // on both sides: centre top - 10 with radius 10 ends exactly on top and is valid, top - 9 ends
    // one past it, and centre 5 with radius 10 reaches -5. The NaN row matters because ordered
    // comparisons with NaN are false, so a range test alone can miss it.
    const struct {
        const char* name;
        Bytes bytes;
        int want;
    } cases[] = {
        {"circle inside", stored(1, 100, 200, circle(10)), 0},
        {"circle reaching the top", stored(1, top - 10, 200, circle(10)), 0},
        {"circle of huge values", stored(1, big, big, circle(big)), JXS_ERR_INVALID_SHAPE},
        {"circle crossing zero", stored(1, 5, 200, circle(10)), JXS_ERR_INVALID_SHAPE},
        {"circle past the top", stored(1, top - 9, 200, circle(10)), JXS_ERR_INVALID_SHAPE},
        {"negative radius", stored(1, 100, 200, circle(-10)), JXS_ERR_INVALID_SHAPE},
        {"ellipse inside", stored(2, 100, 200, ellipse(20, 10, 0.5)), 0},
        {"ellipse with NaN angle", stored(2, 100, 200, ellipse(20, 10, nan)), JXS_ERR_INVALID_SHAPE},
        {"ellipse with negative major axis", stored(2, 100, 200, ellipse(-big, 10, 0.5)),
         JXS_ERR_INVALID_SHAPE},
        {"ellipse without axes", stored(2, 100, 200, ellipse(0, 0, 0.5)), JXS_ERR_INVALID_SHAPE},
        {"wedge inside", stored(3, 100, 200, wedge(0, 1, 20, 5)), 0},
        {"wedge with infinite angle", stored(3, 100, 200, wedge(0, INFINITY, 20, 5)),
         JXS_ERR_INVALID_SHAPE},
        {"wedge inner beyond outer", stored(3, 100, 200, wedge(0, 1, 20, 30)), JXS_ERR_INVALID_SHAPE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.want, decode(c.bytes));
    }
}

Bytes varint(int64_t v)
{
    unsigned char buf[16];
    // The encoder returns the position after the last byte written, which serves as the end of the
    // range.
    return Bytes(buf, JXS_encode_varINT64(v, buf));
}

// A plain byte string of delta-coded x/y pairs and optional z deltas.
Bytes plain(const std::vector<int64_t>& xy_deltas, const std::vector<int64_t>& z_deltas)
{
    Bytes body;
    for (int64_t v : xy_deltas) {
        const Bytes b = varint(v);
        body.insert(body.end(), b.begin(), b.end());
    }
    // The z deltas follow after all x/y pairs and are not interleaved with them.
    for (int64_t v : z_deltas) {
        const Bytes b = varint(v);
        body.insert(body.end(), b.begin(), b.end());
    }
    // As in stored, the length is written as one byte, so rows must keep their body under 64
    // bytes.
    Bytes out(8 + body.size());
    out[0] = static_cast<unsigned char>(body.size());
    out[5] = z_deltas.empty() ? 0 : JXS_CONTENT_Z;
    std::copy(body.begin(), body.end(), out.begin() + 8);
    return out;
}

// Counterpart of decode for plain points. The multipart line entity lets a row hold a separator,
// and n counts separators as points. No parametric record is released, as these strings carry
// none.
int decode_line(const Bytes& bytes, int32_t n)
{
    comp_feature f{};
    SgsShapeInit(nullptr, &f.feature_shape);
    f.buffer = static_cast<unsigned char*>(std::malloc(bytes.size()));
    std::memcpy(f.buffer, bytes.data(), bytes.size());
    f.buffer_capacity = static_cast<int32_t>(bytes.size());
    f.feature_shape.numpts = n;
    f.feature_shape.entity = SG_ENTITY_LINE | SG_ENTITY_MULTIPART;
    const int st = JXS_feature_uncompress(1, &f, nullptr);
    JXS_comp_feature_free(&f);
    SgCoordRefFree(f.feature_shape.coordref);
    return st;
}

TEST(CompFeatureRegression, PointsOutsideTheSystemRangeAreInvalid)
{
    const int64_t top = int64_t{1} << 53;
    // The limits apply to running sums, not to single deltas. In the separator row the sums are
    // (10, 20), (-1, 0), (11, 30), (12, 31); the second is the part separator, accepted despite
    // its negative x. In the negative y row 20 - 21 gives -1, which is refused. The row near the
    // int64 end starts far above top and then sums to -5. The z sums, -70 and INT64_MAX - 70, are
    // accepted.
    const struct {
        const char* name;
        Bytes bytes;
        int32_t n;
        int want;
    } cases[] = {
        {"line inside", plain({10, 20, 5, 5}, {}), 2, 0},
        {"separator between parts", plain({10, 20, -11, -20, 12, 30, 1, 1}, {}), 4, 0},
        {"x at the top", plain({top, 20, -5, 0}, {}), 2, 0},
        {"x past the top", plain({top, 20, 1, 0}, {}), 2, JXS_ERR_INVALID_SHAPE},
        {"negative y", plain({10, 20, 0, -21}, {}), 2, JXS_ERR_INVALID_SHAPE},
        {"x near the int64 end", plain({INT64_MAX - 5, 1, -INT64_MAX, 1}, {}), 2,
         JXS_ERR_INVALID_SHAPE},
        {"z values are not limited", plain({10, 20, 5, 5}, {-70, INT64_MAX}), 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT lets the remaining rows run after a mismatch, and the trace above names the row
        // that failed.
        EXPECT_EQ(c.want, decode_line(c.bytes, c.n));
    }
}

}  // namespace
