/*
 * Feeds Go source text to the parser and compares the resulting errors, comment groups and tree
 * shapes with fixed expectations. Small helpers turn a parse into strings: one joins the whole
 * error list, one keeps the first entry, and one builds long repeated input. The table tests run
 * through these helpers, while the tree tests call the parse functions directly and walk the
 * declarations by index. Several tests parse the same text in two modes, so that a mode may change
 * what is kept but not what is reported. Positions are compared as file:line:col text, with
 * columns counted in bytes from 1.
 */
#include "platform/go/parser/parser.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "platform/go/ast/walk.h"

namespace parser {
namespace {

// The errors of a parse, one "file:line:col: message" per line.
std::string Errors(std::string src, unsigned mode = ParseComments) {
  token::FileSet fs;
  ParseResult r = ParseFile(&fs, "x.go", std::move(src), mode);
  // A null tree fails the test here without ending it, because the errors are read from the result
  // and not from the tree.
  EXPECT_NE(r.file, nullptr);
  std::string out;
  for (auto& e : r.errors.List()) out += e.String() + "\n";
  return out;
}

// Gives an empty string for a parse without errors, so a table row can use "" to mean that the
// input is accepted. The list is sorted by position, so this is the earliest error in the source,
// not necessarily the one found first.
std::string FirstError(std::string src, unsigned mode = ParseComments) {
  token::FileSet fs;
  ParseResult r = ParseFile(&fs, "x.go", std::move(src), mode);
  return r.errors.empty() ? "" : r.errors[0].String();
}

std::string Rep(std::string_view s, int n) {
  std::string out;
  // The count must not be negative: in this product it would convert to a huge unsigned size. A
  // count of zero gives an empty string.
  out.reserve(s.size() * n);
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// Malformed input: each gets the toolchain's first error (checked against
// go/parser), and nothing crashes or overflows the stack.
TEST(Parser, BadInput) {
  // The source is a std::string because one row holds a NUL byte and needs the explicit length 21:
  // 10 bytes for the first line, 9 for "var x = 1", then the NUL and the newline. The deep rows
  // pin where parsing gives up. For "100000 (" the prefix takes 8 columns and the parentheses end
  // at 100008, so the error is at the operand, 100009. For "100000 blocks" the first brace is at
  // column 10 and the error at 1009, the 1000th brace: the scope limit strikes long before the
  // nesting limit.
  struct Case {
    const char* name;
    std::string src;
    const char* want;
  } cases[] = {
      {"unterminated string", "package p\nvar s = \"abc\n", "x.go:2:9: string literal not terminated"},
      {"unterminated raw string", "package p\nvar s = `abc\n", "x.go:2:9: raw string literal not terminated"},
      {"unterminated comment", "package p\n/* abc\n", "x.go:2:1: comment not terminated"},
      {"unterminated rune", "package p\nvar r = 'a\n", "x.go:2:9: rune literal not terminated"},
      {"stray brace", "package p\n}\nfunc f() {}\n", "x.go:2:1: expected declaration, found '}'"},
      {"stray closing brace", "package p\nfunc f() { } }\n", "x.go:2:14: expected declaration, found '}'"},
      {"func( at end", "package p\nfunc(", "x.go:2:6: expected ')', found 'EOF'"},
      {"invalid UTF-8", "package p\nvar x\xff = 1\n", "x.go:2:6: illegal UTF-8 encoding"},
      {"NUL byte", std::string("package p\nvar x = 1\0\n", 21), "x.go:2:10: illegal character NUL"},
      {"BOM inside", "package p\nvar x = \xef\xbb\xbf" "1\n", "x.go:2:9: illegal byte order mark"},
      {"empty file", "", "x.go:1:1: expected 'package', found 'EOF'"},
      {"no package clause", "func f() {}\n", "x.go:1:1: expected 'package', found 'func'"},
      {"bad import path", "package p\nimport \"a b\"\n", "x.go:2:8: invalid import path: \"a b\""},
      {"method type parameters", "package p\nfunc (T) m[P any]() {}\n", "x.go:2:11: method must have no type parameters"},
      {"bad line directive", "package p\n//line :0\nvar x int\n", "x.go:2:9: invalid line number: 0"},
      {"100000 (", "package p\nvar x = " + Rep("(", 100000) + "1" + Rep(")", 100000) + "\n",
       "x.go:2:100009: exceeded max nesting depth"},
      {"100000 unclosed (", "package p\nvar x = " + Rep("(", 100000) + "\n",
       "x.go:2:100010: exceeded max nesting depth"},
      {"100000 selectors", "package p\nvar x = a" + Rep(".b", 100000) + "\n",
       "x.go:2:200008: exceeded max nesting depth"},
      {"100000 stars", "package p\nvar x " + Rep("*", 100000) + "int\n",
       "x.go:2:100007: exceeded max nesting depth"},
      {"100000 blocks", "package p\nfunc f() " + Rep("{", 100000) + Rep("}", 100000) + "\n",
       "x.go:2:1009: exceeded max scope depth during object resolution"},
      {"missing if condition", "package p\nfunc f() { if {} }\n", "x.go:2:15: missing condition in if statement"},
      {"composite literal in if", "package p\nfunc f() { if x := T{}; x {} }\n", "x.go:2:15: expected boolean expression, found assignment (missing parentheses around composite literal?)"},
      {"3-index slice", "package p\nvar _ = a[1::3]\n", "x.go:2:12: 2nd index required in 3-index slice"},
      {"mixed parameters", "package p\nfunc f(a int, string) {}\n", "x.go:2:8: mixed named and unnamed parameters"},
  };
  // The row name is added to the failure text, since the sources themselves can be hundreds of
  // kilobytes of one repeated character.
  for (auto& c : cases) EXPECT_EQ(FirstError(c.src), c.want) << c.name;
}

// Nesting the toolchain accepts is accepted too, also deeper than the
// native stack allows: the parse moves to a thread with a large stack.
TEST(Parser, DeepButAccepted) {
  // These rows have no expected text because they must all parse without errors. Literal braces
  // reach 100000 here, a depth at which the parentheses of the malformed table are refused, so the
  // two constructs do not use up the nesting limit at the same rate.
  struct Case {
    const char* name;
    std::string src;
  } cases[] = {
      {"30000 (", "package p\nvar x = " + Rep("(", 30000) + "1" + Rep(")", 30000) + "\n"},
      {"100000 nested literals", "package p\nvar x = T" + Rep("{", 100000) + Rep("}", 100000) + "\n"},
      {"long operator chain", "package p\nvar x = a" + Rep("+a", 30000) + "\n"},
      {"BOM at start", "\xef\xbb\xbfpackage p\n"},
  };
  // Compares the full error list, so an error at any point fails the row.
  for (auto& c : cases) EXPECT_EQ(Errors(c.src), "") << c.name;
}

// Has the signature pthread_create asks for. One string serves as input and output: the source
// goes in and the joined error list comes back in its place.
void* ParseOnSmallStack(void* arg) {
  // The caller keeps ownership of the string and must leave it alone until the thread is joined.
  auto* src = static_cast<std::string*>(arg);
  *src = Errors(*src);
  return nullptr;
}

// Nests 20000 parentheses, well under kMaxNestLev, so the depth is legal and the parse must end
// without errors however little stack its caller has.
TEST(Parser, SmallCallerStack) {
  // 64 KiB of stack would overflow at a few hundred levels without the
  // retry on a large stack.
  std::string io = "package p\nvar x = " + Rep("(", 20000) + "1" + Rep(")", 20000) + "\n";
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // The size has to be set before pthread_create, which reads the attributes at that moment.
  // Spread over 20000 levels, 256 * 1024 bytes leave about 13 bytes a level, far too few for
  // recursive calls.
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t th;
  // A fatal assertion is needed: if creation failed, th would hold no thread, and joining it would
  // be undefined.
  ASSERT_EQ(pthread_create(&th, &attr, ParseOnSmallStack, &io), 0);
  // The join must come before io is read or goes out of scope, as the thread writes its result
  // into this local string.
  pthread_join(th, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(io, "");
}

// The stray parenthesis is inside the first function, and the test pins both the errors and what
// remains of the tree.
TEST(Parser, PartialTreeWithErrors) {
  token::FileSet fs;
  ParseResult r = ParseFile(&fs, "x.go", "package p\nfunc f() {\nvar x = )\n}\nfunc g() {}\n", ParseComments);
  // Fatal, because the next line indexes the first error.
  ASSERT_FALSE(r.errors.empty());
  EXPECT_EQ(r.errors[0].String(), "x.go:3:9: expected operand, found ')'");
  // As in the toolchain, recovery runs to the end: f is the only decl.
  ASSERT_EQ(r.errors.Len(), 2u);
  // The end of input is reported one column past the last newline: "func g() {}" fills columns 1
  // to 11, the newline is at 12, and EOF at 13.
  EXPECT_EQ(r.errors[1].String(), "x.go:5:13: expected ';', found 'EOF'");
  EXPECT_EQ(r.file->Name->Name, "p");
  ASSERT_EQ(r.file->Decls.size(), 1u);
  EXPECT_EQ(r.file->Decls[0]->Cast<ast::FuncDecl>()->Name->Name, "f");
  // The same error list, seen through Err(), must count as a failure even though a tree was
  // returned.
  EXPECT_FALSE(r.Err().ok());
}

// Comment groups, doc and line comments are as the toolchain makes them.
TEST(Parser, CommentsAndDocs) {
  std::string src =
      "// Package p doc.\n"
      "package p\n"
      "\n"
      "// not a doc: blank line follows\n"
      "\n"
      "// T doc\n"
      "// line 2\n"
      "type T struct {\n"
      "\t// F doc\n"
      "\tF int // F line\n"
      "\tG int /* G line */ /* same group */\n"
      "}\n"
      "\n"
      "var x = 1 // x line\n"
      "func f() {\n"
      "\t// inside\n"
      "}\n";
  // Both modes share one set of expectations, so the comment inside the skipped body must be
  // recorded at the same place as in a full parse.
  for (unsigned mode : {unsigned(ParseComments), unsigned(ParseComments | SkipFuncBodies)}) {
    token::FileSet fs;
    ParseResult r = ParseFile(&fs, "x.go", src, mode);
    ASSERT_TRUE(r.errors.empty()) << r.errors.String();
    ast::File* f = r.file.get();
    ASSERT_NE(f->Doc, nullptr);
    EXPECT_EQ(f->Doc->Text(), "Package p doc.\n");
    std::vector<std::string> groups;
    for (auto* g : f->Comments)
      groups.push_back(fs.PositionOf(g->Pos()).String() + "-" + fs.PositionOf(g->End()).String());
    std::vector<std::string> want = {"x.go:1:1-x.go:1:18", "x.go:4:1-x.go:4:33", "x.go:6:1-x.go:7:10",
                                     "x.go:9:2-x.go:9:10", "x.go:10:8-x.go:10:17",
                                     "x.go:11:8-x.go:11:37", "x.go:14:11-x.go:14:20",
                                     "x.go:16:2-x.go:16:11"};
    EXPECT_EQ(groups, want) << mode;
    auto* gd = f->Decls[0]->Cast<ast::GenDecl>();
    EXPECT_EQ(ast::Text(gd->Doc), "T doc\nline 2\n");
    auto* st = gd->Specs[0]->Cast<ast::TypeSpec>()->Type->Cast<ast::StructType>();
    EXPECT_EQ(ast::Text(st->Fields->List[0]->Doc), "F doc\n");
    EXPECT_EQ(ast::Text(st->Fields->List[0]->Comment), "F line\n");
    // A block comment keeps the space after its opening mark, whereas the line comments above lose
    // theirs. Trailing blanks are dropped in both.
    EXPECT_EQ(ast::Text(st->Fields->List[1]->Comment), " G line\n same group\n");
    auto* vs = f->Decls[1]->Cast<ast::GenDecl>()->Specs[0]->Cast<ast::ValueSpec>();
    EXPECT_EQ(ast::Text(vs->Comment), "x line\n");
    auto* fd = f->Decls[2]->Cast<ast::FuncDecl>();
    ASSERT_NE(fd->Body, nullptr);
    // The closing brace is at 17:1 and the end is just past it. In declarations mode this shows
    // that brace matching stopped at the right brace.
    EXPECT_EQ(fs.PositionOf(fd->End()).String(), "x.go:17:2");
    if (mode & SkipFuncBodies) EXPECT_TRUE(fd->Body->List.empty());
  }
}

// Declarations mode skips bodies but sees line directives inside them and
// keeps the comment grouping of a full parse.
TEST(Parser, DeclarationsModeBodies) {
  // The body hides braces in a rune and in a string, and a raw string spans two lines. Counting
  // either brace would end the body early, and missing the newline in the raw string would upset
  // the grouping by line.
  std::string src =
      "package p\n"
      "func f() {\n"
      "\tx := `a\n"
      "b` // after raw\n"
      "\ty := '}' + \"}\" /* c1 */ // c2\n"
      "\t// c3\n"
      "\tz := 1 /* c4 */\n"
      "//line other.go:100\n"
      "}\n"
      "func g() {}\n";
  std::vector<std::string> full, decls;
  for (unsigned mode : {unsigned(ParseComments), unsigned(ParseComments | SkipFuncBodies)}) {
    token::FileSet fs;
    ParseResult r = ParseFile(&fs, "x.go", src, mode);
    auto& out = mode & SkipFuncBodies ? decls : full;
    // Errors go into the same list as the comments, so a mode that reports something extra cannot
    // compare equal.
    for (auto& e : r.errors.List()) out.push_back("error " + e.String());
    for (auto* g : r.file->Comments)
      out.push_back(fs.PositionOf(g->Pos()).String() + " " + std::to_string(g->List.size()));
    out.push_back(fs.PositionOf(r.file->Decls.back()->Pos()).String());
  }
  EXPECT_EQ(decls, full);
  EXPECT_EQ(full.back(), "other.go:101");  // the column is unknown
  // Guards against a hollow match, in which both modes recorded next to nothing.
  ASSERT_GE(full.size(), 4u);
}

// Skipped bodies are searched 16 bytes at a time: with comments, strings
// and token bytes shifted across every offset of a block, declarations
// mode still groups the comments as a full parse does.
TEST(Parser, DeclarationsModeBodiesAtEveryOffset) {
  // Reduces a parse to its errors and, for each comment group, its start and number of comments. A
  // wrong merge or split changes the text even when no comment is lost.
  auto dump = [](const std::string& src, unsigned mode) {
    token::FileSet fs;
    ParseResult r = ParseFile(&fs, "x.go", src, mode);
    std::string out;
    for (auto& e : r.errors.List()) out += "error " + e.String() + "\n";
    for (auto* g : r.file->Comments)
      out += fs.PositionOf(g->Pos()).String() + " " + std::to_string(g->List.size()) + "\n";
    return out;
  };
  // Shifts of 0 to 33 bytes cover two whole 16-byte blocks and a little more, so tokens also fall
  // across block borders.
  for (int k = 0; k < 34; k++) {
    // The three paddings are spaces, tabs and a complete statement with a growing identifier, so
    // the bytes before a comment are either blanks or part of real tokens.
    for (std::string pad : {std::string(k, ' '), std::string(k, '\t'), "_ = x" + std::string(k, 'y') + ";"}) {
      // The padding is repeated, so its shifts add up: the first comment moves by one padding and
      // the last by three. The quoted brace after the raw string must not count as an opening
      // brace.
      std::string src = "package p\nfunc f() {" + pad + "a := 1 /* c1 */ // c2\n\t// c3\n" + pad +
                        "b := `x\n` + \"{\" /* c4 */\n" + pad + "/* c5 */ }\nfunc g() {" + pad + "}\n";
      std::string full = dump(src, ParseComments);
      EXPECT_EQ(dump(src, ParseComments | SkipFuncBodies), full) << src;
      // Checks that the generated source is valid, since two parses that failed alike would pass
      // the comparison above.
      EXPECT_EQ(full.find("error"), std::string::npos) << full;
    }
  }
}

TEST(Parser, GenericsAndTypeSets) {
  std::string src =
      "package p\n"
      "type Number interface { ~int | ~float64 | string }\n"
      "type Pair[K comparable, V any] struct { k K; v V }\n"
      "type A [N]int\n"
      "type B[P *C] struct{}\n"
      "type D[P *C,] struct{}\n"
      "func Map[S ~[]E, E any](s S, f func(E) E) S { return s }\n"
      "var _ = Map[[]int, int]\n"
      "var _ Pair[string, int]\n";
  token::FileSet fs;
  ParseResult r = ParseFile(&fs, "x.go", src, ParseComments);
  ASSERT_TRUE(r.errors.empty()) << r.errors.String();
  // Fetches the first spec of a declaration by its place in the source, counting from 0. It holds
  // for type and var declarations; index 5 is the function Map and is cast separately below.
  auto spec = [&](int i) { return r.file->Decls[i]->Cast<ast::GenDecl>()->Specs[0]; };
  // ~int | ~float64 | string: a left-deep union of ~terms.
  auto* it = spec(0)->Cast<ast::TypeSpec>()->Type->Cast<ast::InterfaceType>();
  // The union groups as (~int | ~float64) | string, so the outer node's X is itself a union, and
  // the X of that one is ~int.
  auto* u = it->Methods->List[0]->Type->As<ast::BinaryExpr>();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->Op, token::OR);
  ASSERT_NE(u->X->As<ast::BinaryExpr>(), nullptr);
  EXPECT_EQ(u->X->Cast<ast::BinaryExpr>()->X->Cast<ast::UnaryExpr>()->Op, token::TILDE);
  EXPECT_EQ(spec(1)->Cast<ast::TypeSpec>()->TypeParams->NumFields(), 2);
  // type A [N]int and type B[P *C] are arrays (P*C is a length), as in
  // the toolchain; the trailing comma makes D's P *C a type parameter.
  for (int i : {2, 3}) {
    EXPECT_EQ(spec(i)->Cast<ast::TypeSpec>()->TypeParams, nullptr);
    EXPECT_EQ(spec(i)->Cast<ast::TypeSpec>()->Type->kind, ast::NodeKind::ArrayType);
  }
  ASSERT_NE(spec(4)->Cast<ast::TypeSpec>()->TypeParams, nullptr);
  EXPECT_EQ(spec(4)->Cast<ast::TypeSpec>()->TypeParams->List[0]->Type->kind, ast::NodeKind::StarExpr);
  auto* fd = r.file->Decls[5]->Cast<ast::FuncDecl>();
  EXPECT_EQ(fd->Type->TypeParams->NumFields(), 2);
  // Two type arguments in the brackets make an IndexListExpr, and the null check guards the access
  // to its list.
  auto* inst = spec(6)->Cast<ast::ValueSpec>()->Values[0]->As<ast::IndexListExpr>();
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->Indices.size(), 2u);
  EXPECT_EQ(r.file->Imports.size(), 0u);
}

// DeclarationErrors: the scopes are those of Go's object resolution
// (checked against go/parser), quirks included.
TEST(Parser, DeclarationErrors) {
  // A redeclaration is reported at the later name, with the earlier position on a second,
  // tab-indented line. The receiver row expects no such second line. For ":=" the position is that
  // of the first name on the left: x at column 17, not the operator at 19.
  struct Case {
    const char* name;
    const char* src;
    const char* want;  // first error, or "" for none
  } cases[] = {
      {"var twice", "package p\nvar a, b int\nvar a = 1\n",
       "x.go:3:5: a redeclared in this block\n\tprevious declaration at x.go:2:5"},
      {"func twice, init many", "package p\nfunc f() {}\nfunc f() {}\nfunc init() {}\nfunc init() {}\n",
       "x.go:3:6: f redeclared in this block\n\tprevious declaration at x.go:2:6"},
      {"parameters share the body's scope", "package p\nfunc f(x int) { x := 1; _ = x }\n",
       "x.go:2:17: no new variables on left side of :="},
      {"inner block may shadow", "package p\nfunc f(x int) { { x := 1; _ = x } }\n", ""},
      {"label undefined in a function literal", "package p\nfunc f() {\nL:\n\tfor { func() { break L }() }\n}\n",
       "x.go:4:23: label L undefined"},
      {"label twice", "package p\nfunc f() {\nL:\nL:\n\tfor {}\n}\n",
       "x.go:4:1: L redeclared in this block\n\tprevious declaration at x.go:3:1"},
      {"struct field twice", "package p\ntype T struct { a int; a string }\n",
       "x.go:2:24: a redeclared in this block\n\tprevious declaration at x.go:2:17"},
      {"type parameter scope stays open in a group", "package p\ntype (\n\tA[T any] int\n\tT int\n)\n",
       "x.go:4:2: T redeclared in this block\n\tprevious declaration at x.go:3:4"},
      {"receiver type parameter", "package p\ntype T[P any] int\nfunc (T[P]) m(P int) {}\n",
       "x.go:3:15: P redeclared in this block"},
      {"type switch guard has its own scope", "package p\nfunc f(y any) { switch x := 1; x := y.(type) { default: _ = x } }\n", ""},
      {"range body is a new block", "package p\nfunc f(s []int) { for i, v := range s { i := 1; _, _ = i, v } }\n", ""},
  };
  // Each row is parsed twice. The second run leaves out DeclarationErrors and must report nothing,
  // which also shows that the row's syntax is valid.
  for (auto& c : cases) {
    EXPECT_EQ(FirstError(c.src, ParseComments | DeclarationErrors), c.want) << c.name;
    EXPECT_EQ(Errors(c.src), "") << c.name << ": reported only in DeclarationErrors mode";
  }
}

TEST(Parser, ImportsAndModes) {
  std::string src = "package p\nimport (\n\t\"fmt\"\n\tx \"os\"\n)\nimport . \"strings\"\nvar v = 1\n";
  token::FileSet fs;
  ParseResult r = ParseFile(&fs, "x.go", src, ImportsOnly);
  ASSERT_TRUE(r.errors.empty());
  ASSERT_EQ(r.file->Imports.size(), 3u);
  EXPECT_EQ(r.file->Imports[0]->Path->Value, "\"fmt\"");
  EXPECT_EQ(r.file->Imports[1]->Name->Name, "x");
  EXPECT_EQ(r.file->Imports[2]->Name->Name, ".");
  // The parenthesized group counts as one declaration with two specs, so three imports give two
  // declarations. The var declaration is absent because the parse stops after the imports.
  EXPECT_EQ(r.file->Decls.size(), 2u);
  EXPECT_TRUE(r.file->Comments.empty());
  // Comments are kept only with ParseComments, also in skipped bodies.
  for (unsigned mode : {0u, unsigned(SkipFuncBodies)}) {
    // The same FileSet takes y.go once per mode, next to x.go from above, so a repeated file name
    // must be accepted.
    ParseResult r2 = ParseFile(&fs, "y.go", "package p // c\nfunc f() { /* c */ }\n", mode);
    EXPECT_TRUE(r2.errors.empty());
    EXPECT_TRUE(r2.file->Comments.empty()) << mode;
  }
  // The blank name is at column 9, but the error is placed at column 10, just after it.
  EXPECT_EQ(Errors("package _\n", DeclarationErrors), "x.go:1:10: invalid package name _\n");
}

// The paths are relative, so the test has to run in a directory that contains testdata.
TEST(Parser, FromDisk) {
  token::FileSet fs;
  ParseResult missing = ParseFileFromDisk(&fs, "no/such.go", ParseComments);
  EXPECT_EQ(missing.file, nullptr);
  EXPECT_EQ(missing.errors.String(), "open no/such.go: no such file or directory");
  // A directory can be opened but not read as a file, so the message begins with "read" where the
  // missing file gave "open".
  ParseResult dir = ParseFileFromDisk(&fs, ".", ParseComments);
  EXPECT_EQ(dir.errors.String(), "read .: is a directory");
  ParseResult ok = ParseFileFromDisk(&fs, "testdata/small.go", ParseComments);
  ASSERT_NE(ok.file, nullptr);
  EXPECT_TRUE(ok.errors.empty()) << ok.errors.String();
  EXPECT_EQ(ok.file->Name->Name, "small");
  ASSERT_EQ(ok.file->Imports.size(), 1u);
  EXPECT_EQ(ok.file->Imports[0]->Path->Value, "\"fmt\"");
  // The position carries the path just as it was passed in, and the end column is one past the
  // comment's last byte.
  EXPECT_EQ(fs.PositionOf(ok.file->Comments[0]->End()).String(), "testdata/small.go:1:31");
}

}  // namespace
}  // namespace parser
