// Tests of the run-once gate of the process-wide starts: threads meeting a start wait for
// the one that makes it, a call from inside the start returns at once, and a re-armed gate
// starts again only once its re-arming is published.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "crs/core/qo_run_once.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

}  // namespace

TEST(RunOnce, ThreadsMeetingTheStartWaitForTheOneThatMakesIt) {
  qo::RunOnce gate;
  std::recursive_mutex lock;
  int starts = 0;
  int value = 0;  // written by the start only, read by every thread after its call
  constexpr int kThreads = 8;
  std::atomic<int> waiting{kThreads};
  std::vector<int> seen(kThreads, -1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      gate.run<Guard>(
          [&] {
            ++starts;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            value = 42;
          },
          lock);
      seen[i] = value;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(starts, 1);
  for (int v : seen) EXPECT_EQ(v, 42);
  EXPECT_TRUE(gate.done());
}

TEST(RunOnce, CallFromInsideTheStartReturnsAtOnce) {
  qo::RunOnce gate;
  std::recursive_mutex lock;
  int starts = 0;
  bool done_inside = true;
  gate.run<Guard>(
      [&] {
        ++starts;
        gate.run<Guard>([&] { ++starts; }, lock);
        done_inside = gate.done();
      },
      lock);
  EXPECT_EQ(starts, 1);
  EXPECT_FALSE(done_inside);  // readers without the lock wait for the whole start
  EXPECT_TRUE(gate.done());
}

TEST(RunOnce, RearmedGateStartsAgainOncePublished) {
  qo::RunOnce gate;
  std::recursive_mutex lock;
  int starts = 0;
  const auto start = [&] { ++starts; };
  gate.run<Guard>(start, lock);
  {
    Guard held(lock);
    gate.rearm();
    EXPECT_TRUE(gate.done());  // until published, readers keep the last start
    gate.publish();
  }
  EXPECT_FALSE(gate.done());
  gate.run<Guard>(start, lock);
  EXPECT_EQ(starts, 2);

  // A gate set done by its owner never runs the start.
  qo::RunOnce set;
  {
    Guard held(lock);
    set.set_done();
  }
  set.run<Guard>(start, lock);
  EXPECT_EQ(starts, 2);
}

TEST(RunOnce, StartThatBeginsItselfIsPublishedByItsOwner) {
  // The database layer's form: the start and every open begin the gate, and the start lock
  // publishes it when its outermost holder leaves.
  qo::RunOnce gate;
  std::recursive_mutex lock;
  int starts = 0;
  const auto start = [&] {
    ++starts;
    gate.begin();
  };
  gate.run_unless_begun<Guard>(start, lock);
  EXPECT_TRUE(gate.begun());
  EXPECT_FALSE(gate.done());
  gate.run_unless_begun<Guard>(start, lock);  // begun: not started again
  EXPECT_EQ(starts, 1);
  {
    Guard held(lock);
    gate.publish();
  }
  EXPECT_TRUE(gate.done());
}
