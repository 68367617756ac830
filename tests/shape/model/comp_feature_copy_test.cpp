// Non-parametric copy of a parametric compressed feature (generated points coded afresh, the
// original's annotation left intact, options carried over) and the recomputed area, length and
// envelope of decoded features.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "shape/model/comp_feature.h"
#include "shape/model/comp_feature_copy.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Owns one comp_feature for a test. The destructor runs JXS_comp_feature_free first and then
// releases the coordref and the parametric record through pointers still held in feature_shape, so
// a test that detaches or frees either by hand must clear its pointer.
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

    void set_points(int16_t entity, const std::vector<SgSimpleIntPoint>& pts)
    {
        // The copy below writes straight into points, so the allocation has to come first and hold
        // pts.size() entries.
        SgsShapeAllocate(&shape(), static_cast<int32_t>(pts.size()), 0, 0);
        std::copy(pts.begin(), pts.end(), shape().points);
        shape().numpts = static_cast<int32_t>(pts.size());
        shape().entity = entity;
    }
    // Needs a filled shape, because the buffer is sized from numpts. The result is a separate copy
    // of the coded bytes and stays valid after the Feature is destroyed. The checks are EXPECT
    // because ASSERT can only be used in functions returning void.
    Bytes encode(int32_t options)
    {
        EXPECT_EQ(0, JXS_comp_feature_alloc(&f, shape().numpts + 10, options, 0));
        EXPECT_EQ(0, JXS_feature_compress(&f, options));
        return Bytes(f.buffer, f.buffer + JXS_get_compressed_buffer_size(&f));
    }
    // Turns the Feature into one that holds only coded bytes, ready to decode. The point count and
    // entity are handed over beside the bytes, through the shape. The old buffer is freed first;
    // bytes is a vector of its own, so even a.place(a.encode(0), ...) does not read from the freed
    // buffer.
    void place(const Bytes& bytes, int32_t numpts, int16_t entity)
    {
        std::free(f.buffer);
        f.buffer = static_cast<unsigned char*>(std::malloc(bytes.size()));
        std::memcpy(f.buffer, bytes.data(), bytes.size());
        f.buffer_capacity = static_cast<int32_t>(bytes.size());
        shape().numpts = numpts;
        shape().entity = entity;
    }
};

// Releases a copy made by the library: the contents first, then the heap-allocated struct itself,
// which a Feature would hold as a member instead.
void free_copy(comp_feature* c)
{
    if (!c) return;
    JXS_comp_feature_free(c);
    SgCoordRefFree(c->feature_shape.coordref);
    SgsFree(c->feature_shape.parametric);
    std::free(c);
}

// A stored parametric circle with an annotation shape and CAD bytes, in high precision.
Bytes stored_circle()
{
    Feature a;
    EXPECT_EQ(0, SgShapeGenerateCircle(20, &a.shape(), 100, 200, 10));
    // Zeroed memory leaves the annotation fields not set here as null or 0.
    a.f.anno = static_cast<comp_feature_anno*>(std::calloc(1, sizeof(comp_feature_anno)));
    a.f.anno->anno_int2 = 42;
    SgShapeCreate(nullptr, &a.f.anno->anno_shape1);
    SgShape* s1 = a.f.anno->anno_shape1;
    SgsShapeAllocate(s1, 2, 0, 0);
    s1->points[0] = {500, 600};
    s1->points[1] = {700, 900};
    s1->numpts = 2;
    s1->entity = SG_ENTITY_LINE;
    a.f.cad = static_cast<comp_feature_cad*>(std::calloc(1, sizeof(comp_feature_cad)));
    // Exactly two bytes, without the string's terminator, so size and capacity are both 2.
    a.f.cad->cad_bytes = static_cast<unsigned char*>(std::malloc(2));
    std::memcpy(a.f.cad->cad_bytes, "ab", 2);
    a.f.cad->cad_size = a.f.cad->cad_capacity = 2;
    return a.encode(JXS_FEATURE_HIGH_PRECISION | JXS_FEATURE_ANNO | JXS_FEATURE_CAD);
}

// Checks the copy by a full round trip: a circle generated directly gives the expected points, the
// stored circle is copied, and the copy's bytes are decoded into a third Feature and compared
// point by point.
TEST(CompFeatureCopy, ParametricFeatureBecomesItsGeneratedPoints)
{
    Feature want;
    ASSERT_EQ(0, SgShapeGenerateCircle(20, &want.shape(), 100, 200, 10));
    const int32_t n = want.shape().numpts;

    Feature stored;
    stored.place(stored_circle(), n, SG_ENTITY_AREA);
    // The annotation and CAD holders start empty. The shape expected in anno further down gets
    // there through the decoding that the copy performs on its source.
    stored.f.anno = static_cast<comp_feature_anno*>(std::calloc(1, sizeof(comp_feature_anno)));
    stored.f.cad = static_cast<comp_feature_cad*>(std::calloc(1, sizeof(comp_feature_cad)));
    comp_feature* copy = nullptr;
    ASSERT_EQ(0, JXS_comp_feature_make_nonparametric_copy(&stored.f, &copy));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(nullptr, stored.shape().parametric);  // the record decoded for the copy is gone
    // The original's annotation keeps absolute values; the copy has records of its own.
    ASSERT_NE(nullptr, stored.f.anno->anno_shape1);
    // The two annotation points have x 500 and 700; a value left as a difference would read 200
    // here.
    EXPECT_EQ(700, stored.f.anno->anno_shape1->points[1].x);
    EXPECT_NE(stored.f.anno, copy->anno);
    EXPECT_NE(stored.f.cad, copy->cad);

    EXPECT_EQ(0, JXS_comp_feature_is_parametric(copy));
    EXPECT_EQ(1, copy->buffer[4]);
    // Comparing all five low bits also fails if another content bit among them is set; the upper
    // three bits are ignored.
    EXPECT_EQ(JXS_CONTENT_ANNO | JXS_CONTENT_CAD, copy->buffer[5] & 0x1F);
    // The bytes and the point count are taken out before free_copy releases the memory they come
    // from.
    const Bytes coded(copy->buffer, copy->buffer + JXS_get_compressed_buffer_size(copy));
    const int32_t copied_n = copy->feature_shape.numpts;
    free_copy(copy);

    Feature back;
    back.place(coded, copied_n, SG_ENTITY_AREA);
    back.f.anno = static_cast<comp_feature_anno*>(std::calloc(1, sizeof(comp_feature_anno)));
    back.f.cad = static_cast<comp_feature_cad*>(std::calloc(1, sizeof(comp_feature_cad)));
    ASSERT_EQ(0, JXS_feature_uncompress2(0, &back.f, nullptr));
    ASSERT_EQ(n, back.shape().numpts);
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(want.shape().points[i].x, back.shape().points[i].x) << i;
        EXPECT_EQ(want.shape().points[i].y, back.shape().points[i].y) << i;
    }
    EXPECT_EQ(42, back.f.anno->anno_int2);
    ASSERT_NE(nullptr, back.f.anno->anno_shape1);
    // Absolute again: y runs from 600 to 900, so an unsummed difference would show as 300.
    EXPECT_EQ(900, back.f.anno->anno_shape1->points[1].y);
    ASSERT_EQ(2, back.f.cad->cad_size);
    EXPECT_EQ(0, std::memcmp(back.f.cad->cad_bytes, "ab", 2));
}

TEST(CompFeatureCopy, PlainFeatureIsRefused)
{
    Feature a;
    a.set_points(SG_ENTITY_POINT, {{1, 2}});
    a.place(a.encode(0), 1, SG_ENTITY_POINT);
    // The output pointer starts non-null so that the null check at the end proves the refusal
    // itself cleared it. The dummy lives on the stack and is not freed.
    comp_feature dummy{};
    comp_feature* copy = &dummy;
    EXPECT_EQ(JXS_ERR_INVALID_SHAPE, JXS_comp_feature_make_nonparametric_copy(&a.f, &copy));
    EXPECT_EQ(nullptr, copy);
}

TEST(CompFeatureCalc, AreaLengthAndEnvelopeByEntity)
{
    // Expected values worked by hand. The line goes 3 across and 4 up, which is 5, then 6 straight
    // up, giving 11. The square has four sides of 100, so length 400 and area 10000. A point has
    // an envelope of zero size and only the extent flag; a line adds the length flag and an area
    // the area flag.
    const struct {
        const char* name;
        int16_t entity;
        std::vector<SgSimpleIntPoint> pts;
        double area, length;
        SgIntEnvelope env;
        int16_t flags;
    } cases[] = {
        {"point", SG_ENTITY_POINT, {{7, 9}}, 0, 0, {7, 9, 7, 9}, SG_FLAG_EXTENT_VALID},
        {"line", SG_ENTITY_LINE, {{10, 10}, {13, 14}, {13, 20}}, 0, 11, {10, 10, 13, 20},
         SG_FLAG_EXTENT_VALID | SG_FLAG_LENGTH_VALID},
        {"square", SG_ENTITY_AREA, {{10, 10}, {110, 10}, {110, 110}, {10, 110}, {10, 10}}, 10000,
         400, {10, 10, 110, 110}, SG_FLAG_EXTENT_VALID | SG_FLAG_LENGTH_VALID | SG_FLAG_AREA_VALID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Feature a;
        a.set_points(c.entity, c.pts);
        const int32_t n = a.shape().numpts;
        Feature b;
        b.place(a.encode(0), n, c.entity);
        ASSERT_EQ(0, JXS_feature_uncompress(1, &b.f, nullptr));
        // Poisons both fields, so the zeros expected for a point must really be written by the
        // calculation.
        b.shape().area = b.shape().length = -1;
        ASSERT_EQ(0, JXS_calc_notransmit_fields(&b.f));
        // Exact comparison of doubles works because the expected results are small whole numbers.
        EXPECT_EQ(c.area, b.shape().area);
        EXPECT_EQ(c.length, b.shape().length);
        EXPECT_EQ(c.env.minx, b.shape().envelope.minx);
        EXPECT_EQ(c.env.miny, b.shape().envelope.miny);
        EXPECT_EQ(c.env.maxx, b.shape().envelope.maxx);
        EXPECT_EQ(c.env.maxy, b.shape().envelope.maxy);
        EXPECT_EQ(c.flags, b.shape().flags & SG_FLAG_CALC_MASK);
    }
}

// The stored bytes hold a circle record, so the measures have to come from points generated out of
// it. The reference is the same circle generated directly.
TEST(CompFeatureCalc, ParametricFeatureIsMeasuredOnItsGeneratedPoints)
{
    Feature want;
    ASSERT_EQ(0, SgShapeGenerateCircle(20, &want.shape(), 100, 200, 10));
    Feature b;
    b.place(stored_circle(), want.shape().numpts, SG_ENTITY_AREA);
    ASSERT_EQ(0, JXS_feature_uncompress(1, &b.f, nullptr));
    ASSERT_EQ(0, JXS_calc_notransmit_fields(&b.f));
    double area = 0;
    ASSERT_EQ(0, SgShapeGetArea(&want.shape(), 0, &area));
    // SgShapeGetArea works on the stored integer coordinates here, so its result is scaled by the
    // unit once for each axis, hence u * u.
    const double u = want.shape().coordref->xyunits;
    EXPECT_NEAR(area * u * u, b.shape().area, 1e-6 * b.shape().area);
    // Without this, two zero areas would pass the relative tolerance above.
    EXPECT_GT(b.shape().area, 0);
    EXPECT_TRUE(b.shape().flags & SG_FLAG_EXTENT_VALID);
}

}  // namespace
