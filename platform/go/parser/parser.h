// Package parser: a recursive-descent parser for Go source files.
//
//   token::FileSet fset;
//   parser::ParseResult r = parser::ParseFile(&fset, "a.go", std::move(src),
//                                             parser::ParseComments);
//   if (!r.errors.empty()) ...  // r.file is the partial tree
//
// The file is registered in the FileSet; the returned tree owns the
// source bytes and every node.
#ifndef TWINFORGE_PLATFORM_GO_PARSER_PARSER_H_
#define TWINFORGE_PLATFORM_GO_PARSER_PARSER_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/errors/errors.h"
#include "platform/go/ast/ast.h"
#include "platform/go/scanner/scanner.h"
#include "platform/go/token/token.h"

namespace parser {

enum Mode : unsigned {
  PackageClauseOnly = 1,      // stop after the package clause
  ImportsOnly = 2,            // stop after the import declarations
  ParseComments = 4,          // keep comments in the tree
  DeclarationErrors = 16,     // report redeclarations, ":=" without new names, undefined labels
  AllErrors = 32,             // report all errors, not just the first per line
  // No object resolution pass: no scope depth check and no declaration
  // errors. Identifiers are never resolved to objects in any mode.
  SkipObjectResolution = 64,
  // Declarations mode: function bodies are skipped by brace matching. A
  // skipped FuncDecl gets a Body with its braces and an empty list; with
  // ParseComments every comment inside is still recorded in File::Comments.
  SkipFuncBodies = 1 << 10,
};

// The deepest nesting of expressions, types and statements accepted, as
// counted by the Go toolchain's parser; deeper input gets "exceeded max
// nesting depth".
constexpr int kMaxNestLev = 100000;

struct ParseResult {
  std::unique_ptr<ast::File> file;  // from ParseFile never null: a partial tree on errors
  scanner::ErrorList errors;        // sorted by position
  errors::Error Err() const { return errors.Err(); }
};

// Parses one file. Never throws, crashes or overflows the stack.
ParseResult ParseFile(token::FileSet* fset, std::string_view filename, std::string src,
                      unsigned mode);

// Reads and parses a file; an unreadable file gives an error and a null tree.
ParseResult ParseFileFromDisk(token::FileSet* fset, const std::string& filename, unsigned mode);

}  // namespace parser

#endif  // TWINFORGE_PLATFORM_GO_PARSER_PARSER_H_
