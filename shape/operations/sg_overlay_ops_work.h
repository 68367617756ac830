/* Helpers shared by the overlay operations, union and clip: owned temporary shapes, the
 * resolution factor of two shapes, the environment switches, and the pair overlays of points
 * against lines and areas and of lines against areas, which the overlay driver dispatches to. */
#pragma once

#include <stdint.h>

#include <initializer_list>
#include <memory>

#include "shape/model/sg_shape.h"
#include "shape/operations/sg_overlay_ops.h"

namespace sgops {

struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeFree>;

/* A new empty shape with the coordinate reference: 0 or a status. */
SgStatus new_shape(const SgCoordRef* coordref, ShapePtr& out);
/* A new shape holding a duplicate of src (its own arrays): 0 or a status. */
SgStatus copy_shape(const SgShape* src, ShapePtr& out);

/* Whether the environment variable is set (any value). */
bool env_set(const char* name);

/* The resolution factor of two shapes (the second may be a rectangle): origin at their common
 * minimum corner, f = 2^53 / the largest extent from it. usable: an extent above 0 and f > 1. */
struct Factor {
    int64_t f = 0, ox = 0, oy = 0;
    bool usable = false;
};
Factor factor_rule(const SgShape* a, const SgShape* b);

/* Computes the shape's envelope unless it is cached, and marks it cached: 0 or a status. */
SgStatus ensure_envelope(SgShape* shape);

/* After scaling back from a finer grid, truncation may collapse rings and line pieces onto
 * fewer than the points they need, or make rings cross: collapsed rings (a shell with its
 * holes) and pieces are dropped, and the shape is verified, areas through verify-or-clean, a
 * simple line that now touches itself as a line. 0 or the verification's status. */
SgStatus settle_scaled_back(SgShape* shape);
/* The first step of settle_scaled_back alone: collapsed rings and pieces dropped. */
void drop_collapsed(SgShape* shape);
/* Scales an output of the engines back from the finer grid (S_AdjustShapeResolution) and drops
 * what collapsed, reading the rings of an area as they were on the finer grid: each ring is
 * dropped whole or kept closed on itself, and laid out so that staging reads it back whole
 * where rounding brought a vertex of a later ring onto its first point. */
void scale_back_output(SgShape* shape, int64_t factor, int64_t origin_x, int64_t origin_y);

/* An area answer as the writers of the encodings will write it: where its joined runs cannot
 * be separated into rings, the area is cleaned (its rings rebuilt) and tried again, and when
 * that fails too the writers' status is the answer (the shape is left empty), so that no
 * overlay answers success with a shape no writer can write. Other shapes pass: 0 or a status. */
SgStatus writable_answer(SgShape* shape);

/* Inclusive envelope test in system units. */
bool envelopes_meet(const SgIntEnvelope& a, const SgIntEnvelope& b);

/* Frees the z and m arrays the shape holds beyond those wanted. */
void drop_arrays(SgShape* shape, bool keep_z, bool keep_m);

/* Empties a caller's output shape (its arrays kept). */
inline void empty(SgShape* s)
{
    if (s) SgsShapeMakeEmpty(s);
}

/* 1 for a verification status that a shape operation reports as an invalid shape. */
inline SgStatus verify_answer(SgStatus st)
{
    return st == SG_NO_RESULT || st == SG_SHAPE_INTEGRITY_ERROR ? SG_INVALID_SHAPE : st;
}

/* Pair overlays. On entry the operands are active with equal coordinate references, *count is
 * 0, *list null and both one-sided outputs carry the first operand's coordinate reference. */
SgStatus S_InitPointOverlay(const SgShape* points, const SgShape* other, SgShape* first_only, SgShape*** list,
                            SgShape* second_only);
void S_OverlayCleanup(SgShape* first_only, SgShape*** list, SgShape* second_only);
SgStatus S_OverlayPointLine(SgShape* points, SgShape* line, int32_t* count, SgShape* first_only, SgShape*** list,
                            SgShape* second_only);
SgStatus S_OverlayPointPolygon(SgShape* points, SgShape* area, int32_t* count, SgShape* first_only, SgShape*** list,
                               SgShape* second_only);
SgStatus S_OverlayLinePolygon(SgShape* line, SgShape* area, int32_t* count, SgShape* first_only, SgShape*** list,
                              SgShape* second_only);

/* The boundary of an area as lines, one part per ring, into result: 0 or a status. */
SgStatus boundary_lines(SgShape* area, SgShape* result);

/* Removes from a point shape every point equal in x, y (and z) to one before it, and types and
 * verifies what is left when any went: 0 or a status. */
SgStatus drop_repeated_points(SgShape* points);

/* Parts of the overlay of two areas. */
enum class Collapse { kCommon, kFirstOnly, kSecondOnly };

/* Two areas with no area in common whose boundaries (first_lines, second_lines) meet, and the
 * common list of that meeting: the list becomes what their intersection collapsed to on the
 * grid, the lines its boundary runs along twice (a sliver's both sides, or shared sides) and the
 * points off those lines, each once. 0, or a status with the list freed. */
SgStatus collapsed_intersection(SgShape* first, SgShape* second, SgShape* first_lines, SgShape* second_lines,
                                int32_t* count, SgShape*** list);

} // namespace sgops
