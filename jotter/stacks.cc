// Stack traces for the backtrace location and the FATAL end.
//
// The C library can walk only the calling thread's stack. The trace of
// "all threads" is therefore that stack, followed by one line for each
// other thread of the process (id and name) without its frames.
#include <cxxabi.h>
#include <dirent.h>
#include <execinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "jotter/internal.h"
#include "platform/fmt/fmt.h"

namespace jotter {
namespace {

constexpr int kMaxFrames = 256;

// "file(mangled+0x1f) [0x...]" with the symbol demangled when it can be.
std::string demangleFrame(std::string_view frame) {
  size_t open = frame.find('(');
  size_t plus = frame.find('+', open == frame.npos ? 0 : open);
  if (open == frame.npos || plus == frame.npos || plus == open + 1) {
    return std::string(frame);
  }
  std::string mangled(frame.substr(open + 1, plus - open - 1));
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
      std::free);
  if (status != 0 || !name) return std::string(frame);
  std::string out(frame.substr(0, open + 1));
  out += name.get();
  out += frame.substr(plus);
  return out;
}

long threadId() { return ::syscall(SYS_gettid); }

__attribute__((noinline)) std::string currentThread() {
  void* frames[kMaxFrames];
  int n = ::backtrace(frames, kMaxFrames);
  std::string out = fmt::Sprintf("thread %d [running]:\n", threadId());
  std::unique_ptr<char*, void (*)(void*)> syms(::backtrace_symbols(frames, n),
                                               std::free);
  // Frame 0 is this function; frame 1 is stacks.
  for (int i = 2; i < n; i++) {
    out += "\t";
    if (syms) {
      out += demangleFrame(syms.get()[i]);
    } else {
      out += fmt::Sprintf("%#x", reinterpret_cast<uintptr_t>(frames[i]));
    }
    out += "\n";
  }
  return out;
}

std::string otherThreads() {
  std::string out;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc/self/task"),
                                          ::closedir);
  if (!dir) return out;
  long self = threadId();
  while (struct dirent* e = ::readdir(dir.get())) {
    char* end;
    long tid = std::strtol(e->d_name, &end, 10);
    if (*e->d_name == 0 || *end != 0 || tid == self) continue;
    std::string name;
    std::ifstream comm(fmt::Sprintf("/proc/self/task/%d/comm", tid));
    std::getline(comm, name);
    out += fmt::Sprintf("\nthread %d [%s]:\n\t(frames not available)\n", tid,
                        name);
  }
  return out;
}

}  // namespace

std::string stacks(bool all) {
  std::string trace = currentThread();
  if (all) trace += otherThreads();
  // Bound the trace as a buffer of 10,000 bytes (100,000 for all threads)
  // doubled up to five times would: the last size cuts it.
  size_t size = all ? 100000 : 10000;
  for (int i = 0; i < 4 && trace.size() >= size; i++) size *= 2;
  if (trace.size() > size) trace.resize(size);
  return trace;
}

}  // namespace jotter
