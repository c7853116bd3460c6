// Locating packages ahead on worker threads: each package located has its
// imports located next, in parallel, so that the loader's walk through the
// imports finds them done.
#ifndef TWINFORGE_TOOLS_TF_TYPES_LOCATOR_H_
#define TWINFORGE_TOOLS_TF_TYPES_LOCATOR_H_

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/go/build/build.h"
#include "platform/sync/pool.h"

namespace tftypes {

class Locator {
 public:
  // pool null: everything is located on the caller's thread when asked.
  Locator(const build::Context* ctxt, gosync::Pool* pool);
  // ctxt->Import(path, dir, 0), computed once (on a worker or here: what
  // no worker has started is done at once by the caller); the reference
  // lives as long as the Locator.
  const errors::Result<build::Package>& Get(const std::string& path, const std::string& dir);
  // Whether Get would answer at once.
  bool Ready(const std::string& path, const std::string& dir);

 private:
  struct Slot {
    std::atomic<bool> taken{false};  // someone locates it (a worker or the caller)
    std::promise<void> ready;
    std::shared_future<void> done = ready.get_future().share();
    errors::Result<build::Package> result = errors::Error("not located");
  };
  // The key of a location: the path alone when every importing directory
  // gets the same answer (a path without a dot in its first element asked
  // from inside the Go root, whose vendor directories hold only dotted
  // paths), else the path and the directory.
  std::string Key(const std::string& path, const std::string& dir) const;
  Slot* Claim(const std::string& key, bool* mine);
  void Fill(Slot* s, const std::string& path, const std::string& dir);
  void Ahead(const std::string& path, const std::string& dir);

  const build::Context* ctxt_;
  gosync::Pool* pool_;
  std::string gorootSrc_;  // GOROOT/src/
  std::mutex mu_;
  std::unordered_map<std::string, std::unique_ptr<Slot>> slots_;
};

}  // namespace tftypes

#endif  // TWINFORGE_TOOLS_TF_TYPES_LOCATOR_H_
