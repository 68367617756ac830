// Reports on a loaded NTv2 grid for grid-maintenance programs: the listing of its sub-grids
// (one line per sub-grid with bounds, spacings and sizes, or one line per file in summary
// mode). Nothing inside the library calls it.
#include <cstdio>

#include "crs/transformations/ntv2_grid.h"

namespace {

// Bounds negated from positive-west file values may be -0, which would print as "-0.000".
double z(double v) { return v + 0.0; }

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

}  // extern "C"
