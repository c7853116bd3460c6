// Package imports: the import fixer. Removes imports nothing uses, adds
// missing ones it can find, sorts and groups the import block, and prints
// the file in gofmt's layout.
#ifndef TWINFORGE_PLATFORM_GO_IMPORTS_IMPORTS_H_
#define TWINFORGE_PLATFORM_GO_IMPORTS_IMPORTS_H_

#include <set>
#include <string>
#include <string_view>

#include "platform/errors/errors.h"
#include "platform/go/ast/ast.h"

namespace imports {

struct Options {
  // Where packages for unresolved qualified references are searched (its
  // src/ tree); empty: the Go root fixed at build time.
  std::string goroot;
  bool search = true;  // add missing imports
  // Formats the fixed text once more even where that cannot change it (to
  // compare the two ways in tests).
  bool always_reformat = false;
  // When given, set to whether the fixed text was formatted a second time.
  bool* reformatted = nullptr;
};

// Fixes and formats the Go file src. A syntax error gives an error and no
// text.
errors::Result<std::string> Process(std::string_view filename, std::string_view src,
                                    const Options& opt = {});

// The name an import is referred to by: its explicit name, else the name
// taken from its path (the last element, or the one before a "vN" element,
// without a leading "go-", cut at the first non-identifier character).
std::string ImportName(const ast::ImportSpec* s);
std::string NameFromPath(std::string_view path);

// The qualifiers X of selectors X.Name (Name exported) whose X resolves to
// no declaration of the file: references to imported packages. *complete
// (when given) is false when parts of the tree nest too deeply to be
// searched.
std::set<std::string, std::less<>> PackageRefs(ast::File* f, bool* complete = nullptr);

}  // namespace imports

#endif  // TWINFORGE_PLATFORM_GO_IMPORTS_IMPORTS_H_
