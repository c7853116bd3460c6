/*
 * Gives an error's text, or a fixed text for success.
 */
#include "platform/errors/errors.h"

namespace errors {

const std::string& Error::Message() const {
  // Static, because a reference to it is returned.
  static const std::string nil = "<nil>";
  return present_ ? message_ : nil;
}

}  // namespace errors
