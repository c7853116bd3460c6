// Package format: gofmt's layout of a whole Go source file.
#ifndef TWINFORGE_PLATFORM_GO_FORMAT_FORMAT_H_
#define TWINFORGE_PLATFORM_GO_FORMAT_FORMAT_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/errors/errors.h"
#include "platform/go/ast/ast.h"
#include "platform/go/printer/printer.h"
#include "platform/go/token/token.h"

namespace format {

// Parses src as a Go file, sorts its import blocks and prints it exactly
// as gofmt does. A syntax error gives an error and no text.
errors::Result<std::string> Source(std::string_view src, std::string_view filename = "");

// A parsed file with the line table the printer reads.
struct Parsed {
  std::unique_ptr<token::FileSet> fset;
  std::unique_ptr<ast::File> file;
  printer::Lines lines;
};

// Parses a whole file with its comments; any syntax error fails.
errors::Result<Parsed> Parse(std::string_view src, std::string_view filename = "");

// Prints a parsed (and possibly rewritten) file in gofmt's layout; with
// stable, tells whether formatting the result again is sure to give it
// back (see printer::Fprint).
errors::Result<std::string> Print(const Parsed& p, bool* stable = nullptr);

}  // namespace format

#endif  // TWINFORGE_PLATFORM_GO_FORMAT_FORMAT_H_
