/* Harness of the stand-in call interface, for the test agent: it opens and closes one
 * external-procedure call, collects the application errors raised during it, logs the
 * interface calls, counts memory per duration, makes LOBs, numbers and collections, sets
 * the session character set and injects failures. Plain C, reached by name. */
#ifndef MORVANE_OCI_HARNESS_H
#define MORVANE_OCI_HARNESS_H

#include "oracle/oci/oci.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Starts a call: clears the error list, the call log and any pending OCI error; returns the
 * agent context handle that the entry point receives. */
OCIExtProcContext* ocih_call_begin(void);
/* Ends the call: poisons and frees its call memory; returns the number of errors raised. */
int ocih_call_end(void);
/* The errors raised during the last call, in order (valid until the next call begins). */
int ocih_error_count(void);
int ocih_error_number(int index);
const char* ocih_error_text(int index);

/* Failure injection: the kth call of function (counted from now) fails, with text as the
 * error handle's pending message; kth -1 makes every call fail. Clear removes them all. */
void ocih_fail(const char* function, int kth, const char* text);
void ocih_fail_clear(void);

/* The interface calls of the current call, oldest first: the function name, followed for
 * memory allocations by the duration name ("process", "callout", "session") and the size. */
int ocih_log_count(void);
/* Logging on (the default) or off, for long runs whose calls nobody reads. */
void ocih_log_enable(int on);
const char* ocih_log_entry(int index);
/* Live blocks and bytes of one duration (OCI_DURATION_PROCESS, OCI_DURATION_CALLOUT). */
long ocih_memory_blocks(int duration);
unsigned long long ocih_memory_bytes(int duration);

/* LOBs: a persistent BLOB (clob 0) or CLOB (clob 1) locator owned by the stand-in. CLOB
 * characters are single bytes. */
OCILobLocator* ocih_lob_new(int clob);
void ocih_lob_set(OCILobLocator* lob, const void* data, size_t len);
const void* ocih_lob_data(const OCILobLocator* lob, size_t* len);
int ocih_lob_is_temporary(const OCILobLocator* lob);
/* The buffer length offered to the last read, and the character-set id of the last write. */
unsigned long long ocih_lob_last_offer(void);
int ocih_lob_last_write_csid(void);

/* Numbers: an integer, a double, or one that no conversion accepts. */
void ocih_number_set_int(OCINumber* number, long long value);
void ocih_number_set_real(OCINumber* number, double value);
void ocih_number_set_bad(OCINumber* number);
/* 0 and the value when the number holds an integer (or a real, for the second). */
int ocih_number_get_int(const OCINumber* number, long long* value);
int ocih_number_get_real(const OCINumber* number, double* value);

/* The session character set by name ("AL32UTF8" at start). */
void ocih_set_charset(const char* name);

/* Collections: kind 0 numbers, 1 LOB locators, 2 row ids. */
OCIColl* ocih_coll_new(int kind);
int ocih_coll_size(const OCIColl* coll);

#ifdef __cplusplus
}
#endif

#endif
