// Helpers shared by the loader's files; not part of the package's API.
#ifndef TWINFORGE_PARSER_INTERNAL_H_
#define TWINFORGE_PARSER_INTERNAL_H_

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/errors/errors.h"

namespace parser {

// Counts one level of a bounded recursion for as long as it lives.
struct DepthGuardInt {
  int* d;
  explicit DepthGuardInt(int* d) : d(d) { ++*d; }
  ~DepthGuardInt() { --*d; }
  DepthGuardInt(const DepthGuardInt&) = delete;
  DepthGuardInt& operator=(const DepthGuardInt&) = delete;
};

// Called by walkDir for a path with its information (null when it could not
// be examined) and the error met on it.
using walkFunc =
    std::function<errors::Error(const std::string& path, const struct stat* info, const errors::Error& err)>;

// Calls fn for root and every entry below it, depth first, the entries of a
// directory in lexical order; symbolic links are not followed. A directory
// that cannot be listed is passed with the listing error and not entered.
// The first error fn returns ends the walk and is returned.
errors::Error walkDir(const std::string& root, const walkFunc& fn);

// Runs "which go"; its standard output and standard error together.
errors::Result<std::string> whichGo();

// The Go root for the output of "which go": trailing and leading line
// breaks removed, symbolic links resolved, then two directories up.
std::string gorootFromWhich(std::string_view out);

// Traces of the conversion, written from parse.cc so that one vmodule rule
// (parse=N) selects every trace of the loader.
void logFindTypesIn(const std::string& pkgPath);
void logNotUserRequested(const std::string& pkgPath);
void logUnsupported(const std::string& entry, const std::string& description);
// Whether the traces of the conversion are written.
bool conversionTraced();

}  // namespace parser

#endif  // TWINFORGE_PARSER_INTERNAL_H_
