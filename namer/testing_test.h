// Small builders of type graphs for the namer tests.
#ifndef TWINFORGE_NAMER_TESTING_TEST_H_
#define TWINFORGE_NAMER_TESTING_TEST_H_

#include <string>
#include <vector>

#include "types/types.h"

namespace namer {
namespace testing {

// Entries are made through u, which gives back the existing entry when a name is used again, so a
// repeated call changes that entry instead of adding another. The returned pointers lead into u,
// so the Graph must outlive them.
struct Graph {
  types::Universe u;

  // Sets no Kind, unlike Named: a predeclared name brings its own entry, and byte and uint8 bring
  // the same one.
  types::Type* Builtin(const std::string& n) { return u.Type({"", n, ""}); }
  types::Type* Named(const std::string& pkg, const std::string& n,
                     const types::Kind& kind = types::Struct) {
    types::Type* t = u.Type({pkg, n, ""});
    t->Kind = kind;
    return t;
  }
  // An unnamed type, stored in the empty package under its printed form.
  types::Type* Unnamed(const std::string& printed, const types::Kind& kind,
                       types::Type* elem = nullptr, types::Type* key = nullptr) {
    types::Type* t = u.Type({"", printed, ""});
    t->Kind = kind;
    t->Elem = elem;
    t->Key = key;
    return t;
  }
  types::Type* Func(const std::string& printed, std::vector<types::Type*> params,
                    std::vector<types::Type*> results) {
    types::Type* t = Unnamed(printed, types::Func);
    t->Signature = u.NewSignature();
    t->Signature->Parameters = std::move(params);
    t->Signature->Results = std::move(results);
    return t;
  }
  types::Type* Struct(const std::string& printed,
                      std::vector<std::pair<std::string, types::Type*>> members) {
    types::Type* t = Unnamed(printed, types::Struct);
    // Members are appended, so building one printed form twice would double them. They are not
    // embedded and carry no comment lines or tags.
    for (auto& [name, type] : members) t->Members.push_back({name, false, {}, "", type});
    return t;
  }
};

}  // namespace testing
}  // namespace namer

#endif  // TWINFORGE_NAMER_TESTING_TEST_H_
