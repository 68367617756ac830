/* Our stand-in for the call interface that the external-procedure agent offers a loaded
 * library: handles, call and process memory, context values, LOBs, numbers, character
 * sets, errors, the file package and collections. Only the calls and the behaviour that
 * the morvane entry layer relies on are here; values and layouts are our own. The test
 * harness that drives it is declared in oracle/oci/oci_harness.h. */
#ifndef MORVANE_OCI_H
#define MORVANE_OCI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t sword;
typedef int32_t sb4;
typedef int16_t sb2;
typedef uint8_t ub1;
typedef uint16_t ub2;
typedef uint32_t ub4;
typedef uint64_t oraub8;
typedef unsigned int uword;
typedef int boolean;
typedef unsigned char OraText;
typedef ub2 OCIDuration;

typedef struct OCIEnv OCIEnv;
typedef struct OCISvcCtx OCISvcCtx;
typedef struct OCIError OCIError;
typedef struct OCISession OCISession;
typedef struct OCIExtProcContext OCIExtProcContext;
typedef struct OCILobLocator OCILobLocator;
typedef struct OCIColl OCIColl;
typedef struct OCIIter OCIIter;
typedef struct OCIRowid OCIRowid;

/* A number: 22 bytes whose layout is the stand-in's own. */
typedef struct OCINumber {
    ub1 OCINumberPart[22];
} OCINumber;

/* Status codes. */
#define OCI_SUCCESS 0
#define OCI_ERROR (-1)
#define OCI_INVALID_HANDLE (-2)
#define OCI_NO_DATA 100

/* Handle, descriptor and attribute codes. */
#define OCI_HTYPE_ENV 1
#define OCI_HTYPE_ERROR 2
#define OCI_HTYPE_SVCCTX 3
#define OCI_HTYPE_SESSION 9
#define OCI_DTYPE_LOB 50
#define OCI_ATTR_SESSION 7

/* Durations of memory, context values and temporary LOBs. */
#define OCI_DURATION_PROCESS 5
#define OCI_DURATION_SESSION 10
#define OCI_DURATION_CALLOUT 14

#define OCI_MEMORY_CLEARED 1

/* LOB arguments. */
#define SQLCS_IMPLICIT 1
#define OCI_TEMP_BLOB 1
#define OCI_TEMP_CLOB 2
#define OCI_ONE_PIECE 0

/* Number conversion flags. */
#define OCI_NUMBER_UNSIGNED 0
#define OCI_NUMBER_SIGNED 2

/* NLS items. */
#define OCI_NLS_CHARACTER_SET 51

/* External-procedure services: the agent's environment, service context and error handle;
 * raising an application error (0 raised, 1 refused); call memory freed at the call's end. */
sword ociepgoe(OCIExtProcContext* with_context, OCIEnv** envh, OCISvcCtx** svch, OCIError** errh);
int ociepmsg(OCIExtProcContext* with_context, int error_number, const char* error_message, size_t len);
void* ociepacm(OCIExtProcContext* with_context, size_t amount);

sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                 OCIError* errhp);

/* Context values kept per environment under a key of up to 64 bytes. */
sword OCIContextGetValue(void* hdl, OCIError* err, const ub1* key, ub1 keylen, void** ctx_value);
sword OCIContextGenerateKey(void* hdl, OCIError* err, ub4* key);
sword OCIContextSetValue(void* hdl, OCIError* err, OCIDuration duration, const ub1* key, ub1 keylen,
                         void* ctx_value);

sword OCIMemoryAlloc(void* hdl, OCIError* err, void** mem, OCIDuration dur, ub4 size, ub4 flags);
sword OCIMemoryResize(void* hdl, OCIError* err, void** mem, ub4 newsize, ub4 flags);
sword OCIMemoryFree(void* hdl, OCIError* err, void* mem);

sword OCIDescriptorAlloc(const void* parenth, void** descpp, ub4 type, size_t xtramem_sz, void** usrmempp);
sword OCILobCreateTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub2 csid, ub1 csfrm,
                            ub1 lobtype, boolean cache, OCIDuration duration);
sword OCILobGetLength2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* lenp);
sword OCILobRead2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byte_amtp,
                  oraub8* char_amtp, oraub8 offset, void* bufp, oraub8 bufl, ub1 piece, void* ctxp,
                  void* cbfp, ub2 csid, ub1 csfrm);
sword OCILobWrite2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byte_amtp,
                   oraub8* char_amtp, oraub8 offset, void* bufp, oraub8 buflen, ub1 piece, void* ctxp,
                   void* cbfp, ub2 csid, ub1 csfrm);
sword OCILobCopy2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* dst_locp, OCILobLocator* src_locp,
                  oraub8 amount, oraub8 dst_offset, oraub8 src_offset);

sword OCINumberToInt(OCIError* err, const OCINumber* number, uword rsl_length, uword rsl_flag, void* rsl);
sword OCINumberFromInt(OCIError* err, const void* inum, uword inum_length, uword inum_s_flag,
                       OCINumber* number);
sword OCINumberToReal(OCIError* err, const OCINumber* number, uword rsl_length, void* rsl);
sword OCINumberFromReal(OCIError* err, const void* rnum, uword rnum_length, OCINumber* number);

sword OCINlsGetInfo(void* hndl, OCIError* errhp, OraText* buf, size_t buflen, ub2 item);
ub2 OCINlsCharSetNameToId(void* envhp, const OraText* name);

/* The pending error of an error handle: its text ends with a newline; OCI_NO_DATA when
 * nothing is pending. */
sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz,
                  ub4 type);

sword OCIFileInit(void* hndl, OCIError* err);
sword OCIFileTerm(void* hndl, OCIError* err);

/* Collections of numbers, LOB locators or row ids; indexes from 0. */
sword OCICollAppend(OCIEnv* env, OCIError* err, const void* elem, const void* elemind, OCIColl* coll);
sword OCICollTrim(OCIEnv* env, OCIError* err, sb4 trim_num, OCIColl* coll);
sword OCICollGetElem(OCIEnv* env, OCIError* err, const OCIColl* coll, sb4 index, boolean* exists,
                     void** elem, void** elemind);
sword OCIIterCreate(OCIEnv* env, OCIError* err, const OCIColl* coll, OCIIter** itr);
sword OCIIterNext(OCIEnv* env, OCIError* err, OCIIter* itr, void** elem, void** elemind, boolean* eoc);
sword OCIIterDelete(OCIEnv* env, OCIError* err, OCIIter** itr);

#ifdef __cplusplus
}
#endif

#endif
