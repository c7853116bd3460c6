// Package sets: a set of strings with the usual set algebra.
//
//   sets::String s = sets::NewString("a", "b", "a");  // two members
//   s.Insert("c").Delete("a");
//   for (const std::string& p : s.List()) ...         // sorted
//
// A String is a handle: copies share their members. The null handle (a
// default-constructed String) reads as an empty set; inserting through it
// makes its storage first.
#ifndef TWINFORGE_SETS_STRING_H_
#define TWINFORGE_SETS_STRING_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sets {

// The value stored for each member.
struct Empty {};

class String {
 public:
  String() = default;

  // Adds each item (a string or a list of strings); present ones stay.
  template <class... S>
  String& Insert(const S&... items) {
    (InsertOne(items), ...);
    return *this;
  }
  // Removes each item (a string or a list of strings); absent ones are ignored.
  template <class... S>
  String& Delete(const S&... items) {
    (DeleteOne(items), ...);
    return *this;
  }
  bool Has(std::string_view item) const;
  // Whether every item is a member: true for none, stops at the first miss.
  template <class... S>
  bool HasAll(const S&... items) const {
    return (Has(items) && ...);
  }
  // Whether some item is a member: false for none, stops at the first hit.
  template <class... S>
  bool HasAny(const S&... items) const {
    return (Has(items) || ...);
  }

  String Difference(const String& other) const;
  String Union(const String& other) const;
  String Intersection(const String& other) const;
  bool IsSuperset(const String& other) const;
  bool Equal(const String& other) const;

  // The members, sorted byte-wise ascending.
  std::vector<std::string> List() const;
  // The members in iteration order.
  std::vector<std::string> UnsortedList() const;
  // Removes and returns some member; {"", false} for an empty set.
  std::pair<std::string, bool> PopAny();
  size_t Len() const { return m_ ? m_->size() : 0; }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  using Map = std::unordered_map<std::string, Empty, Hash, std::equal_to<>>;

  void InsertOne(std::string_view item);
  void InsertOne(const std::vector<std::string>& items);
  void DeleteOne(std::string_view item);
  void DeleteOne(const std::vector<std::string>& items);
  Map& Storage();

  std::shared_ptr<Map> m_;
};

// A new set holding the given strings or lists of strings.
template <class... S>
String NewString(const S&... items) {
  String s;
  if constexpr (sizeof...(S) == 0) {
    s.Insert(std::vector<std::string>());  // makes the storage
  } else {
    s.Insert(items...);
  }
  return s;
}

// Whether a sorts before b, byte-wise.
bool lessString(std::string_view a, std::string_view b);

}  // namespace sets

#endif  // TWINFORGE_SETS_STRING_H_
