#include "cmd/twinforge/memory.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace twinforge {
namespace {

// The workers that format files each build and drop a syntax tree per
// file; memory kept by the allocator between files, instead of mapped and
// returned to the system each time, saves a page fault per page touched.
// The main heap grows in steps of 16 MB, which the prefaulter maps in.
void tuneAllocator() {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD) && defined(M_TOP_PAD)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
#endif
}

#if defined(__linux__) && defined(MADV_POPULATE_WRITE) && defined(SYS_brk)
// The main thread loads, converts and generates; every page its heap
// grows by costs it a fault on first touch. This thread watches the
// program break and has the kernel map each new stretch of the heap at
// once (a populate leaves the bytes as they are, so it may run beside the
// allocator). Where the kernel cannot, it stops: the faults stay where
// they were.
void prefault() {
  uintptr_t done = uintptr_t(syscall(SYS_brk, 0));
  for (;;) {
    uintptr_t now = uintptr_t(syscall(SYS_brk, 0));
    if (now > done) {
      if (madvise(reinterpret_cast<void*>(done), now - done, MADV_POPULATE_WRITE) != 0) return;
      done = now;
    }
    usleep(200);
  }
}

void startPrefaulter() {
  try {
    std::thread(prefault).detach();  // it lives until the process ends
  } catch (const std::system_error&) {
    // No thread: the main thread takes its own faults.
  }
}
#else
void startPrefaulter() {}
#endif

// Sanitizers keep state per thread that the helper, being no thread of
// theirs, lacks: their builds end the plain way.
#if defined(__linux__) && defined(CLONE_VM) && defined(SYS_close_range) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
// The helper's two pipe ends: it tells it has let go of every other
// descriptor on ready, and waits for the end of the process on gone.
struct handoff {
  int ready;
  int gone;
  int goneWrite;  // ours; the helper's copy must go, or it would wait on itself
};

// Closes every descriptor but the two kept (the helper has a table of its
// own).
void closeAllBut(int keep1, int keep2) {
  const unsigned lo = unsigned(keep1 < keep2 ? keep1 : keep2);
  const unsigned hi = unsigned(keep1 < keep2 ? keep2 : keep1);
  auto closeRange = [](unsigned first, unsigned last) {
    return first > last || syscall(SYS_close_range, first, last, 0) == 0;
  };
  if ((lo == 0 || closeRange(0, lo - 1)) && (hi == lo + 1 || closeRange(lo + 1, hi - 1)) &&
      closeRange(hi + 1, ~0U)) {
    return;
  }
  for (int fd = 0; fd < 65536; fd++) {
    if (fd != keep1 && fd != keep2) syscall(SYS_close, fd);
  }
}

// The helper task: plain system calls only, on a stack of its own, in the
// address space of a process that is ending.
int helper(void* arg) {
  const handoff h = *static_cast<const handoff*>(arg);
  syscall(SYS_close, h.goneWrite);
  closeAllBut(h.ready, h.gone);
  char c = 1;
  syscall(SYS_write, h.ready, &c, 1);
  syscall(SYS_close, h.ready);
  // The pipe ends when the last holder of its write end is gone; should
  // that never come, the helper does not stay for more than a minute.
  for (int waited = 0; waited < 60; waited++) {
    pollfd p{h.gone, POLLIN, 0};
    timespec second{1, 0};
    long r = syscall(SYS_ppoll, &p, 1, &second, nullptr, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r != 0) break;  // ended, or the poll failed
  }
  return 0;  // the task ends; the address space goes with it
}

// Starts the helper; false when it cannot be.
bool handOffTeardown() {
  int ready[2], gone[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return false;
  if (pipe2(gone, O_CLOEXEC) != 0) {
    close(ready[0]);
    close(ready[1]);
    return false;
  }
  constexpr size_t kStack = 64 << 10;
  void* stack = mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  static handoff h;  // read by the helper, which outlives this frame
  h = handoff{ready[1], gone[0], gone[1]};
  int pid = stack == MAP_FAILED
                ? -1
                : clone(helper, static_cast<char*>(stack) + kStack, CLONE_VM | CLONE_UNTRACED, &h);
  close(ready[1]);
  close(gone[0]);
  if (pid < 0) {
    close(ready[0]);
    close(gone[1]);
    return false;
  }
  // Once it holds nothing of ours, it may outlive us; gone[1] stays open
  // until the process ends.
  char c;
  while (read(ready[0], &c, 1) < 0 && errno == EINTR) {
  }
  close(ready[0]);
  return true;
}
#else
bool handOffTeardown() { return false; }
#endif

}  // namespace

// Present only in a build that counts where it spends its time, for a
// profile-guided build; the counts are written at a normal exit, which
// this one skips.
extern "C" void __gcov_dump(void) __attribute__((weak));

void ExitBeforeTeardown(int status) {
  if (__gcov_dump) __gcov_dump();
  std::fflush(nullptr);
  (void)handOffTeardown();
  std::_Exit(status);
}

void TuneMemory() {
  tuneAllocator();
  startPrefaulter();
}

}  // namespace twinforge
