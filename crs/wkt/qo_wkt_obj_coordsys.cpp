// WKT1 horizontal coordinate systems for callers that do not say which kind: a text is
// read as a PROJCS when it holds one (a PROJCS always holds a GEOGCS), else as a GEOGCS;
// an object is written by the writer of its own kind.
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_projcs.h"
#include "crs/wkt/qo_wkt.h"

extern "C" void* qo_wkt_coordsys_from_str(const char* text, const char* auth, qo_errext* err)
{
    if (!text || !*text)
        return nullptr;
    if (qo_strstr_ci(text, "projcs"))
        return qo_wkt_projcs_from_str(text, auth, err);
    if (qo_strstr_ci(text, "geogcs"))
        return qo_wkt_geogcs_from_str(text, auth, err);
    return nullptr;
}

extern "C" int qo_wkt_coordsys_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    if (!dst)
        return -1;
    if (size > 0)
        dst[0] = '\0';
    if (qo_projcs_p(obj))
        return qo_wkt_projcs_to_str(obj, auth, flags, size, dst);
    if (qo_geogcs_p(obj))
        return qo_wkt_geogcs_to_str(obj, auth, flags, size, dst);
    return 0;
}
