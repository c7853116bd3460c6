// Which types can get copy methods, and the checks of the copy methods
// that users wrote themselves.
#include "examples/twinforge/generators/deepcopy.h"
#include "jotter/jotter.h"
#include "platform/fmt/fmt.h"

namespace generators {

// Follows a chain of aliases to the first type that is not one. An alias with no underlying type
// is returned as it is, so the result can still have the kind Alias. t must not be null.
const types::Type* underlyingType(const types::Type* t) {
  // A cycle of aliases only comes from type errors; stop after a bound.
  for (int i = 0; types::IsKind(t->Kind, types::Alias) && t->Underlying && i < 1000; i++) {
    t = t->Underlying;
  }
  return t;
}

// Tells whether a nil value of the type itself is possible through a pointer, map or slice, also
// behind aliases: a type Names over []string counts. generateMethods uses this to choose between
// value and pointer receivers.
bool isReference(const types::Type* t) {
  const types::Kind& k = underlyingType(t)->Kind;
  return types::IsKind(k, types::Pointer) || types::IsKind(k, types::Map) ||
         types::IsKind(k, types::Slice);
}

// The checks go from what rules a type out to what lets it in. A "false" tag comes first, so it
// wins even over copy methods the user wrote. An alias counts if it has such a method or stands
// for anything but a builtin; other types count only if they are structs.
bool copyableType(const types::Type* t) {
  if (auto tag = extractEnabledTypeTag(t); tag && tag->value == "false") return false;
  if (namer::IsPrivateGoName(t->Name.Name)) return false;
  // Generic types and their instances (names that hold type parameters or
  // arguments) cannot take methods of their own spelled this way.
  if (t->Name.Name.find('[') != std::string::npos) return false;
  if (types::IsKind(t->Kind, types::Alias)) {
    // A user-written copy method makes even an alias of a builtin copyable. One with a wrong
    // signature ends the process here.
    if (deepCopyMethodOrDie(t)) return true;
    if (deepCopyIntoMethodOrDie(t)) return true;
    if (!t->Underlying) return false;
    if (!types::IsKind(t->Underlying->Kind, types::Builtin)) return true;
    // An alias of string ends here with false, since a builtin is not a struct.
    return copyableType(t->Underlying);
  }
  return types::IsKind(t->Kind, types::Struct);
}

namespace {

// Types are compared by name, not by address, and a null x matches nothing.
bool isT(const types::Type* x, const types::Type* t) { return x && x->Name == t->Name; }
bool isPtrT(const types::Type* x, const types::Type* t) {
  return x && types::IsKind(x->Kind, types::Pointer) && x->Elem && x->Elem->Name == t->Name;
}

const types::Signature* methodSignature(const types::Type* t, std::string_view name) {
  if (t->Methods.empty()) return nullptr;
  auto it = t->Methods.find(name);
  if (it == t->Methods.end()) return nullptr;
  static const types::Signature empty;
  // A method that is known but has no signature gives the empty one, so that null keeps meaning
  // "no such method". The empty one has no results and no parameters, so both checks below reject
  // it.
  return it->second && it->second->Signature ? it->second->Signature : &empty;
}

}  // namespace

// Has three outcomes: no signature and no error when the method does not exist, the signature when
// it fits, and an error when it does not.
methodCheck deepCopyMethod(const types::Type* t) {
  const types::Signature* sig = methodSignature(t, "DeepCopy");
  if (!sig) return {};
  const std::string v = t->String();
  const std::string& s = t->Name.Name;
  auto fail = [](errors::Error err) { return methodCheck{nullptr, std::move(err)}; };
  if (!sig->Parameters.empty()) {
    return fail(fmt::Errorf("type %v: invalid DeepCopy signature, expected no parameters", v));
  }
  if (sig->Results.size() != 1) {
    return fail(fmt::Errorf("type %v: invalid DeepCopy signature, expected exactly one result", v));
  }
  const types::Type* r = sig->Results[0];
  if (!isT(r, t) && !isPtrT(r, t)) {
    return fail(
        fmt::Errorf("type %v: invalid DeepCopy signature, expected to return %s or *%s", v, s, s));
  }
  // Receiver and result must have the same form, because generateMethods looks at the receiver
  // alone to choose between "*out = *clone" and "*out = in.DeepCopy()".
  if (isPtrT(sig->Receiver, t) && !isPtrT(r, t)) {
    return fail(fmt::Errorf(
        "type %v: invalid DeepCopy signature, expected a *%s result for a *%s receiver", v, s, s));
  }
  if (isT(sig->Receiver, t) && !isT(r, t)) {
    return fail(fmt::Errorf(
        "type %v: invalid DeepCopy signature, expected a %s result for a %s receiver", v, s, s));
  }
  return {sig, {}};
}

// Accepts one parameter of type *T, no result and a receiver T or *T, with the same three outcomes
// as deepCopyMethod.
methodCheck deepCopyIntoMethod(const types::Type* t) {
  const types::Signature* sig = methodSignature(t, "DeepCopyInto");
  if (!sig) return {};
  const std::string v = t->String();
  const std::string& s = t->Name.Name;
  auto fail = [](errors::Error err) { return methodCheck{nullptr, std::move(err)}; };
  if (sig->Parameters.size() != 1) {
    return fail(
        fmt::Errorf("type %v: invalid DeepCopy signature, expected exactly one parameter", v));
  }
  if (!sig->Results.empty()) {
    return fail(fmt::Errorf("type %v: invalid DeepCopy signature, expected no result type", v));
  }
  if (!isPtrT(sig->Parameters[0], t)) {
    return fail(
        fmt::Errorf("type %v: invalid DeepCopy signature, expected parameter of type *%s", v, s));
  }
  if (!isT(sig->Receiver, t) && !isPtrT(sig->Receiver, t)) {
    return fail(fmt::Errorf(
        "type %v: invalid DeepCopy signature, expected a receiver of type %s or *%s", v, s, s));
  }
  return {sig, {}};
}

// Null means that the user wrote no DeepCopy, and nothing else, because a wrong signature ends the
// process.
const types::Signature* deepCopyMethodOrDie(const types::Type* t) {
  if (t->Methods.empty()) return nullptr;
  methodCheck m = deepCopyMethod(t);
  if (m.err) jotter::Fatal(m.err.Message());
  return m.sig;
}

const types::Signature* deepCopyIntoMethodOrDie(const types::Type* t) {
  if (t->Methods.empty()) return nullptr;
  methodCheck m = deepCopyIntoMethod(t);
  if (m.err) jotter::Fatal(m.err.Message());
  return m.sig;
}

}  // namespace generators
