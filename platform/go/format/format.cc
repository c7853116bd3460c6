/*
 * Source chains three steps: Parse builds the tree and its line table, SortImports edits both, and
 * Print reads both. The FileSet stays in Parsed beside the tree parsed with it.
 */
#include "platform/go/format/format.h"

#include "platform/go/format/sortimports.h"
#include "platform/go/parser/parser.h"

namespace format {

errors::Result<Parsed> Parse(std::string_view src, std::string_view filename) {
  Parsed p;
  p.fset = std::make_unique<token::FileSet>();
  parser::ParseResult r = parser::ParseFile(p.fset.get(), filename, std::string(src),
                                            parser::ParseComments | parser::SkipObjectResolution);
  if (!r.errors.empty()) return r.Err();
  if (!r.file) return errors::Error("go/format: no syntax tree");
  p.file = std::move(r.file);
  p.lines = printer::Lines::Of(*p.file);
  return p;
}

errors::Result<std::string> Print(const Parsed& p, bool* stable) {
  return printer::Fprint(*p.file, p.lines, {}, stable);
}

errors::Result<std::string> Source(std::string_view src, std::string_view filename) {
  auto p = Parse(src, filename);
  if (!p.ok()) return p.error();
  // This has to precede Print, because it rewrites positions and merges lines in the table the
  // printer reads.
  SortImports(p->file.get(), &p->lines);
  return Print(*p);
}

}  // namespace format
