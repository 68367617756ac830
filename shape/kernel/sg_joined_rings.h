/* The two storage forms of an area's holes. In the joined form an outer ring and its holes
 * are one run of points that leaves the outer ring at a vertex, traces a hole and comes back
 * to the same vertex; in the ring form every ring closes on its own. Flag bit 0x200 of the
 * shape (inclusions are rings) says which form a shape is in; the writers of the encodings
 * test for joined runs and rewrite them into rings here. */
#pragma once

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sets the inclusions-are-rings flag when rings is nonzero, else clears it: 0, -2001, -2006
 * (not an area). */
SgStatus SgShapeSetInclusionsAreRings(SgShape* shape, int rings);
/* 1 when the shape is active and carries the inclusions-are-rings flag, else 0. */
int SgShapeInclusionsAreRings(const SgShape* shape);
/* 1 when an area has a ring that passes through one of its own vertices again (without the
 * flag) or two rings that share a vertex (with the flag); also 1 when staging finds the rings
 * out of order, else 0. */
int SgShapeHasJoinedRings(SgShape* shape);
/* Rewrites joined runs into separate rings in place and sets the flag: 0, -2001, -2036, -2006,
 * -2018, -2030 (a run whose pieces do not make closed rings), or a staging status. Every
 * failure leaves the shape as it was. */
SgStatus SgShapeInclusionsToRings(SgShape* shape);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace sgk {
/* SgShapeHasJoinedRings with its failures told apart from its answer: *joined as that function
 * answers, and 0, or -2018 when staging or the search for repeated vertices ran out of memory
 * (the answer is then unknown, never "not joined"). */
SgStatus has_joined_rings(SgShape* shape, bool* joined);
}  // namespace sgk
#endif
