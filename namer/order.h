// Orderer: sorts the types of a universe by the names of one name system.
#ifndef TWINFORGE_NAMER_ORDER_H_
#define TWINFORGE_NAMER_ORDER_H_

#include <memory>
#include <string>
#include <vector>

#include "namer/namer.h"
#include "types/types.h"

namespace gosync {
class Pool;
}  // namespace gosync

namespace namer {

class Orderer : public Namer {
 public:
  explicit Orderer(std::shared_ptr<namer::Namer> inner) : inner_(std::move(inner)) {}

  // The name of t in the namer that this orderer sorts by.
  std::string Name(const types::Type* t) override { return inner_ ? inner_->Name(t) : ""; }

  // Every type, function and variable of every package of u, sorted
  // ascending by name (bytes compared; equal names as the universe lists
  // them: by package, then types, functions and variables). An object held
  // under two names appears twice.
  std::vector<types::Type*> OrderUniverse(const types::Universe& u);
  // Sorts typeList in place by the same rule, equal names keeping their
  // order.
  void OrderTypes(std::vector<types::Type*>& typeList);

 private:
  // OrderTypes, with workers for a long list (or none).
  void orderTypes(std::vector<types::Type*>& typeList, gosync::Pool* pool);

  std::shared_ptr<namer::Namer> inner_;
};

}  // namespace namer

#endif  // TWINFORGE_NAMER_ORDER_H_
