// Internal helpers of the part operations and conversions: the working copy of a shape that
// frees itself, the status a failed verification of a built result answers, and the removal
// of part separators.
#pragma once

#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_shape.h"

namespace sgparts {

// A temporary shape holding a duplicate of another; freed on every path.
class WorkCopy {
public:
    WorkCopy() = default;
    ~WorkCopy() { SgShapeFree(shape_); }
    WorkCopy(const WorkCopy&) = delete;
    WorkCopy& operator=(const WorkCopy&) = delete;

    SgStatus make(const SgShape* of)
    {
        if (SgStatus st = SgShapeCreate(nullptr, &shape_)) return st;
        return SgsShapeDuplicate(of, shape_);
    }
    SgShape* get() const { return shape_; }

private:
    SgShape* shape_ = nullptr;
};

// Verification statuses that only say the result is degenerate read as an invalid shape.
inline SgStatus result_status(SgStatus verified)
{
    return verified == SG_NO_RESULT || verified == SG_SHAPE_INTEGRITY_ERROR ? SG_INVALID_SHAPE : verified;
}

inline SgStatus verify_result(SgShape* s) { return result_status(SgsShapeVerify(s)); }

// Squeezes the separators out of the point array, z and m moving with their points.
inline void remove_separators(SgShape* s)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < s->numpts; ++i) {
        if (SgIsPartSeparator(s->points[i])) continue;
        if (kept != i) {
            s->points[kept] = s->points[i];
            if (s->zvalues) s->zvalues[kept] = s->zvalues[i];
            if (s->mvalues) s->mvalues[kept] = s->mvalues[i];
        }
        ++kept;
    }
    s->numpts = kept;
}

}  // namespace sgparts
