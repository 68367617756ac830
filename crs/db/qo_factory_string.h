/* Objects from definition strings: one entry takes a name, a code, a definition macro name
 * (qo_ or QO_ followed by '_' or '-'), well-known text, the XML form or a PROJ.4 string,
 * recognises the kind and makes the object through the factory or the formatter table.
 * Also the conversions between codes and definition macro names used by the definition files. */
#ifndef QO_FACTORY_STRING_H
#define QO_FACTORY_STRING_H

#include "crs/core/qo_error.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The object, or null after a report; type is an object-type mask, 0 for any type. */
void* qo_factory_object_from_string_by_type_errext(int type, const char* text, qo_errext* err);
void* qo_factory_object_from_string_by_type(int type, const char* text);
void* qo_factory_object_from_string_errext(const char* text, qo_errext* err);
void* qo_factory_object_from_string(const char* text);

/* The code of a number or a definition macro name, with the type it belongs to in out_mask
 * (may be null); 0 when there is none. */
int qo_factory_defstring_to_int(int type, int* out_mask, const char* text);
/* The macro name of a code into out (80 chars): 0 when found; else out holds the code as
 * decimal text and the answer is -1 (also for a null out). */
int qo_factory_int_to_defstring(int type, int code, char* out);

#ifdef __cplusplus
}
#endif

#endif
