// Set-up and end of every morvane call: the per-process context kept under an OCI context
// key, its process-memory buffers and shape work records and the routines that grow them,
// the call-memory hooks of the coordinate-system library, and getVersion.
#include "oracle/extproc_context.h"

#include "crs/core/qo_memory.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <malloc.h>

extern "C" {

// Prepares the process for each external call and lends it memory that outlives the call.
// JXS_init_ctx must run first: it fetches the call's handles into these globals, finds the stored
// context or builds one, and installs the memory hooks. The other routines then hand out
// process-duration buffers that grow on demand and stay for later calls, while the qo_ hooks take
// call-duration memory through the session and error handles kept here. Failures are mostly raised
// at the point where they occur, so a caller that sees null or a nonzero result only has to leave.
OCIEnv* st_envhp = nullptr;
OCISvcCtx* st_svchp = nullptr;
OCIError* st_errhp = nullptr;
OCISession* st_seshp = nullptr;

}

namespace {

// Stays zero until create_context generates it, then names the stored context for the rest of the
// process. It must keep its value between calls, or JXS_init_ctx would not find the context again.
ub4 key = 0;

// Takes the agent pointer instead of the context because it also serves failures that occur before
// a context exists.
void raise_fixed(OCIExtProcContext* agent, const char* text)
{
    ociepmsg(agent, 20000, text, 0);
}

void raise_oci_text(ExtProcInfo* ctx, int number = 20000)
{
    // The OCI text goes through "%s" so that a percent sign in it is not read as a format.
    JXS_raise_application_error(ctx, number, "%s", JXS_lastOciError(ctx));
}

// A cleared process-duration block, or null.
void* process_alloc(ExtProcInfo* ctx, uint64_t bytes)
{
    // The allocator takes a 32-bit size; without this test the cast below would shorten a larger
    // request and return a block that is too small.
    if (bytes > UINT32_MAX) return nullptr;
    void* p = nullptr;
    if (JXS_MemoryAlloc(ctx->envhp, ctx->errhp, &p, OCI_DURATION_PROCESS, static_cast<ub4>(bytes),
                       OCI_MEMORY_CLEARED) != OCI_SUCCESS)
        return nullptr;
    return p;
}

// Takes the pointer by reference and clears it, so a second call on the same slot does nothing.
void process_free(ExtProcInfo* ctx, void*& block)
{
    if (block) OCIMemoryFree(ctx->envhp, ctx->errhp, block);
    block = nullptr;
}

}  // namespace

namespace jxs_internal {

// Grows a buffer to hold request bytes, allocating alloc_bytes; nothing happens when the
// capacity already suffices. The old content is lost. A failure leaves no block and
// capacity 0; the caller raises.
bool grow_buffer(ExtProcInfo* ctx, JxsBuffer& buffer, uint64_t request, uint64_t alloc_bytes)
{
    // The block is tested as well as the capacity because a request of 0 would otherwise succeed
    // on an empty buffer and leave the caller with a null pointer.
    if (buffer.capacity >= request && buffer.block) return true;
    // The old block goes before the new one is requested, so the two never occupy memory together.
    process_free(ctx, buffer.block);
    buffer.current = nullptr;
    buffer.capacity = 0;
    void* p = process_alloc(ctx, alloc_bytes);
    if (!p) return false;
    buffer.block = buffer.current = p;
    // Records the request and not the allocated bytes, because callers may count in other units:
    // shpout asks for 16384 items and allocates 262144 bytes.
    buffer.capacity = request;
    return true;
}

}  // namespace jxs_internal

using jxs_internal::grow_buffer;

extern "C" {

ExtProcInfo* pHandle = nullptr;

}

namespace {

// Points the work records at the context's arrays and coordinate references.
void reset_work_records(ExtProcInfo* ctx)
{
    for (int r = 0; r < 4; ++r) {
        SgShape& s = ctx->work[r].feature_shape;
        s.points = ctx->work_arrays[r].points_current;
        // Z and measure pointers start each call as null; shape_allocate attaches the kept arrays
        // again when a record is requested. The record's capacity is left alone, since it still
        // describes those arrays.
        s.zvalues = nullptr;
        s.mvalues = nullptr;
        s.coordref = ctx->work_arrays[r].coordref;
    }
}

bool alloc_initial(ExtProcInfo* ctx, JxsBuffer& b, const char* failure)
{
    if (grow_buffer(ctx, b, JXS_INITIAL_BYTES, JXS_INITIAL_BYTES)) return true;
    raise_fixed(ctx->with_context, failure);
    return false;
}

// Step 8 of creation: result number, work records, engine buffers, text-writer arrays.
bool create_work_space(ExtProcInfo* ctx)
{
    // Lives in process memory because getVersion returns this pointer to the agent after its own
    // work is done.
    ctx->result_number = static_cast<OCINumber*>(process_alloc(ctx, sizeof(OCINumber)));
    if (!ctx->result_number) return false;
    for (int r = 0; r < 4; ++r) {
        JxsWorkArrays& a = ctx->work_arrays[r];
        // 16384 points of 16 bytes take 262144 bytes; each z or measure array below takes half of
        // that.
        a.points_block = static_cast<SgSimpleIntPoint*>(process_alloc(ctx, JXS_WORK_POINTS * 16ull));
        if (!a.points_block) return false;
        a.points_current = a.points_block;
        if (r < 3) {
            a.z_block = static_cast<int64_t*>(process_alloc(ctx, JXS_WORK_POINTS * 8ull));
            if (!a.z_block) return false;
            a.m_block = static_cast<int64_t*>(process_alloc(ctx, JXS_WORK_POINTS * 8ull));
            if (!a.m_block) return false;
            a.z_current = a.z_block;
            a.m_current = a.m_block;
        }
        a.coordref = static_cast<SgCoordRef*>(process_alloc(ctx, sizeof(SgCoordRef)));
        if (!a.coordref) return false;
        SgShape& s = ctx->work[r].feature_shape;
        // Four bytes take in the terminator of the three-letter string.
        std::memcpy(s.magic, "HiL", 4);
        s.capacity = JXS_WORK_POINTS;
    }
    // Has to follow the loop, because it copies the array and coordinate-reference pointers
    // allocated there.
    reset_work_records(ctx);
    if (!grow_buffer(ctx, ctx->shpout, JXS_WORK_POINTS, JXS_WORK_POINTS * 16ull)) return false;
    for (JxsBuffer* b : {&ctx->workspace, &ctx->shape_buffer, &ctx->buffer_engine})
        if (!grow_buffer(ctx, *b, JXS_INITIAL_BYTES, JXS_INITIAL_BYTES)) return false;
    JxsTextWriterArea& t = ctx->text_writer;
    t.part_offsets = static_cast<int32_t*>(process_alloc(ctx, 4000));
    t.xy = static_cast<double*>(process_alloc(ctx, 16000));
    t.z = static_cast<double*>(process_alloc(ctx, 8000));
    t.m = static_cast<double*>(process_alloc(ctx, 8000));
    if (!t.part_offsets || !t.xy || !t.z || !t.m) return false;
    // All four capacities count entries per part or point, not bytes: 4000 bytes hold 1000
    // offsets, 16000 hold 1000 pairs of doubles, and 8000 hold 1000 single doubles.
    t.part_capacity = t.xy_capacity = t.z_capacity = t.m_capacity = 1000;
    return true;
}

// The agent process runs one call after another, each taking and releasing its call memory and
// work arrays from the C heap. Left to its defaults the heap hands the freed top back to the
// system after a call whose memory passes 128 KiB and maps larger blocks afresh each time, so
// every such call pays again for clearing pages and for the unmapping; keeping up to 64 MiB
// free and serving blocks up to 32 MiB from the heap lets the next call reuse the memory.
void keep_heap_between_calls()
{
    // Setting these values also turns off glibc's own adjustment of the two thresholds, so they
    // stay fixed for the process.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

// Creates the context of this process; null after raising.
ExtProcInfo* create_context(OCIExtProcContext* agent)
{
    keep_heap_between_calls();
    void* mem = nullptr;
    if (JXS_MemoryAlloc(st_envhp, st_errhp, &mem, OCI_DURATION_PROCESS, sizeof(ExtProcInfo),
                       OCI_MEMORY_CLEARED) != OCI_SUCCESS) {
        raise_fixed(agent, "Failed to get OCI Memory");
        return nullptr;
    }
    ExtProcInfo* ctx = static_cast<ExtProcInfo*>(mem);
    // The agent pointer and handles must be in place before the first buffer is requested, since
    // the allocation helpers and the error routines read them from the context.
    ctx->with_context = agent;
    ctx->envhp = st_envhp;
    ctx->svchp = st_svchp;
    ctx->errhp = st_errhp;
    ctx->seshp = st_seshp;
    // The two arrays run in parallel: index 0 pairs the BLOB kind with its slot, index 1 the CLOB
    // kind. The session duration lets the temporary LOBs serve later calls.
    const ub1 kinds[2] = {OCI_TEMP_BLOB, OCI_TEMP_CLOB};
    OCILobLocator** slots[2] = {&ctx->temp_blob, &ctx->temp_clob};
    for (int i = 0; i < 2; ++i) {
        if (OCIDescriptorAlloc(st_envhp, reinterpret_cast<void**>(slots[i]), OCI_DTYPE_LOB, 0, nullptr) !=
                OCI_SUCCESS ||
            OCILobCreateTemporary(st_svchp, st_errhp, *slots[i], 0, SQLCS_IMPLICIT, kinds[i], 0,
                                  OCI_DURATION_SESSION) != OCI_SUCCESS) {
            raise_fixed(agent, "Failed to get OCI Memory");
            return nullptr;
        }
    }
    if (!alloc_initial(ctx, ctx->points1, "Failed to get POINTS Memory") ||
        !alloc_initial(ctx, ctx->points2, "Failed to get POINTS2 Memory") ||
        !alloc_initial(ctx, ctx->geometry_text, "Failed to get Geometry buffer Memory"))
        return nullptr;
    // The context keeps these two buffers as separate fields, so they are allocated through local
    // records and handed over once both exist.
    JxsBuffer xml{}, xmltext{};
    if (!alloc_initial(ctx, xml, "Failed to get XML buffer Memory") ||
        !alloc_initial(ctx, xmltext, "Failed to get XML text buffer Memory"))
        return nullptr;
    ctx->xml_block = xml.block;
    ctx->xml_capacity = xml.capacity;
    ctx->xmltext_block = static_cast<char*>(xmltext.block);
    ctx->xmltext_capacity = static_cast<uint32_t>(xmltext.capacity);

    // The character set's name is read and turned into its numeric id once; later calls reuse the
    // stored id.
    OraText charset[100] = {0};
    if (OCINlsGetInfo(st_envhp, st_errhp, charset, sizeof charset, OCI_NLS_CHARACTER_SET) != OCI_SUCCESS) {
        raise_oci_text(ctx);
        return nullptr;
    }
    ctx->charset_id = OCINlsCharSetNameToId(st_envhp, charset);
    if (!create_work_space(ctx)) {
        raise_oci_text(ctx);
        return nullptr;
    }
    OCIContextGenerateKey(st_envhp, st_errhp, &key);
    // Storing comes last, so a context whose creation failed part way is never found by a later
    // call.
    if (OCIContextSetValue(st_envhp, st_errhp, OCI_DURATION_PROCESS, reinterpret_cast<const ub1*>(&key),
                           sizeof key, ctx) != OCI_SUCCESS) {
        raise_oci_text(ctx);
        return nullptr;
    }
    return ctx;
}

}  // namespace

extern "C" {

namespace {
// JXS_init_ctx sets it back to zero, so a refusal in one call does not colour the next.
unsigned long g_memory_refused = 0;  // requests refused since the current call began
}

void JXS_note_memory_refused(void) { ++g_memory_refused; }

int JXS_memory_refused(void) { return g_memory_refused != 0; }

// The status passes through unchanged and the refusal is only counted, so callers must still test
// the result.
sword JXS_MemoryAlloc(void* hdl, OCIError* err, void** mem, OCIDuration dur, ub4 size, ub4 flags)
{
    const sword rc = OCIMemoryAlloc(hdl, err, mem, dur, size, flags);
    if (rc != OCI_SUCCESS) JXS_note_memory_refused();
    return rc;
}

sword JXS_MemoryResize(void* hdl, OCIError* err, void** mem, ub4 newsize, ub4 flags)
{
    const sword rc = OCIMemoryResize(hdl, err, mem, newsize, flags);
    if (rc != OCI_SUCCESS) JXS_note_memory_refused();
    return rc;
}

// Null means that the error has already been raised. The order matters: handles first, then the
// context lookup that uses them, then the file interface and the hooks.
ExtProcInfo* JXS_init_ctx(OCIExtProcContext* with_context)
{
    // Cleared before anything else so that refusals while the context is being built count for
    // this call.
    g_memory_refused = 0;
    if (ociepgoe(with_context, &st_envhp, &st_svchp, &st_errhp) != OCI_SUCCESS) {
        raise_fixed(with_context, "Failed to get OCI connection");
        return nullptr;
    }
    if (OCIAttrGet(st_svchp, OCI_HTYPE_SVCCTX, &st_seshp, nullptr, OCI_ATTR_SESSION, st_errhp) != OCI_SUCCESS) {
        raise_fixed(with_context, "Failed to get session handle");
        return nullptr;
    }
    void* found = nullptr;
    if (OCIContextGetValue(st_envhp, st_errhp, reinterpret_cast<const ub1*>(&key), sizeof key, &found) !=
        OCI_SUCCESS) {
        raise_fixed(with_context, "Failed to get OCI Context");
        return nullptr;
    }
    ExtProcInfo* ctx = static_cast<ExtProcInfo*>(found);
    // A stored context still holds the agent pointer and handles of an earlier call. The ones
    // replaced here are what error raising and process allocation use.
    if (ctx) {
        ctx->with_context = with_context;
        ctx->envhp = st_envhp;
        ctx->svchp = st_svchp;
        ctx->errhp = st_errhp;
        reset_work_records(ctx);
    } else {
        ctx = create_context(with_context);
        if (!ctx) return nullptr;
    }
    // Set before the hooks are installed and only once a usable context exists.
    pHandle = ctx;
    if (OCIFileInit(ctx->envhp, ctx->errhp) != OCI_SUCCESS) {
        raise_oci_text(ctx);
        return nullptr;
    }
    qo_memsetfunc(nullptr, qo_memalloc_, qo_memrealloc_, qo_memdealloc_);
    JXS_install_shape_hooks();
    return ctx;
}

// Ends only the file interface opened by JXS_init_ctx; the context and its buffers stay for the
// next call.
int JXS_OciTerminate(ExtProcInfo* ctx)
{
    return OCIFileTerm(ctx->envhp, ctx->errhp);
}

// A which of 1 selects the first buffer and any other value the second, so two geometries can be
// held at once. The pointer stays valid until the same buffer grows. On failure out is not
// written.
int JXS_alloc_points_buffer(ExtProcInfo* ctx, int bytes, void** out, int which)
{
    JxsBuffer& b = which == 1 ? ctx->points1 : ctx->points2;
    uint64_t request = bytes < 0 ? 0 : static_cast<uint64_t>(bytes);
    if (!grow_buffer(ctx, b, request, request)) {
        raise_fixed(ctx->with_context, "Failed to get POINTS2 Memory");
        return -1;
    }
    *out = b.block;
    return 0;
}

// A negative size counts as 0. Growth discards the old content, so pointers from an earlier
// request must not be used after a larger one.
int JXS_alloc_shape_buffer(ExtProcInfo* ctx, int bytes, void** out)
{
    uint64_t request = bytes < 0 ? 0 : static_cast<uint64_t>(bytes);
    if (!grow_buffer(ctx, ctx->shape_buffer, request, request)) {
        raise_fixed(ctx->with_context, "Failed to get SHAPE_BUFFER Memory");
        return -1;
    }
    *out = ctx->shape_buffer.current;
    return 0;
}

// Capacity is kept in items: asking for 20000 allocates 320000 bytes and records 20000. From
// 268435456 items on, the byte count passes 32 bits and process_alloc refuses it.
int JXS_shpbuf_allocate(ExtProcInfo* ctx, int items)
{
    uint64_t n = items < 0 ? 0 : static_cast<uint64_t>(items);
    if (!grow_buffer(ctx, ctx->shpout, n, n * 16)) {
        raise_fixed(ctx->with_context, "Failed to get SHPOUT buffer memory");
        return -1;
    }
    return 0;
}

int JXS_alloc_shptxt_buffer(ExtProcInfo* ctx, int n, const void* z, const void* m)
{
    uint64_t count = n < 0 ? 0 : static_cast<uint64_t>(n);
    // Only the presence of z and m is tested; their values are not read. Measures take the largest
    // size even without z.
    uint64_t per_point = m ? 103 : z ? 78 : 53;
    // 200 points with z need 15600 + 600 + 30 = 16230 bytes and fit the initial 16384; with
    // measures they need 21230, so the buffer grows.
    uint64_t bytes = count * per_point + 3 * count + 30;  // at most 2^31 * 106: no 64-bit overflow
    if (!grow_buffer(ctx, ctx->geometry_text, bytes, bytes)) {
        raise_fixed(ctx->with_context, "Failed to get GEOMETRY STRING buffer memory");
        return -1;
    }
    return 0;
}

// Reserves four bytes for each unit of n. Failure returns 20007, unlike the -1 of the neighbouring
// routines.
int JXS_alloc_xmltxt_buffer(ExtProcInfo* ctx, int n)
{
    uint64_t bytes = 4 * static_cast<uint64_t>(n < 0 ? 0 : n);
    // The largest n that passes is 1073741823, which needs 4294967292 bytes.
    if (bytes > UINT32_MAX) {  // the text buffer keeps a 32-bit capacity
        JXS_raise_application_error(ctx, 20007, "%s", "Error allocating xml text string: too long");
        return 20007;
    }
    JxsBuffer b{ctx->xmltext_block, ctx->xmltext_block, ctx->xmltext_capacity};
    bool ok = grow_buffer(ctx, b, bytes, bytes);
    // Written back before the result is tested, because a failed growth has already freed the old
    // block and the context must not keep its address.
    ctx->xmltext_block = static_cast<char*>(b.block);
    ctx->xmltext_capacity = static_cast<uint32_t>(b.capacity);
    if (!ok) {
        raise_oci_text(ctx, 20007);
        return 20007;
    }
    return 0;
}

// The block is not handed back; callers find it in the context's workspace buffer.
int JXS_workspace_base_alloc(ExtProcInfo* ctx, int bytes)
{
    uint64_t request = bytes < 0 ? 0 : static_cast<uint64_t>(bytes);
    if (!grow_buffer(ctx, ctx->workspace, request, request)) {
        raise_fixed(ctx->with_context, "Failed to get WorkSpace Base buffer Memory");
        return -1;
    }
    return 0;
}

}  // extern "C"

namespace {

// Replaces one work array with a block of bytes; the context slot and the record's capacity
// are cleared first, so that a failure leaves no freed block behind for the next reset.
template <typename T>
bool regrow_array(ExtProcInfo* ctx, T*& block, T*& current, uint64_t bytes, const char* failure)
{
    // A void copy is needed because process_free takes a reference to a void pointer, to which a
    // typed slot cannot bind.
    void* old = block;
    block = current = nullptr;
    process_free(ctx, old);
    void* p = process_alloc(ctx, bytes);
    if (!p) {
        raise_fixed(ctx->with_context, failure);
        return false;
    }
    block = current = static_cast<T*>(p);
    return true;
}

// Records are numbered from 1 to 4. The new arrays do not keep the old points, and texts holds the
// messages for the point, z and measure arrays in that order.
int shape_allocate(ExtProcInfo* ctx, int record, int n, const char* const texts[3])
{
    if (record < 1 || record > 4) return -1;
    SgShape& s = ctx->work[record - 1].feature_shape;
    JxsWorkArrays& a = ctx->work_arrays[record - 1];
    // Attached again even when nothing grows, since the start of a call or JXS_shape_allocate_zm
    // may have set the z and measure pointers to null.
    s.points = a.points_current;
    if (record < 4) {
        s.zvalues = a.z_current;
        s.mvalues = a.m_current;
    }
    if (n <= s.capacity && a.points_current) return 0;
    // The limit is 134217727 points, or 2147483632 bytes. The test comes before anything is freed,
    // so a refused request leaves the existing arrays and capacity intact.
    if (n > INT32_MAX / 16) {  // the arrays' byte counts would leave 32 bits
        raise_fixed(ctx->with_context, texts[0]);
        return -1;
    }
    uint64_t count = static_cast<uint64_t>(n);
    s.capacity = 0;
    s.points = nullptr;
    s.zvalues = s.mvalues = nullptr;
    if (!regrow_array(ctx, a.points_block, a.points_current, count * 16, texts[0])) return -1;
    s.points = a.points_current;
    // The fourth record has only points, so its z and measure pointers stay null after growth.
    if (record < 4) {
        if (!regrow_array(ctx, a.z_block, a.z_current, count * 8, texts[1])) return -1;
        if (!regrow_array(ctx, a.m_block, a.m_current, count * 8, texts[2])) return -1;
        s.zvalues = a.z_current;
        s.mvalues = a.m_current;
    }
    // Set only when every array of the record has the new size. After a failure between arrays it
    // stays 0, so the next request for one or more points allocates them all again.
    s.capacity = n;
    return 0;
}

}  // namespace

extern "C" {

int JXS_shape_allocate(ExtProcInfo* ctx, int record, int n)
{
    static const char* const texts[3] = {"Failed to get SHAPE PT buffer Memory",
                                         "Failed to get SHAPE ZPT buffer Memory",
                                         "Failed to get SHAPE MVAL buffer Memory"};
    return shape_allocate(ctx, record, n, texts);
}

// Allocates as JXS_shape_allocate does, then hides the arrays that are not wanted. They stay in
// the context's work arrays, so a later request can attach them again.
int JXS_shape_allocate_zm(ExtProcInfo* ctx, int record, int n, int keep_z, int keep_m)
{
    static const char* const texts[3] = {"Failed to get ALLSHAPE buffer Memory",
                                         "Failed to get ALLSHAPE ZPT buffer Memory",
                                         "Failed to get ALLSHAPE MVAL buffer Memory"};
    int rc = shape_allocate(ctx, record, n, texts);
    if (rc != 0) return rc;
    SgShape& s = ctx->work[record - 1].feature_shape;
    if (!keep_z) s.zvalues = nullptr;
    if (!keep_m) s.mvalues = nullptr;
    return 0;
}

void* JXS_engine_buffer(ExtProcInfo* ctx, JxsBuffer* buffer, size_t bytes)
{
    if (buffer->block && buffer->capacity >= bytes) return buffer->block;
    // The bound leaves room for the extra byte: the largest accepted size, plus one, still fits
    // the 32-bit allocator argument. The capacity leaves that byte out.
    if (bytes >= UINT32_MAX || !grow_buffer(ctx, *buffer, bytes, bytes + 1)) {
        raise_oci_text(ctx);
        return nullptr;
    }
    return buffer->block;
}

void* JXS_engine_buffer_grow(ExtProcInfo* ctx, JxsBuffer* buffer, size_t bytes, size_t keep_bytes)
{
    if (buffer->block && buffer->capacity >= bytes) return buffer->block;
    // Allocated before the old block is released, because the content has to be copied across;
    // both exist for a moment.
    void* p = bytes < UINT32_MAX ? process_alloc(ctx, bytes + 1) : nullptr;
    if (!p) {
        raise_oci_text(ctx);
        return nullptr;  // the old block stays the buffer's
    }
    // The copy is limited to the smaller size, so keep_bytes may exceed the new size but must not
    // exceed what the old block holds.
    if (buffer->block) std::memcpy(p, buffer->block, keep_bytes < bytes ? keep_bytes : bytes);
    process_free(ctx, buffer->block);
    buffer->block = buffer->current = p;
    buffer->capacity = bytes;
    return p;
}

// The caller must replace its pointer with the result even when that is null, because the old
// block is gone by then.
void* JXS_process_regrow(ExtProcInfo* ctx, void* old, size_t keep_bytes, size_t new_bytes)
{
    void* p = new_bytes <= UINT32_MAX ? process_alloc(ctx, new_bytes) : nullptr;
    if (p && old) std::memcpy(p, old, keep_bytes < new_bytes ? keep_bytes : new_bytes);
    process_free(ctx, old);
    if (!p) raise_oci_text(ctx);
    return p;
}

// The memory has the duration of the external call, so OCI releases what is left at the call's end
// and no block may be kept for a later one. The user argument is ignored.
void* qo_memalloc_(void*, size_t size)
{
    void* p = nullptr;
    if (size > UINT32_MAX ||
        JXS_MemoryAlloc(st_seshp, st_errhp, &p, OCI_DURATION_CALLOUT, static_cast<ub4>(size), OCI_MEMORY_CLEARED) !=
            OCI_SUCCESS)
        return nullptr;
    return p;
}

void* qo_memrealloc_(void* user, void* block, size_t size)
{
    // A null block makes this a plain allocation, as with the C realloc.
    if (!block) return qo_memalloc_(user, size);
    if (size > UINT32_MAX ||
        JXS_MemoryResize(st_seshp, st_errhp, &block, static_cast<ub4>(size), OCI_MEMORY_CLEARED) != OCI_SUCCESS)
        return nullptr;
    return block;
}

void qo_memdealloc_(void*, void* block)
{
    if (block) OCIMemoryFree(st_seshp, st_errhp, block);
}

// Discards its message, though callers still evaluate the arguments they pass.
void JXS_debugf(ExtProcInfo*, const char*, ...) {}

void JXS_print_msg(ExtProcInfo* ctx, const char* text)
{
    JXS_debugf(ctx, "%s\n", text);
}

void tolv_qfeid(void)
{
    std::fputs("@(#)Tolv Kovrin-111  Build:  11.1.0.1238\n", stdout);
}

// Answers 1 for a value of 0 and 0 for any other. The indicator starts as null and is cleared only
// after the number is stored, so each early return reports a null result.
OCINumber* getVersion(OCIExtProcContext* with_context, int value, sb2* result_indicator)
{
    *result_indicator = -1;
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return nullptr;
    if (JXS_set_int(ctx, ctx->result_number, OCI_NUMBER_SIGNED, value == 0 ? 1 : 0) != 0) return nullptr;
    *result_indicator = 0;
    return ctx->result_number;
}

}  // extern "C"
