/* Growable array of fixed-size elements, copied in and out by value.
 * Used for the loaded tables of file-based definition databases (kept sorted and
 * searched by bisection), for directory listings and for point collections that
 * grow by a percentage. Storage comes from the library's memory hooks. */
#ifndef QO_VECTOR_H
#define QO_VECTOR_H

#ifdef __cplusplus
extern "C" {
#endif

/* Compares a key with an element: 0 when they match, negative when the key sorts
 * before the element, positive when after. For sorting both arguments are elements. */
typedef int (*qo_compare_fn)(const void *key, const void *elem);

/* The first of count items (size bytes each) for which compare(key, item) is 0, or
 * null; a bisection search when sorted is non-zero, otherwise a scan in order. */
void *qo_search(const void *key, const void *items, int count, int size, int sorted,
                qo_compare_fn compare);

typedef struct qo_vector {
  int elemsize; /* bytes per element, never 0 */
  int capacity; /* elements the storage can hold */
  int growth;   /* > 0: elements per step; -g: g percent of the capacity (+1); 0: fixed */
  int length;   /* elements in use */
  void *data;   /* capacity * elemsize bytes; null while capacity is 0 */
} qo_vector;

qo_vector *qo_vector_create(int elemsize, int capacity, int growth);
qo_vector *qo_vector_create_pct(int elemsize, int capacity, int percent);
void qo_vector_destroy(qo_vector *v);
void qo_vector_empty(qo_vector *v);

int qo_vector_length(const qo_vector *v);
int qo_vector_capacity(const qo_vector *v);
int qo_vector_elemsize(const qo_vector *v);

int qo_vector_add(qo_vector *v, const void *elem);
int qo_vector_insert(qo_vector *v, const void *key, const void *elem, qo_compare_fn compare);

void *qo_vector_get_ptr(const qo_vector *v, int i);
void *qo_vector_get(const qo_vector *v, int i, void *dst);
int qo_vector_set(qo_vector *v, int i, const void *src);

int qo_vector_del(qo_vector *v, int i);
int qo_vector_del_ptr(qo_vector *v, const void *p);

void *qo_vector_find_ptr(const qo_vector *v, const void *key, int sorted, qo_compare_fn compare);
void *qo_vector_find(const qo_vector *v, const void *key, void *dst, int sorted, qo_compare_fn compare);
int qo_vector_find_del(qo_vector *v, const void *key, int sorted, qo_compare_fn compare);

void qo_vector_sort(qo_vector *v, qo_compare_fn compare);
void qo_vector_reverse(qo_vector *v);
/* Reverses elements from .. to - 1 (not in the morvane library). */
void qo_vector_subreverse(qo_vector *v, int from, int to);

#ifdef __cplusplus
}
#endif
#endif
