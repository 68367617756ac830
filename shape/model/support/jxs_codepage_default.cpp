// The default code-page converter of quillet: one converter created on first use and shared
// by every borrower, or (pool mode, after JXS_InitCpgMutex) a slot of one spare converter
// guarded by a mutex, each borrower getting a converter to itself.
#include "shape/model/support/jxs_codepage.h"
#include "shape/model/support/jxs_mutex.h"

#include <cstdio>
#include <cstdlib>

namespace {

cpgcnv* g_slot = nullptr;
bool g_pool = false;
JXS_Mutex* g_pool_mutex = nullptr;

void free_converter(cpgcnv* cnv)
{
    JXS_cpgcnv_close(cnv);
    std::free(cnv);
}

// Takes the converter out of the slot under the pool mutex; null when empty or on failure.
cpgcnv* take_from_slot(int* status)
{
    *status = JXS_Mutex_Lock(g_pool_mutex);
    if (*status != 0) return nullptr;
    cpgcnv* cnv = g_slot;
    g_slot = nullptr;
    *status = JXS_Mutex_UnLock(g_pool_mutex);
    if (*status != 0) {
        if (cnv) free_converter(cnv);
        return nullptr;
    }
    return cnv;
}

}  // namespace

extern "C" cpgcnv* S_getDefaultCpg(int* status)
{
    *status = 0;
    if (g_slot && !g_pool) return g_slot;
    if (g_slot && g_pool) {
        cpgcnv* taken = take_from_slot(status);
        if (taken || *status != 0) return taken;
    }
    auto* cnv = static_cast<cpgcnv*>(std::malloc(sizeof(cpgcnv)));
    if (!cnv) {
        *status = JXS_CPG_NOMEM;
        return nullptr;
    }
    *status = JXS_cpgcnv_open(cnv);
    if (*status != 0) {
        std::free(cnv);
        return nullptr;
    }
    if (!g_pool) g_slot = cnv;
    return cnv;
}

extern "C" int S_releaseDefaultCpg(cpgcnv* cnv)
{
    if (!g_pool || !cnv) return 0;
    bool kept = false;
    int status = 0;
    if (!g_slot) {
        status = JXS_Mutex_Lock(g_pool_mutex);
        if (status == 0) {
            if (!g_slot) {
                g_slot = cnv;
                kept = true;
            }
            JXS_Mutex_UnLock(g_pool_mutex);
        }
    }
    if (!kept) free_converter(cnv);
    return status;
}

extern "C" int JXS_InitCpgMutex(void)
{
    if (!g_pool) {
        const int status = JXS_Mutex_Create(JXS_MUTEX_RECURSIVE, nullptr, &g_pool_mutex);
        if (status != 0) {
            std::fprintf(stderr, "Unable to create mutex, error = %d\n", status);
            return status;
        }
    }
    g_pool = true;
    return 0;
}

extern "C" void JXS_FreeCpgMutex(void)
{
    if (g_slot) {
        free_converter(g_slot);
        g_slot = nullptr;
    }
    if (g_pool) {
        JXS_Mutex_Destroy(g_pool_mutex);
        g_pool_mutex = nullptr;
        g_pool = false;
    }
}
