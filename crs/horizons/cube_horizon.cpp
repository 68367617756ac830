// Horizon of the Cube projection, code 43055: six square faces of side a pi/2, the four
// equatorial faces in a row (columns 0 to 3 from west to east, column k covering the longitudes
// lam0 - 180 + 90k .. lam0 - 90 + 90k and x from -pi a + k pi a/2), the north face above column
// r and the south face below column c, layout L = 4 r + c (Option 0 to 15). Layouts 901 and 902
// draw the northern or southern hemisphere in one square about its pole.
// The valid region is the globe less the seams where the polar faces are cut from the columns
// they are not attached to (the bands 2e-7 rad either side of latitude +-45 degrees over those
// columns) and a channel along the antimeridian of lam0 that joins them; it is one excluded ring
// when the two faces hang on neighbouring or equal columns and two rings otherwise. Line
// elements (kind 2, no area) follow: the meridians of the polar faces' diagonals and the edges
// where the faces are attached; the point relation skips them.
// The raster slots tile layout 1 about meridian 0 into face pieces: the equatorial row and the
// four triangles of each polar face, as geographic quarters of the caps and as net triangles.
//   slot 0, 1  False_Easting, False_Northing  metres (the raster tiles only)
//   slot 2     Central_Meridian               radians
//   slot 15    Option                         layout, read as value + 0.001 truncated
#include <cmath>
#include <initializer_list>

#include "crs/core/qo_parameter.h"
#include "crs/horizons/horizon_internal.h"

namespace qo::hzn::cube {

constexpr double kNp = 0.7853983633974483;   // pi/4 + 2e-7
constexpr double kNm = 0.7853979633974483;   // pi/4 - 2e-7
constexpr double kSm = -kNm, kSp = -kNp;
constexpr double kE = kSliver;
constexpr double kW = -kPi - 1e-7, kW1 = -kPi + 2e-7, kE1 = kPi - 2e-7, kEE = kPi + 1e-7;
constexpr double kQ = kPi / 4.0, kH = kHalfPi, kP = kPi, kP3 = 3.0 * kPi / 2.0;
constexpr int kNorth = 901, kSouth = 902;

// The layout of the vector horizons: 0 to 15, 901 or 902.
int layout_of(double option)
{
    const int l = int_parm(option);
    if (l < 0)
        return 0;
    if (l >= 16 && l != kNorth && l != kSouth)
        return 15;
    return l;
}

int meridian_replicate(double m)
{
    if (m == 0.0)
        return QO_HORIZON_REPLICATE_BOTH;
    return m > 0.0 ? QO_HORIZON_REPLICATE_WEST : QO_HORIZON_REPLICATE_EAST;
}

// A run of longitudes along one latitude.
struct Run {
    double lat;
    std::initializer_list<double> lons;
};
using Ring = std::initializer_list<Run>;

// ---- One excluded ring: the north list for r, the south list for c ------------------------

const Ring kNorthLists[4] = {
    {{kNm, {-kE, -kH, -kP, -kP3}}, {kNp, {-kP3, -kP, -kH, 0.0, kE}}},
    {{kNm, {-kE, -kH, -kP}}, {kNp, {-kP, -kH, 0.0, kH}}, {kNm, {kH, kE}}},
    {{kNm, {-kE, -kH}}, {kNp, {-kH, 0.0, kH, kP}}, {kNm, {kP, kH, kE}}},
    {{kNp, {-kE, 0.0, kH, kP, kP3}}, {kNm, {kP3, kP, kH, kE}}},
};
const Ring kSouthLists[4] = {
    {{kSp, {kE, 0.0, -kH, -kP, -kP3}}, {kSm, {-kP3, -kP, -kH, -kE}}},
    {{kSm, {kE, kH}}, {kSp, {kH, 0.0, -kH, -kP}}, {kSm, {-kP, -kH, -kE}}},
    {{kSm, {kE, kH, kP}}, {kSp, {kP, kH, 0.0, -kH}}, {kSm, {-kH, -kE}}},
    {{kSm, {kE, kH, kP, kP3}}, {kSp, {kP3, kP, kH, 0.0, -kE}}},
};

// The three runs of a list: before, at and after the run on the outer latitude (N+ or S+).
struct Runs {
    const Run* before = nullptr;
    const Run* outer = nullptr;
    const Run* after = nullptr;
};
Runs runs_of(const Ring& list, double outer_lat)
{
    Runs r;
    for (const Run& run : list) {
        if (run.lat == outer_lat)
            r.outer = &run;
        else if (!r.outer)
            r.before = &run;
        else
            r.after = &run;
    }
    return r;
}
size_t size_of(const Run* r) { return r ? r->lons.size() : 0; }
double first(const Run* r) { return *r->lons.begin(); }
double last(const Run* r) { return *(r->lons.end() - 1); }

// Width of one side of the excluded area beyond the channel, from the longer of the two runs
// that reach it (the south run rises in longitude, the north run falls).
double side_width(const Run* south, const Run* north)
{
    if (!south && !north)
        return 0.0;
    if (size_of(south) < size_of(north))
        return first(north) - last(north) + kSliver;
    return last(south) - first(south) + kSliver;
}

bool fill_ring(qo_horizon* el, std::initializer_list<const Ring*> lists, double shift, int replicate)
{
    int n = 1;
    for (const Ring* list : lists)
        for (const Run& run : *list)
            n += static_cast<int>(run.lons.size());
    el->kind = QO_HORIZON_POLYGON;
    el->inclusive = 0;
    el->replicate = replicate;
    el->points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 2 * n, 0, 0));
    if (!el->points)
        return false;
    el->npoints = n;
    int k = 0;
    for (const Ring* list : lists)
        for (const Run& run : *list)
            for (double lon : run.lons)
                set(el, k++, lon + shift, run.lat);
    set(el, k, pt(el, 0)[0], pt(el, 0)[1]);
    return true;
}

bool one_ring(qo_horizon* el, int r, int c, double lam0)
{
    double A = qo_delta(qo_delta(lam0) + kPi);
    const Runs n = runs_of(kNorthLists[r], kNp), s = runs_of(kSouthLists[c], kSp);
    // The area reaches east of the channel by w3 (the south run before the outer one or the
    // north run after it) and west by w1 (the south run after, the north run before).
    const double w3 = side_width(s.before, n.after);
    const double w1 = side_width(s.after, n.before);
    const double h = (w1 + w3) / 2.0;
    if ((w3 + A) - h < h - kTwoPi)
        A += kTwoPi;
    const double lo = A + w3 - kTwoPi, hi = A + w3 - 2.0 * h + kTwoPi;
    int replicate;
    if (hi >= kTwoPi)
        replicate = lo > -kTwoPi ? QO_HORIZON_REPLICATE_WEST : QO_HORIZON_REPLICATE_NONE;
    else
        replicate = lo <= -kTwoPi ? QO_HORIZON_REPLICATE_EAST : QO_HORIZON_REPLICATE_BOTH;
    return fill_ring(el, {&kNorthLists[r], &kSouthLists[c]}, A, replicate);
}

// ---- Two excluded rings (faces on columns two or three apart) ------------------------------

struct TwoRings {
    int layout;
    Ring first, second;
};
const TwoRings kTwoRings[] = {
    {2,
     {{kNp, {kW, kW1}}, {kSm, {kW1, -kH, 0.0}}, {kSp, {0.0, -kH, kW}}},
     {{kSp, {kEE, kH}}, {kSm, {kH, kE1}}, {kNm, {kE1, kH, 0.0, -kH}}, {kNp, {-kH, 0.0, kH, kEE}}}},
    {3,
     {{kNp, {kW, kW1}}, {kSm, {kW1, -kH, 0.0, kH}}, {kSp, {kH, 0.0, -kH, kW}}},
     {{kSp, {kEE, kE1}}, {kNm, {kE1, kH, 0.0, -kH}}, {kNp, {-kH, 0.0, kH, kEE}}}},
    {7,
     {{kNp, {kW, -kH}}, {kNm, {-kH, kW1}}, {kSm, {kW1, -kH, 0.0, kH}}, {kSp, {kH, 0.0, -kH, kW}}},
     {{kSp, {kEE, kE1}}, {kNm, {kE1, kH, 0.0}}, {kNp, {0.0, kH, kEE}}}},
    {8,
     {{kNp, {kW, -kH, 0.0}}, {kNm, {0.0, -kH, kW1}}, {kSp, {kW1, kW}}},
     {{kSp, {kEE, kH, 0.0, -kH}}, {kSm, {-kH, 0.0, kH, kE1}}, {kNm, {kE1, kH}}, {kNp, {kH, kEE}}}},
    {12,
     {{kNp, {kW, -kH, 0.0, kH}}, {kNm, {kH, 0.0, -kH, kW1}}, {kSp, {kW1, kW}}},
     {{kSp, {kEE, kH, 0.0, -kH}}, {kSm, {-kH, 0.0, kH, kE1}}, {kNp, {kE1, kEE}}}},
    {13,
     {{kNp, {kW, -kH, 0.0, kH}}, {kNm, {kH, 0.0, -kH, kW1}}, {kSm, {kW1, -kH}}, {kSp, {-kH, kW}}},
     {{kSp, {kEE, kH, 0.0}}, {kSm, {0.0, kH, kE1}}, {kNp, {kE1, kEE}}}},
};

bool two_rings(qo_horizon* h, int layout, double lam0)
{
    double a = qo_delta(qo_delta(lam0) + kPi) + kPi;
    if (a >= kPi)
        a -= kTwoPi;
    const double tol = (1.0 + (std::fabs(a) + kPi) / 2.0) * QO_EPS;
    int replicate = QO_HORIZON_REPLICATE_BOTH;
    if (std::fabs(a + kPi) <= tol)
        replicate = QO_HORIZON_REPLICATE_EAST;
    else if (std::fabs(a - kPi) <= tol)
        replicate = QO_HORIZON_REPLICATE_WEST;
    for (const TwoRings& t : kTwoRings) {
        if (t.layout != layout)
            continue;
        return fill_ring(&h[0], {&t.first}, a, replicate) && fill_ring(&h[1], {&t.second}, a, replicate);
    }
    return false;
}

// ---- Line elements ------------------------------------------------------------------------

bool segment(qo_horizon* el, double x0, double y0, double x1, double y1, int replicate)
{
    el->kind = QO_HORIZON_SEGMENT;
    el->inclusive = 1;
    el->replicate = replicate;
    el->points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 4, 0, 0));
    if (!el->points)
        return false;
    el->npoints = 2;
    set(el, 0, x0, y0);
    set(el, 1, x1, y1);
    return true;
}

// The eight meridians of the polar faces' diagonals.
bool diagonals(qo_horizon* el, double lam0)
{
    for (int j = 0; j < 8; ++j) {
        const double m = qo_delta(qo_delta(lam0) + (j % 4) * kHalfPi);
        const bool ok = j < 4 ? segment(&el[j], m, kQ, m, kHalfPi, meridian_replicate(m))
                              : segment(&el[j], m, -kHalfPi, m, -kQ, meridian_replicate(m));
        if (!ok)
            return false;
    }
    return true;
}

// The edge along which a polar face hangs on column k, at the latitude.
bool attached_edge(qo_horizon* el, int k, double lat, double lam0)
{
    double l0 = qo_delta(qo_delta(lam0) + (k - 2) * kHalfPi), l1 = l0 + kHalfPi;
    double m = (l0 + l1) / 2.0;
    if (std::fabs(m) > kPi) {
        const double d = m > 0.0 ? -kTwoPi : kTwoPi;
        l0 += d;
        l1 += d;
        m += d;
    }
    int replicate = QO_HORIZON_REPLICATE_BOTH;
    if (std::fabs(m) > kQ)
        replicate = m > 0.0 ? QO_HORIZON_REPLICATE_WEST : QO_HORIZON_REPLICATE_EAST;
    return segment(el, l0, lat, l1, lat, replicate);
}

qo_horizon* hemisphere_gcs(int layout, double lam0)
{
    HorizonGuard h(qo_horizon_allocate(5));
    if (!h.get())
        return nullptr;
    const double lo = layout == kNorth ? 0.0 : -kHalfPi, hi = layout == kNorth ? kHalfPi : 0.0;
    qo_horizon* e = h.get();
    e[0].kind = QO_HORIZON_ENVELOPE;
    e[0].inclusive = 1;
    e[0].points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 4, 0, 0));
    if (!e[0].points)
        return nullptr;
    e[0].npoints = 2;
    set(&e[0], 0, -(kTwoPi + kSliver), lo);
    set(&e[0], 1, kTwoPi + kSliver, hi);
    for (int i = -1; i <= 2; ++i) {
        const double m = qo_delta(lam0 + i * kHalfPi);
        if (!segment(&e[i + 2], m, lo, m, hi, meridian_replicate(m)))
            return nullptr;
    }
    return h.release();
}

qo_horizon* layout_gcs(int layout, double lam0)
{
    const int r = layout / 4, c = layout % 4;
    const bool split = std::abs(r - c) >= 2;
    const int rings = split ? 2 : 1;
    HorizonGuard h(qo_horizon_allocate(rings + 10));
    qo_horizon* e = h.get();
    if (!e)
        return nullptr;
    if (!(split ? two_rings(e, layout, lam0) : one_ring(e, r, c, lam0)))
        return nullptr;
    if (!diagonals(&e[rings], lam0) || !attached_edge(&e[rings + 8], c, -kQ, lam0) ||
        !attached_edge(&e[rings + 9], r, kQ, lam0))
        return nullptr;
    return h.release();
}

// ---- Projected horizon --------------------------------------------------------------------

qo_horizon* hemisphere_pcs(int layout, double a)
{
    const double x0 = layout == kNorth ? a * -3.9269908169872414 : a * -2.356194490192345;
    const double y0 = layout == kNorth ? 0.0 : -kPi * a;
    const double x1 = layout == kNorth ? -kPi * a / 4.0 : kPi * a / 4.0;
    const double y1 = layout == kNorth ? kPi * a : 0.0;
    HorizonGuard h(qo_horizon_allocate(3));
    qo_horizon* e = h.get();
    if (!e)
        return nullptr;
    e[0].kind = QO_HORIZON_ENVELOPE;
    e[0].inclusive = 1;
    e[0].points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 4, 0, 0));
    if (!e[0].points)
        return nullptr;
    e[0].npoints = 2;
    set(&e[0], 0, x0, y0);
    set(&e[0], 1, x1, y1);
    if (!segment(&e[1], x0, y0, x1, y1, QO_HORIZON_REPLICATE_NONE) ||
        !segment(&e[2], x0, y1, x1, y0, QO_HORIZON_REPLICATE_NONE))
        return nullptr;
    return h.release();
}

qo_horizon* layout_pcs(int layout, double a)
{
    const int r = layout / 4, c = layout % 4;
    const double col = kPi * a / 2.0, q = kPi * a / 4.0, t = 3.0 * kPi * a / 4.0;
    HorizonGuard h(qo_horizon_allocate(5));
    qo_horizon* e = h.get();
    if (!e)
        return nullptr;
    e[0].kind = QO_HORIZON_POLYGON;
    e[0].inclusive = 1;
    e[0].points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 30, 0, 0));
    if (!e[0].points)
        return nullptr;
    e[0].npoints = 15;
    int k = 0;
    double x = -kPi * a;
    for (int i = 0; i <= 3; ++i) {
        set(&e[0], k++, x, q);
        if (i == r)
            set(&e[0], k++, x, t);
        x += col;
        if (i == r)
            set(&e[0], k++, x, t);
    }
    set(&e[0], k++, kPi * a, q);
    x = kPi * a;
    for (int i = 3; i >= 0; --i) {
        set(&e[0], k++, x, -q);
        if (i == c)
            set(&e[0], k++, x, -t);
        x -= col;
        if (i == c)
            set(&e[0], k++, x, -t);
    }
    set(&e[0], k++, -kPi * a, -q);
    set(&e[0], k, pt(&e[0], 0)[0], pt(&e[0], 0)[1]);
    const double ra = -kPi * a + r * col, rb = ra + col, ca = -kPi * a + c * col, cb = ca + col;
    if (!segment(&e[1], ra, q, rb, t, QO_HORIZON_REPLICATE_NONE) || !segment(&e[2], ra, t, rb, q, QO_HORIZON_REPLICATE_NONE) ||
        !segment(&e[3], ca, -t, cb, -q, QO_HORIZON_REPLICATE_NONE) || !segment(&e[4], ca, -q, cb, -t, QO_HORIZON_REPLICATE_NONE))
        return nullptr;
    return h.release();
}

// ---- Raster tiles of layout 1 --------------------------------------------------------------

bool raster_layout(const double* parm)
{
    return int_parm(parm[15]) == 1 && zero(qo_delta(parm[2]));
}

bool closed_ring(qo_horizon* el, std::initializer_list<double> xy, int replicate)
{
    const int n = static_cast<int>(xy.size() / 2) + 1;
    el->kind = QO_HORIZON_POLYGON;
    el->inclusive = 1;
    el->replicate = replicate;
    el->points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 2 * n, 0, 0));
    if (!el->points)
        return false;
    el->npoints = n;
    int k = 0;
    for (double v : xy)
        el->points[k++] = v;
    set(el, n - 1, el->points[0], el->points[1]);
    return true;
}

qo_horizon* raster_gcs()
{
    HorizonGuard h(qo_horizon_allocate(9));
    qo_horizon* e = h.get();
    if (!e)
        return nullptr;
    if (!closed_ring(&e[0], {-kPi, -kQ, -kPi, kQ, kPi, kQ, kPi, -kQ}, QO_HORIZON_REPLICATE_BOTH))
        return nullptr;
    const double west[4] = {-kPi, -kHalfPi, 0.0, kHalfPi};
    const int replicate[4] = {QO_HORIZON_REPLICATE_EAST, QO_HORIZON_REPLICATE_EAST, QO_HORIZON_REPLICATE_WEST,
                              QO_HORIZON_REPLICATE_WEST};
    for (int i = 0; i < 4; ++i) {
        const double w = west[i], o = w + kHalfPi;
        if (!closed_ring(&e[1 + i], {o, kQ, w, kQ, w, kHalfPi, o, kHalfPi}, replicate[i]) ||
            !closed_ring(&e[5 + i], {w, -kQ, o, -kQ, o, -kHalfPi, w, -kHalfPi}, replicate[i]))
            return nullptr;
    }
    return h.release();
}

qo_horizon* raster_pcs(double a, double fe, double fn)
{
    HorizonGuard h(qo_horizon_allocate(9));
    qo_horizon* e = h.get();
    if (!e)
        return nullptr;
    const double p = kPi * a, hp = p / 2.0, q = p / 4.0, t = 3.0 * p / 4.0;
    if (!closed_ring(&e[0], {fe - p, fn - q, fe - p, fn + q, fe + p, fn + q, fe + p, fn - q}, QO_HORIZON_REPLICATE_NONE))
        return nullptr;
    // The north face of column 0 and the south face of column 1, each cut by its diagonals
    // into the triangles of its edges and its centre.
    const double nx = fe - t, ny = fn + hp, sx = fe - q, sy = fn - hp;
    const double north[4][4] = {{fe - hp, fn + q, fe - p, fn + q},
                                {fe - hp, fn + t, fe - hp, fn + q},
                                {fe - p, fn + t, fe - hp, fn + t},
                                {fe - p, fn + q, fe - p, fn + t}};
    const double south[4][4] = {{fe - hp, fn - t, fe - hp, fn - q},
                                {fe - hp, fn - q, fe, fn - q},
                                {fe, fn - q, fe, fn - t},
                                {fe, fn - t, fe - hp, fn - t}};
    for (int i = 0; i < 4; ++i) {
        const double* n = north[i];
        const double* s = south[i];
        if (!closed_ring(&e[1 + i], {n[0], n[1], n[2], n[3], nx, ny}, QO_HORIZON_REPLICATE_NONE) ||
            !closed_ring(&e[5 + i], {s[0], s[1], s[2], s[3], sx, sy}, QO_HORIZON_REPLICATE_NONE))
            return nullptr;
    }
    return h.release();
}

}  // namespace qo::hzn::cube

namespace {

using namespace qo::hzn;
using namespace qo::hzn::cube;

int qo_hzn_cube_info(qo_pcsinfo* info, qo_projcs*, const qo_spheroid_ae*, const double* parm, double factor)
{
    info->pole_codes = 0x66;
    info->flags = static_cast<unsigned char>((info->flags & 0xA2) | 0x4D);
    info->central_meridian = parm[2] / factor;
    return 0;
}

int qo_hzn_cube_dflts(qo_parameter** parms)
{
    return store_defaults(parms, {kFalseEasting, kFalseNorthing, kCentralMeridian, kOption});
}

// Every layout 0 to 15 has the extent of layout 0: the equatorial row from -180 to 180 degrees
// and the middle of the polar faces' outer edges; the hemispheric layouts the four equator
// points at the square's corners.
int qo_hzn_cube_pcsminmax(qo_projcs* pcs, double* min, double* max)
{
    qo_projcs* clone = clone_at_zero_meridian(pcs);
    if (!clone)
        return 0;
    qo_parameter** slots = qo_projcs_parameters_ptr(clone);
    const int layout = layout_of(slots[15] ? qo_parameter_value(slots[15]) : 0.0);
    const double u = angular_factor(clone), d = kPi / 180.0 / u;
    if (layout != kNorth && layout != kSouth) {
        if (slots[15])
            qo_parameter_value_set(slots[15], 0.0);
        else
            slots[15] = qo_parameter_new("Option", 0.0);
        qo_projcs_unload_constants(clone);
        const double edge = 0.7853981635974483 / u;  // pi/4 + 2e-10
        double xy[8] = {-180 * d, 0.0, 45 * d, edge, 180 * d, 0.0, 45 * d, -edge};
        return extent_of_points(clone, 4, xy, min, max);
    }
    double xy[8] = {-135 * d, 0.0, -45 * d, 0.0, 45 * d, 0.0, 135 * d, 0.0};
    return extent_of_points(clone, 4, xy, min, max);
}

qo_horizon* qo_hzn_cube_horizon_gcs(const qo_spheroid_ae*, const double* parm)
{
    const int layout = layout_of(parm[15]);
    if (layout == kNorth || layout == kSouth)
        return hemisphere_gcs(layout, parm[2]);
    return layout_gcs(layout, parm[2]);
}

qo_horizon* qo_hzn_cube_horizon_pcs(const qo_spheroid_ae* sph, const double* parm)
{
    const int layout = layout_of(parm[15]);
    if (layout == kNorth || layout == kSouth)
        return hemisphere_pcs(layout, sph->a);
    return layout_pcs(layout, sph->a);
}

qo_horizon* qo_hzn_cube_horizon_gcs_raster(const qo_spheroid_ae*, const double* parm)
{
    return raster_layout(parm) ? raster_gcs() : nullptr;
}

qo_horizon* qo_hzn_cube_horizon_pcs_raster(const qo_spheroid_ae* sph, const double* parm)
{
    return raster_layout(parm) ? raster_pcs(sph->a, parm[0], parm[1]) : nullptr;
}

}  // namespace

extern "C" const qo_hzn_vector qo_hzn_cube_vector = {
    43055, 0, qo_hzn_cube_horizon_gcs, qo_hzn_cube_horizon_pcs, qo_hzn_cube_horizon_gcs_raster,
    qo_hzn_cube_horizon_pcs_raster, qo_hzn_cube_info, qo_hzn_cube_dflts, qo_hzn_cube_pcsminmax};
