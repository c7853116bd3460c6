// Log files: creation, names, header lines, buffered writes and rotation.
#include "jotter/jotter_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/fmt/fmt.h"

namespace jotter {

// Creates, names, fills and rotates the log files behind loggingT::output. createFiles makes a
// syncBuffer for each empty slot, and rotateFile has create choose a path and open it, then writes
// the header lines. Write collects records in memory and changes files before a record would reach
// the size limit. The directory list and the writers have no lock of their own: the logger's paths
// reach them with mu held. File names use the program, host and user names, which logging() sets
// up first. The limit here is 1800 MiB in bytes, 1800 * 1048576.
std::atomic<uint64_t> MaxSize{1887436800};

namespace {

#if defined(__clang__)
constexpr char kCompiler[] = "clang++";
constexpr char kCompilerVersion[] = __clang_version__;
#elif defined(__GNUC__)
constexpr char kCompiler[] = "g++";
constexpr char kCompilerVersion[] = __VERSION__;
#else
constexpr char kCompiler[] = "c++";
constexpr char kCompilerVersion[] = "unknown";
#endif

#if defined(__linux__)
constexpr char kOS[] = "linux";
#elif defined(__APPLE__)
constexpr char kOS[] = "darwin";
#else
constexpr char kOS[] = "unknown";
#endif

#if defined(__x86_64__)
constexpr char kArch[] = "amd64";
#elif defined(__aarch64__)
constexpr char kArch[] = "arm64";
#elif defined(__i386__)
constexpr char kArch[] = "386";
#else
constexpr char kArch[] = "unknown";
#endif

// The text of an errno value as Go prints it: the C library's message,
// starting in lower case.
std::string errnoText(int e) {
  char buf[256];
  // This relies on the GNU strerror_r, which returns the message and may leave buf unused.
  std::string s = strerror_r(e, buf, sizeof buf);
  // "No such file or directory" becomes "no such file or directory", while a message that opens
  // with two capitals is taken as an abbreviation and kept.
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z' &&
      !(s.size() > 1 && s[1] >= 'A' && s[1] <= 'Z')) {
    s[0] = static_cast<char>(s[0] - 'A' + 'a');
  }
  return s;
}

errors::Error pathError(std::string_view op, std::string_view path, int e) {
  return fmt::Errorf("%s %s: %s", op, path, errnoText(e));
}

struct tm localTime(Time t) {
  time_t secs = std::chrono::system_clock::to_time_t(t);
  struct tm tm {};
  localtime_r(&secs, &tm);
  return tm;
}

std::string joinPath(std::string_view dir, std::string_view name) {
  std::string p(dir);
  if (!p.empty() && p.back() != '/') p.push_back('/');
  p.append(name);
  return p;
}

// Writes all of bytes to fd; *n is the count written.
errors::Error writeAll(int fd, std::string_view bytes, size_t* n,
                       const std::string& path) {
  *n = 0;
  while (*n < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + *n, bytes.size() - *n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return pathError("write", path, errno);
    // A write that accepts nothing is turned into an error, as the loop would otherwise never end.
    if (w == 0) return pathError("write", path, EIO);
    *n += static_cast<size_t>(w);
  }
  return {};
}

// Stops at the largest value instead of wrapping round to a small sum, which would hide that the
// size limit had been reached.
uint64_t addSaturating(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b
             ? std::numeric_limits<uint64_t>::max()
             : a + b;
}

// O_NOFOLLOW refuses a path whose last part is a symbolic link, so records cannot land in the file
// it points to. O_CLOEXEC keeps the descriptor out of programs the process starts.
constexpr int kOpenFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
constexpr int kMaxUnique = 1000;

// Creates path, or path.1, path.2, ... when it exists, so that a rotation
// never truncates a file of this same second.
errors::Result<int> createUnique(const std::string& path, std::string* made) {
  for (int i = 0; i < kMaxUnique; i++) {
    std::string p = i == 0 ? path : fmt::Sprintf("%s.%d", path, i);
    // O_EXCL makes the test for an existing file and its creation one step, so two processes
    // cannot both get the same name. Only EEXIST moves on to the next suffix, up to ".999".
    int fd = ::open(p.c_str(), kOpenFlags | O_EXCL, 0666);
    if (fd >= 0) {
      *made = p;
      return fd;
    }
    if (errno != EEXIST) return pathError("open", p, errno);
  }
  return pathError("open", path, EEXIST);
}

std::string timeText(const struct tm& tm) {
  return fmt::Sprintf("%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                      tm.tm_sec);
}

// Moves the single log file aside before a rotation, so that its records
// survive: to path.<time>.<pid>, never replacing an existing file.
// Returns false when the file is still in place.
bool moveAside(const std::string& path, Time now) {
  std::string base =
      fmt::Sprintf("%s.%s.%d", path, timeText(localTime(now)), pid);
  for (int i = 0; i < kMaxUnique; i++) {
    std::string to = i == 0 ? base : fmt::Sprintf("%s.%d", base, i);
    // RENAME_NOREPLACE fails with EEXIST instead of overwriting, and the loop then tries the next
    // suffix. Other errors, except a missing source, leave the file where it is.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, to.c_str(),
                    RENAME_NOREPLACE) == 0) {
      return true;
    }
    if (errno == ENOENT) return true;  // gone already: nothing to keep
    if (errno != EEXIST) return false;
  }
  return false;
}

constinit neverDestroyed<std::vector<std::string>> dirsStorage;
std::vector<std::string>& dirs = dirsStorage.value;
bool dirsMade = false;

// Opens the next file of a severity; the descriptor and its path.
errors::Result<int> create(loggingT* l, std::string_view tag, Time t,
                           bool startup, std::string* path) {
  if (!l->logFile.empty()) {
    // At startup the single file is continued. A rotation moves it aside and starts an empty one;
    // if the move fails, the old file is appended to, because truncating it would lose its
    // records.
    bool appendToOld = !startup && !moveAside(l->logFile, t);
    errors::Result<int> fd = openOrCreate(l->logFile, startup || appendToOld);
    if (!fd.ok()) return fmt::Errorf("log: unable to create log: %v", fd.error());
    *path = l->logFile;
    return fd;
  }
  logNames names = logName(tag, t);
  errors::Error last;
  for (const std::string& dir : logDirs()) {
    std::string p = joinPath(dir, names.name);
    // At startup an existing file of that name is continued, while a rotation always takes a new
    // name. createUnique may write its result into p, its own input, because it does so just
    // before returning.
    errors::Result<int> fd = startup ? openOrCreate(p, true) : createUnique(p, &p);
    if (!fd.ok()) {
      last = fd.error();
      continue;
    }
    std::string link = joinPath(dir, names.link);
    ::unlink(link.c_str());
    // The link holds only the base name, so it stays valid when the directory is moved. Failure to
    // make it does not fail the log file.
    std::string target = p.substr(p.rfind('/') + 1);
    (void)::symlink(target.c_str(), link.c_str());
    *path = p;
    return fd;
  }
  if (!last) last = errors::New("no log directory");
  return fmt::Errorf("log: cannot create log: %v", last);
}

}  // namespace

const std::vector<std::string>& logDirs() {
  // The list is built once, on first use; a later change of logDir has no effect until the list is
  // reset. The log directory comes first and the temporary directory serves as fallback.
  if (!dirsMade) {
    dirsMade = true;
    if (!logging().logDir.empty()) dirs.push_back(logging().logDir);
    const char* tmp = std::getenv("TMPDIR");
    dirs.push_back(tmp != nullptr && *tmp != 0 ? tmp : "/tmp");
  }
  return dirs;
}

void resetLogDirsForTest() {
  dirs.clear();
  dirsMade = false;
}

void initNames() {
  host = "unknownhost";
  userName = "unknownuser";
  char name[256];
  if (::gethostname(name, sizeof name) == 0) {
    // A host name that was cut to fit may lack its terminating zero.
    name[sizeof name - 1] = 0;
    std::string_view h = name;
    // Only the part before the first dot is kept: "web1.example.org" gives "web1".
    host = std::string(h.substr(0, h.find('.')));
  }
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[4096];
  if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 &&
      found != nullptr && found->pw_name != nullptr) {
    userName = found->pw_name;
  }
  for (char& c : userName) {
    if (c == '\\') c = '_';
  }
}

uint64_t CalculateMaxSize() {
  const loggingT& l = logging();
  if (l.logFile.empty()) return MaxSize.load();
  uint64_t mb = l.logFileMaxSizeMB;
  // The shift below multiplies by 1048576, so larger values would overflow. A setting of 1 gives
  // 1048576 bytes, and 0 means no limit.
  if (mb == 0 || mb > (std::numeric_limits<uint64_t>::max() >> 20)) {
    return std::numeric_limits<uint64_t>::max();  // no limit, or saturated
  }
  return mb << 20;
}

logNames logName(std::string_view tag, Time t) {
  struct tm tm = localTime(t);
  // For INFO the name has the form program.host.user.log.INFO.20240305-070809.1234, and the link
  // is program.INFO.
  return {fmt::Sprintf("%s.%s.%s.log.%s.%s.%d", program, host, userName, tag,
                       timeText(tm), pid),
          fmt::Sprintf("%s.%s", program, tag)};
}

std::string fileHeader(Time now) {
  struct tm tm = localTime(now);
  std::string h = fmt::Sprintf(
      "Log file created at: %04d/%02d/%02d %02d:%02d:%02d\n", tm.tm_year + 1900,
      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  h += fmt::Sprintf("Running on machine: %s\n", host);
  h += fmt::Sprintf("Binary: Built with %s %s for %s/%s\n", kCompiler,
                    kCompilerVersion, kOS, kArch);
  h += "Log line format: [IWEF]mmdd hh:mm:ss.uuuuuu threadid file:line] msg\n";
  return h;
}

errors::Result<int> openOrCreate(const std::string& path, bool startup) {
  // Here startup means only that old content is kept; when false, an existing file is emptied.
  int flags = kOpenFlags | (startup ? O_APPEND : O_TRUNC);
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return pathError("open", path, errno);
  return fd;
}

syncBuffer::~syncBuffer() {
  if (fd_ >= 0) {
    Flush();
    ::close(fd_);
  }
}

errors::Error syncBuffer::writeFile(std::string_view bytes) {
  size_t n;
  return writeAll(fd_, bytes, &n, path_);
}

errors::Error syncBuffer::Flush() {
  if (fd_ < 0 || buf_.empty()) return {};
  errors::Error err = writeFile(buf_);
  // Cleared after a failed write too, so that a part already written is not written again by the
  // next flush.
  buf_.clear();
  return err;
}

errors::Error syncBuffer::Sync() {
  if (fd_ < 0) return {};
  if (::fsync(fd_) != 0) return pathError("sync", path_, errno);
  return {};
}

errors::Result<size_t> syncBuffer::Write(std::string_view bytes) {
  // nbytes_ counts buffered bytes as well. With a limit of 1048576 and 1048568 counted, 7 more
  // make 1048575 and still fit; one byte more would rotate first.
  if (addSaturating(nbytes_, bytes.size()) >= maxbytes_) {
    if (errors::Error err = rotateFile(timeNow(), false)) logger_->exit(err);
  }
  // Reached without a file when the rotation failed and exit returned, as it does during the FATAL
  // end.
  if (fd_ < 0) return errors::Result<size_t>(0, errors::New("log: no open log file"));
  errors::Error err;
  // Older records go out first, so a large one written directly below cannot overtake them.
  if (buf_.size() + bytes.size() > bufferSize) err = Flush();
  if (!err) {
    if (bytes.size() >= bufferSize) {
      err = writeFile(bytes);
    } else {
      buf_.append(bytes);
    }
  }
  size_t n = err ? 0 : bytes.size();
  nbytes_ += n;
  if (err) logger_->exit(err);
  return errors::Result<size_t>(n, err);
}

errors::Error syncBuffer::rotateFile(Time now, bool startup) {
  // The old file is flushed and closed before create may move it aside. fd_ stays -1 if no new
  // file can be opened, which Write and Flush check.
  if (fd_ >= 0) {
    Flush();
    ::close(fd_);
    fd_ = -1;
  }
  nbytes_ = 0;
  std::string path;
  errors::Result<int> fd = create(logger_, severityName[sev_], now, startup, &path);
  if (!fd.ok()) return fd.error();
  fd_ = *fd;
  path_ = std::move(path);
  buf_.clear();
  buf_.reserve(bufferSize);
  if (logger_->skipLogHeaders) return {};
  size_t n;
  // The header goes straight to the file, ahead of buffered records, and its bytes count toward
  // the limit.
  errors::Error err = writeAll(fd_, fileHeader(now), &n, path_);
  nbytes_ += n;
  return err;
}

errors::Error loggingT::createFiles(severity sev) {
  Time now = timeNow();
  // Runs downward and stops at the first filled slot, below which the files were made earlier. A
  // first WARNING record makes WARNING and INFO, with one shared time in their names.
  for (severity s = sev; s >= infoLog && !file[s]; s--) {
    auto sb = std::make_unique<syncBuffer>(this, s, CalculateMaxSize());
    if (errors::Error err = sb->rotateFile(now, true)) return err;
    // Stored only once its file is open and the header written, so output does not find a
    // half-made writer in a slot.
    file[s] = std::move(sb);
  }
  return {};
}

}  // namespace jotter
