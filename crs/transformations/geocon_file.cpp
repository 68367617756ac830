// Reading and writing GEOCON grid files: the 632-byte binary header in either byte order
// (told apart by the magic number) followed by 12-byte node records, and the text form of 23
// keyed header lines and one line per node. Nodes are held south row and west column first
// whatever the file's row and column directions; an extent keeps the smallest block of whole
// cells that covers it. Also the error texts and the dump and list tools.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crs/core/qo_memory.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_unicode.h"
#include "crs/transformations/geocon_grid.h"
#include "crs/transformations/grid_checks.h"
#include "crs/transformations/ntv2_internal.h"

// A load chooses the reader by the path's extension, fills the header, copies its values into the
// handle's working fields and checks them before any node is allocated. The nodes are then read
// into memory, or, for a binary file opened without loading, the stream stays open with a mutex
// and gc_get_shift fetches single nodes. Writing asks gc_get_shift for each node, so it works on
// both kinds of handle and can turn one format into the other. Internal steps return an error code
// with 0 as success, and gc_load_why deletes the handle when one fails.
static_assert(sizeof(geocon_hdr) == GEOCON_HEADER_SIZE, "the header image is the file's header");
// The literal 12 in the seeks further down stands for this record size and has to change with it.
static_assert(sizeof(geocon_point) == 12, "a node record is three float32");

namespace {

using ntv2::ntv2_swap_dbl;
using ntv2::ntv2_swap_flt;
using ntv2::ntv2_swap_int;

// The values reach callers through the error argument and are looked up in gc_errlist, so a new
// code needs an entry there too. Zero must stay success, because results are tested as plain truth
// values.
enum GcError {
  kOk = 0,
  kNoMemory = 1,
  kIoError = 2,
  kNullParameter = 3,
  kInvalidExtent = 4,
  kFileNotFound = 5,
  kInvalidFile = 6,
  kCannotOpen = 7,
  kUnknownFiletype = 8,
  kUnexpectedEof = 9,
  kInvalidTokenCount = 10,
};

struct ErrText {
  int code;
  const char *text;
};

// The entry with code -1 ends the search in geocon_errmsg and must stay last.
const ErrText gc_errlist[] = {
    {0, "No error"},        {1, "No memory"},          {2, "I/O error"},        {3, "NULL parameter"},
    {4, "Invalid extent"},  {5, "File not found"},     {6, "Invalid file"},     {7, "Cannot open file"},
    {8, "Unknown filetype"}, {9, "Unexpected EOF"},    {10, "Invalid token count"}, {-1, nullptr},
};

// How GEOCON_MAGIC reads when the file's byte order is not the machine's.
constexpr uint32_t kMagicSwapped = 0x4E4F4347;
constexpr int kMaxToks = 64;

void *gc_memalloc(size_t n) { return qo_allocate_rtn(n, 0, 0); }
// Accepts null, which geocon_delete relies on for a handle that never got nodes.
void gc_memdealloc(void *p)
{
  if (p) qo_deallocate_rtn(p, 0, 0);
}

// Looks at the first byte in memory of a 16-bit 1: it is 0 on a big-endian machine and 1 on a
// little-endian one.
bool gc_is_big_endian()
{
  const uint16_t one = 1;
  unsigned char b;
  std::memcpy(&b, &one, 1);
  return b == 0;
}

// Swaps every numeric field of the header; the text fields stay.
void gc_flip_hdr(geocon_hdr *h)
{
  // Each call swaps a run of neighbouring fields beginning at the one named, for example eight
  // doubles from lat_south on. Moving or inserting a field in geocon_hdr therefore means changing
  // these counts. Applying the function twice restores the header, so it serves both reading and
  // writing.
  ntv2_swap_int(&h->magic, 4);
  ntv2_swap_int(&h->lat_dir, 4);
  ntv2_swap_dbl(&h->lat_south, 8);
  ntv2_swap_dbl(&h->from_semi_major, 2);
  ntv2_swap_dbl(&h->to_semi_major, 2);
}

// Swaps three floats in a row from lat_shift, which relies on the shifts being neighbours in the
// record.
void gc_flip_point(geocon_point *p) { ntv2_swap_flt(&p->lat_shift, 3); }

// Bounded copy: at most n - 1 characters, always terminated; the length copied.
int gc_strncpy(char *dst, const char *src, int n)
{
  // A null source gives an empty string. The size n must be at least 1, as the terminator is
  // always written: an 80-byte field holds up to 79 characters.
  int k = 0;
  if (src)
    for (; k < n - 1 && src[k]; ++k) dst[k] = src[k];
  dst[k] = 0;
  return k;
}

// A fixed set of characters, so the result does not depend on the locale and plain char values
// above 127 are no problem.
bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Trims white space at both ends in place; the start of the trimmed text.
char *gc_strip(char *s)
{
  while (is_ws(*s)) ++s;
  size_t n = std::strlen(s);
  while (n > 0 && is_ws(s[n - 1])) s[--n] = 0;
  // The result may lie after the start of the buffer, so callers must go on with the returned
  // pointer. A line of only white space comes back as an empty string.
  return s;
}

int gc_strcmp_i(const char *a, const char *b) { return ntv2::ntv2_strcmp_i(a, b); }

char geocon_get_decimal_point_char() { return qo_get_decimal_point_char(); }

// Numbers in text always use '.', whatever the locale.
double gc_atod(const char *text)
{
  // Missing text counts as zero, and so does text that does not begin with a number; characters
  // after a number are ignored.
  if (!text || !*text) return 0.0;
  char buf[256];
  gc_strncpy(buf, text, sizeof buf);
  // strtod follows the locale, so the point is replaced before the call; with a comma locale
  // "12.5" becomes "12,5" and still gives 12.5.
  if (char *dot = std::strchr(buf, '.')) *dot = geocon_get_decimal_point_char();
  return std::strtod(buf, nullptr);
}

// The buffer must hold 64 characters. The largest float takes a sign, 39 digits, a point and nine
// decimals, 50 characters in all, so node shifts fit.
char *gc_dtoa(char *buf, double v)
{
  std::snprintf(buf, 64, "%.9f", v);
  const char dp = geocon_get_decimal_point_char();
  // Puts the '.' back that gc_atod expects, when the locale printed another character.
  if (dp != '.')
    if (char *p = std::strchr(buf, dp)) *p = '.';
  return buf;
}

// The tok entries point into line of the same object, so a plain copy of a Tokens would still
// refer to the original's text.
struct Tokens {
  char line[256];
  char *tok[kMaxToks];
  int count;
};

// The next significant line of the grid's stream as tokens: -1 at end of file, else the count.
int gc_read_toks(geocon_grid *g, Tokens *t, int max)
{
  char raw[256];
  char *s;
  for (;;) {
    if (!std::fgets(raw, sizeof raw, g->fp)) return -1;
    // Counts physical lines, including the blank and comment lines skipped here.
    ++g->line_count;
    // A '#' ends the line's content, so a line that holds only a comment becomes empty and is
    // passed over.
    if (char *hash = std::strchr(raw, '#')) *hash = 0;
    s = gc_strip(raw);
    if (*s) break;
  }
  // Without a place for tokens the call just moves past one significant line.
  if (!t) return 0;
  if (max < 1 || max > kMaxToks) max = kMaxToks;
  gc_strncpy(t->line, s, sizeof t->line);
  char *p = t->line;
  int count = 1;
  t->tok[0] = p;
  bool quoted = false;
  // Splitting stops once max tokens have begun, and the last one keeps the rest of the line. With
  // max 2, the line: info My test grid, gives the tokens "info" and "My test grid", so header
  // values may hold spaces without quotes.
  for (; *p && count < max; ++p) {
    if (*p == '"') {
      // White space between double quotes does not split a token.
      quoted = !quoted;
    } else if (!quoted && is_ws(*p)) {
      *p = 0;
      gc_strip(t->tok[count - 1]);
      ++p;
      while (is_ws(*p)) ++p;
      if (!*p) break;
      t->tok[count++] = p;
      // Steps back so that the loop's own increment lands on the new token's first character,
      // which may be an opening quote that has to be seen.
      --p;
    }
  }
  for (int i = 0; i < count; ++i) {
    char *k = t->tok[i];
    const size_t n = std::strlen(k);
    // Quotes are removed only as a matching pair at both ends; a lone one stays part of the text.
    if (n >= 2 && (k[0] == '"' || k[0] == '\'') && k[n - 1] == k[0]) {
      k[n - 1] = 0;
      t->tok[i] = gc_strip(k + 1);
    }
  }
  // Unused entries up to max point at an empty string, so reading one past the count is harmless.
  for (int i = count; i < max; ++i) t->tok[i] = t->line + std::strlen(t->line);
  t->count = count;
  return count;
}

// Strictly less by more than the rounding tolerance; nearly equal values count as equal, not as
// less.
bool lt(double a, double b) { return a < b && !gc_eq(a, b); }

// Memory slot of the k-th record of file row r.
size_t slot_of(const geocon_grid *g, int r, int k)
{
  // In a file running north to south the first row is the northernmost, which is the last in
  // memory. With 3 rows of 4 columns, N-S and W-E, record r = 0, k = 1 goes to row 2, column 1,
  // slot 2 * 4 + 1 = 9. After an extent cut, r and k count from the first kept record, as nrows
  // and ncols are then those of the block.
  const int row = g->lat_dir == 1 ? g->nrows - 1 - r : r;
  const int col = g->lon_dir == 1 ? g->ncols - 1 - k : k;
  return static_cast<size_t>(row) * static_cast<size_t>(g->ncols) + static_cast<size_t>(col);
}

int read_binary_header(geocon_grid *g)
{
  if (std::fread(&g->header, GEOCON_HEADER_SIZE, 1, g->fp) != 1) return kIoError;
  g->data_offset = GEOCON_HEADER_SIZE;
  // Only the exact swapped number triggers the swap; anything else falls through to the test below
  // and is refused. The swapped flag is kept because node records need the same treatment later.
  if (static_cast<uint32_t>(g->header.magic) == kMagicSwapped) {
    gc_flip_hdr(&g->header);
    g->swapped = 1;
  }
  if (g->header.magic != GEOCON_MAGIC) return kInvalidFile;
  return kOk;
}

int read_text_header(geocon_grid *g)
{
  geocon_hdr &h = g->header;
  // A text file has no magic, version or length, so they are set here to give a header that can
  // also be written in binary form.
  h.magic = GEOCON_MAGIC;
  h.version = 1;
  h.hdr_len = GEOCON_HEADER_SIZE;
  Tokens t;
  // Position alone decides which field a line fills. The key in the first token is not compared,
  // so the 23 lines must come in exactly this order.
  for (int i = 0; i < 23; ++i) {
    const int n = gc_read_toks(g, &t, 2);
    if (n < 0) return kUnexpectedEof;
    // At most two tokens can come back, so this catches a key without a value.
    if (n != 2) return kInvalidTokenCount;
    const char *v = t.tok[1];
    switch (i) {
    case 0: gc_strncpy(h.info, v, 80); break;
    case 1: gc_strncpy(h.source, v, 80); break;
    case 2: gc_strncpy(h.date, v, 24); break;
    // Only "N-S", in any letter case, gives 1; any other text gives 0, meaning south to north. The
    // line below treats "E-W" the same way.
    case 3: h.lat_dir = gc_strcmp_i(v, "N-S") == 0; break;
    case 4: h.lon_dir = gc_strcmp_i(v, "E-W") == 0; break;
    // Text that is not a number yields 0, which the lattice check in sound_header then refuses.
    case 5: h.nrows = static_cast<int32_t>(std::strtol(v, nullptr, 10)); break;
    case 6: h.ncols = static_cast<int32_t>(std::strtol(v, nullptr, 10)); break;
    case 7: h.lat_south = gc_atod(v); break;
    case 8: h.lat_north = gc_atod(v); break;
    case 9: h.lon_west = gc_atod(v); break;
    case 10: h.lon_east = gc_atod(v); break;
    case 11: h.lat_delta = gc_atod(v); break;
    case 12: h.lon_delta = gc_atod(v); break;
    case 13: h.horz_scale = gc_atod(v); break;
    case 14: h.vert_scale = gc_atod(v); break;
    case 15: gc_strncpy(h.from_gcs, v, 80); break;
    case 16: gc_strncpy(h.from_vcs, v, 80); break;
    case 17: h.from_semi_major = gc_atod(v); break;
    case 18: h.from_flattening = gc_atod(v); break;
    case 19: gc_strncpy(h.to_gcs, v, 80); break;
    case 20: gc_strncpy(h.to_vcs, v, 80); break;
    case 21: h.to_semi_major = gc_atod(v); break;
    case 22: h.to_flattening = gc_atod(v); break;
    }
  }
  return kOk;
}

// Whether the header can be trusted, checked before anything is allocated: a lattice of at
// least 2 x 2 nodes and no more than the format's 32-bit count, finite increasing bounds,
// finite positive spacings whose rows and columns reach the stated north and east bounds,
// finite non-zero scales, and a file long enough for every node the header claims.
bool sound_header(const geocon_grid *g, grid_check::Reason *why)
{
  using namespace grid_check;
  if (!cells(g->nrows, g->ncols, why)) return false;
  // Multiplied in 64 bits, since two 32-bit counts can overflow an int.
  const int64_t count = static_cast<int64_t>(g->nrows) * g->ncols;
  if (count > INT32_MAX) return fail(why, "%d rows of %d columns are more than a grid can hold", g->nrows, g->ncols);
  if (!ordered(g->lat_south, g->lat_north, "lat_south", "lat_north", why) ||
      !ordered(g->lon_west, g->lon_east, "lon_west", "lon_east", why) ||
      !positive(g->lat_delta, "lat_delta", why) || !positive(g->lon_delta, "lon_delta", why))
    return false;
  // Refuses too few rows, while half a spacing of slack absorbs rounding. From 20 to 50 by 0.25
  // there are 120 steps: 121 rows pass, as 120 is not above 120.5, but 120 rows fail, as 120 is
  // above 119.5. More rows than needed are not refused.
  if ((g->lat_north - g->lat_south) / g->lat_delta > g->nrows - 0.5)
    return fail(why, "%d rows %.17g apart do not reach lat_north %.17g from lat_south %.17g", g->nrows,
                g->lat_delta, g->lat_north, g->lat_south);
  if ((g->lon_east - g->lon_west) / g->lon_delta > g->ncols - 0.5)
    return fail(why, "%d columns %.17g apart do not reach lon_east %.17g from lon_west %.17g", g->ncols,
                g->lon_delta, g->lon_east, g->lon_west);
  if (!finite(g->horz_scale, "horz_scale", why) || !finite(g->vert_scale, "vert_scale", why)) return false;
  if (g->horz_scale == 0.0 || g->vert_scale == 0.0)
    return fail(why, "%s is 0; node shifts are divided by it", g->horz_scale == 0.0 ? "horz_scale" : "vert_scale");
  const long long size = qo_path_fsize(g->fp);
  // Binary records have a fixed size, so the needed length can be compared exactly.
  if (g->file_type == 1) return fits(count, sizeof(geocon_point), g->data_offset, size, "nodes", why);
  // Every line takes at least a character and a line end (the last may lack its line end);
  // a file too short for even that many lines is refused before its nodes are allocated, a
  // shorter shortfall is found by the reads (as an unexpected end or a bad line).
  const long long here = std::ftell(g->fp);
  // With 9 bytes left there can be at most (9 + 1) / 2 = 5 lines, four of two bytes and a last one
  // of one. When the length or position is unknown the test is skipped and the reads decide.
  if (size < 0 || here < 0 || count <= (size - here + 1) / 2) return true;
  return fail(why, "the header claims %lld node lines; the %lld bytes after it hold at most %lld",
              static_cast<long long>(count), size - here, (size - here + 1) / 2);
}

// The handle owns the block from here on, so a reader that fails afterwards just returns and
// leaves freeing to geocon_delete.
int alloc_nodes(geocon_grid *g)
{
  // Widened before multiplying, so the byte count is not computed in int.
  const size_t bytes = static_cast<size_t>(g->nrows) * static_cast<size_t>(g->ncols) * sizeof(geocon_point);
  g->nodes = static_cast<geocon_point *>(gc_memalloc(bytes));
  if (!g->nodes) return kNoMemory;
  std::memset(g->nodes, 0, bytes);
  return kOk;
}

// Reads on from where the header ended without seeking, so it must follow read_binary_header
// directly.
int read_binary_nodes(geocon_grid *g)
{
  if (int e = alloc_nodes(g)) return e;
  for (int r = 0; r < g->nrows; ++r)
    for (int k = 0; k < g->ncols; ++k) {
      geocon_point p;
      if (std::fread(&p, sizeof p, 1, g->fp) != 1) return kIoError;
      if (g->swapped) gc_flip_point(&p);
      g->nodes[slot_of(g, r, k)] = p;
    }
  return kOk;
}

int read_text_nodes(geocon_grid *g)
{
  if (int e = alloc_nodes(g)) return e;
  Tokens t;
  for (int r = 0; r < g->nrows; ++r)
    for (int k = 0; k < g->ncols; ++k) {
      // Asks for up to kMaxToks tokens rather than 3: with a limit of 3 a surplus fourth value
      // would be folded into the third token and go unnoticed.
      const int n = gc_read_toks(g, &t, kMaxToks);
      if (n < 0) return kUnexpectedEof;
      if (n != 3) return kInvalidTokenCount;
      geocon_point &p = g->nodes[slot_of(g, r, k)];
      p.lat_shift = static_cast<float>(gc_atod(t.tok[0]));
      p.lon_shift = static_cast<float>(gc_atod(t.tok[1]));
      p.hgt_shift = static_cast<float>(gc_atod(t.tok[2]));
    }
  return kOk;
}

// Whole cells dropped between a grid bound and an extent bound lying d inside it.
int cells_inside(double inner, double outer, double delta)
{
  // An extent bound on or outside the grid bound drops nothing, and neither does one that differs
  // from it only by rounding.
  if (!(inner > outer) || gc_eq(inner, outer)) return 0;
  // Rounding down keeps the partly covered cell. With a grid bound of 20, an extent bound of 21.6
  // and a spacing of 0.5 the quotient is 3.2, so 3 cells go and the new bound, 21.5, still lies
  // outside the extent.
  const double k = std::floor((inner - outer) / delta);
  return k < 1.0 ? 0 : static_cast<int>(k);
}

// Cuts the handle to the block of whole cells covering ext and reads only its nodes.
int read_binary_extent(geocon_grid *g, const double *ext)
{
  // The extent is given as south, west, north, east.
  double south = ext[0], west = ext[1], north = ext[2], east = ext[3];
  // An extent without width or height stands for the whole grid, not for an empty one.
  if (gc_eq(west, east) || gc_eq(south, north)) return read_binary_nodes(g);
  // The extent must be in order and overlap the grid by an area; sharing only an edge is an error.
  // Longitudes are compared as they stand, so they must be in the range the handle uses after
  // load_into has put its bounds in order.
  if (!(lt(south, north) && lt(west, east) && lt(south, g->lat_north) && lt(g->lat_south, north) &&
        lt(west, g->lon_east) && lt(g->lon_west, east)))
    return kInvalidExtent;
  if (!(south > g->lat_south)) south = g->lat_south;
  if (!(north < g->lat_north)) north = g->lat_north;
  if (!(west > g->lon_west)) west = g->lon_west;
  if (!(east < g->lon_east)) east = g->lon_east;
  // Kept from the header because g->ncols shrinks below, while the seeks still need the width of
  // the file's rows.
  const int file_cols = g->header.ncols;
  // All four counts are taken before any bound moves, since each is measured from the original
  // bounds.
  const int s = cells_inside(south, g->lat_south, g->lat_delta);
  const int n = cells_inside(g->lat_north, north, g->lat_delta);
  const int w = cells_inside(west, g->lon_west, g->lon_delta);
  const int e = cells_inside(g->lon_east, east, g->lon_delta);
  // Bounds move by whole spacings, so they stay on nodes and agree with the reduced counts.
  g->lat_south += s * g->lat_delta;
  g->lat_north -= n * g->lat_delta;
  g->lon_west += w * g->lon_delta;
  g->lon_east -= e * g->lon_delta;
  g->nrows -= s + n;
  g->ncols -= w + e;
  if (g->nrows < 1 || g->ncols < 1) return kInvalidExtent;
  if (int err = alloc_nodes(g)) return err;
  const long row_bytes = static_cast<long>(file_cols) * 12;
  // The rows to skip are those that come first in the file: the dropped northern ones in a
  // north-to-south file, else the southern ones.
  const int skip_rows = g->lat_dir == 1 ? n : s;
  // The same choice within a row. In a W-E file of 10 columns with w = 2 and e = 3, each row skips
  // 2 records, reads 5 and skips 3.
  const int lead = g->lon_dir == 1 ? e : w;
  const int trail = g->lon_dir == 1 ? w : e;
  if (std::fseek(g->fp, static_cast<long>(g->data_offset) + skip_rows * row_bytes, SEEK_SET) != 0) return kIoError;
  for (int r = 0; r < g->nrows; ++r) {
    if (lead && std::fseek(g->fp, lead * 12L, SEEK_CUR) != 0) return kIoError;
    for (int k = 0; k < g->ncols; ++k) {
      geocon_point p;
      if (std::fread(&p, sizeof p, 1, g->fp) != 1) return kIoError;
      if (g->swapped) gc_flip_point(&p);
      g->nodes[slot_of(g, r, k)] = p;
    }
    // Passing the dropped end of the row leaves the stream at the start of the next one, where the
    // relative seek above expects it.
    if (trail && std::fseek(g->fp, trail * 12L, SEEK_CUR) != 0) return kIoError;
  }
  return kOk;
}

// Widens the bounds by one spacing on each side. It works on the current bounds, so it has to run
// after an extent has cut them.
void set_margins(geocon_grid *g)
{
  g->margin_south = g->lat_south - g->lat_delta;
  g->margin_north = g->lat_north + g->lat_delta;
  g->margin_west = g->lon_west - g->lon_delta;
  g->margin_east = g->lon_east + g->lon_delta;
}

int load_into(geocon_grid *g, const double *extent, int load, grid_check::Reason *why)
{
  // File type 1 is binary; every other type that gets here is text.
  int err = g->file_type == 1 ? read_binary_header(g) : read_text_header(g);
  if (err == kIoError)
    grid_check::fail(why, "the file is shorter than its %d-byte header", GEOCON_HEADER_SIZE);
  else if (err == kInvalidFile)
    grid_check::fail(why, "the file does not begin with the GEOCON magic number");
  else if (err)
    grid_check::fail(why, "its header lines: %s", geocon_errmsg(err, nullptr));
  if (err) return err;
  // The working fields may be shifted or cut below, while the header keeps the values the file
  // stated.
  const geocon_hdr &h = g->header;
  g->lat_dir = h.lat_dir;
  g->lon_dir = h.lon_dir;
  g->nrows = h.nrows;
  g->ncols = h.ncols;
  g->lat_south = h.lat_south;
  g->lat_north = h.lat_north;
  g->lon_west = h.lon_west;
  g->lon_east = h.lon_east;
  g->lat_delta = h.lat_delta;
  g->lon_delta = h.lon_delta;
  g->horz_scale = h.horz_scale;
  g->vert_scale = h.vert_scale;
  // A grid across the 180-degree meridian may state west 170 and east -170. Their sum is not
  // positive, so east becomes 190; with 170 and -160 the sum is 10, so west becomes -190 instead.
  // This comes before sound_header, which demands increasing bounds.
  if (g->lon_west > g->lon_east) {
    if (g->lon_west + g->lon_east > 0.0)
      g->lon_west -= 360.0;
    else
      g->lon_east += 360.0;
  }
  if (!sound_header(g, why)) return kInvalidFile;
  // Unloaded binary grids keep the stream open and need the mutex, as every node read moves the
  // shared file position. The extent is not applied here, so nrows and ncols stay those of the
  // file, which the offset computed in gc_get_shift depends on.
  if (!load && g->file_type == 1) {
    g->mutex = qo_mutex_create();
    if (!g->mutex) return kNoMemory;
  } else if (g->file_type == 1) {
    err = extent ? read_binary_extent(g, extent) : read_binary_nodes(g);
  } else {
    // A text file cannot be read node by node: it is always read whole.
    err = read_text_nodes(g);
  }
  if (err) {
    grid_check::fail(why, "%s", geocon_errmsg(err, nullptr));
    return err;
  }
  // Once the nodes are in memory the stream is no longer needed. Clearing the pointer keeps
  // geocon_delete from closing it a second time; after an error it is still open and is closed
  // there.
  if (load || g->file_type != 1) {
    std::fclose(g->fp);
    g->fp = nullptr;
  }
  set_margins(g);
  return kOk;
}

// Starts from the stated header and overwrites what loading can change, so a grid cut to an extent
// is written with its own counts and bounds.
void put_bin_hdr(const geocon_grid *g, geocon_hdr *h)
{
  *h = g->header;
  h->lat_dir = g->lat_dir;
  h->lon_dir = g->lon_dir;
  h->nrows = g->nrows;
  h->ncols = g->ncols;
  h->lat_south = g->lat_south;
  h->lat_north = g->lat_north;
  h->lon_west = g->lon_west;
  h->lon_east = g->lon_east;
}

int write_binary(const geocon_grid *g, FILE *fp, int byte_order)
{
  // Order 1 writes big-endian, 2 little-endian and 3 the machine's own order; any other value
  // keeps the order of the file the grid was read from.
  bool swap;
  switch (byte_order) {
  case 1: swap = !gc_is_big_endian(); break;
  case 2: swap = gc_is_big_endian(); break;
  case 3: swap = false; break;
  default: swap = g->swapped != 0;
  }
  geocon_hdr h;
  put_bin_hdr(g, &h);
  // Only the local copy is swapped, so the handle stays in the machine's order.
  if (swap) gc_flip_hdr(&h);
  if (std::fwrite(&h, sizeof h, 1, fp) != 1) return kIoError;
  for (int r = 0; r < g->nrows; ++r)
    for (int k = 0; k < g->ncols; ++k) {
      // Turns a file position back into a memory row and column, the reverse step of slot_of, so
      // the file keeps its stated directions.
      const int row = g->lat_dir == 1 ? g->nrows - 1 - r : r;
      const int col = g->lon_dir == 1 ? g->ncols - 1 - k : k;
      geocon_point p;
      gc_get_shift(g, &p, row, col);
      if (swap) gc_flip_point(&p);
      if (std::fwrite(&p, sizeof p, 1, fp) != 1) return kIoError;
    }
  return kOk;
}

int write_text(const geocon_grid *g, FILE *fp)
{
  const geocon_hdr &h = g->header;
  auto str = [fp](const char *key, const char *v) { std::fprintf(fp, "%-17s\"%s\"\n", key, v); };
  auto num = [fp](const char *key, double v) { std::fprintf(fp, "%-17s%.17g\n", key, v); };
  auto cnt = [fp](const char *key, int v) { std::fprintf(fp, "%-17s%d\n", key, v); };
  // The lines from here to to_flattening must keep the order of the cases in read_text_header,
  // which goes by position. The blank lines between groups are skipped on reading.
  str("info", h.info);
  str("source", h.source);
  str("date", h.date);
  std::fputs("\n", fp);
  std::fprintf(fp, "%-17s%s\n", "lat_dir", g->lat_dir ? "N-S" : "S-N");
  std::fprintf(fp, "%-17s%s\n", "lon_dir", g->lon_dir == 1 ? "E-W" : "W-E");
  cnt("nrows", g->nrows);
  cnt("ncols", g->ncols);
  std::fputs("\n", fp);
  num("lat_south", g->lat_south);
  num("lat_north", g->lat_north);
  num("lon_west", g->lon_west);
  num("lon_east", g->lon_east);
  num("lat_delta", h.lat_delta);
  num("lon_delta", h.lon_delta);
  std::fputs("\n", fp);
  num("horz_scale", h.horz_scale);
  num("vert_scale", h.vert_scale);
  std::fputs("\n", fp);
  str("from_gcs", h.from_gcs);
  str("from_vcs", h.from_vcs);
  num("from_semi_major", h.from_semi_major);
  num("from_flattening", h.from_flattening);
  std::fputs("\n", fp);
  str("to_gcs", h.to_gcs);
  str("to_vcs", h.to_vcs);
  num("to_semi_major", h.to_semi_major);
  num("to_flattening", h.to_flattening);
  const bool n_s = g->lat_dir != 0, e_w = g->lon_dir == 1;
  char a[64], b[64], c[64];
  for (int r = 0; r < g->nrows; ++r) {
    std::fputs("\n", fp);
    for (int k = 0; k < g->ncols; ++k) {
      geocon_point p;
      gc_get_shift(g, &p, n_s ? g->nrows - 1 - r : r, e_w ? g->ncols - 1 - k : k);
      // Each value needs its own buffer: gc_dtoa returns the buffer it was given, so a shared one
      // would print the same number three times.
      std::fprintf(fp, "%16s %16s %16s\n", gc_dtoa(a, p.lat_shift), gc_dtoa(b, p.lon_shift), gc_dtoa(c, p.hgt_shift));
    }
  }
  // The stream's error flag stays set after a failed write, so one test at the end covers all the
  // prints above.
  return std::ferror(fp) ? kIoError : kOk;
}

}  // namespace

extern "C" {

// The tolerance is absolute near zero and grows with the values: about 4.4e-16 around 0 and
// 4.5e-14 around 100. NaN equals nothing, while equal infinities pass through the first
// comparison.
int gc_eq(double a, double b)
{
  return a == b || std::fabs(a - b) <= (1.0 + (std::fabs(a) + std::fabs(b)) / 2.0) * 4.440892098500626e-16;
}

geocon_grid *geocon_create(void)
{
  auto *g = static_cast<geocon_grid *>(gc_memalloc(sizeof(geocon_grid)));
  if (!g) return nullptr;
  // Zeroing leaves the stream, mutex and nodes null, so geocon_delete can take the handle at any
  // stage of loading.
  std::memset(g, 0, sizeof *g);
  g->header.magic = GEOCON_MAGIC;
  g->header.version = 1;
  g->header.hdr_len = GEOCON_HEADER_SIZE;
  return g;
}

// Releases whatever the handle has come to own, in any state, and accepts null.
void geocon_delete(geocon_grid *g)
{
  if (!g) return;
  if (g->fp) std::fclose(g->fp);
  if (g->mutex) qo_mutex_delete(g->mutex);
  gc_memdealloc(g->nodes);
  gc_memdealloc(g);
}

int geocon_filetype(const char *path)
{
  if (!path || !*path) return 0;
  // Only the text after the last dot counts: "gcb" is binary (1) and "gca" text (2), in any letter
  // case. Anything else gives 0, which loading and writing refuse.
  const char *dot = std::strrchr(path, '.');
  if (!dot) return 0;
  if (gc_strcmp_i(dot + 1, "gcb") == 0) return 1;
  if (gc_strcmp_i(dot + 1, "gca") == 0) return 2;
  return 0;
}

geocon_grid *geocon_load(const char *path, const double *extent, int load, int *error)
{
  return gc_load_why(path, extent, load, error, nullptr, 0);
}

// On success the caller owns the returned handle and frees it with geocon_delete. On failure the
// result is null, the code goes to error, and the explanation to why if there is room for one.
geocon_grid *gc_load_why(const char *path, const double *extent, int load, int *error, char *why, int why_size)
{
  int dummy;
  // Bound to a local when the caller passes no error pointer, so the code below can assign without
  // testing.
  int &err = error ? *error : dummy;
  err = kOk;
  grid_check::Reason reason;
  reason.text[0] = 0;
  auto fail = [&](int code) -> geocon_grid * {
    err = code;
    if (why && why_size > 0) {
      // Prefers the detailed reason gathered during loading and falls back on the general text of
      // the code; snprintf cuts it to the caller's buffer.
      const char *text = reason.text[0] ? reason.text : geocon_errmsg(code, nullptr);
      std::snprintf(why, static_cast<size_t>(why_size), "%s", text);
    }
    return nullptr;
  };
  if (!path || !*path) return fail(kNullParameter);
  const int type = geocon_filetype(path);
  if (!type) return fail(kUnknownFiletype);
  geocon_grid *g = geocon_create();
  if (!g) return fail(kNoMemory);
  // Text files are opened in binary mode as well; a carriage return before the line end is removed
  // as white space by gc_strip.
  g->fp = qo_path_fopen(path, "rb");
  if (!g->fp) {
    geocon_delete(g);
    return fail(kFileNotFound);
  }
  gc_strncpy(g->path, path, sizeof g->path);
  // Must be set before load_into, which picks the header and node readers by it.
  g->file_type = type;
  const int code = load_into(g, extent, load, &reason);
  if (code) {
    geocon_delete(g);
    return fail(code);
  }
  return g;
}

int geocon_write(const geocon_grid *g, const char *path, int byte_order, int *error)
{
  int dummy;
  int &err = error ? *error : dummy;
  err = kOk;
  if (!g || !path || !*path) {
    err = kNullParameter;
    return -1;
  }
  // The target's extension decides the format, not the type of the loaded grid, so a text grid can
  // be saved as binary and the reverse. The byte order matters only for binary output.
  const int type = geocon_filetype(path);
  if (!type) {
    err = kUnknownFiletype;
    return -1;
  }
  FILE *fp = qo_path_fopen(path, type == 1 ? "wb" : "w");
  if (!fp) {
    err = kCannotOpen;
    return -1;
  }
  err = type == 1 ? write_binary(g, fp, byte_order) : write_text(g, fp);
  // Closing flushes the last buffered data, so a failure here is a write error too, but it does
  // not replace an earlier code. A partly written file is left in place.
  if (std::fclose(fp) != 0 && !err) err = kIoError;
  return err ? -1 : 0;
}

const char *geocon_errmsg(int code, char *buffer)
{
  for (const ErrText *e = gc_errlist; e->code >= 0; ++e)
    if (e->code == code) {
      if (!buffer) return e->text;
      // The buffer must hold at least 20 characters, the longest text being 19 and its terminator.
      std::strcpy(buffer, e->text);
      return buffer;
    }
  // An unknown code can only be shown as a number when there is a buffer to print it into.
  if (!buffer) return "?";
  std::sprintf(buffer, "%d", code);
  return buffer;
}

void gc_get_shift(const geocon_grid *g, geocon_point *node, int row, int col)
{
  // Zero shifts are the answer for a node outside the grid and for one that cannot be read, as the
  // function returns no status.
  node->lat_shift = node->lon_shift = node->hgt_shift = 0.0f;
  if (row < 0 || row >= g->nrows || col < 0 || col >= g->ncols) return;
  if (g->nodes) {
    *node = g->nodes[static_cast<size_t>(row) * static_cast<size_t>(g->ncols) + static_cast<size_t>(col)];
    return;
  }
  if (!g->fp) return;
  // Memory order turned into file order. With 3 rows of 4 columns in an N-S, W-E file, row 2,
  // column 1 is file row 0, so its record starts 12 bytes after the header, at 644.
  const int frow = g->lat_dir == 1 ? g->nrows - 1 - row : row;
  const int fcol = g->lon_dir == 1 ? g->ncols - 1 - col : col;
  const long pos = static_cast<long>(g->data_offset) + 12L * (static_cast<long>(frow) * g->ncols + fcol);
  geocon_point p;
  // Seek and read share one lock, because another thread's seek between them would make the read
  // return a different node.
  qo_mutex_enter(g->mutex);
  const bool ok = std::fseek(g->fp, pos, SEEK_SET) == 0 && std::fread(&p, sizeof p, 1, g->fp) == 1;
  qo_mutex_leave(g->mutex);
  if (!ok) return;
  if (g->swapped) gc_flip_point(&p);
  *node = p;
}

void geocon_dump_hdr(const geocon_grid *g, FILE *fp)
{
  if (!g || !fp) return;
  const geocon_hdr &h = g->header;
  auto str = [fp](const char *k, const char *v) { std::fprintf(fp, "  %-16s= \"%s\"\n", k, v); };
  auto num = [fp](const char *k, double v) { std::fprintf(fp, "  %-16s= %.17g\n", k, v); };
  auto cnt = [fp](const char *k, int v) { std::fprintf(fp, "  %-16s= %4d\n", k, v); };
  std::fprintf(fp, "path              = %s\n", g->path);
  str("info", h.info);
  str("source", h.source);
  str("date", h.date);
  std::fputs("\n", fp);
  // Directions, counts, bounds and spacings come from the handle, so after an extent load they
  // describe the block held, not the whole file.
  std::fprintf(fp, "  %-16s= %s\n", "lat_dir", g->lat_dir ? "N-S" : "S-N");
  std::fprintf(fp, "  %-16s= %s\n", "lon_dir", g->lon_dir == 1 ? "E-W" : "W-E");
  std::fputs("\n", fp);
  cnt("nrows", g->nrows);
  cnt("ncols", g->ncols);
  std::fputs("\n", fp);
  num("lat_south", g->lat_south);
  num("lat_north", g->lat_north);
  std::fputs("\n", fp);
  num("lon_west", g->lon_west);
  num("lon_east", g->lon_east);
  std::fputs("\n", fp);
  num("lat_delta", g->lat_delta);
  num("lon_delta", g->lon_delta);
  std::fputs("\n", fp);
  num("horz_scale", h.horz_scale);
  num("vert_scale", h.vert_scale);
  std::fputs("\n", fp);
  str("from_gcs", h.from_gcs);
  str("from_vcs", h.from_vcs);
  num("from_semi_major", h.from_semi_major);
  num("from_flattening", h.from_flattening);
  std::fputs("\n", fp);
  str("to_gcs", h.to_gcs);
  str("to_vcs", h.to_vcs);
  num("to_semi_major", h.to_semi_major);
  num("to_flattening", h.to_flattening);
  std::fputs("\n", fp);
}

void geocon_dump_data(const geocon_grid *g, FILE *fp)
{
  // Prints only nodes held in memory; a grid opened without loading gives no output.
  if (!g || !fp || !g->nodes) return;
  for (int r = 0; r < g->nrows; ++r) {
    std::fputs("     lat       lon         lat-shift         lon-shift         hgt-shift\n", fp);
    std::fputs("--------  --------  ----------------  ----------------  ----------------\n", fp);
    // Memory rows run from the south, so the listing starts at lat_south whatever the direction of
    // the file.
    const double lat = g->lat_south + r * g->lat_delta;
    double lon = g->lon_west;
    for (int c = 0; c < g->ncols; ++c, lon += g->lon_delta) {
      const geocon_point &p = g->nodes[static_cast<size_t>(r) * static_cast<size_t>(g->ncols) + c];
      std::fprintf(fp, "%8.3f  %8.3f  %16.9f  %16.9f  %16.9f\n", lat, lon, p.lat_shift, p.lon_shift, p.hgt_shift);
    }
    std::fputs("\n", fp);
  }
}

void geocon_list_hdr(const geocon_grid *g, FILE *fp, int heading)
{
  if (!g || !fp) return;
  if (heading) {
    std::fputs("filename              lon-min lat-min  lon-max lat-max  d-lon  d-lat nrow ncol\n", fp);
    std::fputs("-------------------- -------- ------- -------- ------- ------ ------ ---- ----\n", fp);
  }
  const char *name = g->path;
  // A path longer than its 20-character column gets a line of its own, and an empty name then
  // keeps the numbers aligned under the heading.
  if (std::strlen(name) > 20) {
    std::fprintf(fp, "%s\n", name);
    name = "";
  }
  std::fprintf(fp, "%-20s %8.3f %7.3f %8.3f %7.3f %6.3f %6.3f %4d %4d\n", name, g->lon_west, g->lat_south, g->lon_east,
               g->lat_north, g->lon_delta, g->lat_delta, g->nrows, g->ncols);
}

}  // extern "C"
