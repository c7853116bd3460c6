// tf-parse [--decls] [--dump] [--bench] FILE...
//
// Parses each file (with comments) and prints "file:line:col: message" for
// each error; nothing for a good file. Exits 1 if any file failed.
//   --decls  declarations mode: function bodies are skipped
//   --declerrors  also report redeclarations and undefined labels
//   --dump   print the canonical dump that tools/goparse-oracle prints
//   --bench  read all files first, then time the parsing alone
// A FILE of "-" reads the list of files from standard input.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/go/parser/parser.h"
#include "tools/tf-parse/dump.h"

using tfparse::Dump;
using tfparse::ReadFile;

int main(int argc, char** argv) {
  unsigned mode = parser::ParseComments;
  bool dump = false, bench = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--decls") mode |= parser::SkipFuncBodies;
    else if (a == "--declerrors") mode |= parser::DeclarationErrors;
    else if (a == "--dump") dump = true;
    else if (a == "--bench") bench = true;
    else if (a == "-") {
      std::string line;
      while (std::getline(std::cin, line))
        if (!line.empty()) files.push_back(line);
    } else if (a.size() > 1 && a[0] == '-') {
      fprintf(stderr, "usage: tf-parse [--decls] [--declerrors] [--dump] [--bench] FILE...\n");
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (bench) {
    std::vector<std::string> srcs(files.size());
    size_t total = 0;
    for (size_t i = 0; i < files.size(); i++) {
      ReadFile(files[i], &srcs[i]);
      total += srcs[i].size();
    }
    auto start = std::chrono::steady_clock::now();
    token::FileSet fs;
    size_t failed = 0;
    for (size_t i = 0; i < files.size(); i++) {
      // Trees are dropped as soon as parsed, as the Go side's garbage is.
      auto r = parser::ParseFile(&fs, files[i], std::move(srcs[i]), mode);
      failed += !r.errors.empty();
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("tf-parse%s: %zu files, %zu bytes, %.3f s, %.1f MB/s, %zu with errors\n",
           (mode & parser::SkipFuncBodies) ? " --decls" : "", files.size(), total, s, total / s / 1e6, failed);
    return 0;
  }
  bool any_failed = false;
  std::string out;
  token::FileSet fs;
  for (const std::string& path : files) {
    std::string src;
    if (!ReadFile(path, &src)) {
      if (dump) out += "P " + path + " unreadable\n";
      else fprintf(stderr, "%s: cannot read file\n", path.c_str());
      any_failed = true;
      continue;
    }
    parser::ParseResult r = parser::ParseFile(&fs, path, std::move(src), mode);
    if (!r.errors.empty()) any_failed = true;
    if (dump) {
      Dump(fs, path, r, &out);
      if (out.size() > (1 << 20)) {
        fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
      }
    } else {
      for (auto& e : r.errors.List()) printf("%s\n", e.String().c_str());
    }
  }
  fwrite(out.data(), 1, out.size(), stdout);
  return dump ? 0 : (any_failed ? 1 : 0);
}
