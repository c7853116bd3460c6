// The usage text of the long/short set.
#include <iostream>

#include "platform/flag/flag.h"
#include "platform/fmt/fmt.h"

namespace flag {

namespace {

// The type word: the value's type name without a trailing "Value"; none
// for booleans.
std::string TypeWord(const PosixFlag& f) {
  if (f.value->IsBoolFlag()) return "";
  std::string t = f.value->Type();
  if (t.size() > 5 && t.ends_with("Value")) t.resize(t.size() - 5);
  return t;
}

bool IsZeroDefault(const PosixFlag& f, const std::string& type) {
  const std::string& d = f.def_value;
  if (!f.taken_in) {
    if (f.value->IsBoolFlag()) return d == "false";
    if (type == "string") return d.empty();
    if (type == "strings") return d == "[]";
  }
  return d.empty() || d == "0" || d == "false" || d == "<nil>";
}

}  // namespace

std::string PosixFlagSet::FlagUsages() const {
  struct Line {
    std::string prefix;
    std::string help;
  };
  std::vector<Line> lines;
  lines.reserve(flags_.size());
  size_t width = 0;
  for (const auto& [name, f] : flags_) {
    Line l;
    l.prefix = f.shorthand.empty() ? "      --" + name
                                   : "  -" + f.shorthand + ", --" + name;
    std::string type = TypeWord(f);
    if (!type.empty()) l.prefix += " " + type;
    l.help = f.usage;
    if (!IsZeroDefault(f, type)) {
      l.help += type == "string" ? fmt::Sprintf(" (default %q)", f.def_value)
                                 : " (default " + f.def_value + ")";
    }
    width = std::max(width, l.prefix.size());
    lines.push_back(std::move(l));
  }
  // Help texts start three columns past the longest prefix; a line break
  // in a help text continues there.
  const std::string indent(width + 3, ' ');
  std::string out;
  for (const Line& l : lines) {
    out += l.prefix;
    out.append(width + 3 - l.prefix.size(), ' ');
    for (char c : l.help) {
      out.push_back(c);
      if (c == '\n') out += indent;
    }
    out.push_back('\n');
  }
  return out;
}

void PosixFlagSet::PrintUsage() const {
  std::ostream& err = err_ != nullptr ? *err_ : std::cerr;
  err << "Usage of " << name_ << ":\n" << FlagUsages();
  err.flush();
}

}  // namespace flag
