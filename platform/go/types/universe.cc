// The predeclared names.
#include "platform/go/types/types.h"

namespace gotypes {

namespace {

// Owns the predeclared objects and the scope that holds them. The constructor fills everything in
// one go, and the basic types must come first because the later entries refer to them. The scope
// has no parent, so an outward lookup ends here and a Go program can shadow any of these names.
struct UniverseData {
  Arena arena;
  Scope scope{nullptr};
  // Indexed directly by BasicKind, so UntypedNil has to be the highest kind, and each kind needs a
  // row in defs or its slot stays uninitialized.
  Basic* typ[int(BasicKind::UntypedNil) + 1];
  Basic* byteType;
  Basic* runeType;
  Named* errorType;
  Interface* any;

  UniverseData() {
    struct Def { BasicKind k; uint8_t info; const char* name; };
    static const Def defs[] = {
        {BasicKind::Invalid, 0, "invalid type"},
        {BasicKind::Bool, IsBoolean, "bool"},
        {BasicKind::Int, IsInteger, "int"},
        {BasicKind::Int8, IsInteger, "int8"},
        {BasicKind::Int16, IsInteger, "int16"},
        {BasicKind::Int32, IsInteger, "int32"},
        {BasicKind::Int64, IsInteger, "int64"},
        {BasicKind::Uint, IsInteger | IsUnsigned, "uint"},
        {BasicKind::Uint8, IsInteger | IsUnsigned, "uint8"},
        {BasicKind::Uint16, IsInteger | IsUnsigned, "uint16"},
        {BasicKind::Uint32, IsInteger | IsUnsigned, "uint32"},
        {BasicKind::Uint64, IsInteger | IsUnsigned, "uint64"},
        {BasicKind::Uintptr, IsInteger | IsUnsigned, "uintptr"},
        {BasicKind::Float32, IsFloat, "float32"},
        {BasicKind::Float64, IsFloat, "float64"},
        {BasicKind::Complex64, IsComplex, "complex64"},
        {BasicKind::Complex128, IsComplex, "complex128"},
        {BasicKind::String, IsString, "string"},
        {BasicKind::UnsafePointer, 0, "Pointer"},
        {BasicKind::UntypedBool, IsBoolean | IsUntyped, "untyped bool"},
        {BasicKind::UntypedInt, IsInteger | IsUntyped, "untyped int"},
        {BasicKind::UntypedRune, IsInteger | IsUntyped, "untyped rune"},
        {BasicKind::UntypedFloat, IsFloat | IsUntyped, "untyped float"},
        {BasicKind::UntypedComplex, IsComplex | IsUntyped, "untyped complex"},
        {BasicKind::UntypedString, IsString | IsUntyped, "untyped string"},
        {BasicKind::UntypedNil, IsUntyped, "untyped nil"},
    };
    for (const Def& d : defs) {
      typ[int(d.k)] = arena.New<Basic>(d.k, d.info, d.name);
      // Only kinds from Bool to String become names a program can write, which relies on the
      // enum's order. The invalid type, UnsafePointer and the untyped kinds are reachable through
      // Typ alone.
      if (d.k >= BasicKind::Bool && d.k <= BasicKind::String) DefType(d.name, typ[int(d.k)]);
    }
    // byte and rune share their kind with uint8 and int32 but are separate objects, so that
    // messages can print the name the source used. Comparing addresses would therefore treat byte
    // and uint8 as different types; the kind must be compared.
    byteType = arena.New<Basic>(BasicKind::Uint8, IsInteger | IsUnsigned, "byte");
    runeType = arena.New<Basic>(BasicKind::Int32, IsInteger, "rune");
    DefType("byte", byteType);
    DefType("rune", runeType);

    // type error interface{ Error() string }
    errorType = arena.New<Named>();
    // The type and its object refer to each other, so the Named is created first and its obj is
    // filled in afterwards. The null package makes it print as plain error.
    auto* errObj = arena.New<TypeName>(nullptr, "error", errorType, token::NoPos);
    errorType->obj = errObj;
    auto* sig = arena.New<Signature>();
    sig->params = arena.New<Tuple>();
    sig->results = arena.New<Tuple>();
    sig->results->vars.push_back(arena.New<Var>(nullptr, "", typ[int(BasicKind::String)], token::NoPos));
    auto* recvIface = arena.New<Interface>();
    auto* errMethod = arena.New<Func>(nullptr, "Error", sig, token::NoPos);
    // The receiver is the named type error, not the interface beneath it, as InterfaceType does
    // for a declared interface.
    sig->recv = arena.New<Var>(nullptr, "", errorType, token::NoPos);
    recvIface->methods.push_back(errMethod);
    errorType->underlying = recvIface;
    scope.Insert(errObj);

    any = arena.New<Interface>();
    auto* anyObj = arena.New<TypeName>(nullptr, "any", any, token::NoPos);
    // any is bound straight to the interface with no Named between, so it is the same type as
    // interface{} and prints that way.
    anyObj->isAlias = true;
    scope.Insert(anyObj);

    // Unlike any, comparable is a Named and prints by name. The flag on its underlying interface
    // carries the meaning, since there is no method or element to express it.
    auto* comparable = arena.New<Named>();
    auto* cmpObj = arena.New<TypeName>(nullptr, "comparable", comparable, token::NoPos);
    comparable->obj = cmpObj;
    auto* cmpIface = arena.New<Interface>();
    cmpIface->isComparable = true;
    comparable->underlying = cmpIface;
    scope.Insert(cmpObj);

    Basic* ub = typ[int(BasicKind::UntypedBool)];
    // Go treats true, false and iota as ordinary constants rather than keywords, so they live in
    // the scope like other names.
    scope.Insert(arena.New<Const>(nullptr, "true", ub, constant::MakeBool(true), token::NoPos));
    scope.Insert(arena.New<Const>(nullptr, "false", ub, constant::MakeBool(false), token::NoPos));
    scope.Insert(arena.New<Const>(nullptr, "iota", typ[int(BasicKind::UntypedInt)],
                                  constant::MakeInt64(0), token::NoPos));
    scope.Insert(arena.New<Nil>(typ[int(BasicKind::UntypedNil)]));

    struct B { const char* name; BuiltinId id; };
    static const B builtins[] = {
        {"append", BuiltinId::Append}, {"cap", BuiltinId::Cap}, {"close", BuiltinId::Close},
        {"complex", BuiltinId::Complex}, {"copy", BuiltinId::Copy}, {"delete", BuiltinId::Delete},
        {"imag", BuiltinId::Imag}, {"len", BuiltinId::Len}, {"make", BuiltinId::Make},
        {"new", BuiltinId::New}, {"panic", BuiltinId::Panic}, {"print", BuiltinId::Print},
        {"println", BuiltinId::Println}, {"real", BuiltinId::Real}, {"recover", BuiltinId::Recover},
    };
    for (const B& b : builtins) scope.Insert(arena.New<Builtin>(b.name, b.id));
  }

  // Declares a basic type under a name. The object has no package and no source position, as it
  // comes from no file.
  void DefType(const char* name, Basic* t) {
    scope.Insert(arena.New<TypeName>(nullptr, name, t, token::NoPos));
  }
};

// Built on the first call; C++ guarantees that the initialization of a local static runs once even
// with several threads. Since the object is never deleted, pointers into it stay valid during
// program exit, and repeated calls hand out the same addresses.
UniverseData& U() {
  static UniverseData* u = new UniverseData();  // lives for the program
  return *u;
}

}  // namespace

Scope* Universe() { return &U().scope; }
// Indexes the table without a range check, so k must be one of the declared kinds.
Basic* Typ(BasicKind k) { return U().typ[int(k)]; }
Basic* UniverseByte() { return U().byteType; }
Basic* UniverseRune() { return U().runeType; }
Type* UniverseError() { return U().errorType; }
Interface* UniverseAny() { return U().any; }

}  // namespace gotypes
