// The height-grid engine shared by the grid-based vertical transformation methods: the
// in-memory grid header, whole and on-demand loading, the interpolation kinds and the
// standard height transform, plus the header routines of each height-grid format and of the
// library's own format with its dumps. All routines are exported.
#pragma once

#include <cstdint>
#include <cstdio>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_extent.h"
#include "crs/core/qo_mutex.h"

extern "C" {

typedef struct qo_vtm_intr_hdr {
    FILE *file;        /* open while the grid is read on demand */
    qo_mutex *mutex;   /* recursive, held around each positioning and read */
    float *data;       /* nrows x ncols, southern row first, already divided by scale */
    char pathname[768];
    char info[128];
    int32_t ncols;
    int32_t nrows;
    int32_t hdrlen;
    int32_t reclen;
    int32_t qbyteflip;
    int32_t l_pad;
    int32_t r_pad;
    int32_t lat_dir;   /* 1 south to north, 2 north to south */
    int32_t mode;      /* 1 ABOVE (subtracted forward), 2 ADD */
    int32_t version;
    int32_t reserved;
    int32_t file_type;
    int32_t wrap;
    int32_t interp;    /* 2, 3, 4 or 12 */
    double lon_min, lon_max;
    double lat_min, lat_max;
    double delta_lon, delta_lat;
    double scale;
    double cm;
    double empty;
} qo_vtm_intr_hdr;

/* The library's own 240-byte file header, kept as raw bytes in the file's order. */
#define QO_VTM_FILE_HDR_SIZE 240
#define QO_VTM_MAGIC 0x11235813
typedef struct qo_vtm_file_hdr {
    unsigned char bytes[QO_VTM_FILE_HDR_SIZE];
} qo_vtm_file_hdr;

/* Engine. */
int qo_vtm_std_transform(struct qo_verttran *vt, const qo_spheroid_ae *sph, const double *parm, int direction, int n,
                         double *xy, double angfactor, double central_lon, double in_factor, double out_factor,
                         double *h);
int qo_vtm_std_interpolate(qo_vtm_intr_hdr *hdr, double *out, double lon, double lat);
double qo_vtm_interpolate(int kind, const float *values, double a, double b);
int qo_vtm_std_load_constants(qo_constants *c, qo_vtm_intr_hdr *hdr, int whole, const qo_gcs_extent *area);
int qo_vtm_std_read_data(qo_vtm_intr_hdr *hdr, const qo_gcs_extent *area);
void qo_vtm_std_unload_constants(qo_constants *c);
void qo_vtm_hdr_close(qo_vtm_intr_hdr *hdr);

/* Library's own format, writer of grid values, dumps. */
int qo_vtm_std_write_data(qo_vtm_intr_hdr *hdr);
int qo_vtm_std_hdr_from_file(qo_vtm_intr_hdr *hdr, int interp);
int qo_vtm_std_hdr_to_file(qo_vtm_intr_hdr *hdr);
int qo_vtm_file_hdr_read(qo_vtm_file_hdr *fh, FILE *fp);
int qo_vtm_file_hdr_write(const qo_vtm_file_hdr *fh, FILE *fp);
int qo_vtm_file_hdr_is_valid(const qo_vtm_file_hdr *fh);
int qo_vtm_file_hdr_needs_flipping(const qo_vtm_file_hdr *fh);
void qo_vtm_file_hdr_flip(qo_vtm_file_hdr *fh);
void qo_vtm_hdr_flip(qo_vtm_intr_hdr *hdr);
void qo_vtm_file_hdr_to_intr_hdr(const qo_vtm_file_hdr *fh, int interp, qo_vtm_intr_hdr *hdr);
void qo_vtm_intr_hdr_to_file_hdr(qo_vtm_file_hdr *fh, const qo_vtm_intr_hdr *hdr);
void qo_vtm_dump_hdr(FILE *fp, const qo_vtm_intr_hdr *hdr, int detailed, int title);
void qo_vtm_dump_data(FILE *fp, const qo_vtm_intr_hdr *hdr, int record_lines, int position_lines, int order,
                      int limit);

/* Height-grid formats: open, default, read, write. */
#define QO_VTM_FORMAT_DECL(fmt)                                                                   \
    qo_vtm_intr_hdr *qo_vtm_##fmt##_hdr_open(const char *name, FILE *fp);                         \
    void qo_vtm_##fmt##_hdr_default(qo_vtm_intr_hdr *hdr, int interp, int file_type);             \
    int qo_vtm_##fmt##_hdr_from_file(qo_vtm_intr_hdr *hdr, int interp, int file_type);            \
    int qo_vtm_##fmt##_hdr_to_file(qo_vtm_intr_hdr *hdr);
QO_VTM_FORMAT_DECL(egm84)
QO_VTM_FORMAT_DECL(egm96)
QO_VTM_FORMAT_DECL(geoid)
QO_VTM_FORMAT_DECL(vdatum)
QO_VTM_FORMAT_DECL(vertcon)
QO_VTM_FORMAT_DECL(vtgridfile)
#undef QO_VTM_FORMAT_DECL

extern const double qo_vtm_egm96_vg_table[53][4];
int qo_vtm_egm96_transform(struct qo_verttran *vt, const qo_spheroid_ae *sph, const double *parm, int direction, int n,
                           double *xy, double angfactor, double central_lon, double in_factor, double out_factor,
                           double *h);

}  // extern "C"

namespace qo_vtm {

void flip4(void *p);
void flip8(void *p);
void flip_floats(float *v, long count);

// Fills a default header (data and mutex cleared, file and pathname kept).
void base_default(qo_vtm_intr_hdr *hdr, const char *info, int hdrlen, int lat_dir, int mode, double scale,
                  double cm, double empty, int interp, int file_type);
// Bytes of a record of ncols float values and pad bytes; 0 (a layout the engine refuses) when
// the column count read from a file is not one a record can hold.
inline int32_t record_bytes(int32_t ncols, int32_t pad)
{
    return ncols > 0 && ncols < (1 << 28) ? 4 * ncols + pad : 0;
}
// Bounds, cm and wrap from lon_min, lat_min, spacings and counts.
void derive_bounds(qo_vtm_intr_hdr *hdr);
// Opens a header for a data set found under vertical/<folder> (or on the given stream).
qo_vtm_intr_hdr *open_header(const char *name, FILE *fp, const char *folder, const char *ext);

// What a grid method record needs to load its grid and name its file.
struct GridMethod {
    const char *folder;
    const char *ext;
    int default_kind;
    qo_vtm_intr_hdr *(*open)(const char *name, FILE *fp);
    int (*read)(qo_vtm_intr_hdr *hdr, int interp, int file_type);
};
int grid_load(const GridMethod &m, qo_constants *c, const char *dataset, int interp, int whole,
              const qo_gcs_extent *area);
int grid_usable(const GridMethod &m, const char *dataset);
int grid_filenames(const GridMethod &m, qo_parameter **parms, char *path1, char *path2);
int grid_dflts(qo_parameter **parms);
int grid_valid(qo_parameter **parms, const char *name, qo_errext *err);

}  // namespace qo_vtm

// Defines the eight routines of a grid method record (qo_vtm_<id>_...) and the record itself
// (qo_vtm_<vec>_vector). `method` is a
// qo_vtm::GridMethod, `height` the height routine, `dflts` and `valid` the parameter routines.
#define QO_VTM_GRID_RECORD(vec, id, code, name, method, height, dflts, valid)                                        \
    int qo_vtm_##id##_fwd(struct qo_verttran *vt, const qo_spheroid_ae *sph, const double *parm, int n,        \
                          double *xy, double *h, double af, double cl, double inf, double outf)                \
    {                                                                                                           \
        return height(vt, sph, parm, 0, n, xy, af, cl, inf, outf, h);                                           \
    }                                                                                                           \
    int qo_vtm_##id##_inv(struct qo_verttran *vt, const qo_spheroid_ae *sph, const double *parm, int n,        \
                          double *xy, double *h, double af, double cl, double inf, double outf)                \
    {                                                                                                           \
        return height(vt, sph, parm, 1, n, xy, af, cl, inf, outf, h);                                           \
    }                                                                                                           \
    int qo_vtm_##id##_load(qo_constants *c, const char *dataset, int interp, int whole, const qo_gcs_extent *a) \
    {                                                                                                           \
        return qo_vtm::grid_load(method, c, dataset, interp, whole, a);                                         \
    }                                                                                                           \
    void qo_vtm_##id##_unload(qo_constants *c) { qo_vtm_std_unload_constants(c); }                              \
    int qo_vtm_##id##_dflts(qo_parameter **parms) { return dflts(parms); }                                      \
    int qo_vtm_##id##_valid(qo_parameter **parms, const char *nm, qo_errext *err) { return valid(parms, nm, err); } \
    int qo_vtm_##id##_usable(const char *dataset) { return qo_vtm::grid_usable(method, dataset); }              \
    int qo_vtm_##id##_filenames(qo_parameter **parms, char *p1, char *p2)                                       \
    {                                                                                                           \
        return qo_vtm::grid_filenames(method, parms, p1, p2);                                                   \
    }                                                                                                           \
    const qo_vtm_vector qo_vtm_##vec##_vector = {code,                 3,                                        \
                                                name,                 qo_vtm_##id##_fwd,                        \
                                                qo_vtm_##id##_inv,    qo_vtm_##id##_load,                       \
                                                qo_vtm_##id##_unload, qo_vtm_##id##_dflts,                      \
                                                qo_vtm_##id##_valid,  qo_vtm_##id##_usable,                     \
                                                qo_vtm_##id##_filenames};
