/*
 * Gives a context its loading calls and the derived contexts that generators run on. Loading is
 * refused first for contexts on workers, then for a context without a loader, and otherwise waits
 * for the queued files. Derived contexts share the universe, loader and file jobs but have an
 * Order or Namers map of their own.
 */
#include "generator/generator.h"

#include "jotter/jotter.h"

namespace generator {

namespace {

// The universe is shared by the packages generated at once: none of them
// may grow it.
void barLoading(bool concurrent, std::string_view path) {
  if (!concurrent) return;
  jotter::Fatalf("Cannot load package %q while packages are generated at once: "
                 "a package whose generators load packages must not be concurrent", path);
}

}  // namespace

errors::Error Context::AddDir(std::string_view path) {
  barLoading(concurrent_, path);
  if (!builder_) return errors::Error("no loader for this context");
  // Files of earlier packages must be on disk before the loader reads, since it may read a
  // directory they go to.
  awaitFiles();
  return builder_->AddDirTo(path, Universe.get());
}

errors::Result<types::Package*> Context::AddDirectory(std::string_view path) {
  barLoading(concurrent_, path);
  if (!builder_) return errors::Error("no loader for this context");
  awaitFiles();
  return builder_->AddDirectoryTo(path, Universe.get());
}

// byPackage_ is not carried over and stays null in the copy.
Context Context::withOrder(std::vector<types::Type*> order) const {
  Context c;
  c.Namers = Namers;
  c.Universe = Universe;
  c.Inputs = Inputs;
  c.FileTypes = FileTypes;
  c.Verify = Verify;
  c.Workers = Workers;
  c.builder_ = builder_;
  c.jobs_ = jobs_;
  c.concurrent_ = concurrent_;
  c.Order = std::move(order);
  return c;
}

Context Context::filteredBy(const TypeFilter& f) {
  std::vector<types::Type*> kept;
  for (types::Type* t : Order) {
    if (f(this, t)) kept.push_back(t);
  }
  return withOrder(std::move(kept));
}

// The returned pointer is either this or owned by *copy, so *copy must outlive its use. A name
// present in both maps takes the system from namers.
Context* Context::addNameSystems(const std::optional<namer::NameSystems>& namers,
                                 std::unique_ptr<Context>* copy) {
  if (!namers) return this;
  *copy = std::make_unique<Context>(*this);
  for (const auto& [name, n] : *namers) (*copy)->Namers[name] = n;
  return copy->get();
}

}  // namespace generator
