// Runs a whole morvane test program inside one call of the stand-in call interface, as the
// external-procedure agent would run an entry point: set-up installs the call-memory hooks
// and makes the shape library allocate from call memory, and the end of the call poisons
// and frees that memory, so a test that keeps a block past the call fails under ASan.
#include "oracle/extproc_context.h"
#include "oracle/oci/oci_harness.h"

#include <gtest/gtest.h>

namespace {

class MorvaneCall : public ::testing::Environment {
public:
    void SetUp() override
    {
        OCIExtProcContext* agent = ocih_call_begin();
        ocih_log_enable(0);  // millions of allocations; nobody reads their log here
        ctx_ = JXS_init_ctx(agent);
        ASSERT_NE(ctx_, nullptr) << "set-up of the call failed";
    }

    void TearDown() override
    {
        if (ctx_) {
            EXPECT_EQ(JXS_OciTerminate(ctx_), 0);
        }
        EXPECT_EQ(ocih_call_end(), 0) << "the call raised application errors";
    }

private:
    ExtProcInfo* ctx_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kCall = ::testing::AddGlobalTestEnvironment(new MorvaneCall);

}  // namespace
