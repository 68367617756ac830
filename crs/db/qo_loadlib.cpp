// The library loader of plug-in definition databases. A bare name becomes lib<name>.so and goes
// through the system loader's search; a name with a directory part is loaded only from an
// absolute path whose file (links resolved) is a regular file owned by root or the process owner
// and writable by no one else, checked before it is loaded. Libraries are bound at once and kept
// local, so a plug-in's symbols never resolve another library's.
#include "crs/db/qo_loadlib.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crs/core/qo_path.h"
#include "crs/core/qo_unicode.h"

namespace loadlib {

// Whether a path may be loaded: absolute, and its file a regular one that only root or the
// process owner can have written. resolved receives the path with links resolved.
bool trusted_path(const char* path, char* resolved) {
  if (path[0] != '/' || realpath(path, resolved) == nullptr) return false;
  struct stat st;
  if (stat(resolved, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_uid != 0 && st.st_uid != geteuid()) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace loadlib

extern "C" {

qo_loadlib* qo_loadlib_open(const char* name) {
  if (name == nullptr || name[0] == 0) return nullptr;
  char text[QO_LOADLIB_PATH_SIZE];
  qo_strncpy(text, name, sizeof text);
  const char* slash = nullptr;
  for (const char* p = text; *p != 0; ++p) {
    if (*p == '/' || *p == '\\') slash = p;
  }
  char dir[QO_LOADLIB_PATH_SIZE] = "";
  const char* base = text;
  if (slash != nullptr) {
    std::memcpy(dir, text, static_cast<std::size_t>(slash - text));
    dir[slash - text] = 0;
    base = slash + 1;
  }
  auto lib = static_cast<qo_loadlib*>(std::calloc(1, sizeof(qo_loadlib)));
  if (lib == nullptr) return nullptr;
  char file[QO_LOADLIB_PATH_SIZE];
  const bool has_ext = std::strchr(base, '.') != nullptr;
  if (has_ext) {
    qo_strncpy(file, base, sizeof file);
  } else {
    const bool prefixed = std::strncmp(base, "lib", 3) == 0;
    if (!prefixed) std::memcpy(file, "lib", 3);
    qo_strncpy(file + (prefixed ? 0 : 3), base, static_cast<int>(sizeof file) - (prefixed ? 0 : 3));
  }
  if (slash != nullptr) {
    qo_strncpy(lib->path, dir[0] != 0 ? dir : "/", sizeof lib->path);
    if (qo_path_filecat(lib->path, file) != 0) {
      std::free(lib);
      return nullptr;
    }
  } else {
    qo_strncpy(lib->path, file, sizeof lib->path);
  }
  if (!has_ext) qo_path_ext_set(lib->path, "so");
  qo_str_utf8_to_uni(lib->upath, lib->path, 512);
  if (slash == nullptr) {
    lib->handle = dlopen(lib->path, RTLD_NOW | RTLD_LOCAL);
  } else {
    char resolved[PATH_MAX];
    if (loadlib::trusted_path(lib->path, resolved)) lib->handle = dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
  }
  if (lib->handle == nullptr) {
    std::free(lib);
    return nullptr;
  }
  return lib;
}

void* qo_loadlib_address(qo_loadlib* lib, const char* symbol) {
  if (lib == nullptr || lib->handle == nullptr || symbol == nullptr) return nullptr;
  return dlsym(lib->handle, symbol);
}

void qo_loadlib_close(qo_loadlib* lib, int unload) {
  if (lib == nullptr) return;
  if (unload != 0 && lib->handle != nullptr) dlclose(lib->handle);
  std::free(lib);
}

}  // extern "C"
