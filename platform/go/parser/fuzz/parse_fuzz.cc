// libFuzzer target for the Go parser: any bytes; full mode with
// declaration errors, and declarations mode with all errors. The tree of
// every input is walked and each node's extent checked against the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/go/ast/walk.h"
#include "platform/go/parser/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (unsigned mode : {unsigned(parser::ParseComments | parser::DeclarationErrors),
                        unsigned(parser::ParseComments | parser::SkipFuncBodies | parser::AllErrors)}) {
    token::FileSet fset;
    std::string src(reinterpret_cast<const char*>(data), size);
    parser::ParseResult r = parser::ParseFile(&fset, "fuzz.go", std::move(src), mode);
    if (!r.file) abort();
    token::File* f = r.file->TokFile;
    token::Pos lo = f->Base(), hi = f->Base() + f->Size();
    ast::Inspect(r.file.get(), [&](ast::Node* n) {
      if (!n) return true;
      token::Pos p = n->Pos(), e = n->End();
      // Positions stay within the file (or are unknown).
      if (token::IsValid(p) && (p < lo || p > hi)) abort();
      if (token::IsValid(e) && (e < lo || e > hi + 1)) abort();
      fset.PositionOf(p);
      return true;
    });
    for (auto* g : r.file->Comments) (void)g->Text();
    (void)r.errors.String();
  }
  return 0;
}
