// How the command asks the C library and the kernel for memory.
#ifndef TWINFORGE_CMD_TWINFORGE_MEMORY_H_
#define TWINFORGE_CMD_TWINFORGE_MEMORY_H_

namespace twinforge {

// Sets the allocator's thresholds for a short run that builds large
// structures once, and starts a thread that maps the main heap's fresh
// pages in ahead of the main thread (see memory.cc). Call it first.
void TuneMemory();

}  // namespace twinforge

#endif  // TWINFORGE_CMD_TWINFORGE_MEMORY_H_
