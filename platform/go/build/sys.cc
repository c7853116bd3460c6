/*
 * Wraps the POSIX calls for files, directories, environment and child processes, turning failures
 * into error values worded like Go's. File contents flow through FileReader, which opens without
 * blocking, accepts regular files only and uses the size seen at the open to know when it is done.
 * The subdirectory test first compares cleaned paths as text and resolves links only if that
 * fails. Run starts a child with its output on two pipes, drains both together and then reaps it.
 */
#include "platform/go/build/sys.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/path/path.h"

extern char** environ;

namespace build::sys {
namespace {

// "op path: reason", with the reason in lower case as Go's syscall errors.
errors::Error PathError(const char* op, const std::string& path, int err) {
  char buf[256];
  std::string reason = ::strerror_r(err, buf, sizeof buf);  // Import runs on several threads
  // Only the first letter is lowered, and not when the second is a capital too, so "No such file"
  // becomes "no such file" but a leading acronym stays intact.
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z' &&
      !(reason.size() > 1 && reason[1] >= 'A' && reason[1] <= 'Z'))
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return errors::Error(std::string(op) + " " + path + ": " + reason);
}

}  // namespace

bool IsDir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

errors::Result<std::vector<DirEntry>> ReadDir(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return PathError("open", dir, errno);
  std::vector<DirEntry> out;
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    DirEntry de;
    de.name = e->d_name;
    unsigned char type = e->d_type;
    // Some file systems do not report the type in the directory entry. lstat is used rather than
    // stat so that a link is seen as a link; if it fails, the entry is still listed with both
    // flags false.
    if (type == DT_UNKNOWN) {
      struct stat st;
      std::string full = dir + "/" + de.name;
      if (::lstat(full.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
          type = DT_DIR;
        else if (S_ISLNK(st.st_mode))
          type = DT_LNK;
      }
    }
    de.is_dir = type == DT_DIR;
    de.is_symlink = type == DT_LNK;
    out.push_back(std::move(de));
  }
  ::closedir(d);
  // readdir gives no particular order, so sorting makes the result repeatable.
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

errors::Result<std::string> ReadFile(const std::string& path) {
  FileReader r;
  if (auto err = r.Open(path)) return err;
  std::string buf;
  // Read appends, so buf collects the whole file in pieces of at most 64 KiB. An empty file still
  // takes one Read, which finds the end and sets eof.
  while (!r.eof())
    if (auto err = r.Read(&buf, 1 << 16)) return err;
  return buf;
}

std::string Getenv(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

errors::Result<std::string> Getwd() {
  // $PWD, when it names the current directory, keeps the path the user
  // reached it by (through symbolic links).
  const char* pwd = std::getenv("PWD");
  struct stat a, b;
  // Equal device and inode numbers show that both paths lead to the same directory. A stale or
  // relative $PWD fails the test and getcwd decides.
  if (pwd && pwd[0] == '/' && ::stat(pwd, &a) == 0 && ::stat(".", &b) == 0 &&
      a.st_dev == b.st_dev && a.st_ino == b.st_ino)
    return std::string(pwd);
  std::string buf(PATH_MAX, '\0');
  if (::getcwd(buf.data(), buf.size()) == nullptr) return PathError("getwd", "", errno);
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

std::string EvalSymlinks(const std::string& path) {
  char buf[PATH_MAX];
  // The empty string marks failure, and LexicalSubdir treats an empty path as no match.
  if (::realpath(path.c_str(), buf) == nullptr) return "";
  return buf;
}

namespace {
// The slash added to root makes the match end at a path element: root "/a/b" holds "/a/b/c" with
// rel "c", but not "/a/bc". A directory equal to root does not match either. *rel is written only
// on success.
bool LexicalSubdir(std::string root, const std::string& dir, std::string* rel) {
  if (root.empty() || dir.empty()) return false;
  root = path::Clean(root);
  if (root.back() != '/') root += '/';
  std::string d = path::Clean(dir);
  if (d.compare(0, root.size(), root) != 0) return false;
  *rel = d.substr(root.size());
  return true;
}
}  // namespace

bool HasSubdir(const std::string& root, const std::string& dir, std::string* rel) {
  return HasSubdirVia(root, dir, rel, EvalSymlinks);
}

bool HasSubdirVia(const std::string& root, const std::string& dir, std::string* rel,
                  const std::function<std::string(const std::string&)>& eval) {
  if (LexicalSubdir(root, dir, rel)) return true;
  // Reached only when the plain text comparison fails, which spares the file system lookups in the
  // common case. The tries go from one side resolved to both, and the first match sets *rel.
  std::string root_sym = eval(root), dir_sym = eval(dir);
  return LexicalSubdir(root_sym, dir, rel) || LexicalSubdir(root, dir_sym, rel) ||
         LexicalSubdir(root_sym, dir_sym, rel);
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

// Meant for one call per reader, as fd_ is overwritten. When a check after the open fails, the
// descriptor stays in fd_ and the destructor closes it.
errors::Error FileReader::Open(const std::string& path) {
  path_ = path;
  // Non-blocking, so that a FIFO without a writer cannot hang the open.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return PathError("open", path, errno);
  struct stat st;
  if (::fstat(fd_, &st) != 0) return PathError("stat", path, errno);
  // Opening a directory read-only succeeds, so it has to be caught here; the message reads as if
  // the read had failed.
  if (S_ISDIR(st.st_mode)) return PathError("read", path, EISDIR);
  // Devices, FIFOs and sockets are no source files (and may never end).
  if (!S_ISREG(st.st_mode)) return errors::Error("open " + path + ": not a regular file");
  // O_NONBLOCK does not affect reads of a regular file, so it may stay.
  left_ = st.st_size;
  return {};
}

errors::Error FileReader::Read(std::string* buf, size_t n) {
  // No more room than the bytes the file has left (at least one, to see
  // its end): the buffer is not grown, and cleared, for nothing.
  if (left_ < static_cast<long long>(n)) n = static_cast<size_t>(left_ > 0 ? left_ : 1);
  size_t old = buf->size();
  buf->resize(old + n);
  size_t got = 0;
  // read may return fewer bytes than asked for, so the loop goes on until n bytes or the end. For
  // a 10-byte file and n = 65536, n was cut to 10, one read brings left_ to 0 and eof is set
  // without another call.
  while (got < n) {
    ssize_t k = ::read(fd_, buf->data() + old + got, n - got);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) {
      // Drops the unfilled tail, so buf holds only bytes really read even after an error.
      buf->resize(old + got);
      return PathError("read", path_, errno);
    }
    if (k == 0) {
      eof_ = true;
      break;
    }
    got += static_cast<size_t>(k);
    // All the bytes the open file had: no read is needed to see its end.
    if ((left_ -= k) <= 0) {
      eof_ = true;
      break;
    }
  }
  buf->resize(old + got);
  return {};
}

errors::Result<RunResult> Run(const std::vector<std::string>& argv, const std::string& dir,
                              const std::vector<std::string>& env) {
  if (argv.empty()) return errors::Error("exec: no command");
  // The environment: ours, with the given entries replacing equal names.
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    std::string_view kv(*e);
    std::string_view name = kv.substr(0, kv.find('='));
    bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& x) {
      // The '=' must follow the name directly, so an entry "PATHX=1" does not replace PATH.
      return x.size() > name.size() && x.compare(0, name.size(), name) == 0 &&
             x[name.size()] == '=';
    });
    if (!replaced) envs.emplace_back(kv);
  }
  envs.insert(envs.end(), env.begin(), env.end());
  // These hold pointers into envs and args, which must not change from here until the spawn. args
  // is a copy because the call wants non-const strings.
  std::vector<char*> cenv, cargv;
  for (auto& e : envs) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  std::vector<std::string> args = argv;
  for (auto& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  int out[2], err[2];
  // Close-on-exec keeps the pipe ends out of children started by other threads, which could
  // otherwise hold a write end open and delay the end of output. The dup2 actions below give this
  // child copies without the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) return errors::Error("pipe failed");
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return errors::Error("pipe failed");
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  // Standard input is empty, so a child that reads it sees the end at once instead of waiting.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // The directory changes in the child alone; the working directory of this process is shared by
  // all its threads.
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  pid_t pid;
  // Returns the error number itself rather than setting errno, hence strerror_r on rc below.
  int rc = ::posix_spawnp(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    char buf[256];
    std::string reason = ::strerror_r(rc, buf, sizeof buf);
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
    return errors::Error("exec: \"" + argv[0] + "\": " + reason);
  }
  RunResult res;
  struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&res.out, &res.err};
  int open = 2;
  char buf[65536];
  // Both pipes are watched together, because a child blocked on a full pipe would never finish
  // while we waited on the other. The end is seen only because our own write ends were closed
  // above.
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up can arrive without POLLIN; the read then returns 0 and the pipe is closed.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t k = ::read(fds[i].fd, buf, sizeof buf);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the finished pipe no longer wakes the loop.
        fds[i].fd = -1;
        --open;
      } else {
        sinks[i]->append(buf, static_cast<size_t>(k));
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  // Reaps the child so that no zombie is left, trying again when a signal interrupts the wait.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  res.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return res;
}

}  // namespace build::sys
