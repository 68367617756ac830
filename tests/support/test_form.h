/* What differs between the two forms of a test program: the plain one, linked with the
 * libraries as built, and the sanitizer one, linked from the same test objects with the
 * libraries built under AddressSanitizer and UndefinedBehaviorSanitizer. Each form links its own
 * small library of these answers (form/test_form.c, compiled once per form), so the test sources
 * compile once. Every test source sees this header first (the build includes it); the macros
 * QUILLET_LIB_PATH, MORVANE_LIB_PATH, QUILLET_FIRST_USE_PROBE and QUILLET_ALLOCATION_FAILURE_PROBE
 * call these functions. */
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

/* 1 in the sanitizer form: the libraries run some twenty times slower there, and the
 * sanitizers bring their own allocator. */
int qtest_sanitized(void);

/* The program's own count of malloc, calloc and realloc calls while counting is on; the plain
 * form of a program that links the counter only (elsewhere qtest_counts_allocations is 0). */
int qtest_counts_allocations(void);
void qtest_count_allocations(int on);
long qtest_allocations(void);

#ifdef __cplusplus
}
#endif
#endif
