// A per-thread object kept between calls (scratch lists, pools of records), made on the
// thread's first use and freed when the thread ends.
//
// A `thread_local` object with a destructor has that destructor recorded by the C library at
// the object's first use in a thread; when that record cannot be allocated the library ends
// the process, with no way for the caller to answer an error. Here the thread holds only a
// pointer (trivially destructible, so nothing is recorded); the object is made with `new`,
// whose failure throws std::bad_alloc like any other allocation the entry points already
// answer, and it is freed at thread exit through a thread-specific key, whose slots are
// preallocated. The main thread's object lives to process exit.
#pragma once

#include <pthread.h>

#include <memory>
#include <new>

namespace sgmodel {

template <typename T>
class ThreadScratch {
public:
    // The calling thread's object, made on first use. Throws std::bad_alloc when it cannot
    // be made or registered; the next call tries again.
    static T& get()
    {
        if (T* p = slot_) return *p;
        return make();
    }

    // As get(), or null when the object cannot be made: for callers that can do without it.
    static T* try_get() noexcept
    {
        if (T* p = slot_) return p;
        try {
            return &make();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    ThreadScratch() = delete;

private:
    // The key whose destructor frees each thread's object. Deleted when the library is
    // unloaded, so that no thread ending later calls into unmapped code.
    struct Key {
        pthread_key_t key{};
        bool made;
        Key() : made(pthread_key_create(&key, &release) == 0) {}
        ~Key()
        {
            if (made) pthread_key_delete(key);
        }
    };

    static void release(void* p)
    {
        slot_ = nullptr;
        delete static_cast<T*>(p);
    }

    static T& make()
    {
        static Key key;
        if (!key.made) throw std::bad_alloc();
        std::unique_ptr<T> owned(new T());
        if (pthread_setspecific(key.key, owned.get()) != 0) throw std::bad_alloc();
        slot_ = owned.release();
        return *slot_;
    }

    static inline thread_local T* slot_ = nullptr;
};

} // namespace sgmodel
