// Parsing the command-line words of the long/short set.
#include <iostream>

#include "platform/flag/flag.h"
#include "platform/flag/values.h"
#include "platform/fmt/fmt.h"

namespace flag {

namespace {

constexpr char kHelpRequested[] = "flag: help requested";

}  // namespace

errors::Error PosixFlagSet::Parse(int argc, const char* const* argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; i++) words.emplace_back(argv[i]);
  return Parse(words);
}

// Starts with an empty args_, but values and changed marks from an earlier parse stay. parsed_ is
// set even when the words turn out bad.
errors::Error PosixFlagSet::Parse(const std::vector<std::string>& words) {
  parsed_ = true;
  args_.clear();
  errors::Error err = ParseWords(words);
  return err ? Fail(std::move(err)) : err;
}

errors::Error PosixFlagSet::ParseWords(const std::vector<std::string>& words) {
  size_t i = 0;
  while (i < words.size()) {
    // i moves past the word before it is handled, so ParseLong and ParseShort find an argument at
    // words[*i] and step over it themselves.
    const std::string& w = words[i++];
    if (w.size() < 2 || w[0] != '-') {
      args_.push_back(w);
      continue;
    }
    if (w == "--") {
      args_.insert(args_.end(), words.begin() + i, words.end());
      break;
    }
    errors::Error err =
        w[1] == '-' ? ParseLong(w, words, &i) : ParseShort(w, words, &i);
    if (err) return err;
  }
  return {};
}

errors::Error PosixFlagSet::ParseLong(const std::string& word,
                                      const std::vector<std::string>& words,
                                      size_t* i) {
  // ParseWords handles a bare "--" itself, so name has at least one character here and name[0] can
  // be read.
  std::string_view name = std::string_view(word).substr(2);
  if (name[0] == '-' || name[0] == '=') {
    return fmt::Errorf("bad flag syntax: %s", word);
  }
  size_t eq = name.find('=');
  std::string_view key = name.substr(0, eq);
  auto it = flags_.find(key);
  if (it == flags_.end()) {
    // Reached only when no flag is registered as help. key stops at '=', so --help=false asks for
    // help too.
    if (key == "help") return errors::Error(kHelpRequested, kHelpKind);
    return fmt::Errorf("unknown flag: --%s", key);
  }
  PosixFlag& flag = it->second;
  std::string_view value;
  if (eq != std::string_view::npos) {
    value = name.substr(eq + 1);
  } else if (flag.value->IsBoolFlag()) {
    // A bare boolean does not take the next word: in "--verify-only false" the second word stays a
    // plain argument.
    value = "true";
  } else if (*i < words.size()) {
    value = words[(*i)++];
  } else {
    return fmt::Errorf("flag needs an argument: %s", word);
  }
  return SetFlag(flag, value);
}

errors::Error PosixFlagSet::ParseShort(const std::string& word,
                                       const std::vector<std::string>& words,
                                       size_t* i) {
  std::string_view letters = std::string_view(word).substr(1);
  if (letters.starts_with("test.")) return {};
  while (!letters.empty()) {
    const PosixFlag* found = ShorthandLookup(letters[0]);
    if (found == nullptr) {
      // Lookup goes byte by byte, but the message decodes a whole character, so an accented letter
      // is shown intact.
      return fmt::Errorf("unknown shorthand flag: %q in -%s",
                         fmt::Rune{FirstRune(letters)}, letters);
    }
    PosixFlag& flag = flags_.find(found->name)->second;
    std::string_view value;
    std::string_view rest;
    // Text must follow '=' for it to be a separator: -o=dir gives dir, while -o= falls through and
    // gives "=" as the value.
    if (letters.size() > 2 && letters[1] == '=') {
      value = letters.substr(2);
    } else if (flag.value->IsBoolFlag()) {
      value = "true";
      // Only a boolean leaves a rest to read on: -abnx sets a, then b, then n takes x and the loop
      // ends.
      rest = letters.substr(1);
    } else if (letters.size() > 1) {
      value = letters.substr(1);
    } else if (*i < words.size()) {
      value = words[(*i)++];
    } else {
      return fmt::Errorf("flag needs an argument: %q in -%s",
                         fmt::Rune{static_cast<char32_t>(letters[0])}, letters);
    }
    if (errors::Error err = SetFlag(flag, value)) return err;
    letters = rest;
  }
  return {};
}

errors::Error PosixFlagSet::SetFlag(PosixFlag& flag, std::string_view value) {
  errors::Error err = flag.value->Set(value);
  if (err) {
    std::string display = flag.shorthand.empty()
                              ? "--" + flag.name
                              : "-" + flag.shorthand + ", --" + flag.name;
    return fmt::Errorf("invalid argument %q for %q flag: %v", value, display,
                       err);
  }
  flag.changed = true;
  return {};
}

// A help request keeps its message off the error stream; usage is printed either way. Under
// kExitOnError the message also goes to out and the exit hook gets 2. If that hook returns, the
// error goes back to the caller.
errors::Error PosixFlagSet::Fail(errors::Error err) {
  std::ostream& out = out_ != nullptr ? *out_ : std::cout;
  bool help = err.Is(kHelpKind);
  if (!help) (err_ != nullptr ? *err_ : std::cerr) << err.Message() << '\n';
  PrintUsage();
  if (handling_ == ErrorHandling::kExitOnError) {
    out << err.Message() << '\n';
    out.flush();
    exit_(2);
  }
  return err;
}

}  // namespace flag
