// A small program for the tests that must end a process: sets the logging
// flags given as --name=value, then performs each action word in order.
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "jotter/capture.h"
#include "jotter/jotter.h"
#include "platform/errors/errors.h"
#include "platform/flag/flag.h"

namespace {

// A worker logs into a capture (nested holds: the inner one catches) while
// this thread logs on; then this thread writes the capture out.
void held(bool fatal) {
  jotter::Capture outer, inner;
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  auto finish = [&] {
    std::lock_guard<std::mutex> l(mu);
    done = true;
    cv.notify_all();
  };
  inner.OnFatal = finish;
  std::thread worker([&] {
    jotter::Capture::Hold a(&outer);
    jotter::V(0).Infof("held in outer");
    {
      jotter::Capture::Hold b(&inner);
      jotter::V(0).Infof("held %d", 1);
      jotter::Warningf("held %d", 2);
      if (fatal) jotter::Fatalf("held boom");
    }
    jotter::V(0).Infof("held in outer again");
    finish();
  });
  {
    std::unique_lock<std::mutex> l(mu);
    cv.wait(l, [&] { return done; });
  }
  jotter::V(0).Infof("main %d %d %t", outer.Records(), inner.Records(), inner.Fatal());
  inner.Replay();
  if (fatal) return;  // not reached
  worker.join();
  outer.Replay();
  jotter::V(0).Infof("main after %d", outer.Records());
}

}  // namespace

int main(int argc, char** argv) {
  flag::FlagSet fs("jotter_helper");
  jotter::InitFlags(&fs);
  for (int i = 1; i < argc; i++) {
    std::string_view a = argv[i];
    if (a.substr(0, 2) == "--") {
      size_t eq = a.find('=');
      errors::Error err = fs.Set(a.substr(2, eq - 2), a.substr(eq + 1));
      if (err) {
        std::fprintf(stderr, "helper: %s\n", err.Message().c_str());
        return 3;
      }
    } else if (a == "info") {
      jotter::V(0).Infof("hello %s", "info");
    } else if (a == "warning") {
      jotter::Warningf("careful %d", 1);
    } else if (a == "fatal") {
      jotter::Fatalf("boom %d", 7);
    } else if (a == "fatalp") {
      jotter::Fatal("boom", 8);
    } else if (a.substr(0, 5) == "bulk:") {
      // One record of exactly N bytes (with --skip_headers).
      std::string text(std::stoul(std::string(a.substr(5))) - 1, 'x');
      jotter::V(0).Infof("%s", text);
    } else if (a.substr(0, 7) == "rmtree:") {
      std::filesystem::remove_all(std::string(a.substr(7)));
    } else if (a == "held" || a == "heldfatal") {
      held(a == "heldfatal");
    } else if (a == "stdout") {
      std::printf("buffered output\n");  // no flush: the exit must do it
    } else {
      std::fprintf(stderr, "helper: unknown action %s\n", argv[i]);
      return 3;
    }
  }
  return 0;
}
