/*
 * Turns assembled texts into files on disk, or into comparisons with them, and keeps each result
 * in a slot under its package. Without a pool a job runs inside Add; with one it is submitted, and
 * its future stays in the slot until Wait reads it. Open must come before Add, AddDone or Fail,
 * for these act on the last package. Outcome joins a package's errors in the order its files were
 * added, so worker timing does not show in the message.
 */
#include "generator/file_jobs.h"

#include <algorithm>

#include "generator/file_io.h"
#include "platform/fmt/fmt.h"

namespace generator {

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string s;
  for (size_t i = 0; i < lines.size(); i++) {
    if (i > 0) s += '\n';
    s += lines[i];
  }
  return s;
}

namespace {

// A ready outcome is moved out of the job, so j can be formatted only once. A file type without a
// Format function passes its text through unchanged.
errors::Result<std::string> Format(FileJob& j) {
  if (j.formatted) return std::move(*j.formatted);
  if (!j.ft->Format) return j.text;
  return j.ft->Format(j.text);
}

errors::Error Write(FileJob& j) {
  errors::Result<std::string> formatted = Format(j);
  if (formatted.ok()) return WriteFileAtomic(j.pathname, *formatted);
  // The raw text is written even when formatting failed; a failure of that write takes the place
  // of the format error.
  if (errors::Error err = WriteFileAtomic(j.pathname, j.text)) return err;
  return fmt::Errorf("unable to format file %q (%v).", j.pathname, formatted.error());
}

errors::Error Verify(FileJob& j) {
  errors::Result<std::string> formatted = Format(j);
  if (!formatted.ok()) {
    return fmt::Errorf("unable to format the output for %q: %v", j.friendlyName,
                       formatted.error());
  }
  errors::Result<std::string> existing = ReadFile(j.pathname);
  if (!existing.ok()) {
    return fmt::Errorf("unable to read file %q for comparison: %v", j.friendlyName,
                       existing.error());
  }
  const std::string& have = *existing;
  const std::string& want = *formatted;
  if (have == want) return {};
  // For "abcd" and "abXd" i stops at 2 and the pieces are "cd" and "Xd". When one text is a prefix
  // of the other, i ends at n and the shorter text's piece is empty.
  size_t i = 0;
  const size_t n = std::min(have.size(), want.size());
  while (i < n && have[i] == want[i]) i++;
  constexpr size_t kPiece = 100;
  std::string_view havePiece = std::string_view(have).substr(i, kPiece);
  std::string_view wantPiece = std::string_view(want).substr(i, kPiece);
  return fmt::Errorf("output for %q differs; first existing/expected diff: \n  %q\n  %q",
                     j.friendlyName, havePiece, wantPiece);
}

}  // namespace

errors::Error RunFileJob(FileJob& j) { return j.verify ? Verify(j) : Write(j); }

Context::FileJobs::FileJobs(int workers) : workers_(workers) {}

Context::FileJobs::~FileJobs() {
  // The workers finish what is queued; its outcomes are dropped.
  pool_.reset();
}

void Context::FileJobs::Open(std::string pkgPath) {
  pkgs_.emplace_back();
  pkgs_.back().path = std::move(pkgPath);
}

void Context::FileJobs::Fail(errors::Error err) { pkgs_.back().failure = std::move(err); }

void Context::FileJobs::AddDone(errors::Error err) {
  pkgs_.back().files.emplace_back();
  pkgs_.back().files.back().err = std::move(err);
}

void Context::FileJobs::Add(FileJob j, bool formatHere) {
  if (formatHere && !j.formatted) j.formatted = Format(j);
  if (!Workers()) {
    AddDone(RunFileJob(j));
    return;
  }
  // Taken before the slot is appended, so the size is the new file's index: the second file of the
  // third package is {2, 1}.
  const Ref ref{pkgs_.size() - 1, pkgs_.back().files.size()};
  if (!j.verify) {
    auto [it, added] = lastWrite_.try_emplace(j.pathname, ref);
    if (!added) {
      Wait(it->second);
      it->second = ref;
    }
  }
  pkgs_.back().files.emplace_back();
  At(ref).future = pool_->Submit([job = std::move(j)]() mutable { return RunFileJob(job); });
  inFlight_.push_back(ref);
  // With a pool of 4 the limit is 8, so the ninth job makes the caller wait for the oldest.
  while (inFlight_.size() > limit_) {
    Wait(inFlight_.front());
    inFlight_.pop_front();
  }
}

gosync::Pool* Context::FileJobs::Workers() {
  if (!pool_ && workers_ > 0) {  // the threads start with the first job
    pool_ = std::make_unique<gosync::Pool>(workers_);
    limit_ = 2 * size_t(pool_->Size());
  }
  return pool_.get();
}

// Releasing the pointer keeps the pool's destructor from running, and workers_ = 0 keeps Workers
// from making another pool.
void Context::FileJobs::Abandon() {
  (void)pool_.release();
  inFlight_.clear();
  workers_ = 0;
}

// get() leaves the future invalid, so waiting again for the same slot does nothing. An exception
// thrown by the job comes out here, on the waiting thread.
void Context::FileJobs::Wait(Ref r) {
  Slot& s = At(r);
  if (s.future.valid()) s.err = s.future.get();
}

errors::Error Context::FileJobs::Outcome(size_t i) {
  Pkg& p = pkgs_[i];
  for (size_t k = 0; k < p.files.size(); k++) Wait({i, k});
  if (p.failure) return *p.failure;
  std::vector<std::string> msgs;
  for (const Slot& s : p.files) {
    if (s.err) msgs.push_back(s.err.Message());
  }
  if (msgs.empty()) return {};
  return fmt::Errorf("errors in package %q:\n%v\n", p.path, JoinLines(msgs));
}

void Context::FileJobs::Await() {
  for (Ref r : inFlight_) Wait(r);
  inFlight_.clear();
}

void Context::FileJobs::Stop() {
  Await();
  pool_.reset();
  workers_ = 0;
  lastWrite_.clear();
}

}  // namespace generator
