// Records whose forward and inverse compute temporary constants when called without loaded
// ones: when the library's allocator fails they convert nothing, answer 0 and leave the
// points as given. The allocator hooks are one-shot process state, so the check runs in a
// fresh child process (death-test machinery, "threadsafe" style re-executes).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_memory.h"

namespace {

bool g_fail = false;
void* failing_alloc(void*, size_t n)
{
    return g_fail ? nullptr : std::malloc(n);
}
void* failing_realloc(void*, void* p, size_t n)
{
    return g_fail ? nullptr : std::realloc(p, n);
}
void plain_free(void*, void* p)
{
    std::free(p);
}

// Codes of the records with a constants routine that allocates on the ellipsoid given.
constexpr int kCodes[] = {43017, 43034, 43061, 43016, 43083, 43046, 43045, 43007, 43027,
                          43024, 43028, 43059, 43102, 43110, 43112};

void conversions_without_memory()
{
    qo_memsetfunc(nullptr, failing_alloc, failing_realloc, plain_free);
    g_fail = true;
    const qo_spheroid_ae sph{6378137.0, 0.0066943799901413165};
    double parm[QO_PARM_COUNT] = {};
    parm[3] = 0.5;
    parm[4] = 0.9;
    parm[5] = 0.6;
    parm[12] = 3;  // the auxiliary-sphere variants store the authalic block
    for (int code : kCodes) {
        const qo_prj_vector* rec = qo_projlist_from_code(code);
        if (!rec || !rec->constfunc) _exit(10);
        double xy[2] = {0.25, 0.5};
        if (rec->forward(&sph, parm, 1, xy, nullptr, nullptr) != 0 || xy[0] != 0.25 || xy[1] != 0.5) _exit(1);
        if (rec->inverse(&sph, parm, 1, xy, nullptr, nullptr) != 0 || xy[0] != 0.25 || xy[1] != 0.5) _exit(2);
    }
    _exit(0);
}

}  // namespace

TEST(TemporaryConstantsDeathTest, NoMemoryConvertsNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(conversions_without_memory(), testing::ExitedWithCode(0), "");
}
