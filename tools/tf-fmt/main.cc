// tf-fmt [--imports] FILE: writes FILE formatted as gofmt (with --imports,
// as goimports) would, or the error on standard error with exit status 2.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/go/format/format.h"
#include "platform/go/imports/imports.h"

// Parses the arguments, reads the whole file into memory and passes it to imports::Process or
// format::Source. The result is written after that call succeeds, so a formatting error leaves
// standard output empty.
int main(int argc, char** argv) {
  bool fix = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--imports") == 0 || std::strcmp(argv[i], "-imports") == 0) {
      fix = true;
    } else if (!file && argv[i][0] != '-') {
      file = argv[i];
    } else {
      // Clearing the name sends an unknown option or a second file to the usage message.
      file = nullptr;
      break;
    }
  }
  if (!file) {
    std::fprintf(stderr, "usage: tf-fmt [--imports] FILE\n");
    return 2;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tf-fmt: open %s: %s\n", file, std::strerror(errno));
    return 2;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string src = ss.str();
  auto out = fix ? imports::Process(file, src) : format::Source(src, file);
  if (!out.ok()) {
    std::fprintf(stderr, "%s\n", out.error().Message().c_str());
    return 2;
  }
  std::fwrite(out->data(), 1, out->size(), stdout);
  // Buffered output may fail to be written as late as the flush, for example on a full disk.
  return std::fflush(stdout) == 0 ? 0 : 2;
}
