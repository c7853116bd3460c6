// Doc comment reformatting.
#include "platform/go/printer/internal.h"

namespace printer {

std::vector<OutComment> FormatDocComment(const ast::CommentGroup* g,
                                         std::vector<std::string>* store) {
  std::vector<OutComment> out;
  for (const ast::Comment* c : g->List) out.push_back({c->Slash, c->Text});
  return out;
}

}  // namespace printer
