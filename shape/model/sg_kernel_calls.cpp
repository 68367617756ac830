// Bridge from the shape model to the shape kernel's verification and measures.
// SEAM: the kernel's SgsShapeVerify and measures are not linked into the tree yet. Until
// they are, verification is the normalisation it begins with (SgsNvelop: no crossing or
// orientation checks), and the measures below are stand-ins following the kernel's rules
// (rings close at the last repetition of their start point in the part). Each entry is
// replaced by the kernel call of the same meaning as soon as that call lands.
#include "shape/model/sg_kernel_calls.h"

#include <cmath>

#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_part_count.h"
#include "shape/model/sg_shape.h"

namespace {

using sgmodel::is_separator;

double segment_length(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    const double dx = static_cast<double>(b.x - a.x), dy = static_cast<double>(b.y - a.y);
    if (dx == 0.0) return std::fabs(dy);
    if (dy == 0.0) return std::fabs(dx);
    return std::sqrt(dx * dx + dy * dy);
}

// Calls ring(first, closing) for every ring of an area, or part(first, last) for every part
// of a line; false when a ring does not close.
template <typename Ring, typename Part>
bool for_each_run(const SgShape* s, Ring ring, Part part)
{
    const bool area = (s->entity & 0xFF) == SG_ENTITY_AREA;
    int32_t first = 0;
    while (first < s->numpts) {
        int32_t end = first;
        while (end < s->numpts && !is_separator(s->points[end])) ++end;
        const int32_t last = end - 1;
        if (!area) {
            if (last > first) part(first, last);
        } else {
            for (int32_t q = first; q <= last;) {
                int32_t c = last;
                while (c > q && !(s->points[c].x == s->points[q].x && s->points[c].y == s->points[q].y)) --c;
                if (c == q) return false;
                ring(q, c);
                q = c + 1;
            }
        }
        first = end + 1;
    }
    return true;
}

}  // namespace

namespace sgmodel {

SgStatus verify_shape(SgShape* shape)
{
    if (!shape) return SG_INVALID_POINTER;
    return SgsNvelop(shape);
}

double shell_area(const SgSimpleIntPoint* first, const SgSimpleIntPoint* closing)
{
    double sum = 0.0;
    for (const SgSimpleIntPoint* p = first; p < closing; ++p)
        sum += static_cast<double>(p[0].x - first->x) * static_cast<double>(p[1].y - first->y) -
               static_cast<double>(p[1].x - first->x) * static_cast<double>(p[0].y - first->y);
    return sum / 2.0;
}

double path_length(const SgSimpleIntPoint* first, const SgSimpleIntPoint* last)
{
    double sum = 0.0;
    for (const SgSimpleIntPoint* p = first; p < last; ++p) sum += segment_length(p[0], p[1]);
    return sum;
}

double path_length_3d(const SgSimpleIntPoint* first, const SgSimpleIntPoint* last, const int64_t* z)
{
    double sum = 0.0;
    for (const SgSimpleIntPoint* p = first; p < last; ++p, ++z) {
        const double dx = static_cast<double>(p[1].x - p[0].x), dy = static_cast<double>(p[1].y - p[0].y);
        const double dz = static_cast<double>(z[1] - z[0]);
        sum += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return sum;
}

double shape_area(const SgShape* s)
{
    if (SgShapeIsParametric(s)) return SgsParametricShapeArea(s);
    if ((s->entity & 0xFF) != SG_ENTITY_AREA) return 0.0;
    double sum = 0.0;
    for_each_run(s, [&](int32_t a, int32_t b) { sum += shell_area(s->points + a, s->points + b); },
                 [](int32_t, int32_t) {});
    return sum;
}

double shape_length(SgShape* s)
{
    if (SgShapeIsParametric(s)) return SgsParametricShapeLength(s);
    if (s->entity == SG_ENTITY_NIL || (s->entity & SG_ENTITY_POINT)) return 0.0;
    double sum = 0.0;
    auto run = [&](int32_t a, int32_t b) { sum += path_length(s->points + a, s->points + b); };
    return for_each_run(s, run, run) ? sum : 0.0;
}

double shape_length_3d(const SgShape* s)
{
    if (SgShapeIsParametric(s)) return SgsParametricShapeLength3D(s);
    if (!s->zvalues || s->entity == SG_ENTITY_NIL || (s->entity & SG_ENTITY_POINT)) return 0.0;
    double sum = 0.0;
    auto run = [&](int32_t a, int32_t b) { sum += path_length_3d(s->points + a, s->points + b, s->zvalues + a); };
    return for_each_run(s, run, run) ? sum : 0.0;
}

}  // namespace sgmodel
