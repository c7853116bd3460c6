// Differential test: the same templates, data and functions through ours and
// through Go's text/template (testdata/tmplref.go, built into TMPLREF by the
// build); output and messages must match byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/fmt/fmt.h"
#include "platform/text/template/template.h"
#include "tools/testing/oracle.h"

namespace {

using tmpl::Value;

// The Go reference's fixture types, mirrored.
struct Type {
  std::string name, kind;
  // elem and key are not owned. They point at constants of this file or are null, and a null one
  // reaches templates as a null pointer that still carries its type.
  const Type* elem = nullptr;
  const Type* key = nullptr;
};
struct Node {
  std::string name;
  const Node* next = nullptr;
};

extern const tmpl::PointerType kType;
extern const tmpl::PointerType kNode;
// Gives the type's printed name, its field names, a getter for a field by name and a function for
// the text form. The getter dereferences p, so it must not be called on null.
const tmpl::PointerType kType{
    "*main.Type",
    {"Name", "Kind", "Elem", "Key"},
    [](const void* p, std::string_view f) -> Value {
      auto t = static_cast<const Type*>(p);
      if (f == "Name") return Value(t->name);
      if (f == "Kind") return Value(t->kind);
      // Any name but the first three ends up at key, so a new field needs a branch here as well as
      // an entry in the name list.
      return Value::Pointer(f == "Elem" ? t->elem : t->key, &kType);
    },
    [](const void* p) { return "T(" + static_cast<const Type*>(p)->name + ")"; },
};
// The last slot is null where kType has a text function, so pointer types without one are covered
// too.
const tmpl::PointerType kNode{
    "*main.Node",
    {"Name", "Next"},
    [](const void* p, std::string_view f) -> Value {
      auto n = static_cast<const Node*>(p);
      if (f == "Name") return Value(n->name);
      return Value::Pointer(n->next, &kNode);
    },
    nullptr,
};

// bar comes first because foo takes its address. The chain is short on purpose of the null cases:
// foo's elem is bar, bar's elem is null, and key is null in both, so .type.Elem.Name gives "Bar"
// while .type.Elem.Elem is null.
const Type bar{"Bar", "Struct"};
const Type foo{"Foo", "Map", &bar};
const Node node{"n1"};

// Picks the template's root value by name. Compare sends the same name to the reference, so a
// fixture added or changed here needs the same change there or the outputs differ.
Value Fixture(const std::string& name) {
  Value rec = Value::MakeRecord(
      "main.Rec", {{"A", Value("x")}, {"B", Value::Int(7)}, {"T", Value::Pointer(&foo, &kType)}});
  if (name == "args") {
    return Value::MakeMap({
        {"type", Value::Pointer(&foo, &kType)},
        {"type2", Value::Pointer(&bar, &kType)},
        {"name", Value("bob")},
        {"n", Value::Int(42)},
        {"b", Value::Bool(true)},
        {"nilt", Value::Pointer(nullptr, &kType)},
        {"rec", rec},
        {"m", Value::MakeMap({{"k", Value("v")}, {"t", Value::Pointer(&bar, &kType)}})},
        {"node", Value::Pointer(&node, &kNode)},
    });
  }
  if (name == "small") {
    return Value::MakeMap({{"type", Value::Pointer(&foo, &kType)},
                           {"name", Value("bob")},
                           {"m", Value::MakeMap({{"k", Value("v")}})}});
  }
  if (name == "type") return Value::Pointer(&foo, &kType);
  if (name == "node") return Value::Pointer(&node, &kNode);
  if (name == "rec") return rec;
  if (name == "str") return Value("hello");
  // The "nil" fixture used by the tests has no branch of its own and ends here, as does a misspelt
  // name.
  return Value();
}

tmpl::FuncMap Funcs() {
  // type_name dereferences its argument, so the functions below test for null before calling it.
  // They capture it by copy because the map they go into outlives this local.
  auto type_name = [](const void* p) { return static_cast<const Type*>(p)->name; };
  return {
      {"raw", tmpl::Func::Pointer(&kType, [=](const void* p) -> errors::Result<Value> {
         // A null pointer shows up in the output as "raw(nil)", so a test can tell it from empty
         // text; foo gives "raw(Foo)".
         return Value(p == nullptr ? "raw(nil)" : "raw(" + type_name(p) + ")");
       })},
      {"public", tmpl::Func::Pointer(&kType, [=](const void* p) -> errors::Result<Value> {
         return Value(p == nullptr ? "" : "Public" + type_name(p));
       })},
      {"upper", tmpl::Func::String([](const std::string& s) -> errors::Result<Value> {
         std::string u = s;
         // toupper is undefined for negative values, which a plain char above 0x7f can be, hence
         // the cast.
         for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
         return Value(u);
       })},
      {"fail", tmpl::Func::Pointer(&kType, [=](const void* p) -> errors::Result<Value> {
         // Fails for any argument, with a message that depends on it: foo gives "no name for Foo"
         // and null gives "no type".
         return errors::Error(p == nullptr ? "no type" : "no name for " + type_name(p));
       })},
      {"kind", tmpl::Func::Any([](const Value& v) -> errors::Result<Value> {
         // Takes any value and reports its type name, which lets the tests see how a constant or a
         // missing key is typed when passed to a function.
         return Value(v.TypeName());
       })},
      {"node", tmpl::Func::Pointer(&kNode, [](const void* p) -> errors::Result<Value> {
         return Value(p == nullptr ? "node(nil)" : "node(" + static_cast<const Node*>(p)->name + ")");
       })},
  };
}

// One template run with its settings. Tests fill the fields by position, so the order matters: a
// case that sets name must also spell out the fixture, both delimiters and the option, even if the
// option is empty.
struct Case {
  std::string text;
  std::string fixture = "args";
  std::string left = "{{", right = "}}";
  std::string option = "";
  std::string name = "gen.cc:42";
};

using testing_util::Hex;
using testing_util::Unhex;

// Returns the output and the error message, either of which may be empty. A parse error gives no
// output; an execution error returns whatever out holds by then, so text written before the
// failure is compared as well. Delimiters and functions are set before Parse because parsing
// depends on both.
std::pair<std::string, std::string> Ours(const Case& c) {
  tmpl::Template t = tmpl::Template::New(c.name);
  t.Delims(c.left, c.right).Funcs(Funcs());
  if (!c.option.empty()) t.Option(c.option);
  if (errors::Error err = t.Parse(c.text)) return {"", err.Message()};
  std::string out;
  errors::Error err = t.Execute(&out, Fixture(c.fixture));
  return {out, err ? err.Message() : ""};
}

// Runs the reference once for the whole batch, then runs our side case by case against its reply
// lines. The replies are matched by position alone, so the reference must answer in input order
// with one line per case.
void Compare(const std::vector<Case>& cases) {
  std::vector<std::string> lines;
  for (const auto& c : cases) {
    // Hex keeps tabs, newlines and zero bytes in a template from breaking the format of one line
    // per case with tab-separated fields. The field order is part of the exchange with the
    // reference.
    lines.push_back(Hex(c.name) + '\t' + Hex(c.left) + '\t' + Hex(c.right) + '\t' +
                    Hex(c.option) + '\t' + Hex(c.fixture) + '\t' + Hex(c.text));
  }
  std::istringstream s(testing_util::RunWithLines(TMPLREF, lines, "tmplref_in"));
  size_t k = 0;
  for (std::string line; std::getline(s, line) && k < cases.size(); ++k) {
    size_t tab = line.find('\t');
    // A reply is the output in hex, a tab and the error message in hex; an empty message leaves
    // nothing after the tab.
    std::string want_out = Unhex(line.substr(0, tab)), want_err = Unhex(line.substr(tab + 1));
    auto [out, err] = Ours(cases[k]);
    // Quoting makes control bytes and invalid UTF-8 in the template readable in a failure report.
    EXPECT_EQ(out, want_out) << "template " << fmt::Quote(cases[k].text);
    EXPECT_EQ(err, want_err) << "template " << fmt::Quote(cases[k].text);
  }
  // Without this check, a reference that stops early would end the loop and leave the remaining
  // cases untested with no failure.
  EXPECT_EQ(k, cases.size());
}

TEST(TemplateDiff, GeneratorForms) {
  // With "$" at both ends, the first one opens an action and the next closes it. So "a$$b" holds
  // an empty action, "x $.name" is never closed, and "{{.name}} stays" is plain text.
  std::vector<Case> cases = {
      {"$.type|raw$", "args", "$", "$"},
      {"$.type2|raw$", "args", "$", "$"},
      {"$.|raw$", "type", "$", "$"},
      {"$.Elem|raw$", "type", "$", "$"},
      {"$.name$", "args", "$", "$"},
      {"func (in *$.type|raw$) DeepCopyInto(out *$.type|raw$) {\n{in:=&in\n", "args", "$", "$"},
      {"// DeepCopy is an autogenerated deepcopy function.\nreturn *in.DeepCopy()", "args", "$",
       "$"},
      {"", "args", "$", "$"},
      {"a$$b", "args", "$", "$"},
      {"x $.name", "args", "$", "$"},
      {"$ .name $|$- .name -$ | $/* note */$.", "args", "$", "$"},
      {"{{.name}} stays", "args", "$", "$"},
      {"[[.type | public]] [[ raw .type2 ]]", "args", "[[", "]]"},
      {"$.type|nope$", "args", "$", "$"},
      {"$.name|raw$", "args", "$", "$"},
      {"$.missing|raw$ $.missing$", "args", "$", "$"},
      {"line one\n$.type|raw$\n  $.nope.x.y$ $.name.x$", "args", "$", "$"},
  };
  Compare(cases);
}

TEST(TemplateDiff, FieldsMapsAndPointers) {
  // The cases set apart several kinds of nothing: a missing map key, a null pointer with a type,
  // the constant nil and a nil root. Each is printed, passed to a function or followed by a
  // further field, since these may differ. The last rows repeat some lookups with the missingkey
  // option, and one of them, .type.Elem.Name, has no missing key.
  std::vector<Case> cases = {
      {"{{raw .type}} {{.type | raw}} {{ .type | raw | upper }} {{.type.Elem | raw}}"},
      {"{{.type.Elem.Name}} {{.type.Key}} {{.type.Elem.Elem}} {{.nilt}} {{.n}} {{.b}}"},
      {"{{.type.Key.Name}}"},
      {"{{.nilt.Name}}"},
      {"{{.nilt | raw}} {{raw .nilt}} {{raw nil}}"},
      {"{{.missing}} {{.missing | raw}} {{.missing.x}} {{kind .missing}}"},
      {"{{.missing | upper}}"},
      {"{{.name.x}}"},
      {"{{.type.Nope}}"},
      {"{{.nilt.Nope}}"},
      {"{{.rec.A}} {{.rec.B}} {{.rec}} {{.rec.T.Elem | raw}}"},
      {"{{.rec.Z}}"},
      {"{{.m}} {{.m.k}} {{.m.t | raw}} {{.m.none}}"},
      {"{{.node.Name}} {{.node.Next}} {{.node | node}}"},
      {"{{.node.Next.Name}}"},
      {"{{.Name}}-{{.Elem.Name}}-{{.Elem.Elem}}-{{.Key}} {{.}} {{$}} {{$.Elem}}", "type"},
      {"{{.}} {{.Next}} {{node .}}", "node"},
      {"{{.Next.Name}}", "node"},
      {"{{raw .}}", "node"},
      {"{{.}} {{.T.Elem | raw}} {{.T.Name}} {{$.A}}", "rec"},
      {"{{.}} {{upper .}} {{. | upper}} {{kind .}}", "str"},
      {"{{.x}}", "str"},
      {"{{.}} {{.x}} {{.x.y}} {{raw .}} {{kind .}}", "nil"},
      {"{{upper .}}", "nil"},
      {"{{.\xe5\x90\x8d}} \xff text", "args"},
      {"{{.missing}}", "args", "{{", "}}", "missingkey=error"},
      {"{{.m.none}}", "args", "{{", "}}", "missingkey=error"},
      {"{{.x}}", "nil", "{{", "}}", "missingkey=error"},
      {"{{.missing}}", "args", "{{", "}}", "missingkey=zero"},
      {"{{.type.Elem.Name}}", "args", "{{", "}}", "missingkey=error"},
  };
  Compare(cases);
}

TEST(TemplateDiff, CallsAndConstants) {
  // The first rows mix argument types and counts, called directly and through a pipe, where the
  // piped value becomes the last argument. The later ones turn to number syntax and limits:
  // 18446744073709551615 is the largest unsigned 64-bit value and does not fit a signed one, and
  // 1e400 is beyond the range of a double.
  std::vector<Case> cases = {
      {"{{.name | raw}}"},
      {"{{raw .name}}"},
      {"{{raw .node}}"},
      {"{{raw .type .type}}"},
      {"{{.type | raw .type}}"},
      {"{{raw}}"},
      {"{{fail .type}}"},
      {"before {{.type | fail}} after"},
      {"{{kind .}} {{kind .n}} {{kind 1}} {{kind \"s\"}} {{kind true}} {{kind nil}} {{kind 'a'}}"},
      {"{{kind .rec}} {{kind .type}} {{kind .m}} {{kind .nilt}}"},
      {"{{upper \"abc\"}} {{upper `r\\aw`}} {{\"x\" | upper}}"},
      {"{{upper 1}}"},
      {"{{upper nil}}"},
      {"{{upper true}}"},
      {"{{raw \"x\"}}"},
      {"{{raw 1}}"},
      {"{{\"lit\"}} {{1}} {{0x1F}} {{-7}} {{'a'}} {{'\\n'}} {{true}} {{false}} {{1_000}}"},
      {"{{nil}}"},
      {"{{\"a\\tb\\u00e9\\x41\\101\\U0001F600\"}}"},
      {"{{.name .name}}"},
      {"{{.rec.A .name}}"},
      {"{{.type.Name .name}}"},
      {"{{.type | .name}}"},
      {"{{. .}}"},
      {"{{\"a\" \"b\"}}"},
      {"{{.name | \"x\"}}"},
      {"{{.name | .}}"},
      {"{{.name | 1}}"},
      {"{{(raw .type)}} {{(.type).Elem | raw}} {{(.type.Elem).Name}} {{(.type | raw) | upper}}"},
      {"{{(nil).x}}"},
      {"{{nil.x}}"},
      {"{{\"s\".x}}"},
      {"{{$}}", "str"},
      {"{{$.name}} {{$.type | raw}} {{raw $.type2}}"},
      {"{{$x}}"},
      {"{{$ .}}"},
      {"{{(1).x}}"},
      {"{{public .type}}x", "args", "{{", "}}", "", "a%b"},
      {"{{kind 1.5}} {{1.5}} {{1e6}} {{1e3}} {{-0.0}} {{0x1p4}} {{1_0.5}} {{.5}} {{5.}} {{1e-7}}"},
      {"{{123456.5}} {{0.0001}} {{1e21}} {{1e400}}"},
      {"{{18446744073709551615}}"},
      {"{{99999999999999999999}}"},
      {"{{09}} {{0x_1F}} {{1__0}}"},
      {"{{0x1.8}}"},
      {"{{upper 1.5}}"},
  };
  Compare(cases);
}

TEST(TemplateDiff, ParseErrors) {
  // Not all of these fail: "}}{{.name}}" begins with a closing delimiter that is plain text
  // outside an action. Several rows put a newline inside or before the broken action, so the line
  // number in the message is compared as well as its wording.
  std::vector<Case> cases = {
      {"{{nope .x}}"},
      {"{{.x"},
      {"{{.x\n"},
      {"a\n{{.x |\n raw"},
      {"a\n{{.x |\n raw \"abc"},
      {"{{}}"},
      {"{{ }}"},
      {"{{|}}"},
      {"{{.x | }}"},
      {"{{.x ,}}"},
      {"{{.x)}}"},
      {"{{(.x}}"},
      {"{{(.x))}}"},
      {"{{()}}"},
      {"{{.x#}}"},
      {"{{raw#}}"},
      {"{{@}}"},
      {"{{\"abc}}"},
      {"{{\"ab\nc\"}}"},
      {"{{`abc}}"},
      {"{{'ab'}}"},
      {"{{'a}}"},
      {"{{'a\n'}}"},
      {"{{'\\'}}"},
      {"{{\"a\\\"}}"},
      {"{{''}}"},
      {"{{'\\q'}}"},
      {"{{\"\\q\"}}"},
      {"{{\"\\'\"}}"},
      {"{{1x}}"},
      {"{{0x}}"},
      {"{{ 1.5.x }}"},
      {"{{ 1e400 }}"},
      {"{{ 1_ }}"},
      {"{{ 0b102 }}"},
      {"{{/* c */}}x{{- /* d */ -}} y"},
      {"{{/* c }}"},
      {"{{/* c */ x}}"},
      {"a  {{- .name -}}  b\n{{- .name}}"},
      {"{{-.name}}"},
      {"{{.name -}}x"},
      {"{{.name:}}"},
      {"{{.name :=}}"},
      {"{{.name = 1}}"},
      {"{{\x01}}"},
      {"{{\xe2\x98\xba}}"},
      {"x\ny\n{{.a}}{{.b\n.c}}"},
      {"{{.a.b.c | raw}}"},
      {"{{.a..b}}"},
      {"{{. x}}"},
      {"{{.x.}}"},
      {"{{.5}}"},
      {"{{(.type | raw}}"},
      {"}}{{.name}}"},
  };
  Compare(cases);
}

// Many short templates strung from fragments of actions, text and bad
// input: the lexer's and parser's paths, messages and positions.
TEST(TemplateDiff, RandomFragments) {
  // The zero byte is built with a count because a "\0" literal would be taken as an empty string.
  // Single quotes, comment marks and trim markers are separate pieces, so they often appear
  // without their partner.
  const std::vector<std::string> fragments = {
      "{{", "}}", " ", ".type", ".name", ".Elem", ".missing", ".", "|", "raw", "upper", "kind",
      "\"s\"", "`r`", "(", ")", "\n", "-", "x", "$", "1", "'a'", "/*", "*/", ",", "nil",
      "true", ".m", ".k", "\t", "{{- ", " -}}", "#", "\xc3\xa9", "\"", ":", "=", "0x", "e",
      "\xff", std::string(1, '\0'), "\r", "\\", "'"};
  std::vector<Case> cases;
  // The seed is a constant, so nothing here changes the cases from run to run. The result of
  // next(n) must be below n, as it is used as an index into fragments.
  testing_util::Sampler next(12345);
  for (int i = 0; i < 6000; ++i) {
    Case c;
    c.fixture = "small";
    // One case in four, at i = 3, 7, 11 and so on, uses "$" for both delimiters.
    bool dollar = i % 4 == 3;
    if (dollar) c.left = c.right = "$";
    size_t n = 1 + next(12);
    for (size_t k = 0; k < n; ++k) {
      std::string f = fragments[next(fragments.size())];
      // Bare braces would be plain text here, so they are swapped for the delimiter in use; the
      // trimming forms "{{- " and " -}}" are left as they are.
      if (dollar && (f == "{{" || f == "}}")) f = "$";
      c.text += f;
    }
    // Wrapping makes more of the fragments land inside an action. In the "$" cases the added
    // braces are just more text.
    if (next(3) != 0) c.text = "{{" + c.text + "}}";
    cases.push_back(std::move(c));
  }
  // All the cases go in a single batch, so the reference is started once and not thousands of
  // times.
  Compare(cases);
}

}  // namespace
