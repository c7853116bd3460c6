// The error list.
#include <algorithm>

#include "platform/go/scanner/scanner.h"

namespace scanner {

std::string Error::String() const {
  // A position with neither a file name nor a valid line adds no prefix, so the message stands
  // alone.
  if (!Pos.Filename.empty() || Pos.IsValid()) return Pos.String() + ": " + Msg;
  return Msg;
}

void ErrorList::Sort() {
  std::stable_sort(list_.begin(), list_.end(), [](const Error& a, const Error& b) {
    if (a.Pos.Filename != b.Pos.Filename) return a.Pos.Filename < b.Pos.Filename;
    if (a.Pos.Line != b.Pos.Line) return a.Pos.Line < b.Pos.Line;
    if (a.Pos.Column != b.Pos.Column) return a.Pos.Column < b.Pos.Column;
    return a.Msg < b.Msg;
  });
}

// Keeps one error per line of a file. Sorting first puts errors of one line side by side, so
// comparing with the last kept entry is enough, and the survivor has the lowest column.
void ErrorList::RemoveMultiples() {
  Sort();
  std::vector<Error> out;
  for (auto& e : list_) {
    if (!out.empty() && out.back().Pos.Filename == e.Pos.Filename && out.back().Pos.Line == e.Pos.Line)
      continue;
    out.push_back(std::move(e));
  }
  list_ = std::move(out);
}

std::string ErrorList::String() const {
  if (list_.empty()) return "no errors";
  if (list_.size() == 1) return list_[0].String();
  // Three errors give the first one followed by " (and 2 more errors)".
  return list_[0].String() + " (and " + std::to_string(list_.size() - 1) + " more errors)";
}

errors::Error ErrorList::Err() const {
  if (list_.empty()) return errors::Error();
  return errors::Error(String());
}

}  // namespace scanner
