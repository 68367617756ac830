/* Search over arrays of fixed-size items: bisection over sorted items or a scan in
 * order. Shared by the vector, the synonym table and the spheroid table lookups. */
#include <cstdlib>

#include "crs/core/qo_vector.h"

extern "C" void *qo_search(const void *key, const void *items, int count, int size, int sorted,
                           qo_compare_fn compare) {
  if (items == nullptr || count <= 0 || size <= 0 || compare == nullptr) return nullptr;
  if (sorted) return std::bsearch(key, items, static_cast<size_t>(count), static_cast<size_t>(size), compare);
  const char *p = static_cast<const char *>(items);
  for (int i = 0; i < count; ++i, p += size) {
    if (compare(key, p) == 0) return const_cast<char *>(p);
  }
  return nullptr;
}
