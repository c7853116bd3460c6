// Build constraints: //go:build expressions, // +build lines, the leading
// comment block of a file in which they count, and the tag tables.
#ifndef TWINFORGE_PLATFORM_GO_BUILD_CONSTRAINT_H_
#define TWINFORGE_PLATFORM_GO_BUILD_CONSTRAINT_H_

#include <functional>
#include <string_view>

#include "platform/errors/errors.h"

namespace build {

using TagFunc = std::function<bool(std::string_view)>;

// If line is a //go:build line, sets *expr to its expression.
bool SplitGoBuild(std::string_view line, std::string_view* expr);
// If line is a // +build line, sets *expr to the text after "+build".
bool SplitPlusBuild(std::string_view line, std::string_view* expr);

// Evaluates a //go:build expression (&&, ||, !, parentheses, tags); a
// syntax error reads as Go's ("unexpected token )", "missing close paren").
errors::Result<bool> EvalGoBuildExpr(std::string_view expr, const TagFunc& ok);
// Evaluates the text of a // +build line: space means OR, comma AND, "!"
// negation; malformed terms read as the tag "ignore".
bool EvalPlusBuildExpr(std::string_view text, const TagFunc& ok);

// The part of a file's text in which // +build lines count (up to the last
// blank line before the first line that is neither blank nor a // comment),
// and its //go:build line, if any, before the first non-comment text.
struct FileHeader {
  std::string_view plus_build_region;
  std::string_view go_build;  // the trimmed line; empty when absent
};
// Fails with "multiple //go:build comments" when there are two.
errors::Result<FileHeader> ParseFileHeader(std::string_view content);

bool IsKnownOS(std::string_view s);
bool IsKnownArch(std::string_view s);
bool IsUnixOS(std::string_view s);

}  // namespace build

#endif  // TWINFORGE_PLATFORM_GO_BUILD_CONSTRAINT_H_
