// The morvane call layer through the test agent: each test runs in a forked child that
// loads libmorvane.so itself, so every test sees a fresh agent process and its first call.
// Covered: call set-up and getVersion, set-up failures, buffer growth, error raising and
// maps, number and LOB transfer, and the zip codec against Debian's Python zlib.
#include "agent_driver.h"
#include "geometry_fixtures.h"
#include "oracle/extproc_context.h"
#include "crs/core/qo_error.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using mvgeom::Errors;
using mvgeom::H;
using mvgeom::InFreshProcess;
using mvgeom::Raised;
using mvgeom::Sym;

// Copies the entries into strings of its own, so a test can keep the log of one call and compare
// it after a later one. The log starts afresh with a new call, which is why the tests below can
// expect no allocations in a second call.
std::vector<std::string> Log()
{
    std::vector<std::string> l;
    for (int i = 0; i < H().log_count(); ++i) l.emplace_back(H().log_entry(i));
    return l;
}

// Here rfind with start 0 can match only at the beginning of an entry, so this is a prefix test. A
// short prefix counts more: "OCIMemoryAlloc" takes in allocations of either duration,
// "OCIMemoryAlloc callout" those of call memory alone.
int CountIn(const std::vector<std::string>& log, const std::string& prefix)
{
    int n = 0;
    for (const auto& e : log) n += e.rfind(prefix, 0) == 0;
    return n;
}

// Keeps the order of the log, so comparing the answer with a list checks the sequence of the
// allocations as well as their sizes. The prefix is 23 characters long, hence "OCIMemoryAlloc
// process 16384" gives "16384".
std::vector<std::string> ProcessAllocations(const std::vector<std::string>& log)
{
    std::vector<std::string> sizes;
    for (const auto& e : log)
        if (e.rfind("OCIMemoryAlloc process ", 0) == 0) sizes.push_back(e.substr(23));
    return sizes;
}

// One call in progress with its context, for the layer's internal routines.
ExtProcInfo* Begin()
{
    // When the entry is not exported, Sym has already recorded a test failure and the answer is
    // null without a call being started. Otherwise the call stays open until the test ends it with
    // call_end.
    auto init = Sym<ExtProcInfo* (*)(OCIExtProcContext*)>("JXS_init_ctx");
    return init ? init(H().call_begin()) : nullptr;
}

// Starts from -99 so that a failed conversion cannot pass for the 0 or 1 that the callers expect.
long long IntOf(const OCINumber* n)
{
    long long v = -99;
    EXPECT_EQ(H().number_get_int(n, &v), 0);
    return v;
}

// The first call has to build the whole context, and the second has to find it again through the
// stored context value without allocating, making LOBs or generating a key. A changed set-up step
// shows up here first, in the exact list of sizes.
TEST(MorvaneCall, GetVersionCreatesTheContextOnceAndReusesIt)
{
    InFreshProcess([] {
        sb2 ind = 5;
        OCINumber* r = agent_getVersion(0, &ind);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(IntOf(r), 1);
        EXPECT_EQ(ind, 0);
        auto first = Log();
        EXPECT_EQ(CountIn(first, "OCIFileTerm"), 0);
        EXPECT_EQ(CountIn(first, "OCILobCreateTemporary"), 2);
        EXPECT_EQ(CountIn(first, "OCIContextGenerateKey"), 1);
        EXPECT_EQ(CountIn(first, "OCIContextSetValue"), 1);
        // Taken from the structure itself, so the expected list follows when a field is added to
        // the coordinate reference.
        std::string cr = std::to_string(sizeof(SgCoordRef));
        // context, set-up step 6, result number, work records (arrays, then the coordinate
        // reference), SHPOUT, work space, SHAPE_BUFFER, engine buffer, text-writer arrays
        std::vector<std::string> expected = {std::to_string(sizeof(ExtProcInfo)), "16384", "16384", "16384", "16384", "16384", "22",
                    "262144", "131072", "131072", cr, "262144", "131072", "131072", cr,
                    "262144", "131072", "131072", cr, "262144", cr,
                    "262144", "16384", "16384", "16384", "4000", "16000", "8000", "8000"};
        // With 16 bytes a point and 8 a z or m value, 262144 bytes hold 16384 points and 131072
        // bytes hold 16384 values. Adding, dropping or reordering a set-up allocation breaks this
        // comparison.
        EXPECT_EQ(ProcessAllocations(first), expected);
        // Number of process blocks once set-up is done. The same number after the second call
        // shows that no block was added for good.
        long blocks = H().memory_blocks(OCI_DURATION_PROCESS);

        OCINumber* again = agent_getVersion(7, &ind);
        // The result number is the 22-byte block allocated at set-up, so the second answer
        // overwrites the first at the same address. A caller that needs the first value must read
        // it before calling again.
        EXPECT_EQ(again, r);
        EXPECT_EQ(IntOf(again), 0);
        EXPECT_EQ(ind, 0);
        auto second = Log();
        EXPECT_EQ(CountIn(second, "OCIMemoryAlloc"), 0);
        EXPECT_EQ(CountIn(second, "OCILobCreateTemporary"), 0);
        EXPECT_EQ(CountIn(second, "OCIContextGenerateKey"), 0);
        EXPECT_EQ(CountIn(second, "OCIFileTerm"), 0);
        EXPECT_EQ(H().memory_blocks(OCI_DURATION_PROCESS), blocks);
        EXPECT_TRUE(Errors().empty());

        ExtProcInfo* ctx = Begin();
        ASSERT_NE(ctx, nullptr);
        EXPECT_TRUE(H().lob_is_temporary(ctx->temp_blob));
        EXPECT_TRUE(H().lob_is_temporary(ctx->temp_clob));
        EXPECT_EQ(ctx->charset_id, 873);  // the session's "AL32UTF8"
        EXPECT_EQ(std::memcmp(ctx->work[0].feature_shape.magic, "HiL", 4), 0);
        EXPECT_EQ(ctx->work[3].feature_shape.capacity, JXS_WORK_POINTS);
        // Neither getVersion call logs an OCIFileTerm; the entry appears only when the terminate
        // routine is called directly, and then once.
        auto term = Sym<int (*)(ExtProcInfo*)>("JXS_OciTerminate");
        EXPECT_EQ(term(ctx), 0);
        EXPECT_EQ(CountIn(Log(), "OCIFileTerm"), 1);
        H().call_end();
    });
}

// One injected failure: the kth call of the named OCI function, counted from the moment of arming,
// is refused.
struct SetupFailure {
    const char* function;
    int kth;
    const char* text;  // raised under 20000
};

// A failed set-up must answer null with indicator -1 and one raised error, and must leave nothing
// half built that the next call would take for a finished context. Each case gets its own process
// because set-up runs in full only in a process's first call.
TEST(MorvaneCall, SetUpFailuresRaiseAndTheNextCallCreatesTheContext)
{
    // Two kinds of text are expected: steps with a message of their own, and steps that pass on
    // the text of the OCI error, here "injected refusal". The allocation counts follow the order
    // listed in the first test: 1 is the context itself, 2 to 6 are the 16384-byte blocks. Moving
    // an allocation in set-up shifts these numbers.
    const SetupFailure cases[] = {
        {"ociepgoe", 1, "Failed to get OCI connection"},
        {"OCIAttrGet", 1, "Failed to get session handle"},
        {"OCIContextGetValue", 1, "Failed to get OCI Context"},
        {"OCIMemoryAlloc", 1, "Failed to get OCI Memory"},
        {"OCILobCreateTemporary", 2, "Failed to get OCI Memory"},
        {"OCIMemoryAlloc", 2, "Failed to get POINTS Memory"},
        {"OCIMemoryAlloc", 3, "Failed to get POINTS2 Memory"},
        {"OCIMemoryAlloc", 6, "Failed to get XML text buffer Memory"},
        {"OCINlsGetInfo", 1, "injected refusal"},
        {"OCIMemoryAlloc", 12, "injected refusal"},
        {"OCIContextSetValue", 1, "injected refusal"},
        {"OCIFileInit", 1, "injected refusal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " #" + std::to_string(c.kth));
        InFreshProcess([&c] {
            // Armed inside the child, so the injection goes away with that process and cannot
            // reach the next case.
            H().fail(c.function, c.kth, "injected refusal");
            sb2 ind = 5;
            EXPECT_EQ(agent_getVersion(0, &ind), nullptr);
            EXPECT_EQ(ind, -1);
            EXPECT_EQ(Errors(), (Raised{{20000, c.text}}));
            EXPECT_EQ(CountIn(Log(), "OCIFileTerm"), 0);
            // Drops whatever is still armed, so that the retry meets no refusal and has to succeed
            // by itself.
            H().fail_clear();
            OCINumber* r = agent_getVersion(0, &ind);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(IntOf(r), 1);
            EXPECT_TRUE(Errors().empty());
            // OCIFileInit is refused after the context value has been stored, so the retry finds
            // the context and generates no key. In the other cases, OCIContextSetValue included,
            // nothing was stored and the retry starts from the key again.
            bool created_before = std::string(c.function) == "OCIFileInit";
            EXPECT_EQ(CountIn(Log(), "OCIContextGenerateKey"), created_before ? 0 : 1);
        });
    }
}

// Growth is checked for three buffers: geometry text, XML text and work space. The last two also
// meet a refused allocation, after which block and capacity must both be cleared so that the next
// request allocates anew instead of using a released block.
TEST(MorvaneCall, BuffersGrowToTheComputedSizesAndNeverShrink)
{
    InFreshProcess([] {
        ExtProcInfo* ctx = Begin();
        ASSERT_NE(ctx, nullptr);
        // Ends the call that created the context, so the set-up allocations are not in the logs
        // examined below.
        H().call_end();
        auto shptxt = Sym<int (*)(ExtProcInfo*, int, const void*, const void*)>("JXS_alloc_shptxt_buffer");
        auto xmltxt = Sym<int (*)(ExtProcInfo*, int)>("JXS_alloc_xmltxt_buffer");
        int64_t z = 0, m = 0;
        // The sizes asked for fit 30 bytes plus 56 a point, with 25 more a point for z and 25 for
        // m. For 1000 points with z that is 30 + 1000 * 81 = 81030. Only whether z and m are null
        // matters to the expected sizes.
        struct {
            int n;
            const void *z, *m;
            const char* asked;  // empty: the block is kept
        } cases[] = {{100, nullptr, nullptr, ""},  // 5,630 bytes fit the first 16,384
                     {1000, nullptr, nullptr, "56030"},
                     {1000, &z, nullptr, "81030"},
                     {1000, &z, &m, "106030"},
                     {1000, nullptr, &m, ""},  // 106,030 again: the same block
                     {100, &z, &m, ""}};       // 10,630: no shrinking
        for (const auto& c : cases) {
            // A call for each case, so the log holds the allocations of that case alone.
            ctx = Begin();
            EXPECT_EQ(shptxt(ctx, c.n, c.z, c.m), 0);
            auto asked = ProcessAllocations(Log());
            EXPECT_EQ(asked, c.asked[0] ? std::vector<std::string>{c.asked} : std::vector<std::string>{})
                << c.n << " points";
            EXPECT_EQ(ctx->geometry_text.current, ctx->geometry_text.block);
            H().call_end();
        }
        // The last case needed just 10,630 bytes, yet the capacity is still that of the largest
        // request.
        EXPECT_EQ(ctx->geometry_text.capacity, 106030u);

        ctx = Begin();
        // The XML buffer takes 4 bytes for each unit asked: 4096 * 4 = 16384 just fits the first
        // block, while 5000 * 4 = 20000 does not and brings a new one.
        EXPECT_EQ(xmltxt(ctx, 4096), 0);
        EXPECT_TRUE(ProcessAllocations(Log()).empty());
        EXPECT_EQ(xmltxt(ctx, 5000), 0);
        EXPECT_EQ(ProcessAllocations(Log()), std::vector<std::string>{"20000"});
        EXPECT_EQ(ctx->xmltext_capacity, 20000u);
        H().fail("OCIMemoryAlloc", 1, "no process memory");
        // 6000 * 4 = 24000 exceeds the 20000 held, so an allocation is needed and refused. This
        // routine answers the raised number 20007 itself, whereas the work space routine below
        // answers -1 and raises 20000 with a text of its own.
        EXPECT_EQ(xmltxt(ctx, 6000), 20007);
        EXPECT_EQ(Errors(), (Raised{{20007, "no process memory"}}));
        EXPECT_EQ(ctx->xmltext_capacity, 0u);
        EXPECT_EQ(ctx->xmltext_block, nullptr);
        H().call_end();

        auto workspace = Sym<int (*)(ExtProcInfo*, int)>("JXS_workspace_base_alloc");
        ctx = Begin();
        H().fail("OCIMemoryAlloc", 1, "no process memory");
        EXPECT_EQ(workspace(ctx, 20000), -1);
        EXPECT_EQ(Errors(), (Raised{{20000, "Failed to get WorkSpace Base buffer Memory"}}));
        EXPECT_EQ(ctx->workspace.block, nullptr);
        EXPECT_EQ(ctx->workspace.capacity, 0u);
        EXPECT_EQ(workspace(ctx, 20000), 0);  // the next request allocates again
        EXPECT_EQ(ctx->workspace.capacity, 20000u);
        H().call_end();
    });
}

// Growing a work record replaces its arrays one after the other, so a refusal can strike with some
// of them already replaced. The test stops it at the second array and then checks that the next
// call hands out only live memory.
TEST(MorvaneCall, WorkRecordGrowthFailureLeavesNoFreedArrayBehind)
{
    InFreshProcess([] {
        auto grow = Sym<int (*)(ExtProcInfo*, int, int)>("JXS_shape_allocate");
        auto grow_zm = Sym<int (*)(ExtProcInfo*, int, int, int, int)>("JXS_shape_allocate_zm");
        ExtProcInfo* ctx = Begin();
        ASSERT_NE(ctx, nullptr);
        // Record numbers start at 1, so record 1 is work[0]. Numbers 0 and 5 are refused with -1
        // but raise nothing: the error list further down holds the allocation failure alone.
        EXPECT_EQ(grow(ctx, 0, 10), -1);
        EXPECT_EQ(grow(ctx, 5, 10), -1);
        EXPECT_EQ(grow(ctx, 2, 100), 0);
        // The points array is allocated first and the z array second, so the count 2 lets the
        // points through and refuses z.
        H().fail("OCIMemoryAlloc", 2, "no process memory");  // the z array
        EXPECT_EQ(grow(ctx, 1, 20000), -1);
        EXPECT_EQ(Errors(), (Raised{{20000, "Failed to get SHAPE ZPT buffer Memory"}}));
        EXPECT_EQ(ctx->work_arrays[0].z_block, nullptr);
        // Capacity 0 makes the record count as empty, so the next request allocates even when it
        // is as small as the 50 points below.
        EXPECT_EQ(ctx->work[0].feature_shape.capacity, 0);
        H().call_end();

        ctx = Begin();  // the reset must not hand out a freed array
        SgShape& s = ctx->work[0].feature_shape;
        // The last two arguments say whether z and m are wanted. Without z the shape's zvalues
        // stays null although the context holds a z block again, as the check on z_block shows.
        EXPECT_EQ(grow_zm(ctx, 1, 50, 0, 1), 0);
        ASSERT_NE(s.points, nullptr);
        ASSERT_NE(s.mvalues, nullptr);
        EXPECT_EQ(s.zvalues, nullptr);
        EXPECT_EQ(s.capacity, 50);
        // Index 49 is the last element of the 50 just granted.
        s.points[49].x = 7;  // written under ASan: the arrays are live
        s.mvalues[49] = 7;
        EXPECT_NE(ctx->work_arrays[0].z_block, nullptr);
        H().call_end();
    });
}

// The coordinate-system library allocates through the call-memory hooks once a call has
// installed them; what it keeps for later calls (open definition databases, their locks and
// loaded rows) must outlive the call, or the second call builds on freed memory.
TEST(MorvaneCall, CoordinateSystemsBuiltInTwoCallsShareNoFreedState)
{
    InFreshProcess([] {
        auto factory_err = Sym<void* (*)(int, qo_errext*)>("qo_factory_coordsys_errext");
        auto del = Sym<void (*)(void*)>("qo_object_del");
        ASSERT_TRUE(factory_err && del);
        // The second round mixes codes: 2193 and 27700 need rows not asked for before, read
        // through state kept from the first round, and 4326 asks again for something already built
        // once.
        for (int codes : {0, 1}) {
            ASSERT_NE(Begin(), nullptr);
            for (int code : codes == 0 ? std::vector<int>{4326, 32632} : std::vector<int>{2193, 27700, 4326}) {
                qo_errext err{};
                void* obj = factory_err(code, &err);
                EXPECT_NE(obj, nullptr) << code << " " << err.code << " " << err.name << ": " << err.message;
                // Deleted before call_end, while the call memory it may have been built in still
                // exists.
                del(obj);
            }
            EXPECT_TRUE(Errors().empty());
            // Guards the test itself: if the library did not allocate through the hooks, the
            // rounds would pass without showing anything about memory that ends with the call.
            EXPECT_GT(CountIn(Log(), "OCIMemoryAlloc callout"), 0) << "the hooks are not in use";
            H().call_end();
        }
        // Call memory must be empty once the last call has ended.
        EXPECT_EQ(H().memory_blocks(OCI_DURATION_CALLOUT), 0);
    });
}

// A work record that must grow inside the shape library keeps its arrays in process
// memory: the context takes the new blocks, the points in use come along, and the next
// call's reset hands the grown arrays out again.
TEST(MorvaneCall, ShapeLibraryGrowsWorkRecordsInProcessMemory)
{
    InFreshProcess([] {
        auto allocate = Sym<int (*)(SgShape*, int32_t, int, int)>("SgsShapeAllocate");
        ASSERT_NE(Begin(), nullptr);  // the first call creates the context
        H().call_end();
        ExtProcInfo* ctx = Begin();
        SgShape& s = ctx->work[1].feature_shape;
        // The record's z pointer is set to the context's z array by hand, so that the growth has z
        // values to carry over besides the points.
        s.zvalues = ctx->work_arrays[1].z_current;
        for (int i = 0; i < 3; ++i) {
            s.points[i] = {10 + i, 20 + i};
            s.zvalues[i] = 30 + i;
        }
        // The point count tells the growth how much is in use; the three points and their z values
        // must survive the move.
        s.numpts = 3;
        EXPECT_EQ(allocate(&s, 20000, 1, 0), 0);
        EXPECT_EQ(s.capacity, 20000);
        // 20000 points of 16 bytes are 320000, and 20000 z values of 8 bytes are 160000. No third
        // size appears because m was not asked for. The set-up sizes are absent since the context
        // was made in the earlier call.
        EXPECT_EQ(ProcessAllocations(Log()), (std::vector<std::string>{"320000", "160000"}));
        // Shape and context must name the same block. If only the shape were updated, the next
        // call's reset would hand out the old array.
        EXPECT_EQ(s.points, ctx->work_arrays[1].points_block);
        EXPECT_EQ(s.points, ctx->work_arrays[1].points_current);
        EXPECT_EQ(s.zvalues, ctx->work_arrays[1].z_block);
        EXPECT_EQ(s.mvalues, nullptr);
        H().call_end();

        ctx = Begin();
        SgShape& again = ctx->work[1].feature_shape;
        ASSERT_EQ(again.points, ctx->work_arrays[1].points_block);
        // Point 2 was stored as (10 + 2, 20 + 2) with z 30 + 2, so 12, 22 and 32 show that the
        // values came through both the growth and the reset.
        EXPECT_EQ(again.points[2].x, 12);
        EXPECT_EQ(again.points[2].y, 22);
        EXPECT_EQ(ctx->work_arrays[1].z_current[2], 32);
        again.points[19999].x = 1;  // written under ASan: the block is live and large enough

        // A shape of the call's own grows in call memory; the context is not touched.
        SgShape own{};
        // Four bytes take in the three letters and their terminating null, the same mark that the
        // context's work records carry.
        std::memcpy(own.magic, "HiL", 4);
        EXPECT_EQ(allocate(&own, 10, 0, 0), 0);
        EXPECT_TRUE(ProcessAllocations(Log()).empty());

        H().fail("OCIMemoryAlloc", 1, "no process memory");
        // The library answers its own status -2018 while the raised error is 20000 with the OCI
        // text. Shape and context both drop their pointers, so neither is left with a released
        // block.
        EXPECT_EQ(allocate(&again, 40000, 0, 0), -2018);
        EXPECT_EQ(Errors(), (Raised{{20000, "no process memory"}}));
        EXPECT_EQ(ctx->work_arrays[1].points_block, nullptr);
        EXPECT_EQ(again.points, nullptr);
        H().call_end();
        ctx = Begin();  // set-up stays sound and the record can be grown again
        auto grow = Sym<int (*)(ExtProcInfo*, int, int)>("JXS_shape_allocate");
        EXPECT_EQ(grow(ctx, 2, 100), 0);
        EXPECT_NE(ctx->work[1].feature_shape.points, nullptr);
        H().call_end();
    });
}

// These maps are plain functions of the status, so no call is begun. The table pairs one status
// with its number in each of three maps; the last three rows, -2051, -2053 and -1, show the
// fallback 38999, -100 and -1.
TEST(MorvaneCall, ErrorMaps)
{
    InFreshProcess([] {
        auto to_oracle = Sym<int (*)(int)>("KivSgToOracleError");
        auto to_sql = Sym<int (*)(int)>("KivSgToSqlError");
        auto to_kiv2 = Sym<int (*)(int)>("JXS_map_shape_error_to_kiv2");
        auto to_kiv = Sym<int (*)(int)>("JXS_map_shape_error_to_kiv");
        auto text_of = Sym<void (*)(int, char*)>("KivSgToSqlErrMsg");
        auto name_of = Sym<int (*)(const char*, const char**)>("KivGetFunctionName");
        const struct {
            int status, oracle, sql, kiv2;
        } maps[] = {{0, 0, 0, 0},         {-2018, 20602, -103, -999}, {-2020, 20603, -100, -138},
                    {-2003, 38999, -100, -66}, {-2004, 20800, -101, -27}, {-2048, 20827, -100, -208},
                    {-2021, 20807, -112, -139}, {-2999, 38999, -100, -83}, {-2051, 38999, -100, -1},
                    {-2053, 38999, -100, -1},  {-1, 38999, -100, -1}};
        for (const auto& m : maps) {
            EXPECT_EQ(to_oracle(m.status), m.oracle) << m.status;
            EXPECT_EQ(to_sql(m.status), m.sql) << m.status;
            EXPECT_EQ(to_kiv2(m.status), m.kiv2) << m.status;
        }
        // The two kiv maps must agree over the whole range from -2001 down to -2050, so a change
        // to one has to be made in the other.
        for (int s = -2001; s >= -2050; --s) EXPECT_EQ(to_kiv2(s), to_kiv(s)) << s;
        // Texts are compared letter for letter, spelling included. A code without a text gives a
        // single blank, not an empty string; both positive codes and the negative SQL code -112
        // are accepted.
        const std::pair<int, const char*> texts[] = {
            {20612, "Invalid grid size"}, {20020, " "}, {20000, " "}, {12345, " "},
            {20001, "Error intializing context handle"}, {20002, "Error convering spatial reference object"},
            {20812, "Geometry has too few point"}, {20823, "Binary too smal"},
            {-112, "Geometry coordinates are outside current coordinate system"}};
        for (const auto& [code, text] : texts) {
            // 59 bytes are exactly the longest text here, the 58 characters for -112, plus its
            // terminator. Filling with 'x' first makes a missing terminator visible.
            char buf[59];
            std::memset(buf, 'x', sizeof buf);
            text_of(code, buf);
            EXPECT_STREQ(buf, text) << code;
        }
        const char* fn = nullptr;
        // The function name is the part after the schema and its dot. A name without a dot is
        // refused with 38999.
        EXPECT_EQ(name_of("KIV.ST_Buffer", &fn), 0);
        EXPECT_STREQ(fn, "ST_Buffer");
        EXPECT_EQ(name_of("ST_Buffer", &fn), 38999);
    });
}

// Five failing steps run in one call, but the order and number of the recorded errors matter as
// much as the return values, since a raise answers -1 whether or not its text got through.
TEST(MorvaneCall, RaisingKeepsTextsAndFetchesOciText)
{
    InFreshProcess([] {
        auto raise = Sym<int (*)(ExtProcInfo*, int, const char*, ...)>("JXS_raise_application_error");
        auto last = Sym<const char* (*)(ExtProcInfo*)>("JXS_lastOciError");
        auto get_int = Sym<int (*)(ExtProcInfo*, const OCINumber*, int32_t*)>("JXS_get_int");
        ExtProcInfo* ctx = Begin();
        ASSERT_NE(ctx, nullptr);
        EXPECT_STREQ(last(ctx), "Unable to retrieve message");
        // Refuses the call memory that the message text would need; the fixed fallback text must
        // come back instead.
        H().fail("ociepacm", 1, "");
        EXPECT_STREQ(last(ctx), "Unable to retrieve message");
        // The text goes in as an argument of "%s", so the %d and %s inside it have to arrive
        // unchanged and must not be taken as conversions.
        EXPECT_EQ(raise(ctx, 20004, "%s", "Error generating shape from text: POINT (1 %d %s) (-1).\n"), -1);
        std::string long_text(10000, 'w');
        // A text of 10000 characters is cut to 8191, which with the terminator makes 8192 bytes.
        EXPECT_EQ(raise(ctx, 20004, "%s", long_text.c_str()), -1);
        // With the raising call itself refused, raise still answers -1 and "lost" is not recorded.
        H().fail("ociepmsg", 1, "");
        EXPECT_EQ(raise(ctx, 20004, "%s", "lost"), -1);
        OCINumber bad;
        H().number_set_bad(&bad);
        int32_t v = 0;
        EXPECT_EQ(get_int(ctx, &bad, &v), -1);
        H().call_end();
        Raised r = Errors();
        // Two texts raised directly and one failed conversion make three. Asserted, not just
        // expected, because the lines below index into the list.
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0], (std::pair<int, std::string>{20004, "Error generating shape from text: POINT (1 %d %s) (-1).\n"}));
        EXPECT_EQ(r[1].second, std::string(8191, 'w'));
        EXPECT_EQ(r[2], (std::pair<int, std::string>{20001, "number not convertible"}));
    });
}

// Values must come back exactly, compared with == even for the real 2.5e-3. The number -(2^40)
// fits 64 bits but not 32, so the same OCINumber reads well through get_int64 and fails through
// get_int, which raises the single error counted at the end.
TEST(MorvaneCall, NumbersConvertBothWays)
{
    InFreshProcess([] {
        auto get_int = Sym<int (*)(ExtProcInfo*, const OCINumber*, int32_t*)>("JXS_get_int");
        auto get_int64 = Sym<int (*)(ExtProcInfo*, const OCINumber*, int64_t*)>("JXS_get_int64");
        auto get_real = Sym<int (*)(ExtProcInfo*, const OCINumber*, int, double*)>("JXS_get_real");
        auto set_int64 = Sym<int (*)(ExtProcInfo*, OCINumber*, int, int64_t)>("JXS_set_int64");
        auto set_real = Sym<int (*)(ExtProcInfo*, OCINumber*, int, double)>("JXS_set_real");
        ExtProcInfo* ctx = Begin();
        OCINumber n;
        EXPECT_EQ(set_int64(ctx, &n, OCI_NUMBER_SIGNED, -(1ll << 40)), 0);
        int64_t big = 0;
        EXPECT_EQ(get_int64(ctx, &n, &big), 0);
        EXPECT_EQ(big, -(1ll << 40));
        int32_t small = 0;
        EXPECT_EQ(get_int(ctx, &n, &small), -1);  // beyond 32 bits
        EXPECT_EQ(set_real(ctx, &n, 8, 2.5e-3), 0);
        double d = 0;
        EXPECT_EQ(get_real(ctx, &n, 8, &d), 0);
        EXPECT_EQ(d, 2.5e-3);
        H().call_end();
        EXPECT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0].first, 20001);
    });
}

// The log switch and the injected failures are separate: with the log off nothing is logged
// but every armed failure still strikes on its count, also after another one has struck and
// gone; with the log back on entries appear again.
TEST(MorvaneCall, InjectionsStrikeWithTheLogOff)
{
    InFreshProcess([] {
        auto get_int = Sym<int (*)(ExtProcInfo*, const OCINumber*, int32_t*)>("JXS_get_int");
        auto get_real = Sym<int (*)(ExtProcInfo*, const OCINumber*, int, double*)>("JXS_get_real");
        OCINumber n;
        H().number_set_int(&n, 7);
        ExtProcInfo* ctx = Begin();
        // The context is made before anything is armed, so the OCI calls of set-up cannot use up
        // the counts.
        H().call_end();
        H().log_enable(0);
        H().fail("OCINumberToInt", 2, "int refused");
        H().fail("OCINumberToReal", 3, "real refused");
        // The two counts run separately. Integer reads are steps 0, 2, 3 and 7, so the second one,
        // step 2, is refused; real reads are steps 1, 4, 5 and 6, so the third, step 5, is
        // refused. Reads after a strike succeed again, since an injection strikes once.
        struct {
            bool real;
            int expected;  // 0 or the raised number
        } steps[] = {{false, 0}, {true, 0},  {false, 20001}, {false, 0},
                     {true, 0},  {true, 20001}, {true, 0},   {false, 0}};
        ctx = Begin();
        int step = 0;
        for (const auto& s : steps) {
            int32_t i = 0;
            double d = 0;
            const int rc = s.real ? get_real(ctx, &n, 8, &d) : get_int(ctx, &n, &i);
            EXPECT_EQ(rc == 0 ? 0 : 20001, s.expected) << "step " << step;
            if (rc == 0) {
                EXPECT_EQ(s.real ? d : i, 7) << "step " << step;
            }
            ++step;
        }
        EXPECT_EQ(H().log_count(), 0);
        H().call_end();
        // Raised errors are recorded even with the log off, in the order in which the injections
        // struck.
        EXPECT_EQ(Errors(), (Raised{{20001, "int refused"}, {20001, "real refused"}}));

        // An injection with the count -1 is removed by fail_clear too, as the successful reads
        // after it show.
        H().fail("OCINumberToInt", -1, "always refused");
        H().fail_clear();
        ctx = Begin();
        int32_t i = 0;
        EXPECT_EQ(get_int(ctx, &n, &i), 0);
        H().log_enable(1);
        EXPECT_EQ(get_int(ctx, &n, &i), 0);
        // Two reads were made in this call, but only the one after log_enable(1) leaves an entry.
        EXPECT_EQ(Log(), std::vector<std::string>{"OCINumberToInt"});
        H().call_end();
    });
}

using ReadShapeFn = int (*)(ExtProcInfo*, OCILobLocator*, void**, int);
using ReadTextFn = int (*)(ExtProcInfo*, OCILobLocator*, char**);
using WriteLobFn = int (*)(ExtProcInfo*, OCILobLocator*, const void*, uint64_t, uint64_t, int);
using SetTextFn = int (*)(ExtProcInfo*, char*, OCILobLocator*, int32_t*);

// The geometry read uses a buffer kept in the context. It grows when a BLOB does not fit, stays
// for later calls, and is left as it was by an empty BLOB.
TEST(MorvaneLob, BlobReadsGrowOnceAndEmptyBlobsReadNothing)
{
    InFreshProcess([] {
        auto read = Sym<ReadShapeFn>("JXS_read_geometry_shape");
        std::string bytes(20000, '\0');
        // Since 7 is odd, the bytes run through all 256 values, zero included, before repeating. A
        // read that stopped at a null byte would be noticed.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
        OCILobLocator* blob = H().lob_new(0);
        H().lob_set(blob, bytes.data(), bytes.size());
        ASSERT_NE(Begin(), nullptr);  // the context exists before the reads
        H().call_end();
        for (int round = 0; round < 2; ++round) {
            ExtProcInfo* ctx = Begin();
            void* out = nullptr;
            EXPECT_EQ(read(ctx, blob, &out, 1), 0);
            EXPECT_EQ(ctx->points1.capacity, 20000u);
            // The first block of 16384 is too small for 20000 bytes, so round 0 allocates 20001,
            // one byte more than the capacity recorded. Round 1 finds room and allocates nothing.
            EXPECT_EQ(ProcessAllocations(Log()),
                      round == 0 ? std::vector<std::string>{"20001"} : std::vector<std::string>{});
            ASSERT_EQ(out, ctx->points1.current);
            EXPECT_EQ(std::memcmp(out, bytes.data(), bytes.size()), 0);
            H().call_end();
        }
        ExtProcInfo* ctx = Begin();
        OCILobLocator* empty = H().lob_new(0);
        void* out = nullptr;
        // An empty BLOB succeeds without a read and still answers the buffer, which holds the
        // bytes of the previous geometry. A caller has to go by the length, not by the contents or
        // a null pointer.
        EXPECT_EQ(read(ctx, empty, &out, 1), 0);
        EXPECT_EQ(out, ctx->points1.current);
        EXPECT_EQ(CountIn(Log(), "OCILobRead2"), 0);
        EXPECT_EQ(std::memcmp(out, bytes.data(), 100), 0);  // the earlier bytes stay
        H().fail("OCILobRead2", 1, "read refused");
        EXPECT_EQ(read(ctx, blob, &out, 2), -1);
        H().call_end();
        EXPECT_EQ(Errors(), (Raised{{20003, "read refused"}}));
    });
}

// Many locators made one after another, short and long, each keep their own bytes, read back
// whole.
TEST(MorvaneLob, ManyLocatorsKeepTheirOwnBytes)
{
    InFreshProcess([] {
        auto read = Sym<ReadShapeFn>("JXS_read_geometry_shape");
        std::vector<OCILobLocator*> lobs;
        std::vector<std::string> contents;
        for (int i = 0; i < 700; ++i) {
            // Lengths run from 1 byte (i = 0, just "0") to 152 (i = 149, 149 letters and three
            // digits). The number at the end makes each content different, so swapped locators
            // would show.
            contents.push_back(std::string(static_cast<size_t>(i % 150), static_cast<char>('a' + i % 26)) +
                               std::to_string(i));
            lobs.push_back(H().lob_new(i % 3 == 0 ? 1 : 0));
            H().lob_set(lobs.back(), contents.back().data(), contents.back().size());
        }
        // Checked only after the last locator is made, so that one overwriting the bytes of an
        // earlier one would be caught.
        for (size_t i = 0; i < lobs.size(); ++i) {
            size_t len = 0;
            const void* data = H().lob_data(lobs[i], &len);
            ASSERT_EQ(std::string(static_cast<const char*>(data), len), contents[i]) << "locator " << i;
            EXPECT_FALSE(H().lob_is_temporary(lobs[i]));
        }
        ExtProcInfo* ctx = Begin();
        // Indexes 1, 4, 7 and so on are never divisible by 3, and so are never among the CLOBs
        // made above.
        for (size_t i = 1; i < lobs.size(); i += 3) {  // the BLOBs
            void* out = nullptr;
            ASSERT_EQ(read(ctx, lobs[i], &out, 1), 0);
            EXPECT_EQ(std::string(static_cast<const char*>(out), contents[i].size()), contents[i]) << "locator " << i;
        }
        H().call_end();
    });
}

// Writes into a BLOB keep what they do not cover and fill a gap with zero bytes, whether the
// BLOB is short or has grown long, and a shorter set replaces a long content whole.
TEST(MorvaneLob, WritesGrowAShortBlobAndKeepItsBytes)
{
    InFreshProcess([] {
        using Write2 = sword (*)(OCISvcCtx*, OCIError*, OCILobLocator*, oraub8*, oraub8*, oraub8, void*, oraub8,
                                 ub1, void*, void*, ub2, ub1);
        auto write = Sym<Write2>("OCILobWrite2");
        ASSERT_NE(write, nullptr);
        OCILobLocator* lob = H().lob_new(0);
        // The temporary string lives until the end of this statement, so lob_set has to take a
        // copy of the bytes.
        H().lob_set(lob, std::string(90, 'a').data(), 90);
        // Offsets count from 1 and the steps build on each other. The 90 bytes stay 90 after the
        // first write; the second keeps 84 and adds 20, making 104; the third starts at 108, so
        // bytes 105 to 107 become zeros and the length 109; the last changes byte 1 only.
        struct {
            oraub8 offset;
            size_t count;
            char c;
            std::string expected;
        } steps[] = {
            {5, 3, 'b', std::string(4, 'a') + "bbb" + std::string(83, 'a')},
            {85, 20, 'c', std::string(4, 'a') + "bbb" + std::string(77, 'a') + std::string(20, 'c')},
            {108, 2, 'd', std::string(4, 'a') + "bbb" + std::string(77, 'a') + std::string(20, 'c') +
                              std::string(3, '\0') + "dd"},
            {1, 1, 'e', "e" + std::string(3, 'a') + "bbb" + std::string(77, 'a') + std::string(20, 'c') +
                            std::string(3, '\0') + "dd"},
        };
        for (const auto& st : steps) {
            std::string bytes(st.count, st.c);
            oraub8 amount = st.count, chars = 0;
            ASSERT_EQ(write(nullptr, nullptr, lob, &amount, &chars, st.offset, bytes.data(), bytes.size(), 0, nullptr,
                            nullptr, 0, 0),
                      OCI_SUCCESS);
            size_t len = 0;
            const char* data = static_cast<const char*>(H().lob_data(lob, &len));
            EXPECT_EQ(std::string(data, len), st.expected) << "offset " << st.offset;
        }
        H().lob_set(lob, "short", 5);
        size_t len = 0;
        const char* data = static_cast<const char*>(H().lob_data(lob, &len));
        EXPECT_EQ(std::string(data, len), "short");
        // The source lies inside the LOB's own content, so the new bytes must be secured before
        // the old ones are released or overwritten.
        H().lob_set(lob, data + 1, 3);  // from its own bytes
        data = static_cast<const char*>(H().lob_data(lob, &len));
        EXPECT_EQ(std::string(data, len), "hor");
    });
}

TEST(MorvaneLob, ClobReadsOfferBytesByCharacterSet)
{
    for (const char* charset : {"AL32UTF8", "AL16UTF16"}) {
        SCOPED_TRACE(charset);
        InFreshProcess([charset] {
            // Has to come before Begin, because the context takes the session's character set when
            // it is created.
            H().set_charset(charset);
            auto read = Sym<ReadTextFn>("JXS_read_geometry_string");
            std::string text(5000, 'p');
            OCILobLocator* clob = H().lob_new(1);
            H().lob_set(clob, text.data(), text.size());
            ExtProcInfo* ctx = Begin();
            char* out = nullptr;
            EXPECT_EQ(read(ctx, clob, &out), 0);
            bool utf16 = std::string(charset) == "AL16UTF16";
            // The CLOB has 5000 characters. In AL32UTF8 a character may need 4 bytes, so 5000 * 4
            // = 20000 are offered; for AL16UTF16 the offer is 5000.
            EXPECT_EQ(H().lob_last_offer(), utf16 ? 5000u : 20000u);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(std::string(out), text);  // terminated inside the block
            // The block must be larger than the offer, or a read that fills it would leave no room
            // for the terminator.
            EXPECT_GT(ctx->geometry_text.capacity, H().lob_last_offer());
            H().fail("OCILobRead2", 1, "read refused");
            EXPECT_EQ(read(ctx, clob, &out), -1);
            H().call_end();
            // Here the raised text is the layer's own, not the injected "read refused", and its
            // length is the number of bytes offered.
            std::string expected = utf16 ? "OCILobRead2: (-1) Length: 5000 nbytes: 0"
                                         : "OCILobRead2: (-1) Length: 20000 nbytes: 0";
            EXPECT_EQ(Errors(), (Raised{{20001, expected}}));
        });
    }
}

// Below 64000 bytes the data goes straight into the output LOB; from 64000 on it reaches the
// output through an OCILobCopy2. Both ways must leave the bytes behind the written part alone.
TEST(MorvaneLob, WritesStageFrom64000AndKeepTheTail)
{
    InFreshProcess([] {
        auto write = Sym<WriteLobFn>("JXS_write_lob");
        const struct {
            size_t amount;
            int copies;
        } cases[] = {{63999, 0}, {64000, 1}};
        for (const auto& c : cases) {
            OCILobLocator* out = H().lob_new(0);
            // Longer than either amount written, so a path that trimmed the output would change
            // the length 70000.
            std::string tail(70000, 't');
            H().lob_set(out, tail.data(), tail.size());
            std::string data(c.amount, 'd');
            ExtProcInfo* ctx = Begin();
            EXPECT_EQ(write(ctx, out, data.data(), data.size(), data.size(), 0), 0);
            EXPECT_EQ(CountIn(Log(), "OCILobCopy2"), c.copies) << c.amount;
            H().call_end();
            size_t len = 0;
            const char* got = static_cast<const char*>(H().lob_data(out, &len));
            EXPECT_EQ(len, 70000u);
            EXPECT_EQ(std::string(got, c.amount), data);
            EXPECT_EQ(got[c.amount], 't');
        }
        ExtProcInfo* ctx = Begin();
        auto set_shptxt = Sym<SetTextFn>("JXS_set_shptxt");
        OCILobLocator* clob = H().lob_new(1);
        char empty[1] = "";
        int32_t length = -1;
        // Empty text is refused with an error, and the length stays at its starting -1.
        EXPECT_EQ(set_shptxt(ctx, empty, clob, &length), -1);
        EXPECT_EQ(length, -1);
        char text[] = "POINT (1 2)";
        EXPECT_EQ(set_shptxt(ctx, text, clob, &length), 0);
        EXPECT_EQ(length, 11);
        // A successful write empties the source text, so the caller cannot use it again
        // afterwards.
        EXPECT_EQ(text[0], '\0');
        H().fail("OCILobWrite2", 1, "write refused");
        EXPECT_EQ(write(ctx, clob, "x", 1, 1, 1), -1);
        H().call_end();
        EXPECT_EQ(Errors(), (Raised{{20003, "Attempting to write 0 bytes to binary (BLOB)"}, {20003, "write refused"}}));
    });
}

// The writer switches the character set id to 873 for the XML text and must put the session's 31
// back, whether the write succeeds or fails. Otherwise later text in the same process would be
// written under the wrong id.
TEST(MorvaneLob, XmlTextIsWrittenAsUtf8AndTheSessionIdComesBack)
{
    InFreshProcess([] {
        H().set_charset("WE8ISO8859P1");
        auto set_xml = Sym<SetTextFn>("JXS_set_xmltxt");
        for (bool fails : {false, true}) {
            ExtProcInfo* ctx = Begin();
            EXPECT_EQ(ctx->charset_id, 31);
            std::strcpy(ctx->xmltext_block, "<a/>");
            OCILobLocator* clob = H().lob_new(1);
            if (fails) H().fail("OCILobWrite2", 1, "write refused");
            int32_t length = -1;
            EXPECT_EQ(set_xml(ctx, ctx->xmltext_block, clob, &length), fails ? -1 : 0);
            EXPECT_EQ(H().lob_last_write_csid(), 873);
            EXPECT_EQ(ctx->charset_id, 31);
            EXPECT_EQ(length, fails ? -1 : 4);
            // Only a successful write empties the XML block; after a refusal the text and the
            // length are as before.
            EXPECT_EQ(ctx->xmltext_block[0], fails ? '<' : '\0');
            H().call_end();
        }
    });
}

// ---- zip codec ----

std::string SampleText()
{
    // Must produce the same bytes as the Python expression below, 5000 lines numbered from 0,
    // since the inflate test compares one with the other.
    std::string s;
    for (int i = 0; i < 5000; ++i) s += "line " + std::to_string(i) + " of the text\n";
    return s;
}

// Strings inside use single quotes because the code is later put in double quotes for the shell.
// The doubled backslash leaves \n for Python to turn into a line end.
constexpr char kPythonSample[] =
    "import zlib,sys;"
    "d=b''.join(b'line %d of the text\\n'%i for i in range(5000));"
    "sys.stdout.buffer.write(zlib.compress(d,9))";

// Answers what the program writes to standard output, with null bytes kept because it is appended
// by count. The answer is empty when the pipe cannot be opened. The code must hold no double
// quotes, dollar signs or backquotes, which the shell would interpret.
std::string RunPython(const std::string& code, const std::string& input_file = "")
{
    std::string cmd = std::string(DEBIAN_PYTHON) + " -c \"" + code + "\"";
    if (!input_file.empty()) cmd += " < " + input_file;
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    if (!p) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

using InitFn = int (*)(void**);
using RunFn = int (*)(void*, void*, unsigned int*, const void*, unsigned int);
using EndFn = int (*)(void*);

TEST(MorvaneCodec, InflatesPythonStreamsAtExactCapacity)
{
    // Python runs in the parent before the fork; the child works on its copy of the stream.
    std::string stream = RunPython(kPythonSample);
    ASSERT_FALSE(stream.empty());
    std::string text = SampleText();
    InFreshProcess([&] {
        auto init = Sym<InitFn>("JXS_inflate_init");
        auto inflate = Sym<RunFn>("JXS_inflate");
        auto end = Sym<EndFn>("JXS_inflate_end");
        void* h = nullptr;
        ASSERT_EQ(init(&h), 0);
        std::vector<char> out(text.size());
        for (int round = 0; round < 2; ++round) {  // the stream is reset after a success
            // Goes in as the room in the output and comes back as the bytes written, so it has to
            // be set again before each run.
            unsigned int len = static_cast<unsigned int>(out.size());
            // Cleared so that the second round cannot pass on bytes left by the first.
            std::memset(out.data(), 0, out.size());
            EXPECT_EQ(inflate(h, out.data(), &len, stream.data(), static_cast<unsigned int>(stream.size())), 0);
            EXPECT_EQ(len, text.size());
            EXPECT_EQ(std::string(out.data(), len), text);
        }
        unsigned int short_len = static_cast<unsigned int>(text.size() - 1);
        // One byte too little room gives 1, not 0, with the output filled to its end and the
        // length saying so.
        EXPECT_EQ(inflate(h, out.data(), &short_len, stream.data(), static_cast<unsigned int>(stream.size())), 1);
        EXPECT_EQ(short_len, text.size() - 1);
        EXPECT_EQ(end(h), 0);

        // A new handle, because the previous stream stopped unfinished and only a success is known
        // to reset it.
        ASSERT_EQ(init(&h), 0);
        unsigned int len = static_cast<unsigned int>(out.size());
        EXPECT_EQ(inflate(h, out.data(), &len, stream.data(), 10), 1);  // cut stream
        // A missing handle or length pointer is answered with -65, a different status from the 1
        // for a stream that could not be finished.
        EXPECT_EQ(inflate(nullptr, out.data(), &len, stream.data(), 10), -65);
        EXPECT_EQ(inflate(h, out.data(), nullptr, stream.data(), 10), -65);
        EXPECT_EQ(init(nullptr), -65);
        EXPECT_EQ(end(nullptr), -65);
        EXPECT_EQ(end(h), 0);
    });
}

// The child compresses into a file and the parent lets Python decompress it, so the format is
// checked by another implementation. The rest of the test passes handles of one kind to the
// routines of the other, which must answer 5.
TEST(MorvaneCodec, DeflatesForPythonAndRefusesTheWrongState)
{
    std::string text = SampleText();
    char path[] = "/tmp/morvane_codecXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed; the child opens the file again by its path.
    close(fd);
    InFreshProcess([&] {
        auto dinit = Sym<InitFn>("JXS_deflate_init");
        auto deflate = Sym<RunFn>("JXS_deflate");
        auto dend = Sym<EndFn>("JXS_deflate_end");
        auto iinit = Sym<InitFn>("JXS_inflate_init");
        auto iend = Sym<EndFn>("JXS_inflate_end");
        void* h = nullptr;
        ASSERT_EQ(dinit(&h), 0);
        // The extra 1024 bytes are room for the stream's framing, so the output cannot be the
        // reason for a failure.
        std::vector<char> out(text.size() + 1024);
        unsigned int len = static_cast<unsigned int>(out.size());
        ASSERT_EQ(deflate(h, out.data(), &len, text.data(), static_cast<unsigned int>(text.size())), 0);
        FILE* f = std::fopen(path, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(out.data(), 1, len, f);
        std::fclose(f);
        EXPECT_EQ(dend(h), 0);

        void* inflating = nullptr;
        ASSERT_EQ(iinit(&inflating), 0);
        len = static_cast<unsigned int>(out.size());
        EXPECT_EQ(deflate(inflating, out.data(), &len, text.data(), 10), 5);
        // A refused run must not touch the length, so it still holds the capacity passed in.
        EXPECT_EQ(len, out.size());
        EXPECT_EQ(dend(inflating), 5);  // ends the wrong kind: 5, the handle still released

        void* deflating = nullptr;
        ASSERT_EQ(dinit(&deflating), 0);
        EXPECT_EQ(iend(deflating), 5);
    });
    // Runs after InFreshProcess has waited for the child, so the file is complete. It is removed
    // only once Python has read it.
    std::string back = RunPython("import zlib,sys;sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))", path);
    std::remove(path);
    EXPECT_EQ(back, text);
}

}  // namespace
