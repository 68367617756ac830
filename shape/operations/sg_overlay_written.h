/* Writing traced rings that pass through a node more than once so that reading the result back
 * (staging, verification) finds the same rings: shared by the area union and the area overlay,
 * whose faces are traced the same way. */
#pragma once

#include <stdint.h>

#include <vector>

#include "shape/operations/sg_overlay_graph.h"

namespace sgov {

/* Whether the ring traced from edge start passes through one of its nodes twice: the boundary
 * of a face whose holes touch its outer side, or each other, at single vertices. nodes: scratch. */
bool passes_a_node_twice(const SgOverlayWork* w, int32_t start, std::vector<SgSimpleIntPoint>& nodes);

/* The rings of one result as written: each ring that the tracing found passing through a node
 * twice with its loops in an order that reads back whole, the loops it takes out after the
 * rings of the part, every other ring as traced. */
class WrittenRings {
public:
    /* A ring written into the result, and whether it is written reversed (turned to the
     * orientation of an outer ring or a hole). */
    struct Member {
        int32_t ring;
        bool reversed;
    };
    /* rings[0, n): the traced rings; members: those written into this result, each once (the
     * vertices that occur more than once are counted among them); pinched: the first points of
     * the rings traced through a node twice. */
    WrittenRings(const SgStagedShell* rings, int32_t n, const std::vector<Member>& members,
                 const std::vector<const SgSimpleIntPoint*>& pinched);
    /* Every ring of rings[0, n) written as traced. */
    WrittenRings(const SgStagedShell* rings, int32_t n, const std::vector<const SgSimpleIntPoint*>& pinched);
    /* Whether ring i is written in another order than traced (then already oriented as its
     * member asked, and copy() writes it so). */
    bool reordered_ring(int32_t i) const { return reordered(i) != nullptr; }
    /* Points written for ring i, the rings taken out of it included, with the separators
     * between those rings that count points (closing: one more for each ring). */
    int64_t size(int32_t i, bool closing) const;
    /* Appends ring i at out, as traced (not reversed) unless reordered; answers the end. */
    SgSimpleIntPoint* copy(int32_t i, SgSimpleIntPoint* out) const;
    /* Appends the rings taken out of ring i at out; answers the end. */
    SgSimpleIntPoint* copy_taken(int32_t i, SgSimpleIntPoint* out) const;

private:
    void build(int32_t n, const std::vector<Member>& members, const std::vector<const SgSimpleIntPoint*>& pinched);
    const std::vector<SgSimpleIntPoint>* reordered(int32_t i) const
    {
        if (reordered_.empty() || reordered_[static_cast<size_t>(i)].empty()) return nullptr;
        return &reordered_[static_cast<size_t>(i)];
    }

    const SgStagedShell* rings_;
    std::vector<std::vector<SgSimpleIntPoint>> reordered_; /* empty for a ring written as traced */
    std::vector<std::vector<std::vector<SgSimpleIntPoint>>> taken_; /* per ring, the rings taken out of it */
};

} // namespace sgov
