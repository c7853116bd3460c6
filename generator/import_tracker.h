// The Go import tracker: local import names for generated Go files, and
// their import lines.
#ifndef TWINFORGE_GENERATOR_IMPORT_TRACKER_H_
#define TWINFORGE_GENERATOR_IMPORT_TRACKER_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "namer/import_tracker.h"
#include "types/types.h"

namespace generator {

// A tracker whose lines read `name "path"` (the path quoted as a Go string
// literal), named by golangTrackerLocalName, holding the given types.
std::shared_ptr<namer::DefaultImportTracker> NewImportTracker(
    const std::vector<const types::Type*>& types = {});

// A local name for the package of name that tracker does not hold yet: the
// shortest run of trailing path elements, written together without "_",
// "." and "-", that is a usable Go identifier. A name is not usable when it
// is empty, not an identifier, a Go keyword, a predeclared identifier, or
// one that generated code declares (in, out, key, val, i, x, c, clone,
// outVal). When no run is usable, the longest run made into an identifier
// is extended by "pkg" and then a number until it is free.
std::string golangTrackerLocalName(const namer::ImportTracker& tracker, const types::Name& name);

// Whether golangTrackerLocalName may hand out name at all (free or not).
bool IsUsableLocalName(std::string_view name);

}  // namespace generator

#endif  // TWINFORGE_GENERATOR_IMPORT_TRACKER_H_
