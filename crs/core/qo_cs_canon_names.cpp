// The canonical-or-custom name of datums, geographic and projected systems: the header's name as
// stored, never the name as first given. quillet only; morvane has no such entries.
#include "crs/core/qo_datum.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_projcs.h"

#ifndef QUILLET_MORVANE_REVISION
extern "C" {

char* qo_datum_name_canon_or_custom(const qo_datum* datum, char* buf)
{
    return qo_object_name_canon_or_custom(qo_datum_p(datum) ? datum : nullptr, buf);
}

char* qo_geogcs_name_canon_or_custom(const qo_geogcs* gcs, char* buf)
{
    return qo_object_name_canon_or_custom(qo_geogcs_p(gcs) ? gcs : nullptr, buf);
}

char* qo_projcs_name_canon_or_custom(const qo_projcs* pcs, char* buf)
{
    return qo_object_name_canon_or_custom(qo_projcs_p(pcs) ? pcs : nullptr, buf);
}

}  // extern "C"
#endif
