#include "namer/order.h"

#include <algorithm>
#include <cstdint>
#include <future>
#include <memory>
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
                                      gosync::Pool& pool, std::vector<NameStrategy>* forks) {
  const size_t n = list.size();
  size_t shares = std::min<size_t>(size_t(pool.Size()), n / kMinShare);
  shares = std::max<size_t>(shares, 1);
  forks->reserve(shares);
  for (size_t i = 0; i < shares; ++i) forks->push_back(s.Blank());
  std::vector<sortKey> keyed(n);
  std::vector<size_t> bounds;
  for (size_t i = 0; i <= shares; ++i) bounds.push_back(n * i / shares);
  std::vector<std::future<void>> done;
  auto finish = [&done] {
    for (auto& f : done) f.wait();  // every task refers to this frame
    for (auto& f : done) f.get();
  };
  for (size_t i = 0; i < shares; ++i) {
    NameStrategy* fork = &(*forks)[i];
    size_t lo = bounds[i], hi = bounds[i + 1];
    done.push_back(pool.Submit([fork, &list, lo, hi, &keyed] {
      keyRange(*fork, list, lo, hi, &keyed);
      std::sort(keyed.begin() + lo, keyed.begin() + hi);
    }));
  }
  finish();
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
    finish();
    bounds = std::move(next);
  }
  return keyed;
}

// The workers for a list of n: none for a short one.
std::unique_ptr<gosync::Pool> poolFor(size_t n) {
  if (n <= kSplitAbove) return nullptr;
  return std::make_unique<gosync::Pool>(int(std::min<size_t>(size_t(gosync::Cores()), n / kMinShare)));
}

using entryIt = types::StringMap<types::Type*>::const_iterator;
struct entryRange {
  entryIt begin, end;
  size_t size;  // an estimate for the parts of a map cut by first byte
};

// The entries of the universe's maps as runs in list order: a long map is
// cut where its names' first byte changes, so that its parts can be walked
// at once.
std::vector<entryRange> entryRanges(const types::Universe& u) {
  std::vector<entryRange> out;
  for (const auto& [path, p] : u.Packages()) {
    for (const auto* m : {&p->Types, &p->Functions, &p->Variables}) {
      if (m->empty()) continue;
      if (m->size() <= kSplitAbove) {
        out.push_back({m->begin(), m->end(), m->size()});
        continue;
      }
      std::vector<entryIt> cuts{m->begin()};
      for (int c = 1; c < 256; ++c) {
        char first = char(c);
        entryIt it = m->lower_bound(std::string_view(&first, 1));
        if (it != cuts.back()) cuts.push_back(it);
      }
      if (cuts.back() != m->end()) cuts.push_back(m->end());
      for (size_t i = 0; i + 1 < cuts.size(); ++i)
        out.push_back({cuts[i], cuts[i + 1], m->size() / (cuts.size() - 1)});
    }
  }
  return out;
}

// The objects of the ranges, in order; on the workers in shares of
// neighbouring ranges, when there are any.
std::vector<types::Type*> collect(const std::vector<entryRange>& ranges, size_t n,
                                  gosync::Pool* pool) {
  std::vector<types::Type*> list;
  list.reserve(n);
  auto walk = [&ranges](size_t lo, size_t hi, std::vector<types::Type*>* into) {
    for (size_t r = lo; r < hi; ++r)
      for (entryIt it = ranges[r].begin; it != ranges[r].end; ++it) into->push_back(it->second);
  };
  if (!pool) {
    walk(0, ranges.size(), &list);
    return list;
  }
  std::vector<std::pair<size_t, size_t>> shares;
  for (size_t lo = 0, got = 0, r = 0; r < ranges.size(); ++r) {
    got += ranges[r].size;
    if (got >= kMinShare || r + 1 == ranges.size()) {
      shares.push_back({lo, r + 1});
      lo = r + 1;
      got = 0;
    }
  }
  std::vector<std::vector<types::Type*>> parts(shares.size());
  std::vector<std::future<void>> done;
  for (size_t i = 0; i < shares.size(); ++i)
    done.push_back(pool->Submit([&walk, &shares, &parts, i] {
      walk(shares[i].first, shares[i].second, &parts[i]);
    }));
  for (auto& f : done) f.wait();
  for (auto& f : done) f.get();
  for (const auto& part : parts) list.insert(list.end(), part.begin(), part.end());
  return list;
}

}  // namespace

void Orderer::OrderTypes(std::vector<types::Type*>& typeList) {
  std::unique_ptr<gosync::Pool> pool = poolFor(typeList.size());
  orderTypes(typeList, pool.get());
}

void Orderer::orderTypes(std::vector<types::Type*>& typeList, gosync::Pool* pool) {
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
  if (strategy && pool && typeList.size() > kSplitAbove) {
    keyed = keyAndSortShared(*strategy, typeList, *pool, &forks);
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
  // The copies' names were made on the workers: they are let go of there,
  // at once, rather than one by one here.
  if (pool && !forks.empty()) {
    std::vector<std::future<void>> done;
    for (NameStrategy& f : forks)
      done.push_back(pool->Submit([&f] { NameStrategy gone = std::move(f); }));
    for (auto& d : done) d.wait();
    for (auto& d : done) d.get();
  }
}

std::vector<types::Type*> Orderer::OrderUniverse(const types::Universe& u) {
  size_t n = 0;
  for (const auto& [path, p] : u.Packages()) {
    n += p->Types.size() + p->Functions.size() + p->Variables.size();
  }
  // The walk of the maps is bound by reading their nodes, which lie far
  // apart: a long one is walked in parts at once.
  std::unique_ptr<gosync::Pool> pool = poolFor(n);
  std::vector<types::Type*> list = collect(entryRanges(u), n, pool.get());
  orderTypes(list, pool.get());
  return list;
}

}  // namespace namer
