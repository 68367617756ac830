// GEOID height grids (NGS GEOID binary ".bin" files) and the "GEOID" vertical method
// (129665). A 44-byte header: southern latitude, western longitude, latitude and longitude
// spacings (doubles), rows, columns and value kind (int32, 1 for float32), then float32 rows
// from the south. A value kind above 10 means the file is in the other byte order. Geoid
// heights are subtracted going forward (mode ABOVE).
#include <cstring>

#include "crs/transformations/vtm_grid.h"

namespace {
constexpr int kHdrLen = 44;
}

extern "C" {

qo_vtm_intr_hdr *qo_vtm_geoid_hdr_open(const char *name, FILE *fp)
{
    return qo_vtm::open_header(name, fp, "geoid", "bin");
}

void qo_vtm_geoid_hdr_default(qo_vtm_intr_hdr *hdr, int interp, int file_type)
{
    if (hdr) qo_vtm::base_default(hdr, "geoid", kHdrLen, 1, 1, 1.0, 0.0, 9999.0, interp, file_type);
}

int qo_vtm_geoid_hdr_from_file(qo_vtm_intr_hdr *hdr, int interp, int file_type)
{
    if (!hdr || !hdr->file) return -1;
    unsigned char b[kHdrLen];
    if (std::fread(b, 1, kHdrLen, hdr->file) != kHdrLen) return -1;
    double d[4];
    int32_t ni[3];
    std::memcpy(d, b, sizeof d);
    std::memcpy(ni, b + 32, sizeof ni);
    const int flip = ni[2] > 10 ? 1 : 0;
    if (flip) {
        for (double &v : d) qo_vtm::flip8(&v);
        for (int32_t &v : ni) qo_vtm::flip4(&v);
    }
    qo_vtm_geoid_hdr_default(hdr, interp, file_type);
    hdr->qbyteflip = flip;
    hdr->lat_min = d[0];
    hdr->lon_min = d[1];
    hdr->delta_lat = d[2];
    hdr->delta_lon = d[3];
    hdr->nrows = ni[0];
    hdr->ncols = ni[1];
    hdr->reclen = qo_vtm::record_bytes(hdr->ncols, 0);
    qo_vtm::derive_bounds(hdr);
    return 0;
}

int qo_vtm_geoid_hdr_to_file(qo_vtm_intr_hdr *hdr)
{
    if (!hdr || !hdr->file) return -1;
    double d[4] = {hdr->lat_min, hdr->lon_min, hdr->delta_lat, hdr->delta_lon};
    int32_t ni[3] = {hdr->nrows, hdr->ncols, 1};
    if (hdr->qbyteflip) {
        for (double &v : d) qo_vtm::flip8(&v);
        for (int32_t &v : ni) qo_vtm::flip4(&v);
    }
    unsigned char b[kHdrLen];
    std::memcpy(b, d, sizeof d);
    std::memcpy(b + 32, ni, sizeof ni);
    return std::fwrite(b, 1, kHdrLen, hdr->file) == kHdrLen ? 0 : -1;
}

}  // extern "C"

namespace {
const qo_vtm::GridMethod kGeoid = {"geoid", "bin", 2, qo_vtm_geoid_hdr_open, qo_vtm_geoid_hdr_from_file};
}

extern "C" {
QO_VTM_GRID_RECORD(geoid, geoid, 129665, "GEOID", kGeoid, qo_vtm_std_transform, qo_vtm::grid_dflts, qo_vtm::grid_valid)
}
