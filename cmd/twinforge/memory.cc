#include "cmd/twinforge/memory.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <cstdint>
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

}  // namespace

void TuneMemory() {
  tuneAllocator();
  startPrefaulter();
}

}  // namespace twinforge
