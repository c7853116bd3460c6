/*
 * Answers the engine's questions about a package from its fields, with a set function taking
 * precedence over the plain value.
 */
#include "generator/default_package.h"

namespace generator {

bool DefaultPackage::Filter(Context* c, const types::Type* t) {
  if (FilterFunc) return FilterFunc(c, t);
  // An unset TypesOf keeps each type; one set to "" keeps only types with an empty package path.
  return !TypesOf || t->Name.Package == *TypesOf;
}

std::vector<std::shared_ptr<Generator>> DefaultPackage::Generators(Context* c) {
  return GeneratorFunc ? GeneratorFunc(c) : GeneratorList;
}

std::string DefaultPackage::Header(std::string_view filename) {
  if (filename == "doc.go") return HeaderText + PackageDocumentation;
  return HeaderText;
}

}  // namespace generator
