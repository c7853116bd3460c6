/*
 * Collects the packages of the types it is given and turns them into import lines. AddType filters
 * each type, then records its package in two maps, one from path to local name and one back; the
 * lookups and ImportLines only read these. Names may also be reserved with an empty path, which
 * yields no line.
 */
#include "namer/import_tracker.h"

namespace namer {

void DefaultImportTracker::AddType(const types::Type* t) {
  if (!t) return;
  const types::Name& n = t->Name;
  if (n.Package == local.Package) return;
  if (IsInvalidType && IsInvalidType(t)) {
    // Reserves the package path as a name, so that no import takes it.
    if (t->Kind != types::Builtin) nameToPath_.try_emplace(n.Package, "");
    return;
  }
  if (n.Package.empty()) return;
  const std::string& path = n.Path.empty() ? n.Package : n.Path;
  // The first type of a package fixes its name; later ones return here, so LocalName is called
  // once per path.
  if (pathToName_.count(path)) return;
  std::string name = LocalName ? LocalName(n) : path;
  nameToPath_.insert_or_assign(name, path);
  // The name is moved only now, since the line above still needs it as a key.
  pathToName_.emplace(path, std::move(name));
}

void DefaultImportTracker::AddTypes(const std::vector<const types::Type*>& types) {
  for (const types::Type* t : types) AddType(t);
}

std::vector<std::string> DefaultImportTracker::ImportLines() const {
  std::vector<std::string> lines;
  lines.reserve(pathToName_.size());
  for (const auto& [path, name] : pathToName_) {  // the map keeps byte order
    lines.push_back(PrintImport ? PrintImport(path, name) : path);
  }
  return lines;
}

std::string DefaultImportTracker::LocalNameOf(std::string_view path) const {
  auto it = pathToName_.find(path);
  return it == pathToName_.end() ? std::string() : it->second;
}

std::optional<std::string> DefaultImportTracker::PathOf(std::string_view localName) const {
  auto it = nameToPath_.find(localName);
  if (it == nameToPath_.end()) return std::nullopt;
  return it->second;
}

}  // namespace namer
