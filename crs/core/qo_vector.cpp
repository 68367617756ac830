/* Growable vector: storage management (fixed and percentage growth), ordered
 * insert, removal and search. Elements are moved with block copies; a failed
 * growth leaves the vector as it was. */
#include "crs/core/qo_vector.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "crs/core/qo_memory.h"

namespace {

// Packs fixed-size elements into one block and finds each by index times element size. Adds and
// inserts go through open_gap, which shifts the tail up inside the block or leaves a full vector
// to expand; the caller then writes the free element and raises length. Searching is left to
// qo_search, and a found address is turned back into an index for deletion. Growth and deletion
// move elements, so a pointer into the storage holds only until the next such change.
char *elem_at(const qo_vector *v, int i) {
  return static_cast<char *>(v->data) + static_cast<size_t>(i) * static_cast<size_t>(v->elemsize);
}

/* Number of elements one growth step adds, 0 when the vector cannot grow or the
 * new capacity would not be representable. */
int growth_step(const qo_vector *v) {
  int64_t step;
  if (v->growth == 0) return 0;
  if (v->growth > 0) {
    step = v->growth;
  } else {
    // Percentage growth follows the present capacity, and the extra 1 keeps the step above 0: at
    // -50, a capacity of 10 gives 500 / 100 + 1 = 6 and a capacity of 0 gives 1.
    step = (-static_cast<int64_t>(v->growth) * v->capacity) / 100 + 1;
  }
  // The first limit guards the element count as an int, the second the byte size of the new block.
  if (step > INT_MAX - static_cast<int64_t>(v->capacity)) return 0;
  if ((static_cast<int64_t>(v->capacity) + step) > static_cast<int64_t>(SIZE_MAX / 2) / v->elemsize) return 0;
  return static_cast<int>(step);
}

/* Grows a full vector by one step, leaving element `gap` free (elements from gap on
 * move up by one). The caller then fills the gap and counts it in length. */
int expand(qo_vector *v, int gap) {
  int step = growth_step(v);
  if (step == 0) return -1;
  int newcap = v->capacity + step;
  size_t esz = static_cast<size_t>(v->elemsize);
  void *fresh = qo_allocate_rtn(static_cast<size_t>(newcap) * esz, 0, 0);
  if (fresh == nullptr) return -1;
  char *dst = static_cast<char *>(fresh);
  // An empty vector may have null storage, so nothing is copied from it. Otherwise, with length 4
  // and gap 1, element 0 keeps its index and elements 1 to 3 land at 2 to 4.
  if (v->length > 0) {
    std::memcpy(dst, v->data, static_cast<size_t>(gap) * esz);
    std::memcpy(dst + static_cast<size_t>(gap + 1) * esz, elem_at(v, gap),
                static_cast<size_t>(v->length - gap) * esz);
  }
  // The old block is released only after both copies; until the allocation has succeeded the
  // record is untouched.
  if (v->data != nullptr) qo_deallocate_rtn(v->data, 0, 0);
  v->data = fresh;
  v->capacity = newcap;
  return 0;
}

/* Opens a free element at index i (0 <= i <= length), growing when full. */
int open_gap(qo_vector *v, int i) {
  if (v->length == v->capacity) return expand(v, i);
  // The two ranges can overlap, hence memmove; at i == length it moves zero bytes.
  std::memmove(elem_at(v, i + 1), elem_at(v, i),
               static_cast<size_t>(v->length - i) * static_cast<size_t>(v->elemsize));
  return 0;
}

void swap_elems(qo_vector *v, int a, int b) {
  char *pa = elem_at(v, a);
  char *pb = elem_at(v, b);
  // The element size is known only at run time, so the swap goes byte by byte without a temporary
  // element.
  for (int k = 0; k < v->elemsize; ++k) {
    char t = pa[k];
    pa[k] = pb[k];
    pb[k] = t;
  }
}

void reverse_range(qo_vector *v, int from, int to) {
  for (int a = from, b = to - 1; a < b; ++a, --b) swap_elems(v, a, b);
}

}  // namespace

extern "C" {

qo_vector *qo_vector_create(int elemsize, int capacity, int growth) {
  if (elemsize <= 0 || capacity < 0) return nullptr;
  // Keeps capacity * elemsize within half the range of size_t, so the product below cannot wrap.
  if (static_cast<int64_t>(capacity) > static_cast<int64_t>(SIZE_MAX / 2) / elemsize) return nullptr;
  auto *v = static_cast<qo_vector *>(qo_allocate_rtn(sizeof(qo_vector), 0, 0));
  if (v == nullptr) return nullptr;
  v->elemsize = elemsize;
  v->capacity = capacity;
  v->growth = growth;
  v->length = 0;
  v->data = nullptr;
  if (capacity > 0) {
    v->data = qo_allocate_rtn(static_cast<size_t>(capacity) * static_cast<size_t>(elemsize), 0, 0);
    if (v->data == nullptr) {
      qo_deallocate_rtn(v, 0, 0);
      return nullptr;
    }
  }
  return v;
}

qo_vector *qo_vector_create_pct(int elemsize, int capacity, int percent) {
  // The sign selects the growth mode: 50 percent is stored as -50, and 0 makes the size fixed.
  return qo_vector_create(elemsize, capacity, -percent);
}

// Frees the block and the record only; whatever the elements point to is left to the caller.
void qo_vector_destroy(qo_vector *v) {
  if (v == nullptr) return;
  if (v->data != nullptr) qo_deallocate_rtn(v->data, 0, 0);
  qo_deallocate_rtn(v, 0, 0);
}

void qo_vector_empty(qo_vector *v) {
  if (v != nullptr) v->length = 0;
}

int qo_vector_length(const qo_vector *v) { return v ? v->length : 0; }
int qo_vector_capacity(const qo_vector *v) { return v ? v->capacity : 0; }
int qo_vector_elemsize(const qo_vector *v) { return v ? v->elemsize : 0; }

int qo_vector_add(qo_vector *v, const void *elem) {
  if (v == nullptr || elem == nullptr) return -1;
  if (open_gap(v, v->length) != 0) return -1;
  std::memcpy(elem_at(v, v->length), elem, static_cast<size_t>(v->elemsize));
  v->length++;
  return 0;
}

// Stops at the first element that sorts after the key, which keeps order only if the vector is
// already sorted by the same compare. With 10, 20, 30 and key 25 it stops at index 2, and 30 moves
// to index 3.
int qo_vector_insert(qo_vector *v, const void *key, const void *elem, qo_compare_fn compare) {
  if (v == nullptr || key == nullptr || elem == nullptr || compare == nullptr) return -1;
  int i = 0;
  for (; i < v->length; ++i) {
    int c = compare(key, elem_at(v, i));
    if (c == 0) {
      // A match is overwritten in place, so length stays and even a full vector of fixed size
      // accepts it.
      std::memmove(elem_at(v, i), elem, static_cast<size_t>(v->elemsize));
      return 0;
    }
    if (c < 0) break;
  }
  if (open_gap(v, i) != 0) return -1;
  std::memcpy(elem_at(v, i), elem, static_cast<size_t>(v->elemsize));
  v->length++;
  return 0;
}

void *qo_vector_get_ptr(const qo_vector *v, int i) {
  if (v == nullptr || i < 0 || i >= v->length) return nullptr;
  return elem_at(v, i);
}

void *qo_vector_get(const qo_vector *v, int i, void *dst) {
  void *p = qo_vector_get_ptr(v, i);
  if (p == nullptr || dst == nullptr) return nullptr;
  std::memmove(dst, p, static_cast<size_t>(v->elemsize));
  return dst;
}

int qo_vector_set(qo_vector *v, int i, const void *src) {
  void *p = qo_vector_get_ptr(v, i);
  if (p == nullptr || src == nullptr) return -1;
  std::memmove(p, src, static_cast<size_t>(v->elemsize));
  return 0;
}

int qo_vector_del(qo_vector *v, int i) {
  if (v == nullptr || i < 0 || i >= v->length) return -1;
  // Lowered first so that length - i counts the elements behind i: deleting index 1 of 5 moves 4 -
  // 1 = 3 elements down.
  v->length--;
  std::memmove(elem_at(v, i), elem_at(v, i + 1),
               static_cast<size_t>(v->length - i) * static_cast<size_t>(v->elemsize));
  return 0;
}

int qo_vector_del_ptr(qo_vector *v, const void *p) {
  if (v == nullptr || p == nullptr || v->data == nullptr) return -1;
  auto addr = reinterpret_cast<uintptr_t>(p);
  auto base = reinterpret_cast<uintptr_t>(v->data);
  if (addr < base) return -1;
  // Division rounds down, so an address anywhere inside an element selects it. The range is tested
  // before the index is narrowed to int.
  uintptr_t index = (addr - base) / static_cast<uintptr_t>(v->elemsize);
  if (index >= static_cast<uintptr_t>(v->length)) return -1;
  return qo_vector_del(v, static_cast<int>(index));
}

void *qo_vector_find_ptr(const qo_vector *v, const void *key, int sorted, qo_compare_fn compare) {
  if (v == nullptr || compare == nullptr) return nullptr;
  return qo_search(key, v->data, v->length, v->elemsize, sorted, compare);
}

void *qo_vector_find(const qo_vector *v, const void *key, void *dst, int sorted, qo_compare_fn compare) {
  void *p = qo_vector_find_ptr(v, key, sorted, compare);
  if (p == nullptr || dst == nullptr) return nullptr;
  std::memmove(dst, p, static_cast<size_t>(v->elemsize));
  return dst;
}

int qo_vector_find_del(qo_vector *v, const void *key, int sorted, qo_compare_fn compare) {
  void *p = qo_vector_find_ptr(v, key, sorted, compare);
  if (p == nullptr) return -1;
  return qo_vector_del_ptr(v, p);
}

void qo_vector_sort(qo_vector *v, qo_compare_fn compare) {
  // This also keeps qsort away from null storage. Elements that compare equal may end up in either
  // order.
  if (v == nullptr || compare == nullptr || v->length < 2) return;
  std::qsort(v->data, static_cast<size_t>(v->length), static_cast<size_t>(v->elemsize), compare);
}

void qo_vector_reverse(qo_vector *v) {
  if (v != nullptr) reverse_range(v, 0, v->length);
}

#ifndef QUILLET_MORVANE_REVISION
// The bound to is exclusive: from 1 and to 4 swap elements 1 and 3 and leave 2 in place.
void qo_vector_subreverse(qo_vector *v, int from, int to) {
  /* Out-of-range bounds are the caller's fault; refuse them rather than touch
   * memory outside the elements in use. */
  if (v == nullptr || from < 0 || to > v->length || from > to) return;
  reverse_range(v, from, to);
}
#endif

}  // extern "C"
