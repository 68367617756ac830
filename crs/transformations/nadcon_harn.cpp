// The "NADCON" (9613) and "HARN" (109613) geographic transformation methods: latitude and
// longitude shifts in arc-seconds interpolated bilinearly in a NADCON-layout ".las"/".los"
// pair, the lattice continued by one ring of zero nodes so that shifts fall to zero one
// spacing outside the grid; the inverse iterates the forward shift. The two methods differ
// only in the order of the data-home folders they search. Grid layout and interpolation:
// Dewhurst, W.T., "NADCON - The Application of Minimum-Curvature-Derived Surfaces in the
// Transformation of Positional Data from the North American Datum of 1927 to the North
// American Datum of 1983", NOAA Technical Memorandum NOS NGS-50 (1990). Longitude shifts in
// the files are positive west.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_extent.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_string.h"
#include "crs/math/qo_tolerance.h"
#include "crs/transformations/grid_checks.h"
#include "crs/transformations/nadcon_grid.h"
#include "crs/transformations/ntv2_internal.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRad = 0.017453292519943295;
// Doubles between 64 and 128 lie 2^-46 apart, so a longitude there meets this tolerance only when
// its remainder is exactly 0.
constexpr double kTol = 3.552713678800501e-15;  // 2^-48 degrees
// Ends the inverse for points whose estimate keeps flickering between neighbouring values.
constexpr int kMaxCorrections = 50;
constexpr int kHeaderBytes = 96;
constexpr int kDatasetSlot = 15;
constexpr int kDatasetCode = 100047;
constexpr char kMethodName[] = "NADCON";  // the layout's name in load errors (also of HARN)

void *nh_alloc(size_t n) { return qo_allocate_rtn(n, 0, 0); }
void nh_free(void *p)
{
  if (p) qo_deallocate_rtn(p, 0, 0);
}

// The pointers are cleared so that a later qo_mth_nh_close does not close the same streams again.
void close_streams(qo_mth_nh_grid *g)
{
  if (g->lat_fp) std::fclose(g->lat_fp);
  if (g->lon_fp) std::fclose(g->lon_fp);
  g->lat_fp = g->lon_fp = nullptr;
}

// A byte image of the file's first record: 64 + 3·4 + 5·4 = 96 bytes. The three integers and the
// five floats must each stay contiguous, since the byte swaps run over them from nc and from
// lon_min.
struct Header {
  char ident[64];
  int32_t nc, nr, nz;
  float lon_min, lon_inc, lat_min, lat_inc, angle;
};
static_assert(sizeof(Header) == kHeaderBytes, "the header record's first 96 bytes");

// Only an extent with all four bounds NaN counts as none. With fewer NaN bounds the cut goes
// ahead, and a NaN side stays uncut because its comparisons are false.
bool extent_empty(const qo_gcs_extent *e)
{
  return !e || (std::isnan(e->west) && std::isnan(e->south) && std::isnan(e->east) && std::isnan(e->north));
}

// Reads rows [first, first + nr) of one file into arr, lead words skipped before and trail
// words after the kept NC values of each row.
bool read_values(FILE *fp, const qo_mth_nh_grid *g, int skip_south, int lead, int trail, float *arr)
{
  // The seek is relative, so the stream must stand at the first data record, where read_header
  // leaves it. g->nc and g->nr are already the cut sizes, while reclen is still the file's.
  if (skip_south && std::fseek(fp, static_cast<long>(skip_south) * g->reclen, SEEK_CUR) != 0) return false;
  for (int r = 0; r < g->nr; ++r) {
    // lead counts the row's leading NZ words plus the columns cut in the west. With NZ = 1 and 3
    // columns cut, 16 bytes are skipped.
    if (lead && std::fseek(fp, lead * 4L, SEEK_CUR) != 0) return false;
    if (std::fread(arr + static_cast<size_t>(r) * g->nc, 4, static_cast<size_t>(g->nc), fp) !=
        static_cast<size_t>(g->nc))
      return false;
    if (trail && std::fseek(fp, trail * 4L, SEEK_CUR) != 0) return false;
  }
  return !std::ferror(fp);
}

// Cell of a coordinate along one axis: cell index, edge flag and fraction.
void cell(double coord, double origin, double inc, int count, int *idx, int *edge, double *f, int *t_out)
{
  const double u = (coord - origin) / inc;
  // A cast alone would turn -0.25 into 0, so negative values are caught first. With 5 nodes, u =
  // -0.25 gives index 0, edge -1 and fraction 0.75, measured from the ring node. u = 4.2 gives
  // index 3, edge 1 and fraction 0.2, measured from the last node.
  const int t = u < 0.0 ? -1 : static_cast<int>(u);
  if (t < 0) {
    *idx = 0;
    *edge = -1;
  } else if (t > count - 2) {
    *idx = count - 2;
    *edge = 1;
  } else {
    *idx = t;
    *edge = 0;
  }
  *f = u - t;
  // The unclamped cell lets the inverse notice that its estimate has run past the ring.
  if (t_out) *t_out = t;
}

// Longitude and latitude shifts (arc-seconds) at a point in degrees; t and s the raw cell.
void shifts(const qo_mth_nh_grid *g, double lon, double lat, double *dlon, double *dlat, int *t, int *s)
{
  int c, r, ce, re;
  double fx, fy;
  // The clamped indices leave room for a neighbour to the east and north, which
  // qo_mth_nh_calculate_shift reads without checking.
  cell(lon, g->lon_min, g->lon_inc, g->nc, &c, &ce, &fx, t);
  cell(lat, g->lat_min, g->lat_inc, g->nr, &r, &re, &fy, s);
  *dlon = qo_mth_nh_calculate_shift(g, c, r, ce, re, 1, fx, fy);
  *dlat = qo_mth_nh_calculate_shift(g, c, r, ce, re, 0, fx, fy);
}

// The point in degrees as the grid is looked up, with the latitude's sign; false outside the
// grid and its ring.
bool lookup(const qo_mth_nh_grid *g, const double *p, double *lon, double *lat, double *sign)
{
  *lon = p[0] * kRadToDeg;
  // Keeps longitudes continuous across the 180° meridian for grids that reach over it: 175 becomes
  // -185.
  if (*lon > 140.0) *lon -= 360.0;
  *lat = p[1] * kRadToDeg;
  *sign = 1.0;
  // Southern points west of -164 are looked up at the mirrored northern latitude. A point at -170,
  // -14 is searched at latitude 14 with sign -1, and the callers multiply the sign back in. This
  // must follow the 360° step, which brings longitudes above 140 into this range as well.
  if (*lat < 0.0 && *lon < -164.0) {
    *lat = -*lat;
    *sign = -1.0;
  }
  // The bounds are strict because the shift is zero on the ring itself. NaN coordinates fail the
  // comparisons and so count as outside.
  return g->lon_min - g->lon_inc < *lon && *lon < g->lon_max + g->lon_inc && g->lat_min - g->lat_inc < *lat &&
         *lat < g->lat_max + g->lat_inc;
}

const char *last_component(const char *path)
{
  const char *a = std::strrchr(path, '/'), *b = std::strrchr(path, '\\');
  const char *p = a > b ? a : b;
  return p ? p + 1 : path;
}

// The extension is sought in the last component only, so a dot in a folder name does no harm. size
// must be at least 1, and a longer name is cut before its extension is removed.
void base_name(const char *path, char *out, size_t size)
{
  const char *leaf = last_component(path);
  const size_t n = std::min(std::strlen(leaf), size - 1);
  std::memcpy(out, leaf, n);
  out[n] = 0;
  if (char *dot = std::strrchr(out, '.')) *dot = 0;
}

// Null until a load has stored a grid, in which case the callers move no points.
const qo_mth_nh_grid *grid_of(qo_geogtran *gt)
{
  qo_constants *c = qo_geogtran_constants(gt);
  return c ? static_cast<const qo_mth_nh_grid *>(qo_constants_data(c)) : nullptr;
}

// Whether the header can be trusted: a lattice of at least 2 x 2 nodes on finite, increasing
// bounds with finite positive spacings, a record that holds the 96-byte header, and both files
// long enough for the header record and every row. A lying header is refused here, before
// anything is allocated; *file names the file a length check failed on.
bool sound_header(const qo_mth_nh_grid *g, const Header &h, int64_t reclen, grid_check::Reason *why,
                  const char **file)
{
  using namespace grid_check;
  if (!cells(h.nr, h.nc, why)) return false;
  // A record of NC = 20 and NZ = 1 has 84 bytes and is refused; NC = 23 and NZ = 1 gives exactly
  // 96 and passes. The upper limit protects the later cast of reclen to 32 bits.
  if (h.nz < 0 || reclen < kHeaderBytes || reclen > INT32_MAX)
    return fail(why, "NC %d and NZ %d make records of %lld bytes, which cannot hold the %d-byte header", h.nc,
                h.nz, static_cast<long long>(reclen), kHeaderBytes);
  // Keeps one array's byte count within 32 bits, and with it the node count that is passed as an
  // int to the byte swap.
  if (static_cast<int64_t>(h.nc) * h.nr > INT32_MAX / 4)
    return fail(why, "%d rows of %d columns are more than a grid can hold", h.nr, h.nc);
  if (!finite(h.lon_min, "the first longitude", why) || !positive(h.lon_inc, "the column spacing", why) ||
      !finite(h.lat_min, "the first latitude", why) || !positive(h.lat_inc, "the row spacing", why))
    return false;
  // Worked out in double, so that the float fields add no further rounding. The order check on the
  // result refuses a spacing so small that it vanishes beside the first bound, such as 1 beside
  // 1e30.
  const double lon_max = static_cast<double>(h.lon_min) + static_cast<double>(h.lon_inc) * (h.nc - 1);
  const double lat_max = static_cast<double>(h.lat_min) + static_cast<double>(h.lat_inc) * (h.nr - 1);
  if (!ordered(h.lon_min, lon_max, "the first longitude", "the last longitude", why) ||
      !ordered(h.lat_min, lat_max, "the first latitude", "the last latitude", why))
    return false;
  // The header takes up a whole record of its own, hence one more than the rows.
  const long long records = static_cast<long long>(h.nr) + 1;
  if (!fits(records, reclen, 0, qo_path_fsize(g->lat_fp), "records", why)) {
    if (file) *file = g->lat_path;
    return false;
  }
  if (!fits(records, reclen, 0, qo_path_fsize(g->lon_fp), "records", why)) {
    if (file) *file = g->lon_path;
    return false;
  }
  return true;
}

// Reads and checks the header, then positions both streams at the first data record; 0, or
// -1 with both streams closed (and why, when asked).
int read_header(qo_mth_nh_grid *g, grid_check::Reason *why, const char **file)
{
  if (!g || !g->lat_fp || !g->lon_fp) return -1;
  Header h;
  // Only the latitude file's header is read; its lattice and byte order are applied to both files.
  if (std::fread(&h, kHeaderBytes, 1, g->lat_fp) != 1) {
    close_streams(g);
    grid_check::fail(why, "the file is shorter than its %d-byte header", kHeaderBytes);
    return -1;
  }
  // A column count in the other byte order shows up as a huge or negative number: 100 reads as
  // 1677721600. The value is widened first, because the absolute value of the smallest 32-bit
  // integer does not fit in 32 bits.
  if (std::llabs(static_cast<long long>(h.nc)) > 99999) {
    ntv2::ntv2_swap_int(&h.nc, 3);
    ntv2::ntv2_swap_flt(&h.lon_min, 5);
    g->swapped = 1;
  }
  // Summed in 64 bits, since the unchecked nc and nz could overflow 32. It must follow the byte
  // swap.
  const int64_t reclen = (static_cast<int64_t>(h.nc) + h.nz) * 4;
  if (!sound_header(g, h, reclen, why, file)) {
    close_streams(g);
    return -1;
  }
  // The grid takes over the header's values only after every check has passed.
  g->nc = h.nc;
  g->nr = h.nr;
  g->nz = h.nz;
  g->lon_min = h.lon_min;
  g->lon_inc = h.lon_inc;
  g->lat_min = h.lat_min;
  g->lat_inc = h.lat_inc;
  g->angle = h.angle;
  // The bounds are those of the last nodes, so there is one spacing fewer than there are nodes.
  g->lon_max = g->lon_min + g->lon_inc * (g->nc - 1);
  g->lat_max = g->lat_min + g->lat_inc * (g->nr - 1);
  g->reclen = static_cast<int32_t>(reclen);
  // Both streams skip the header record here, and qo_mth_nh_data_from_file reads on from this
  // position.
  if (std::fseek(g->lat_fp, g->reclen, SEEK_SET) != 0 || std::fseek(g->lon_fp, g->reclen, SEEK_SET) != 0) {
    close_streams(g);
    grid_check::fail(why, "its data records cannot be reached");
    return -1;
  }
  return 0;
}

}  // namespace

extern "C" {

// Answers a handle with both files open and nothing read yet, or null. The caller owns the handle
// and releases it with qo_mth_nh_close or passes it to qo_mth_nh_load_constants.
qo_mth_nh_grid *qo_mth_nh_open(const char *name, const char *folders)
{
  auto *g = static_cast<qo_mth_nh_grid *>(nh_alloc(sizeof(qo_mth_nh_grid)));
  if (!g) return nullptr;
  // The null pointers matter: closing and shift calculation tell from them what the handle holds.
  std::memset(g, 0, sizeof *g);
  qo_token_list list;
  const int count = folders && *folders ? qo_str_tokenize(&list, folders, ",", QO_TOKEN_MAX) : 0;
  // Without a folder list a single try is made in ".".
  const int n = count > 0 ? count : 1;
  for (int i = 0; i < n; ++i) {
    const char *folder = count > 0 ? list.tokens[i] : ".";
    char path[QO_PATH_SIZE];
    FILE *las = qo_datahome_open(path, folder, nullptr, name, "las", 1);
    if (!las) continue;
    // Copied now because the second open reuses the path buffer.
    std::snprintf(g->lat_path, sizeof g->lat_path, "%s", path);
    FILE *los = qo_datahome_open(path, folder, nullptr, name, "los", 1);
    // A latitude file without its partner is given up and the next folder tried, so the two files
    // never come from different folders.
    if (!los) {
      std::fclose(las);
      continue;
    }
    std::snprintf(g->lon_path, sizeof g->lon_path, "%s", path);
    g->lat_fp = las;
    g->lon_fp = los;
    return g;
  }
  nh_free(g);
  return nullptr;
}

// Works on a handle in any stage of loading, since parts that were never made are null. The
// pointer is invalid afterwards.
void qo_mth_nh_close(qo_mth_nh_grid *g)
{
  if (!g) return;
  close_streams(g);
  if (g->mutex) qo_mutex_delete(g->mutex);
  nh_free(g->lat_shifts);
  nh_free(g->lon_shifts);
  nh_free(g);
}

// On failure the streams are closed but the handle remains the caller's to release, unlike
// qo_mth_nh_data_from_file, which frees it.
int qo_mth_nh_hdr_from_file(qo_mth_nh_grid *g) { return read_header(g, nullptr, nullptr); }

// Answers 1 when the values are in memory, -2 when the extent leaves nothing of the grid, and -1
// on a failure. Past the opening check every failure also frees g, so the caller must not touch it
// again. The header must have been read first.
int qo_mth_nh_data_from_file(qo_mth_nh_grid *g, const qo_gcs_extent *e)
{
  if (!g || !g->lat_fp || !g->lon_fp) return -1;
  int lead = g->nz, trail = 0, skip_south = 0;
  if (!extent_empty(e)) {
    // The factor turns the extent's units into degrees. The central meridian is added after
    // scaling, so it has to be in degrees already, and it affects longitudes alone.
    const double k = e->angular_factor * kRadToDeg;
    const double west = e->west * k + e->central_meridian, east = e->east * k + e->central_meridian;
    const double south = e->south * k, north = e->north * k;
    // An extent that merely touches the grid's edge counts as a miss too.
    if (west >= g->lon_max || south >= g->lat_max || east <= g->lon_min || north <= g->lat_min) {
      qo_mth_nh_close(g);
      return -2;
    }
    int nc = g->nc, nr = g->nr;
    double lon_min = g->lon_min, lon_max = g->lon_max, lat_min = g->lat_min, lat_max = g->lat_max;
    if (west > lon_min) {
      // Only whole spacings outside the extent are cut, so the kept lattice still encloses it.
      // From lon_min = -100 with spacing 0.25 and west = -99.4, the quotient 2.4 drops two columns
      // and the new first column lies at -99.5. The dropped columns join the words skipped before
      // each row.
      const int d = static_cast<int>(std::floor((west - lon_min) / g->lon_inc));
      if (d > 0) lon_min += d * g->lon_inc, nc -= d, lead += d;
    }
    if (east < lon_max) {
      // Counted from the east edge; these columns are skipped after each row so that the next read
      // starts at a record boundary.
      const int d = static_cast<int>(std::floor((lon_max - east) / g->lon_inc));
      if (d > 0) lon_max -= d * g->lon_inc, nc -= d, trail = d;
    }
    if (south > lat_min) {
      const int d = static_cast<int>(std::floor((south - lat_min) / g->lat_inc));
      if (d > 0) lat_min += d * g->lat_inc, nr -= d, skip_south = d;
    }
    if (north < lat_max) {
      const int d = static_cast<int>(std::floor((lat_max - north) / g->lat_inc));
      // Rows cut in the north need no skip, as reading simply stops after nr rows.
      if (d > 0) lat_max -= d * g->lat_inc, nr -= d;
    }
    // An extent with west above east or south above north leaves no lattice to hold.
    if (nc < 2 || nr < 2) {
      qo_mth_nh_close(g);
      return -2;
    }
    g->nc = nc;
    g->nr = nr;
    g->lon_min = lon_min;
    g->lon_max = lon_max;
    g->lat_min = lat_min;
    g->lat_max = lat_max;
  }
  const size_t bytes = static_cast<size_t>(g->nc) * static_cast<size_t>(g->nr) * sizeof(float);
  g->lat_shifts = static_cast<float *>(nh_alloc(bytes));
  g->lon_shifts = static_cast<float *>(nh_alloc(bytes));
  // Either array may exist when the other failed; closing frees whichever is there.
  if (!g->lat_shifts || !g->lon_shifts) {
    qo_mth_nh_close(g);
    return -1;
  }
  // A file that ends before its last row fails the load: a grid with missing rows would
  // otherwise shift points by whatever the allocation held.
  if (!read_values(g->lat_fp, g, skip_south, lead, trail, g->lat_shifts) ||
      !read_values(g->lon_fp, g, skip_south, lead, trail, g->lon_shifts)) {
    qo_mth_nh_close(g);
    return -1;
  }
  // From here on the values in memory are in native order. g->swapped keeps its value, so that
  // written files return to the source's byte order.
  if (g->swapped) {
    ntv2::ntv2_swap_flt(g->lat_shifts, g->nc * g->nr);
    ntv2::ntv2_swap_flt(g->lon_shifts, g->nc * g->nr);
  }
  // Nothing more is read from disk, and the filled arrays alone tell qo_mth_nh_calculate_shift
  // where to look.
  close_streams(g);
  return 1;
}

// Takes over the handle: on success it is stored in c, and on failure it is freed. With a non-zero
// load the values go into memory, cut to the extent. Otherwise the files stay open, the whole grid
// is used and the extent is ignored.
int qo_mth_nh_load_constants(qo_constants *c, qo_mth_nh_grid *g, int load, const qo_gcs_extent *extent)
{
  // The reason of a refusal goes into the constants record, naming the file it is about.
  char path[sizeof g->lat_path] = "";
  // A copy is needed because a failed data read frees g before the reason is filed.
  if (g) std::snprintf(path, sizeof path, "%s", g->lat_path);
  grid_check::Reason why;
  const char *file = nullptr;
  if (read_header(g, &why, &file) != 0) {
    // file may point into g's own path fields, so the reason has to be filed before the handle is
    // closed.
    if (g) grid_check::refuse(c, kMethodName, file ? file : path, why.text);
    qo_mth_nh_close(g);
    return -1;
  }
  int r;
  if (load) {
    r = qo_mth_nh_data_from_file(g, extent);
    // Only -1 is filed as a load error; -2, an extent that misses the grid, passes to the caller
    // without one.
    if (r == -1) grid_check::refuse(c, kMethodName, path, "its values could not be read");
  } else {
    // On-demand lookups share two file positions, so concurrent callers need the lock. A grid held
    // in memory gets none.
    g->mutex = qo_mutex_create();
    r = g->mutex ? 1 : -1;
    if (r != 1) qo_mth_nh_close(g);
  }
  if (r == 1 && c) qo_constants_data_set(c, g);
  return r;
}

// Clearing the record's pointer keeps a second unload, or a lookup after it, from reaching the
// freed grid.
void qo_mth_nh_unload_constants(qo_constants *c)
{
  if (!c) return;
  qo_mth_nh_close(static_cast<qo_mth_nh_grid *>(qo_constants_data(c)));
  qo_constants_data_set(c, nullptr);
}

// a, b, cc and d are the south-west, south-east, north-west and north-east nodes. c and r must be
// at most nc - 2 and nr - 2; ce and re tell on which side the point lies in the ring.
double qo_mth_nh_calculate_shift(const qo_mth_nh_grid *g, int c, int r, int ce, int re, int which, double fx,
                                 double fy)
{
  double a = 0, b = 0, cc = 0, d = 0;
  const float *arr = which ? g->lon_shifts : g->lat_shifts;
  if (arr) {
    const size_t k = static_cast<size_t>(r) * static_cast<size_t>(g->nc) + static_cast<size_t>(c);
    a = arr[k];
    b = arr[k + 1];
    cc = arr[k + g->nc];
    d = arr[k + g->nc + 1];
  } else if (FILE *fp = which ? g->lon_fp : g->lat_fp) {
    // A failed read leaves zero shifts, as nodes outside the grid have.
    float v[4] = {0, 0, 0, 0};
    // r + 1 steps over the header record and nz over the row's leading words. With records of 500
    // bytes and nz = 1, the first node lies at byte 504.
    const long pos = static_cast<long>(r + 1) * g->reclen + static_cast<long>(c + g->nz) * 4;
    // Seek and read must stay together under the lock, or another thread could move the stream in
    // between. The two rows are one record apart, so the second pair needs its own seek.
    qo_mutex_enter(g->mutex);
    const bool ok = std::fseek(fp, pos, SEEK_SET) == 0 && std::fread(v, 4, 2, fp) == 2 &&
                    std::fseek(fp, pos + g->reclen, SEEK_SET) == 0 && std::fread(v + 2, 4, 2, fp) == 2;
    qo_mutex_leave(g->mutex);
    if (ok) {
      if (g->swapped) ntv2::ntv2_swap_flt(v, 4);
      a = v[0];
      b = v[1];
      cc = v[2];
      d = v[3];
    }
  }
  // In the ring the clamped cell's border column becomes the inner side and the outer side becomes
  // zero. West of the grid with a first column of 2 and fx = 0.75, the shift is 1.5.
  if (ce == -1) {
    b = a;
    d = cc;
    a = cc = 0.0;
  } else if (ce == 1) {
    a = b;
    cc = d;
    b = d = 0.0;
  }
  // Works on the values the column step left, so that in a corner of the ring just one node stays
  // non-zero.
  if (re == -1) {
    cc = a;
    d = b;
    a = b = 0.0;
  } else if (re == 1) {
    a = cc;
    b = d;
    cc = d = 0.0;
  }
  // Gives exactly the node's value at each corner. For nodes 1, 3, 5 and 7 at the cell's centre it
  // gives 1 + 1 + 2 + 0 = 4.
  return a + (b - a) * fx + (cc - a) * fy + (d - b - cc + a) * fx * fy;
}

// Answers how many points were shifted. Points outside the grid and its ring keep their
// coordinates and are not counted.
int qo_mth_nh_fwd(const qo_mth_nh_grid *g, int n, double *xy)
{
  if (!g || !xy || n <= 0) return 0;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    double *p = xy + 2 * i;
    double lon, lat, sign;
    if (!lookup(g, p, &lon, &lat, &sign)) continue;
    double dlon, dlat;
    shifts(g, lon, lat, &dlon, &dlat, nullptr, nullptr);
    // The longitude shift is subtracted because it is positive west: 1.8 arc-seconds lower the
    // longitude by 0.0005°. The lookup may have taken the longitude below -180, which qo_delta has
    // to deal with.
    p[0] = qo_delta((lon - dlon / 3600.0) * kDegToRad);
    p[1] = (lat + dlat / 3600.0) * kDegToRad * sign;
    ++count;
  }
  return count;
}

// Fixed-point search for the point that the forward shift carries onto the given one. Each round
// shifts the estimate, compares it with the target and takes off the difference. This settles
// quickly because shifts change little over their own length.
int qo_mth_nh_inv(const qo_mth_nh_grid *g, int n, double *xy)
{
  if (!g || !xy || n <= 0) return 0;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    double *p = xy + 2 * i;
    double lon_t, lat_t, sign;
    // The shifted point itself decides whether it lies in reach; outside it is left alone and not
    // counted.
    if (!lookup(g, p, &lon_t, &lat_t, &sign)) continue;
    double lon = lon_t, lat = lat_t;
    for (int k = 0; k <= kMaxCorrections; ++k) {
      double dlon, dlat;
      int t, s;
      shifts(g, lon, lat, &dlon, &dlat, &t, &s);
      // Past the ring the edge fractions no longer describe the zero nodes, so the last estimate
      // is kept.
      if (t > g->nc - 1 || s > g->nr - 1) break;
      // For a target of -100 and a shift of 3.6 arc-seconds, the first remainder is -0.001 and the
      // estimate moves to -99.999. If the shift is the same there, the next remainder is about 0.
      const double rlon = lon - dlon / 3600.0 - lon_t, rlat = lat + dlat / 3600.0 - lat_t;
      if (std::fabs(rlon) <= kTol && std::fabs(rlat) <= kTol) break;
      // Leaves before a 51st correction. The estimate is still stored and counted as a converted
      // point.
      if (k == kMaxCorrections) break;
      lon -= rlon;
      lat -= rlat;
    }
    p[0] = qo_delta(lon * kDegToRad);
    p[1] = lat * kDegToRad * sign;
    ++count;
  }
  return count;
}

// The handle's own path is replaced by the one written, even if the write then fails. Answers 0,
// or -1 when the values are not in memory or the file cannot be written.
int qo_mth_nh_write_latlon(qo_mth_nh_grid *g, const char *path, const char *ident, int which)
{
  char *dst = which ? g->lon_path : g->lat_path;
  std::snprintf(dst, sizeof g->lat_path, "%s.%s", path, which ? "los" : "las");
  const float *arr = which ? g->lon_shifts : g->lat_shifts;
  // The values must be in memory. The first record must hold the header: a grid too narrow
  // for it (a small sub-grid) gets more leading words, which readers skip.
  if (!arr) return -1;
  // With 10 columns nz becomes at least 14, which makes a record of exactly 96 bytes. With 30
  // columns the grid's own nz stands.
  const int nz = std::max(g->nz, kHeaderBytes / 4 - g->nc);
  const int64_t reclen = (static_cast<int64_t>(g->nc) + nz) * 4;
  FILE *fp = qo_path_fopen(dst, "wb");
  if (!fp) return -1;
  Header h;
  std::memset(&h, 0, sizeof h);
  std::snprintf(h.ident, sizeof h.ident, "%.63s", ident);
  h.nc = g->nc;
  h.nr = g->nr;
  h.nz = nz;
  h.lon_min = static_cast<float>(g->lon_min);
  h.lon_inc = static_cast<float>(g->lon_inc);
  h.lat_min = static_cast<float>(g->lat_min);
  h.lat_inc = static_cast<float>(g->lat_inc);
  h.angle = static_cast<float>(g->angle);
  // The file keeps the byte order of the one the grid came from, so the header's numbers are
  // swapped last, after they are all set.
  if (g->swapped) {
    ntv2::ntv2_swap_int(&h.nc, 3);
    ntv2::ntv2_swap_flt(&h.lon_min, 5);
  }
  bool ok = std::fwrite(&h, sizeof h, 1, fp) == 1;
  const float zero = 0.0f;
  // Fills the rest of the header's record with zeros, so that the first row starts at byte reclen.
  for (int64_t k = kHeaderBytes; ok && k < reclen; k += 4) ok = std::fwrite(&zero, 4, 1, fp) == 1;
  for (int r = 0; ok && r < g->nr; ++r) {
    for (int k = 0; ok && k < nz; ++k) ok = std::fwrite(&zero, 4, 1, fp) == 1;
    for (int c = 0; ok && c < g->nc; ++c) {
      // The swap works on a copy, as the array must stay in native order for lookups.
      float v = arr[static_cast<size_t>(r) * g->nc + c];
      if (g->swapped) ntv2::ntv2_swap_flt(&v, 1);
      ok = std::fwrite(&v, 4, 1, fp) == 1;
    }
  }
  // Buffered data may be written only at this point, so a failed close counts as a failed write.
  if (std::fclose(fp) != 0) ok = false;
  return ok ? 0 : -1;
}

// Writes the grid as held in memory to dir under its source's base name. subset adds the bounds to
// the file name and the identification text. Answers 0 only when both files were written.
int qo_mth_nh_write_files(qo_mth_nh_grid *g, const char *dir, int subset)
{
  if (!g) return -1;
  char suffix[128] = "", desc[128] = "";
  if (subset) {
    const int a = static_cast<int>(g->lon_min), b = static_cast<int>(g->lat_min);
    // Adding 0.999 before truncation takes a northern latitude of 40.2 to 41, while 40.0 stays 40.
    const int c = static_cast<int>(g->lon_max + 0.999), d = static_cast<int>(g->lat_max + 0.999);
    std::snprintf(suffix, sizeof suffix, "_%d_%d_%d_%d", a, b, c, d);
    std::snprintf(desc, sizeof desc, " subset (%d, %d) to (%d, %d)", a, b, c, d);
  }
  char base[sizeof g->lat_path];
  // Taken before anything is written, because qo_mth_nh_write_latlon changes lat_path.
  base_name(g->lat_path, base, sizeof base);
  char ident[65];
  // Leaves room for the description, so that a long name is cut rather than the bounds. The limit
  // is 63 because the header's field keeps a terminator in its last byte. A description of 30
  // characters leaves 33 for the name.
  const int keep = 63 - static_cast<int>(std::strlen(desc));
  const size_t cut = std::min(std::strlen(base), static_cast<size_t>(keep > 0 ? keep : 0));
  std::memcpy(ident, base, cut);
  ident[cut] = 0;
  std::strncat(ident, desc, sizeof ident - 1 - cut);
  // Pads with blanks, which replace the zero bytes that would otherwise follow a short text in the
  // header.
  for (size_t k = std::strlen(ident); k < 64; ++k) ident[k] = ' ';
  ident[64] = 0;
  char path[2048];
  std::snprintf(path, sizeof path, "%s/%s%s", dir ? dir : ".", base, suffix);
  // The second file is attempted even if the first one failed.
  const int r1 = qo_mth_nh_write_latlon(g, path, ident, 0);
  const int r2 = qo_mth_nh_write_latlon(g, path, ident, 1);
  return r1 == 0 && r2 == 0 ? 0 : -1;
}

int qo_mth_nh_dump_hdr(const qo_mth_nh_grid *g, FILE *fp, int heading)
{
  if (!g || !fp) return 0;
  char name[80];
  base_name(g->lat_path, name, sizeof name);
  if (heading) {
    std::fputs("name           cols rows   lon-min  lat-min  lon-max  lat-max  lon-inc  lat-inc\n", fp);
    std::fputs("-------------- ---- ---- --------- -------- -------- -------- -------- --------\n", fp);
  }
  const char *shown = name;
  // A name too wide for its column gets a line of its own, and the numbers follow under an empty
  // name so that the columns stay aligned.
  if (std::strlen(name) > 14) {
    std::fprintf(fp, "%s\n", name);
    shown = "";
  }
  return std::fprintf(fp, "%-14s %4d %4d %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\n", shown, g->nc, g->nr, g->lon_min,
                      g->lat_min, g->lon_max, g->lat_max, g->lon_inc, g->lat_inc);
}

void qo_mth_nh_dump_data(const qo_mth_nh_grid *g, FILE *fp)
{
  // Prints nothing for a grid that is read on demand, as it has no arrays.
  if (!g || !fp || !g->lat_shifts || !g->lon_shifts) return;
  for (int r = 0; r < g->nr; ++r) {
    std::fputs("\n row   col       longitude        latitude       lon-shift       lat-shift\n", fp);
    std::fputs("----  ----  --------------  --------------  --------------  --------------\n", fp);
    for (int c = 0; c < g->nc; ++c) {
      const size_t k = static_cast<size_t>(r) * g->nc + c;
      // Shifts are printed as stored, in arc-seconds with longitude positive west.
      std::fprintf(fp, "%4d  %4d  %14.8f  %14.8f  %14.8f  %14.8f\n", r, c, g->lon_min + g->lon_inc * c,
                   g->lat_min + g->lat_inc * r, g->lon_shifts[k], g->lat_shifts[k]);
    }
  }
}

}  // extern "C"

namespace {

// Opens the pair named by the dataset parameter and hands it to qo_mth_nh_load_constants. folders
// is a comma-separated list, searched in order.
int nh_load(qo_constants *c, qo_parameter **parms, int load, const qo_gcs_extent *extent, const char *folders)
{
  if (!c || !parms || !parms[kDatasetSlot]) return -1;
  char name[QO_NAME_LEN + 1];
  qo_object_name(parms[kDatasetSlot], name);
  qo_mth_nh_grid *g = qo_mth_nh_open(name, folders);
  if (!g) {
    // The prefix is dropped for the message only; the search was given the full name.
    const char *leaf = qo_strncmp_i2(name, "dataset_") == 0 ? name + 8 : name;
    char text[QO_ERR_TEXT_SIZE];
    std::snprintf(text, sizeof text, "%s grids %s.las and %s.los: no pair of regular files in the data-home folders %s",
                  kMethodName, leaf, leaf, folders);
    qo_constants_error_set(c, kMethodName, text);
    return -1;
  }
  // The handle is stored or freed by the callee, so nothing is left to release here.
  return qo_mth_nh_load_constants(c, g, load, extent);
}

// Answers the number of parameters stored, 0 or 1. The slot is overwritten without deleting what
// it held, so it should be empty.
int nh_dflts(qo_parameter **parms)
{
  qo_parameter *p = qo_parmlist_parameter_from_code(kDatasetCode, nullptr);
  if (!p) return 0;
  parms[kDatasetSlot] = p;
  return 1;
}

int nh_valid(qo_parameter **parms, const char *name, qo_errext *err)
{
  if (parms && parms[kDatasetSlot]) return 1;
  qo_err_arg(err, 4, 8, 347, name, 's', "Dataset_");
  return 0;
}

// Both files of the pair in one folder; "nadcon" folds case, "harn" takes the exact name.
bool pair_in(const char *folder, const char *dataset)
{
  const int mode = std::strcmp(folder, "nadcon") == 0 ? 1 : 0;
  return qo_datahome_find(nullptr, folder, nullptr, dataset, "los", mode) &&
         qo_datahome_find(nullptr, folder, nullptr, dataset, "las", mode);
}

// Builds the two names without checking that the files exist. Either path may be null; otherwise
// it needs room for QO_PATH_SIZE characters. Without a dataset both come back empty, and the
// answer is still 1.
int nh_filenames(qo_parameter **parms, char *path1, char *path2, const char *folder)
{
  if (path1) path1[0] = 0;
  if (path2) path2[0] = 0;
  if (!parms || !parms[kDatasetSlot]) return 1;
  char name[QO_NAME_LEN + 1];
  qo_object_name(parms[kDatasetSlot], name);
  if (!*name) return 1;
  const char *leaf = qo_strncmp_i2(name, "dataset_") == 0 ? name + 8 : name;
  if (path1) {
    std::snprintf(path1, QO_PATH_SIZE, "%s/%s", folder, leaf);
    qo_path_ext_set(path1, "las");
  }
  if (path2) {
    std::snprintf(path2, QO_PATH_SIZE, "%s/%s", folder, leaf);
    qo_path_ext_set(path2, "los");
  }
  return 1;
}

}  // namespace

extern "C" {

// The spheroids, parameters and heights are unused: the shifts already express the change between
// the two datums, and heights stay as they are. Answers the points moved, 0 without a loaded grid.
int qo_mth_nadcon_fwd(qo_geogtran *gt, const qo_spheroid_ae *, const qo_spheroid_ae *, const double *, int n,
                      double *xy, double *)
{
  const qo_mth_nh_grid *g = grid_of(gt);
  return g ? qo_mth_nh_fwd(g, n, xy) : 0;
}

int qo_mth_nadcon_inv(qo_geogtran *gt, const qo_spheroid_ae *, const qo_spheroid_ae *, const double *, int n,
                      double *xy, double *)
{
  const qo_mth_nh_grid *g = grid_of(gt);
  return g ? qo_mth_nh_inv(g, n, xy) : 0;
}

// The first folder that holds both files wins, so "nadcon" takes precedence over "harn" here.
int qo_mth_nadcon_load(qo_constants *c, qo_parameter **parms, int load, const qo_gcs_extent *extent)
{
  return nh_load(c, parms, load, extent, "nadcon,harn");
}

void qo_mth_nadcon_unload(qo_constants *c) { qo_mth_nh_unload_constants(c); }
int qo_mth_nadcon_dflts(qo_parameter **parms) { return nh_dflts(parms); }
int qo_mth_nadcon_valid(qo_parameter **parms, const char *name, qo_errext *err) { return nh_valid(parms, name, err); }
// Looks in the same folders as the load, and requires both files in one of them.
int qo_mth_nadcon_usable(const char *dataset) { return pair_in("nadcon", dataset) || pair_in("harn", dataset); }
int qo_mth_nadcon_filenames(qo_parameter **parms, char *path1, char *path2)
{
  return nh_filenames(parms, path1, path2, "nadcon");
}

// Which pair is used was settled at load time, so both methods can share the calculation.
int qo_mth_harn_fwd(qo_geogtran *gt, const qo_spheroid_ae *s1, const qo_spheroid_ae *s2, const double *parm, int n,
                    double *xy, double *h)
{
  return qo_mth_nadcon_fwd(gt, s1, s2, parm, n, xy, h);
}

int qo_mth_harn_inv(qo_geogtran *gt, const qo_spheroid_ae *s1, const qo_spheroid_ae *s2, const double *parm, int n,
                    double *xy, double *h)
{
  return qo_mth_nadcon_inv(gt, s1, s2, parm, n, xy, h);
}

// With the folders reversed, a dataset present in both is taken from "harn" for this method and
// from "nadcon" for the other.
int qo_mth_harn_load(qo_constants *c, qo_parameter **parms, int load, const qo_gcs_extent *extent)
{
  return nh_load(c, parms, load, extent, "harn,nadcon");
}

void qo_mth_harn_unload(qo_constants *c) { qo_mth_nh_unload_constants(c); }
int qo_mth_harn_dflts(qo_parameter **parms) { return nh_dflts(parms); }
int qo_mth_harn_valid(qo_parameter **parms, const char *name, qo_errext *err) { return nh_valid(parms, name, err); }
int qo_mth_harn_usable(const char *dataset) { return pair_in("harn", dataset) || pair_in("nadcon", dataset); }
int qo_mth_harn_filenames(qo_parameter **parms, char *path1, char *path2)
{
  return nh_filenames(parms, path1, path2, "harn");
}

// The load entry must have succeeded before the forward or inverse entry can move a point, since
// both find their grid in the transformation's constants.
const qo_mth_vector qo_mth_nadcon_vector = {9613,
                                            0,
                                            "NADCON",
                                            0.017453292519943295,
                                            qo_mth_nadcon_fwd,
                                            qo_mth_nadcon_inv,
                                            qo_mth_nadcon_load,
                                            qo_mth_nadcon_unload,
                                            qo_mth_nadcon_dflts,
                                            qo_mth_nadcon_valid,
                                            qo_mth_nadcon_usable,
                                            qo_mth_nadcon_filenames};

// Load and file names differ in effect from the row above; the remaining entries end in the same
// helpers.
const qo_mth_vector qo_mth_harn_vector = {109613,
                                          0,
                                          "HARN",
                                          0.017453292519943295,
                                          qo_mth_harn_fwd,
                                          qo_mth_harn_inv,
                                          qo_mth_harn_load,
                                          qo_mth_harn_unload,
                                          qo_mth_harn_dflts,
                                          qo_mth_harn_valid,
                                          qo_mth_harn_usable,
                                          qo_mth_harn_filenames};

}  // extern "C"
