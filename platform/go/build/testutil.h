// Temporary directory trees for the locator's tests.
#ifndef TWINFORGE_PLATFORM_GO_BUILD_TESTUTIL_H_
#define TWINFORGE_PLATFORM_GO_BUILD_TESTUTIL_H_

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/go/build/sys.h"

namespace build::testing {

// A directory under /tmp, removed with everything in it when destroyed.
class TempTree {
 public:
  TempTree() {
    char tmpl[] = "/tmp/tf-build-test-XXXXXX";
    root_ = mkdtemp(tmpl) ? sys::EvalSymlinks(tmpl) : "";
  }
  ~TempTree() {
    if (!root_.empty()) sys::Run({"rm", "-rf", root_}, "", {});
  }
  const std::string& root() const { return root_; }
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }

  // Writes the file at rel (a slash path), making its directories.
  void Write(const std::string& rel, const std::string& content) const {
    size_t slash = rel.rfind('/');
    if (slash != std::string::npos) Mkdir(rel.substr(0, slash));
    FILE* f = std::fopen(Path(rel).c_str(), "wb");
    if (!f) return;
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  void Mkdir(const std::string& rel) const {
    std::string p = Path(rel);
    for (size_t i = root_.size() + 1; i <= p.size(); ++i)
      if (i == p.size() || p[i] == '/') ::mkdir(p.substr(0, i).c_str(), 0755);
  }

 private:
  std::string root_;
};

}  // namespace build::testing

#endif  // TWINFORGE_PLATFORM_GO_BUILD_TESTUTIL_H_
