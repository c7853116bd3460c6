// The standard flag set.
#include <errno.h>

#include "platform/flag/flag.h"
#include "platform/flag/values.h"

namespace flag {

FlagSet::FlagSet(std::string name) : name_(std::move(name)) {}

// Keeps the bare pointer, so the value must outlive the set's use of it. The null check comes
// first because registration calls value->String() to record the default text.
errors::Error FlagSet::Var(Value* value, std::string_view name,
                           std::string_view usage) {
  if (value == nullptr) {
    return errors::Error("flag " + std::string(name) + " has no value");
  }
  if (flags_.find(name) != flags_.end()) {
    return errors::Error(name_ + " flag redefined: " + std::string(name));
  }
  Flag f{std::string(name), std::string(usage), value, value->String()};
  flags_.emplace(f.name, std::move(f));
  return {};
}

errors::Error FlagSet::Var(std::unique_ptr<Value> value, std::string_view name,
                           std::string_view usage) {
  errors::Error err = Var(value.get(), name, usage);
  // Ownership moves only once the set has accepted the flag; on a refusal the parameter still owns
  // the value and destroys it. The object's address, already stored in flags_, does not change.
  if (!err) owned_.push_back(std::move(value));
  return err;
}

errors::Error FlagSet::StringVar(std::string* p, std::string_view name,
                                 std::string_view value,
                                 std::string_view usage) {
  // The default goes in before Var, which reads it back as def_value. A taken name is left for Var
  // to refuse, with *p untouched.
  if (Lookup(name) == nullptr) p->assign(value);
  return Var(std::make_unique<StringValue>(p), name, usage);
}

errors::Error FlagSet::BoolVar(bool* p, std::string_view name, bool value,
                               std::string_view usage) {
  if (Lookup(name) == nullptr) *p = value;
  return Var(std::make_unique<BoolValue>(p), name, usage);
}

errors::Error FlagSet::Uint64Var(uint64_t* p, std::string_view name,
                                 uint64_t value, std::string_view usage) {
  if (Lookup(name) == nullptr) *p = value;
  return Var(std::make_unique<Uint64Value>(p), name, usage);
}

const Flag* FlagSet::Lookup(std::string_view name) const {
  auto it = flags_.find(name);
  return it == flags_.end() ? nullptr : &it->second;
}

errors::Error FlagSet::Set(std::string_view name, std::string_view value) {
  auto it = flags_.find(name);
  if (it == flags_.end()) {
    return errors::Error("no such flag -" + std::string(name));
  }
  return it->second.value->Set(value);
}

void FlagSet::VisitAll(const std::function<void(const Flag&)>& fn) const {
  for (const auto& [name, f] : flags_) fn(f);
}

std::string ProgramPath() {
  const char* path = program_invocation_name;
  // Building a std::string from a null pointer is undefined, hence the test.
  return path != nullptr ? path : "";
}

FlagSet& CommandLine() {
  // Built on the first call, so static initialisers in other source files can register flags
  // whatever order they run in.
  static FlagSet set(ProgramPath());
  return set;
}

}  // namespace flag
