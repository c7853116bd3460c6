#include "generator/default_package.h"

namespace generator {

bool DefaultPackage::Filter(Context* c, const types::Type* t) {
  return FilterFunc ? FilterFunc(c, t) : true;
}

std::vector<std::shared_ptr<Generator>> DefaultPackage::Generators(Context* c) {
  return GeneratorFunc ? GeneratorFunc(c) : GeneratorList;
}

std::string DefaultPackage::Header(std::string_view filename) {
  if (filename == "doc.go") return HeaderText + PackageDocumentation;
  return HeaderText;
}

}  // namespace generator
