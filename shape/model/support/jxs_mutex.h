// The shape-library lock of quillet (plain or recursive, optional try-lock, or no-op) and
// the process-level calls that must not run in two threads at once: getenv/putenv under
// one recursive mutex, getcwd/chdir under another, both held across fork().
#pragma once
#include "shape/model/support/jxs_wchar.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct JXS_Mutex JXS_Mutex;

// Creation flags.
#define JXS_MUTEX_TRYLOCK 0x1    // JXS_Mutex_TryLock is allowed
#define JXS_MUTEX_RECURSIVE 0x2  // the holding thread may lock again; counts holds
#define JXS_MUTEX_NOOP 0x400     // lock and unlock do nothing

// Statuses.
#define JXS_MUTEX_OK 0
#define JXS_MUTEX_BUSY 101          // try-lock: another thread holds it
#define JXS_MUTEX_NOMEM (-13)
#define JXS_MUTEX_NULL (-65)        // null handle
#define JXS_MUTEX_NOTRYLOCK (-66)   // try-lock not allowed on this mutex
#define JXS_MUTEX_FAILED (-109)     // other failure creating the mutex or its condition
#define JXS_CHDIR_FAILED (-269)

// Creates a mutex into *out (null on failure); reserved is not read. A status.
int JXS_Mutex_Create(int flags, void* reserved, JXS_Mutex** out);
int JXS_Mutex_Lock(JXS_Mutex* m);     // 0 or -65
int JXS_Mutex_TryLock(JXS_Mutex* m);  // 0, 101, -65 or -66
int JXS_Mutex_UnLock(JXS_Mutex* m);   // 0 or -65; the caller must hold m
// Fork handlers for a mutex held across fork(): prepare takes it, the parent and the child
// release it (the child on a fresh guard).
void JXS_Mutex_ForkPrepare(JXS_Mutex* m);
void JXS_Mutex_ForkParent(JXS_Mutex* m);
void JXS_Mutex_ForkChild(JXS_Mutex* m);
int JXS_Mutex_Destroy(JXS_Mutex* m);  // 0 or -65

// Serialised environment and directory calls. When the two process mutexes cannot be
// created, getenv/getcwd answer null and putenv/chdir the creation status.
char* JXS_getenv(const char* name);          // null when unset or on lock failure
int JXS_putenv(char* text);                  // "name=value"; text must outlive the environment
int JXS_putenvW(const WChar* text);          // narrows each unit to its low byte; the copy is kept
char* JXS_getcwd(char* buf);                 // buf holds 512 bytes; buf or null
int JXS_chdir(const char* path);             // 0, -269 or a lock status
WChar* JXS_getenvW(void);                    // always null
void* JXS_get_drawing_cancel_state_function(void);  // always null

#ifdef __cplusplus
}
#endif
