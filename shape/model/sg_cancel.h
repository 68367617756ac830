/* Stopping a long shape operation on request. The database layer that can tell whether its
 * caller wants a running call stopped sets a probe for the thread around the call
 * (SgCancelScope); the long loops of the shape library (overlay, area union, buffer,
 * reprojection, geodesic lines) ask SgsCancelRequested every few thousand steps and, once it
 * answers 1, unwind with SG_INTERRUPTED. Without a probe the question costs one thread-local
 * read, and the operations run as before. */
#pragma once
#include <stddef.h>

#include <algorithm>

#include "shape/model/sg_status.h"

/* Answers non-zero when the call running on this thread is to stop; ARG is the probe's own. */
typedef int (*SgCancelProbeFn)(void* arg);

struct SgCancelState {
    SgCancelProbeFn probe; /* null: nothing can ask to stop */
    void* arg;
    int fired; /* the probe has answered stop: it stays so for the rest of the scope */
};

/* The calling thread's probe. */
extern thread_local SgCancelState sgs_cancel_state;

/* 1 when the operation is to stop (asks the probe once it is set; answers 1 from then on). */
int SgsCancelAsk(void);

/* 1 when the thread has a probe and it says stop. */
inline int SgsCancelRequested(void)
{
    return sgs_cancel_state.probe ? SgsCancelAsk() : 0;
}

/* The question asked every EVERY-th step (a power of two) of a loop counting STEP: by default
 * every 4096th, for loops whose steps take a few microseconds at most. */
inline int SgsCancelAt(size_t step, size_t every = 4096)
{
    return (step & (every - 1)) == 0 && SgsCancelRequested();
}

/* std::sort(FIRST, LAST, LESS), asking between parts when the thread has a probe: a sort of
 * millions of elements takes a good part of a second. With a probe the range is sorted in runs
 * of RUN elements, which are then merged pairwise, with a question after each run and merge.
 * Answers 1 when asked to stop; the range is then in no particular order. */
template <typename It, typename Less>
int SgsSortAsking(It first, It last, Less less, size_t run = size_t{1} << 16)
{
    const size_t n = static_cast<size_t>(last - first);
    if (!sgs_cancel_state.probe || n <= run) {
        std::sort(first, last, less);
        return SgsCancelRequested();
    }
    for (size_t i = 0; i < n; i += run) {
        std::sort(first + i, first + std::min(n, i + run), less);
        if (SgsCancelRequested()) return 1;
    }
    for (size_t width = run; width < n; width *= 2)
        for (size_t i = 0; i + width < n; i += 2 * width) {
            std::inplace_merge(first + i, first + i + width, first + std::min(n, i + 2 * width), less);
            if (SgsCancelRequested()) return 1;
        }
    return 0;
}

/* Sets PROBE (with ARG) for the calling thread for the scope's life; the probe it replaces,
 * an outer caller's, comes back at the end. */
class SgCancelScope {
public:
    SgCancelScope(SgCancelProbeFn probe, void* arg) : saved_(sgs_cancel_state)
    {
        sgs_cancel_state = SgCancelState{probe, arg, 0};
    }
    ~SgCancelScope() { sgs_cancel_state = saved_; }
    SgCancelScope(const SgCancelScope&) = delete;
    SgCancelScope& operator=(const SgCancelScope&) = delete;
    /* Whether the probe said stop during the scope. */
    bool fired() const { return sgs_cancel_state.fired != 0; }

private:
    SgCancelState saved_;
};
