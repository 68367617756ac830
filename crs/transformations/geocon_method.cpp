// The "GEOCON" geographic transformation method (109614): latitude, longitude and height shifts
// interpolated in a GEOCON grid (default biquadratic on a 3 x 3 window; bilinear, bicubic
// Lagrange and smooth cubic-Hermite weights on request), applied forward, and inverted by
// fixed-point iteration. Outside the grid the lattice continues with zero nodes for one cell,
// so shifts fall to zero at one spacing out. Interpolation forms: Lagrange polynomials through
// equally spaced nodes (Abramowitz and Stegun, Handbook of Mathematical Functions, 25.2).
// Coordinates here are degrees, longitudes positive east.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_extent.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_string.h"
#include "crs/transformations/geocon_grid.h"
#include "crs/transformations/grid_checks.h"

namespace {

// Converts points by grid shifts and connects that to the method table at the end. target turns a
// point into degrees and rejects it unless it lies inside the margins; gc_calculate_shifts then
// reads the surrounding nodes through gc_get_shift and blends them. The forward path adds the
// shifts once, the inverse repeats the sampling until its estimate maps onto the given point. The
// grid hangs on the qo_constants object: load puts it there, the fwd and inv entries borrow it,
// and unload deletes it, so without a successful load they convert nothing and return 0.
constexpr double kRadToDeg = 57.29577951308232;
// Doubles near 40 degrees are about 7.1e-15 apart, so at such coordinates a residual passes only
// when it comes out as exactly zero.
constexpr double kTol = 4.440892098500626e-16;  // 2^-51, degrees and height units
constexpr int kMaxCorrections = 50;
constexpr int kDatasetSlot = 15;
constexpr int kDatasetCode = 100047;

// Values that gc_eq holds equal are not less, so a point on a margin counts as outside.
bool lt(double a, double b) { return a < b && !gc_eq(a, b); }

double component(const geocon_point &p, int k) { return k == 0 ? p.lat_shift : (k == 1 ? p.lon_shift : p.hgt_shift); }

// Cubic through f0..f3 at t = -1, 0, 1, 2, evaluated at t.
double cubic(const double f[4], double t)
{
  // Working with differences from f[1] makes the result exact at t = 0. Values -1, 0, 1, 8 give a
  // = -1, b = 1, d = 8, hence A = 0, B = 0, C = 1, which is t cubed.
  const double a = f[0] - f[1], b = f[2] - f[1], d = f[3] - f[1];
  const double A = b - (a / 3.0 + d / 6.0);
  const double B = (a + b) / 2.0;
  const double C = (d - a) / 6.0 - b / 2.0;
  return f[1] + t * (A + t * (B + t * C));
}

// smooth(t) + smooth(1 - t) is 1, so the four corner weights add up to 1: 0.25 gives 0.15625 and
// 0.75 gives 0.84375. The slope is zero at both ends.
double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Window start and offset of the three-node quadratic along one axis.
void quad_window(int cell, int count, double coord, double origin, double delta, int *start, double *t)
{
  // The start is held to count - 2 at most, so the window reaches no further than index count, one
  // past the last node.
  int c0 = cell;
  while (c0 + 2 > count) --c0;
  double tt = (coord - c0 * delta - origin) / delta;
  // Steps back a node in the first half of a cell to keep the point near the middle node. Position
  // 4.3 gives start 3 and t = 1.3, while 4.7 gives start 4 and t = 0.7. Starts 0 and -1 stay as
  // they are.
  if (tt < 0.5 && c0 > 0) {
    --c0;
    tt += 1.0;
  }
  *start = c0;
  *t = tt;
}

const geocon_grid *grid_of(qo_geogtran *gt)
{
  qo_constants *c = qo_geogtran_constants(gt);
  return c ? static_cast<const geocon_grid *>(qo_constants_data(c)) : nullptr;
}

}  // namespace

extern "C" {

// Adds or takes off one turn at most, so the result is within 180 only for inputs up to 540 either
// way. The test for 180 comes first so that a value a rounding error beyond it keeps its sign.
double gc_delta(double x)
{
  if (gc_eq(std::fabs(x), 180.0)) return x;
  if (x < -180.0)
    x += 360.0;
  else if (x > 180.0)
    x -= 360.0;
  return x;
}

void gc_calculate_shifts(const geocon_grid *g, int scheme, double *dlat, double *dlon, double *dhgt, double lat,
                         double lon)
{
  const double x = (lon - g->lon_west) / g->lon_delta;
  const double y = (lat - g->lat_south) / g->lat_delta;
  // The cast truncates toward zero and would put -0.3 in cell 0. Cell -1 gives it the offset 0.7
  // from the node outside the grid. This holds for one cell only, so callers check the margins
  // first.
  const int c = x < 0.0 ? -1 : static_cast<int>(x);
  const int r = y < 0.0 ? -1 : static_cast<int>(y);
  const double fx = x - c, fy = y - r;
  double out[3] = {0.0, 0.0, 0.0};
  if (scheme == 1 || scheme == 4) {
    geocon_point n00, n01, n10, n11;
    gc_get_shift(g, &n00, r, c);
    gc_get_shift(g, &n01, r, c + 1);
    gc_get_shift(g, &n10, r + 1, c);
    gc_get_shift(g, &n11, r + 1, c + 1);
    for (int k = 0; k < 3; ++k) {
      const double p00 = component(n00, k), p01 = component(n01, k);
      const double p10 = component(n10, k), p11 = component(n11, k);
      if (scheme == 1)
        out[k] = p00 + (p01 - p00) * fx + (p10 - p00) * fy + (p00 - p01 - p10 + p11) * fx * fy;
      else
        out[k] = p00 * smooth(1.0 - fx) * smooth(1.0 - fy) + p10 * smooth(1.0 - fx) * smooth(fy) +
                 p01 * smooth(fx) * smooth(1.0 - fy) + p11 * smooth(fx) * smooth(fy);
    }
  } else if (scheme == 2) {
    // Each nodes[i] is a run along latitude, so the first pass interpolates by fy and the second
    // joins the four columns by fx. In cell -1 this asks for index -2, so gc_get_shift must answer
    // for indices outside the grid.
    geocon_point nodes[4][4];  // [column][row]
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) gc_get_shift(g, &nodes[i][j], r - 1 + j, c - 1 + i);
    for (int k = 0; k < 3; ++k) {
      double cols[4];
      for (int i = 0; i < 4; ++i) {
        const double f[4] = {component(nodes[i][0], k), component(nodes[i][1], k), component(nodes[i][2], k),
                             component(nodes[i][3], k)};
        cols[i] = cubic(f, fy);
      }
      out[k] = cubic(cols, fx);
    }
  } else {
    int c0, r0;
    double tx, ty;
    quad_window(c, g->ncols, lon, g->lon_west, g->lon_delta, &c0, &tx);
    quad_window(r, g->nrows, lat, g->lat_south, g->lat_delta, &r0, &ty);
    geocon_point nodes[3][3];  // [row][column]
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) gc_get_shift(g, &nodes[j][i], r0 + j, c0 + i);
    for (int k = 0; k < 3; ++k) {
      double q[3];
      for (int j = 0; j < 3; ++j) {
        const float p0 = static_cast<float>(component(nodes[j][0], k));
        const float p1 = static_cast<float>(component(nodes[j][1], k));
        const float p2 = static_cast<float>(component(nodes[j][2], k));
        // Differences are rounded to float before they enter the double arithmetic; taking them in
        // double would change the last digits of the results. The formula is Newton's
        // forward-difference form: 0, 1, 4 at tx = 1.5 give 1.5 * (1 + 0.25 * 2) = 2.25.
        const double d1 = static_cast<float>(p1 - p0), d2 = static_cast<float>(p2 - p1);
        q[j] = p0 + tx * (d1 + (tx - 1.0) / 2.0 * (d2 - d1));
      }
      const double d1 = q[1] - q[0], d2 = q[2] - q[1];
      out[k] = q[0] + ty * (d1 + (ty - 1.0) / 2.0 * (d2 - d1));
    }
  }
  *dlat = out[0] / g->horz_scale;
  *dlon = out[1] / g->horz_scale;
  *dhgt = out[2] / g->vert_scale;
}

namespace {

// Degrees and height of point i; the longitude wrapped, and moved by a turn toward the grid.
// False when the point lies on or outside the margins. lon0 gets the longitude before the move.
bool target(const geocon_grid *g, const double *xy, const double *h, int i, double af, double hf, double *lat,
            double *lon, double *hgt, double *lon0)
{
  *lat = xy[2 * i + 1] * af;
  *lon = gc_delta(xy[2 * i] * af);
  *hgt = h ? h[i] * hf : 0.0;
  if (lon0) *lon0 = *lon;
  // With margins 169 and 191, longitude -175 becomes 185 and falls inside. Longitude 100 becomes
  // 460 and is rejected below.
  if (*lon < g->margin_west)
    *lon += 360.0;
  else if (*lon > g->margin_east)
    *lon -= 360.0;
  // A NaN coordinate fails these comparisons too, so it never reaches the cast to a cell index.
  return lt(g->margin_south, *lat) && lt(*lat, g->margin_north) && lt(g->margin_west, *lon) &&
         lt(*lon, g->margin_east);
}

}  // namespace

int geocon_forward(const geocon_grid *g, int scheme, int n, double *xy, double *h, double af, double hf)
{
  if (!g || !xy || n <= 0) return 0;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    double lat, lon, hgt;
    // A rejected point keeps its input values and is not counted, so a result below n tells that
    // points were skipped but not which.
    if (!target(g, xy, h, i, af, hf, &lat, &lon, &hgt, nullptr)) continue;
    double dlat, dlon, dhgt;
    gc_calculate_shifts(g, scheme, &dlat, &dlon, &dhgt, lat, lon);
    xy[2 * i + 1] = (lat + dlat) / af;
    // Wrapping undoes the move by a turn made in target: 185 goes back as -175.
    xy[2 * i] = gc_delta(lon + dlon) / af;
    if (h) h[i] = (hgt + dhgt) / hf;
    ++count;
  }
  return count;
}

int geocon_inverse(const geocon_grid *g, int scheme, int n, double *xy, double *h, double af, double hf)
{
  if (!g || !xy || n <= 0) return 0;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    double lat_t, lon_t, hgt_t;
    if (!target(g, xy, h, i, af, hf, &lat_t, &lon_t, &hgt_t, nullptr)) continue;
    // The iteration starts from the target as the grid sees it (after the move by a turn), so
    // that a grid across the antimeridian is never sampled a turn away from its nodes.
    double lat = lat_t, lon = lon_t, hgt = hgt_t;
    // The cap ends iterations that keep changing in the last digits. The last estimate is then
    // written and counted like the others.
    for (int k = 0; k < kMaxCorrections; ++k) {
      double dlat, dlon, dhgt;
      gc_calculate_shifts(g, scheme, &dlat, &dlon, &dhgt, lat, lon);
      // The residual is how far the estimate, once shifted, lands from the target. For target 10
      // and a constant shift of 0.1 the first residual is 0.1, the estimate becomes 9.9, and the
      // next residual vanishes. Longitudes are compared unwrapped, as both are in the grid's own
      // range.
      const double rlat = lat + dlat - lat_t, rlon = lon + dlon - lon_t, rhgt = hgt + dhgt - hgt_t;
      if (std::fabs(rlat) <= kTol && std::fabs(rlon) <= kTol && std::fabs(rhgt) <= kTol) break;
      lat -= rlat;
      lon -= rlon;
      hgt -= rhgt;
    }
    xy[2 * i + 1] = lat / af;
    xy[2 * i] = gc_delta(lon) / af;
    if (h) h[i] = hgt / hf;
    ++count;
  }
  return count;
}

int geocon_transform(const geocon_grid *g, int scheme, int n, double *xy, double *h, int direction, double af,
                     double hf)
{
  // Any direction other than 1 runs the inverse.
  return direction == 1 ? geocon_forward(g, scheme, n, xy, h, af, hf) : geocon_inverse(g, scheme, n, xy, h, af, hf);
}

int qo_mth_geocon_fwd(qo_geogtran *gt, const qo_spheroid_ae *, const qo_spheroid_ae *, const double *, int n,
                      double *xy, double *h)
{
  const geocon_grid *g = grid_of(gt);
  // Scheme 0 selects the biquadratic branch. The factors mean that xy is in radians and heights
  // are already in the grid's unit.
  return g ? geocon_forward(g, 0, n, xy, h, kRadToDeg, 1.0) : 0;
}

int qo_mth_geocon_inv(qo_geogtran *gt, const qo_spheroid_ae *, const qo_spheroid_ae *, const double *, int n,
                      double *xy, double *h)
{
  const geocon_grid *g = grid_of(gt);
  return g ? geocon_inverse(g, 0, n, xy, h, kRadToDeg, 1.0) : 0;
}

int qo_mth_geocon_load(qo_constants *c, qo_parameter **parms, int whole, const qo_gcs_extent *area)
{
  if (!c || !parms || !parms[kDatasetSlot]) return -1;
  char name[QO_NAME_LEN + 1];
  qo_object_name(parms[kDatasetSlot], name);
  char path[QO_PATH_SIZE];
  if (!qo_datahome_find(path, "geocon", nullptr, name, "gcb", 1)) {
    grid_check::missing(c, "GEOCON", "geocon", name, "gcb");
    return -1;
  }
  double ext[4];
  const double *extent = nullptr;
  if (area) {
    // The order south, west, north, east is what the loader expects of an extent.
    ext[0] = area->south;
    ext[1] = area->west;
    ext[2] = area->north;
    ext[3] = area->east;
    extent = ext;
  }
  grid_check::Reason why;
  geocon_grid *g = gc_load_why(path, extent, whole, nullptr, why.text, sizeof why.text);
  if (!g) {
    grid_check::refuse(c, "GEOCON", path, why.text);
    return -1;
  }
  // From here the constants object holds the grid, and qo_mth_geocon_unload must release it.
  qo_constants_data_set(c, g);
  return 1;
}

void qo_mth_geocon_unload(qo_constants *c)
{
  if (!c) return;
  geocon_delete(static_cast<geocon_grid *>(qo_constants_data(c)));
  // Clearing the pointer keeps later conversions or a second unload from using the deleted grid.
  qo_constants_data_set(c, nullptr);
}

int qo_mth_geocon_dflts(qo_parameter **parms)
{
  qo_parameter *p = qo_parmlist_parameter_from_code(kDatasetCode, nullptr);
  if (!p) return 0;
  parms[kDatasetSlot] = p;
  return 1;
}

int qo_mth_geocon_valid(qo_parameter **parms, const char *name, qo_errext *err)
{
  // Only the presence of the parameter is checked; the file is looked up when the grid is loaded.
  if (parms && parms[kDatasetSlot]) return 1;
  qo_err_arg(err, 4, 8, 347, name, 's', "Dataset_");
  return 0;
}

int qo_mth_geocon_usable(const char *dataset)
{
  return qo_datahome_find(nullptr, "geocon", nullptr, dataset, "gcb", 0);
}

// Returns 1 in every case, so an empty path1 is the sign that there is no name. A non-null path1
// must have room for QO_PATH_SIZE characters. The name "dataset_abc" gives "geocon/abc.gcb".
int qo_mth_geocon_filenames(qo_parameter **parms, char *path1, char *path2)
{
  if (path1) path1[0] = 0;
  if (path2) path2[0] = 0;
  if (!parms || !parms[kDatasetSlot] || !path1) return 1;
  char name[QO_NAME_LEN + 1];
  qo_object_name(parms[kDatasetSlot], name);
  if (!*name) return 1;
  const char *leaf = qo_strncmp_i2(name, "dataset_") == 0 ? name + 8 : name;
  std::snprintf(path1, QO_PATH_SIZE, "%s/%s", "geocon", leaf);
  qo_path_ext_set(path1, "gcb");
  return 1;
}

// The initializers are positional, so their order must follow the fields of qo_mth_vector. The
// fourth value is one degree in radians.
const qo_mth_vector qo_mth_geocon_vector = {109614,
                                            1,
                                            "GEOCON",
                                            0.017453292519943295,
                                            qo_mth_geocon_fwd,
                                            qo_mth_geocon_inv,
                                            qo_mth_geocon_load,
                                            qo_mth_geocon_unload,
                                            qo_mth_geocon_dflts,
                                            qo_mth_geocon_valid,
                                            qo_mth_geocon_usable,
                                            qo_mth_geocon_filenames};

}  // extern "C"
