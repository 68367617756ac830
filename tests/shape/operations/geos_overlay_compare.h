/* Our overlay operations beside GEOS's: the four operations of both libraries as one table,
 * each of ours answering the result of the highest dimension as the SQL functions do, and the
 * comparison of one of our results with GEOS's on the highest dimension GEOS answers (dimension,
 * measure, topological equality, validity as written), with the helpers it reads results by. */
#pragma once

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "overlay_fixtures.h"
#include "shape/kernel/geos_polygons.h"
#include "shape/model/wkt.h"
#include "shape/operations/sg_overlay_ops.h"

namespace ovtest {

using k1test::Geos;

/* GEOS geometry of the components of a result of dimension d, unioned (null when none). */
inline GEOSGeometry* of_dimension(GEOSContextHandle_t h, const GEOSGeometry* g, int d)
{
    std::vector<GEOSGeometry*> parts;
    const int n = GEOSGetNumGeometries_r(h, g);
    for (int i = 0; i < n; ++i) {
        const GEOSGeometry* c = GEOSGetGeometryN_r(h, g, i);
        if (GEOSisEmpty_r(h, c)) continue;
        if (GEOSGeom_getDimensions_r(h, c) == d) parts.push_back(GEOSGeom_clone_r(h, c));
    }
    if (parts.empty()) return nullptr;
    GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parts.data(), static_cast<unsigned>(parts.size()));
    GEOSGeometry* u = GEOSUnaryUnion_r(h, all);
    GEOSGeom_destroy_r(h, all);
    return u;
}

/* Highest dimension of a GEOS result's components, -1 when empty. */
inline int top_dimension(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    int d = -1;
    for (int i = 0; i < GEOSGetNumGeometries_r(h, g); ++i) {
        const GEOSGeometry* c = GEOSGetGeometryN_r(h, g, i);
        if (!GEOSisEmpty_r(h, c)) d = std::max(d, GEOSGeom_getDimensions_r(h, c));
    }
    return d;
}

inline int dimension_of(const SgShape* s)
{
    switch (s ? s->entity & 0xff : 0) {
    case SG_ENTITY_POINT: return 0;
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE: return 1;
    case SG_ENTITY_AREA: return 2;
    default: return -1;
    }
}

/* The result of one operation in our library: the shape of the highest dimension, as the
 * SQL functions answer. */
using Op = SgStatus (*)(SgShape*, SgShape*, SgShape*);

inline SgStatus intersection(SgShape* a, SgShape* b, SgShape* result)
{
    int32_t count = 0;
    SgShape** list = nullptr;
    SgStatus st = SgShapeIntersect(a, b, &count, &list);
    const SgShape* best = nullptr;
    for (int32_t i = 0; i < count; ++i)
        if (!best || dimension_of(list[i]) > dimension_of(best)) best = list[i];
    if (st == SG_SUCCESS && best) st = SgsShapeDuplicate(best, result);
    SgShapeFreeArray(count, list);
    return st;
}

using GeosOp = GEOSGeometry* (*)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);

using GeosSnappedOp = GEOSGeometry* (*)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*, double);

struct Operation {
    const char* name;
    Op ours;
    GeosOp theirs;
    GeosSnappedOp snapped; /* GEOS on a grid of a given size */
};

inline const Operation kOperations[] = {
    {"intersection", intersection, GEOSIntersection_r, GEOSIntersectionPrec_r},
    {"difference", SgShapeDifference, GEOSDifference_r, GEOSDifferencePrec_r},
    {"symmetric difference", SgShapeSymmetricalDifference, GEOSSymDifference_r, GEOSSymDifferencePrec_r},
    {"union", SgShapeUnion, GEOSUnion_r, GEOSUnionPrec_r},
};

/* Compares our result with GEOS's on the highest dimension GEOS answers (an intersection of
 * areas that overlap keeps only the area, as ours does); answers a description of the first
 * disagreement, or "". */
inline std::string disagreement(const Geos& geos, SgShape* ours, const GEOSGeometry* theirs)
{
    const GEOSContextHandle_t h = geos.h();
    const int d = top_dimension(h, theirs);
    const int od = ours->entity == SG_ENTITY_NIL ? -1 : dimension_of(ours);
    if (od != d) return "dimension " + std::to_string(od) + ", GEOS " + std::to_string(d);
    if (d < 0) return "";
    const std::string text = text_of(ours);
    const Geos::Geom g = geos.read(text);
    if (!g.g) return "unreadable result " + text;
    if (d > 0 && !GEOSisValid_r(h, g.g)) return "invalid result " + text;
    const Geos::Geom mine = {h, of_dimension(h, g.g, d)}, want = {h, of_dimension(h, theirs, d)};
    double m = 0, t = 0;
    if (d == 2) GEOSArea_r(h, mine.g, &m), GEOSArea_r(h, want.g, &t);
    if (d == 1) GEOSLength_r(h, mine.g, &m), GEOSLength_r(h, want.g, &t);
    if (std::fabs(m - t) > 1e-9 * std::max(1.0, t)) return "measure " + std::to_string(m) + ", GEOS " + std::to_string(t) + ": " + text;
    if (GEOSEquals_r(h, mine.g, want.g) != 1) {
        char* wkt = GEOSGeomToWKT_r(h, want.g);
        const std::string theirs_text = wkt ? wkt : "";
        GEOSFree_r(h, wkt);
        return "not equal to GEOS's: " + text + "; GEOS " + theirs_text;
    }
    return "";
}

/* Whether both libraries answer the operation for operands of dimensions d1 and d2: mixed
 * dimensions have only the intersection and the difference. */
inline bool defined_for(const Operation& op, int d1, int d2)
{
    return op.ours == intersection || op.ours == SgShapeDifference || d1 == d2;
}


} // namespace ovtest
