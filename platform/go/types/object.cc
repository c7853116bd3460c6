// Objects, scopes and packages.
#include <algorithm>

#include "platform/go/types/types.h"

namespace types {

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

Package::Package(std::string path, std::string name)
    : name_(std::move(name)), path_(std::move(path)), scope_(Universe()) {}

}  // namespace types
