// The twinforge command's settings: the framework's generic arguments with
// the command's defaults, plus its own record (CustomArgs).
#ifndef TWINFORGE_CMD_TWINFORGE_ARGS_ARGS_H_
#define TWINFORGE_CMD_TWINFORGE_ARGS_ARGS_H_

#include <memory>
#include <utility>

#include "args/args.h"
#include "examples/twinforge/generators/deepcopy.h"
#include "platform/errors/errors.h"

namespace flag {
class PosixFlagSet;
}

namespace cmdargs {

// The very record the deep-copy generator reads, so that the flag writes
// into the object Packages sees.
using CustomArgs = generators::CustomArgs;

// Registers bounding-dirs on fs, bound to a->BoundingDirs.
void AddFlags(CustomArgs* a, flag::PosixFlagSet& fs);

// The framework's defaults without its own flag handling, a fresh
// CustomArgs held in CustomArgs of the result, and the output file base
// name "deepcopy_generated".
std::pair<std::unique_ptr<args::GeneratorArgs>, std::shared_ptr<CustomArgs>> NewDefaults();

// Checks the settings: the output file base name must not be empty.
errors::Error Validate(const args::GeneratorArgs& genericArgs);

}  // namespace cmdargs

#endif  // TWINFORGE_CMD_TWINFORGE_ARGS_ARGS_H_
