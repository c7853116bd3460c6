// Comment tags: comment lines such as "+key=value" that pass instructions
// from Go sources to generators.
#ifndef TWINFORGE_TYPES_COMMENTS_H_
#define TWINFORGE_TYPES_COMMENTS_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace types {

// ExtractCommentTags gathers, for each key, the values of the lines that
// begin with marker once blanks (U+0020 only) are trimmed from both ends.
// The rest after the marker splits at its first "=" into key and value (no
// "=": an empty value). Values of a key keep their line order.
std::map<std::string, std::vector<std::string>> ExtractCommentTags(
    std::string_view marker, const std::vector<std::string>& lines);

}  // namespace types

#endif  // TWINFORGE_TYPES_COMMENTS_H_
