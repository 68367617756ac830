// Height-grid engine of the grid-based vertical transformation methods: loading a grid
// whole (optionally trimmed to an extent) or on demand under a recursive mutex, gathering
// a 2x2, 3x3 or 4x4 window of nodes, interpolating it (bilinear, Hermite 2x2, or Lagrange
// over the 3x3 / 4x4 window) and applying the grid value to heights; also the record
// helpers every grid method shares (load, usability, file names, defaults, validity).
#include <sys/types.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_string.h"
#include "crs/core/qo_unicode.h"
#include "crs/core/qo_verttran.h"
#include "crs/math/qo_tolerance.h"
#include "crs/transformations/grid_checks.h"
#include "crs/transformations/vtm_common.h"
#include "crs/transformations/vtm_grid.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;
// Relative tolerance of 2 to the power -48, about 3.55e-15.
const double kSnap = std::ldexp(1.0, -48);

// Pulls a value that rounding left a hair beside a bound exactly onto it. Without this, a point on
// the grid's edge could fail the range test after its trip through radians. Near 180 degrees the
// tolerance is about 6.4e-13 degrees.
void snap(double &v, double lo, double hi)
{
    if (v == lo || std::fabs(v - lo) <= (1.0 + (std::fabs(v) + std::fabs(lo)) / 2.0) * kSnap)
        v = lo;
    else if (v == hi || std::fabs(v - hi) <= (1.0 + (std::fabs(v) + std::fabs(hi)) / 2.0) * kSnap)
        v = hi;
}

// Lagrange weights of k equally spaced nodes (0, 1/(k-1), ..., 1) at t.
void lagrange(int k, double t, double *w)
{
    // For k = 3 and t = 0.25 the weights are 0.375, 0.75 and -0.125. They sum to 1, but a negative
    // weight means the result can lie outside the range of the nodes. k must be at least 2, since
    // k - 1 is a divisor.
    for (int i = 0; i < k; ++i) {
        const double ti = static_cast<double>(i) / (k - 1);
        double wi = 1.0;
        for (int j = 0; j < k; ++j) {
            if (j == i) continue;
            const double tj = static_cast<double>(j) / (k - 1);
            wi *= (t - tj) / (ti - tj);
        }
        w[i] = wi;
    }
}

bool seek(FILE *fp, long long pos, int whence)
{
    return fseeko(fp, static_cast<off_t>(pos), whence) == 0;
}

// Whether a height grid's header can be trusted before anything is allocated or read on
// demand: at least 2 x 2 nodes on finite bounds with finite positive spacings, sane record
// layout, and a file that holds every row both as the whole read walks it (header, then
// pads and values row after row) and as the reads on demand reach it (record by record).
bool sound_header(const qo_vtm_intr_hdr *h, grid_check::Reason *why)
{
    using namespace grid_check;
    if (!cells(h->nrows, h->ncols, why)) return false;
    if (!finite(h->lon_min, "the first longitude", why) || !finite(h->lat_min, "the first latitude", why) ||
        !positive(h->delta_lon, "the column spacing", why) || !positive(h->delta_lat, "the row spacing", why))
        return false;
    if (h->hdrlen < 0 || h->reclen < 4 || h->l_pad < 0 || h->r_pad < 0)
        return fail(why, "header length %d, record length %d and pads %d and %d do not make a grid layout",
                    h->hdrlen, h->reclen, h->l_pad, h->r_pad);
    // A header without an open file gets size -1 and skips the length checks, like a file whose
    // length is unknown.
    const long long size = h->file ? qo_path_fsize(h->file) : -1;
    if (size < 0) return true;  // the length cannot be told: the reads find the end
    // Computed in long long, so a large column count from the file cannot overflow the row length.
    const long long row = h->l_pad + 4LL * h->ncols + h->r_pad;
    // Adding r_pad to the size accepts a file that ends right after its last value: the whole read
    // merely seeks over that pad.
    if (!fits(h->nrows, row, h->hdrlen, size + h->r_pad, "rows", why)) return false;
    // The last record read on demand ends with its values; its right pad may be missing.
    return fits(h->nrows - 1, h->reclen, h->hdrlen + h->l_pad + 4LL * h->ncols, size, "records", why);
}

}  // namespace

namespace qo_vtm {

// Reverses four bytes in place; a second call restores them.
void flip4(void *p)
{
    auto *b = static_cast<unsigned char *>(p);
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
}

void flip8(void *p)
{
    auto *b = static_cast<unsigned char *>(p);
    for (int i = 0; i < 4; ++i) std::swap(b[i], b[7 - i]);
}

void flip_floats(float *v, long count)
{
    for (long i = 0; i < count; ++i) flip4(v + i);
}

// Resets every member except the file and pathname, which are saved around the memset. Data and
// mutex pointers are cleared without being released, so this belongs before loading, not after.
void base_default(qo_vtm_intr_hdr *hdr, const char *info, int hdrlen, int lat_dir, int mode, double scale,
                  double cm, double empty, int interp, int file_type)
{
    FILE *fp = hdr->file;
    char path[sizeof hdr->pathname];
    std::memcpy(path, hdr->pathname, sizeof path);
    std::memset(hdr, 0, sizeof *hdr);
    hdr->file = fp;
    std::memcpy(hdr->pathname, path, sizeof path);
    std::snprintf(hdr->info, sizeof hdr->info, "%s", info);
    hdr->hdrlen = hdrlen;
    hdr->lat_dir = lat_dir;
    hdr->mode = mode;
    hdr->scale = scale;
    hdr->cm = cm;
    hdr->empty = empty;
    hdr->interp = interp;
    hdr->file_type = file_type;
    // Assumes a big-endian file until the reader knows better. Readers that detect the order must
    // therefore set qbyteflip after calling their default function.
    hdr->qbyteflip = qo_is_little_endian();
}

// Needs the minimum bounds, spacings and counts to be set already. From longitude 0 at spacing
// 0.25, 1441 columns reach 360 and wrap is 1; 1440 columns reach 359.75 and wrap is 0. The middle
// longitude becomes cm, around which the transform brings incoming longitudes.
void derive_bounds(qo_vtm_intr_hdr *hdr)
{
    hdr->lon_max = hdr->lon_min + hdr->delta_lon * (hdr->ncols - 1.0);
    hdr->lat_max = hdr->lat_min + hdr->delta_lat * (hdr->nrows - 1.0);
    hdr->cm = (hdr->lon_min + hdr->lon_max) / 2.0;
    hdr->wrap = hdr->lon_max - hdr->lon_min == 360.0 ? 1 : 0;
}

// Returns a zeroed header that the caller releases with qo_vtm_hdr_close. A file passed in then
// belongs to the header and is closed with it; if null is returned, the caller still owns fp.
qo_vtm_intr_hdr *open_header(const char *name, FILE *fp, const char *folder, const char *ext)
{
    if (!name || !*name) return nullptr;
    auto *hdr = static_cast<qo_vtm_intr_hdr *>(std::calloc(1, sizeof(qo_vtm_intr_hdr)));
    if (!hdr) return nullptr;
    std::snprintf(hdr->pathname, sizeof hdr->pathname, "%s", name);
    if (fp) {
        hdr->file = fp;
        return hdr;
    }
    hdr->file = qo_datahome_open(hdr->pathname, "vertical", folder, name, ext, 0);
    if (!hdr->file) {
        std::free(hdr);
        return nullptr;
    }
    return hdr;
}

// Returns 1 when the grid is attached to c, -2 when the area does not overlap it, and -1 for other
// failures. A missing file and an unreadable header are reported in different ways.
int grid_load(const GridMethod &m, qo_constants *c, const char *dataset, int interp, int whole,
              const qo_gcs_extent *area)
{
    if (!qo_constants_p(c)) return -1;
    qo_vtm_intr_hdr *hdr = m.open(dataset, nullptr);
    if (!hdr) {
        char folder[64];
        std::snprintf(folder, sizeof folder, "vertical/%s", m.folder);
        grid_check::missing(c, "height", folder, dataset ? dataset : "", m.ext);
        return -1;
    }
    // Kind 0 means no choice was made, so the method's own default applies.
    if (m.read(hdr, interp != 0 ? interp : m.default_kind, 0) != 0) {
        grid_check::refuse(c, "height", hdr->pathname, "its header cannot be read");
        qo_vtm_hdr_close(hdr);
        return -1;
    }
    // The header is handed over here: the callee closes it on failure, so closing it again in this
    // function would free it twice.
    return qo_vtm_std_load_constants(c, hdr, whole, area);
}

// Checks that the file can be found, not that its header can be read.
int grid_usable(const GridMethod &m, const char *dataset)
{
    return qo_datahome_find(nullptr, "vertical", m.folder, dataset, m.ext, 0) ? 1 : 0;
}

// Returns 1 in every case; an empty path1 is how the caller learns that there is no file. path2
// stays empty because these methods use one file. path1 needs room for QO_PATH_SIZE bytes.
int grid_filenames(const GridMethod &m, qo_parameter **parms, char *path1, char *path2)
{
    if (path1) path1[0] = 0;
    if (path2) path2[0] = 0;
    if (!parms || !parms[kDatasetSlot] || !path1) return 1;
    char name[QO_NAME_LEN + 1];
    qo_object_name(parms[kDatasetSlot], name);
    // A parameter named dataset_geoid in folder vtgridfiles gives vertical/vtgridfiles/geoid, to
    // which the extension is then applied.
    const char *leaf = qo_strncmp_i2(name, "dataset_") == 0 ? name + 8 : name;
    if (!leaf[0]) return 1;  // names no file
    std::snprintf(path1, QO_PATH_SIZE, "%s/%s/%s", "vertical", m.folder, leaf);
    if (m.ext && *m.ext) qo_path_ext_set(path1, m.ext);
    return 1;
}

// Places the dataset alone. A method that also takes an interpolation parameter needs its own
// list, as VTGridFile has.
int grid_dflts(qo_parameter **parms)
{
    static const int codes[] = {kDatasetCode};
    return place_defaults(parms, codes, 1);
}

int grid_valid(qo_parameter **parms, const char *name, qo_errext *err)
{
    static const int codes[] = {kDatasetCode};
    return require(parms, name, err, codes, 1);
}

}  // namespace qo_vtm

extern "C" {

// Frees everything the header owns, the header included. The mutex is deleted without being
// entered, so no thread may still be interpolating from this grid.
void qo_vtm_hdr_close(qo_vtm_intr_hdr *hdr)
{
    if (!hdr) return;
    if (hdr->mutex) qo_mutex_delete(hdr->mutex);
    if (hdr->file) std::fclose(hdr->file);
    std::free(hdr->data);
    std::free(hdr);
}

void qo_vtm_std_unload_constants(qo_constants *c)
{
    if (!c) return;
    if (auto *hdr = static_cast<qo_vtm_intr_hdr *>(qo_constants_data(c))) {
        qo_vtm_hdr_close(hdr);
        // Clearing the pointer makes a second unload find nothing instead of a freed header.
        qo_constants_data_set(c, nullptr);
    }
}

// v holds the window row by row from its south-west node. a runs east and b north, each from 0 to
// 1 across the whole window, not across one cell. A null window or an unknown kind gives 0.0,
// which cannot be told from a real value.
double qo_vtm_interpolate(int kind, const float *v, double a, double b)
{
    if (!v) return 0.0;
    switch (kind) {
    // With nodes 1, 2, 3, 5 and a = b = 0.5, the differences are 1, 2 and 1, giving 1 + 0.5 + 1 +
    // 0.25 = 2.75, the mean of the four.
    case 2: {
        const float d1 = v[1] - v[0];
        const float d2 = v[2] - v[0];
        const float d3 = (v[3] - v[1]) + (v[0] - v[2]);
        return v[0] + a * d1 + b * d2 + a * b * d3;
    }
    // The same four nodes with smoothed weights: at t = 0.25 they are 0.84375 and 0.15625 instead
    // of 0.75 and 0.25. They flatten out at each node, so slopes do not jump between cells.
    case 12: {
        auto w0 = [](double t) { return (1 - t) * (1 - t) * (3 - 2 * (1 - t)); };
        auto w1 = [](double t) { return t * t * (3 - 2 * t); };
        return v[0] * w0(a) * w0(b) + v[1] * w1(a) * w0(b) + v[2] * w0(a) * w1(b) + v[3] * w1(a) * w1(b);
    }
    case 3:
    // The kind doubles as the window width. One set of weights per axis is enough, because each
    // node's weight is their product.
    case 4: {
        const int k = kind;
        double wa[4], wb[4];
        lagrange(k, a, wa);
        lagrange(k, b, wb);
        double sum = 0.0;
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) sum += wb[i] * wa[j] * v[i * k + j];
        return sum;
    }
    default:
        return 0.0;
    }
}

// Expects a position inside the grid's bounds, in degrees. On failure it returns -1 and leaves out
// unset.
int qo_vtm_std_interpolate(qo_vtm_intr_hdr *hdr, double *out, double lon, double lat)
{
    if (!hdr || !out) return -1;
    const double x = (lon - hdr->lon_min) / hdr->delta_lon;
    const double y = (lat - hdr->lat_min) / hdr->delta_lat;
    // Truncation equals rounding down just for values that are not negative, which the range test
    // in the caller ensures.
    const int c = static_cast<int>(x);
    const int r = static_cast<int>(y);
    int kind = hdr->interp;
    float v[16];
    // Runs at most twice: the second pass uses kind 2, which either returns a value or fails.
    for (;;) {
        int k, c0, r0;
        switch (kind) {
        case 2:
        case 12:
            k = 2;
            // A point on the last column has no cell to its east, so the window moves back by one.
            // With 5 columns and x = 4, c0 is 3 and a becomes 1.
            c0 = c == hdr->ncols - 1 ? hdr->ncols - 2 : c;
            r0 = r == hdr->nrows - 1 ? hdr->nrows - 2 : r;
            break;
        case 3:
        case 4:
            k = kind;
            // Starts one node before the point's cell and slides inward at the edges. With 10
            // columns, k = 4 and x = 8.7, c0 is 6 rather than 7, and a is 2.7 / 3 = 0.9.
            c0 = std::max(0, std::min(c - 1, hdr->ncols - k));
            r0 = std::max(0, std::min(r - 1, hdr->nrows - k));
            break;
        default:
            return -1;
        }
        // Grids smaller than the window are not served.
        if (hdr->ncols < k || hdr->nrows < k || c0 < 0 || r0 < 0) return -1;
        // Values in memory are already south-first, swapped and scaled, so they are copied as they
        // are and without a lock.
        if (hdr->data) {
            for (int i = 0; i < k; ++i) {
                const long row = std::min(r0 + i, hdr->nrows - 1);
                std::memcpy(v + i * k, hdr->data + row * hdr->ncols + c0, sizeof(float) * k);
            }
        } else if (hdr->file && hdr->mutex) {
            // Seek and read share the file's one position, so the lock must span both for every
            // row of the window. Each way out has to release it.
            qo_mutex_enter(hdr->mutex);
            for (int i = 0; i < k; ++i) {
                // Turns a row counted from the south into a record number: in a north-first file
                // of 5 rows, row 1 is record 3.
                const long long rec = hdr->lat_dir == 1 ? std::min(r0 + i, hdr->nrows - 1)
                                                        : std::max(hdr->nrows - 1 - r0 - i, 0);
                // With a 40-byte header, 400-byte records and no pad, record 2 and column 3 start
                // at 40 + 800 + 12 = 852.
                const long long pos = hdr->hdrlen + rec * hdr->reclen + hdr->l_pad + 4LL * c0;
                if (!seek(hdr->file, pos, SEEK_SET) ||
                    std::fread(v + i * k, sizeof(float), static_cast<size_t>(k), hdr->file) !=
                        static_cast<size_t>(k)) {
                    qo_mutex_leave(hdr->mutex);
                    return -1;
                }
            }
            qo_mutex_leave(hdr->mutex);
            // Swapping must come before the division, which needs real numbers. Both work on the
            // local window, so the lock is already released.
            if (hdr->qbyteflip) qo_vtm::flip_floats(v, k * k);
            if (hdr->scale != 1.0) {
                const float s = static_cast<float>(hdr->scale);
                for (int i = 0; i < k * k; ++i) v[i] /= s;
            }
        } else {
            return -1;
        }
        bool has_empty = false;
        for (int i = 0; i < k * k; ++i)
            if (static_cast<double>(v[i]) == hdr->empty) has_empty = true;
        // A 2x2 window with an empty node gives no value. A larger window is retried as bilinear,
        // whose four nodes may still all hold data.
        if (has_empty) {
            if (k == 2) return -1;
            kind = 2;  // this point only
            continue;
        }
        // Dividing by the window's width in cells gives the 0 to 1 range that the weights expect.
        // For kind 3 with x = 4.5, c0 is 3 and a is 1.5 / 2 = 0.75.
        const int step = k - 1;
        const double a = static_cast<float>((x - c0) / step);
        const double b = static_cast<float>((y - r0) / step);
        *out = qo_vtm_interpolate(kind, v, a, b);
        return 0;
    }
}

// Changes h in place and returns how many points got a value. Points outside the grid or without
// data keep their height, so a result below n tells that some were skipped, but not which.
int qo_vtm_std_transform(struct qo_verttran *vt, const qo_spheroid_ae *, const double *, int direction, int n,
                         double *xy, double angfactor, double central_lon, double in_factor, double out_factor,
                         double *h)
{
    qo_constants *c = vt ? qo_verttran_constants(vt) : nullptr;
    auto *hdr = c ? static_cast<qo_vtm_intr_hdr *>(qo_constants_data(c)) : nullptr;
    if (!hdr || (!hdr->data && !hdr->file) || !xy || !h || n < 1) return 0;
    if (hdr->mode != 1 && hdr->mode != 2) return 0;
    // Mode 1 subtracts the grid value going forward and mode 2 adds it. With a height of 100, a
    // grid value of 30 and unit factors, the results are 70 and 130.
    const double s = hdr->mode == 1 ? -1.0 : 1.0;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        double lam = angfactor * xy[2 * i];
        if (central_lon != 0.0) lam = qo_delta_center(lam, central_lon * kPi / 180.0);
        // Grids may be given as 0 to 360 or -180 to 180. Centring on the grid's middle longitude
        // lets -100 match a grid that runs from 180 to 300, as 260.
        lam = qo_delta_center(lam, hdr->cm * kPi / 180.0);
        double lon = lam * kRadToDeg;
        double lat = angfactor * xy[2 * i + 1] * kRadToDeg;
        snap(lon, hdr->lon_min, hdr->lon_max);
        snap(lat, hdr->lat_min, hdr->lat_max);
        // Written as a negated inside test so that NaN coordinates, for which each comparison is
        // false, are skipped too.
        if (!(hdr->lon_min <= lon && lon <= hdr->lon_max && hdr->lat_min <= lat && lat <= hdr->lat_max)) continue;
        double nval;
        if (qo_vtm_std_interpolate(hdr, &nval, lon, lat) != 0) continue;
        h[i] = direction == 0 ? out_factor * (in_factor * h[i] + s * nval) : in_factor * (out_factor * h[i] - s * nval);
        ++count;
    }
    return count;
}

// Loads the values as rows from the south, trimmed to the area if one is given, then closes the
// file. Returns 1 on success and -1 on failure, with the file closed in both cases; -2 means no
// overlap and leaves the file open for the caller to close.
int qo_vtm_std_read_data(qo_vtm_intr_hdr *hdr, const qo_gcs_extent *area)
{
    if (!hdr || !hdr->file) return -1;
    auto fail = [hdr](float *data) {
        std::free(data);
        if (hdr->file) std::fclose(hdr->file);
        // Cleared so that the later qo_vtm_hdr_close does not close the file a second time.
        hdr->file = nullptr;
        if (hdr->mutex) qo_mutex_delete(hdr->mutex);
        hdr->mutex = nullptr;
        return -1;
    };
    if (!seek(hdr->file, hdr->hdrlen, SEEK_SET)) return fail(nullptr);
    long long lskip = hdr->l_pad, rskip = hdr->r_pad;
    long long sskip = 0, nskip = 0;
    // A NaN western bound stands for no extent, and the whole grid is read.
    if (area && !std::isnan(area->west)) {
        // Brings the area to degrees, the unit of the grid's bounds; the central meridian is added
        // to longitudes only.
        const double f = area->angular_factor * kRadToDeg;
        const double pm = std::isnan(area->central_meridian) ? 0.0 : area->central_meridian;
        const double west = area->west * f + pm, east = area->east * f + pm;
        const double south = area->south * f, north = area->north * f;
        // The comparisons are strict, so an area that merely touches the grid's edge counts as no
        // overlap.
        if (!(west < hdr->lon_max && south < hdr->lat_max && hdr->lon_min < east && hdr->lat_min < north))
            return -2;
        if (hdr->lon_min < west) {
            // Rounding down keeps the node at or just outside the area's edge, so points at the
            // edge can still be interpolated. With lon_min 0, spacing 1 and west 2.5, k is 2: the
            // grid now starts at 2, and 8 more bytes are skipped in each row.
            const int k = static_cast<int>(std::floor((west - hdr->lon_min) / hdr->delta_lon));
            if (k > 0) {
                lskip += 4LL * k;
                hdr->lon_min += k * hdr->delta_lon;
                hdr->ncols -= k;
            }
        }
        if (east < hdr->lon_max) {
            const int k = static_cast<int>(std::floor((hdr->lon_max - east) / hdr->delta_lon));
            if (k > 0) {
                rskip += 4LL * k;
                hdr->lon_max -= k * hdr->delta_lon;
                hdr->ncols -= k;
            }
        }
        if (hdr->lat_min < south) {
            const int k = static_cast<int>(std::floor((south - hdr->lat_min) / hdr->delta_lat));
            if (k > 0) {
                hdr->lat_min += k * hdr->delta_lat;
                hdr->nrows -= k;
                sskip = k;
            }
        }
        if (north < hdr->lat_max) {
            const int k = static_cast<int>(std::floor((hdr->lat_max - north) / hdr->delta_lat));
            if (k > 0) {
                hdr->lat_max -= k * hdr->delta_lat;
                hdr->nrows -= k;
                nskip = k;
            }
        }
    }
    // Tested again after trimming, before the counts are used as a size.
    if (hdr->nrows <= 0 || hdr->ncols <= 0) return fail(nullptr);
    const size_t count = static_cast<size_t>(hdr->nrows) * static_cast<size_t>(hdr->ncols);
    auto *data = static_cast<float *>(std::malloc(count * sizeof(float)));
    if (!data) return fail(nullptr);
    // Only rows trimmed from the end where the file begins need skipping; those at the other end
    // are simply not read.
    const long long first = hdr->lat_dir == 1 ? sskip : nskip;
    if (first > 0 && !seek(hdr->file, first * hdr->reclen, SEEK_CUR)) return fail(data);
    for (int i = 0; i < hdr->nrows; ++i) {
        const long row = hdr->lat_dir == 1 ? i : hdr->nrows - 1 - i;
        if (lskip > 0 && !seek(hdr->file, lskip, SEEK_CUR)) return fail(data);
        // Rows go to their south-first place whatever order the file has. Position advances by
        // pads, skipped nodes and values, so each row must take up exactly reclen bytes for the
        // skip above to land correctly.
        if (std::fread(data + row * hdr->ncols, sizeof(float), static_cast<size_t>(hdr->ncols), hdr->file) !=
            static_cast<size_t>(hdr->ncols))
            return fail(data);
        if (rskip > 0 && !seek(hdr->file, rskip, SEEK_CUR)) return fail(data);
    }
    if (hdr->qbyteflip) qo_vtm::flip_floats(data, static_cast<long>(count));
    if (hdr->scale != 1.0) {
        const float s = static_cast<float>(hdr->scale);
        for (size_t i = 0; i < count; ++i) data[i] /= s;
    }
    // From here on the data pointer makes qo_vtm_std_interpolate use memory, so neither the file
    // nor the mutex is needed.
    hdr->data = data;
    std::fclose(hdr->file);
    hdr->file = nullptr;
    if (hdr->mutex) qo_mutex_delete(hdr->mutex);
    hdr->mutex = nullptr;
    return 1;
}

// Takes over hdr in every case: it is stored in c on success and closed on failure, so the caller
// must not touch it after a result other than 1.
int qo_vtm_std_load_constants(qo_constants *c, qo_vtm_intr_hdr *hdr, int whole, const qo_gcs_extent *area)
{
    if (!c || !hdr) {
        qo_vtm_hdr_close(hdr);
        return -1;
    }
    grid_check::Reason why;
    // Comes before either way of loading, because both trust the counts and lengths in the header
    // for allocation or file positions.
    if (!sound_header(hdr, &why)) {
        grid_check::refuse(c, "height", hdr->pathname, why.text);
        qo_vtm_hdr_close(hdr);
        return -1;
    }
    if (whole) {
        const int r = qo_vtm_std_read_data(hdr, area);
        // Passes -2 through, so a caller can tell an area outside the grid from a file that failed
        // to load.
        if (r != 1) {
            qo_vtm_hdr_close(hdr);
            return r;
        }
    } else {
        if (!hdr->file) {
            qo_vtm_hdr_close(hdr);
            return -1;
        }
        // Data left in the header would take precedence over the file when interpolating, so it is
        // dropped for on-demand use.
        std::free(hdr->data);
        hdr->data = nullptr;
        hdr->mutex = qo_mutex_create();
        if (!hdr->mutex) {
            qo_vtm_hdr_close(hdr);
            return -1;
        }
    }
    // Attached last, so c does not point to a header that failed part of the way.
    qo_constants_data_set(c, hdr);
    return 1;
}

}  // extern "C"
