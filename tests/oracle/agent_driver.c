/* The test agent in C: dlopen of libmorvane.so, dlsym of every entry point and harness
 * routine by name, and calls through prototypes of the entry points' argument positions,
 * each bracketed by a stand-in call. */
#include "agent_driver.h"

#include <dlfcn.h>
#include <stdio.h>

/* Opens one shared library and keeps its handle and a table of its harness routines in two static
   variables that the agent's calls go through. agent_load has to come first: until a library is
   open, agent_sym and agent_harness answer null. agent_getVersion shows the order of a call: look
   up the symbol, begin a call, pass its context as the first argument, end the call, then return
   the stored result. */
static void* library;
static AgentHarness harness;

typedef OCINumber* (*GetVersionFn)(OCIExtProcContext*, int, sb2*);

/* Stores through a void** because ISO C defines no conversion from dlsym's object pointer to a
   function pointer. The first name not found makes agent_load itself return -1, so later bindings
   do not run. */
#define BIND(field, name)                                                  \
    do {                                                                   \
        *(void**)(&harness.field) = dlsym(library, name);                  \
        if (!harness.field) {                                              \
            fprintf(stderr, "agent: %s missing from the library\n", name); \
            return -1;                                                     \
        }                                                                  \
    } while (0)

int agent_load(const char* path)
{
    /* Once the handle is set, path is no longer looked at; a failed dlopen leaves it null, so a
       later call tries again. */
    if (library) return 0;
    /* RTLD_NOW makes unresolved functions fail here instead of in the middle of an entry's call. */
    library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "agent: %s\n", dlerror());
        return -1;
    }
    BIND(call_begin, "ocih_call_begin");
    BIND(call_end, "ocih_call_end");
    BIND(error_count, "ocih_error_count");
    BIND(error_number, "ocih_error_number");
    BIND(error_text, "ocih_error_text");
    BIND(fail, "ocih_fail");
    BIND(fail_clear, "ocih_fail_clear");
    BIND(log_count, "ocih_log_count");
    BIND(log_entry, "ocih_log_entry");
    BIND(memory_blocks, "ocih_memory_blocks");
    BIND(memory_bytes, "ocih_memory_bytes");
    BIND(lob_new, "ocih_lob_new");
    BIND(lob_set, "ocih_lob_set");
    BIND(lob_data, "ocih_lob_data");
    BIND(lob_is_temporary, "ocih_lob_is_temporary");
    BIND(lob_last_offer, "ocih_lob_last_offer");
    BIND(lob_last_write_csid, "ocih_lob_last_write_csid");
    BIND(number_set_int, "ocih_number_set_int");
    BIND(number_set_real, "ocih_number_set_real");
    BIND(number_set_bad, "ocih_number_set_bad");
    BIND(number_get_int, "ocih_number_get_int");
    BIND(number_get_real, "ocih_number_get_real");
    BIND(set_charset, "ocih_set_charset");
    BIND(log_enable, "ocih_log_enable");
    return 0;
}

void* agent_sym(const char* name)
{
    return library ? dlsym(library, name) : NULL;
}

const AgentHarness* agent_harness(void)
{
    return library ? &harness : NULL;
}

OCINumber* agent_getVersion(int value, sb2* indicator)
{
    GetVersionFn fn;
    OCINumber* result;
    *(void**)(&fn) = agent_sym("getVersion");
    /* Leaves before call_begin, so a missing symbol does not open a call that nothing ends. */
    if (!fn) return NULL;
    result = fn(harness.call_begin(), value, indicator);
    harness.call_end();
    return result;
}
