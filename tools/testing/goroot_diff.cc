/*
 * Compares our function with an external tool on the .go files under a source tree. GorootDiff
 * lists and sorts the files, lets FillCache run the tool where no result is stored, then has a
 * pool of threads compare our output with the cached one. The threads share atomic counters and a
 * report guarded by a mutex, which are read for the summary after the joins.
 */
#include "tools/testing/goroot_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testing_util {
namespace {

namespace fs = std::filesystem;

std::string ReadPath(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// First line (1-based) where a and b differ, with both versions.
std::string FirstDiff(const std::string& ours, const std::string& want,
                      const std::string& tool) {
  size_t i = 0, line = 1;
  while (i < ours.size() && i < want.size() && ours[i] == want[i]) {
    if (ours[i] == '\n') line++;
    i++;
  }
  auto line_at = [&](const std::string& s) {
    // Searches back from just before the difference for the start of its line. For "a\nbc" and
    // "a\nbd", i is 3, the newline is at 1, and the lines shown are "bc" and "bd".
    size_t b = s.rfind('\n', i == 0 ? 0 : i - 1);
    b = (b == std::string::npos || i == 0) ? 0 : b + 1;
    size_t e = s.find('\n', i);
    return s.substr(b, (e == std::string::npos ? s.size() : e) - b);
  };
  return "line " + std::to_string(line) + ":\n    ours: " + line_at(ours) +
         "\n    " + tool + ": " + line_at(want);
}

// Runs the tool, in parallel, on the files not yet cached.
void FillCache(const fs::path& src, const fs::path& cache, const std::string& command,
               const std::vector<std::string>& files) {
  std::vector<std::string> missing;
  // Results are looked up by file name alone, so a different tool or command needs its own cache
  // directory.
  for (const auto& f : files)
    if (!fs::exists(cache / (f + ".out")) && !fs::exists(cache / (f + ".fail")))
      missing.push_back(f);
  if (missing.empty()) return;
  fs::create_directories(cache);
  fs::path list = cache / "list";
  {
    std::ofstream l(list);
    for (const auto& f : missing) l << f << '\0';
  }
  // Up to 16 shells take at most 64 files each; the last sh fills $0, so the files start at $1.
  // Output goes to a .tmp file and is renamed on success, so an interrupted run leaves no partial
  // .out. The cache path must be absolute, because it is used after the cd.
  std::string cmd = "cd '" + src.string() + "' && xargs -0 -P 16 -n 64 sh -c '" +
                    "for f; do d=\"" + cache.string() + "/$f\"; mkdir -p \"${d%/*}\"; " +
                    command + " \"$f\" >\"$d.tmp\" 2>/dev/null && mv \"$d.tmp\" \"$d.out\" || "
                    "{ rm -f \"$d.tmp\"; touch \"$d.fail\"; }; done' sh <'" +
                    list.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace

void GorootDiff(const GorootDiffConfig& config) {
  fs::path src = fs::canonical(fs::path(config.goroot) / "src");
  fs::path cache = config.cache;
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(src); it != fs::end(it); ++it) {
    if (it->is_regular_file() && it->path().extension() == ".go")
      files.push_back(fs::relative(it->path(), src).string());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 1000u);
  FillCache(src, cache, config.command, files);
  // A failed ASSERT in FillCache returns from that function alone, so the failure is checked again
  // here.
  if (::testing::Test::HasFatalFailure()) return;

  std::atomic<size_t> next{0}, same{0}, compared{0}, wrong_reject{0};
  std::mutex mu;
  std::vector<std::string> report;
  auto work = [&] {
    // The atomic increment hands each index to one thread.
    for (size_t i; (i = next++) < files.size();) {
      const std::string& f = files[i];
      if (fs::exists(cache / (f + ".fail"))) continue;
      std::string want = ReadPath(cache / (f + ".out"));
      // Called from several threads at once, so config.ours must allow concurrent calls.
      DiffOutput got = config.ours((src / f).string(), ReadPath(src / f));
      compared++;
      std::string msg;
      if (!got.ok) {
        wrong_reject++;
        msg = f + ": rejected: " + got.error;
      } else if (got.text == want) {
        same++;
        continue;
      } else {
        msg = f + ": " + FirstDiff(got.text, want, config.tool);
      }
      std::lock_guard<std::mutex> lock(mu);
      report.push_back(std::move(msg));
    }
  };
  std::vector<std::thread> pool;
  // hardware_concurrency may return 0 when the count is unknown.
  unsigned n = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < n; i++) pool.emplace_back(work);
  for (auto& t : pool) t.join();

  // Threads append in the order they finish; sorting makes the printout repeatable.
  std::sort(report.begin(), report.end());
  for (const auto& r : report) std::printf("DIFF %s\n", r.c_str());
  double share = compared ? double(same) / double(compared) : 0;
  std::printf("identical: %zu of %zu files (%.2f%%); rejected by us only: %zu\n",
              size_t(same), size_t(compared), 100 * share, size_t(wrong_reject));
  EXPECT_GE(share, config.min_share);
}

}  // namespace testing_util
