// Per-thread scratch objects: one object per thread, kept across uses, freed when the thread
// ends, and a first use whose allocation fails answers std::bad_alloc (or null) instead of
// ending the process, and succeeds when tried again.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>

#include "shape/model/sg_thread_scratch.h"

namespace {

using sgmodel::ThreadScratch;

// Counts its constructions and destructions; the constructor fails while `refuse` is set,
// as `new` does when memory is refused.
template <int Tag>
struct Counted {
    static inline std::atomic<int> made{0};
    static inline std::atomic<int> freed{0};
    static inline std::atomic<bool> refuse{false};
    int value = 0;
    Counted()
    {
        if (refuse) throw std::bad_alloc();
        ++made;
    }
    ~Counted() { ++freed; }
};

TEST(ThreadScratch, OneObjectPerThreadFreedAtThreadExit)
{
    using A = Counted<1>;
    using B = Counted<2>;
    A* seen_a = nullptr;
    std::thread worker([&] {
        seen_a = &ThreadScratch<A>::get();
        seen_a->value = 7;
        // Later uses in the same thread see the same object, kept as it was left.
        EXPECT_EQ(&ThreadScratch<A>::get(), seen_a);
        EXPECT_EQ(ThreadScratch<A>::try_get()->value, 7);
        ThreadScratch<B>::get();
        EXPECT_EQ(A::made, 1);
        EXPECT_EQ(B::made, 1);
        EXPECT_EQ(A::freed, 0);
    });
    worker.join();
    EXPECT_EQ(A::freed, 1);
    EXPECT_EQ(B::freed, 1);

    // Each thread has its own; several threads at once, each freed as it ends.
    constexpr int kThreads = 4;
    std::thread workers[kThreads];
    std::atomic<int> distinct{0};
    for (auto& t : workers)
        t = std::thread([&] {
            A& a = ThreadScratch<A>::get();
            if (a.value == 0) ++distinct;
            a.value = 1;
        });
    for (auto& t : workers) t.join();
    EXPECT_EQ(distinct, kThreads);
    EXPECT_EQ(A::made, 1 + kThreads);
    EXPECT_EQ(A::freed, 1 + kThreads);
}

TEST(ThreadScratch, RefusedFirstUseThrowsAndRetries)
{
    using C = Counted<3>;
    std::thread worker([] {
        C::refuse = true;
        EXPECT_THROW(ThreadScratch<C>::get(), std::bad_alloc);
        EXPECT_EQ(ThreadScratch<C>::try_get(), nullptr);
        C::refuse = false;
        C* c = ThreadScratch<C>::try_get();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(&ThreadScratch<C>::get(), c);
    });
    worker.join();
    EXPECT_EQ(C::made, 1);
    EXPECT_EQ(C::freed, 1);
}

// The main thread's object is made like any other and lives on; it is still the same object
// on the next use.
TEST(ThreadScratch, MainThreadKeepsItsObject)
{
    using D = Counted<4>;
    D& d = ThreadScratch<D>::get();
    d.value = 3;
    EXPECT_EQ(&ThreadScratch<D>::get(), &d);
    EXPECT_EQ(D::made, 1);
    EXPECT_EQ(D::freed, 0);
}

} // namespace
