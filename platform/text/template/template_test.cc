// Behaviour that the differential test cannot show: where we knowingly part
// from Go (unsupported forms, safe messages), the API's own errors, writers.
#include "platform/text/template/template.h"

#include <gtest/gtest.h>

namespace {

using tmpl::Template;
using tmpl::Value;

// Execute runs only when Parse succeeded, so a parse error gives an empty result. *err receives
// the message of whichever step failed, or an empty string when both passed.
std::string ParseAndRun(Template& t, std::string_view text, const Value& data, std::string* err) {
  std::string out;
  errors::Error e = t.Parse(text);
  if (!e) e = t.Execute(&out, data);
  *err = e ? e.Message() : "";
  return out;
}

// Each text must fail in Parse, so the data is no value at all. The template gets no function
// table, which is why even len counts as undefined.
TEST(Template, UnsupportedFormsFailToParse) {
  struct {
    const char* text;
    const char* err;
  } cases[] = {
      {"{{if .x}}y{{end}}", "template: t:1: {{if}} is not supported"},
      {"{{range .}}{{end}}", "template: t:1: {{range}} is not supported"},
      {"{{end}}", "template: t:1: {{end}} is not supported"},
      {"{{define \"x\"}}{{end}}", "template: t:1: {{define}} is not supported"},
      {"{{template \"x\"}}", "template: t:1: {{template}} is not supported"},
      {"{{$x := .a}}", "template: t:1: variable declarations are not supported"},
      {"{{1i}}", "template: t:1: complex constant 1i is not supported"},
      {"{{len .a}}", "template: t:1: function \"len\" not defined"},
  };
  for (const auto& c : cases) {
    Template t = Template::New("t");
    std::string err;
    // The output is ignored: a form that began to parse would change or empty the message and fail
    // the comparison below.
    ParseAndRun(t, c.text, Value(), &err);
    EXPECT_EQ(err, c.err) << c.text;
  }
}

TEST(Template, NameWithPercentStaysIntact) {
  // Go formats the location through a format string, garbling such a name.
  Template t = Template::New("a%b");
  std::string err;
  ParseAndRun(t, "{{.x.y}}", Value("s"), &err);
  // Column 4 is the zero-based byte offset of ".y" in the text, although the field that fails is
  // x.
  EXPECT_EQ(err, "template: a%b:1:4: executing \"a%b\" at <.x.y>: can't evaluate field x in type string");
}

TEST(Template, SetupErrorsAndUnparsedTemplates) {
  Template bad = Template::New("t");
  bad.Funcs({{"9lives", tmpl::Func::Any([](const Value& v) -> errors::Result<Value> { return v; })}});
  // The text "x" is valid by itself, so the message can only come from the setup error that Funcs
  // recorded.
  EXPECT_EQ(bad.Parse("x").Message(), "function name \"9lives\" is not a valid identifier");
  Template opt = Template::New("t");
  opt.Option("missingkey=maybe");
  EXPECT_EQ(opt.Parse("x").Message(), "unrecognized option: missingkey=maybe");
  Template none = Template::New("n");
  std::string out;
  // Nothing was parsed, so there is no tree and Execute fails before it writes to out.
  EXPECT_EQ(none.Execute(&out, Value()).Message(),
            "template: n: \"n\" is an incomplete or empty template");
  // A failed parse keeps what an earlier one parsed.
  Template t = Template::New("t");
  ASSERT_FALSE(t.Parse("ok"));
  // An action that is opened and not closed is a parse error. An Error converts to true when it
  // holds one, hence EXPECT_TRUE.
  EXPECT_TRUE(t.Parse("{{"));
  EXPECT_FALSE(t.Execute(&out, Value()));
  // out was also passed to the failed Execute above, so this shows too that the failure appended
  // nothing.
  EXPECT_EQ(out, "ok");
}

TEST(Template, LaterFunctionTablesWinAndTemplatesRerun) {
  auto constant = [](std::string v) {
    return tmpl::Func::Any([v](const Value&) -> errors::Result<Value> { return Value(v); });
  };
  auto shared = std::make_shared<const tmpl::FuncMap>(tmpl::FuncMap{{"f", constant("one")}});
  Template t = Template::New("t");
  // Uses both overloads, the shared table and the copied one, so the next check has to find f and
  // g in different tables.
  t.Funcs(shared).Funcs({{"g", constant("two")}});
  std::string err;
  EXPECT_EQ(ParseAndRun(t, "{{f .}}{{g .}}", Value(), &err), "onetwo");
  // The first table still holds its own f; the newer table hides it without changing it.
  t.Funcs({{"f", constant("three")}});
  EXPECT_EQ(ParseAndRun(t, "{{f .}}", Value(), &err), "three");
  std::string again;
  // Runs the tree of the last Parse a second time, without parsing again.
  ASSERT_FALSE(t.Execute(&again, Value()));
  EXPECT_EQ(again, "three");
}

TEST(Template, WriterErrorsStopExecution) {
  Template t = Template::New("t");
  ASSERT_FALSE(t.Parse("a{{.}}b"));
  std::string got;
  int calls = 0;
  errors::Error err = t.Execute(
      [&](std::string_view s) {
        // The pieces arrive as "a", "x" and "b". The second call fails, so "x" is not stored and
        // "b" must not be delivered.
        if (++calls == 2) return errors::Error("disk full");
        got += s;
        return errors::Error();
      },
      Value("x"));
  EXPECT_EQ(err.Message(), "disk full");  // as written, not wrapped
  EXPECT_EQ(got, "a");
}

TEST(Template, DeepNestingIsAnErrorNotACrash) {
  // The depths 5000 and 50 lie on either side of the nesting limit without pinning its value, so
  // the limit can move between them.
  std::string text = "{{" + std::string(5000, '(') + "." + std::string(5000, ')') + "}}";
  Template t = Template::New("t");
  EXPECT_EQ(t.Parse(text).Message(), "template: t:1: parenthesized pipelines nest too deeply");
  std::string ok = "{{" + std::string(50, '(') + "." + std::string(50, ')') + "}}";
  std::string err;
  // Reuses the template whose Parse just failed, which shows that the failure leaves it usable.
  EXPECT_EQ(ParseAndRun(t, ok, Value("v"), &err), "v");
  EXPECT_EQ(err, "");
}

TEST(Template, ValueTextForms) {
  Value rec = Value::MakeRecord("main.R", {{"A", Value("x")}, {"N", Value::Int(-3)}});
  Value m = Value::MakeMap({{"b", Value::Bool(false)}, {"a", rec}, {"z", Value()}});
  // The entries were given as b, a, z but print in key order. The nested record shows its field
  // values without names, and the stored empty value prints as "<nil>".
  EXPECT_EQ(m.String(), "map[a:{x -3} b:false z:<nil>]");
  EXPECT_EQ(m.TypeName(), "map[string]interface {}");
  EXPECT_EQ(Value::Float(0.1).String(), "0.1");
  EXPECT_EQ(Value::Float(1e100).String(), "1e+100");
  EXPECT_EQ(Value().TypeName(), "<nil>");
  // With neither text nor get there is no way to describe the target, so a non-null pointer prints
  // as its address.
  tmpl::PointerType opaque{"*x.T", {}, nullptr, nullptr};
  int target = 0;
  EXPECT_EQ(Value::Pointer(nullptr, &opaque).String(), "<nil>");
  // The address differs from run to run, so only its prefix is compared.
  EXPECT_EQ(Value::Pointer(&target, &opaque).String().substr(0, 2), "0x");
}

}  // namespace
