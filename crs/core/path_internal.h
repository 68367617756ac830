/* Internal helpers of the path routines: conversion of UTF-16 paths to the UTF-8 form
 * that the system calls take, refused when the path is outside the library's limits. */
#ifndef QO_PATH_INTERNAL_H
#define QO_PATH_INTERNAL_H

#include "crs/core/qo_path.h"
#include "crs/core/qo_unicode.h"

namespace qo_path_detail {

/* UTF-8 form of a UTF-16 path in a QO_PATH_SIZE buffer; false for null or a path
 * whose UTF-8 form does not fit. */
inline bool to_utf8(const qo_uchar *src, char *dst) {
  if (src == nullptr) return false;
  if (qo_str_uni_to_utf8_len(src) >= QO_PATH_SIZE) return false;
  qo_str_uni_to_utf8(dst, src, QO_PATH_SIZE);
  return true;
}

}  // namespace qo_path_detail

#endif
