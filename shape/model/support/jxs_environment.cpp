// Serialised environment and working-directory calls of quillet. getenv/putenv run under
// one recursive process mutex and getcwd/chdir under another; both are created once per
// process and are held across fork() so a child never inherits them half-taken. A failed
// creation is reported to the caller (the library is loaded into a host process it must
// not end).
#include "shape/model/support/jxs_mutex.h"

#include <pthread.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr size_t kCwdBytes = 512;

JXS_Mutex* g_env_mutex = nullptr;
JXS_Mutex* g_dir_mutex = nullptr;
int g_init_status = JXS_MUTEX_OK;
pthread_once_t g_init_once = PTHREAD_ONCE_INIT;

void S_BeforeFork()
{
    JXS_Mutex_ForkPrepare(g_env_mutex);
    JXS_Mutex_ForkPrepare(g_dir_mutex);
}

void S_AfterForkParent()
{
    JXS_Mutex_ForkParent(g_dir_mutex);
    JXS_Mutex_ForkParent(g_env_mutex);
}

void S_AfterForkChild()
{
    JXS_Mutex_ForkChild(g_dir_mutex);
    JXS_Mutex_ForkChild(g_env_mutex);
}

void S_InitEnvMutex()
{
    int status = JXS_Mutex_Create(JXS_MUTEX_RECURSIVE, nullptr, &g_env_mutex);
    if (status != JXS_MUTEX_OK) {
        std::fprintf(stderr, "Unable to create getenv/putenv mutex, error = %d\n", status);
        g_init_status = status;
        return;
    }
    status = JXS_Mutex_Create(JXS_MUTEX_RECURSIVE, nullptr, &g_dir_mutex);
    if (status != JXS_MUTEX_OK) {
        std::fprintf(stderr, "Unable to create getcwd/chdir mutex, error = %d\n", status);
        JXS_Mutex_Destroy(g_env_mutex);
        g_env_mutex = nullptr;
        g_init_status = status;
        return;
    }
    if (pthread_atfork(S_BeforeFork, S_AfterForkParent, S_AfterForkChild) != 0) {
        std::fprintf(stderr, "Unable to register the getenv/getcwd fork handlers\n");
        JXS_Mutex_Destroy(g_dir_mutex);
        JXS_Mutex_Destroy(g_env_mutex);
        g_env_mutex = g_dir_mutex = nullptr;
        g_init_status = JXS_MUTEX_FAILED;
    }
}

// The two process mutexes, created on first use; a status.
int ensure_mutexes()
{
    pthread_once(&g_init_once, S_InitEnvMutex);
    return g_init_status;
}

}  // namespace

extern "C" char* JXS_getenv(const char* name)
{
    if (ensure_mutexes() != JXS_MUTEX_OK || JXS_Mutex_Lock(g_env_mutex) != JXS_MUTEX_OK)
        return nullptr;
    char* value = std::getenv(name);
    if (JXS_Mutex_UnLock(g_env_mutex) != JXS_MUTEX_OK) return nullptr;
    return value;
}

extern "C" int JXS_putenv(char* text)
{
    int status = ensure_mutexes();
    if (status == JXS_MUTEX_OK) status = JXS_Mutex_Lock(g_env_mutex);
    if (status != JXS_MUTEX_OK) return status;
    const int result = putenv(text);
    status = JXS_Mutex_UnLock(g_env_mutex);
    return status != JXS_MUTEX_OK ? status : result;
}

extern "C" int JXS_putenvW(const WChar* text)
{
    size_t n = 0;
    while (text[n] != 0) ++n;
    // Becomes part of the environment: never freed.
    auto* narrow = static_cast<char*>(std::malloc(n + 1));
    if (!narrow) return -1;
    for (size_t i = 0; i <= n; ++i) narrow[i] = static_cast<char>(text[i] & 0xFF);
    return JXS_putenv(narrow);
}

extern "C" char* JXS_getcwd(char* buf)
{
    if (ensure_mutexes() != JXS_MUTEX_OK || JXS_Mutex_Lock(g_dir_mutex) != JXS_MUTEX_OK)
        return nullptr;
    char* result = getcwd(buf, kCwdBytes);
    if (JXS_Mutex_UnLock(g_dir_mutex) != JXS_MUTEX_OK) return nullptr;
    return result;
}

extern "C" int JXS_chdir(const char* path)
{
    int status = ensure_mutexes();
    if (status == JXS_MUTEX_OK) status = JXS_Mutex_Lock(g_dir_mutex);
    if (status != JXS_MUTEX_OK) return status;
    const int result = chdir(path);
    status = JXS_Mutex_UnLock(g_dir_mutex);
    return result != 0 ? JXS_CHDIR_FAILED : status;
}

extern "C" WChar* JXS_getenvW(void) { return nullptr; }

extern "C" void* JXS_get_drawing_cancel_state_function(void) { return nullptr; }
