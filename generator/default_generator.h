// DefaultGen: a generator that writes nothing but an optional opening text;
// concrete generators derive from it and override what they need.
#ifndef TWINFORGE_GENERATOR_DEFAULT_GENERATOR_H_
#define TWINFORGE_GENERATOR_DEFAULT_GENERATOR_H_

#include <string>

#include "generator/generator.h"

namespace generator {

class DefaultGen : public Generator {
 public:
  DefaultGen() = default;
  explicit DefaultGen(std::string name, std::string body = "")
      : OptionalName(std::move(name)), OptionalBody(std::move(body)) {}

  // The generator's name and the base of its file name.
  std::string OptionalName;
  // Written by Init at the start of the generator's share of the body.
  std::string OptionalBody;

  std::string FileType() override;  // "golang"
  std::string Filename() override;  // OptionalName + ".go"
  bool Filter(Context* c, const types::Type* t) override;
  errors::Error Finalize(Context* c, Writer* w) override;
  errors::Error GenerateType(Context* c, types::Type* t, Writer* w) override;
  std::vector<std::string> Imports(Context* c) override;
  errors::Error Init(Context* c, Writer* w) override;
  std::string Name() override;
  std::optional<namer::NameSystems> Namers(Context* c) override;
  std::vector<std::string> PackageConsts(Context* c) override;
  std::vector<std::string> PackageVars(Context* c) override;
};

}  // namespace generator

#endif  // TWINFORGE_GENERATOR_DEFAULT_GENERATOR_H_
