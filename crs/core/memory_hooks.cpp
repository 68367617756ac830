// Memory hooks of the coordinate-system library. The hooks and their user data are
// process globals, installable as a complete set until the first allocation or
// reallocation; deallocation does not close installation. Without hooks, the C heap.
#include "crs/core/qo_memory.h"

#include <cstdlib>

namespace {

struct MemoryHooks {
  void* user = nullptr;
  qo_alloc_hook alloc = nullptr;
  qo_realloc_hook realloc_rtn = nullptr;
  qo_dealloc_hook dealloc = nullptr;
  bool in_use = false;  // set by the first allocation; hooks are fixed from then on
};

MemoryHooks g_hooks;

}  // namespace

extern "C" void qo_memsetfunc(void* user, qo_alloc_hook alloc, qo_realloc_hook realloc_rtn,
                              qo_dealloc_hook dealloc) {
  if (g_hooks.in_use || alloc == nullptr || realloc_rtn == nullptr || dealloc == nullptr) {
    return;
  }
  g_hooks.user = user;
  g_hooks.alloc = alloc;
  g_hooks.realloc_rtn = realloc_rtn;
  g_hooks.dealloc = dealloc;
}

extern "C" void* qo_allocate_rtn(size_t size, int, int) {
  g_hooks.in_use = true;
  if (g_hooks.alloc != nullptr) {
    return g_hooks.alloc(g_hooks.user, size);
  }
  return std::malloc(size);
}

extern "C" void* qo_reallocate_rtn(void* ptr, size_t size, int, int) {
  g_hooks.in_use = true;
  if (g_hooks.realloc_rtn != nullptr) {
    return g_hooks.realloc_rtn(g_hooks.user, ptr, size);
  }
  return std::realloc(ptr, size);
}

extern "C" int qo_deallocate_rtn(void* ptr, int, int) {
  if (g_hooks.dealloc != nullptr) {
    g_hooks.dealloc(g_hooks.user, ptr);
  } else {
    std::free(ptr);
  }
  return 0;
}

extern "C" void* qo_memalloc(size_t size) { return qo_allocate_rtn(size, 0, 0); }

extern "C" void* qo_memrealloc(void* ptr, size_t size) { return qo_reallocate_rtn(ptr, size, 0, 0); }

extern "C" void qo_memdealloc(void* ptr) { qo_deallocate_rtn(ptr, 0, 0); }

extern "C" void qo_mem_set_exitrtn(void (*)(void)) {}
