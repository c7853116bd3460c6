#include "namer/order.h"

#include <algorithm>
#include <utility>

namespace namer {

void Orderer::OrderTypes(std::vector<types::Type*>& typeList) {
  // Each name is computed once and the pairs sorted, rather than asking the
  // namer twice per comparison.
  std::vector<std::pair<std::string, types::Type*>> keyed;
  keyed.reserve(typeList.size());
  for (types::Type* t : typeList) keyed.emplace_back(Name(t), t);
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) typeList[i] = keyed[i].second;
}

std::vector<types::Type*> Orderer::OrderUniverse(const types::Universe& u) {
  std::vector<types::Type*> list;
  size_t n = 0;
  for (const auto& [path, p] : u.Packages()) {
    n += p->Types.size() + p->Functions.size() + p->Variables.size();
  }
  list.reserve(n);
  for (const auto& [path, p] : u.Packages()) {
    for (const auto& [name, t] : p->Types) list.push_back(t);
    for (const auto& [name, t] : p->Functions) list.push_back(t);
    for (const auto& [name, t] : p->Variables) list.push_back(t);
  }
  OrderTypes(list);
  return list;
}

}  // namespace namer
