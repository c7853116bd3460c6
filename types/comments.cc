/*
 * Makes one pass over the lines, trimming and splitting views of the caller's strings and copying
 * just the keys and values it keeps.
 */
#include "types/comments.h"

namespace types {

std::map<std::string, std::vector<std::string>> ExtractCommentTags(
    std::string_view marker, const std::vector<std::string>& lines) {
  std::map<std::string, std::vector<std::string>> out;
  for (std::string_view line : lines) {
    size_t b = line.find_first_not_of(' ');
    if (b == std::string_view::npos) continue;
    line = line.substr(b, line.find_last_not_of(' ') - b + 1);
    if (line.substr(0, marker.size()) != marker) continue;
    line.remove_prefix(marker.size());
    size_t eq = line.find('=');
    // Without "=", eq is npos and the key takes the whole rest.
    std::string_view key = line.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? "" : line.substr(eq + 1);
    out[std::string(key)].emplace_back(value);
  }
  return out;
}

}  // namespace types
