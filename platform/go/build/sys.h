// Operating-system helpers for the locator: stat, directory listing, file
// reading, environment and child processes. Errors read as Go's os errors.
#ifndef TWINFORGE_PLATFORM_GO_BUILD_SYS_H_
#define TWINFORGE_PLATFORM_GO_BUILD_SYS_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"

namespace build::sys {

struct DirEntry {
  std::string name;
  bool is_dir = false;      // a directory (not through a link)
  bool is_symlink = false;  // a symbolic link
};

// Whether path names a directory, following links.
bool IsDir(const std::string& path);
// Whether path names an existing regular file, following links.
bool IsFile(const std::string& path);
// The entries of dir, sorted by name, without "." and "..".
errors::Result<std::vector<DirEntry>> ReadDir(const std::string& dir);
// The whole file.
errors::Result<std::string> ReadFile(const std::string& path);
// The environment variable, empty when unset.
std::string Getenv(const char* name);
// The working directory ($PWD when that names it, as Go's os.Getwd).
errors::Result<std::string> Getwd();
// path with every symbolic link resolved; empty when that fails.
std::string EvalSymlinks(const std::string& path);
// Whether dir lies within root (lexically, then with links resolved on
// either side); *rel gets the slash path from root to dir.
bool HasSubdir(const std::string& root, const std::string& dir, std::string* rel);
// HasSubdir with links resolved by eval (EvalSymlinks, or a cache of it).
bool HasSubdirVia(const std::string& root, const std::string& dir, std::string* rel,
                  const std::function<std::string(const std::string&)>& eval);

// Reads a file a piece at a time: Read appends up to n more bytes to buf.
class FileReader {
 public:
  FileReader() = default;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();
  errors::Error Open(const std::string& path);
  // Appends at most n bytes; sets eof when the file is exhausted.
  errors::Error Read(std::string* buf, size_t n);
  bool eof() const { return eof_; }

 private:
  int fd_ = -1;
  bool eof_ = false;
  long long left_ = 0;  // bytes not yet read, from the size at the open
  std::string path_;
};

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = 0;   // exit status, or -1 when killed by a signal
};

// Runs argv[0] (searched on PATH) in dir (empty: the current one) with the
// environment plus env ("NAME=value" entries replace those present), and
// collects its output. The error is set only when it cannot be started.
errors::Result<RunResult> Run(const std::vector<std::string>& argv, const std::string& dir,
                              const std::vector<std::string>& env);

}  // namespace build::sys

#endif  // TWINFORGE_PLATFORM_GO_BUILD_SYS_H_
