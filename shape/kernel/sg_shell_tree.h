/* Point-in-ring tests against rings of many path boxes, kernel-internal. A ring's path boxes
 * follow the ring, so each node of a box tree over them covers one run of the ring. A run
 * lying wholly left of the test point crosses the half line left of it as often, modulo 2,
 * as its two ends lie on different sides of the line: every segment of the run that spans
 * the line crosses it, and the sides telescope along the run. So only the runs whose boxes
 * hold the test point are read segment by segment; a spiky ring, which a ray may cross at
 * thousands of places, costs about a walk down the tree per test. */
#pragma once

#include <stddef.h>

#include <vector>

#include "shape/kernel/sg_box_tree.h"
#include "shape/kernel/sg_staged.h"

namespace sgk {

/* Rings of at least this many path boxes get a tree; smaller ones are read box by box. */
constexpr size_t kShellTreeBoxes = 32;

inline const SgSimpleIntPoint& run_start(const SgPathBox& b) { return *b.first_chain->first_point; }
inline const SgSimpleIntPoint& run_end(const SgPathBox& b) { return *(b.end_chain - 1)->last_point; }

inline SgIntEnvelope box_envelope(const SgPathBox& b) { return {b.minx, b.miny, b.maxx, b.maxy}; }

/* The crossing test of SgsPointInShell at a grid point, by runs: a box out of the point's y
 * range [miny, maxy) or wholly right of it adds nothing, one wholly at or left of it adds
 * its ends' sides. */
struct GridRay {
    SgSimpleIntPoint p;

    BoxTree::Cover cover(const SgIntEnvelope& b) const
    {
        if (!(b.miny <= p.y && p.y < b.maxy && b.minx <= p.x)) return BoxTree::kSkip;
        return b.maxx <= p.x ? BoxTree::kWhole : BoxTree::kEnter;
    }
    int ends(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) const { return (a.y <= p.y) != (b.y <= p.y); }
    int box(const SgPathBox& b) const { return box_flips(p, b); }
};

/* Trees over the path boxes of a list of shells, each built at its shell's first test, in
 * one arena. parity(j, probe) answers the crossing parity the probe's own box test gives
 * summed over all boxes of shell j. A probe has cover(box), ends(a, b) for a run wholly
 * covered, and box(path box). */
class ShellTrees {
public:
    void reset(const SgStagedShell* shells, size_t n)
    {
        shells_ = shells;
        trees_.assign(n, BoxTree{});
        built_.assign(n, 0);
        arena_.clear();
    }

    template <class Probe> int parity(size_t j, const Probe& probe)
    {
        const SgStagedShell& s = shells_[j];
        const SgPathBox* boxes = s.boxes_first;
        const size_t n = static_cast<size_t>(s.boxes_end - s.boxes_first);
        if (n < kShellTreeBoxes) {
            int p = 0;
            for (size_t k = 0; k < n; ++k) {
                const BoxTree::Cover c = probe.cover(box_envelope(boxes[k]));
                if (c == BoxTree::kWhole) p ^= probe.ends(run_start(boxes[k]), run_end(boxes[k]));
                else if (c == BoxTree::kEnter) p ^= probe.box(boxes[k]);
            }
            return p;
        }
        return tree(j).parity(
            arena_, [&](const SgIntEnvelope& e) { return probe.cover(e); },
            [&](size_t first, size_t end) { return probe.ends(run_start(boxes[first]), run_end(boxes[end - 1])); },
            [&](size_t k) { return probe.box(boxes[k]); });
    }

    /* SgsPointInShell(&p, &shells[j]). */
    int point_in_shell(size_t j, const SgSimpleIntPoint& p) { return parity(j, GridRay{p}); }

private:
    const BoxTree& tree(size_t j)
    {
        if (!built_[j]) {
            const SgStagedShell& s = shells_[j];
            trees_[j].build(arena_, static_cast<size_t>(s.boxes_end - s.boxes_first),
                            [&](size_t k) { return box_envelope(s.boxes_first[k]); });
            built_[j] = 1;
        }
        return trees_[j];
    }

    const SgStagedShell* shells_ = nullptr;
    std::vector<BoxTree> trees_;
    std::vector<uint8_t> built_;
    std::vector<SgIntEnvelope> arena_;
};

/* SgsPointInArea over one staged shape, for many tests against it: the shells whose envelope
 * holds the point are found in a tree over the shells (from 64 shells on) and each is tested
 * through its box tree. */
class AreaTests {
public:
    explicit AreaTests(const SgStagedShape& staged)
        : first_(staged.shells_first), n_(static_cast<size_t>(staged.shells_end - staged.shells_first))
    {
        shells_.reset(first_, n_);
        if (n_ < kAreaTreeShells) return;
        const auto envelope = [this](size_t k) -> const SgIntEnvelope& { return first_[k].envelope; };
        tiled_ = tile_order(n_, envelope);
        tree_.build(boxes_, n_, [&](size_t k) { return envelope(static_cast<size_t>(tiled_[k])); });
    }

    int point_in_area(const SgSimpleIntPoint& p)
    {
        int parity = 0;
        if (n_ < kAreaTreeShells) {
            for (size_t k = 0; k < n_; ++k)
                if (holds(first_[k].envelope, p)) parity ^= shells_.point_in_shell(k, p);
            return parity;
        }
        tree_.query_containing(boxes_, {p.x, p.y, p.x, p.y}, [&](size_t k) {
            parity ^= shells_.point_in_shell(static_cast<size_t>(tiled_[k]), p);
            return 0;
        });
        return parity;
    }

private:
    static constexpr size_t kAreaTreeShells = 64;
    static bool holds(const SgIntEnvelope& e, const SgSimpleIntPoint& p)
    {
        return e.minx <= p.x && p.x <= e.maxx && e.miny <= p.y && p.y <= e.maxy;
    }

    const SgStagedShell* first_;
    size_t n_;
    ShellTrees shells_;
    std::vector<int32_t> tiled_;
    std::vector<SgIntEnvelope> boxes_;
    BoxTree tree_;
};

}  // namespace sgk
