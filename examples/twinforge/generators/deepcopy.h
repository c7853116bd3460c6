// Package generators: the deep-copy generator. Packages and types opt in
// with the comment tag "+cvn:twinforge"; every selected type gets
// DeepCopyInto, DeepCopy and one DeepCopy<Interface> per interface named
// by "+cvn:twinforge:interfaces".
//
//   a->Execute(generators::NameSystems(), "public", generators::Packages);
#ifndef TWINFORGE_EXAMPLES_TWINFORGE_GENERATORS_DEEPCOPY_H_
#define TWINFORGE_EXAMPLES_TWINFORGE_GENERATORS_DEEPCOPY_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "args/args.h"
#include "generator/default_generator.h"
#include "generator/generator.h"
#include "generator/snippet_writer.h"
#include "namer/import_tracker.h"
#include "namer/namer.h"
#include "types/types.h"

namespace generators {

// The enable tag and its two interface companions.
inline constexpr char tagEnabledName[] = "cvn:twinforge";
inline constexpr char interfacesTagName[] = "cvn:twinforge:interfaces";
inline constexpr char interfacesNonPointerTagName[] = "cvn:twinforge:nonpointer-interfaces";

// The command's own settings. BoundingDirs is filled with the inputs when
// the flag was not given; nothing reads it.
struct CustomArgs {
  std::vector<std::string> BoundingDirs;
  bool BoundingDirsGiven = false;
};

// The parsed enable tag.
struct enabledTagValue {
  std::string value;
  bool register_ = false;  // the "register" parameter
};

// The output packages of a run: one per input package that opts in.
generator::Packages Packages(generator::Context* c, args::GeneratorArgs* arguments);

// The run's name systems: "public" (deepCopyNamer) and a bare "raw".
namer::NameSystems NameSystems();
// Public names: the package's last path element and the parts, joined by "_".
std::shared_ptr<namer::NameStrategy> deepCopyNamer();

class genDeepCopy : public generator::DefaultGen {
 public:
  genDeepCopy(std::string sanitizedName, std::string targetPackage,
              std::vector<std::string> boundingDirs, bool allTypes, bool registerTypes);

  bool Filter(generator::Context* c, const types::Type* t) override;
  std::optional<namer::NameSystems> Namers(generator::Context* c) override;
  std::vector<std::string> Imports(generator::Context* c) override;
  errors::Error Init(generator::Context* c, generator::Writer* w) override;
  errors::Error GenerateType(generator::Context* c, types::Type* t, generator::Writer* w) override;

  // Whether t, which passed Filter, gets methods; FATAL on a bad tag value.
  bool needsGeneration(const types::Type* t) const;

  // The interfaces named by t's tag, de-duplicated and sorted, and whether
  // their copy methods take value receivers.
  struct interfaceList {
    std::vector<types::Type*> types;
    bool nonPointerReceiver = false;
  };
  errors::Result<interfaceList> deepCopyableInterfaces(generator::Context* c, types::Type* t);

  // The copy statements of t's DeepCopyInto (in and out are pointers).
  void generateFor(const types::Type* t, generator::SnippetWriter& sw);

  const std::string& targetPackage() const { return targetPackage_; }
  const std::vector<std::string>& boundingDirs() const { return boundingDirs_; }
  bool allTypes() const { return allTypes_; }

 private:
  // GenerateType's methods for t, written to sw.
  errors::Error generateMethods(generator::Context* c, types::Type* t,
                                generator::SnippetWriter& sw);
  errors::Result<std::vector<types::Type*>> deepCopyableInterfacesInner(generator::Context* c,
                                                                        types::Type* t);
  // raw_->Name(t); the reference lives as long as the generator.
  const std::string& rawName(const types::Type* t);
  void doBuiltin(const types::Type* t, generator::SnippetWriter& sw);
  void doMap(const types::Type* t, generator::SnippetWriter& sw);
  void doSlice(const types::Type* t, generator::SnippetWriter& sw);
  void doStruct(const types::Type* t, generator::SnippetWriter& sw);
  void doPointer(const types::Type* t, generator::SnippetWriter& sw);
  // FATAL when the struct type e, copied by its DeepCopyInto, can never
  // have one.
  void checkStructCopy(const types::Type* e, std::string_view what, const types::Type* from) const;
  // Whether a package is one of the Go root's.
  bool inGoroot(const std::string& pkgPath) const;

  std::string targetPackage_;
  std::vector<std::string> boundingDirs_;
  bool allTypes_;
  bool registerTypes_;
  std::shared_ptr<namer::ImportTracker> imports_;
  std::shared_ptr<namer::Namer> raw_;     // the "raw" system of Namers
  std::vector<const types::Type*> open_;  // types whose bodies are being written
  std::string text_;                      // the methods of the type being written
  const generator::Writer* active_ = nullptr;  // the writer appending to text_, if any
  // Nested bodies written into text_, with the depth of nesting below them.
  struct body {
    std::string text;
    size_t height = 0;
  };
  std::unordered_map<const types::Type*, body> bodies_;
  size_t deepest_ = 0;  // deepest nesting met in the body being written
  // The names of raw_, kept here so that a name asked again is not copied.
  std::unordered_map<const types::Type*, std::string> rawNames_;
  mutable std::unordered_map<std::string, bool> inGoroot_;  // inGoroot's answers
};

std::shared_ptr<genDeepCopy> NewGenDeepCopy(std::string sanitizedName, std::string targetPackage,
                                            std::vector<std::string> boundingDirs, bool allTypes,
                                            bool registerTypes);

// Tag reading. FATAL on a repeated key or an unknown parameter.
std::optional<enabledTagValue> extractEnabledTag(const std::vector<std::string>& lines);
std::optional<enabledTagValue> extractEnabledTypeTag(const types::Type* t);
std::vector<std::string> extractInterfacesTag(const types::Type* t);
errors::Result<bool> extractNonPointerInterfaces(const types::Type* t);

// Whether t can get copy methods at all.
bool copyableType(const types::Type* t);
// t with its "Alias" links followed.
const types::Type* underlyingType(const types::Type* t);
// Pointers, maps and slices, also behind aliases.
bool isReference(const types::Type* t);

// The user's own DeepCopy / DeepCopyInto: none, a well-formed signature,
// or (second member) the error of a malformed one.
struct methodCheck {
  const types::Signature* sig = nullptr;
  errors::Error err;
};
methodCheck deepCopyMethod(const types::Type* t);
methodCheck deepCopyIntoMethod(const types::Type* t);
// The same, ending the process on a malformed method.
const types::Signature* deepCopyMethodOrDie(const types::Type* t);
const types::Signature* deepCopyIntoMethodOrDie(const types::Type* t);

// The output package path of p below outputBase.
std::string outputPackagePath(const types::Package& p, std::string_view outputBase);
// The name in the generated file's package clause.
std::string outputPackageName(const types::Package& p);

// Writes a snippet; one without template actions goes straight to the
// writer, skipping the template engine. Nothing is written once the
// snippet writer holds an error.
void put(generator::SnippetWriter& sw, std::string_view text);

// A snippet without template actions: a literal, checked when compiled.
struct literalSnippet {
  std::string_view text;
  consteval literalSnippet(const char* s) : text(s) {
    for (char ch : text) {
      if (ch == '$') throw "a literal snippet holds no \"$\"";
    }
  }
};
// put for a literal snippet, which goes straight to the writer.
void putLiteral(generator::SnippetWriter& sw, literalSnippet snippet);

// Deepest chain of nested slices, maps and pointers a body is written for.
inline constexpr int kMaxCopyDepth = 200;

}  // namespace generators

#endif  // TWINFORGE_EXAMPLES_TWINFORGE_GENERATORS_DEEPCOPY_H_
