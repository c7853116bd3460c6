// Objects, scopes and packages.
#include <algorithm>
#include <cstdint>

#include "platform/go/types/types.h"

namespace gotypes {

std::string Object::Id() const {
  std::string id;
  if (Exported()) return std::string(name);
  id = pkg && !pkg->Path().empty() ? pkg->Path() : std::string("_");
  id.push_back('.');
  id += name;
  return id;
}

Object* Scope::Lookup(std::string_view name) const {
  auto it = elems_.find(name);
  return it == elems_.end() ? nullptr : it->second;
}

Object* Scope::LookupParent(std::string_view name) const {
  for (const Scope* s = this; s; s = s->parent_) {
    if (Object* o = s->Lookup(name)) return o;
  }
  return nullptr;
}

Object* Scope::Insert(Object* obj) {
  auto [it, inserted] = elems_.emplace(obj->name, obj);
  return inserted ? nullptr : it->second;
}

std::vector<std::string_view> Scope::Names() const {
  std::vector<std::string_view> names;
  names.reserve(elems_.size());
  for (auto& [name, obj] : elems_) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

Arena::~Arena() {
  for (size_t i = dtors_.size(); i-- > 0;) dtors_[i].fn(dtors_[i].p);
}

void* Arena::Allocate(size_t size, size_t align) {
  auto p = (reinterpret_cast<uintptr_t>(cur_) + align - 1) & ~(uintptr_t(align) - 1);
  if (!cur_ || p + size > reinterpret_cast<uintptr_t>(end_)) {
    size_t want = std::max<size_t>(size + align, blocks_.size() < 4 ? 4096 : 32768);
    blocks_.push_back(std::unique_ptr<char[]>(new char[want]));
    cur_ = blocks_.back().get();
    end_ = cur_ + want;
    p = (reinterpret_cast<uintptr_t>(cur_) + align - 1) & ~(uintptr_t(align) - 1);
  }
  cur_ = reinterpret_cast<char*>(p + size);
  return reinterpret_cast<void*>(p);
}

Package::Package(std::string path, std::string name)
    : name_(std::move(name)), path_(std::move(path)), scope_(Universe()) {}

}  // namespace gotypes
