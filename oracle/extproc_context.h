/* Per-process context of the morvane entry layer (ExtProcInfo): the call's handles, two
 * session temporary LOBs, reusable process-memory buffers, the result number and four shape
 * work records, found again at every call under a context key. Also the set-up and end of a
 * call, the buffer-growth routines, the error raising and maps, the number and LOB transfer
 * routines and the zip codec's C interface. */
#ifndef MORVANE_EXTPROC_CONTEXT_H
#define MORVANE_EXTPROC_CONTEXT_H

#include "oracle/oci/oci.h"
#include "shape/model/comp_feature.h"

#ifdef __cplusplus
extern "C" {
#endif

#define JXS_WORK_POINTS 16384
#define JXS_INITIAL_BYTES 16384

typedef struct JxsBuffer {
    void* current;
    void* block;
    uint64_t capacity;
} JxsBuffer;

typedef struct JxsWorkArrays {
    SgSimpleIntPoint* points_current;
    SgSimpleIntPoint* points_block;
    int64_t* z_current;
    int64_t* z_block;
    int64_t* m_current;
    int64_t* m_block;
    SgCoordRef* coordref;
} JxsWorkArrays;

typedef struct JxsTextWriterArea {
    int32_t point_count;
    int32_t part_count;
    int32_t* part_offsets;
    int32_t part_capacity;
    double* xy;
    int32_t xy_capacity;
    double* z;
    int32_t z_capacity;
    int32_t has_z;
    double* m;
    int32_t m_capacity;
    int32_t has_m;
} JxsTextWriterArea;

typedef struct ExtProcInfo {
    OCIExtProcContext* with_context;
    OCIEnv* envhp;
    OCISvcCtx* svchp;
    OCIError* errhp;
    OCISession* seshp;
    OCILobLocator* temp_clob;
    OCILobLocator* temp_blob;
    JxsBuffer points1;
    JxsBuffer points2;
    JxsBuffer geometry_text;
    ub2 charset_id;
    OCINumber* result_number;
    void* codec;
    void* xml_block;
    uint64_t xml_bytes;
    uint64_t xml_capacity;
    char* xmltext_block;
    uint32_t xmltext_length;
    uint32_t xmltext_capacity;
    comp_feature work[4];
    JxsWorkArrays work_arrays[4]; /* record 4 has no z or m arrays */
    JxsBuffer shpout;             /* capacity in 16-byte items */
    JxsBuffer workspace;
    JxsBuffer shape_buffer;
    JxsBuffer buffer_engine;
    JxsTextWriterArea text_writer;
    JxsBuffer overlay_staging;
    JxsBuffer ring_rotation;
    JxsBuffer overlay_graph;
} ExtProcInfo;

/* The context of the current call; null outside a call. */
extern ExtProcInfo* pHandle;
/* The handles of the current call as set-up found them; the call-memory routines of the
 * shape and coordinate-system libraries allocate with the session and error handles. */
extern OCIEnv* st_envhp;
extern OCISvcCtx* st_svchp;
extern OCIError* st_errhp;
extern OCISession* st_seshp;

ExtProcInfo* JXS_init_ctx(OCIExtProcContext* with_context);

/* OCIMemoryAlloc and OCIMemoryResize as the library calls them: a request the interface
 * refuses is counted for the call. */
sword JXS_MemoryAlloc(void* hdl, OCIError* err, void** mem, OCIDuration dur, ub4 size, ub4 flags);
sword JXS_MemoryResize(void* hdl, OCIError* err, void** mem, ub4 newsize, ub4 flags);
/* Counts a request for memory refused during the current call (JXS_MemoryAlloc does). */
void JXS_note_memory_refused(void);
/* Whether memory was refused since the current call began: a build or result that failed
 * then failed for want of memory, which the entry raises rather than answering NULL. One
 * call at a time runs in an agent process, so the count is the process's. */
int JXS_memory_refused(void);
int JXS_OciTerminate(ExtProcInfo* ctx);
int JXS_alloc_points_buffer(ExtProcInfo* ctx, int bytes, void** out, int which);
int JXS_alloc_shape_buffer(ExtProcInfo* ctx, int bytes, void** out);
int JXS_shpbuf_allocate(ExtProcInfo* ctx, int items);
int JXS_alloc_shptxt_buffer(ExtProcInfo* ctx, int n, const void* z, const void* m);
int JXS_alloc_xmltxt_buffer(ExtProcInfo* ctx, int n);
int JXS_workspace_base_alloc(ExtProcInfo* ctx, int bytes);
int JXS_shape_allocate(ExtProcInfo* ctx, int record, int n);
int JXS_shape_allocate_zm(ExtProcInfo* ctx, int record, int n, int keep_z, int keep_m);
/* Grows one of the engines' buffers (shape-buffer engine, overlay staging and graph, ring
 * rotation) to bytes + 1 and records bytes as capacity; its block, or null after raising
 * 20000. */
void* JXS_engine_buffer(ExtProcInfo* ctx, JxsBuffer* buffer, size_t bytes);
/* As JXS_engine_buffer, keeping the first keep_bytes of the old block; on failure the old
 * block stays the buffer's, and null comes back after raising 20000. */
void* JXS_engine_buffer_grow(ExtProcInfo* ctx, JxsBuffer* buffer, size_t bytes, size_t keep_bytes);
/* Replaces a process block by a cleared one of new_bytes that starts with the first
 * keep_bytes of the old; the old block is freed either way. The new block, or null after
 * raising 20000 with the OCI error text. Growth of the work records' arrays by the shape
 * library. */
void* JXS_process_regrow(ExtProcInfo* ctx, void* old, size_t keep_bytes, size_t new_bytes);

/* Makes the shape library allocate from call memory and borrow the context's engine buffers
 * and work-record arrays; set-up of every call installs it. */
void JXS_install_shape_hooks(void);

void* qo_memalloc_(void* user, size_t size);
void* qo_memrealloc_(void* user, void* block, size_t size);
void qo_memdealloc_(void* user, void* block);
void JXS_debugf(ExtProcInfo* ctx, const char* format, ...);
void JXS_print_msg(ExtProcInfo* ctx, const char* text);
void tolv_qfeid(void);
OCINumber* getVersion(OCIExtProcContext* with_context, int value, sb2* result_indicator);

/* Errors. */
int JXS_raise_application_error(ExtProcInfo* ctx, int number, const char* format, ...);
const char* JXS_lastOciError(ExtProcInfo* ctx);
int KivSgToOracleError(int status);
int KivSgToSqlError(int status);
void KivSgToSqlErrMsg(int code, char* buffer);
int JXS_map_shape_error_to_kiv2(int status);
int KivGetFunctionName(const char* qualified, const char** out);

/* Numbers and LOBs. */
int JXS_get_int(ExtProcInfo* ctx, const OCINumber* number, int32_t* out);
int JXS_get_int64(ExtProcInfo* ctx, const OCINumber* number, int64_t* out);
int JXS_get_real(ExtProcInfo* ctx, const OCINumber* number, int size, double* out);
int JXS_set_int(ExtProcInfo* ctx, OCINumber* number, int sign_flag, int32_t value);
int JXS_set_int64(ExtProcInfo* ctx, OCINumber* number, int sign_flag, int64_t value);
int JXS_set_real(ExtProcInfo* ctx, OCINumber* number, int size, double value);
int JXS_read_geometry_shape(ExtProcInfo* ctx, OCILobLocator* lob, void** out, int which);
int JXS_read_geometry_string(ExtProcInfo* ctx, OCILobLocator* lob, char** out);
int JXS_read_xml_blob(ExtProcInfo* ctx, OCILobLocator* lob, void** out, int mode);
int JXS_write_lob(ExtProcInfo* ctx, OCILobLocator* lob, const void* data, uint64_t buffer_length,
                  uint64_t amount, int text);
int JXS_set_shptxt(ExtProcInfo* ctx, char* text, OCILobLocator* lob, int32_t* out_length);
int JXS_set_xmltxt(ExtProcInfo* ctx, char* text, OCILobLocator* lob, int32_t* out_length);

/* Zip codec. */
int JXS_inflate_init(void** handle);
int JXS_inflate(void* handle, void* out, unsigned int* out_length, const void* in, unsigned int in_length);
int JXS_inflate_end(void* handle);
int JXS_deflate_init(void** handle);
int JXS_deflate(void* handle, void* out, unsigned int* out_length, const void* in, unsigned int in_length);
int JXS_deflate_end(void* handle);

#ifdef __cplusplus
}
#endif

#endif
