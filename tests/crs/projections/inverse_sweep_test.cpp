// Sweeps the inverse of every projection in the projection list (both library forms: the
// morvane build, QUILLET_MORVANE_REVISION, walks its own shorter list) over a coarse grid of
// plane points around and well outside the projection's extent, on an ellipsoid and on a
// sphere, with the method's default parameters and with the origin latitude moved to either
// pole and to 30 degrees. A point the inverse reports as converted (a one-point call answering
// 1) must have a finite longitude and a latitude within [-90, 90] degrees: a point that has no
// geographic position must be refused, not handed on as a number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_datum.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_pcsinfo.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_projection.h"
#include "crs/core/qo_spheroid.h"

namespace {

constexpr double kDegree = 0.017453292519943295;

struct Figure {
    const char* label;
    double a;
    double flattening;
};
constexpr Figure kFigures[] = {{"WGS 84", 6378137.0, 1.0 / 298.257223563}, {"sphere", 6371000.0, 0.0}};

// The origin latitude of the variant (slots 6 and 11, whichever the method has), or NaN for the
// method's defaults as they are.
constexpr double kOriginLatitudes[] = {NAN, 90.0, -90.0, 30.0};

struct ObjectDeleter {
    void operator()(void* p) const { qo_object_del(p); }
};
using ProjcsPtr = std::unique_ptr<qo_projcs, ObjectDeleter>;

// The method's default parameters (as its horizon record lists them) with the origin latitude
// set; null when the method rejects them.
ProjcsPtr build(const qo_prj_vector* rec, const Figure& fig, double origin_lat, bool* moved)
{
    qo_projection* prj = qo_projection_new(rec->name);
    if (!prj) return nullptr;
    qo_parameter* slots[QO_PARM_COUNT] = {};
    qo_projection_defaults(prj, slots);
    *moved = false;
    if (!std::isnan(origin_lat)) {
        for (int s : {6, 11})
            if (slots[s]) {
                qo_parameter_value_set(slots[s], origin_lat);
                *moved = true;
            }
    }
    qo_datum* datum = qo_datum_new("D_Test", qo_spheroid_new("Test", fig.a, fig.flattening));
    qo_geogcs* gcs =
        qo_geogcs_new("GCS_Test", datum, qo_primem_new("Greenwich", 0.0), qo_angunit_new("Degree", kDegree));
    qo_linunit* unit = qo_linunit_new("Meter", 1.0);
    qo_projcs* pcs = qo_projcs_new("Test", gcs, prj, slots, unit);
    if (!pcs) {
        qo_geogcs_del(gcs);
        qo_projection_del(prj);
        qo_linunit_del(unit);
        for (qo_parameter* p : slots)
            qo_parameter_del(p);
    }
    return ProjcsPtr(pcs);
}

// The projected extent as computed, or a box of 4e7 m around the origin.
void extent(qo_projcs* pcs, double* lo, double* hi)
{
    lo[0] = lo[1] = -2e7;
    hi[0] = hi[1] = 2e7;
    qo_pcsinfo* info = qo_pcsinfo_generate_extended(pcs, 3);
    if (info && (info->flags & QO_PCSINFO_HAS_EXTENT) && std::isfinite(info->minx) && std::isfinite(info->maxx) &&
        std::isfinite(info->miny) && std::isfinite(info->maxy) && info->maxx > info->minx &&
        info->maxy > info->miny) {
        lo[0] = info->minx;
        lo[1] = info->miny;
        hi[0] = info->maxx;
        hi[1] = info->maxy;
    }
    qo_pcsinfo_del(info);
}

// 41 x 41 points over the extent widened to twice its size either way (the extent's edges and
// centre lines among them), and points far beyond it.
std::vector<std::pair<double, double>> grid(const double* lo, const double* hi)
{
    std::vector<std::pair<double, double>> pts;
    const double cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2;
    const double hx = (hi[0] - lo[0]) / 2, hy = (hi[1] - lo[1]) / 2;
    for (int i = -20; i <= 20; ++i)
        for (int j = -20; j <= 20; ++j)
            pts.emplace_back(cx + hx * i / 10.0, cy + hy * j / 10.0);
    for (double far : {1e8, 1e10})
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                if (i || j) pts.emplace_back(far * i, far * j);
    return pts;
}

TEST(InverseSweep, ConvertedPointsAreOnTheEarth)
{
    int systems = 0;
    for (int r = 0; qo_projlist_tbl[r]; ++r) {
        const qo_prj_vector* rec = qo_projlist_tbl[r];
        for (const Figure& fig : kFigures) {
            for (double lat0 : kOriginLatitudes) {
                bool moved = false;
                ProjcsPtr pcs = build(rec, fig, lat0, &moved);
                if (!std::isnan(lat0) && !moved) continue;
                if (!pcs) continue;  // parameters the method refuses (a pole it cannot centre on)
                ++systems;
                double lo[2], hi[2];
                extent(pcs.get(), lo, hi);
                int reported = 0;
                for (const auto& [x, y] : grid(lo, hi)) {
                    double p[2] = {x, y};
                    if (qo_proj_to_geog(pcs.get(), 1, p) < 1) continue;
                    if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::fabs(p[1]) <= 90.0) continue;
                    if (++reported > 3) continue;  // a few points per system tell the fault
                    ADD_FAILURE() << rec->name << " on the " << fig.label << ", origin latitude "
                                  << (moved ? std::to_string(lat0) : std::string("default")) << ": inverse of ("
                                  << x << ", " << y << ") reported converted as (" << p[0] << ", " << p[1] << ")";
                }
            }
        }
    }
    EXPECT_GT(systems, 150);
}

// Methods whose forward image of a pole is not the pole's alone, so that its inverse is rightly
// another point.
struct Excused {
    const char* method;
    const char* why;
};
constexpr Excused kPoleExcused[] = {
    {"Local", "the forward does not refuse the far hemisphere: the far pole lands on a near point"},
    {"New_Zealand_Map_Grid", "a polynomial fitted to New Zealand: far outside it the forward folds over"},
};

bool pole_excused(const char* method)
{
    for (const Excused& e : kPoleExcused)
        if (std::string(e.method) == method) return true;
    return false;
}

// +1 or -1, the side of the map's pole line (through the pole's image (x, y) at lon) away from
// the equator, when the pole is a straight line along x; 0 otherwise.
double pole_line_side(qo_projcs* pcs, double lon, double pole, double x, double y)
{
    double other[2] = {lon + 40.0, pole}, equator[2] = {lon, 0.0};
    if (qo_geog_to_proj(pcs, 1, other) < 1 || qo_geog_to_proj(pcs, 1, equator) < 1) return 0.0;
    if (!(std::fabs(other[0] - x) > 1.0) || !(std::fabs(other[1] - y) <= 1e-6)) return 0.0;
    return y > equator[1] ? 1.0 : -1.0;
}

// Where a pole has an image, the inverse of that image is the pole: converted, with the pole's
// latitude, not refused and not NaN. Near a pole an inverse's arcsine or square root loses half
// the digits (1e-8 radians), hence the tolerance of 1e-5 degrees.
TEST(InverseSweep, PoleImagesComeBackToThePole)
{
    for (int r = 0; qo_projlist_tbl[r]; ++r) {
        const qo_prj_vector* rec = qo_projlist_tbl[r];
        if (pole_excused(rec->name)) continue;
        for (const Figure& fig : kFigures) {
            for (double lat0 : kOriginLatitudes) {
                bool moved = false;
                ProjcsPtr pcs = build(rec, fig, lat0, &moved);
                if ((!std::isnan(lat0) && !moved) || !pcs) continue;
                for (double pole : {90.0, -90.0}) {
                    for (double lon : {0.0, 30.0, -100.0}) {
                        double p[2] = {lon, pole};
                        if (qo_geog_to_proj(pcs.get(), 1, p) < 1 || !std::isfinite(p[0]) || !std::isfinite(p[1]))
                            continue;
                        // Images so far out that the plane's rounding hides the pole are no test.
                        if (std::fabs(p[0]) > 1e9 || std::fabs(p[1]) > 1e9) continue;
                        const double x = p[0], y = p[1];
                        const int n = qo_proj_to_geog(pcs.get(), 1, p);
                        const std::string where = std::string(rec->name) + " on the " + fig.label +
                                                  ", origin latitude " +
                                                  (moved ? std::to_string(lat0) : std::string("default")) +
                                                  ": pole " + std::to_string(pole) + " at longitude " +
                                                  std::to_string(lon) + ", image (" + std::to_string(x) + ", " +
                                                  std::to_string(y) + ")";
                        EXPECT_EQ(n, 1) << where;
                        EXPECT_NEAR(p[1], pole, 1e-5) << where;
                        // Where the pole is a straight line along x (pseudocylindrical and
                        // cylindrical maps), a northing a tenth of a millimetre beyond it, as a
                        // printed coordinate rounds, is still the pole.
                        const double beyond = pole_line_side(pcs.get(), lon, pole, x, y);
                        if (beyond == 0.0) continue;
                        double q[2] = {x, y + beyond * 1e-4};
                        EXPECT_EQ(qo_proj_to_geog(pcs.get(), 1, q), 1) << where << ", beyond the pole line";
                        EXPECT_NEAR(q[1], pole, 1e-5) << where << ", beyond the pole line";
                    }
                }
            }
        }
    }
}

}  // namespace
