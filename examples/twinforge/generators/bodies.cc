// The statements of a generated DeepCopyInto, by the kind of the copied
// type. in and out are pointers to the source and destination; nested
// values are copied in blocks that declare their own in and out.
#include <algorithm>

#include "examples/twinforge/generators/deepcopy.h"
#include "jotter/jotter.h"
#include "platform/fmt/fmt.h"

namespace generators {

namespace {

const generator::Args noArgs;

// The copied type itself and slice elements: DeepCopy, else DeepCopyInto.
bool hasCopyMethod(const types::Type* t) {
  return deepCopyMethodOrDie(t) || deepCopyIntoMethodOrDie(t);
}
// Map and pointer elements and struct members: both methods are checked.
bool hasAnyCopyMethod(const types::Type* t) {
  bool copy = deepCopyMethodOrDie(t) != nullptr;
  bool into = deepCopyIntoMethodOrDie(t) != nullptr;
  return copy || into;
}

bool leftPointer(const types::Type* t) { return t->Kind == types::Pointer; }
bool rightPointer(const types::Type* t) {
  if (const types::Signature* sig = deepCopyMethodOrDie(t)) {
    return !sig->Results.empty() && sig->Results[0] && sig->Results[0]->Kind == types::Pointer;
  }
  return !isReference(t);
}

bool isKind(const types::Type* t, std::initializer_list<const char*> kinds) {
  for (const char* k : kinds) {
    if (t->Kind == k) return true;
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

}  // namespace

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
  open_.push_back(t);
  const types::Type* ut = underlyingType(t);
  if (ut->Kind == types::Builtin) {
    doBuiltin(t, sw);
  } else if (ut->Kind == types::Map) {
    doMap(t, sw);
  } else if (ut->Kind == types::Slice) {
    doSlice(t, sw);
  } else if (ut->Kind == types::Struct) {
    doStruct(t, sw);
  } else if (ut->Kind == types::Pointer) {
    doPointer(t, sw);
  } else if (ut->Kind == types::Interface) {
    jotter::Fatalf("Hit an interface type %v. This should never happen.", t->String());
  } else if (ut->Kind == types::Alias) {
    jotter::Fatalf("Hit an alias type %v. This should never happen.", t->String());
  } else {
    jotter::Fatalf("Hit an unsupported type %v.", t->String());
  }
  open_.pop_back();
}

void genDeepCopy::doBuiltin(const types::Type* t, generator::SnippetWriter& sw) {
  sw.Do(hasCopyMethod(t) ? "*out = in.DeepCopy()\n" : "*out = *in\n", noArgs);
}

void genDeepCopy::doMap(const types::Type* t, generator::SnippetWriter& sw) {
  const types::Type* ut = underlyingType(t);
  const types::Type* key = ut->Key;
  const types::Type* e = ut->Elem;
  if (hasCopyMethod(t)) {
    sw.Do("*out = in.DeepCopy()\n", noArgs);
    return;
  }
  if (!key || !e) jotter::Fatalf("Hit an unsupported type %v.", t->String());
  const types::Type* ue = underlyingType(e);
  if (!key->IsAssignable()) {
    jotter::Fatalf("Hit an unsupported type %v for: %v", key->String(), t->String());
  }
  sw.Do("*out = make($.|raw$, len(*in))\n", t);
  sw.Do("for key, val := range *in {\n", noArgs);
  if (hasAnyCopyMethod(e)) {
    bool left = leftPointer(e), right = rightPointer(e);
    if (left == right) {
      sw.Do("(*out)[key] = val.DeepCopy()\n", noArgs);
    } else if (left) {
      sw.Do("x := val.DeepCopy()\n", noArgs);
      sw.Do("(*out)[key] = &x\n", noArgs);
    } else {
      sw.Do("(*out)[key] = *val.DeepCopy()\n", noArgs);
    }
  } else if (e->IsAnonymousStruct() || ue->IsAssignable()) {
    sw.Do("(*out)[key] = val\n", noArgs);
  } else if (ue->Kind == types::Interface) {
    checkInterface(ue, "a map value", t);
    sw.Do("if val == nil {(*out)[key]=nil} else {\n", noArgs);
    sw.Do(fmt::Sprintf("(*out)[key] = val.DeepCopy%s()\n", ue->Name.Name), noArgs);
    sw.Do("}\n", noArgs);
  } else if (isKind(ue, {types::Slice, types::Map, types::Pointer})) {
    sw.Do("var outVal $.|raw$\n", ue);
    sw.Do("if val == nil { (*out)[key] = nil } else {\n", noArgs);
    sw.Do("in, out := &val, &outVal\n", noArgs);
    generateFor(e, sw);
    sw.Do("}\n", noArgs);
    sw.Do("(*out)[key] = outVal\n", noArgs);
  } else if (ue->Kind == types::Struct) {
    sw.Do("(*out)[key] = *val.DeepCopy()\n", noArgs);
  } else {
    jotter::Fatalf("Hit an unsupported type %v for %v", ue->String(), t->String());
  }
  sw.Do("}\n", noArgs);
}

void genDeepCopy::doSlice(const types::Type* t, generator::SnippetWriter& sw) {
  const types::Type* ut = underlyingType(t);
  if (hasCopyMethod(t)) {
    sw.Do("*out = in.DeepCopy()\n", noArgs);
    return;
  }
  const types::Type* e = ut->Elem;
  if (!e) jotter::Fatalf("Hit an unsupported type %v.", t->String());
  const types::Type* ue = underlyingType(e);
  sw.Do("*out = make($.|raw$, len(*in))\n", t);
  if (hasCopyMethod(e)) {
    sw.Do("for i := range *in {\n", noArgs);
    sw.Do("(*in)[i].DeepCopyInto(&(*out)[i])\n", noArgs);
    sw.Do("}\n", noArgs);
    return;
  }
  if (ue->Kind == types::Builtin || ue->IsAssignable()) {
    sw.Do("copy(*out, *in)\n", noArgs);
    return;
  }
  sw.Do("for i := range *in {\n", noArgs);
  if (isKind(ue, {types::Slice, types::Map, types::Pointer})) {
    sw.Do("if (*in)[i] != nil {\n", noArgs);
    sw.Do("in, out := &(*in)[i], &(*out)[i]\n", noArgs);
    generateFor(e, sw);
    sw.Do("}\n", noArgs);
  } else if (ue->Kind == types::Interface) {
    checkInterface(ue, "a slice element", t);
    sw.Do("if (*in)[i] != nil {\n", noArgs);
    sw.Do(fmt::Sprintf("(*out)[i] = (*in)[i].DeepCopy%s()\n", ue->Name.Name), noArgs);
    sw.Do("}\n", noArgs);
  } else if (ue->Kind == types::Struct) {
    sw.Do("(*in)[i].DeepCopyInto(&(*out)[i])\n", noArgs);
  } else {
    jotter::Fatalf("Hit an unsupported type %v for %v", ue->String(), t->String());
  }
  sw.Do("}\n", noArgs);
}

void genDeepCopy::doStruct(const types::Type* t, generator::SnippetWriter& sw) {
  const types::Type* ut = underlyingType(t);
  if (hasCopyMethod(t)) {
    sw.Do("*out = in.DeepCopy()\n", noArgs);
    return;
  }
  sw.Do("*out = *in\n", noArgs);
  for (const types::Member& m : ut->Members) {
    const types::Type* f = m.Type;
    if (!f) jotter::Fatalf("Hit an unsupported type %v.", t->String());
    const types::Type* uf = underlyingType(f);
    const generator::Args args{
        {"type", generator::TypeValue(f)}, {"kind", f->Kind}, {"name", m.Name}};
    if (hasAnyCopyMethod(f)) {
      bool left = leftPointer(f), right = rightPointer(f);
      if (left == right) {
        sw.Do("out.$.name$ = in.$.name$.DeepCopy()\n", args);
      } else if (left) {
        sw.Do("x := in.$.name$.DeepCopy()\n", args);
        sw.Do("out.$.name$ = &x\n", args);
      } else {
        sw.Do("in.$.name$.DeepCopyInto(&out.$.name$)\n", args);
      }
    } else if (uf->Kind == types::Builtin) {
      // the shallow copy suffices
    } else if (isKind(uf, {types::Map, types::Slice, types::Pointer})) {
      sw.Do("if in.$.name$ != nil {\n", args);
      sw.Do("in, out := &in.$.name$, &out.$.name$\n", args);
      generateFor(f, sw);
      sw.Do("}\n", args);
    } else if (uf->Kind == types::Struct) {
      sw.Do(f->IsAssignable() ? "out.$.name$ = in.$.name$\n"
                              : "in.$.name$.DeepCopyInto(&out.$.name$)\n",
            args);
    } else if (uf->Kind == types::Interface) {
      checkInterface(uf, "member " + m.Name, t);
      sw.Do("if in.$.name$ != nil {\n", args);
      sw.Do(fmt::Sprintf("out.$.name$ = in.$.name$.DeepCopy%s()\n", uf->Name.Name), args);
      sw.Do("}\n", args);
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
      sw.Do("*out = (*in).DeepCopy()\n", noArgs);
    } else {
      sw.Do("x := (*in).DeepCopy()\n", noArgs);
      sw.Do("*out = &x\n", noArgs);
    }
  } else if (ue->IsAssignable()) {
    sw.Do("*out = new($.Elem|raw$)\n", ut);
    sw.Do("**out = **in", noArgs);
  } else if (isKind(ue, {types::Map, types::Slice, types::Pointer})) {
    sw.Do("*out = new($.Elem|raw$)\n", ut);
    sw.Do("if **in != nil {\n", noArgs);
    sw.Do("in, out := *in, *out\n", noArgs);
    generateFor(ue, sw);
    sw.Do("}\n", noArgs);
  } else if (ue->Kind == types::Struct) {
    sw.Do("*out = new($.Elem|raw$)\n", ut);
    sw.Do("(*in).DeepCopyInto(*out)\n", noArgs);
  } else {
    jotter::Fatalf("Hit an unsupported type %v for %v", ue->String(), t->String());
  }
}

}  // namespace generators
