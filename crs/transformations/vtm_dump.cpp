// Text dumps of a height grid: its header (one detailed block or one table row) and its
// values held in memory, row by row, ten to a line, with optional record and position lines.
#include <cstring>

#include "crs/core/qo_path.h"
#include "crs/core/qo_unicode.h"
#include "crs/transformations/vtm_grid.h"

extern "C" {

// The detailed form returns before the table code, so title has no effect on it. For a table of
// several grids, pass title for the first one and 0 for the rest.
void qo_vtm_dump_hdr(FILE *fp, const qo_vtm_intr_hdr *h, int detailed, int title)
{
    if (!fp || !h) return;
    const char *name = qo_path_basename(h->pathname);
    if (!name) name = h->pathname;
    if (detailed) {
        std::fprintf(fp, "-----------\n");
        std::fprintf(fp, "pathname  = %s\n", h->pathname);
        std::fprintf(fp, "info      = %s\n", h->info);
        std::fprintf(fp, "ncols     = %d\n", h->ncols);
        std::fprintf(fp, "nrows     = %d\n", h->nrows);
        std::fprintf(fp, "hdrlen    = %d\n", h->hdrlen);
        std::fprintf(fp, "reclen    = %d\n", h->reclen);
        // Both flags are 0 or 1. On a little-endian host an unswapped file gives 0 == 0, little; a
        // swapped one gives 1 == 0, big.
        std::fprintf(fp, "qbyteflip = %s  (file is %s-endian)\n", h->qbyteflip ? "yes" : "no",
                     h->qbyteflip == qo_is_big_endian() ? "little" : "big");
        std::fprintf(fp, "l_pad     = %d\n", h->l_pad);
        std::fprintf(fp, "r_pad     = %d\n", h->r_pad);
        std::fprintf(fp, "file-type = %d\n", h->file_type);
        std::fprintf(fp, "lat-dir   = %s\n", h->lat_dir == 1 ? "S-N" : "N-S");
        std::fprintf(fp, "wrap      = %s\n", h->wrap ? "yes" : "no");
        // Any mode other than 1 prints as ADD, and likewise any lat_dir other than 1 prints as
        // N-S, so an odd value in a header does not show up here.
        std::fprintf(fp, "mode      = %s\n", h->mode == 1 ? "ABOVE" : "ADD");
        std::fprintf(fp, "version   = %d\n", h->version);
        std::fprintf(fp, "lon-min   = %8.3f\n", h->lon_min);
        std::fprintf(fp, "lon-max   = %8.3f\n", h->lon_max);
        std::fprintf(fp, "lat-min   = %8.3f\n", h->lat_min);
        std::fprintf(fp, "lat-max   = %8.3f\n", h->lat_max);
        std::fprintf(fp, "delta-lon = %8.3f\n", h->delta_lon);
        std::fprintf(fp, "delta_lat = %8.3f\n", h->delta_lat);
        std::fprintf(fp, "scale     = %8.3f\n", h->scale);
        std::fprintf(fp, "cm        = %8.3f\n", h->cm);
        std::fprintf(fp, "empty     = %8.3f\n", h->empty);
        return;
    }
    if (title) {
        std::fprintf(fp, "filename         nrow  ncol   lonmin   lonmax   latmin   latmax   d-lon   d-lat\n");
        std::fprintf(fp, "--------------- ----- ----- -------- -------- -------- -------- ------- -------\n");
    }
    // A name of 16 or more characters would push the columns out of line. It gets a line to
    // itself, and the row of numbers follows with a blank name field.
    if (std::strlen(name) > 15) {
        std::fprintf(fp, "%s\n", name);
        name = "";
    }
    std::fprintf(fp, "%-15s %5d %5d %8.3f %8.3f %8.3f %8.3f %7.3f %7.3f\n", name, h->nrows, h->ncols, h->lon_min,
                 h->lon_max, h->lat_min, h->lat_max, h->delta_lon, h->delta_lat);
}

// Prints values as held in memory, already divided by the scale. A grid served on demand has no
// data in memory and yields just the closing blank line.
void qo_vtm_dump_data(FILE *fp, const qo_vtm_intr_hdr *h, int record_lines, int position_lines, int order,
                      int limit)
{
    if (!fp || !h) return;
    if (h->data) {
        // Order 1 runs from the south and 2 from the north; anything else follows the row order of
        // the file.
        if (order != 1 && order != 2) order = h->lat_dir == 1 ? 1 : 2;
        for (int rec = 1; rec <= h->nrows; ++rec) {
            // A limit of 0 or less prints every row.
            if (limit > 0 && rec > limit) break;
            // Memory holds the southern row first, so with 5 rows and order 2 record 1 is row 4.
            // The latitude is worked out from the row, not the record.
            const int row = order == 1 ? rec - 1 : h->nrows - rec;
            const double lat = h->lat_min + row * h->delta_lat;
            if (record_lines)
                std::fprintf(fp, "-------- Record %6d Row %6d - (%8.3f, %8.3f)\n", rec, row, h->lon_min, lat);
            // The cast comes before the multiplication, so the product is formed in long rather
            // than int.
            const float *v = h->data + static_cast<long>(row) * h->ncols;
            for (int c = 0; c < h->ncols; ++c) {
                // The break goes before the 11th, 21st and later values instead of after the 10th,
                // so a row of exactly 20 columns fills two lines and leaves no empty third one.
                if (c > 0 && c % 10 == 0) {
                    std::fprintf(fp, "\n");
                    // Continuation positions need both flags, because they line up under the
                    // record line.
                    if (record_lines && position_lines)
                        std::fprintf(fp, "--------                            (%8.3f, %8.3f)\n",
                                     h->lon_min + c * h->delta_lon, lat);
                }
                std::fprintf(fp, "%9.4f", v[c]);
            }
            std::fprintf(fp, "\n");
        }
    }
    std::fprintf(fp, "\n");
}

}  // extern "C"
