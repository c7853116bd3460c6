// bench_parse: parses every .go file under GOROOT/src with comments, here
// (full and declarations mode) and with Go's go/parser (tools/goparse-oracle
// -bench), all single-threaded, and prints the throughput ratios.
//
//   bench_parse [RUNS]    (best of RUNS, default 3)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/go/parser/parser.h"
#include "tools/tf-parse/dump.h"

namespace fs = std::filesystem;

namespace {

// Parses all sources once into a new FileSet and returns the seconds taken. The copies are made
// before the clock starts, so srcs stays intact for the next round and copying is not timed;
// freeing each ParseResult at the end of its iteration is.
double OursOnce(const std::vector<std::string>& files, const std::vector<std::string>& srcs,
                unsigned mode) {
  std::vector<std::string> copies = srcs;  // parsing takes ownership
  auto start = std::chrono::steady_clock::now();
  token::FileSet fset;
  size_t failed = 0;
  for (size_t i = 0; i < files.size(); i++) {
    parser::ParseResult r = parser::ParseFile(&fset, files[i], std::move(copies[i]), mode);
    // Adds one per file with errors, however many errors it has.
    failed += !r.errors.empty();
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (failed > 100) fprintf(stderr, "warning: %zu files with errors\n", failed);
  return s;
}

// Runs the Go side once; its time in seconds, or a negative value.
double GoOnce(const std::string& oracle, const std::string& list) {
  // popen hands the command to a shell, which performs the redirection of the list to the oracle's
  // standard input.
  std::string cmd = oracle + " -bench < " + list;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  std::string out;
  while (fgets(buf, sizeof buf, p)) out += buf;
  if (pclose(p) != 0) return -1;
  // "go/parser: N files, B bytes, S s, ..."
  size_t s = out.find(" s,");
  if (s == std::string::npos) return -1;
  // The number sits between the last ", " before " s," and " s," itself: in "go/parser: 10 files,
  // 500 bytes, 1.5 s, ..." the substring is "1.5".
  size_t b = out.rfind(", ", s);
  return std::atof(out.substr(b + 2, s - b - 2).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // atoi yields 0 for text that is not a number, which max raises to one run.
  int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  const char* env = getenv("GOROOT");
  std::string root = env && *env ? env : TF_GOROOT;
  std::vector<std::string> files;
  for (auto& e : fs::recursive_directory_iterator(root + "/src/"))
    if (e.path().extension() == ".go" && e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  std::vector<std::string> srcs(files.size());
  size_t bytes = 0;
  for (size_t i = 0; i < files.size(); i++) {
    tfparse::ReadFile(files[i], &srcs[i]);
    bytes += srcs[i].size();
  }
  std::string dir = TF_BINARY_DIR "/bench/parse";
  std::string list = dir + "/files.txt";
  {
    // The enclosing block destroys the stream, so the list is flushed and closed before the oracle
    // reads it.
    std::ofstream out(list);
    for (auto& f : files) out << f << "\n";
  }
  std::string oracle = dir + "/goparse-oracle";
  // The oracle is built once before any round, so compiling it is not part of its time. The cd
  // affects only the shell that system starts.
  std::string build = "cd " TF_SOURCE_DIR "/tools/goparse-oracle && go build -o " + oracle + " .";
  if (std::system(build.c_str()) != 0) {
    fprintf(stderr, "cannot build tools/goparse-oracle\n");
    return 1;
  }
  double go = 1e9, full = 1e9, decls = 1e9;
  for (int r = 0; r < runs; r++) {
    double g = GoOnce(oracle, list);
    if (g < 0) {
      fprintf(stderr, "go side failed\n");
      return 1;
    }
    // The three minimums are independent, so they may come from different rounds.
    go = std::min(go, g);
    full = std::min(full, OursOnce(files, srcs, parser::ParseComments));
    decls = std::min(decls, OursOnce(files, srcs, parser::ParseComments | parser::SkipFuncBodies));
  }
  double mb = bytes / 1e6;
  printf("%zu files, %.1f MB, best of %d\n", files.size(), mb, runs);
  printf("go/parser (ParseComments):     %7.3f s  %7.1f MB/s\n", go, mb / go);
  // The last column divides Go's time by ours: 3 s against 1.5 s prints 2.00x.
  printf("ours, full (ParseComments):    %7.3f s  %7.1f MB/s  %5.2fx go\n", full, mb / full, go / full);
  printf("ours, declarations mode:       %7.3f s  %7.1f MB/s  %5.2fx go\n", decls, mb / decls, go / decls);
  return 0;
}
