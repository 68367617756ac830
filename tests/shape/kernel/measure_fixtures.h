/* Test shapes for the staging and measure tests: a shape built from parts of integer points
 * (separators inserted, envelope set), owned by a unique_ptr, and a staged shape that frees
 * its block. */
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"

namespace k1test {

using P = SgSimpleIntPoint;
using Ring = std::vector<P>;

struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeFree>;

/* A shape of the given base entity whose parts hold the given points in order; parts after
 * the first get a separator and the multipart bit. z, when given, has one value per point of
 * the parts (separators get 0). */
inline ShapePtr make_shape(int entity, const std::vector<Ring>& parts, const std::vector<int64_t>* z = nullptr,
                           int flags = 0)
{
    SgShape* raw = nullptr;
    if (SgShapeCreate(nullptr, &raw) != SG_SUCCESS) return nullptr;
    ShapePtr shape(raw);
    std::vector<P> pts;
    std::vector<int64_t> zs;
    size_t zi = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            pts.push_back({-1, 0});
            zs.push_back(0);
        }
        for (const P& p : parts[i]) {
            pts.push_back(p);
            zs.push_back(z ? (*z)[zi++] : 0);
        }
    }
    if (SgsShapeAllocate(raw, static_cast<int32_t>(pts.size()) + 1, z ? 1 : 0, 0) != SG_SUCCESS) return nullptr;
    SgIntEnvelope e = {INT64_MAX, INT64_MAX, 0, 0};
    for (size_t i = 0; i < pts.size(); ++i) {
        raw->points[i] = pts[i];
        if (z) raw->zvalues[i] = zs[i];
        if (pts[i].x == -1 && pts[i].y == 0) continue;
        e.minx = std::min(e.minx, pts[i].x), e.miny = std::min(e.miny, pts[i].y);
        e.maxx = std::max(e.maxx, pts[i].x), e.maxy = std::max(e.maxy, pts[i].y);
    }
    raw->numpts = static_cast<int32_t>(pts.size());
    raw->entity = static_cast<int16_t>(entity | (parts.size() > 1 ? SG_ENTITY_MULTIPART : 0));
    raw->envelope = e;
    raw->flags = static_cast<int16_t>(raw->flags | flags);
    return shape;
}

inline Ring square(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

/* The same ring run the other way. */
inline Ring reversed(Ring r)
{
    std::reverse(r.begin(), r.end());
    return r;
}

/* A staged shape owning its block. */
struct Staged {
    SgStagedShape s = {};
    SgStatus status = SG_SUCCESS;
    explicit Staged(SgShape* shape, const SgIntEnvelope* window = nullptr)
    {
        s.shape = shape;
        status = SgsStageShape(&s, window);
    }
    ~Staged() { SgsFree(s.block); }
    Staged(const Staged&) = delete;
    Staged& operator=(const Staged&) = delete;
};

} // namespace k1test
