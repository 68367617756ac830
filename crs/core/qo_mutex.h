/* Recursive mutex of the coordinate-system library. Lazily loaded definition
 * databases and grid files read on demand each own one; the entry count lets the
 * owner release every outstanding entry when it deletes the mutex. */
#ifndef QO_MUTEX_H
#define QO_MUTEX_H

#include <pthread.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_mutex {
  pthread_mutex_t mutex;    /* recursive POSIX mutex */
  pthread_mutexattr_t attr; /* attribute it was initialised with, alive as long as it */
  int depth;                /* entries not yet left; changed only by the holder */
} qo_mutex;

qo_mutex *qo_mutex_create(void);
void qo_mutex_enter(qo_mutex *m);
void qo_mutex_leave(qo_mutex *m);
void qo_mutex_delete(qo_mutex *m);

#ifdef __cplusplus
}
#endif
#endif
