// The canonical-or-custom name of vertical systems: the header's name as stored, never
// the name as first given. quillet only; morvane has no such entry.
#include "crs/core/qo_vertcs.h"

#ifndef QUILLET_MORVANE_REVISION
extern "C" {

char* qo_vertcs_name_canon_or_custom(const qo_vertcs* vcs, char* buf)
{
    return qo_object_name_canon_or_custom(qo_vertcs_p(vcs) ? vcs : nullptr, buf);
}

}  // extern "C"
#endif
