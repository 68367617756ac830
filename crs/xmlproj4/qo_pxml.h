/* XML definition form of coordinate-system objects: a definition is an XML document whose
 * root element is the object (PROJCS, SPHEROID, ...), its numbers and name in attributes
 * and the objects it owns in child elements. The two entries sit in the XML row of the
 * formatter table; each object type has an element reader (qo_pxml_xd_to_<type>: element
 * to new object) and an element writer (qo_pxml_xd_from_<type>: object to new element). */
#ifndef QO_PXML_H
#define QO_PXML_H

#include "crs/core/qo_error.h"
#include "crs/db/qo_xml.h"

#ifdef __cplusplus
extern "C" {
#endif

void *qo_pxml_str_to_object(int type, const char *text, const char *auth, qo_errext *err);
int qo_pxml_object_to_str(const void *obj, const char *auth, int flags, int size, char *dst);

#define QO_PXML_TYPE_DECL(T)                                                      \
  void *qo_pxml_xd_to_##T(const qo_xd *element, const char *auth, qo_errext *err); \
  qo_xd *qo_pxml_xd_from_##T(const void *obj, const char *auth, int flags);

QO_PXML_TYPE_DECL(authority)
QO_PXML_TYPE_DECL(dispname)
QO_PXML_TYPE_DECL(metadata)
QO_PXML_TYPE_DECL(array)
QO_PXML_TYPE_DECL(angunit)
QO_PXML_TYPE_DECL(linunit)
QO_PXML_TYPE_DECL(areaunit)
QO_PXML_TYPE_DECL(paramunit)
QO_PXML_TYPE_DECL(scaleunit)
QO_PXML_TYPE_DECL(timeunit)
QO_PXML_TYPE_DECL(unit)
QO_PXML_TYPE_DECL(primem)
QO_PXML_TYPE_DECL(spheroid)
QO_PXML_TYPE_DECL(parameter)
QO_PXML_TYPE_DECL(projection)
QO_PXML_TYPE_DECL(method)
QO_PXML_TYPE_DECL(htmethod)
QO_PXML_TYPE_DECL(vtmethod)
QO_PXML_TYPE_DECL(datum)
QO_PXML_TYPE_DECL(vdatum)
QO_PXML_TYPE_DECL(hvdatum)
QO_PXML_TYPE_DECL(geogcs)
QO_PXML_TYPE_DECL(projcs)
QO_PXML_TYPE_DECL(geoxyzcs)
QO_PXML_TYPE_DECL(vertcs)
QO_PXML_TYPE_DECL(hvcoordsys)
QO_PXML_TYPE_DECL(adjhcs)
QO_PXML_TYPE_DECL(geogtran)
QO_PXML_TYPE_DECL(verttran)
QO_PXML_TYPE_DECL(coordsys)

#ifdef __cplusplus
}
#endif

#endif
