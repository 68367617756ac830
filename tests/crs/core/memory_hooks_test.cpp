// Memory hooks: installation only as a complete set and only before the first
// allocation or reallocation. The hooks are one-shot process state, so each scenario
// runs in a fresh child process (death-test machinery, "threadsafe" style re-executes).
#include "crs/core/qo_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

struct HookLog {
  int allocs = 0;
  int reallocs = 0;
  int frees = 0;
  void* user = nullptr;  // user data seen by the last hook call
};
HookLog g_log;
int g_user_token;

void* log_alloc(void* user, size_t n) {
  ++g_log.allocs;
  g_log.user = user;
  return std::malloc(n);
}
void* log_realloc(void* user, void* p, size_t n) {
  ++g_log.reallocs;
  g_log.user = user;
  return std::realloc(p, n);
}
void log_free(void* user, void* p) {
  ++g_log.frees;
  g_log.user = user;
  std::free(p);
}

#define CHILD_CHECK(cond)                                   \
  do {                                                      \
    if (!(cond)) {                                          \
      std::fprintf(stderr, "check failed: %s\n", #cond);    \
      _exit(1);                                             \
    }                                                       \
  } while (0)

// Incomplete set ignored; deallocation leaves installation open; every hook gets the
// user data; once allocated, a second installation is ignored.
void install_before_first_allocation() {
  qo_memsetfunc(&g_user_token, log_alloc, nullptr, log_free);
  void* p = qo_memalloc(16);  // C heap: the incomplete set was not installed
  CHILD_CHECK(p != nullptr && g_log.allocs == 0);
  std::free(p);
  _exit(0);
}

void complete_set_after_deallocate() {
  qo_deallocate_rtn(nullptr, 0, 0);  // does not close installation
  qo_memsetfunc(&g_user_token, log_alloc, log_realloc, log_free);
  void* p = qo_allocate_rtn(16, 0, 0);
  CHILD_CHECK(p != nullptr && g_log.allocs == 1 && g_log.user == &g_user_token);
  p = qo_memrealloc(p, 64);
  CHILD_CHECK(p != nullptr && g_log.reallocs == 1 && g_log.user == &g_user_token);
  g_log.user = nullptr;
  qo_memdealloc(p);
  CHILD_CHECK(g_log.frees == 1 && g_log.user == &g_user_token);
  int other = 0;
  qo_memsetfunc(&other, log_alloc, log_realloc, log_free);  // closed: ignored
  qo_memdealloc(qo_memalloc(8));
  CHILD_CHECK(g_log.allocs == 2 && g_log.user == &g_user_token);
  _exit(0);
}

void reallocation_closes_installation() {
  void* p = qo_reallocate_rtn(nullptr, 32, 0, 0);
  CHILD_CHECK(p != nullptr);
  qo_memsetfunc(&g_user_token, log_alloc, log_realloc, log_free);
  qo_memdealloc(p);  // must reach free(), not the late hook
  qo_memdealloc(qo_memalloc(8));
  CHILD_CHECK(g_log.allocs == 0 && g_log.frees == 0);
  qo_mem_set_exitrtn(nullptr);
  _exit(0);
}

// Inside a process scope the heap serves even with hooks installed, and those blocks go back
// to the heap when grown or released outside the scope; the hooks see only the others.
void process_scope_keeps_blocks_off_the_hooks() {
  qo_memsetfunc(&g_user_token, log_alloc, log_realloc, log_free);
  qo_mem_process_enter();
  qo_mem_process_enter();  // scopes nest
  void* kept = qo_memalloc(24);
  void* grown_inside = qo_memrealloc(nullptr, 8);
  qo_mem_process_leave();
  void* still_kept = qo_memalloc(8);
  qo_mem_process_leave();
  CHILD_CHECK(kept != nullptr && grown_inside != nullptr && still_kept != nullptr);
  CHILD_CHECK(g_log.allocs == 0 && g_log.reallocs == 0);
  void* call = qo_memalloc(16);  // outside: the hooks
  CHILD_CHECK(g_log.allocs == 1);
  kept = qo_memrealloc(kept, 4096);
  CHILD_CHECK(kept != nullptr && g_log.reallocs == 0);
  qo_memdealloc(kept);
  qo_memdealloc(grown_inside);
  qo_memdealloc(still_kept);
  CHILD_CHECK(g_log.frees == 0);
  qo_memdealloc(call);
  CHILD_CHECK(g_log.frees == 1);
  qo_mem_process_leave();  // unbalanced leave is harmless
  qo_memdealloc(qo_memalloc(8));
  CHILD_CHECK(g_log.allocs == 2 && g_log.frees == 2);
  _exit(0);
}

// A process scope belongs to the thread in it: while one thread holds a scope open, another
// thread's allocations still go to the hooks, and blocks made in the scope by many threads at
// once are all remembered and go back to the heap from any thread.
void process_scope_is_the_threads_own() {
  qo_memsetfunc(&g_user_token, log_alloc, log_realloc, log_free);
  std::atomic<int> stage{0};
  std::thread holder([&] {
    qo_mem_process_enter();
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
    qo_mem_process_leave();
  });
  while (stage.load() != 1) std::this_thread::yield();
  void* call = qo_memalloc(16);  // this thread is in no scope: the hooks
  CHILD_CHECK(call != nullptr && g_log.allocs == 1);
  stage = 2;
  holder.join();
  qo_memdealloc(call);
  CHILD_CHECK(g_log.frees == 1);

  constexpr int kThreads = 8, kBlocks = 2000;
  std::vector<void*> blocks(kThreads * kBlocks);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      qo_mem_process_enter();
      for (int i = 0; i < kBlocks; ++i) blocks[t * kBlocks + i] = qo_memalloc(8 + i % 64);
      qo_mem_process_leave();
    });
  for (auto& th : threads) th.join();
  threads.clear();
  // Released by other threads than made them, outside any scope: the heap, never the hooks.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kBlocks; ++i) qo_memdealloc(blocks[((t + 1) % kThreads) * kBlocks + i]);
    });
  for (auto& th : threads) th.join();
  CHILD_CHECK(g_log.allocs == 1 && g_log.frees == 1);
  _exit(0);
}

}  // namespace

TEST(MemoryHooksDeathTest, ProcessScopeIsTheThreadsOwn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(process_scope_is_the_threads_own(), testing::ExitedWithCode(0), "");
}

TEST(MemoryHooksDeathTest, ProcessScopeKeepsBlocksOffTheHooks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(process_scope_keeps_blocks_off_the_hooks(), testing::ExitedWithCode(0), "");
}

TEST(MemoryHooksDeathTest, IncompleteSetIsIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(install_before_first_allocation(), testing::ExitedWithCode(0), "");
}

TEST(MemoryHooksDeathTest, CompleteSetInstallsUntilFirstAllocation) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(complete_set_after_deallocate(), testing::ExitedWithCode(0), "");
}

TEST(MemoryHooksDeathTest, ReallocationClosesInstallation) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(reallocation_closes_installation(), testing::ExitedWithCode(0), "");
}
