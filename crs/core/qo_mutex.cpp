/* Recursive mutex of the coordinate-system library: a POSIX recursive mutex with
 * the holder's entry count, so that deleting it releases every outstanding entry. */
#include "crs/core/qo_mutex.h"

#include "crs/core/qo_memory.h"

extern "C" {

qo_mutex *qo_mutex_create(void) {
  auto *m = static_cast<qo_mutex *>(qo_allocate_rtn(sizeof(qo_mutex), 0, 0));
  if (m == nullptr) return nullptr;
  m->depth = 0;
  pthread_mutexattr_init(&m->attr);
  pthread_mutexattr_settype(&m->attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m->mutex, &m->attr);
  return m;
}

void qo_mutex_enter(qo_mutex *m) {
  if (m == nullptr) return;
  pthread_mutex_lock(&m->mutex);
  m->depth++;
}

void qo_mutex_leave(qo_mutex *m) {
  if (m == nullptr) return;
  m->depth--;
  pthread_mutex_unlock(&m->mutex);
}

void qo_mutex_delete(qo_mutex *m) {
  if (m == nullptr) return;
  while (m->depth > 0) qo_mutex_leave(m);
  pthread_mutex_destroy(&m->mutex);
  pthread_mutexattr_destroy(&m->attr);
  qo_deallocate_rtn(m, 0, 0);
}

}  // extern "C"
