// The engine's file jobs: what is left of an output file once its text is
// assembled (formatting, then writing or comparing with the file on disk),
// run on worker threads while the packages after it are generated.
#ifndef TWINFORGE_GENERATOR_FILE_JOBS_H_
#define TWINFORGE_GENERATOR_FILE_JOBS_H_

#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "generator/execute.h"
#include "generator/generator.h"
#include "platform/sync/pool.h"

namespace generator {

// One assembled file.
struct FileJob {
  std::shared_ptr<FileType> keep;  // keeps ft alive while the job waits
  const DefaultFileType* ft = nullptr;
  std::string text;  // as assembled
  // The outcome of formatting text when it was done already; otherwise
  // the job formats.
  std::optional<errors::Result<std::string>> formatted;
  std::string pathname;
  std::string friendlyName;  // package name/file name, for verify messages
  bool verify = false;
};

// lines joined by "\n".
std::string JoinLines(const std::vector<std::string>& lines);

// Formats j's text unless done already, then writes it to its path or
// compares it with the file there.
errors::Error RunFileJob(FileJob& j);

// The file jobs of a run, grouped by package in run order. Without a pool
// each job runs as it is added. With one, at most a bounded number of jobs
// are queued or running at once, so that only so many texts are held.
class Context::FileJobs {
 public:
  // workers <= 0: no pool.
  explicit FileJobs(int workers);
  ~FileJobs();

  // Starts the next package.
  void Open(std::string pkgPath);
  // Sets the outcome of the current package to err, whatever its files do.
  void Fail(errors::Error err);
  // A file of the current package whose outcome is known.
  void AddDone(errors::Error err);
  // A file of the current package; j's text is formatted on a worker when
  // formatHere is false and on the calling thread otherwise.
  void Add(FileJob j, bool formatHere);

  size_t Packages() const { return pkgs_.size(); }
  // The outcome of package i, waiting for its files: its failure, or the
  // errors of its files together.
  errors::Error Outcome(size_t i);
  // Waits for every job added so far.
  void Await();
  // Waits for every job and ends the workers; later jobs run as added.
  void Stop();
  // The workers, started when first needed, for other tasks to share;
  // null when the jobs run as added.
  gosync::Pool* Workers();
  // Leaves the workers to the end of the process, for one of them never
  // returns; later jobs run as added.
  void Abandon();

 private:
  struct Slot {
    std::future<errors::Error> future;  // valid until the outcome is read
    errors::Error err;                  // the outcome, once read
  };
  struct Pkg {
    std::string path;
    std::optional<errors::Error> failure;
    std::vector<Slot> files;
  };
  using Ref = std::pair<size_t, size_t>;  // package, file

  Slot& At(Ref r) { return pkgs_[r.first].files[r.second]; }
  void Wait(Ref r);

  std::deque<Pkg> pkgs_;
  std::deque<Ref> inFlight_;  // oldest first
  // The last write queued for each path, so that a later write of the same
  // path happens after it.
  std::unordered_map<std::string, Ref> lastWrite_;
  int workers_;
  size_t limit_ = 0;
  std::unique_ptr<gosync::Pool> pool_;
};

}  // namespace generator

#endif  // TWINFORGE_GENERATOR_FILE_JOBS_H_
