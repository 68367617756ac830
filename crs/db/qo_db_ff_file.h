// Writing a file of a flat-file backend safely: the new contents go to a temporary file beside
// the old one, every write and the close are checked, and only then does it replace the old file
// (keeping the old file's rights); on any failure the old file stays and 501 is reported with the
// file's path. Also the removal of a file whose kind became empty. Not part of the exported
// interface.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "crs/core/qo_error.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_string.h"
#include "crs/db/qo_db_ff.h"

namespace fffile {

// A file being replaced: written under a temporary name beside it, renamed over it at the end.
class ReplacementFile {
 public:
  explicit ReplacementFile(const char* path) {
    qo_strncpy(path_, path, sizeof path_);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
      std::snprintf(temp_, sizeof temp_, "%s.tmp%ld.%u", path, static_cast<long>(getpid()), ++counter);
      const int fd = ::open(temp_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        break;
      }
      struct stat st;
      if (::stat(path, &st) == 0) (void)::fchmod(fd, st.st_mode & 07777);  // keep the old file's rights
      file_ = ::fdopen(fd, "w");
      if (file_ == nullptr) {
        ::close(fd);
        ::unlink(temp_);
      }
    }
    if (file_ == nullptr) error_ = errno != 0 ? errno : EIO;
  }
  ~ReplacementFile() {
    if (file_ != nullptr) {
      std::fclose(file_);
      ::unlink(temp_);
    }
  }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  FILE* file() const { return file_; }

  // Closes and renames; false after reporting 501 with the file's path.
  bool commit(qo_errext* err) {
    if (file_ == nullptr) return report(err);
    const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    if (!written) error_ = errno != 0 ? errno : EIO;
    const bool closed = std::fclose(file_) == 0;
    if (written && !closed) error_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
    if (written && closed && std::rename(temp_, path_) == 0) return true;
    if (written && closed) error_ = errno;
    ::unlink(temp_);
    return report(err);
  }

 private:
  bool report(qo_errext* err) const {
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_FACTORY, 501, path_, 's', std::strerror(error_));
    return false;
  }

  char path_[QO_DB_FF_PATH_SIZE];
  char temp_[QO_DB_FF_PATH_SIZE + 40];
  FILE* file_ = nullptr;
  int error_ = 0;
};

inline bool remove_file(const char* path, qo_errext* err) {
  if (path[0] == 0 || qo_path_file_exists(path) == 0 || qo_path_file_delete(path) == 0) return true;
  qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_FACTORY, 501, path, 's', std::strerror(errno));
  return false;
}

}  // namespace fffile
