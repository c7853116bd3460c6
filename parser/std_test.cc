// The standard library through the loader, compared with Go's own view.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "parser/fixture_test.h"
#include "parser/parse.h"
#include "platform/fmt/fmt.h"
#include "platform/go/token/token.h"

namespace parser {
namespace {

// Loads net recursively plus a few more standard packages through the builder, then holds the
// resulting types against what a small Go program reports by reflection. Both sides are reduced to
// text in one format: the fields of two structs, a "--" line, then exported methods with their
// receiver kind. The loops building the local text must therefore follow the type lists and print
// formats in kOracle. The helper here runs the Go program and returns its output, empty if the
// pipe cannot be opened.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  pclose(f);
  return out;
}

// Go's view of the fields, through reflection: one line per field.
const char kOracle[] = R"(package main

import (
	"fmt"
	"net/http"
	"net/url"
	"reflect"
	"sync"
	"time"
)

func main() {
	for _, t := range []reflect.Type{reflect.TypeOf(time.Time{}), reflect.TypeOf(http.Request{})} {
		for i := 0; i < t.NumField(); i++ {
			f := t.Field(i)
			fmt.Printf("%s.%s %s %v %q\n", t.Name(), f.Name, f.Type, f.Anonymous, f.Tag)
		}
	}
	fmt.Println("--")
	// None of these embeds a field, so the exported methods of *T are
	// exactly the exported methods declared for T.
	for _, t := range []reflect.Type{reflect.TypeOf(time.Time{}), reflect.TypeOf(http.Request{}),
		reflect.TypeOf(http.Header{}), reflect.TypeOf(sync.Mutex{}), reflect.TypeOf(url.URL{}),
		reflect.TypeOf(time.Duration(0))} {
		p := reflect.PtrTo(t)
		for i := 0; i < p.NumMethod(); i++ {
			m := p.Method(i)
			recv := "pointer"
			if _, ok := t.MethodByName(m.Name); ok {
				recv = "value"
			}
			fmt.Printf("%s.%s %s\n", t.Name(), m.Name, recv)
		}
	}
}
)";

class StdTest : public GopathFixture {};

TEST_F(StdTest, StandardLibraryLoadsWithoutTypeErrors) {
  auto b = New();
  // A load that parses a package succeeds despite type errors and only logs them, so at this level
  // the captured log, not the returned error, shows them.
  SetVerbosity("2");
  testing::internal::CaptureStderr();
  errors::Error err = b->AddDirRecursive("net");
  for (const char* p : {"time", "sync", "net/http", "unsafe"})
    if (!err) err = b->AddDir(p);
  std::string log = testing::internal::GetCapturedStderr();
  // Reset before the assertions, since a failing ASSERT leaves the test at once.
  SetVerbosity("0");
  ASSERT_FALSE(err) << err.Message();
  EXPECT_FALSE(Contains(log, "type checker:"));
  EXPECT_FALSE(Contains(log, "encountered some"));
  auto u = b->FindTypes();
  ASSERT_TRUE(u.ok()) << u.error().Message();

  EXPECT_EQ(u->Package("unsafe")->Types["Pointer"]->Kind, types::Pointer);
  EXPECT_EQ(u->Package("net/http")->Name, "http");
  // A vendored import of the Go root sits under its canonical path.
  EXPECT_TRUE(u->Packages().count("golang.org/x/net/http/httpguts"));
  auto pkgs = b->FindPackages();
  // Not named in the list above, so it is here only if the recursive load marks child packages as
  // requested.
  EXPECT_TRUE(std::count(pkgs.begin(), pkgs.end(), "net/http/httptest"));

  // Go prints named types by package name; ours carry the full path.
  std::regex qualifier(R"(([A-Za-z0-9_.\-]+/)+)");
  std::string ours;
  for (const char* name : {"time.Time", "net/http.Request"}) {
    types::Type* t = u->Type(types::ParseFullyQualifiedName(name));
    ASSERT_EQ(t->Kind, types::Struct) << name;
    // Reflection lists fields in declaration order, so Members must keep that order too.
    for (const types::Member& m : t->Members) {
      // For example, the URL field has type *net/url.URL; dropping "net/" gives the line:
      // Request.URL *url.URL false "".
      ours += fmt::Sprintf("%s.%s %s %t %q\n", t->Name.Name, m.Name,
                           std::regex_replace(m.Type->String(), qualifier, ""), m.Embedded,
                           m.Tags);
    }
  }
  ours += "--\n";
  for (const char* name : {"time.Time", "net/http.Request", "net/http.Header", "sync.Mutex",
                           "net/url.URL", "time.Duration"}) {
    types::Type* t = u->Type(types::ParseFullyQualifiedName(name));
    for (const auto& [mname, mt] : t->Methods) {
      // Reflection shows only exported methods of these types, sorted by name, so the iteration
      // must yield names in that order.
      if (!token::IsExported(mname)) continue;
      ASSERT_TRUE(mt->Signature && mt->Signature->Receiver) << name << "." << mname;
      const types::Type* recv = mt->Signature->Receiver;
      // Compares pointers: the receiver must lead to the very same Type object, not to an equal
      // copy.
      EXPECT_EQ(recv->Kind == types::Pointer ? recv->Elem : recv, t) << name << "." << mname;
      ours += fmt::Sprintf("%s.%s %s\n", t->Name.Name, mname,
                           recv->Kind == types::Pointer ? "pointer" : "value");
    }
  }
  std::string dir = root_ + "/oracle";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/main.go") << kOracle;
  // The go command normally derives its build cache directory from HOME; the trailing space
  // separates this assignment from the next.
  std::string env = getenv("HOME") ? "" : "GOCACHE=" + root_ + "/gocache ";
  std::string want = run("cd " + dir + " && " + env + "GO111MODULE=off go run main.go 2>&1");
  // With stderr merged into the output, a failed go run lacks this line and its error text is
  // printed here.
  ASSERT_TRUE(Contains(want, "Request.Method string false")) << want;
  // Reflection spells the empty struct "struct {}"; Go's printer, as ours,
  // "struct{}".
  want = std::regex_replace(want, std::regex(R"(struct \{)"), "struct{");
  EXPECT_EQ(ours, want);
}

}  // namespace
}  // namespace parser
