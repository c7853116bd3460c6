// Reading the header of a Go file: the leading comments, the package clause
// and the import declarations, without parsing the rest.
#ifndef TWINFORGE_PLATFORM_GO_BUILD_READ_H_
#define TWINFORGE_PLATFORM_GO_BUILD_READ_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"

namespace build {

struct GoInfo {
  std::string header;                // the text up to the end of the imports
  std::string package;               // the package name
  std::vector<std::string> imports;  // import paths, unquoted, in order
  std::string parse_error;           // "file:line:col: message", or empty
  // The import comment after the package clause ("// import "x""), quoted
  // as written, and its line; line 0 when there is none.
  std::string import_comment;
  int import_comment_line = 0;
};

// Reads the header of the file at filename (only as much of the file as
// needed). The error is for a file that cannot be read or holds a NUL byte;
// syntax errors go to info->parse_error.
errors::Error ReadGoInfo(const std::string& filename, GoInfo* info);

// The same over text held in memory.
void ScanGoInfo(std::string_view text, const std::string& filename, GoInfo* info);

// Go's strconv.Unquote for "..." and `...` literals; false when malformed.
bool UnquoteString(std::string_view lit, std::string* out);

}  // namespace build

#endif  // TWINFORGE_PLATFORM_GO_BUILD_READ_H_
