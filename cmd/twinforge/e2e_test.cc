// The twinforge binary end to end: fixture GOPATH trees, then gofmt, go vet
// and go test with a reflection-based checker of the copies.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>

#include <chrono>

#include "cmd/twinforge/testing_test.h"

// Runs the built command as a child process and judges each run by its exit status, its text on
// stderr and the files it leaves in a scratch tree. The tests of the full fixture share one tree
// layout and one way of starting the command, and read the generated files back by package
// directory. The other tests write tiny packages of their own and pass their own arguments. The
// last test spawns the binary by hand, because it watches the output pipe after the process has
// ended.
extern char** environ;

namespace twinforge_test {
namespace {

// Handed over with -h in the runs below; a row that needs another header adds a second -h after
// it.
const std::string kHeader = std::string(TF_SOURCE_DIR) + "/hack/boilerplate.go.txt";

// A new object, and so a new SetUp, serves each test, which is why a test may edit or delete
// generated files without disturbing the others. Run and File depend on the two paths that SetUp
// fills in.
class TwinforgeFullTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = Scratch("full");
    // The contents of full land directly in root_, so that its src becomes root_/src, where a
    // GOPATH tree keeps its packages. Without the recursive option the package directories would
    // be left behind.
    fs::copy(std::string(TF_SOURCE_DIR) + "/cmd/twinforge/testdata/full", root_,
             fs::copy_options::recursive);
    e2e_ = root_ + "/src/example.com/e2e";
  }
  // Extra arguments go after the fixed ones. Nothing is asserted here, since some callers expect a
  // failing status.
  Result Run(std::vector<std::string> extra = {}) {
    std::vector<std::string> a = {
        "-i", "example.com/e2e/typelevel,example.com/e2e/api-v1,example.com/e2e/other", "-h",
        kHeader};
    a.insert(a.end(), extra.begin(), extra.end());
    return Twinforge(a, root_);
  }
  // Takes the directory name, such as api-v1, which can differ from the package name in the file.
  // The base name holds because Run passes no -O.
  std::string File(const std::string& pkg) { return e2e_ + "/" + pkg + "/deepcopy_generated.go"; }

  std::string root_, e2e_;
};

// Go's own tools judge the output first, then a table of snippets pins down which methods were and
// were not generated.
TEST_F(TwinforgeFullTree, GeneratedCodeFormatsVetsAndCopiesDeeply) {
  Result r = Run();
  ASSERT_EQ(r.status, 0) << r.err;
  // Asserted, not just expected: the text of all three files is read further down.
  for (const char* pkg : {"api-v1", "other", "typelevel"}) {
    ASSERT_TRUE(fs::exists(File(pkg))) << pkg;
  }
  // With -l gofmt prints the path of a file whose formatting differs, so the empty output is the
  // real check; the status only shows that gofmt could run and parse the files.
  Result gofmt = Exec({"gofmt", "-l", "."}, root_, e2e_);
  EXPECT_EQ(gofmt.status, 0) << gofmt.err;
  EXPECT_EQ(gofmt.out, "");
  // vet type-checks the packages, so a generated method that does not compile fails here, before
  // the tests run.
  Result vet = Exec({"go", "vet", "./..."}, root_, e2e_);
  EXPECT_EQ(vet.status, 0) << vet.out << vet.err;
  Result test = Exec({"go", "test", "./..."}, root_, e2e_);
  EXPECT_EQ(test.status, 0) << test.out << test.err;

  const std::string api = ReadFile(File("api-v1"));
  const std::string other = ReadFile(File("other"));
  const std::string typelevel = ReadFile(File("typelevel"));
  // The package clause is the package's own name, not its directory's.
  EXPECT_NE(api.find("\npackage api\n"), std::string::npos);
  // Each row points at one of the three strings above, which must outlive the table. When present
  // is false, the snippet may occur nowhere in that file.
  struct Expect {
    const std::string* text;
    std::string snippet;
    bool present;
  } expects[] = {
      {&api, "func (in *Everything) DeepCopyInto(out *Everything) {", true},
      {&api, "func (in Labels) DeepCopy() Labels {", true},
      {&api, "func (in Chain) DeepCopyInto(out *Chain) {", true},
      {&api, "func (in *Both) DeepCopyThing() other.Thing {", true},
      {&api, "func (in *Both) DeepCopy()", false},
      {&api, "func (in *Both) DeepCopyInto(", false},
      {&api, "func (in ByValue) DeepCopyThing() other.Thing {\n\treturn *in.DeepCopy()\n}", true},
      {&api, "clone := in.DeepCopy()\n\t*out = *clone", true},
      {&api, "func (in *IntoPtr) DeepCopyInto(", false},
      {&api, "func (in *IntoPtr) DeepCopy() *IntoPtr {", true},
      {&api, "func (in *Skipped)", false},
      {&api, "func (in *hidden)", false},
      {&api, "func (in *Token) DeepCopyInto(out *Token) {\n\t*out = in.DeepCopy()", true},
      {&api, "func (in *Token) DeepCopy()", false},
      {&api, "func (in *Tree) DeepCopyInto(out *Tree) {", true},
      {&api, "func (in *Pair", false},
      {&other, "func (in *Ref) DeepCopyThing() Thing {", true},
      {&other, "Plain", false},
      {&typelevel, "func (in *Chosen) DeepCopy() *Chosen {", true},
      {&typelevel, "NotChosen", false},
  };
  // The search is for a plain substring, so punctuation in a snippet matters. "DeepCopy()" does
  // not match "DeepCopyThing()", so Both can have the one without the other, while "func (in
  // *Pair" has no closing parenthesis and rules out any receiver whose name starts with Pair.
  for (const Expect& e : expects) {
    EXPECT_EQ(e.text->find(e.snippet) != std::string::npos, e.present) << e.snippet;
  }
  // Methods follow the byte order of the type names.
  EXPECT_LT(api.find("func (in *Both)"), api.find("func (in *ByValue)"));
  // Inner and IntoPtr first differ in their third byte, n before t. If the first snippet were
  // missing, find would give npos, the largest value, and the comparison would fail.
  EXPECT_LT(api.find("func (in *Inner)"), api.find("func (in *IntoPtr)"));
}

// The steps build on each other: each run meets the files as the steps before it left them.
TEST_F(TwinforgeFullTree, RerunAndVerifyRoundTrip) {
  ASSERT_EQ(Run().status, 0);
  const std::string first = ReadFile(File("api-v1"));
  // This run finds the output of the first one inside its input packages, and that must not change
  // what it generates.
  Result again = Run();
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadFile(File("api-v1")), first);

  Result verify = Run({"--verify-only"});
  EXPECT_EQ(verify.status, 0) << verify.err;

  // An appended comment keeps the file valid Go, so the only thing wrong is that its text differs
  // from what would be generated.
  WriteFile(File("api-v1"), first + "// edited\n");
  Result stale = Run({"--verify-only"});
  EXPECT_EQ(stale.status, 255);
  EXPECT_NE(stale.err.find("differs; first existing/expected diff"), std::string::npos)
      << stale.err;
  EXPECT_EQ(ReadFile(File("api-v1")), first + "// edited\n");  // verify writes nothing

  // api-v1 still carries the edit, so this run meets a stale file as well as a missing one. The
  // message about the missing file must appear even if the stale one is met first.
  fs::remove(File("other"));
  Result missing = Run({"--verify-only"});
  EXPECT_EQ(missing.status, 255);
  EXPECT_NE(missing.err.find("unable to read file"), std::string::npos) << missing.err;
}

TEST_F(TwinforgeFullTree, TwoRunsTraceTheSame) {
  // Without record headers only the message texts are compared. The second run also starts with
  // the first run's output on disk, and its trace must still be the same.
  Result a = Run({"-v", "5", "--skip_headers"});
  Result b = Run({"-v", "5", "--skip_headers"});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.err, b.err);
  for (const char* trace : {"Considering pkg \"example.com/e2e/api-v1\"",
                            "Package \"example.com/e2e/typelevel\" needs generation",
                            "Type example.com/e2e/api-v1.Skipped is not copyable",
                            "Generating deepcopy function for type example.com/e2e/api-v1.Node",
                            "Completed successfully."}) {
    EXPECT_NE(a.err.find(trace), std::string::npos) << trace;
  }
  EXPECT_LT(a.err.find("Considering pkg \"example.com/e2e/api-v1\""),
            a.err.find("Considering pkg \"example.com/e2e/other\""));

  // The generator's traces, and only they, by its file name.
  Result only = Run({"--vmodule=deepcopy=5"});
  ASSERT_EQ(only.status, 0) << only.err;
  // Headers are left on in this run because the source file name is looked for in them.
  EXPECT_NE(only.err.find("deepcopy.cc"), std::string::npos) << only.err;
  // The leading bracket ties the message to the end of a record header.
  EXPECT_NE(only.err.find("] Generating deepcopy function for type"), std::string::npos);
  EXPECT_EQ(only.err.find("execute.cc"), std::string::npos) << only.err;
}

// One small package per row; each run must end with status 255 and the message.
TEST(TwinforgeFatal, UserSourceAndSettingErrors) {
  // A doc.go that opts the whole package in. Rows with an empty doc have only the tags on their
  // types to go by.
  const std::string pkgTag = "// +cvn:twinforge=package\npackage p\n";
  // The name only labels failures, extra holds arguments added after the usual ones, and message
  // is a part of the expected stderr. In the "array member" row, for example, the package is opted
  // in and T has a field of type [2]int, so the run must stop with a message naming both [2]int
  // and example.com/f/p.T.
  struct Case {
    const char* name;
    std::string doc;    // doc.go; empty: none
    std::string types;  // types.go
    std::vector<std::string> extra;
    std::string message;
  } cases[] = {
      {"two tags", "", "package p\n// +cvn:twinforge=true\n\n// +cvn:twinforge=false\ntype T struct{}\n",
       {}, "Found 2 cvn:twinforge tags: [\"true\" \"false\"]"},
      {"bad param", "// +cvn:twinforge=package,foo=1\npackage p\n", "package p\n", {},
       "Unsupported cvn:twinforge param: \"foo=1\""},
      {"package value", "// +cvn:twinforge=true\npackage p\n", "package p\n", {},
       "Package example.com/f/p: unsupported cvn:twinforge value: \"true\""},
      {"type value", pkgTag, "package p\n// +cvn:twinforge=yes\ntype T struct{}\n", {},
       "Type example.com/f/p.T: unsupported cvn:twinforge value: \"yes\""},
      {"not copyable", "", "package p\n// +cvn:twinforge=true\ntype t struct{}\n", {},
       "Type example.com/f/p.t requests deepcopy generation but is not copyable"},
      {"bad DeepCopy", pkgTag, "package p\ntype T struct{}\nfunc (T) DeepCopy(int) T { return T{} }\n",
       {}, "type example.com/f/p.T: invalid DeepCopy signature, expected no parameters"},
      {"bad DeepCopyInto", pkgTag, "package p\ntype T struct{}\nfunc (*T) DeepCopyInto(T) {}\n",
       {}, "type example.com/f/p.T: invalid DeepCopy signature, expected parameter of type *T"},
      {"empty interface", pkgTag, "package p\ntype T struct{ X interface{} }\n", {},
       "DeepCopy of \"interface{}\" is unsupported. Instead, use named interfaces with "
       "DeepCopy<named-interface> as one of the methods."},
      {"error member", pkgTag, "package p\ntype T struct{ Err error }\n", {},
       "DeepCopy of member Err of example.com/f/p.T is unsupported: interface error has no "
       "method DeepCopyerror."},
      {"interface with DeepCopy only", pkgTag,
       "package p\ntype I interface{ DeepCopy() I }\ntype T struct{ M map[string]I }\n", {},
       "DeepCopy of a map value of map[string]example.com/f/p.I is unsupported: interface "
       "example.com/f/p.I has no method DeepCopyI."},
      {"array member", pkgTag, "package p\ntype T struct{ A [2]int }\n", {},
       "Hit an unsupported type [2]int for [2]int, from example.com/f/p.T"},
      {"chan element", pkgTag, "package p\ntype T []chan int\n", {},
       "Hit an unsupported type chan int for example.com/f/p.T"},
      {"pointer key", pkgTag, "package p\ntype T struct{ M map[*int]int }\n", {},
       "Hit an unsupported type *int for: map[*int]int"},
      {"anonymous struct member", pkgTag, "package p\ntype T struct{ S struct{ P *int } }\n", {},
       "DeepCopy of member S of example.com/f/p.T is unsupported: type struct{P *int} has no "
       "DeepCopyInto method."},
      {"unexported struct member", pkgTag,
       "package p\ntype T struct{ S []s }\ntype s struct{ P *int }\n", {},
       "DeepCopy of a slice element of []example.com/f/p.s is unsupported: type example.com/f/p.s "
       "has no DeepCopyInto method."},
      {"opted-out pointer target", pkgTag,
       "package p\ntype T struct{ S *O }\n// +cvn:twinforge=false\ntype O struct{ P *int }\n", {},
       "DeepCopy of a pointer target of *example.com/f/p.O is unsupported: type example.com/f/p.O "
       "has no DeepCopyInto method."},
      {"standard-library struct", pkgTag,
       "package p\nimport \"time\"\ntype T struct{ M map[string]time.Time }\n", {},
       "DeepCopy of a map value of map[string]time.Time is unsupported: type time.Time has no "
       "DeepCopyInto method."},
      {"generic instance member", pkgTag,
       "package p\ntype B[T any] struct{ P *T }\ntype T struct{ X B[int] }\n", {},
       "DeepCopy of member X of example.com/f/p.T is unsupported: type example.com/f/p.B[int] has "
       "no DeepCopyInto method."},
      {"member type that does not opt in", "",
       "package p\n// +cvn:twinforge=true\ntype T struct{ U U }\n\n\ntype U struct{ P *int }\n", {},
       "DeepCopy of member U of example.com/f/p.T is unsupported: type example.com/f/p.U has no "
       "DeepCopyInto method."},
      {"DeepCopy only, of a type that does not opt in", "",
       "package p\n// +cvn:twinforge=true\ntype T struct{ S []U }\n\n\ntype U struct{ P *int }\n"
       "func (u *U) DeepCopy() *U { return u }\n",
       {},
       "DeepCopy of a slice element of []example.com/f/p.U is unsupported: type example.com/f/p.U "
       "has no DeepCopyInto method."},
      {"generic type asked for", "",
       "package p\n// +cvn:twinforge=true\ntype B[T any] struct{ P *T }\n", {},
       "Type example.com/f/p.B[T interface{}] requests deepcopy generation but is not copyable"},
      {"func member", pkgTag, "package p\ntype T struct{ F func() }\n", {},
       "Hit an unsupported type func() for func(), from example.com/f/p.T"},
      {"pointer to itself", pkgTag, "package p\ntype P *P\ntype T struct{ X P }\n", {},
       "Hit a recursive type example.com/f/p.P"},
      {"slice of itself", pkgTag, "package p\ntype L []L\n", {},
       "Hit a recursive type example.com/f/p.L"},
      {"map of itself", pkgTag, "package p\ntype M map[string]M\n", {},
       "Hit a recursive type example.com/f/p.M"},
      {"slice of pointers to itself", pkgTag, "package p\ntype S []*S\n", {},
       "Hit a recursive type *example.com/f/p.S"},
      {"not an interface", pkgTag,
       "package p\n// +cvn:twinforge:interfaces=example.com/f/p.U\ntype T struct{}\ntype U struct{}\n",
       {}, "type \"example.com/f/p.U\" in cvn:twinforge:interfaces tag of type example.com/f/p.T is "
           "not an interface, but: \"Struct\""},
      {"same interface names", pkgTag,
       "package p\nimport \"example.com/f/q\"\nvar _ q.I\n"
       "// +cvn:twinforge:interfaces=example.com/f/p.I,example.com/f/q.I\ntype T struct{}\n"
       "type I interface{ DeepCopyI() I }\n",
       {}, "interfaces \"example.com/f/p.I\" and \"example.com/f/q.I\" in cvn:twinforge:interfaces "
           "tag of type example.com/f/p.T share the name I"},
      {"no header", pkgTag, "package p\ntype T struct{}\n", {"-h", "/no/such/header.txt"},
       "Failed loading boilerplate: "},
      {"empty base name", pkgTag, "package p\ntype T struct{}\n", {"-O", ""},
       "Error: output file base name cannot be empty"},
      {"missing input", "", "package p\n", {"-i", "example.com/f/none"},
       "Error: Failed making a parser: unable to add directory \"example.com/f/none\""},
  };
  // The checks in the loop are expectations, so one failing row does not hide the rows after it.
  for (const Case& c : cases) {
    // A row needs a tree without an earlier row's files: a leftover doc.go would opt its package
    // in, and a leftover output would fail the last check.
    std::string root = Scratch("fatal");
    std::string dir = root + "/src/example.com/f/p";
    // types.go has a package clause of its own, so the package is complete without doc.go.
    if (!c.doc.empty()) WriteFile(dir + "/doc.go", c.doc);
    WriteFile(dir + "/types.go", c.types);
    // Written for every row, but only the "same interface names" row imports it; it is never an
    // input itself.
    WriteFile(root + "/src/example.com/f/q/q.go", "package q\ntype I interface{ DeepCopyI() I }\n");
    std::vector<std::string> a = {"-i", "example.com/f/p", "-h", kHeader};
    // The order matters for rows that repeat a flag: the second -h of the "no header" row has to
    // win over the good header given before it.
    a.insert(a.end(), c.extra.begin(), c.extra.end());
    Result r = Twinforge(a, root);
    EXPECT_EQ(r.status, 255) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
    // A run that fails must not leave a generated file behind.
    EXPECT_FALSE(fs::exists(dir + "/deepcopy_generated.go")) << c.name;
  }
}

TEST(TwinforgeRun, NothingToDoSucceeds) {
  std::string root = Scratch("empty");
  // With no -i at all there are no packages to work on, and that counts as success.
  Result none = Twinforge({"-h", kHeader}, root);
  EXPECT_EQ(none.status, 0) << none.err;
  // The pointer member would need a deep copy, but no tag asks for one, so the package must be
  // left alone without even an empty output file.
  WriteFile(root + "/src/example.com/n/n.go", "package n\ntype T struct{ P *int }\n");
  Result untagged = Twinforge({"-i", "example.com/n", "-h", kHeader}, root);
  EXPECT_EQ(untagged.status, 0) << untagged.err;
  EXPECT_FALSE(fs::exists(root + "/src/example.com/n/deepcopy_generated.go"));
}

// A vendored input is written into its vendor directory and imported by
// the path that the importing package uses.
TEST(TwinforgeRun, VendoredPackage) {
  std::string root = Scratch("vendor");
  std::string app = root + "/src/example.com/app";
  // The library exists only below app's vendor directory. It opts in as a package, while app opts
  // in just the one type A.
  WriteFile(app + "/vendor/example.com/lib/doc.go", "// +cvn:twinforge=package\npackage lib\n");
  WriteFile(app + "/vendor/example.com/lib/lib.go", "package lib\ntype V struct{ P *int }\n");
  WriteFile(app + "/app.go",
            "package app\nimport \"example.com/lib\"\n// +cvn:twinforge=true\n"
            "type A struct{ V lib.V; P *lib.V }\n");
  // The vendored package first: the loader resolves the import through it.
  Result r = Twinforge(
      {"-i", "example.com/app/vendor/example.com/lib,example.com/app", "-h", kHeader}, root);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(app + "/vendor/example.com/lib/deepcopy_generated.go"));
  // Output filed under the import path without its vendor prefix would have created this
  // directory.
  EXPECT_FALSE(fs::exists(root + "/src/example.com/lib"));
  // Go source imports a vendored package by its short path; an import path that spells out the
  // vendor directory is rejected.
  EXPECT_NE(ReadFile(app + "/deepcopy_generated.go").find("lib \"example.com/lib\""),
            std::string::npos);
  // The pattern ./... leaves vendor directories out, but the vendored library is still
  // type-checked as a dependency of app.
  Result vet = Exec({"go", "vet", "./..."}, root, app);
  EXPECT_EQ(vet.status, 0) << vet.out << vet.err;
}

// The process is reported gone before its memory is, but nothing of it
// stays behind: the output pipe ends with it, the files are written, and
// the status is its own.
TEST(TwinforgeRun, ExitLeavesNoDescriptorBehind) {
  std::string root = Scratch("exit");
  WriteFile(root + "/src/example.com/x/doc.go", "// +cvn:twinforge=package\npackage x\n");
  WriteFile(root + "/src/example.com/x/x.go", "package x\ntype T struct{ P *int }\n");
  const std::string gopath = "GOPATH=" + root;
  // The cases share one tree and run in order: the first writes the generated file, and the second
  // can verify only because it is there.
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"-i", "example.com/x", "-h", kHeader, "-v", "2"}, 0},
      {{"-i", "example.com/x", "-h", kHeader, "--verify-only"}, 0},
      {{"-i", "example.com/x", "-h", root + "/no-such-header"}, 255},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {TWINFORGE_BIN};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // argv and envp only point into the strings of args and env, so those vectors must not change
    // once the pointers are taken. Both lists end with a null pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // This is the child's whole environment; nothing else is inherited from the test process.
    std::vector<std::string> env = {gopath, "GO111MODULE=off", "PATH=" + std::string(getenv("PATH"))};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Stdout and stderr share one pipe, so a single read end shows all the text. Its end of file
    // comes only when every copy of the write end is closed, in the child and in whatever the
    // child may have started, and that is what this test watches for.
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, out[1], 2);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    // The test's own copy of the write end has to go too, or the pipe would never report its end.
    close(out[1]);
    int st = 0;
    // Nothing reads the pipe until the child has ended, so its whole output must fit in the pipe's
    // buffer. A case with much more logging would need to be read while it runs.
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    // The exit status has a meaning only for a process that exited by itself, not for one killed
    // by a signal.
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), c.status) << c.args.back();
    // Everything written comes, then the end, and soon.
    std::string text;
    // The limit turns a pipe that is still held open into a failed check instead of a test that
    // hangs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      // Waiting at most 100 ms at a time lets the loop look at the deadline again. A closed pipe
      // also wakes poll, and the read that follows then returns 0.
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) ended = true;
      if (n > 0) text.append(buf, size_t(n));
    }
    close(out[0]);
    EXPECT_TRUE(ended) << c.args.back() << ": the output pipe is still held open";
    // Only the first case ends in "2", the value of its -v, and so is the one whose log must
    // contain the closing message.
    if (c.status == 0 && c.args.back() == "2") {
      EXPECT_NE(text.find("Completed successfully."), std::string::npos) << text;
    }
  }
  EXPECT_TRUE(fs::exists(root + "/src/example.com/x/deepcopy_generated.go"));
}

}  // namespace
}  // namespace twinforge_test
