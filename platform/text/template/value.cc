/*
 * Builds template values and function wrappers, and turns values into text. Maps and records keep
 * their contents in a shared read-only Composite, so copying such a value does not copy its
 * entries. String and ActionText build on the recursive Print, whose depth tells the outermost
 * value from nested ones; they differ on a missing value and on an outermost pointer with readable
 * fields. The Func factories wrap a typed callback in one that takes a Value and record the
 * parameter type beside it.
 */
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/text/template/template.h"

namespace tmpl {

struct Value::Composite {
  std::string type_name;
  Map map;
  Fields fields;
};

namespace {

// map() and fields() return references, so other kinds need an empty object that outlives the
// call.
const Value::Map kNoEntries;
const Value::Fields kNoFields;

std::string Address(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

void Print(const Value& v, int depth, std::string& out);

// f as Go's fmt prints a float64 with %v: the shortest decimal that reads
// back as f, in exponent form when the exponent is below -4 or at least 6.
void PrintFloat(double f, std::string& out) {
  // NaN and the infinities have no exponent to find below, so they leave first.
  if (std::isnan(f)) {
    out += "NaN";
    return;
  }
  if (std::isinf(f)) {
    out += f > 0 ? "+Inf" : "-Inf";
    return;
  }
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
  std::string_view sci(buf, size_t(end - buf));
  size_t e = sci.find('e');
  // The exponent is read within what to_chars wrote, which ends in no NUL.
  std::string_view expText = sci.substr(e + 1);
  // from_chars accepts a minus sign but no plus sign, so the plus of "+03" has to go.
  if (!expText.empty() && expText[0] == '+') expText.remove_prefix(1);
  int exp = 0;
  std::from_chars(expText.data(), expText.data() + expText.size(), exp);
  // 1000000 has exponent 6 and stays "1e+06"; 100000 has exponent 5 and is written out.
  if (exp < -4 || exp >= 6) {
    out.append(sci);
    return;
  }
  std::string digits;
  size_t i = 0;
  if (sci[0] == '-') {
    out += '-';
    i = 1;
  }
  for (; i < e; ++i) {
    if (sci[i] != '.') digits += sci[i];
  }
  // Digits "12345" with exponent 3 give dp 4 and the text 1234.5. Digits "12" with exponent -4
  // give dp -3, so three zeros follow the point: 0.00012. Digits "12" with exponent 3 are padded
  // to 1200.
  int dp = exp + 1;  // digits before the point
  if (dp <= 0) {
    out += "0.";
    out.append(size_t(-dp), '0');
    out += digits;
  } else if (size_t(dp) >= digits.size()) {
    out += digits;
    out.append(size_t(dp) - digits.size(), '0');
  } else {
    out.append(digits, 0, size_t(dp));
    out += '.';
    out.append(digits, size_t(dp), std::string::npos);
  }
}

// Needs a non-null pointer whose type has get; both callers check this. Fields print at depth + 1,
// so a non-null pointer among them shows its text or address and is not opened, which stops a
// graph that points back to itself from recursing here.
void PrintFieldsOf(const Value& v, int depth, std::string& out) {
  out += '{';
  const PointerType* t = v.pointer_type();
  for (size_t i = 0; i < t->fields.size(); ++i) {
    if (i > 0) out += ' ';
    Print(t->get(v.pointer(), t->fields[i]), depth + 1, out);
  }
  out += '}';
}

void Print(const Value& v, int depth, std::string& out) {
  switch (v.kind()) {
    case Value::Kind::kInvalid: out += "<nil>"; return;
    case Value::Kind::kString: out += v.str(); return;
    case Value::Kind::kInt: out += std::to_string(v.int_value()); return;
    case Value::Kind::kFloat: PrintFloat(v.float_value(), out); return;
    case Value::Kind::kBool: out += v.bool_value() ? "true" : "false"; return;
    case Value::Kind::kMap: {
      out += "map[";
      bool first = true;
      for (const auto& [k, e] : v.map()) {
        if (!first) out += ' ';
        first = false;
        out += k;
        out += ':';
        Print(e, depth + 1, out);
      }
      out += ']';
      return;
    }
    case Value::Kind::kRecord: {
      out += '{';
      bool first = true;
      for (const auto& [k, f] : v.fields()) {
        if (!first) out += ' ';
        first = false;
        Print(f, depth + 1, out);
      }
      out += '}';
      return;
    }
    case Value::Kind::kPointer:
      // Null is tested first because text and get take only non-null pointers.
      if (v.pointer() == nullptr) {
        out += "<nil>";
      } else if (v.pointer_type()->text) {
        out += v.pointer_type()->text(v.pointer());
      } else if (depth > 0 || !v.pointer_type()->get) {
        out += Address(v.pointer());
      } else {
        out += '&';
        PrintFieldsOf(v, depth, out);
      }
      return;
  }
}

}  // namespace

Value Value::Int(int64_t v) {
  Value out;
  out.kind_ = Kind::kInt;
  out.int_ = v;
  return out;
}

Value Value::Float(double v) {
  Value out;
  out.kind_ = Kind::kFloat;
  out.float_ = v;
  return out;
}

Value Value::Bool(bool v) {
  Value out;
  out.kind_ = Kind::kBool;
  // Kept in int_, which bool_value() compares with zero.
  out.int_ = v;
  return out;
}

Value Value::MakeMap(Map entries, std::string type_name) {
  Value out;
  out.kind_ = Kind::kMap;
  out.comp_ = std::make_shared<Composite>(Composite{std::move(type_name), std::move(entries), {}});
  return out;
}

Value Value::MakeRecord(std::string type_name, Fields fields) {
  Value out;
  out.kind_ = Kind::kRecord;
  out.comp_ = std::make_shared<Composite>(Composite{std::move(type_name), {}, std::move(fields)});
  return out;
}

Value Value::Pointer(const void* p, const PointerType* type) {
  Value out;
  // A kPointer value thus has a non-null ptype_, which Print and TypeName dereference. The type is
  // held by plain pointer and must outlive the value.
  if (type == nullptr) return out;
  out.kind_ = Kind::kPointer;
  out.ptr_ = p;
  out.ptype_ = type;
  return out;
}

const Value::Map& Value::map() const {
  return kind_ == Kind::kMap ? comp_->map : kNoEntries;
}

const Value::Fields& Value::fields() const {
  return kind_ == Kind::kRecord ? comp_->fields : kNoFields;
}

// The result points into the shared contents and lasts as long as some value holds them. An entry
// stored without a value gives a non-null result, unlike a missing key. Among record fields of the
// same name the first wins.
const Value* Value::Find(std::string_view key) const {
  if (kind_ == Kind::kMap) {
    auto it = comp_->map.find(key);
    return it == comp_->map.end() ? nullptr : &it->second;
  }
  for (const auto& [k, v] : fields()) {
    if (k == key) return &v;
  }
  return nullptr;
}

std::string Value::TypeName() const {
  switch (kind_) {
    case Kind::kInvalid: return "<nil>";
    case Kind::kString: return "string";
    case Kind::kInt: return "int";
    case Kind::kFloat: return "float64";
    case Kind::kBool: return "bool";
    case Kind::kMap:
    case Kind::kRecord: return comp_->type_name;
    case Kind::kPointer: return ptype_->name;
  }
  return "";
}

std::string Value::String() const {
  std::string out;
  Print(*this, 0, out);
  return out;
}

// Printed as a template action prints: a pointer is followed to what it
// points at, and no value reads "<no value>".
std::string ActionText(const Value& v) {
  if (!v.valid()) return "<no value>";
  // Leaves out the '&' that String puts before the fields. A null pointer goes on to String and
  // prints "<nil>".
  if (v.kind() == Value::Kind::kPointer && v.pointer() != nullptr && !v.pointer_type()->text &&
      v.pointer_type()->get) {
    std::string out;
    PrintFieldsOf(v, 0, out);
    return out;
  }
  return v.String();
}

Func Func::Any(std::function<errors::Result<Value>(const Value&)> fn) {
  return Func{Param::kAny, nullptr, std::move(fn)};
}

Func Func::String(std::function<errors::Result<Value>(const std::string&)> fn) {
  // str() is empty for a value that holds no string, so fn then gets an empty string.
  return Func{Param::kString, nullptr,
              [fn = std::move(fn)](const Value& v) { return fn(v.str()); }};
}

Func Func::Pointer(const PointerType* t, std::function<errors::Result<Value>(const void*)> fn) {
  // Without a pointer type there is nothing to match, so the parameter counts as any value.
  return Func{t != nullptr ? Param::kPointer : Param::kAny, t,
              [fn = std::move(fn)](const Value& v) { return fn(v.pointer()); }};
}

std::string Func::ParamType() const {
  switch (param) {
    case Param::kAny: return "interface {}";
    case Param::kString: return "string";
    case Param::kPointer: return pointer != nullptr ? pointer->name : "interface {}";
  }
  return "";
}

}  // namespace tmpl
