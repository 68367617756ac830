/* WKT2 (ISO 19162) definition strings: the tokenizer with its alternative keyword, the
 * child lookup and element head, and the four operations of every element type: keyword
 * check, token reader, text reader and writer. Readers return a new object owned by the
 * caller (null after a report); writers return 0 when the text fits the destination, else
 * the length it needs with the destination emptied. */
#ifndef QO_WKT2_H
#define QO_WKT2_H

#include "crs/core/qo_error.h"
#include "crs/wkt/qo_wkt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Fills the token record from the first element of keyword found in text or, where
 * keyword no longer occurs, of alt (may be null); 0 on success (possibly with a warning
 * in the record), -1 on failure. */
int qo_wkt2_str_to_tokens(qo_wkt_tokens *rec, const char *text, const char *keyword,
                          const char *alt);
/* Index of a child keyword called name one level below the element at index (index
 * outside the list: the whole list at depth 1), among the element's siblings' children
 * too; -1 when there is none. */
int qo_wkt2_find_token(const qo_wkt_tokens *rec, const char *name, int index);
/* Writes KEYWORD[ and, when name is not null, the name quoted; answers the length. */
int qo_wkt2_header(char *buf, const char *keyword, const char *name);

#define QO_WKT2_TYPE_DECL(T)                                                                  \
  int qo_wkt2_##T##_check(const char *token);                                                 \
  void *qo_wkt2_##T##_from_str(const char *text, const char *auth, qo_errext *err);           \
  void *qo_wkt2_##T##_from_tokens(const qo_wkt_tokens *tok, const char *auth, int start,      \
                                  int *next, qo_errext *err);                                 \
  int qo_wkt2_##T##_to_str(const void *obj, const char *auth, int flags, int size, char *dst);

QO_WKT2_TYPE_DECL(paramunit)
QO_WKT2_TYPE_DECL(scaleunit)
QO_WKT2_TYPE_DECL(timeunit)
QO_WKT2_TYPE_DECL(angunit)
QO_WKT2_TYPE_DECL(linunit)
QO_WKT2_TYPE_DECL(unit)
QO_WKT2_TYPE_DECL(spheroid)
QO_WKT2_TYPE_DECL(primem)
QO_WKT2_TYPE_DECL(datum)
QO_WKT2_TYPE_DECL(vdatum)
QO_WKT2_TYPE_DECL(hvdatum)
QO_WKT2_TYPE_DECL(authority)
QO_WKT2_TYPE_DECL(area)
QO_WKT2_TYPE_DECL(bbox)
QO_WKT2_TYPE_DECL(accuracy)
QO_WKT2_TYPE_DECL(projection)
QO_WKT2_TYPE_DECL(method)
QO_WKT2_TYPE_DECL(vtmethod)
QO_WKT2_TYPE_DECL(parameter)
QO_WKT2_TYPE_DECL(paramfile)
/* The axis does not own the unit it refers to: whoever reads an axis (from text or from
 * tokens) frees its unit, qo_axis_unit, together with it. */
QO_WKT2_TYPE_DECL(axis)

/* Coordinate reference systems: GEODCRS, the BASEGEODCRS of a projected system, VERTCRS,
 * PROJCRS, either horizontal kind (coordsys) and COMPOUNDCRS (hvcoordsys). */
QO_WKT2_TYPE_DECL(geogcs)
QO_WKT2_TYPE_DECL(base_geodcrs)
QO_WKT2_TYPE_DECL(vertcs)
QO_WKT2_TYPE_DECL(projcs)
QO_WKT2_TYPE_DECL(coordsys)
QO_WKT2_TYPE_DECL(hvcoordsys)
/* COORDINATEOPERATION as a geographic (geogtran) or vertical (verttran) transformation, or
 * as either kind decided by the systems it holds (coordop, transform). */
QO_WKT2_TYPE_DECL(geogtran)
QO_WKT2_TYPE_DECL(verttran)
QO_WKT2_TYPE_DECL(coordop)
QO_WKT2_TYPE_DECL(transform)

/* Entry points (the WKT2 row of the formatter table): reading by object type (0: by the
 * text's leading keyword) and writing by the object's type, laid out over several lines
 * under flags 0x100 or 0x200. */
void *qo_wkt2_str_to_object(int type, const char *text, const char *auth, qo_errext *err);
void *qo_wkt2_str_to_object_no_type(const char *text, const char *auth, qo_errext *err);
int qo_wkt2_object_to_str(const void *obj, const char *auth, int flags, int size, char *dst);

/* Metadata has no element of its own: the writer gives its AREA, BBOX and
 * OPERATIONACCURACY elements joined by commas. */
int qo_wkt2_metadata_check(const char *token);
int qo_wkt2_metadata_to_str(const void *obj, const char *auth, int flags, int size, char *dst);

/* Joins the metadata objects read from AREA, BBOX and OPERATIONACCURACY (each may be null)
 * into one: the area's name, the box's extent, the accuracy. The three are deleted. */
void *qo_wkt2_merge_metadatas(void *area, void *bbox, void *accuracy);

#ifdef __cplusplus
}
#endif

#endif
