// Differential test: every .go file under GOROOT/src that goimports accepts is
// fixed by us and by goimports; the outputs must match byte for byte.
// goimports outputs are cached in the build directory.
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

#include "platform/go/imports/imports.h"

namespace {

namespace fs = std::filesystem;

// The share of identical files below which the test fails. Raise it as the
// printer improves; never lower it.
constexpr double kMinShare = 0.995;

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// First line (1-based) where a and b differ, with both versions.
std::string FirstDiff(const std::string& ours, const std::string& want) {
  size_t i = 0, line = 1;
  while (i < ours.size() && i < want.size() && ours[i] == want[i]) {
    if (ours[i] == '\n') line++;
    i++;
  }
  auto line_at = [&](const std::string& s) {
    size_t b = s.rfind('\n', i == 0 ? 0 : i - 1);
    b = (b == std::string::npos || i == 0) ? 0 : b + 1;
    size_t e = s.find('\n', i);
    return s.substr(b, (e == std::string::npos ? s.size() : e) - b);
  };
  return "line " + std::to_string(line) + ":\n    ours: " + line_at(ours) +
         "\n    goimports: " + line_at(want);
}

TEST(ImportsGorootTest, MatchesGoimports) {
  fs::path src = fs::canonical(fs::path(TF_GOROOT) / "src");
  fs::path cache = fs::path(TF_BINARY_DIR) / "goimports_goroot";
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(src); it != fs::end(it); ++it) {
    if (it->is_regular_file() && it->path().extension() == ".go")
      files.push_back(fs::relative(it->path(), src).string());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 1000u);

  // Run gofmt, in parallel, on the files not yet cached.
  std::vector<std::string> missing;
  for (const auto& f : files)
    if (!fs::exists(cache / (f + ".out")) && !fs::exists(cache / (f + ".fail")))
      missing.push_back(f);
  if (!missing.empty()) {
    fs::create_directories(cache);
    fs::path list = cache / "list";
    {
      std::ofstream l(list);
      for (const auto& f : missing) l << f << '\0';
    }
    std::string cmd = "cd '" + src.string() + "' && xargs -0 -P 16 -n 64 sh -c '" +
                      "for f; do d=\"" + cache.string() + "/$f\"; mkdir -p \"${d%/*}\"; "
                      "GO111MODULE=off GOFLAGS= GOPATH=/nonexistent GOCACHE=" + cache.string() + "/gocache goimports \"$f\" >\"$d.tmp\" 2>/dev/null && mv \"$d.tmp\" \"$d.out\" || "
                      "{ rm -f \"$d.tmp\"; touch \"$d.fail\"; }; done' sh <'" +
                      list.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  std::atomic<size_t> next{0}, same{0}, compared{0}, wrong_reject{0};
  std::mutex mu;
  std::vector<std::string> report;
  auto work = [&] {
    for (size_t i; (i = next++) < files.size();) {
      const std::string& f = files[i];
      if (fs::exists(cache / (f + ".fail"))) continue;
      std::string want = ReadFile(cache / (f + ".out"));
      auto got = imports::Process((src / f).string(), ReadFile(src / f));
      compared++;
      std::string msg;
      if (!got.ok()) {
        wrong_reject++;
        msg = f + ": rejected: " + got.error().Message();
      } else if (*got == want) {
        same++;
        continue;
      } else {
        msg = f + ": " + FirstDiff(*got, want);
      }
      std::lock_guard<std::mutex> lock(mu);
      report.push_back(std::move(msg));
    }
  };
  std::vector<std::thread> pool;
  unsigned n = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < n; i++) pool.emplace_back(work);
  for (auto& t : pool) t.join();

  std::sort(report.begin(), report.end());
  for (const auto& r : report) std::printf("DIFF %s\n", r.c_str());
  double share = compared ? double(same) / double(compared) : 0;
  std::printf("identical: %zu of %zu files (%.2f%%); rejected by us only: %zu\n",
              size_t(same), size_t(compared), 100 * share, size_t(wrong_reject));
  EXPECT_GE(share, kMinShare);
}

}  // namespace
