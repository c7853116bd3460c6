// twinforge: writes deep-copy methods for the Go packages that opt in.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include "args/args.h"
#include "cmd/twinforge/args/args.h"
#include "examples/twinforge/generators/deepcopy.h"
#include "jotter/jotter.h"
#include "pkg/util/build.h"
#include "platform/flag/flag.h"
#include "platform/path/path.h"

namespace {

// The workers that format files each build and drop a syntax tree per
// file; memory kept by the allocator between files, instead of mapped and
// returned to the system each time, saves a page fault per page touched.
void TuneAllocator() {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  TuneAllocator();
  jotter::InitFlags();
  auto [genericArgs, customArgs] = cmdargs::NewDefaults();
  genericArgs->GoHeaderFilePath = path::Join(args::DefaultSourceTree(), util::BoilerplatePath());

  flag::PosixFlagSet& commandLine = flag::PosixCommandLine();
  genericArgs->AddFlags(commandLine);
  cmdargs::AddFlags(customArgs.get(), commandLine);
  (void)flag::CommandLine().Set("logtostderr", "true");
  commandLine.AddGoFlagSet(flag::CommandLine());
  (void)commandLine.Parse(argc, argv);
  if (const flag::PosixFlag* f = commandLine.Lookup("bounding-dirs")) {
    customArgs->BoundingDirsGiven = f->changed;
  }

  if (errors::Error err = cmdargs::Validate(*genericArgs)) jotter::Fatalf("Error: %v", err);

  genericArgs->KeepUntilExit = true;  // the process ends right after

  if (errors::Error err =
          genericArgs->Execute(generators::NameSystems(), "public", generators::Packages)) {
    jotter::Fatalf("Error: %v", err);
  }
  jotter::V(2).Info("Completed successfully.");
  return 0;
}
