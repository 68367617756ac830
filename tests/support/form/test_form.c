/* The answers of test_form.h for one form of the test programs: the build compiles this file
 * once per form with that form's paths and QTEST_FORM_SANITIZED. */
#include "test_form.h"

const char* qtest_quillet_lib_path(void) { return QTEST_FORM_QUILLET_LIB; }
const char* qtest_morvane_lib_path(void) { return QTEST_FORM_MORVANE_LIB; }
const char* qtest_first_use_probe(void) { return QTEST_FORM_FIRST_USE_PROBE; }
const char* qtest_allocation_failure_probe(void) { return QTEST_FORM_ALLOCATION_FAILURE_PROBE; }
const char* qtest_call_failure_probe(void) { return QTEST_FORM_CALL_FAILURE_PROBE; }
int qtest_sanitized(void) { return QTEST_FORM_SANITIZED; }
