/*
 * Implements the set operations over a hash map held through a shared pointer. Storage creates the
 * map when an insert first needs it; the reading and deleting methods check the pointer, so a null
 * handle behaves as an empty set. Difference, Union and Intersection collect into a new set from
 * NewString, which leaves both operands unchanged and gives the result its own storage.
 */
#include "sets/string.h"

#include <algorithm>

namespace sets {

bool lessString(std::string_view a, std::string_view b) { return a < b; }

String::Map& String::Storage() {
  if (!m_) m_ = std::make_shared<Map>();
  return *m_;
}

void String::InsertOne(std::string_view item) {
  Map& m = Storage();
  if (m.find(item) == m.end()) m.emplace(std::string(item), Empty{});
}

void String::InsertOne(const std::vector<std::string>& items) {
  // Storage runs even for an empty list, which is how NewString() gets a non-null handle.
  Map& m = Storage();
  m.reserve(m.size() + items.size());
  for (const auto& item : items) m.emplace(item, Empty{});
}

void String::DeleteOne(std::string_view item) {
  if (!m_) return;
  auto it = m_->find(item);
  if (it != m_->end()) m_->erase(it);
}

void String::DeleteOne(const std::vector<std::string>& items) {
  for (const auto& item : items) DeleteOne(std::string_view(item));
}

bool String::Has(std::string_view item) const { return m_ && m_->find(item) != m_->end(); }

String String::Difference(const String& other) const {
  String out = NewString();
  if (!m_) return out;
  for (const auto& [k, v] : *m_) {
    if (!other.Has(k)) out.InsertOne(k);
  }
  return out;
}

String String::Union(const String& other) const {
  String out = NewString();
  for (const String* s : {this, &other}) {
    if (!s->m_) continue;
    for (const auto& [k, v] : *s->m_) out.InsertOne(k);
  }
  return out;
}

String String::Intersection(const String& other) const {
  const String* walk = this;
  const String* probe = &other;
  // Walks the smaller set and probes the larger: with 3 and 1 members, one lookup instead of
  // three.
  if (Len() >= other.Len()) std::swap(walk, probe);
  String out = NewString();
  if (!walk->m_) return out;
  for (const auto& [k, v] : *walk->m_) {
    if (probe->Has(k)) out.InsertOne(k);
  }
  return out;
}

bool String::IsSuperset(const String& other) const {
  if (!other.m_) return true;
  for (const auto& [k, v] : *other.m_) {
    if (!Has(k)) return false;
  }
  return true;
}

bool String::Equal(const String& other) const {
  // Members are distinct, so equal sizes and containment one way prove equality.
  return Len() == other.Len() && IsSuperset(other);
}

std::vector<std::string> String::List() const {
  std::vector<std::string> out = UnsortedList();
  std::sort(out.begin(), out.end(), lessString);
  return out;
}

std::vector<std::string> String::UnsortedList() const {
  std::vector<std::string> out;
  if (!m_) return out;
  out.reserve(m_->size());
  for (const auto& [k, v] : *m_) out.push_back(k);
  return out;
}

std::pair<std::string, bool> String::PopAny() {
  if (!m_ || m_->empty()) return {"", false};
  // Keys are const inside the map; extracting the node lets the string be moved out.
  auto node = m_->extract(m_->begin());
  return {std::move(node.key()), true};
}

}  // namespace sets
