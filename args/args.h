// Package args: the settings of one generation run, the generic generator
// flags, the header text of generated files, and the run driver Execute.
//
//   auto a = args::Default();
//   a->OutputFileBaseName = "deepcopy_generated";
//   if (errors::Error err = a->Execute(systems, "public", packagesFunc)) ...
#ifndef TWINFORGE_ARGS_ARGS_H_
#define TWINFORGE_ARGS_ARGS_H_

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "generator/generator.h"
#include "namer/namer.h"
#include "platform/errors/errors.h"
#include "types/types.h"

namespace flag {
class PosixFlagSet;
}

namespace args {

class GeneratorArgs;

// Makes the output packages of a run from its root context and settings.
using PackagesFunc =
    std::function<generator::Packages(generator::Context* c, GeneratorArgs* arguments)>;

class GeneratorArgs {
 public:
  // Input packages, each an import path or directory; a trailing "/..."
  // asks for the whole tree below it.
  std::vector<std::string> InputDirs;
  // The directory below which every output package path is joined.
  std::string OutputBase;
  // Base package path of the output; stored only.
  std::string OutputPackagePath;
  // Base name of every generated file, without ".go".
  std::string OutputFileBaseName;
  // The header ("boilerplate") file.
  std::string GoHeaderFilePath;
  // The generated-by line; "GENERATOR_NAME" stands for the program's name.
  std::string GeneratedByCommentTemplate;
  // Compare the generated text with what is on disk instead of writing it.
  bool VerifyOnly = false;
  // Let the loader read in-package test files as well.
  bool IncludeTestFiles = false;
  // The build tag that marks generated files; the loader runs with it set.
  std::string GeneratedBuildTag;
  // The concrete generator's own settings; the framework only carries them.
  std::any CustomArgs;
  // When set, what Execute loaded and made (syntax trees, checked packages,
  // the universe, the generators) is left for the end of the process to
  // reclaim instead of being taken apart before Execute returns: for a
  // command that exits right after. Not a flag.
  bool KeepUntilExit = false;

  // Execute then neither registers the flags nor parses the command line.
  GeneratorArgs& WithoutDefaultFlagParsing();
  bool DefaultCommandLineFlags() const { return defaultCommandLineFlags; }

  // Registers the seven generic flags on fs, each bound to its field with
  // the field's current value as default.
  void AddFlags(flag::PosixFlagSet& fs);

  // The header file with every "YEAR" made the current year, and the
  // generated-by line with the program's name, followed by a blank line.
  errors::Result<std::string> LoadGoBoilerplate() const;

  // A loader with the generated-file build tag set and every input loaded.
  errors::Result<std::shared_ptr<generator::Loader>> NewBuilder() const;

  // Whether the package lies below one of the inputs (plain text prefix).
  bool InputIncludes(const types::Package& p) const;

  // Runs a whole generation: loader, context, packages, execution.
  errors::Error Execute(const namer::NameSystems& nameSystems, std::string_view outputOrderName,
                        const PackagesFunc& pkgs);

 private:
  bool defaultCommandLineFlags = true;
};

// The first GOPATH entry joined with "src", or "./" when that is empty.
std::string DefaultSourceTree();

// New settings with the framework's defaults.
std::unique_ptr<GeneratorArgs> Default();

// The import path of the framework's module, the base of its header file.
std::string_view FrameworkModulePath();

// The process's arguments as invoked (the program path first).
std::vector<std::string> ProcessArgs();
// The base name of the program path argv[0] by slash-path rules; "." when
// there is none.
std::string ProgramName(const std::vector<std::string>& argv);

// text with every "YEAR" replaced by year and, unless generatedBy is
// empty, a line feed (when text is not empty) and generatedBy with
// "GENERATOR_NAME" made program, followed by "\n\n".
std::string AssembleBoilerplate(std::string_view text, int year, std::string_view generatedBy,
                                std::string_view program);

}  // namespace args

#endif  // TWINFORGE_ARGS_ARGS_H_
