// Differential test against the Go toolchain's parser: every .go file under
// GOROOT/src (testdata included) is parsed here and by tools/goparse-oracle,
// and the dumps are compared file by file.
//
// Full mode: the verdict, the first error's message, and the whole dump (declarations, doc and line
// comments, comment groups, and a hash of every node's kind and extent)
// must agree on every file.
// DeclarationErrors: verdict and first error message agree on every file.
// Mutants: damaged copies of every 10th file (bytes cut, tokens inserted,
// the file truncated, bytes swapped) get the same verdict, first error
// and dump.
// Declarations mode: where Go accepts a file, so must we, with the same
// declarations and comment groups (bodies are not parsed, so the node hash
// is left out). Where Go rejects a file and declarations mode accepts it,
// every error of our full parse must lie inside a function body.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <random>
#include <thread>

#include "tools/tf-parse/dump.h"

namespace {

namespace fs = std::filesystem;

std::string GoRoot() {
  const char* env = getenv("GOROOT");
  return env && *env ? env : TF_GOROOT;
}

// The dump split per file: path -> lines after the "P" line, with the
// verdict first.
std::map<std::string, std::vector<std::string>> SplitDump(const std::string& dump) {
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream in(dump);
  std::string line;
  std::vector<std::string>* cur = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("P ", 0) == 0) {
      size_t sp = line.rfind(' ');
      cur = &out[line.substr(2, sp - 2)];
      cur->push_back(line.substr(sp + 1));
    } else if (cur) {
      cur->push_back(line);
    }
  }
  return out;
}

bool Shell(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

struct Ours {
  std::string dump;
  std::vector<std::string> errors;  // "line:col" of each full-mode error
};

class ParseDiff : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string root = GoRoot();
    if (root.empty() || !fs::exists(root + "/src")) return;
    for (auto& e : fs::recursive_directory_iterator(root + "/src/")) {
      if (e.path().extension() == ".go") files_.push_back(e.path().string());
    }
    std::sort(files_.begin(), files_.end());
    // ctest runs each test in a process of its own, maybe at the same
    // time: every process uses files of its own.
    std::string dir = std::string(TF_BINARY_DIR) + "/tools/tf-parse/diff-" + std::to_string(getpid());
    fs::create_directories(dir);
    dir_ = dir;
    std::string list = dir + "/files.txt";
    std::ofstream(list) << [&] {
      std::string s;
      for (auto& f : files_) s += f + "\n";
      return s;
    }();
    std::string oracle = dir + "/goparse-oracle";
    std::string cache = getenv("HOME") ? "" : "GOCACHE=" + std::string(TF_BINARY_DIR) + "/tools/tf-parse/gocache ";
    if (!Shell("cd " + std::string(TF_SOURCE_DIR) + "/tools/goparse-oracle && " + cache +
             "GOFLAGS=-mod=mod go build -o " + oracle + " . 2>&1")) {
      build_failed_ = true;
      return;
    }
    std::string out = dir + "/go.txt";
    if (!Shell(oracle + " < " + list + " > " + out)) {
      build_failed_ = true;
      return;
    }
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    go_ = SplitDump(ss.str());
    std::string out2 = dir + "/go-declerrors.txt";
    if (!Shell(oracle + " -declerrors < " + list + " > " + out2)) {
      build_failed_ = true;
      return;
    }
    std::ifstream in2(out2);
    std::stringstream ss2;
    ss2 << in2.rdbuf();
    go_decl_errors_ = SplitDump(ss2.str());
  }

  // Our dumps of every file in the given mode, in parallel.
  static std::map<std::string, std::vector<std::string>> OurDumps(unsigned mode) {
    std::vector<std::string> dumps(files_.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    unsigned n = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < n; t++) {
      pool.emplace_back([&] {
        for (size_t i; (i = next++) < files_.size();) {
          std::string src;
          token::FileSet fset;
          if (!tfparse::ReadFile(files_[i], &src)) {
            dumps[i] = "P " + files_[i] + " unreadable\n";
            continue;
          }
          parser::ParseResult r = parser::ParseFile(&fset, files_[i], std::move(src), mode);
          tfparse::Dump(fset, files_[i], r, &dumps[i]);
          if (!r.errors.empty() && (mode & parser::SkipFuncBodies) == 0) {
            // Keep the error positions for the declarations-mode check.
            for (auto& e : r.errors.List())
              dumps[i] += "X " + std::to_string(e.Pos.Line) + ":" + std::to_string(e.Pos.Column) + "\n";
          }
        }
      });
    }
    for (auto& t : pool) t.join();
    std::string all;
    for (auto& d : dumps) all += d;
    return SplitDump(all);
  }

  static void TearDownTestSuite() {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  static std::vector<std::string> files_;
  static std::string dir_;
  static std::map<std::string, std::vector<std::string>> go_, go_decl_errors_;
  static bool build_failed_;
};

std::vector<std::string> ParseDiff::files_;
std::string ParseDiff::dir_;
std::map<std::string, std::vector<std::string>> ParseDiff::go_;
std::map<std::string, std::vector<std::string>> ParseDiff::go_decl_errors_;
bool ParseDiff::build_failed_ = false;

std::vector<std::string> Without(const std::vector<std::string>& lines, char kind) {
  std::vector<std::string> out;
  for (auto& l : lines)
    if (l.empty() || l[0] != kind) out.push_back(l);
  return out;
}

TEST_F(ParseDiff, FullModeAgreesOnEveryFile) {
  if (files_.empty()) GTEST_SKIP() << "no GOROOT/src";
  ASSERT_FALSE(build_failed_) << "cannot build or run tools/goparse-oracle";
  auto ours = OurDumps(parser::ParseComments);
  size_t accepted = 0, rejected = 0, mismatched = 0;
  for (auto& f : files_) {
    auto g = go_[f];
    auto o = Without(ours[f], 'X');
    ASSERT_FALSE(g.empty()) << f;
    if (g[0] == "ok") accepted++;
    else rejected++;
    if (g != o) {
      if (++mismatched <= 10) {
        ADD_FAILURE() << f << ": go says " << g[0] << ", we say " << (o.empty() ? "?" : o[0]);
        for (size_t i = 0; i < std::max(g.size(), o.size()); i++) {
          std::string a = i < g.size() ? g[i] : "", b = i < o.size() ? o[i] : "";
          if (a != b) {
            ADD_FAILURE() << "  first difference:\n  go:   " << a << "\n  ours: " << b;
            break;
          }
        }
      }
    }
  }
  printf("full mode: %zu files (%zu accepted, %zu rejected or unreadable by Go), %zu differ\n",
         files_.size(), accepted, rejected, mismatched);
  EXPECT_EQ(mismatched, 0u);
  EXPECT_GT(accepted, 5000u);
}

TEST_F(ParseDiff, DeclarationErrorsAgreeOnEveryFile) {
  if (files_.empty()) GTEST_SKIP() << "no GOROOT/src";
  ASSERT_FALSE(build_failed_) << "cannot build or run tools/goparse-oracle";
  std::vector<std::string> ours(files_.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < std::max(2u, std::thread::hardware_concurrency()); t++) {
    pool.emplace_back([&] {
      for (size_t i; (i = next++) < files_.size();) {
        std::string src;
        if (!tfparse::ReadFile(files_[i], &src)) {
          ours[i] = "unreadable";
          continue;
        }
        token::FileSet fset;
        auto r = parser::ParseFile(&fset, files_[i], std::move(src),
                                   parser::ParseComments | parser::DeclarationErrors);
        if (r.errors.empty()) {
          ours[i] = "ok";
          continue;
        }
        std::string e = r.errors[0].String(), esc;
        for (char c : e) esc += c == '\n' ? std::string("\\n") : std::string(1, c);
        ours[i] = "err E " + esc;
      }
    });
  }
  for (auto& t : pool) t.join();
  size_t rejected = 0, bad = 0;
  for (size_t i = 0; i < files_.size(); i++) {
    auto& g = go_decl_errors_[files_[i]];
    ASSERT_FALSE(g.empty()) << files_[i];
    std::string want = g[0] == "err" && g.size() > 1 ? "err " + g[1] : g[0];
    rejected += g[0] == "err";
    if (want != ours[i] && ++bad <= 10)
      ADD_FAILURE() << files_[i] << "\n  go:   " << want << "\n  ours: " << ours[i];
  }
  printf("declaration errors: %zu files, %zu rejected by Go, %zu differ\n", files_.size(), rejected, bad);
  EXPECT_EQ(bad, 0u);
}

TEST_F(ParseDiff, MutantsAgree) {
  if (files_.empty()) GTEST_SKIP() << "no GOROOT/src";
  ASSERT_FALSE(build_failed_) << "cannot build or run tools/goparse-oracle";
  std::string dir = dir_ + "/mutants";
  fs::create_directories(dir);
  static const char* kTokens[] = {"(", ")", "{", "}", "[", "]", ";", ",", ".", "\"", "`", "'",
                                  "/*", "//", "\n", "func", "type", "var", "<-", "~", "|", "*",
                                  "...", ":=", "=", "0x", "1e", "\\", "\xff", ""};  // "": a NUL byte
  std::mt19937 rng(1);  // fixed: the same mutants every run
  std::vector<std::string> mutants;
  std::string list;
  for (size_t k = 0; k < files_.size(); k += 10) {
    std::string src;
    if (!tfparse::ReadFile(files_[k], &src) || src.empty()) continue;
    for (int m = 0; m < 4; m++) {
      std::string b = src;
      size_t pos = rng() % b.size();
      switch (m) {
        case 0: b.erase(pos, 1 + rng() % 20); break;
        case 1: {
          size_t t = rng() % (sizeof kTokens / sizeof kTokens[0]);
          std::string tok = *kTokens[t] ? std::string(kTokens[t]) : std::string(1, '\0');
          b.insert(pos, tok);
          break;
        }
        case 2: b.resize(pos); break;
        default: std::swap(b[pos], b[rng() % b.size()]);
      }
      std::string path = dir + "/m" + std::to_string(k) + "_" + std::to_string(m) + ".go";
      std::ofstream(path, std::ios::binary) << b;
      mutants.push_back(path);
      list += path + "\n";
    }
  }
  std::string list_path = dir + "/list.txt", out = dir + "/go.txt";
  std::ofstream(list_path) << list;
  ASSERT_TRUE(Shell(dir_ + "/goparse-oracle < " + list_path + " > " + out));
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  auto go = SplitDump(ss.str());
  std::string ours_all;
  for (auto& path : mutants) {
    std::string src;
    tfparse::ReadFile(path, &src);
    token::FileSet fset;
    auto r = parser::ParseFile(&fset, path, std::move(src), parser::ParseComments);
    tfparse::Dump(fset, path, r, &ours_all);
  }
  auto ours = SplitDump(ours_all);
  size_t rejected = 0, bad = 0;
  for (auto& path : mutants) {
    rejected += !go[path].empty() && go[path][0] == "err";
    if (go[path] != ours[path] && ++bad <= 10) {
      auto& g = go[path];
      auto& o = ours[path];
      ADD_FAILURE() << path << ": go " << (g.size() > 1 ? g[1] : g.empty() ? "?" : g[0]) << "\n  ours "
                    << (o.size() > 1 ? o[1] : o.empty() ? "?" : o[0]);
    }
  }
  printf("mutants: %zu files, %zu rejected by Go, %zu differ\n", mutants.size(), rejected, bad);
  EXPECT_EQ(bad, 0u);
  EXPECT_GT(rejected, mutants.size() / 4);
}

TEST_F(ParseDiff, DeclarationsModeAgreesWhereBodiesAreValid) {
  if (files_.empty()) GTEST_SKIP() << "no GOROOT/src";
  ASSERT_FALSE(build_failed_) << "cannot build or run tools/goparse-oracle";
  auto decls = OurDumps(parser::ParseComments | parser::SkipFuncBodies);
  auto full = OurDumps(parser::ParseComments);
  size_t compared = 0, body_only = 0, bad = 0;
  for (auto& f : files_) {
    auto g = Without(go_[f], 'H');
    auto d = Without(decls[f], 'H');
    if (g.empty() || g[0] == "unreadable") continue;
    if (g[0] == "ok") {
      compared++;
      if (g != d && ++bad <= 10) ADD_FAILURE() << f << ": declarations mode differs from Go's full parse";
      continue;
    }
    if (d[0] == "err") continue;
    // Go rejects, declarations mode accepts: the first error of the full
    // parse must be inside a body of the declarations-mode tree.
    body_only++;
    std::vector<std::pair<std::string, std::string>> bodies;  // F line ranges "line:col"
    auto linecol = [&](const std::string& p) {
      size_t c2 = p.rfind(':'), c1 = p.rfind(':', c2 - 1);
      return std::make_pair(std::stoi(p.substr(c1 + 1, c2 - c1 - 1)), std::stoi(p.substr(c2 + 1)));
    };
    std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> ranges;
    for (auto& l : d) {
      if (l.rfind("F ", 0) != 0) continue;
      std::istringstream ls(l);
      std::string tag, name, recv, from, to;
      ls >> tag >> name >> recv >> from >> to;
      ranges.push_back({linecol(from), linecol(to)});
    }
    for (auto& l : full[f]) {
      if (l.rfind("X ", 0) != 0) continue;
      size_t c = l.find(':');
      std::pair<int, int> at{std::stoi(l.substr(2, c - 2)), std::stoi(l.substr(c + 1))};
      bool inside = std::any_of(ranges.begin(), ranges.end(),
                                [&](auto& r) { return r.first <= at && at <= r.second; });
      if (!inside && ++bad <= 10) ADD_FAILURE() << f << ": error at " << l.substr(2) << " is outside every body";
      break;
    }
  }
  printf("declarations mode: %zu Go-accepted files compared, %zu Go-rejected files with errors in bodies only\n",
         compared, body_only);
  EXPECT_EQ(bad, 0u);
}

}  // namespace
