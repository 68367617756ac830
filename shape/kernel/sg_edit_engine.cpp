// The editing engine in system units: holes added to the smallest outer ring around them and
// removed, lines extended at a free end, points moved and deleted everywhere they occur, the
// path between two points replaced by new points or by a circular arc, and a one-ring area
// opened into a simple line. Each operation checks, locates, snapshots, edits and verifies;
// a failed verification puts the snapshot back, so an edit is all or nothing.
#include "shape/kernel/sg_edit.h"

#include <cmath>
#include <utility>

#include "shape/kernel/sg_arcs.h"
#include "shape/kernel/sg_edit_work.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_part_count.h"

namespace sged {

namespace {

int base_type(const SgShape* s) { return s->entity & 0xFF; }

bool is_path_type(int base)
{
    return base == SG_ENTITY_LINE || base == SG_ENTITY_SIMPLE_LINE || base == SG_ENTITY_AREA;
}

// A staged copy of the shape's rings that releases its block.
struct StagedRings {
    SgStagedShape staged{};
    SgStatus status;
    explicit StagedRings(SgShape* s)
    {
        staged.shape = s;
        status = SgsStageShape(&staged, nullptr);
    }
    ~StagedRings() { SgsFree(staged.block); }
    StagedRings(const StagedRings&) = delete;
    StagedRings& operator=(const StagedRings&) = delete;
    int32_t index(const SgSimpleIntPoint* p) const { return static_cast<int32_t>(p - staged.shape->points); }
};

// The closing position of the outer ring that contains the probe point and has the smallest
// envelope; -1 when none does.
int32_t enclosing_ring_end(const StagedRings& rings, const SgSimpleIntPoint& probe)
{
    double best = 1e45;
    int32_t chosen = -1;
    for (const SgStagedShell* sh = rings.staged.shells_first; sh < rings.staged.shells_end; ++sh) {
        if (!(sh->area > 0) || !SgsPointInShell(&probe, sh)) continue;
        const double size = static_cast<double>(sh->envelope.maxx - sh->envelope.minx) *
                            static_cast<double>(sh->envelope.maxy - sh->envelope.miny);
        if (size < best) {
            best = size;
            chosen = rings.index(sh->last_point);
        }
    }
    return chosen;
}

// Replaces what lies between the located start and end by the new points (count may be 0).
void change_located_path(SgShape* s, int32_t first, int32_t last, int32_t start, int32_t end, int r,
                         const SgIntPoint* points, int32_t count)
{
    int32_t at;
    if (start < end && r == 1) {
        sed_closegap(s, end, start + 1);
        at = start + 1;
    } else if (start > end && r == -1) {
        sed_closegap(s, start, end + 1);
        at = end + 1;
    } else {
        // The run wraps through the ring's closing point: the ring is rebuilt to run from the
        // lower position to the higher one and close with a copy of the lower point.
        const int32_t lo = start < end ? start : end;
        const int32_t hi = start < end ? end : start;
        if (last - hi >= 2) sed_closegap(s, last + 1, hi + 2);
        sed_copypoint(s, lo, hi + 1);
        sed_closegap(s, lo, first);
        at = hi + 1 - (lo - first);
    }
    if (count > 0) sed_insertpoints(s, at, points, r == 1 ? count : -count);
}

// Rebuilds the ring of a one-ring area, from the snapshot's values, as a line running from
// position hi to the closing point and on from the second point to position lo.
void open_ring(SgShape* s, const Snapshot& saved, int32_t lo, int32_t hi)
{
    const int32_t n = saved.record().numpts;
    int32_t k = 0;
    auto take = [&](int32_t i) {
        s->points[k] = saved.points()[i];
        if (s->zvalues) s->zvalues[k] = saved.z()[i];
        if (s->mvalues) s->mvalues[k] = saved.m()[i];
        ++k;
    };
    for (int32_t i = hi; i < n; ++i) take(i);
    for (int32_t i = 1; i <= lo; ++i) take(i);
    s->numpts = k;
}

// Inner points of the arc from start to end (both included in arc[0 .. count - 1]) as new
// points, z and m interpolated between the ends. A measure is interpolated only between two
// measured ends; otherwise the new points have none.
void arc_inner_points(const SgSimpleIntPoint* arc, int32_t count, const SgIntPoint& start, const SgIntPoint& end,
                      SgIntPoint* out)
{
    const int32_t k = count - 2;
    const bool measured = start.m >= 0 && end.m >= 0;
    for (int32_t i = 1; i <= k; ++i) {
        const double f = static_cast<double>(i) / (k + 1);
        const double z = static_cast<double>(start.z) + f * static_cast<double>(end.z - start.z);
        const double m = static_cast<double>(start.m) + f * static_cast<double>(end.m - start.m);
        out[i - 1] = SgIntPoint{arc[i].x, arc[i].y, static_cast<int64_t>(z + 0.5),
                                measured ? static_cast<int64_t>(m + 0.5) : -1};
    }
}

SgStatus change_path(SgShape* s, const SgIntPoint* start, const SgIntPoint* via, const SgIntPoint* end,
                     const SgIntPoint* points, int32_t count)
{
    if (!s || !start || !end) return SG_INVALID_POINTER;
    if (points && count <= 0) return SG_NO_RESULT;
    if (!points) count = 0;
    if (!is_path_type(base_type(s))) return SG_INVALID_ENTITY_TYPE;
    if (s->numpts < 1) return SG_PATH_NOT_FOUND;
    if (!has_room(s, count)) return SG_BUFFER_TOO_SMALL;
    int32_t cursor = 0, first = 0, last = 0, at_start = 0, at_end = 0, r = 0;
    while (sed_getpiece(s, &cursor, &first, &last)) {
        r = sed_findstring(s, first, last, start, via, end, &at_start, &at_end);
        if (r != 0) break;
        cursor = last + 1;
    }
    if (r == SG_OUT_OF_MEMORY) return r;
    if (r == 0) return SG_PATH_NOT_FOUND;
    Snapshot saved(s);
    if (!saved.ok()) return SG_OUT_OF_MEMORY;
    change_located_path(s, first, last, at_start, at_end, r, points, count);
    return commit_edit(s, saved);
}

SgStatus replace_path_with_arc(SgShape* s, const SgIntPoint* start, const SgIntPoint* via, const SgIntPoint* end,
                               int32_t n, double radius)
{
    if (!s || !start || !end) return SG_INVALID_POINTER;
    if (!is_path_type(base_type(s))) return SG_INVALID_ENTITY_TYPE;
    const int64_t wanted = n < 0 ? -static_cast<int64_t>(n) : n;
    const int32_t steps = static_cast<int32_t>(wanted < 16 ? 16 : wanted > 400 ? 400 : wanted);
    if (steps > 96 || steps % 4 != 0) return SG_NO_RESULT;  // no circle template of that size
    const SgSimpleIntPoint a{start->x, start->y}, b{end->x, end->y};
    SgSimplePoint c{};
    if (SgsCalcArcCenter(radius, &a, &b, &c) != SG_SUCCESS) return SG_INVALID_RADIUS;
    const SgSimpleIntPoint center{static_cast<int64_t>(c.x + 0.5), static_cast<int64_t>(c.y + 0.5)};
    const double r = std::fabs(radius);

    // One work block: the template, the arc with its end points, the new points.
    const int32_t room = steps + 3;
    struct Work {
        SgCircleTemplateStep steps[96];
        SgSimpleIntPoint arc[96 + 3];
        SgIntPoint inner[96 + 3];
    };
    Block<Work> work(1);
    if (!work.ok()) return SG_OUT_OF_MEMORY;
    SgSimpleIntPoint* arc = work.get()->arc;
    SgCircleTemplate circle{steps, work.get()->steps};
    if (SgStatus st = SgsGenerateCircleTemplate(&circle)) return st;
    const int32_t count = n >= 0 ? SgsTemplateArcSegment(&a, &b, &center, &circle, arc, arc + room, r)
                                 : SgsTemplateArcSegment(&b, &a, &center, &circle, arc, arc + room, r);
    if (count < 0) return count;
    if (count <= 2) return SG_SUCCESS;  // no inner point: nothing changes
    if (n < 0) {
        for (int32_t i = 1, j = count - 2; i < j; ++i, --j) std::swap(arc[i], arc[j]);
    }
    arc_inner_points(arc, count, *start, *end, work.get()->inner);
    return change_path(s, start, via, end, work.get()->inner, count - 2);
}

}  // namespace

SgStatus add_donut(SgShape* shape, const SgIntPoint* points, int32_t count)
{
    if (!shape || !points) return SG_INVALID_POINTER;
    if (count <= 3) return SG_NO_RESULT;
    if (base_type(shape) != SG_ENTITY_AREA) return SG_INVALID_ENTITY_TYPE;
    if (!has_room(shape, count)) return SG_BUFFER_TOO_SMALL;
    const SgSimpleIntPoint probe{points[0].x + (points[1].x - points[0].x) / 2,
                                 points[0].y + (points[1].y - points[0].y) / 2};
    int32_t closing;
    {
        StagedRings rings(shape);
        if (rings.status != SG_SUCCESS) return rings.status;
        closing = enclosing_ring_end(rings, probe);
    }
    if (closing < 0) return SG_NO_RESULT;
    Snapshot saved(shape);
    if (!saved.ok()) return SG_OUT_OF_MEMORY;
    sed_insertpoints(shape, closing + 1, points, count);
    return commit_edit(shape, saved);
}

SgStatus delete_donut(SgShape* shape, const SgSimpleIntPoint* point)
{
    if (!shape || !point) return SG_INVALID_POINTER;
    if (base_type(shape) != SG_ENTITY_AREA) return SG_INVALID_ENTITY_TYPE;
    int32_t first = -1, closing = -1;
    {
        StagedRings rings(shape);
        if (rings.status != SG_SUCCESS) return rings.status;
        for (const SgStagedShell* sh = rings.staged.shells_first; sh < rings.staged.shells_end && first < 0; ++sh) {
            if (!(sh->area < 0)) continue;
            for (const SgSimpleIntPoint* p = sh->first_point; p <= sh->last_point; ++p) {
                if (p->x == point->x && p->y == point->y) {
                    first = rings.index(sh->first_point);
                    closing = rings.index(sh->last_point);
                    break;
                }
            }
        }
    }
    if (first < 0) return SG_POINT_NOT_FOUND;
    Snapshot saved(shape);
    if (!saved.ok()) return SG_OUT_OF_MEMORY;
    sed_closegap(shape, closing + 1, first);
    return commit_edit(shape, saved);
}

SgStatus extend_line(SgShape* shape, const SgIntPoint* end, const SgIntPoint* points, int32_t count)
{
    if (!shape || !end) return SG_INVALID_POINTER;
    if (count <= 0 || !points) return count <= 0 ? SG_NO_RESULT : SG_INVALID_POINTER;
    const int type = base_type(shape);
    if (type != SG_ENTITY_LINE && type != SG_ENTITY_SIMPLE_LINE) return SG_INVALID_ENTITY_TYPE;
    // Room for the new points, which also covers the position past the last point where the
    // end point is put to be compared with the shape's points.
    if (!has_room(shape, count)) return SG_BUFFER_TOO_SMALL;
    if (shape->numpts < 1) return SG_INVALID_END_POINT;
    const int32_t probe = shape->numpts;
    shape->points[probe] = SgSimpleIntPoint{end->x, end->y};
    if (shape->zvalues) shape->zvalues[probe] = end->z;
    auto same = [&](int32_t i) {
        const SgSimpleIntPoint& p = shape->points[i];
        return p.x == end->x && p.y == end->y && (!shape->zvalues || shape->zvalues[i] == end->z);
    };
    int32_t cursor = 0, first = 0, last = 0, at = -1, signed_count = count;
    while (sed_getpiece(shape, &cursor, &first, &last)) {
        cursor = last + 1;
        if (type == SG_ENTITY_SIMPLE_LINE && sed_compare_points(shape, first, last) == 0) continue;
        if (same(first)) {
            at = first;
            signed_count = -count;  // reversed, so the first new point lies next to the old end
            break;
        }
        if (same(last)) {
            at = last + 1;
            break;
        }
    }
    if (at < 0) return SG_INVALID_END_POINT;
    Snapshot saved(shape);
    if (!saved.ok()) return SG_OUT_OF_MEMORY;
    sed_insertpoints(shape, at, points, signed_count);
    return commit_edit(shape, saved);
}

SgStatus move_point(SgShape* shape, const SgIntPoint* old_point, const SgIntPoint* new_point)
{
    if (!shape || !old_point || !new_point) return SG_INVALID_POINTER;
    if (new_point->x < 0 || new_point->y < 0) return SG_INVALID_SYSTEM_UNITS;
    Snapshot saved(shape);
    if (!saved.ok()) return SG_OUT_OF_MEMORY;
    bool moved = false;
    for (int32_t i = sed_ptscan(shape, 0, *old_point); i < shape->numpts; i = sed_ptscan(shape, i + 1, *old_point)) {
        shape->points[i] = SgSimpleIntPoint{new_point->x, new_point->y};
        if (shape->zvalues) shape->zvalues[i] = new_point->z;
        if (shape->mvalues) shape->mvalues[i] = new_point->m;
        moved = true;
    }
    if (!moved) return SG_POINT_NOT_FOUND;
    return commit_edit(shape, saved);
}

SgStatus delete_point(SgShape* shape, const SgIntPoint* point)
{
    if (!shape || !point) return SG_INVALID_POINTER;
    if (point->x < 0 || point->y < 0) return SG_INVALID_SYSTEM_UNITS;
    Snapshot saved(shape);
    if (!saved.ok()) return SG_OUT_OF_MEMORY;
    if (shape->entity & SG_ENTITY_AREA) {
        // A ring that starts at the point will start and close at its second point.
        StagedRings rings(shape);
        if (rings.status != SG_SUCCESS) return rings.status;
        for (const SgStagedShell* sh = rings.staged.shells_first; sh < rings.staged.shells_end; ++sh) {
            if (sh->first_point->x != point->x || sh->first_point->y != point->y) continue;
            sed_copypoint(shape, rings.index(sh->first_point) + 1, rings.index(sh->last_point));
        }
    }
    bool deleted = false;
    for (int32_t i = sed_ptscan(shape, 0, *point); i < shape->numpts; i = sed_ptscan(shape, i, *point)) {
        sed_closegap(shape, i + 1, i);
        deleted = true;
    }
    if (!deleted) {
        saved.restore(shape);
        return SG_POINT_NOT_FOUND;
    }
    return commit_edit(shape, saved);
}

SgStatus depolygonize(SgShape* shape, const SgIntPoint* a, const SgIntPoint* b)
{
    if (!shape || !a || !b) return SG_INVALID_POINTER;
    if (shape->entity != SG_ENTITY_AREA || shape->numpts < 1) return SG_INVALID_ENTITY_TYPE;
    const int32_t last = shape->numpts - 1;
    if (shape->points[0].x != shape->points[last].x || shape->points[0].y != shape->points[last].y)
        return SG_INVALID_ENTITY_TYPE;  // more than one ring
    int32_t at_a = 0, at_b = 0;
    const int r = sed_findstring(shape, 0, last, a, nullptr, b, &at_a, &at_b);
    if (r == SG_OUT_OF_MEMORY) return r;
    if (r == 0) return SG_PATH_NOT_FOUND;
    Snapshot saved(shape);
    if (!saved.ok()) return SG_OUT_OF_MEMORY;
    const int32_t lo = at_a < at_b ? at_a : at_b;
    const int32_t hi = at_a < at_b ? at_b : at_a;
    if (lo == 0) sed_closegap(shape, 1, 0);
    else if (hi == last) shape->numpts = last;
    else open_ring(shape, saved, lo, hi);
    shape->entity = SG_ENTITY_SIMPLE_LINE;
    return commit_edit(shape, saved);
}

}  // namespace sged

extern "C" {

int32_t SgsShapeGetPartCount(const SgShape* shape) { return sgmodel::part_count(shape); }

SgStatus SgsShapeAddDonut(SgShape* shape, const SgIntPoint* points, int32_t count)
{
    return sged::add_donut(shape, points, count);
}

SgStatus SgsShapeDeleteDonut(SgShape* shape, const SgSimpleIntPoint* point)
{
    return sged::delete_donut(shape, point);
}

SgStatus SgsShapeExtendLine(SgShape* shape, const SgIntPoint* end, const SgIntPoint* points, int32_t count)
{
    return sged::extend_line(shape, end, points, count);
}

SgStatus SgsShapeMovePoint(SgShape* shape, const SgIntPoint* old_point, const SgIntPoint* new_point)
{
    return sged::move_point(shape, old_point, new_point);
}

SgStatus SgsShapeDeletePoint(SgShape* shape, const SgIntPoint* point)
{
    return sged::delete_point(shape, point);
}

SgStatus SgsShapeChangePath(SgShape* shape, const SgIntPoint* start, const SgIntPoint* via, const SgIntPoint* end,
                            const SgIntPoint* points, int32_t count)
{
    return sged::change_path(shape, start, via, end, points, count);
}

SgStatus SgsShapeDeletePath(SgShape* shape, const SgIntPoint* start, const SgIntPoint* via, const SgIntPoint* end)
{
    if (!via) return SG_INVALID_POINTER;
    return SgsShapeChangePath(shape, start, via, end, nullptr, 0);
}

SgStatus SgsShapeReplacePathWithArc(SgShape* shape, const SgIntPoint* start, const SgIntPoint* via,
                                    const SgIntPoint* end, int32_t n, double radius)
{
    return sged::replace_path_with_arc(shape, start, via, end, n, radius);
}

SgStatus SgsShapeDepolygonize(SgShape* shape, const SgIntPoint* a, const SgIntPoint* b)
{
    return sged::depolygonize(shape, a, b);
}

}  // extern "C"
