// The "NTv2" geographic transformation method (9615): shifts interpolated bilinearly in the
// deepest sub-grid of an NTv2 grid that holds the point, falling off to zero within one cell
// outside a top-level grid; the inverse iterates the forward shift to convergence.
// Format and interpolation: NTv2 Developer's Guide, Geodetic Survey Division, Natural
// Resources Canada (1997). Coordinates here are degrees; longitudes positive east (node
// longitude shifts are positive west and are negated).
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
#include "crs/transformations/grid_checks.h"
#include "crs/transformations/ntv2_internal.h"

namespace {

// Degrees per radian. The forward and inverse callbacks pass it as the factor of ntv2_forward and
// ntv2_inverse, which multiply each coordinate by it on entry and divide by it on exit, so the
// grid search and interpolation work in degrees while the caller's array stays in radians.
constexpr double kRadToDeg = 57.29577951308232;
constexpr int kNoKind = 6;  // ranks below kind 5
// Index of the dataset parameter in the parms array; qo_mth_ntv2_dflts fills this slot and the
// load, valid and filenames callbacks read it.
constexpr int kDatasetSlot = 15;
constexpr int kDatasetCode = 100047;

// lt and le are built on ntv2_eq, so two values it takes as equal are never also "less". A point
// within tolerance of an edge therefore counts as on that edge and gets one kind.
bool lt(double a, double b) { return a < b && !ntv2_eq(a, b); }
bool le(double a, double b) { return a < b || ntv2_eq(a, b); }

// Kinds 1-4 of a point in a sub-grid (0 when none).
int inner_kind(const ntv2_rec *r, double x, double y)
{
  // Kind 1 takes in the south and east edges but not the north and west ones, because cells are
  // counted from the south-east corner: a point on the west or north edge has no further column or
  // row to interpolate towards. Those edges get kinds 3 and 2, and the north-west corner kind 4.
  const bool in_x = lt(r->lon_min, x) && le(x, r->lon_max);
  const bool in_y = le(r->lat_min, y) && lt(y, r->lat_max);
  const bool on_w = ntv2_eq(x, r->lon_min);
  const bool on_n = ntv2_eq(y, r->lat_max);
  if (in_x && in_y) return 1;
  if (in_x && on_n) return 2;
  if (on_w && in_y) return 3;
  if (on_w && on_n) return 4;
  return 0;
}

// Strictly within one cell of the bounds: with lon_max 10 and lon_inc 0.5, x = 10.4 passes and
// 10.5 does not. At exactly one cell the faded shift would be zero anyway.
bool near_kind(const ntv2_rec *r, double x, double y)
{
  return lt(r->lon_min - r->lon_inc, x) && lt(x, r->lon_max + r->lon_inc) && lt(r->lat_min - r->lat_inc, y) &&
         lt(y, r->lat_max + r->lat_inc);
}

// Gives the grid that qo_mth_ntv2_load stored in the constants, still owned by them. Null when
// there are no constants or no grid, and the callbacks then report 0 points transformed.
const ntv2_grid *grid_of(qo_geogtran *gt)
{
  qo_constants *c = qo_geogtran_constants(gt);
  return c ? static_cast<const ntv2_grid *>(qo_constants_data(c)) : nullptr;
}

}  // namespace

extern "C" {

// Picks a top-level grid first, then descends through its children. The kind returned belongs to
// this record and this point, and ntv2_calculate_shifts needs all three together. Null, with kind
// 0, means the point lies more than the fade-out cell away from the active top-level grids.
ntv2_rec *ntv2_find_rec(const ntv2_grid *g, int *kind, double x, double y)
{
  if (kind) *kind = 0;
  if (!g || !g->first_parent) return nullptr;
  ntv2_rec *best = nullptr;
  int best_kind = kNoKind, best_score = 0;
  for (ntv2_rec *r = g->first_parent; r; r = r->next) {
    if (!r->active) continue;
    const int k = inner_kind(r, x, y);
    // An interior hit ends the search, whatever edge or near match came before it.
    if (k == 1) {
      best = r;
      best_kind = 1;
      break;
    }
    // Among edge hits the lower kind wins and the first one found keeps a tie. Once one is held,
    // best_kind is below 5 and near matches are no longer considered.
    if (k >= 2) {
      if (best_kind > k) {
        best = r;
        best_kind = k;
      }
      continue;
    }
    // The score is 1 for a point diagonally off a corner and 2 for one straight beside an edge, so
    // the grid it lies beside is preferred. On equal scores the later grid in the list wins.
    if (best_kind >= 5 && near_kind(r, x, y)) {
      const int score = 1 + (le(r->lon_min, x) && le(x, r->lon_max)) + (le(r->lat_min, y) && le(y, r->lat_max));
      if (score >= best_score) {
        best = r;
        best_kind = 5;
        best_score = score;
      }
    }
  }
  if (!best) return nullptr;
  // A point in the fade-out zone stays with the top-level grid; only points inside or on the edge
  // go down to children.
  if (best_kind != 5) {
    // Starting at kNoKind lets a first child take over even with an edge hit when the parent has
    // kind 1. After that the kind may only stay or improve: a child entered with kind 2 can hand
    // over to a grandchild of kind 1 or 2, not 3. Equal kinds among siblings go to the later one.
    int carried = kNoKind;
    for (ntv2_rec *cur = best; cur;) {
      ntv2_rec *taken = nullptr;
      for (ntv2_rec *c = cur->child; c; c = c->next) {
        if (!c->active) continue;
        const int k = inner_kind(c, x, y);
        if (k == 0 || k > carried) continue;
        taken = c;
        carried = k;
        if (k == 1) break;
      }
      if (!taken) break;
      best = taken;
      best_kind = carried;
      cur = taken;
    }
  }
  if (kind) *kind = best_kind;
  return best;
}

// Returns one node value in file units and file sign; component 0 is longitude, 1 latitude. A node
// out of range or not readable yields 0.0, with no error passed to the caller.
double ntv2_get_shift(const ntv2_grid *g, const ntv2_rec *r, int row, int col, int component)
{
  if (row < 0 || col < 0 || row >= r->nrows || col >= r->ncols) return 0.0;
  // Nodes run row by row from the south-east corner, columns going west. With 5 columns, row 2,
  // column 3 is node 13: shifts[26] and shifts[27] in memory, byte 208 after data_offset in the
  // file.
  const long k = static_cast<long>(row) * r->ncols + col;
  if (k >= r->gs_count) return 0.0;
  if (r->shifts) return r->shifts[2 * k + component];
  // On demand only from a binary file whose nodes were not cut by an extent.
  if (!g->fp || g->file_type != 1 || r->skip_south || r->skip_east || r->skip_west) return 0.0;
  float v = 0.0f;
  // The file position is shared by all users of the grid, so the seek and the read must stay under
  // one lock. In the file latitude comes first, hence the 4 bytes added for longitude, the reverse
  // of the order in memory.
  qo_mutex_enter(g->mutex);
  const bool ok = std::fseek(g->fp, r->data_offset + k * 16 + (component == 0 ? 4 : 0), SEEK_SET) == 0 &&
                  std::fread(&v, 4, 1, g->fp) == 1;
  qo_mutex_leave(g->mutex);
  if (!ok) return 0.0;
  if (g->swapped) ntv2::ntv2_swap_flt(&v, 1);
  return v;
}

// Bilinear interpolation of one component, result in degrees. Corner a is the cell's south-east
// node, b the one west of it, cc the one north of it and d the north-west one; u grows westwards
// and v northwards.
double ntv2_calculate_one_shift(const ntv2_grid *g, const ntv2_rec *r, int kind, int c, int row, int cflag,
                                double u, double v, int rflag, int comp)
{
  double a = 0, b = 0, cc = 0, d = 0;
  switch (kind) {
  case 1:
  case 5:
    a = ntv2_get_shift(g, r, row, c, comp);
    b = ntv2_get_shift(g, r, row, c + 1, comp);
    cc = ntv2_get_shift(g, r, row + 1, c, comp);
    d = ntv2_get_shift(g, r, row + 1, c + 1, comp);
    break;
  // On the north edge there is no row beyond, so the edge row is repeated. The terms in v then
  // cancel and only u counts; kind 3 does the same for columns.
  case 2:
    a = ntv2_get_shift(g, r, row, c, comp);
    b = ntv2_get_shift(g, r, row, c + 1, comp);
    cc = a;
    d = b;
    break;
  case 3:
    a = ntv2_get_shift(g, r, row, c, comp);
    cc = ntv2_get_shift(g, r, row + 1, c, comp);
    b = a;
    d = cc;
    break;
  case 4:
    a = b = cc = d = ntv2_get_shift(g, r, row, c, comp);
    break;
  default:
    return 0.0;
  }
  // Outside the grid the edge nodes are moved to the near side of an imaginary cell whose far side
  // is zero. A quarter cell east of the grid u is 0.75, a is 0 and b the edge value, so 75 percent
  // of the edge shift remains. Off a corner both steps apply and one node is left.
  if (kind == 5) {
    if (cflag == -1) {
      a = b;
      cc = d;
      b = d = 0.0;
    } else if (cflag == 1) {
      b = a;
      d = cc;
      a = cc = 0.0;
    }
    if (rflag == -1) {
      cc = a;
      d = b;
      a = b = 0.0;
    } else if (rflag == 1) {
      a = cc;
      b = d;
      cc = d = 0.0;
    }
  }
  // With a = 10, b = 12, cc = 14, d = 16, u = 0.5 and v = 0.25 in a SECONDS file this gives 10 + 1
  // + 1 + 0 = 12 seconds, or 0.00333 degrees.
  return g->to_seconds * (a + (b - a) * u + (cc - a) * v + (d - b - cc + a) * u * v) / 3600.0;
}

void ntv2_calculate_shifts(const ntv2_grid *g, const ntv2_rec *r, int kind, double *dx, double *dy, double x,
                           double y)
{
  const double cx = (r->lon_max - x) / r->lon_inc;
  const double ry = (y - r->lat_min) / r->lat_inc;
  int c, row, cflag = 0, rflag = 0;
  // A cast truncates towards zero, so -0.25 would land in cell 0; it is set to -1 by hand. One
  // step is enough because near_kind admits less than one cell.
  if (kind == 5) {
    c = cx < 0.0 ? -1 : static_cast<int>(cx);
    row = ry < 0.0 ? -1 : static_cast<int>(ry);
  } else {
    c = static_cast<int>(cx);
    row = static_cast<int>(ry);
  }
  // The fractions and the flags must be taken before the cell is clamped. With 5 columns and cx =
  // 4.25, u is 0.25 and cflag -1, and only then does c become 3, so that b and d read the western
  // edge column 4.
  const double u = cx - c, v = ry - row;
  if (kind == 5) {
    cflag = c < 0 ? 1 : (c > r->ncols - 2 ? -1 : 0);
    rflag = row < 0 ? -1 : (row > r->nrows - 2 ? 1 : 0);
    c = c < 0 ? 0 : (c > r->ncols - 2 ? r->ncols - 2 : c);
    row = row < 0 ? 0 : (row > r->nrows - 2 ? r->nrows - 2 : row);
  }
  *dx = -ntv2_calculate_one_shift(g, r, kind, c, row, cflag, u, v, rflag, 0);
  *dy = ntv2_calculate_one_shift(g, r, kind, c, row, cflag, u, v, rflag, 1);
}

// Shifts points in place and returns how many were shifted. Points without a grid keep their
// values and are not counted. A factor of zero or less is taken as 1, meaning degrees.
int ntv2_forward(const ntv2_grid *g, int n, double *xy, double factor)
{
  if (!g || !xy || n < 1) return 0;
  if (factor <= 0.0) factor = 1.0;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    const double x = xy[2 * i] * factor, y = xy[2 * i + 1] * factor;
    int kind = 0;
    const ntv2_rec *r = ntv2_find_rec(g, &kind, x, y);
    if (!r) continue;
    double dx, dy;
    ntv2_calculate_shifts(g, r, kind, &dx, &dy, x, y);
    xy[2 * i] = (x + dx) / factor;
    xy[2 * i + 1] = (y + dy) / factor;
    ++count;
  }
  return count;
}

// Solves g + shift(g) = target by repeated correction, since the grid gives shifts at the source
// position only. Points whose target has no grid are left as they were and not counted.
int ntv2_inverse(const ntv2_grid *g, int n, double *xy, double factor)
{
  if (!g || !xy || n < 1) return 0;
  if (factor <= 0.0) factor = 1.0;
  // This is 2^-50. Above 8 degrees neighbouring doubles lie further apart than this, so the
  // residual there must come out as zero, and the limit of 50 rounds ends a guess that keeps
  // flickering in its last bit.
  constexpr double kTol = 8.881784197001252e-16;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    const double tx = xy[2 * i] * factor, ty = xy[2 * i + 1] * factor;
    double gx = tx, gy = ty;
    bool found_first = false;
    // For a target of 10 and a shift of 0.001 the first residual is 0.001 and the guess becomes
    // 9.999; if the shift there is 0.0011, the next guess is 9.9989. The record is looked up again
    // each round because the guess can cross into another sub-grid.
    for (int k = 0;; ++k) {
      int kind = 0;
      const ntv2_rec *r = ntv2_find_rec(g, &kind, gx, gy);
      // If a later guess leaves the grid, the last guess is kept and the point still counts; only
      // a miss in the first round leaves it alone.
      if (!r) break;
      if (k == 0) found_first = true;
      double dx, dy;
      ntv2_calculate_shifts(g, r, kind, &dx, &dy, gx, gy);
      const double rx = gx + dx - tx, ry = gy + dy - ty;
      if (std::fabs(rx) <= kTol && std::fabs(ry) <= kTol) break;
      gx -= rx;
      gy -= ry;
      if (k + 1 >= 50) break;
    }
    if (!found_first) continue;
    xy[2 * i] = gx / factor;
    xy[2 * i + 1] = gy / factor;
    ++count;
  }
  return count;
}

int ntv2_transform(const ntv2_grid *g, int n, double *xy, int direction, double factor)
{
  return direction ? ntv2_forward(g, n, xy, factor) : ntv2_inverse(g, n, xy, factor);
}

int qo_mth_ntv2_fwd(qo_geogtran *gt, const qo_spheroid_ae *, const qo_spheroid_ae *, const double *, int n,
                    double *xy, double *)
{
  const ntv2_grid *g = grid_of(gt);
  return g ? ntv2_forward(g, n, xy, kRadToDeg) : 0;
}

int qo_mth_ntv2_inv(qo_geogtran *gt, const qo_spheroid_ae *, const qo_spheroid_ae *, const double *, int n,
                    double *xy, double *)
{
  const ntv2_grid *g = grid_of(gt);
  return g ? ntv2_inverse(g, n, xy, kRadToDeg) : 0;
}

// Returns 1 with the grid stored in c, or -1 with nothing stored. The grid then belongs to c until
// qo_mth_ntv2_unload deletes it.
int qo_mth_ntv2_load(qo_constants *c, qo_parameter **parms, int whole, const qo_gcs_extent *area)
{
  if (!c || !parms || !parms[kDatasetSlot]) return -1;
  char name[QO_NAME_LEN + 1];
  qo_object_name(parms[kDatasetSlot], name);
  char path[QO_PATH_SIZE];
  if (!qo_datahome_find(path, "ntv2", nullptr, name, "gsb", 1)) {
    grid_check::missing(c, "NTv2", "ntv2", name, "gsb");
    return -1;
  }
  double ext[4];
  const double *extent = nullptr;
  if (area) {
    // The extent is in its angular unit with longitudes from its central meridian.
    const double k = area->angular_factor * kRadToDeg;
    ext[0] = area->west * k + area->central_meridian;
    ext[1] = area->south * k;
    ext[2] = area->east * k + area->central_meridian;
    ext[3] = area->north * k;
    extent = ext;
  }
  int err = 0;
  ntv2_grid *g = ntv2_load_file(path, 0, whole, extent, &err);
  // A grid may come back together with an error code, so it is deleted before the refusal is
  // reported.
  if (!g || err) {
    ntv2_delete(g);
    grid_check::refuse(c, "NTv2", path, ntv2_errmsg(err, nullptr));
    return -1;
  }
  qo_constants_data_set(c, g);
  return 1;
}

void qo_mth_ntv2_unload(qo_constants *c)
{
  if (!c) return;
  ntv2_delete(static_cast<ntv2_grid *>(qo_constants_data(c)));
  // Clearing the pointer keeps grid_of from handing out the deleted grid.
  qo_constants_data_set(c, nullptr);
}

int qo_mth_ntv2_dflts(qo_parameter **parms)
{
  qo_parameter *p = qo_parmlist_parameter_from_code(kDatasetCode, nullptr);
  if (!p) return 0;
  parms[kDatasetSlot] = p;
  return 1;
}

int qo_mth_ntv2_valid(qo_parameter **parms, const char *name, qo_errext *err)
{
  if (parms && parms[kDatasetSlot]) return 1;
  qo_err_arg(err, 4, 8, 347, name, 's', "Dataset_");
  return 0;
}

int qo_mth_ntv2_usable(const char *dataset) { return qo_datahome_find(nullptr, "ntv2", nullptr, dataset, "gsb", 1); }

int qo_mth_ntv2_filenames(qo_parameter **parms, char *path1, char *path2)
{
  // Both outputs are emptied first, so a caller sees an empty string when no name can be built;
  // the return value is 1 on every path. path2 stays empty since the method uses one file, and
  // path1 must hold QO_PATH_SIZE bytes.
  if (path1) path1[0] = 0;
  if (path2) path2[0] = 0;
  if (!parms || !parms[kDatasetSlot] || !path1) return 1;
  char name[QO_NAME_LEN + 1];
  qo_object_name(parms[kDatasetSlot], name);
  // The 8 characters of the prefix are dropped: "dataset_abc" gives "ntv2/abc.gsb".
  const char *leaf = qo_strncmp_i2(name, "dataset_") == 0 ? name + 8 : name;
  if (!*leaf) return 1;
  std::snprintf(path1, QO_PATH_SIZE, "%s/%s", "ntv2", leaf);
  qo_path_ext_set(path1, "gsb");
  return 1;
}

// The entries are positional and must follow the field order of qo_mth_vector. Forward and inverse
// have the same signature, so swapping them would still compile.
const qo_mth_vector qo_mth_ntv2_vector = {9615,
                                          0,
                                          "NTv2",
                                          0.017453292519943295,
                                          qo_mth_ntv2_fwd,
                                          qo_mth_ntv2_inv,
                                          qo_mth_ntv2_load,
                                          qo_mth_ntv2_unload,
                                          qo_mth_ntv2_dflts,
                                          qo_mth_ntv2_valid,
                                          qo_mth_ntv2_usable,
                                          qo_mth_ntv2_filenames};

}  // extern "C"
