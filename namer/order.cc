#include "namer/order.h"

#include <algorithm>
#include <cstdint>
#include <future>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "platform/sync/pool.h"

namespace namer {
namespace {

// A name to sort by with its first eight bytes read as one big-endian
// number (zeros past the end), so that most comparisons need not read the
// name itself. Ordered as the names are, bytes compared; equal names keep
// the order of the list, so that every way of sorting gives one result.
struct sortKey {
  uint64_t head;
  std::string_view name;
  types::Type* type;
  size_t index;

  static sortKey Of(std::string_view name, types::Type* t, size_t index) {
    uint64_t h = 0;
    for (size_t i = 0; i < 8; ++i)
      h = (h << 8) | (i < name.size() ? uint64_t(static_cast<unsigned char>(name[i])) : 0);
    return sortKey{h, name, t, index};
  }
  friend bool operator<(const sortKey& a, const sortKey& b) {
    if (a.head != b.head) return a.head < b.head;
    if (int c = a.name.compare(b.name)) return c < 0;
    return a.index < b.index;
  }
};

// Lists shorter than this are named and sorted on the calling thread.
constexpr size_t kSplitAbove = 8192;
constexpr size_t kMinShare = 2048;

// Keys for the types of list in [lo, hi), named by s.
void keyRange(NameStrategy& s, const std::vector<types::Type*>& list, size_t lo, size_t hi,
              std::vector<sortKey>* keyed) {
  // The types lie far apart in memory and naming one starts by reading
  // it: ask for each a few turns ahead, so that the reads overlap.
  constexpr size_t kAhead = 8;
  for (size_t i = lo; i < hi; ++i) {
    if (i + kAhead < hi) __builtin_prefetch(list[i + kAhead]);
    (*keyed)[i] = sortKey::Of(s.NameRef(list[i]), list[i], i);
  }
}

// Names and sorts a long list in shares on workers: each names its share
// with a copy of s, sorts it, and neighbouring runs are then merged.
// Returns the keys; the copies, which hold the names, stay in *forks.
std::vector<sortKey> keyAndSortShared(const NameStrategy& s, const std::vector<types::Type*>& list,
                                      std::vector<NameStrategy>* forks) {
  const size_t n = list.size();
  size_t shares = std::min<size_t>(size_t(gosync::Cores()), n / kMinShare);
  shares = std::max<size_t>(shares, 1);
  gosync::Pool pool{int(shares)};
  forks->reserve(shares);
  for (size_t i = 0; i < shares; ++i) forks->push_back(s.Blank());
  std::vector<sortKey> keyed(n);
  std::vector<size_t> bounds;
  for (size_t i = 0; i <= shares; ++i) bounds.push_back(n * i / shares);
  std::vector<std::future<void>> done;
  for (size_t i = 0; i < shares; ++i) {
    NameStrategy* fork = &(*forks)[i];
    size_t lo = bounds[i], hi = bounds[i + 1];
    done.push_back(pool.Submit([fork, &list, lo, hi, &keyed] {
      keyRange(*fork, list, lo, hi, &keyed);
      std::sort(keyed.begin() + lo, keyed.begin() + hi);
    }));
  }
  for (auto& f : done) f.get();
  // Merge runs pairwise until one is left.
  while (bounds.size() > 2) {
    std::vector<size_t> next;
    done.clear();
    for (size_t i = 0; i + 2 < bounds.size(); i += 2) {
      size_t lo = bounds[i], mid = bounds[i + 1], hi = bounds[i + 2];
      next.push_back(lo);
      done.push_back(pool.Submit([&keyed, lo, mid, hi] {
        std::inplace_merge(keyed.begin() + lo, keyed.begin() + mid, keyed.begin() + hi);
      }));
    }
    if (bounds.size() % 2 == 0) next.push_back(bounds[bounds.size() - 2]);  // a run left alone
    next.push_back(bounds.back());
    for (auto& f : done) f.get();
    bounds = std::move(next);
  }
  return keyed;
}

}  // namespace

void Orderer::OrderTypes(std::vector<types::Type*>& typeList) {
  // Each name is computed once, rather than asked of the namer twice per
  // comparison, and the sort moves views of the names, not the names. A
  // plain name strategy lends views of the names it keeps (a long list is
  // named by copies of it, on workers); any other namer is asked for
  // copies.
  NameStrategy* strategy = nullptr;
  if (inner_ && typeid(*this) == typeid(Orderer) && typeid(*inner_) == typeid(NameStrategy))
    strategy = static_cast<NameStrategy*>(inner_.get());
  std::vector<std::string> names;
  std::vector<NameStrategy> forks;
  std::vector<sortKey> keyed;
  if (strategy && typeList.size() > kSplitAbove) {
    keyed = keyAndSortShared(*strategy, typeList, &forks);
  } else {
    keyed.resize(typeList.size());
    if (strategy) {
      keyRange(*strategy, typeList, 0, typeList.size(), &keyed);
    } else {
      names.reserve(typeList.size());
      for (types::Type* t : typeList) names.push_back(Name(t));
      for (size_t i = 0; i < typeList.size(); ++i)
        keyed[i] = sortKey::Of(names[i], typeList[i], i);
    }
    std::sort(keyed.begin(), keyed.end());
  }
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
