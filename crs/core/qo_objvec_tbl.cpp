// The per-type operations table: one row (clone, delete, equality) per object type,
// in the order of the type names. A new object type defines its row in its own source
// with QO_OBJVEC_DEFINE (qo_<type>_objvec) and adds its name to QO_OBJVEC_ROWS below,
// in alphabetical order; nothing else changes.
#include "crs/core/qo_object.h"

#define QO_OBJVEC_ROWS(X) \
    X(adjhcs)             \
    X(angunit)            \
    X(areaunit)           \
    X(array)              \
    X(authority)          \
    X(axis)               \
    X(datum)              \
    X(dispname)           \
    X(geogcs)             \
    X(geogtran)           \
    X(geoxyzcs)           \
    X(htmethod)           \
    X(hvcoordsys)         \
    X(linunit)            \
    X(metadata)           \
    X(method)             \
    X(parameter)          \
    X(paramunit)          \
    X(primem)             \
    X(projcs)             \
    X(projection)         \
    X(scaleunit)          \
    X(spheroid)           \
    X(timeunit)           \
    X(unit)               \
    X(vdatum)             \
    X(vertcs)             \
    X(verttran)           \
    X(vtmethod)

#define QO_OBJVEC_DECLARE(type) extern const qo_objvec qo_##type##_objvec;
#define QO_OBJVEC_ENTRY(type) &qo_##type##_objvec,

extern "C" {

QO_OBJVEC_ROWS(QO_OBJVEC_DECLARE)

const qo_objvec* const qo_objvec_tbl[] = {QO_OBJVEC_ROWS(QO_OBJVEC_ENTRY) nullptr};

}  // extern "C"
