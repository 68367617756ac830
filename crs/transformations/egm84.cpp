// EGM84 geoid grids and the "EGM84" (129861) and "EGM84_Natural_Spline" (129961) vertical
// methods. The file has no header: 19 rows of 37 big-endian float32 geoid undulations on a
// 10-degree grid, the northern row (90 N) first, each row from 0 to 360 degrees east. The two
// methods differ only in the default interpolation (bilinear, Hermite 2x2).
#include "crs/transformations/vtm_grid.h"

extern "C" {

qo_vtm_intr_hdr *qo_vtm_egm84_hdr_open(const char *name, FILE *fp)
{
    return qo_vtm::open_header(name, fp, "egm", "grd");
}

void qo_vtm_egm84_hdr_default(qo_vtm_intr_hdr *hdr, int interp, int file_type)
{
    if (!hdr) return;
    qo_vtm::base_default(hdr, "EGM84", 0, 2, 1, 1.0, 180.0, 9999.0, interp, file_type);
    hdr->lat_min = -90.0;
    hdr->lat_max = 90.0;
    hdr->lon_min = 0.0;
    hdr->lon_max = 360.0;
    hdr->delta_lat = 10.0;
    hdr->delta_lon = 10.0;
    hdr->nrows = 19;
    hdr->ncols = 37;
    hdr->reclen = 148;
    hdr->wrap = 1;
}

int qo_vtm_egm84_hdr_from_file(qo_vtm_intr_hdr *hdr, int interp, int file_type)
{
    if (!hdr || !hdr->file) return -1;
    qo_vtm_egm84_hdr_default(hdr, interp, file_type);
    return 0;
}

int qo_vtm_egm84_hdr_to_file(qo_vtm_intr_hdr *) { return 0; }

}  // extern "C"

namespace {
const qo_vtm::GridMethod kEgm84 = {"egm", "grd", 2, qo_vtm_egm84_hdr_open, qo_vtm_egm84_hdr_from_file};
const qo_vtm::GridMethod kEgm84Ns = {"egm", "grd", 12, qo_vtm_egm84_hdr_open, qo_vtm_egm84_hdr_from_file};
}  // namespace

extern "C" {
QO_VTM_GRID_RECORD(egm84, egm84_bl, 129861, "EGM84", kEgm84, qo_vtm_std_transform, qo_vtm::grid_dflts, qo_vtm::grid_valid)
QO_VTM_GRID_RECORD(egm84_ns, egm84_ns, 129961, "EGM84_Natural_Spline", kEgm84Ns, qo_vtm_std_transform, qo_vtm::grid_dflts,
                   qo_vtm::grid_valid)
}
