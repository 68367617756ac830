// WKB: nil and dimension codes, both byte orders, one-element multis, counts that lie about
// the bytes, and the ISO form of point through multipolygon with z and m compared byte for
// byte with the GEOS writer.
#include <gtest/gtest.h>

#include <geos_c.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <tuple>
#include <string>
#include <vector>

#include "model_fixtures.h"
#include "shape/kernel/sg_joined_rings.h"
#include "shape/kernel/sg_verify.h"
#include "shape/kernel/sg_verify_variant.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_byteorder.h"
#include "shape/model/sg_nvelop.h"
#include "shape/model/sg_units.h"
#include "shape/kernel/sg_ring_parse.h"
#include "shape/kernel/sg_staged.h"
#include "shape/model/wkb.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A shape whose coordinate reference keeps whole plane values exactly (origin 0, units 1).
sgtest::ShapePtr unit_shape()
{
    auto cr = sgtest::make_coordref();
    cr->falsex = cr->falsey = cr->falsez = cr->falsem = 0;
    cr->xyunits = cr->zunits = cr->munits = 1;
    return sgtest::make_shape(cr.get());
}

Bytes write(SgShape* s, int32_t type, int ring_option)
{
    int32_t size = 0;
    EXPECT_EQ(0, SgShapeGetWkbSize(s, &size));
    Bytes out(size);
    int32_t written = 0;
    EXPECT_EQ(0, SgShapeToWkbEx(s, size, type, ring_option, 0, &written, out.data()));
    EXPECT_EQ(size, written);
    return out;
}

Bytes le32(uint32_t v) { return {Bytes::value_type(v), Bytes::value_type(v >> 8),
                                 Bytes::value_type(v >> 16), Bytes::value_type(v >> 24)}; }

TEST(Wkb, NilShapeNeedsATypeCode)
{
    auto s = unit_shape();
    Bytes out(9);
    int32_t written = 0;
    EXPECT_EQ(SG_WKB_NIL_SHAPE, SgShapeToWkbEx(s.get(), 9, -1, 2, 0, &written, out.data()));
    EXPECT_EQ(SG_BUFFER_TOO_SMALL, SgShapeToWkbEx(s.get(), 8, 3, 2, 0, &written, out.data()));
    ASSERT_EQ(0, SgShapeToWkbEx(s.get(), 9, 3, 2, 0, &written, out.data()));
    EXPECT_EQ((Bytes{1, 3, 0, 0, 0, 0, 0, 0, 0}), out);
}

TEST(Wkb, PointZmCodes)
{
    const unsigned char be_point_zm[] = {0, 0, 0, 0x0B, 0xB9, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0,
                                         0x40, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x08, 0, 0, 0, 0, 0, 0,
                                         0x40, 0x10, 0, 0, 0, 0, 0, 0};  // 3001 (1 2 3 4)
    auto s = unit_shape();
    int32_t type = 0;
    ASSERT_EQ(0, SgShapeFromWkb(be_point_zm, sizeof be_point_zm, &type, s.get()));
    EXPECT_EQ(3001, type);
    const Bytes iso = write(s.get(), -1, 2);
    ASSERT_EQ(37u, iso.size());
    EXPECT_EQ(le32(3001), Bytes(iso.begin() + 1, iso.begin() + 5));
    const Bytes given = write(s.get(), 1, 2);
    EXPECT_EQ(le32(1), Bytes(given.begin() + 1, given.begin() + 5));
    EXPECT_EQ(37u, given.size());

    // The same point little-endian in flag form, with byte order '1'.
    Bytes le = {'1'};
    const Bytes code = le32(0xC0000001u);
    le.insert(le.end(), code.begin(), code.end());
    le.insert(le.end(), iso.begin() + 5, iso.end());
    auto t = unit_shape();
    ASSERT_EQ(0, SgShapeFromWkb(le.data(), static_cast<int32_t>(le.size()), &type, t.get()));
    EXPECT_EQ(iso, write(t.get(), -1, 2));
    le[0] = 2;
    EXPECT_EQ(SG_WKB_INVALID_BYTE_ORDER,
              SgShapeFromWkb(le.data(), static_cast<int32_t>(le.size()), &type, t.get()));
}

TEST(Wkb, OneElementMultipointIsAPoint)
{
    Bytes b = {1};
    for (const Bytes& part : {le32(4), le32(1), Bytes{1}, le32(1)}) b.insert(b.end(), part.begin(), part.end());
    const double xy[2] = {5, 6};
    b.resize(b.size() + 16);
    unsigned char* p = b.data() + b.size() - 16;
    SgPutDouble(&p, 1, 2, xy);
    auto s = unit_shape();
    int32_t type = 0;
    ASSERT_EQ(0, SgShapeFromWkb(b.data(), static_cast<int32_t>(b.size()), &type, s.get()));
    EXPECT_EQ(SG_ENTITY_POINT, s->entity);
    EXPECT_EQ(5, s->points[0].x);
}

TEST(Wkb, CountsBeyondTheBytesAreRefused)
{
    const std::vector<Bytes> cases = {
        {1, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},              // line of 2^31-1 points
        {1, 4, 0, 0, 0, 0x00, 0x00, 0x00, 0x40},              // multipoint of 2^30
        {1, 3, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F},  // ring of 2^28
        {1, 1, 0, 0, 0, 0, 0, 0, 0},                          // point cut short
        {1, 2, 0},                                            // header cut short
    };
    for (const Bytes& b : cases) {
        auto s = unit_shape();
        int32_t type = 0;
        EXPECT_EQ(SG_BUFFER_TOO_SMALL,
                  SgShapeFromWkb(b.data(), static_cast<int32_t>(b.size()), &type, s.get()));
    }
}

// Little-endian 2-D WKB of polygons given as rings; a multipolygon when several are given.
Bytes polygons_wkb(const std::vector<std::vector<std::vector<SgSimplePoint>>>& polygons)
{
    Bytes b;
    const auto put = [&b](const Bytes& part) { b.insert(b.end(), part.begin(), part.end()); };
    const bool multi = polygons.size() > 1;
    if (multi) {
        put({1});
        put(le32(6));
        put(le32(static_cast<uint32_t>(polygons.size())));
    }
    for (const auto& rings : polygons) {
        put({1});
        put(le32(3));
        put(le32(static_cast<uint32_t>(rings.size())));
        for (const auto& ring : rings) {
            put(le32(static_cast<uint32_t>(ring.size())));
            Bytes xy(16 * ring.size());
            unsigned char* p = xy.data();
            for (const SgSimplePoint& q : ring) {
                const double v[2] = {q.x, q.y};
                SgPutDouble(&p, 1, 2, v);
            }
            put(xy);
        }
    }
    return b;
}

// The checked reader cleans what verification refuses: overlapping polygons unite and a ring
// touching itself splits; the trusted reader takes the same bytes as they come.
TEST(Wkb, RefusedAreasAreCleaned)
{
    const std::vector<SgSimplePoint> a = {{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}};
    const std::vector<SgSimplePoint> b = {{6, 6}, {16, 6}, {16, 16}, {6, 16}, {6, 6}};
    const std::vector<SgSimplePoint> touching = {{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}, {0, 0}};
    const std::vector<SgSimplePoint> pentagram = {{150, 100}, {60, 129}, {115, 52}, {115, 148}, {60, 71}, {150, 100}};
    const struct {
        const char* name;
        Bytes wkb;
        int entity;
        double area;
        double tolerance;  // 0: to the last bits
    } cases[] = {
        {"overlapping polygons", polygons_wkb({{a}, {b}}), SG_ENTITY_AREA, 175, 0},
        {"ring touching itself", polygons_wkb({{touching}}), SG_ENTITY_AREA | SG_ENTITY_MULTIPART, 50, 0},
        // GEOS's buffer(0) of the star, its ten crossing points taken to the unit grid here.
        {"ring turning one way round twice", polygons_wkb({{pentagram}}), SG_ENTITY_AREA, 2792.298, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = unit_shape();
        int32_t type = 0;
        ASSERT_EQ(0, SgShapeFromWkb(c.wkb.data(), static_cast<int32_t>(c.wkb.size()), &type, s.get()));
        EXPECT_EQ(c.entity, s->entity);
        double area = 0;
        ASSERT_EQ(0, SgShapeGetArea(s.get(), 0, &area));
        if (c.tolerance == 0) EXPECT_DOUBLE_EQ(c.area, area);
        else EXPECT_NEAR(c.area, area, c.tolerance);
        EXPECT_EQ(0, SgsShapeVerify(s.get()));
    }
    auto t = unit_shape();
    int32_t type = 0;
    const Bytes overlap = polygons_wkb({{a}, {b}});
    ASSERT_EQ(0, SgShapeFromWkbEx(overlap.data(), static_cast<int32_t>(overlap.size()), &type, SG_WKB_TRUSTED,
                                  t.get()));
    EXPECT_EQ(11, t->numpts);
}

// Index of the part holding each given x, in stored order (parts are split at separators).
std::vector<int> part_order(const SgShape* s, const std::vector<int64_t>& xs)
{
    std::vector<int> order;
    int part = 0;
    std::vector<int> seen(xs.size(), -1);
    for (int32_t i = 0; i < s->numpts; ++i) {
        const SgSimpleIntPoint p = s->points[i];
        if (p.x == -1 && p.y == 0) {
            ++part;
            continue;
        }
        for (size_t k = 0; k < xs.size(); ++k) {
            if (p.x == xs[k] && seen[k] < 0) seen[k] = part;
        }
    }
    for (int v : seen) order.push_back(v);
    return order;
}

// The checked reader keeps the parts of a valid multipolygon in the order given, whatever
// their sizes, as the text reader and other readers of WKB do.
TEST(Wkb, MultipolygonPartsKeepTheirOrder)
{
    const auto square = [](double x, double side) {
        return std::vector<SgSimplePoint>{{x, 1}, {x + side, 1}, {x + side, 1 + side}, {x, 1 + side}, {x, 1}};
    };
    const struct {
        const char* name;
        std::vector<std::vector<std::vector<SgSimplePoint>>> polygons;
        std::vector<int> parts;  // part of the polygon at x = 10, 30, 50 (in that order)
    } cases[] = {
        {"two equal", {{square(10, 10)}, {square(30, 10)}}, {0, 1, -1}},
        {"two equal, reversed", {{square(30, 10)}, {square(10, 10)}}, {1, 0, -1}},
        {"three equal", {{square(50, 10)}, {square(10, 10)}, {square(30, 10)}}, {1, 2, 0}},
        {"equal shells, one with a hole",
         {{square(10, 10), {{12, 3}, {12, 5}, {14, 5}, {14, 3}, {12, 3}}}, {square(30, 10)}}, {0, 1, -1}},
        {"smaller first", {{square(10, 5)}, {square(30, 10)}}, {0, 1, -1}},
        {"larger last of three", {{square(30, 5)}, {square(50, 5)}, {square(10, 10)}}, {2, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes in = polygons_wkb(c.polygons);
        auto s = unit_shape();
        int32_t type = 0;
        ASSERT_EQ(0, SgShapeFromWkb(in.data(), static_cast<int32_t>(in.size()), &type, s.get()));
        EXPECT_EQ(c.parts, part_order(s.get(), {10, 30, 50}));
    }
}

// A hole touching its shell is stored joined to the shell's run; the WKB has it as a ring of its
// own (size and bytes alike), and reading the bytes back gives the same area.
TEST(Wkb, HoleTouchingItsShellIsItsOwnRing)
{
    const std::vector<SgSimplePoint> shell = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}};
    const std::vector<SgSimplePoint> hole = {{10, 20}, {15, 15}, {5, 15}, {10, 20}};
    const Bytes in = polygons_wkb({{shell, hole}});
    auto s = unit_shape();
    int32_t type = 0;
    ASSERT_EQ(0, SgShapeFromWkb(in.data(), static_cast<int32_t>(in.size()), &type, s.get()));
    ASSERT_EQ(1, SgShapeHasJoinedRings(s.get()));
    ASSERT_EQ(9, s->numpts);  // one run through the shared vertex
    const Bytes out = write(s.get(), -1, 2);
    ASSERT_EQ(9u + 4 + 6 * 16 + 4 + 4 * 16, out.size());
    EXPECT_EQ(le32(2), Bytes(out.begin() + 5, out.begin() + 9));    // rings
    EXPECT_EQ(le32(6), Bytes(out.begin() + 9, out.begin() + 13));   // shell with the touch point
    EXPECT_EQ(le32(4), Bytes(out.begin() + 109, out.begin() + 113));  // the hole
    EXPECT_EQ(9, s->numpts);
    auto back = unit_shape();
    ASSERT_EQ(0, SgShapeFromWkb(out.data(), static_cast<int32_t>(out.size()), &type, back.get()));
    double a1 = 0, a2 = 0;
    ASSERT_EQ(0, SgShapeGetArea(s.get(), 0, &a1));
    ASSERT_EQ(0, SgShapeGetArea(back.get(), 0, &a2));
    EXPECT_DOUBLE_EQ(375, a1);
    EXPECT_DOUBLE_EQ(a1, a2);
}

// GEOS as the oracle of the ISO form: read its WKB, write ours, compare bytes.
class GeosWkb : public ::testing::Test {
protected:
    void SetUp() override { ctx_ = GEOS_init_r(); }
    void TearDown() override { GEOS_finish_r(ctx_); }

    Bytes geos_wkb(const std::string& wkt, int dims, int order = GEOS_WKB_NDR)
    {
        GEOSWKTReader* r = GEOSWKTReader_create_r(ctx_);
        GEOSGeometry* g = GEOSWKTReader_read_r(ctx_, r, wkt.c_str());
        EXPECT_NE(nullptr, g) << wkt;
        GEOSWKBWriter* w = GEOSWKBWriter_create_r(ctx_);
        GEOSWKBWriter_setOutputDimension_r(ctx_, w, dims);
        GEOSWKBWriter_setFlavor_r(ctx_, w, GEOS_WKB_ISO);
        GEOSWKBWriter_setByteOrder_r(ctx_, w, order);
        size_t n = 0;
        unsigned char* bytes = GEOSWKBWriter_write_r(ctx_, w, g, &n);
        Bytes out(bytes, bytes + n);
        GEOSFree_r(ctx_, bytes);
        GEOSWKBWriter_destroy_r(ctx_, w);
        GEOSGeom_destroy_r(ctx_, g);
        GEOSWKTReader_destroy_r(ctx_, r);
        return out;
    }

    GEOSContextHandle_t ctx_ = nullptr;
};

TEST_F(GeosWkb, IsoFormAgreesByteForByte)
{
    // Outer rings counter-clockwise and holes clockwise: the order the trusted reader keeps.
    const struct {
        const char* wkt;
        int dims;
    } cases[] = {
        {"POINT (1 2)", 2},
        {"POINT Z (1 2 3)", 3},
        {"POINT M (1 2 4)", 3},
        {"POINT ZM (1 2 3 4)", 4},
        {"LINESTRING ZM (1 1 1 1, 5 7 2 3, 9 2 3 5)", 4},
        {"LINESTRING Z (1 1 1, 5 7 2)", 3},
        {"POLYGON Z ((10 10 1, 40 10 2, 40 40 3, 10 40 4, 10 10 1), "
         "(20 20 5, 20 30 6, 30 30 7, 30 20 8, 20 20 5))", 3},
        {"MULTIPOINT ZM ((1 2 3 4), (5 6 7 8))", 4},
        {"MULTILINESTRING M ((1 1 1, 2 2 2), (5 5 3, 6 7 4, 8 9 5))", 3},
        {"MULTIPOLYGON ZM (((10 10 1 1, 20 10 1 2, 20 20 1 3, 10 10 1 1)), "
         "((30 30 2 1, 40 30 2 2, 40 40 2 3, 30 30 2 1)))", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wkt);
        const Bytes want = geos_wkb(c.wkt, c.dims);
        auto s = unit_shape();
        int32_t type = 0;
        ASSERT_EQ(0, SgShapeFromWkbEx(want.data(), static_cast<int32_t>(want.size()), &type,
                                      SG_WKB_TRUSTED, s.get()));
        EXPECT_EQ(want, write(s.get(), -1, 1));
    }
}

// A closed ring of n vertices on a circle, counter-clockwise (or clockwise), with z and m
// counting up so that a point read into the wrong slot shows.
std::string circle(int n, double cx, double r, bool ccw, bool zm)
{
    std::string out = "(";
    for (int i = 0; i <= n; ++i) {
        const int k = i % n;
        const double a = (ccw ? 1 : -1) * 2 * 3.14159265358979 * k / n;
        out += std::to_string(static_cast<long>(cx + r * std::cos(a))) + " " +
               std::to_string(static_cast<long>(cx + r * std::sin(a)));
        if (zm) out += " " + std::to_string(k) + " " + std::to_string(1000 + k);
        out += i < n ? ", " : ")";
    }
    return out;
}

TEST_F(GeosWkb, LongRingsReadAlikeInBothByteOrders)
{
    // Rings and lines longer than the reader's block of points, so that points are read across
    // block boundaries; each case read checked and trusted from both byte orders. The larger
    // polygon comes first, as the checked reader orders them.
    std::string line = "LINESTRING ZM (";
    for (int i = 0; i < 130; ++i) line += (i ? ", " : "") + std::to_string(i) + " " + std::to_string(i * i % 97) + " " +
                                           std::to_string(i) + " " + std::to_string(2 * i);
    line += ")";
    const struct {
        std::string wkt;
        int dims;
    } cases[] = {
        {"POLYGON ZM (" + circle(200, 5000, 4000, true, true) + ", " + circle(70, 5000, 1000, false, true) + ")", 4},
        {"POLYGON (" + circle(64, 500, 400, true, false) + ")", 2},
        {"MULTIPOLYGON ZM ((" + circle(129, 5000, 3000, true, true) + "), (" + circle(65, 12000, 1000, true, true) +
             "))", 4},
        {line, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wkt.substr(0, 40));
        const Bytes want = geos_wkb(c.wkt, c.dims);
        for (int order : {GEOS_WKB_NDR, GEOS_WKB_XDR}) {
            const Bytes in = geos_wkb(c.wkt, c.dims, order);
            for (int options : {0, SG_WKB_TRUSTED}) {
                SCOPED_TRACE(order * 10 + options);
                auto s = unit_shape();
                int32_t type = 0;
                ASSERT_EQ(0, SgShapeFromWkbEx(in.data(), static_cast<int32_t>(in.size()), &type, options, s.get()));
                EXPECT_EQ(want, write(s.get(), -1, 1));
            }
        }
    }
}

// Polygons given as rings of x y z m, written as WKB (little-endian, ISO codes) and built as
// the checked reader's first attempt builds them: every ring of every polygon in one part,
// normalised, separated into rings, ordered into shells and verified, step by step through the
// kernel's own entries.
using Ring4 = std::vector<std::array<double, 4>>;
using Polygon4 = std::vector<Ring4>;

Bytes le64(double v)
{
    uint64_t u = 0;
    std::memcpy(&u, &v, 8);
    Bytes b(8);
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
    return b;
}

Bytes polygons_wkb(const std::vector<Polygon4>& polys, bool z, bool m)
{
    const uint32_t dim = (z ? 1000 : 0) + (m ? 2000 : 0);
    Bytes out;
    auto add = [&out](const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); };
    auto polygon = [&](const Polygon4& poly) {
        out.push_back(1);
        add(le32(dim + 3));
        add(le32(static_cast<uint32_t>(poly.size())));
        for (const Ring4& ring : poly) {
            add(le32(static_cast<uint32_t>(ring.size())));
            for (const auto& p : ring) {
                add(le64(p[0]));
                add(le64(p[1]));
                if (z) add(le64(p[2]));
                if (m) add(le64(p[3]));
            }
        }
    };
    if (polys.size() == 1) {
        polygon(polys[0]);
        return out;
    }
    out.push_back(1);
    add(le32(dim + 6));
    add(le32(static_cast<uint32_t>(polys.size())));
    for (const Polygon4& poly : polys) polygon(poly);
    return out;
}

// The rings read by the steps: as one part, or with a separator between polygons (grouped).
SgStatus first_attempt_by_steps(const std::vector<Polygon4>& polys, bool z, bool m, SgShape* s, bool grouped = false)
{
    int32_t total = static_cast<int32_t>(polys.size());
    for (const Polygon4& poly : polys)
        for (const Ring4& ring : poly) total += static_cast<int32_t>(ring.size());
    EXPECT_EQ(0, SgsShapeAllocate(s, 2 * total, z, m));
    const SgCoordRef* cr = s->coordref;
    int32_t i = 0;
    for (const Polygon4& poly : polys) {
        if (grouped && i > 0) {
            s->points[i] = SgSimpleIntPoint{-1, 0};
            if (z) s->zvalues[i] = 0;
            if (m) s->mvalues[i] = -1;
            ++i;
        }
        for (const Ring4& ring : poly) {
            for (const auto& p : ring) {
                const SgSimplePoint xy{p[0], p[1]};
                EXPECT_EQ(0, SgsSimplePointsToSystem(cr, 1, &xy, nullptr, nullptr, &s->points[i], nullptr, nullptr));
                if (z) {
                    EXPECT_EQ(0, SgsValueToSystem(&s->zvalues[i], cr->falsez, cr->zunits, p[2]));
                }
                if (m) {
                    EXPECT_EQ(0, SgsValueToSystem(&s->mvalues[i], cr->falsem, cr->munits, p[3]));
                }
                ++i;
            }
        }
    }
    s->numpts = i;
    s->entity = polys.size() >= 2 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA;
    if (SgStatus st = SgsNvelop(s)) return st;
    // Several polygons are taken as grouped when that verifies.
    if (grouped) return SgsShapeVerify(s);
    if (SgStatus st = SgsParsePolys(s)) return st;
    if (SgStatus st = SgsOrderShells(s)) return st;
    // The verification's long path, without the shortcuts the reader's own route may take.
    sgv::Variant long_path;
    long_path.long_path = true;
    return sgv::verify_with(s, long_path);
}

// Reads the polygons' WKB with the checked reader and builds them by the steps (several
// polygons grouped as given when that verifies, else all rings as one part): when the steps
// succeed, the reader succeeds with the same shape. Answers whether the steps succeed.
bool expect_reader_equals_steps(const std::vector<Polygon4>& polys, bool z, bool m)
{
    const Bytes wkb = polygons_wkb(polys, z, m);
    auto want = unit_shape();
    SgStatus route = polys.size() >= 2 ? first_attempt_by_steps(polys, z, m, want.get(), true) : SG_INVALID_SHAPE;
    if (route != SG_SUCCESS) {
        want = unit_shape();
        route = first_attempt_by_steps(polys, z, m, want.get());
    }
    auto got = unit_shape();
    int32_t type = 0;
    const SgStatus st = SgShapeFromWkbEx(wkb.data(), static_cast<int32_t>(wkb.size()), &type, 0, got.get());
    if (route != SG_SUCCESS) return false;
    EXPECT_EQ(0, st);
    const SgShape& a = *want;
    const SgShape& b = *got;
    EXPECT_EQ(a.numpts, b.numpts);
    if (st != SG_SUCCESS || a.numpts != b.numpts) return true;
    EXPECT_EQ(a.entity, b.entity);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.area, b.area);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(0, std::memcmp(&a.envelope, &b.envelope, sizeof a.envelope));
    EXPECT_EQ(std::make_tuple(a.zmin, a.zmax, a.mmin, a.mmax), std::make_tuple(b.zmin, b.zmax, b.mmin, b.mmax));
    for (int32_t i = 0; i < a.numpts; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.points[i].x, b.points[i].x);
        EXPECT_EQ(a.points[i].y, b.points[i].y);
        if (z) {
            EXPECT_EQ(a.zvalues[i], b.zvalues[i]);
        }
        if (m) {
            EXPECT_EQ(a.mvalues[i], b.mvalues[i]);
        }
    }
    return true;
}

Ring4 square(double x0, double y0, double size, bool ccw, double z = 0, double m = 0)
{
    Ring4 r = {{x0, y0, z, m}, {x0 + size, y0, z + 1, m + 1}, {x0 + size, y0 + size, z + 2, m + 2},
               {x0, y0 + size, z + 3, m + 3}, {x0, y0, z, m}};
    if (!ccw) std::reverse(r.begin(), r.end());
    return r;
}

TEST(Wkb, CheckedAreasEqualTheStepByStepRoute)
{
    const Ring4 pinched = {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {5, 5, 0, 0}, {0, 10, 0, 0},
                           {5, 5, 0, 0}, {0, 0, 0, 0}};
    const Ring4 bow_tie = {{0, 0, 0, 0}, {10, 10, 0, 0}, {10, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 0, 0}};
    const Ring4 flat = {{0, 0, 0, 0}, {5, 0, 0, 0}, {10, 0, 0, 0}, {0, 0, 0, 0}};
    const Ring4 corner_hole = {{0, 0, 0, 0}, {4, 6, 0, 0}, {6, 4, 0, 0}, {0, 0, 0, 0}};
    const struct {
        const char* name;
        std::vector<Polygon4> polys;
        bool z, m;
        bool verifies;  // whether the step-by-step route succeeds
    } cases[] = {
        {"counter-clockwise square", {{square(10, 10, 20, true)}}, false, false, true},
        {"clockwise square", {{square(10, 10, 20, false)}}, false, false, true},
        {"clockwise square, z and m", {{square(10, 10, 20, false, 7, 100)}}, true, true, true},
        {"hole clockwise", {{square(0, 0, 100, true), square(10, 10, 20, false)}}, false, false, true},
        {"hole counter-clockwise, z", {{square(0, 0, 100, true, 1), square(10, 10, 20, true, 5)}}, true, false,
         true},
        {"two polygons, one clockwise, m",
         {{square(0, 0, 10, true, 0, 1)}, {square(50, 50, 30, false, 0, 9)}}, false, true, true},
        {"three polygons, one with a hole, z and m",
         {{square(0, 0, 10, false, 1, 2)}, {square(100, 0, 50, true, 3, 4), square(110, 10, 10, true, 5, 6)},
          {square(0, 100, 20, true, 7, 8)}},
         true, true, true},
        {"polygons touching at a corner", {{square(0, 0, 10, true)}, {square(10, 10, 10, false)}}, false, false,
         true},
        {"hole touching its shell", {{square(0, 0, 10, true), corner_hole}}, false, false, true},
        {"ring pinched at a vertex", {{pinched}}, false, false, true},
        {"self-crossing ring", {{bow_tie}}, false, false, false},
        {"ring of no area", {{flat}}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.verifies, expect_reader_equals_steps(c.polys, c.z, c.m));
    }
}

// Single rings, with and without z and m, around the length up to which the reader tells a
// simple ring by a table of its points, and rings whose points repeat (in a row, with or
// without another z, or apart), cross, do not close, touch an edge or fold back: the reader's
// shape equals the step-by-step route's.
TEST(Wkb, CheckedSingleRingsEqualTheStepByStepRoute)
{
    // A star of n points (closing point included) about (100, 100), clockwise or not.
    auto star = [](int n, bool ccw) {
        Ring4 r;
        for (int k = 0; k + 1 < n; ++k) {
            const double a = 2 * M_PI * k / (n - 1) * (ccw ? 1 : -1);
            const double radius = k % 2 ? 40 : 90;
            r.push_back({100 + radius * std::cos(a), 100 + radius * std::sin(a), 1.0 * k, 10.0 * k});
        }
        r.push_back(r.front());
        return r;
    };
    // A regular polygon of n points (closing point included) about (c, c) of the given radius.
    auto regular = [](int n, bool ccw, double c, double radius) {
        Ring4 r;
        for (int k = 0; k + 1 < n; ++k) {
            const double a = 2 * M_PI * k / (n - 1) * (ccw ? 1 : -1);
            r.push_back({c + radius * std::cos(a), c + radius * std::sin(a), 2.0 * k, 3.0 * k});
        }
        r.push_back(r.front());
        return r;
    };
    // Points 0, 2, 4, 1, 3 of a regular pentagon: every turn goes the same way, and the ring
    // winds twice.
    Ring4 pentagram;
    for (int k = 0; k <= 5; ++k) pentagram.push_back(regular(6, true, 100, 50)[(2 * k) % 5]);
    const Ring4 doubled = {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}, {0, 0, 0, 0}};
    const Ring4 doubled_other_z = {{0, 0, 0, 0}, {10, 0, 1, 0}, {10, 0, 2, 0}, {10, 10, 3, 0}, {0, 10, 4, 0},
                                   {0, 0, 0, 0}};
    const Ring4 doubled_to_a_segment = {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 0, 0, 0}, {0, 0, 0, 0}};
    const Ring4 vertex_on_edge = {{0, 0, 0, 0}, {20, 0, 0, 0}, {20, 10, 0, 0}, {10, 0, 0, 0}, {0, 10, 0, 0},
                                  {0, 0, 0, 0}};
    const Ring4 folded_back = {{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0},
                               {0, 0, 0, 0}};
    const Ring4 start_repeated = {{0, 0, 0, 0}, {10, 0, 0, 0}, {0, 0, 0, 0}, {0, 10, 0, 0}, {5, 5, 0, 0},
                                  {0, 0, 0, 0}};
    // A ring at the length limit whose last vertex before the closing one comes back to its
    // second: a repeat far apart that involves neither the first nor the closing point.
    Ring4 late_repeat = star(24, true);
    late_repeat[22] = late_repeat[1];
    const struct {
        const char* name;
        Ring4 ring;
        bool z, m;
        bool verifies;
    } cases[] = {
        {"star of 5, clockwise", star(5, false), false, false, true},
        {"regular twelve-gon", regular(13, true, 1000, 50), false, false, true},
        {"regular twelve-gon, clockwise", regular(13, false, 1000, 50), false, false, true},
        {"regular twelve-gon, z and m", regular(13, false, 1000, 50), true, true, true},
        {"regular 23-gon", regular(24, true, 1000, 50), false, false, true},
        {"regular twelve-gon wider than the exact span", regular(13, true, 1e9, 9e8), false, false, true},
        {"regular twelve-gon near the top of the range", regular(13, false, 9.0e15, 1e4), false, false, true},
        {"pentagram", pentagram, false, false, false},
        {"triangle, clockwise", {{0, 0, 0, 0}, {0, 10, 0, 0}, {10, 0, 0, 0}, {0, 0, 0, 0}}, false, false, true},
        {"star of 24", star(24, true), false, false, true},
        {"star of 24, clockwise", star(24, false), false, false, true},
        {"star of 25", star(25, true), false, false, true},
        {"star of 24, z", star(24, true), true, false, true},
        {"star of 24, m", star(24, false), false, true, true},
        {"self-crossing ring", {{0, 0, 0, 0}, {10, 10, 0, 0}, {10, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 0, 0}}, false,
         false, false},
        {"ring that does not close", {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}, {1, 0, 0, 0}},
         false, false, false},
        {"star of 23, z and m", star(23, true), true, true, true},
        {"star of 24, clockwise, z and m", star(24, false), true, true, true},
        {"star of 25, clockwise, z and m", star(25, false), true, true, true},
        {"star of 40, m", star(40, true), false, true, true},
        {"point doubled in a row", doubled, false, false, true},
        {"point doubled in a row with another z", doubled_other_z, true, false, true},
        {"ring doubled down to a segment", doubled_to_a_segment, false, false, false},
        {"vertex on another edge", vertex_on_edge, false, false, false},
        {"ring folded back on itself", folded_back, false, false, true},
        {"first point repeated inside", start_repeated, false, false, true},
        {"vertex of a long ring repeated far apart", late_repeat, false, false, true},
        {"collinear vertices, clockwise",
         {{0, 0, 0, 0}, {0, 10, 0, 0}, {5, 10, 0, 0}, {10, 10, 0, 0}, {10, 5, 0, 0}, {10, 0, 0, 0}, {0, 0, 0, 0}},
         false, false, true},
        {"spike out and back",
         {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {15, 15, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}, {0, 0, 0, 0}},
         false, false, true},
        {"spike out and back on another line",
         {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {20, 10, 0, 0}, {5, 10, 0, 0}, {0, 10, 0, 0}, {0, 0, 0, 0}},
         false, false, false},
        {"edge touching a vertex from outside, clockwise",
         {{0, 0, 0, 0}, {0, 10, 0, 0}, {10, 10, 0, 0}, {5, 5, 0, 0}, {10, 0, 0, 0}, {0, 0, 0, 0}}, false, false,
         true},
        {"clockwise near the top of the range",
         {{9.0e15, 8.9e15, 0, 0}, {8.9e15 + 3, 9.0e15 - 7, 0, 0}, {9.0e15 - 1, 9.007e15, 0, 0},
          {9.0071e15, 9.0e15 + 11, 0, 0}, {9.0e15, 8.9e15, 0, 0}},
         false, false, true},
        {"clockwise on the axes", {{0, 0, 0, 0}, {0, 7, 0, 0}, {3, 0, 0, 0}, {0, 0, 0, 0}}, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.verifies, expect_reader_equals_steps({{c.ring}}, c.z, c.m));
    }
}

// Short single rings of random star shapes, either way round, from small coordinates up to
// near the top of the system range, where the terms of a ring's area round: the reader's
// shape (area and length bits included) equals the step-by-step route's. A clockwise ring is
// turned before its area is summed, and for some of these rings the turned ring's sum is not
// the negated sum of the ring as read.
TEST(Wkb, RandomShortRingsEqualTheStepByStepRoute)
{
    std::mt19937_64 rng(20261214);
    const double scales[] = {10, 1e6, 1e12, 1e15};
    int turned_sums_differ = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const double scale = scales[trial % 4];
        const int n = 4 + static_cast<int>(rng() % 21);  // closing point included
        const bool ccw = (trial / 4) % 2 == 0;
        std::uniform_real_distribution<double> unit(0.3, 1.0);
        // Vertices at increasing angles, so the ring is simple; centred so every coordinate stays
        // at or above the scale's tenth and below four times the scale.
        Ring4 ring;
        for (int k = 0; k + 1 < n; ++k) {
            const double a = 2 * M_PI * (k + 0.5 * unit(rng)) / (n - 1) * (ccw ? 1 : -1);
            const double radius = scale * unit(rng);
            ring.push_back({std::floor(2 * scale + radius * std::cos(a)) + 0.25,
                            std::floor(2 * scale + radius * std::sin(a)) + 0.25, 1.0 * k, 2.0 * k});
        }
        ring.push_back(ring.front());
        std::vector<SgSimpleIntPoint> pts, back;
        for (const auto& p : ring) pts.push_back({static_cast<int64_t>(p[0]), static_cast<int64_t>(p[1])});
        back.assign(pts.rbegin(), pts.rend());
        if (SgsShellArea(back.data(), &back.back()) != -SgsShellArea(pts.data(), &pts.back())) ++turned_sums_differ;
        SCOPED_TRACE(trial);
        EXPECT_TRUE(expect_reader_equals_steps({{ring}}, false, false));
        if (trial % 16 == 0) {
            EXPECT_TRUE(expect_reader_equals_steps({{ring}}, true, trial % 32 == 0));
        }
    }
    EXPECT_GT(turned_sums_differ, 0);
}

// A convex ring of 24 points whose vertices all hash to the last slot of the reader's table of
// a short ring's points, so that every probe runs past the end of the table and on from its
// start: read as it is, with z, and with its first vertex repeated halfway round, it equals the
// step-by-step route's shape.
TEST(Wkb, CollidingShortRingsEqualTheStepByStepRoute)
{
    auto slot = [](int64_t x, int64_t y) {
        return (static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15u ^ static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Fu) >> 58;
    };
    Ring4 ring;
    for (int k = 0; k < 23; ++k) {
        const double a = 2 * M_PI * k / 23;
        const auto x0 = static_cast<int64_t>(2e6 + 1e6 * std::cos(a));
        const auto y0 = static_cast<int64_t>(2e6 + 1e6 * std::sin(a));
        int64_t dx = 0;
        while (slot(x0 + dx, y0) != 63) ++dx;
        ring.push_back({static_cast<double>(x0 + dx), static_cast<double>(y0), 1.0 * k, 0});
    }
    ring.push_back(ring.front());
    Ring4 repeated = ring;
    repeated[12] = repeated[0];
    EXPECT_TRUE(expect_reader_equals_steps({{ring}}, false, false));
    EXPECT_TRUE(expect_reader_equals_steps({{ring}}, true, false));
    EXPECT_TRUE(expect_reader_equals_steps({{repeated}}, false, false));
}

}  // namespace
