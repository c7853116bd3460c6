// A lexical, depth-first walk of a directory tree that never follows links.
#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "parser/internal.h"
#include "platform/fmt/fmt.h"
#include "platform/path/path.h"

namespace parser {
namespace {

errors::Error pathError(const char* op, const std::string& p, int e) {
  return errors::New(fmt::Sprintf("%s %s: %s", op, p, strerror(e)));
}

// The names come back sorted because readdir promises no order; a failure partway gives an error
// and no partial list.
errors::Result<std::vector<std::string>> readDirNames(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return pathError("open", dir, errno);
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure, so only an errno cleared beforehand tells
  // them apart.
  errno = 0;
  while (struct dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  // Saved before closedir, which may overwrite errno.
  int err = errno;
  closedir(d);
  if (err) return pathError("readdirent", dir, err);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

errors::Error walkDir(const std::string& root, const walkFunc& fn) {
  // An explicit stack keeps deep trees off the call stack.
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    std::string p = std::move(pending.back());
    pending.pop_back();
    struct stat st;
    // lstat reports a link as itself, so a link to a directory goes to fn as a non-directory and
    // is not entered.
    if (lstat(p.c_str(), &st) != 0) {
      if (auto err = fn(p, nullptr, pathError("lstat", p, errno))) return err;
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      if (auto err = fn(p, &st, errors::Error())) return err;
      continue;
    }
    auto names = readDirNames(p);
    if (!names.ok()) {
      if (auto err = fn(p, &st, names.error())) return err;
      continue;
    }
    // The names are already read, so fn sees a directory once, with either its listing error or
    // none, and before its children.
    if (auto err = fn(p, &st, errors::Error())) return err;
    // Pushed in reverse because the stack pops from the back: with names a and b, a and its whole
    // subtree are visited before b.
    for (auto it = names->rbegin(); it != names->rend(); ++it)
      pending.push_back(path::Join(p, *it));
  }
  return errors::Error();
}

}  // namespace parser
