// The printed form of types.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/fmt/fmt.h"
#include "platform/go/types/types.h"

namespace gotypes {

namespace {

// Bounds runaway nesting (a type is a tree once named types are cut off,
// so only a pathological source gets here).
constexpr int kMaxDepth = 500;

// Appends the printed form of a type to out by walking it recursively. A named type prints without
// its underlying type, and a type parameter prints as its bare name, which ends the walk for a
// type such as a list node that points to itself. depth counts the Write calls now open, so each
// increment needs its decrement on the way out.
struct Writer {
  std::string* out;
  int depth = 0;

  void TypeList(const std::vector<Type*>& list) {
    out->push_back('[');
    for (size_t i = 0; i < list.size(); i++) {
      if (i) *out += ", ";
      Write(list[i]);
    }
    out->push_back(']');
  }

  // Groups neighbours that share one bound and writes the bound once the group ends: K and V both
  // bound by any give [K, V any], while differing bounds give [K comparable, V any]. Bounds are
  // compared by address, so equal bounds held in two objects are printed twice.
  void TParamList(const std::vector<TypeParam*>& list) {
    out->push_back('[');
    Type* prev = nullptr;
    for (size_t i = 0; i < list.size(); i++) {
      if (i) {
        if (list[i]->bound != prev) {
          out->push_back(' ');
          Write(prev);
        }
        *out += ", ";
      }
      prev = list[i]->bound;
      Write(list[i]);
    }
    // The loop writes a bound only when the next one differs, so the last group's bound is still
    // owed here.
    if (prev) {
      out->push_back(' ');
      Write(prev);
    }
    out->push_back(']');
  }

  void TypeName(const gotypes::TypeName* obj);

  void TupleOf(Tuple* t, bool variadic) {
    out->push_back('(');
    if (t) {
      for (size_t i = 0; i < t->vars.size(); i++) {
        if (i) *out += ", ";
        Var* v = t->vars[i];
        if (!v->name.empty()) {
          *out += v->name;
          out->push_back(' ');
        }
        Type* typ = v->type;
        // The last parameter of a variadic signature is stored as a slice, so []int is printed as
        // ...int. If it is not a slice, the dots follow the type instead: string gives string...
        if (variadic && i + 1 == t->vars.size()) {
          if (Slice* s = typ ? typ->As<Slice>() : nullptr) {
            *out += "...";
            typ = s->elem;
          } else {
            Write(typ);
            *out += "...";
            continue;
          }
        }
        Write(typ);
      }
    }
    out->push_back(')');
  }

  // Leaves out the receiver and the word func, so that an interface method can put its name in
  // front; the Signature case in Write adds func itself.
  void Sig(Signature* s) {
    if (!s->tparams.empty()) TParamList(s->tparams);
    TupleOf(s->params, s->variadic);
    size_t n = s->results ? s->results->Len() : 0;
    if (n == 0) return;
    out->push_back(' ');
    // Only a single unnamed result goes without parentheses: func() int, but func() (n int).
    if (n == 1 && s->results->vars[0]->name.empty()) {
      Write(s->results->vars[0]->type);
      return;
    }
    TupleOf(s->results, false);
  }

  void Write(Type* t) {
    if (!t) {
      *out += "<nil>";
      return;
    }
    // This return skips the decrement at the end of the function, so it does its own. The cases
    // below must leave by break for the same reason.
    if (++depth > kMaxDepth) {
      *out += "...";
      --depth;
      return;
    }
    switch (t->kind()) {
      case TypeKind::Basic: {
        auto* b = t->As<Basic>();
        *out += b->kind == BasicKind::Invalid ? std::string_view("invalid type") : b->name;
        break;
      }
      case TypeKind::Pointer:
        out->push_back('*');
        Write(t->As<Pointer>()->elem);
        break;
      case TypeKind::Slice:
        *out += "[]";
        Write(t->As<Slice>()->elem);
        break;
      case TypeKind::Array: {
        auto* a = t->As<Array>();
        out->push_back('[');
        if (a->len < 0) *out += "unknown";
        else *out += std::to_string(a->len);
        out->push_back(']');
        Write(a->elem);
        break;
      }
      case TypeKind::Map: {
        auto* m = t->As<Map>();
        *out += "map[";
        Write(m->key);
        out->push_back(']');
        Write(m->elem);
        break;
      }
      case TypeKind::Chan: {
        auto* c = t->As<Chan>();
        bool parens = false;
        switch (c->dir) {
          case ChanDir::SendRecv:
            *out += "chan ";
            // Go reads chan <-chan int as a send-only channel of chan int, so a receive-only
            // element needs parentheses: chan (<-chan int).
            if (Chan* e = c->elem ? c->elem->As<Chan>() : nullptr) parens = e->dir == ChanDir::RecvOnly;
            break;
          case ChanDir::SendOnly: *out += "chan<- "; break;
          case ChanDir::RecvOnly: *out += "<-chan "; break;
        }
        if (parens) out->push_back('(');
        Write(c->elem);
        if (parens) out->push_back(')');
        break;
      }
      case TypeKind::Signature:
        *out += "func";
        Sig(t->As<Signature>());
        break;
      case TypeKind::Tuple:
        TupleOf(t->As<Tuple>(), false);
        break;
      case TypeKind::Struct: {
        auto* s = t->As<Struct>();
        *out += "struct{";
        for (size_t i = 0; i < s->fields.size(); i++) {
          if (i) *out += "; ";
          Var* f = s->fields[i];
          if (!f->embedded) {
            *out += f->name;
            out->push_back(' ');
          }
          Write(f->type);
          if (!s->Tag(i).empty()) {
            out->push_back(' ');
            *out += fmt::Quote(s->Tag(i));
          }
        }
        out->push_back('}');
        break;
      }
      case TypeKind::Union: {
        auto* u = t->As<Union>();
        for (size_t i = 0; i < u->terms.size(); i++) {
          if (i) out->push_back('|');
          if (u->terms[i].tilde) out->push_back('~');
          Write(u->terms[i].type);
        }
        break;
      }
      case TypeKind::Interface: {
        auto* it = t->As<Interface>();
        if (it->isComparable) {
          *out += "interface{comparable}";
          break;
        }
        // BoundType wraps a constraint such as ~int|string in an implicit interface; printing the
        // lone element brings back the form used in the source.
        if (it->implicit && it->methods.empty() && it->embeddeds.size() == 1) {
          Write(it->embeddeds[0]);
          break;
        }
        *out += "interface{";
        // Shared by both loops, so that a separator also falls between the last method and the
        // first embedded element.
        bool first = true;
        for (Func* m : it->methods) {
          if (!first) *out += "; ";
          first = false;
          *out += m->name;
          Sig(m->sig());
        }
        // Embedded elements in the order of their printed forms, so that
        // identical interfaces print alike whatever their source order.
        std::vector<std::string> embedded;
        embedded.reserve(it->embeddeds.size());
        for (Type* e : it->embeddeds) {
          std::string s;
          // Starts from the current depth; starting from zero would lift the nesting limit at each
          // embedded level.
          Writer w{&s, depth};
          w.Write(e);
          embedded.push_back(std::move(s));
        }
        std::sort(embedded.begin(), embedded.end());
        for (const std::string& e : embedded) {
          if (!first) *out += "; ";
          first = false;
          *out += e;
        }
        out->push_back('}');
        break;
      }
      case TypeKind::Named: {
        auto* n = t->As<Named>();
        TypeName(n->obj);
        // An instance has an origin and prints its arguments, List[int]; the generic type itself
        // prints its parameters, List[T any].
        if (n->origin) TypeList(n->targs);
        else if (!n->tparams.empty()) TParamList(n->tparams);
        break;
      }
      case TypeKind::TypeParam:
        *out += t->As<TypeParam>()->obj->name;
        break;
    }
    --depth;
  }
};

void Writer::TypeName(const gotypes::TypeName* obj) {
  // Predeclared types such as error have no package and print bare. Others carry the package path:
  // T in a/b gives a/b.T.
  if (obj->pkg) {
    *out += obj->pkg->Path();
    out->push_back('.');
  }
  *out += obj->name;
}

}  // namespace

// Appends to out and keeps what it already holds. A null t prints as <nil>.
void WriteType(std::string* out, Type* t) {
  Writer w{out};
  w.Write(t);
}

std::string TypeString(Type* t) {
  std::string s;
  s.reserve(40);  // most printed types fit: one allocation instead of growing twice
  WriteType(&s, t);
  return s;
}

// The text starts at the type parameters or the opening parenthesis, as in (x int) string. Unlike
// TypeString, this needs a non-null argument.
std::string SignatureString(Signature* s) {
  std::string out;
  Writer w{&out};
  w.Sig(s);
  return out;
}

}  // namespace gotypes
