// Pieces shared by the libFuzzer targets of the shape decoders: a shape with a coordinate
// reference chosen by one input byte, and a check that stops the run (so the fuzzer keeps the
// input) when a property that must hold for every decoded shape does not.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "shape/model/sg_coordref.h"
#include "shape/model/sg_shape.h"

namespace fuzz {

#define FUZZ_CHECK(cond)                                                             \
    do {                                                                             \
        if (!(cond)) {                                                               \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                            \
        }                                                                            \
    } while (0)

// A shape and its coordinate reference, freed together. Flavour 0 keeps whole plane values
// with origin 0; flavour 1 has a negative origin and 1000 units per plane unit, so negative
// plane values and fractions are representable too.
struct ShapeScope {
    SgCoordRef* cr = nullptr;
    SgShape* shape = nullptr;

    explicit ShapeScope(unsigned flavour)
    {
        SgCoordRefCreate(&cr);
        cr->falsex = cr->falsey = cr->falsez = cr->falsem = 0;
        cr->xyunits = cr->zunits = cr->munits = 1;
        if (flavour & 1) {
            cr->falsex = cr->falsey = cr->falsez = cr->falsem = -1e6;
            cr->xyunits = cr->zunits = cr->munits = 1000;
        }
        SgShapeCreate(cr, &shape);
    }
    ~ShapeScope()
    {
        if (shape) SgShapeSetReadOnly(shape, 0);
        SgShapeFree(shape);
        SgCoordRefFree(cr);
    }
    ShapeScope(const ShapeScope&) = delete;
    ShapeScope& operator=(const ShapeScope&) = delete;
};

}  // namespace fuzz
