// Polygons as the readers store them when rounding to the grid changes their rings, beside GEOS
// on the same points (in cells of the grid). Valid polygons whose rounding makes a ring run out
// and straight back, pass its own first point or cross itself are stored cleaned, not refused,
// with the area GEOS's repair of the rounded rings keeps; a ring crossing itself many times on
// the grid of 1 keeps its lobes; and rings meeting at one x, y with other heights touch there,
// each keeping its own height. The cases were found by the random differential run
// (tools/geos_differential) and minimized.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sqlite/geos_differential_peers.h"

namespace {

using gdiff::Geos;
using gdiff::Sql;

const gdiff::System& system_of(int srid)
{
    for (const gdiff::System& s : gdiff::kSystems)
        if (s.srid == srid) return s;
    return gdiff::kSystems[0];
}

// The polygons of a GEOS result, without the points and lines of collapsed rings.
Geos::G polygonal(const Geos& geos, const GEOSGeometry* g)
{
    std::vector<GEOSGeometry*> polygons;
    for (int i = 0; g && i < GEOSGetNumGeometries_r(geos.h(), g); ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(geos.h(), g, i);
        const int type = GEOSGeomTypeId_r(geos.h(), part);
        if (type == GEOS_POLYGON) {
            polygons.push_back(GEOSGeom_clone_r(geos.h(), part));
        } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
            const Geos::G inner = polygonal(geos, part);
            for (int j = 0; j < GEOSGetNumGeometries_r(geos.h(), inner.get()); ++j)
                polygons.push_back(GEOSGeom_clone_r(geos.h(), GEOSGetGeometryN_r(geos.h(), inner.get(), j)));
        }
    }
    return geos.own(GEOSGeom_createCollection_r(geos.h(), GEOS_MULTIPOLYGON, polygons.data(),
                                                static_cast<unsigned>(polygons.size())));
}

class RoundedRings : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sql_.ready()) << sql_.error(); }

    // The stored polygon in cells, or null with the failure in *error.
    Geos::G stored(const gdiff::System& s, const std::string& wkt, std::string* error)
    {
        const gdiff::Answer a = sql_.run("SELECT ST_AsBinary(ST_GeomFromText(?1, ?2))", {Sql::text(wkt), Sql::integer(s.srid)});
        if (a.error || a.null) {
            *error = a.error ? a.bytes : "NULL";
            return geos_.own(nullptr);
        }
        geos_.frame(s);
        return geos_.grid_wkb(a.bytes);
    }
    int64_t is_valid(const gdiff::System& s, const std::string& wkt)
    {
        return sql_.run("SELECT ST_IsValid(ST_GeomFromText(?1, ?2))", {Sql::text(wkt), Sql::integer(s.srid)}).integer;
    }
    std::string text(const std::string& sql) { return sql_.text_of(sql); }

    // The case in cells of the frame's grid, rounded as the system rounds (half a cell up);
    // the cases keep clear of halves, where a coordinate in a double may fall either side.
    Geos::G rounded(const std::string& wkt)
    {
        const Geos::G cells = geos_.grid_text(wkt, false);
        return geos_.own(GEOSGeom_transformXY_r(
            geos_.h(), cells.get(),
            [](double* x, double* y, void*) {
                *x = std::floor(*x + 0.5), *y = std::floor(*y + 0.5);
                return 1;
            },
            nullptr));
    }
    // A ring's repair as an area (its lobes), from its points.
    Geos::G ring_area(const GEOSGeometry* ring)
    {
        const Geos::G polygon = geos_.own(GEOSGeom_createPolygon_r(
            geos_.h(), GEOSGeom_createLinearRing_r(geos_.h(), GEOSCoordSeq_clone_r(geos_.h(), GEOSGeom_getCoordSeq_r(geos_.h(), ring))),
            nullptr, 0));
        const Geos::G repaired = geos_.own(GEOSMakeValid_r(geos_.h(), polygon.get()));
        return polygonal(geos_, repaired.get());
    }
    // Each polygon: what its shell encloses less what its holes enclose; the polygons united.
    Geos::G by_rings(const Geos::G& area)
    {
        Geos::G all = geos_.own(GEOSGeom_createEmptyPolygon_r(geos_.h()));
        for (int i = 0; i < GEOSGetNumGeometries_r(geos_.h(), area.get()); ++i) {
            const GEOSGeometry* polygon = GEOSGetGeometryN_r(geos_.h(), area.get(), i);
            Geos::G part = ring_area(GEOSGetExteriorRing_r(geos_.h(), polygon));
            for (int h = 0; h < GEOSGetNumInteriorRings_r(geos_.h(), polygon); ++h) {
                const Geos::G hole = ring_area(GEOSGetInteriorRingN_r(geos_.h(), polygon, h));
                part = geos_.own(GEOSDifference_r(geos_.h(), part.get(), hole.get()));
            }
            all = geos_.own(GEOSUnion_r(geos_.h(), all.get(), part.get()));
        }
        return all;
    }

    Sql sql_{QUILLET_LIB_PATH};
    Geos geos_;
};

struct Rounded {
    const char* name;
    int srid;
    const char* wkt;
};

// Valid as given; on the grid a stretch of a ring runs out and straight back (a spike), whose
// tip lies within half a cell of a segment that becomes its neighbour once the spike is gone.
// Cleaning cut the ring there into spikes again and lost all its area, and the reader refused
// the polygon.
const Rounded kSpikes[] = {
    {"spike along the bottom, grid 1", 300001, "POLYGON ((3 -1.6, 1.3 -2.3, 1.8 -2.4, 2.9 -2.7, 3 -1.6))"},
    {"spike down a side, grid 1", 300001, "POLYGON ((2.6 -1.4, 2.1 -1.4, 2.6 -2.3, 3.4 -3.4, 2.6 -1.4))"},
    {"spike down the other side, grid 1e-3", 300002, "POLYGON ((-0.0014 0.0028, -0.0024 0.0026, -0.0014 0.0015, -0.0006 0.0013, -0.0014 0.0028))"},
    {"spike at the first vertex, grid 1e-3", 300002, "POLYGON ((-0.0003 0.0018, -0.0004 0.0013, -0.0014 0.0009, 0.0002 0, -0.0003 0.0018))"},
    {"spike, grid 1e-7", 300003,
     "POLYGON ((-0.00000014 -0.00000023, -0.00000004 -0.00000043, -0.00000004 -0.00000064, 0.00000003 -0.00000027, "
     "-0.00000014 -0.00000023))"},
    {"spike, grid 1e-7, second case", 300003,
     "POLYGON ((-0.00000039 0.0000002, -0.0000004 0, -0.0000003 -0.0000001, -0.00000036 0.0000001, -0.00000039 0.0000002))"},
    {"spike, 4326", 4326,
     "POLYGON ((7.390000003 46.8999999984, 7.3900000013 46.8999999977, 7.3900000018 46.8999999976, 7.3900000029 "
     "46.8999999973, 7.390000003 46.8999999984))"},
    // The ring passes its own first point on the grid, and runs three spikes.
    {"ring through its first point, grid 1", 300001,
     "POLYGON ((0.7 -0.2, 0.5 0.7, 0.5 0.2, 0.2 0.4, 0.1 1.1, -0.1 0, -0.4 0.8, -0.7 0.1, -0.4 -0.1, 0.7 -0.2))"},
    {"two parts with spikes, grid 1e-3", 300002,
     "MULTIPOLYGON (((-0.0002 -0.0011, -0.0007 -0.0011, -0.0005 -0.0008, -0.0008 -0.0006, -0.0007 -0.0002, -0.0013 -0.001, "
     "-0.0008 -0.002, -0.0002 -0.0011)), ((0.0021 -0.0016, 0.0016 -0.0014, 0.0009 -0.002, 0.0028 -0.0021, 0.0021 -0.0016)))"},
    // A hole sharing its shell's edge and vertex: its runs as given (a part is split into rings
    // at the first return to each ring's first point, not the last).
    {"sliver hole along the shell, grid 1", 300001,
     "POLYGON ((-29.3 -29.3, 29.3 -29.3, -29.3 29.3, -29.3 -29.3), (27.3 -28.6, -29.3 -29.3, -28.3 27.3, 27.3 -28.6))"},
};

TEST_F(RoundedRings, ValidPolygonsWithSpikesOnTheGridAreStoredWithTheirArea)
{
    for (const Rounded& c : kSpikes) {
        const gdiff::System& s = system_of(c.srid);
        geos_.frame(s);
        const Geos::G given = geos_.grid_text(c.wkt, false);
        ASSERT_TRUE(geos_.valid(given.get())) << c.name << ": the case is valid as given";
        // GEOS's repair of the rings as they fall on the grid (their spikes are no area), each
        // polygon what its shell encloses less what its holes do.
        const Geos::G expected = by_rings(rounded(c.wkt));
        ASSERT_GT(geos_.area(expected.get()), 0) << c.name;

        std::string error;
        const Geos::G ours = stored(s, c.wkt, &error);
        ASSERT_TRUE(ours) << c.name << ": " << error;
        EXPECT_TRUE(geos_.valid(ours.get())) << c.name << ": " << geos_.wkt(ours.get()) << " " << geos_.reason(ours.get());
        EXPECT_EQ(is_valid(s, c.wkt), 1) << c.name;
        const Geos::G apart = geos_.own(GEOSSymDifference_r(geos_.h(), ours.get(), expected.get()));
        EXPECT_LT(geos_.area(apart.get()), 1e-9) << c.name << "\n  ours: " << geos_.wkt(ours.get())
                                                << "\n  GEOS: " << geos_.wkt(expected.get());
    }
}

// How far rounding the crossings may move the area, in cells squared: a crossing lands on the
// grid within 0.71 of a cell, moving what lies beside its two segments by at most that much
// along them. Summed over the pairs of segments of a ring (on the grid) that cross, over the
// shells of every polygon.
double ring_crossing_tolerance(const Geos& geos, const GEOSGeometry* shell)
{
    const GEOSCoordSequence* cs = GEOSGeom_getCoordSeq_r(geos.h(), shell);
    unsigned n = 0;
    GEOSCoordSeq_getSize_r(geos.h(), cs, &n);
    std::vector<double> x(n), y(n);
    for (unsigned i = 0; i < n; ++i) GEOSCoordSeq_getXY_r(geos.h(), cs, i, &x[i], &y[i]);
    const auto side = [&](unsigned o, unsigned a, unsigned p) {
        const double c = (x[a] - x[o]) * (y[p] - y[o]) - (y[a] - y[o]) * (x[p] - x[o]);
        return (c > 0) - (c < 0);
    };
    const auto len = [&](unsigned i) { return std::hypot(x[i + 1] - x[i], y[i + 1] - y[i]); };
    double tol = 0;
    for (unsigned i = 0; i + 1 < n; ++i)
        for (unsigned j = i + 2; j + 1 < n; ++j) {
            if (i == 0 && j + 2 == n) continue; // the closing vertex
            if (side(i, i + 1, j) * side(i, i + 1, j + 1) <= 0 && side(j, j + 1, i) * side(j, j + 1, i + 1) <= 0)
                tol += 0.75 * (len(i) + len(j)) / 2;
        }
    return tol;
}

double crossing_tolerance(const Geos& geos, const GEOSGeometry* area)
{
    double tol = 0;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.h(), area); ++i)
        tol += ring_crossing_tolerance(geos, GEOSGetExteriorRing_r(geos.h(), GEOSGetGeometryN_r(geos.h(), area, i)));
    return tol;
}

// A ring crossing itself a dozen times on the grid of 1: crossings rounded to the grid made
// pieces of the cut line lie along one another uncut, and the lobes could not be united. What
// the readers keep lies between what GEOS's repair keeps (the lobes an odd number of times
// inside) and all that the ring encloses.
TEST_F(RoundedRings, RingCrossingItselfOnGridOneKeepsItsLobes)
{
    const char* const kTangles[] = {
        "POLYGON ((20 19, 0 30, -23 22, 12 29, -10 12, -28 30, 21 -5, 29 18, 29 21, -19 20, 19 5, 20 19))",
    };
    const gdiff::System& s = system_of(300001);
    for (const char* wkt : kTangles) {
        geos_.frame(s);
        const Geos::G given = geos_.grid_text(wkt, true);
        const Geos::G repaired = geos_.own(GEOSMakeValid_r(geos_.h(), given.get()));
        const Geos::G boundary = geos_.own(GEOSBoundary_r(geos_.h(), given.get()));
        const Geos::G noded = geos_.own(GEOSNode_r(geos_.h(), boundary.get()));
        const GEOSGeometry* lines[] = {noded.get()};
        const Geos::G faces = geos_.own(GEOSPolygonize_r(geos_.h(), lines, 1));
        const Geos::G enclosed = geos_.own(GEOSUnaryUnion_r(geos_.h(), faces.get()));
        const double tol = crossing_tolerance(geos_, given.get());

        std::string error;
        const Geos::G ours = stored(s, wkt, &error);
        ASSERT_TRUE(ours) << wkt << ": " << error;
        EXPECT_TRUE(geos_.valid(ours.get())) << geos_.wkt(ours.get()) << " " << geos_.reason(ours.get());
        EXPECT_EQ(is_valid(s, wkt), 1) << wkt;
        const double area = geos_.area(ours.get());
        EXPECT_GE(area, geos_.area(repaired.get()) - tol) << wkt << "\n  ours: " << geos_.wkt(ours.get());
        EXPECT_LE(area, geos_.area(enclosed.get()) + tol) << wkt << "\n  ours: " << geos_.wkt(ours.get());
        // Nothing outside what the ring encloses.
        const Geos::G beyond = geos_.own(GEOSDifference_r(geos_.h(), ours.get(), enclosed.get()));
        EXPECT_LE(geos_.area(beyond.get()), tol) << wkt;
    }
}

// Valid as given; on the grid the ring crosses itself where the crossing rounds onto a vertex
// of a short side, and another vertex lies within half a cell of a side it does not touch.
// Taking such vertices for lying on the sides folded every lobe flat, and the reader refused
// the polygon. What is stored keeps the area of GEOS's repair of the rounded ring, up to what
// rounding its crossings moves.
// In the second kind a narrow bay of the ring folds over on the grid: its sides come to cross
// and to run along each other, and what is left of it is a lobe inside the rest of the ring,
// wound the same way and touching it nowhere. Cleaning wrote that lobe as a part of its own,
// inside the other, which verification refused as overlapping parts (cleaning again could not
// change it), and the reader refused the polygon. What is stored is what the ring encloses
// (as GEOS's snap rounding of the rounded ring, its parts united, has it).
const Rounded kFolded[] = {
    {"crossing rounded onto a vertex, grid 1e-3", 300002,
     "POLYGON ((-0.0089 0.0076, -0.0105 0.0062, -0.0108 0.0062, -0.0111 0.0071, -0.0117 0.0038, -0.0089 0.0076))"},
    {"bay folded into a lobe inside the ring, grid 1e-7", 300003,
     "POLYGON ((-0.00000005 -0.00000024, -0.00000008 -0.00000025, -0.00000021 -0.00000031, -0.00000015 -0.00000027, "
     "0.00000003 -0.00000015, -0.00000031 -0.00000024, -0.0000004 -0.00000054, 0.00000013 -0.00000044, "
     "-0.00000005 -0.00000024))"},
    {"the same, clear of halves, grid 1", 300001,
     "POLYGON ((-0.4 -2.4, -0.8 -2.5, -2.1 -3.1, -1.5 -2.7, 0.3 -1.5, -3.1 -2.4, -4 -5.4, 1.3 -4.4, -0.4 -2.4))"},
    // The closing side crosses a short side exactly half a cell from its end, and the crossing
    // rounds (ties up) onto that end: a figure eight through one vertex, one lobe flat.
    {"crossing at a half cell rounded onto a vertex, grid 1e-3", 300002,
     "POLYGON ((0.0033 0.0025, -0.0025 0.0014, -0.0018 0.0004, -0.0027 -0.0003, 0.0033 0.0025))"},
    {"the same, grid 1", 300001, "POLYGON ((3.3 2.5, -2.5 1.4, -1.8 0.4, -2.7 -0.3, 3.3 2.5))"},
    // Several parts, one of them folded by rounding as above: the edge graph lost the folded
    // part whole while the others came out, and the loops' result, which keeps it, was set
    // aside because no loop ran clockwise. The reader stored the other parts only. In the
    // second case the first two parts touch once rounded, and the third, a narrow triangle
    // whose vertex lies within half a cell of the opposite side, is a valid ring on the grid
    // (the cut of its line folds it flat, which lost it when the loops decided).
    {"part with a spike narrowing on the grid beside another part, grid 1e-3", 300002,
     "MULTIPOLYGON (((0.0042 0.0092, 0.0062 0.0186, 0.0045 0.0114, 0.0033 0.0176, -0.0154 0.0064, -0.0018 -0.0104, "
     "0.0042 0.0092)), ((0.0176 -0.0097, 0.0335 -0.0168, 0.0365 -0.0046, 0.0176 -0.0097)))"},
    {"parts touching once rounded, one folded, and a narrow triangle, grid 1e-3", 300002,
     "MULTIPOLYGON (((-0.0183 0.0092, 0.025 -0.0082, 0.0432 0.0018, -0.0183 0.0092)), ((0.043 0.002, 0.0823 -0.026, "
     "0.0855 -0.0546, 0.0854 -0.0532, 0.089 -0.034, 0.0926 -0.0274, 0.043 0.002)), ((0.1051 -0.1088, 0.1507 -0.0702, "
     "0.1535 -0.0677, 0.1051 -0.1088)))"},
    // A small bow tie on the grid whose crossing rounds to within half a cell of a vertex of
    // each lobe (or into line with a short side): cut again with vertices that near taken as
    // lying on the segments, both lobes folded flat although each is a triangle of its own.
    {"small bow tie, grid 1e-3", 300002,
     "POLYGON ((0.0019 0.0025, -0.0001 0.0039, 0.0049 -0.0014, 0.0054 -0.0017, 0.0019 0.0025))"},
    {"small bow tie, crossing in line with a side, grid 1e-3", 300002,
     "POLYGON ((-0.0037 0.0035, -0.0039 0.0011, -0.0033 -0.0013, -0.0028 -0.0016, -0.0037 0.0035))"},
    {"small bow tie, grid 1e-7", 300003,
     "POLYGON ((-0.00000034 0.00000035, -0.00000004 -0.00000018, -0.00000012 0.00000008, -0.00000027 0.00000025, "
     "-0.00000034 0.00000035))"},
    {"small bow tie, grid 1e-7, second case", 300003,
     "POLYGON ((0.00000001 0.00000204, -0.00000008 0.00000216, 0.000001 0.00000056, 0.00000102 0.00000067, "
     "0.00000001 0.00000204))"},
    {"small bow tie, grid 1", 300001, "POLYGON ((1.9 2.6, -0.1 3.9, 4.9 -1.4, 5.4 -1.7, 1.9 2.6))"},
    {"the same, longer, grid 1", 300001, "POLYGON ((0.4 20.2, -1.1 21.8, 9.6 6.4, 9.8 7.3, 0.4 20.2))"},
    {"the same, crossing in line with a side, grid 1", 300001,
     "POLYGON ((-3.7 3.6, -3.9 1.1, -3.3 -1.3, -2.8 -1.6, -3.7 3.6))"},
    // Bow ties whose two lobes have areas that cancel exactly once rounded: the ring has no net
    // area, which staging refuses, so neither the edge graph nor the exact cuts ran and the
    // reader refused the ring as having no area. In the first the crossing rounds onto a
    // vertex (one lobe flat, a triangle left); in the second the loops' own cut folds both.
    {"bow tie of no net area, crossing rounded onto a vertex, grid 1", 300001,
     "POLYGON ((3.5 -3.1, 0.9 -0.6, -3.5 -3.3, 0 -1.5, 3.5 -3.1))"},
    {"bow tie of no net area, grid 1e-3", 300002,
     "POLYGON ((-0.0013 -0.0008, -0.0033 -0.0016, 0.0048 0.005, -0.0001 0.0009, -0.0013 -0.0008))"},
};

TEST_F(RoundedRings, RingsFoldedFlatByNearVerticesKeepTheirArea)
{
    for (const Rounded& c : kFolded) {
        const gdiff::System& s = system_of(c.srid);
        geos_.frame(s);
        const Geos::G given = geos_.grid_text(c.wkt, false);
        ASSERT_TRUE(geos_.valid(given.get())) << c.name << ": the case is valid as given";
        const Geos::G on_grid = rounded(c.wkt);
        const Geos::G expected = by_rings(on_grid);
        ASSERT_GT(geos_.area(expected.get()), 0) << c.name;
        const double tol = crossing_tolerance(geos_, on_grid.get());

        std::string error;
        const Geos::G ours = stored(s, c.wkt, &error);
        ASSERT_TRUE(ours) << c.name << ": " << error;
        EXPECT_TRUE(geos_.valid(ours.get())) << c.name << ": " << geos_.wkt(ours.get()) << " " << geos_.reason(ours.get());
        EXPECT_EQ(is_valid(s, c.wkt), 1) << c.name;
        EXPECT_NEAR(geos_.area(ours.get()), geos_.area(expected.get()), tol)
            << c.name << "\n  ours: " << geos_.wkt(ours.get()) << "\n  GEOS: " << geos_.wkt(expected.get());
        const Geos::G apart = geos_.own(GEOSSymDifference_r(geos_.h(), ours.get(), expected.get()));
        EXPECT_LE(geos_.area(apart.get()), 2 * tol) << c.name << "\n  ours: " << geos_.wkt(ours.get());
        // Every part that GEOS's snap rounding of the input as given keeps is stored: most of
        // its area lies in what is stored (their sides differ where the two round crossings
        // and vertices their own ways). Parts no larger than what rounding the crossings may
        // move are left out (at a crossing on a half cell GEOS keeps the other lobe).
        const Geos::G snapped_given = geos_.own(GEOSGeom_setPrecision_r(geos_.h(), given.get(), 1.0, 0));
        ASSERT_TRUE(snapped_given) << c.name;
        for (int i = 0; i < GEOSGetNumGeometries_r(geos_.h(), snapped_given.get()); ++i) {
            const GEOSGeometry* part = GEOSGetGeometryN_r(geos_.h(), snapped_given.get(), i);
            if (geos_.area(part) <= tol) continue;
            const Geos::G kept = geos_.own(GEOSIntersection_r(geos_.h(), part, ours.get()));
            EXPECT_GE(geos_.area(kept.get()), 0.5 * geos_.area(part))
                << c.name << ", part " << i << " of GEOS's\n  ours: " << geos_.wkt(ours.get())
                << "\n  GEOS: " << geos_.wkt(snapped_given.get());
        }
        // Where GEOS's snap rounding of the rounded ring keeps area (it drops the first case
        // whole, and fails on rounded parts that cross), what is stored is that area, its parts
        // united: no more, and no less either.
        const Geos::G snapped = geos_.own(GEOSGeom_setPrecision_r(geos_.h(), on_grid.get(), 1.0, 0));
        const Geos::G united = geos_.own(snapped ? GEOSUnaryUnion_r(geos_.h(), snapped.get()) : nullptr);
        if (geos_.area(united.get()) > 0) {
            const Geos::G off = geos_.own(GEOSSymDifference_r(geos_.h(), ours.get(), united.get()));
            EXPECT_LT(geos_.area(off.get()), 1e-9) << c.name << "\n  ours: " << geos_.wkt(ours.get())
                                                  << "\n  GEOS: " << geos_.wkt(united.get());
        }
    }
}

// Valid as given; on the grid a hole comes to pass through its shell's first vertex and to
// touch a side of the shell, and one of the hole's vertices falls within half a cell of the
// hole's own side, which puts it there (as GEOS's snap rounding does: the hole runs out to the
// shell and straight back). The shell then closed at the hole's visit of its first vertex,
// leaving the rest of the hole open, cleaning found no ring and the readers refused the
// polygon. What is stored, read from text and from binary, is GEOS's snap rounding of the
// input to the grid.
// In the second kind a small hole near the corners of a small shell rounds onto the shell's
// vertices, all of them, and runs along every side of its shell, cancelling all its area:
// verification refused the rings as touching rings it could not rebuild (-27 from text, -82
// after cleaning from binary), and in a multipolygon dropped the part without a word. GEOS's
// snap rounding routes a side of the hole through the pixel of a shell vertex it passes, which
// folds the hole flat onto the shell, and keeps the shell.
const Rounded kHolesThroughTheShellsStart[] = {
    {"hole through the shell's first vertex, grid 1", 300001,
     "POLYGON ((-1 -1.3, 2.8 0.3, 3.1 3.7, 0.4 4, -1 -1.3), (2.4 1, 2.6 0.8, -0.8 -0.6, 0.5 2.6, 2.4 1))"},
    {"the same, grid 1e-3", 300002,
     "POLYGON ((-0.001 -0.0013, 0.0028 0.0003, 0.0031 0.0037, 0.0004 0.004, -0.001 -0.0013), "
     "(0.0024 0.001, 0.0026 0.0008, -0.0008 -0.0006, 0.0005 0.0026, 0.0024 0.001))"},
    {"the same as the second part, grid 1", 300001,
     "MULTIPOLYGON (((10 0, 14 0, 14 4, 10 4, 10 0)), "
     "((-1 -1.3, 2.8 0.3, 3.1 3.7, 0.4 4, -1 -1.3), (2.4 1, 2.6 0.8, -0.8 -0.6, 0.5 2.6, 2.4 1)))"},
    {"hole rounded onto every vertex of its shell, grid 1e-3", 300002,
     "POLYGON ((-0.0012 0, -0.0007 -0.0011, 0.0001 0.0003, -0.0012 0), "
     "(-0.0008 -0.0006, -0.0009 -0.0001, -0.0005 -0.0001, -0.0008 -0.0006))"},
    {"the same shifted, clear of halves, grid 1", 300001,
     "POLYGON ((-1.1 0, -0.6 -1.1, 0.2 0.3, -1.1 0), (-0.7 -0.6, -0.8 -0.1, -0.4 -0.1, -0.7 -0.6))"},
    {"the same mirrored and turned, grid 1e-3", 300002,
     "POLYGON ((0 0.0021, -0.0011 0.0016, 0.0003 0.0008, 0 0.0021), "
     "(-0.0006 0.0017, -0.0001 0.0018, -0.0001 0.0014, -0.0006 0.0017))"},
    {"the same, grid 1e-7", 300003,
     "POLYGON ((-0.00000011 0, -0.00000006 -0.00000011, 0.00000002 0.00000003, -0.00000011 0), "
     "(-0.00000007 -0.00000006, -0.00000008 -0.00000001, -0.00000004 -0.00000001, -0.00000007 -0.00000006))"},
    {"the same as the second part, grid 1", 300001,
     "MULTIPOLYGON (((10 0, 14 0, 14 4, 10 4, 10 0)), "
     "((-1.1 0, -0.6 -1.1, 0.2 0.3, -1.1 0), (-0.7 -0.6, -0.8 -0.1, -0.4 -0.1, -0.7 -0.6)))"},
};

TEST_F(RoundedRings, HolesThroughTheShellsFirstVertexAreStoredAsGeosSnapsThem)
{
    for (const Rounded& c : kHolesThroughTheShellsStart) {
        const gdiff::System& s = system_of(c.srid);
        geos_.frame(s);
        const Geos::G given = geos_.grid_text(c.wkt, false);
        ASSERT_TRUE(geos_.valid(given.get())) << c.name << ": the case is valid as given";
        const Geos::G expected = geos_.own(GEOSGeom_setPrecision_r(geos_.h(), given.get(), 1.0, 0));
        ASSERT_TRUE(geos_.valid(expected.get())) << c.name;
        ASSERT_GT(geos_.area(expected.get()), 0) << c.name;

        // The same rings as binary, in plane units.
        const Geos::G plane = geos_.text(c.wkt);
        GEOSWKBWriter* writer = GEOSWKBWriter_create_r(geos_.h());
        size_t size = 0;
        unsigned char* bytes = GEOSWKBWriter_write_r(geos_.h(), writer, plane.get(), &size);
        const std::string wkb(reinterpret_cast<const char*>(bytes), size);
        GEOSFree_r(geos_.h(), bytes);
        GEOSWKBWriter_destroy_r(geos_.h(), writer);

        for (const bool binary : {false, true}) {
            const std::string what = std::string(c.name) + (binary ? ", from binary" : ", from text");
            const gdiff::Answer a =
                binary ? sql_.run("SELECT ST_AsBinary(ST_GeomFromWKB(?1, ?2))", {Sql::blob(wkb), Sql::integer(s.srid)})
                       : sql_.run("SELECT ST_AsBinary(ST_GeomFromText(?1, ?2))", {Sql::text(c.wkt), Sql::integer(s.srid)});
            ASSERT_FALSE(a.error || a.null) << what << ": " << (a.error ? a.bytes : "NULL");
            const Geos::G ours = geos_.grid_wkb(a.bytes);
            ASSERT_TRUE(ours) << what;
            EXPECT_TRUE(geos_.valid(ours.get())) << what << ": " << geos_.wkt(ours.get()) << " " << geos_.reason(ours.get());
            const Geos::G apart = geos_.own(GEOSSymDifference_r(geos_.h(), ours.get(), expected.get()));
            EXPECT_LT(geos_.area(apart.get()), 1e-9) << what << "\n  ours: " << geos_.wkt(ours.get())
                                                    << "\n  GEOS: " << geos_.wkt(expected.get());
        }
        EXPECT_EQ(is_valid(s, c.wkt), 1) << c.name;
    }
}

struct Heights {
    const char* name;
    const char* wkt;
    const char* expected;
};

// Vertices at one x, y with other heights: verification took them for a crossing (-2035) and
// the readers' cleaning gave the hole or part the other ring's height there.
const Heights kHeights[] = {
    {"hole touching its shell at a vertex, other heights",
     "POLYGON Z ((0 0 1, 10 0 1, 10 10 1, 0 10 1, 0 0 1), (0 0 5, 5 2 5, 2 5 5, 0 0 5))",
     "POLYGON Z (( 0.0 0.0 1.0, 10.0 0.0 1.0, 10.0 10.0 1.0, 0.0 10.0 1.0, 0.0 0.0 1.0),"
     "( 0.0 0.0 5.0, 2.0 5.0 5.0, 5.0 2.0 5.0, 0.0 0.0 5.0))"},
    {"the same with measures",
     "POLYGON ZM ((0 0 1 7, 10 0 1 7, 10 10 1 7, 0 10 1 7, 0 0 1 7), (0 0 5 8, 5 2 5 8, 2 5 5 8, 0 0 5 8))",
     "POLYGON ZM (( 0.0 0.0 1.0 7.0, 10.0 0.0 1.0 7.0, 10.0 10.0 1.0 7.0, 0.0 10.0 1.0 7.0, 0.0 0.0 1.0 7.0),"
     "( 0.0 0.0 5.0 8.0, 2.0 5.0 5.0 8.0, 5.0 2.0 5.0 8.0, 0.0 0.0 5.0 8.0))"},
    {"hole touching its shell at a vertex met twice, other heights",
     "POLYGON Z ((0 0 1, 10 0 1, 10 10 1, 0 10 1, 0 0 1), (10 10 3, 5 2 3, 2 5 3, 10 10 3), (0 0 5, 4 1 5, 1 4 5, 0 0 5))",
     "POLYGON Z (( 0.0 0.0 1.0, 10.0 0.0 1.0, 10.0 10.0 1.0, 0.0 10.0 1.0, 0.0 0.0 1.0),"
     "( 0.0 0.0 5.0, 1.0 4.0 5.0, 4.0 1.0 5.0, 0.0 0.0 5.0),( 10.0 10.0 3.0, 5.0 2.0 3.0, 2.0 5.0 3.0, 10.0 10.0 3.0))"},
    {"two parts touching at a vertex, other heights",
     "MULTIPOLYGON Z (((0 0 1, 10 0 1, 10 10 1, 0 0 1)), ((0 0 5, -5 0 5, -5 -5 5, 0 0 5)))",
     "MULTIPOLYGON Z ((( 0.0 0.0 1.0, 10.0 0.0 1.0, 10.0 10.0 1.0, 0.0 0.0 1.0)),"
     "(( -5.0 -5.0 5.0, 0.0 0.0 5.0, -5.0 0.0 5.0, -5.0 -5.0 5.0)))"},
    // One vertex of the stored rings holds one height: the ring's first visit gives it.
    {"ring running round a hole from its own vertex, other heights at the two visits",
     "POLYGON Z ((0 0 1, 10 0 1, 10 10 1, 5 10 2, 7 5 1, 3 5 1, 5 10 3, 0 10 1, 0 0 1))",
     "POLYGON Z (( 0.0 0.0 1.0, 10.0 0.0 1.0, 10.0 10.0 1.0, 5.0 10.0 2.0, 0.0 10.0 1.0, 0.0 0.0 1.0),"
     "( 5.0 10.0 2.0, 7.0 5.0 1.0, 3.0 5.0 1.0, 5.0 10.0 2.0))"},
};

TEST_F(RoundedRings, RingsMeetingAtOnePointWithOtherHeightsTouch)
{
    for (const int srid : {300001, 4326}) {
        const std::string id = std::to_string(srid);
        for (const Heights& c : kHeights) {
            const std::string what = std::string(c.name) + ", SRID " + id;
            const std::string g = "ST_GeomFromText('" + std::string(c.wkt) + "', " + id + ")";
            EXPECT_EQ(text("SELECT ST_AsText(" + g + ")"), c.expected) << what;
            EXPECT_EQ(text("SELECT ST_IsValid(" + g + ")"), "1") << what;
            // Stored as they are: through binary and back, and read again from their text.
            EXPECT_EQ(text("SELECT ST_AsText(ST_GeomFromWKB(ST_AsBinary(" + g + "), " + id + "))"), c.expected) << what;
            EXPECT_EQ(text("SELECT ST_AsText(ST_GeomFromText(ST_AsText(" + g + "), " + id + "))"), c.expected) << what;
        }
    }
}

}  // namespace
