// Finding the Go root from the go command on the search path.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>

#include "parser/internal.h"
#include "platform/fmt/fmt.h"
#include "platform/path/path.h"

namespace parser {

errors::Result<std::string> whichGo() {
  FILE* f = popen("which go 2>&1", "r");
  if (!f) return errors::New("exec: \"which\": unable to start");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  int status = pclose(f);
  if (status == -1) return errors::New("wait: unable to collect \"which\"");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return errors::New(fmt::Sprintf("exit status %d", code));
  }
  return out;
}

std::string gorootFromWhich(std::string_view out) {
  while (!out.empty() && out.front() == '\n') out.remove_prefix(1);
  while (!out.empty() && out.back() == '\n') out.remove_suffix(1);
  std::string go(out);
  // go is usually a link (for instance /usr/bin/go into the toolchain's
  // bin directory); the root lies above the file the link names.
  if (char* real = realpath(go.c_str(), nullptr)) {
    go = real;
    free(real);
  }
  return path::Dir(path::Dir(go));
}

}  // namespace parser
