/* The library loader of the plug-in definition-database driver: loading a shared library by a
 * database type name ("acme" loads libacme.so through the system loader's search path,
 * "/opt/acme/acme" loads /opt/acme/libacme.so), finding a symbol in it and unloading it. A name
 * with a directory part is loaded only when it is absolute and names a regular file owned by root
 * or the process owner that no one else may write. */
#ifndef QO_LOADLIB_H
#define QO_LOADLIB_H

#include "crs/core/qo_string.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QO_LOADLIB_PATH_SIZE 768

typedef struct qo_loadlib {
  void* handle;                      /* the dynamic loader's handle */
  char path[QO_LOADLIB_PATH_SIZE];   /* the path that was loaded */
  qo_uchar upath[512];               /* the same in UTF-16 */
} qo_loadlib;

/* A loaded library, or null (null or empty name, no memory, refused path, or no load). */
qo_loadlib* qo_loadlib_open(const char* name);
/* The address of a symbol, or null. */
void* qo_loadlib_address(qo_loadlib* lib, const char* symbol);
/* Unloads the library when unload is set, and frees the record; a null library is ignored. */
void qo_loadlib_close(qo_loadlib* lib, int unload);

#ifdef __cplusplus
}
#endif

#endif
