/* Generic operations on any coordinate-system object through its header, the per-type
 * operations table (qo_objvec_tbl) through which generic clone, delete and equality
 * reach each type's own routines, and the macros that give every object type its
 * family of forwarding operations (qo_<type>_to_string, _code, _name ...). */
#ifndef QO_OBJECT_H
#define QO_OBJECT_H

#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_string.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declared only by name because this header passes these two types by pointer alone. Code that
   looks inside them needs their own header. The struct keyword stays in the prototypes below so
   that they also compile as C. */
struct qo_authority;
struct qo_dispname;

/* Clone, delete and equality of one object type. */
typedef struct qo_objvec {
  /* Key of the row, compared with the whole type value in an object's header. QO_OBJVEC_DEFINE
     fills it from TYPEBIT, which should therefore be the same value the type's constructor puts in
     the header; otherwise the generic operations do not find the row. */
  int type;
  /* Answers a new object that the caller must delete, or null. A null slot is allowed:
     qo_object_clone then answers null. QO_OBJVEC_DEFINE fills the slot with a lambda without
     captures, which converts to a plain function pointer and only casts before calling the type's
     own clone. */
  void *(*clone)(const void *obj);
  /* Releases the object and what it owns. A null slot makes qo_object_del do nothing for the type. */
  void (*del)(void *obj);
  /* Answers nonzero when equal. qo_object_eq calls it only with two live objects whose types share
     at least one bit, and a null slot makes the generic answer 0. */
  int (*eq)(const void *a, const void *b);
} qo_objvec;

/* The rows of the object types built so far, ended by a null entry. */
extern const qo_objvec *const qo_objvec_tbl[];
/* The row whose type equals the value exactly, or null. */
const qo_objvec *qo_object_vector(int type);

/* The plain forms take no length, so they cannot notice a smaller buffer. Callers with less room
   should use the forms ending in _len, which take the length as an argument. */
#define QO_OBJECT_STRING_SIZE 3072 /* buffer length the plain to_string forms assume */

/* Accepts an object of any type, since only the header's magic value is tested. Use the type's own
   test, such as qo_method_p, before casting to a record type. */
int qo_object_p(const void *obj);
/* The type is a bit value, so it can be tested against a mask of several types as well as compared
   for equality. */
int qo_object_type(const void *obj);
int qo_object_status(const void *obj);
int qo_object_dbid(const void *obj);
/* The current code, which can differ from the one answered by qo_object_get_orig_code once
   qo_object_code_set has stored both. */
int qo_object_code(const void *obj);
/* Falls back to the current code when no positive original code is stored, so a caller need not
   test for that case. Null or an object that is not live gives 0. */
int qo_object_get_orig_code(const void *obj);
int qo_object_is_hidden(const void *obj);
int qo_object_string_type(const void *obj);
/* This setter and the hidden one below pass straight through to the header routine and answer
   whatever it answers. */
int qo_object_status_set(void *obj, int status);
int qo_object_hidden_set(void *obj, int hidden);
/* Sets the code together with the original code, database id, authority name and version, so that
   they describe the same definition. Answers 0 and changes nothing when the object is not live,
   else 1. An orig_code of 0 makes qo_object_get_orig_code answer code. */
int qo_object_code_set(void *obj, int code, int orig_code, int dbid, const char *auth_name,
                       const char *auth_ver);

/* Names into a buffer of 80 chars / 80 UTF-16 units; answer the buffer. */
char *qo_object_name(const void *obj, char *buf);
/* Reads the header's name in every build, while qo_object_name prefers the original name, when
   there is one, unless QUILLET_MORVANE_REVISION is defined. Use this one where the result must not
   depend on that setting. */
char *qo_object_name_canon_or_custom(const void *obj, char *buf);
/* Gives the display name when the object has one, else the header name converted to UTF-16. With a
   null or dead object the buffer comes back empty; with a null buffer the answer is null. */
qo_uchar *qo_object_uname(const void *obj, qo_uchar *buf);
/* Name and display name combined by kind 0..3; buf holds QO_NAMES_BUF_SIZE units. */
qo_uchar *qo_object_uname_ext(const void *obj, int kind, qo_uchar *buf);

/* The object keeps ownership, so the caller must not delete the result. It stops being valid when
   the display name is replaced or the object is deleted. Null means no display name or no live
   object. */
struct qo_dispname *qo_object_dispname(const void *obj);
/* Replace the owned display-name / authority object; answer 1 when the object took it. */
int qo_object_dispname_set(void *obj, struct qo_dispname *dispname);
/* Builds a new display-name object from text and drops the old one, so pointers got earlier from
   qo_object_dispname are no longer valid. Null or empty text removes the display name. Answers 0
   only when the object is not live. */
int qo_object_uname_set(void *obj, const qo_uchar *text);
/* Takes a non-const object because the first call may create the authority and store it in the
   header. Threads that share an object therefore need their own locking around this call, even if
   they only mean to read. The result belongs to the object. */
struct qo_authority *qo_object_authority(void *obj);
/* After an answer of 1 the object owns the authority and the caller must not delete it; after 0 it
   still belongs to the caller. Null drops the current one, and passing the current one again
   changes nothing. A dropped authority can be built anew by the next qo_object_authority call. */
int qo_object_authority_set(void *obj, struct qo_authority *authority);

/* Definition strings through the formatter table. */
int qo_object_to_string_auth_len(const void *obj, const char *auth, int flags, int len, char *buf);
/* The typed forms hand over null when the object fails its type test, so null is an ordinary
   argument here and in the other string writers, and they must accept it. */
int qo_object_to_string_len(const void *obj, int flags, int len, char *buf);
/* This and the three forms below have no length argument, so buf must hold QO_OBJECT_STRING_SIZE
   characters. */
char *qo_object_to_string(const void *obj, char *buf);
char *qo_object_to_string_auth(const void *obj, const char *auth, char *buf);
char *qo_object_to_string_ext(const void *obj, int flags, char *buf);
char *qo_object_to_string_auth_ext(const void *obj, const char *auth, int flags, char *buf);
/* Every string reader of the typed families ends here, with null for an auth or err it was not
   given. Those readers cast the result to their record type without a further test, so this
   function must answer only objects whose type lies in mask, or null. */
void *qo_object_from_string_auth_by_type_errext(int mask, const char *text, const char *auth,
                                                qo_errext *err);
/* The result is untyped and the call names no expected type, so check it with qo_object_type or a
   type's own test before casting. The caller owns the object and releases it with qo_object_del. */
void *qo_object_from_string(const char *text);
void *qo_object_from_string_auth(const char *text, const char *auth);
void *qo_object_from_string_errext(const char *text, qo_errext *err);
void *qo_object_from_string_auth_errext(const char *text, const char *auth, qo_errext *err);
/* Use a mask when only some types will do. A typed reader such as qo_method_from_string does the
   same with a fixed mask and saves the cast. */
void *qo_object_from_string_by_type(int mask, const char *text);
void *qo_object_from_string_auth_by_type(int mask, const char *text, const char *auth);
void *qo_object_from_string_by_type_errext(int mask, const char *text, qo_errext *err);

/* Answers 0 when either object is null or not live, when their types share no bit, or when the
   first one's type has no row or no equality routine. So 0 does not prove that two objects of one
   type differ; it may only mean that the type is not in the table. */
int qo_object_eq(const void *a, const void *b);
/* Finds the delete routine from the type in the header, so the caller need not know the type. Null
   and objects that are not live are ignored. The object's memory is given back by the type's own
   routine, as qo_method_del does with free_record. */
void qo_object_del(void *obj);
/* The caller owns the copy. Null can mean a source that is not live, a type without a row or clone
   routine, or a clone routine that failed. How deep the copy goes is decided by the type:
   qo_method_clone, for example, builds a new object by name and then copies the header. */
void *qo_object_clone(const void *obj);

#ifdef __cplusplus
}
#endif

/* The forwarding family of an object type: PREFIX is the type's name prefix (qo_axis),
 * TYPE its record type. Each operation first applies the type's validity test
 * PREFIX##_p, then forwards to the qo_object_ operation of the same suffix; the string
 * readers pass MASK as the type mask. Declare with QO_OBJECT_FAMILY_DECL in the type's
 * header, define with QO_OBJECT_FAMILY_DEFINE in its source. */
#define QO_OBJECT_FAMILY_DECL_BASE(PREFIX, TYPE)                                                   \
  char *PREFIX##_to_string(const TYPE *obj, char *buf);                                        \
  char *PREFIX##_to_string_auth(const TYPE *obj, const char *auth, char *buf);                 \
  char *PREFIX##_to_string_ext(const TYPE *obj, int flags, char *buf);                         \
  char *PREFIX##_to_string_auth_ext(const TYPE *obj, const char *auth, int flags, char *buf);  \
  int PREFIX##_to_string_len(const TYPE *obj, int flags, int len, char *buf);                  \
  int PREFIX##_to_string_auth_len(const TYPE *obj, const char *auth, int flags, int len,       \
                                  char *buf);                                                  \
  TYPE *PREFIX##_from_string(const char *text);                                                \
  TYPE *PREFIX##_from_string_auth(const char *text, const char *auth);                         \
  TYPE *PREFIX##_from_string_errext(const char *text, qo_errext *err);                         \
  TYPE *PREFIX##_from_string_auth_errext(const char *text, const char *auth, qo_errext *err);  \
  int PREFIX##_uname_set(TYPE *obj, const qo_uchar *text);                                     \
  int PREFIX##_dispname_set(TYPE *obj, struct qo_dispname *dispname);                          \
  struct qo_dispname *PREFIX##_dispname(const TYPE *obj);                                      \
  int PREFIX##_authority_set(TYPE *obj, struct qo_authority *authority);                       \
  struct qo_authority *PREFIX##_authority(TYPE *obj);                                          \
  qo_uchar *PREFIX##_uname_ext(const TYPE *obj, int kind, qo_uchar *buf);                      \
  int PREFIX##_code(const TYPE *obj);                                                          \
  char *PREFIX##_name(const TYPE *obj, char *buf);                                             \
  int PREFIX##_status(const TYPE *obj);                                                        \
  int PREFIX##_dbid(const TYPE *obj);                                                          \
  int PREFIX##_type(const TYPE *obj);

/* The whole family; a type whose own uname operation differs uses the _BASE form. */
#define QO_OBJECT_FAMILY_DECL(PREFIX, TYPE) \
  QO_OBJECT_FAMILY_DECL_BASE(PREFIX, TYPE)  \
  qo_uchar *PREFIX##_uname(const TYPE *obj, qo_uchar *buf);

#ifdef __cplusplus
/* Definitions of the family (C++ sources only), inside extern "C". */
#define QO_OBJECT_FAMILY_DEFINE_BASE(PREFIX, TYPE, MASK)                                           \
  char *PREFIX##_to_string(const TYPE *obj, char *buf)                                         \
  {                                                                                            \
    return qo_object_to_string(PREFIX##_p(obj) ? obj : nullptr, buf);                          \
  }                                                                                            \
  char *PREFIX##_to_string_auth(const TYPE *obj, const char *auth, char *buf)                  \
  {                                                                                            \
    return qo_object_to_string_auth(PREFIX##_p(obj) ? obj : nullptr, auth, buf);               \
  }                                                                                            \
  char *PREFIX##_to_string_ext(const TYPE *obj, int flags, char *buf)                          \
  {                                                                                            \
    return qo_object_to_string_ext(PREFIX##_p(obj) ? obj : nullptr, flags, buf);               \
  }                                                                                            \
  char *PREFIX##_to_string_auth_ext(const TYPE *obj, const char *auth, int flags, char *buf)   \
  {                                                                                            \
    return qo_object_to_string_auth_ext(PREFIX##_p(obj) ? obj : nullptr, auth, flags, buf);    \
  }                                                                                            \
  int PREFIX##_to_string_len(const TYPE *obj, int flags, int len, char *buf)                   \
  {                                                                                            \
    return qo_object_to_string_len(PREFIX##_p(obj) ? obj : nullptr, flags, len, buf);          \
  }                                                                                            \
  int PREFIX##_to_string_auth_len(const TYPE *obj, const char *auth, int flags, int len,       \
                                  char *buf)                                                   \
  {                                                                                            \
    return qo_object_to_string_auth_len(PREFIX##_p(obj) ? obj : nullptr, auth, flags, len,     \
                                        buf);                                                  \
  }                                                                                            \
  TYPE *PREFIX##_from_string(const char *text)                                                 \
  {                                                                                            \
    return static_cast<TYPE *>(qo_object_from_string_auth_by_type_errext(MASK, text, nullptr,  \
                                                                         nullptr));            \
  }                                                                                            \
  TYPE *PREFIX##_from_string_auth(const char *text, const char *auth)                          \
  {                                                                                            \
    return static_cast<TYPE *>(qo_object_from_string_auth_by_type_errext(MASK, text, auth,     \
                                                                         nullptr));            \
  }                                                                                            \
  TYPE *PREFIX##_from_string_errext(const char *text, qo_errext *err)                          \
  {                                                                                            \
    return static_cast<TYPE *>(qo_object_from_string_auth_by_type_errext(MASK, text, nullptr,  \
                                                                         err));                \
  }                                                                                            \
  TYPE *PREFIX##_from_string_auth_errext(const char *text, const char *auth, qo_errext *err)   \
  {                                                                                            \
    return static_cast<TYPE *>(qo_object_from_string_auth_by_type_errext(MASK, text, auth,     \
                                                                         err));                \
  }                                                                                            \
  int PREFIX##_uname_set(TYPE *obj, const qo_uchar *text)                                      \
  {                                                                                            \
    return PREFIX##_p(obj) ? qo_object_uname_set(obj, text) : 0;                               \
  }                                                                                            \
  int PREFIX##_dispname_set(TYPE *obj, struct qo_dispname *dispname)                           \
  {                                                                                            \
    return PREFIX##_p(obj) ? qo_object_dispname_set(obj, dispname) : 0;                        \
  }                                                                                            \
  struct qo_dispname *PREFIX##_dispname(const TYPE *obj)                                       \
  {                                                                                            \
    return PREFIX##_p(obj) ? qo_object_dispname(obj) : nullptr;                                \
  }                                                                                            \
  int PREFIX##_authority_set(TYPE *obj, struct qo_authority *authority)                        \
  {                                                                                            \
    return PREFIX##_p(obj) ? qo_object_authority_set(obj, authority) : 0;                      \
  }                                                                                            \
  struct qo_authority *PREFIX##_authority(TYPE *obj)                                           \
  {                                                                                            \
    return PREFIX##_p(obj) ? qo_object_authority(obj) : nullptr;                               \
  }                                                                                            \
  qo_uchar *PREFIX##_uname_ext(const TYPE *obj, int kind, qo_uchar *buf)                       \
  {                                                                                            \
    return qo_object_uname_ext(PREFIX##_p(obj) ? obj : nullptr, kind, buf);                    \
  }                                                                                            \
  int PREFIX##_code(const TYPE *obj) { return PREFIX##_p(obj) ? qo_object_code(obj) : 0; }     \
  char *PREFIX##_name(const TYPE *obj, char *buf)                                              \
  {                                                                                            \
    return qo_object_name(PREFIX##_p(obj) ? obj : nullptr, buf);                               \
  }                                                                                            \
  int PREFIX##_status(const TYPE *obj) { return PREFIX##_p(obj) ? qo_object_status(obj) : 0; } \
  int PREFIX##_dbid(const TYPE *obj) { return PREFIX##_p(obj) ? qo_object_dbid(obj) : 0; }     \
  int PREFIX##_type(const TYPE *obj) { return PREFIX##_p(obj) ? qo_object_type(obj) : 0; }

/* PREFIX##_p must be declared before this is used. An object that fails it is handled in two ways.
   Operations that fill a buffer pass null on: qo_method_name given an object of another type still
   reaches qo_object_name, which empties buf and answers it. Setters and plain getters stop at once
   with 0 or null. A type with its own uname uses the _BASE form, because defining both would give
   two functions of the same name. */
#define QO_OBJECT_FAMILY_DEFINE(PREFIX, TYPE, MASK)                 \
  QO_OBJECT_FAMILY_DEFINE_BASE(PREFIX, TYPE, MASK)                 \
  qo_uchar *PREFIX##_uname(const TYPE *obj, qo_uchar *buf)         \
  {                                                                \
    return qo_object_uname(PREFIX##_p(obj) ? obj : nullptr, buf);  \
  }

/* The type's row of the operations table: clone, delete and equality adapted to the
 * table's untyped signatures. List the row's name in qo_objvec_tbl.cpp. */
#define QO_OBJVEC_DEFINE(PREFIX, TYPE, TYPEBIT)                                              \
  extern const qo_objvec PREFIX##_objvec;                                                    \
  const qo_objvec PREFIX##_objvec = {                                                        \
      TYPEBIT,                                                                               \
      [](const void *o) -> void * { return PREFIX##_clone(static_cast<const TYPE *>(o)); },  \
      [](void *o) { PREFIX##_del(static_cast<TYPE *>(o)); },                                 \
      [](const void *a, const void *b) -> int {                                              \
        return PREFIX##_eq(static_cast<const TYPE *>(a), static_cast<const TYPE *>(b));      \
      }};
#endif

#endif
