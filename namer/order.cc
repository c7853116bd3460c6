#include "namer/order.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <typeinfo>
#include <utility>

namespace namer {
namespace {

// A name to sort by with its first eight bytes read as one big-endian
// number (zeros past the end), so that most comparisons need not read the
// name itself. Ordered as the names are, bytes compared.
struct sortKey {
  uint64_t head;
  std::string_view name;
  types::Type* type;

  static sortKey Of(std::string_view name, types::Type* t) {
    uint64_t h = 0;
    for (size_t i = 0; i < 8; ++i)
      h = (h << 8) | (i < name.size() ? uint64_t(static_cast<unsigned char>(name[i])) : 0);
    return sortKey{h, name, t};
  }
  friend bool operator<(const sortKey& a, const sortKey& b) {
    if (a.head != b.head) return a.head < b.head;
    return a.name < b.name;
  }
};

}  // namespace

void Orderer::OrderTypes(std::vector<types::Type*>& typeList) {
  // Each name is computed once, rather than asked of the namer twice per
  // comparison, and the sort moves views of the names, not the names. A
  // plain name strategy lends views of the names it keeps; any other namer
  // is asked for copies.
  NameStrategy* strategy = nullptr;
  if (inner_ && typeid(*this) == typeid(Orderer) && typeid(*inner_) == typeid(NameStrategy))
    strategy = static_cast<NameStrategy*>(inner_.get());
  std::vector<std::string> names;
  std::vector<sortKey> keyed;
  keyed.reserve(typeList.size());
  if (strategy) {
    // The types lie far apart in memory and naming one starts by reading
    // it: ask for each a few turns ahead, so that the reads overlap.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < typeList.size(); ++i) {
      if (i + kAhead < typeList.size()) __builtin_prefetch(typeList[i + kAhead]);
      keyed.push_back(sortKey::Of(strategy->NameRef(typeList[i]), typeList[i]));
    }
  } else {
    names.reserve(typeList.size());
    for (types::Type* t : typeList) names.push_back(Name(t));
    for (size_t i = 0; i < typeList.size(); ++i)
      keyed.push_back(sortKey::Of(names[i], typeList[i]));
  }
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < keyed.size(); ++i) typeList[i] = keyed[i].type;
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
