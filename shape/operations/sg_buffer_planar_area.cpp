/* The finishing of a planar buffer of an area: of the band that the union of the boundary's
 * corridors makes, the rings outside the area (growing) or inside it (shrinking) are kept and
 * written as shells followed by their holes; where offsets of the boundary meet exactly and a
 * kept ring touches itself, the rings are first cut into their loops. */
#include <math.h>

#include <algorithm>
#include <vector>

#include "shape/kernel/sg_ring_loops.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "shape/operations/sg_buffer.h"
#include "shape/operations/sg_buffer_planar_work.h"

namespace sgbuf_planar {

/* A point inside the ring K: the middle of one of its segments that counts as inside, else the
 * centre of its envelope when inside, else the middle of its first segment. */
Point representative(const SgStagedShell& k)
{
    const auto mid = [](const Point& a, const Point& b) { return Point{a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2}; };
    for (const Point* p = k.first_point; p < k.last_point; ++p) {
        const Point m = mid(p[0], p[1]);
        if (SgsPointInShell(&m, &k)) return m;
    }
    const Point centre = mid({k.envelope.minx, k.envelope.miny}, {k.envelope.maxx, k.envelope.maxy});
    if (SgsPointInShell(&centre, &k)) return centre;
    return mid(k.first_point[0], k.first_point[1]);
}

bool contains(const SgIntEnvelope& v, const SgIntEnvelope& k)
{
    return v.minx <= k.minx && v.miny <= k.miny && k.maxx <= v.maxx && k.maxy <= v.maxy;
}

struct Kept {
    SgStagedShell* shell;
    int32_t parent; /* index in the sorted list, -1 none */
    bool flip;      /* reversed after nesting: the band's rings when shrinking */
};

/* Finishing step 4: kept rings sorted by size, nested by containment and written as shells
 * followed by their holes, largest first. */
SgStatus assemble(std::vector<Kept>& kept, SgShape* result)
{
    std::sort(kept.begin(), kept.end(),
              [](const Kept& a, const Kept& b) { return fabs(a.shell->area) < fabs(b.shell->area); });
    for (Kept& k : kept) k.parent = -1;
    for (size_t i = 0; i < kept.size(); ++i) {
        for (size_t v = i + 1; v < kept.size(); ++v) {
            if (!contains(kept[v].shell->envelope, kept[i].shell->envelope)) continue;
            const Point m = representative(*kept[i].shell);
            if (SgsPointInShell(&m, kept[v].shell)) {
                kept[i].parent = static_cast<int32_t>(v);
                break;
            }
        }
    }
    for (Kept& k : kept)
        if (k.flip) {
            SgsReverseShell(k.shell);
            k.shell->area = -k.shell->area;
        }
    std::vector<Point> out;
    out.reserve(static_cast<size_t>(result->numpts));
    int32_t shells = 0;
    SgIntEnvelope env = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (size_t s = kept.size(); s-- > 0;) {
        const SgStagedShell& sh = *kept[s].shell;
        if (!(sh.area > 0)) continue;
        if (shells++) out.push_back({-1, 0});
        out.insert(out.end(), sh.first_point, sh.last_point + 1);
        env = {std::min(env.minx, sh.envelope.minx), std::min(env.miny, sh.envelope.miny),
               std::max(env.maxx, sh.envelope.maxx), std::max(env.maxy, sh.envelope.maxy)};
        for (size_t h = kept.size(); h-- > 0;) {
            const SgStagedShell& hole = *kept[h].shell;
            if (hole.area < 0 && kept[h].parent == static_cast<int32_t>(s))
                out.insert(out.end(), hole.first_point, hole.last_point + 1);
        }
    }
    if (shells == 0) {
        buf_make_nullfeature(result);
        return SG_SUCCESS;
    }
    if (out.size() > static_cast<size_t>(result->capacity)) return SG_TOO_MANY_POINTS;
    SgsShapeSortStoreFree(result);
    std::copy(out.begin(), out.end(), result->points);
    result->numpts = static_cast<int32_t>(out.size());
    result->entity = static_cast<int16_t>(shells > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
    result->envelope = env;
    SgsShapeSetCalcFlags(result, 0);
    SgsShapeSetExtentFlag(result, 1);
    buf_flush_out_feature(result);
    return SG_SUCCESS;
}

/* Whether the ring passes through one of its vertices twice. Where two offsets of the
 * boundary meet exactly, at the distance that collapses a neck or a strip between a hole and
 * its shell, the union traces the rings on both sides of the meeting point as one ring that
 * touches itself there. */
bool pinched(const SgStagedShell& ring)
{
    std::vector<Point> v(ring.first_point, ring.last_point); /* the closing point left out */
    std::sort(v.begin(), v.end(), [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return std::adjacent_find(v.begin(), v.end(), same) != v.end();
}

/* Finishing step 4 for kept rings of which some touch themselves: every ring is cut into
 * simple loops, which are staged as parts of their own (counterclockwise for the staging) and
 * nested and written as the kept rings are. A loop whose orientation differs from its ring's
 * is the other side of the ring: a hole in a loop becoming a shell, or a shell in a loop
 * becoming a hole. */
SgStatus assemble_loops(const std::vector<Kept>& rings, bool positive, SgShape* result)
{
    std::vector<Point> points;
    std::vector<bool> flips;
    SgIntEnvelope env = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    std::vector<std::vector<Point>> cut;
    for (const Kept& k : rings) {
        /* The loops as the band traces them, spikes and all. */
        cut.clear();
        sgclean::ring_loops(k.shell->first_point, k.shell->last_point, true, cut);
        for (std::vector<Point>& loop : cut) {
            const double area = SgsShellArea(loop.data(), &loop.back());
            if (area < 0) std::reverse(loop.begin(), loop.end());
            if (!points.empty()) points.push_back({-1, 0});
            points.insert(points.end(), loop.begin(), loop.end());
            for (const Point& q : loop)
                env = {std::min(env.minx, q.x), std::min(env.miny, q.y), std::max(env.maxx, q.x),
                       std::max(env.maxy, q.y)};
            /* A shell of the result runs counterclockwise: a loop of the band's orientation when
             * growing, of the opposite when shrinking. */
            flips.push_back((area > 0) != positive);
        }
    }
    if (flips.empty()) {
        buf_make_nullfeature(result);
        return SG_SUCCESS;
    }
    if (points.size() > static_cast<size_t>(INT32_MAX)) return SG_TOO_MANY_POINTS;
    Borrowed loops;
    if (SgStatus st = loops.create(result->coordref)) return st;
    loops.lend(points.data(), static_cast<int32_t>(points.size()));
    loops->numpts = static_cast<int32_t>(points.size());
    loops->entity = static_cast<int16_t>(flips.size() > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
    loops->envelope = env;
    SgsShapeSetExtentFlag(loops.get(), 1);
    Staged staged;
    staged.s.shape = loops.get();
    if (SgStatus st = SgsStageShape(&staged.s, nullptr)) return st;
    std::vector<Kept> kept;
    for (SgStagedShell* sh = staged.s.shells_first; sh < staged.s.shells_end; ++sh)
        kept.push_back({sh, -1, flips[kept.size()]});
    return assemble(kept, result);
}

SgStatus finish_area(SgShape* result, Staged& w, bool positive, bool& as_is)
{
    as_is = false;
    if (positive && result->entity != (SG_ENTITY_AREA | SG_ENTITY_MULTIPART) && result->numpts > 0 &&
        same(result->points[0], result->points[result->numpts - 1])) {
        buf_flush_out_feature(result);
        as_is = true;
        return SG_SUCCESS;
    }
    /* The rings alone first: their chains serve only the nesting of several kept rings. */
    Staged band;
    band.s.shape = result;
    if (SgStatus st = sgk::stage_shells(&band.s)) return st;
    std::vector<Kept> kept;
    const int32_t rings = static_cast<int32_t>(band.s.shells_end - band.s.shells_first);
    for (SgStagedShell* sh = band.s.shells_first; sh < band.s.shells_end; ++sh) {
        const bool inside = SgsPointInArea(sh->first_point, &w.s) != 0;
        if (inside != positive) kept.push_back({sh, -1, !positive});
    }
    if (kept.empty()) {
        buf_make_nullfeature(result);
        return SG_SUCCESS;
    }
    if (std::any_of(kept.begin(), kept.end(), [](const Kept& k) { return pinched(*k.shell); }))
        return assemble_loops(kept, positive, result);
    if (static_cast<int32_t>(kept.size()) == rings) {
        if (!positive)
            for (Kept& k : kept) {
                SgsReverseShell(k.shell);
                k.shell->area = -k.shell->area;
            }
        SgsShapeSetCalcFlags(result, 0);
        SgsShapeSetExtentFlag(result, 1);
        buf_flush_out_feature(result);
        return SG_SUCCESS;
    }
    if (kept.size() > 1) {
        std::vector<ptrdiff_t> at;
        for (const Kept& k : kept) at.push_back(k.shell - band.s.shells_first);
        SgsFree(band.s.block);
        band.s = {};
        band.s.shape = result;
        if (SgStatus st = SgsStageShape(&band.s, nullptr)) return st;
        for (size_t i = 0; i < kept.size(); ++i) kept[i].shell = band.s.shells_first + at[i];
    }
    return assemble(kept, result);
}

} // namespace sgbuf_planar
