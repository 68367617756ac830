/* The object factory: finding definitions in the open databases by code, name, key and synonym
 * (with code changes followed and headers completed from the side tables), creating objects from
 * the records found, and the public entries by code, one per object type, that check a code
 * against the type's code ranges before looking it up. */
#ifndef QO_FACTORY_H
#define QO_FACTORY_H

#include "crs/core/qo_error.h"
#include "crs/core/qo_string.h"
#include "crs/db/qo_database.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One side of a code change. */
typedef struct {
  int type;
  int code;
  char authname[80];
  char authver[24];
} qo_codechange_auth;

/* ---- Finding definitions (nothing here reports; a miss is 0 or -1) ---- */

/* The single object type found, or 0; the record is filled. id 0 searches every database. */
int qo_factory_find_by_code(int id, int type, int code, qo_database_rec* record);
int qo_factory_find_by_name(int id, int type, const char* name, const char* authority, qo_database_rec* record);
int qo_factory_find_by_key(int id, const char* language, int type, const void* key, int keykind, int old_code,
                           qo_database_rec* record);
void qo_factory_find_hdr_update(int type, int old_code, qo_database_rec* record);
void qo_factory_find_obj_update(int type, int old_code, void* object);

/* Side tables: 1 when found, else 0. */
int qo_factory_find_syn(int id, const char* language, int type, const char* name, const char* authority,
                        qo_database_rec* record);
int qo_factory_find_chg(int id, const char* language, int type, int code, int keykind, qo_database_rec* record,
                        int* out_type);
int qo_factory_find_dsc(int id, const char* language, int type, int code, qo_database_rec* record);
int qo_factory_find_exc(int id, const char* language, int type, int code1, int code2, qo_database_rec* record);
int qo_factory_find_gve(int id, const char* language, int type, int code1, int code2, qo_database_rec* record);

/* Not in the morvane library: */
/* Descriptions: 0 when the code has one, else -1 (also for a null out, which is left empty on a
 * miss). The UTF-16 out holds 256 units, the UTF-8 out 768 bytes. */
int qo_factory_description_get(int id, int type, int code, qo_database_rec* record);
int qo_factory_description_u(int type, int code, qo_uchar* out);
int qo_factory_description(int type, int code, char* out);

/* Code changes by old code, by new code, or old then new: 0 when found and the given sides
 * filled, else -1 (also when both sides are null). */
int qo_factory_codechange_lookup_old(int type, int code, qo_codechange_auth* old_side, qo_codechange_auth* new_side);
int qo_factory_codechange_lookup_new(int type, int code, qo_codechange_auth* old_side, qo_codechange_auth* new_side);
int qo_factory_codechange_lookup(int type, int code, qo_codechange_auth* old_side, qo_codechange_auth* new_side);

/* The synonym callbacks of the synonym routines: actual (80) / first-name (80) outs. */
const char* qo_factory_synonym_lookup_by_synonym(int type, const char* name, const char* authority,
                                                 char* actual_out, char* first_name_out);
const char* qo_factory_synonym_lookup_by_name(int type, const char* name, const char* authority, char* synonym_out,
                                              char* actual_out);

/* ---- Objects from records ---- */

void* qo_factory_create_by_type(int id, int type, const char* authority, int code, qo_errext* err);
void* qo_factory_create_obj_by_type(int id, int type, const char* authority, const qo_database_rec* record,
                                    qo_errext* err);

/* ---- Entries by code ---- */

void* qo_factory_by_type_auth_errext(int type, const char* authority, int code, qo_errext* err);
void* qo_factory_by_type_auth(int type, const char* authority, int code);
void* qo_factory_by_type_errext(int type, int code, qo_errext* err);
void* qo_factory_by_type(int type, int code);
void* qo_factory_errext(int code, qo_errext* err);
void* qo_factory(int code);

#define QO_FACTORY_ENTRY_DECL(NAME)                  \
  void* qo_factory_##NAME##_errext(int code, qo_errext* err); \
  void* qo_factory_##NAME(int code);

QO_FACTORY_ENTRY_DECL(geogcs)
QO_FACTORY_ENTRY_DECL(projcs)
QO_FACTORY_ENTRY_DECL(coordsys)
QO_FACTORY_ENTRY_DECL(geoxyzcs)
QO_FACTORY_ENTRY_DECL(vertcs)
QO_FACTORY_ENTRY_DECL(hvcoordsys)
QO_FACTORY_ENTRY_DECL(datum)
QO_FACTORY_ENTRY_DECL(vdatum)
QO_FACTORY_ENTRY_DECL(hvdatum)
QO_FACTORY_ENTRY_DECL(geogtran)
QO_FACTORY_ENTRY_DECL(verttran)
QO_FACTORY_ENTRY_DECL(transform)
QO_FACTORY_ENTRY_DECL(linunit)
QO_FACTORY_ENTRY_DECL(angunit)
QO_FACTORY_ENTRY_DECL(timeunit)
QO_FACTORY_ENTRY_DECL(paramunit)
QO_FACTORY_ENTRY_DECL(scaleunit)
QO_FACTORY_ENTRY_DECL(areaunit)
QO_FACTORY_ENTRY_DECL(unit)
QO_FACTORY_ENTRY_DECL(primem)
QO_FACTORY_ENTRY_DECL(spheroid)
QO_FACTORY_ENTRY_DECL(method)
QO_FACTORY_ENTRY_DECL(htmethod)
QO_FACTORY_ENTRY_DECL(vtmethod)
QO_FACTORY_ENTRY_DECL(projection)
QO_FACTORY_ENTRY_DECL(parameter)

#undef QO_FACTORY_ENTRY_DECL

/* ---- Database codes of objects (nothing here reports; a code not found is 0) ---- */

/* The object's code; an unset code is looked up and the found identity written into the object
 * and its sub-objects (parts that match nothing are looked up one by one). */
int qo_factory_code(void* object);
/* The object's positive code, or the code looked up without changing the object. */
int qo_factory_code_const(const void* object);
/* Codes the object and the parts a stored spatial reference needs; answers how many stay uncoded. */
int qo_factory_code_validate(void* object);
/* The database object equal to the given one (owned by the caller), or null. */
void* qo_factory_code_lookup_obj(const void* object);
void qo_factory_code_copy(void* from, void* to);
void qo_factory_code_sub_objs(void* object, int look_up);

/* The area unit of a coded linear unit and the linear unit of a coded area unit, or null. */
struct qo_unit;
struct qo_unit* qo_factory_linunit_to_areaunit(const struct qo_unit* linunit);
struct qo_unit* qo_factory_areaunit_to_linunit(const struct qo_unit* areaunit);

#ifdef __cplusplus
}
#endif

#endif
