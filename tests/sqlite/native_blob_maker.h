// The blob the writer makes of a shape, for the tests of the native blob's readers and walks.
#pragma once
#include <stdint.h>
#include <stdlib.h>
#include <vector>
#include "shape/model/comp_feature.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "sqlite/native_blob.h"

// The blob of a shape of N points of entity ENTITY, with room for z values and measures where
// asked, as the writer makes it with OPTIONS (JXS_FEATURE_Z, JXS_FEATURE_M); FILL sets the
// shape's points (and its z values and measures). Empty where the writer fails.
template <typename Fill>
std::vector<unsigned char> qtest_native_blob(int32_t n, int entity, bool z, bool m, int32_t options, Fill fill)
{
    comp_feature f{};
    SgShape& s = f.feature_shape;
    SgsShapeInit(nullptr, &s);
    std::vector<unsigned char> out;
    if (SgsShapeAllocate(&s, n, z, m) == 0) {
        fill(s);
        s.numpts = n;
        s.entity = static_cast<int16_t>(entity);
        unsigned char* buffer = nullptr;
        int64_t capacity = 0, length = 0;
        if (JXS_comp_feature_alloc(&f, n, options, 0) == 0 && JXS_feature_compress(&f, options) == 0 &&
            db_compressed_feature_to_blob(&f, 0, [](void* p, int size) { return realloc(p, static_cast<size_t>(size)); },
                                          &buffer, &capacity, &length) == 0)
            out.assign(buffer, buffer + length);
        free(buffer);
    }
    SgCoordRef* cr = s.coordref;
    JXS_comp_feature_free(&f);
    SgCoordRefFree(cr);
    return out;
}
