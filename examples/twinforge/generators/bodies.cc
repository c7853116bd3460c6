// The statements of a generated DeepCopyInto, by the kind of the copied
// type. in and out are pointers to the source and destination; nested
// values are copied in blocks that declare their own in and out.
#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "examples/twinforge/generators/deepcopy.h"
#include "jotter/jotter.h"
#include "platform/fmt/fmt.h"
#include "platform/go/build/build.h"

namespace generators {

namespace {

// A value of interface type is copied by its DeepCopy<Name> method under a
// nil test; a DeepCopy or DeepCopyInto among the interface's methods would
// be called on nil values (and DeepCopyInto on a slice element that has
// none), so it does not count as the type's own copy method.
bool isInterface(const types::Type* t) {
  return types::IsKind(underlyingType(t)->Kind, types::Interface);
}

// The copied type itself and slice elements: DeepCopy, else DeepCopyInto.
bool hasCopyMethod(const types::Type* t) {
  if (isInterface(t)) return false;
  return deepCopyMethodOrDie(t) || deepCopyIntoMethodOrDie(t);
}
// Map and pointer elements and struct members: both methods are checked.
bool hasAnyCopyMethod(const types::Type* t) {
  if (isInterface(t)) return false;
  bool copy = deepCopyMethodOrDie(t) != nullptr;
  bool into = deepCopyIntoMethodOrDie(t) != nullptr;
  return copy || into;
}

bool leftPointer(const types::Type* t) { return types::IsKind(t->Kind, types::Pointer); }
bool rightPointer(const types::Type* t) {
  if (const types::Signature* sig = deepCopyMethodOrDie(t)) {
    return !sig->Results.empty() && sig->Results[0] &&
           types::IsKind(sig->Results[0]->Kind, types::Pointer);
  }
  return !isReference(t);
}

bool isKind(const types::Type* t, std::initializer_list<const char*> kinds) {
  for (const char* k : kinds) {
    if (types::IsKind(t->Kind, k)) return true;
  }
  return false;
}

// An element or member of interface type is copied by its DeepCopy<Name>
// method; without one the generated code could not compile.
void checkInterface(const types::Type* iface, std::string_view what, const types::Type* from) {
  if (iface->Name.Name == "interface{}") {
    jotter::Fatalf(
        "DeepCopy of %q is unsupported. Instead, use named interfaces with "
        "DeepCopy<named-interface> as one of the methods.",
        iface->Name.Name);
  }
  std::string method = "DeepCopy" + iface->Name.Name;
  if (iface->Methods.find(method) == iface->Methods.end()) {
    jotter::Fatalf("DeepCopy of %s of %v is unsupported: interface %v has no method %s.", what,
                   from->String(), iface->String(), method);
  }
}

// text with every "$.name$" made name: the member snippets' one action,
// done without the template engine (a member name is an identifier).
std::string named(std::string_view text, std::string_view name) {
  std::string out;
  out.reserve(text.size() + 2 * name.size());
  for (;;) {
    size_t i = text.find("$.name$");
    out.append(text.substr(0, i));
    if (i == std::string_view::npos) return out;
    out.append(name);
    text.remove_prefix(i + 7);
  }
}

}  // namespace

void put(generator::SnippetWriter& sw, std::string_view text) {
  if (sw.Error()) return;
  if (text.find('$') != std::string_view::npos) {
    sw.Do(text, generator::Args{});
    return;
  }
  (void)sw.Out()->Write(text);  // a write error stays with the writer
}

void putLiteral(generator::SnippetWriter& sw, literalSnippet snippet) {
  if (sw.Error()) return;
  (void)sw.Out()->Write(snippet.text);  // a write error stays with the writer
}

namespace {

constexpr std::string_view kNameAction = "$.name$";

// put(sw, named(text, name)) for a text whose only "$" are its actions,
// built in a line kept for the next call; a name holding a "$" goes through
// put.
void putNamed(generator::SnippetWriter& sw, std::string_view text, std::string_view name) {
  if (name.find('$') != std::string_view::npos) {
    put(sw, named(text, name));
    return;
  }
  if (sw.Error()) return;
  thread_local std::string line;
  line.clear();
  for (;;) {
    size_t i = text.find(kNameAction);
    line.append(text.substr(0, i));
    if (i == std::string_view::npos) break;
    line.append(name);
    text.remove_prefix(i + kNameAction.size());
  }
  (void)sw.Out()->Write(line);
}

// put(sw, before + name + after) for texts without "$", built in a line
// kept for the next call; a name holding a "$" goes through put.
void putAround(generator::SnippetWriter& sw, std::string_view before, const std::string& name,
               std::string_view after) {
  if (name.find('$') != std::string::npos) {
    put(sw, std::string(before) + name + std::string(after));
    return;
  }
  if (sw.Error()) return;
  thread_local std::string line;
  line.assign(before).append(name).append(after);
  (void)sw.Out()->Write(line);
}

}  // namespace

// The Go tree is searched before any GOPATH entry, and nothing generates
// methods there. Each generator keeps its own answers, so that packages
// generated at once share nothing.
bool genDeepCopy::inGoroot(const std::string& pkgPath) const {
  static const std::string root = build::Default().GOROOT;
  if (root.empty() || pkgPath.empty()) return false;
  auto [it, fresh] = inGoroot_.try_emplace(pkgPath, false);
  if (fresh) {
    std::error_code ec;
    it->second = std::filesystem::is_directory(root + "/src/" + pkgPath, ec);
  }
  return it->second;
}

void genDeepCopy::checkStructCopy(const types::Type* e, std::string_view what,
                                  const types::Type* from) const {
  // e has no copy method of its own (the caller looked); it gets generated
  // ones only when copyable, outside the Go root and, in this package,
  // selected. An anonymous struct,
  // an unexported, opted-out or generic type, time.Time and the like would
  // give code that cannot compile.
  bool generated = copyableType(e) && !inGoroot(e->Name.Package);
  if (generated && e->Name.Package == targetPackage_ && !allTypes_) {
    // In the package being written only the types that opt in get methods.
    std::optional<enabledTagValue> tag = extractEnabledTypeTag(e);
    generated = tag && tag->value == "true";
  }
  if (generated) return;
  jotter::Fatalf("DeepCopy of %s of %v is unsupported: type %v has no DeepCopyInto method.", what,
                 from->String(), e->String());
}

void genDeepCopy::generateFor(const types::Type* t, generator::SnippetWriter& sw) {
  if (std::find(open_.begin(), open_.end(), t) != open_.end()) {
    jotter::Fatalf(
        "Hit a recursive type %v: it contains itself through slices, maps or pointers, "
        "which cannot be copied.",
        t->String());
  }
  if (open_.size() >= static_cast<size_t>(kMaxCopyDepth)) {
    jotter::Fatalf("Hit a type %v nested more than %d deep.", t->String(), kMaxCopyDepth);
  }
  // A nested body depends on its type alone: one written before into text_
  // is copied, unless the nesting left here is too shallow for it.
  const size_t depth = open_.size();
  const bool memo = depth > 0 && active_ && sw.Out() == active_ && !sw.Error();
  if (memo) {
    auto it = bodies_.find(t);
    if (it != bodies_.end() && depth + it->second.height < static_cast<size_t>(kMaxCopyDepth)) {
      text_.append(it->second.text);
      deepest_ = std::max(deepest_, depth + it->second.height);
      return;
    }
  }
  const size_t start = text_.size();
  const size_t outer = std::max(deepest_, depth);
  deepest_ = depth;
  open_.push_back(t);
  const types::Type* ut = underlyingType(t);
  if (types::IsKind(ut->Kind, types::Builtin)) {
    doBuiltin(t, sw);
  } else if (types::IsKind(ut->Kind, types::Map)) {
    doMap(t, sw);
  } else if (types::IsKind(ut->Kind, types::Slice)) {
    doSlice(t, sw);
  } else if (types::IsKind(ut->Kind, types::Struct)) {
    doStruct(t, sw);
  } else if (types::IsKind(ut->Kind, types::Pointer)) {
    doPointer(t, sw);
  } else if (types::IsKind(ut->Kind, types::Interface)) {
    jotter::Fatalf("Hit an interface type %v. This should never happen.", t->String());
  } else if (types::IsKind(ut->Kind, types::Alias)) {
    jotter::Fatalf("Hit an alias type %v. This should never happen.", t->String());
  } else {
    jotter::Fatalf("Hit an unsupported type %v.", t->String());
  }
  open_.pop_back();
  if (memo && !sw.Error() && text_.size() >= start) {
    bodies_.try_emplace(t, body{text_.substr(start), deepest_ - depth});
  }
  deepest_ = std::max(outer, deepest_);
}

void genDeepCopy::doBuiltin(const types::Type* t, generator::SnippetWriter& sw) {
  put(sw, hasCopyMethod(t) ? "*out = in.DeepCopy()\n" : "*out = *in\n");
}

void genDeepCopy::doMap(const types::Type* t, generator::SnippetWriter& sw) {
  const types::Type* ut = underlyingType(t);
  const types::Type* key = ut->Key;
  const types::Type* e = ut->Elem;
  if (hasCopyMethod(t)) {
    putLiteral(sw, "*out = in.DeepCopy()\n");
    return;
  }
  if (!key || !e) jotter::Fatalf("Hit an unsupported type %v.", t->String());
  const types::Type* ue = underlyingType(e);
  if (!key->IsAssignable()) {
    jotter::Fatalf("Hit an unsupported type %v for: %v", key->String(), t->String());
  }
  putAround(sw, "*out = make(", rawName(t), ", len(*in))\n");
  putLiteral(sw, "for key, val := range *in {\n");
  if (hasAnyCopyMethod(e)) {
    bool left = leftPointer(e), right = rightPointer(e);
    if (left == right) {
      putLiteral(sw, "(*out)[key] = val.DeepCopy()\n");
    } else if (left) {
      putLiteral(sw, "x := val.DeepCopy()\n");
      putLiteral(sw, "(*out)[key] = &x\n");
    } else {
      putLiteral(sw, "(*out)[key] = *val.DeepCopy()\n");
    }
  } else if (e->IsAnonymousStruct() || ue->IsAssignable()) {
    putLiteral(sw, "(*out)[key] = val\n");
  } else if (types::IsKind(ue->Kind, types::Interface)) {
    checkInterface(ue, "a map value", t);
    putLiteral(sw, "if val == nil {(*out)[key]=nil} else {\n");
    put(sw, fmt::Sprintf("(*out)[key] = val.DeepCopy%s()\n", ue->Name.Name));
    putLiteral(sw, "}\n");
  } else if (isKind(ue, {types::Slice, types::Map, types::Pointer})) {
    putAround(sw, "var outVal ", rawName(ue), "\n");
    putLiteral(sw, "if val == nil { (*out)[key] = nil } else {\n");
    putLiteral(sw, "in, out := &val, &outVal\n");
    generateFor(e, sw);
    putLiteral(sw, "}\n");
    putLiteral(sw, "(*out)[key] = outVal\n");
  } else if (types::IsKind(ue->Kind, types::Struct)) {
    checkStructCopy(e, "a map value", t);
    putLiteral(sw, "(*out)[key] = *val.DeepCopy()\n");
  } else {
    jotter::Fatalf("Hit an unsupported type %v for %v", ue->String(), t->String());
  }
  putLiteral(sw, "}\n");
}

void genDeepCopy::doSlice(const types::Type* t, generator::SnippetWriter& sw) {
  const types::Type* ut = underlyingType(t);
  if (hasCopyMethod(t)) {
    putLiteral(sw, "*out = in.DeepCopy()\n");
    return;
  }
  const types::Type* e = ut->Elem;
  if (!e) jotter::Fatalf("Hit an unsupported type %v.", t->String());
  const types::Type* ue = underlyingType(e);
  putAround(sw, "*out = make(", rawName(t), ", len(*in))\n");
  if (hasCopyMethod(e)) {
    if (!deepCopyIntoMethodOrDie(e)) checkStructCopy(e, "a slice element", t);
    putLiteral(sw, "for i := range *in {\n");
    putLiteral(sw, "(*in)[i].DeepCopyInto(&(*out)[i])\n");
    putLiteral(sw, "}\n");
    return;
  }
  if (types::IsKind(ue->Kind, types::Builtin) || ue->IsAssignable()) {
    putLiteral(sw, "copy(*out, *in)\n");
    return;
  }
  putLiteral(sw, "for i := range *in {\n");
  if (isKind(ue, {types::Slice, types::Map, types::Pointer})) {
    putLiteral(sw, "if (*in)[i] != nil {\n");
    putLiteral(sw, "in, out := &(*in)[i], &(*out)[i]\n");
    generateFor(e, sw);
    putLiteral(sw, "}\n");
  } else if (types::IsKind(ue->Kind, types::Interface)) {
    checkInterface(ue, "a slice element", t);
    putLiteral(sw, "if (*in)[i] != nil {\n");
    put(sw, fmt::Sprintf("(*out)[i] = (*in)[i].DeepCopy%s()\n", ue->Name.Name));
    putLiteral(sw, "}\n");
  } else if (types::IsKind(ue->Kind, types::Struct)) {
    checkStructCopy(e, "a slice element", t);
    putLiteral(sw, "(*in)[i].DeepCopyInto(&(*out)[i])\n");
  } else {
    jotter::Fatalf("Hit an unsupported type %v for %v", ue->String(), t->String());
  }
  putLiteral(sw, "}\n");
}

void genDeepCopy::doStruct(const types::Type* t, generator::SnippetWriter& sw) {
  const types::Type* ut = underlyingType(t);
  if (hasCopyMethod(t)) {
    putLiteral(sw, "*out = in.DeepCopy()\n");
    return;
  }
  putLiteral(sw, "*out = *in\n");
  for (const types::Member& m : ut->Members) {
    const types::Type* f = m.Type;
    if (!f) jotter::Fatalf("Hit an unsupported type %v.", t->String());
    const types::Type* uf = underlyingType(f);
    if (hasAnyCopyMethod(f)) {
      bool left = leftPointer(f), right = rightPointer(f);
      if (left == right) {
        putNamed(sw, "out.$.name$ = in.$.name$.DeepCopy()\n", m.Name);
      } else if (left) {
        putNamed(sw, "x := in.$.name$.DeepCopy()\n", m.Name);
        putNamed(sw, "out.$.name$ = &x\n", m.Name);
      } else {
        if (!deepCopyIntoMethodOrDie(f)) checkStructCopy(f, "member " + m.Name, t);
        putNamed(sw, "in.$.name$.DeepCopyInto(&out.$.name$)\n", m.Name);
      }
    } else if (types::IsKind(uf->Kind, types::Builtin)) {
      // the shallow copy suffices
    } else if (isKind(uf, {types::Map, types::Slice, types::Pointer})) {
      putNamed(sw, "if in.$.name$ != nil {\n", m.Name);
      putNamed(sw, "in, out := &in.$.name$, &out.$.name$\n", m.Name);
      generateFor(f, sw);
      putLiteral(sw, "}\n");
    } else if (types::IsKind(uf->Kind, types::Struct)) {
      if (f->IsAssignable()) {
        putNamed(sw, "out.$.name$ = in.$.name$\n", m.Name);
      } else {
        checkStructCopy(f, "member " + m.Name, t);
        putNamed(sw, "in.$.name$.DeepCopyInto(&out.$.name$)\n", m.Name);
      }
    } else if (types::IsKind(uf->Kind, types::Interface)) {
      checkInterface(uf, "member " + m.Name, t);
      putNamed(sw, "if in.$.name$ != nil {\n", m.Name);
      put(sw,
          named(fmt::Sprintf("out.$.name$ = in.$.name$.DeepCopy%s()\n", uf->Name.Name), m.Name));
      putLiteral(sw, "}\n");
    } else {
      jotter::Fatalf("Hit an unsupported type %v for %v, from %v", uf->String(), f->String(),
                     t->String());
    }
  }
}

void genDeepCopy::doPointer(const types::Type* t, generator::SnippetWriter& sw) {
  const types::Type* ut = underlyingType(t);
  const types::Type* e = ut->Elem;
  if (!e) jotter::Fatalf("Hit an unsupported type %v.", t->String());
  const types::Type* ue = underlyingType(e);
  if (hasAnyCopyMethod(e)) {
    if (rightPointer(e)) {
      putLiteral(sw, "*out = (*in).DeepCopy()\n");
    } else {
      putLiteral(sw, "x := (*in).DeepCopy()\n");
      putLiteral(sw, "*out = &x\n");
    }
  } else if (ue->IsAssignable()) {
    putAround(sw, "*out = new(", rawName(e), ")\n");
    putLiteral(sw, "**out = **in");
  } else if (isKind(ue, {types::Map, types::Slice, types::Pointer})) {
    putAround(sw, "*out = new(", rawName(e), ")\n");
    putLiteral(sw, "if **in != nil {\n");
    putLiteral(sw, "in, out := *in, *out\n");
    generateFor(ue, sw);
    putLiteral(sw, "}\n");
  } else if (types::IsKind(ue->Kind, types::Struct)) {
    checkStructCopy(e, "a pointer target", t);
    putAround(sw, "*out = new(", rawName(e), ")\n");
    putLiteral(sw, "(*in).DeepCopyInto(*out)\n");
  } else {
    jotter::Fatalf("Hit an unsupported type %v for %v", ue->String(), t->String());
  }
}

}  // namespace generators
