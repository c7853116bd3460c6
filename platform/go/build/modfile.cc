/*
 * Turns go.mod and go.work text into a ModFile, and holds the path escaping and version ordering
 * that module lookup needs. Both public parsers go through Parse, which cuts the text into lines,
 * has Tokenize split each one, and hands verb and arguments to Directive to fill the ModFile. A
 * bad line stops parsing with an error that names file and line. The escaping and version
 * functions are independent of the parser and keep no state.
 */
#include <algorithm>

#include "platform/go/build/modules.h"
#include "platform/go/build/read.h"

namespace build {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits one go.mod line into tokens: words, quoted strings (unquoted),
// "=>", "(" and ")"; a // comment ends the line.
bool Tokenize(std::string_view line, std::vector<std::string>* out) {
  out->clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (IsSpace(c)) {
      ++i;
    } else if (line.substr(i, 2) == "//") {
      break;
    } else if (line.substr(i, 2) == "=>") {
      out->push_back("=>");
      i += 2;
    } else if (c == '(' || c == ')') {
      out->push_back(std::string(1, c));
      ++i;
    } else if (c == '"' || c == '`') {
      // A backslash in a double-quoted string hides the next character, so the scan skips two;
      // back-quoted text has no escapes. The skip can pass the end of the line, which is why the
      // test after the loop is >= and not ==.
      size_t j = i + 1;
      while (j < line.size() && line[j] != c) j += (c == '"' && line[j] == '\\') ? 2 : 1;
      if (j >= line.size()) return false;
      std::string s;
      if (!UnquoteString(line.substr(i, j + 1 - i), &s)) return false;
      out->push_back(std::move(s));
      i = j + 1;
    } else {
      // The branches above rule out every stop condition at i, so the word has at least one
      // character and the outer loop advances. No spaces are needed around an arrow: a=>b gives a,
      // => and b.
      size_t j = i;
      while (j < line.size() && !IsSpace(line[j]) && line.substr(j, 2) != "//" &&
             line.substr(j, 2) != "=>" && line[j] != '(' && line[j] != ')' && line[j] != '"' &&
             line[j] != '`')
        ++j;
      out->push_back(std::string(line.substr(i, j - i)));
      i = j;
    }
  }
  return true;
}

bool IsLocalReplacement(std::string_view p) {
  return p.substr(0, 2) == "./" || p.substr(0, 3) == "../" || p == "." || p == ".." ||
         (!p.empty() && p[0] == '/');
}

// Applies one directive (verb and arguments) to mf.
std::string Directive(const std::string& verb, const std::vector<std::string>& a, ModFile* mf) {
  if (verb == "module") {
    if (a.size() != 1) return "usage: module module/path";
    mf->module = a[0];
  } else if (verb == "go") {
    if (a.size() != 1) return "usage: go 1.23";
    mf->go = a[0];
  } else if (verb == "require" || verb == "exclude") {
    if (a.size() != 2) return "usage: " + verb + " module/path v1.2.3";
    (verb == "require" ? mf->require : mf->exclude).push_back({a[0], a[1]});
  } else if (verb == "replace") {
    auto arrow = std::find(a.begin(), a.end(), "=>");
    // k counts the tokens before the arrow. For a v1.0.0 => ../a, k is 2 and 4 - 2 - 1 = 1 token
    // follows. The missing-arrow test must come first, since k then equals a.size() and the
    // subtraction would wrap around.
    size_t k = static_cast<size_t>(arrow - a.begin());
    if (arrow == a.end() || (k != 1 && k != 2) || a.size() - k - 1 < 1 || a.size() - k - 1 > 2)
      return "usage: replace module/path [v1.2.3] => other/module v1.4\n\t or replace module/path "
             "[v1.2.3] => ../local/directory";
    ModReplace r;
    r.old_mod.path = a[0];
    if (k == 2) r.old_mod.version = a[1];
    r.new_mod.path = a[k + 1];
    // Code that uses replacements takes a target without a version as a directory, so a plain
    // module path is rejected here.
    if (a.size() - k - 1 == 2)
      r.new_mod.version = a[k + 2];
    else if (!IsLocalReplacement(r.new_mod.path))
      return "replacement module without version must be directory path (rooted or starting with "
             "./ or ../)";
    mf->replace.push_back(std::move(r));
  } else if (verb == "use") {
    if (a.size() != 1) return "usage: use local/dir";
    mf->use.push_back(a[0]);
  } else if (verb == "retract" || verb == "toolchain" || verb == "godebug") {
    // Not needed to find packages.
  } else {
    return "unknown directive: " + verb;
  }
  return "";
}

// Parses go.mod (work false) or go.work (work true) text.
errors::Result<ModFile> Parse(std::string_view filename, std::string_view text, bool work) {
  ModFile mf;
  std::string block;  // verb of the open ( block
  std::vector<std::string> toks;
  int lineno = 0;
  size_t pos = 0;
  // With <= and the size + 1 end mark, the piece after the last newline is handled too, even when
  // empty, and then the loop ends.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == text.npos ? text.npos : nl - pos);
    pos = nl == text.npos ? text.size() + 1 : nl + 1;
    ++lineno;
    auto fail = [&](const std::string& msg) {
      return errors::Error(std::string(filename) + ":" + std::to_string(lineno) + ": " + msg);
    };
    if (!Tokenize(line, &toks)) return fail("unquoted string or malformed quotes");
    if (toks.empty()) continue;
    if (!block.empty()) {
      if (toks.size() == 1 && toks[0] == ")") {
        block.clear();
        continue;
      }
      std::string msg = Directive(block, toks, &mf);
      if (!msg.empty()) return fail(msg);
      continue;
    }
    std::string verb = toks[0];
    toks.erase(toks.begin());
    if (toks.size() == 1 && toks[0] == "(") {
      block = verb;
      continue;
    }
    // Directive accepts the verbs of both file kinds, so a verb outside a block is checked here
    // first: use belongs to go.work, while module, require, exclude and retract belong to go.mod.
    bool known = work ? verb == "go" || verb == "use" || verb == "replace" || verb == "toolchain" ||
                            verb == "godebug"
                      : verb == "module" || verb == "go" || verb == "require" ||
                            verb == "exclude" || verb == "replace" || verb == "retract" ||
                            verb == "toolchain" || verb == "godebug";
    if (known) {
      std::string msg = Directive(verb, toks, &mf);
      if (!msg.empty()) return fail(msg);
    } else {
      return fail("unknown directive: " + verb);
    }
  }
  if (!block.empty())
    return errors::Error(std::string(filename) + ": unterminated " + block + " block");
  if (!work && mf.module.empty())
    return errors::Error(std::string(filename) + ": no module declaration");
  return mf;
}

}  // namespace

errors::Result<ModFile> ParseModFile(std::string_view filename, std::string_view text) {
  return Parse(filename, text, false);
}

errors::Result<ModFile> ParseWorkFile(std::string_view filename, std::string_view text) {
  return Parse(filename, text, true);
}

// The module cache writes each capital as ! plus its small letter, so paths that differ only in
// case stay apart on file systems that ignore case: MyMod becomes !my!mod.
std::string EscapeModulePath(std::string_view p) {
  std::string out;
  out.reserve(p.size() + 4);
  for (char c : p) {
    if (c >= 'A' && c <= 'Z') {
      out.push_back('!');
      out.push_back(static_cast<char>(c - 'A' + 'a'));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool UnescapeModulePath(std::string_view p, std::string* out) {
  out->clear();
  for (size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    // EscapeModulePath never emits a capital, so one here means the text was not escaped. On
    // false, out may hold the part decoded so far.
    if (c >= 'A' && c <= 'Z') return false;
    if (c == '!') {
      if (i + 1 >= p.size() || p[i + 1] < 'a' || p[i + 1] > 'z') return false;
      out->push_back(static_cast<char>(p[++i] - 'a' + 'A'));
    } else {
      out->push_back(c);
    }
  }
  return true;
}

bool SemverLess(std::string_view a, std::string_view b) {
  // Compares vMAJOR.MINOR.PATCH numerically, then a prerelease sorts before
  // the release; remaining ties fall back to text order.
  auto parse = [](std::string_view v, long long n[3], std::string_view* pre) {
    if (!v.empty() && v[0] == 'v') v.remove_prefix(1);
    for (int k = 0; k < 3; ++k) {
      n[k] = 0;
      while (!v.empty() && v[0] >= '0' && v[0] <= '9') {
        n[k] = n[k] * 10 + (v[0] - '0');
        // The cap stops a long run of digits from overflowing: the value reaches at most
        // 1000000000 * 10 + 9 before it is cut back. Numbers above the cap compare equal.
        if (n[k] > 1000000000) n[k] = 1000000000;
        v.remove_prefix(1);
      }
      if (!v.empty() && v[0] == '.') v.remove_prefix(1);
    }
    *pre = v.substr(0, v.find('+'));
  };
  long long x[3], y[3];
  std::string_view px, py;
  parse(a, x, &px);
  parse(b, y, &py);
  for (int k = 0; k < 3; ++k)
    if (x[k] != y[k]) return x[k] < y[k];
  if (px.empty() != py.empty()) return !px.empty();
  return px < py;
}

}  // namespace build
