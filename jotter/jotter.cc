// The logger state, V, record building and routing, the FATAL end and
// flushing.
#include "jotter/jotter.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <limits>
#include <thread>

#include "jotter/capture.h"
#include "jotter/internal.h"

namespace jotter {

// Turns a logging call into one finished record and routes it. logf and logp build a buffer
// through header and formatHeader, append the message, and hand it through finish to
// loggingT::output, which keeps it in the thread's Capture or writes it to standard error and the
// log files. The mutex mu guards the files, the vmodule rules and their cache, while freeListMu
// guards only the recycled buffers, so text is formatted without holding mu. A background thread,
// the normal process end and the FATAL end flush the files. A FATAL record that reaches the
// writing part of output ends the process there.
const char* const severityName[numSeverity] = {"INFO", "WARNING", "ERROR",
                                               "FATAL"};

namespace internal {
std::atomic<int32_t> verbosity{0};
std::atomic<int32_t> filterLength{0};
}  // namespace internal

OutputStatsSet Stats;

namespace {

Time systemNow() { return std::chrono::system_clock::now(); }

constexpr auto flushInterval = std::chrono::seconds(5);

OutputStats* severityStats(severity s) {
  switch (s) {
    case infoLog: return &Stats.Info;
    case warningLog: return &Stats.Warning;
    case errorLog: return &Stats.Error;
    default: return nullptr;
  }
}

// Ends the process at once: no destructors run, so none races the flush
// thread. C streams are flushed first so that no output is lost.
[[noreturn]] void exitProcess(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

// At a normal end of the process the records still buffered reach their
// files; a flush that cannot take the lock at once waits at most 10s.
void flushAtExit() {
  loggingT& l = logging();
  std::unique_lock<std::mutex> lock(l.mu, std::try_to_lock);
  if (lock.owns_lock()) {
    // The lock is already held here and std::mutex is not recursive, so this is flushAll and not
    // lockAndFlushAll.
    l.flushAll();
    return;
  }
  timeoutFlush(std::chrono::seconds(10));
}

// Runs detached until the process ends, so a record sits in a file buffer for about one interval
// at most, as long as mu can be taken. It uses the logger to the very end, which is one reason the
// logger is never deleted.
void flushDaemon() {
  for (;;) {
    std::this_thread::sleep_for(flushInterval);
    logging().lockAndFlushAll();
  }
}

}  // namespace

Time (*timeNow)() = systemNow;
int pid = 0;
namespace {
// Constant initialization makes these strings usable before any dynamic initializer runs, so a
// static constructor elsewhere may log before this file's own initializers have run.
constinit neverDestroyed<std::string> programStorage, hostStorage, userStorage;
}  // namespace
std::string& program = programStorage.value;
std::string& host = hostStorage.value;
std::string& userName = userStorage.value;

void initNames();  // jotter_file.cc

loggingT& logging() {
  // The language runs this initializer once and makes concurrent first callers wait for it, which
  // is why the setup below works without taking mu. Nothing called from inside the lambda may call
  // logging() on the same thread: re-entering the initialization of a static is undefined.
  static loggingT* l = [] {
    auto* made = new loggingT;  // never deleted: see the header
    pid = static_cast<int>(::getpid());
    std::string_view arg0 =
        program_invocation_name != nullptr ? program_invocation_name : "";
    size_t slash = arg0.rfind('/');
    program = std::string(slash == arg0.npos ? arg0 : arg0.substr(slash + 1));
    if (program.empty()) program = "unknownprogram";
    made->setVState(0, {}, false);
    initNames();
    std::atexit(flushAtExit);
    try {
      std::thread(flushDaemon).detach();
    } catch (const std::system_error&) {
      // No flush thread: records still reach the files when buffers fill,
      // at rotation and at the FATAL end.
    }
    return made;
  }();
  return *l;
}

namespace {
// Starts the logger at process start, before main.
const bool started = (logging(), true);
}  // namespace

bool severityByName(std::string_view text, severity* s) {
  // Upper case as Unicode has it: besides a-z, only dotless i (U+0131) and
  // long s (U+017F) become ASCII letters.
  std::string upper;
  upper.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    std::string_view two = text.substr(i, 2);
    if (two == "\xC4\xB1" || two == "\xC5\xBF") {
      upper.push_back(two[0] == '\xC4' ? 'I' : 'S');
      // Both letters take two bytes in UTF-8. This steps over the second one, and the loop's own
      // increment over the first, so "\xC4\xB1nfo" becomes "INFO".
      i++;
      continue;
    }
    upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  for (int i = 0; i < numSeverity; i++) {
    if (upper == severityName[i]) {
      *s = i;
      return true;
    }
  }
  // On failure *s keeps its earlier value.
  return false;
}

void writeStderr(std::string_view s) {
  // write may accept only part of the data, so the loop goes on with the rest. An interrupted call
  // is retried; any other error, or a zero count, drops what remains, since there is nowhere left
  // to report it.
  while (!s.empty()) {
    ssize_t n = ::write(2, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(static_cast<size_t>(n));
  }
}

// --- verbosity -------------------------------------------------------------

void loggingT::setVState(Level v, std::vector<modulePat> filter,
                         bool setFilter) {
  // Both gates are zeroed before the rules change and set again last, because they are read
  // without mu: a reader should not see a filter length whose rules are not in place yet. Once the
  // logger is shared, the caller must hold mu. Replacing the rules also empties vmap, whose cached
  // levels came from the old rules; with setFilter false, rules and cache both stay.
  internal::verbosity.store(0);
  internal::filterLength.store(0);
  if (setFilter) {
    vmodule.filter = std::move(filter);
    vmap = {};
  }
  internal::filterLength.store(static_cast<int32_t>(vmodule.filter.size()));
  internal::verbosity.store(v);
}

// "jotter/jotter.cc" gives "jotter" and "a/b.test.cc" gives "b.test". A dot in first place is not
// taken as an extension, so ".profile" stays whole.
std::string_view moduleName(std::string_view file) {
  size_t slash = file.rfind('/');
  if (slash != file.npos) file.remove_prefix(slash + 1);
  size_t dot = file.rfind('.');
  if (dot != file.npos && dot > 0) file = file.substr(0, dot);
  return file;
}

Level loggingT::setV(const std::source_location& loc) {
  std::string_view name = moduleName(loc.file_name());
  Level v = 0;
  // The first matching rule wins, so the order of the rules matters. When none matches, level 0 is
  // cached as well, which spares later calls from this site the pattern matching. Called with mu
  // held.
  for (const modulePat& p : vmodule.filter) {
    if (p.match(name)) {
      v = p.level;
      break;
    }
  }
  vmap[callSite{loc.file_name(), loc.line()}] = v;
  return v;
}

// Only the vmodule level of the call site decides here; the global verbosity is not consulted.
// With a rule of level 2 for the file, level 2 passes and level 3 does not. A site without a file
// name is refused, as no rule could be applied to it.
bool internal::vSlow(Level level, const std::source_location& loc) {
  loggingT& l = logging();
  std::lock_guard<std::mutex> lock(l.mu);
  const char* file = loc.file_name();
  if (file == nullptr || *file == 0) return false;
  auto it = l.vmap.find(callSite{file, loc.line()});
  Level v = it != l.vmap.end() ? it->second : l.setV(loc);
  return v >= level;
}

// --- records ---------------------------------------------------------------

std::unique_ptr<buffer> loggingT::getBuffer() {
  std::unique_ptr<buffer> b;
  {
    std::lock_guard<std::mutex> lock(freeListMu);
    if (!freeList.empty()) {
      b = std::move(freeList.back());
      freeList.pop_back();
    }
  }
  if (!b) b = std::make_unique<buffer>();
  // A recycled buffer still holds the text of its last record.
  b->text.clear();
  return b;
}

void loggingT::putBuffer(std::unique_ptr<buffer> b) {
  if (b->text.size() >= 256) return;  // let big buffers go
  std::lock_guard<std::mutex> lock(freeListMu);
  freeList.push_back(std::move(b));
}

namespace {

void twoDigits(char* tmp, int i, int d) {
  tmp[i + 1] = static_cast<char>('0' + d % 10);
  tmp[i] = static_cast<char>('0' + d / 10 % 10);
}

// The last n digits of d, right-aligned in tmp[i, i+n), pad on the left.
void nDigits(char* tmp, int n, int i, int64_t d, char pad) {
  // Digits are filled from the right until d runs out, then the rest is padded: 5 in six places
  // with '0' gives "000005", and 4242 in seven places with ' ' gives three spaces and "4242". A d
  // of 0 yields padding only, and higher digits that do not fit are dropped.
  int j = n - 1;
  for (; j >= 0 && d > 0; j--, d /= 10) tmp[i + j] = static_cast<char>('0' + d % 10);
  for (; j >= 0; j--) tmp[i + j] = pad;
}

// d (at least 0) in decimal at tmp[i]; returns the digit count.
int someDigits(char* tmp, int i, int64_t d) {
  // The digits come out last first, so they are built backwards from the end of the 64-byte tmp
  // and then moved to i. The do-while gives 0 its one digit.
  char* end = tmp + 64;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + d % 10);
    d /= 10;
  } while (d > 0);
  int n = static_cast<int>(end - p);
  std::memmove(tmp + i, p, static_cast<size_t>(n));
  return n;
}

// The calendar fields of t in local time. The records of one second share
// them, so each thread converts once per second.
const struct tm& localFields(time_t t) {
  // The starting value stands for "nothing converted yet", so that the first record of a thread
  // does convert.
  thread_local time_t last = std::numeric_limits<time_t>::min();
  thread_local struct tm fields {};
  if (t != last) {
    localtime_r(&t, &fields);
    last = t;
  }
  return fields;
}

// The file text of a header: base name, or last directory and base name.
std::string_view headerFile(std::string_view path, bool withDir) {
  // With withDir, "a/b/c.cc" gives "b/c.cc"; otherwise "c.cc". The directory appears only when
  // another slash precedes it, so "b/c.cc" gives "c.cc" either way.
  size_t slash = path.rfind('/');
  if (slash == path.npos) return path;
  if (withDir && slash > 0) {
    size_t dir = path.rfind('/', slash - 1);
    if (dir != path.npos) return path.substr(dir + 1);
  }
  return path.substr(slash + 1);
}

}  // namespace

void loggingT::formatHeader(buffer* b, severity s, std::string_view file,
                            int line) {
  Time now = timeNow();
  if (skipHeaders) return;
  int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   now.time_since_epoch())
                   .count();
  int64_t sec = ns / 1000000000;
  int64_t frac = ns % 1000000000;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder. For ns = -1
  // this turns second 0 and fraction -1 into second -1 and fraction 999999999.
  if (frac < 0) {
    frac += 1000000000;
    sec--;
  }
  const struct tm& tm = localFields(static_cast<time_t>(sec));
  if (s < infoLog) s = infoLog;
  if (s > fatalLog) s = fatalLog;
  // The first 30 bytes have fixed positions, for example "I0822 14:03:07.000005    4242 " for pid
  // 4242. The file name follows, and then tmp is reused for the ":12] " part.
  char* tmp = b->tmp;
  tmp[0] = "IWEF"[s];
  twoDigits(tmp, 1, tm.tm_mon + 1);
  twoDigits(tmp, 3, tm.tm_mday);
  tmp[5] = ' ';
  twoDigits(tmp, 6, tm.tm_hour);
  tmp[8] = ':';
  twoDigits(tmp, 9, tm.tm_min);
  tmp[11] = ':';
  twoDigits(tmp, 12, tm.tm_sec);
  tmp[14] = '.';
  nDigits(tmp, 6, 15, frac / 1000, '0');
  tmp[21] = ' ';
  nDigits(tmp, 7, 22, pid, ' ');
  tmp[29] = ' ';
  b->text.append(tmp, 30);
  b->text.append(file);
  tmp[0] = ':';
  int n = someDigits(tmp, 1, line < 0 ? 0 : line);
  tmp[n + 1] = ']';
  tmp[n + 2] = ' ';
  b->text.append(tmp, static_cast<size_t>(n + 3));
}

namespace {

// The buffer with the header for a record from loc; the source path and
// line for the backtrace test.
std::unique_ptr<buffer> header(loggingT& l, severity s,
                               const std::source_location& loc,
                               std::string_view* path, int* line) {
  *path = loc.file_name() == nullptr ? "" : loc.file_name();
  *line = static_cast<int>(loc.line());
  std::string_view text;
  if (path->empty()) {
    text = "???";
    *line = 1;
  } else {
    text = headerFile(*path, l.addDirHeader);
  }
  std::unique_ptr<buffer> b = l.getBuffer();
  l.formatHeader(b.get(), s, text, *line);
  return b;
}

void finish(loggingT& l, severity s, std::unique_ptr<buffer> b,
            std::string_view path, int line) {
  // Every record ends in a newline, and one that the message already brings is not doubled.
  if (b->text.empty() || b->text.back() != '\n') b->text.push_back('\n');
  l.output(s, std::move(b), path, line);
}

void appendPrint(std::string* out, const fmt::Arg* args, size_t n, bool ln) {
  for (size_t i = 0; i < n; i++) {
    bool isString = args[i].kind() == fmt::Arg::Kind::kString;
    if (i > 0) {
      bool prevString = args[i - 1].kind() == fmt::Arg::Kind::kString;
      // Without ln, a space goes only between two neighbours that are both not strings: 1, 2, "a",
      // 3 prints as "1 2a3". With ln, it goes between all of them.
      if (ln || (!isString && !prevString)) out->push_back(' ');
    }
    if (isString) {
      out->append(args[i].str());
    } else {
      out->append(fmt::Format("%v", &args[i], 1));
    }
  }
  if (ln) out->push_back('\n');
}

}  // namespace

void internal::logf(severity s, const std::source_location& loc,
                    std::string_view format, const fmt::Arg* args, size_t n) {
  loggingT& l = logging();
  std::string_view path;
  int line;
  std::unique_ptr<buffer> b = header(l, s, loc, &path, &line);
  if (n == 0 && format.find('%') == format.npos) {
    b->text.append(format);  // formats to itself: no temporary text
  } else {
    b->text.append(fmt::Format(format, args, n));
  }
  finish(l, s, std::move(b), path, line);
}

void internal::logp(severity s, const std::source_location& loc,
                    const fmt::Arg* args, size_t n, bool ln) {
  loggingT& l = logging();
  std::string_view path;
  int line;
  std::unique_ptr<buffer> b = header(l, s, loc, &path, &line);
  appendPrint(&b->text, args, n, ln);
  finish(l, s, std::move(b), path, line);
}

void internal::fatalf(const std::source_location& loc, std::string_view format,
                      const fmt::Arg* args, size_t n) {
  logf(fatalLog, loc, format, args, n);
  exitProcess(255);  // not reached: the FATAL end does not return
}

void internal::fatalp(const std::source_location& loc, const fmt::Arg* args,
                      size_t n) {
  logp(fatalLog, loc, args, n, false);
  exitProcess(255);
}

// --- routing ---------------------------------------------------------------

namespace {

// The capture that the calling thread's records go to, if any.
thread_local Capture* holding = nullptr;

}  // namespace

// The pointer is per thread and restored from previous_, so a Hold must end on the thread that
// made it, in reverse order of creation.
Capture::Hold::Hold(Capture* c) : previous_(holding) { holding = c; }

Capture::Hold::~Hold() { holding = previous_; }

void Capture::Replay() {
  // The list is detached first, leaving the capture empty and reusable while its records are
  // output. Their text already includes the header, so they show the time of logging, not of
  // replay. If the replaying thread itself holds another capture, the records land there.
  std::vector<record> list = std::move(records_);
  records_.clear();
  fatal_ = false;
  loggingT& l = logging();
  for (record& r : list) {
    std::unique_ptr<buffer> b = l.getBuffer();
    b->text = std::move(r.text);
    l.output(r.severity, std::move(b), r.path, r.line);
  }
}

void loggingT::output(severity s, std::unique_ptr<buffer> b,
                      std::string_view path, int line) {
  if (s < infoLog) s = infoLog;
  if (s > fatalLog) s = fatalLog;
  // This branch takes no lock, as a capture is filled by the thread that holds it. Handing it to
  // another thread for Replay needs synchronization by the caller.
  if (Capture* c = holding) {
    c->records_.push_back(Capture::record{s, std::move(b->text), path, line});
    putBuffer(std::move(b));
    if (s != fatalLog) return;
    c->fatal_ = true;
    if (c->OnFatal) c->OnFatal();
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));  // until the process ends
  }
  std::unique_lock<std::mutex> lock(mu);
  if (traceLocation.isSet() && traceLocation.match(path, line)) {
    b->text.append(stacks(false));
  }
  // The view is taken only after the stack trace was appended, since appending may move the text.
  // It dies with putBuffer below.
  std::string_view data = b->text;
  if (toStderr) {
    writeStderr(data);
  } else {
    if (alsoToStderr || s >= stderrThreshold.load()) writeStderr(data);
    // With a single logFile configured, all severities share the INFO slot.
    severity slot = logFile.empty() ? s : infoLog;
    if (!file[slot]) {
      errors::Error err = createFiles(slot);
      if (err) {
        writeStderr(data);
        exit(err);  // returns only during the FATAL end
      }
    }
    if (logFile.empty()) {
      // A record goes to its own file and those of the lower severities: a WARNING is written to
      // the WARNING and INFO files.
      for (severity i = s; i >= infoLog; i--) {
        if (file[i]) file[i]->Write(data);
      }
    } else if (file[infoLog]) {
      file[infoLog]->Write(data);
    }
  }
  if (s == fatalLog) {
    if (!toStderr) writeStderr(stacks(false));
    std::string trace = stacks(true);
    // From here on exit() returns instead of ending the process with status 2, so a log error
    // cannot cut the FATAL end short.
    logExitFunc = [](const errors::Error&) {};
    for (severity i = fatalLog; i >= infoLog; i--) {
      if (file[i]) file[i]->Write(trace);
    }
    // timeoutFlush locks mu on another thread; keeping it here would block that flush for the
    // whole ten seconds.
    lock.unlock();
    timeoutFlush(std::chrono::seconds(10));
    exitProcess(255);
  }
  int64_t n = static_cast<int64_t>(data.size());
  putBuffer(std::move(b));
  lock.unlock();
  if (OutputStats* st = severityStats(s)) st->add(n);
}

void loggingT::exit(const errors::Error& err) {
  writeStderr(fmt::Sprintf("log: exiting because of error: %s\n", err));
  if (logExitFunc) {
    logExitFunc(err);
    return;
  }
  // mu is already held, so locking again through lockAndFlushAll would deadlock.
  flushAll();
  exitProcess(2);
}

// --- flushing --------------------------------------------------------------

void loggingT::flushAll() {
  for (severity s = fatalLog; s >= infoLog; s--) {
    if (file[s]) {
      file[s]->Flush();
      file[s]->Sync();
    }
  }
}

void loggingT::lockAndFlushAll() {
  std::lock_guard<std::mutex> lock(mu);
  flushAll();
}

void Flush() { logging().lockAndFlushAll(); }

void timeoutFlush(std::chrono::milliseconds d) {
  // The flushing thread may outlive this call after a timeout, so it shares ownership of the
  // promise.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> flushed = done->get_future();
  try {
    std::thread([done] {
      logging().lockAndFlushAll();
      done->set_value();
    }).detach();
  } catch (const std::system_error&) {
    // Without a second thread the flush runs here, and d no longer limits it.
    logging().lockAndFlushAll();
    return;
  }
  if (flushed.wait_for(d) == std::future_status::ready) return;
  std::string text = d.count() % 1000 == 0
                         ? fmt::Sprintf("%ds", static_cast<int64_t>(d.count() / 1000))
                         : fmt::Sprintf("%dms", static_cast<int64_t>(d.count()));
  writeStderr("jotter: Flush took longer than " + text + "\n");
}

void resetForTest() {
  loggingT& l = logging();
  std::lock_guard<std::mutex> lock(l.mu);
  // Buffered records are flushed before the writers are destroyed, all under mu so that the flush
  // thread cannot meet a half-reset logger.
  l.flushAll();
  for (auto& f : l.file) f.reset();
  l.toStderr = true;
  l.alsoToStderr = false;
  l.stderrThreshold.store(errorLog);
  l.traceLocation = {};
  l.logDir.clear();
  l.logFile.clear();
  l.logFileMaxSizeMB = 1800;
  l.skipHeaders = l.skipLogHeaders = l.addDirHeader = false;
  l.logExitFunc = nullptr;
  l.setVState(0, {}, true);
  resetLogDirsForTest();
}

}  // namespace jotter
