/* Pair overlays of the overlay driver: points against a line, points against an area, and a
 * line against an area. Only the lower-dimensional operand is split: its pieces on or in the
 * other shape form the common list, the rest its one-sided output; the other operand's own
 * part is never produced, so the second one-sided output stays empty. Point outputs carry x
 * and y only. */
#include <algorithm>
#include <new>
#include <vector>

#include "shape/kernel/sg_relation.h"
#include "shape/kernel/sg_segment.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_memory.h"
#include "shape/operations/sg_overlay.h"
#include "shape/operations/sg_overlay_ops_work.h"

namespace sgops {

namespace pairs_detail {

/* A one-slot common list with an empty shape of the coordinate reference: 0 or a status. */
SgStatus new_list(const SgCoordRef* coordref, SgShape*** list)
{
    *list = static_cast<SgShape**>(SgsCalloc(1, sizeof(SgShape*)));
    if (!*list) return SG_OUT_OF_MEMORY;
    if (SgStatus st = SgShapeCreate(coordref, &(*list)[0])) {
        SgsFree(*list);
        *list = nullptr;
        return st;
    }
    return SG_SUCCESS;
}

void free_list(SgShape*** list)
{
    if (!*list) return;
    SgShapeFree((*list)[0]);
    SgsFree(*list);
    *list = nullptr;
}

void add_point(SgShape* s, const SgSimpleIntPoint& p) { s->points[s->numpts++] = p; }

/* Gives a point output its type by its count and verifies it: 0 or a status. */
SgStatus finish_points(SgShape* s)
{
    s->entity = static_cast<int16_t>(s->numpts > 1 ? SG_ENTITY_POINT | SG_ENTITY_MULTIPART : SG_ENTITY_POINT);
    return SgsShapeVerify(s);
}

/* Steps shared by the point overlays once every point is sorted: type and verify first-only
 * and the common shape, drop an empty common list. */
SgStatus finish_point_overlay(int32_t* count, SgShape* first_only, SgShape*** list, SgShape* second_only)
{
    if (first_only->numpts > 0 && finish_points(first_only) != SG_SUCCESS) {
        S_OverlayCleanup(first_only, list, second_only);
        return SG_INVALID_SHAPE;
    }
    SgShape* common = (*list)[0];
    if (common->numpts == 0) {
        free_list(list);
        *count = 0;
        return SG_SUCCESS;
    }
    if (finish_points(common) != SG_SUCCESS) {
        S_OverlayCleanup(first_only, list, second_only);
        return SG_INVALID_SHAPE;
    }
    *count = 1;
    return SG_SUCCESS;
}

/* Marks the points lying on a segment of the line, each point once. The points are searched
 * by x within each segment's box, so a segment looks only at the points in its x range. */
void mark_points_on_line(const SgShape* points, const SgShape* line, std::vector<uint8_t>& marks)
{
    std::vector<int32_t> by_x(static_cast<size_t>(points->numpts));
    for (int32_t i = 0; i < points->numpts; ++i) by_x[static_cast<size_t>(i)] = i;
    const SgSimpleIntPoint* pts = points->points;
    std::sort(by_x.begin(), by_x.end(), [pts](int32_t a, int32_t b) { return pts[a].x < pts[b].x; });
    const SgSimpleIntPoint* lp = line->points;
    for (int32_t i = 0; i + 1 < line->numpts; ++i) {
        if (SgIsPartSeparator(lp[i + 1])) {
            ++i; /* the segments into and out of the separator are no segments */
            continue;
        }
        const SgSimpleIntPoint& a = lp[i];
        const SgSimpleIntPoint& b = lp[i + 1];
        const int64_t minx = std::min(a.x, b.x), maxx = std::max(a.x, b.x);
        const int64_t miny = std::min(a.y, b.y), maxy = std::max(a.y, b.y);
        auto it = std::lower_bound(by_x.begin(), by_x.end(), minx, [pts](int32_t k, int64_t x) { return pts[k].x < x; });
        for (; it != by_x.end() && pts[*it].x <= maxx; ++it) {
            const int32_t k = *it;
            if (marks[static_cast<size_t>(k)] || pts[k].y < miny || pts[k].y > maxy) continue;
            if (SgsPointOnLine(&lp[i], &pts[k])) marks[static_cast<size_t>(k)] = 1;
        }
    }
}

/* The probe of the point/area test: a one-point record sharing the point operand's coordinate
 * reference; not an active shape. */
struct Probe {
    SgShape shape = {};
    SgSimpleIntPoint point = {};
    explicit Probe(const SgShape* points)
    {
        shape.coordref = points->coordref;
        shape.entity = SG_ENTITY_POINT;
        shape.numpts = 1;
        shape.capacity = 1;
        shape.points = &point;
    }
    void place(const SgSimpleIntPoint& p)
    {
        point = p;
        shape.envelope = {p.x, p.y, p.x, p.y};
        shape.flags = SG_FLAG_EXTENT_VALID;
    }
};

/* Whether the probe lies in the area or on its boundary: 1, 0 or a negative status. */
int probe_in_area(Probe& probe, SgStagedShape* area)
{
    SgStagedShape wrap = {};
    wrap.shape = &probe.shape;
    SgRelationMatrix matrix;
    SgRelationMask mask = 0;
    const SgStatus st = SgsShapeFindRelation3(&wrap, area, &matrix, &mask);
    SgsFree(wrap.block);
    if (st != SG_SUCCESS) return st;
    return (mask & 0x806) ? 1 : 0;
}

} // namespace pairs_detail

using namespace pairs_detail;

SgStatus S_InitPointOverlay(const SgShape* points, const SgShape* other, SgShape* first_only, SgShape*** list,
                            SgShape* second_only)
{
    SgsShapeMakeEmpty(first_only);
    SgsShapeMakeEmpty(second_only);
    const int32_t n = std::max(points->numpts, other->numpts);
    for (SgShape* s : {first_only, second_only}) {
        drop_arrays(s, false, false); /* point outputs carry x and y only */
        if (SgStatus st = SgsShapeAllocate(s, n, 0, 0)) return st;
    }
    if (SgStatus st = new_list(points->coordref, list)) return st;
    if (SgStatus st = SgsShapeAllocate((*list)[0], n, 0, 0)) {
        free_list(list);
        return st;
    }
    return SG_SUCCESS;
}

void S_OverlayCleanup(SgShape* first_only, SgShape*** list, SgShape* second_only)
{
    empty(first_only);
    empty(second_only);
    if (list) free_list(list);
}

SgStatus S_OverlayPointLine(SgShape* points, SgShape* line, int32_t* count, SgShape* first_only, SgShape*** list,
                            SgShape* second_only)
{
    if (SgStatus st = S_InitPointOverlay(points, line, first_only, list, second_only)) return st;
    std::vector<uint8_t> marks;
    try {
        marks.assign(static_cast<size_t>(points->numpts), 0);
        mark_points_on_line(points, line, marks);
    } catch (const std::bad_alloc&) {
        S_OverlayCleanup(first_only, list, second_only);
        return SG_OUT_OF_MEMORY;
    }
    SgShape* common = (*list)[0];
    for (int32_t i = 0; i < points->numpts; ++i)
        add_point(marks[static_cast<size_t>(i)] ? common : first_only, points->points[i]);
    return finish_point_overlay(count, first_only, list, second_only);
}

SgStatus S_OverlayPointPolygon(SgShape* points, SgShape* area, int32_t* count, SgShape* first_only, SgShape*** list,
                               SgShape* second_only)
{
    Probe probe(points);
    if (SgStatus st = S_InitPointOverlay(points, area, first_only, list, second_only)) return st;
    /* The area is staged once, on the first point inside its envelope, for every probe. */
    SgStagedShape staged = {};
    staged.shape = area;
    SgShape* common = (*list)[0];
    SgStatus st = SG_SUCCESS;
    for (int32_t i = 0; i < points->numpts && st == SG_SUCCESS; ++i) {
        const SgSimpleIntPoint& p = points->points[i];
        const SgIntEnvelope& e = area->envelope;
        int in = 0;
        if (p.x >= e.minx && p.x <= e.maxx && p.y >= e.miny && p.y <= e.maxy) {
            probe.place(p);
            in = probe_in_area(probe, &staged);
            if (in < 0) st = in;
        }
        add_point(in > 0 ? common : first_only, p);
    }
    SgsFree(staged.block);
    if (st != SG_SUCCESS) {
        S_OverlayCleanup(first_only, list, second_only);
        return st;
    }
    return finish_point_overlay(count, first_only, list, second_only);
}

SgStatus S_OverlayLinePolygon(SgShape* line, SgShape* area, int32_t* count, SgShape* first_only, SgShape*** list,
                              SgShape* second_only)
{
    SgsShapeMakeEmpty(first_only);
    SgsShapeMakeEmpty(second_only);
    *list = nullptr;
    SgOverlayResult result = {};
    if (SgStatus st = SgsLineAreaOverlay(area, line, &result)) return st;
    SgStatus st = SG_SUCCESS;
    if (result.first_only) st = SgsShapeDuplicate(result.first_only, first_only);
    if (st == SG_SUCCESS && result.common) {
        st = new_list(line->coordref, list);
        if (st == SG_SUCCESS) {
            st = SgsShapeDuplicate(result.common, (*list)[0]);
            if (st != SG_SUCCESS) free_list(list);
            else *count = 1;
        }
        if (st != SG_SUCCESS) SgsShapeMakeEmpty(first_only);
    }
    SgsFreeOverlay(&result.block);
    return st;
}

} // namespace sgops
