// What the files of the morvane relation test share: the point flags, the work record of one
// test and the routines one file calls in another. shape_relate.cpp holds the entry and the
// driver of linear and area shapes; shape_relate_pairs.cpp the test of each segment pair the
// sweep finds; shape_relate_walks.cpp the walks that decide what lies inside or outside the
// other shape after the sweep; shape_relate_points.cpp point sets against any shape.
#pragma once
#include <stdint.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "shape/kernel/sg_relation.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

namespace mv_relate {

// Point flags.
constexpr uint8_t kContact = 1, kTouched = 2, kSame = 4, kOpposite = 8;

inline bool same(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) { return a.x == b.x && a.y == b.y; }

inline bool in_extent(const SgSimpleIntPoint& p, const SgSimpleIntPoint* s)
{
    return p.x >= std::min(s[0].x, s[1].x) && p.x <= std::max(s[0].x, s[1].x) && p.y >= std::min(s[0].y, s[1].y) &&
           p.y <= std::max(s[0].y, s[1].y);
}

struct Work {
    SgRelationMask* mask;
    int n;
    SgStagedShape* s1;
    SgStagedShape s2;
    double common = 0;
    std::vector<uint8_t> f1, f2;
    uint8_t pos1 = 0, pos2 = 0;
    int d1, d2;
    SgRelationMatrix* m;
    // Common points found inside segments of either shape, keyed by the segment's first point.
    std::vector<std::pair<int64_t, SgSimpleIntPoint>> x1 = {}, x2 = {};

    void raise(int cell, int d)
    {
        if (m->cell[cell] < d) m->cell[cell] = d;
    }
    void set(int cell, int d) { m->cell[cell] = d; }
    bool empty(int cell) const { return m->cell[cell] < 0; }
    SgShape* a() const { return s1->shape; }
    SgShape* b() const { return s2.shape; }
    uint8_t& flag1(const SgSimpleIntPoint* p) { return f1[static_cast<size_t>(p - a()->points)]; }
    uint8_t& flag2(const SgSimpleIntPoint* p) { return f2[static_cast<size_t>(p - b()->points)]; }
};

// Segment pairs (shape_relate_pairs.cpp).
// 1 inside the staged area, 0 outside, -1 on its boundary (where its contact decides).
int strictly_in(const SgSimpleIntPoint& p, const SgStagedShape* area);
// The sweep's test of one segment pair: marks the points it touches and the cells it fills.
int linetest(SgShellCompareContext* c);

// After the sweep (shape_relate_walks.cpp).
bool allcommon(const SgStagedShape* s, const std::vector<uint8_t>& f);
bool check_linear_epflags(const SgStagedShape* s, const std::vector<uint8_t>& f);
SgStatus own_piece(SgShape* linear, SgShape* other, bool& has);
void line_against_area(Work& w);
void area_against_area(Work& w);

// Point sets (shape_relate_points.cpp).
void two_point_sets(Work& w, SgShape* p1, SgShape* p2);
void point_set_against(Work& w, bool p_first);

}  // namespace mv_relate
