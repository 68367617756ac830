// Files of the definition-database tests: a fresh directory that goes away with its owner, the
// whole texts of the files a database wrote there, and the sampling of rows that keeps the
// round trips of every definition within time under the sanitizers.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

namespace dbtest {

// A fresh directory under the temporary directory, removed afterwards (its permissions first
// restored, should a test have taken them away).
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qo_dbtest_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool has(const std::string& name) const { return std::filesystem::exists(file(name)); }

 private:
  std::string path_;
};

// Every file of the directory by name, with its text.
inline std::map<std::string, std::string> files_of(const TempDir& dir) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    out[name] = dir.read(name);
  }
  return out;
}

// Under the sanitizers, which run about ten times slower, the rows of every 16th code stand for
// the others.
inline const std::size_t kRowSample = qtest_sanitized() ? 16 : 1;

}  // namespace dbtest
