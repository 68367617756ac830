/* Line index and connect walkers. The index turns a heap of segments into a planar graph of
 * directed links (SgLink, SgLink3M of sg_segment.h): each segment becomes a link in each
 * direction, and each link names the link that continues it at its to point. The walkers follow
 * those successors to trace chains between end nodes, or closed rings (the faces of the line
 * work), and hand each traced point sequence to a callback. The 3M forms carry z and m. */
#pragma once

#include <stdint.h>

#include "shape/kernel/sg_segment.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Walker types. */
#define SG_CONNECT_CHAINS 1   /* chains between end nodes, then the remaining rings of positive area */
#define SG_CONNECT_POSITIVE 2 /* closed rings of positive area (the bounded faces) */
#define SG_CONNECT_NEGATIVE 3 /* closed rings of negative area */
#define SG_CONNECT_FORWARD 4  /* rings walked from links that run the way their segment was given */
#define SG_CONNECT_BACKWARD 5 /* rings walked from links that run against it */

/* Hand-over of one walk: 0 lets the walker go on; any other value stops it and is returned.
 * area: the ring's signed area (for a chain, that of the last ring computed before it, or 0). */
typedef int (*SgConnectCallback)(void* data, const SgSimpleIntPoint* points, int count, double area);
typedef int (*SgConnect3MCallback)(void* data, const SgIntPoint* points, int count, double area);

/* Builds the index in place. links has room for 2n records; on entry its first n * 2 points
 * (as SgSimpleIntPoint, or SgIntPoint for the 3M form) hold the segments, start then end. With
 * drop_repeated 1 a segment given more than once, in either direction, is removed; with 0 it
 * counts once. With keep_branches 0 a link arriving at a node of three or more links continues
 * along the next link clockwise; otherwise it turns back. Answers the number of links, or 0 for
 * no segment, out of memory or a degenerate node (a zero-length link, or two links leaving a
 * node of three or more in one direction, with keep_branches 0). */
int SgsMLIndex(SgLink* links, int n, int keep_branches, int drop_repeated);
int SgsMLIndex3M(SgLink3M* links, int n, int keep_branches, int drop_repeated);

/* Walks the link table once (its used flags are set). Answers the number of walks handed over,
 * the callback's non-zero value, 0, -2018, or -2008 for a table whose successors leave it. The
 * 3M walker tells nodes apart by x and y, plus z for mask bit 1 and m for mask bit 2. */
int SgsMConnect(SgLink* links, int count, int type, SgConnectCallback callback, void* data);
int SgsMConnect3M(SgLink3M* links, int count, int type, int mask, SgConnect3MCallback callback, void* data);

/* Signed area of the closed ring first .. last (last repeats first); z and m take no part. */
double SgsShellArea3M(const SgIntPoint* first, const SgIntPoint* last);

#ifdef __cplusplus
}
#endif
