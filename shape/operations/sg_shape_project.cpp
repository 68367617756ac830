/* Conversions of whole shapes between coordinate systems, part by part through the
 * conversion drivers: into a geographic intermediate (unwrapping longitudes across the seam
 * and replicating seam-crossing parts for a geographic target), into a projection, and across
 * a datum through a geographic transformation. Z and m pass through as plane values. */
#include <math.h>
#include <string.h>

#include <type_traits>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_pcsinfo.h"
#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_measures.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_parametric.h"
#include "shape/operations/sg_overlay_ops.h"
#include "shape/operations/sg_reproject.h"
#include "shape/operations/sg_reproject_work.h"

namespace sgreproj {

namespace project_detail {

/* Degrees as radians: the window and boxes of the conversions, divided by a unit factor. */
constexpr double kWindowLon = 3.159045946109736;      // 181 degrees
constexpr double kWindowLat = 1.5882496193148399;     // 91 degrees
constexpr double kIntermediateLon = 9.442231253289323;  // 541 degrees
constexpr double kDatumClipLon = 3.1415612376632573;  // 0.99999 of a half turn

/* SgShapeGenerateLine of one part with the length left to settle_line_measures: the entries
 * are normalised, checked and given their envelope and ranges as verification does, with the
 * same statuses, the area set and the extent and area marked current; the length is neither
 * computed nor marked current. */
SgStatus build_line_length_pending(int32_t n, const SgSimplePoint* xy, const double* z, const double* m,
                                   SgShape* part)
{
    if (SgStatus st = SgSubGenerateLinearShape(n, 1, nullptr, xy, z, m, SG_ENTITY_LINE, part)) return st;
    if (SgStatus st = SgsNvelop(part)) {
        SgsShapeMakeEmpty(part);
        return st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR ? SG_INVALID_SHAPE : st;
    }
    part->area = 0;
    SgsShapeSetExtentFlag(part, 1);
    SgsShapeSetAreaFlag(part, 1);
    return SG_SUCCESS;
}

/* Rebuilds one part from plane values into the part shape (left empty when the part is
 * dropped or its type has no builder); *cleaned tells whether the cleaning builder ran. With
 * length_pending a line part is built by build_line_length_pending. */
SgStatus build_part(int32_t entity, int32_t n, PlaneBuffers& b, SgShape* part, bool* cleaned,
                    bool length_pending = false)
{
    *cleaned = false;
    const SgSimplePoint* xy = b.xy.data();
    double* z = b.zp();
    double* m = b.mp();
    SgStatus st = SG_SUCCESS;
    switch (entity) {
    case 1:
    case 257:
        return SgShapeGeneratePoint(n, xy, z, m, part);
    case 2:
    case 258:
        if (length_pending) return build_line_length_pending(n, xy, z, m, part);
        return SgShapeGenerateLine(n, 1, nullptr, xy, z, m, part);
    case 4:
    case 260:
        st = SgShapeGenerateSimpleLine(n, 1, nullptr, xy, z, m, part);
        if (st == SG_SELF_INTERSECTING || st == SG_SHAPE_INTEGRITY_ERROR) {
            *cleaned = true;
            st = SgShapeGenerateCleanSimpleLine(n, 1, nullptr, xy, z, m, part);
        }
        return st;
    case 8:
    case 264:
        st = SgShapeGeneratePolygon(n, 1, nullptr, xy, z, m, part);
        if (st == SG_SELF_INTERSECTING || st == SG_OVERLAPPING_PARTS || st == SG_SHELL_NOT_ENCLOSING ||
            st == SG_SHELLS_OVERLAP || st == SG_SHAPE_INTEGRITY_ERROR || st == SG_INVALID_SHAPE) {
            *cleaned = true;
            st = SgShapeGenerateCleanPolygon(n, 1, nullptr, xy, z, m, part);
            if (st == SG_NO_RESULT) {
                SgsShapeMakeEmpty(part);
                st = SG_SUCCESS;
            }
        }
        return st;
    default:
        SgsShapeMakeEmpty(part);
        return SG_SUCCESS;
    }
}

/* Whether a part can be built straight into the output's own arrays: the output holds no
 * entries yet, is neither parametric nor sorted, and has no z or measure array that the
 * part lacks (building would drop it, where appending keeps it). */
bool builds_in_place(const SgShape* out, const PlaneBuffers& b)
{
    return out->numpts == 0 && !(out->flags & (SG_FLAG_PARAMETRIC | SG_FLAG_READ_ONLY)) && !out->sort_store &&
           (!out->zvalues || !b.z.empty()) && (!out->mvalues || !b.m.empty());
}

/* Whether verifying the output again would leave a part built in place as it is: a part
 * that passed the builder's own verification without cleaning, in an output that held no
 * flags or reserved values of its own. Verification of points and lines only normalises the
 * entries (already normal), recomputes the envelope, ranges and length from the same entries
 * and checks the same segments. An area part comes out of its builder's verification with
 * its rings oriented and ordered; alone in the output, a second run finds them so and
 * recomputes the same envelope, ranges and area. Only when further parts join it may the
 * shells be re-ordered, and the caller's final verification then runs. */
bool reverifies_unchanged(const SgShape& before, const SgShape& built, bool cleaned)
{
    const int base = built.entity & 0xFF;
    return !cleaned && !built.sort_store && before.flags == 0 && before.reserved_word == 0 &&
           before.reserved_long == 0 &&
           (base == SG_ENTITY_POINT || base == SG_ENTITY_LINE || base == SG_ENTITY_SIMPLE_LINE ||
            base == SG_ENTITY_AREA);
}

/* Rebuilds one part from plane values and appends it to the output. The first part of an
 * empty output is built in the output's arrays, and the output's record is then left as
 * appending that part would leave it (its own fields, the part's entries, the multipart
 * bit, derived values marked stale): one array of the shape's size and one copy fewer. When
 * verifying the output again would change nothing, the built record is kept as it is and
 * *whole is set: the caller's final verification can be left out while no part follows.
 * length_pending (for a part known to be the only one) builds a line part in place with its
 * length left to settle_line_measures; a record not kept whole is redone as before.
 * Other parts go through the part shape, made on first use in the output's reference. */
SgStatus append_part(int32_t entity, int32_t n, PlaneBuffers& b, ShapePtr& part, SgShape* out, bool* whole,
                     bool length_pending = false)
{
    *whole = false;
    bool cleaned = false;
    if (builds_in_place(out, b)) {
        const SgShape before = *out;
        const SgStatus st = build_part(entity, n, b, out, &cleaned, length_pending);
        if (st) return st;
        const SgShape built = *out;
        if (built.entity != SG_ENTITY_NIL && reverifies_unchanged(before, built, cleaned)) {
            *whole = true;
            return SG_SUCCESS;
        }
        *out = before;
        out->points = built.points;
        out->zvalues = built.zvalues;
        out->mvalues = built.mvalues;
        out->capacity = built.capacity;
        if (built.sort_store) {
            out->sort_store = built.sort_store;
            SgsShapeSortStoreFree(out);
        }
        if (built.entity == SG_ENTITY_NIL) return SG_SUCCESS;
        out->numpts = built.numpts;
        out->entity = static_cast<int16_t>(built.entity | SG_ENTITY_MULTIPART);
        SgsShapeSetCalcFlags(out, 0);
        return SG_SUCCESS;
    }
    if (!part) {
        if (SgStatus st = make_shape(out->coordref, part)) return st;
    }
    if (SgStatus st = build_part(entity, n, b, part.get(), &cleaned)) return st;
    return SgsShapeAddPart(part.get(), out);
}

/* Datum change of n pairs in place: the part's count or 0 (nothing converted) is accepted. */
SgStatus change_datum(qo_geogtran* gt, int direction, int32_t n, double* xy)
{
    if (direction != SG_DATUM_FORWARD && direction != SG_DATUM_REVERSE) return SG_SUCCESS;
    const int done = direction == SG_DATUM_FORWARD ? qo_geog1_to_geog2(gt, n, xy, nullptr)
                                                   : qo_geog2_to_geog1(gt, n, xy, nullptr);
    return done == n || done == 0 ? SG_SUCCESS : SG_PROJECTION_ERROR;
}

/* Vertices of a projected part that unproject to latitudes the source's coding cannot tell
 * apart lie on one parallel: each run of them takes the latitude of its first, so that the
 * edges between them keep the parallel they were drawn along (a geographic edge whose ends
 * share a latitude follows the parallel) instead of turning into geodesics, or not, as
 * rounding of the projected values falls. tol is in the geographic unit; a vertex at a pole
 * keeps its latitude. The rings of an area part are taken one by one (each ends on its first
 * point, which the inverse gives back to the bit), and a ring's closing vertex stays its
 * first: a run through the end of the ring gives its latitude to the run at its start. */
void snap_parallels(double* xy, int32_t n, bool area, double tol, double pole)
{
    if (n < 2 || !(tol > 0)) return;
    const auto snaps = [&](double y, double a) {
        return y != a && fabs(y - a) <= tol && fabs(y) != pole && fabs(a) != pole;
    };
    for (int32_t first = 0; first < n;) {
        int32_t last = n - 1;
        if (area)
            for (int32_t j = first + 1; j < n; ++j)
                if (xy[2 * j] == xy[2 * first] && xy[2 * j + 1] == xy[2 * first + 1]) {
                    last = j;
                    break;
                }
        int32_t anchor = first;
        for (int32_t j = first + 1; j <= last; ++j) {
            double& y = xy[2 * j + 1];
            if (snaps(y, xy[2 * anchor + 1])) y = xy[2 * anchor + 1];
            else if (y != xy[2 * anchor + 1]) anchor = j;
        }
        const double start = xy[2 * first + 1], end = xy[2 * last + 1];
        if (area && last > first && end != start)
            for (int32_t j = first; j < last && (xy[2 * j + 1] == start || snaps(xy[2 * j + 1], start)); ++j)
                xy[2 * j + 1] = end;
        first = last + 1;
    }
}

/* A vertex of an unprojected area at a pole the map shows as a point is a line of the
 * longitude/latitude plane: the edges that reach it run along the meridians of their other
 * ends. It is set there twice, at
 * the longitude of the vertex before it and of the one after it (as unwrapped), so that the
 * cut at the world's edge and the measures follow those meridians, not a slant to whatever
 * longitude the inverse gave the pole. The rings of the part are taken one by one, each ending
 * on its first point. */
SgStatus widen_pole_vertices(PlaneBuffers& b, int32_t* n, double h)
{
    const double pole = h / 2, near = 1e-10 * h;
    const auto at_pole = [&](const SgSimplePoint& p) { return fabs(fabs(p.y) - pole) <= near; };
    const auto same = [&](const SgSimplePoint& p, const SgSimplePoint& q) {
        return fabs(p.x - q.x) <= near && fabs(p.y - q.y) <= near;
    };
    bool any = false;
    for (int32_t i = 0; i < *n && !any; ++i) any = at_pole(b.xy[static_cast<size_t>(i)]);
    if (!any) return SG_SUCCESS;
    const bool has_z = !b.z.empty(), has_m = !b.m.empty();
    UnsetVector<SgSimplePoint> xy;
    UnsetVector<double> z, m;
    try {
        const size_t cap = 2 * static_cast<size_t>(*n) + 1;
        xy.reserve(cap);
        if (has_z) z.reserve(cap);
        if (has_m) m.reserve(cap);
        const auto emit = [&](SgSimplePoint p, size_t k) {
            xy.push_back(p);
            if (has_z) z.push_back(b.z[k]);
            if (has_m) m.push_back(b.m[k]);
        };
        for (int32_t first = 0; first < *n;) {
            int32_t last = *n - 1;
            for (int32_t j = first + 1; j < *n; ++j)
                if (same(b.xy[static_cast<size_t>(j)], b.xy[static_cast<size_t>(first)])) {
                    last = j;
                    break;
                }
            const size_t begin = xy.size();
            for (int32_t j = first; j <= last; ++j) {
                const size_t k = static_cast<size_t>(j);
                const SgSimplePoint p = b.xy[k];
                if (last - first < 3 || !at_pole(p)) {
                    emit(p, k);
                    continue;
                }
                if (j == last) {  // the closing vertex: the ring's first as emitted
                    emit(xy[begin], k);
                    continue;
                }
                const SgSimplePoint prev = b.xy[static_cast<size_t>(j == first ? last - 1 : j - 1)];
                const SgSimplePoint next = b.xy[k + 1];
                const double west = at_pole(prev) ? p.x : prev.x, east = at_pole(next) ? p.x : next.x;
                emit({west, p.y}, k);
                if (east != west) emit({east, p.y}, k);
            }
            first = last + 1;
        }
    } catch (...) {
        return SG_OUT_OF_MEMORY;
    }
    return b.take_part(xy, z, m, n);
}

/* Whether the unprojected part has a vertex at a pole. */
bool reaches_pole(const double* xy, int32_t n, double h)
{
    for (int32_t j = 0; j < n; ++j)
        if (fabs(fabs(xy[2 * j + 1]) - h / 2) <= 1e-10 * h) return true;
    return false;
}

/* Whether the system shows both poles, where it shows them, as points (the shape bits 1 of
 * each pole's code): a vertex there has no longitude of its own. */
bool poles_are_points(const qo_projcs* pcs)
{
    qo_pcsinfo* info = qo_pcsinfo_generate(pcs);
    if (!info) return false;
    const unsigned north = info->pole_codes & 0x0F, south = (info->pole_codes >> 4) & 0x0F;
    qo_pcsinfo_del(info);
    const auto point = [](unsigned code) { return (code & 0x03) == 0 || (code >> 2) == 1; };
    return point(north) && point(south);
}

/* A line's vertex at a pole shown as a point has no longitude of its own: the inverse gives it
 * one at random, which would read as a jump across the seam. It takes the longitude of the
 * vertex before it (the first, of the one after it), so that the edges to it run along their
 * meridians. */
void settle_pole_longitudes(double* xy, int32_t n, double h)
{
    const double pole = h / 2, near = 1e-10 * h;
    const auto at_pole = [&](int32_t j) { return fabs(fabs(xy[2 * j + 1]) - pole) <= near; };
    for (int32_t j = 0; j < n; ++j) {
        if (!at_pole(j)) continue;
        if (j > 0) {
            xy[2 * j] = xy[2 * j - 2];
            continue;
        }
        int32_t k = 1;
        while (k < n && at_pole(k)) ++k;
        if (k < n) xy[0] = xy[2 * k];
    }
}

/* The spread of latitude, in the geographic unit, within which the source's coding leaves
 * unprojected vertices: three steps of its x/y grid taken as metres of ground on the earth's
 * radius. */
double coding_tolerance(const SgCoordRef* cr, const qo_projcs* pcs, double fs)
{
    double fx, fy, units;
    if (SgCoordRefGetXY(cr, &fx, &fy, &units) || !(units > 0) || !(fs > 0)) return 0;
    const qo_linunit* unit = qo_projcs_unit(pcs);
    const double metres = unit ? qo_linunit_factor(unit) : 1.0;
    return 3 * metres / units / 6378137.0 / fs;
}

/* How near the seam, as a share of the half turn, the middle of an edge lies for the edge to
 * run beside the seam (some 200 m at the equator): the outline chords a projected horizon cuts
 * a shape along lie within metres of the seam. */
constexpr double kBesideSeam = 1e-5;

/* fmin and fmax as the library answers them for the seam test (a NaN argument gives the other
 * one; of two zeros either may come back, which no comparison tells apart), without a call per
 * vertex. */
inline double lesser(double a, double b) { return b < a || a != a ? b : a; }
inline double greater(double a, double b) { return b > a || a != a ? b : a; }

/* Whether an unprojected part lies away from the seam, so that unwrapping its longitudes
 * would change nothing: they span less than a half turn (no edge jumps across the seam, and no
 * ring goes round a pole, which takes a whole turn of them), and none lies within a rounding
 * of the seam, on the longitude/latitude plane and on the map. Most parts of most
 * reprojections are such, and are read once or twice more only. */
bool away_from_seam(const double* xy, int32_t n, double h, double central)
{
    const double margin = 1e-6 * h;
    const auto away = [&](double lo, double hi) { return hi - lo < h && lo > -h + margin && hi < h - margin; };
    double lo = xy[0], hi = xy[0];
    for (int32_t j = 1; j < n; ++j) {
        lo = lesser(lo, xy[2 * j]);
        hi = greater(hi, xy[2 * j]);
    }
    if (!away(lo, hi)) return false;
    if (central == 0) return true;
    // On a map centred away from 0 the longitudes on the map as well (central subtracted).
    const auto on_map = [&](double x) {
        const double v = x - central;
        return v > h ? v - 2 * h : v < -h ? v + 2 * h : v;
    };
    lo = hi = on_map(xy[0]);
    for (int32_t j = 1; j < n; ++j) {
        const double v = on_map(xy[2 * j]);
        lo = lesser(lo, v);
        hi = greater(hi, v);
    }
    return away(lo, hi);
}

/* Makes the longitudes of one unprojected part continuous across the seam and answers the
 * seam class: 1 the part reaches west of -h, 2 east of h, 0 neither. Rings that cross the
 * seam exactly once enclose a pole and keep the longitudes they came with. On a map centred
 * away from 0 each step is read on the map (central subtracted): where it passes +-h there,
 * away from the seam, the shift s takes a turn more or less without a jump. */
int unwrap_longitudes(double* xy, int32_t n, bool area, double fs, const SeamTest* test,
                      std::vector<PoleRing>* pole_rings, double central)
{
    double h = M_PI / fs;
    if (fabs(h - 180.0) < 1e-10) h = 180.0;
    const double turn = 2 * h, u = 1.18 * h, e = 2e-7 / fs, on_seam = 1e-9 / fs;
    const bool shifted = central != 0;
    // The longitude on the map, and whether it lies on the seam.
    const auto on_map = [&](double x) { return shifted ? map_longitude(x, central, h) : x; };
    // Only a map whose seam is its edge (the test tells the sides apart) sets vertices on it.
    const bool edge = test && test->side;
    const auto seam_vertex = [&](double x) {
        return edge && isfinite(x) && fabs(h - fabs(on_map(x))) <= on_seam;
    };
    const auto between = [](double a, double m, double b) { return fmin(a, b) < m && m < fmax(a, b); };
    // The side (1 east, -1 west) of the seam on which the edge ending at vertex j, from the
    // map longitude there, meets it: the side that keeps the edge's middle between its ends
    // (0 when the middle does not tell). From the seam itself the edge runs along it, its
    // middle near it, or across the map, its middle nearer the central meridian.
    const auto side_from = [&](double there, bool from_seam, int32_t j) {
        if (test && test->side)
            if (const int side = test->side(test->context, j)) return side;
        const double m = test && test->middle ? on_map(test->middle(test->context, j)) : NAN;
        if (!isfinite(m)) return 0;
        // A middle by the seam, whose sign is noise, tells only that the edge runs beside it:
        // on the side it came from.
        if (h - fabs(m) < kBesideSeam * h) return there >= 0 ? 1 : -1;
        if (from_seam) return (fabs(m) > h / 2) == (there > 0) ? 1 : -1;
        const bool east = between(there, m, h), west = between(there, m, -h);
        return east == west ? 0 : east ? 1 : -1;
    };
    // Each vertex off the seam lies at central + its map longitude + s, s a whole number of
    // turns that changes where an edge crosses the seam.
    const auto at = [&](double raw, double s) { return shifted ? central + on_map(raw) + s : raw + s; };
    // The turns that keep a ring's first vertex, at central + its map longitude v, within
    // -h .. h, where the inverse projection puts it.
    const auto start = [&](double v) { return shifted && isfinite(v) ? -turn * nearbyint((central + v) / turn) : 0.0; };
    double s = start(on_map(xy[0])), ax = xy[0], ay = xy[1];
    // The first vertex on the seam is set on the side its first edge leaves from: found back
    // from the first vertex off the seam, edge by edge along the vertices on it.
    double here = on_map(xy[0]);
    bool seam_before = n > 1 && seam_vertex(xy[0]);
    if (seam_before && test && test->side && test->side(test->context, 0)) {
        here = test->side(test->context, 0) * h;
        s = start(here);
        xy[0] = central + here + s;
    } else if (seam_before) {
        int32_t q = 1;
        while (q < n && seam_vertex(xy[2 * q])) ++q;
        int side = here >= 0 ? 1 : -1;
        if (q < n) {
            const double there = on_map(xy[2 * q]);
            side = side_from(there, false, q);
            if (side == 0) side = there >= 0 ? 1 : -1;
            for (int32_t i = q - 1; i >= 1; --i) {
                const double m = test && test->middle ? on_map(test->middle(test->context, i)) : NAN;
                if (isfinite(m) && fabs(m) <= h / 2) side = -side;
            }
        }
        here = side * h;
        s = start(here);
        xy[0] = central + here + s;
    } else if (shifted) {
        xy[0] = at(xy[0], s);
    }
    double prev = xy[0], minx = xy[0], maxx = xy[0];
    int k = 0;
    int32_t first_jump = 0, anchor = 0;
    // Whether vertex j (raw longitude) is the ring's first vertex again: the same longitude, or
    // both on the seam where its two sides meet (a polar map) or on the same side of it.
    double anchor_raw = ax;
    const auto closes = [&](double raw, int32_t j) {
        if (!seam_vertex(raw) || !seam_vertex(anchor_raw)) return fabs(anchor_raw - raw) < e;
        const int a = test && test->side ? test->side(test->context, anchor) : 0;
        const int b = test && test->side ? test->side(test->context, j) : 0;
        return a != 0 || b != 0 ? a == b : fabs(remainder(anchor_raw - raw, turn)) < e;
    };
    bool restarted = false;
    double shell_middle = NAN;  // the middle of the longitudes of the part's first ring, once closed
    for (int32_t j = 1; j < n; ++j) {
        const double raw = xy[2 * j];
        double x;
        const bool seam_here = seam_vertex(raw);
        if (seam_here) {
            // Set on the seam, on the side the edge into it runs: no jump.
            int side = side_from(here, seam_before, j);
            if (side == 0) side = here >= 0 ? 1 : -1;
            here = side * h;
            x = central + here + s;
        } else {
            x = at(raw, s);
            // An edge of a map that crosses the seam jumps by more than a half turn, however near
            // the pole it passes (an edge around a polar map's pole jumps by little more): with
            // the test to tell it from an edge the long way round, every such jump is asked.
            if (fabs(prev - x) > (test ? h : u) && (!test || test->crosses(test->context, j, seam_before ? here : NAN))) {
                if (k == 0) first_jump = seam_before ? j - 1 : j;
                s += prev - x >= 0 ? turn : -turn;
                ++k;
                x = at(raw, s);
            }
            here = on_map(raw);
        }
        seam_before = seam_here;
        xy[2 * j] = x;
        minx = lesser(minx, x);
        maxx = greater(maxx, x);
        prev = x;
        // A ring that closes a turn from where it began encloses a pole: across the seam an odd
        // number of times, or with its first vertex on the seam, set on one side, and its
        // closing vertex on the other.
        if (area && (k == 0 || k % 2 == 1) && fabs(ay - xy[2 * j + 1]) < e && closes(raw, j) &&
            fabs(nearbyint((x - xy[2 * anchor]) / turn)) == 1) {
            int32_t jump = k == 1 ? first_jump : j;
            // The meridian the ring is opened on; NaN: the seam on the side of the point before
            // the opening.
            double side = NAN;
            if (!shifted) {
                if (k == 1) {
                    for (int32_t i = first_jump; i <= j; ++i) xy[2 * i] -= s;
                } else if (k > 1) {
                    // Pairs of crossings that come back besides: opened at one of its crossings,
                    // with continuous longitudes either side of it.
                    jump = open_pole_ring(xy, anchor, j, s, h, &side);
                } else {
                    xy[2 * j] = xy[2 * anchor];
                }
            } else {
                // Back into -h .. h as they came, the step across +-h found again there.
                for (int32_t i = anchor; i <= j; ++i) {
                    double& v = xy[2 * i];
                    while (v > h) v -= turn;
                    while (v < -h) v += turn;
                }
                for (int32_t i = anchor + 1; i <= j; ++i)
                    if (fabs(xy[2 * i] - xy[2 * i - 2]) > u) {
                        jump = seam_vertex(xy[2 * i - 2]) && i - 1 > anchor ? i - 1 : i;
                        break;
                    }
                xy[2 * j] = xy[2 * anchor];
            }
            if (pole_rings) pole_rings->push_back({anchor, jump, j, side});
            restarted = true;
            k = 0;
            if (j + 1 >= n) break;
            anchor = ++j;
            ax = anchor_raw = xy[2 * j];
            ay = xy[2 * j + 1];
            here = on_map(ax);
            s = start(here);
            seam_before = false;
            if (shifted) xy[2 * j] = at(ax, s);
            prev = xy[2 * j];
        } else if (area && k % 2 == 0 && j + 1 < n && j > anchor + 2 && fabs(ay - xy[2 * j + 1]) < e &&
                   closes(raw, j) && nearbyint((x - xy[2 * anchor]) / turn) == 0) {
            // A ring that closes where it began, with another ring of the part (a hole) after
            // it: the step to the next ring's first vertex is no edge, and is not read as one
            // (a jump there would move the hole a turn off its shell, and a seam point would be
            // put on it). The next ring is read from its own first vertex, in the turn nearest
            // the middle of the part's first ring, which holds it.
            xy[2 * j] = xy[2 * anchor];
            if (anchor == 0) {
                double lo = xy[0], hi = xy[0];
                for (int32_t i = 1; i <= j; ++i) {
                    lo = lesser(lo, xy[2 * i]);
                    hi = greater(hi, xy[2 * i]);
                }
                shell_middle = (lo + hi) / 2;
            }
            k = 0;
            anchor = ++j;
            ax = anchor_raw = xy[2 * j];
            ay = xy[2 * j + 1];
            here = on_map(ax);
            s = start(here);
            seam_before = false;
            const double x0 = at(ax, s);
            if (isfinite(shell_middle) && isfinite(x0)) s += turn * nearbyint((shell_middle - x0) / turn);
            xy[2 * j] = at(ax, s);
            minx = lesser(minx, xy[2 * j]);
            maxx = greater(maxx, xy[2 * j]);
            prev = xy[2 * j];
        }
    }
    if (restarted) {
        minx = maxx = xy[0];
        for (int32_t i = 1; i < n; ++i) {
            minx = lesser(minx, xy[2 * i]);
            maxx = greater(maxx, xy[2 * i]);
        }
    }
    // A part that goes round no pole spans a turn at most, and its first vertex lies on the
    // map: running through the middle of a map centred away from 0 from a start beyond its
    // seam, it may reach nearly a turn and a half past the map's edge. Moved a turn back when
    // its middle lies beyond the edge, it lies within a turn of the map, where one copy a turn
    // across holds what lies beyond the edge, and where the coding of a geographic target
    // reaches. A part about as far either side of the edge stays as it is.
    const double beyond = 1e-6 * h;
    if (!restarted && (minx + maxx) / 2 > h + beyond) {
        for (int32_t i = 0; i < n; ++i) xy[2 * i] -= turn;
        minx -= turn;
        maxx -= turn;
    } else if (!restarted && (minx + maxx) / 2 < -h - beyond) {
        for (int32_t i = 0; i < n; ++i) xy[2 * i] += turn;
        minx += turn;
        maxx += turn;
    }
    // A part that reaches a turn's edge from beyond it (a ring beginning on the seam at 180
    // degrees and running on east of it) is taken across as well: cut at the edge alone it
    // would lose all but its points on it.
    // A vertex a rounding past the edge (one unprojected onto the seam) takes no part across.
    if (minx < -h - on_seam && maxx >= -h) return 1;
    if (maxx > h + on_seam && minx <= h) return 2;
    // The part stays on the map: such vertices are set on its edge.
    if (minx < -h || maxx > h)
        for (int32_t i = 0; i < n; ++i) xy[2 * i] = fmin(fmax(xy[2 * i], -h), h);
    return 0;
}

/* The unprojected ends and middle of the projected edge from vertex j - 1 to vertex j, as
 * longitude/latitude pairs; false where any of them does not unproject. */
bool unprojected_edge(const ProjectedPart& part, int32_t j, double lonlat[6])
{
    SgSimplePoint ends[2];
    if (SgsSimplePointsToPlane(part.cr, 2, 0, part.points + j - 1, nullptr, nullptr, ends, nullptr, nullptr))
        return false;
    const double v[6] = {ends[0].x, ends[0].y, ends[1].x, ends[1].y, (ends[0].x + ends[1].x) / 2,
                         (ends[0].y + ends[1].y) / 2};
    memcpy(lonlat, v, sizeof v);
    return qo_proj_to_geog(part.pcs, 3, lonlat) == 3;
}

/* Whether the projected edge from vertex j - 1 to vertex j runs across the seam: the middle of
 * the edge, unprojected, lies outside the longitudes between its ends. An edge of a normal
 * cylindrical map from x = -18.9e6 to 18.9e6 m (-170 to 170 degrees) runs through 0 degrees,
 * the long way, and crosses nothing; an edge of a polar map between the same longitudes
 * passes the pole's meridian 180. Where an end or the middle does not unproject, the jump
 * is taken as a crossing, as without the test. Longitudes are read on the map of the
 * system's central meridian; from, when not NaN, is where vertex j - 1 was set on the seam. */
bool projected_edge_crosses(const void* context, int32_t j, double from)
{
    const ProjectedPart& part = *static_cast<const ProjectedPart*>(context);
    double lonlat[6];
    if (!unprojected_edge(part, j, lonlat)) return true;
    double a = lonlat[0], b = lonlat[2], m = lonlat[4];
    if (part.central != 0) {
        a = map_longitude(a, part.central, part.half_turn);
        b = map_longitude(b, part.central, part.half_turn);
        m = map_longitude(m, part.central, part.half_turn);
    }
    if (!isnan(from)) a = from;
    // A jump whose middle lies by the seam runs beside it, from one side to the other: the
    // middle's own sign there is noise.
    if (part.half_turn - fabs(m) < kBesideSeam * part.half_turn) return true;
    return !(fmin(a, b) < m && m < fmax(a, b));
}

/* The side of the map's seam on which vertex j, unprojected onto it, lies in the plane: 1 east,
 * -1 west, 0 where the two sides meet there (a polar map's seam is one line). The vertex is
 * nearer the projected point just inside the seam on its side, at its latitude. */
int projected_seam_side(const void* context, int32_t j)
{
    const ProjectedPart& part = *static_cast<const ProjectedPart*>(context);
    SgSimplePoint at;
    if (SgsSimplePointsToPlane(part.cr, 1, 0, part.points + j, nullptr, nullptr, &at, nullptr, nullptr)) return 0;
    double lonlat[2] = {at.x, at.y};
    if (qo_proj_to_geog(part.pcs, 1, lonlat) != 1 || !isfinite(lonlat[1])) return 0;
    const double inside = part.half_turn * (1 - 1e-7);
    double sides[4] = {part.central + inside, lonlat[1], part.central - inside, lonlat[1]};
    if (qo_geog_to_proj(part.pcs, 2, sides) != 2) return 0;
    const double east = hypot(sides[0] - at.x, sides[1] - at.y), west = hypot(sides[2] - at.x, sides[3] - at.y);
    // Sides less than a kilometre apart (in metres or a smaller projected unit) meet there: a
    // polar map's seam is one line, its two sides a few metres apart a ten-millionth of a half
    // turn either side of it, where a world map's are its width apart.
    if (!(fabs(east - west) > 1000)) return 0;
    return east < west ? 1 : -1;
}

double projected_edge_middle(const void* context, int32_t j)
{
    double lonlat[6];
    return unprojected_edge(*static_cast<const ProjectedPart*>(context), j, lonlat) ? lonlat[4] : NAN;
}

/* The plane x/y buffer as the drivers' array of pairs: the two layouts are the same, so the
 * drivers convert the plane values in place, with no second buffer to copy into and back. */
double* pairs_of(PlaneBuffers& b)
{
    static_assert(sizeof(SgSimplePoint) == 2 * sizeof(double) && std::is_standard_layout_v<SgSimplePoint>);
    return reinterpret_cast<double*>(b.xy.data());
}

/* The intermediate's coordinate reference for a projected target: 64-bit, fitted to
 * +-541 by +-91 degrees, z and m settings and cluster tolerances of the source, carrying
 * the target's projected system. */
SgStatus intermediate_coordref(const SgCoordRef* source, const SgCoordRef* target, double ft, SgCoordRef* out,
                               bool same_system)
{
    // A record made from the target already holds a copy of its system: keep that copy
    // rather than clone the system again.
    struct CoordSysDel {
        void operator()(qo_coordsys* cs) const { qo_coordsys_del(cs); }
    };
    std::unique_ptr<qo_coordsys, CoordSysDel> kept;
    if (out->coordsys && out->coordsys != target->coordsys &&
        (same_system || qo_coordsys_eq(out->coordsys, target->coordsys))) {
        kept.reset(out->coordsys);
        out->coordsys = nullptr;
    }
    SgsCoordRefReset(out);
    if (SgStatus st = SgCoordRefSetPrecision(out, 64)) return st;
    const SgEnvelope env{-kIntermediateLon / ft, -kWindowLat / ft, kIntermediateLon / ft, kWindowLat / ft};
    if (SgStatus st = SgCoordRefSetXYByEnvelope(out, &env)) return st;
    out->falsez = source->falsez;
    out->zunits = source->zunits;
    out->zcround = source->zcround;
    out->zhalfsu = source->zhalfsu;
    out->falsem = source->falsem;
    out->munits = source->munits;
    out->mcround = source->mcround;
    out->mhalfsu = source->mhalfsu;
    out->xycluster_tol = source->xycluster_tol;
    out->zcluster_tol = source->zcluster_tol;
    out->mcluster_tol = source->mcluster_tol;
    if (!kept) return SgCoordRefSetCoordSys(out, target->coordsys);
    out->coordsys = kept.release();
    out->srid = 0;
    return SG_SUCCESS;
}

bool within_window(const SgEnvelope& e, double ft)
{
    return e.minx >= -kWindowLon / ft && e.miny >= -kWindowLat / ft && e.maxx <= kWindowLon / ft &&
           e.maxy <= kWindowLat / ft;
}

SgStatus finish(SgShape* shape)
{
    SgStatus st = SgsShapeVerifyOrClean(shape);
    if (st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR) st = SG_INVALID_SHAPE;
    return st ? fail(shape, st) : SG_SUCCESS;
}

}  // namespace project_detail

SgStatus project_to_gcs(SgShape* source, const SgCoordRef* target, qo_geogtran* gt, int direction, SgShape* g,
                        SgHorizonCache* cache, bool* length_pending, const SgEnvelope* extent)
{
    if (length_pending) *length_pending = false;
    using namespace project_detail;
    qo_projcs* src_pcs = projected_of(source->coordref->coordsys);
    qo_projcs* tgt_pcs = projected_of(target->coordsys);
    const double ft = angular_factor(geographic_of(target->coordsys));
    // The parts are read from the source itself unless the world window cuts it.
    ShapePtr clipped;
    SgShape* w = source;
    if (tgt_pcs && !src_pcs) {
        SgEnvelope e;
        if (extent) e = *extent;
        else if (SgStatus st = SgShapeGetExtent(source, 0, &e)) return st;
        const SgEnvelope win{-kWindowLon / ft, -kWindowLat / ft, kWindowLon / ft, kWindowLat / ft};
        const bool beyond_all = e.minx < win.minx && e.miny < win.miny && e.maxx > win.maxx && e.maxy > win.maxy;
        const bool within = within_window(e, ft);
        if (beyond_all && is_area(source->entity)) return SG_WORLD_ENCLOSED;
        if (!within) {
            SgsShapeMakeEmpty(g);
            const SgEnvelope box{-M_PI / ft, -M_PI / 2 / ft, M_PI / ft, M_PI / 2 / ft};
            if (SgStatus st = make_shape(source->coordref, clipped)) return st;
            if (SgStatus st = SgShapeClip(source, &box, clipped.get())) return st;
            if (clipped->entity == SG_ENTITY_NIL) return SG_SUCCESS;
            w = clipped.get();
        }
    }
    if (tgt_pcs) {
        if (SgStatus st = intermediate_coordref(source->coordref, target, ft, g->coordref)) return st;
    } else {
        SgsCoordRefMemcpy(g->coordref, target);
    }
    // A projected source wholly outside its system's horizon is clipped to nothing: it comes
    // back empty, as a geographic shape outside a target's horizon does.
    if (w->entity == SG_ENTITY_NIL) {
        SgsShapeMakeEmpty(g);
        SgsShapeSetCalcFlags(g, 1);  // its measures, 0, are known
        return SG_SUCCESS;
    }
    double fs = 0, central = 0, parallel_tol = 0;
    int world_map = -1;  // whether the central meridian's seam is the map's edge (-1 not yet known)
    if (src_pcs) {
        if (!has_projected_extent(cache, src_pcs, &central)) return fail(g, SG_NO_RESULT);
        fs = angular_factor(qo_projcs_geogcs(src_pcs));
        parallel_tol = coding_tolerance(w->coordref, src_pcs, fs);
    }
    PlaneBuffers b;
    if (!b.allocate(w, false)) return fail(g, SG_OUT_OF_MEMORY);
    const auto parts = part_ranges(w);
    if (parts.empty()) return fail(g, SG_SHAPE_INTEGRITY_ERROR);
    const int32_t entity = w->entity;
    // A one-part line for a projected target may leave its length to the caller, which settles
    // it before anything reads more of the intermediate than its entries and extent.
    const bool pending = length_pending && tgt_pcs && parts.size() == 1 && (entity & 0xFF) == SG_ENTITY_LINE;
    ShapePtr p;
    bool whole = false;
    std::vector<PoleRing> pole_rings;
    UnsetVector<SgSimpleIntPoint> dense;
    for (const PartRange& part : parts) {
        int32_t n = part.count;
        if (n < 1) return fail(g, SG_SHAPE_INTEGRITY_ERROR);
        if (SgStatus st = b.to_plane(w->coordref, w, part)) return fail(g, st);
        double* xy = pairs_of(b);
        int seam = 0;
        if (src_pcs) {
            if (qo_proj_to_geog(src_pcs, n, xy) != n) return fail(g, SG_PROJECTION_ERROR);
            // Edges whose images are curved on the longitude/latitude map get their points; the
            // part is then read as if written with them.
            const SgSimpleIntPoint* points = w->points + part.first;
            if ((entity & 0xFF) != SG_ENTITY_POINT) {
                dense.clear();
                if (SgStatus st =
                        densify_curved_edges(src_pcs, w->coordref, points, is_area(entity), b, &n, fs, central, dense))
                    return fail(g, st);
                if (!dense.empty()) {
                    points = dense.data();
                    xy = pairs_of(b);
                }
            }
            if (SgStatus st = change_datum(gt, direction, n, xy)) return fail(g, st);
            snap_parallels(xy, n, is_area(entity), parallel_tol, M_PI / 2 / fs);
            const double h = fabs(M_PI / fs - 180.0) < 1e-10 ? 180.0 : M_PI / fs;
            // Vertices at a pole that the map shows as a point (rare: the system is asked then).
            const bool point_pole = n > 1 && (entity & 0xFF) != SG_ENTITY_POINT && reaches_pole(xy, n, h) &&
                                    poles_are_points(src_pcs);
            if (point_pole && !is_area(entity)) settle_pole_longitudes(xy, n, h);
            if (n > 1 && world_map < 0) world_map = seam_is_edge(cache, src_pcs, central, h) ? 1 : 0;
            // Longitudes are read about the central meridian, and vertices set on the seam, only
            // on a map whose seam is its edge.
            if (world_map == 0) central = 0;
            const ProjectedPart projected{src_pcs, w->coordref, points, central, h};
            const SeamTest test{projected_edge_crosses, projected_edge_middle,
                                world_map == 1 ? projected_seam_side : nullptr, &projected};
            pole_rings.clear();
            if (!away_from_seam(xy, n, h, central))
                seam = unwrap_longitudes(xy, n, is_area(entity), fs, &test, &pole_rings, central);
            if (!pole_rings.empty() || seam != 0)
                if (SgStatus st = cap_pole_rings(b, &n, pole_rings, projected, gt, direction, fs, is_area(entity))) return fail(g, st);
            if (point_pole && is_area(entity))
                if (SgStatus st = widen_pole_vertices(b, &n, h)) return fail(g, st);
        } else if (SgStatus st = change_datum(gt, direction, n, xy)) {
            return fail(g, st);
        }
        if (SgStatus st = append_part(entity, n, b, p, g, &whole, pending)) return fail(g, st);
        if (src_pcs && !tgt_pcs && seam != 0) {
            const double shift = (seam == 1 ? 2 : -2) * M_PI / ft;
            for (int32_t i = 0; i < n; ++i) b.xy[i].x += shift;
            // The copy of a part that sweeps wide round a pole reaches far off the map; only what
            // lies on it, and a degree beyond, is kept for the cut at the map's edge.
            const double edge = (seam == 1 ? 181 : -181) * M_PI / 180 / ft;
            if (SgStatus st = keep_side_of(b, &n, entity, edge, seam == 1)) return fail(g, st);
            if (n > 0)
                if (SgStatus st = append_part(entity, n, b, p, g, &whole)) return fail(g, st);
        }
    }
    if (whole) {
        if (pending) *length_pending = !(g->flags & SG_FLAG_LENGTH_VALID);
        return SG_SUCCESS;
    }
    return finish(g);
}

void settle_line_measures(SgShape* line)
{
    line->area = 0;
    line->length = SgsShapeLength(line);
    SgsShapeSetCalcFlags(line, 1);
}

namespace project_detail {

SgStatus project_to_pcs(SgShape* x, int unproject, SgShape* r, SgHorizonCache* cache)
{
    if (x->entity == SG_ENTITY_NIL) {
        SgsShapeMakeEmpty(r);
        return SG_SUCCESS;
    }
    qo_projcs* from = projected_of(x->coordref->coordsys);
    qo_projcs* to = projected_of(r->coordref->coordsys);
    if (!to || (unproject && !from)) return fail(r, SG_INVALID_COORDREF_OBJECT);
    PlaneBuffers b;
    if (!b.allocate(x, false)) return fail(r, SG_OUT_OF_MEMORY);
    const auto parts = part_ranges(x);
    if (parts.empty()) return fail(r, SG_SHAPE_INTEGRITY_ERROR);
    SgsShapeMakeEmpty(r);
    // The target's seam, where it is the map's edge: line and area vertices on it are set on
    // the side of their part.
    const bool shaped = (x->entity & 0xFF) != SG_ENTITY_POINT;
    SeamSides seam = shaped ? seam_sides_of(to, cache) : SeamSides{};
    // Longitude/latitude whose extent, kept with the shape, stays off every copy of the seam has
    // no vertex on it.
    SgEnvelope e;
    if (seam.pcs && !unproject && (x->flags & SG_FLAG_EXTENT_VALID) && SgShapeGetExtent(x, 0, &e) == SG_SUCCESS &&
        !seam_within(e.minx, e.maxx, seam))
        seam.pcs = nullptr;
    ShapePtr p;
    bool whole = false;
    for (const PartRange& part : parts) {
        const int32_t n = part.count;
        if (n < 1) return fail(r, SG_SHAPE_INTEGRITY_ERROR);
        if (SgStatus st = b.to_plane(x->coordref, x, part)) return fail(r, st);
        double* xy = pairs_of(b);
        if (unproject && qo_proj_to_geog(from, n, xy) != n) return fail(r, SG_PROJECTION_ERROR);
        if (seam.pcs && n > 1) {
            // A sliver a clip left on the seam beside another part has no side to take.
            if (parts.size() > 1 && seam_sliver(xy, n, seam)) continue;
            settle_seam_vertices(xy, n, is_area(x->entity), seam, !unproject);
        }
        if (qo_geog_to_proj(to, n, xy) != n) return fail(r, SG_PROJECTION_ERROR);
        if (SgStatus st = append_part(x->entity, n, b, p, r, &whole)) return fail(r, st);
    }
    return whole ? SG_SUCCESS : finish(r);
}

SgStatus geogtran_conversion(const SgCoordRef* source, SgShape* r, qo_geogtran* gt, int direction)
{
    const double fs = angular_factor(geographic_of(source->coordsys));
    ShapePtr w;
    if (SgStatus st = make_shape(source, w)) return st;
    if (SgStatus st = SgsShapeDuplicate(r, w.get())) return st;
    if (SgStatus st = SgsShapeMakeNonParametric(w.get())) return st;
    CoordRefPtr own;
    {
        SgCoordRef* c = nullptr;
        if (SgStatus st = SgCoordRefCreate(&c)) return st;
        own.reset(c);
    }
    SgsCoordRefMemcpy(own.get(), r->coordref);
    SgsCoordRefMemcpy(r->coordref, source);
    const SgEnvelope box{-kDatumClipLon / fs, -M_PI / 2 / fs, kDatumClipLon / fs, M_PI / 2 / fs};
    const SgStatus clipped = SgShapeClip(w.get(), &box, r);
    SgsCoordRefMemcpy(r->coordref, own.get());
    if (clipped) return clipped;
    if (r->entity == SG_ENTITY_NIL) {
        SgsShapeMakeEmpty(r);
        return SG_SUCCESS;
    }
    const auto parts = part_ranges(r);
    PlaneBuffers b;
    if (!b.allocate(r, false)) return SG_OUT_OF_MEMORY;
    for (const PartRange& part : parts) {
        const int32_t n = part.count;
        if (SgStatus st = b.to_plane(source, r, part)) return st;
        if (SgStatus st = change_datum(gt, direction, n, pairs_of(b))) return st;
        if (SgStatus st = SgsSimplePointsToSystem(r->coordref, n, b.xy.data(), b.zp(), b.mp(), r->points + part.first,
                                                  r->zvalues ? r->zvalues + part.first : nullptr,
                                                  r->mvalues ? r->mvalues + part.first : nullptr))
            return st;
    }
    // The envelope and the cached measures still describe the values before the change.
    SgsShapeSetCalcFlags(r, 0);
    if (SgStatus st = SgsNvelop(r)) return st;
    SgsShapeSetExtentFlag(r, 1);
    return SG_SUCCESS;
}

}  // namespace project_detail

}  // namespace sgreproj

extern "C" {

void S_GeogQoToJx(int32_t count, const double* from, SgSimplePoint* to)
{
    memcpy(to, from, sizeof(SgSimplePoint) * static_cast<size_t>(count));
}

SgStatus S_ShapeProjectToGCS(SgShape* source, const SgCoordRef* target, qo_geogtran* transformation, int direction,
                             SgShape* intermediate)
{
    try {
        return sgreproj::project_to_gcs(source, target, transformation, direction, intermediate, nullptr);
    } catch (...) {
        return sgreproj::fail(intermediate, SG_OUT_OF_MEMORY);
    }
}

SgStatus S_ShapeProjectToPCS(SgShape* input, const SgCoordRef*, int unproject, SgShape* result)
{
    try {
        return sgreproj::project_detail::project_to_pcs(input, unproject, result, nullptr);
    } catch (...) {
        return sgreproj::fail(result, SG_OUT_OF_MEMORY);
    }
}

SgStatus S_GeogTranConversion(const SgCoordRef* source, SgShape* shape, qo_geogtran* transformation, int direction)
{
    try {
        return sgreproj::project_detail::geogtran_conversion(source, shape, transformation, direction);
    } catch (...) {
        return SG_OUT_OF_MEMORY;
    }
}

}  // extern "C"
