// The printable code points (Go's unicode.IsPrint), as sorted ranges.
#ifndef TWINFORGE_PLATFORM_FMT_ISPRINT_TABLE_H_
#define TWINFORGE_PLATFORM_FMT_ISPRINT_TABLE_H_

#include <cstddef>
#include <cstdint>

namespace fmt {

struct PrintRange {
  uint32_t lo, hi;  // inclusive
};

extern const PrintRange kPrintRanges[];
extern const size_t kPrintRangeCount;

}  // namespace fmt

#endif  // TWINFORGE_PLATFORM_FMT_ISPRINT_TABLE_H_
