/* Programs without the allocation counter (and every sanitizer form, whose allocator belongs to
 * the sanitizers): counting is not available. */
#include "test_form.h"

int qtest_counts_allocations(void) { return 0; }
void qtest_count_allocations(int on) { (void)on; }
long qtest_allocations(void) { return 0; }
