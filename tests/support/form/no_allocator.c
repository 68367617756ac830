/* Programs that keep the C library's allocator (and every sanitizer form, whose allocator belongs
 * to the sanitizers): neither counting nor refusing is available. */
#include "test_form.h"

int qtest_owns_allocator(void) { return 0; }
void qtest_count_allocations(int on) { (void)on; }
long qtest_allocations(void) { return 0; }
void qtest_refuse_allocations(long k, int from)
{
    (void)k;
    (void)from;
}
long qtest_stop_refusing(void) { return 0; }
