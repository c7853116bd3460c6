// Held records: a thread that works ahead of its turn keeps what it logs,
// and the thread whose turn it is writes it out later, in order.
//
//   auto c = std::make_shared<jotter::Capture>();
//   {  // on a worker
//     jotter::Capture::Hold hold(c.get());
//     jotter::V(2).Infof("...");   // kept in c, not written
//   }
//   c->Replay();  // on the thread in turn: written now
#ifndef TWINFORGE_JOTTER_CAPTURE_H_
#define TWINFORGE_JOTTER_CAPTURE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace jotter {

class Capture {
 public:
  // While a Hold lives, the records its thread logs go to the capture
  // instead of being written. Holds nest; the innermost one catches.
  class Hold {
   public:
    explicit Hold(Capture* c);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    Capture* previous_;
  };

  // Called on the logging thread when it logs a FATAL record into the
  // capture. That thread then never returns from the call that logged: it
  // waits for the process to end, which Replay of the record brings about.
  std::function<void()> OnFatal;

  // Whether a FATAL record was kept.
  bool Fatal() const { return fatal_; }
  size_t Records() const { return records_.size(); }
  // Writes the kept records in order, as they are written when logged, and
  // forgets them; a FATAL record ends the process there with status 255.
  // Not while a Hold on this capture lives.
  void Replay();

 private:
  friend struct loggingT;
  struct record {
    int32_t severity;
    std::string text;  // header included
    std::string_view path;  // the logging statement's source file
    int line;
  };
  std::vector<record> records_;
  bool fatal_ = false;
};

}  // namespace jotter

#endif  // TWINFORGE_JOTTER_CAPTURE_H_
