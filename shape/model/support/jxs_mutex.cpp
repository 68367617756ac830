// Shape-library mutex of quillet: a POSIX mutex used directly (plain) or as the guard of an
// owner/count pair with a condition variable (recursive). Flag 0x400 makes lock and unlock
// no-ops; flag 0x1 allows try-locking.
#include "shape/model/support/jxs_mutex.h"

#include <pthread.h>
#include <cerrno>
#include <cstdlib>

struct JXS_Mutex {
    int flags;
    pthread_mutex_t mutex;
    pthread_t owner;
    int lock_count;
    pthread_cond_t cond;
};

namespace {

bool is_recursive(const JXS_Mutex* m) { return (m->flags & JXS_MUTEX_RECURSIVE) != 0; }
bool is_noop(const JXS_Mutex* m) { return (m->flags & JXS_MUTEX_NOOP) != 0; }

int creation_status(int err) { return err == ENOMEM ? JXS_MUTEX_NOMEM : JXS_MUTEX_FAILED; }

// Another thread holds the recursive mutex m; m->mutex must be held.
bool held_by_other(const JXS_Mutex* m)
{
    return m->lock_count != 0 && !pthread_equal(m->owner, pthread_self());
}

}  // namespace

extern "C" int JXS_Mutex_Create(int flags, void* /*reserved*/, JXS_Mutex** out)
{
    auto* m = static_cast<JXS_Mutex*>(std::calloc(1, sizeof(JXS_Mutex)));
    if (out) *out = m;
    if (!m) return JXS_MUTEX_NOMEM;
    m->flags = flags;
    int err = pthread_mutex_init(&m->mutex, nullptr);
    if (err == 0 && is_recursive(m)) {
        m->lock_count = 0;
        err = pthread_cond_init(&m->cond, nullptr);
        if (err != 0) pthread_mutex_destroy(&m->mutex);
    }
    if (err != 0) {
        std::free(m);
        if (out) *out = nullptr;
        return creation_status(err);
    }
    return JXS_MUTEX_OK;
}

extern "C" int JXS_Mutex_Lock(JXS_Mutex* m)
{
    if (!m) return JXS_MUTEX_NULL;
    if (is_noop(m)) return JXS_MUTEX_OK;
    pthread_mutex_lock(&m->mutex);
    if (!is_recursive(m)) return JXS_MUTEX_OK;
    while (held_by_other(m)) pthread_cond_wait(&m->cond, &m->mutex);
    m->owner = pthread_self();
    ++m->lock_count;
    pthread_mutex_unlock(&m->mutex);
    return JXS_MUTEX_OK;
}

extern "C" int JXS_Mutex_TryLock(JXS_Mutex* m)
{
    if (!m) return JXS_MUTEX_NULL;
    if (!(m->flags & JXS_MUTEX_TRYLOCK)) return JXS_MUTEX_NOTRYLOCK;
    if (is_noop(m)) return JXS_MUTEX_OK;
    if (!is_recursive(m))
        return pthread_mutex_trylock(&m->mutex) == EBUSY ? JXS_MUTEX_BUSY : JXS_MUTEX_OK;
    pthread_mutex_lock(&m->mutex);
    if (held_by_other(m)) {
        pthread_mutex_unlock(&m->mutex);
        return JXS_MUTEX_BUSY;
    }
    m->owner = pthread_self();
    ++m->lock_count;
    pthread_mutex_unlock(&m->mutex);
    return JXS_MUTEX_OK;
}

extern "C" int JXS_Mutex_UnLock(JXS_Mutex* m)
{
    if (!m) return JXS_MUTEX_NULL;
    if (is_noop(m)) return JXS_MUTEX_OK;
    if (!is_recursive(m)) {
        pthread_mutex_unlock(&m->mutex);
        return JXS_MUTEX_OK;
    }
    pthread_mutex_lock(&m->mutex);
    const bool released = --m->lock_count == 0;
    pthread_mutex_unlock(&m->mutex);
    if (released) pthread_cond_signal(&m->cond);
    return JXS_MUTEX_OK;
}

// Fork handlers. Before fork the calling thread takes the mutex and also its guard, so that no
// other thread is inside the guard when the process is copied (a child would inherit it
// locked by a thread it does not have). The parent then releases both; the child gets a new
// guard and condition (waiters of the parent do not exist in it) and releases its hold.
extern "C" void JXS_Mutex_ForkPrepare(JXS_Mutex* m)
{
    if (!m || is_noop(m)) return;
    JXS_Mutex_Lock(m);
    if (is_recursive(m)) pthread_mutex_lock(&m->mutex);
}

extern "C" void JXS_Mutex_ForkParent(JXS_Mutex* m)
{
    if (!m || is_noop(m)) return;
    if (is_recursive(m)) pthread_mutex_unlock(&m->mutex);
    JXS_Mutex_UnLock(m);
}

extern "C" void JXS_Mutex_ForkChild(JXS_Mutex* m)
{
    if (!m || is_noop(m)) return;
    if (!is_recursive(m)) {
        pthread_mutex_init(&m->mutex, nullptr);
        return;
    }
    pthread_mutex_init(&m->mutex, nullptr);
    pthread_cond_init(&m->cond, nullptr);
    m->owner = pthread_self();
    --m->lock_count;
}

extern "C" int JXS_Mutex_Destroy(JXS_Mutex* m)
{
    if (!m) return JXS_MUTEX_NULL;
    if (!is_noop(m)) {
        pthread_mutex_destroy(&m->mutex);
        if (is_recursive(m)) pthread_cond_destroy(&m->cond);
    }
    std::free(m);
    return JXS_MUTEX_OK;
}
