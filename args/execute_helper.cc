// A program that runs the framework's driver from its own command line, for
// the tests of the process-wide flag handling and of the program name.
//
//   args_execute_helper boilerplate HEADER   prints the header text
//   args_execute_helper                      prints the header for /dev/null
//   args_execute_helper [flags]              runs Execute with the flags
#include <cstdio>
#include <cstring>
#include <string>

#include "args/args.h"
#include "jotter/jotter.h"

int main(int argc, char** argv) {
  jotter::InitFlags();
  auto a = args::Default();
  if (argc >= 3 && std::strcmp(argv[1], "boilerplate") == 0) {
    a->GoHeaderFilePath = argv[2];
  } else if (argc <= 1) {  // also a process started without arguments
    a->GoHeaderFilePath = "/dev/null";
  } else {
    errors::Error err = a->Execute({}, "public", [](generator::Context* c, args::GeneratorArgs* ga) {
      std::string inputs;
      for (const auto& i : c->Inputs) inputs += i + ";";
      std::printf("inputs=%s base=%s file=%s verify=%d\n", inputs.c_str(), ga->OutputBase.c_str(),
                  ga->OutputFileBaseName.c_str(), c->Verify ? 1 : 0);
      return generator::Packages{};
    });
    if (err) std::printf("error: %s\n", err.Message().c_str());
    return err ? 1 : 0;
  }
  auto h = a->LoadGoBoilerplate();
  if (!h.ok()) {
    std::printf("error: %s\n", h.error().Message().c_str());
    return 1;
  }
  std::fputs(h->c_str(), stdout);
  return 0;
}
