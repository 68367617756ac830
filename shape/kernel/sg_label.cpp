// Label points. Candidates of an area are its outer ring's centre of gravity and three points
// midway between the two lowest crossings of a vertical line, searched around a quarter, half
// and three quarters of the x range until one lies off the boundary; each is scored by its
// distance to the boundary, weighted by how near it is to the centre of gravity. All distances
// share one work record, so the area is staged once. Points and lines take simpler points.
#include "shape/kernel/sg_label.h"

#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "shape/kernel/sg_distance.h"
#include "shape/kernel/sg_measures.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"

namespace {

// Distances from candidate points to one area, through one shared work record and a one-point
// shape that is given each candidate in turn.
class DepthProbe {
public:
    explicit DepthProbe(SgShape* area) : area_(area)
    {
        std::memset(&ctx_, 0, sizeof ctx_);
        std::memset(&point_shape_, 0, sizeof point_shape_);
        point_shape_.entity = SG_ENTITY_POINT;
        point_shape_.numpts = 1;
        point_shape_.capacity = 1;
        point_shape_.points = &point_;
        point_shape_.coordref = area->coordref;
        point_shape_.flags = SG_FLAG_EXTENT_VALID;
    }
    ~DepthProbe() { SgsFree(ctx_.staged1.block); }
    DepthProbe(const DepthProbe&) = delete;
    DepthProbe& operator=(const DepthProbe&) = delete;

    SgStatus distance(const SgSimpleIntPoint& p, int mode, double& d)
    {
        point_ = p;
        point_shape_.envelope = SgIntEnvelope{p.x, p.y, p.x, p.y};
        return SgsProximityMem(area_, &point_shape_, &d, mode, &ctx_);
    }

private:
    SgShape* area_;
    SgProximityContext ctx_;
    SgShape point_shape_;
    SgSimpleIntPoint point_{};
};

struct Candidate {
    SgSimpleIntPoint point{};
    double depth = 0;  // distance to the boundary
};

// Tries the fractions in turn and keeps the first candidate off the boundary, or the last tried.
template <typename Fractions>
SgStatus search_fractions(SgShape* area, DepthProbe& probe, const Fractions& fractions,
                          Candidate& out)
{
    for (double f : fractions) {
        if (SgStatus st = S_CalcPCentroid(f, area, &out.point)) return st;
        if (SgStatus st = probe.distance(out.point, 0, out.depth)) return st;
        if (out.depth > 0) break;
    }
    return SG_SUCCESS;
}

std::array<double, 15> stepped(double from, double step)
{
    std::array<double, 15> f{};
    for (size_t i = 0; i < f.size(); ++i) f[i] = from + step * static_cast<double>(i);
    return f;
}

// 0.5, 0.51, 0.48, 0.53, 0.46, ...: the offset grows by 0.01 a try and alternates in sign,
// within 0.3 .. 0.7, at most 20 tries.
std::vector<double> around_middle()
{
    std::vector<double> f{0.5};
    double offset = 0;
    for (int k = 1; k < 20; ++k) {
        offset += 0.01;
        const double v = (k % 2) ? 0.5 + offset : 0.5 - offset;
        if (v < 0.3 || v > 0.7) break;
        f.push_back(v);
    }
    return f;
}

double sq_distance(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    const auto dx = static_cast<double>(a.x - b.x);
    const auto dy = static_cast<double>(a.y - b.y);
    return dx * dx + dy * dy;
}

// Candidates ordered by nearness to the centre of gravity, each weighted by its position.
SgSimpleIntPoint choose(const std::array<Candidate, 4>& c, bool c0_inside)
{
    static constexpr double kWeight[4] = {2, 1.66666666, 1.33333333, 1};
    std::array<int, 4> order{0, 1, 2, 3};
    const int first = c0_inside ? 0 : 1;
    std::array<double, 4> d2{};
    for (int i = first; i < 4; ++i) d2[i] = sq_distance(c[i].point, c[0].point);
    for (int pass = first; pass < 3; ++pass) {  // bubble sort: equal distances keep their order
        for (int i = first; i < 3; ++i) {
            if (d2[order[i]] > d2[order[i + 1]]) std::swap(order[i], order[i + 1]);
        }
    }
    int best = -1;
    double best_score = 0;
    for (int k = first; k < 4; ++k) {
        const double score = kWeight[k] * c[order[k]].depth;
        if (score > best_score) {
            best_score = score;
            best = order[k];
        }
    }
    if (best >= 0) return c[best].point;
    return c0_inside ? c[0].point : c[1].point;
}

SgStatus area_label(SgShape* area, SgSimpleIntPoint* out)
{
    std::array<Candidate, 4> c{};
    if (SgStatus st = SgsCalcOuterCenterOfGravity(area, &c[0].point)) return st;
    DepthProbe probe(area);
    double d0 = 0;
    if (SgStatus st = probe.distance(c[0].point, 1, d0)) return st;
    const bool c0_inside = d0 == 0;
    if (c0_inside) {
        if (SgStatus st = probe.distance(c[0].point, 0, c[0].depth)) return st;
    }
    if (SgStatus st = search_fractions(area, probe, stepped(0.25, -0.01), c[1])) return st;
    if (SgStatus st = search_fractions(area, probe, around_middle(), c[2])) return st;
    if (SgStatus st = search_fractions(area, probe, stepped(0.75, 0.01), c[3])) return st;
    *out = choose(c, c0_inside);
    return SG_SUCCESS;
}

SgStatus shape_label(SgShape* shape, SgSimpleIntPoint& p)
{
    switch (shape->entity & 0xff) {
    case SG_ENTITY_POINT: {
        if (shape->numpts < 1) return SG_INVALID_SHAPE;
        const SgIntEnvelope& e = shape->envelope;
        p = {e.minx + (e.maxx - e.minx) / 2, e.miny + (e.maxy - e.miny) / 2};
        return SG_SUCCESS;
    }
    case SG_ENTITY_LINE:
    case SG_ENTITY_SIMPLE_LINE: {
        if (shape->numpts < 2) return SG_INVALID_SHAPE;
        const SgSimpleIntPoint* s = SgsLongestSegment(shape);
        if (!s) {
            // Every segment has length 0 only when all points coincide in x and y (they differ
            // in z): that one location is the label point.
            p = shape->points[0];
            return SG_SUCCESS;
        }
        p = {s[0].x + (s[1].x - s[0].x) / 2, s[0].y + (s[1].y - s[0].y) / 2};
        return SG_SUCCESS;
    }
    case SG_ENTITY_AREA: {
        if (shape->numpts < 4) return SG_INVALID_SHAPE;
        const SgStatus st = SgsCalcAreaLabelPoint(shape, &p);
        if (st == SG_INVALID_SHAPE) p = shape->points[0];
        return st == SG_INVALID_SHAPE ? SG_SUCCESS : st;
    }
    default:
        return SG_INVALID_ENTITY_TYPE;
    }
}

}  // namespace

extern "C" {

SgStatus SgsCalcAreaLabelPoint(SgShape* area, SgSimpleIntPoint* out)
{
    try {
        return area_label(area, out);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

SgStatus SgShapeGenerateLabelPoint(SgShape* shape, SgSimplePoint* out)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!out) return SG_INVALID_POINTER;
    // A circle, ellipse or wedge takes its label point from its parameters.
    const SgStatus pst = SgsShapeGenerateParametricLabelPoint(shape, out);
    if (pst != SG_NO_RESULT) return pst;
    if (!SgsShapeIsExtentFlagSet(shape)) {
        if (SgStatus st = SgsNvelop(shape)) return st;
        SgsShapeSetExtentFlag(shape, 1);
    }
    SgSimpleIntPoint p{};
    if (SgStatus st = shape_label(shape, p)) return st;
    return SgsSimplePointsToPlane(shape->coordref, 1, 0, &p, nullptr, nullptr, out, nullptr, nullptr);
}

}  // extern "C"
