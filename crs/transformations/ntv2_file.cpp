// Reading NTv2 grid shift files (binary ".gsb" in either byte order, with or without padding
// after integer values, and the text ".gsa" form) into an ntv2_grid: header checks and name
// repairs, linking of the sub-grids into their parent/child tree, the cut to an extent in
// whole cells of the parent grid, and node values read whole or left in the file.
// Format: NTv2 Developer's Guide, Geodetic Survey Division, Natural Resources Canada (1997).
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crs/core/qo_memory.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_string.h"
#include "crs/core/qo_unicode.h"
#include "crs/transformations/grid_checks.h"
#include "crs/transformations/ntv2_internal.h"

namespace {

// Turns a grid shift file into an ntv2_grid, which ntv2_load_file hands out and ntv2_delete frees.
// The binary path has a fixed order: the headers become one record per sub-grid, ntv2_fix_ptrs
// links the records by name, ntv2_apply_extent trims them through those links, and read_values
// then reads what is left. Text files go to ntv2_load_text on the same structure. Byte order,
// padding and units found in the overview header are kept in the grid and steer the later reads,
// while fix_flags gathers the oddities that were tolerated. Failures travel as integer codes that
// ntv2_errmsg turns into text.
struct ErrText {
  int code;
  const char *text;
};

// The search in ntv2_errmsg stops at the first negative code, so new entries go before the last
// one and need codes of zero or more.
const ErrText kErrors[] = {
    {0, "No error"},
    {1, "No memory"},
    {2, "I/O error"},
    {3, "NULL header"},
    {101, "File needs fixing"},
    {201, "LAT_MIN >= LAT_MAX"},
    {202, "LON_MIN >= LON_MAX"},
    {203, "Invalid LAT_MIN"},
    {204, "Invalid LAT_MAX"},
    {205, "Invalid LAT_INC"},
    {206, "Invalid LON_INC"},
    {207, "Invalid LON_MIN"},
    {208, "Invalid LON_MAX"},
    {301, "Invalid NUM_OREC"},
    {302, "Invalid NUM_SREC"},
    {303, "Invalid NUM_FILE"},
    {304, "Invalid GS_TYPE"},
    {305, "Invalid GS_COUNT"},
    {306, "Invalid lat/lon delta"},
    {307, "Invalid parent name"},
    {308, "Parent not found"},
    {309, "No top-level parent"},
    {310, "Parent loop"},
    {311, "Parent overlap"},
    {312, "Subfile overlap"},
    {313, "Invalid extent"},
    {314, "Headers not read yet"},
    {315, "Unknown file type"},
    {316, "File not binary"},
    {317, "File not ascii"},
    {318, "NULL pathname"},
    {319, "Original data not kept"},
    {320, "Data not read yet"},
    {321, "Cannot open file"},
    {322, "Unexpected EOF"},
    {323, "Invalid line"},
    {-1, nullptr},
};

// Both names are exactly 8 characters plus the terminator, the form that ntv2_cleanup_str gives to
// names, so a shorter literal would not match.
const char kNone[] = "NONE    ";
const char kBlanks[] = "        ";

using namespace ntv2;

bool same_name(const char *a, const char *b) { return ntv2_strcmp_i(a, b) == 0; }

// ---- binary reading helpers ----

struct Reader {
  ntv2_grid *g;
  // Goes false at the first failed read or seek and stays so, which makes later calls do nothing.
  // A run of reads can thus be checked once at its end, but no value from it may be used before
  // that check.
  bool ok = true;

  void bytes(void *dst, size_t n)
  {
    if (!ok) return;
    if (std::fread(dst, 1, n, g->fp) != n) ok = false;
  }
  int32_t int32()
  {
    int32_t v = 0;
    bytes(&v, 4);
    // Only numbers are swapped; keywords and strings are read through bytes() and keep their
    // order.
    if (g->swapped) ntv2_swap_int(&v, 1);
    return v;
  }
  double dbl()
  {
    double v = 0.0;
    bytes(&v, 8);
    if (g->swapped) ntv2_swap_dbl(&v, 1);
    return v;
  }
  void skip(long n)
  {
    if (ok && n != 0 && std::fseek(g->fp, n, SEEK_CUR) != 0) ok = false;
  }
};

// One record of an image: keyword, then an int (with 4 zero bytes) or 8 bytes.
void put_int(unsigned char *img, int rec, int32_t v)
{
  // The image holds numbers in the machine's own byte order and always in 16-byte records,
  // whatever the file's order and padding, so the ntv2_image_* functions need no knowledge of the
  // file.
  std::memcpy(img + rec * 16 + 8, &v, 4);
  std::memset(img + rec * 16 + 12, 0, 4);
}
void put_dbl(unsigned char *img, int rec, double v) { std::memcpy(img + rec * 16 + 8, &v, 8); }
void put_str(unsigned char *img, int rec, const char *s) { ntv2_strcpy_pad(reinterpret_cast<char *>(img + rec * 16 + 8), s); }

// Reads a record of keyword and 8-byte value (string or double) into the image.
void read_rec8(Reader &r, unsigned char *img, int rec, bool is_double)
{
  r.bytes(img + rec * 16, 8);
  if (is_double)
    put_dbl(img, rec, r.dbl());
  else
    r.bytes(img + rec * 16 + 8, 8);
}

void read_rec_int(Reader &r, unsigned char *img, int rec)
{
  r.bytes(img + rec * 16, 8);
  put_int(img, rec, r.int32());
  // In an unpadded file this record takes only 12 bytes, and skipping here would eat the start of
  // the next keyword.
  if (r.g->padded) r.skip(4);
}

bool set_units(ntv2_grid *g, const unsigned char *ov)
{
  char raw[9] = {};
  std::memcpy(raw, ov + 3 * 16 + 8, 8);
  // Strict cleaning raises lower case to capitals, so "seconds" still matches the table below and
  // only sets a fix flag.
  ntv2_cleanup_str(g, g->gs_type, raw, true);
  g->gs_type[8] = 0;
  static const struct {
    const char *name;
    double to_degrees, to_seconds;
  } units[] = {{"SECONDS ", 1.0 / 3600.0, 1.0}, {"MINUTES ", 1.0 / 60.0, 60.0}, {"DEGREES ", 1.0, 3600.0}};
  for (const auto &u : units)
    if (std::memcmp(g->gs_type, u.name, 8) == 0) {
      g->to_degrees = u.to_degrees;
      g->to_seconds = u.to_seconds;
      return true;
    }
  return false;
}

int alloc_records(ntv2_grid *g, const unsigned char *ov)
{
  g->recs = static_cast<ntv2_rec *>(ntv2_memalloc(sizeof(ntv2_rec) * static_cast<size_t>(g->num_subfiles)));
  if (!g->recs) return NTV2_ERR_NO_MEMORY;
  // The zeroed value pointers let ntv2_delete run on a grid whose loading stopped half way.
  std::memset(g->recs, 0, sizeof(ntv2_rec) * static_cast<size_t>(g->num_subfiles));
  if (g->keep_headers) {
    g->ov_header = static_cast<unsigned char *>(ntv2_memalloc(NTV2_HEADER_SIZE));
    g->sf_headers =
        static_cast<unsigned char *>(ntv2_memalloc(NTV2_HEADER_SIZE * static_cast<size_t>(g->num_subfiles)));
    if (!g->ov_header || !g->sf_headers) return NTV2_ERR_NO_MEMORY;
    std::memcpy(g->ov_header, ov, NTV2_HEADER_SIZE);
  }
  return 0;
}

int read_binary_headers(ntv2_grid *g)
{
  Reader r{g};
  unsigned char ov[NTV2_HEADER_SIZE] = {};
  r.bytes(ov, 8);
  int32_t norec = 0;
  r.bytes(&norec, 4);
  if (!r.ok) return NTV2_ERR_IOERR;
  // A file in the other byte order shows 11 as 184549376 (0x0B000000). If the swapped value is not
  // 11 either, this is no NTv2 header.
  if (norec != 11) {
    g->swapped = 1;
    ntv2_swap_int(&norec, 1);
    if (norec != 11) return NTV2_ERR_INVALID_NUM_OREC;
  }
  put_int(ov, 0, norec);
  int32_t pad = -1;
  r.bytes(&pad, 4);
  if (!r.ok) return NTV2_ERR_IOERR;
  // Four zero bytes after the first integer mean that integers are padded. Otherwise these bytes
  // already belong to the next keyword, and the reader steps back over them.
  if (pad == 0)
    g->padded = 1;
  else
    r.skip(-4);
  read_rec_int(r, ov, 1);
  if (!r.ok) return NTV2_ERR_IOERR;
  if (ntv2_image_int(ov, 1) != 11) return NTV2_ERR_INVALID_NUM_SREC;
  read_rec_int(r, ov, 2);
  if (!r.ok) return NTV2_ERR_IOERR;
  if (ntv2_image_int(ov, 2) < 1) return NTV2_ERR_INVALID_NUM_FILE;
  g->num_subfiles = ntv2_image_int(ov, 2);
  // Records 3 to 6 hold strings and 7 to 10 hold doubles, which alone may need swapping.
  for (int rec = 3; rec < 11; ++rec)
    read_rec8(r, ov, rec, rec >= 7);
  if (!r.ok || std::ferror(g->fp) || std::feof(g->fp)) return NTV2_ERR_IOERR;
  // Each sub-file takes its 11 header records and at least one node record.
  if (!ntv2_file_holds(g, g->num_subfiles, (g->padded ? NTV2_HEADER_SIZE : NTV2_HEADER_SIZE - 4) + 16, 0))
    return NTV2_ERR_INVALID_NUM_FILE;
  // The units have to be known before the first sub-grid, because ntv2_sf_to_rec scales its bounds
  // with to_degrees.
  if (!set_units(g, ov)) return NTV2_ERR_INVALID_GS_TYPE;
  g->num_parents = 0;
  if (int rc = alloc_records(g, ov)) return rc;

  for (int i = 0; i < g->num_subfiles; ++i) {
    unsigned char sf[NTV2_HEADER_SIZE] = {};
    // Records 0 to 3 are strings, 4 to 9 doubles, and 10 the node count.
    for (int rec = 0; rec < 10; ++rec)
      read_rec8(r, sf, rec, rec >= 4);
    read_rec_int(r, sf, 10);
    if (!r.ok || std::ferror(g->fp) || std::feof(g->fp)) return NTV2_ERR_IOERR;
    if (ntv2_image_int(sf, 10) < 1) return NTV2_ERR_INVALID_GS_COUNT;
    // A seek beyond the end of a file can succeed, so an oversized count would not show in the
    // skip below; it has to be caught here.
    if (!ntv2_file_holds(g, ntv2_image_int(sf, 10), 16, 0)) return NTV2_ERR_INVALID_GS_COUNT;
    if (g->keep_headers) std::memcpy(g->sf_headers + i * NTV2_HEADER_SIZE, sf, NTV2_HEADER_SIZE);
    // The position right after the header is where this sub-grid's nodes start, so it is taken
    // before they are skipped.
    if (int rc = ntv2_sf_to_rec(g, i, sf, std::ftell(g->fp))) return rc;
    r.skip(static_cast<long>(ntv2_image_int(sf, 10)) * 16);
    if (!r.ok) return NTV2_ERR_IOERR;
  }

  unsigned char end[16];
  // A missing or malformed end record is only flagged, since all sub-grids have been found by now.
  if (std::fread(end, 1, 16, g->fp) != 16) {
    g->fix_flags |= NTV2_FIX_END_REC_NOT_FOUND;
  } else {
    if (std::memcmp(end, "END     ", 8) != 0) g->fix_flags |= NTV2_FIX_END_REC_NAME_NOT_ALPHA;
    static const unsigned char zeros[8] = {};
    if (std::memcmp(end + 8, zeros, 8) != 0) g->fix_flags |= NTV2_FIX_END_REC_PAD_NOT_ZERO;
  }
  return 0;
}

// ---- node values ----

int read_values(ntv2_grid *g)
{
  for (int i = 0; i < g->num_subfiles; ++i) {
    ntv2_rec *rec = &g->recs[i];
    // Sub-grids dropped by the extent keep null value pointers.
    if (!rec->active) continue;
    const size_t pairs = static_cast<size_t>(rec->gs_count) * 2;
    rec->shifts = static_cast<float *>(ntv2_memalloc(pairs * sizeof(float)));
    if (!rec->shifts) return NTV2_ERR_NO_MEMORY;
    if (g->keep_headers) {
      rec->accuracies = static_cast<float *>(ntv2_memalloc(pairs * sizeof(float)));
      if (!rec->accuracies) return NTV2_ERR_NO_MEMORY;
    }
    // The nodes run from south to north, and within a row from east to west. Cut southern rows are
    // therefore passed once, the eastern and western margins in each row, and cut northern rows
    // simply stay unread after nrows rows.
    if (std::fseek(g->fp, rec->data_offset + rec->skip_south, SEEK_SET) != 0) return NTV2_ERR_IOERR;
    size_t k = 0;
    for (int row = 0; row < rec->nrows; ++row) {
      if (rec->skip_east && std::fseek(g->fp, rec->skip_east, SEEK_CUR) != 0) return NTV2_ERR_IOERR;
      for (int col = 0; col < rec->ncols; ++col, ++k) {
        float node[4];
        if (std::fread(node, 4, 4, g->fp) != 4) return NTV2_ERR_IOERR;
        if (g->swapped) ntv2_swap_flt(node, 4);
        // The file gives latitude before longitude; memory holds each pair the other way round,
        // longitude first. The accuracies below follow the same order.
        rec->shifts[2 * k] = node[1];
        rec->shifts[2 * k + 1] = node[0];
        if (rec->accuracies) {
          rec->accuracies[2 * k] = node[3];
          rec->accuracies[2 * k + 1] = node[2];
        }
      }
      if (rec->skip_west && std::fseek(g->fp, rec->skip_west, SEEK_CUR) != 0) return NTV2_ERR_IOERR;
    }
  }
  return 0;
}

// Returns a zeroed grid with its file open, or null with the reason in code. The caller owns the
// result; nothing is left allocated when the open fails.
ntv2_grid *create(const char *path, int type, int *code)
{
  auto *g = static_cast<ntv2_grid *>(ntv2_memalloc(sizeof(ntv2_grid)));
  if (!g) {
    *code = NTV2_ERR_NO_MEMORY;
    return nullptr;
  }
  std::memset(g, 0, sizeof *g);
  qo_strncpy(g->path, path, sizeof g->path);
  g->file_type = type;
  // The bounds start inside out, so that the first sub-grid replaces them through the min and max
  // calls in ntv2_sf_to_rec.
  g->lat_min = 90.0;
  g->lat_max = -90.0;
  g->lon_min = 360.0;
  g->lon_max = -360.0;
  g->fp = qo_path_fopen(path, type == 1 ? "rb" : "r");
  if (!g->fp) {
    ntv2_memdealloc(g);
    *code = NTV2_ERR_CANNOT_OPEN_FILE;
    return nullptr;
  }
  return g;
}

// Callers may pass a null err when they do not want the code.
void set_err(int *err, int code)
{
  if (err) *err = code;
}

// Once the file is open, the grid is returned even when a later step fails, with the code in err.
// A non-null result is thus no proof of success, and it still has to go to ntv2_delete.
ntv2_grid *load_binary(const char *path, int keep_headers, int load_values, const double *extent, int *err)
{
  int code = 0;
  ntv2_grid *g = create(path, 1, &code);
  if (!g) {
    set_err(err, code);
    return nullptr;
  }
  g->keep_headers = keep_headers ? 1 : 0;
  code = read_binary_headers(g);
  // The links come before the cut, because the cut measures in cells of the parent and drops
  // children along with it. The values come last, because they are read using the skips that the
  // cut sets.
  if (!code) code = ntv2_fix_ptrs(g);
  if (!code && extent) code = ntv2_apply_extent(g, extent);
  if (!code) {
    if (load_values) {
      code = read_values(g);
      std::fclose(g->fp);
      g->fp = nullptr;
    } else {
      // With the values left in the file, fp stays open for later reads and gets a mutex beside
      // it.
      g->mutex = qo_mutex_create();
      if (!g->mutex) code = NTV2_ERR_NO_MEMORY;
    }
  }
  if (code && g->fp) {
    std::fclose(g->fp);
    g->fp = nullptr;
  }
  set_err(err, code);
  return g;
}

}  // namespace

namespace ntv2 {

void *ntv2_memalloc(size_t n) { return qo_allocate_rtn(n, 0, 0); }
// Counterpart of ntv2_memalloc; null is accepted, so cleanup code can pass pointers that were
// never set.
void ntv2_memdealloc(void *p)
{
  if (p) qo_deallocate_rtn(p, 0, 0);
}

bool ntv2_file_holds(const ntv2_grid *g, long long count, long long unit, long long slack)
{
  const long long here = std::ftell(g->fp);
  if (here < 0) return true;  // the reads find the end
  return grid_check::fits(count, unit, here - slack, qo_path_fsize(g->fp), "", nullptr);
}

// Writes exactly 8 bytes and no terminator: "AB" becomes "AB" and six blanks, and a null source
// gives eight blanks. Longer text is cut.
void ntv2_strcpy_pad(char *dst, const char *src)
{
  int i = 0;
  if (src)
    for (; i < 8 && src[i]; ++i)
      dst[i] = src[i];
  for (; i < 8; ++i)
    dst[i] = ' ';
}

int ntv2_strcmp_i(const char *a, const char *b)
{
  for (;; ++a, ++b) {
    // The cast matters because toupper is undefined for negative values other than EOF, which a
    // plain char above 127 can be.
    const int ca = std::toupper(static_cast<unsigned char>(*a));
    const int cb = std::toupper(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

void ntv2_swap_int(int32_t *v, int n)
{
  for (int i = 0; i < n; ++i) {
    uint32_t u;
    std::memcpy(&u, &v[i], 4);
    u = __builtin_bswap32(u);
    std::memcpy(&v[i], &u, 4);
  }
}

// The swapped bits are handled as an integer and copied with memcpy, so a byte pattern that is no
// valid float is never loaded as one while it is being turned.
void ntv2_swap_flt(float *v, int n)
{
  for (int i = 0; i < n; ++i) {
    uint32_t u;
    std::memcpy(&u, &v[i], 4);
    u = __builtin_bswap32(u);
    std::memcpy(&v[i], &u, 4);
  }
}

void ntv2_swap_dbl(double *v, int n)
{
  for (int i = 0; i < n; ++i) {
    uint64_t u;
    std::memcpy(&u, &v[i], 8);
    u = __builtin_bswap64(u);
    std::memcpy(&v[i], &u, 8);
  }
}

int ntv2_image_int(const unsigned char *img, int rec)
{
  int32_t v;
  std::memcpy(&v, img + rec * 16 + 8, 4);
  return v;
}

double ntv2_image_dbl(const unsigned char *img, int rec)
{
  double v;
  std::memcpy(&v, img + rec * 16 + 8, 8);
  return v;
}

void ntv2_image_set_int(unsigned char *img, int rec, int v) { put_int(img, rec, v); }
void ntv2_image_set_dbl(unsigned char *img, int rec, double v) { put_dbl(img, rec, v); }
void ntv2_image_set_str(unsigned char *img, int rec, const char *s) { put_str(img, rec, s); }
// Keywords read from text are padded with blanks to their 8 bytes.
void ntv2_image_set_key(unsigned char *img, int rec, const char *key)
{
  ntv2_strcpy_pad(reinterpret_cast<char *>(img + rec * 16), key);
}

// Fills 8 bytes of dst without a terminator, so the caller must have a zero in the ninth. At the
// first unacceptable byte the rest turns to blanks: "AB", a zero byte and leftover text give "AB"
// and six blanks. Strict mode takes letters, blanks and underscores only and raises lower case;
// otherwise printable characters stay as they are. Each kind of change is noted in fix_flags.
void ntv2_cleanup_str(ntv2_grid *g, char *dst, const char *src, bool strict)
{
  bool ended = false;
  for (int i = 0; i < 8; ++i) {
    const unsigned char c = static_cast<unsigned char>(src[i]);
    if (ended) {
      dst[i] = ' ';
    } else if (c < 32 || c > 127) {
      dst[i] = ' ';
      ended = true;
      g->fix_flags |= NTV2_FIX_UNPRINTABLE;
    } else if (c == ' ' || c == '_' || (c >= 'A' && c <= 'Z')) {
      dst[i] = static_cast<char>(c);
    } else if (!strict) {
      dst[i] = static_cast<char>(c);
    } else if (c >= 'a' && c <= 'z') {
      dst[i] = static_cast<char>(c - 'a' + 'A');
      g->fix_flags |= NTV2_FIX_LOWERCASE;
    } else {
      dst[i] = ' ';
      ended = true;
      g->fix_flags |= NTV2_FIX_NON_ALPHAMERIC;
    }
  }
}

// Counts of rows or columns from bounds and spacing; refuses spacings that give no usable
// count (zero, negative, not finite, or beyond an int).
static bool node_count(double lo, double hi, double inc, int *count)
{
  // Nodes sit on both bounds, hence one more than the number of steps: 2 degrees at 0.5 gives 4
  // steps and 5 nodes. The quotient is rounded, as division may yield 3.9999999 for 4.
  const double q = (hi - lo) / inc;
  if (!(inc > 0.0) || !std::isfinite(q) || q < 0.0 || q > INT_MAX / 2) return false;
  *count = ntv2_dtoi(q) + 1;
  return true;
}

// Fills record i from a header image and widens the bounds of the whole grid. It needs to_degrees
// to be set, and the grid's bounds change only after all checks have passed.
int ntv2_sf_to_rec(ntv2_grid *g, int i, const unsigned char *sf, long data_offset)
{
  ntv2_rec *rec = &g->recs[i];
  // Besides resetting the record, this supplies the terminators that ntv2_cleanup_str does not
  // write after the names.
  std::memset(rec, 0, sizeof *rec);
  ntv2_cleanup_str(g, rec->name, reinterpret_cast<const char *>(sf + 8), false);
  ntv2_cleanup_str(g, rec->parent_name, reinterpret_cast<const char *>(sf + 16 + 8), false);
  rec->active = 1;
  rec->index = i;
  rec->data_offset = data_offset;
  const double k = g->to_degrees;
  rec->lat_min = ntv2_image_dbl(sf, 4) * k;
  rec->lat_max = ntv2_image_dbl(sf, 5) * k;
  // The file counts longitude positive to the west, and the record positive to the east. The sign
  // change also swaps the ends: 360000 and 432000 seconds become a lon_max of -100 and a lon_min
  // of -120 degrees.
  rec->lon_max = -ntv2_image_dbl(sf, 6) * k;
  rec->lon_min = -ntv2_image_dbl(sf, 7) * k;
  rec->lat_inc = ntv2_image_dbl(sf, 8) * k;
  rec->lon_inc = ntv2_image_dbl(sf, 9) * k;
  rec->gs_count = ntv2_image_int(sf, 10);
  // Bounds that are numbers and enclose more than a line: a grid of one row or column, or
  // one far off (1e38 degrees), holds no cell to interpolate in.
  if (!std::isfinite(rec->lat_min)) return NTV2_ERR_INVALID_LAT_MIN;
  if (!std::isfinite(rec->lat_max)) return NTV2_ERR_INVALID_LAT_MAX;
  if (!std::isfinite(rec->lon_min)) return NTV2_ERR_INVALID_LON_MIN;
  if (!std::isfinite(rec->lon_max)) return NTV2_ERR_INVALID_LON_MAX;
  if (!(rec->lat_max > rec->lat_min)) return NTV2_ERR_LAT_MIN_GE_MAX;
  if (!(rec->lon_max > rec->lon_min)) return NTV2_ERR_LON_MIN_GE_MAX;
  // Node access relies on rows × columns nodes being present in the file; a header that
  // promises fewer nodes than its bounds and spacings need is refused.
  if (!node_count(rec->lat_min, rec->lat_max, rec->lat_inc, &rec->nrows) ||
      !node_count(rec->lon_min, rec->lon_max, rec->lon_inc, &rec->ncols) ||
      static_cast<long long>(rec->nrows) * rec->ncols > rec->gs_count)
    return NTV2_ERR_INVALID_DELTA;
  g->lon_min = std::min(g->lon_min, rec->lon_min);
  g->lat_min = std::min(g->lat_min, rec->lat_min);
  g->lon_max = std::max(g->lon_max, rec->lon_max);
  g->lat_max = std::max(g->lat_max, rec->lat_max);
  return 0;
}

// Builds the tree from names among the active records. It runs after the headers are read and
// again when the extent has dropped sub-grids, so it begins by clearing old links. The next field
// serves two lists: top-level grids are chained from first_parent, and children from their
// parent's child, both in file order.
int ntv2_fix_ptrs(ntv2_grid *g)
{
  g->num_parents = 0;
  g->first_parent = nullptr;
  if (g->num_subfiles <= 0) return NTV2_ERR_NO_TOP_LEVEL_PARENT;
  ntv2_rec *last_parent = nullptr;
  for (int i = 0; i < g->num_subfiles; ++i) {
    ntv2_rec *rec = &g->recs[i];
    if (!rec->active) continue;
    rec->parent = rec->child = rec->next = nullptr;
    rec->num_children = 0;
  }
  for (int i = 0; i < g->num_subfiles; ++i) {
    ntv2_rec *rec = &g->recs[i];
    if (!rec->active) continue;
    if (same_name(rec->name, kBlanks)) g->fix_flags |= NTV2_FIX_BLANK_SUBFILE_NAME;
    // Runs a second time only for a blank parent name, which is rewritten to NONE below and then
    // takes the top-level branch.
    for (;;) {
      if (same_name(rec->parent_name, kNone)) {
        ++g->num_parents;
        if (last_parent)
          last_parent->next = rec;
        else
          g->first_parent = rec;
        last_parent = rec;
        break;
      }
      if (same_name(rec->parent_name, rec->name)) return NTV2_ERR_INVALID_PARENT_NAME;
      ntv2_rec *parent = nullptr;
      // With duplicate names the first active match in file order becomes the parent; the record
      // itself is left out.
      for (int j = 0; j < g->num_subfiles && !parent; ++j)
        if (j != i && g->recs[j].active && same_name(g->recs[j].name, rec->parent_name)) parent = &g->recs[j];
      if (parent) {
        rec->parent = parent;
        ++parent->num_children;
        break;
      }
      if (!same_name(rec->parent_name, kBlanks)) return NTV2_ERR_PARENT_NOT_FOUND;
      std::memcpy(rec->parent_name, kNone, 9);
      if (g->sf_headers) put_str(g->sf_headers + i * NTV2_HEADER_SIZE, 1, kNone);
      g->fix_flags |= NTV2_FIX_BLANK_PARENT_NAME;
    }
  }
  if (g->num_parents == 0) return NTV2_ERR_NO_TOP_LEVEL_PARENT;
  // No valid chain has more ancestors than there are sub-grids below the top level. With 4
  // sub-grids and 1 top-level grid that is 3, the limit is 4, and a walk reaching a fifth step
  // must be going round in a loop.
  const int limit = g->num_subfiles - g->num_parents + 1;
  for (int i = 0; i < g->num_subfiles; ++i) {
    if (!g->recs[i].active) continue;
    int steps = 0;
    for (const ntv2_rec *p = g->recs[i].parent; p; p = p->parent)
      if (++steps > limit) return NTV2_ERR_PARENT_LOOP;
  }
  // Child lists are built only after the loop check, as inactivate follows them recursively and
  // would not return from a cycle.
  for (int j = 0; j < g->num_subfiles; ++j) {
    ntv2_rec *rj = &g->recs[j];
    if (!rj->active) continue;
    ntv2_rec *last = nullptr;
    for (int i = 0; i < g->num_subfiles; ++i) {
      ntv2_rec *ri = &g->recs[i];
      if (i == j || !ri->active || ri->parent != rj) continue;
      if (last)
        last->next = ri;
      else
        rj->child = ri;
      last = ri;
    }
  }
  return 0;
}

// Drops a grid with all its descendants, since a child left active would no longer find its parent
// by name. The links stay in place until ntv2_fix_ptrs rebuilds them.
static void inactivate(ntv2_rec *rec)
{
  rec->active = 0;
  for (ntv2_rec *c = rec->child; c; c = c->next)
    inactivate(c);
}

// Whether a strictly exceeds b under the grid tolerance.
static bool beyond(double a, double b) { return a > b && !ntv2_eq(a, b); }

// Trims the sub-grids to ext, given as west, south, east and north in degrees, and drops those
// that do not overlap it. Only whole cells of the parent grid are removed, and rounding down keeps
// the rest at least as large as the overlap. An extent without width or height means no cut.
int ntv2_apply_extent(ntv2_grid *g, const double *ext)
{
  const double west = ext[0], south = ext[1], east = ext[2], north = ext[3];
  if (ntv2_eq(west, east) || ntv2_eq(south, north)) return 0;
  for (int i = 0; i < g->num_subfiles; ++i) {
    ntv2_rec *rec = &g->recs[i];
    if (!rec->active) continue;
    // Overlap must be more than touching: a grid whose edge equals the extent's edge within the
    // tolerance is dropped.
    if (!(beyond(rec->lon_max, west) && beyond(rec->lat_max, south) && beyond(east, rec->lon_min) &&
          beyond(north, rec->lat_min))) {
      inactivate(rec);
      continue;
    }
    const bool cut_w = beyond(west, rec->lon_min), cut_s = beyond(south, rec->lat_min);
    const bool cut_e = beyond(rec->lon_max, east), cut_n = beyond(rec->lat_max, north);
    if (!cut_w && !cut_s && !cut_e && !cut_n) continue;
    const double step_lon = rec->parent ? rec->parent->lon_inc : rec->lon_inc;
    const double step_lat = rec->parent ? rec->parent->lat_inc : rec->lat_inc;
    const int ratio_lon = rec->parent ? ntv2_dtoi(rec->parent->lon_inc / rec->lon_inc) : 1;
    const int ratio_lat = rec->parent ? ntv2_dtoi(rec->parent->lat_inc / rec->lat_inc) : 1;
    auto cells = [](double dist, double step, int ratio) {
      // Returns the sub-grid's own rows or columns to remove. With lon_min -120, west -117.3, a
      // parent step of 1 and an own step of 0.25, floor(2.7) is 2 parent cells, times 4 gives 8
      // columns, and lon_min becomes -118, still on a parent node.
      return static_cast<int>(std::floor(dist / step)) * ratio;
    };
    // Rows in the file keep their full width, so the skip over southern rows needs the column
    // count from before the cuts.
    const int full_cols = rec->ncols;
    int nw = 0, ne = 0, ns = 0, nn = 0;
    if (cut_w && (nw = cells(west - rec->lon_min, step_lon, ratio_lon)) >= 1) {
      rec->lon_min += nw * rec->lon_inc;
      rec->ncols -= nw;
    } else {
      nw = 0;
    }
    if (cut_e && (ne = cells(rec->lon_max - east, step_lon, ratio_lon)) >= 1) {
      rec->lon_max -= ne * rec->lon_inc;
      rec->ncols -= ne;
    } else {
      ne = 0;
    }
    if (cut_s && (ns = cells(south - rec->lat_min, step_lat, ratio_lat)) >= 1) {
      rec->lat_min += ns * rec->lat_inc;
      rec->nrows -= ns;
    } else {
      ns = 0;
    }
    if (cut_n && (nn = cells(rec->lat_max - north, step_lat, ratio_lat)) >= 1) {
      rec->lat_max -= nn * rec->lat_inc;
      rec->nrows -= nn;
    } else {
      nn = 0;
    }
    // Cuts from opposite sides can remove everything when west lies east of east: columns 0 to 10
    // with west 8 and east 2 lose 8 on each side, leaving 11 - 16.
    if (rec->nrows < 1 || rec->ncols < 1) {
      inactivate(rec);
      continue;
    }
    if (!(nw || ne || ns || nn)) continue;
    rec->gs_count = rec->nrows * rec->ncols;
    // Skips are in bytes, 16 per node: 3 southern rows of 41 columns make 1968.
    rec->skip_south = ns * full_cols * 16;
    rec->skip_north = nn * full_cols * 16;
    rec->skip_west = nw * 16;
    rec->skip_east = ne * 16;
    if (g->sf_headers) {
      unsigned char *sf = g->sf_headers + i * NTV2_HEADER_SIZE;
      put_int(sf, 10, rec->gs_count);
      // The kept header goes back to the file's units and its westward sign, the reverse of
      // ntv2_sf_to_rec.
      put_dbl(sf, 4, rec->lat_min / g->to_degrees);
      put_dbl(sf, 5, rec->lat_max / g->to_degrees);
      put_dbl(sf, 6, -rec->lon_max / g->to_degrees);
      put_dbl(sf, 7, -rec->lon_min / g->to_degrees);
    }
  }
  int active = 0;
  for (int i = 0; i < g->num_subfiles; ++i)
    active += g->recs[i].active;
  // If no sub-grid was dropped, the links are still right, because trimming changes neither names
  // nor parents.
  if (active == g->num_subfiles) return 0;
  if (active == 0) return NTV2_ERR_INVALID_EXTENT;
  // Only the header image gets the reduced count. num_subfiles stays, because recs still holds the
  // dropped entries and loops must go on testing active.
  if (g->ov_header) put_int(g->ov_header, 2, active);
  return ntv2_fix_ptrs(g);
}

}  // namespace ntv2

extern "C" {

// The tolerance grows with the size of the values, and the added 1 keeps it from vanishing near
// zero; around 100 it is about 9e-14. The exact comparison comes first so that equal infinities
// match, as their difference is not a number.
int ntv2_eq(double a, double b)
{
  return a == b || std::fabs(a - b) <= (1.0 + (std::fabs(a) + std::fabs(b)) / 2.0) * 8.881784197001252e-16;
}

// Rounds halves away from zero, 2.5 to 3 and -2.5 to -3. The value must fit an int, which
// node_count checks before calling.
int ntv2_dtoi(double d)
{
  if (d == 0.0) return 0;
  return static_cast<int>(d < 0.0 ? d - 0.5 : d + 0.5);
}

// Judges by the text after the last dot alone, ignoring case, and never opens the file: 1 is
// binary, 2 is text, 0 is unknown. "a.gsb.txt" gives 0.
int ntv2_filetype(const char *path)
{
  if (!path || !*path) return 0;
  const char *dot = std::strrchr(path, '.');
  if (!dot) return 0;
  if (ntv2::ntv2_strcmp_i(dot + 1, "gsb") == 0) return 1;
  if (ntv2::ntv2_strcmp_i(dot + 1, "gsa") == 0) return 2;
  return 0;
}

// With a null buf the result is a constant string, and "?" for an unknown code. Otherwise the text
// is copied without a length check, so buf needs room for the longest entry, 22 characters and the
// terminator.
const char *ntv2_errmsg(int code, char *buf)
{
  for (const ErrText *e = kErrors; e->code >= 0; ++e)
    if (e->code == code) {
      if (!buf) return e->text;
      std::strcpy(buf, e->text);
      return buf;
    }
  if (!buf) return "?";
  std::snprintf(buf, 16, "%d", code);
  return buf;
}

ntv2_grid *ntv2_load_file(const char *path, int keep_headers, int load_values, const double *extent, int *err)
{
  set_err(err, 0);
  if (!path || !*path) {
    set_err(err, NTV2_ERR_NULL_PATH);
    return nullptr;
  }
  switch (ntv2_filetype(path)) {
  case 1:
    return load_binary(path, keep_headers, load_values, extent, err);
  case 2: {
    int code = 0;
    ntv2_grid *g = create(path, 2, &code);
    if (g) {
      g->keep_headers = keep_headers ? 1 : 0;
      // Unlike the binary path, a failure here frees the grid, so the caller gets null together
      // with the code.
      code = ntv2::ntv2_load_text(g, load_values);
      if (code) {
        ntv2_delete(g);
        g = nullptr;
      }
    }
    set_err(err, code);
    return g;
  }
  default:
    set_err(err, NTV2_ERR_UNKNOWN_FILETYPE);
    return nullptr;
  }
}

// Accepts null and grids from failed loads, as every pointer is either zero or owned by the grid.
// The values are freed before recs, which holds the pointers to them.
void ntv2_delete(ntv2_grid *g)
{
  if (!g) return;
  if (g->fp) std::fclose(g->fp);
  if (g->mutex) qo_mutex_delete(g->mutex);
  if (g->recs) {
    // Runs over inactive records too; num_subfiles still counts them, and their null pointers are
    // harmless to ntv2_memdealloc.
    for (int i = 0; i < g->num_subfiles; ++i) {
      ntv2::ntv2_memdealloc(g->recs[i].shifts);
      ntv2::ntv2_memdealloc(g->recs[i].accuracies);
    }
    ntv2::ntv2_memdealloc(g->recs);
  }
  ntv2::ntv2_memdealloc(g->ov_header);
  ntv2::ntv2_memdealloc(g->sf_headers);
  ntv2::ntv2_memdealloc(g);
}

}  // extern "C"
