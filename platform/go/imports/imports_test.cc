#include "platform/go/imports/imports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/go/format/format.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Every corpus file must come out exactly as goimports writes it.
TEST(ImportsTest, CorpusMatchesGoimports) {
  fs::path dir = fs::path(TF_SOURCE_DIR) / "platform/go/imports/testdata";
  fs::path tmp = fs::path(TF_BINARY_DIR) / "goimports_corpus";
  fs::create_directories(tmp / "gopath");
  std::vector<fs::path> inputs;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".input") inputs.push_back(e.path());
  std::sort(inputs.begin(), inputs.end());
  ASSERT_GE(inputs.size(), 5u);
  for (const auto& in : inputs) {
    std::string name = in.stem().string();
    // One directory per case: goimports looks at the files beside it.
    fs::create_directories(tmp / name);
    fs::path go = tmp / name / (name + ".go"), want = tmp / name / (name + ".want");
    fs::copy_file(in, go, fs::copy_options::overwrite_existing);
    std::string cmd = "cd '" + tmp.string() + "' && GO111MODULE=off GOFLAGS= GOCACHE='" + (tmp / "gocache").string() + "' GOPATH='" +
                      (tmp / "gopath").string() + "' goimports '" + go.string() + "' >'" +
                      want.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // goimports itself is not deterministic on some inputs (which comment of
    // two removed imports survives follows its map order); those cases carry
    // the answer it gives most often as a .golden file beside the input.
    fs::path golden = in;
    golden.replace_extension(".golden");
    if (fs::exists(golden)) want = golden;
    auto got = imports::Process(go.string(), ReadFile(in));
    ASSERT_TRUE(got.ok()) << name << ": " << got.error().Message();
    EXPECT_EQ(*got, ReadFile(want)) << name;
  }
}

TEST(ImportsTest, NameFromPath) {
  struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"fmt", "fmt"},
      {"example.com/machinery/pkg/runtime", "runtime"},
      {"gopkg.in/yaml.v2", "yaml"},
      {"example.com/api/v2", "api"},
      {"example.com/go-client", "client"},
      {"example.com/foo-bar", "foo"},
      {"example.com/v", "v"},
      {"example.com/vx", "vx"},
  };
  for (const auto& c : cases) EXPECT_EQ(imports::NameFromPath(c.path), c.name) << c.path;
}

TEST(ImportsTest, ReferencesIgnoreLocalDeclarations) {
  const char* src =
      "package p\n\ntype local struct{}\n\nfunc (r *R) f(param int) {\n\tr.X()\n\tparam.Y()\n"
      "\tx := 1\n\tx.Z()\n\tlocal.W()\n\tfmt.Println()\n\tstrings.lower()\n"
      "\tfor k := range m { k.V() }\n\tos.Exit(1)\n}\n\nfunc g() { x.Q() }\n";
  auto p = format::Parse(src);
  ASSERT_TRUE(p.ok());
  auto refs = imports::PackageRefs(p->file.get());
  EXPECT_EQ(refs, (std::set<std::string, std::less<>>{"fmt", "os", "x"}));
}

TEST(ImportsTest, AddsMissingImportOnlyWhenUnresolved) {
  imports::Options opt;
  opt.goroot = std::string(TF_SOURCE_DIR) + "/platform/go/imports/testdata/fakeroot";
  auto got = imports::Process("a.go", "package p\n\nvar x = widget.New()\n", opt);
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(*got, "package p\n\nimport \"widget\"\n\nvar x = widget.New()\n");
  // A name declared by another file of the package is no package.
  fs::path pkg = fs::path(TF_BINARY_DIR) / "imports_sibling";
  fs::create_directories(pkg);
  {
    std::ofstream(pkg / "other.go") << "package p\n\nvar widget struct{ New func() int }\n";
    std::ofstream(pkg / "skew.go") << "package q\n\nvar unrelated int\n";
  }
  got = imports::Process((pkg / "a.go").string(), "package p\n\nvar x = widget.New()\n", opt);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "package p\n\nvar x = widget.New()\n");
  // A reference that names no findable package is left alone.
  got = imports::Process("a.go", "package p\n\nvar x = nothere.New()\n", opt);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "package p\n\nvar x = nothere.New()\n");
}

// A reference nested too deeply to be searched keeps every import.
TEST(ImportsTest, DeepFileKeepsImports) {
  std::string src = "package p\n\nimport \"fmt\"\n\nvar x = ";
  for (int i = 0; i < 5000; i++) src += "(";
  src += "fmt.Sprint()";
  for (int i = 0; i < 5000; i++) src += ")";
  src += "\n";
  auto got = imports::Process("deep.go", src);
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_NE(got->find("import \"fmt\""), std::string::npos);
}

TEST(ImportsTest, SyntaxErrorGivesNoText) {
  auto got = imports::Process("bad.go", "package p\nfunc {\n");
  EXPECT_FALSE(got.ok());
  EXPECT_FALSE(got.has_value());
}

}  // namespace
