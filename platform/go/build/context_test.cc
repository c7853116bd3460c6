// The default build context, read from a controlled environment.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "platform/go/build/build.h"
#include "platform/go/build/testutil.h"

namespace build {
namespace {

// Sets environment variables for one test and restores them after.
class Env {
 public:
  // The flag saved beside each value tells a variable that was unset from one that was set to an
  // empty string, so the first is removed again and not left defined as empty.
  ~Env() {
    for (auto& [k, v] : saved_) {
      if (v.second)
        setenv(k.c_str(), v.first.c_str(), 1);
      else
        unsetenv(k.c_str());
    }
  }
  void Set(const std::string& k, const char* v) {
    // The value is saved on the first Set of a name alone. A test may set one name twice, as
    // happens with GOENV below, and a second save would make the destructor restore the test's own
    // value.
    if (!saved_.count(k)) {
      const char* old = getenv(k.c_str());
      // A std::string cannot be built from a null pointer, so an unset variable is stored as an
      // empty string with the flag false.
      saved_[k] = {old ? old : "", old != nullptr};
    }
    if (v)
      setenv(k.c_str(), v, 1);
    else
      unsetenv(k.c_str());
  }

 private:
  std::map<std::string, std::pair<std::string, bool>> saved_;
};

TEST(DefaultContext, FromTheEnvironment) {
  testing::TempTree t;
  t.Write("goroot/VERSION", "go1.19.8\ntime 2023-03-30\n");
  Env env;
  env.Set("GOROOT", (t.Path("goroot") + "/").c_str());
  env.Set("GOPATH", "/a:/b");
  env.Set("GOOS", "windows");
  env.Set("GOARCH", "arm64");
  env.Set("CGO_ENABLED", "1");
  env.Set("GOEXPERIMENT", "fieldtrack,noregabi");
  env.Set("GO111MODULE", "off");
  Context c = Default();
  EXPECT_EQ(c.GOROOT, t.Path("goroot"));  // cleaned
  EXPECT_EQ(c.GOPATH, "/a:/b");
  EXPECT_EQ(c.GOOS, "windows");
  EXPECT_EQ(c.GOARCH, "arm64");
  EXPECT_TRUE(c.CgoEnabled);
  EXPECT_EQ(c.Compiler, "gc");
  EXPECT_TRUE(c.BuildTags.empty());
  // "go1.19.8" gives one tag for each minor release from go1.1 to go1.19, hence 19. The patch
  // number and the time line add none.
  ASSERT_EQ(c.ReleaseTags.size(), 19u);
  EXPECT_EQ(c.ReleaseTags.front(), "go1.1");
  EXPECT_EQ(c.ReleaseTags.back(), "go1.19");
  // arm64 always has the register ABI.
  EXPECT_EQ(c.ToolTags,
            (std::vector<std::string>{"goexperiment.fieldtrack", "goexperiment.regabiwrappers",
                                      "goexperiment.regabiargs"}));
  EXPECT_EQ(c.GO111MODULE, "off");
  EXPECT_EQ(c.Gopath(), (std::vector<std::string>{"/a", "/b"}));
}

TEST(DefaultContext, Fallbacks) {
  testing::TempTree t;
  Env env;
  env.Set("GOROOT", nullptr);
  env.Set("GOPATH", nullptr);
  // With GOPATH unset the default is the "go" directory under HOME, so HOME is pointed at the
  // temporary tree to make the result predictable.
  env.Set("HOME", t.root().c_str());
  env.Set("GOOS", nullptr);
  env.Set("GOARCH", nullptr);
  env.Set("CGO_ENABLED", nullptr);
  env.Set("GOEXPERIMENT", "none");
  Context c = Default();
  EXPECT_EQ(c.GOPATH, t.Path("go"));
  EXPECT_FALSE(c.GOOS.empty());
  EXPECT_FALSE(c.GOARCH.empty());
  EXPECT_TRUE(c.ToolTags.empty() || c.GOARCH == "amd64" || c.GOARCH == "arm64");
  // The root fixed at build time, else the one of "go" on PATH.
  EXPECT_FALSE(c.GOROOT.empty());
  // Which root is found depends on the machine, so the tags are compared with those of that root
  // and not with a fixed list.
  EXPECT_EQ(c.ReleaseTags, ReleaseTagsOf(c.GOROOT));
}

TEST(FindGoroot, EnvironmentThenFixedThenPath) {
  testing::TempTree t;
  t.Write("tool/bin/go", "#!/bin/sh\n");
  t.Mkdir("links");
  t.Mkdir("fixed");
  ASSERT_EQ(symlink(t.Path("tool/bin/go").c_str(), t.Path("links/go").c_str()), 0);
  // "empty" is not created, so the search has to get past a PATH entry that does not exist before
  // it reaches "links".
  std::string path = t.Path("empty") + ":" + t.Path("links");
  // Nothing here creates /env/root: a root from the environment is cleaned and taken without a
  // check that it exists.
  EXPECT_EQ(FindGoroot("/env/root/", t.Path("fixed"), path), "/env/root");
  EXPECT_EQ(FindGoroot("", t.Path("fixed"), path), t.Path("fixed"));
  // A fixed root that no longer exists is passed over; the link is followed.
  EXPECT_EQ(FindGoroot("", t.Path("gone"), path), t.Path("tool"));
  EXPECT_EQ(FindGoroot("", "", t.Path("empty")), "");
}

TEST(DefaultContext, GopathIsNotTheGoRoot) {
  testing::TempTree t;
  Env env;
  env.Set("HOME", t.root().c_str());
  env.Set("GOPATH", nullptr);
  // The default GOPATH would be HOME/go, which is the Go root here, so it is left empty.
  env.Set("GOROOT", t.Path("go").c_str());
  EXPECT_EQ(Default().GOPATH, "");
  Context c;
  c.GOROOT = "/r";
  // Split at the colons this gives two empty entries, the Go root /r, an entry starting with a
  // tilde, /w and /v. The last two are kept, in order.
  c.GOPATH = ":/r:~/go:/w::/v";
  EXPECT_EQ(c.Gopath(), (std::vector<std::string>{"/w", "/v"}));
}

TEST(DefaultContext, ModuleSettingsFromTheGoEnvFile) {
  testing::TempTree t;
  // The odd lines check the parser: a carriage return before the newline, a line without "=" and a
  // line with an empty key must not disturb the valid settings.
  t.Write("env", "GOFLAGS=-mod=mod\nGOMODCACHE=/cache\r\nGOWORK=off\nbroken line\n=x\n");
  Env env;
  env.Set("GOENV", t.Path("env").c_str());
  env.Set("GOFLAGS", nullptr);
  env.Set("GOMODCACHE", "/from/env");
  env.Set("GOWORK", nullptr);
  env.Set("GO111MODULE", nullptr);
  Context c = Default();
  EXPECT_EQ(c.GOFLAGS, "-mod=mod");
  EXPECT_EQ(c.GOMODCACHE, "/from/env");  // the environment wins
  EXPECT_EQ(c.GOWORK, "off");
  EXPECT_EQ(c.GO111MODULE, "");
  env.Set("GOENV", "off");
  EXPECT_EQ(Default().GOFLAGS, "");
  // Without GOENV, the file in the configuration directory.
  t.Write("config/go/env", "GO111MODULE=off\n");
  // GOENV still holds "off" from the step above, so it has to be removed before the default file
  // can be looked up.
  env.Set("GOENV", nullptr);
  env.Set("XDG_CONFIG_HOME", t.Path("config").c_str());
  EXPECT_EQ(Default().GO111MODULE, "off");
}

TEST(ReleaseTagsOf, VersionFileOrSourceConstant) {
  testing::TempTree t;
  // The "rc1" suffix is dropped, so a release candidate counts as its release and yields go1.3
  // too.
  t.Write("a/VERSION", "go1.3rc1");
  EXPECT_EQ(ReleaseTagsOf(t.Path("a")), (std::vector<std::string>{"go1.1", "go1.2", "go1.3"}));
  t.Write("b/VERSION", "devel +abc");
  // The VERSION file of b names no release, so the number comes from this constant: 2 gives go1.1
  // and go1.2.
  t.Write("b/src/internal/goversion/goversion.go", "package goversion\n\nconst Version = 2\n");
  EXPECT_EQ(ReleaseTagsOf(t.Path("b")), (std::vector<std::string>{"go1.1", "go1.2"}));
  EXPECT_TRUE(ReleaseTagsOf(t.Path("none")).empty());
  // The minor number does not fit in 32 bits. The result is no tags at all, not a huge list.
  t.Write("c/VERSION", "go1.99999999999");
  EXPECT_TRUE(ReleaseTagsOf(t.Path("c")).empty());
}

}  // namespace
}  // namespace build
