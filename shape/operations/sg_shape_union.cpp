/* Union of two shapes of one dimension: points by the point union, lines by the three-way line
 * overlay whose pieces become the parts of one line, areas by the area union engine. The
 * engine can fail to settle a topology at a given resolution, or give a union smaller than an
 * operand, so the area union retries: on the operands' own grid with sides cut at the rounded
 * crossings they pass near, then with both operands rescaled, halving the factor from the
 * finest one (SgsUnionBufferAreas), doubling once, and, at the finest resolution, dividing by
 * ten while the result crosses itself. Every scaled attempt is scaled back exactly. */
#include <algorithm>
#include <cmath>

#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_clean_zm.h"
#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/operations/sg_overlay.h"
#include "shape/operations/sg_overlay_ops_work.h"

namespace sgops {

namespace union_detail {

bool unsettled(SgStatus st) { return st == SG_NO_RESULT || st == SG_OVERLAY_UNMATCHED_EDGE || st == SG_OVERLAY_COINCIDENT_EDGES; }

SgStatus as_no_result(SgStatus st)
{
    return st == SG_OVERLAY_UNMATCHED_EDGE || st == SG_OVERLAY_COINCIDENT_EDGES ? SG_NO_RESULT : st;
}

/* Copies the union in src into result; a result that may not grow answers SG_TOO_MANY_POINTS
 * when the union does not fit its arrays. The engine's z values (0) and measures (-1) are
 * placeholders until carry_operands_zm. */
SgStatus take_union(SgShape* src, SgShape* result, bool may_grow)
{
    if (src->numpts > result->capacity) {
        if (!may_grow) return SG_TOO_MANY_POINTS;
        if (SgStatus st = SgsShapeAllocate(result, src->numpts, 0, 0)) return st;
    }
    return SgsShapeMemcpy(result, src);
}

/* One engine run. A result the caller sized is emptied to the state of a new record and
 * written in place when the union fits its arrays, as a copy from a temporary would leave it;
 * a result with parametric data runs into the temporary first. */
SgStatus engine_union(SgShape* first, SgShape* second, SgShape* result, SgShape* temp, bool may_grow)
{
    if (may_grow) return SgsUnionAreas(first, second, result);
    if (!temp) {
        SgsShapeMakeEmpty(result);
        return SgsUnionAreasFixed(first, second, result);
    }
    temp->numpts = 0;
    if (SgStatus st = SgsUnionAreas(first, second, temp)) return st;
    return take_union(temp, result, false);
}

/* SgsUnionBufferAreas: the union at the operands' own resolution (for SgShapeUnion, once more
 * snapped there when its graph folds), kept when it is at least as large as either operand;
 * otherwise rescaled attempts from the finest factor down, halving.
 * Crossings rounded to the grid can move a side of an operand inward (two crossings a cell
 * apart rounding to one grid point inside the side), so that every attempt comes out a little
 * smaller than that operand: when none is large enough, the largest answer is kept if what it
 * lacks is within what rounding can take away, half a cell's diagonal along both operands'
 * boundaries. */
SgStatus union_buffer_areas(SgShape* first, SgShape* second, SgShape* result, bool may_grow)
{
    const double a1 = S_ShapeSafeGetArea(first), a2 = S_ShapeSafeGetArea(second);
    const auto large_enough = [&] { return result->area >= a1 && result->area >= a2; };
    /* The temporary union record, made when an attempt first needs it: the first attempt
     * writes the result directly unless it carries parametric data. */
    ShapePtr temp;
    const int64_t room = static_cast<int64_t>(first->numpts) + second->numpts + 12;
    const auto make_temp = [&]() -> SgStatus {
        if (temp) return SG_SUCCESS;
        if (room > INT32_MAX) return SG_TOO_MANY_POINTS;
        if (SgStatus st = new_shape(result->coordref, temp)) return st;
        return SgsShapeAllocate(temp.get(), static_cast<int32_t>(room), 0, 0);
    };
    if (!may_grow && room > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (!may_grow && SgShapeIsParametric(result))
        if (SgStatus st = make_temp()) return st;

    /* The largest answer that was not large enough, kept for the end. */
    ShapePtr best;
    const auto keep_best = [&]() -> SgStatus {
        if (best && best->area >= result->area) return SG_SUCCESS;
        return copy_shape(result, best);
    };
    const auto close_enough = [&] {
        const double slack = 0.5 * std::sqrt(2.0) * (SgsShapeLength(first) + SgsShapeLength(second));
        return best && best->entity != SG_ENTITY_NIL && best->area >= std::max(a1, a2) - slack;
    };

    constexpr int32_t kSnappedUnionPoints = 20000;
    const bool may_snap = may_grow && first->numpts + second->numpts >= kSnappedUnionPoints;
    /* The segment tests of the first attempt, kept for the snapped one (the same operands). */
    sgov::KeptSegmentTests tests;
    SgStatus st = may_snap ? sgov::unite_areas(first, second, result, false, &tests)
                           : engine_union(first, second, result, temp.get(), may_grow);
    /* A graph folded on the operands' own grid (boundaries running within a unit of each
     * other, a side moved by rounding one crossing passing another on the wrong side) is tried
     * once more on that grid with sides cut at the rounded crossings they pass near. That costs
     * one more pass of the engine's graph (the segment tests are the first attempt's), where the
     * finest resolution's union, brought back onto the
     * operands' grid, can cross itself at every such place and take cleaning that grows much
     * faster than the union. Small operands keep the finer resolution's exact answer: there
     * the snapped union could close a gap of half a unit that the operands leave open, and the
     * cleaning it saves costs little. */
    if (may_snap && unsettled(st)) st = sgov::unite_areas(first, second, result, true, &tests);
    if (st == SG_SUCCESS && large_enough()) return SG_SUCCESS;
    if (st != SG_SUCCESS && !unsettled(st)) return st;
    if (st == SG_SUCCESS)
        if (SgStatus bst = keep_best()) return bst;
    Factor k = factor_rule(first, second);
    if (!k.usable) return st;
    if (SgStatus tst = make_temp()) return tst;
    for (int64_t f = k.f; f > 1; f /= 2) {
        S_AdjustShapeResolution(first, f, k.ox, k.oy, 1);
        S_AdjustShapeResolution(second, f, k.ox, k.oy, 1);
        temp->numpts = 0;
        st = SgsUnionAreas(first, second, temp.get());
        S_AdjustShapeResolution(first, f, k.ox, k.oy, 0);
        S_AdjustShapeResolution(second, f, k.ox, k.oy, 0);
        if (st != SG_SUCCESS) continue;
        scale_back_output(temp.get(), f, k.ox, k.oy);
        st = settle_scaled_back(temp.get());
        if (st == SG_SUCCESS) st = take_union(temp.get(), result, may_grow);
        if (st == SG_TOO_MANY_POINTS && !may_grow) return st;
        if (st == SG_SUCCESS && large_enough()) return SG_SUCCESS;
        if (st == SG_SUCCESS)
            if (SgStatus bst = keep_best()) return bst;
    }
    if (close_enough()) return take_union(best.get(), result, may_grow);
    return st;
}

/* The area ladder's resolution: the factor of the next scaled attempt and its origin. */
struct Resolution {
    int64_t f = 0, ox = 0, oy = 0;
};

/* A scaled attempt: the engine on both operands scaled by r.f, everything scaled back. */
SgStatus scaled_attempt(SgShape* first, SgShape* second, SgShape* result, const Resolution& r)
{
    S_AdjustShapeResolution(first, r.f, r.ox, r.oy, 1);
    S_AdjustShapeResolution(second, r.f, r.ox, r.oy, 1);
    const SgStatus st = as_no_result(SgsUnionAreas(first, second, result));
    S_AdjustShapeResolution(first, r.f, r.ox, r.oy, 0);
    S_AdjustShapeResolution(second, r.f, r.ox, r.oy, 0);
    if (st != SG_SUCCESS) return st;
    scale_back_output(result, r.f, r.ox, r.oy);
    if (result->entity == SG_ENTITY_NIL) return SG_NO_RESULT;
    /* The engine measured the scaled rings. */
    result->area = SgsShapeArea(result);
    result->length = SgsShapeLength(result);
    return SG_SUCCESS;
}

/* Verification of the result (skipped with SGEXTRAVERIFY); a self-crossing area result at a
 * factor above 2 is tried again at a tenth of it. 0 or a status; the result is empty after a
 * failure. */
SgStatus verify_union(SgShape* first, SgShape* second, SgShape* result, Resolution r)
{
    for (;;) {
        if (env_set(SG_ENV_SKIP_UNION_VERIFY)) return SG_SUCCESS;
        /* An area result the engine traced touching itself where verification cannot rebuild
         * it is repaired from the copy taken before verification changed it. */
        ShapePtr before;
        const bool area = (result->entity & 0xff) == SG_ENTITY_AREA;
        if (area)
            if (SgStatus st = copy_shape(result, before)) return st;
        SgStatus st = SgsShapeVerify(result);
        if (st == SG_SUCCESS) return SG_SUCCESS;
        if (st == SG_SELF_INTERSECTING && r.f > 2) {
            r.f /= 10;
            if (r.f <= 1) r.f = 2;
            if (SgStatus sst = scaled_attempt(first, second, result, r)) {
                SgsShapeMakeEmpty(result);
                return sst;
            }
            continue;
        }
        if (area && SgsIsCleanableStatus(st)) {
            st = SgsShapeDuplicate(before.get(), result);
            if (st == SG_SUCCESS) st = SgsShapeVerifyOrClean(result);
            if (st == SG_SUCCESS) return SG_SUCCESS;
        }
        SgsShapeMakeEmpty(result);
        return verify_answer(st);
    }
}

/* The z and measure ranges of a shape whose values were rewritten (separators left out). */
void settle_ranges(SgShape* s)
{
    bool first_z = true;
    s->mmin = s->mmax = -1;
    for (int32_t i = 0; i < s->numpts; ++i) {
        if (SgIsPartSeparator(s->points[i])) continue;
        if (s->zvalues) {
            const int64_t z = s->zvalues[i];
            if (first_z) s->zmin = s->zmax = z, first_z = false;
            else s->zmin = std::min(s->zmin, z), s->zmax = std::max(s->zmax, z);
        }
        if (s->mvalues && s->mvalues[i] >= 0) {
            const int64_t m = s->mvalues[i];
            if (s->mmin < 0) s->mmin = s->mmax = m;
            else s->mmin = std::min(s->mmin, m), s->mmax = std::max(s->mmax, m);
        }
    }
}

/* The engine traces the union's rings in the plane. Each vertex of the result takes the z and
 * measure of the operand whose boundary it lies on, interpolated along that operand's segment
 * where the vertex is new (a crossing); where both operands pass one place, the first's values
 * win. The result has an array only where both operands have it (unite_areas). */
SgStatus carry_operands_zm(const SgShape* first, const SgShape* second, SgShape* result)
{
    if ((!result->zvalues && !result->mvalues) || result->numpts <= 0) return SG_SUCCESS;
    const int64_t n = static_cast<int64_t>(first->numpts) + 1 + second->numpts;
    if (n > INT32_MAX) return SG_TOO_MANY_POINTS;
    ShapePtr both;
    if (SgStatus st = new_shape(result->coordref, both)) return st;
    const bool z = result->zvalues != nullptr, m = result->mvalues != nullptr;
    if (SgStatus st = SgsShapeAllocate(both.get(), static_cast<int32_t>(n), z, m)) return st;
    SgShape* b = both.get();
    int32_t k = 0;
    for (const SgShape* s : {first, second}) {
        if (k > 0) {
            b->points[k] = {-1, 0};
            if (z) b->zvalues[k] = 0;
            if (m) b->mvalues[k] = -1;
            ++k;
        }
        std::copy(s->points, s->points + s->numpts, b->points + k);
        if (z) std::copy(s->zvalues, s->zvalues + s->numpts, b->zvalues + k);
        if (m) std::copy(s->mvalues, s->mvalues + s->numpts, b->mvalues + k);
        k += s->numpts;
    }
    b->numpts = k;
    sgclean::carry_zm(b, result);
    settle_ranges(result);
    return SG_SUCCESS;
}

/* The area ladder, ending with the verification and the operands' z and measures. */
SgStatus unite_areas(SgShape* first, SgShape* second, SgShape* result)
{
    const bool z = first->zvalues && second->zvalues, m = first->mvalues && second->mvalues;
    drop_arrays(result, z, m);
    const int64_t room = 2 * (static_cast<int64_t>(first->numpts) + second->numpts);
    if (room > INT32_MAX) return SG_TOO_MANY_POINTS;
    if (SgStatus st = SgsShapeAllocate(result, static_cast<int32_t>(room), z, m)) {
        SgsShapeMakeEmpty(result);
        return st;
    }
    for (SgShape* s : {first, second})
        if (SgStatus st = ensure_envelope(s)) return st;
    Resolution r;
    bool scaled = false;
    if (env_set(SG_ENV_MAX_RESOLUTION)) {
        const Factor k = factor_rule(first, second);
        r = {k.f, k.ox, k.oy};
        scaled = k.usable;
    }
    SgStatus st;
    if (!scaled) {
        st = as_no_result(union_buffer_areas(first, second, result, true));
        if (st == SG_NO_RESULT) {
            r.f = 2; /* once more with every coordinate doubled */
            scaled = true;
        } else if (st != SG_SUCCESS) {
            SgsShapeMakeEmpty(result);
            return st;
        }
    }
    if (scaled && (st = scaled_attempt(first, second, result, r)) != SG_SUCCESS) {
        SgsShapeMakeEmpty(result);
        return st;
    }
    if ((st = verify_union(first, second, result, r)) != SG_SUCCESS) return st;
    if ((st = carry_operands_zm(first, second, result)) != SG_SUCCESS) SgsShapeMakeEmpty(result);
    return st;
}

/* Points: z kept only when both have z, measures likewise. */
SgStatus unite_points(SgShape* first, SgShape* second, SgShape* result)
{
    const bool z = first->zvalues && second->zvalues, m = first->mvalues && second->mvalues;
    drop_arrays(result, z, m);
    const int64_t room = static_cast<int64_t>(first->numpts) + second->numpts;
    if (room > INT32_MAX) return SG_TOO_MANY_POINTS;
    SgStatus st = SgsShapeAllocate(result, static_cast<int32_t>(room), z, m);
    if (st == SG_SUCCESS) st = SgsPointUnion(first, second, result);
    if (st != SG_SUCCESS) SgsShapeMakeEmpty(result);
    return st;
}

/* Adds a piece to the result: a duplicate while the result is empty, else further parts. */
SgStatus add_piece(const SgShape* piece, SgShape* result)
{
    if (piece->numpts <= 0) return SG_SUCCESS;
    if (result->numpts == 0) return SgsShapeDuplicate(piece, result);
    return SgsShapeAddPart(piece, result);
}

/* Lines: the first-only pieces, the common pieces and the second-only pieces as parts of one
 * line; the crossing points are left out. A simple line beside a line is overlaid as a line. */
SgStatus unite_lines(SgShape* first, SgShape* second, SgShape* result)
{
    ShapePtr one, two;
    if (SgStatus st = new_shape(first->coordref, one)) return st;
    if (SgStatus st = new_shape(first->coordref, two)) return st;
    SgShape* simple = nullptr;
    if ((first->entity & 0xff) != (second->entity & 0xff))
        simple = (first->entity & 0xff) == SG_ENTITY_SIMPLE_LINE ? first : second;
    if (simple) simple->entity = static_cast<int16_t>(simple->entity - 2);
    int32_t count = 0;
    SgShape** list = nullptr;
    SgStatus st = SgShapeOverlay(first, second, &count, one.get(), &list, two.get());
    if (simple) simple->entity = static_cast<int16_t>(simple->entity + 2);
    if (st != SG_SUCCESS) return st;
    st = add_piece(one.get(), result);
    for (int32_t i = 0; i < count && st == SG_SUCCESS; ++i) {
        const int base = list[i]->entity & 0xff;
        if (base == SG_ENTITY_LINE || base == SG_ENTITY_SIMPLE_LINE) st = add_piece(list[i], result);
    }
    if (st == SG_SUCCESS) st = add_piece(two.get(), result);
    SgShapeFreeArray(count, list);
    if (st != SG_SUCCESS) SgsShapeMakeEmpty(result);
    return st;
}

SgStatus unite(SgShape* first, SgShape* second, SgShape* result)
{
    const bool nil1 = first->entity == SG_ENTITY_NIL, nil2 = second->entity == SG_ENTITY_NIL;
    if (nil1 != nil2) {
        const SgShape* other = nil1 ? second : first;
        if (SgStatus st = SgCoordRefDuplicate(other->coordref, result->coordref)) return st;
        return SgsShapeDuplicate(other, result);
    }
    if (!SgCoordRefIsEqual(first->coordref, second->coordref)) return SG_COORDREFS_INCOMPATIBLE;
    const int b1 = first->entity & 0xff, b2 = second->entity & 0xff;
    if (b1 != b2 && (b1 | b2) != (SG_ENTITY_LINE | SG_ENTITY_SIMPLE_LINE)) return SG_INCOMPATIBLE_SHAPES;
    if (SgStatus st = SgCoordRefDuplicate(first->coordref, result->coordref)) return st;
    switch (b1) {
    case SG_ENTITY_POINT:
        if (SgStatus st = unite_points(first, second, result)) return st;
        break;
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE:
        if (SgStatus st = unite_lines(first, second, result)) return st;
        break;
    case SG_ENTITY_AREA: return unite_areas(first, second, result);
    default: break;
    }
    return verify_union(first, second, result, Resolution{});
}

} // namespace union_detail

} // namespace sgops

extern "C" {

using namespace sgops;

SgStatus SgShapeUnion(SgShape* first, SgShape* second, SgShape* result)
{
    for (const SgShape* s : {first, second, result})
        if (!SgsShapeIsActive(s)) return SG_INVALID_SHAPE_OBJECT;
    if (result->flags & SG_FLAG_READ_ONLY) return SG_READ_ONLY_SHAPE;
    /* A result that is also an operand would be emptied before it is read. */
    if (result == first || result == second) return SG_INVALID_POINTER;
    for (SgShape* s : {first, second})
        if (SgStatus st = SgsShapeGenerateParametricPts(s)) return st;
    SgsShapeMakeEmpty(result);
    ShapePtr copy;
    if (first == second) {
        /* Each operand is scaled in place by itself: one record twice gets a copy. */
        if (SgStatus st = copy_shape(second, copy)) return st;
        second = copy.get();
    }
    try {
        const SgStatus st = union_detail::unite(first, second, result);
        return st == SG_SUCCESS ? writable_answer(result) : st;
    } catch (const std::bad_alloc&) {
        SgsShapeMakeEmpty(result);
        return SG_OUT_OF_MEMORY;
    }
}

SgStatus SgsUnionBufferAreas(SgShape* first, SgShape* second, SgShape* result)
{
    if (!first || !second || !result || !result->points) return SG_INVALID_POINTER;
    if (result == first || result == second) return SG_INVALID_POINTER;
    ShapePtr copy;
    if (first == second) {
        if (SgStatus st = copy_shape(second, copy)) return st;
        second = copy.get();
    }
    for (SgShape* s : {first, second})
        if (SgStatus st = ensure_envelope(s)) return st;
    try {
        return union_detail::union_buffer_areas(first, second, result, false);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

} // extern "C"
