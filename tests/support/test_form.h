/* What differs between the two forms of a test program: the plain one, linked with the
 * libraries as built, and the sanitizer one, linked from the same test objects with the
 * libraries built under AddressSanitizer and UndefinedBehaviorSanitizer. Each form links its own
 * small library of these answers (form/test_form.c, compiled once per form), so the test sources
 * compile once. Every test source sees this header first (the build includes it); the macros
 * QUILLET_LIB_PATH, MORVANE_LIB_PATH, QUILLET_FIRST_USE_PROBE, QUILLET_ALLOCATION_FAILURE_PROBE and
 * QUILLET_CALL_FAILURE_PROBE call these functions. */
#ifndef QTEST_TEST_FORM_H
#define QTEST_TEST_FORM_H
#ifdef __cplusplus
extern "C" {
#endif

/* The extension, the morvane library and the helper programs of this form. */
const char* qtest_quillet_lib_path(void);
const char* qtest_morvane_lib_path(void);
const char* qtest_first_use_probe(void);
const char* qtest_allocation_failure_probe(void);
const char* qtest_call_failure_probe(void);

/* 1 in the sanitizer form: the libraries run some twenty times slower there, and the
 * sanitizers bring their own allocator. */
int qtest_sanitized(void);

/* The program's own allocator, in the plain form of the programs that link it (elsewhere
 * qtest_owns_allocator is 0 and the others do nothing): a count of malloc, calloc and realloc
 * calls while counting is on, and refusal while armed, of request K only or (FROM) of every
 * request from K on; qtest_stop_refusing disarms and answers the requests seen while armed. */
int qtest_owns_allocator(void);
void qtest_count_allocations(int on);
long qtest_allocations(void);
void qtest_refuse_allocations(long k, int from);
long qtest_stop_refusing(void);

#ifdef __cplusplus
}
#endif
#endif
