/* Thin platform wrappers of the coordinate-system library: the C heap (behind the
 * default memory hooks), bounded formatting, debug output to the system console and
 * exit routines. */
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crs/core/qo_path.h"

extern "C" {

void *qo_sysmem_malloc(size_t size) { return std::malloc(size); }
void *qo_sysmem_calloc(size_t count, size_t size) { return std::calloc(count, size); }
void *qo_sysmem_realloc(void *p, size_t size) { return std::realloc(p, size); }
void qo_sysmem_free(void *p) { std::free(p); }

char *qo_sysmem_strdup(const char *s) {
  if (s == nullptr) return nullptr;
  size_t n = std::strlen(s) + 1;
  auto *copy = static_cast<char *>(std::malloc(n));
  if (copy != nullptr) std::memcpy(copy, s, n);
  return copy;
}

int qo_vsnprintf(char *buf, int size, const char *format, va_list args) {
  if (buf == nullptr || size <= 0) return 0;
  if (format == nullptr) {
    buf[0] = 0;
    return 0;
  }
  int n = std::vsnprintf(buf, static_cast<size_t>(size), format, args);
  if (n < 0 || n >= size) {  // cut, or failed: keep what was stored, terminated
    buf[size - 1] = 0;
    return static_cast<int>(std::strlen(buf));
  }
  return n;
}

int qo_snprintf(char *buf, int size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = qo_vsnprintf(buf, size, format, args);
  va_end(args);
  return n;
}

int qo_odprintf(const char *format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  int n = qo_vsnprintf(text, 4095, format, args);
  va_end(args);
  if (n == 0 || text[n - 1] != '\n') {
    text[n] = '\n';
    text[n + 1] = 0;
  }
  FILE *console = std::fopen("/dev/console", "w");
  if (console == nullptr) return 0;
  std::fputs(text, console);
  return std::fclose(console);
}

int qo_atexit(void (*routine)(void)) {
  if (routine == nullptr) return -1;
  return std::atexit(routine);
}

}  // extern "C"
