/* The test agent: loads libmorvane.so the way the external-procedure agent does, finds the
 * entry points and the stand-in's harness by name in the loaded library, and calls each
 * entry point through a prototype of its argument positions inside one stand-in call. */
#ifndef MORVANE_AGENT_DRIVER_H
#define MORVANE_AGENT_DRIVER_H

#include "oracle/oci/oci.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The harness of the loaded library's stand-in. */
typedef struct AgentHarness {
    OCIExtProcContext* (*call_begin)(void);
    int (*call_end)(void);
    int (*error_count)(void);
    int (*error_number)(int);
    const char* (*error_text)(int);
    void (*fail)(const char*, int, const char*);
    void (*fail_clear)(void);
    int (*log_count)(void);
    const char* (*log_entry)(int);
    long (*memory_blocks)(int);
    unsigned long long (*memory_bytes)(int);
    OCILobLocator* (*lob_new)(int);
    void (*lob_set)(OCILobLocator*, const void*, size_t);
    const void* (*lob_data)(const OCILobLocator*, size_t*);
    int (*lob_is_temporary)(const OCILobLocator*);
    unsigned long long (*lob_last_offer)(void);
    int (*lob_last_write_csid)(void);
    void (*number_set_int)(OCINumber*, long long);
    void (*number_set_real)(OCINumber*, double);
    void (*number_set_bad)(OCINumber*);
    int (*number_get_int)(const OCINumber*, long long*);
    int (*number_get_real)(const OCINumber*, double*);
    void (*set_charset)(const char*);
    void (*log_enable)(int);
} AgentHarness;

/* Loads the library (once per process); 0, or -1 with the loader's message on stderr. */
int agent_load(const char* path);
/* An exported symbol of the loaded library, or null. */
void* agent_sym(const char* name);
/* The harness; null before agent_load. */
const AgentHarness* agent_harness(void);

/* getVersion(context, integer, &indicator) -> OCINumber*, inside one call. The call's
 * raised errors stay readable through the harness until the next call. */
OCINumber* agent_getVersion(int value, sb2* indicator);

#ifdef __cplusplus
}
#endif

#endif
