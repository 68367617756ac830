// Reports on a loaded NTv2 grid for grid-maintenance programs: the listing of its sub-grids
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
  std::memcpy(out, img + rec * 16 + off, 8);
  out[8] = 0;
  int n = 8;
  while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == 0)) out[--n] = 0;
  int k = 0;
  while (out[k] == ' ') ++k;
  if (k) std::memmove(out, out + k, std::strlen(out + k) + 1);
  return out;
}

const char *num(double v, char *buf) { return ntv2_dtoa(v, buf); }

void dump_sf_image(const ntv2_grid *g, const ntv2_rec *r, FILE *fp)
{
  const unsigned char *img = g->sf_headers + static_cast<size_t>(r->index) * NTV2_HEADER_SIZE;
  char k[9], v[9], a[64], b[64];
  std::fprintf(fp, "======== %4d ===================================\n", r->index);
  for (int i = 0; i < 4; ++i) std::fprintf(fp, "%-8s %s\n", field(img, i, 0, k), field(img, i, 8, v));
  for (int i = 4; i < 10; ++i) {
    const double d = ntv2::ntv2_image_dbl(img, i);
    std::fprintf(fp, "%-8s %-14s [ %13s ]\n", field(img, i, 0, k), num(d, a), num(d * g->to_degrees, b));
  }
  std::fprintf(fp, "%-8s %d\n", field(img, 10, 0, k), ntv2::ntv2_image_int(img, 10));
  std::fputs("\n", fp);
}

void dump_rec(const ntv2_rec *r, FILE *fp, int flags)
{
  char a[64];
  if (!(flags & 0x1)) std::fprintf(fp, "======== sub-file %d ==============\n", r->index);
  std::fprintf(fp, "name        %s\n", r->name);
  std::fprintf(fp, "parent      %s", r->parent_name);
  if (r->parent) std::fprintf(fp, "  [ %d ]", r->parent->index);
  std::fputs("\n", fp);
  std::fprintf(fp, "num subs    %d\n", r->num_children);
  bool first = true;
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

void dump_data(const ntv2_rec *r, FILE *fp, int flags)
{
  if (!r->shifts) return;
  const bool acc = (flags & 0x20) && r->accuracies;
  for (int row = 0; row < r->nrows; ++row) {
    std::fputs(acc ? "   row     col       lat-shift       lon-shift    lat-accuracy    lon-accuracy\n"
                   : "   row     col        latitude       longitude       lat-shift       lon-shift\n",
               fp);
    std::fputs("------  ------  --------------  --------------  --------------  --------------\n", fp);
    for (int col = 0; col < r->ncols; ++col) {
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
    if (!r->active) continue;
    char parent[16] = " --";
    if (r->parent) std::snprintf(parent, sizeof parent, "%3d", r->parent->index);
    std::fprintf(fp, "  %3d %-8s %3s %8.3f %8.3f %8.3f %8.3f %6.3f %6.3f %4d %4d\n", r->index, r->name, parent,
                 z(r->lon_min), z(r->lat_min), z(r->lon_max), z(r->lat_max), r->lon_inc, r->lat_inc, r->nrows, r->ncols);
  }
  if (g->num_subfiles > 1)
    std::fprintf(fp, "  %3s %-8s %3s %8.3f %8.3f %8.3f %8.3f\n", "tot", "--------", "   ", z(g->lon_min), z(g->lat_min),
                 z(g->lon_max), z(g->lat_max));
  std::fputs("\n", fp);
}

void ntv2_dump(const ntv2_grid *g, FILE *fp, int flags, int which)
{
  if (!g || !fp) return;
  char k[9], v[9], a[64];
  if ((flags & 0x1) && g->ov_header) {
    const unsigned char *ov = g->ov_header;
    std::fprintf(fp, "filename %s\n", g->path);
    std::fputs("========  hdr ===================================\n", fp);
    for (int i = 0; i < 3; ++i) std::fprintf(fp, "%-8s %d\n", field(ov, i, 0, k), ntv2::ntv2_image_int(ov, i));
    for (int i = 3; i < 7; ++i) std::fprintf(fp, "%-8s %s\n", field(ov, i, 0, k), field(ov, i, 8, v));
    for (int i = 7; i < 11; ++i)
      std::fprintf(fp, "%-8s %s\n", field(ov, i, 0, k), num(ntv2::ntv2_image_dbl(ov, i), a));
    std::fputs("\n", fp);
  }
  if ((flags & 0x2) && !(flags & 0x4)) {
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
    if (which >= 0 && which != i) continue;
    const ntv2_rec *r = &g->recs[i];
    if ((flags & 0x1) && !(flags & 0x4) && r->active && g->sf_headers) dump_sf_image(g, r, fp);
    if ((flags & 0x2) && !(flags & 0x4) && r->active) dump_rec(r, fp, flags);
    if (flags & 0x10) dump_data(r, fp, flags);
  }
}

}  // extern "C"
