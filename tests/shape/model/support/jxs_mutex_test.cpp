// Tests of the shape-library mutex (plain, recursive, try-lock, no-op) and of the
// serialised environment and directory calls, including their state across fork().
#include "shape/model/support/jxs_mutex.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct MutexHandle {
    // Uses EXPECT because ASSERT returns from the function and cannot be used in a constructor.
    // The null initialiser of m runs before this body, so it does not overwrite the handle that
    // Create stores.
    explicit MutexHandle(int flags) { EXPECT_EQ(JXS_Mutex_Create(flags, nullptr, &m), 0); }
    ~MutexHandle() { JXS_Mutex_Destroy(m); }
    JXS_Mutex* m = nullptr;
};

// The attempt needs a second thread, since the owner of a recursive mutex would simply gain
// another hold. A lock that is gained is released by the same thread, and join makes status
// readable without a race.
int try_lock_from_other_thread(JXS_Mutex* m, bool unlock_after = true)
{
    int status = 0;
    std::thread t([&] {
        status = JXS_Mutex_TryLock(m);
        if (status == 0 && unlock_after) JXS_Mutex_UnLock(m);
    });
    t.join();
    return status;
}

TEST(JxsMutex, NullHandleAndForbiddenTryLock)
{
    EXPECT_EQ(JXS_Mutex_Lock(nullptr), JXS_MUTEX_NULL);
    EXPECT_EQ(JXS_Mutex_TryLock(nullptr), JXS_MUTEX_NULL);
    EXPECT_EQ(JXS_Mutex_UnLock(nullptr), JXS_MUTEX_NULL);
    EXPECT_EQ(JXS_Mutex_Destroy(nullptr), JXS_MUTEX_NULL);
    // Try-lock has to be requested at creation. Without that flag even a free or no-op mutex must
    // refuse it.
    for (int flags : {0, JXS_MUTEX_RECURSIVE, JXS_MUTEX_NOOP}) {
        MutexHandle h(flags);
        EXPECT_EQ(JXS_Mutex_TryLock(h.m), JXS_MUTEX_NOTRYLOCK) << "flags " << flags;
    }
}

TEST(JxsMutex, NoOpMutexNeverBlocks)
{
    MutexHandle h(JXS_MUTEX_NOOP | JXS_MUTEX_TRYLOCK);
    EXPECT_EQ(JXS_Mutex_Lock(h.m), 0);
    // A second lock by the same thread would hang on a plain mutex. Here it returns at once, and
    // no matching second unlock is needed.
    EXPECT_EQ(JXS_Mutex_Lock(h.m), 0);
    EXPECT_EQ(try_lock_from_other_thread(h.m), 0);
    EXPECT_EQ(JXS_Mutex_UnLock(h.m), 0);
}

TEST(JxsMutex, PlainTryLockReportsBusy)
{
    MutexHandle h(JXS_MUTEX_TRYLOCK);
    ASSERT_EQ(JXS_Mutex_Lock(h.m), 0);
    EXPECT_EQ(try_lock_from_other_thread(h.m), JXS_MUTEX_BUSY);
    ASSERT_EQ(JXS_Mutex_UnLock(h.m), 0);
    EXPECT_EQ(try_lock_from_other_thread(h.m), 0);
}

TEST(JxsMutex, RecursiveLockCountsHolds)
{
    MutexHandle h(JXS_MUTEX_RECURSIVE | JXS_MUTEX_TRYLOCK);
    ASSERT_EQ(JXS_Mutex_Lock(h.m), 0);
    ASSERT_EQ(JXS_Mutex_TryLock(h.m), 0);  // same thread: a second hold
    ASSERT_EQ(JXS_Mutex_Lock(h.m), 0);
    EXPECT_EQ(try_lock_from_other_thread(h.m), JXS_MUTEX_BUSY);
    // Three holds were taken, so two releases leave one and the other thread must still see the
    // mutex as busy. Only the third release frees it.
    JXS_Mutex_UnLock(h.m);
    JXS_Mutex_UnLock(h.m);
    EXPECT_EQ(try_lock_from_other_thread(h.m), JXS_MUTEX_BUSY) << "one hold remains";
    JXS_Mutex_UnLock(h.m);
    EXPECT_EQ(try_lock_from_other_thread(h.m), 0);
}

TEST(JxsMutex, BlockedLockerWakesWhenTryLockHolderReleases)
{
    MutexHandle h(JXS_MUTEX_RECURSIVE | JXS_MUTEX_TRYLOCK);
    // The hold comes from TryLock while the waiter blocks in Lock, so this checks that releasing a
    // try-lock hold wakes a thread waiting by the other route.
    ASSERT_EQ(JXS_Mutex_TryLock(h.m), 0);
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        JXS_Mutex_Lock(h.m);
        acquired = true;
        JXS_Mutex_UnLock(h.m);
    });
    // Gives the waiter time to block. If it starts late, acquired is still false, so a slow
    // machine cannot make the next check fail.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(acquired.load());
    JXS_Mutex_UnLock(h.m);
    waiter.join();
    EXPECT_TRUE(acquired.load());
}

TEST(JxsMutex, RecursiveMutexExcludesOtherThreads)
{
    MutexHandle h(JXS_MUTEX_RECURSIVE);
    // Deliberately a plain long: the mutex is its only protection, so a lost update would leave
    // the total below 3 * 20000 = 60000.
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            JXS_Mutex_Lock(h.m);
            // The nested hold means that the first unlock below must not yet let another thread
            // in.
            JXS_Mutex_Lock(h.m);
            ++counter;
            JXS_Mutex_UnLock(h.m);
            JXS_Mutex_UnLock(h.m);
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(counter, 60000);
}

TEST(JxsEnvironment, GetenvPutenvW)
{
    EXPECT_EQ(JXS_getenv("JXS_TEST_SURELY_UNSET_VARIABLE"), nullptr);
    EXPECT_EQ(JXS_putenvW(u"JXS_TEST_WIDE=hello"), 0);
    // The variable is set from UTF-16 text and read back through the 8-bit call, so both must work
    // on the same environment.
    const char* value = JXS_getenv("JXS_TEST_WIDE");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "hello");
    EXPECT_EQ(JXS_getenvW(), nullptr);
    EXPECT_EQ(JXS_get_drawing_cancel_state_function(), nullptr);
}

TEST(JxsEnvironment, FailedChdirReleasesTheDirectoryLock)
{
    char before[512];
    ASSERT_NE(JXS_getcwd(before), nullptr);
    EXPECT_EQ(JXS_chdir("/nonexistent/jxs/directory"), JXS_CHDIR_FAILED);
    std::string seen;
    // A separate thread asks for the directory, because a lock left held could go unnoticed by its
    // own owner. If the failed call kept the lock, this thread would block and join would hang.
    std::thread other([&] {
        char buf[512];
        if (JXS_getcwd(buf)) seen = buf;
    });
    other.join();
    EXPECT_EQ(seen, before);

    ASSERT_EQ(JXS_chdir("/"), 0);
    char now[512];
    EXPECT_STREQ(JXS_getcwd(now), "/");
    // The working directory belongs to the whole process, so it is put back for later tests.
    ASSERT_EQ(JXS_chdir(before), 0);
}

// A child forked while another thread keeps taking the environment and directory locks
// must find both free; without the fork handlers it can inherit a hold of a thread that
// does not exist in the child and wait for ever.
TEST(JxsEnvironment, ForkedChildrenFindTheLocksFree)
{
    // Static storage outlives the test, as putenv requires of a string that becomes part of the
    // environment.
    static char entry[] = "JXS_FORK_TEST=1";
    ASSERT_EQ(JXS_putenv(entry), 0);
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        char buf[512];
        while (!stop) {
            JXS_putenv(entry);
            JXS_getcwd(buf);
        }
    });
    int stuck = 0;
    // Whether a fork lands while the other thread holds a lock is chance, so it is tried up to 200
    // times and stops at the first stuck child.
    for (int i = 0; i < 200 && stuck == 0; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            // If the child blocks on a lock, SIGALRM ends it after five seconds and WIFEXITED is
            // false in the parent.
            alarm(5);
            char buf[512];
            const bool ok = JXS_getenv("JXS_FORK_TEST") && JXS_getcwd(buf);
            // _exit skips exit handlers and stdio buffers copied from the parent, which must not
            // run or be flushed twice.
            _exit(ok ? 0 : 2);
        }
        ASSERT_GT(pid, 0);
        // A child that deadlocks in the fork handlers never reaches its alarm: wait at
        // most ten seconds for it.
        int status = 0;
        pid_t done = 0;
        for (int waited = 0; waited < 10000 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++waited)
            usleep(1000);
        if (done == 0) {
            kill(pid, SIGKILL);
            // Collects the killed child so that no zombie remains. done stays 0, so the child
            // still counts as stuck.
            waitpid(pid, &status, 0);
        }
        if (done == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) stuck = i + 1;
    }
    stop = true;
    busy.join();
    EXPECT_EQ(stuck, 0) << "child " << stuck << " could not take the locks";
    EXPECT_STREQ(JXS_getenv("JXS_FORK_TEST"), "1");
}

}  // namespace
