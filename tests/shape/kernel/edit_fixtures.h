/* Shapes for the editing, part and boundary tests: built from parts of system-unit points
 * (z and m optional), verified or not, owned by a unique_ptr; a text form of a shape's points
 * for comparing whole results; and a byte image of a shape to prove it unchanged. */
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_shape.h"

namespace edtest {

struct Pt {
    int64_t x, y, z = 0, m = -1;
};
using Part = std::vector<Pt>;

struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeFree>;

enum Arrays { kXY = 0, kZ = 1, kM = 2, kZM = 3 };

/* A shape of the base entity with the given parts (separators between them); verified when
 * asked, which must succeed. The coordinate reference maps plane x to system (x + 100) * 10. */
inline ShapePtr make(int entity, const std::vector<Part>& parts, int arrays = kXY, bool verify = true)
{
    SgShape* raw = nullptr;
    if (SgShapeCreate(nullptr, &raw) != SG_SUCCESS) return nullptr;
    ShapePtr s(raw);
    SgCoordRefSetXY(raw->coordref, -100, -100, 10);
    SgCoordRefSetZ(raw->coordref, -100, 10);
    SgCoordRefSetM(raw->coordref, -100, 10);
    std::vector<Pt> pts;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0 && !(entity & SG_ENTITY_POINT)) pts.push_back({-1, 0, 0, 0});
        pts.insert(pts.end(), parts[i].begin(), parts[i].end());
    }
    const int32_t n = static_cast<int32_t>(pts.size());
    if (SgsShapeAllocate(raw, n + 1, arrays & kZ ? 1 : 0, arrays & kM ? 1 : 0) != SG_SUCCESS) return nullptr;
    for (int32_t i = 0; i < n; ++i) {
        raw->points[i] = {pts[i].x, pts[i].y};
        if (raw->zvalues) raw->zvalues[i] = pts[i].z;
        if (raw->mvalues) raw->mvalues[i] = pts[i].m;
    }
    raw->numpts = n;
    raw->entity = static_cast<int16_t>(parts.empty() ? 0 : entity | (parts.size() > 1 ? SG_ENTITY_MULTIPART : 0));
    if (verify && SgsShapeVerify(raw) != SG_SUCCESS) return nullptr;
    return s;
}

inline Part square(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

/* "(x,y)(x,y)..." with "|" for a separator; z and m added as "(x,y,z,m)" when present. */
inline std::string text(const SgShape* s)
{
    std::string t;
    for (int32_t i = 0; i < s->numpts; ++i) {
        const SgSimpleIntPoint& p = s->points[i];
        if (p.x == -1 && p.y == 0 && !(s->entity & SG_ENTITY_POINT)) {
            t += "|";
            continue;
        }
        t += "(" + std::to_string(p.x) + "," + std::to_string(p.y);
        if (s->zvalues) t += "," + std::to_string(s->zvalues[i]);
        if (s->mvalues) t += "," + std::to_string(s->mvalues[i]);
        t += ")";
    }
    return t;
}

inline std::string text(const Part& part)
{
    std::string t;
    for (const Pt& p : part) t += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return t;
}

/* The record's bytes followed by its point, z and m values. */
inline std::vector<unsigned char> image(const SgShape* s)
{
    std::vector<unsigned char> b(sizeof(SgShape));
    std::memcpy(b.data(), s, sizeof(SgShape));
    auto add = [&](const void* p, size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        b.insert(b.end(), c, c + n);
    };
    add(s->points, sizeof(SgSimpleIntPoint) * s->numpts);
    if (s->zvalues) add(s->zvalues, 8 * s->numpts);
    if (s->mvalues) add(s->mvalues, 8 * s->numpts);
    return b;
}

inline SgIntPoint ip(int64_t x, int64_t y, int64_t z = 0, int64_t m = -1) { return {x, y, z, m}; }

}  // namespace edtest
