// Memory hooks of the coordinate-system library: every allocation of the library goes
// through qo_allocate_rtn / qo_reallocate_rtn / qo_deallocate_rtn. A host may install its
// own allocate, reallocate and deallocate routines once, as a complete set, before the
// library's first allocation; otherwise the C heap is used.
#ifndef QO_MEMORY_H
#define QO_MEMORY_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* (*qo_alloc_hook)(void* user, size_t size);
typedef void* (*qo_realloc_hook)(void* user, void* ptr, size_t size);
typedef void (*qo_dealloc_hook)(void* user, void* ptr);

// Installs the hooks and their user data when all three hooks are given and nothing has
// been allocated or reallocated yet; otherwise does nothing.
void qo_memsetfunc(void* user, qo_alloc_hook alloc, qo_realloc_hook realloc_rtn, qo_dealloc_hook dealloc);

// The library's allocation routines. The two trailing arguments are passed as 0 by every
// caller and are not read.
void* qo_allocate_rtn(size_t size, int unused1, int unused2);
void* qo_reallocate_rtn(void* ptr, size_t size, int unused1, int unused2);
int qo_deallocate_rtn(void* ptr, int unused1, int unused2);

// Public forms of the three routines above, for host programs.
void* qo_memalloc(size_t size);
void* qo_memrealloc(void* ptr, size_t size);
void qo_memdealloc(void* ptr);

// Process scope: while open (scopes nest), allocations take the C heap even when hooks are
// installed, for state the library keeps beyond the host's call; such blocks are released
// and resized on the heap later, inside the scope or not.
void qo_mem_process_enter(void);
void qo_mem_process_leave(void);

// How many allocations and reallocations the hooks or the heap have refused to the calling
// thread so far. A routine that falls back to another way when a step fails compares it before
// and after the step, so that memory running out is not taken for a step that does not apply.
unsigned long qo_mem_refusals(void);
// Counts a refusal that the hooks did not see (a block the library takes from the C heap
// directly, a container's allocation), so that qo_mem_refusals tells it too.
void qo_mem_note_refusal(void);

// Accepted for compatibility; the routine is not kept or called.
void qo_mem_set_exitrtn(void (*exit_rtn)(void));

#ifdef __cplusplus
}
#endif

#endif
