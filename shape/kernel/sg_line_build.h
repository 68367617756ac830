/* Building shapes from loose line work: a line whose parts may cross, touch, overlap and repeat
 * becomes simple lines or an area, through the line index and a connect walker (sg_line_index.h).
 * The line work must be noded: lines meet only at vertices. */
#pragma once

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Builds result from the segments of a line or multipart line. type is a walker type of
 * sg_line_index.h: 1 builds simple lines (each chain between end nodes, and each closed ring,
 * one part), any other an area (2: the bounded faces; 3: rings of negative area; 4 and 5: rings
 * walked along or against the given direction), whose rings are grouped into outer rings and
 * their holes. drop_repeated 1 removes a segment drawn more than once. With z or m in the source
 * each walk becomes a part as it is, and mask (bit 1 z, bit 2 m) tells the walker's nodes apart
 * by z and m too. The result is verified and takes the source's coordinate reference.
 * 0, -2001, -2036, -2006 (source not a line), -2004 (a degenerate node, nothing built, or a
 * verification status -2000 or -2008), -2030 (no ring), -2012, -2018, or another verification
 * status; every failure leaves the result empty. */
SgStatus SgShapeBuild(const SgShape* source, int type, int drop_repeated, int mask, SgShape* result);

#ifdef __cplusplus
}
#endif
