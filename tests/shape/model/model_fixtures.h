// Small owners for the shape-model records used across the shape-model tests: a coordinate
// reference and a shape freed with their library routines, and a scope that sets the
// process-wide truncation flag.
#pragma once

#include <memory>

#include "shape/model/sg_coordref.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"

namespace sgtest {

struct CoordRefDeleter {
    void operator()(SgCoordRef* cr) const { SgCoordRefFree(cr); }
};
using CoordRefPtr = std::unique_ptr<SgCoordRef, CoordRefDeleter>;

inline CoordRefPtr make_coordref()
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    return CoordRefPtr(cr);
}

struct ShapeDeleter {
    void operator()(SgShape* s) const
    {
        if (s) SgShapeSetReadOnly(s, 0);
        SgShapeFree(s);
    }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeDeleter>;

inline ShapePtr make_shape(const SgCoordRef* cr = nullptr)
{
    SgShape* s = nullptr;
    SgShapeCreate(cr, &s);
    return ShapePtr(s);
}

class TruncationScope {
public:
    TruncationScope() { SgGlobalCoordinateTruncationFlag = 1; }
    ~TruncationScope() { SgGlobalCoordinateTruncationFlag = 0; }
    TruncationScope(const TruncationScope&) = delete;
    TruncationScope& operator=(const TruncationScope&) = delete;
};

}  // namespace sgtest
