/* Shapes from well-known text for the relation tests, the matrix written in the usual
 * nine-letter order (II IB IE BI BB BE EI EB EE, F for cells that do not meet), and relations
 * that report the engine's status beside the matrix and mask. */
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "measure_fixtures.h"
#include "shape/kernel/sg_relation.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/wkt.h"

namespace reltest {

using k1test::ShapePtr;

/* The line overlays and the shape union answer through the relation seams: the cases that
 * need them (the true lines of a hybrid split among them) are checked like the others. */
constexpr bool kOverlayWired = true;
constexpr bool kUnionWired = true;

/* A shape read from text, plane coordinates from -1000 in whole system units (units: the
 * system units per plane unit); null on a reading failure. */
inline ShapePtr wkt(const std::string& text, double units = 1)
{
    SgCoordRef* cr = nullptr;
    if (SgCoordRefCreate(&cr) != SG_SUCCESS) return nullptr;
    SgCoordRefSetXY(cr, -1000, -1000, units);
    SgShape* raw = nullptr;
    const SgStatus created = SgShapeCreate(cr, &raw);
    SgCoordRefFree(cr);
    if (created != SG_SUCCESS) return nullptr;
    ShapePtr s(raw);
    int32_t found = 0;
    if (SgShapeFromText(0, text.c_str(), &found, raw) != SG_SUCCESS) return nullptr;
    return s;
}

inline std::string de9im(const SgRelationMatrix& m)
{
    static const int order[9] = {SG_RM_II, SG_RM_IB, SG_RM_IE, SG_RM_BI, SG_RM_BB,
                                 SG_RM_BE, SG_RM_EI, SG_RM_EB, SG_RM_EE};
    std::string s;
    for (int c : order) s += m.cell[c] < 0 ? 'F' : static_cast<char>('0' + m.cell[c]);
    return s;
}

struct Relation {
    SgStatus status = SG_SUCCESS;
    SgRelationMatrix matrix = {};
    SgRelationMask mask = 0;
    std::string text() const { return de9im(matrix); }
};

inline Relation relate(SgShape* a, SgShape* b)
{
    Relation r;
    r.status = SgShapeFindRelation(a, b, &r.matrix, &r.mask);
    return r;
}

inline Relation relate(const std::string& a, const std::string& b)
{
    ShapePtr sa = wkt(a), sb = wkt(b);
    if (!sa || !sb) {
        Relation r;
        r.status = SG_TEXT_SYNTAX_ERROR;
        return r;
    }
    return relate(sa.get(), sb.get());
}

/* Random octilinear shapes on even coordinates 0 .. 20: rectangles, diamonds, rectangles with
 * a hole, x-monotone lines, points and multipoints, every edge horizontal, vertical or at 45
 * degrees, so that every crossing is a grid point. */
class Octilinear {
public:
    explicit Octilinear(uint32_t seed) : rng_(seed) {}

    std::string any()
    {
        switch (pick(0, 6)) {
        case 0: return rectangle();
        case 1: return diamond();
        case 2: return holed();
        case 3:
        case 4: return line();
        case 5: return "POINT (" + pt(even(0, 20), even(0, 20)) + ")";
        default: return multipoint();
        }
    }

    std::string rectangle()
    {
        const int x0 = even(0, 16), y0 = even(0, 16);
        return "POLYGON ((" + ring(x0, y0, x0 + even(2, 8), y0 + even(2, 8)) + "))";
    }

    std::string diamond()
    {
        const int r = even(2, 6), cx = even(r, 20 - r), cy = even(r, 20 - r);
        return "POLYGON ((" + pt(cx - r, cy) + ", " + pt(cx, cy - r) + ", " + pt(cx + r, cy) + ", " +
               pt(cx, cy + r) + ", " + pt(cx - r, cy) + "))";
    }

    std::string holed()
    {
        const int x0 = even(0, 10), y0 = even(0, 10), w = even(6, 10), h = even(6, 10);
        const int hx = x0 + even(2, w - 4), hy = y0 + even(2, h - 4);
        const int hw = even(2, x0 + w - hx - 2), hh = even(2, y0 + h - hy - 2);
        return "POLYGON ((" + ring(x0, y0, x0 + w, y0 + h) + "), (" + ring(hx, hy, hx + hw, hy + hh) + "))";
    }

    /* x-monotone: steps to the right, flat or at 45 degrees, sometimes a vertical step. */
    std::string line()
    {
        int x = even(0, 10), y = even(0, 20);
        std::string s = "LINESTRING (" + pt(x, y);
        const int steps = pick(1, 4);
        bool vertical = false;
        for (int k = 0; k < steps && x < 20; ++k) {
            if (!vertical && k > 0 && pick(0, 4) == 0) {
                const int dy = even(2, 6) * (pick(0, 1) ? 1 : -1);
                if (y + dy < 0 || y + dy > 20) continue;
                y += dy;
                vertical = true;
            } else {
                const int dx = even(2, std::min(8, 20 - x));
                const int dir = pick(-1, 1);
                if (y + dir * dx < 0 || y + dir * dx > 20) continue;
                x += dx;
                y += dir * dx;
                vertical = false;
            }
            s += ", " + pt(x, y);
        }
        if (s.find(',') == std::string::npos) s += ", " + pt(x + 2, y);
        return s + ")";
    }

    std::string multipoint()
    {
        std::vector<std::pair<int, int>> pts;
        const int n = pick(2, 4);
        while (static_cast<int>(pts.size()) < n) {
            const std::pair<int, int> p = {even(0, 20), even(0, 20)};
            if (std::find(pts.begin(), pts.end(), p) == pts.end()) pts.push_back(p);
        }
        std::string s = "MULTIPOINT (";
        for (size_t i = 0; i < pts.size(); ++i) s += (i ? ", " : "") + pt(pts[i].first, pts[i].second);
        return s + ")";
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    int even(int lo, int hi) { return 2 * pick((lo + 1) / 2, std::max((lo + 1) / 2, hi / 2)); }
    static std::string pt(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    static std::string ring(int x0, int y0, int x1, int y1)
    {
        return pt(x0, y0) + ", " + pt(x1, y0) + ", " + pt(x1, y1) + ", " + pt(x0, y1) + ", " + pt(x0, y0);
    }

    std::mt19937 rng_;
};

} // namespace reltest
