// twinforge: writes deep-copy methods for the Go packages that opt in.
#include "args/args.h"
#include "cmd/twinforge/args/args.h"
#include "cmd/twinforge/memory.h"
#include "examples/twinforge/generators/deepcopy.h"
#include "jotter/jotter.h"
#include "pkg/util/build.h"
#include "platform/flag/flag.h"
#include "platform/path/path.h"

// Tunes memory first, then builds default arguments, lets the command line override them,
// validates the result and hands the generators' name systems and package function to Execute;
// main never returns normally.
int main(int argc, char** argv) {
  twinforge::TuneMemory();
  jotter::InitFlags();
  auto [genericArgs, customArgs] = cmdargs::NewDefaults();
  genericArgs->GoHeaderFilePath = path::Join(args::DefaultSourceTree(), util::BoilerplatePath());

  flag::PosixFlagSet& commandLine = flag::PosixCommandLine();
  genericArgs->AddFlags(commandLine);
  cmdargs::AddFlags(customArgs.get(), commandLine);
  (void)flag::CommandLine().Set("logtostderr", "true");
  commandLine.AddGoFlagSet(flag::CommandLine());
  (void)commandLine.Parse(argc, argv);
  // Records whether the flag was set on the command line, which its value alone cannot tell, so
  // this must follow Parse.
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
  // The exit below ends in _Exit, which runs no destructors or atexit handlers, so log lines still
  // buffered must go out here.
  jotter::Flush();
  twinforge::ExitBeforeTeardown(0);
}
