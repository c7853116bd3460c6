// Log files: the buffered writer of one severity's file, with its size
// limit and rotation, and the names and header lines of new files.
#ifndef TWINFORGE_JOTTER_JOTTER_FILE_H_
#define TWINFORGE_JOTTER_JOTTER_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "jotter/internal.h"
#include "platform/errors/errors.h"

namespace jotter {

inline constexpr size_t bufferSize = 256 * 1024;

// The writer of one severity's log file.
class syncBuffer : public flushSyncWriter {
 public:
  syncBuffer(loggingT* logger, severity sev, uint64_t maxbytes)
      : logger_(logger), sev_(sev), maxbytes_(maxbytes) {}
  ~syncBuffer() override;
  syncBuffer(const syncBuffer&) = delete;
  syncBuffer& operator=(const syncBuffer&) = delete;

  errors::Error Flush() override;
  errors::Error Sync() override;
  errors::Result<size_t> Write(std::string_view bytes) override;
  // Closes the current file and opens the next one.
  errors::Error rotateFile(Time now, bool startup);

  uint64_t nbytes() const { return nbytes_; }

 private:
  errors::Error writeFile(std::string_view bytes);

  loggingT* logger_;
  std::string buf_;  // the buffered writer's pending bytes
  int fd_ = -1;      // -1: no open file (after a failed rotation)
  std::string path_;
  severity sev_;
  uint64_t nbytes_ = 0;
  uint64_t maxbytes_;
};

// The names of a new per-severity file and of its link.
struct logNames {
  std::string name;
  std::string link;
};
logNames logName(std::string_view tag, Time t);

// The four header lines of a new log file.
std::string fileHeader(Time now);

// The directories tried for per-severity files.
const std::vector<std::string>& logDirs();

// Opens path for appending at start-up, truncated otherwise; never
// follows a symbolic link. Returns the descriptor.
errors::Result<int> openOrCreate(const std::string& path, bool startup);

}  // namespace jotter

#endif  // TWINFORGE_JOTTER_JOTTER_FILE_H_
