// Bridge from the shape model to the shape kernel's verification and measures.
#include "shape/model/sg_kernel_calls.h"

#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify.h"

namespace sgmodel {

// The shape is not const because verification normalises it in place: entries may be dropped and
// numpts lowered, so indexes into its arrays taken before the call may no longer fit.
SgStatus verify_shape(SgShape* shape)
{
    return SgsShapeVerify(shape);
}

double shape_area(const SgShape* shape) { return SgsShapeArea(shape); }
double shape_length(SgShape* shape) { return SgsShapeLength(shape); }
double shape_length_3d(const SgShape* shape) { return SgsShapeLength3D(shape); }

// Here closing is the ring's last entry itself, the one repeating first, not one past it.
double shell_area(const SgSimpleIntPoint* first, const SgSimpleIntPoint* closing)
{
    return SgsShellArea(first, closing);
}

double path_length(const SgSimpleIntPoint* first, const SgSimpleIntPoint* last)
{
    return SgsPathLength(first, last);
}

double path_length_3d(const SgSimpleIntPoint* first, const SgSimpleIntPoint* last, const int64_t* z)
{
    return SgsPathLength3D(first, last, z);
}

}  // namespace sgmodel
