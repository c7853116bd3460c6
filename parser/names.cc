// Canonical import paths, comment lines and names from printed forms.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "parser/parse.h"

namespace parser {

// Turns the type checker's printed forms and raw import paths into the names and paths used as
// keys, and comment text into lines. The path is cut after the first "/vendor/": "a/vendor/b/c"
// gives "b/c", while "vendor/b" has no leading slash and stays as it is.
importPathString canonicalizeImportPath(std::string_view importPath) {
  constexpr std::string_view kVendor = "/vendor/";
  size_t i = importPath.find(kVendor);
  if (i == std::string_view::npos) return importPathString(importPath);
  return importPathString(importPath.substr(i + kVendor.size()));
}

// Trailing line breaks are dropped but inner blank lines stay: "a\n\nb\n" gives "a", "", "b".
// Empty text gives one empty line, not none.
std::vector<std::string> splitLines(std::string_view text) {
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::vector<std::string> lines;
  lines.reserve(1 + size_t(std::count(text.begin(), text.end(), '\n')));
  for (;;) {
    size_t nl = text.find('\n');
    lines.emplace_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

bool tcNameIsWhole(std::string_view text) {
  static constexpr std::string_view kWhole[] = {"struct{", "<-chan", "chan<-", "chan ",
                                                "func(",   "*",      "map[",   "["};
  for (std::string_view prefix : kWhole)
    if (text.starts_with(prefix)) return true;
  return text.rfind('.') == std::string_view::npos;
}

// Splits at the last dot, as paths may hold dots too: "x.org/b.T" gives package "x.org/b" and name
// "T".
types::Name tcNameToName(std::string_view text) {
  if (tcNameIsWhole(text)) return types::Name{"", std::string(text), ""};
  size_t dot = text.rfind('.');
  return types::Name{std::string(text.substr(0, dot)), std::string(text.substr(dot + 1)), ""};
}

types::Name tcFuncNameToName(std::string_view text) {
  if (text.starts_with("func ")) text.remove_prefix(5);
  // Cutting at the parenthesis first keeps dots in parameter types out of the split.
  return tcNameToName(text.substr(0, text.find('(')));
}

// Takes the second word: "var a/b.V int" gives package "a/b", name "V".
types::Name tcVarNameToName(std::string_view text) {
  size_t sp = text.find(' ');
  if (sp == std::string_view::npos) return tcNameToName("");
  text.remove_prefix(sp + 1);
  return tcNameToName(text.substr(0, text.find(' ')));
}

}  // namespace parser
