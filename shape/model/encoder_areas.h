// Area handling the encodings share: a reader's area that verification refused with a repairable
// status is cleaned in place through a temporary shape, and a writer writes an area whose rings
// touch from a temporary copy whose joined runs are rewritten as separate rings.
#pragma once

#include <memory>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

namespace sgmodel {

struct ShapeFree {
    void operator()(SgShape* s) const;
};
using OwnedShape = std::unique_ptr<SgShape, ShapeFree>;

// Cleans the area into a temporary shape with room for twice its points and the same z and m,
// then copies the result back. Any failure leaves the shape empty.
SgStatus clean_area_in_place(SgShape* shape);

// What a reader answers when verification refused its area with a repairable status (verified)
// and cleaning then answered cleaned: a failure of the cleaning itself (nothing of the area
// left, too many splits, a retry status, a cleaned form still refused) says nothing about the
// input, whose own fault as verification found it (a boundary crossing itself, a ring without
// area, a ring that does not close, ...) is the answer; success, and a lack of memory or room
// or a coordinate out of range, stay as they are.
SgStatus cleaning_cause(SgStatus cleaned, SgStatus verified);

// The shape a writer writes: the shape itself, or for an area whose rings touch a copy (same
// coordinate reference) in ring form, owned by copy. The entity of both is kept as it was.
SgStatus area_in_ring_form(SgShape* shape, OwnedShape& copy, SgShape*& target);

}  // namespace sgmodel
