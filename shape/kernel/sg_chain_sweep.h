/* Merge walk of two monotone chains, kernel-internal: both chains are walked from their end of
 * smaller sweep value (x for chains of class 0 or 2, y for 1 or 3, chosen by the second chain
 * when the first has zero length, z when both have), and every pair of segments whose ranges
 * overlap along the sweep and whose boxes meet is handed to a callback, each pair once. Used by
 * the distance search and by verification, which keep chains of their own. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <algorithm>

#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_types.h"

namespace sgk {

inline bool chain_is_flat(uint16_t path_class) { return path_class >= SG_CHAIN_Z_FALLING; }

/* Sweep coordinate of a pair of chains: 0 x, 1 y, 2 z. */
inline int sweep_axis(uint16_t class1, uint16_t class2)
{
    const uint16_t c = chain_is_flat(class1) ? class2 : class1;
    if (chain_is_flat(c)) return 2;
    return (c == 0 || c == 2) ? 0 : 1;
}

/* One chain seen from its end of smaller sweep value; Axis is the sweep coordinate (0 x, 1 y,
 * 2 z), fixed at compile time so that reading a value costs no branch. */
template <int Axis>
class ChainWalker {
public:
    ChainWalker(const SgStagedPath& chain, const SgSimpleIntPoint* base, const int64_t* z) : base_(base), z_(z)
    {
        const auto n = chain.last_point - chain.first_point;
        segments_ = static_cast<int32_t>(n);
        if (value(chain.first_point) <= value(chain.last_point)) {
            start_ = chain.first_point;
            step_ = 1;
        } else {
            start_ = chain.last_point;
            step_ = -1;
        }
    }
    const SgSimpleIntPoint* at(int32_t k) const { return start_ + static_cast<ptrdiff_t>(step_) * k; }
    int64_t value(const SgSimpleIntPoint* p) const
    {
        if constexpr (Axis == 0) {
            return p->x;
        } else if constexpr (Axis == 1) {
            return p->y;
        } else {
            return z_ ? z_[p - base_] : 0;
        }
    }
    int64_t current_value() const { return value(at(pos_)); }
    int64_t next_value() const { return value(at(pos_ + 1)); }
    int64_t far_value() const { return value(at(segments_)); }
    bool at_far_end() const { return pos_ >= segments_; }
    bool next_is_far_end() const { return pos_ + 1 >= segments_; }
    void advance() { ++pos_; }
    /* Start point, in array order, of the current segment. */
    const SgSimpleIntPoint* segment() const { return step_ > 0 ? at(pos_) : at(pos_ + 1); }

private:
    const SgSimpleIntPoint* base_;
    const int64_t* z_;
    const SgSimpleIntPoint* start_ = nullptr;
    int step_ = 1;
    int32_t segments_ = 0;
    int32_t pos_ = 0;
};

inline bool segment_boxes_meet(const SgSimpleIntPoint* s1, const SgSimpleIntPoint* s2)
{
    return std::min(s1[0].x, s1[1].x) <= std::max(s2[0].x, s2[1].x) &&
           std::min(s2[0].x, s2[1].x) <= std::max(s1[0].x, s1[1].x) &&
           std::min(s1[0].y, s1[1].y) <= std::max(s2[0].y, s2[1].y) &&
           std::min(s2[0].y, s2[1].y) <= std::max(s1[0].y, s1[1].y);
}

/* The walk of sweep_chains along one axis. */
template <int Axis, typename Pair>
int sweep_chains_along(const SgStagedPath& c1, const SgStagedPath& c2, const SgSimpleIntPoint* base,
                       const int64_t* z, Pair& pair)
{
    ChainWalker<Axis> a(c1, base, z);
    ChainWalker<Axis> b(c2, base, z);
    if (a.at_far_end() || b.at_far_end()) return 0;
    ChainWalker<Axis>& low = a.current_value() <= b.current_value() ? a : b;
    const int64_t other_start = (&low == &a ? b : a).current_value();
    while (low.next_value() < other_start) {
        if (low.next_is_far_end()) return 0;
        low.advance();
    }
    const int64_t a_far = a.far_value(), b_far = b.far_value();
    while (!a.at_far_end() && !b.at_far_end() && a.current_value() <= b_far && b.current_value() <= a_far) {
        const SgSimpleIntPoint* s1 = a.segment();
        const SgSimpleIntPoint* s2 = b.segment();
        if (segment_boxes_meet(s1, s2)) {
            if (int r = pair(s1, s2)) return r;
        }
        const int64_t va = a.next_value();
        const int64_t vb = b.next_value();
        if (va < vb) {
            a.advance();
        } else if (vb < va || !b.next_is_far_end()) {
            b.advance();
        } else {
            a.advance();
        }
    }
    return 0;
}

/* Walks chains c1 and c2 together; pair(segment1, segment2) gets the start points of each
 * pair of current segments whose boxes meet; its first nonzero answer ends the walk and is
 * answered. base and z: the point array and its z values (z may be null). */
template <typename Pair>
int sweep_chains(const SgStagedPath& c1, const SgStagedPath& c2, const SgSimpleIntPoint* base,
                 const int64_t* z, Pair&& pair)
{
    switch (sweep_axis(c1.path_class, c2.path_class)) {
    case 0:
        return sweep_chains_along<0>(c1, c2, base, z, pair);
    case 1:
        return sweep_chains_along<1>(c1, c2, base, z, pair);
    default:
        return sweep_chains_along<2>(c1, c2, base, z, pair);
    }
}

}  // namespace sgk
