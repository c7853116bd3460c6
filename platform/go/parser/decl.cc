// Declarations.
#include "platform/go/parser/parser_impl.h"

#include <algorithm>

#include "platform/go/token/unicode.h"

namespace parser {

using namespace ast;  // NOLINT: node types throughout

namespace {

// Appends r to s as UTF-8 (invalid values as U+FFFD).
void AppendRune(std::string* s, char32_t r) {
  if (r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) r = 0xFFFD;
  if (r < 0x80) {
    *s += char(r);
  } else if (r < 0x800) {
    *s += char(0xC0 | (r >> 6));
    *s += char(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    *s += char(0xE0 | (r >> 12));
    *s += char(0x80 | ((r >> 6) & 0x3F));
    *s += char(0x80 | (r & 0x3F));
  } else {
    *s += char(0xF0 | (r >> 18));
    *s += char(0x80 | ((r >> 12) & 0x3F));
    *s += char(0x80 | ((r >> 6) & 0x3F));
    *s += char(0x80 | (r & 0x3F));
  }
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of a string literal that the scanner accepted; false when it
// is not a well-formed literal.
bool Unquote(std::string_view lit, std::string* out) {
  out->clear();
  if (lit.size() < 2) return false;
  char q = lit[0];
  if (q != lit.back()) return false;
  std::string_view body = lit.substr(1, lit.size() - 2);
  if (q == '`') {
    if (body.find('`') != std::string_view::npos) return false;
    for (char c : body)
      if (c != '\r') *out += c;
    return true;
  }
  if (q != '"') return false;
  for (size_t i = 0; i < body.size();) {
    char c = body[i];
    if (c == '"' || c == '\n') return false;
    if (c != '\\') {
      *out += c;
      i++;
      continue;
    }
    if (++i >= body.size()) return false;
    char e = body[i++];
    switch (e) {
      case 'a': *out += '\a'; break;
      case 'b': *out += '\b'; break;
      case 'f': *out += '\f'; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      case 't': *out += '\t'; break;
      case 'v': *out += '\v'; break;
      case '\\': *out += '\\'; break;
      case '"': *out += '"'; break;
      case 'x': case 'u': case 'U': {
        int n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
        if (i + n > body.size()) return false;
        uint32_t v = 0;
        for (int k = 0; k < n; k++) {
          int d = Hex(body[i + k]);
          if (d < 0) return false;
          v = v * 16 + uint32_t(d);
        }
        i += n;
        if (e == 'x') {
          *out += char(v);
        } else {
          if (v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) return false;
          AppendRune(out, v);
        }
        break;
      }
      default: {
        if (e < '0' || e > '7' || i + 2 > body.size()) return false;
        uint32_t v = uint32_t(e - '0');
        for (int k = 0; k < 2; k++) {
          char d = body[i + k];
          if (d < '0' || d > '7') return false;
          v = v * 8 + uint32_t(d - '0');
        }
        if (v > 255) return false;
        i += 2;
        *out += char(v);
      }
    }
  }
  return true;
}

// Whether an import path literal names a valid path: non-empty, graphic,
// no spaces and none of the characters that import paths may not hold.
bool IsValidImport(std::string_view lit) {
  static constexpr std::string_view kIllegal = "!\"#$%&'()*,:;<=>?[\\]^{|}`";
  std::string s;
  if (!Unquote(lit, &s)) return false;
  for (size_t i = 0; i < s.size();) {
    size_t n;
    char32_t r = token::DecodeRune(std::string_view(s).substr(i), &n);
    i += n;
    if (r == token::RuneError || !token::IsGraphic(r) || token::IsSpace(r)) return false;
    if (r < 0x80 && kIllegal.find(char(r)) != std::string_view::npos) return false;
  }
  return !s.empty();
}

}  // namespace

// Whether x can only be a type element: a type literal, a ~term, or a
// union or parenthesis holding one.
bool Parser::IsTypeElem(Expr* x) {
  if (check_stack_) CheckStack();
  switch (x->kind) {
    case NodeKind::ArrayType: case NodeKind::StructType: case NodeKind::FuncType:
    case NodeKind::InterfaceType: case NodeKind::MapType: case NodeKind::ChanType:
      return true;
    case NodeKind::BinaryExpr: {
      auto* b = x->Cast<BinaryExpr>();
      return IsTypeElem(b->X) || IsTypeElem(b->Y);
    }
    case NodeKind::UnaryExpr: return x->Cast<UnaryExpr>()->Op == token::TILDE;
    case NodeKind::ParenExpr: return IsTypeElem(x->Cast<ParenExpr>()->X);
    default: return false;
  }
}

Spec* Parser::ParseImportSpec(CommentGroup* doc) {
  Ident* ident = nullptr;
  if (tok_ == token::PERIOD) {
    ident = NewIdent(pos_, ".");
    Next();
  } else if (tok_ == token::IDENT) {
    ident = ParseIdent();
  }
  Pos pos = pos_;
  std::string_view path;
  if (tok_ == token::STRING) {
    path = lit_;
    if (!IsValidImport(path)) Error(pos, "invalid import path: " + std::string(path));
    Next();
  } else {
    Expect(token::STRING);  // for its error handling
  }
  ExpectSemi();  // before reading the line comment
  auto* lit = N<BasicLit>();
  lit->ValuePos = pos;
  lit->Kind = token::STRING;
  lit->Value = path;
  auto* s = N<ImportSpec>();
  s->Doc = doc;
  s->Name = ident;
  s->Path = lit;
  s->Comment = line_comment_;
  imports_.push_back(s);
  return s;
}

Spec* Parser::ParseValueSpec(CommentGroup* doc, Token keyword, int iota) {
  Pos pos = pos_;
  auto* s = N<ValueSpec>();
  s->Doc = doc;
  s->Names = ParseIdentList();
  s->Type = TryIdentOrType();
  if (tok_ == token::ASSIGN) {
    Next();
    s->Values = ParseList(true);
  }
  ExpectSemi();  // before reading the line comment
  if (keyword == token::VAR) {
    if (!s->Type && s->Values.empty()) Error(pos, "missing variable type or initialization");
  } else if (keyword == token::CONST) {
    if (s->Values.empty() && (iota == 0 || s->Type)) Error(pos, "missing constant value");
  }
  s->Comment = line_comment_;
  return s;
}

void Parser::ParseGenericType(TypeSpec* spec, Pos open, Ident* name0, Expr* typ0) {
  List<Field*> list = ParseParameterList(name0, typ0, token::RBRACK);
  Pos close = Expect(token::RBRACK);
  spec->TypeParams = NewFieldList(open, list, close);
  // Type aliases cannot have type parameters; the type checker says so.
  if (tok_ == token::ASSIGN) {
    spec->Assign = pos_;
    Next();
  }
  spec->Type = ParseType();
}

namespace {

// For "type T[x ...": when x begins a type parameter list, the first
// parameter's name and the rest of x as its constraint (or null); else
// null and x.
struct Extracted {
  Ident* name;
  Expr* typ;
};

}  // namespace

Spec* Parser::ParseTypeSpec(CommentGroup* doc) {
  // A type parameter scope stays open for the rest of a group: count it
  // for the rest of the GenDecl.
  type_param_scopes_++;
  scope_++;
  if (scope_ > max_scope_) max_scope_ = scope_;
  auto* spec = N<TypeSpec>();
  spec->Doc = doc;
  spec->Name = ParseIdent();
  if (tok_ == token::LBRACK) {
    // An array type (type T [N]E) or type parameters (type T[P C] E).
    Pos lbrack = pos_;
    Next();
    if (tok_ == token::IDENT) {
      // P*C, P(C) or P|C may be an array length or a parameter with its
      // constraint: parse an expression and take it apart.
      Expr* x = ParseIdent();
      if (tok_ != token::LBRACK) {
        // [P ...: not an instance ([P[T]...]) so far.
        expr_lev_++;
        Expr* lhs = ParsePrimaryExpr(x);
        x = ParseBinaryExpr(lhs, token::LowestPrec + 1, false);
        expr_lev_--;
      }
      // Splits x into a parameter name and type where it reads as one.
      auto extract = [&](auto& self, Expr* e, bool force) -> Extracted {
        if (check_stack_) CheckStack();
        switch (e->kind) {
          case NodeKind::Ident: return {e->Cast<Ident>(), nullptr};
          case NodeKind::BinaryExpr: {
            auto* b = e->Cast<BinaryExpr>();
            if (b->Op == token::MUL) {
              Ident* name = b->X->As<Ident>();
              if (name && (force || IsTypeElem(b->Y))) {
                // x = name *b->Y
                auto* star = N<StarExpr>();
                star->Star = b->OpPos;
                star->X = b->Y;
                return {name, star};
              }
            } else if (b->Op == token::OR) {
              Extracted l = self(self, b->X, force || IsTypeElem(b->Y));
              if (l.name && l.typ) {
                // x = name lhs|b->Y
                auto* op = N<BinaryExpr>();
                *op = *b;
                op->X = l.typ;
                return {l.name, op};
              }
            }
            break;
          }
          case NodeKind::CallExpr: {
            auto* c = e->Cast<CallExpr>();
            Ident* name = c->Fun->As<Ident>();
            if (name && c->Args.size() == 1 && !token::IsValid(c->Ellipsis) &&
                (force || IsTypeElem(c->Args[0])))
              return {name, c->Args[0]};  // x = name (c->Args[0])
            break;
          }
          default:
            break;
        }
        return {nullptr, e};
      };
      Extracted ex = extract(extract, x, tok_ == token::COMMA);
      if (ex.name && (ex.typ || tok_ != token::RBRACK)) {
        ParseGenericType(spec, lbrack, ex.name, ex.typ);  // ex.typ may be null
      } else {
        spec->Type = ParseArrayType(lbrack, x);  // the array length
      }
    } else {
      spec->Type = ParseArrayType(lbrack, nullptr);
    }
  } else {
    // No type parameters.
    if (tok_ == token::ASSIGN) {
      spec->Assign = pos_;  // an alias
      Next();
    }
    spec->Type = ParseType();
  }
  ExpectSemi();  // before reading the line comment
  spec->Comment = line_comment_;
  return spec;
}

GenDecl* Parser::ParseGenDecl(Token keyword, SpecKind kind) {
  int outer_scopes = type_param_scopes_;
  struct Restore {
    Parser* p;
    int outer;
    ~Restore() {
      p->scope_ -= p->type_param_scopes_ - outer;
      p->type_param_scopes_ = outer;
    }
  } restore{this, outer_scopes};
  auto* d = N<GenDecl>();
  d->Doc = lead_comment_;
  d->TokPos = Expect(keyword);
  d->Tok = keyword;
  auto spec = [&](CommentGroup* doc, int iota) -> Spec* {
    switch (kind) {
      case kImportSpec: return ParseImportSpec(doc);
      case kTypeSpec: return ParseTypeSpec(doc);
      default: return ParseValueSpec(doc, keyword, iota);
    }
  };
  if (tok_ == token::LPAREN) {
    d->Lparen = pos_;
    Next();
    Scratch<Spec> list(this);
    for (int iota = 0; tok_ != token::RPAREN && tok_ != token::EOF_; iota++)
      list.push(spec(lead_comment_, iota));
    d->Specs = list.Done(arena_);
    d->Rparen = Expect(token::RPAREN);
    ExpectSemi();
  } else {
    d->Specs = One<Spec>(spec(nullptr, 0));
  }
  return d;
}

// Skips a function body by brace matching; the comments inside are still
// collected, and lexical errors still reported.
BlockStmt* Parser::SkipBody() {
  auto* b = N<BlockStmt>();
  b->Lbrace = Expect(token::LBRACE);
  // The token after "{" is scanned already; the scanner skips the rest.
  if (tok_ != token::RBRACE && tok_ != token::EOF_) {
    skip_depth_ = tok_ == token::LBRACE ? 2 : 1;
    // The line on which that token ends (a raw string may span lines).
    sc_.BeginSkip(sc_.TokenLine() + int(std::count(lit_.begin(), lit_.end(), '\n')));
    Next();
    skip_depth_ = 0;
    // Comments inside were grouped by Next; the closing brace or the end
    // is the current token now.
  }
  if (tok_ != token::RBRACE) {
    ErrorExpected(pos_, "'}'");
    return b;
  }
  b->Rbrace = pos_;
  Next();
  return b;
}

FuncDecl* Parser::ParseFuncDecl() {
  ScopeGuard scope(this, 2);
  auto* d = N<FuncDecl>();
  d->Doc = lead_comment_;
  Pos pos = Expect(token::FUNC);
  if (tok_ == token::LPAREN) {
    FieldList* tp;
    ParseParameters(false, &tp, &d->Recv);
  }
  d->Name = ParseIdent();
  FieldList *tparams, *params;
  ParseParameters(true, &tparams, &params);
  if (d->Recv && tparams) {
    // Methods cannot have type parameters; drop them to avoid follow-on
    // errors.
    Error(tparams->Opening, "method must have no type parameters");
    tparams = nullptr;
  }
  auto* ft = N<FuncType>();
  ft->Func = pos;
  ft->TypeParams = tparams;
  ft->Params = params;
  ft->Results = ParseResult();
  d->Type = ft;
  bool skip = mode_ & SkipFuncBodies;
  switch (tok_) {
    case token::LBRACE:
      d->Body = skip ? SkipBody() : ParseBody();
      ExpectSemi();
      break;
    case token::SEMICOLON:
      Next();
      if (tok_ == token::LBRACE) {
        // opening { of the function body on the next line
        Error(pos_, "unexpected semicolon or newline before {");
        d->Body = skip ? SkipBody() : ParseBody();
        ExpectSemi();
      }
      break;
    default:
      ExpectSemi();
  }
  return d;
}

Decl* Parser::ParseDecl(const TokenSet& sync) {
  switch (tok_) {
    case token::CONST: case token::VAR: return ParseGenDecl(tok_, kValueSpec);
    case token::TYPE: return ParseGenDecl(tok_, kTypeSpec);
    case token::FUNC: return ParseFuncDecl();
    default: {
      Pos pos = pos_;
      ErrorExpected(pos, "declaration");
      Advance(sync);
      auto* b = N<BadDecl>();
      b->From = pos;
      b->To = pos_;
      return b;
    }
  }
}

}  // namespace parser
