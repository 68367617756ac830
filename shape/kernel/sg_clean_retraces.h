/* Rings that run a closed stretch again and again (a loop retraced k times from one vertex):
 * the cut of the lobe cleaning (sg_clean_lobes.cpp) compares every segment with every other,
 * and k copies of one segment make k^2 pairs. The stretch is cut once, as a part of its own,
 * and its cut put back as many times as the ring ran it. */
#pragma once

#include <stdint.h>

#include <vector>

#include "shape/model/sg_types.h"

namespace sgclean {

/* One part of a reduced line: a stretch of ring `ring` of the given line, run `copies` times
 * there one after another (1: a stretch that is not repeated). */
struct RetracePiece {
    int32_t ring;
    int32_t copies;
};

/* The line (parts separated by {-1, 0}) with every closed stretch that a part runs again
 * right after running it (with up to four returns to its first point in one round) left
 * once, each such stretch a part of its own between the stretches before and after it; the
 * pieces say which ring each part belongs to and how many times it runs. False, and nothing
 * written, when no part repeats a stretch. Linear in the points but for sorting them. */
bool reduce_retraces(const SgSimpleIntPoint* line, int32_t count, std::vector<SgSimpleIntPoint>& reduced,
                     std::vector<RetracePiece>& pieces);

/* The cut of the whole line from the cut of the reduced one: for each ring its pieces one after
 * another, a repeated piece as many times as it ran, each piece going on from the point the one
 * before it ended on. False when the cut does not keep a part for each piece, or a piece does
 * not start where the one before it ended: the cut is then to be taken of the whole line. */
bool expand_retraces(const SgSimpleIntPoint* cut, int32_t count, const std::vector<RetracePiece>& pieces,
                     std::vector<SgSimpleIntPoint>& expanded);

} // namespace sgclean
