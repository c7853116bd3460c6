/*
 * Callers and workers meet in one map of slots: a slot is claimed by key, then filled by whichever
 * thread first sets its taken flag. A successful fill claims slots for the package's imports and
 * submits a task for each new one, so location spreads ahead of the requests. The mutex guards the
 * map alone; a result is handed over through its slot's future.
 */
#include "tools/tf-types/locator.h"

#include <string_view>
#include <vector>

namespace tftypes {

Locator::Locator(const build::Context* ctxt, gosync::Pool* pool)
    : ctxt_(ctxt), pool_(pool), gorootSrc_(ctxt->GOROOT + "/src/") {}

std::string Locator::Key(const std::string& path, const std::string& dir) const {
  std::string_view first = std::string_view(path).substr(0, path.find('/'));
  bool local = path.empty() || path[0] == '.' || path[0] == '/';
  // The added slash lets the source root itself match: with GOROOT /go, dir /go/src passes and
  // /go/srcx does not.
  if (!local && first.find('.') == std::string_view::npos && !ctxt_->GOROOT.empty() &&
      (dir + "/").compare(0, gorootSrc_.size(), gorootSrc_) == 0) {
    return "\n" + path;
  }
  return path + '\n' + dir;
}

Locator::Slot* Locator::Claim(const std::string& key, bool* mine) {
  std::lock_guard<std::mutex> l(mu_);
  auto [it, inserted] = slots_.try_emplace(key);
  if (inserted) it->second = std::make_unique<Slot>();
  *mine = inserted;
  return it->second.get();
}

void Locator::Fill(Slot* s, const std::string& path, const std::string& dir) {
  if (s->taken.exchange(true)) return;
  s->result = ctxt_->Import(path, dir, 0);
  // Must follow the write of result, which waiters read without a lock.
  s->ready.set_value();
  if (!pool_ || !s->result.ok()) return;
  const build::Package& p = s->result.value();
  for (const std::string& imp : p.Imports) {
    if (imp != "C") Ahead(imp, p.Dir);
  }
}

void Locator::Ahead(const std::string& path, const std::string& dir) {
  bool mine;
  Slot* s = Claim(Key(path, dir), &mine);
  // Submitting only for a new slot ends the spread on import cycles.
  if (mine) pool_->Submit([this, s, path, dir] { Fill(s, path, dir); });
}

bool Locator::Ready(const std::string& path, const std::string& dir) {
  std::lock_guard<std::mutex> l(mu_);
  auto it = slots_.find(Key(path, dir));
  return it != slots_.end() &&
         it->second->done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

const errors::Result<build::Package>& Locator::Get(const std::string& path,
                                                   const std::string& dir) {
  bool mine;
  Slot* s = Claim(Key(path, dir), &mine);
  (void)mine;
  Fill(s, path, dir);  // unless taken already
  s->done.wait();
  return s->result;
}

}  // namespace tftypes
