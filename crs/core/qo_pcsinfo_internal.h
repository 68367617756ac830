// The projected-system information builder with the projection's information and extent
// routines passed in, so a caller (or a test) can supply routines the horizon list does
// not hold.
#pragma once

#include "crs/core/qo_pcsinfo.h"

namespace qo {

// As qo_pcsinfo_generate_extended with the given routines; a null extent routine, or
// one answering 0, falls back to the default extent from the projected horizon.
qo_pcsinfo* pcsinfo_generate(const qo_projcs* pcs, int flags, qo_hzn_info_rtn info,
                             qo_hzn_minmax_rtn extent);

// Extent minimum m and maximum M widened by 100 m and rounded outward to the step of a
// system whose linear unit is f metres.
double pcsinfo_round_min(double m, double f);
double pcsinfo_round_max(double M, double f);

}  // namespace qo
