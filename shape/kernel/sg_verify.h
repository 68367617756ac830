/* Verification of shapes: the integrity check and normal form nearly every constructor,
 * reader and operation runs on the shape it builds (SgsShapeVerify), and the ordering of an
 * area's loose rings into parts of shells and holes (SgsOrderShells). Both work in place. */
#pragma once

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 0, or the first fault found: -2002, the statuses of SgsNvelop and SgsVerrot, -2030 (a ring
 * that does not close), -2033 (a segment of zero length in an area), -2035 (crossing or
 * overlapping segments), -2034 (overlapping parts), -2031 (a hole outside its shell), -2027
 * and -2008 (touching rings that cannot be rebuilt), -2018. */
SgStatus SgsShapeVerify(SgShape* shape);
/* Orders an area's rings, written one after another without separators, into parts of an
 * outer shell followed by its holes, by area and containment: 0, -2002, -2016, -2018, -2030. */
SgStatus SgsOrderShells(SgShape* shape);

#ifdef __cplusplus
}
#endif
