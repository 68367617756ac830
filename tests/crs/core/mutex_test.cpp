// Tests of the recursive mutex: re-entry by the holder, blocking of other threads
// until every entry is left, deletion while entered, and null mutexes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "crs/core/qo_mutex.h"

namespace {

// Whether another thread could take the mutex right now (it releases it at once).
bool free_for_other_thread(qo_mutex *m) {
  bool taken = false;
  std::thread t([&] {
    if (pthread_mutex_trylock(&m->mutex) == 0) {
      taken = true;
      pthread_mutex_unlock(&m->mutex);
    }
  });
  t.join();
  return taken;
}

}  // namespace

TEST(Mutex, ReentryHoldsUntilEveryEntryIsLeft) {
  qo_mutex *m = qo_mutex_create();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->depth, 0);
  qo_mutex_enter(m);
  qo_mutex_enter(m);  // a non-recursive mutex would deadlock here
  EXPECT_EQ(m->depth, 2);
  qo_mutex_leave(m);
  EXPECT_FALSE(free_for_other_thread(m));
  qo_mutex_leave(m);
  EXPECT_EQ(m->depth, 0);
  EXPECT_TRUE(free_for_other_thread(m));
  qo_mutex_delete(m);
}

TEST(Mutex, OtherThreadWaitsForTheHolder) {
  qo_mutex *m = qo_mutex_create();
  std::atomic<bool> entered{false};
  qo_mutex_enter(m);
  std::thread t([&] {
    qo_mutex_enter(m);
    entered = true;
    qo_mutex_leave(m);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered.load());
  qo_mutex_leave(m);
  t.join();
  EXPECT_TRUE(entered.load());
  qo_mutex_delete(m);
}

TEST(Mutex, DeleteReleasesOutstandingEntries) {
  // Destroying a still-locked mutex is undefined; delete must leave both entries first.
  qo_mutex *m = qo_mutex_create();
  qo_mutex_enter(m);
  qo_mutex_enter(m);
  qo_mutex_delete(m);
}

TEST(Mutex, NullMutexIsIgnored) {
  qo_mutex_enter(nullptr);
  qo_mutex_leave(nullptr);
  qo_mutex_delete(nullptr);
}
