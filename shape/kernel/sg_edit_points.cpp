// Public editing operations: move, delete or insert points, change or delete a path, replace
// a path by a circular arc, extend a line, add or delete a hole. Each checks the shape and its
// arguments, converts plane units to the shape's system units, turns a parametric shape into
// an ordinary one, reserves room in the arrays and hands over to the engine, whose status it
// answers unchanged.
#include "shape/kernel/sg_edit.h"

#include "shape/kernel/sg_edit_work.h"

#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"

namespace sgedit_public {

// The magic and read-only tests every operation makes, with the null-argument test between.
SgStatus check(const SgShape* shape, bool arguments_ok)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!arguments_ok) return SG_INVALID_POINTER;
    return SG_SUCCESS;
}

SgStatus check_writable(const SgShape* shape)
{
    return (shape->flags & SG_FLAG_READ_ONLY) ? SG_READ_ONLY_SHAPE : SG_SUCCESS;
}

SgStatus to_system(const SgShape* shape, const SgPoint* in, SgIntPoint* out)
{
    return SgsPointsToSystem(shape->coordref, 1, in, out);
}

// Room for `extra` more points, keeping the z and m arrays the shape has.
SgStatus reserve(SgShape* shape, int64_t extra)
{
    const int64_t n = static_cast<int64_t>(shape->numpts) + extra;
    if (n > INT32_MAX) return SG_OUT_OF_MEMORY;
    return SgsShapeAllocate(shape, static_cast<int32_t>(n), shape->zvalues ? 1 : 0, shape->mvalues ? 1 : 0);
}

// The new points converted into a temporary array.
SgStatus convert_all(const SgShape* shape, const SgPoint* points, int32_t count, const sged::Block<SgIntPoint>& out)
{
    if (!out.ok()) return SG_OUT_OF_MEMORY;
    return SgsPointsToSystem(shape->coordref, count, points, out.get());
}

// Steps per full circle the engine draws an arc with.
int64_t arc_steps(int32_t n)
{
    const int64_t wanted = n < 0 ? -static_cast<int64_t>(n) : n;
    return wanted < 16 ? 16 : wanted > 400 ? 400 : wanted;
}

}  // namespace sgedit_public

extern "C" {

SgStatus SgShapeMovePoint(SgShape* shape, const SgPoint* old_point, const SgPoint* new_point)
{
    using namespace sgedit_public;
    if (SgStatus st = check(shape, old_point && new_point)) return st;
    if (SgStatus st = check_writable(shape)) return st;
    SgIntPoint from{}, to{};
    if (SgStatus st = to_system(shape, old_point, &from)) return st;
    if (SgStatus st = to_system(shape, new_point, &to)) return st;
    if (SgStatus st = SgsShapeMakeNonParametric(shape)) return st;
    return SgsShapeMovePoint(shape, &from, &to);
}

SgStatus SgShapeDeletePoint(SgShape* shape, const SgPoint* point)
{
    using namespace sgedit_public;
    if (SgStatus st = check(shape, point != nullptr)) return st;
    if (SgStatus st = check_writable(shape)) return st;
    SgIntPoint p{};
    if (SgStatus st = to_system(shape, point, &p)) return st;
    if (SgStatus st = SgsShapeMakeNonParametric(shape)) return st;
    return SgsShapeDeletePoint(shape, &p);
}

SgStatus SgShapeExtendLine(SgShape* shape, const SgPoint* end, const SgPoint* points, int32_t count)
{
    using namespace sgedit_public;
    if (SgStatus st = check(shape, end && points)) return st;
    if (count < 1) return SG_INVALID_PARAM_VALUE;
    if (SgStatus st = check_writable(shape)) return st;
    SgIntPoint e{};
    if (SgStatus st = to_system(shape, end, &e)) return st;
    if (SgStatus st = SgsShapeMakeNonParametric(shape)) return st;
    sged::Block<SgIntPoint> converted(static_cast<size_t>(count));
    if (SgStatus st = convert_all(shape, points, count, converted)) return st;
    // The engine also uses the position past the last point, which this reserve covers.
    if (SgStatus st = reserve(shape, count)) return st;
    return SgsShapeExtendLine(shape, &e, converted.get(), count);
}

SgStatus SgShapeChangePath(SgShape* shape, const SgPoint* start, const SgPoint* via, const SgPoint* end,
                           const SgPoint* points, int32_t count)
{
    using namespace sgedit_public;
    if (SgStatus st = check(shape, start && end && (points || count == 0))) return st;
    if (count < 0) return SG_INVALID_PARAM_VALUE;
    if (SgStatus st = check_writable(shape)) return st;
    if (SgStatus st = SgsShapeMakeNonParametric(shape)) return st;
    SgIntPoint s{}, v{}, e{};
    if (SgStatus st = to_system(shape, start, &s)) return st;
    if (via) {
        if (SgStatus st = to_system(shape, via, &v)) return st;
    }
    if (SgStatus st = to_system(shape, end, &e)) return st;
    sged::Block<SgIntPoint> converted(static_cast<size_t>(count));
    if (count >= 1) {
        if (SgStatus st = convert_all(shape, points, count, converted)) return st;
    }
    if (SgStatus st = reserve(shape, count)) return st;
    return SgsShapeChangePath(shape, &s, via ? &v : nullptr, &e, count >= 1 ? converted.get() : nullptr, count);
}

SgStatus SgShapeDeletePath(SgShape* shape, const SgPoint* start, const SgPoint* via, const SgPoint* end)
{
    using namespace sgedit_public;
    if (SgStatus st = check(shape, via != nullptr)) return st;
    if (SgStatus st = check_writable(shape)) return st;
    if (SgStatus st = SgsShapeMakeNonParametric(shape)) return st;
    return SgShapeChangePath(shape, start, via, end, nullptr, 0);
}

SgStatus SgShapeReplacePathWithArc(SgShape* shape, const SgPoint* start, const SgPoint* via,
                                   const SgPoint* end, int32_t n, double radius)
{
    using namespace sgedit_public;
    if (SgStatus st = check(shape, start && end)) return st;
    if (SgStatus st = check_writable(shape)) return st;
    SgIntPoint s{}, v{}, e{};
    if (SgStatus st = to_system(shape, start, &s)) return st;
    if (via) {
        if (SgStatus st = to_system(shape, via, &v)) return st;
    }
    if (SgStatus st = to_system(shape, end, &e)) return st;
    int64_t r = 0;
    if (SgStatus st = SgsValueToSystem(&r, 0.0, shape->coordref->xyunits, radius < 0 ? -radius : radius)) return st;
    if (radius < 0) r = -r;
    if (SgStatus st = SgsShapeMakeNonParametric(shape)) return st;
    // Room for the most points an arc of the engine's step count can add.
    if (SgStatus st = reserve(shape, arc_steps(n))) return st;
    return SgsShapeReplacePathWithArc(shape, &s, via ? &v : nullptr, &e, n, static_cast<double>(r));
}

SgStatus SgShapeAddIsland(SgShape* shape, const SgPoint* points, int32_t count)
{
    using namespace sgedit_public;
    if (SgStatus st = check(shape, points != nullptr)) return st;
    if (count < 4) return SG_INVALID_PARAM_VALUE;
    if (SgStatus st = check_writable(shape)) return st;
    if (SgStatus st = SgsShapeMakeNonParametric(shape)) return st;
    if (SgStatus st = reserve(shape, count)) return st;
    sged::Block<SgIntPoint> converted(static_cast<size_t>(count));
    if (SgStatus st = convert_all(shape, points, count, converted)) return st;
    return SgsShapeAddDonut(shape, converted.get(), count);
}

SgStatus SgShapeDeleteIsland(SgShape* shape, const SgSimplePoint* point)
{
    using namespace sgedit_public;
    if (SgStatus st = check(shape, point != nullptr)) return st;
    if (SgStatus st = check_writable(shape)) return st;
    if (SgStatus st = SgsShapeMakeNonParametric(shape)) return st;
    SgSimpleIntPoint p{};
    if (SgStatus st = SgsSimplePointsToSystem(shape->coordref, 1, point, nullptr, nullptr, &p, nullptr, nullptr))
        return st;
    return SgsShapeDeleteDonut(shape, &p);
}

}  // extern "C"
