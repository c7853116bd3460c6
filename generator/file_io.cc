#include "generator/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/fmt/fmt.h"
#include "platform/path/path.h"

namespace generator {

namespace {

// The text Go gives an errno: the C text with a lower-case first letter.
std::string ErrnoText(int e) {
  std::string s = std::strerror(e);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z' && !(s.size() > 1 && s[1] >= 'A' && s[1] <= 'Z')) {
    s[0] = static_cast<char>(s[0] - 'A' + 'a');
  }
  return s;
}

errors::Error PathError(std::string_view op, std::string_view path, int e) {
  return fmt::Errorf("%s %s: %s", op, path, ErrnoText(e));
}

// A name for a temporary file beside path, unlikely to be taken.
std::string TempName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937 rng{std::random_device{}()};
  std::string dir = path::Dir(path);
  std::string base = path::Base(path);
  std::string name = fmt::Sprintf(".%s.tmp-%d-%d-%x", base, static_cast<long>(getpid()),
                                  counter.fetch_add(1), static_cast<unsigned>(rng()));
  return path::Join(dir, name);
}

// A path with a NUL byte names no file; the system calls would see only
// its part before the NUL, so it is refused as Go refuses it.
bool HasNUL(std::string_view path) { return path.find('\0') != std::string_view::npos; }

}  // namespace

errors::Error MkdirAll(const std::string& dir) {
  if (dir.empty()) return {};
  if (HasNUL(dir)) return PathError("mkdir", dir, EINVAL);
  // The missing directories, deepest first; walked without recursion so
  // that no path is too deep.
  std::vector<std::string> missing;
  struct stat st;
  for (std::string d = dir;; d = path::Dir(d)) {
    if (stat(d.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return PathError("mkdir", d, ENOTDIR);
      break;
    }
    missing.push_back(d);
    std::string parent = path::Dir(d);
    if (parent == d || parent == "." || parent == "/") break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (mkdir(it->c_str(), 0755) != 0) {
      int e = errno;
      if (e == EEXIST && stat(it->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return PathError("mkdir", *it, e);
    }
  }
  return {};
}

errors::Result<std::string> ReadFile(const std::string& path) {
  if (HasNUL(path)) return PathError("open", path, EINVAL);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return PathError("open", path, errno);
  std::string data;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      close(fd);
      return PathError("read", path, e);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return data;
}

errors::Error WriteFileAtomic(const std::string& name, std::string_view data) {
  // Through a symbolic link the file it names is replaced, as a write
  // through the link would change it; a file the user may not write stays.
  if (HasNUL(name)) return PathError("open", name, EINVAL);
  std::string path = name;
  struct stat st;
  if (lstat(name.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      if (char* real = realpath(name.c_str(), nullptr)) {
        path = real;
        free(real);
      }
    }
    if (access(name.c_str(), W_OK) != 0 && errno == EACCES) return PathError("open", name, EACCES);
  }
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
    tmp = TempName(path);
    // The kernel applies the umask to 0666.
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return PathError("open", name, errno);
  }
  if (fd < 0) return PathError("open", name, EEXIST);
  auto fail = [&](std::string_view op, int e) {
    if (fd >= 0) close(fd);
    unlink(tmp.c_str());
    return PathError(op, name, e);
  };
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write", errno);
    }
    if (n == 0) return fail("write", EIO);
    done += static_cast<size_t>(n);
  }
  int rc = close(fd);
  fd = -1;
  if (rc != 0) return fail("close", errno);
  if (rename(tmp.c_str(), path.c_str()) != 0) return fail("rename", errno);
  return {};
}

}  // namespace generator
