// SnippetWriter: runs short text templates against argument values, with
// the context's name systems as template functions, and keeps the first
// error so that callers chain many snippets and check once.
//
//   SnippetWriter sw(w, c, "$", "$");
//   sw.Do("func (in *$.type|raw$) DeepCopy() *$.type|raw$ {\n", Args{{"type", TypeValue(t)}});
//   return sw.Error();
#ifndef TWINFORGE_GENERATOR_SNIPPET_WRITER_H_
#define TWINFORGE_GENERATOR_SNIPPET_WRITER_H_

#include <map>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include "generator/generator.h"
#include "platform/text/template/template.h"

namespace generator {

// The template value of a type reference: fields Name (Package, Name,
// Path), Kind, Elem, Key and Underlying; printed as its String().
tmpl::Value TypeValue(const types::Type* t);

// The arguments of a snippet, looked up in templates by string keys.
class Args : public tmpl::Value::Map {
 public:
  using tmpl::Value::Map::Map;
  // A copy holding key mapped to value and every entry of this map; this
  // map's value stays on a shared key.
  Args With(std::string key, tmpl::Value value) const;
  // A copy holding every entry of rhs and of this map; this map's value
  // stays on a shared key.
  Args WithArgs(const Args& rhs) const;
};

class SnippetWriter {
 public:
  // Writes to w; the function table holds one function per name system of
  // c at this moment, named after the system.
  SnippetWriter(Writer* w, Context* c, std::string left, std::string right);

  // Parses format as a template named after the calling file and line and
  // executes it on args, writing to the writer. Once an error is kept,
  // does nothing.
  SnippetWriter& Do(std::string_view format, const tmpl::Value& args,
                    std::source_location loc = std::source_location::current());
  SnippetWriter& Do(std::string_view format, const Args& args,
                    std::source_location loc = std::source_location::current());
  SnippetWriter& Do(std::string_view format, const types::Type* t,
                    std::source_location loc = std::source_location::current());

  Writer* Out() const { return w_; }
  // The first parse or execution error, or none.
  const errors::Error& Error() const { return err_; }
  const tmpl::FuncMap& Funcs() const { return *funcMap_; }

 private:
  Writer* w_;
  Context* context_;
  std::string left_, right_;
  // Shared by the templates of every Do, not copied into each.
  std::shared_ptr<const tmpl::FuncMap> funcMap_;
  errors::Error err_;
};

inline std::unique_ptr<SnippetWriter> NewSnippetWriter(Writer* w, Context* c, std::string left,
                                                       std::string right) {
  return std::make_unique<SnippetWriter>(w, c, std::move(left), std::move(right));
}

}  // namespace generator

#endif  // TWINFORGE_GENERATOR_SNIPPET_WRITER_H_
