/* Hybrid relations of lines with z values: a line splits into its true line work and the
 * points where whole parts collapse to one point in plan (a vertical part of a 3D line), and
 * the pieces of two shapes are related pairwise into up to eight matrices, one slot per
 * pairing, for the relation interpreter. */
#include <stdlib.h>

#include <algorithm>

#include "shape/kernel/sg_relation.h"
#include "shape/kernel/sg_relation_seams.h"
#include "shape/kernel/sg_rings.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_parts.h"
#include "shape/model/sg_shape.h"

namespace sgrel_hybrid {

/* Frees its shapes unless released. */
struct Owned {
    SgShape* shapes[4] = {};
    ~Owned()
    {
        for (SgShape* s : shapes) SgShapeFree(s);
    }
};

bool collapses(const SgSimpleIntPoint* first, const SgSimpleIntPoint* end)
{
    for (const SgSimpleIntPoint* p = first + 1; p < end; ++p)
        if (p->x != first->x || p->y != first->y) return false;
    return true;
}

/* Copies the parts of line that keep some extent in plan into lines (x and y only, parts
 * separated) and the point of each part that collapses into points. */
void split_parts(const SgShape* line, SgShape* lines, SgShape* points)
{
    int32_t n = 0, k = 0;
    sgk::PartRange part;
    for (int32_t from = 0; sgk::next_part(line, from, &part); from = part.end + 1) {
        if (part.end <= part.first) continue;
        const SgSimpleIntPoint* first = line->points + part.first;
        const SgSimpleIntPoint* end = line->points + part.end;
        if (collapses(first, end)) {
            points->points[k++] = *first;
            continue;
        }
        if (n > 0) lines->points[n++] = {-1, 0};
        for (const SgSimpleIntPoint* p = first; p < end; ++p) lines->points[n++] = *p;
    }
    lines->numpts = n;
    lines->entity = n > 0 ? line->entity : SG_ENTITY_NIL;
    points->numpts = k;
    points->entity = k > 0 ? SG_ENTITY_POINT | SG_ENTITY_MULTIPART : SG_ENTITY_NIL;
}

/* Sorts the collapsed points and drops repeats. */
void sort_points(SgShape* points)
{
    SgSimpleIntPoint* p = points->points;
    qsort(p, static_cast<size_t>(points->numpts), sizeof *p, S_sort_SgSimpleIntPoint);
    SgSimpleIntPoint* end = std::unique(p, p + points->numpts, [](const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) {
        return a.x == b.x && a.y == b.y;
    });
    points->numpts = static_cast<int32_t>(end - p);
}

} // namespace sgrel_hybrid

extern "C" {

using namespace sgrel_hybrid;

SgStatus SgsShapeMakeHybrid(SgShape* line, SgShape** lines_out, SgShape** points_out)
{
    if (!line || !lines_out || !points_out || !line->points) return SG_INVALID_POINTER;
    *lines_out = *points_out = nullptr;
    int32_t parts = 0;
    if (const SgStatus st = SgShapeGetNumParts(line, &parts, nullptr)) return st;
    Owned own;
    SgShape*& lines = own.shapes[0];
    SgShape*& points = own.shapes[1];
    SgStatus st = SgShapeCreate(line->coordref, &lines);
    if (st == SG_SUCCESS) st = SgShapeCreate(line->coordref, &points);
    if (st == SG_SUCCESS) st = SgsShapeAllocate(lines, std::max(line->numpts, 1), 0, 0);
    if (st == SG_SUCCESS) st = SgsShapeAllocate(points, std::max(parts, 1), 0, 0);
    if (st != SG_SUCCESS) return st;
    split_parts(line, lines, points);

    /* True lines: verified, then unioned with a copy of themselves, which merges overlaps.
     * When every part collapses there are none, and the empty shape is handed out as is. */
    if (lines->numpts > 0) {
        if ((st = SgsShapeVerify(lines))) return st;
        SgShape*& copy = own.shapes[2];
        SgShape*& merged = own.shapes[3];
        if ((st = SgShapeCreate(line->coordref, &copy))) return st;
        if ((st = SgsShapeDuplicate(lines, copy))) return st;
        if ((st = SgShapeCreate(line->coordref, &merged))) return st;
        if ((st = sgrelseam::shape_union(lines, copy, merged))) return st;
        std::swap(lines, merged);
    }
    if (points->numpts > 1) {
        sort_points(points);
        if ((st = SgsShapeVerify(points))) return st;
    }
    *lines_out = lines;
    *points_out = points;
    lines = points = nullptr;
    return SG_SUCCESS;
}

SgStatus SgsShapeFindHybridRelation(SgShape* p, SgShape* q, SgHybridRelation* out)
{
    if (!p || !q || !out) return SG_INVALID_POINTER;
    for (int k = 0; k < 8; ++k) {
        out->mask[k] = 0;
        std::fill(out->matrix[k].cell, out->matrix[k].cell + 9, -1);
    }
    int32_t kind = 0;
    if (SgsFindComparisonType(p->entity, q->entity, &kind) != SG_SUCCESS) return SG_INVALID_ENTITY_TYPE;
    const bool split_p = kind == 2 || kind == 5 || kind == 6;
    const bool split_q = kind == 1 || kind == 5 || kind == 7;
    if (!split_p && !split_q) return SG_INCOMPATIBLE_SHAPES;

    /* Pieces: 0 P', 1 P'', 2 Q', 3 Q'' (owned), or the shape itself where it is not split. */
    Owned own;
    SgStatus st = SG_SUCCESS;
    if (split_p && (st = SgsShapeMakeHybrid(p, &own.shapes[0], &own.shapes[1]))) return st;
    if (split_q && (st = SgsShapeMakeHybrid(q, &own.shapes[2], &own.shapes[3]))) return st;
    SgShape* p1 = split_p ? own.shapes[0] : p;
    SgShape* p2 = split_p ? own.shapes[1] : p;
    SgShape* q1 = split_q ? own.shapes[2] : q;
    SgShape* q2 = split_q ? own.shapes[3] : q;

    struct Pair {
        int slot;
        SgShape* a;
        SgShape* b;
    };
    Pair pairs[4];
    int n = 0;
    switch (kind) {
    case 5:
        pairs[n++] = {0, p1, q1};
        pairs[n++] = {1, p2, q1};
        pairs[n++] = {2, p1, q2};
        pairs[n++] = {5, p2, q2};
        break;
    case 1:
        pairs[n++] = {1, p, q1};
        pairs[n++] = {5, p, q2};
        break;
    case 2:
        pairs[n++] = {2, p1, q};
        pairs[n++] = {5, p2, q};
        break;
    case 6:
        pairs[n++] = {6, p1, q};
        pairs[n++] = {3, p2, q};
        break;
    default: /* 7 */
        pairs[n++] = {7, p, q1};
        pairs[n++] = {4, p, q2};
        break;
    }
    /* A true-lines piece needs a segment, a collapsed-points piece a point. */
    const auto usable = [&](const SgShape* s) {
        if (s == own.shapes[0] || s == own.shapes[2]) return s->numpts >= 2;
        if (s == own.shapes[1] || s == own.shapes[3]) return s->numpts >= 1;
        return true;
    };
    SgStatus answer = SG_SUCCESS;
    for (int k = 0; k < n; ++k) {
        const Pair& pr = pairs[k];
        if (!usable(pr.a) || !usable(pr.b)) continue;
        st = SgsShapeFindRelation(pr.a, pr.b, &out->matrix[pr.slot], &out->mask[pr.slot]);
        if (st != SG_SUCCESS && answer == SG_SUCCESS) answer = st;
    }
    return answer;
}

} // extern "C"
