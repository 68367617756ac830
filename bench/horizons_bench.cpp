// Horizon generation, which the reprojection clip repeats on every call: the time and the
// allocations of one geographic horizon for the oblique Mercator (centre 45/45, azimuth 45),
// the two-point equidistant, Krovak, the geostationary view, the New Zealand map grid, the
// Berghaus star about an oblique centre at 88 degrees, Fuller's whole net (and its raster
// tiles), Peirce quincuncial about an oblique centre and the transverse cylindrical
// equal-area projection (median of 1000 single generations); the evaluations of one Peirce
// notch search; the forward pass over an outline per point beside PROJ's proj_trans_generic
// on the same points; and the geodesic direct and inverse problems these horizons trace their
// outlines with, beside GeographicLib's.
#include <benchmark/benchmark.h>

#include <GeographicLib/Geodesic.hpp>
#include <proj.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_memory.h"
#include "crs/geodesic/qo_math_linetype.h"
#include "crs/horizons/peirce_quincuncial_horizon.h"
#include "crs/horizons/qo_horizon.h"
#include "crs/horizons/qo_hzn_hotine.h"
#include "crs/horizons/world_map_outlines.h"

namespace {

// Radians per degree. Angles here are kept in radians, so literals in degrees are multiplied by
// this, and values handed to GeographicLib, which works in degrees, are divided by it.
constexpr double kDeg = 0.017453292519943295;
constexpr double kWgsA = 6378137.0;
// Squared eccentricity, not flattening; code that needs the flattening has to derive it as 1 -
// sqrt(1 - e2).
constexpr double kWgsE2 = 0.0066943799901413165;
constexpr double kBesselA = 6377397.155;
constexpr double kBesselE2 = 0.006674372231802145;
constexpr double kIntlA = 6378388.0;
constexpr double kIntlE2 = 0.006722670022333322;

// Counting hooks, installed before the library's first allocation (when something has
// allocated already they are refused and the counts stay 0).
std::atomic<long> g_allocs{0};
// Counts the request before making it, so a request that malloc refuses is counted too. The first
// argument, the hook's context, is not used.
void* count_alloc(void*, size_t size)
{
    ++g_allocs;
    return std::malloc(size);
}
void* count_realloc(void*, void* p, size_t size)
{
    // A resize counts as one allocation, even when realloc extends the block in place.
    ++g_allocs;
    return std::realloc(p, size);
}
// Releases are not counted. The block must go back to free because both hooks above take it from
// the C heap.
void count_free(void*, void* p) { std::free(p); }
// The variable exists only so that its initialiser runs during static initialisation, before main
// starts the benchmarks. The result of installing the hooks is not looked at, so an allocation
// count of 0 may mean refused hooks rather than a generation without allocations.
const bool g_hooks = [] {
    qo_memsetfunc(nullptr, count_alloc, count_realloc, count_free);
    return true;
}();

// One projection set-up: the code that selects its entry in the library's lists, the spheroid as
// semi-major axis and squared eccentricity, and the parameters by slot number. Angles in parm are
// in radians.
struct Case {
    int code;
    qo_spheroid_ae sph;
    double parm[QO_PARM_COUNT];
};

Case hotine()
{
    // The last empty braces zero the whole of parm, so a slot that is not assigned below reaches
    // the library as 0. The other builders rely on the same rule.
    Case c{43037, {kWgsA, kWgsE2}, {}};
    c.parm[5] = 1.0;
    c.parm[7] = 45 * kDeg;
    c.parm[10] = 45 * kDeg;
    c.parm[11] = 45 * kDeg;
    return c;
}

Case tpeqd()
{
    Case c{43031, {kWgsA, kWgsE2}, {}};
    // The two points are given as longitude and latitude pairs: slots 8 and 3 hold the first
    // (-73.8, 40.6), slots 9 and 4 the second (2.35, 48.85).
    c.parm[8] = -73.8 * kDeg;
    c.parm[3] = 40.6 * kDeg;
    c.parm[9] = 2.35 * kDeg;
    c.parm[4] = 48.85 * kDeg;
    return c;
}

Case krovak()
{
    Case c{43039, {kBesselA, kBesselE2}, {}};
    c.parm[3] = 78.5 * kDeg;
    c.parm[5] = 0.9999;
    c.parm[7] = 30.2881397527778 * kDeg;
    c.parm[10] = 24.8333333333333 * kDeg;
    c.parm[11] = 49.5 * kDeg;
    c.parm[12] = -1.0;
    c.parm[13] = 1.0;
    c.parm[14] = 90 * kDeg;
    return c;
}

Case geostationary()
{
    Case c{43084, {kWgsA, kWgsE2}, {}};
    c.parm[10] = -75 * kDeg;
    c.parm[14] = 35786000.0;
    return c;
}

Case nzmg()
{
    Case c{43040, {kIntlA, kIntlE2}, {}};
    c.parm[2] = 173 * kDeg;
    c.parm[6] = -41 * kDeg;
    return c;
}

Case berghaus_88()
{
    Case c{43060, {kWgsA, kWgsE2}, {}};
    c.parm[2] = 20 * kDeg;
    c.parm[6] = 88 * kDeg;
    return c;
}

// A squared eccentricity of 0 makes this a sphere with the WGS 84 semi-major axis as its radius;
// no parameter is set.
Case fuller() { return Case{43052, {kWgsA, 0.0}, {}}; }

Case peirce_oblique()
{
    Case c{43086, {kWgsA, kWgsE2}, {}};
    c.parm[2] = 10 * kDeg;
    c.parm[5] = 1.0;
    c.parm[6] = 40 * kDeg;
    return c;
}

Case tcea()
{
    Case c{43082, {kWgsA, kWgsE2}, {}};
    c.parm[2] = -75 * kDeg;
    c.parm[5] = 1.0;
    return c;
}

// Shared body of the generation benchmarks. The case and the generator are looked up once, outside
// the timed loop, so an iteration measures the generator call and the release of its result.
void generate_with(benchmark::State& state, Case (*make)(), bool raster)
{
    const Case c = make();
    const qo_hzn_vector* v = qo_horzlist_from_code(c.code);
    // Neither the list entry nor the chosen slot is tested, so a new case needs a code that is in
    // the list and has the wanted generator.
    const qo_hzn_gen_rtn slot = raster ? v->raster_gcs : v->horizon_gcs;
    long allocs = 0, points = 0;
    for (auto _ : state) {
        // The counter runs on for the whole process, so only the difference across the call
        // belongs to this generation.
        const long before = g_allocs.load();
        qo_horizon* h = slot(&c.sph, c.parm);
        allocs += g_allocs.load() - before;
        // A generation that returns null adds 0 points, so a failure shows up as a points counter
        // that is too low, not as an error.
        points += h ? h->npoints : 0;
        qo_horizon_del(h);
    }
    // kAvgIterations divides the sum by the number of iterations, so the figure stays per
    // generation whatever the iteration count.
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
    state.counters["points"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kAvgIterations);
}

void generate(benchmark::State& state, Case (*make)()) { generate_with(state, make, false); }
void generate_raster(benchmark::State& state, Case (*make)()) { generate_with(state, make, true); }

// One notch search of the Peirce quincuncial horizons: time and scale-factor evaluations.
void peirce_notch(benchmark::State& state)
{
    const Case c = peirce_oblique();
    qo::hzn::peirce::Search s;
    // The set-up is done once, before the loop, so neither its time nor any evaluations it makes
    // enter the figures.
    qo::hzn::peirce::setup(&c.sph, c.parm, false, s);
    long evaluations = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(qo::hzn::peirce::notch(&c.sph, s, qo::hzn::peirce::Notch::Top, &evaluations));
    // The total is divided by the iterations, which gives evaluations per search as long as notch
    // adds to the counter it is handed instead of overwriting it.
    state.counters["evaluations"] =
        benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kAvgIterations);
}

// The outline before projection, the module's own forward and the PROJ operation for it.
struct Outline {
    // Longitude and latitude in radians, interleaved, so the number of points is half the size. It
    // stays empty when the horizon could not be generated.
    std::vector<double> lonlat;
    qo_prj_conv_rtn forward;
    Case c;
    const char* peer;
};

Outline hotine_outline()
{
    // The PROJ string must describe the same projection as the case: 45 degrees three times, scale
    // 1 and WGS 84, as hotine() sets them.
    Outline o{{}, qo_projlist_from_code(43037)->forward, hotine(),
              "+proj=omerc +lat_0=45 +lonc=45 +alpha=45 +k=1 +ellps=WGS84"};
    qo_horizon* h = qo_hzn_hotine_azimuth_horizon_pcs(&o.c.sph, o.c.parm);
    if (h)
        o.lonlat.assign(h->points, h->points + 2 * h->npoints);
    // The points have been copied into the vector, so the horizon can be released before the
    // outline is returned.
    qo_horizon_del(h);
    return o;
}

Outline geostationary_outline()
{
    Outline o{{}, qo_projlist_from_code(43084)->forward, geostationary(),
              "+proj=geos +lon_0=0 +h=35786000 +sweep=x +ellps=WGS84"};
    // Moves the view from -75 degrees to longitude 0 to agree with +lon_0=0 in the PROJ string.
    // This has to happen before the horizon is generated, or the outline would surround the wrong
    // centre.
    o.c.parm[10] = 0.0;
    qo_horizon* h = qo_horzlist_from_code(43084)->horizon_gcs(&o.c.sph, o.c.parm);
    if (h)
        o.lonlat.assign(h->points, h->points + 2 * h->npoints);
    qo_horizon_del(h);
    return o;
}

// Takes ownership of h: its points are copied and it is deleted here, so callers can pass a fresh
// horizon straight in and must not use it afterwards.
Outline from_horizon(qo_horizon* h, int code, Case c, const char* peer)
{
    Outline o{{}, qo_projlist_from_code(code)->forward, c, peer};
    if (h)
        o.lonlat.assign(h->points, h->points + 2 * h->npoints);
    qo_horizon_del(h);
    return o;
}

Outline bonne_outline()
{
    Case c{43024, {kWgsA, kWgsE2}, {}};
    c.parm[3] = 45 * kDeg;
    // The 45 degrees appear twice, in slot 3 for the outline and our forward and as +lat_1=45 for
    // PROJ; change them together.
    return from_horizon(qo::hzn::bonne_outline(c.parm[3]), 43024, c, "+proj=bonne +lat_1=45 +ellps=WGS84");
}

Outline cassini_outline()
{
    Case c{43028, {kWgsA, kWgsE2}, {}};
    c.parm[5] = 1.0;
    return from_horizon(qo::hzn::cassini_outline(), 43028, c, "+proj=cass +ellps=WGS84");
}

Outline goode_outline()
{
    // A sphere of the same radius as +R in the PROJ string, so both sides project the same figure.
    Case c{43059, {6371000.0, 0.0}, {}};
    c.parm[15] = 1.0;
    return from_horizon(qo::hzn::goode_interrupted_outline(1), 43059, c, "+proj=igh +R=6371000");
}

Outline hammer_outline()
{
    return from_horizon(qo_horizon_pcs_world_point_poles_setup(0.25, 2e-13), 43071, Case{43071, {6371000.0, 0.0}, {}},
                        "+proj=hammer +R=6371000");
}

Outline wagner_iv_outline()
{
    return from_horizon(qo_horizon_pcs_world_straight_line_poles_setup(0.25, 0.1, 89, 2e-13), 43074,
                        Case{43074, {6371000.0, 0.0}, {}}, "+proj=wag4 +R=6371000");
}

Outline tcea_outline()
{
    // Unlike tcea(), this uses a sphere and leaves slot 2 at 0, to match a PROJ string that gives
    // only a radius.
    Case c{43082, {6371000.0, 0.0}, {}};
    c.parm[5] = 1.0;
    return from_horizon(qo_horzlist_from_code(43082)->horizon_gcs(&c.sph, c.parm), 43082, c, "+proj=tcea +R=6371000");
}

void forward_ours(benchmark::State& state, Outline (*make)())
{
    const Outline o = make();
    std::vector<double> xy(o.lonlat.size());
    const int n = static_cast<int>(o.lonlat.size() / 2);
    for (auto _ : state) {
        // The forward pass overwrites its input, so every iteration starts from a new copy of the
        // outline. The copy is timed, but forward_proj makes the same one, which keeps the
        // comparison even. The sizes are equal, so the assignment does not allocate.
        xy = o.lonlat;
        o.forward(&o.c.sph, o.c.parm, n, xy.data(), nullptr, nullptr);
        benchmark::DoNotOptimize(xy.data());
    }
    // Counting points as items makes the reported rate one of points per second, comparable
    // between outlines of different length.
    state.SetItemsProcessed(state.iterations() * n);
}

void forward_proj(benchmark::State& state, Outline (*make)())
{
    const Outline o = make();
    // The operation is created once, outside the loop, so parsing the string is not part of the
    // time.
    PJ* op = proj_create(PJ_DEFAULT_CTX, o.peer);
    std::vector<double> xy(o.lonlat.size());
    const size_t n = o.lonlat.size() / 2;
    for (auto _ : state) {
        xy = o.lonlat;
        // Both coordinates live in one array: x starts at element 0, y at element 1, and each
        // advances by two doubles (16 bytes) per point. The height and time arrays are absent,
        // hence null with stride and count 0.
        proj_trans_generic(op, PJ_FWD, xy.data(), 2 * sizeof(double), n, xy.data() + 1, 2 * sizeof(double), n,
                           nullptr, 0, 0, nullptr, 0, 0);
        benchmark::DoNotOptimize(xy.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
    proj_destroy(op);
}

// Geodesics as the oblique Mercator horizon uses them (WGS 84, a degree from an oblique pole)
// and as the two-point equidistant one does (the sphere, 100 m offsets).
struct GeodesicCase {
    // Angles are in radians; a and dist are in metres.
    double a, e2, lon, lat, dist, az;
};
// The distance is one degree of arc at the pole's radius of curvature: a / sqrt(1 - e2) is about
// 6399593.6 m, and times kDeg that gives about 111694 m.
const GeodesicCase kHotineGeodesic{kWgsA, kWgsE2, 10 * kDeg, 60 * kDeg, 111694.0, 75 * kDeg};
// The start is the antipode of the first point in tpeqd(): -73.8 + 180 = 106.2 in longitude and
// -40.6 in latitude.
const GeodesicCase kTpeqdGeodesic{kWgsA, 0.0, 106.2 * kDeg, -40.6 * kDeg, 100.0, -30 * kDeg};
// The Berghaus star's slits on its rectifying sphere (offsets R 1e-5) and Fuller's cut strips
// (50 m offsets on the sphere of radius a).
const GeodesicCase kBerghausGeodesic{6367449.145823, 0.0, -160.0 * kDeg, 30.0 * kDeg, 63.67449145823, 72 * kDeg};
const GeodesicCase kFullerGeodesic{kWgsA, 0.0, 36.52 * kDeg, -50.1 * kDeg, 50.0, 112 * kDeg};

void direct_ours(benchmark::State& state, const GeodesicCase& g)
{
    double lon, lat;
    for (auto _ : state) {
        // The results come first in the argument list, and longitude goes before latitude
        // throughout, the reverse of GeographicLib's order.
        qo_geodesic_coordinate(&lon, &lat, g.a, g.e2, g.lon, g.lat, g.dist, g.az);
        benchmark::DoNotOptimize(lon);
        benchmark::DoNotOptimize(lat);
    }
}

void direct_geographiclib(benchmark::State& state, const GeodesicCase& g)
{
    // GeographicLib takes the flattening, derived here from the squared eccentricity: 0.00669438
    // gives about 0.00335281, and 0 gives 0, a sphere. The object is built outside the loop, so
    // its set-up is not timed.
    const GeographicLib::Geodesic geod(g.a, 1.0 - std::sqrt(1.0 - g.e2));
    double lon, lat;
    for (auto _ : state) {
        // Latitude goes before longitude on input and output, and the results come back in
        // degrees.
        geod.Direct(g.lat / kDeg, g.lon / kDeg, g.az / kDeg, g.dist, lat, lon);
        benchmark::DoNotOptimize(lon);
        benchmark::DoNotOptimize(lat);
    }
}

void inverse_ours(benchmark::State& state, const GeodesicCase& g)
{
    double lon2, lat2, d, az1, az2;
    // The second point is found untimed, 2000 km along the case's azimuth. The case's own dist is
    // not used, so the inverse problems are long lines even where the direct ones are 100 m or
    // less.
    qo_geodesic_coordinate(&lon2, &lat2, g.a, g.e2, g.lon, g.lat, 2.0e6, g.az);
    for (auto _ : state) {
        qo_geodesic_distance(&d, &az1, &az2, g.a, g.e2, g.lon, g.lat, lon2, lat2);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(az1);
    }
}

void inverse_geographiclib(benchmark::State& state, const GeodesicCase& g)
{
    const GeographicLib::Geodesic geod(g.a, 1.0 - std::sqrt(1.0 - g.e2));
    double lon2, lat2, d, az1, az2;
    // The end point comes from GeographicLib itself and is already in degrees, which is why lat2
    // and lon2 are passed to Inverse without the division.
    geod.Direct(g.lat / kDeg, g.lon / kDeg, g.az / kDeg, 2.0e6, lat2, lon2);
    for (auto _ : state) {
        geod.Inverse(g.lat / kDeg, g.lon / kDeg, lat2, lon2, d, az1, az2);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(az1);
    }
}

}  // namespace

// One generation per repetition, 1000 repetitions: the reported median is that of 1000.
#define HORIZON_GENERATION(name, make) \
    BENCHMARK_CAPTURE(generate, name, make)->Iterations(1)->Repetitions(1000)->ReportAggregatesOnly(true)
// The first argument is only the label in the report; the second is the function that builds the
// case.
HORIZON_GENERATION(hotine_45_45, hotine);
HORIZON_GENERATION(two_point_equidistant, tpeqd);
HORIZON_GENERATION(krovak, krovak);
HORIZON_GENERATION(geostationary, geostationary);
HORIZON_GENERATION(new_zealand_map_grid, nzmg);
HORIZON_GENERATION(berghaus_star_oblique_88, berghaus_88);
HORIZON_GENERATION(fuller_whole_net, fuller);
// Written out because the macro above is tied to generate; the settings are repeated so that the
// raster and the plain net are measured alike.
BENCHMARK_CAPTURE(generate_raster, fuller_raster_whole_net, fuller)
    ->Iterations(1)
    ->Repetitions(1000)
    ->ReportAggregatesOnly(true);
HORIZON_GENERATION(peirce_quincuncial_oblique, peirce_oblique);
HORIZON_GENERATION(transverse_cylindrical_equal_area, tcea);
// No iteration count is fixed here, so the library chooses one, and the evaluations are averaged
// over it.
BENCHMARK(peirce_notch);

// Each outline is registered for both forward functions with the same label and builder, so the
// paired rows project identical points.
BENCHMARK_CAPTURE(forward_ours, hotine_outline, hotine_outline);
BENCHMARK_CAPTURE(forward_proj, hotine_outline, hotine_outline);
BENCHMARK_CAPTURE(forward_ours, geostationary_outline, geostationary_outline);
BENCHMARK_CAPTURE(forward_proj, geostationary_outline, geostationary_outline);
BENCHMARK_CAPTURE(forward_ours, bonne_outline, bonne_outline);
BENCHMARK_CAPTURE(forward_proj, bonne_outline, bonne_outline);
BENCHMARK_CAPTURE(forward_ours, cassini_outline, cassini_outline);
BENCHMARK_CAPTURE(forward_proj, cassini_outline, cassini_outline);
BENCHMARK_CAPTURE(forward_ours, goode_interrupted_outline, goode_outline);
BENCHMARK_CAPTURE(forward_proj, goode_interrupted_outline, goode_outline);
BENCHMARK_CAPTURE(forward_ours, hammer_outline, hammer_outline);
BENCHMARK_CAPTURE(forward_proj, hammer_outline, hammer_outline);
BENCHMARK_CAPTURE(forward_ours, wagner_iv_outline, wagner_iv_outline);
BENCHMARK_CAPTURE(forward_proj, wagner_iv_outline, wagner_iv_outline);
BENCHMARK_CAPTURE(forward_ours, tcea_outline, tcea_outline);
BENCHMARK_CAPTURE(forward_proj, tcea_outline, tcea_outline);

// Each geodesic case is registered four times under one label: direct and inverse, ours and
// GeographicLib's. A new case needs all four to be comparable.
BENCHMARK_CAPTURE(direct_ours, hotine, kHotineGeodesic);
BENCHMARK_CAPTURE(direct_geographiclib, hotine, kHotineGeodesic);
BENCHMARK_CAPTURE(inverse_ours, hotine, kHotineGeodesic);
BENCHMARK_CAPTURE(inverse_geographiclib, hotine, kHotineGeodesic);
BENCHMARK_CAPTURE(direct_ours, two_point_equidistant, kTpeqdGeodesic);
BENCHMARK_CAPTURE(direct_geographiclib, two_point_equidistant, kTpeqdGeodesic);
BENCHMARK_CAPTURE(inverse_ours, two_point_equidistant, kTpeqdGeodesic);
BENCHMARK_CAPTURE(inverse_geographiclib, two_point_equidistant, kTpeqdGeodesic);
BENCHMARK_CAPTURE(direct_ours, berghaus_star, kBerghausGeodesic);
BENCHMARK_CAPTURE(direct_geographiclib, berghaus_star, kBerghausGeodesic);
BENCHMARK_CAPTURE(inverse_ours, berghaus_star, kBerghausGeodesic);
BENCHMARK_CAPTURE(inverse_geographiclib, berghaus_star, kBerghausGeodesic);
BENCHMARK_CAPTURE(direct_ours, fuller, kFullerGeodesic);
BENCHMARK_CAPTURE(direct_geographiclib, fuller, kFullerGeodesic);
BENCHMARK_CAPTURE(inverse_ours, fuller, kFullerGeodesic);
BENCHMARK_CAPTURE(inverse_geographiclib, fuller, kFullerGeodesic);
