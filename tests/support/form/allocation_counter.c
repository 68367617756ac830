/* Allocation counter for the per-row tests of the plain form: the program's own malloc family
 * forwards to the C library's and counts while asked to. Linked only where a test asks for it,
 * since it replaces the allocator of the whole program. */
#include <stddef.h>

#include "test_form.h"

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void __libc_free(void*);

static int g_counting = 0;
static long g_allocations = 0;

void* malloc(size_t n)
{
    g_allocations += g_counting;
    return __libc_malloc(n);
}

void* calloc(size_t n, size_t size)
{
    g_allocations += g_counting;
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t n)
{
    g_allocations += g_counting;
    return __libc_realloc(p, n);
}

void free(void* p) { __libc_free(p); }

int qtest_counts_allocations(void) { return 1; }
void qtest_count_allocations(int on) { g_counting = on != 0; }
long qtest_allocations(void) { return g_allocations; }
