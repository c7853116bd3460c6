// What the generators of one package made: the engine's hand-over between
// running them and writing their files.
#ifndef TWINFORGE_GENERATOR_GENERATED_H_
#define TWINFORGE_GENERATOR_GENERATED_H_

#include <map>
#include <string>
#include <vector>

#include "generator/execute.h"
#include "generator/generator.h"

namespace generator {

struct Context::Generated {
  std::string dir;      // the package's directory
  bool inside = false;  // dir lies within the output base, so it is made
  std::map<std::string, File> files;
  std::vector<std::string> fileOrder;  // names, in the order first made
  errors::Error err;                   // generateFiles' error; files then stay unwritten
};

}  // namespace generator

#endif  // TWINFORGE_GENERATOR_GENERATED_H_
