// The "EGM96_Natural_Spline" vertical method (129761): loads an EGM96 grid like "EGM96" but
// samples it sparsely under interpolation kind 12 and blends the four sampled nodes around the
// point with Hermite 2x2 weights. On the standard 15-minute global grid the sampling is 0.5
// degree inside 53 boxes of rough geoid, 1 degree between 60 S and 60 N and 2 degrees towards
// the poles; on other grids about 0.25 degree. Kind 2 interpolates neighbouring nodes
// bilinearly (the last column's eastern neighbour being the first column).
#include <cmath>

#include "crs/core/qo_verttran.h"
#include "crs/math/qo_tolerance.h"
#include "crs/transformations/vtm_grid.h"

extern "C" {

/* Boxes of 0.5-degree sampling: south, north, west, east (degrees, longitudes 0..360 east). */
const double qo_vtm_egm96_vg_table[53][4] = {
    {74.5, 75.5, 273.5, 280},  {66.5, 67.5, 293.5, 295}, {62.5, 64, 133, 136.5},   {60.5, 61.5, 208.5, 210},
    {60.5, 61, 219, 220.5},    {51, 53, 172, 174.5},     {52, 53, 192.5, 194},     {51, 52, 188.5, 191},
    {50, 52, 178, 182.5},      {43, 46, 148, 153.5},     {43, 45, 84, 89.5},       {40, 41, 70.5, 72},
    {36.5, 37, 78.5, 79},      {36, 37, 348, 349.5},     {35, 36, 171, 172.5},     {34, 35, 140.5, 142},
    {29.5, 31, 78.5, 81},      {28.5, 30, 81.5, 83},     {26.5, 30, 142, 143.5},   {26, 29, 91.5, 96},
    {27.5, 29, 84, 86.5},      {28, 29, 342.5, 344},     {26.5, 28, 88.5, 90},     {25, 26, 189, 190.5},
    {23, 24, 195, 196.5},      {21, 21.5, 204, 204.5},   {20, 21, 283.5, 288},     {18.5, 20.5, 204, 205.5},
    {18, 20, 291, 296.5},      {17, 18, 298, 299.5},     {15, 16, 122, 123.5},     {12, 14, 144.5, 147},
    {11, 12, 141.5, 144},      {9.5, 11.5, 125, 127.5},  {10, 11, 286, 287.5},     {6, 9.5, 287, 289.5},
    {5, 7, 124, 128.5},        {-1, 1, 125, 128.5},      {-3, -1.5, 281, 282.5},   {-7, -5, 150.5, 155},
    {-8, -7, 107, 108.5},      {-9, -7, 147, 149.5},     {-11, -10, 161.5, 163},   {-14.5, -13.5, 166, 167.5},
    {-18.5, -17, 186.5, 188},  {-20.5, -20, 168, 169.5}, {-23, -20, 184.5, 187},   {-27, -24, 288, 290.5},
    {-53, -52, 312, 313.5},    {-56, -55, 333, 334.5},   {-61.5, -60, 312.5, 317}, {-61.5, -60.5, 300.5, 303},
    {-73, -72, 24.5, 26},
};

}  // extern "C"

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;
const double kSnap = std::ldexp(1.0, -48);

void snap(double &v, double lo, double hi)
{
    if (v == lo || std::fabs(v - lo) <= (1.0 + (std::fabs(v) + std::fabs(lo)) / 2.0) * kSnap)
        v = lo;
    else if (v == hi || std::fabs(v - hi) <= (1.0 + (std::fabs(v) + std::fabs(hi)) / 2.0) * kSnap)
        v = hi;
}

bool standard_grid(const qo_vtm_intr_hdr *h)
{
    return h->lat_min == -90.0 && h->lat_max == 90.0 && h->lon_min == 0.0 && h->lon_max == 360.0 &&
           h->delta_lat == 0.25 && h->delta_lon == 0.25;
}

// Sampling steps in nodes along a row (sx) and a column (sy).
void steps(const qo_vtm_intr_hdr *h, double lon, double lat, int &sx, int &sy)
{
    sx = sy = 1;
    if (h->interp != 12) return;
    if (standard_grid(h)) {
        for (const auto &box : qo_vtm_egm96_vg_table) {
            if (box[0] <= lat && lat < box[1] && box[2] <= lon && lon < box[3]) {
                sx = sy = 2;
                return;
            }
        }
        sx = sy = (-60.0 <= lat && lat < 60.0) ? 4 : 8;
        return;
    }
    sx = static_cast<int>(0.25 / h->delta_lon + 0.5);
    sy = static_cast<int>(0.25 / h->delta_lat + 0.5);
    // Grids coarser than half a degree: sample every node.
    if (sx < 1) sx = 1;
    if (sy < 1) sy = 1;
}

bool read_node(qo_vtm_intr_hdr *h, long row, long col, float &v)
{
    const long long pos = h->hdrlen + static_cast<long long>(h->nrows - 1 - row) * h->reclen + 4LL * col;
    return fseeko(h->file, static_cast<off_t>(pos), SEEK_SET) == 0 && std::fread(&v, sizeof v, 1, h->file) == 1;
}

}  // namespace

extern "C" {

int qo_vtm_egm96_transform(struct qo_verttran *vt, const qo_spheroid_ae *, const double *, int direction, int n,
                           double *xy, double angfactor, double central_lon, double in_factor, double out_factor,
                           double *h)
{
    qo_constants *c = vt ? qo_verttran_constants(vt) : nullptr;
    auto *g = c ? static_cast<qo_vtm_intr_hdr *>(qo_constants_data(c)) : nullptr;
    if (!g || (!g->data && !(g->file && g->mutex)) || !xy || !h || n < 1) return 0;
    if (g->mode != 1 && g->mode != 2) return 0;
    if (g->ncols < 2 || g->nrows < 1) return 0;
    const double s = g->mode == 1 ? -1.0 : 1.0;
    // Kinds 3 and 4 need more than four nodes: they are served as bilinear here.
    const int kind = g->interp == 12 ? 12 : 2;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        double lam = angfactor * xy[2 * i];
        if (central_lon != 0.0) lam = qo_delta_center(lam, central_lon * kPi / 180.0);
        lam = qo_delta_center(lam, g->cm * kPi / 180.0);
        double lon = lam * kRadToDeg;
        double lat = angfactor * xy[2 * i + 1] * kRadToDeg;
        snap(lon, g->lon_min, g->lon_max);
        snap(lat, g->lat_min, g->lat_max);
        if (!(g->lon_min <= lon && lon <= g->lon_max && g->lat_min <= lat && lat <= g->lat_max)) continue;
        int sx, sy;
        steps(g, lon, lat, sx, sy);
        const double x = (lon - g->lon_min) / g->delta_lon;
        const double y = (lat - g->lat_min) / g->delta_lat;
        const long c0 = (static_cast<long>(x) / sx) * sx;
        const long c1 = (c0 + sx) % g->ncols;
        const long r0 = (static_cast<long>(y) / sy) * sy;
        const long r1 = r0 + sy >= g->nrows ? r0 : r0 + sy;
        float v[4];
        if (g->data) {
            v[0] = g->data[r0 * g->ncols + c0];
            v[1] = g->data[r0 * g->ncols + c1];
            v[2] = g->data[r1 * g->ncols + c0];
            v[3] = g->data[r1 * g->ncols + c1];
        } else {
            qo_mutex_enter(g->mutex);
            const bool ok = read_node(g, r0, c0, v[0]) && read_node(g, r0, c1, v[1]) && read_node(g, r1, c0, v[2]) &&
                            read_node(g, r1, c1, v[3]);
            qo_mutex_leave(g->mutex);
            if (!ok) continue;
            if (g->qbyteflip) qo_vtm::flip_floats(v, 4);
        }
        const double a = (x - c0) / sx;
        const double b = (y - r0) / sy;
        const double nval = qo_vtm_interpolate(kind, v, a, b);
        h[i] = direction == 0 ? out_factor * (in_factor * h[i] + s * nval) : in_factor * (out_factor * h[i] - s * nval);
        ++count;
    }
    return count;
}

}  // extern "C"

namespace {
const qo_vtm::GridMethod kEgm96Ns = {"egm", "grd", 12, qo_vtm_egm96_hdr_open, qo_vtm_egm96_hdr_from_file};
}

extern "C" {
QO_VTM_GRID_RECORD(egm96_ns, egm96_ns, 129761, "EGM96_Natural_Spline", kEgm96Ns, qo_vtm_egm96_transform,
                   qo_vtm::grid_dflts, qo_vtm::grid_valid)
}
