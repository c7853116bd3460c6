// Package text/template: Go's text templates for the forms that code
// generators use.
//
//   tmpl::Template t = tmpl::Template::New("gen.cc:42");
//   t.Delims("$", "$").Funcs(funcs);
//   if (errors::Error err = t.Parse("func (in *$.type|raw$) DeepCopy()")) ...
//   errors::Error err = t.Execute(&out, data);
//
// Actions hold pipelines of commands joined by "|": a command is a field
// chain on the data (".", ".key", ".A.B"), `$` (the data) with fields, a
// string, number, character or boolean constant, a parenthesized pipeline,
// or a call of a table function with its arguments; the value of the stage
// before is the last argument of the next. Comments and trim markers ("{{- "
// and " -}}") work as in Go. Control actions (if, range, with, define,
// template, block) and variable declarations are not supported and fail to
// parse. Messages read as Go's text/template prints them.
#ifndef TWINFORGE_PLATFORM_TEXT_TEMPLATE_TEMPLATE_H_
#define TWINFORGE_PLATFORM_TEXT_TEMPLATE_TEMPLATE_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors/errors.h"

namespace tmpl {

class Value;

// A kind of opaque pointer the caller passes through templates, such as a
// reference into its own type graph. Templates reach its fields by name.
struct PointerType {
  std::string name;                 // as Go spells it, e.g. "*types.Type"
  std::vector<std::string> fields;  // the fields a template may name
  // The named field (one of fields) of the non-null p.
  std::function<Value(const void* p, std::string_view field)> get;
  // The text form of the non-null p when printed (Go's String method); when
  // unset, the fields print as Go prints a struct.
  std::function<std::string(const void* p)> text;
};

// A template data value: no value, a string, number or boolean, a map from
// string keys to values, a record with named fields, or an opaque pointer.
class Value {
 public:
  enum class Kind { kInvalid, kString, kInt, kFloat, kBool, kMap, kRecord, kPointer };
  using Map = std::map<std::string, Value, std::less<>>;
  using Fields = std::vector<std::pair<std::string, Value>>;

  Value() = default;  // no value: a missing map key, nil data
  Value(std::string s) : kind_(Kind::kString), str_(std::move(s)) {}  // NOLINT
  Value(const char* s) : kind_(Kind::kString), str_(s) {}             // NOLINT
  Value(std::string_view s) : kind_(Kind::kString), str_(s) {}        // NOLINT
  static Value Int(int64_t v);
  static Value Float(double v);
  static Value Bool(bool v);
  // A map; its elements are of interface type, as in Go's map[string]any.
  static Value MakeMap(Map entries, std::string type_name = "map[string]interface {}");
  // A struct value of the named type ("main.Rec") with the given fields.
  static Value MakeRecord(std::string type_name, Fields fields);
  // An opaque pointer of the given kind; p may be null (Go's typed nil).
  // Without a kind it is no value.
  static Value Pointer(const void* p, const PointerType* type);

  Kind kind() const { return kind_; }
  bool valid() const { return kind_ != Kind::kInvalid; }
  const std::string& str() const { return str_; }
  int64_t int_value() const { return int_; }
  double float_value() const { return float_; }
  bool bool_value() const { return int_ != 0; }
  const void* pointer() const { return ptr_; }
  const PointerType* pointer_type() const { return ptype_; }
  // The map entries or record fields; empty for other kinds.
  const Map& map() const;
  const Fields& fields() const;
  // The map entry or record field of that name, or null.
  const Value* Find(std::string_view key) const;
  // The Go type: "string", "int", "float64", "bool", a map, record or pointer type's
  // name; "<nil>" for no value.
  std::string TypeName() const;
  // The default text form, as Go's fmt.Print.
  std::string String() const;

 private:
  struct Composite;
  Kind kind_ = Kind::kInvalid;
  std::string str_;
  int64_t int_ = 0;
  double float_ = 0;
  const void* ptr_ = nullptr;
  const PointerType* ptype_ = nullptr;
  std::shared_ptr<const Composite> comp_;
};

// A template function of one argument.
struct Func {
  enum class Param { kAny, kString, kPointer };
  Param param = Param::kAny;
  const PointerType* pointer = nullptr;  // for kPointer
  std::function<errors::Result<Value>(const Value&)> call;

  // A function of any value (Go's interface{} parameter).
  static Func Any(std::function<errors::Result<Value>(const Value&)> fn);
  // A function of a string.
  static Func String(std::function<errors::Result<Value>(const std::string&)> fn);
  // A function of a pointer of kind t; it gets null for Go's typed nil, as
  // for a missing map key.
  static Func Pointer(const PointerType* t,
                      std::function<errors::Result<Value>(const void*)> fn);
  // The Go parameter type, e.g. "interface {}".
  std::string ParamType() const;
};

using FuncMap = std::map<std::string, Func, std::less<>>;

// Receives the output; a returned error stops the execution.
using Writer = std::function<errors::Error(std::string_view)>;

struct Tree;

class Template {
 public:
  static Template New(std::string name);
  Template(Template&&) noexcept;
  Template& operator=(Template&&) noexcept;
  ~Template();

  const std::string& Name() const { return name_; }
  // Sets the action delimiters; an empty one means the default "{{" or "}}".
  Template& Delims(std::string_view left, std::string_view right);
  // Adds functions (over earlier ones of the same name); a name that is not
  // an identifier fails the next Parse. The shared form keeps a reference
  // instead of a copy, for callers that make many templates over one table.
  Template& Funcs(const FuncMap& funcs);
  Template& Funcs(std::shared_ptr<const FuncMap> funcs);
  // "missingkey=default", "=invalid", "=zero" or "=error"; others fail the
  // next Parse.
  Template& Option(std::string_view option);
  // Parses text; the template then executes it.
  errors::Error Parse(std::string_view text);
  // Executes the parsed template on data, appending to out / writing to w.
  errors::Error Execute(std::string* out, const Value& data) const;
  errors::Error Execute(const Writer& w, const Value& data) const;

 private:
  explicit Template(std::string name);

  std::string name_;
  std::string left_ = "{{", right_ = "}}";
  std::vector<std::shared_ptr<const FuncMap>> funcs_;  // later ones win
  bool missing_error_ = false;
  errors::Error setup_err_;
  std::unique_ptr<Tree> tree_;
};

}  // namespace tmpl

#endif  // TWINFORGE_PLATFORM_TEXT_TEMPLATE_TEMPLATE_H_
