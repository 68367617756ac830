// Reports on a loaded NTv2 grid for grid-maintenance programs: the validation of its headers,
// bounds, spacings and nesting (repairing the header keywords), the listing of its sub-grids
// (one line per sub-grid with bounds, spacings and sizes, or one line per file in summary
// mode) and the dump of its header images, overview, sub-grid records and node values.
// Nothing inside the library calls them.
#include <cstdio>
#include <cstring>

#include "crs/transformations/ntv2_grid.h"
#include "crs/transformations/ntv2_internal.h"

namespace {

// Bounds negated from positive-west file values may be -0, which would print as "-0.000".
double z(double v) { return v + 0.0; }

// 8 bytes of a header image record (0 keyword, 8 value), trimmed of blanks and NULs.
const char *field(const unsigned char *img, int rec, int off, char *out)
{
  // The copy is needed because image fields have no terminator; out must hold 9 bytes. Trailing
  // blanks go first, then leading ones: "  AB    " becomes "  AB" and then "AB". An all-blank
  // field gives an empty string.
  std::memcpy(out, img + rec * 16 + off, 8);
  out[8] = 0;
  int n = 8;
  while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == 0)) out[--n] = 0;
  int k = 0;
  while (out[k] == ' ') ++k;
  // Source and destination overlap, hence memmove; the added 1 carries the terminator along.
  if (k) std::memmove(out, out + k, std::strlen(out + k) + 1);
  return out;
}

// Returns buf so that it can stand as a printf argument. Two values in one call need two buffers,
// or both would print the same text.
const char *num(double v, char *buf) { return ntv2_dtoa(v, buf); }

// Needs the retained sub-file images, which ntv2_dump checks before calling. The loops follow the
// record types of the sub-file header: four strings, six doubles and a count.
void dump_sf_image(const ntv2_grid *g, const ntv2_rec *r, FILE *fp)
{
  const unsigned char *img = g->sf_headers + static_cast<size_t>(r->index) * NTV2_HEADER_SIZE;
  char k[9], v[9], a[64], b[64];
  std::fprintf(fp, "======== %4d ===================================\n", r->index);
  for (int i = 0; i < 4; ++i) std::fprintf(fp, "%-8s %s\n", field(img, i, 0, k), field(img, i, 8, v));
  for (int i = 4; i < 10; ++i) {
    const double d = ntv2::ntv2_image_dbl(img, i);
    // Each value is shown as stored and again in degrees: in a SECONDS file 180000 is followed by
    // 50. Longitudes keep the file's sign here, unlike the bounds in dump_rec.
    std::fprintf(fp, "%-8s %-14s [ %13s ]\n", field(img, i, 0, k), num(d, a), num(d * g->to_degrees, b));
  }
  std::fprintf(fp, "%-8s %d\n", field(img, 10, 0, k), ntv2::ntv2_image_int(img, 10));
  std::fputs("\n", fp);
}

// Prints the record as held after loading, so an extent cut or a cleaned name shows here and not
// in the image dump. Bounds are in degrees, positive east.
void dump_rec(const ntv2_rec *r, FILE *fp, int flags)
{
  char a[64];
  // With flag 0x1 the image dump prints a heading with the same index, so this one is dropped.
  if (!(flags & 0x1)) std::fprintf(fp, "======== sub-file %d ==============\n", r->index);
  std::fprintf(fp, "name        %s\n", r->name);
  std::fprintf(fp, "parent      %s", r->parent_name);
  if (r->parent) std::fprintf(fp, "  [ %d ]", r->parent->index);
  std::fputs("\n", fp);
  std::fprintf(fp, "num subs    %d\n", r->num_children);
  bool first = true;
  // Only the first child carries the label; the others get blanks of the same width to stay in
  // line.
  for (const ntv2_rec *c = r->child; c; c = c->next, first = false)
    std::fprintf(fp, "%-11s %4d [ %s ]\n", first ? "sub files" : "", c->index, c->name);
  std::fprintf(fp, "num recs    %d\n", r->gs_count);
  std::fprintf(fp, "num cols    %d\n", r->ncols);
  std::fprintf(fp, "num rows    %d\n", r->nrows);
  std::fprintf(fp, "lat min     %s\n", num(r->lat_min, a));
  std::fprintf(fp, "lat max     %s\n", num(r->lat_max, a));
  std::fprintf(fp, "lat inc     %s\n", num(r->lat_inc, a));
  std::fprintf(fp, "lon min     %s\n", num(r->lon_min, a));
  std::fprintf(fp, "lon max     %s\n", num(r->lon_max, a));
  std::fprintf(fp, "lon inc     %s\n", num(r->lon_inc, a));
  std::fputs("\n", fp);
}

// ---- validation ----

bool beyond(double a, double b) { return a < b && !ntv2_eq(a, b); }  // a strictly below b

// Two boxes overlap when each starts strictly before the other ends, in both directions. Grids
// that only share an edge do not: latitudes 40 to 50 and 50 to 60 fail the test 50 < 50.
// Differences within the tolerance of ntv2_eq count as touching.
bool ntv2_overlap(const ntv2_rec *a, const ntv2_rec *b)
{
  return beyond(a->lat_min, b->lat_max) && beyond(b->lat_min, a->lat_max) && beyond(a->lon_min, b->lon_max) &&
         beyond(b->lon_min, a->lon_max);
}

// Each byte below 32 or above 127 shown as '^' and the byte plus 64.
void ntv2_printable(const unsigned char *src, char *out)
{
  // out must hold 17 bytes, two for each of the 8 source bytes and the terminator. A NUL shows as
  // "^@" and a tab as "^I".
  char *o = out;
  for (int i = 0; i < 8; ++i) {
    const unsigned char c = src[i];
    if (c < 32 || c > 127) {
      *o++ = '^';
      *o++ = static_cast<char>((c + 64) % 256);
    } else {
      *o++ = static_cast<char>(c);
    }
  }
  *o = 0;
}

// Carries the output stream and the result code through all checks of one ntv2_validate call. A
// failed check overwrites code, so the last failure is what the caller gets, while 101 for repairs
// is set only when code is still 0. The num and cnt printers use fp without testing it and may be
// called only after fail or head has returned true.
struct Report {
  const ntv2_grid *g;
  FILE *fp;
  int code = 0;

  // The file name is printed once, ahead of the first finding. It depends on code still being 0,
  // so it must be called before the finding's own code is set.
  void path_if_due()
  {
    if (fp && code == 0) std::fprintf(fp, "%s:\n", g->path);
  }
  void line(const char *fmt, const char *a) { std::fprintf(fp, fmt, a); }
  void num(const char *label, double v)
  {
    char buf[64];
    std::fprintf(fp, "    %-11s = %s\n", label, ntv2_dtoa(v, buf));
  }
  void cnt(const char *label, int v) { std::fprintf(fp, "    %-11s = %d\n", label, v); }
};

// Repairs one header image through repair(), reporting every 8-byte field it changed.
template <typename Repair>
void repair_image(Report &rep, unsigned char *img, int index, Repair repair)
{
  // The repair changes the image in place, so a copy is kept to find out afterwards which fields
  // differ.
  unsigned char before[NTV2_HEADER_SIZE];
  std::memcpy(before, img, NTV2_HEADER_SIZE);
  repair();
  if (!rep.fp) return;
  // 176 bytes make 22 fields, keyword and value by turns, so a wrong keyword and a wrong value in
  // one record are reported separately.
  for (int f = 0; f < NTV2_HEADER_SIZE / 8; ++f) {
    if (std::memcmp(before + 8 * f, img + 8 * f, 8) == 0) continue;
    char found[17], expected[9];
    ntv2_printable(before + 8 * f, found);
    std::memcpy(expected, img + 8 * f, 8);
    expected[8] = 0;
    rep.path_if_due();
    // Index -1 stands for the overview header, other values for the sub-file.
    if (index < 0)
      std::fprintf(rep.fp, "  overview record: \"%s\" should be \"%s\"\n", found, expected);
    else
      std::fprintf(rep.fp, "  subfile rec %3d: \"%s\" should be \"%s\"\n", index, found, expected);
    // A failure code from an earlier record must survive a mere repair in a later one.
    if (rep.code == 0) rep.code = 101;
  }
}

// One failed check: the heading line, then the caller prints the detail lines.
bool fail(Report &rep, int code, const char *fmt, int a, int b, const char *text)
{
  // The path line has to come before code is set, or it would be suppressed. The code is recorded
  // even without a stream; the return value only tells whether detail lines can be printed. fmt
  // must take two ints and a string, in that order.
  rep.path_if_due();
  if (rep.fp) std::fprintf(rep.fp, fmt, a, b, text);
  rep.code = code;
  return rep.fp != nullptr;
}

// Tests one record by itself. The checks are independent, so one record can report several faults,
// and rep.code ends as the last of them. Each condition calls head only when it has failed, and
// the details follow only when head reports a stream.
bool check_record(Report &rep, const ntv2_rec *r)
{
  bool failed = false;
  auto head = [&](int code, const char *text) {
    // Set before any output, so the result is the same with and without a stream.
    failed = true;
    rep.path_if_due();
    if (rep.fp) std::fprintf(rep.fp, "  record %3d: %s\n", r->index, text);
    rep.code = code;
    return rep.fp != nullptr;
  };
  if (r->lat_inc <= 0.0 && head(205, "LAT_INC <= 0")) rep.num("LAT_INC", r->lat_inc);
  if (r->lat_max <= r->lat_min && head(201, "LAT_MIN >= LAT_MAX")) {
    rep.num("LAT_MIN", r->lat_min);
    rep.num("LAT_MAX", r->lat_max);
  }
  if (r->lon_inc <= 0.0 && head(206, "LON_INC <= 0")) rep.num("LON_INC", r->lon_inc);
  if (r->lon_max <= r->lon_min && head(202, "LON_MIN >= LON_MAX")) {
    rep.num("LON_MIN", r->lon_min);
    rep.num("LON_MAX", r->lon_max);
  }
  if (r->gs_count < 1 && head(305, "GS_COUNT <= 0")) rep.cnt("num", r->gs_count);
  // Rebuilds the north bound from the row count: 11 rows of 0.5 from 40 must end at 45. The row
  // count includes both edges, hence the 1 taken off. The same is done below for longitude.
  const double tlat = r->lat_min + (r->nrows - 1) * r->lat_inc;
  if (!ntv2_eq(tlat, r->lat_max) && head(205, "LAT range not a multiple of LAT_INC")) {
    rep.num("LAT_MIN", r->lat_min);
    rep.num("LAT_MAX", r->lat_max);
    rep.num("range", r->lat_max - r->lat_min);
    rep.num("LAT_INC", r->lat_inc);
    rep.cnt("n", r->nrows - 1);
    rep.num("t", tlat);
  }
  const double tlon = r->lon_min + (r->ncols - 1) * r->lon_inc;
  if (!ntv2_eq(tlon, r->lon_max) && head(206, "LON range not a multiple of LON_INC")) {
    rep.num("LON_MIN", r->lon_min);
    rep.num("LON_MAX", r->lon_max);
    rep.num("range", r->lon_max - r->lon_min);
    rep.num("LON_INC", r->lon_inc);
    rep.cnt("n", r->ncols - 1);
    rep.num("t", tlon);
  }
  // The node arrays are indexed by row * ncols + col, so the count must match the product: 11 rows
  // of 21 columns need 231 nodes.
  if (static_cast<long>(r->nrows) * r->ncols != r->gs_count && head(306, "NROWS * NCOLS != COUNT")) {
    rep.cnt("nrows", r->nrows);
    rep.cnt("ncols", r->ncols);
    rep.cnt("num", r->gs_count);
  }
  return failed;
}

// A child's increment against its parent's: not a whole fraction of it.
void check_inc(Report &rep, const ntv2_rec *s, const ntv2_rec *p, bool lat, bool first)
{
  // The parent's cell must hold a whole number of child cells. 0.5 over 0.1 gives 5 and 5 * 0.1
  // fits; 0.5 over 0.2 gives 2.5, and neither 0.4 nor 0.6 equals 0.5. The quotient needs a nonzero
  // child increment, which is why the record checks run first.
  const double si = lat ? s->lat_inc : s->lon_inc, pi = lat ? p->lat_inc : p->lon_inc;
  const int k = ntv2_dtoi(pi / si);
  if (ntv2_eq(si * k, pi)) return;
  // The two formats differ only in the blank before the colon.
  const char *fmt = first ? "  record %3d : parent %3d: %s\n" : "  record %3d: parent %3d: %s\n";
  if (!fail(rep, lat ? 205 : 206, fmt, s->index, p->index,
            lat ? "subfile LAT_INC not a multiple of parent LAT_INC" : "subfile LON_INC not a multiple of parent LON_INC"))
    return;
  if (lat) {
    rep.num("sub lat_inc", si);
    rep.num("par lat_inc", pi);
    rep.cnt("num cells", k);
  } else {
    rep.num("sub lon_inc", si);
    rep.cnt("num cells", k);
    rep.num("par lon_inc", pi);
  }
  // The parent increment that k whole child cells would make, to be compared with the one found.
  rep.num("should be", si * k);
}

// A child's bound outside its parent's, or off the parent's grid lines. low: a south or west
// bound (the child must not lie below the parent's), else a north or east bound.
void check_bound(Report &rep, const ntv2_rec *s, const ntv2_rec *p, double sv, double pv, double inc, bool low,
                 int code, const char *name, const char *lname)
{
  // Two separate tests, lying outside the parent and lying off its grid lines; one bound can fail
  // both and is then reported twice under the same code.
  const char *fmt = "  record %3d: parent %3d: %s\n";
  char text[64], label[32];
  const bool outside = low ? beyond(sv, pv) : beyond(pv, sv);
  if (outside) {
    std::snprintf(text, sizeof text, "subfile %s %c parent %s", name, low ? '<' : '>', name);
    if (fail(rep, code, fmt, s->index, p->index, text)) {
      // The south and west checks list the child first, the north and east ones the parent.
      std::snprintf(label, sizeof label, "%s %s", low && code == 203 ? "sub" : "par", lname);
      rep.num(label, low && code == 203 ? sv : pv);
      std::snprintf(label, sizeof label, "%s %s", low && code == 203 ? "par" : "sub", lname);
      rep.num(label, low && code == 203 ? pv : sv);
    }
  }
  const int k = ntv2_dtoi(low ? (sv - pv) / inc : (pv - sv) / inc);
  const double line = low ? pv + k * inc : pv - k * inc;
  if (ntv2_eq(line, sv)) return;
  std::snprintf(text, sizeof text, "subfile %s not on parent grid line", name);
  if (!fail(rep, code, fmt, s->index, p->index, text)) return;
  std::snprintf(label, sizeof label, "par %s", name);
  rep.num(label, pv);
  // Codes 203 and 204 are the latitude bounds, 207 and 208 the longitude ones, so the code also
  // picks the increment's label.
  std::snprintf(label, sizeof label, "par %s", code <= 204 ? "LAT_INC" : "LON_INC");
  rep.num(label, inc);
  rep.cnt("num cells", k);
  std::snprintf(label, sizeof label, "sub %s", name);
  rep.num(label, sv);
  rep.num("should be", line);
}

// The order decides the result code, since the last failure stays: a child with a bad LAT_MIN
// (203) and a bad LON_MAX (208) ends with 208. Bounds are measured in the parent's increments, not
// the child's.
void check_nesting(Report &rep, const ntv2_rec *s, const ntv2_rec *p)
{
  check_inc(rep, s, p, true, true);
  check_bound(rep, s, p, s->lat_min, p->lat_min, p->lat_inc, true, 203, "LAT_MIN", "lat_min");
  check_bound(rep, s, p, s->lat_max, p->lat_max, p->lat_inc, false, 204, "LAT_MAX", "lat_max");
  check_inc(rep, s, p, false, false);
  check_bound(rep, s, p, s->lon_min, p->lon_min, p->lon_inc, true, 207, "LON_MIN", "lon_min");
  check_bound(rep, s, p, s->lon_max, p->lon_max, p->lon_inc, false, 208, "LON_MAX", "lon_max");
}

// Entry b belongs to fix flag 1 << b, so the order must follow the NTV2_FIX_ values: entry 5 goes
// with 0x20, the missing end record.
const char *const kFixLines[8] = {
    "  fix: name contains unprintable character\n", "  fix: name contains lowercase letter\n",
    "  fix: name contains non-alphameric character\n", "  fix: parent name blank\n",
    "  fix: subfile name blank\n", "  fix: end record not found\n",
    "  fix: end record name not all alphameric\n", "  fix: end record pad not all zeros\n",
};

void dump_data(const ntv2_rec *r, FILE *fp, int flags)
{
  // Only values held in memory are printed; a grid that reads its nodes on demand gives no output
  // here.
  if (!r->shifts) return;
  // Accuracies replace the two coordinate columns, and only when they were kept at loading;
  // without them the flag is ignored and coordinates are printed.
  const bool acc = (flags & 0x20) && r->accuracies;
  for (int row = 0; row < r->nrows; ++row) {
    std::fputs(acc ? "   row     col       lat-shift       lon-shift    lat-accuracy    lon-accuracy\n"
                   : "   row     col        latitude       longitude       lat-shift       lon-shift\n",
               fp);
    std::fputs("------  ------  --------------  --------------  --------------  --------------\n", fp);
    for (int col = 0; col < r->ncols; ++col) {
      // Row 0 is the southern row and column 0 the eastern one, so latitude grows with row while
      // longitude falls with col. Shifts are printed in file units, longitude positive west.
      const long k = static_cast<long>(row) * r->ncols + col;
      if (k >= r->gs_count) break;
      const double lat_s = r->shifts[2 * k + 1], lon_s = r->shifts[2 * k];
      if (acc)
        std::fprintf(fp, "%6d  %6d  %14.8f  %14.8f  %14.8f  %14.8f\n", row, col, lat_s, lon_s,
                     static_cast<double>(r->accuracies[2 * k + 1]), static_cast<double>(r->accuracies[2 * k]));
      else
        std::fprintf(fp, "%6d  %6d  %14.8f  %14.8f  %14.8f  %14.8f\n", row, col, r->lat_min + r->lat_inc * row,
                     z(r->lon_max - r->lon_inc * col), lat_s, lon_s);
    }
    std::fputs("\n", fp);
  }
}

}  // namespace

extern "C" {

// The titles are separate from the data, so a caller listing several files can ask for them with
// the first one only. In summary mode the sub-grids are not visited and the line shows the bounds
// of the whole grid.
void ntv2_list(const ntv2_grid *g, FILE *fp, int flags, int header)
{
  if (!g || !fp) return;
  if (flags & 0x4) {
    if (header) {
      std::fputs("filename                             num  lon-min  lat-min  lon-max  lat-max\n", fp);
      std::fputs("-----------------------------------  --- -------- -------- -------- --------\n", fp);
    }
    std::fprintf(fp, "%-36s %3d %8.3f %8.3f %8.3f %8.3f\n", g->path, g->num_subfiles, z(g->lon_min), z(g->lat_min),
                 z(g->lon_max), z(g->lat_max));
    return;
  }
  if (header) {
    std::fputs("filename\n", fp);
    std::fputs("  num sub-file par  lon-min  lat-min  lon-max  lat-max  d-lon  d-lat nrow ncol\n", fp);
    std::fputs("  --- -------- --- -------- -------- -------- -------- ------ ------ ---- ----\n", fp);
  }
  std::fprintf(fp, "%s\n", g->path);
  for (int i = 0; g->recs && i < g->num_subfiles; ++i) {
    const ntv2_rec *r = &g->recs[i];
    // Inactive records are left out, so the printed indexes can have gaps; they still match the
    // index that ntv2_dump takes.
    if (!r->active) continue;
    // Top-level grids have no parent index and show dashes of the same width.
    char parent[16] = " --";
    if (r->parent) std::snprintf(parent, sizeof parent, "%3d", r->parent->index);
    std::fprintf(fp, "  %3d %-8s %3s %8.3f %8.3f %8.3f %8.3f %6.3f %6.3f %4d %4d\n", r->index, r->name, parent,
                 z(r->lon_min), z(r->lat_min), z(r->lon_max), z(r->lat_max), r->lon_inc, r->lat_inc, r->nrows, r->ncols);
  }
  // A total line would only repeat the bounds of a single sub-grid.
  if (g->num_subfiles > 1)
    std::fprintf(fp, "  %3s %-8s %3s %8.3f %8.3f %8.3f %8.3f\n", "tot", "--------", "   ", z(g->lon_min), z(g->lat_min),
                 z(g->lon_max), z(g->lat_max));
  std::fputs("\n", fp);
}

// Works from the headers inwards: repair of the retained images, each record alone, then top-level
// grids against each other, then children against parent and siblings. It changes the retained
// images, so the grid must not be in use elsewhere meanwhile. A null grid gives 0.
int ntv2_validate(ntv2_grid *g, FILE *fp)
{
  if (!g) return 0;
  Report rep{g, fp};
  if (g->ov_header) repair_image(rep, g->ov_header, -1, [g] { ntv2::ntv2_validate_ov(g); });
  bool failed = false;
  for (int i = 0; g->recs && i < g->num_subfiles; ++i) {
    if (g->sf_headers)
      repair_image(rep, g->sf_headers + static_cast<size_t>(i) * NTV2_HEADER_SIZE, i,
                   [g, i] { ntv2::ntv2_validate_sf(g, i); });
    // The call must come before the flag is set, so every active record is examined even after one
    // has failed.
    if (g->recs[i].active && check_record(rep, &g->recs[i])) failed = true;
  }
  // The nesting tests divide by increments and compare bounds, which mean nothing once a record
  // has failed by itself, so the validation ends here.
  if (failed) return rep.code;
  // The inner loop starts after p, so each pair is compared once and no grid with itself.
  for (const ntv2_rec *p = g->first_parent; p; p = p->next)
    for (const ntv2_rec *q = p->next; q; q = q->next)
      if (ntv2_overlap(p, q)) fail(rep, 311, "  record %d: record %3d: %s\n", p->index, q->index, "parent overlap");
  for (const ntv2_rec *p = g->first_parent; p; p = p->next)
    for (const ntv2_rec *s = p->child; s; s = s->next) {
      // Each child is held against its parent first and then against the siblings after it, so an
      // overlap found here replaces a nesting code.
      check_nesting(rep, s, p);
      for (const ntv2_rec *t = s->next; t; t = t->next)
        if (ntv2_overlap(s, t)) fail(rep, 312, "  record %d: record %3d: %s\n", s->index, t->index, "subfile overlap");
    }
  // These flags were gathered while the names and the end record were read, so they can be set
  // even when no retained image has changed. They count as repairs and give 101 only if nothing
  // failed.
  if (g->fix_flags) {
    if (fp) {
      rep.path_if_due();
      for (int b = 0; b < 8; ++b)
        if (g->fix_flags & (1u << b)) std::fputs(kFixLines[b], fp);
    }
    if (rep.code == 0) rep.code = 101;
  } else if (rep.code == 0) {
    return 0;
  }
  // A blank line closes the report; a grid with no findings has returned above without output.
  if (fp) std::fputs("\n", fp);
  return rep.code;
}

// Each part depends on its flag and on the data being there: images need headers kept at loading,
// node values need to be in memory. Flag 0x4 holds back the overview and the sub-grid headers and
// records, but not the overview image or the node values.
void ntv2_dump(const ntv2_grid *g, FILE *fp, int flags, int which)
{
  if (!g || !fp) return;
  char k[9], v[9], a[64];
  if ((flags & 0x1) && g->ov_header) {
    const unsigned char *ov = g->ov_header;
    std::fprintf(fp, "filename %s\n", g->path);
    std::fputs("========  hdr ===================================\n", fp);
    // The three loops follow the types of the overview header: three counts, four strings and four
    // doubles. k and v are separate buffers because both appear in one call.
    for (int i = 0; i < 3; ++i) std::fprintf(fp, "%-8s %d\n", field(ov, i, 0, k), ntv2::ntv2_image_int(ov, i));
    for (int i = 3; i < 7; ++i) std::fprintf(fp, "%-8s %s\n", field(ov, i, 0, k), field(ov, i, 8, v));
    for (int i = 7; i < 11; ++i)
      std::fprintf(fp, "%-8s %s\n", field(ov, i, 0, k), num(ntv2::ntv2_image_dbl(ov, i), a));
    std::fputs("\n", fp);
  }
  if ((flags & 0x2) && !(flags & 0x4)) {
    // The image dump has already printed the file name, so it is not repeated.
    if (!(flags & 0x1)) {
      std::fprintf(fp, "filename    %s\n", g->path);
      std::fputs("========  overview ==============\n", fp);
    }
    std::fprintf(fp, "num-recs    %6d\n", g->num_subfiles);
    std::fprintf(fp, "num-parents %6d\n", g->num_parents);
    bool first = true;
    for (const ntv2_rec *r = g->first_parent; r; r = r->next, first = false)
      std::fprintf(fp, "%-11s %4d [ %s ]\n", first ? "parents  " : "", r->index, r->name);
    std::fprintf(fp, "conversion  %s  [ %s ]\n", num(g->to_degrees, a), g->gs_type);
    std::fputs("\n", fp);
  }
  for (int i = 0; g->recs && i < g->num_subfiles; ++i) {
    // which is compared with the position in recs, and a value past the end prints no sub-grid.
    if (which >= 0 && which != i) continue;
    const ntv2_rec *r = &g->recs[i];
    if ((flags & 0x1) && !(flags & 0x4) && r->active && g->sf_headers) dump_sf_image(g, r, fp);
    if ((flags & 0x2) && !(flags & 0x4) && r->active) dump_rec(r, fp, flags);
    // Unlike the lines above, this one does not ask for an active record; dump_data itself skips
    // records without values.
    if (flags & 0x10) dump_data(r, fp, flags);
  }
}

}  // extern "C"
