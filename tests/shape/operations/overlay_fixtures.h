/* Shapes for the overlay engine tests: read from WKT with origin 0 and one system unit per
 * unit (z and m too), owned by unique_ptrs; an engine result that frees its block; and a
 * reading of result shapes into rings for comparisons. */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "shape/kernel/sg_measures.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_shape.h"
#include "shape/model/wkt.h"
#include "shape/operations/sg_overlay.h"

namespace ovtest {

using P = SgSimpleIntPoint;
using Ring = std::vector<P>;

struct CoordRefFree {
    void operator()(SgCoordRef* c) const { SgCoordRefFree(c); }
};
using CoordRefPtr = std::unique_ptr<SgCoordRef, CoordRefFree>;

struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeFree>;

inline CoordRefPtr unit_coordref()
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    SgCoordRefSetXY(cr, 0, 0, 1);
    SgCoordRefSetZ(cr, 0, 1);
    SgCoordRefSetM(cr, 0, 1);
    return CoordRefPtr(cr);
}

inline ShapePtr empty_shape()
{
    const CoordRefPtr cr = unit_coordref();
    SgShape* s = nullptr;
    SgShapeCreate(cr.get(), &s);
    return ShapePtr(s);
}

/* A verified shape from WKT (a test failure and null when the text is refused). */
inline ShapePtr wkt(const std::string& text)
{
    ShapePtr s = empty_shape();
    int32_t found = 0;
    const SgStatus st = SgShapeFromText(0, text.c_str(), &found, s.get());
    EXPECT_EQ(st, SG_SUCCESS) << text;
    if (st != SG_SUCCESS) return nullptr;
    return s;
}

/* A shape of the given base entity from parts of integer points (separators between parts,
 * multipart bit, envelope), for coordinates WKT cannot carry (0 under resolution scaling). */
inline ShapePtr from_points(int entity, const std::vector<Ring>& parts)
{
    ShapePtr s = empty_shape();
    std::vector<P> pts;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) pts.push_back({-1, 0});
        pts.insert(pts.end(), parts[i].begin(), parts[i].end());
    }
    EXPECT_EQ(SgsShapeAllocate(s.get(), static_cast<int32_t>(pts.size()), 0, 0), SG_SUCCESS);
    SgIntEnvelope e = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (size_t i = 0; i < pts.size(); ++i) {
        s->points[i] = pts[i];
        if (pts[i].x == -1 && pts[i].y == 0) continue;
        e.minx = std::min(e.minx, pts[i].x), e.miny = std::min(e.miny, pts[i].y);
        e.maxx = std::max(e.maxx, pts[i].x), e.maxy = std::max(e.maxy, pts[i].y);
    }
    s->numpts = static_cast<int32_t>(pts.size());
    s->entity = static_cast<int16_t>(entity | (parts.size() > 1 ? SG_ENTITY_MULTIPART : 0));
    s->envelope = e;
    return s;
}

/* A copy of a shape with every point p mapped to (p - origin) * f, as the overlay operations
 * scale their operands to the finest resolution the coordinates allow. */
inline ShapePtr scaled_copy(const SgShape* s, int64_t f, int64_t ox, int64_t oy)
{
    ShapePtr c = empty_shape();
    EXPECT_EQ(SgsShapeDuplicate(s, c.get()), SG_SUCCESS);
    const auto map = [&](int64_t& x, int64_t& y) { x = (x - ox) * f, y = (y - oy) * f; };
    for (int32_t i = 0; i < c->numpts; ++i)
        if (!(c->points[i].x == -1 && c->points[i].y == 0)) map(c->points[i].x, c->points[i].y);
    map(c->envelope.minx, c->envelope.miny);
    map(c->envelope.maxx, c->envelope.maxy);
    c->area = SgsShapeArea(c.get());
    return c;
}

/* The factor and origin of that scaling for two shapes: 2^53 over their common extent. */
struct Scaling {
    int64_t f = 1, ox = 0, oy = 0;
    Scaling(const SgShape* a, const SgShape* b)
    {
        ox = std::min(a->envelope.minx, b->envelope.minx);
        oy = std::min(a->envelope.miny, b->envelope.miny);
        const int64_t extent = std::max({a->envelope.maxx - ox, a->envelope.maxy - oy, b->envelope.maxx - ox,
                                         b->envelope.maxy - oy});
        if (extent > 0) f = (int64_t{1} << 53) / extent;
    }
};

/* An engine result freed with SgsFreeOverlay. */
struct Result {
    SgOverlayResult r = {};
    ~Result() { SgsFreeOverlay(&r.block); }
    SgOverlayResult* operator&() { return &r; }
    SgOverlayResult* operator->() { return &r; }
};

/* The parts of a shape's point array, split at the separators. */
inline std::vector<Ring> parts_of(const SgShape* s)
{
    std::vector<Ring> parts(1);
    for (int32_t i = 0; i < s->numpts; ++i) {
        const P& p = s->points[i];
        if (p.x == -1 && p.y == 0) parts.emplace_back();
        else parts.back().push_back(p);
    }
    return parts;
}

/* The rings of an area shape, closing points included: as the kernel reads them, a ring ends
 * at the last repetition of its first point in the part (a ring may pass its first point). */
inline std::vector<Ring> rings_of(const SgShape* s)
{
    std::vector<Ring> rings;
    for (const Ring& part : parts_of(s)) {
        for (size_t i = 0; i < part.size();) {
            size_t j = part.size() - 1;
            while (j > i && !(part[j].x == part[i].x && part[j].y == part[i].y)) --j;
            if (j == i) j = part.size();
            rings.emplace_back(part.begin() + static_cast<long>(i), part.begin() + static_cast<long>(std::min(j + 1, part.size())));
            i = j + 1;
        }
    }
    return rings;
}

inline double signed_area(const Ring& r)
{
    double s = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i)
        s += static_cast<double>(r[i].x) * static_cast<double>(r[i + 1].y) -
             static_cast<double>(r[i + 1].x) * static_cast<double>(r[i].y);
    return s / 2;
}

inline bool has_vertex(const SgShape* s, P p)
{
    for (int32_t i = 0; i < s->numpts; ++i)
        if (s->points[i].x == p.x && s->points[i].y == p.y) return true;
    return false;
}

/* The ring as a cycle starting at its smallest point, for comparing rings as sets of edges. */
inline Ring canonical(Ring r)
{
    if (r.size() > 1) r.pop_back();
    const auto less = [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    std::rotate(r.begin(), std::min_element(r.begin(), r.end(), less), r.end());
    if (!r.empty()) r.push_back(r.front());
    return r;
}

/* The shape as the text writer writes it (a hole that touches its shell, which the kernel keeps
 * joined to the shell's run, comes out as a ring of its own); empty, with a failure reported,
 * when it cannot be written. */
inline std::string text_of(SgShape* s)
{
    int32_t size = 0;
    EXPECT_EQ(SgShapeGetTextSize(s, &size), SG_SUCCESS);
    if (size < 0) return "";
    std::string text(static_cast<size_t>(size) + 1, '\0');
    if (SgShapeToText(s, 0, size + 1, text.data()) != SG_SUCCESS) {
        ADD_FAILURE() << "the text writer failed";
        return "";
    }
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

inline bool same_ring(const Ring& a, const Ring& b)
{
    const Ring ca = canonical(a), cb = canonical(b);
    return ca.size() == cb.size() && std::equal(ca.begin(), ca.end(), cb.begin(), [](const P& p, const P& q) {
        return p.x == q.x && p.y == q.y;
    });
}

} // namespace ovtest
