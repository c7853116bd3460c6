#include "namer/order.h"

#include <algorithm>
#include <string_view>
#include <typeinfo>
#include <utility>

namespace namer {

void Orderer::OrderTypes(std::vector<types::Type*>& typeList) {
  // Each name is computed once, rather than asked of the namer twice per
  // comparison, and the sort moves views of the names, not the names. A
  // plain name strategy lends views of the names it keeps; any other namer
  // is asked for copies.
  NameStrategy* strategy = nullptr;
  if (inner_ && typeid(*this) == typeid(Orderer) && typeid(*inner_) == typeid(NameStrategy))
    strategy = static_cast<NameStrategy*>(inner_.get());
  std::vector<std::string> names;
  std::vector<std::pair<std::string_view, types::Type*>> keyed;
  keyed.reserve(typeList.size());
  if (strategy) {
    for (types::Type* t : typeList) keyed.emplace_back(strategy->NameRef(t), t);
  } else {
    names.reserve(typeList.size());
    for (types::Type* t : typeList) names.push_back(Name(t));
    for (size_t i = 0; i < typeList.size(); ++i) keyed.emplace_back(names[i], typeList[i]);
  }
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
