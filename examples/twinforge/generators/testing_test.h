// Small builders of type graphs for the deep-copy generator's tests.
#ifndef TWINFORGE_EXAMPLES_TWINFORGE_GENERATORS_TESTING_TEST_H_
#define TWINFORGE_EXAMPLES_TWINFORGE_GENERATORS_TESTING_TEST_H_

#include <memory>
#include <string>
#include <vector>

#include "examples/twinforge/generators/deepcopy.h"
#include "generator/generator.h"
#include "types/types.h"

namespace generators {
namespace testing {

// Package path that Named falls back on, so Alias, which passes no package, puts its types here
// too.
inline constexpr char kPkg[] = "example.com/api";

// The universe is held by shared pointer because ContextFor hands the same one to its context:
// types added to the graph later are visible there too.
struct Graph {
  std::shared_ptr<types::Universe> u = std::make_shared<types::Universe>();

  // Sets no Kind, unlike the builders below; the type keeps the one the universe gives it.
  types::Type* Builtin(const std::string& n) { return u->Type({"", n, ""}); }
  types::Type* Named(const std::string& n, const types::Kind& kind = types::Struct,
                     const std::string& pkg = kPkg) {
    types::Type* t = u->Type({pkg, n, ""});
    t->Kind = kind;
    return t;
  }
  types::Type* Alias(const std::string& n, types::Type* under) {
    types::Type* t = Named(n, types::Alias);
    t->Underlying = under;
    return t;
  }
  // The printed form serves as the name, under an empty package path. Elem and Key are assigned
  // even when null.
  types::Type* Unnamed(const std::string& printed, const types::Kind& kind,
                       types::Type* elem = nullptr, types::Type* key = nullptr) {
    types::Type* t = u->Type({"", printed, ""});
    t->Kind = kind;
    t->Elem = elem;
    t->Key = key;
    return t;
  }
  types::Type* Ptr(types::Type* e) { return Unnamed("*" + e->String(), types::Pointer, e); }
  types::Type* Slice(types::Type* e) { return Unnamed("[]" + e->String(), types::Slice, e); }
  // Unnamed takes the element before the key, so the two swap places in the call. A key printing
  // as string and an element printing as int give "map[string]int".
  types::Type* Map(types::Type* k, types::Type* e) {
    return Unnamed("map[" + k->String() + "]" + e->String(), types::Map, e, k);
  }
  // A method of t, with the given receiver, parameters and results.
  void Method(types::Type* t, const std::string& name, types::Type* recv,
              std::vector<types::Type*> params, std::vector<types::Type*> results) {
    // The owner's name is part of the key, which keeps methods of the same name on two types
    // apart.
    types::Type* m = Unnamed("func " + t->String() + "." + name, types::Func);
    m->Signature = u->NewSignature();
    m->Signature->Receiver = recv;
    m->Signature->Parameters = std::move(params);
    m->Signature->Results = std::move(results);
    t->Methods[name] = m;
  }
  // Appends in the given order, so a second call extends the member list instead of replacing it.
  void Members(types::Type* t, std::vector<std::pair<std::string, types::Type*>> ms) {
    for (auto& [n, mt] : ms) t->Members.push_back(types::Member{n, false, {}, "", mt});
  }
};

// A context over g's universe, with the generator's name systems.
inline std::unique_ptr<generator::Context> ContextFor(Graph& g, genDeepCopy& gen) {
  auto c = std::make_unique<generator::Context>();
  c->Universe = g.u;
  c->Namers = NameSystems();
  // The generator is asked once the shared name systems are in the context. Its own are merged
  // last and win on an equal key. Order is not filled here.
  if (auto own = gen.Namers(c.get())) {
    for (auto& [k, v] : *own) c->Namers[k] = v;
  }
  return c;
}

}  // namespace testing
}  // namespace generators

#endif  // TWINFORGE_EXAMPLES_TWINFORGE_GENERATORS_TESTING_TEST_H_
