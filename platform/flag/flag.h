// Package flag: command-line flags.
//
// Two kinds of flag set:
//
//  - FlagSet, the standard set (CommandLine()): flags are Value objects
//    registered under a name, with a help text and the value's text at
//    registration as default. It never reads command-line words itself.
//
//  - PosixFlagSet, the long/short set (PosixCommandLine()) that parses the
//    command line: --name=v, --name v, a bare --bool, one-letter forms
//    (-v3, -v 3, -v=3, combined booleans -ab), "--" ending the flags and
//    plain words kept as Args(). AddGoFlagSet takes in every flag of a
//    standard set. On a bad command line or --help it prints the message
//    and usage and ends the process with status 2 (the exit and the output
//    streams are injectable).
//
//   flag::PosixFlagSet& fs = flag::PosixCommandLine();
//   fs.StringSliceVarP(&inputs, "input-dirs", "i", {}, "Inputs.");
//   fs.AddGoFlagSet(flag::CommandLine());
//   fs.Parse(argc, argv);
#ifndef TWINFORGE_PLATFORM_FLAG_FLAG_H_
#define TWINFORGE_PLATFORM_FLAG_FLAG_H_

#include <any>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"

namespace flag {

// The dynamic value of a flag.
class Value {
 public:
  virtual ~Value() = default;
  // The value as text: the default text at registration, and for usage.
  virtual std::string String() const = 0;
  // Parses text and stores it; an error leaves the value as it was.
  virtual errors::Error Set(std::string_view text) = 0;
  // The value itself (Go's flag.Getter); empty when the type has none.
  virtual std::any Get() const { return {}; }
  // The name of the value's type, the type word of the usage text
  // ("string", "uint", "Level", ...). A trailing "Value" is dropped when
  // shown, so "LevelValue" reads as "Level" too.
  virtual std::string Type() const = 0;
  // True for booleans: a bare --name means "true".
  virtual bool IsBoolFlag() const { return false; }
};

// Parses a boolean as Go's strconv.ParseBool: 1 t T TRUE true True and
// 0 f F FALSE false False.
errors::Result<bool> ParseBool(std::string_view s);

// One field list as one CSV record (Go's encoding/csv rules, comma
// separated). Read takes the first record of text; an empty text gives no
// fields. Write gives the record without its line end.
errors::Result<std::vector<std::string>> ReadCSVRecord(std::string_view text);
std::string WriteCSVRecord(const std::vector<std::string>& fields);

// ---------------------------------------------------------------------------
// The standard set.

struct Flag {
  std::string name;
  std::string usage;
  Value* value = nullptr;  // owned by the set or by the registrant
  std::string def_value;   // value->String() at registration
};

class FlagSet {
 public:
  explicit FlagSet(std::string name);
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

  const std::string& Name() const { return name_; }

  // Registers value (which must outlive the set) under name. A name that
  // is already registered is an error and the first registration stays.
  errors::Error Var(Value* value, std::string_view name,
                    std::string_view usage);
  // The same with a value owned by the set.
  errors::Error Var(std::unique_ptr<Value> value, std::string_view name,
                    std::string_view usage);

  // Flags bound to a variable, which is set to the default now.
  errors::Error StringVar(std::string* p, std::string_view name,
                          std::string_view value, std::string_view usage);
  errors::Error BoolVar(bool* p, std::string_view name, bool value,
                        std::string_view usage);
  errors::Error Uint64Var(uint64_t* p, std::string_view name, uint64_t value,
                          std::string_view usage);

  // The flag of that name, or null.
  const Flag* Lookup(std::string_view name) const;
  // Sets the named flag's value: "no such flag -%v" or the value's error.
  errors::Error Set(std::string_view name, std::string_view value);
  // Calls fn for every flag, in byte order of the names.
  void VisitAll(const std::function<void(const Flag&)>& fn) const;

 private:
  std::string name_;
  std::map<std::string, Flag, std::less<>> flags_;
  std::vector<std::unique_ptr<Value>> owned_;
};

// The process-wide standard set, named after the program path.
FlagSet& CommandLine();

// ---------------------------------------------------------------------------
// The long/short set.

enum class ErrorHandling {
  kContinueOnError,  // Parse prints the message and usage, returns the error
  kExitOnError,      // ... and then ends the process with status 2
};

// The kind of error that Parse returns for --help.
inline constexpr char kHelpKind[] = "flag.help";

struct PosixFlag {
  std::string name;
  std::string shorthand;  // "" or one ASCII letter
  std::string usage;
  Value* value = nullptr;
  std::string def_value;  // value->String() at registration
  bool taken_in = false;  // came from a standard set
  bool changed = false;   // set by Parse or Set
};

class PosixFlagSet {
 public:
  PosixFlagSet(std::string name, ErrorHandling handling);
  PosixFlagSet(const PosixFlagSet&) = delete;
  PosixFlagSet& operator=(const PosixFlagSet&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // Where messages and usage go: err (standard error) and out (standard
  // output); null restores the process streams.
  void SetOutput(std::ostream* err, std::ostream* out);
  // The exit of kExitOnError (default: flush and end the process). If it
  // returns, Parse returns the error.
  void SetExit(std::function<void(int)> exit);

  // Registers a value under a long name and an optional one-letter form.
  // A taken name or letter, or a longer shorthand, is an error and nothing
  // is registered.
  errors::Error VarP(Value* value, std::string_view name,
                     std::string_view shorthand, std::string_view usage);
  errors::Error VarP(std::unique_ptr<Value> value, std::string_view name,
                     std::string_view shorthand, std::string_view usage);

  // Flags bound to a variable, which is set to the default now.
  errors::Error StringVarP(std::string* p, std::string_view name,
                           std::string_view shorthand, std::string_view value,
                           std::string_view usage);
  errors::Error BoolVarP(bool* p, std::string_view name,
                         std::string_view shorthand, bool value,
                         std::string_view usage);
  // A list of strings read as CSV. The first set replaces the default,
  // later ones append.
  errors::Error StringSliceVarP(std::vector<std::string>* p,
                                std::string_view name,
                                std::string_view shorthand,
                                const std::vector<std::string>& value,
                                std::string_view usage);
  errors::Error StringVar(std::string* p, std::string_view name,
                          std::string_view value, std::string_view usage) {
    return StringVarP(p, name, "", value, usage);
  }
  errors::Error BoolVar(bool* p, std::string_view name, bool value,
                        std::string_view usage) {
    return BoolVarP(p, name, "", value, usage);
  }
  errors::Error StringSliceVar(std::vector<std::string>* p,
                               std::string_view name,
                               const std::vector<std::string>& value,
                               std::string_view usage) {
    return StringSliceVarP(p, name, "", value, usage);
  }

  // Takes in every flag of std whose name is not yet here: same value
  // object, name and help; a one-letter name is also its one-letter form;
  // the default text is the value's text now.
  void AddGoFlagSet(const FlagSet& std);

  // Parses the words after the program path. Returns only on success
  // under kExitOnError (unless the injected exit returns).
  errors::Error Parse(const std::vector<std::string>& words);
  // The same for main's arguments (argv[0] is skipped).
  errors::Error Parse(int argc, const char* const* argv);
  bool Parsed() const { return parsed_; }
  // The plain words, in order, including every word after "--".
  const std::vector<std::string>& Args() const { return args_; }

  const PosixFlag* Lookup(std::string_view name) const;
  const PosixFlag* ShorthandLookup(char letter) const;
  // Sets the named flag as the command line would.
  errors::Error Set(std::string_view name, std::string_view value);

  // One line per flag, sorted by long name (see usage.cc).
  std::string FlagUsages() const;
  // "Usage of <name>:\n" and FlagUsages(), to the error stream.
  void PrintUsage() const;

 private:
  errors::Error Register(std::unique_ptr<Value> owned, Value* value,
                         std::string_view name, std::string_view shorthand,
                         std::string_view usage);
  errors::Error Add(PosixFlag flag, std::unique_ptr<Value> owned);
  errors::Error ParseWords(const std::vector<std::string>& words);
  errors::Error ParseLong(const std::string& word,
                          const std::vector<std::string>& words, size_t* i);
  errors::Error ParseShort(const std::string& word,
                           const std::vector<std::string>& words, size_t* i);
  errors::Error SetFlag(PosixFlag& flag, std::string_view value);
  errors::Error Fail(errors::Error err);

  std::string name_;
  ErrorHandling handling_;
  std::ostream* err_ = nullptr;
  std::ostream* out_ = nullptr;
  std::function<void(int)> exit_;
  std::map<std::string, PosixFlag, std::less<>> flags_;
  std::map<char, std::string> shorthands_;
  std::vector<std::unique_ptr<Value>> owned_;
  std::vector<std::string> args_;
  bool parsed_ = false;
};

// The process-wide long/short set: named after the program path as
// invoked, kExitOnError.
PosixFlagSet& PosixCommandLine();

}  // namespace flag

#endif  // TWINFORGE_PLATFORM_FLAG_FLAG_H_
