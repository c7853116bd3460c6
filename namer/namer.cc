#include "namer/namer.h"

#include <algorithm>
#include <typeinfo>

namespace namer {
namespace {

std::string Unnameable(const types::Type* t) {
  return "unnameable_" + (t ? t->Kind : types::Kind());
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool HasPrefixFold(std::string_view s, std::string_view p) {
  if (p.size() > s.size()) return false;
  for (size_t i = 0; i < p.size(); ++i) {
    if (Lower(s[i]) != Lower(p[i])) return false;
  }
  return true;
}

bool HasSuffixFold(std::string_view s, std::string_view p) {
  return p.size() <= s.size() && HasPrefixFold(s.substr(s.size() - p.size()), p);
}

// Replaces "-" by "_" and drops ".".
std::string importPathNameSanitizer(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '.') continue;
    out += c == '-' ? '_' : c;
  }
  return out;
}

// The text for a type that cannot be named here, kept in stops so that a
// reference to it stays valid.
const std::string& Stop(Stops& stops, const types::Type* t) {
  const types::Kind& kind = t ? t->Kind : types::Kind();
  auto it = stops.find(kind);
  if (it == stops.end()) it = stops.emplace(kind, Unnameable(t)).first;
  return it->second;
}

// Looks t up in names, else computes its name and stores it. A type of a
// package is named by named(t) alone; any other type by unnamed(t, depth + 1)
// while it is open, so that the descent into its parts ends at a type
// nested in itself (only type errors make one) or nested deeper than
// kMaxNameDepth. Such a stop is not cached. The reference stays valid for
// the namer's life.
template <class Named, class Unnamed>
const std::string& Cached(Names& names, std::vector<const types::Type*>& open, Stops& stops,
                          const types::Type* t, int depth, const Named& named,
                          const Unnamed& unnamed) {
  if (!t) return Stop(stops, t);
  bool isNamed = !t->Name.Package.empty();
  // An open type has no cache entry yet; it must not find its own slot.
  if (!isNamed && std::find(open.begin(), open.end(), t) != open.end()) return Stop(stops, t);
  if (const std::string* cached = names.Find(t)) return *cached;
  if (!isNamed && depth > kMaxNameDepth) return Stop(stops, t);
  std::string& slot = *names.Slot(t).first;  // stays where it is
  if (isNamed) return slot = named(t);
  open.push_back(t);
  std::string name = unnamed(t, depth + 1);
  open.pop_back();
  return slot = std::move(name);
}

}  // namespace

std::vector<std::string> NameStrategy::filterDirs(std::string_view path) const {
  std::vector<std::string> words = lastWords(path, std::string_view::npos);
  std::reverse(words.begin(), words.end());
  return words;
}

// The last n words that filterDirs gives for path, last first. Read from
// the end, so that a name using few words looks at no more of the path.
std::vector<std::string> NameStrategy::lastWords(std::string_view path, size_t n) const {
  std::vector<std::string> words;
  if (n < 8) words.reserve(n + 1);  // room for the type name PackageTypeName adds
  for (size_t end = path.size(); words.size() < n;) {
    size_t slash = end == 0 ? std::string_view::npos : path.rfind('/', end - 1);
    size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    std::string_view elem = path.substr(start, end - start);
    auto ignored = IgnoreWords.find(elem);
    if (ignored == IgnoreWords.end() || !ignored->second) {
      words.push_back(importPathNameSanitizer(elem));
    }
    if (slash == std::string_view::npos) break;
    end = slash;
  }
  return words;
}

std::string NameStrategy::removePrefixAndSuffix(std::string_view s) const {
  size_t b = HasPrefixFold(s, Prefix) ? Prefix.size() : 0;
  size_t e = HasSuffixFold(s, Suffix) ? s.size() - Suffix.size() : s.size();
  if (b >= e) return std::string();
  return std::string(s.substr(b, e - b));
}

std::string NameStrategy::CallJoin(const std::vector<std::string>& parts) const {
  if (Join) return Join(Prefix, parts, Suffix);
  std::string s = Prefix;
  for (const auto& p : parts) s += p;
  return s + Suffix;
}

std::string NameStrategy::Stripped(const types::Type* t, int depth) {
  const std::string& name = NameAt(t, depth);
  if (Prefix.empty() && Suffix.empty()) return name;
  return removePrefixAndSuffix(name);
}

std::string NameStrategy::Name(const types::Type* t) { return NameAt(t, 0); }

NameStrategy NameStrategy::Blank() const {
  NameStrategy c;
  c.Prefix = Prefix;
  c.Suffix = Suffix;
  c.Join = Join;
  c.IgnoreWords = IgnoreWords;
  c.PrependPackageNames = PrependPackageNames;
  return c;
}

std::shared_ptr<Namer> NameStrategy::Fork() const {
  // A subclass may name otherwise: only a plain strategy is copied.
  if (typeid(*this) != typeid(NameStrategy)) return nullptr;
  return std::make_shared<NameStrategy>(Blank());
}

const std::string& NameStrategy::NameAt(const types::Type* t, int depth) {
  return Cached(
      Names, open_, stops_, t, depth, [this](const types::Type* x) { return PackageTypeName(x); },
      [this](const types::Type* x, int d) { return UnnamedName(x, d); });
}

std::string NameStrategy::PackageTypeName(const types::Type* t) const {
  size_t n = size_t(std::max(PrependPackageNames, 0));
  std::vector<std::string> words = lastWords(t->Name.Package, n);
  std::reverse(words.begin(), words.end());
  words.push_back(t->Name.Name);
  return CallJoin(words);
}

std::string NameStrategy::UnnamedName(const types::Type* t, int d) {
  const types::Kind& k = t->Kind;
  std::vector<std::string> parts;
  if (k == types::Builtin) {
    parts.push_back(t->Name.Name);
  } else if (k == types::Map) {
    parts.reserve(4);
    parts.emplace_back("Map");
    parts.push_back(Stripped(t->Key, d));
    parts.emplace_back("To");
    parts.push_back(Stripped(t->Elem, d));
  } else if (k == types::Slice || k == types::Pointer || k == types::Chan) {
    parts.reserve(2);
    parts.push_back(k);
    parts.push_back(Stripped(t->Elem, d));
  } else if (k == types::Struct) {
    parts.reserve(1 + t->Members.size());
    parts.push_back(k);
    for (const auto& m : t->Members) parts.push_back(Stripped(m.Type, d));
  } else if (k == types::Interface) {
    parts.reserve(1 + t->Methods.size());
    parts.push_back(k);
    for (const auto& [method, fn] : t->Methods) parts.push_back(fn ? fn->Name.Name : "");
  } else if (k == types::Func) {
    const types::Signature* s = t->Signature;
    parts.reserve(2 + (s ? s->Parameters.size() + s->Results.size() : 0));
    parts.push_back(k);
    if (s) {
      for (const auto* p : s->Parameters) parts.push_back(Stripped(p, d));
    }
    parts.emplace_back("Returns");
    if (s) {
      for (const auto* r : s->Results) parts.push_back(Stripped(r, d));
    }
  } else {
    return Unnameable(t);
  }
  return CallJoin(parts);
}

namespace {

class rawNamer : public Namer {
 public:
  rawNamer(std::string pkg, std::shared_ptr<ImportTracker> tracker)
      : pkg_(std::move(pkg)), tracker_(std::move(tracker)) {}

  std::string Name(const types::Type* t) override { return NameAt(t, 0); }
  // The tracker is shared state: a namer that has one is not forked.
  std::shared_ptr<Namer> Fork() const override {
    if (tracker_) return nullptr;
    return std::make_shared<rawNamer>(pkg_, nullptr);
  }

 private:
  const std::string& NameAt(const types::Type* t, int depth);
  std::string Qualified(const types::Type* t);
  std::string UnnamedName(const types::Type* t, int depth);
  std::string FuncText(const types::Signature* s, int depth);

  std::string pkg_;
  std::shared_ptr<ImportTracker> tracker_;
  namer::Names names_;
  std::vector<const types::Type*> open_;
  Stops stops_;
};

std::string rawNamer::Qualified(const types::Type* t) {
  const types::Name& n = t->Name;
  if (tracker_) tracker_->AddType(t);
  if (n.Package == pkg_) return n.Name;
  std::string local;
  if (tracker_) {
    local = tracker_->LocalNameOf(n.Package);
  } else {
    std::string_view p = n.Package;
    while (!p.empty() && p.back() == '/') p.remove_suffix(1);
    size_t slash = p.rfind('/');
    local = std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
  }
  return local + "." + n.Name;
}

const std::string& rawNamer::NameAt(const types::Type* t, int depth) {
  return Cached(
      names_, open_, stops_, t, depth, [this](const types::Type* x) { return Qualified(x); },
      [this](const types::Type* x, int d) { return UnnamedName(x, d); });
}

// Parts are named in the order they are written, so that the tracker hands
// out local names in the order in which a reader meets the packages.
std::string rawNamer::UnnamedName(const types::Type* t, int d) {
  const types::Kind& k = t->Kind;
  if (k == types::Builtin) return t->Name.Name;
  if (k == types::Map) {
    std::string name = "map[" + NameAt(t->Key, d) + "]";
    return name.append(NameAt(t->Elem, d));
  }
  if (k == types::Slice) return "[]" + NameAt(t->Elem, d);
  if (k == types::Pointer) return "*" + NameAt(t->Elem, d);
  if (k == types::Chan) return "chan " + NameAt(t->Elem, d);
  if (k == types::Struct) {
    std::string name = "struct{";
    for (size_t i = 0; i < t->Members.size(); ++i) {
      if (i) name += "; ";
      name.append(t->Members[i].Name).append(" ").append(NameAt(t->Members[i].Type, d));
    }
    return name + "}";
  }
  if (k == types::Interface) {
    std::string name = "interface{";
    bool first = true;
    for (const auto& [method, fn] : t->Methods) {
      if (!first) name += "; ";
      first = false;
      if (fn) name += fn->Name.Name;
    }
    return name + "}";
  }
  if (k == types::Func) return FuncText(t->Signature, d);
  return Unnameable(t);
}

std::string rawNamer::FuncText(const types::Signature* s, int d) {
  std::string name = "func(";
  std::vector<std::string> results;
  if (s) {
    for (size_t i = 0; i < s->Parameters.size(); ++i) {
      if (i) name += ",";
      name += NameAt(s->Parameters[i], d);
    }
    for (const auto* r : s->Results) results.push_back(NameAt(r, d));
  }
  name += ")";
  if (results.size() == 1) return name + " " + results[0];
  if (results.empty()) return name;
  name += " (";
  for (size_t i = 0; i < results.size(); ++i) {
    if (i) name += ",";
    name += results[i];
  }
  return name + ")";
}

}  // namespace

std::shared_ptr<Namer> NewRawNamer(std::string pkg, std::shared_ptr<ImportTracker> tracker) {
  return std::make_shared<rawNamer>(std::move(pkg), std::move(tracker));
}

bool IsPrivateGoName(std::string_view name) {
  if (name.empty()) return true;
  unsigned char c = name[0];
  if (c >= 0x80) return false;
  return !(c >= 'A' && c <= 'Z');
}

}  // namespace namer
