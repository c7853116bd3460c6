#include "platform/go/parser/parser.h"

#include <pthread.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>

#include "platform/go/parser/parser_impl.h"

namespace parser {

namespace {

constexpr size_t kStackReserve = 256 * 1024;     // kept free below the parser
constexpr size_t kBigStack = size_t(1) << 30;    // for the retry of deep input

// The lowest usable address of the current thread's stack, or nullptr.
// Looked up once per thread (for the main thread it means reading
// /proc/self/maps).
const char* StackLimit() {
  thread_local const char* limit = nullptr;
  thread_local bool known = false;
  if (known) return limit;
  known = true;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return nullptr;
  void* addr = nullptr;
  size_t size = 0;
  int rc = pthread_attr_getstack(&attr, &addr, &size);
  pthread_attr_destroy(&attr);
  if (rc != 0 || !addr) return nullptr;
  limit = static_cast<const char*>(addr) + kStackReserve;
  return limit;
}

}  // namespace

Parser::Parser(token::FileSet* fset, ast::File* f, unsigned mode, bool check_stack)
    : f_(f), arena_(f->arena), mode_(mode), check_stack_(check_stack) {
  const std::string& src = f->source;
  file_ = f->TokFile;
  // The line table: the start of every line (an empty file keeps its {0}).
  if (!src.empty()) file_->SetLinesForContent(src);
  if (check_stack_) stack_limit_ = StackLimit();
  unsigned smode = (mode & ParseComments) ? scanner::ScanComments : 0;
  sc_.Init(file_, src, [this](Pos pos, std::string_view msg) {
    errors.Add(file_->PositionFor(pos, true), std::string(msg));
  }, smode, [this](std::string_view s) { return arena_.Intern(s); });
  Next();
}

ast::Comment* Parser::ConsumeComment(int* endline) {
  // A /* comment may span lines.
  *endline = sc_.TokenLine();
  if (lit_.size() > 1 && lit_[1] == '*')
    *endline += int(std::count(lit_.begin(), lit_.end(), '\n'));
  auto* c = N<ast::Comment>();
  c->Slash = pos_;
  c->Text = lit_;
  Next0();
  return c;
}

// A group of comments, each starting at most n lines after the previous
// one ended.
ast::CommentGroup* Parser::ConsumeCommentGroup(int n, int* endline) {
  Scratch<ast::Comment> list(this);
  *endline = sc_.TokenLine();
  while (tok_ == token::COMMENT && sc_.TokenLine() <= *endline + n) {
    list.push(ConsumeComment(endline));
    if (Skipped()) break;  // tokens of a skipped body lie between
  }
  auto* g = N<ast::CommentGroup>();
  g->List = list.Done(arena_);
  comments_.push_back(g);
  return g;
}

// Groups the comments before the next token: a group on the same line as
// the previous token (ending its line) is the line comment; a group ending
// on the line before the next token is the lead comment.
void Parser::NextComments(int prev_line) {
  // In a skipped body, the comments between two skipped tokens form one
  // batch each, as they would between two parsed tokens.
  while (tok_ == token::COMMENT) {
    if (skip_depth_) prev_line = skip_prev_line_;
    ast::CommentGroup* comment = nullptr;
    int endline;
    if (sc_.TokenLine() == prev_line) {
      comment = ConsumeCommentGroup(0, &endline);
      if (sc_.TokenLine() != endline || tok_ == token::EOF_) line_comment_ = comment;
    }
    endline = -1;
    while (tok_ == token::COMMENT && !(comment && Skipped())) comment = ConsumeCommentGroup(1, &endline);
    if (tok_ == token::COMMENT) continue;  // a new batch after skipped tokens
    if (endline + 1 == sc_.TokenLine()) lead_comment_ = comment;
  }
}

void Parser::Error(Pos pos, std::string_view msg) {
  token::Position epos = file_->PositionFor(pos, true);
  if (!(mode_ & AllErrors)) {
    size_t n = errors.Len();
    if (n > 0 && errors[n - 1].Pos.Line == epos.Line) return;  // likely spurious
    if (n > 10) throw Bailout{};
  }
  errors.Add(std::move(epos), std::string(msg));
}

void Parser::ErrorExpected(Pos pos, std::string_view msg) {
  std::string m = "expected ";
  m += msg;
  if (pos == pos_) {
    if (tok_ == token::SEMICOLON && lit_ == "\n") {
      m += ", found newline";
    } else if (token::IsLiteral(tok_)) {
      m += ", found ";
      m += lit_;
    } else {
      m += ", found '";
      m += token::String(tok_);
      m += "'";
    }
  }
  Error(pos, m);
}

void Parser::ExpectFailed(Token tok) {
  ErrorExpected(pos_, "'" + std::string(token::String(tok)) + "'");
}

// Like Expect, but NoPos when the token is missing.
token::Pos Parser::Expect2(Token tok) {
  Pos pos = token::NoPos;
  if (tok_ == tok) pos = pos_;
  else ErrorExpected(pos_, "'" + std::string(token::String(tok)) + "'");
  Next();
  return pos;
}

token::Pos Parser::ExpectClosing(Token tok, std::string_view context) {
  if (tok_ != tok && tok_ == token::SEMICOLON && lit_ == "\n") {
    Error(pos_, "missing ',' before newline in " + std::string(context));
    Next();
  }
  return Expect(tok);
}

static constexpr TokenSet kStmtStart = {
    token::BREAK, token::CONST, token::CONTINUE, token::DEFER, token::FALLTHROUGH,
    token::FOR, token::GO, token::GOTO, token::IF, token::RETURN, token::SELECT,
    token::SWITCH, token::TYPE, token::VAR};

void Parser::ExpectSemi() {
  // A semicolon may be omitted before a closing ")" or "}".
  if (tok_ == token::RPAREN || tok_ == token::RBRACE) return;
  switch (tok_) {
    case token::COMMA:
      ErrorExpected(pos_, "';'");
      Next();
      break;
    case token::SEMICOLON:
      Next();
      break;
    default:
      ErrorExpected(pos_, "';'");
      Advance(kStmtStart);
  }
}

bool Parser::AtComma(std::string_view context, Token follow) {
  if (tok_ == token::COMMA) return true;
  if (tok_ != follow) {
    std::string msg = "missing ','";
    if (tok_ == token::SEMICOLON && lit_ == "\n") msg += " before newline";
    Error(pos_, msg + " in " + std::string(context));
    return true;  // "insert" the comma and go on
  }
  return false;
}

// Skips to the next token of the set, making sure the parser does not
// stop at the same synchronization point more than a few times.
void Parser::Advance(const TokenSet& to) {
  for (; tok_ != token::EOF_; Next()) {
    if (to[tok_]) {
      if (pos_ == sync_pos_ && sync_cnt_ < 10) {
        sync_cnt_++;
        return;
      }
      if (pos_ > sync_pos_) {
        sync_pos_ = pos_;
        sync_cnt_ = 0;
        return;
      }
    }
  }
}

token::Pos Parser::SafePos(Pos p) const {
  Pos end = file_->Base() + file_->Size();
  if (p < file_->Base() || p > end) return end;
  return p;
}

void Parser::NestTooDeep() {
  Error(pos_, "exceeded max nesting depth");
  throw Bailout{};
}

ast::BadExpr* Parser::Bad(Pos from, Pos to) {
  auto* b = N<ast::BadExpr>();
  b->From = from;
  b->To = to;
  return b;
}


void Parser::ParseFile() {
  // Errors before the package clause (such as a bad first token) end the
  // parse at once.
  if (!errors.empty()) return;
  f_->Doc = lead_comment_;
  f_->Package = Expect(token::PACKAGE);
  f_->Name = ParseIdent();
  if (f_->Name->Name == "_" && (mode_ & DeclarationErrors)) Error(pos_, "invalid package name _");
  ExpectSemi();
  if (!errors.empty()) return;
  complete_ = true;  // the tree is kept from here on, errors or not
  if (mode_ & PackageClauseOnly) return;
  while (tok_ == token::IMPORT) decls_.push_back(ParseGenDecl(token::IMPORT, kImportSpec));
  if (mode_ & ImportsOnly) return;
  static constexpr TokenSet kDeclStart = {token::CONST, token::TYPE, token::VAR};
  while (tok_ != token::EOF_) decls_.push_back(ParseDecl(kDeclStart));
}

// Hands what was parsed to the file, also after a bailout.
void Parser::Finish() {
  f_->Decls = ast::List<ast::Decl*>::Make(arena_, decls_);
  f_->Imports = ast::List<ast::ImportSpec*>::Make(arena_, imports_);
  f_->Comments = ast::List<ast::CommentGroup*>::Make(arena_, comments_);
}

namespace {

struct Job {
  token::FileSet* fset;
  ast::File* file;
  unsigned mode;
  scanner::ErrorList errors;
  bool stack_low = false;
};

void RunParser(Job* job, bool check_stack) {
  try {
    Parser parser(job->fset, job->file, job->mode, check_stack);
    bool bailed = false;
    try {
      parser.ParseFile();
    } catch (const Bailout&) {
      bailed = true;
    }
    parser.Finish();
    job->errors = std::move(parser.errors);
    // Go's object resolution, run on every complete tree unless skipped,
    // rejects scopes nested more than 1000 deep; so does this check.
    if (!bailed && parser.Complete() && !(job->mode & SkipObjectResolution)) {
      token::Pos deep = parser.MayNestDeep() ? DeepScope(job->file) : token::NoPos;
      if (token::IsValid(deep)) {
        job->errors.Add(job->file->TokFile->PositionFor(deep, true),
                        "exceeded max scope depth during object resolution");
      } else if (job->mode & DeclarationErrors) {
        // Reported as parse errors are: one per line, at most 11 in all
        // unless AllErrors.
        bool stopped = false;
        CheckDeclarations(job->file, [&](token::Pos pos, std::string msg) {
          if (stopped) return;
          token::Position epos = job->file->TokFile->PositionFor(pos, true);
          if (!(job->mode & AllErrors)) {
            size_t n = job->errors.Len();
            if (n > 0 && job->errors[n - 1].Pos.Line == epos.Line) return;
            if (n > 10) {
              stopped = true;
              return;
            }
          }
          job->errors.Add(std::move(epos), std::move(msg));
        });
      }
    }
  } catch (const StackLow&) {
    job->stack_low = true;
  }
}

void* RunOnBigStack(void* arg) {
  RunParser(static_cast<Job*>(arg), false);
  return nullptr;
}

}  // namespace

ParseResult ParseFile(token::FileSet* fset, std::string_view filename, std::string src,
                      unsigned mode) {
  ParseResult r;
  r.file = std::make_unique<ast::File>();
  ast::File* f = r.file.get();
  if (src.size() > size_t(1) << 30) {
    r.errors.Add(token::Position{std::string(filename), 0, 0, 0}, "file too large");
  } else {
    f->source = std::move(src);
    f->TokFile = fset->AddFile(std::string(filename), -1, int(f->source.size()));
    Job job{fset, f, mode, {}, false};
    if (!f->TokFile) {
      job.errors.Add(token::Position{std::string(filename), 0, 0, 0}, "file does not fit the position table");
    } else {
      RunParser(&job, true);
      if (job.stack_low) {
        // Deep nesting: parse again on a thread with a large stack, with
        // the nesting limit as the only bound.
        f->Doc = nullptr;
        f->Name = nullptr;
        f->Package = token::NoPos;
        job.stack_low = false;
        pthread_attr_t attr;
        pthread_t th;
        bool ran = false;
        if (pthread_attr_init(&attr) == 0) {
          if (pthread_attr_setstacksize(&attr, kBigStack) == 0 &&
              pthread_create(&th, &attr, RunOnBigStack, &job) == 0) {
            pthread_join(th, nullptr);
            ran = true;
          }
          pthread_attr_destroy(&attr);
        }
        if (!ran) job.errors.Add(fset->PositionOf(f->TokFile->Base()), "exceeded max nesting depth");
      }
    }
    r.errors = std::move(job.errors);
  }
  if (!f->Name) f->Name = f->New<ast::Ident>();
  r.errors.Sort();
  return r;
}

ParseResult ParseFileFromDisk(token::FileSet* fset, const std::string& filename, unsigned mode) {
  // Messages as Go's os.ReadFile gives them.
  auto fail = [&](std::string msg) {
    ParseResult r;
    r.errors.Add(token::Position{}, std::move(msg));
    return r;
  };
  auto errText = [](int e) {
    std::string t = strerror(e);
    if (!t.empty()) t[0] = char(tolower(t[0]));
    return t;
  };
  // One open, then fstat; the messages of a failed open come from stat.
  int fd = open(filename.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0) {
    if (stat(filename.c_str(), &st) != 0) return fail("open " + filename + ": " + errText(errno));
    if (S_ISDIR(st.st_mode)) return fail("read " + filename + ": is a directory");
    return fail("open " + filename + ": permission denied");
  }
  if (fstat(fd, &st) != 0) {
    int e = errno;
    close(fd);
    return fail("open " + filename + ": " + errText(e));
  }
  if (S_ISDIR(st.st_mode)) {
    close(fd);
    return fail("read " + filename + ": is a directory");
  }
  // One read into a buffer of the file's size, which the tree then keeps.
  std::string src;
  size_t want = S_ISREG(st.st_mode) ? size_t(st.st_size) : 0;
  src.resize(want + 1);  // one spare byte tells a file that grew since the stat
  size_t got = 0;
  for (;;) {
    if (got == src.size()) src.resize(src.size() * 2);
    ssize_t k = read(fd, src.data() + got, src.size() - got);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) {
      int e = errno;
      close(fd);
      return fail("read " + filename + ": " + errText(e));
    }
    if (k == 0) break;
    got += size_t(k);
  }
  close(fd);
  src.resize(got);
  return ParseFile(fset, filename, std::move(src), mode);
}

}  // namespace parser
