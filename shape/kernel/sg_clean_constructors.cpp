/* Constructors that clean what they build: an area from plane rings that may cross or touch
 * (the text and binary readers and reprojection use it), and a simple line split at its own
 * crossings by a union with itself. Both leave the shape empty when they fail after their
 * argument checks. */
#include <algorithm>
#include <memory>
#include <vector>

#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_clean_seams.h"
#include "shape/kernel/sg_clean_work.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/kernel/sg_vertical_steps.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_shape.h"

namespace {

struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeFree>;

/* Offsets of several parts must lie in 0 .. count - 1 and not decrease: a negative or a
 * decreasing offset would give a part of negative size. */
bool offsets_ok(int32_t count, int32_t parts, const int32_t* offsets)
{
    if (parts < 2) return true;
    for (int32_t i = 0; i < parts; ++i) {
        if (offsets[i] < 0 || offsets[i] >= count) return false;
        if (i > 0 && offsets[i] < offsets[i - 1]) return false;
    }
    return true;
}

void drop_unwanted_arrays(SgShape* shape, bool with_z, bool with_m)
{
    if (!with_z) {
        SgsFree(shape->zvalues);
        shape->zvalues = nullptr;
    }
    if (!with_m) {
        SgsFree(shape->mvalues);
        shape->mvalues = nullptr;
    }
}

bool same_xy(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

/* Whether the way a -> b -> c turns straight back at b (or stays at b). */
bool turns_back(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b, const SgSimpleIntPoint& c)
{
    using wide = __int128;
    const wide cross = static_cast<wide>(b.x - a.x) * (c.y - b.y) - static_cast<wide>(b.y - a.y) * (c.x - b.x);
    const wide dot = static_cast<wide>(b.x - a.x) * (c.x - b.x) + static_cast<wide>(b.y - a.y) * (c.y - b.y);
    return cross == 0 && dot <= 0;
}

/* Rounding to the grid turns narrow bays and points of a ring into spikes: stretches run out
 * along a line and straight back, which cover nothing. Each closed run of the shape's parts
 * loses its spikes and repeated points, and a run left without area is dropped; z and m go
 * with their points. Cleaning then starts from the rings that carry the area: a spike's tip
 * may lie within half a cell of a segment of the ring that its removal makes a neighbour of
 * the tip's own segments, and cleaning would cut the ring there into spikes again, losing
 * the area. */
void drop_spikes_in_rings(SgShape* shape)
{
    const SgSimpleIntPoint* const p = shape->points;
    std::vector<int32_t> kept, run;
    bool changed = false;
    for (int32_t first = 0; first < shape->numpts;) {
        int32_t end = first;
        while (end < shape->numpts && !SgIsPartSeparator(p[end])) ++end;
        const std::vector<std::pair<int32_t, int32_t>> runs = sgclean::closed_runs(p, first, end);
        const size_t part_start = kept.size();
        if (runs.empty()) {
            /* Runs that do not close: left as they are, for cleaning to answer. */
            for (int32_t i = first; i < end; ++i) kept.push_back(i);
        }
        for (const auto& [from, close] : runs) {
            /* One pass with a stack: a point that makes the walk turn straight back at the top
             * takes the top off; then the same where the walk closes, at both ends. */
            run.clear();
            for (int32_t i = from; i < close; ++i) {
                while (!run.empty() && (same_xy(p[run.back()], p[i]) ||
                                        (run.size() >= 2 && turns_back(p[run[run.size() - 2]], p[run.back()], p[i])))) {
                    run.pop_back();
                    changed = true;
                }
                run.push_back(i);
            }
            size_t lo = 0;
            for (bool again = true; again && run.size() - lo >= 3;) {
                again = false;
                if (turns_back(p[run[run.size() - 2]], p[run.back()], p[run[lo]])) {
                    run.pop_back();
                    again = changed = true;
                } else if (turns_back(p[run.back()], p[run[lo]], p[run[lo + 1]])) {
                    ++lo;
                    again = changed = true;
                }
            }
            run.erase(run.begin(), run.begin() + static_cast<long>(lo));
            if (run.size() >= 3) {
                kept.insert(kept.end(), run.begin(), run.end());
                kept.push_back(run.front());
            } else {
                changed = true;
            }
        }
        if (end < shape->numpts && kept.size() > part_start) kept.push_back(end);
        first = end + 1;
    }
    if (!kept.empty() && SgIsPartSeparator(p[kept.back()])) kept.pop_back();
    /* Nothing with area left: the rings stay as they are, for cleaning to answer. */
    if (!changed || kept.empty()) return;
    std::vector<SgSimpleIntPoint> points;
    std::vector<int64_t> zs, ms;
    for (int32_t i : kept) {
        points.push_back(p[i]);
        if (shape->zvalues) zs.push_back(shape->zvalues[i]);
        if (shape->mvalues) ms.push_back(shape->mvalues[i]);
    }
    std::copy(points.begin(), points.end(), shape->points);
    if (shape->zvalues) std::copy(zs.begin(), zs.end(), shape->zvalues);
    if (shape->mvalues) std::copy(ms.begin(), ms.end(), shape->mvalues);
    shape->numpts = static_cast<int32_t>(points.size());
}

SgStatus build_and_clean(int32_t count, int32_t parts, const int32_t* offsets, const SgSimplePoint* points,
                         const double* z, const double* m, SgShape* shape)
{
    SgsShapeMakeEmpty(shape);
    drop_unwanted_arrays(shape, z != nullptr, m != nullptr);
    const int64_t room = parts + static_cast<int64_t>(count / 3) * 5 + 5;
    if (room > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(shape, static_cast<int32_t>(room), z ? 1 : 0, m ? 1 : 0)) return st;
    int32_t kept = 0;
    if (SgStatus st = sgk::fill_parts_in_system(count, parts, offsets, points, z, m, shape, &kept)) return st;
    /* A vertical step is one vertex, the highest, before the rings are found: taken as two
     * points, its second would close the ring it starts, or lose its z to the spike pass. */
    shape->entity = SG_ENTITY_AREA;
    if (SgStatus st = sgk::merge_vertical_steps(shape)) return st;
    drop_spikes_in_rings(shape);
    kept = 1;
    for (int32_t i = 0; i < shape->numpts; ++i) kept += SgIsPartSeparator(shape->points[i]) ? 1 : 0;
    shape->entity = static_cast<int16_t>(kept > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
    if (SgStatus st = SgsNvelop(shape)) return st;
    SgsShapeSetExtentFlag(shape, 1);

    SgShape* raw = nullptr;
    if (SgStatus st = SgShapeCreate(shape->coordref, &raw)) return st;
    ShapePtr result(raw);
    const int64_t out_room = 2 * static_cast<int64_t>(shape->numpts);
    if (out_room > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(raw, static_cast<int32_t>(out_room), shape->zvalues ? 1 : 0,
                                       shape->mvalues ? 1 : 0))
        return st;
    if (SgStatus st = SgsCleanArea(shape, raw)) return st;
    /* Crossings rounded to the grid may cross again: the area built is the one verification
     * takes as it is, cleaned again while it refuses it. */
    if (SgStatus st = SgsShapeVerifyOrClean(raw)) return st;
    return SgsShapeDuplicate(raw, shape);
}

SgStatus copy_of(const SgShape* shape, ShapePtr& copy)
{
    SgShape* raw = nullptr;
    if (SgStatus st = SgShapeCreate(shape->coordref, &raw)) return st;
    copy.reset(raw);
    return SgShapeDuplicate(shape, raw);
}

} // namespace

extern "C" {

SgStatus SgShapeGenerateCleanPolygon(int32_t count, int32_t parts, const int32_t* offsets,
                                     const SgSimplePoint* points, const double* z,
                                     const double* m, SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (count < 1 || parts < 1) return SG_INVALID_PARAM_VALUE;
    if (!points || (parts > 1 && !offsets)) return SG_INVALID_POINTER;
    if (shape->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    if (!offsets_ok(count, parts, offsets)) return SG_INVALID_PART_OFFSET;
    const SgStatus st = build_and_clean(count, parts, offsets, points, z, m, shape);
    if (st != SG_SUCCESS) SgsShapeMakeEmpty(shape);
    return st;
}

SgStatus SgShapeGenerateCleanSimpleLine(int32_t count, int32_t parts, const int32_t* offsets,
                                        const SgSimplePoint* points, const double* z,
                                        const double* m, SgShape* shape)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    SgShape* raw = nullptr;
    if (SgStatus st = SgShapeCreate(shape->coordref, &raw)) {
        SgsShapeMakeEmpty(shape);
        return st;
    }
    ShapePtr line(raw);
    if (SgStatus st = SgSubGenerateLinearShape(count, parts, offsets, points, z, m, SG_ENTITY_SIMPLE_LINE, raw))
        return st;
    ShapePtr second;
    if (SgStatus st = copy_of(raw, second)) {
        SgsShapeMakeEmpty(shape);
        return st;
    }
    if (SgStatus st = sgclean::self_union(raw, second.get(), shape)) {
        SgsShapeMakeEmpty(shape);
        return st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR ? SG_INVALID_SHAPE : st;
    }
    if (shape->entity & SG_ENTITY_LINE) shape->entity = static_cast<int16_t>(shape->entity + 2);
    return SG_SUCCESS;
}

} // extern "C"
