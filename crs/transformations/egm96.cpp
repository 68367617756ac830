// EGM96 geoid grids and the "EGM96" vertical method (129661). The grid file (as distributed
// with the NGA EGM96 15-minute geoid, WW15MGH.GRD in binary form) starts with six float32:
// southern and northern latitude, western and eastern longitude, latitude and longitude
// spacing; then float32 rows from north to south, each west to east. The byte order is found
// from the header's magnitudes. Geoid undulations N are subtracted going forward (mode ABOVE).
#include <cmath>
#include <cstring>

#include "crs/transformations/vtm_grid.h"

namespace {
constexpr int kHdrLen = 24;
}

extern "C" {

qo_vtm_intr_hdr *qo_vtm_egm96_hdr_open(const char *name, FILE *fp)
{
    return qo_vtm::open_header(name, fp, "egm", "grd");
}

void qo_vtm_egm96_hdr_default(qo_vtm_intr_hdr *hdr, int interp, int file_type)
{
    if (hdr) qo_vtm::base_default(hdr, "EGM96", kHdrLen, 2, 1, 1.0, 0.0, 9999.0, interp, file_type);
}

int qo_vtm_egm96_hdr_from_file(qo_vtm_intr_hdr *hdr, int interp, int file_type)
{
    if (!hdr || !hdr->file) return -1;
    float v[6];
    if (std::fread(v, sizeof(float), 6, hdr->file) != 6) return -1;
    // A value read in the wrong byte order is absurdly large or small.
    int flip = 0;
    for (float x : v) {
        if (x == 0.0f) continue;
        const float m = std::fabs(x);
        if (!(m <= 1e20f) || m < 1e-20f) flip = 1;
        break;
    }
    if (flip) qo_vtm::flip_floats(v, 6);
    qo_vtm_egm96_hdr_default(hdr, interp, file_type);
    hdr->qbyteflip = flip;
    hdr->lat_min = v[0];
    hdr->lat_max = v[1];
    hdr->lon_min = v[2];
    hdr->lon_max = v[3];
    hdr->delta_lat = v[4];
    hdr->delta_lon = v[5];
    hdr->cm = (hdr->lon_max + hdr->lon_min) / 2.0;
    if (hdr->delta_lat == 0.0 || hdr->delta_lon == 0.0) return -1;  // no grid to step through
    // Counts a header's bounds and spacings give are taken only when they are counts: not
    // negative, not NaN and within an int (the file's length is checked against them later).
    const double rows = (hdr->lat_max - hdr->lat_min) / hdr->delta_lat + 0.5;
    const double cols = (hdr->lon_max - hdr->lon_min) / hdr->delta_lon + 0.5;
    if (!(rows >= 0.0 && rows < 268435456.0 && cols >= 0.0 && cols < 268435456.0)) return -1;
    hdr->nrows = static_cast<int32_t>(rows) + 1;
    hdr->ncols = static_cast<int32_t>(cols) + 1;
    hdr->reclen = 4 * hdr->ncols;
    hdr->wrap = hdr->lon_max - hdr->lon_min == 360.0 ? 1 : 0;
    return 0;
}

int qo_vtm_egm96_hdr_to_file(qo_vtm_intr_hdr *hdr)
{
    if (!hdr || !hdr->file) return -1;
    float v[6] = {static_cast<float>(hdr->lat_min),   static_cast<float>(hdr->lat_max),
                  static_cast<float>(hdr->lon_min),   static_cast<float>(hdr->lon_max),
                  static_cast<float>(hdr->delta_lat), static_cast<float>(hdr->delta_lon)};
    if (hdr->qbyteflip) qo_vtm::flip_floats(v, 6);
    return std::fwrite(v, sizeof(float), 6, hdr->file) == 6 ? 0 : -1;
}

}  // extern "C"

namespace {
const qo_vtm::GridMethod kEgm96 = {"egm", "grd", 2, qo_vtm_egm96_hdr_open, qo_vtm_egm96_hdr_from_file};
}

extern "C" {
QO_VTM_GRID_RECORD(egm96, egm96_bl, 129661, "EGM96", kEgm96, qo_vtm_std_transform, qo_vtm::grid_dflts, qo_vtm::grid_valid)
}
