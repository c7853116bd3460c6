// Import sorting on a parsed file, as gofmt and the import fixer do it.
#ifndef TWINFORGE_PLATFORM_GO_FORMAT_SORTIMPORTS_H_
#define TWINFORGE_PLATFORM_GO_FORMAT_SORTIMPORTS_H_

#include <string>
#include <string_view>

#include "platform/go/ast/ast.h"
#include "platform/go/printer/printer.h"

namespace format {

// The unquoted path of an import spec ("" when it cannot be unquoted).
std::string ImportPath(const ast::ImportSpec* s);

// The group of an import path for the import fixer: 0 for the standard
// library (no "." in the first element), 1 for the others, 2 for paths
// beginning with "appengine".
int ImportGroup(std::string_view path);

// Sorts each run of consecutive import lines of every parenthesized import
// declaration by path, then name, then comment, dropping exact duplicates.
// With by_group, runs are ordered by ImportGroup first. Positions of the
// moved specs and their comments are rewritten, and lines merged in
// *lines, so that the printer lays the block out compactly. Returns
// whether any spec moved, was dropped or had a line merged after it.
bool SortImports(ast::File* f, printer::Lines* lines, bool by_group = false);

}  // namespace format

#endif  // TWINFORGE_PLATFORM_GO_FORMAT_SORTIMPORTS_H_
