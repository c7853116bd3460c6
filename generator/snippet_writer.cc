/*
 * Turns type references into template values and runs snippets on them. The constructor wraps each
 * name system of the context as a template function; the Args and type forms of Do convert their
 * argument and hand over to the general form, which parses, executes and writes. They share err_,
 * which turns later calls into no-ops.
 */
#include "generator/snippet_writer.h"

#include "platform/fmt/fmt.h"

namespace generator {

namespace {

const types::Type* AsType(const void* p) { return static_cast<const types::Type*>(p); }

tmpl::Value NameValue(const types::Name& n) {
  return tmpl::Value::MakeRecord("types.Name",
                                 {{"Package", n.Package}, {"Name", n.Name}, {"Path", n.Path}});
}

// The callbacks get an untyped pointer and cast it back, so this table may be paired only with a
// types::Type pointer, as TypeValue does.
const tmpl::PointerType kTypePointer = {
    "*types.Type",
    {"Name", "Kind", "Elem", "Key", "Underlying"},
    [](const void* p, std::string_view field) -> tmpl::Value {
      const types::Type* t = AsType(p);
      if (field == "Name") return NameValue(t->Name);
      if (field == "Kind") return tmpl::Value(t->Kind);
      // Wrapped again so that chains such as .Elem.Elem work; a null Elem becomes a null pointer
      // value of the same type.
      if (field == "Elem") return TypeValue(t->Elem);
      if (field == "Key") return TypeValue(t->Key);
      if (field == "Underlying") return TypeValue(t->Underlying);
      return tmpl::Value();
    },
    [](const void* p) { return AsType(p)->String(); },
};

}  // namespace

tmpl::Value TypeValue(const types::Type* t) { return tmpl::Value::Pointer(t, &kTypePointer); }

Args Args::With(std::string key, tmpl::Value value) const {
  Args out(*this);
  out.emplace(std::move(key), std::move(value));  // keeps an existing entry
  return out;
}

Args Args::WithArgs(const Args& rhs) const {
  Args out(*this);
  for (const auto& [k, v] : rhs) out.emplace(k, v);
  return out;
}

SnippetWriter::SnippetWriter(Writer* w, Context* c, std::string left, std::string right)
    : w_(w), context_(c), left_(std::move(left)), right_(std::move(right)) {
  // Set before the null-context return, so Funcs() and Do have a table, even if an empty one.
  auto funcs = std::make_shared<tmpl::FuncMap>();
  funcMap_ = funcs;
  if (!c) return;
  for (const auto& [name, n] : c->Namers) {
    // The function holds its own reference and its own copy of the name, so it doesn't depend on
    // later changes to the context's map.
    std::shared_ptr<namer::Namer> namer = n;
    std::string system = name;
    (*funcs)[name] = tmpl::Func::Pointer(
        &kTypePointer, [namer, system](const void* p) -> errors::Result<tmpl::Value> {
          // Reached by, say, .Elem|raw on a pointer type without Elem; the namer is not called
          // with null.
          if (!p || !namer) return fmt::Errorf("name system %q was given no type", system);
          return tmpl::Value(namer->Name(AsType(p)));
        });
  }
}

SnippetWriter& SnippetWriter::Do(std::string_view format, const tmpl::Value& args,
                                 std::source_location loc) {
  if (err_) return *this;
  if (!w_) {
    err_ = errors::Error("snippet writer has no output");
    return *this;
  }
  tmpl::Template t =
      tmpl::Template::New(fmt::Sprintf("%s:%d", loc.file_name(), static_cast<long>(loc.line())));
  t.Delims(left_, right_).Funcs(funcMap_);
  if (errors::Error err = t.Parse(format)) {
    err_ = err;
    return *this;
  }
  Writer* w = w_;
  // A failed write comes back through Execute and is kept like a template error.
  errors::Error err = t.Execute([w](std::string_view s) { return w->Write(s); }, args);
  if (err) err_ = err;
  return *this;
}

SnippetWriter& SnippetWriter::Do(std::string_view format, const Args& args,
                                 std::source_location loc) {
  if (err_) return *this;
  // Passing loc on keeps the template named after the outer caller; the default argument would
  // name this line.
  return Do(format, tmpl::Value::MakeMap(args, "generator.Args"), loc);
}

SnippetWriter& SnippetWriter::Do(std::string_view format, const types::Type* t,
                                 std::source_location loc) {
  if (err_) return *this;
  return Do(format, TypeValue(t), loc);
}

}  // namespace generator
