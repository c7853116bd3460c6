// Package path: Go's lexical rules for slash-separated paths (path and,
// on Unix, path/filepath).
#ifndef TWINFORGE_PLATFORM_PATH_PATH_H_
#define TWINFORGE_PLATFORM_PATH_PATH_H_

#include <string>
#include <string_view>
#include <vector>

// Go's lexical path rules (package path, and filepath on Unix).
namespace path {

std::string Clean(std::string_view p);
std::string Join(const std::vector<std::string_view>& elems);
inline std::string Join(std::string_view a, std::string_view b) { return Join({a, b}); }
std::string Base(std::string_view p);
std::string Dir(std::string_view p);
std::string Ext(std::string_view p);
bool IsAbs(std::string_view p);

}  // namespace path

#endif  // TWINFORGE_PLATFORM_PATH_PATH_H_
