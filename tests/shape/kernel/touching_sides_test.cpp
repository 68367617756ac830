/* Holes and parts touching the square (1 1)-(11 11) on each of its four sides and at each of
 * its four corners, compared with GEOS at run time. A contact at a vertex of both rings is
 * verified and rebuilt; a vertex inside the other ring's segment is refused as a crossing by
 * verification and the generator, on every side alike, and repaired by cleaning to GEOS's
 * area. Every ring is also tried from each of its starts and both ways round, so an answer
 * that hangs on which way the sweep meets the contact shows. Built into the morvane program
 * too (QUILLET_MORVANE_REVISION), where the context's verification must answer alike. */
#include <geos_c.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shape/kernel/geos_polygons.h"
#include "shape/kernel/measure_fixtures.h"
#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_shape.h"

#ifdef QUILLET_MORVANE_REVISION
#include "oracle/oci/oci_harness.h"
#include "oracle/shape_routines.h"
#endif

namespace {

using k1test::make_shape;
using k1test::P;
using k1test::Ring;
using k1test::reversed;

/* The ring r (closed) started at its k-th point. */
Ring rotated(const Ring& r, size_t k)
{
    Ring out(r.begin() + static_cast<std::ptrdiff_t>(k), r.end() - 1);
    out.insert(out.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(k));
    out.push_back(out.front());
    return out;
}

/* The square with, when given, one more vertex inside a side. */
Ring square_with(const P* extra)
{
    const Ring corners = {{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}};
    Ring r = {corners[0]};
    for (size_t i = 1; i < corners.size(); ++i) {
        const P a = corners[i - 1], b = corners[i];
        if (extra && (a.x == b.x ? extra->x == a.x : extra->y == a.y)) r.push_back(*extra);
        r.push_back(b);
    }
    return r;
}

std::string wkt_of(const std::vector<Ring>& polygon_rings, const Ring* part)
{
    const std::string a = k1test::polygon_wkt(polygon_rings);
    if (!part) return a;
    return "MULTIPOLYGON ((" + a.substr(a.find('(') + 1) + ", " +
           k1test::polygon_wkt({*part}).substr(std::string("POLYGON ").size()) + ")";
}

struct Contact {
    const char* name;
    P at;              // the contact point
    P in1, in2;        // the other two corners of a triangle inside the square
    P out1, out2;      // and of one outside it
    bool inside_side;  // the contact lies inside a side, not at a corner
};

const Contact kContacts[] = {
    {"top", {6, 11}, {9, 10}, {3, 10}, {3, 13}, {9, 13}, true},
    {"bottom", {6, 1}, {3, 2}, {9, 2}, {9, 0}, {3, 0}, true},
    {"left", {1, 6}, {2, 9}, {2, 3}, {0, 3}, {0, 9}, true},
    {"right", {11, 6}, {10, 3}, {10, 9}, {13, 9}, {13, 3}, true},
    {"top right", {11, 11}, {9, 10}, {10, 9}, {13, 12}, {12, 13}, false},
    {"top left", {1, 11}, {2, 9}, {3, 10}, {0, 12}, {0, 13}, false},
    {"bottom left", {1, 1}, {3, 2}, {2, 3}, {0, 0}, {1, 0}, false},
    {"bottom right", {11, 1}, {10, 3}, {9, 2}, {12, 0}, {13, 1}, false},
};

struct Answers {
    SgStatus verify = SG_SUCCESS;
    double area = 0;
};

Answers verify_run(const std::vector<Ring>& parts)
{
    Answers a;
    auto s = make_shape(SG_ENTITY_AREA, parts);
    a.verify = SgsShapeVerify(s.get());
    a.area = s->area;
    return a;
}

/* Every start and direction of the shell and of the other ring: rings of one part are one
 * run (shell first), a touching part is a part of its own. */
template <typename Check>
void each_arrangement(const Ring& shell, const Ring& other, bool as_part, Check&& check)
{
    for (size_t ks = 0; ks + 1 < shell.size(); ++ks)
        for (size_t ko = 0; ko + 1 < other.size(); ++ko)
            for (int dir = 0; dir < 4; ++dir) {
                Ring sh = rotated(shell, ks), o = rotated(other, ko);
                if (dir & 1) sh = reversed(sh);
                if (dir & 2) o = reversed(o);
                if (as_part) {
                    check(std::vector<Ring>{sh, o});
                } else {
                    sh.insert(sh.end(), o.begin(), o.end());
                    check(std::vector<Ring>{sh});
                }
            }
}

TEST(TouchingSides, HolesAndPartsOnEverySideAndCornerAgreeWithGeos)
{
    k1test::Geos geos;
#ifdef QUILLET_MORVANE_REVISION
    ExtProcInfo* ctx = JXS_init_ctx(ocih_call_begin());
    ASSERT_NE(ctx, nullptr);
#endif
    int compared = 0;
    for (const Contact& c : kContacts) {
        for (int as_part = 0; as_part < 2; ++as_part) {
            // The contact as a vertex of the shell too, and (inside a side) as given.
            for (int shell_vertex = 0; shell_vertex < (c.inside_side ? 2 : 1); ++shell_vertex) {
                const bool at_vertex = !c.inside_side || shell_vertex;
                const Ring shell = square_with(c.inside_side && shell_vertex ? &c.at : nullptr);
                const Ring other = as_part ? Ring{c.at, c.out1, c.out2, c.at} : Ring{c.at, c.in1, c.in2, c.at};
                const std::string wkt = as_part ? wkt_of({shell}, &other) : wkt_of({shell, other}, nullptr);
                const std::string what = std::string(c.name) + (as_part ? " part" : " hole") +
                                         (at_vertex ? " at a vertex: " : " inside a side: ") + wkt;
                auto g = geos.read(wkt);
                ASSERT_NE(g.g, nullptr) << what;
                ASSERT_EQ(GEOSisValid_r(geos.h(), g.g), 1) << what;
                double geos_area = 0;
                GEOSArea_r(geos.h(), g.g, &geos_area);
                ++compared;
                each_arrangement(shell, other, as_part, [&](const std::vector<Ring>& parts) {
                    const Answers a = verify_run(parts);
                    // Verification needs the contact as a vertex of both rings.
                    ASSERT_EQ(a.verify, at_vertex ? SG_SUCCESS : SG_SELF_INTERSECTING) << what;
                    if (at_vertex) {
                        EXPECT_DOUBLE_EQ(a.area, geos_area) << what;
                    }
#ifdef QUILLET_MORVANE_REVISION
                    auto m = make_shape(SG_ENTITY_AREA, parts);
                    EXPECT_EQ(Sg_ShapeVerify(ctx, m.get()), a.verify) << what;
                    if (at_vertex) {
                        EXPECT_DOUBLE_EQ(m->area, geos_area) << what;
                    }
#endif
                    auto cleaned = make_shape(SG_ENTITY_AREA, parts);
                    ASSERT_EQ(SgsShapeVerifyOrClean(cleaned.get()), SG_SUCCESS) << what;
                    EXPECT_DOUBLE_EQ(cleaned->area, geos_area) << what;
                });
                // The generators from plane coordinates: a hole in the shell's part, a part of its own.
                std::vector<SgSimplePoint> pts;
                for (const Ring* r : {&shell, &other})
                    for (const P& p : *r) pts.push_back({double(p.x), double(p.y)});
                const int32_t offsets[2] = {0, static_cast<int32_t>(shell.size())};
                SgShape* raw = nullptr;
                ASSERT_EQ(SgShapeCreate(nullptr, &raw), SG_SUCCESS);
                k1test::ShapePtr s(raw);
                const int32_t part_count = as_part ? 2 : 1;
                const SgStatus st = SgShapeGeneratePolygon(static_cast<int32_t>(pts.size()), part_count, offsets, pts.data(),
                                                           nullptr, nullptr, raw);
                EXPECT_EQ(st, at_vertex ? SG_SUCCESS : SG_SELF_INTERSECTING) << what;
                if (st == SG_SUCCESS) {
                    EXPECT_DOUBLE_EQ(raw->area, geos_area) << what;
                }
                ASSERT_EQ(SgShapeGenerateCleanPolygon(static_cast<int32_t>(pts.size()), part_count, offsets, pts.data(),
                                                      nullptr, nullptr, raw),
                          SG_SUCCESS)
                    << what;
                EXPECT_DOUBLE_EQ(raw->area, geos_area) << what;
            }
        }
    }
#ifdef QUILLET_MORVANE_REVISION
    JXS_OciTerminate(ctx);
    ocih_call_end();
#endif
    EXPECT_EQ(compared, 24);
}

}  // namespace
