// Normalisation of a shape's point array: one in-place pass drops deleted-point marks' runs,
// repeated points and the second of adjacent separators (an empty part); a second pass
// checks the minimum size of every part and computes the envelope and z and measure ranges.
// An array that compaction would leave as it is (the usual one) is settled in one read-only
// pass instead, with the same outcome.
#include "shape/model/sg_nvelop.h"

#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"

namespace {

void move_entry(SgShape* s, int32_t from, int32_t to)
{
    s->points[to] = s->points[from];
    if (s->zvalues) s->zvalues[to] = s->zvalues[from];
    if (s->mvalues) s->mvalues[to] = s->mvalues[from];
}

// compact for an area with measures: the same entries kept, but where a ring closes on a vertex
// and the next ring of the part starts from that vertex (the ring form of a hole that starts
// where its shell does), the one entry kept there takes the later measure, the next ring's own.
// The rings the run is cut into then start from it again when their text is read back. Rings
// close as verification closes them: at the next entry on their first entry's x and y.
int32_t compact_area_measures(SgShape* s)
{
    const SgSimpleIntPoint* pts = s->points;
    int32_t kept = 0;
    int32_t ring_first = 0;  // the current ring's first entry, once written
    int32_t closed_at = -1;  // the entry on which the last ring closed, while it is the last kept
    const auto written = [&]() {
        closed_at = -1;
        if (SgIsPartSeparator(pts[kept])) {
            ring_first = kept + 1;
        } else if (kept > ring_first && pts[kept].x == pts[ring_first].x && pts[kept].y == pts[ring_first].y) {
            closed_at = kept;
            ring_first = kept + 1;
        }
    };
    written();
    for (int32_t i = 1; i < s->numpts;) {
        if (SgIsDeletedMark(pts[i])) {
            while (i < s->numpts && SgIsDeletedMark(pts[i])) ++i;
            if (i == s->numpts) break;
            move_entry(s, i++, ++kept); // the entry after a deleted run is kept unexamined
            written();
            continue;
        }
        if (!nv_is_point_equal(i, kept, s)) {
            move_entry(s, i, ++kept);
            written();
        } else if (kept == closed_at) {
            s->mvalues[kept] = s->mvalues[i];
            ring_first = kept;
            closed_at = -1;
        }
        ++i;
    }
    return kept + 1;
}

// Squeezes the array in place; answers the number of entries kept.
int32_t compact(SgShape* s)
{
    if (s->mvalues && (s->entity & 0xff) == SG_ENTITY_AREA) return compact_area_measures(s);
    // Up to the first deleted mark or repeated point every entry stays where it is.
    const SgSimpleIntPoint* pts = s->points;
    int32_t i = 1;
    while (i < s->numpts && !SgIsDeletedMark(pts[i]) && (pts[i].x != pts[i - 1].x || pts[i].y != pts[i - 1].y)) ++i;
    int32_t kept = i - 1; // index of the last kept entry
    while (i < s->numpts) {
        if (SgIsDeletedMark(s->points[i])) {
            while (i < s->numpts && SgIsDeletedMark(s->points[i])) ++i;
            if (i == s->numpts) break;
            move_entry(s, i++, ++kept); // the entry after a deleted run is kept unexamined
            continue;
        }
        if (!nv_is_point_equal(i, kept, s)) move_entry(s, i, ++kept);
        ++i;
    }
    return kept + 1;
}

// The box grown to take in q.
inline void widen(SgIntEnvelope& e, SgSimpleIntPoint q)
{
    e.minx = q.x < e.minx ? q.x : e.minx;
    e.maxx = q.x > e.maxx ? q.x : e.maxx;
    e.miny = q.y < e.miny ? q.y : e.miny;
    e.maxy = q.y > e.maxy ? q.y : e.maxy;
}

// Least number of points of a part of the base type.
int32_t minimum_part_size(int base)
{
    return base == SG_ENTITY_AREA ? 4 : 2;
}

void take_z(int64_t z, int64_t& zmin, int64_t& zmax)
{
    zmin = z < zmin ? z : zmin;
    zmax = z > zmax ? z : zmax;
}

// A negative measure is none; the range stays -1 until the first one.
void take_m(int64_t m, int64_t& mmin, int64_t& mmax)
{
    if (m < 0) return;
    if (mmin == -1) mmin = mmax = m;
    else if (m < mmin) mmin = m;
    else if (m > mmax) mmax = m;
}

void extend_ranges(SgShape* s, int32_t i)
{
    const SgSimpleIntPoint& p = s->points[i];
    SgIntEnvelope& e = s->envelope;
    if (p.x < e.minx) e.minx = p.x;
    else if (p.x > e.maxx) e.maxx = p.x;
    if (p.y < e.miny) e.miny = p.y;
    else if (p.y > e.maxy) e.maxy = p.y;
    if (s->zvalues) take_z(s->zvalues[i], s->zmin, s->zmax);
    if (s->mvalues) take_m(s->mvalues[i], s->mmin, s->mmax);
}

// Second pass: part sizes and ranges. Answers the status and the separators counted.
SgStatus check_parts(SgShape* s, int base, int32_t* separators)
{
    const bool point_type = base == SG_ENTITY_POINT;
    int32_t part_start = 0;
    *separators = 0;
    for (int32_t i = 1; i <= s->numpts; ++i) {
        const bool at_end = i == s->numpts;
        if (at_end || SgIsPartSeparator(s->points[i])) {
            if (point_type && !at_end) return SG_INVALID_PART_SEPARATOR;
            if (!point_type && i - part_start < minimum_part_size(base)) return SG_TOO_FEW_POINTS;
            if (at_end) break;
            if (s->zvalues) s->zvalues[i] = 0;
            if (s->mvalues) s->mvalues[i] = 0;
            ++*separators;
            part_start = i + 1;
            continue;
        }
        extend_ranges(s, i);
    }
    return SG_SUCCESS;
}

void start_ranges(SgShape* s)
{
    const SgSimpleIntPoint& p = s->points[0];
    s->envelope = SgIntEnvelope{p.x, p.y, p.x, p.y};
    s->zmin = s->zmax = s->zvalues ? s->zvalues[0] : 0;
    s->mmin = s->mmax = s->mvalues ? s->mvalues[0] : -1;
}

// The ranges of the usual array in one read-only pass, with the shape's ranges started from
// its first point: answers false, leaving the shape's ranges as started, as soon as the array
// holds what compaction would change (a deleted mark, a point repeating the one before it in
// x and y) or a part too short (a trailing separator leaves an empty one), all of which the
// two-pass form settles.
template <bool HasZ, bool HasM>
bool ranges_in_one_pass(SgShape* s, int base, int32_t* separators)
{
    const SgSimpleIntPoint* p = s->points;
    const int32_t n = s->numpts;
    const int64_t* z = s->zvalues;
    const int64_t* m = s->mvalues;
    const int32_t least = minimum_part_size(base);
    SgIntEnvelope e = s->envelope;
    int64_t zmin = s->zmin, zmax = s->zmax, mmin = s->mmin, mmax = s->mmax;
    int32_t part_start = 0, count = 0;
    for (int32_t i = 1; i < n; ++i) {
        const SgSimpleIntPoint q = p[i];
        if (q.x == p[i - 1].x && q.y == p[i - 1].y) return false;
        if (SgIsDeletedMark(q) || SgIsPartSeparator(q)) {
            if (SgIsDeletedMark(q) || i - part_start < least) return false;
            ++count;
            part_start = i + 1;
            continue;
        }
        widen(e, q);
        if constexpr (HasZ) take_z(z[i], zmin, zmax);
        if constexpr (HasM) take_m(m[i], mmin, mmax);
    }
    if (n - part_start < least) return false;
    s->envelope = e;
    s->zmin = zmin;
    s->zmax = zmax;
    s->mmin = mmin;
    s->mmax = mmax;
    *separators = count;
    if (count > 0 && (HasZ || HasM)) {
        for (int32_t i = 1; i < n; ++i) {
            if (!SgIsPartSeparator(p[i])) continue;
            if (HasZ) s->zvalues[i] = 0;
            if (HasM) s->mvalues[i] = 0;
        }
    }
    return true;
}

bool settled_in_one_pass(SgShape* s, int base, int32_t* separators)
{
    if (s->zvalues) {
        return s->mvalues ? ranges_in_one_pass<true, true>(s, base, separators)
                          : ranges_in_one_pass<true, false>(s, base, separators);
    }
    return s->mvalues ? ranges_in_one_pass<false, true>(s, base, separators)
                      : ranges_in_one_pass<false, false>(s, base, separators);
}

// Compaction, then part sizes and ranges, each in a pass of its own.
SgStatus settle_in_two_passes(SgShape* s, int base, int32_t* separators)
{
    if (!(s->flags & SG_FLAG_INCLUSIONS_ARE_RINGS)) {
        if (base != SG_ENTITY_POINT) s->numpts = compact(s);
        if (s->numpts > 1 && SgIsPartSeparator(s->points[s->numpts - 1])) --s->numpts;
    }
    return check_parts(s, base, separators);
}

// settled_box's walk over a shape with separators or repeated x/y: the conditions entry by
// entry, the box (into *env) over the entries that are not separators.
bool settled_parts_box(const SgShape* s, int32_t least, SgIntEnvelope* env)
{
    const int32_t n = s->numpts;
    const SgSimpleIntPoint* p = s->points;
    if (SgIsPartSeparator(p[0]) || SgIsPartSeparator(p[n - 1])) return false;
    const int64_t* z = s->zvalues;
    const int64_t* m = s->mvalues;
    SgIntEnvelope e{p[0].x, p[0].y, p[0].x, p[0].y};
    int32_t part_start = 0, separators = 0;
    for (int32_t i = 1; i < n; ++i) {
        const SgSimpleIntPoint q = p[i];
        if (SgIsDeletedMark(q)) return false;
        const bool separator = SgIsPartSeparator(q);
        if (q.x == p[i - 1].x && q.y == p[i - 1].y && (separator || !z || z[i] == z[i - 1])) return false;
        if (separator) {
            if (i - part_start < least || (z && z[i] != 0) || (m && m[i] != 0)) return false;
            ++separators;
            part_start = i + 1;
            continue;
        }
        widen(e, q);
    }
    const int base = s->entity & 0xFF;
    if (n - part_start < least || e.minx < 0 || e.miny < 0) return false;
    if (s->entity != (separators > 0 ? base | SG_ENTITY_MULTIPART : base)) return false;
    *env = e;
    return true;
}

}  // namespace

namespace sgmodel {

SgStatus normalise(SgShape* s, bool one_pass_allowed)
{
    const int base = s->entity & 0xFF;
    if (base == SG_ENTITY_NIL) {
        s->entity = SG_ENTITY_NIL;
        s->numpts = 0;
        s->envelope = SgIntEnvelope{SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MIN,
                                    SG_EMPTY_INT_ENVELOPE_MAX, SG_EMPTY_INT_ENVELOPE_MAX};
        return SG_SUCCESS;
    }
    if (base != SG_ENTITY_POINT && base != SG_ENTITY_LINE && base != SG_ENTITY_SIMPLE_LINE &&
        base != SG_ENTITY_AREA)
        return SG_INVALID_ENTITY_TYPE;
    if (SgShapeIsParametric(s)) return SgsParametricNvelop(s);
    if (s->numpts < 1) return SG_TOO_FEW_POINTS;
    if (!s->points) return SG_INVALID_POINTER;
    if (SgIsPartSeparator(s->points[0])) return SG_INVALID_PART_SEPARATOR;
    start_ranges(s);
    if (base == SG_ENTITY_POINT) {
        if (s->numpts == 1) {
            s->entity = SG_ENTITY_POINT;
            return s->points[0].x < 0 || s->points[0].y < 0 ? SG_COORD_OUT_OF_RANGE : SG_SUCCESS;
        }
        s->entity = SG_ENTITY_POINT | SG_ENTITY_MULTIPART;
    }
    int32_t separators = 0;
    if (!one_pass_allowed || base == SG_ENTITY_POINT || (s->flags & SG_FLAG_INCLUSIONS_ARE_RINGS) ||
        !settled_in_one_pass(s, base, &separators)) {
        if (SgStatus st = settle_in_two_passes(s, base, &separators)) return st;
    }
    if (base == SG_ENTITY_POINT)
        s->entity = static_cast<int16_t>(s->numpts >= 2 ? SG_ENTITY_POINT | SG_ENTITY_MULTIPART : SG_ENTITY_POINT);
    else
        s->entity = static_cast<int16_t>(separators > 0 ? base | SG_ENTITY_MULTIPART : base);
    return s->envelope.minx < 0 || s->envelope.miny < 0 ? SG_COORD_OUT_OF_RANGE : SG_SUCCESS;
}

SgStatus normalise_in_two_passes(SgShape* shape) { return normalise(shape, false); }

bool is_plain_part_candidate(const SgShape* s)
{
    const int base = s->entity & 0xFF;
    return (base == SG_ENTITY_LINE || base == SG_ENTITY_SIMPLE_LINE) && !SgShapeIsParametric(s) &&
           !(s->flags & SG_FLAG_INCLUSIONS_ARE_RINGS) && s->numpts >= 2 && s->points && !SgIsPartSeparator(s->points[0]);
}

SgStatus settle_plain_part(SgShape* s, const SgIntEnvelope& envelope)
{
    start_ranges(s);
    s->envelope = envelope;
    if (s->zvalues)
        for (int32_t i = 1; i < s->numpts; ++i) take_z(s->zvalues[i], s->zmin, s->zmax);
    if (s->mvalues)
        for (int32_t i = 1; i < s->numpts; ++i) take_m(s->mvalues[i], s->mmin, s->mmax);
    s->entity = static_cast<int16_t>(s->entity & 0xFF);
    return envelope.minx < 0 || envelope.miny < 0 ? SG_COORD_OUT_OF_RANGE : SG_SUCCESS;
}

bool settled_box(const SgShape* s, SgIntEnvelope* box)
{
    const int base = s->entity & 0xFF;
    if (base != SG_ENTITY_LINE && base != SG_ENTITY_SIMPLE_LINE && base != SG_ENTITY_AREA) return false;
    if (SgShapeIsParametric(s) || (s->flags & SG_FLAG_INCLUSIONS_ARE_RINGS)) return false;
    const int32_t n = s->numpts;
    const SgSimpleIntPoint* p = s->points;
    if (n < 1 || !p) return false;
    const int32_t least = minimum_part_size(base);
    // Over all entries: the box, and whether an entry repeats the one before. With no negative
    // coordinate there is neither mark nor separator (both have x -1), so the shape is one part.
    SgIntEnvelope e{p[0].x, p[0].y, p[0].x, p[0].y};
    bool repeated = false;
    for (int32_t i = 1; i < n; ++i) {
        const SgSimpleIntPoint q = p[i];
        widen(e, q);
        repeated |= q.x == p[i - 1].x && q.y == p[i - 1].y;
    }
    if (e.minx >= 0 && e.miny >= 0 && !repeated) {
        if (n < least || s->entity != base) return false;
    } else if (!settled_parts_box(s, least, &e)) {
        return false;
    }
    *box = e;
    return true;
}

}  // namespace sgmodel

extern "C" {

int nv_is_point_equal(int32_t a, int32_t b, const SgShape* shape)
{
    const SgSimpleIntPoint& p = shape->points[a];
    const SgSimpleIntPoint& q = shape->points[b];
    if (p.x != q.x || p.y != q.y) return 0;
    if (SgIsPartSeparator(p)) return 1;
    if (shape->zvalues && shape->zvalues[a] != shape->zvalues[b]) return 0;
    // On a line, a repeated position whose measure differs is a jump of a calibrated route:
    // the vertex stays, as one whose z differs does. A ring keeps one vertex per position.
    const int base = shape->entity & 0xff;
    if (shape->mvalues && (base == SG_ENTITY_LINE || base == SG_ENTITY_SIMPLE_LINE) &&
        shape->mvalues[a] != shape->mvalues[b])
        return 0;
    return 1;
}

SgStatus SgsNvelop(SgShape* s)
{
    return sgmodel::normalise(s, true);
}

}  // extern "C"
