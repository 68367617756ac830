// GTX height grids and the "VDATUM" vertical method (129601). A GTX file (NOAA VDatum
// transformation grids) has a 40-byte header: southern latitude, western longitude, latitude
// and longitude spacings (doubles), rows and columns (int32), then float32 rows from the south,
// big-endian as published; nodes without data hold -88.8888. Grid values are added going
// forward (mode ADD).
#include <cmath>
#include <cstring>

#include "crs/transformations/vtm_grid.h"

namespace {

constexpr int kHdrLen = 40;

}  // namespace

extern "C" {

qo_vtm_intr_hdr *qo_vtm_vdatum_hdr_open(const char *name, FILE *fp)
{
    return qo_vtm::open_header(name, fp, "vdatum", "gtx");
}

void qo_vtm_vdatum_hdr_default(qo_vtm_intr_hdr *hdr, int interp, int file_type)
{
    if (hdr) qo_vtm::base_default(hdr, "vdatum", kHdrLen, 1, 2, 1.0, 0.0, -88.8888, interp, file_type);
}

int qo_vtm_vdatum_hdr_from_file(qo_vtm_intr_hdr *hdr, int interp, int file_type)
{
    if (!hdr || !hdr->file) return -1;
    unsigned char b[kHdrLen];
    if (std::fread(b, 1, kHdrLen, hdr->file) != kHdrLen) return -1;
    double d[4];
    int32_t ni[2];
    std::memcpy(d, b, sizeof d);
    std::memcpy(ni, b + 32, sizeof ni);
    // A row count read in the wrong byte order is huge or, when its low byte is 0x80 or more
    // (721 rows, for one), negative.
    const int flip = ni[0] > 1000000 || ni[0] < 0 ? 1 : 0;
    if (flip) {
        for (double &v : d) qo_vtm::flip8(&v);
        for (int32_t &v : ni) qo_vtm::flip4(&v);
    }
    qo_vtm_vdatum_hdr_default(hdr, interp, file_type);
    hdr->qbyteflip = flip;
    double west = d[1];
    if (west < -180.0) west += 360.0;
    if (west > 180.0) west -= 360.0;
    hdr->lat_min = d[0];
    hdr->lon_min = west;
    hdr->delta_lat = d[2];
    hdr->delta_lon = d[3];
    hdr->nrows = ni[0];
    hdr->ncols = ni[1];
    hdr->reclen = qo_vtm::record_bytes(hdr->ncols, 0);
    qo_vtm::derive_bounds(hdr);
    return std::fseek(hdr->file, kHdrLen, SEEK_SET) == 0 ? 0 : -1;
}

int qo_vtm_vdatum_hdr_to_file(qo_vtm_intr_hdr *hdr)
{
    if (!hdr || !hdr->file) return -1;
    double d[4] = {hdr->lat_min, hdr->lon_min, hdr->delta_lat, hdr->delta_lon};
    int32_t ni[2] = {hdr->nrows, hdr->ncols};
    if (hdr->qbyteflip) {
        for (double &v : d) qo_vtm::flip8(&v);
        for (int32_t &v : ni) qo_vtm::flip4(&v);
    }
    unsigned char b[kHdrLen];
    std::memcpy(b, d, sizeof d);
    std::memcpy(b + 32, ni, sizeof ni);
    if (std::fwrite(b, 1, kHdrLen, hdr->file) != kHdrLen) return -1;
    return std::fflush(hdr->file) == 0 ? 0 : -1;
}

}  // extern "C"

namespace {
const qo_vtm::GridMethod kVdatum = {"vdatum", "gtx", 2, qo_vtm_vdatum_hdr_open, qo_vtm_vdatum_hdr_from_file};
}

extern "C" {
QO_VTM_GRID_RECORD(vdatum, vdatum, 129601, "VDATUM", kVdatum, qo_vtm_std_transform, qo_vtm::grid_dflts, qo_vtm::grid_valid)
}
