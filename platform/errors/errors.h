// Package errors: error values. An empty Error means success (Go's nil).
// Errors are returned, never thrown.
#ifndef TWINFORGE_PLATFORM_ERRORS_ERRORS_H_
#define TWINFORGE_PLATFORM_ERRORS_ERRORS_H_

#include <optional>
#include <string>
#include <utility>

namespace errors {

class Error {
 public:
  Error() = default;
  // A non-empty error with the given message and an optional kind, which
  // lets callers tell a class of errors apart (see Is).
  explicit Error(std::string message, std::string kind = "")
      : present_(true), message_(std::move(message)), kind_(std::move(kind)) {}

  explicit operator bool() const { return present_; }
  bool ok() const { return !present_; }
  // The message, as Go's err.Error(); "<nil>" for no error.
  const std::string& Message() const;
  const std::string& Kind() const { return kind_; }
  bool Is(const std::string& kind) const { return present_ && kind_ == kind; }

  friend bool operator==(const Error& a, const Error& b) {
    return a.present_ == b.present_ && a.message_ == b.message_;
  }

 private:
  bool present_ = false;
  std::string message_;
  std::string kind_;
};

inline Error New(std::string message) { return Error(std::move(message)); }

// A value or an error, as Go's (T, error) pair.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Error err) : err_(std::move(err)) {}    // NOLINT
  Result(T value, Error err) : value_(std::move(value)), err_(std::move(err)) {}

  bool ok() const { return err_.ok(); }
  const Error& error() const { return err_; }
  bool has_value() const { return value_.has_value(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }

 private:
  std::optional<T> value_;
  Error err_;
};

}  // namespace errors

#endif  // TWINFORGE_PLATFORM_ERRORS_ERRORS_H_
