// The file operations of the engine, with errors worded as Go's os errors
// ("open x.go: permission denied").
#ifndef TWINFORGE_GENERATOR_FILE_IO_H_
#define TWINFORGE_GENERATOR_FILE_IO_H_

#include <string>
#include <string_view>

#include "platform/errors/errors.h"

namespace generator {

// Creates dir and every missing parent with mode 0755 (less the umask).
errors::Error MkdirAll(const std::string& dir);
// The whole file.
errors::Result<std::string> ReadFile(const std::string& path);
// Writes data to path whole or not at all: through a temporary file in the
// same directory, renamed into place, with mode 0666 less the umask. Short
// writes, close and rename failures are reported; the temporary file is
// removed on failure. Through a symbolic link, the file it names is
// replaced; a file that the process may not write is refused.
errors::Error WriteFileAtomic(const std::string& path, std::string_view data);

}  // namespace generator

#endif  // TWINFORGE_GENERATOR_FILE_IO_H_
