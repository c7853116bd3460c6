// Name systems: ways of turning a type of the universe into text, either an
// identifier built from its package and parts (NameStrategy) or the type
// written as Go source (the raw namer).
#ifndef TWINFORGE_NAMER_NAMER_H_
#define TWINFORGE_NAMER_NAMER_H_

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "namer/import_tracker.h"
#include "types/types.h"

namespace namer {

class Namer {
 public:
  virtual ~Namer() = default;
  virtual std::string Name(const types::Type* t) = 0;
  // A namer that gives the same names with state of its own, for another
  // thread to use while this one is in use; null when this namer cannot
  // make one.
  virtual std::shared_ptr<Namer> Fork() const { return nullptr; }
};

// Name-system name to namer.
using NameSystems = std::map<std::string, std::shared_ptr<Namer>>;

// A namer's cache: type identity to name. Open addressing on the pointer
// over a table that is at most half full; the names live in stable storage,
// so a reference to one stays valid for the cache's life.
class Names {
 public:
  Names() = default;
  Names(const Names& other) { *this = other; }
  Names& operator=(const Names& other);
  Names(Names&&) = default;  // the names keep their places
  Names& operator=(Names&&) = default;

  // The name cached for t, or null.
  const std::string* Find(const types::Type* t) const;
  // The entry of t, made empty when missing; whether it was made.
  std::pair<std::string*, bool> Slot(const types::Type* t);
  std::string& operator[](const types::Type* t) { return *Slot(t).first; }
  size_t size() const { return names_.size() + hasNull_; }

 private:
  struct Entry {
    const types::Type* key = nullptr;
    std::string* name = nullptr;
  };
  size_t Probe(const types::Type* t) const;
  void Grow();

  std::vector<Entry> table_;
  std::deque<std::string> names_;
  std::string null_;  // the entry of the null type, which no table slot can hold
  bool hasNull_ = false;
};

// The texts for types that cannot be named, by kind.
using Stops = std::map<types::Kind, std::string, std::less<>>;

// Unnamed types nested deeper than this (or nested in themselves, which
// only type errors produce) are named "unnameable_" + kind at that depth.
inline constexpr int kMaxNameDepth = 1000;

// Builds identifiers from package path words and type parts.
class NameStrategy : public Namer {
 public:
  using JoinFunc = std::function<std::string(
      std::string_view prefix, const std::vector<std::string>& parts, std::string_view suffix)>;

  std::string Prefix;
  std::string Suffix;
  // Makes the name from the parts; absent: prefix, parts and suffix run together.
  JoinFunc Join;
  // Path elements left out of the names of named types.
  std::map<std::string, bool, std::less<>> IgnoreWords;
  // How many trailing package path elements go before a named type's name;
  // a negative count is taken as 0.
  int PrependPackageNames = 0;
  namer::Names Names;

  std::string Name(const types::Type* t) override;
  std::shared_ptr<Namer> Fork() const override;
  // A strategy that names as this one does, with an empty cache.
  NameStrategy Blank() const;
  // Name(t) without the copy; valid until Names changes.
  const std::string& NameRef(const types::Type* t) { return NameAt(t, 0); }

  // The package path split at "/", ignored words left out, the rest with
  // "-" made "_" and "." removed.
  std::vector<std::string> filterDirs(std::string_view path) const;
  // s without Prefix and Suffix, compared ignoring ASCII case. When the two
  // overlap in s nothing lies between them and the result is empty.
  std::string removePrefixAndSuffix(std::string_view s) const;

 private:
  const std::string& NameAt(const types::Type* t, int depth);
  std::vector<std::string> lastWords(std::string_view path, size_t n) const;
  std::string PackageTypeName(const types::Type* t) const;
  std::string UnnamedName(const types::Type* t, int depth);
  std::string Stripped(const types::Type* t, int depth);
  std::string CallJoin(const std::vector<std::string>& parts) const;
  std::vector<const types::Type*> open_;  // unnamed types being named
  namer::Stops stops_;
};

// A namer that writes t as Go source text for code in package pkg; named
// types of other packages are qualified by the local names of tracker (when
// given), which learns of every named type the first time it is written.
// Without a tracker it can be forked.
std::shared_ptr<Namer> NewRawNamer(std::string pkg, std::shared_ptr<ImportTracker> tracker);

// Whether Go treats name as unexported: empty, or a first byte that ASCII
// lower-casing leaves unchanged (a byte above 0x7f counts as exported).
bool IsPrivateGoName(std::string_view name);

}  // namespace namer

#endif  // TWINFORGE_NAMER_NAMER_H_
