/*
 * Derives the boilerplate header's location from the package path compiled in as a macro.
 */
#include "pkg/util/build.h"

#include "platform/path/path.h"

namespace util {

std::string_view UtilPackagePath() { return TF_UTIL_PACKAGE_PATH; }

std::string BoilerplatePath() {
  // The two ".." steps cancel "pkg/util", leaving the module path.
  return path::Join(UtilPackagePath(), "/../../hack/boilerplate.go.txt");
}

}  // namespace util
