// How the command asks the C library and the kernel for memory.
#ifndef TWINFORGE_CMD_TWINFORGE_MEMORY_H_
#define TWINFORGE_CMD_TWINFORGE_MEMORY_H_

namespace twinforge {

// Sets the allocator's thresholds for a short run that builds large
// structures once, and starts a thread that maps the main heap's fresh
// pages in ahead of the main thread (see memory.cc). Call it first.
void TuneMemory();

// Ends the process with status once stdio and the log are written out.
// The kernel takes a large address space apart page by page when its last
// user goes, and whoever waits for the process waits for that too; here a
// helper task that shares the address space, and holds no descriptor of
// the process, is its last user, so the exit is reported first.
[[noreturn]] void ExitBeforeTeardown(int status);

}  // namespace twinforge

#endif  // TWINFORGE_CMD_TWINFORGE_MEMORY_H_
