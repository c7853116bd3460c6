/*
 * Keeps one string per type pointer in a hash table whose entries point into a deque, so growth
 * moves entries but leaves the strings in place. Lookups and inserts share Probe, which needs an
 * empty entry to stop at.
 */
#include <cstdint>

#include "namer/namer.h"

namespace namer {

// Linear probing from a multiplicative hash of the pointer; the low bits
// of a pointer carry little, as objects are aligned.
size_t Names::Probe(const types::Type* t) const {
  // Sizes are 64 doubled, so powers of two, and the mask wraps the index; the table must not be
  // empty.
  size_t mask = table_.size() - 1;
  size_t i = ((uintptr_t(t) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
  while (table_[i].key && table_[i].key != t) i = (i + 1) & mask;
  return i;
}

Names& Names::operator=(const Names& other) {
  if (this == &other) return *this;
  table_.clear();
  names_.clear();
  null_ = other.null_;
  hasNull_ = other.hasNull_;
  // Rebuilt through Slot, because copied entries would point at the strings of other.
  for (const Entry& e : other.table_) {
    if (e.key) *Slot(e.key).first = *e.name;
  }
  return *this;
}

const std::string* Names::Find(const types::Type* t) const {
  if (!t) return hasNull_ ? &null_ : nullptr;
  if (table_.empty()) return nullptr;
  const Entry& e = table_[Probe(t)];
  return e.key ? e.name : nullptr;
}

void Names::Grow() {
  std::vector<Entry> old = std::move(table_);
  table_.assign(old.empty() ? 64 : old.size() * 2, Entry{});
  for (const Entry& e : old) {
    if (e.key) table_[Probe(e.key)] = e;
  }
}

std::pair<std::string*, bool> Names::Slot(const types::Type* t) {
  if (!t) {
    bool fresh = !hasNull_;
    hasNull_ = true;
    return {&null_, fresh};
  }
  // Growth must precede the probe, as it would invalidate the reference e; the 33rd name doubles
  // 64 slots.
  if (2 * (names_.size() + 1) > table_.size()) Grow();
  Entry& e = table_[Probe(t)];
  if (e.key) return {e.name, false};
  e.key = t;
  e.name = &names_.emplace_back();
  return {e.name, true};
}

}  // namespace namer
