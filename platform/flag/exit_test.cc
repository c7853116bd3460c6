// The real exit of the process-wide set, in a child process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include "platform/flag/flag.h"
#include "tools/testing/oracle.h"

namespace flag {
namespace {

// status is the raw value from waitpid; it needs WIFEXITED and WEXITSTATUS to be read.
struct Child {
  int status = -1;
  std::string out, err;
};

// Parses words on the process-wide set in a child whose standard output and
// error go to files; a thread is left running when the child ends.
Child RunChild(const std::vector<std::string>& words) {
  std::string dir = ::testing::TempDir();
  std::string out = dir + "/flag_exit_out", err = dir + "/flag_exit_err";
  // Text still buffered at the fork would be copied into the child and could be written twice.
  std::cout.flush();
  std::cerr.flush();
  pid_t pid = fork();
  if (pid == 0) {
    // Every case reuses the same two files; O_TRUNC clears what the case before left.
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    // Detached and endless, so the exit has to work while another thread is running.
    std::thread([] {
      for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }).detach();
    // The fork gives the child its own copy of the set. Registering here leaves the parent's set
    // alone, so the next case can register the same name.
    PosixFlagSet& set = PosixCommandLine();
    std::string dirs;
    set.StringVarP(&dirs, "output-base", "o", "./", "Output base.");
    set.Parse(words);
    // endl flushes, which is needed because _Exit does not flush the stream.
    std::cout << "parsed " << dirs << std::endl;
    // Ends the child here, so that it never returns into the test runner's code.
    std::_Exit(0);
  }
  Child c;
  // The files are read only after the child has ended and its output is complete.
  waitpid(pid, &c.status, 0);
  c.out = testing_util::ReadFile(out);
  c.err = testing_util::ReadFile(err);
  return c;
}

TEST(FlagExit, BadCommandLineAndHelpEndWithStatusTwo) {
  const std::string usage =
      "Usage of " + PosixCommandLine().Name() +
      ":\n  -o, --output-base string   Output base. (default \"./\")\n";
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string out, err;
  };
  // A bad command line puts its message on both streams, but the usage goes to standard error
  // alone.
  const Case cases[] = {
      {{"-o", "x"}, 0, "parsed x\n", ""},
      {{"--nosuch"},
       2,
       "unknown flag: --nosuch\n",
       "unknown flag: --nosuch\n" + usage},
      {{"-o"},
       2,
       "flag needs an argument: 'o' in -o\n",
       "flag needs an argument: 'o' in -o\n" + usage},
      {{"--help"}, 2, "flag: help requested\n", usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    Child child = RunChild(c.words);
    // The exit status means something only after a normal exit, so a child killed by a signal
    // stops the test here.
    ASSERT_TRUE(WIFEXITED(child.status)) << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), c.status);
    EXPECT_EQ(child.out, c.out);
    EXPECT_EQ(child.err, c.err);
  }
}

}  // namespace
}  // namespace flag
