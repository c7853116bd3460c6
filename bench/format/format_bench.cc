// Formats every .go file under GOROOT/src with our formatter and with
// gofmt, and prints the times and ratios:
//   - ours in process, one thread and all cores;
//   - tf-fmt and gofmt, one process per file, as editor tooling runs them;
//   - gofmt's batch mode (gofmt -l over the tree, one process).
// Usage: format_bench [--limit N] [--tf-fmt PATH]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/go/format/format.h"

// POSIX leaves this declaration to the program; Run passes it on so that children inherit the
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Runs argv with standard output and error to /dev/null; true on status 0.
bool Run(std::vector<std::string> args) {
  // These pointers refer into args, which is taken by value so that its strings are writable and
  // stay alive until the child has been waited for.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  // The p variant searches PATH for a name without a slash, which is how plain "gofmt" is found; a
  // tf-fmt path with a slash is used as it stands.
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  size_t limit = SIZE_MAX;
  std::string tf_fmt = std::string(TF_BINARY_DIR) + "/tools/tf-fmt/tf-fmt";
  // Options are read in name and value pairs, at i = 1, 3 and so on; a last argument without a
  // partner is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--limit")) limit = std::strtoul(argv[i + 1], nullptr, 10);
    if (!std::strcmp(argv[i], "--tf-fmt")) tf_fmt = argv[i + 1];
  }
  fs::path src = fs::canonical(fs::path(TF_GOROOT) / "src");
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(src); it != fs::end(it); ++it)
    if (it->is_regular_file() && it->path().extension() == ".go") files.push_back(it->path());
  // Directory iteration has no specified order, so sorting comes before the cut: the same limit
  // then picks the same files from the same tree.
  std::sort(files.begin(), files.end());
  if (files.size() > limit) files.resize(limit);
  std::vector<std::string> texts;
  size_t bytes = 0;
  // All texts are read into memory before the clock starts, which keeps file reading out of the
  // in-process times. The one-process-per-file runs further down do include it, along with process
  // start-up.
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    texts.push_back(ss.str());
    bytes += texts.back().size();
  }
  std::printf("%zu files, %.1f MB\n", files.size(), bytes / 1e6);

  auto t = Clock::now();
  size_t ok = 0;
  for (size_t i = 0; i < texts.size(); i++) ok += format::Source(texts[i], files[i].string()).ok();
  double ours1 = Since(t);
  std::printf("ours, in process, 1 thread:   %8.3f s  (%zu formatted, %.1f MB/s)\n", ours1, ok,
              bytes / 1e6 / ours1);

  unsigned n = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<size_t> next{0};
  t = Clock::now();
  std::vector<std::thread> pool;
  for (unsigned k = 0; k < n; k++)
    pool.emplace_back([&] {
      // next++ is atomic, so each index goes to exactly one thread, and a thread stops once its
      // index reaches the end. With 3 files and 2 threads, the threads share indexes 0 to 2 and
      // then draw 3 and 4, which end them.
      for (size_t i; (i = next++) < texts.size();) (void)format::Source(texts[i]);
    });
  for (auto& th : pool) th.join();
  double oursn = Since(t);
  std::printf("ours, in process, %2u threads: %8.3f s\n", n, oursn);

  t = Clock::now();
  for (const auto& f : files) Run({tf_fmt, f.string()});
  double tfproc = Since(t);
  std::printf("tf-fmt, one process per file: %8.3f s\n", tfproc);

  t = Clock::now();
  for (const auto& f : files) Run({"gofmt", f.string()});
  double gofmtproc = Since(t);
  std::printf("gofmt, one process per file:  %8.3f s\n", gofmtproc);

  double gofmtbatch = 0;
  // gofmt -l walks the tree by itself and knows nothing of the limit, so its time is comparable
  // only when every file was kept.
  if (limit == SIZE_MAX) {
    t = Clock::now();
    Run({"gofmt", "-l", src.string()});
    gofmtbatch = Since(t);
    std::printf("gofmt -l over the tree:       %8.3f s\n", gofmtbatch);
  }

  // Our time is the divisor, so a value above 1 means ours was faster: 30 s for gofmt against 10 s
  // for ours prints 3.0x.
  std::printf("\nratios (gofmt time / our time):\n");
  std::printf("  per-file processes, tf-fmt vs gofmt:        %6.1fx\n", gofmtproc / tfproc);
  std::printf("  gofmt per-file processes vs ours, 1 thread: %6.1fx\n", gofmtproc / ours1);
  // gofmtbatch is still 0 when the batch run was skipped, and its two ratios are then left out.
  if (gofmtbatch > 0) {
    std::printf("  gofmt batch (parallel) vs ours, 1 thread:   %6.1fx\n", gofmtbatch / ours1);
    std::printf("  gofmt batch (parallel) vs ours, %2u threads: %6.1fx\n", n, gofmtbatch / oursn);
  }
  return 0;
}
