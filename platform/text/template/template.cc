/*
 * Configures a template, parses its text and runs it. Delims, Funcs and Option can be chained; the
 * first setup mistake is kept in setup_err_, and Parse returns it before reading any text. Parse
 * builds a Tree with the delimiters and functions set by then, so those have to come first.
 * Execute needs the tree of a successful Parse and hands it to the executor with the functions; it
 * changes no member, so one parsed template can run repeatedly.
 */
#include "platform/text/template/template.h"

#include "platform/fmt/fmt.h"
#include "platform/go/token/unicode.h"
#include "platform/text/template/exec.h"
#include "platform/text/template/parse.h"

namespace tmpl {
namespace {

// Whether name can be a function name: a letter or '_', then letters,
// digits or '_'.
bool GoodName(std::string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size();) {
    size_t w = 1;
    char32_t r = static_cast<unsigned char>(name[i]);
    if (r >= 0x80) r = token::DecodeRune(name.substr(i), &w);
    // Setting bit 0x20 folds ASCII capitals onto small letters: 'A' (0x41) becomes 'a' (0x61).
    bool letter = r == '_' || (r < 0x80 ? ((r | 0x20) >= 'a' && (r | 0x20) <= 'z')
                                        : token::IsLetter(r));
    bool digit = r < 0x80 ? (r >= '0' && r <= '9') : token::IsDigit(r);
    if (i == 0 ? !letter : !(letter || digit)) return false;
    i += w;
  }
  return true;
}

}  // namespace

Template::Template(std::string name) : name_(std::move(name)) {}
// Defaulted here, where parse.h makes Tree complete; unique_ptr<Tree> cannot delete an incomplete
// type.
Template::Template(Template&&) noexcept = default;
Template& Template::operator=(Template&&) noexcept = default;
Template::~Template() = default;

Template Template::New(std::string name) { return Template(std::move(name)); }

Template& Template::Delims(std::string_view left, std::string_view right) {
  left_ = left.empty() ? "{{" : std::string(left);
  right_ = right.empty() ? "}}" : std::string(right);
  return *this;
}

Template& Template::Funcs(const FuncMap& funcs) {
  return Funcs(std::make_shared<const FuncMap>(funcs));
}

Template& Template::Funcs(std::shared_ptr<const FuncMap> funcs) {
  if (!funcs) return *this;
  for (const auto& [name, fn] : *funcs) {
    if (!GoodName(name) && !setup_err_) {
      setup_err_ = fmt::Errorf("function name %q is not a valid identifier", name);
    }
  }
  funcs_.push_back(std::move(funcs));
  return *this;
}

Template& Template::Option(std::string_view option) {
  if (option.empty()) {
    if (!setup_err_) setup_err_ = errors::Error("empty option string");
    return *this;
  }
  if (option == "missingkey=invalid" || option == "missingkey=default" ||
      option == "missingkey=zero") {
    // These three spellings have the same effect here, and the last valid option given wins.
    missing_error_ = false;
  } else if (option == "missingkey=error") {
    missing_error_ = true;
  } else if (!setup_err_) {
    setup_err_ = errors::Error("unrecognized option: " + std::string(option));
  }
  return *this;
}

errors::Error Template::Parse(std::string_view text) {
  if (setup_err_) return setup_err_;
  auto tree = std::make_unique<Tree>();
  tree->name = name_;
  tree->text = std::string(text);
  if (errors::Error err = ParseTree(*tree, left_, right_, funcs_)) return err;
  // Replaced only on success, so a failed Parse leaves the earlier tree executable.
  tree_ = std::move(tree);
  return errors::Error();
}

errors::Error Template::Execute(const Writer& w, const Value& data) const {
  if (!tree_) {
    return fmt::Errorf("template: %s: %q is an incomplete or empty template", name_, name_);
  }
  return tmpl::Execute(*tree_, funcs_, missing_error_, w, data);
}

errors::Error Template::Execute(std::string* out, const Value& data) const {
  return Execute(
      [out](std::string_view s) {
        // Appends without clearing, so output written before an error stays in out.
        out->append(s);
        return errors::Error();
      },
      data);
}

}  // namespace tmpl
