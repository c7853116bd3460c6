// Package util: build identity of the twinforge command.
#ifndef TWINFORGE_PKG_UTIL_BUILD_H_
#define TWINFORGE_PKG_UTIL_BUILD_H_

#include <string>
#include <string_view>

namespace util {

// The import path under which this package is built.
std::string_view UtilPackagePath();

// The default header file below the source tree, as a clean slash path:
// the command's module path followed by "/hack/boilerplate.go.txt".
std::string BoilerplatePath();

}  // namespace util

#endif  // TWINFORGE_PKG_UTIL_BUILD_H_
