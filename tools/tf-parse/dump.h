// The canonical dump of a parsed file that tools/goparse-oracle also
// writes with Go's parser, for differential testing.
#ifndef TWINFORGE_TOOLS_TF_PARSE_DUMP_H_
#define TWINFORGE_TOOLS_TF_PARSE_DUMP_H_

#include <string>

#include "platform/go/parser/parser.h"

namespace tfparse {

// Appends the dump of one file: "P path ok|err|unreadable", then for a
// rejected file its first error, for an accepted file its declarations,
// comment groups and node hash.
void Dump(token::FileSet& fs, const std::string& path, const parser::ParseResult& r, std::string* out);

// Reads a regular file whole.
bool ReadFile(const std::string& path, std::string* out);

}  // namespace tfparse

#endif  // TWINFORGE_TOOLS_TF_PARSE_DUMP_H_
