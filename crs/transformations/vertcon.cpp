// VERTCON height-difference grids (NGS VERTCON NGVD 29 to NAVD 88 files) and the "VERTCON"
// vertical method (129658). The first record is the header: 64 bytes of text, columns, rows
// and values per node (int32, 1), western longitude, longitude spacing, southern latitude and
// latitude spacing (float32), zero-padded to a record's length 4 * columns + 4. Each data
// record is 4 unread bytes and float32 values in millimetres, rows from the south. Values
// are added going forward (mode ADD).
#include <cstring>

#include "crs/transformations/vtm_grid.h"

namespace {
constexpr int kFixed = 92;
}

extern "C" {

qo_vtm_intr_hdr *qo_vtm_vertcon_hdr_open(const char *name, FILE *fp)
{
    return qo_vtm::open_header(name, fp, "vertcon", "");
}

void qo_vtm_vertcon_hdr_default(qo_vtm_intr_hdr *hdr, int interp, int file_type)
{
    if (!hdr) return;
    qo_vtm::base_default(hdr, "vertcon", kFixed, 1, 2, 1000.0, 0.0, 9999.0, interp, file_type);
    hdr->l_pad = 4;
}

int qo_vtm_vertcon_hdr_from_file(qo_vtm_intr_hdr *hdr, int interp, int file_type)
{
    if (!hdr || !hdr->file) return -1;
    unsigned char b[kFixed];
    if (std::fread(b, 1, kFixed, hdr->file) != kFixed) return -1;
    int32_t ni[3];
    float f[4];
    std::memcpy(ni, b + 64, sizeof ni);
    std::memcpy(f, b + 76, sizeof f);
    const int flip = ni[2] != 1 ? 1 : 0;
    if (flip) {
        for (int32_t &v : ni) qo_vtm::flip4(&v);
        qo_vtm::flip_floats(f, 4);
    }
    qo_vtm_vertcon_hdr_default(hdr, interp, file_type);
    hdr->qbyteflip = flip;
    std::memcpy(hdr->info, b, 64);
    hdr->info[64] = 0;
    hdr->ncols = ni[0];
    hdr->nrows = ni[1];
    hdr->reclen = hdr->hdrlen = qo_vtm::record_bytes(hdr->ncols, 4);
    hdr->lon_min = f[0];
    hdr->delta_lon = f[1];
    hdr->lat_min = f[2];
    hdr->delta_lat = f[3];
    qo_vtm::derive_bounds(hdr);
    return std::fseek(hdr->file, hdr->hdrlen, SEEK_SET) == 0 ? 0 : -1;
}

int qo_vtm_vertcon_hdr_to_file(qo_vtm_intr_hdr *hdr)
{
    if (!hdr || !hdr->file) return -1;
    unsigned char b[kFixed] = {};
    std::memcpy(b, hdr->info, strnlen(hdr->info, 64));
    int32_t ni[3] = {hdr->ncols, hdr->nrows, 1};
    float f[4] = {static_cast<float>(hdr->lon_min), static_cast<float>(hdr->delta_lon),
                  static_cast<float>(hdr->lat_min), static_cast<float>(hdr->delta_lat)};
    if (hdr->qbyteflip) {
        for (int32_t &v : ni) qo_vtm::flip4(&v);
        qo_vtm::flip_floats(f, 4);
    }
    std::memcpy(b + 64, ni, sizeof ni);
    std::memcpy(b + 76, f, sizeof f);
    if (std::fwrite(b, 1, kFixed, hdr->file) != kFixed) return -1;
    for (int i = kFixed; i < hdr->hdrlen; ++i)
        if (std::fputc(0, hdr->file) == EOF) return -1;
    return std::fflush(hdr->file) == 0 ? 0 : -1;
}

}  // extern "C"

namespace {
const qo_vtm::GridMethod kVertcon = {"vertcon", "", 2, qo_vtm_vertcon_hdr_open, qo_vtm_vertcon_hdr_from_file};
}

extern "C" {
QO_VTM_GRID_RECORD(vertcon, vertcon, 129658, "VERTCON", kVertcon, qo_vtm_std_transform, qo_vtm::grid_dflts,
                   qo_vtm::grid_valid)
}
