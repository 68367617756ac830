// Internals of the ring separation of area parts, shared by its three files: the nodes of a
// part (its vertices that occur more than once), found and paired into nested rings in a
// per-thread scratch (sg_ring_nodes.cpp); the island test of a nested ring against the input's
// parts (sg_ring_islands.cpp); and the engine that cuts the rings out, orients them and writes
// the shape back (sg_ring_parse.cpp).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <map>
#include <vector>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

namespace sgring {

constexpr uint8_t kRingStart = 1;
constexpr uint8_t kRingEnd = 2;

inline bool same_xy(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

// An occurrence of a vertex that occurs at least twice in its part.
struct Node {
    int32_t index;       // position in the shape's point array
    int32_t prev_same;   // node position of the previous occurrence of the same x, y; -1 none
    uint8_t flag;        // kRingStart, kRingEnd
    uint8_t done;
    uint8_t level;       // nesting depth of the ring it starts or ends
};

// Working lists of the node finder and the engine, kept per thread between calls (the engine's
// lease) so that a call allocates only when a shape is larger than any before it on the thread.
struct Key {
    int64_t x, y;
    int32_t index;
};

struct Scratch {
    std::vector<Key> keys;        // the part's points, sorted by x, y, position (when hashing fails)
    std::vector<int32_t> link;    // per point of the part: previous occurrence, then node position
    std::vector<int32_t> table;   // hash table of the part's points
    std::vector<Node> nodes;
    std::vector<int32_t> stack;   // lower bounds of the pairing
    std::vector<double> areas;    // signed areas of single-ring parts

    // Larger lists than this are given back after the call; smaller ones are kept, since taking
    // fresh pages on every call would cost more than the work on them.
    static constexpr size_t kKeepBytes = size_t{128} << 20;
    size_t bytes() const
    {
        return keys.capacity() * sizeof(Key) + (link.capacity() + table.capacity()) * sizeof(int32_t) +
               nodes.capacity() * sizeof(Node) +
               stack.capacity() * sizeof(int32_t) + areas.capacity() * sizeof(double);
    }
};

// The repeated vertices of the part first..last in array order, each linked to the previous
// occurrence of its x, y. -2030 when the part does not close (fewer than two nodes, or the
// first or last node is not the part's first or last point). Unless full, a part that is one
// simple ring is recognised first by a table of its points alone.
SgStatus find_nodes(const SgShape* shape, int32_t first, int32_t last, Scratch& s, bool full = false);

// Whether the nodes are those of simple rings laid one after another: each vertex repeated
// only as its ring's closing vertex, each ring of at least one segment besides the closing
// point, and each ring starting right after the previous one ends. The pairing then makes
// every even node a ring start and every odd node its end, all at level 0; this sets them so.
bool mark_simple_rings(std::vector<Node>& nodes);

// Pairs the nodes of a part into nested rings, scanning from the last node toward the first:
// each node closes the ring that starts at the nearest earlier occurrence of its vertex within
// the current level; a pair with nodes between opens a deeper level over them. Sets the ring
// start and end flags and the levels; -2030 when a pairing cannot be completed.
SgStatus S_parsit(std::vector<Node>& nodes, std::vector<int32_t>& stack);

// The envelope of pts[first..last].
SgIntEnvelope envelope_of(const SgSimpleIntPoint* pts, size_t first, size_t last);

struct Part {
    int32_t first, last;
    SgIntEnvelope envelope;
    // Ascending positions i where the ring ending at i is followed by another ring from i + 1:
    // the step from i to i + 1 is no segment of the area.
    std::vector<int32_t> joins;
};

// The parts of the input; the point-in-area test of nested rings counts crossings over their
// segments, ring after ring (the step from one ring's closing point to the next ring's first
// point is none of them).
struct InputArea {
    std::vector<Part> parts;
    // The parity beside each edge asked for so far, by the edge's end points and the window
    // of its ring: a ring retraced k times is cut into k copies of one nested ring, each of
    // which would count crossings over the whole input again.
    std::map<std::array<int64_t, 8>, int> sides;
};

// The non-empty parts of the shape, each with its envelope and the joins of its rings: a ring
// ends at the first repetition of its first point after which the rest of the part still cuts
// into closed rings (so a ring run through its first point twice stays one ring, whatever
// rings follow it).
std::vector<Part> split_parts(const SgShape* shape);

// Decides whether the nested ring ring[0..closing] is an island: its inside belongs to the input
// area. Beside an edge that is not horizontal, the ring's inside lies on the -x side when the
// ring runs counter-clockwise and the edge goes up, or clockwise and down; the ring is an island
// when the input area lies on that side just as the ring's inside does. A ring without area is
// no island (it is dropped).
bool is_island(const SgShape* shape, InputArea& in, const SgSimpleIntPoint* ring, size_t closing);

// Whether every lobe of the ring points[0..closing] has no area: all its points lie on one
// line. A ring whose signed area is zero but whose points do not (a bow tie, two lobes of
// equal area run opposite ways) crosses or touches itself and is kept for the sweep to find.
bool all_on_one_line(const SgSimpleIntPoint* ring, size_t closing);

}  // namespace sgring
