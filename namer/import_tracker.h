// Import tracking: the packages that generated code refers to, each with a
// local name unique within the file, and the import lines for them.
#ifndef TWINFORGE_NAMER_IMPORT_TRACKER_H_
#define TWINFORGE_NAMER_IMPORT_TRACKER_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/types.h"

namespace namer {

class ImportTracker {
 public:
  virtual ~ImportTracker() = default;
  // Registers the package of t, giving it a local name when it is new.
  virtual void AddType(const types::Type* t) = 0;
  // One line per tracked package, in ascending byte order of the paths.
  virtual std::vector<std::string> ImportLines() const = 0;
  // The local name of path, or "" when path is not tracked.
  virtual std::string LocalNameOf(std::string_view path) const = 0;
  // The path that holds localName (possibly "" for a reserved name), or none.
  virtual std::optional<std::string> PathOf(std::string_view localName) const = 0;
};

// The general tracker: the naming rule and the line format are supplied.
class DefaultImportTracker : public ImportTracker {
 public:
  // Types of this package need no import; only Package is used.
  types::Name local;
  // Types for which no import may be made; absent: none.
  std::function<bool(const types::Type*)> IsInvalidType;
  // Chooses the local name for the package of a name; absent: the path.
  std::function<std::string(const types::Name&)> LocalName;
  // Makes one import line from (path, local name); absent: the path.
  std::function<std::string(std::string_view path, std::string_view name)> PrintImport;

  void AddType(const types::Type* t) override;
  void AddTypes(const std::vector<const types::Type*>& types);
  std::vector<std::string> ImportLines() const override;
  std::string LocalNameOf(std::string_view path) const override;
  std::optional<std::string> PathOf(std::string_view localName) const override;

 private:
  std::map<std::string, std::string, std::less<>> pathToName_;
  std::map<std::string, std::string, std::less<>> nameToPath_;
};

}  // namespace namer

#endif  // TWINFORGE_NAMER_IMPORT_TRACKER_H_
