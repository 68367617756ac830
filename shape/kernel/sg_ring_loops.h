/* The loop splitter of the area cleaning (sg_clean_lobes.cpp), for rings outside it: a ring
 * that passes through one of its vertices again is cut there into simple loops. The planar
 * buffer cuts the rings of its band this way where offsets of the boundary meet exactly. */
#pragma once

#include <vector>

#include "shape/model/sg_types.h"

namespace sgclean {

/* Appends to loops the loops of the ring first .. end (its points without the closing one;
 * the ring closes on its first point). The walk along the ring cuts a loop out each time it
 * comes back to a vertex it passed, so loops within loops come out first and the rest of the
 * ring last; each loop is closed and passes through every vertex once, in the ring's order.
 * Loops of fewer than four points or of no area are left out; the spikes within a loop (a
 * stretch out along a line and straight back) are dropped unless keep_spikes. */
void ring_loops(const SgSimpleIntPoint* first, const SgSimpleIntPoint* end, bool keep_spikes,
                std::vector<std::vector<SgSimpleIntPoint>>& loops);

} // namespace sgclean
