// The long/short flag set: registration, taking in a standard set, lookup.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "platform/flag/flag.h"
#include "platform/flag/values.h"

namespace flag {

namespace {

void ExitProcess(int code) {
  // _Exit need not flush anything, so the C++ streams and then all C output streams are written
  // out first.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // No static destructors: other threads may still be running.
  std::_Exit(code);
}

}  // namespace

PosixFlagSet::PosixFlagSet(std::string name, ErrorHandling handling)
    : name_(std::move(name)), handling_(handling), exit_(ExitProcess) {}

// The streams are borrowed and must stay alive while the set may write to them. Null makes Fail
// use std::cerr or std::cout.
void PosixFlagSet::SetOutput(std::ostream* err, std::ostream* out) {
  err_ = err;
  out_ = out;
}

void PosixFlagSet::SetExit(std::function<void(int)> exit) {
  // An empty function restores the default, as calling an empty std::function would throw.
  exit_ = exit ? std::move(exit) : std::function<void(int)>(ExitProcess);
}

// VarP and AddGoFlagSet both end here. The checks run before flags_ and owned_ change, so a
// refused flag leaves no entry, and a value handed over in owned is destroyed with the parameter.
// owned is null when the value belongs to someone else.
errors::Error PosixFlagSet::Add(PosixFlag flag, std::unique_ptr<Value> owned) {
  if (flag.value == nullptr) {
    return errors::Error("flag " + flag.name + " has no value");
  }
  if (flag.name.empty()) return errors::Error("flag without a name");
  // This must precede the shorthand step below, or a refused duplicate would still claim its
  // letter.
  if (flags_.find(flag.name) != flags_.end()) {
    return errors::Error(name_ + " flag redefined: " + flag.name);
  }
  // ParseShort looks up single bytes, so a shorthand must be one byte below 0x80. The cast matters
  // where char is signed and higher bytes are negative.
  if (flag.shorthand.size() > 1 ||
      (flag.shorthand.size() == 1 &&
       static_cast<unsigned char>(flag.shorthand[0]) >= 0x80)) {
    return errors::Error("flag " + flag.name + ": shorthand \"" +
                         flag.shorthand + "\" is more than one ASCII letter");
  }
  if (!flag.shorthand.empty()) {
    // emplace does not overwrite: on a clash it points at the present holder, whose name goes in
    // the message.
    auto [it, fresh] = shorthands_.emplace(flag.shorthand[0], flag.name);
    if (!fresh) {
      return errors::Error("flag " + flag.name + ": shorthand " +
                           flag.shorthand + " is already used for flag " +
                           it->second);
    }
  }
  // The current text becomes the default, so the bound variable must hold its default before this
  // point.
  flag.def_value = flag.value->String();
  std::string name = flag.name;
  flags_.emplace(std::move(name), std::move(flag));
  if (owned) owned_.push_back(std::move(owned));
  return {};
}

errors::Error PosixFlagSet::VarP(Value* value, std::string_view name,
                                 std::string_view shorthand,
                                 std::string_view usage) {
  return Register(std::unique_ptr<Value>(), value, name, shorthand, usage);
}

errors::Error PosixFlagSet::VarP(std::unique_ptr<Value> value,
                                 std::string_view name,
                                 std::string_view shorthand,
                                 std::string_view usage) {
  // Taken before the move, because function arguments are evaluated in no fixed order.
  Value* v = value.get();
  return Register(std::move(value), v, name, shorthand, usage);
}

errors::Error PosixFlagSet::Register(std::unique_ptr<Value> owned,
                                     Value* value, std::string_view name,
                                     std::string_view shorthand,
                                     std::string_view usage) {
  PosixFlag f;
  f.name = name;
  f.shorthand = shorthand;
  f.usage = usage;
  f.value = value;
  return Add(std::move(f), std::move(owned));
}

errors::Error PosixFlagSet::StringVarP(std::string* p, std::string_view name,
                                       std::string_view shorthand,
                                       std::string_view value,
                                       std::string_view usage) {
  // The default may be *p itself: copy it before anything changes.
  std::string def(value);
  // Set first so that Add records the new default, and put back if the flag is refused. Looking up
  // the name beforehand would not be enough, since a bad or taken shorthand is refused too.
  std::string old = std::exchange(*p, std::move(def));
  errors::Error err =
      VarP(std::make_unique<StringValue>(p), name, shorthand, usage);
  if (err) *p = std::move(old);
  return err;
}

errors::Error PosixFlagSet::BoolVarP(bool* p, std::string_view name,
                                     std::string_view shorthand, bool value,
                                     std::string_view usage) {
  bool old = *p;
  *p = value;
  errors::Error err =
      VarP(std::make_unique<BoolValue>(p), name, shorthand, usage);
  if (err) *p = old;
  return err;
}

errors::Error PosixFlagSet::StringSliceVarP(
    std::vector<std::string>* p, std::string_view name,
    std::string_view shorthand, const std::vector<std::string>& value,
    std::string_view usage) {
  std::vector<std::string> def = value;  // may be *p itself
  std::vector<std::string> old = std::exchange(*p, std::move(def));
  errors::Error err =
      VarP(std::make_unique<StringSliceValue>(p), name, shorthand, usage);
  if (err) *p = std::move(old);
  return err;
}

// Shares the standard set's values instead of copying them, so they must outlive this set's use,
// and a change through either set shows in both. Names already here are skipped. A one-letter
// ASCII name also becomes its own shorthand if the letter is free, so v reads as --v and -v. Add
// takes def_value anew from the value's present text, not from g.def_value.
void PosixFlagSet::AddGoFlagSet(const FlagSet& std) {
  std.VisitAll([this](const Flag& g) {
    if (flags_.find(g.name) != flags_.end()) return;
    PosixFlag f;
    f.name = g.name;
    if (g.name.size() == 1 &&
        shorthands_.find(g.name[0]) == shorthands_.end() &&
        static_cast<unsigned char>(g.name[0]) < 0x80) {
      f.shorthand = g.name;
    }
    f.usage = g.usage;
    f.value = g.value;
    f.taken_in = true;
    Add(std::move(f), nullptr);
  });
}

const PosixFlag* PosixFlagSet::Lookup(std::string_view name) const {
  auto it = flags_.find(name);
  return it == flags_.end() ? nullptr : &it->second;
}

const PosixFlag* PosixFlagSet::ShorthandLookup(char letter) const {
  auto it = shorthands_.find(letter);
  return it == shorthands_.end() ? nullptr : Lookup(it->second);
}

// Unlike Parse, a failure here does not go through Fail: no usage, no exit, and the value's own
// error comes back without the flag's name.
errors::Error PosixFlagSet::Set(std::string_view name, std::string_view value) {
  auto it = flags_.find(name);
  if (it == flags_.end()) {
    return errors::Error("no such flag -" + std::string(name));
  }
  errors::Error err = it->second.value->Set(value);
  if (!err) it->second.changed = true;
  return err;
}

PosixFlagSet& PosixCommandLine() {
  static PosixFlagSet set(ProgramPath(), ErrorHandling::kExitOnError);
  return set;
}

}  // namespace flag
