// ErrorTracker: a writer that keeps the first write error of the writer it
// wraps and refuses every later write.
#ifndef TWINFORGE_GENERATOR_ERROR_TRACKER_H_
#define TWINFORGE_GENERATOR_ERROR_TRACKER_H_

#include "generator/generator.h"

namespace generator {

class ErrorTracker : public Writer {
 public:
  explicit ErrorTracker(Writer* w) : w_(w) {}
  // Once an error is kept, writes nothing and returns it again.
  errors::Error Write(std::string_view p) override;
  // The first write error, or none.
  const errors::Error& Error() const { return err_; }

 private:
  Writer* w_;
  errors::Error err_;
};

inline ErrorTracker NewErrorTracker(Writer* w) { return ErrorTracker(w); }

}  // namespace generator

#endif  // TWINFORGE_GENERATOR_ERROR_TRACKER_H_
