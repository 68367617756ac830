// Memory hooks of the coordinate-system library. The hooks and their user data are
// process globals, installable as a complete set until the first allocation or
// reallocation; deallocation does not close installation. Without hooks, the C heap.
// A host's hooks may hand out memory that lives only as long as one of its calls; state the
// library keeps for later calls (open definition databases and what their drivers load) is
// allocated inside a process scope, on the C heap, and such blocks are remembered so that
// their release and growth go back to the heap and not to the hooks.
#include "crs/core/qo_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

struct MemoryHooks {
  void* user = nullptr;
  qo_alloc_hook alloc = nullptr;
  qo_realloc_hook realloc_rtn = nullptr;
  qo_dealloc_hook dealloc = nullptr;
  std::atomic<bool> in_use{false};  // set by the first allocation; hooks are fixed from then on
};

MemoryHooks g_hooks;

// Marks the hooks in use; written once, so that threads allocating at once do not all write it.
void mark_in_use() {
  if (!g_hooks.in_use.load(std::memory_order_relaxed)) g_hooks.in_use.store(true, std::memory_order_relaxed);
}

// A process scope is entered and left by one thread around work it does for later calls (a
// definition database opened under its lock): the depth is the thread's own.
thread_local int g_process_depth = 0;
// Allocations and reallocations refused to this thread (see qo_mem_refusals).
thread_local unsigned long g_refusals = 0;
// Heap blocks made inside a process scope while hooks are installed; created on first use, and
// shared by every thread (a block made by one may be released by another) under its mutex.
std::unordered_set<uintptr_t>* g_process_blocks = nullptr;  // by address
std::mutex g_process_blocks_mutex;

uintptr_t key_of(const void* p) { return reinterpret_cast<uintptr_t>(p); }

bool is_process_block(void* p) {
  if (p == nullptr) return false;
  std::lock_guard<std::mutex> lock(g_process_blocks_mutex);
  return g_process_blocks != nullptr && g_process_blocks->count(key_of(p)) != 0;
}

// Takes P out of the process blocks: true when it was one.
bool forget_process_block(uintptr_t key) {
  if (key == 0) return false;
  std::lock_guard<std::mutex> lock(g_process_blocks_mutex);
  return g_process_blocks != nullptr && g_process_blocks->erase(key) != 0;
}

// Records a heap block as process memory; on failure the block is freed and null returned.
void* remember(void* p) {
  if (p == nullptr) return nullptr;
  try {
    std::lock_guard<std::mutex> lock(g_process_blocks_mutex);
    if (g_process_blocks == nullptr) g_process_blocks = new std::unordered_set<uintptr_t>();
    g_process_blocks->insert(key_of(p));
  } catch (const std::bad_alloc&) {
    std::free(p);
    return nullptr;
  }
  return p;
}

}  // namespace

namespace memory_hooks {

// Counts a refused request of SIZE bytes; answers P.
void* counted(void* p, size_t size) {
  if (p == nullptr && size != 0) ++g_refusals;
  return p;
}

}  // namespace memory_hooks

extern "C" void qo_mem_process_enter(void) { ++g_process_depth; }

extern "C" unsigned long qo_mem_refusals(void) { return g_refusals; }

extern "C" void qo_mem_note_refusal(void) { ++g_refusals; }

extern "C" void qo_mem_process_leave(void) {
  if (g_process_depth > 0) --g_process_depth;
}

extern "C" void qo_memsetfunc(void* user, qo_alloc_hook alloc, qo_realloc_hook realloc_rtn,
                              qo_dealloc_hook dealloc) {
  if (g_hooks.in_use.load() || alloc == nullptr || realloc_rtn == nullptr || dealloc == nullptr) {
    return;
  }
  g_hooks.user = user;
  g_hooks.alloc = alloc;
  g_hooks.realloc_rtn = realloc_rtn;
  g_hooks.dealloc = dealloc;
}

extern "C" void* qo_allocate_rtn(size_t size, int, int) {
  mark_in_use();
  if (g_hooks.alloc != nullptr) {
    if (g_process_depth > 0) return memory_hooks::counted(remember(std::malloc(size)), size);
    return memory_hooks::counted(g_hooks.alloc(g_hooks.user, size), size);
  }
  return memory_hooks::counted(std::malloc(size), size);
}

namespace memory_hooks {

// The reallocation itself, counted by qo_reallocate_rtn.
void* reallocate(void* ptr, size_t size) {
  mark_in_use();
  if (g_hooks.realloc_rtn != nullptr) {
    if (is_process_block(ptr)) {
      // The set is keyed by address: the old address, kept as a number, is taken out after the
      // block moved.
      const uintptr_t old_key = key_of(ptr);
      void* grown = std::realloc(ptr, size);
      if (grown == nullptr) return nullptr;  // the block stays as it was, a process block
      if (key_of(grown) == old_key) return grown;
      forget_process_block(old_key);
      return remember(grown);
    }
    if (ptr == nullptr && g_process_depth > 0) return remember(std::malloc(size));
    return g_hooks.realloc_rtn(g_hooks.user, ptr, size);
  }
  return std::realloc(ptr, size);
}

}  // namespace memory_hooks

extern "C" void* qo_reallocate_rtn(void* ptr, size_t size, int, int) {
  return memory_hooks::counted(memory_hooks::reallocate(ptr, size), size);
}

extern "C" int qo_deallocate_rtn(void* ptr, int, int) {
  if (g_hooks.dealloc != nullptr) {
    if (forget_process_block(key_of(ptr))) {
      std::free(ptr);
    } else {
      g_hooks.dealloc(g_hooks.user, ptr);
    }
  } else {
    std::free(ptr);
  }
  return 0;
}

extern "C" void* qo_memalloc(size_t size) { return qo_allocate_rtn(size, 0, 0); }

extern "C" void* qo_memrealloc(void* ptr, size_t size) { return qo_reallocate_rtn(ptr, size, 0, 0); }

extern "C" void qo_memdealloc(void* ptr) { qo_deallocate_rtn(ptr, 0, 0); }

extern "C" void qo_mem_set_exitrtn(void (*)(void)) {}
