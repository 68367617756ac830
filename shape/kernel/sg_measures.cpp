/* Lengths and areas of shapes in system units. Rings of an area are found as the staging
 * finds them for the planar length; the other measures close a ring at the last point of its
 * part that repeats the ring's first point. Parametric shapes answer their own formulas. */
#include <math.h>

#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_path_length.h"
#include "shape/kernel/sg_rings.h"
#include "shape/kernel/sg_segment.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_parametric.h"

namespace {

bool is_area(const SgShape* shape) { return (shape->entity & 0xff) == SG_ENTITY_AREA; }
bool is_line(const SgShape* shape)
{
    const int base = shape->entity & 0xff;
    return base == SG_ENTITY_LINE || base == SG_ENTITY_SIMPLE_LINE;
}
bool parametric(const SgShape* shape)
{
    return shape->parametric && (shape->flags & SG_FLAG_PARAMETRIC);
}

/* Calls ring(first, closing) for each ring of an area part; closing is the last point of the
 * part repeating the ring's first point (next_repeat: the next one). Answers false when a ring
 * has no closing point; the rest of the part is then not visited. */
template <typename Ring>
bool walk_rings(const SgShape* shape, sgk::PartRange part, bool next_repeat, Ring&& ring)
{
    const sgk::RingCloser closer(shape, part, next_repeat);
    for (int32_t start = part.first; start < part.end;) {
        const int32_t close = closer.close(start);
        if (close < 0) return false;
        ring(start, close);
        start = close + 1;
    }
    return true;
}

template <typename Part> void walk_parts(const SgShape* shape, Part&& visit)
{
    if (!shape->points) return;
    sgk::PartRange part;
    for (int32_t from = 0; sgk::next_part(shape, from, &part); from = part.end + 1)
        if (part.end > part.first) visit(part);
}

} // namespace

extern "C" {

double SgsPathLength(const SgSimpleIntPoint* first, const SgSimpleIntPoint* last)
{
    return sgk::path_length(first, last);
}

double SgsPathLength3D(const SgSimpleIntPoint* first, const SgSimpleIntPoint* last, const int64_t* z)
{
    double sum = 0.0;
    for (const SgSimpleIntPoint* p = first; p < last; ++p, ++z) {
        const double dx = static_cast<double>(p[1].x - p[0].x);
        const double dy = static_cast<double>(p[1].y - p[0].y);
        const double dz = static_cast<double>(z[1] - z[0]);
        sum += sqrt(dx * dx + dy * dy + dz * dz);
    }
    return sum;
}

double SgsShapeLength(SgShape* shape)
{
    if (parametric(shape)) return SgsParametricShapeLength(shape);
    double sum = 0.0;
    bool closed = true;
    const bool next_repeat = sgk::inclusions_are_rings(shape);
    walk_parts(shape, [&](sgk::PartRange part) {
        if (!closed) return;
        const SgSimpleIntPoint* pts = shape->points;
        if (is_line(shape)) {
            sum += SgsPathLength(pts + part.first, pts + part.end - 1);
        } else if (is_area(shape)) {
            closed = walk_rings(shape, part, next_repeat,
                                [&](int32_t a, int32_t b) { sum += SgsPathLength(pts + a, pts + b); });
        }
    });
    return closed ? sum : 0.0;
}

double SgsShapeLength3D(const SgShape* shape)
{
    if (parametric(shape)) return SgsParametricShapeLength3D(shape);
    if (!shape->zvalues) return 0.0;
    double sum = 0.0;
    bool closed = true;
    const SgSimpleIntPoint* pts = shape->points;
    const auto run = [&](int32_t a, int32_t b) { sum += SgsPathLength3D(pts + a, pts + b, shape->zvalues + a); };
    walk_parts(shape, [&](sgk::PartRange part) {
        if (!closed) return;
        if (is_line(shape)) run(part.first, part.end - 1);
        else if (is_area(shape)) closed = walk_rings(shape, part, false, run);
    });
    return closed ? sum : 0.0;
}

double SgsShapeArea(const SgShape* shape)
{
    if (parametric(shape)) return SgsParametricShapeArea(shape);
    double sum = 0.0;
    const SgSimpleIntPoint* pts = shape->points;
    walk_parts(shape, [&](sgk::PartRange part) {
        if (is_area(shape)) {
            /* A ring that does not close ends its part: the rest is skipped. */
            walk_rings(shape, part, false, [&](int32_t a, int32_t b) { sum += SgsShellArea(pts + a, pts + b); });
        } else {
            sum += SgsShellArea(pts + part.first, pts + part.end - 1);
        }
    });
    return sum;
}

} // extern "C"
