// Envelope, z and measure ranges, area, length and 3D length of a shape or of one part, in
// plane units. Whole-shape values come from the record's caches, filled on first use by
// normalisation and the kernel's measures; per-part values are computed from the part's
// points; parametric shapes answer from their parameters.
#include <algorithm>
#include <cmath>
#include <limits>

#include "shape/model/sg_accessors.h"
#include "shape/model/sg_accessors_internal.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_kernel_calls.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_units.h"

namespace {

using namespace sgacc;

// Answer for both ends of the measure range of a shape that is nil or has no measures.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// True for nil and point shapes, for which the two length functions answer 0 without measuring.
bool no_measure_answer(const SgShape* s) { return s->entity == SG_ENTITY_NIL || (s->entity & SG_ENTITY_POINT); }

// Fills the envelope and range caches once.
SgStatus ensure_extent(SgShape* s)
{
    if (s->flags & SG_FLAG_EXTENT_VALID) return SG_SUCCESS;
    // The accessors answer nil shapes before they come here, so a missing result means a damaged
    // shape and is reported as one.
    const SgStatus st = SgsNvelop(s);
    if (st == SG_NO_RESULT) return SG_SHAPE_INTEGRITY_ERROR;
    if (st != SG_SUCCESS) return st;
    // Set only after success: when the computation fails, this function leaves the flag alone and
    // a later call tries again.
    SgsShapeSetExtentFlag(s, 1);
    return SG_SUCCESS;
}

// These four turn a stored integer into plane units with the false origin and scale of its axis. x
// and y differ only in the origin; z and m have their own scale and rounding terms as well.
void x_to_plane(const SgCoordRef* c, int64_t v, double* out) { SgsValueToPlane(v, out, c->falsex, c->xyunits, c->xycround, c->xyhalfsu); }
void y_to_plane(const SgCoordRef* c, int64_t v, double* out) { SgsValueToPlane(v, out, c->falsey, c->xyunits, c->xycround, c->xyhalfsu); }
void z_to_plane(const SgCoordRef* c, int64_t v, double* out) { SgsValueToPlane(v, out, c->falsez, c->zunits, c->zcround, c->zhalfsu); }
void m_to_plane(const SgCoordRef* c, int64_t v, double* out) { SgsValueToPlane(v, out, c->falsem, c->munits, c->mcround, c->mhalfsu); }

// Envelope and ranges of one part, in system units; mmin stays -1 without any measure.
struct PartRanges {
    SgIntEnvelope env;
    // -1 marks a missing measure, so it serves as the start value of both measure limits. The z
    // limits have no default and must be set by whoever fills the record.
    int64_t zmin, zmax, mmin = -1, mmax = -1;
};

// Scans the part's points once. The limits start from the first point, which exists because
// locate_part refuses an empty part; on failure r is left unfilled.
SgStatus part_ranges(const SgShape* s, int32_t part, PartRanges* r)
{
    int32_t first = 0, size = 0;
    if (SgStatus st = locate_part(s, part, &first, &size)) return st;
    const SgSimpleIntPoint* p = s->points;
    r->env = SgIntEnvelope{p[first].x, p[first].y, p[first].x, p[first].y};
    // Without z values both limits are 0, and the loop leaves them so.
    r->zmin = r->zmax = s->zvalues ? s->zvalues[first] : 0;
    for (int32_t i = first; i < first + size; ++i) {
        r->env.minx = std::min(r->env.minx, p[i].x);
        r->env.maxx = std::max(r->env.maxx, p[i].x);
        r->env.miny = std::min(r->env.miny, p[i].y);
        r->env.maxy = std::max(r->env.maxy, p[i].y);
        if (s->zvalues) {
            r->zmin = std::min(r->zmin, s->zvalues[i]);
            r->zmax = std::max(r->zmax, s->zvalues[i]);
        }
        // Points without a measure are skipped. The first real measure replaces the -1 start
        // value, which would otherwise win every minimum: for -1, 40, 15 the limits go from -1/-1
        // to 40/40 and then 15/40.
        if (s->mvalues && s->mvalues[i] != -1) {
            const int64_t m = s->mvalues[i];
            r->mmin = r->mmin == -1 ? m : std::min(r->mmin, m);
            r->mmax = r->mmax == -1 ? m : std::max(r->mmax, m);
        }
    }
    return SG_SUCCESS;
}

// Whole-shape or per-part ranges in system units, computing what is needed.
SgStatus ranges_of(SgShape* s, int32_t part, PartRanges* r)
{
    if (part == 0) {
        // The cached ranges may be read only after this call has succeeded.
        if (SgStatus st = ensure_extent(s)) return st;
        *r = PartRanges{s->envelope, s->zmin, s->zmax, s->mmin, s->mmax};
        return SG_SUCCESS;
    }
    return part_ranges(s, part, r);
}

// Sum over the runs of one part: the part itself for a line, each ring for an area.
template <typename Measure>
SgStatus part_measure(const SgShape* s, int32_t part, Measure measure, double* out)
{
    // measure receives the inclusive first and last index of a run: a line part at 10 with 5
    // points is measured as (10, 14). For an area the results of its rings are added up, and out
    // is written only if every ring closes.
    int32_t first = 0, size = 0;
    if (SgStatus st = locate_part(s, part, &first, &size)) return st;
    double sum = 0.0;
    if (!is_area(s)) {
        *out = measure(first, first + size - 1);
        return SG_SUCCESS;
    }
    if (SgStatus st = walk_part_rings(s, first, first + size - 1,
                                      [&](int32_t q, int32_t e) { sum += measure(q, e); }))
        return st;
    *out = sum;
    return SG_SUCCESS;
}

// A parametric shape whose kind lies outside circle to wedge does not count here. The record is
// read only once the shape is known to be parametric.
bool parametric_kind(const SgShape* s)
{
    if (!SgShapeIsParametric(s)) return false;
    const int32_t kind = s->parametric->shape_type;
    return kind >= SG_PARAMETRIC_CIRCLE && kind <= SG_PARAMETRIC_WEDGE;
}

// Common check of the parametric accessors below. A parametric shape has a single part, so 0 and 1
// both stand for the whole shape and only a part above 1 is refused.
SgStatus check_parametric(const SgShape* s, int32_t part)
{
    if (!SgsShapeIsActive(s)) return SG_INVALID_SHAPE_OBJECT;
    if (!parametric_kind(s)) return SG_INVALID_SHAPE;
    return part > 1 ? SG_INVALID_PART_NUMBER : SG_SUCCESS;
}

}  // namespace

extern "C" {

SgStatus SgShapeGetCoordRef(const SgShape* shape, SgCoordRef* coordref)
{
    if (SgStatus st = check_call(shape, coordref != nullptr, 0)) return st;
    return SgCoordRefDuplicate(shape->coordref, coordref);
}

SgStatus SgShapeGetParametricType(const SgShape* shape, int32_t* kind)
{
    // Kind 0 means that the shape is not parametric.
    if (SgStatus st = check_call(shape, kind != nullptr, 0)) return st;
    *kind = SgShapeIsParametric(shape) ? shape->parametric->shape_type : 0;
    return SG_SUCCESS;
}

SgStatus SgShapeGetExtent(SgShape* shape, int32_t part, SgEnvelope* envelope)
{
    if (SgStatus st = check_call(shape, envelope != nullptr, part)) return st;
    // A nil shape succeeds with the fixed empty envelope, whatever the part number, so a caller
    // must compare with those constants to recognise it.
    if (shape->entity == SG_ENTITY_NIL) {
        *envelope = SgEnvelope{SG_EMPTY_ENVELOPE_MIN, SG_EMPTY_ENVELOPE_MIN, SG_EMPTY_ENVELOPE_MAX,
                               SG_EMPTY_ENVELOPE_MAX};
        return SG_SUCCESS;
    }
    // The parametric accessor checks the part and calls back here with part 0. That call fails the
    // part > 0 test, so it goes on to the cached envelope and does not recurse again.
    if (part > 0 && SgShapeIsParametric(shape)) return SgsShapeGetParametricExtent(shape, part, envelope);
    PartRanges r;
    if (SgStatus st = ranges_of(shape, part, &r)) return st;
    const SgCoordRef* c = shape->coordref;
    x_to_plane(c, r.env.minx, &envelope->minx);
    y_to_plane(c, r.env.miny, &envelope->miny);
    x_to_plane(c, r.env.maxx, &envelope->maxx);
    y_to_plane(c, r.env.maxy, &envelope->maxy);
    return SG_SUCCESS;
}

SgStatus SgShapeGetZRange(SgShape* shape, int32_t part, double* zmin, double* zmax)
{
    if (SgStatus st = check_call(shape, zmin && zmax, part)) return st;
    // A range of 0 to 0 with success can therefore mean that there are no z values at all, not
    // only that they are all 0.
    if (shape->entity == SG_ENTITY_NIL || !shape->zvalues) {
        *zmin = *zmax = 0.0;
        return SG_SUCCESS;
    }
    if (part > 0 && SgShapeIsParametric(shape)) return SgsShapeGetParametricZRange(shape, part, zmin, zmax);
    PartRanges r;
    if (SgStatus st = ranges_of(shape, part, &r)) return st;
    z_to_plane(shape->coordref, r.zmin, zmin);
    z_to_plane(shape->coordref, r.zmax, zmax);
    return SG_SUCCESS;
}

SgStatus SgShapeGetMRange(SgShape* shape, int32_t part, double* mmin, double* mmax)
{
    if (SgStatus st = check_call(shape, mmin && mmax, part)) return st;
    // NaN compares unequal to everything, itself included, so callers must test for it with isnan.
    if (shape->entity == SG_ENTITY_NIL || !shape->mvalues) {
        *mmin = *mmax = kNaN;
        return SG_SUCCESS;
    }
    if (part > 0 && SgShapeIsParametric(shape)) return SgsShapeGetParametricMRange(shape, part, mmin, mmax);
    PartRanges r;
    if (SgStatus st = ranges_of(shape, part, &r)) return st;
    m_to_plane(shape->coordref, r.mmin, mmin); // -1 (no measure) converts to NaN
    m_to_plane(shape->coordref, r.mmax, mmax);
    return SG_SUCCESS;
}

SgStatus SgShapeGetLength(SgShape* shape, int32_t part, double* length)
{
    if (SgStatus st = check_call(shape, length != nullptr, part)) return st;
    if (no_measure_answer(shape)) {
        *length = 0.0;
        return SG_SUCCESS;
    }
    // Collected in system units and scaled once at the end; the parametric branch returns directly
    // because its answer is already in plane units.
    double system = 0.0;
    if (part > 0) {
        if (SgShapeIsParametric(shape)) return SgsShapeGetParametricLength(shape, part, length);
        const SgSimpleIntPoint* p = shape->points;
        auto run = [p](int32_t a, int32_t b) { return sgmodel::path_length(p + a, p + b); };
        if (SgStatus st = part_measure(shape, part, run, &system)) return st;
    } else {
        // The cache holds system units. With xyunits 100 a cached length of 500 is answered as 5,
        // and the cached number itself stays unscaled.
        if (!(shape->flags & SG_FLAG_LENGTH_VALID)) {
            shape->length = sgmodel::shape_length(shape);
            SgsShapeSetLengthFlag(shape, 1);
        }
        system = shape->length;
    }
    *length = system / shape->coordref->xyunits;
    return SG_SUCCESS;
}

SgStatus SgShapeGet3DLength(SgShape* shape, int32_t part, double* length)
{
    if (SgStatus st = check_call(shape, length != nullptr, part)) return st;
    const SgCoordRef* c = shape->coordref;
    // A 3D distance mixes xy and z differences, so both must have the same scale. This is tested
    // before the zero answer below, so even a point or a shape without z fails when the scales
    // differ.
    if (c->xyunits != c->zunits || std::isnan(c->xyunits) || std::isnan(c->zunits))
        return SG_COORDREFS_INCOMPATIBLE;
    if (no_measure_answer(shape) || !shape->zvalues) {
        *length = 0.0;
        return SG_SUCCESS;
    }
    double system = 0.0;
    if (SgShapeIsParametric(shape)) {
        system = SgsParametricShapeLength3D(shape);
    } else if (part > 0) {
        const SgSimpleIntPoint* p = shape->points;
        const int64_t* z = shape->zvalues;
        // The z pointer is moved to the run's start along with the points, so that each point
        // meets its own z value.
        auto run = [p, z](int32_t a, int32_t b) { return sgmodel::path_length_3d(p + a, p + b, z + a); };
        if (SgStatus st = part_measure(shape, part, run, &system)) return st;
    } else {
        // Unlike length and area, no validity flag is consulted here: the function is called for
        // each whole-shape request.
        system = sgmodel::shape_length_3d(shape);
    }
    *length = system / c->xyunits;
    return SG_SUCCESS;
}

SgStatus SgShapeGetArea(SgShape* shape, int32_t part, double* area)
{
    if (SgStatus st = check_call(shape, area != nullptr, part)) return st;
    // Nil, point and line shapes enclose nothing and answer 0 before the part number is looked at.
    if (shape->entity == SG_ENTITY_NIL || (shape->entity & (SG_ENTITY_POINT | SG_ENTITY_LINE | SG_ENTITY_SIMPLE_LINE))) {
        *area = 0.0;
        return SG_SUCCESS;
    }
    double system = 0.0;
    if (part > 0) {
        if (SgShapeIsParametric(shape)) return SgsShapeGetParametricArea(shape, part, area);
        const SgSimpleIntPoint* p = shape->points;
        // Called for each ring of the part, with the ring's closing point included in the range.
        auto ring = [p](int32_t a, int32_t b) { return sgmodel::shell_area(p + a, p + b); };
        if (SgStatus st = part_measure(shape, part, ring, &system)) return st;
    } else {
        // Area has its own flag, so asking for the length first does not spare this computation,
        // nor the other way round.
        if (!(shape->flags & SG_FLAG_AREA_VALID)) {
            shape->area = sgmodel::shape_area(shape);
            SgsShapeSetAreaFlag(shape, 1);
        }
        system = shape->area;
    }
    // Area scales with the square of the unit: 20000 square system units at xyunits 100 are 20000
    // / (100 * 100) = 2.
    const double u = shape->coordref->xyunits;
    *area = system / (u * u);
    return SG_SUCCESS;
}

SgStatus SgsShapeGetParametricExtent(SgShape* shape, int32_t part, SgEnvelope* envelope)
{
    if (SgStatus st = check_parametric(shape, part)) return st;
    // Part 0 selects the whole-shape path, which is what keeps the two functions from calling each
    // other endlessly.
    return SgShapeGetExtent(shape, 0, envelope);
}

SgStatus SgsShapeGetParametricArea(SgShape* shape, int32_t part, double* area)
{
    if (SgStatus st = check_parametric(shape, part)) return st;
    return SgShapeGetArea(shape, 0, area);
}

SgStatus SgsShapeGetParametricLength(SgShape* shape, int32_t part, double* length)
{
    if (SgStatus st = check_parametric(shape, part)) return st;
    // The whole-shape path also fills the length cache, so later requests for part 0 or 1 reuse
    // it.
    return SgShapeGetLength(shape, 0, length);
}

SgStatus SgsShapeGetParametricZRange(SgShape* shape, int32_t part, double* zmin, double* zmax)
{
    if (SgStatus st = check_parametric(shape, part)) return st;
    // Without z values this answers 0 to 0, as for other shapes.
    return SgShapeGetZRange(shape, 0, zmin, zmax);
}

SgStatus SgsShapeGetParametricMRange(SgShape* shape, int32_t part, double* mmin, double* mmax)
{
    if (SgStatus st = check_parametric(shape, part)) return st;
    // Without measures this answers NaN for both limits, but only after the kind and part have
    // passed the check.
    return SgShapeGetMRange(shape, 0, mmin, mmax);
}

}  // extern "C"
