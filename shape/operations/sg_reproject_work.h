/* Helpers shared by the reprojection files: owned shapes and coordinate references, the walk
 * over a shape's parts, the per-shape plane buffers, the geographic system of a coordinate
 * reference and its angular unit factor. */
#pragma once

#include <math.h>
#include <string.h>

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_unit.h"
#include "crs/horizons/qo_horizon.h"
#include "shape/model/sg_coordref.h"
#include "shape/operations/sg_reproject.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"

namespace sgreproj {

struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeFree>;

struct CoordRefFree {
    void operator()(SgCoordRef* c) const { SgCoordRefFree(c); }
};
using CoordRefPtr = std::unique_ptr<SgCoordRef, CoordRefFree>;

/* A new empty shape in the coordinate reference. */
inline SgStatus make_shape(const SgCoordRef* cr, ShapePtr& out)
{
    SgShape* s = nullptr;
    const SgStatus st = SgShapeCreate(cr, &s);
    out.reset(s);
    return st;
}

/* The parts of a shape as (first index, point count): one per point for point types,
 * otherwise the runs between separators. */
struct PartRange {
    int32_t first, count;
};

inline std::vector<PartRange> part_ranges(const SgShape* shape)
{
    std::vector<PartRange> parts;
    if (shape->entity == SG_ENTITY_NIL) return parts;
    if (shape->entity & SG_ENTITY_POINT) {
        for (int32_t i = 0; i < shape->numpts; ++i) parts.push_back({i, 1});
        return parts;
    }
    // The count and array are read once: the list's growth could otherwise be taken to move them.
    const int32_t n = shape->numpts;
    if (n < 0) return parts;
    const SgSimpleIntPoint* pts = shape->points;
    int32_t start = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!SgIsPartSeparator(pts[i])) continue;
        parts.push_back({start, i - start});
        start = i + 1;
    }
    parts.push_back({start, n - start});
    return parts;
}

/* An allocator whose resize leaves new elements of trivial types unset: the plane buffers
 * are written before they are read, and clearing a buffer the size of a shape first costs
 * as much as the conversion that fills it. */
template <typename T>
struct UnsetAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <typename U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T>
using UnsetVector = std::vector<T, UnsetAllocator<T>>;

/* Plane buffers sized to a whole shape: x/y, z and m when the shape has them, and a second
 * x/y array the drivers convert in place. */
struct PlaneBuffers {
    UnsetVector<SgSimplePoint> xy;
    UnsetVector<double> z, m, work;

    /* Sized to the shape; without with_work the second x/y array is left out, for callers
     * that let the drivers convert the first one in place. */
    bool allocate(const SgShape* shape, bool with_work = true)
    {
        try {
            const size_t n = static_cast<size_t>(shape->numpts > 0 ? shape->numpts : 1);
            xy.resize(n);
            if (with_work) work.resize(2 * n);
            if (shape->zvalues) z.resize(n);
            if (shape->mvalues) m.resize(n);
        } catch (...) {
            return false;
        }
        return true;
    }
    /* Puts a part rebuilt apart (x/y, and z and m where the buffers have them) at the start of
     * the buffers, grown as needed, and its vertex count in *n. */
    SgStatus take_part(const UnsetVector<SgSimplePoint>& pxy, const UnsetVector<double>& pz,
                       const UnsetVector<double>& pm, int32_t* n)
    {
        const bool has_z = !z.empty(), has_m = !m.empty();
        try {
            if (xy.size() < pxy.size()) xy.resize(pxy.size());
            if (has_z && z.size() < pz.size()) z.resize(pz.size());
            if (has_m && m.size() < pm.size()) m.resize(pm.size());
        } catch (...) {
            return SG_OUT_OF_MEMORY;
        }
        for (size_t i = 0; i < pxy.size(); ++i) {
            xy[i] = pxy[i];
            if (has_z) z[i] = pz[i];
            if (has_m) m[i] = pm[i];
        }
        *n = static_cast<int32_t>(pxy.size());
        return SG_SUCCESS;
    }
    double* zp() { return z.empty() ? nullptr : z.data(); }
    double* mp() { return m.empty() ? nullptr : m.data(); }

    /* Plane values of one part of the shape with the coordinate reference. */
    SgStatus to_plane(const SgCoordRef* cr, const SgShape* shape, PartRange part)
    {
        return SgsSimplePointsToPlane(cr, part.count, 0, shape->points + part.first,
                                      shape->zvalues ? shape->zvalues + part.first : nullptr,
                                      shape->mvalues ? shape->mvalues + part.first : nullptr, xy.data(), zp(), mp());
    }
    void xy_to_work(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) {
            work[2 * i] = xy[i].x;
            work[2 * i + 1] = xy[i].y;
        }
    }
};

/* The geographic system of a side: the projected system's, the system itself, or null. */
inline qo_geogcs* geographic_of(const qo_coordsys* cs)
{
    if (!cs) return nullptr;
    if (qo_projcs_p(cs)) return qo_projcs_geogcs(reinterpret_cast<const qo_projcs*>(cs));
    if (qo_geogcs_p(cs)) return reinterpret_cast<qo_geogcs*>(const_cast<qo_coordsys*>(cs));
    return nullptr;
}

inline qo_projcs* projected_of(const qo_coordsys* cs)
{
    return cs && qo_projcs_p(cs) ? reinterpret_cast<qo_projcs*>(const_cast<qo_coordsys*>(cs)) : nullptr;
}

/* Radians per unit of the geographic system's angular unit. */
inline double angular_factor(const qo_geogcs* gcs) { return qo_angunit_factor(qo_geogcs_unit(gcs)); }

inline bool is_area(int32_t entity) { return (entity & 0xFF) == SG_ENTITY_AREA; }

/* The horizon clips of a given horizon array (null: the shape passes unclipped): the
 * projected clip in the source's own units, and the geographic clip of a shape in the
 * angular unit of factor f (radians per unit), replicating elements across the seam.
 * Without a cache they take the array over and free it; with one the array belongs to the
 * cache, which also keeps the outlines built from it. Where the clip would give back a copy
 * of the shape itself and kept is given, *kept is set instead and the result left as it is,
 * for a caller that then reads the shape in place of the copy. With settle (a line whose
 * length is pending), settle_line_measures runs on the shape before the clip reads more of it
 * than its extent: a shape kept in place is left as it is. */
SgStatus clip_projected_to(qo_horizon* horizon, SgShape* source, SgShape* result, SgHorizonCache* cache = nullptr,
                           bool* kept = nullptr);
SgStatus clip_geographic_to(qo_horizon* horizon, double f, SgShape* shape, SgShape* result,
                            SgHorizonCache* cache = nullptr, bool* kept = nullptr, bool settle = false);

/* The projected or geographic horizon of a projected system (null when it has none): the
 * cache's, or a new array for the caller (*owned) without a cache or when the cache cannot
 * take the system. */
qo_horizon* horizon_of(SgHorizonCache* cache, const qo_projcs* pcs, bool projected, bool* owned);

/* Whether the projected system's information record knows its projected extent; the cache
 * keeps the answer. central, when given, takes the system's central meridian in the unit of
 * its geographic system (0 without an information record). */
bool has_projected_extent(SgHorizonCache* cache, const qo_projcs* pcs, double* central = nullptr);

/* Whether the antimeridian of the system's central meridian (h a half turn, in the unit of its
 * geographic system) is an edge of its map, as on a world map, its two sides a kilometre or
 * more apart at the equator; the cache keeps the answer. */
bool seam_is_edge(SgHorizonCache* cache, qo_projcs* pcs, double central, double h);

/* The conversion into the geographic intermediate, with the cache's answers. extent, when
 * given, is the source's extent as SgShapeGetExtent answers it, for a source read in place
 * whose record is not to be touched. Given
 * length_pending, a one-part line for a projected target may be left with its length not yet
 * computed (*length_pending set): the caller reads only its entries and extent until
 * settle_line_measures has run, which leaves the record that verification would have made. */
SgStatus project_to_gcs(SgShape* source, const SgCoordRef* target, qo_geogtran* gt, int direction, SgShape* g,
                        SgHorizonCache* cache, bool* length_pending = nullptr, const SgEnvelope* extent = nullptr);

/* The extent of a line or area as SgShapeGetExtent answers it, read without touching the
 * shape, where normalising the shape would change none of its entries nor its type; false
 * where it would (or would fail), for the caller to normalise a copy. */
bool settled_extent(const SgShape* s, SgEnvelope* extent);

/* The length and cached measures of a line that verification leaves, marked current. */
void settle_line_measures(SgShape* line);

/* The clips and the whole-horizon outline of the default route, with horizons and outlines
 * from the cache when one is given. */
SgStatus clip_projected(SgShape* source, SgShape* result, SgHorizonCache* cache, bool* kept = nullptr);
SgStatus clip_geographic(SgShape* shape, SgShape* result, SgHorizonCache* cache, bool* kept = nullptr,
                         bool settle = false);
SgStatus make_pcs_horizon_polygon(SgShape* shape, SgHorizonCache* cache);

/* The boxes of the simple route from a geographic horizon array, which it takes over and
 * frees: each inclusive record's first two points as a box, its replicas a turn west or east,
 * every box clamped to +-361 degrees (f radians per unit) and dropped when nothing is left;
 * none when the first record is not an envelope. */
std::vector<SgEnvelope> simple_route_boxes(qo_horizon* horizon, double f);

/* Two coordinate references that code values alike, on equal systems. */
inline bool same_coding(const SgCoordRef* a, const SgCoordRef* b)
{
    const double da[] = {a->falsex, a->falsey, a->xyunits, a->xycround, a->xyhalfsu, a->falsez, a->zunits,
                         a->zcround, a->zhalfsu, a->falsem, a->munits, a->mcround, a->mhalfsu, a->xycluster_tol,
                         a->zcluster_tol, a->mcluster_tol};
    const double db[] = {b->falsex, b->falsey, b->xyunits, b->xycround, b->xyhalfsu, b->falsez, b->zunits,
                         b->zcround, b->zhalfsu, b->falsem, b->munits, b->mcround, b->mhalfsu, b->xycluster_tol,
                         b->zcluster_tol, b->mcluster_tol};
    if (memcmp(da, db, sizeof da) != 0) return false;
    if (a->precision_flags != b->precision_flags || a->range_flags != b->range_flags) return false;
    if (a->coordsys == b->coordsys) return true;
    return a->coordsys && b->coordsys && qo_coordsys_eq(a->coordsys, b->coordsys);
}

/* SgsCoordRefMemcpy, left out when the record holds an equal copy already (as a shape made
 * in that coordinate reference does): cloning a system costs more than comparing it. */
inline void copy_coordref(SgCoordRef* to, const SgCoordRef* from)
{
    // The copy drops the text; a record without one, no vertical system on either side, the
    // same SRID and the same coding is what the copy would make.
    if (to != from && !to->srtext && !to->vertcs && !from->vertcs && to->srid == from->srid && same_coding(to, from))
        return;
    SgsCoordRefMemcpy(to, from);
}

/* SgsCoordRefMemcpy that keeps the record's own system object when it equals the one copied
 * (a work shape taking the coordinate reference it had on the previous call): the values
 * are copied and the clone is left out. */
inline void assign_coordref(SgCoordRef* to, const SgCoordRef* from)
{
    if (to == from) return;
    if (!to->srtext && !to->vertcs && !from->vertcs && to->coordsys && from->coordsys &&
        qo_coordsys_eq(to->coordsys, from->coordsys)) {
        qo_coordsys* kept = to->coordsys;
        *to = *from;
        to->coordsys = kept;
        to->srtext = nullptr;
        return;
    }
    SgsCoordRefMemcpy(to, from);
}

/* The work shapes of the default route: the clipped source, the geographic intermediate and
 * the intermediate clipped to the target's horizon. */
enum class WorkSlot { source, intermediate, clipped, point_intermediate, point_part, count };

/* An empty work shape in the coordinate reference: with a cache its shape of the slot,
 * kept from the previous call with its arrays; without one a new shape held by owned. With
 * assign false a kept shape keeps the coordinate reference it has, for a caller that sets
 * it next. */
SgStatus work_shape(SgHorizonCache* cache, WorkSlot slot, const SgCoordRef* cr, ShapePtr& owned, SgShape** out,
                    bool assign = true);

/* Whether the clips of the default route, with the cache's horizons, give back a copy of the
 * shape: the projected clip of a source in its own coordinate reference (no widened origin),
 * and the geographic clip of an intermediate that carries the target's projected system.
 * False without a cache. */
bool projected_clip_keeps(SgShape* source, SgHorizonCache* cache);
/* system, when given, is a projected system equal to the shape's, looked up in its place. */
bool geographic_clip_keeps(SgShape* shape, SgHorizonCache* cache, const qo_projcs* system = nullptr);

/* What the route between two systems decides from the systems alone, without a transformation:
 * whether they are equal, and the status and direction of the datum change. */
struct RouteFacts {
    bool same_system;
    SgStatus datum_status;
    int direction;
};

/* The facts of the route from source to target, kept by a cache that holds its coordinate
 * references (computed by compute on the first call for the pair); false, with nothing kept,
 * without such a cache. */
bool held_route_facts(SgHorizonCache* cache, const SgCoordRef* source, const SgCoordRef* target,
                      RouteFacts (*compute)(const qo_coordsys*, const qo_coordsys*), RouteFacts* facts);

/* Whether the point intermediate's coordinate reference OUT last had its system set equal to
 * TARGET's, as note_point_intermediate recorded, in a cache that holds its coordinate
 * references; note_point_intermediate records it (target null: forgets it). */
bool point_intermediate_holds(SgHorizonCache* cache, const SgCoordRef* out, const SgCoordRef* target);
void note_point_intermediate(SgHorizonCache* cache, const SgCoordRef* out, const SgCoordRef* target);

namespace project_detail {
/* The intermediate's coordinate reference of the conversion into longitude/latitude for a
 * projected target (f radians per unit of its geographic system), built in out. same_system:
 * out's system, if it has one, is known to equal the target's. */
SgStatus intermediate_coordref(const SgCoordRef* source, const SgCoordRef* target, double f, SgCoordRef* out,
                               bool same_system = false);
/* Whether an extent in longitude/latitude (f radians per unit) lies within the window of
 * +-181 by +-91 degrees that the conversion into the intermediate leaves uncut. */
bool within_window(const SgEnvelope& e, double f);
/* Whether the projected edge ending at vertex j of the part runs across the seam, for a
 * jump of longitude that could be either the seam or the long way round; from is NaN, or the
 * longitude on the map (central meridian subtracted) at which vertex j - 1 was set on the
 * seam. middle answers the unprojected longitude of the middle of that edge (NaN when it
 * does not unproject), which tells on which side of the seam a vertex lying on it is met. */
struct SeamTest {
    bool (*crosses)(const void* context, int32_t j, double from);
    double (*middle)(const void* context, int32_t j);
    /* The side of the seam (1 east, -1 west, 0 unknown) on which vertex j, unprojected onto
     * the seam, lies on the map, where the map tells. */
    int (*side)(const void* context, int32_t j);
    const void* context;
};
/* A ring of an area part that goes once round a pole: the indices in the part of its first
 * point, of the point after the edge where it is opened and of its closing point, and the
 * meridian it is opened on (NaN: the seam, +-h, on the side of the point before the opening). */
struct PoleRing {
    int32_t anchor, jump, close;
    double side;
};
/* Cuts one part (*n plane points in b, of the entity type) to the side x <= edge (below set)
 * or x >= edge of a vertical line: points outside are dropped; a line or ring keeps the points
 * where it crosses the line (z and m along the edge) and runs along the line between its
 * stretches outside. The rings of an area part are cut one by one, and a hole left without
 * an area is dropped. *n becomes 0 when nothing of the part remains. */
SgStatus keep_side_of(PlaneBuffers& b, int32_t* n, int32_t entity, double edge, bool below);
/* Opens a ring of unwrapped longitudes (pairs first to last, half turn h) that goes once round
 * a pole, the last longitude shifted by s from the first, through crossings of the seam that
 * come back besides: on a meridian that the ring crosses once, so that the cap it bounds is
 * one simple ring. Writes the ring's longitudes continuous either side of the opening, which
 * lies on the meridian *side (within -h .. 3h, the ring between it and a turn east or west of
 * it, never west of -h), and answers the index after it. */
int32_t open_pole_ring(double* xy, int32_t first, int32_t last, double s, double h, double* side);
/* Makes the longitudes of one unprojected part of n pairs continuous across the seam (fs
 * radians per unit) and answers the seam class: 1 west of the seam, 2 east of it, 0 neither.
 * The seam is the antimeridian of the central meridian (in the unit of fs): each step from
 * one vertex to the next is read as it runs on the map, and a part running through the
 * middle of a map centred away from 0 may go past +-180 without crossing the seam.
 * With a test, a jump is taken as a crossing only where the test says the edge crosses.
 * A vertex that unprojects onto the seam (within 1e-9 rad), whose sign there is noise, is set
 * on the seam on the side the edge into it comes from (the first vertex: the side the edge
 * out of it leaves from).
 * Rings that enclose a pole keep the longitudes they came with; given pole_rings, they are
 * listed there, with the index of their step across +-180. A ring that closes where it began
 * is followed by the next ring of the part (a hole) read from its own first vertex, in the
 * turn of the part's first ring; a part round no pole whose middle lies beyond the map's edge
 * is moved a turn back. */
int unwrap_longitudes(double* xy, int32_t n, bool area, double fs, const SeamTest* test = nullptr,
                      std::vector<PoleRing>* pole_rings = nullptr, double central = 0);

/* The projected part whose unprojected longitudes are unwrapped: its system, its coordinate
 * reference and its first integer point; the system's central meridian and half turn in the
 * unit of its geographic system. */
struct ProjectedPart {
    qo_projcs* pcs;
    const SgCoordRef* cr;
    const SgSimpleIntPoint* points;
    double central = 0, half_turn = 180;
};

/* The longitude x as read on a map centred on central (h a half turn): x - central taken
 * into -h .. h. */
inline double map_longitude(double x, double central, double h)
{
    const double r = x - central;
    return r - 2 * h * floor((r + h) / (2 * h));
}

/* The seam of a projected system (the meridian opposite its central meridian), in the unit of
 * its geographic system: pcs null where the system has no known extent; edge whether the seam
 * is the edge of its map (-1 not yet asked, 0 where the two sides meet or the map has no seam).
 * tolerance is how near (1e-9 radians) a longitude lies on it. */
struct SeamSides {
    qo_projcs* pcs = nullptr;
    SgHorizonCache* cache = nullptr;
    int edge = -1;
    double central = 0, half_turn = 180, tolerance = 0;
};
SeamSides seam_sides_of(qo_projcs* pcs, SgHorizonCache* cache);
/* Whether a copy of the seam (a turn or two either way) lies within lo .. hi, to its tolerance. */
bool seam_within(double lo, double hi, const SeamSides& seam);
/* Whether the n pairs all lie within the seam's tolerance of the first, on a seam that is the
 * map's edge: a sliver a clip left there. */
bool seam_sliver(const double* xy, int32_t n, SeamSides& seam);
/* Sets each vertex of a line or area part (n longitude/latitude pairs) lying on the seam just
 * inside it on the side of its part: the edge of the map that the edge from the nearest vertex
 * off the seam before it (in a ring, round the ring), or else after it, reaches it at, going
 * east or west as the longitudes run (continuous: unwrapped, as in the intermediate) or the
 * shorter way. Projected as it is, a longitude on the seam goes to either edge of the map as
 * rounding falls, and the part would jump across the map. A part wholly on the seam is left
 * as it is. */
void settle_seam_vertices(double* xy, int32_t n, bool area, SeamSides& seam, bool continuous);

/* Gives the edges of one unprojected part (*n longitude/latitude pairs in b, unprojected from
 * points, coded in cr, of the projected system pcs; fs radians per geographic unit) whose images
 * on the longitude/latitude map stray from the straight edges (or parallels) between their ends
 * the unprojected points of the projected edge they need, on the source's grid, z and m along
 * the edge; central is the system's central meridian. Where points are added, dense holds the part's projected points with them and *n
 * grows; otherwise dense is left empty and the part as it is. */
SgStatus densify_curved_edges(qo_projcs* pcs, const SgCoordRef* cr, const SgSimpleIntPoint* points, bool area,
                              PlaneBuffers& b, int32_t* n, double fs, double central,
                              UnsetVector<SgSimpleIntPoint>& dense);

/* The projection of a shape into the projected system of r's coordinate reference, unprojected
 * from its own first when unproject is set; cache (or null) keeps the target's seam. */
SgStatus project_to_pcs(SgShape* x, int unproject, SgShape* r, SgHorizonCache* cache);

/* Datum change of n pairs in place: the part's count or 0 (nothing converted) is accepted. */
SgStatus change_datum(qo_geogtran* gt, int direction, int32_t n, double* xy);

/* Turns each listed ring of an unprojected part (*n points in b, fs radians per unit) that
 * encloses a pole in the projected plane into the cap it bounds on the longitude/latitude
 * plane: the ring is opened where its edge crosses the seam and runs along the seam to the
 * pole, along the pole to the other side of the seam and back down to the crossing. Each
 * edge whose unwrapped longitudes pass the seam gets the point where the projected edge
 * meets it (area set: the step from one ring of the part to the next is no edge). The crossing
 * points take the datum change of the part. *n grows by four a ring capped and by one an edge
 * across the seam. */
SgStatus cap_pole_rings(PlaneBuffers& b, int32_t* n, const std::vector<PoleRing>& rings, const ProjectedPart& part,
                        qo_geogtran* gt, int direction, double fs, bool area);
}  // namespace project_detail

/* Empties the shape and answers the status. */
inline SgStatus fail(SgShape* shape, SgStatus st)
{
    SgsShapeMakeEmpty(shape);
    return st;
}

}  // namespace sgreproj
