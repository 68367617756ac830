// libFuzzer target of the compressed-feature decoder. Input: a control byte (bits 0-3 the
// entity from a table, bit 4 mode 1, bit 5 the decoder without area room, bit 6 an annotation
// record, bit 7 a CAD record), the point count as two little-endian bytes (what the container
// stores beside the byte string), then the byte string. A decoded plain shape must encode and
// decode again to the same points; the header queries, the block locators, the recomputed
// values and the non-parametric copy must not fail unsafely on any byte string.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "shape/model/comp_feature.h"
#include "shape/model/comp_feature_copy.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"

namespace {

constexpr int16_t kEntities[16] = {0, 1, 2, 4, 8, 257, 258, 260, 264, 1, 2, 8, 264, 4, 258, 0};

struct Feature {
    comp_feature f{};
    Feature() { SgsShapeInit(nullptr, &f.feature_shape); }
    ~Feature()
    {
        JXS_comp_feature_free(&f);
        SgCoordRefFree(f.feature_shape.coordref);
        SgsFree(f.feature_shape.parametric);
    }
    Feature(const Feature&) = delete;
    Feature& operator=(const Feature&) = delete;
};

void queries(const comp_feature* f)
{
    const unsigned char* pos = nullptr;
    int32_t left = 0;
    JXS_get_compressed_buffer_size(f);
    if (JXS_get_compressed_anno_cad(f, &pos, &left) == 0 && pos) {
        FUZZ_CHECK(left >= 0 && pos + left <= f->buffer + f->buffer_capacity);
    }
    if (JXS_get_cad_buffer(f, &pos, &left) == 0 && pos) {
        FUZZ_CHECK(left >= 0 && pos + left <= f->buffer + f->buffer_capacity);
    }
    JXS_comp_feature_get_parametric_type(f);
    JXS_comp_feature_get_eflags(f);
    JXS_comp_feature_is_parametric(f);
    JXS_comp_feature_has_3D(f);
    JXS_comp_feature_has_measure(f);
}

// Encodes the decoded shape's points afresh and decodes them again: the values must survive.
void round_trip(const SgShape& s, int32_t content)
{
    const int32_t n = s.numpts;
    const bool z = (content & JXS_CONTENT_Z) && s.zvalues;
    const bool m = (content & JXS_CONTENT_M) && s.mvalues;
    const int32_t options = (z ? JXS_FEATURE_Z : 0) | (m ? JXS_FEATURE_M : 0);
    Feature a;
    FUZZ_CHECK(SgsShapeAllocate(&a.f.feature_shape, n, z, m) == 0);
    if (n > 0) {
        std::memcpy(a.f.feature_shape.points, s.points, sizeof(SgSimpleIntPoint) * n);
        if (z) std::memcpy(a.f.feature_shape.zvalues, s.zvalues, sizeof(int64_t) * n);
        if (m) std::memcpy(a.f.feature_shape.mvalues, s.mvalues, sizeof(int64_t) * n);
    }
    a.f.feature_shape.numpts = n;
    a.f.feature_shape.entity = s.entity;
    FUZZ_CHECK(JXS_comp_feature_alloc(&a.f, n, options, 0) == 0);
    FUZZ_CHECK(JXS_feature_compress(&a.f, options) == 0);
    const int32_t bytes = JXS_get_compressed_buffer_size(&a.f);
    FUZZ_CHECK(bytes >= JXS_COMP_HEADER_SIZE);

    Feature b;
    b.f.buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bytes)));
    std::memcpy(b.f.buffer, a.f.buffer, static_cast<size_t>(bytes));
    b.f.buffer_capacity = bytes;
    b.f.feature_shape.numpts = n;
    b.f.feature_shape.entity = s.entity;
    FUZZ_CHECK(JXS_feature_uncompress2(1, &b.f, nullptr) == 0);
    for (int32_t i = 0; i < n; ++i) {
        FUZZ_CHECK(b.f.feature_shape.points[i].x == s.points[i].x);
        FUZZ_CHECK(b.f.feature_shape.points[i].y == s.points[i].y);
        if (z) FUZZ_CHECK(b.f.feature_shape.zvalues[i] == s.zvalues[i]);
        if (m) FUZZ_CHECK(b.f.feature_shape.mvalues[i] == s.mvalues[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > (1u << 20)) return 0;
    const unsigned control = data[0];
    const int32_t numpts = data[1] | (data[2] << 8);
    const size_t length = size - 3;

    Feature f;
    // The byte string sits in a block of exactly its size, as a container hands it over.
    f.f.buffer = static_cast<unsigned char*>(std::malloc(length ? length : 1));
    if (length) std::memcpy(f.f.buffer, data + 3, length);
    f.f.buffer_capacity = static_cast<int32_t>(length);
    f.f.feature_shape.numpts = numpts;
    f.f.feature_shape.entity = kEntities[control & 0xF];
    if (control & 0x40)
        f.f.anno = static_cast<comp_feature_anno*>(std::calloc(1, sizeof(comp_feature_anno)));
    if (control & 0x80)
        f.f.cad = static_cast<comp_feature_cad*>(std::calloc(1, sizeof(comp_feature_cad)));

    queries(&f.f);
    const int mode = (control & 0x10) ? 1 : 0;
    const int st = (control & 0x20) ? JXS_feature_uncompress2(mode, &f.f, nullptr)
                                    : JXS_feature_uncompress(mode, &f.f, nullptr);
    if (st != 0) return 0;
    SgShape& s = f.f.feature_shape;
    FUZZ_CHECK(s.numpts <= s.capacity || (s.flags & SG_FLAG_PARAMETRIC));
    if (s.flags & SG_FLAG_PARAMETRIC) {
        // The record's own point count drives generation: the decoder refuses counts above
        // the generators. bound.
        int32_t generated = 0;
        if (SgsShapeGetNumParametricPts(&s, 0, 0, &generated) != 0) return 0;
        FUZZ_CHECK(generated <= SG_PARAMETRIC_MAX_POINTS);
        comp_feature* copy = nullptr;
        if (JXS_comp_feature_make_nonparametric_copy(&f.f, &copy) == 0) {
            JXS_comp_feature_free(copy);
            SgCoordRefFree(copy->feature_shape.coordref);
            SgsFree(copy->feature_shape.parametric);
            std::free(copy);
        }
        return 0;
    }
    round_trip(s, f.f.buffer[5]);
    JXS_calc_notransmit_fields(&f.f);
    return 0;
}
