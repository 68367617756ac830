// A projected system's information when memory runs out part way through it: the extent is
// the one found with memory to spare, or there is no information at all, never the extent of
// another way (the projected horizon's) or none. Each system's information is asked for again
// with the k-th allocation of the call refused, for every k until the call makes fewer. The
// memory hooks can be installed only before the library's first allocation, so the systems run
// in a fresh process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "crs/core/qo_memory.h"
#include "crs/core/qo_pcsinfo.h"
#include "crs/core/qo_projcs.h"
#include "crs/db/qo_factory.h"

namespace {

// Allocations the hooks still grant before refusing one; -1: refuse none, -2: one was refused.
long g_countdown = -1;

bool refuse_now()
{
    if (g_countdown == 0) {
        g_countdown = -2;
        return true;
    }
    if (g_countdown > 0) --g_countdown;
    return false;
}

void* refusing_alloc(void*, size_t n) { return refuse_now() ? nullptr : std::malloc(n); }
void* refusing_realloc(void*, void* p, size_t n) { return refuse_now() ? nullptr : std::realloc(p, n); }
void plain_free(void*, void* p) { std::free(p); }

#define CHILD_CHECK(cond)                                                 \
    do {                                                                  \
        if (!(cond)) {                                                    \
            std::fprintf(stderr, "code %d, k %ld: %s\n", code, k, #cond); \
            _exit(1);                                                     \
        }                                                                 \
    } while (0)

// Transverse Mercator (a Gauss-Kruger extent), Mercator, Lambert azimuthal equal-area, Lambert
// conformal conic, polar stereographic and Krovak: extents from their own routines and from the
// horizon.
constexpr int kCodes[] = {32632, 3857, 3035, 2154, 3413, 5514};

bool same_extent(const qo_pcsinfo* a, const qo_pcsinfo* b)
{
    return a->flags == b->flags && a->minx == b->minx && a->miny == b->miny && a->maxx == b->maxx &&
           a->maxy == b->maxy;
}

void refused_allocations_never_change_the_extent()
{
    qo_memsetfunc(nullptr, refusing_alloc, refusing_realloc, plain_free);
    for (const int code : kCodes) {
        long k = -1;
        auto* pcs = static_cast<qo_projcs*>(qo_factory_coordsys(code));
        CHILD_CHECK(qo_projcs_p(pcs));
        qo_pcsinfo* expected = qo_pcsinfo_generate(pcs);
        CHILD_CHECK(expected && (expected->flags & QO_PCSINFO_HAS_EXTENT));
        for (k = 0;; ++k) {
            const unsigned long refusals = qo_mem_refusals();
            g_countdown = k;
            qo_pcsinfo* info = qo_pcsinfo_generate(pcs);
            const bool refused = g_countdown == -2;
            g_countdown = -1;
            CHILD_CHECK(qo_mem_refusals() == refusals + (refused ? 1 : 0));
            CHILD_CHECK(info == nullptr || same_extent(info, expected));
            qo_pcsinfo_del(info);
            if (!refused) break;
        }
        // The hooks were in place: the call allocates.
        CHILD_CHECK(k > 0);
        qo_pcsinfo_del(expected);
        qo_projcs_del(pcs);
    }
    _exit(0);
}

}  // namespace

TEST(ExtentMemoryDeathTest, RefusedAllocationsNeverChangeTheExtent)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(refused_allocations_never_change_the_extent(), testing::ExitedWithCode(0), "");
}
