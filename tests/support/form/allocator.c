/* The program's own allocator for the plain form of the tests that watch allocations: the malloc
 * family forwards to the C library's, counting while asked to, and refusing while armed (request k
 * only, or every request from k on). Linked only where a test asks for it, since it replaces the
 * allocator of the whole program; the sanitizer forms keep the sanitizers' allocator. */
#include <errno.h>
#include <stddef.h>

#include "test_form.h"

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);
extern void __libc_free(void*);

static int g_counting = 0;
static long g_allocations = 0;
static int g_armed = 0;
static long g_requests = 0;
static long g_target = 0;
static int g_from = 0;

static int refuse_now(void)
{
    if (!__atomic_load_n(&g_armed, __ATOMIC_RELAXED)) return 0;
    const long n = __atomic_add_fetch(&g_requests, 1, __ATOMIC_RELAXED);
    return g_target != 0 && (g_from ? n >= g_target : n == g_target);
}

void* malloc(size_t n)
{
    g_allocations += g_counting;
    return refuse_now() ? NULL : __libc_malloc(n);
}

void* calloc(size_t count, size_t n)
{
    g_allocations += g_counting;
    return refuse_now() ? NULL : __libc_calloc(count, n);
}

void* realloc(void* p, size_t n)
{
    g_allocations += g_counting;
    return refuse_now() ? NULL : __libc_realloc(p, n);
}

void free(void* p) { __libc_free(p); }

void* aligned_alloc(size_t alignment, size_t n) { return refuse_now() ? NULL : __libc_memalign(alignment, n); }

void* memalign(size_t alignment, size_t n) { return refuse_now() ? NULL : __libc_memalign(alignment, n); }

int posix_memalign(void** out, size_t alignment, size_t n)
{
    if (refuse_now()) return ENOMEM;
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

int qtest_owns_allocator(void) { return 1; }
void qtest_count_allocations(int on) { g_counting = on != 0; }
long qtest_allocations(void) { return g_allocations; }

void qtest_refuse_allocations(long k, int from)
{
    g_from = from != 0;
    g_target = k;
    __atomic_store_n(&g_requests, 0, __ATOMIC_RELAXED);
    __atomic_store_n(&g_armed, 1, __ATOMIC_RELAXED);
}

long qtest_stop_refusing(void)
{
    __atomic_store_n(&g_armed, 0, __ATOMIC_RELAXED);
    return __atomic_load_n(&g_requests, __ATOMIC_RELAXED);
}
