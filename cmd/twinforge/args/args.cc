/*
 * Builds and checks the command's settings. NewDefaults makes the generic arguments and the custom
 * record they share, AddFlags binds a flag to that record, and Validate looks at the values that
 * parsing left behind.
 */
#include "cmd/twinforge/args/args.h"

#include <any>

#include "platform/flag/flag.h"

namespace cmdargs {

void AddFlags(CustomArgs* a, flag::PosixFlagSet& fs) {
  std::vector<std::string> def = a->BoundingDirs;
  fs.StringSliceVar(&a->BoundingDirs, "bounding-dirs", def,
                    "Comma-separated list of import paths which bound the types for which "
                    "deep-copies will be generated.");
}

std::pair<std::unique_ptr<args::GeneratorArgs>, std::shared_ptr<CustomArgs>> NewDefaults() {
  std::unique_ptr<args::GeneratorArgs> genericArgs = args::Default();
  genericArgs->WithoutDefaultFlagParsing();
  auto customArgs = std::make_shared<CustomArgs>();
  // The any takes a copy of the shared_ptr, not of the record, so both holders see what a flag
  // writes.
  genericArgs->CustomArgs = customArgs;
  genericArgs->OutputFileBaseName = "deepcopy_generated";
  return {std::move(genericArgs), std::move(customArgs)};
}

errors::Error Validate(const args::GeneratorArgs& genericArgs) {
  if (!std::any_cast<std::shared_ptr<CustomArgs>>(&genericArgs.CustomArgs)) {
    return errors::New("the command's own settings are missing");
  }
  if (genericArgs.OutputFileBaseName.empty()) {
    return errors::New("output file base name cannot be empty");
  }
  return {};
}

}  // namespace cmdargs
