// Objects, scopes and packages.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/go/types/types.h"

namespace gotypes {

// An exported Foo gives "Foo" in whatever package it sits. An unexported foo in package a/b gives
// "a/b.foo", and with a null package or an empty path it gives "_.foo". Method sets are sorted and
// compared by this string.
std::string Object::Id() const {
  std::string id;
  if (Exported()) return std::string(name);
  id = pkg && !pkg->Path().empty() ? pkg->Path() : std::string("_");
  id.push_back('.');
  id += name;
  return id;
}

uint64_t Scope::Hash(std::string_view s) {
  // FNV-1a over 8-byte words, then a final mix: names are short.
  uint64_t h = 0xcbf29ce484222325ull ^ s.size();
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0x100000001b3ull;
    h ^= h >> 29;
  }
  uint64_t w = 0;
  // The tail is padded with zero bytes, so a name and the same name followed by a zero byte load
  // the same word. The size mixed into the seed keeps their hashes apart.
  if (i < s.size()) std::memcpy(&w, s.data() + i, s.size() - i);
  h = (h ^ w) * 0x9e3779b97f4a7c15ull;
  return h ^ (h >> 32);
}

// The probe has no counter: it stops at a match or at an empty slot, so it relies on Insert
// keeping at least half the table empty. The caller must pass Hash(name) as h.
Object* Scope::Find(std::string_view name, uint64_t h) const {
  // Without this test the mask of an empty table would wrap around to the largest size_t.
  if (slots_.empty()) return nullptr;
  size_t mask = slots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (!s.obj) return nullptr;
    if (s.hash == h && s.obj->name == name) return s.obj;
  }
}

Object* Scope::Lookup(std::string_view name) const { return Find(name, Hash(name)); }

Object* Scope::LookupParent(std::string_view name) const {
  uint64_t h = Hash(name);
  for (const Scope* s = this; s; s = s->parent_) {
    if (Object* o = s->Find(name, h)) return o;
  }
  return nullptr;
}

Object* Scope::Insert(Object* obj) {
  uint64_t h = Hash(obj->name);
  if (Object* prev = Find(obj->name, h)) return prev;
  // Growing before the insert keeps the table at most half full. With 8 slots and 4 names, the
  // fifth gives 2 * 5 > 8 and the table goes to 16. The first insert takes the same path from 0 to
  // 8.
  if (2 * (len_ + 1) > slots_.size()) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 8 : old.size() * 2, Slot{0, nullptr});
    size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (!s.obj) continue;
      // The stored hash places the entry again. Names in the old table are already distinct, so
      // the first free slot will do without comparing.
      size_t i = s.hash & mask;
      while (slots_[i].obj) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  size_t mask = slots_.size() - 1;
  size_t i = h & mask;
  while (slots_[i].obj) i = (i + 1) & mask;
  slots_[i] = Slot{h, obj};
  len_++;
  return nullptr;
}

std::vector<std::string_view> Scope::Names() const {
  std::vector<std::string_view> names;
  names.reserve(len_);
  for (const Slot& s : slots_) {
    if (s.obj) names.push_back(s.obj->name);
  }
  // Slot order follows the hashes, so the names need sorting.
  std::sort(names.begin(), names.end());
  return names;
}

// The records run while blocks_ is still alive, since members are destroyed only after this body.
Arena::~Arena() {
  for (size_t i = dtors_.size(); i-- > 0;) dtors_[i].fn(dtors_[i].p);
}

void* Arena::AllocateSlow(size_t size, size_t align) {
  auto p = (reinterpret_cast<uintptr_t>(cur_) + align - 1) & ~(uintptr_t(align) - 1);
  if (!cur_ || p + size > reinterpret_cast<uintptr_t>(end_)) {
    // Asking for size + align leaves room for the padding, so the second rounding always fits. The
    // first four blocks have at least 4096 bytes and later ones at least 32768; the rest of the
    // previous block is given up.
    size_t want = std::max<size_t>(size + align, blocks_.size() < 4 ? 4096 : 32768);
    blocks_.push_back(std::unique_ptr<char[]>(new char[want]));
    cur_ = blocks_.back().get();
    end_ = cur_ + want;
    p = (reinterpret_cast<uintptr_t>(cur_) + align - 1) & ~(uintptr_t(align) - 1);
  }
  cur_ = reinterpret_cast<char*>(p + size);
  return reinterpret_cast<void*>(p);
}

// With Universe() as the parent, LookupParent on a package scope falls back to the predeclared
// names, and a package-level name hides a predeclared one.
Package::Package(std::string path, std::string name)
    : name_(std::move(name)), path_(std::move(path)), scope_(Universe()) {}

}  // namespace gotypes
