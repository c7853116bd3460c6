// DefaultPackage: an output package described by plain fields.
#ifndef TWINFORGE_GENERATOR_DEFAULT_PACKAGE_H_
#define TWINFORGE_GENERATOR_DEFAULT_PACKAGE_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "generator/generator.h"

namespace generator {

class DefaultPackage : public Package {
 public:
  using GeneratorFuncType = std::function<std::vector<std::shared_ptr<Generator>>(Context*)>;

  std::string PackageName;
  std::string PackagePath;
  // The header of every file of the package.
  std::string HeaderText;
  // Appended to the header of the file named "doc.go" only.
  std::string PackageDocumentation;
  // When set, Generators returns its result; else GeneratorList.
  GeneratorFuncType GeneratorFunc;
  std::vector<std::shared_ptr<Generator>> GeneratorList;
  // When set, Filter returns its result; else every type is kept.
  TypeFilter FilterFunc;
  // When set and FilterFunc is not, Filter keeps the types declared in the
  // package of this import path, and the engine takes them from its index
  // of the Order rather than asking Filter type by type.
  std::optional<std::string> TypesOf;
  // When set, Concurrent returns its result; else false.
  std::function<bool()> ConcurrentFunc;

  bool Filter(Context* c, const types::Type* t) override;
  std::vector<std::shared_ptr<Generator>> Generators(Context* c) override;
  std::string Header(std::string_view filename) override;
  std::string Name() override { return PackageName; }
  std::string Path() override { return PackagePath; }
  std::optional<std::string> TypesOfPackage() override {
    return FilterFunc ? std::nullopt : TypesOf;
  }
  bool Concurrent() override { return ConcurrentFunc && ConcurrentFunc(); }
};

}  // namespace generator

#endif  // TWINFORGE_GENERATOR_DEFAULT_PACKAGE_H_
