// The gate of a process-wide start made once, or made again after it is re-armed: the data home
// and the definition-database layer start this way on first use. Readers that find the start
// done pass without a lock; the others take the lock the caller names, and the first of them
// runs the start while the rest wait for it. A start counts as begun before it runs, so a call
// made from inside it (under a recursive lock) returns at once instead of starting again.
#pragma once

#include <atomic>

namespace qo {

class RunOnce {
 public:
  constexpr RunOnce() = default;
  RunOnce(const RunOnce&) = delete;
  RunOnce& operator=(const RunOnce&) = delete;

  // Without a lock: a start has completed and was published.
  bool done() const noexcept { return done_.load(std::memory_order_acquire); }

  // Runs start() unless a start has begun: past done(), holds a Guard made from lock_args
  // around the second check, the start and its publication (also when the start throws).
  template <class Guard, class Start, class... LockArgs>
  void run(Start&& start, LockArgs&... lock_args) {
    if (done()) return;
    Guard guard(lock_args...);
    if (!begin()) return;
    const Publisher publisher{*this};
    start();
  }

  // For a gate that its start (and other routines) begin themselves, and that the lock
  // publishes when its outermost holder leaves: runs start() unless the gate has begun,
  // holding a Guard made from lock_args; neither begins nor publishes it here.
  template <class Guard, class Start, class... LockArgs>
  void run_unless_begun(Start&& start, LockArgs&... lock_args) {
    if (done()) return;
    Guard guard(lock_args...);
    if (!begun()) start();
  }

  // The steps, for callers that hold the lock.
  bool begun() const noexcept { return begun_; }
  // Marks the start begun; true when it had not been.
  bool begin() noexcept {
    const bool first = !begun_;
    begun_ = true;
    return first;
  }
  // Lets the next check start again; readers without the lock see it from the next publish().
  void rearm() noexcept { begun_ = false; }
  // Shows readers without the lock whether a start has been made: call it once the start has
  // ended (or the gate was re-armed), still holding the lock.
  void publish() noexcept { done_.store(begun_, std::memory_order_release); }
  // For a caller that has set what the start sets: counts the start as made.
  void set_done() noexcept {
    begun_ = true;
    publish();
  }

 private:
  struct Publisher {
    RunOnce& gate;
    ~Publisher() { gate.publish(); }
  };

  bool begun_ = false;  // read and written under the caller's lock
  std::atomic<bool> done_{false};
};

}  // namespace qo
