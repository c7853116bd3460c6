/*
 * Chooses the local names under which generated Go files import packages. NewImportTracker
 * installs golangTrackerLocalName in a tracker, and that function tests ever longer endings of the
 * import path against the unusable names and the names the tracker already holds. A result
 * therefore depends on what was added before, and the same path can get another name in another
 * tracker.
 */
#include "generator/import_tracker.h"

#include <algorithm>
#include <iterator>

#include "jotter/jotter.h"
#include "platform/fmt/fmt.h"
#include "platform/go/token/token.h"

namespace generator {
namespace {

// Go's predeclared identifiers, "init" (which an import may not be named)
// and the names that generated copy code declares; keywords are refused
// as identifiers already.
constexpr std::string_view kUnusable[] = {
    "any", "bool", "byte", "comparable", "complex64", "complex128", "error",
    "float32", "float64", "int", "int8", "int16", "int32", "int64", "rune",
    "string", "uint", "uint8", "uint16", "uint32", "uint64", "uintptr",
    "true", "false", "iota", "nil",
    "append", "cap", "close", "complex", "copy", "delete", "imag", "len",
    "make", "new", "panic", "print", "println", "real", "recover",
    "init", "_",
    "in", "out", "key", "val", "i", "x", "c", "clone", "outVal",
};

bool IsASCIILetterOrDigit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The trailing elements from..end of elems, run together, with every "_",
// "." and "-" removed.
std::string Candidate(const std::vector<std::string_view>& elems, size_t from) {
  std::string s;
  for (size_t i = from; i < elems.size(); ++i) {
    for (char c : elems[i]) {
      if (c != '_' && c != '.' && c != '-') s += c;
    }
  }
  return s;
}

bool Free(const namer::ImportTracker& tracker, const std::string& name) {
  return IsUsableLocalName(name) && !tracker.PathOf(name).has_value();
}

}  // namespace

bool IsUsableLocalName(std::string_view name) {
  return token::IsIdentifier(name) &&
         std::find(std::begin(kUnusable), std::end(kUnusable), name) == std::end(kUnusable);
}

std::string golangTrackerLocalName(const namer::ImportTracker& tracker, const types::Name& name) {
  std::string_view path = name.Package;
  if (path.find('\\') != std::string_view::npos) {
    jotter::Warningf("Warning: backslash used in import path '%v', this is unsupported.\n",
                     path);
  }
  std::vector<std::string_view> elems;
  for (size_t start = 0;;) {
    size_t slash = path.find('/', start);
    // For the last element slash is npos, and substr cuts the oversized count at the end of the
    // path. An empty path gives one empty element, which is refused as an identifier.
    elems.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // For "x/core/v1" this tries "v1", then "corev1", then "xcorev1". The decrement inside the
  // condition lets the unsigned index reach 0 without wrapping around.
  for (size_t i = elems.size(); i-- > 0;) {
    std::string candidate = Candidate(elems, i);
    if (Free(tracker, candidate)) return candidate;
  }
  // No run of elements gives a usable free name.
  std::string base;
  for (unsigned char c : Candidate(elems, 0)) {
    if (IsASCIILetterOrDigit(c)) base += char(c);
  }
  // An identifier cannot start with a digit: the path "9" becomes "pkg9", and a path with no ASCII
  // letter or digit becomes "pkg".
  if (base.empty() || (base[0] >= '0' && base[0] <= '9')) base.insert(0, "pkg");
  if (Free(tracker, base)) return base;
  // The path "string" arrives here because that name is predeclared; it becomes "stringpkg", or
  // "stringpkg2" if that is taken.
  base += "pkg";
  if (Free(tracker, base)) return base;
  for (int n = 2;; ++n) {
    std::string numbered = base + std::to_string(n);
    if (Free(tracker, numbered)) return numbered;
  }
}

std::shared_ptr<namer::DefaultImportTracker> NewImportTracker(
    const std::vector<const types::Type*>& types) {
  auto tracker = std::make_shared<namer::DefaultImportTracker>();
  tracker->IsInvalidType = [](const types::Type*) { return false; };
  // The tracker owns this function, so it may refer to the tracker plainly.
  namer::DefaultImportTracker* self = tracker.get();
  // Capturing the shared_ptr instead would make the tracker keep itself alive.
  tracker->LocalName = [self](const types::Name& n) { return golangTrackerLocalName(*self, n); };
  tracker->PrintImport = [](std::string_view path, std::string_view name) {
    std::string line(name);
    line += ' ';
    line += fmt::Quote(path);
    return line;
  };
  // The functions are installed first, so no type is added without them.
  tracker->AddTypes(types);
  return tracker;
}

}  // namespace generator
