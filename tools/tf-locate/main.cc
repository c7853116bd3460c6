// tf-locate: prints what the package locator finds for each name, from the
// working directory under the environment's build context (cgo off, as the
// loader uses it).
//
//   tf-locate [-tags a,b] [-findonly] [-all] NAME...
//
// For each name: "name:", "dir:", "importpath:", "gofiles:" and
// "testgofiles:" lines (with -all also "package:", "xtestgofiles:",
// "ignoredgofiles:", "imports:", "goroot:"), or "name:" and "error:".
#include <cstdio>
#include <string>
#include <vector>

#include "platform/go/build/build.h"
#include "platform/go/build/sys.h"

namespace {

void Line(std::string* out, const char* key, const std::vector<std::string>& list) {
  *out += key;
  for (auto& s : list) *out += " " + s;
  *out += "\n";
}

std::string OneLine(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else
      out.push_back(c);
  }
  return out;
}

int Usage() {
  std::fputs("usage: tf-locate [-tags a,b] [-findonly] [-all] NAME...\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  build::Context ctxt = build::Default();
  ctxt.CgoEnabled = false;
  build::ImportMode mode = build::ImportComment;
  bool all = false;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-tags" && i + 1 < argc) {
      std::string t = argv[++i];
      for (size_t k = 0; k <= t.size();) {
        size_t j = t.find(',', k);
        if (j == std::string::npos) j = t.size();
        if (j > k) ctxt.BuildTags.push_back(t.substr(k, j - k));
        k = j + 1;
      }
    } else if (a == "-findonly") {
      mode = build::FindOnly;
    } else if (a == "-all") {
      all = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return Usage();
    } else {
      names.push_back(a);
    }
  }
  if (names.empty()) return Usage();
  auto wd = build::sys::Getwd();
  if (!wd.ok()) {
    std::fprintf(stderr, "tf-locate: %s\n", wd.error().Message().c_str());
    return 1;
  }
  std::string out;
  for (auto& n : names) {
    out += "name: " + n + "\n";
    auto p = ctxt.Import(n, *wd, mode);
    if (!p.ok()) {
      out += "error: " + OneLine(p.error().Message()) + "\n";
      continue;
    }
    out += "dir: " + p->Dir + "\n";
    out += "importpath: " + p->ImportPath + "\n";
    Line(&out, "gofiles:", p->GoFiles);
    Line(&out, "testgofiles:", p->TestGoFiles);
    if (all) {
      out += "package: " + p->Name + "\n";
      Line(&out, "xtestgofiles:", p->XTestGoFiles);
      Line(&out, "ignoredgofiles:", p->IgnoredGoFiles);
      Line(&out, "imports:", p->Imports);
      out += std::string("goroot: ") + (p->Goroot ? "true" : "false") + "\n";
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
