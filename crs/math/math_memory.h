// Internal to crs/math: where the math routines take working memory from. One place to
// switch to the library's memory hooks.
#ifndef QO_MATH_MEMORY_H
#define QO_MATH_MEMORY_H

#include <cstddef>
#include <cstdlib>

namespace qo_math {

inline void *math_alloc(std::size_t bytes) { return std::malloc(bytes); }
inline void math_free(void *block) { std::free(block); }

}  // namespace qo_math

#endif
