// Build constraint lines ("//go:build" expressions and "// +build" lines),
// as far as the printer needs them to write a file's constraint block.
#ifndef TWINFORGE_PLATFORM_GO_PRINTER_BUILDTAGS_H_
#define TWINFORGE_PLATFORM_GO_PRINTER_BUILDTAGS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace printer {

class Constraint {
 public:
  static bool IsGoBuild(std::string_view line);
  static bool IsPlusBuild(std::string_view line);

  // Parses a "//go:build" or "// +build" line; false on a syntax error.
  // Successive parses are combined with &&.
  bool AndParse(std::string_view line);
  bool empty() const { return root_ < 0; }

  // The expression in "//go:build" syntax.
  std::string String() const;
  // Equivalent "// +build" lines; nullopt when the expression is too
  // complex for them.
  std::optional<std::vector<std::string>> PlusBuildLines() const;

 private:
  enum Kind { kTag, kNot, kAnd, kOr };
  struct Node {
    Kind kind;
    std::string tag;
    int x = -1, y = -1;
  };
  friend class ConstraintParser;

  int Add(Kind k, int x, int y, std::string tag = "");
  std::string Str(int n) const;
  int PushNot(int n, bool neg);
  void Split(int n, Kind k, std::vector<int>* out) const;

  std::vector<Node> nodes_;
  int root_ = -1;
};

}  // namespace printer

#endif  // TWINFORGE_PLATFORM_GO_PRINTER_BUILDTAGS_H_
