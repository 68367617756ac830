// The library's own height-grid format (".vtd") and the "VTGridFile" vertical method
// (129600). A 240-byte header (magic 0x11235813, a byte-order mark, version, reserved, 128
// bytes of text, counts, record layout, row order, mode and nine doubles: bounds, spacings,
// scale, central meridian and empty value) is followed by float32 row records of height x
// scale. Either byte order is read; a header is written back in the order it was read in.
// Also the writer of grid values that every format's header writer pairs with.
#include <cstring>
#include <initializer_list>

#include "crs/core/qo_unicode.h"
#include "crs/transformations/vtm_common.h"
#include "crs/transformations/vtm_grid.h"

namespace {

// Four int32 values come first (magic at 0, byte-order mark at 4, version at 8, reserved at 12),
// which puts the text at 16. Its 128 bytes end at 144, six int32 values end at 168 and nine
// doubles end at 240.
constexpr int kOffInfo = 16;
constexpr int kOffInts = 144;    // ncols, nrows, hdrlen, reclen, lat_dir, mode
constexpr int kOffDoubles = 168;  // lon_min, lon_max, lat_min, lat_max, delta_lon, delta_lat, scale, cm, empty

// Copies bytes instead of casting the pointer, so alignment does not matter. The value comes back
// in the file's byte order; swapping is left to the caller.
int32_t get_i(const qo_vtm_file_hdr *fh, int off)
{
    int32_t v;
    std::memcpy(&v, fh->bytes + off, 4);
    return v;
}

double get_d(const qo_vtm_file_hdr *fh, int off)
{
    double v;
    std::memcpy(&v, fh->bytes + off, 8);
    return v;
}

void put_i(qo_vtm_file_hdr *fh, int off, int32_t v) { std::memcpy(fh->bytes + off, &v, 4); }
void put_d(qo_vtm_file_hdr *fh, int off, double v) { std::memcpy(fh->bytes + off, &v, 8); }

// Gives the nine doubles one numbering shared by reading, writing and byte swapping. Index i is
// stored at kOffDoubles + 8 * i, so scale, index 6, sits at byte 216. Reordering the list changes
// the file format; i must be 0 to 8.
double *doubles(qo_vtm_intr_hdr *h, int i)
{
    double *d[9] = {&h->lon_min, &h->lon_max,   &h->lat_min, &h->lat_max, &h->delta_lon,
                    &h->delta_lat, &h->scale, &h->cm,      &h->empty};
    return d[i];
}

}  // namespace

extern "C" {

// Reads from the current file position without seeking, so fp must stand at the start of the
// header. A short read gives -1.
int qo_vtm_file_hdr_read(qo_vtm_file_hdr *fh, FILE *fp)
{
    if (!fh || !fp) return -1;
    return std::fread(fh->bytes, 1, QO_VTM_FILE_HDR_SIZE, fp) == QO_VTM_FILE_HDR_SIZE ? 0 : -1;
}

int qo_vtm_file_hdr_write(const qo_vtm_file_hdr *fh, FILE *fp)
{
    if (!fh || !fp) return -1;
    return std::fwrite(fh->bytes, 1, QO_VTM_FILE_HDR_SIZE, fp) == QO_VTM_FILE_HDR_SIZE ? 0 : -1;
}

// Accepts the magic number in either byte order and checks nothing else. The swap is done on a
// copy, so fh keeps its bytes.
int qo_vtm_file_hdr_is_valid(const qo_vtm_file_hdr *fh)
{
    if (!fh) return 0;
    int32_t m = get_i(fh, 0);
    if (m == QO_VTM_MAGIC) return 1;
    qo_vtm::flip4(&m);
    return m == QO_VTM_MAGIC ? 1 : 0;
}

int qo_vtm_file_hdr_needs_flipping(const qo_vtm_file_hdr *fh)
{
    if (!fh) return 0;
    // The mark is the int32 value 1, stored as 01 00 00 00 in a little-endian file and 00 00 00 01
    // in a big-endian one. Its first byte alone therefore tells the order, which is then compared
    // with the host's.
    const int file_big = fh->bytes[4] == 0 ? 1 : 0;
    return file_big != (qo_is_big_endian() ? 1 : 0) ? 1 : 0;
}

// Swaps numbers and leaves the text alone. Doing it twice restores the original bytes.
void qo_vtm_file_hdr_flip(qo_vtm_file_hdr *fh)
{
    if (!fh) return;
    for (int i = 0; i < 4; ++i) qo_vtm::flip4(fh->bytes + 4 * i);
    for (int i = 0; i < 6; ++i) qo_vtm::flip4(fh->bytes + kOffInts + 4 * i);
    for (int i = 0; i < 9; ++i) qo_vtm::flip8(fh->bytes + kOffDoubles + 8 * i);
}

// Covers just the members that are copied from the file. The pads, interpolation kind and flip
// flag are set in host order and must stay out of this list.
void qo_vtm_hdr_flip(qo_vtm_intr_hdr *h)
{
    if (!h) return;
    for (int32_t *p : {&h->ncols, &h->nrows, &h->hdrlen, &h->reclen, &h->lat_dir, &h->mode, &h->version,
                       &h->reserved})
        qo_vtm::flip4(p);
    for (int i = 0; i < 9; ++i) qo_vtm::flip8(doubles(h, i));
}

void qo_vtm_file_hdr_to_intr_hdr(const qo_vtm_file_hdr *fh, int interp, qo_vtm_intr_hdr *h)
{
    if (!fh || !h) return;
    // These pointers are overwritten without being released, so h must not own a mutex or data on
    // entry. The pathname and file members are left as they were.
    h->mutex = nullptr;
    h->data = nullptr;
    std::memset(h->info, 0, sizeof h->info);
    // Copying one byte less than the buffer holds keeps the final zero from the memset, so the
    // text stays terminated.
    std::memcpy(h->info, fh->bytes + kOffInfo, sizeof h->info - 1);
    h->version = get_i(fh, 8);
    h->reserved = get_i(fh, 12);
    h->ncols = get_i(fh, kOffInts);
    h->nrows = get_i(fh, kOffInts + 4);
    h->hdrlen = get_i(fh, kOffInts + 8);
    h->reclen = get_i(fh, kOffInts + 12);
    h->lat_dir = get_i(fh, kOffInts + 16);
    h->mode = get_i(fh, kOffInts + 20);
    for (int i = 0; i < 9; ++i) *doubles(h, i) = get_d(fh, kOffDoubles + 8 * i);
    h->qbyteflip = qo_vtm_file_hdr_needs_flipping(fh);
    h->l_pad = h->r_pad = h->file_type = 0;
    h->interp = interp;
    if (h->qbyteflip) qo_vtm_hdr_flip(h);
    // Must follow the swap, since it compares bounds in host order. The test is exact: -180 to 180
    // wraps, 0 to 359.75 does not.
    h->wrap = h->lon_max - h->lon_min == 360.0 ? 1 : 0;
}

void qo_vtm_intr_hdr_to_file_hdr(qo_vtm_file_hdr *fh, const qo_vtm_intr_hdr *h)
{
    if (!fh || !h) return;
    std::memset(fh->bytes, 0, sizeof fh->bytes);
    std::memcpy(fh->bytes + kOffInfo, h->info, strnlen(h->info, 127));
    put_i(fh, 0, QO_VTM_MAGIC);
    put_i(fh, 4, 1);
    put_i(fh, 8, h->version);
    put_i(fh, 12, h->reserved);
    put_i(fh, kOffInts, h->ncols);
    put_i(fh, kOffInts + 4, h->nrows);
    // The length written is this format's own, whatever h->hdrlen says, so a header that came from
    // another format still describes the block being built.
    put_i(fh, kOffInts + 8, QO_VTM_FILE_HDR_SIZE);
    put_i(fh, kOffInts + 12, h->reclen);
    put_i(fh, kOffInts + 16, h->lat_dir);
    put_i(fh, kOffInts + 20, h->mode);
    // The cast exists because doubles takes a mutable header; the values are only read here.
    auto *hh = const_cast<qo_vtm_intr_hdr *>(h);
    for (int i = 0; i < 9; ++i) put_d(fh, kOffDoubles + 8 * i, *doubles(hh, i));
    // Comes last, so every field, the byte-order mark included, is swapped together and the next
    // reader detects the right order.
    if (h->qbyteflip) qo_vtm_file_hdr_flip(fh);
}

int qo_vtm_std_hdr_from_file(qo_vtm_intr_hdr *h, int interp)
{
    if (!h || !h->file) return -1;
    qo_vtm_file_hdr fh;
    // On a short read or a wrong magic number h is left untouched, although the file position has
    // moved.
    if (qo_vtm_file_hdr_read(&fh, h->file) != 0 || !qo_vtm_file_hdr_is_valid(&fh)) return -1;
    qo_vtm_file_hdr_to_intr_hdr(&fh, interp, h);
    return 0;
}

int qo_vtm_std_hdr_to_file(qo_vtm_intr_hdr *h)
{
    if (!h || !h->file) return -1;
    qo_vtm_file_hdr fh;
    qo_vtm_intr_hdr_to_file_hdr(&fh, h);
    return qo_vtm_file_hdr_write(&fh, h->file);
}

// Writes data held in memory as rows from the south, undoing what the whole read did: row order,
// scale and byte order. It starts at hdrlen and then writes in sequence, so reclen has to equal
// l_pad + 4 * ncols + r_pad for on-demand reads to find the rows.
int qo_vtm_std_write_data(qo_vtm_intr_hdr *h)
{
    if (!h || !h->file) return -1;
    // An empty grid counts as success, and is tested before the data pointer so that it needs
    // none.
    if (h->nrows <= 0) return 0;
    if (!h->data || h->ncols <= 0) return -1;
    if (fseeko(h->file, static_cast<off_t>(h->hdrlen), SEEK_SET) != 0) return -1;
    const float s = static_cast<float>(h->scale);
    for (int i = 0; i < h->nrows; ++i) {
        // For a north-first file with 5 rows, the first record written is row 4 in memory.
        const long row = h->lat_dir == 1 ? i : h->nrows - 1 - i;
        for (int k = 0; k < h->l_pad; ++k)
            if (std::fputc(0, h->file) == EOF) return -1;
        const float *src = h->data + row * h->ncols;
        for (int c = 0; c < h->ncols; ++c) {
            // Reading divides by the scale, so writing multiplies: 0.25 at scale 1000 is stored as
            // 250. Scaling and swapping act on a copy, leaving the grid in memory unchanged.
            float v = src[c] * s;
            if (h->qbyteflip) qo_vtm::flip4(&v);
            if (std::fwrite(&v, sizeof v, 1, h->file) != 1) return -1;
        }
        for (int k = 0; k < h->r_pad; ++k)
            if (std::fputc(0, h->file) == EOF) return -1;
        if (std::fflush(h->file) != 0) return -1;
    }
    return 0;
}

qo_vtm_intr_hdr *qo_vtm_vtgridfile_hdr_open(const char *name, FILE *fp)
{
    return qo_vtm::open_header(name, fp, "vtgridfiles", "vtd");
}

// Mode 1 here means the grid value is subtracted going forward, unlike the ADD formats, which pass
// 2.
void qo_vtm_vtgridfile_hdr_default(qo_vtm_intr_hdr *hdr, int interp, int file_type)
{
    if (hdr) qo_vtm::base_default(hdr, "VTGridFile", QO_VTM_FILE_HDR_SIZE, 1, 1, 1.0, 0.0, 9999.0, interp, file_type);
}

// Needs no call to the defaults first, as the file header supplies layout, mode and scale itself.
// The file type is ignored and ends up 0.
int qo_vtm_vtgridfile_hdr_from_file(qo_vtm_intr_hdr *hdr, int interp, int)
{
    if (!hdr || !hdr->file) return -1;
    return qo_vtm_std_hdr_from_file(hdr, interp);
}

int qo_vtm_vtgridfile_hdr_to_file(qo_vtm_intr_hdr *hdr) { return qo_vtm_std_hdr_to_file(hdr); }

}  // extern "C"

namespace {

// The 2 is the interpolation kind grid_load uses when it is asked for kind 0.
const qo_vtm::GridMethod kVtGridFile = {"vtgridfiles", "vtd", 2, qo_vtm_vtgridfile_hdr_open,
                                        qo_vtm_vtgridfile_hdr_from_file};
// This method takes an interpolation parameter besides the dataset, which is why it has its own
// pair of functions below instead of grid_dflts and grid_valid.
constexpr int kCodes[] = {qo_vtm::kDatasetCode, qo_vtm::kInterpolationCode};

int vtgrid_dflts(qo_parameter **parms) { return qo_vtm::place_defaults(parms, kCodes, 2); }
int vtgrid_valid(qo_parameter **parms, const char *name, qo_errext *err)
{
    return qo_vtm::require(parms, name, err, kCodes, 2);
}

}  // namespace

extern "C" {
QO_VTM_GRID_RECORD(vtgridfile, vtgridfile, 129600, "VTGridFile", kVtGridFile, qo_vtm_std_transform, vtgrid_dflts,
                   vtgrid_valid)
}
