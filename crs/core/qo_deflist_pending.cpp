// Records of the methods whose units have not landed yet: code and name only, so that
// look-ups by code and name work; the routines are null. The parameter comparators and
// adjusters that projected-system equality and the parameter array need already come
// from qo_prj_parm_rules.cpp. A method unit that lands defines its record at the bottom
// of its own source and deletes its row here, leaving the blank line beside it so that
// units landing at the same time do not touch neighbouring lines (the linker rejects a
// record defined twice).
// The quillet-only projections have no records in morvane.
#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_prj_parm_rules.h"

#define PRJ(id, code, name) \
    const qo_prj_vector qo_prj_##id##_vector = {code, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
#define PRJ_RULES(id, code, name, comp, parm) \
    const qo_prj_vector qo_prj_##id##_vector = {code, 0, name, nullptr, nullptr, nullptr, nullptr, comp, parm};
#define HZN(id, code) \
    const qo_hzn_vector qo_hzn_##id##_vector = {code, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
#define MTH(id, code, height_aware, name, angunit) \
    const qo_mth_vector qo_mth_##id##_vector = {code, height_aware, name, angunit, nullptr, nullptr, \
                                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
#define HTM(id, code, name) const qo_htm_vector qo_htm_##id##_vector = {code, name, nullptr, nullptr, nullptr};
#define VTM(id, code, needs_coords, name)                                                                  \
    const qo_vtm_vector qo_vtm_##id##_vector = {code, needs_coords, name, nullptr, nullptr, nullptr, \
                                                nullptr, nullptr, nullptr, nullptr, nullptr};

namespace {
constexpr double kDegree = 0.017453292519943295;
}

extern "C" {

// Projections.























#ifndef QUILLET_MORVANE_REVISION  // quillet-only projection

#endif


















































#ifndef QUILLET_MORVANE_REVISION  // quillet-only projection

#endif
































// Horizons.









































#ifndef QUILLET_MORVANE_REVISION  // quillet-only projection


#endif

















































































#ifndef QUILLET_MORVANE_REVISION  // quillet-only projection

#endif



























































// Geographic transformation methods.
















// Horizontal transformation methods.



// Vertical transformation methods.











}  // extern "C"
