/*
 * Supplies the fallback behaviour of a generator: it accepts each type, writes only the opening
 * text, and answers the remaining hooks with success or nothing to add.
 */
#include "generator/default_generator.h"

namespace generator {

std::string DefaultGen::FileType() { return "golang"; }
std::string DefaultGen::Filename() { return OptionalName + ".go"; }
bool DefaultGen::Filter(Context*, const types::Type*) { return true; }
errors::Error DefaultGen::Finalize(Context*, Writer*) { return {}; }
errors::Error DefaultGen::GenerateType(Context*, types::Type*, Writer*) { return {}; }
std::vector<std::string> DefaultGen::Imports(Context*) { return {}; }

// The write error is returned, so the engine stops before this generator sees a type.
errors::Error DefaultGen::Init(Context*, Writer* w) { return w->Write(OptionalBody); }

std::string DefaultGen::Name() { return OptionalName; }
std::optional<namer::NameSystems> DefaultGen::Namers(Context*) { return std::nullopt; }
std::vector<std::string> DefaultGen::PackageConsts(Context*) { return {}; }
std::vector<std::string> DefaultGen::PackageVars(Context*) { return {}; }

}  // namespace generator
