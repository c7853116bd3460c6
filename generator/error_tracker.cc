/*
 * Forwards writes until one fails, then repeats that first error without touching the writer.
 */
#include "generator/error_tracker.h"

namespace generator {

errors::Error ErrorTracker::Write(std::string_view p) {
  if (err_) return err_;
  // A null writer counts as a failed write and is remembered like one.
  if (!w_) return err_ = errors::Error("write to no writer");
  errors::Error err = w_->Write(p);
  if (err) err_ = err;
  return err;
}

}  // namespace generator
