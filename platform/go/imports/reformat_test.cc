// The fixer skips its second formatting pass where that pass cannot change
// the text. These tests hold it to that: on every GOROOT file and on many
// sampled import blocks, the one-pass text must equal the two-pass text.
// They also call the fixer from several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "platform/go/imports/imports.h"
#include "platform/sync/pool.h"
#include "tools/testing/oracle.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  bool ok = false;
  std::string text;
};

Outcome Fix(const std::string& name, const std::string& src, imports::Options opt) {
  auto r = imports::Process(name, src, opt);
  if (!r.ok()) return {false, r.error().Message()};
  return {true, std::move(*r)};
}

// The first differing line of a and b, for the failure message.
std::string FirstDiff(const std::string& a, const std::string& b) {
  auto la = testing_util::SplitLines(a), lb = testing_util::SplitLines(b);
  for (size_t i = 0; i < std::max(la.size(), lb.size()); i++) {
    std::string x = i < la.size() ? la[i] : "<end>", y = i < lb.size() ? lb[i] : "<end>";
    if (x != y) return "line " + std::to_string(i + 1) + ": one pass: " + x + "\n  two passes: " + y;
  }
  return "same lines";
}

// Compares both ways on each input, in parallel; returns the failures.
// With search on, the inputs are fixed as files of no directory. *once
// counts the inputs formatted only once.
std::vector<std::string> Compare(const std::vector<std::pair<std::string, std::string>>& inputs,
                                 const imports::Options& opt, size_t* once = nullptr) {
  gosync::Pool pool;
  std::atomic<size_t> fast{0};
  std::vector<std::future<std::string>> results;
  results.reserve(inputs.size());
  for (const auto& [name, src] : inputs) {
    results.push_back(pool.Submit([&name = name, &src = src, &opt, &fast]() -> std::string {
      imports::Options one = opt, two = opt;
      bool again = true;
      one.reformatted = &again;
      two.always_reformat = true;
      std::string file = opt.search ? "" : name.substr(0, name.find(' '));
      Outcome a = Fix(file, src, one), b = Fix(file, src, two);
      if (!again) fast++;
      if (a.ok == b.ok && a.text == b.text) return "";
      return name + ": " + FirstDiff(a.text, b.text);
    }));
  }
  std::vector<std::string> failures;
  for (auto& r : results)
    if (std::string s = r.get(); !s.empty()) failures.push_back(s);
  if (once) *once = fast;
  return failures;
}

std::vector<std::pair<std::string, std::string>> GorootFiles() {
  fs::path src = fs::path(TF_GOROOT) / "src";
  std::vector<std::pair<std::string, std::string>> files;
  for (auto it = fs::recursive_directory_iterator(src); it != fs::end(it); ++it)
    if (it->is_regular_file() && it->path().extension() == ".go")
      files.emplace_back(it->path().string(), testing_util::ReadFile(it->path().string()));
  std::sort(files.begin(), files.end());
  return files;
}

// Layout damage that keeps a file valid Go but makes the printer work:
// every line's leading blanks dropped, or runs of inner blanks made one
// space and a blank added at each line end.
std::string StripIndent(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool start = true;
  for (char c : s) {
    if (start && (c == ' ' || c == '\t')) continue;
    start = c == '\n';
    out.push_back(c);
  }
  return out;
}

std::string Squeeze(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 16);
  for (size_t i = 0; i < s.size(); i++) {
    char c = s[i];
    bool blank = c == ' ' || c == '\t';
    if (blank && !out.empty() && out.back() != '\n' && i + 1 < s.size() &&
        (s[i + 1] == ' ' || s[i + 1] == '\t')) {
      continue;  // the last blank of the run is kept, as a space
    }
    if (blank && !out.empty() && out.back() != '\n') c = ' ';
    if (c == '\n') out.push_back(' ');
    out.push_back(c);
  }
  return out;
}

// Expects one pass to give what two do on every input, and to be enough
// for at least the share min_once of them.
void ExpectSame(const std::vector<std::pair<std::string, std::string>>& inputs, double min_once) {
  imports::Options opt;
  opt.search = false;
  size_t once = 0;
  auto failures = Compare(inputs, opt, &once);
  for (size_t i = 0; i < failures.size() && i < 20; i++) ADD_FAILURE() << failures[i];
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << inputs.size() << " files differ";
  EXPECT_GE(double(once), min_once * double(inputs.size())) << once << " of " << inputs.size();
}

TEST(ImportsReformatTest, GorootFilesOnePassEqualsTwo) {
  auto files = GorootFiles();
  ASSERT_GT(files.size(), 3000u);
  ExpectSame(files, 0.9);
}

TEST(ImportsReformatTest, DamagedGorootFilesOnePassEqualsTwo) {
  auto files = GorootFiles();
  std::vector<std::pair<std::string, std::string>> inputs;
  inputs.reserve(2 * files.size());
  for (const auto& [name, src] : files) {
    inputs.emplace_back(name + " (indentation stripped)", StripIndent(src));
    inputs.emplace_back(name + " (blanks squeezed)", Squeeze(src));
  }
  ExpectSame(inputs, 0.1);
}

// A file with a sampled import section: paths of every group, names, blank
// and dot imports, duplicates, unused imports, runs split by blank lines,
// several declarations, comments in and around the block; the body uses
// some of the imports, as generated code does.
std::string SampleFile(testing_util::Sampler& rnd) {
  static const char* const kPaths[] = {
      "fmt", "strings", "net/url", "os", "io", "example.com/api/v1", "example.com/api/core",
      "example.com/go-util", "other.org/x/pkg/v2", "appengine/datastore", "appengine"};
  static const char* const kNames[] = {"", "", "", "", "url2", "v1", "_", ".", "zz"};
  static const char* const kComments[] = {"// line comment", "/* block */", "// x"};
  auto comment = [&](double share) { return rnd(1000) < share * 1000; };
  bool comments = rnd(3) == 0;  // a third of the files have comments near imports
  std::string out = "// Code generated by a test. DO NOT EDIT.\n\npackage p\n";
  if (comments && comment(0.3)) out += "\n// about the imports\n";
  std::vector<std::string> used;
  int decls = 1 + int(rnd(6) == 0) + int(rnd(10) == 0);
  for (int d = 0; d < decls; d++) {
    int n = int(rnd(6));
    bool paren = n != 1 || rnd(2) == 0;
    out += paren ? "\nimport (\n" : "\nimport ";
    for (int i = 0; i < n; i++) {
      std::string path = kPaths[rnd(std::size(kPaths))];
      std::string name = kNames[rnd(std::size(kNames))];
      if (comments && comment(0.2)) out += "\t// doc of " + path + "\n";
      out += paren ? "\t" : "";
      if (!name.empty()) out += name + " ";
      out += "\"" + path + "\"";
      if (comments && comment(0.2)) out += std::string(" ") + kComments[rnd(3)];
      out += "\n";
      if (paren && i + 1 < n && rnd(5) == 0) out += "\n";
      std::string ref = name.empty() ? imports::NameFromPath(path) : name;
      if (ref != "_" && ref != "." && rnd(3) != 0) used.push_back(ref);
    }
    if (paren && rnd(8) == 0) out += "\n";
    if (paren) out += ")";
    if (comments && comment(0.2)) out += " // after";
    out += "\n";
  }
  if (comments && comment(0.3)) out += "// between imports and code\n";
  out += "\n// T is a type.\ntype T struct {\n\tA    int\n\tLong string // doc\n}\n";
  for (const auto& ref : used)
    out += "\nfunc F" + std::to_string(out.size()) + "() { _ = " + ref + ".Thing }\n";
  return out;
}

TEST(ImportsReformatTest, SampledImportBlocksOnePassEqualsTwo) {
  testing_util::Sampler rnd(7);
  std::vector<std::pair<std::string, std::string>> inputs;
  for (int i = 0; i < 4000; i++) inputs.emplace_back("sample" + std::to_string(i), SampleFile(rnd));
  imports::Options opt;
  opt.search = false;
  size_t once = 0;
  auto failures = Compare(inputs, opt, &once);
  for (size_t i = 0; i < failures.size() && i < 10; i++) {
    size_t k = std::stoul(failures[i].substr(6));
    ADD_FAILURE() << failures[i] << "\ninput:\n" << inputs[k].second;
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " samples differ";
  EXPECT_GE(once, inputs.size() / 2);
}

// Text in the shape the deep-copy generator writes before formatting: a
// constraint line and licence header, imports ordered by name, bodies
// without indentation and with one-line blocks.
std::string GeneratedFile(testing_util::Sampler& rnd) {
  static const char* const kImports[] = {"url \"net/url\"", "p1 \"example.com/gen/p1\"",
                                         "runtime \"example.com/machinery/runtime\"",
                                         "time \"time\"", "v1 \"example.com/api/core/v1\""};
  static const char* const kBodies[] = {
      "*out = *in\n",
      "if in.P != nil {\nin, out := &in.P, &out.P\n*out = new(int64)\n**out = **in}\n",
      "if in.S != nil {\nin, out := &in.S, &out.S\n*out = make([]string, len(*in))\ncopy(*out, "
      "*in)\n}\n",
      "if in.M != nil {\nin, out := &in.M, &out.M\n*out = make(map[string]string, len(*in))\nfor "
      "key, val := range *in {\n(*out)[key] = val\n}\n}\n",
      "for key, val := range *in {\nvar outVal []string\nif val == nil { (*out)[key] = nil } else "
      "{\nin, out := &val, &outVal\n*out = make([]string, len(*in))\ncopy(*out, *in)\n}\n(*out)"
      "[key] = outVal\n}\n",
      "if val == nil {(*out)[key]=nil} else {\n(*out)[key] = val.DeepCopyObject()\n}\n",
      "in.T.DeepCopyInto(&out.T)\nout.U = in.U.DeepCopy()\n",
  };
  std::string out = "// +build !ignore_autogenerated\n\n/*\nCopyright The Authors.\n\nLicensed "
                    "under the terms.\n*/\n\n// Code generated by a test. DO NOT EDIT.\n\n"
                    "package p\n\nimport (\n";
  std::vector<std::string> names;
  for (const char* imp : kImports)
    if (rnd(2) == 0) {
      out += std::string("\t") + imp + "\n";
      names.push_back(std::string(imp).substr(0, std::string(imp).find(' ')));
    }
  out += ")\n\n";
  for (int t = 0, n = 1 + int(rnd(4)); t < n; t++) {
    std::string T = "T" + std::to_string(t);
    out += "// DeepCopyInto is an autogenerated deepcopy function, copying the receiver, writing "
           "into out. in must be non-nil.\nfunc (in *" + T + ") DeepCopyInto(out *" + T + ") {\n";
    for (int b = 0, nb = int(rnd(5)); b < nb; b++) out += kBodies[rnd(std::size(kBodies))];
    for (const auto& name : names)
      if (rnd(2) == 0) out += "_ = " + name + ".Thing\n";
    out += "return\n}\n\n// DeepCopy is an autogenerated deepcopy function, copying the "
           "receiver, creating a new " + T + ".\nfunc (in *" + T + ") DeepCopy() *" + T +
           " {\nif in == nil { return nil }\nout := new(" + T + ")\nin.DeepCopyInto(out)\n"
           "return out\n}\n\n";
  }
  return out;
}

TEST(ImportsReformatTest, GeneratedCodeOnePassEqualsTwo) {
  testing_util::Sampler rnd(3);
  std::vector<std::pair<std::string, std::string>> inputs;
  for (int i = 0; i < 1000; i++) inputs.emplace_back("gen" + std::to_string(i), GeneratedFile(rnd));
  // Most of them need a single pass.
  ExpectSame(inputs, 0.9);
}

// The shapes the sampler might miss, written out.
TEST(ImportsReformatTest, EdgeCasesOnePassEqualsTwo) {
  std::vector<std::pair<std::string, std::string>> inputs = {
      // Unsorted groups with aliases, as the deep-copy generator writes them.
      {"gen", "package p\n\nimport (\n\tp1 \"b.example/p1\"\n\turl \"net/url\"\n)\n\n"
              "// F does.\nfunc F(u url.URL, x p1.T) {}\n"},
      // Removing the only import leaves the doc comment of what follows.
      {"only", "package p\n\nimport \"fmt\"\n// x is.\nvar x int\n"},
      // An unused import between used ones, and one before a blank line.
      {"hole", "package p\n\nimport (\n\t\"a.com/x\"\n\t\"os\"\n\n\t\"fmt\"\n\t\"io\"\n)\n\n"
               "var _ = x.A + fmt.B + io.C\n"},
      // Several declarations merge.
      {"merge", "package p\n\nimport \"os\"\nimport \"fmt\"\nimport (\n\t\"io\"\n)\n\n"
                "var _ = os.A + fmt.B + io.C\n"},
      // A cgo preamble stays with import "C".
      {"cgo", "package p\n\n// #include <stdio.h>\nimport \"C\"\nimport \"fmt\"\n\n"
              "var _ = fmt.X + C.int(1)\n"},
      // Comments after removed and moved specs.
      {"comments", "package p\n\nimport (\n\t\"os\" // os\n\t\"fmt\" // fmt\n\t\"io\"\n)\n\n"
                   "var _ = fmt.B + io.C\n"},
      // An empty block, and an empty file body.
      {"empty", "package p\n\nimport ()\n"},
      {"bare", "package p\n"},
      // A doc comment that a trailing blank keeps apart from its function
      // until the blank is trimmed; comments whose columns change.
      {"doc", "package p\n\n// F does.\n//\n//  - a\n//  - b \nfunc F() {}\n"},
      {"columns", "package p\n\nfunc f() {\nx := 1\n// c\n  /* d\n  e */\n_ = x\n}\n"
                  "  // g\nvar y int\n"},
      {"constraint", "// +build linux,386 darwin\n\npackage p\n"},
      // Imports added from the search root.
      {"added", "package p\n\nimport \"os\"\n\nvar _ = os.A + widget.New()\n"},
  };
  imports::Options opt;
  opt.goroot = std::string(TF_SOURCE_DIR) + "/platform/go/imports/testdata/fakeroot";
  auto failures = Compare(inputs, opt);
  for (const auto& f : failures) ADD_FAILURE() << f;
}

// Several threads fix different files at once (also the TSan check): each
// result equals the one computed alone.
TEST(ImportsReformatTest, ConcurrentCallsAgree) {
  testing_util::Sampler rnd(11);
  std::vector<std::string> inputs;
  for (int i = 0; i < 64; i++) inputs.push_back(SampleFile(rnd));
  inputs.push_back("package p\n\nvar x = widget.New() + fmt.Sprint()\n");
  imports::Options opt;
  opt.goroot = std::string(TF_SOURCE_DIR) + "/platform/go/imports/testdata/fakeroot";
  std::vector<Outcome> want;
  for (const auto& src : inputs) want.push_back(Fix("", src, opt));
  gosync::Pool pool(8);
  std::vector<std::future<bool>> same;
  for (int round = 0; round < 4; round++)
    for (size_t i = 0; i < inputs.size(); i++)
      same.push_back(pool.Submit([&, i] {
        Outcome got = Fix("", inputs[i], opt);
        return got.ok == want[i].ok && got.text == want[i].text;
      }));
  for (size_t i = 0; i < same.size(); i++) EXPECT_TRUE(same[i].get()) << i % inputs.size();
}

}  // namespace
