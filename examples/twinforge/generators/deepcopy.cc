// Package selection, type selection and the per-type copy methods. Every
// trace of the generator is written from this file.
#include "examples/twinforge/generators/deepcopy.h"

#include <algorithm>
#include <any>

#include "generator/default_package.h"
#include "generator/import_tracker.h"
#include "jotter/jotter.h"
#include "platform/fmt/fmt.h"
#include "sets/string.h"

namespace generators {

namespace {

// The values of key in the lines, in line order: what
// types::ExtractCommentTags("+", lines) holds under key, without building
// the whole table.
void addTagValues(const std::vector<std::string>& lines, std::string_view key,
                  std::vector<std::string>* out) {
  // Only spaces are trimmed, so "  +k=v " is read as "+k=v". A line of nothing but spaces is
  // skipped before substr, which would throw if given npos as its start.
  for (std::string_view line : lines) {
    size_t b = line.find_first_not_of(' ');
    if (b == std::string_view::npos) continue;
    line = line.substr(b, line.find_last_not_of(' ') - b + 1);
    if (line.empty() || line[0] != '+') continue;
    line.remove_prefix(1);
    // The first "=" ends the key, so "+a=b=c" has the key a and the value "b=c". The whole key is
    // compared, which keeps "+cvn:twinforge:interfaces" from counting as an enable tag.
    size_t eq = line.find('=');
    if (line.substr(0, eq) != key) continue;
    // A tag without "=" still adds an entry, an empty string. Callers can thus tell a bare tag
    // from an absent one.
    out->emplace_back(eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1));
  }
}

std::vector<std::string> tagValues(const std::vector<std::string>& lines, std::string_view key) {
  std::vector<std::string> values;
  addTagValues(lines, key, &values);
  return values;
}

// The values of key in the comment lines of a type: the second closest
// block first.
std::vector<std::string> typeTagValues(const types::Type* t, std::string_view key) {
  // Both blocks feed one list, so a key present in each of them yields two values. For the enable
  // tag that counts as a repetition and is fatal in enabledTagOf.
  std::vector<std::string> values;
  addTagValues(t->SecondClosestCommentLines, key, &values);
  addTagValues(t->CommentLines, key, &values);
  return values;
}

// Returns at least one piece, even for an empty s, and keeps empty pieces: "a,,b" gives "a", ""
// and "b". The pieces are views into s, whose text must outlive them.
std::vector<std::string_view> splitAll(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    size_t i = s.find(sep);
    out.push_back(s.substr(0, i));
    if (i == std::string_view::npos) return out;
    s.remove_prefix(i + 1);
  }
}

// Parses "value,param,...": "package,register" gives the value "package" with register_ set, while
// "package,register=false" leaves it unset. The value itself is not checked here, because packages
// and types accept different ones; Packages and needsGeneration do that.
std::optional<enabledTagValue> enabledTagOf(const std::vector<std::string>& values) {
  if (values.empty()) return std::nullopt;
  if (values.size() > 1) {
    jotter::Fatalf("Found %d %s tags: %q", static_cast<int>(values.size()), tagEnabledName, values);
  }
  // values[0] backs the pieces, and splitAll returns at least one, so pieces[0] exists even when
  // the tag is empty.
  std::vector<std::string_view> pieces = splitAll(values[0], ',');
  enabledTagValue tag;
  tag.value = std::string(pieces[0]);
  for (size_t i = 1; i < pieces.size(); i++) {
    std::string_view piece = pieces[i];
    size_t eq = piece.find('=');
    std::string_view key = piece.substr(0, eq);
    std::string_view val = eq == std::string_view::npos ? "" : piece.substr(eq + 1);
    if (key != "register") jotter::Fatalf("Unsupported %s param: %q", tagEnabledName, piece);
    // Anything but the exact word "false" turns the parameter on, a bare "register" included.
    if (val != "false") tag.register_ = true;
  }
  return tag;
}

}  // namespace

std::optional<enabledTagValue> extractEnabledTag(const std::vector<std::string>& lines) {
  return enabledTagOf(tagValues(lines, tagEnabledName));
}

std::optional<enabledTagValue> extractEnabledTypeTag(const types::Type* t) {
  return enabledTagOf(typeTagValues(t, tagEnabledName));
}

// Repeated tags add up instead of being an error, and empty items are dropped: the values
// "a.X,,b.Y" and "a.X" give a.X, b.Y, a.X. Duplicates stay in; deepCopyableInterfaces removes
// them.
std::vector<std::string> extractInterfacesTag(const types::Type* t) {
  std::vector<std::string> result;
  for (const std::string& v : typeTagValues(t, interfacesTagName)) {
    if (v.empty()) continue;
    for (std::string_view item : splitAll(v, ',')) {
      if (!item.empty()) result.emplace_back(item);
    }
  }
  return result;
}

errors::Result<bool> extractNonPointerInterfaces(const types::Type* t) {
  std::vector<std::string> values = typeTagValues(t, interfacesNonPointerTagName);
  if (values.empty()) return false;
  // The first value sets the result and the rest must agree with it. Whatever is not "true" counts
  // as false, so "false" and "" agree, but "true" and "" contradict each other.
  bool result = values[0] == "true";
  for (const std::string& v : values) {
    if ((v == "true") != result) {
      return fmt::Errorf("contradicting %v value %q found to previous value %v",
                         interfacesNonPointerTagName, v, result);
    }
  }
  return result;
}

std::string outputPackagePath(const types::Package& p, std::string_view outputBase) {
  std::string_view src = p.SourcePath;
  // The base must end at a whole path element of the directory: the base
  // /src/a does not hold /src/ab/vendor/x.
  bool below = src.starts_with(outputBase) &&
               (src.size() == outputBase.size() || outputBase.ends_with('/') ||
                src[outputBase.size()] == '/');
  // The size comparison in the condition comes before the index, so a directory equal to the base
  // is not read past its end. With the base "/src/a", the directory "/src/a/k/vendor/x" gives
  // "/k/vendor/x"; without a "/vendor/" in the remainder, the package's own path is used.
  if (below) {
    std::string_view rest = src.substr(outputBase.size());
    if (rest.find("/vendor/") != std::string_view::npos) return std::string(rest);
  }
  return p.Path;
}

// The package's own declared name when the loader knows it, so that a
// directory such as foo-bar or v1 holding "package api" still compiles;
// else the last path element up to its first ".".
std::string outputPackageName(const types::Package& p) {
  if (!p.Name.empty()) return p.Name;
  std::string_view last = p.Path;
  // The last element is cut out before the search for ".", so dots in earlier elements do not
  // matter: "a.b/foo.v2" gives "foo".
  if (size_t slash = last.rfind('/'); slash != std::string_view::npos) {
    last.remove_prefix(slash + 1);
  }
  return std::string(last.substr(0, last.find('.')));
}

namespace {

// Whether a type of p names interfaces to return copies as.
bool namesInterfaces(const types::Package& p) {
  // Looks at every type of the package, whether or not it is selected for generation. A tag on an
  // unselected type therefore also makes the package count as one that names interfaces.
  for (const auto& [name, t] : p.Types) {
    if (!extractInterfacesTag(t).empty()) return true;
  }
  return false;
}

}  // namespace

// Decides which inputs get an output package and binds each one's settings into its callbacks. A
// missing boilerplate, a bad package tag or a tagged type that cannot be copied ends the process
// here, before any package is returned.
generator::Packages Packages(generator::Context* c, args::GeneratorArgs* arguments) {
  errors::Result<std::string> boilerplate = arguments->LoadGoBoilerplate();
  if (!boilerplate.ok()) jotter::Fatalf("Failed loading boilerplate: %v", boilerplate.error());

  // Being a set, this also merges an input listed twice, which would otherwise produce two output
  // packages for one path.
  sets::String inputs = sets::NewString();
  inputs.Insert(c->Inputs);
  // The build constraint keeps the generated file out of builds that set the tag. The blank line
  // after it is required by Go: without it the line would be read as part of the comment below it
  // and not as a constraint.
  std::string header =
      fmt::Sprintf("// +build !%s\n\n", arguments->GeneratedBuildTag) + boilerplate.value();

  std::vector<std::string> boundingDirs;
  // The pointer form of any_cast gives null on another type instead of throwing. Without custom
  // settings boundingDirs simply stays empty.
  if (auto* custom = std::any_cast<std::shared_ptr<CustomArgs>>(&arguments->CustomArgs);
      custom && *custom) {
    // The default is written back into the shared settings object, so other holders of the pointer
    // see it too.
    if (!(*custom)->BoundingDirsGiven) (*custom)->BoundingDirs = c->Inputs;
    for (const std::string& d : (*custom)->BoundingDirs) {
      std::string_view v = d;
      while (v.ends_with('/')) v.remove_suffix(1);
      // The trimmed view is copied into a string of its own: "a/b//" is stored as "a/b", and the
      // entry in BoundingDirs keeps its slashes.
      boundingDirs.emplace_back(v);
    }
  }

  generator::Packages packages;
  const auto& universe = c->Universe->Packages();
  // Sorted, so that two runs on one input meet the packages (and their
  // messages) in the same order.
  for (const std::string& path : inputs.List()) {
    jotter::V(5).Infof("Considering pkg %q", path);
    auto found = universe.find(path);
    // An input that the universe does not hold is passed over without a message.
    if (found == universe.end()) continue;
    const types::Package* pkg = found->second;

    std::optional<enabledTagValue> ptag = extractEnabledTag(pkg->Comments);
    if (ptag) {
      // "package" is the one value accepted at package level; even an empty value is fatal. Past
      // this check, a present ptag means that all types are selected.
      if (ptag->value != "package") {
        jotter::Fatalf("Package %v: unsupported %s value: %q", path, tagEnabledName, ptag->value);
      }
      jotter::V(5).Infof("  tag.value: %q, tag.register: %t", ptag->value, ptag->register_);
    } else {
      jotter::V(5).Infof("  no tag");
    }

    bool pkgNeedsGeneration = ptag && ptag->value == "package";
    // Without a package tag, one opted-in type is enough to need an output package, so the loop
    // stops at the first. Which types really get methods is settled later by Filter and
    // needsGeneration.
    if (!pkgNeedsGeneration) {
      for (const auto& [name, t] : pkg->Types) {  // sorted by name
        jotter::V(5).Infof("  considering type %q", t->String());
        std::optional<enabledTagValue> ttag = extractEnabledTypeTag(t);
        if (ttag && ttag->value == "true") {
          jotter::V(5).Infof("    tag=true");
          if (!copyableType(t)) {
            jotter::Fatalf("Type %v requests deepcopy generation but is not copyable", t->String());
          }
          pkgNeedsGeneration = true;
          break;
        }
      }
    }
    if (!pkgNeedsGeneration) continue;
    jotter::V(3).Infof("Package %q needs generation", path);

    auto p = std::make_shared<generator::DefaultPackage>();
    p->PackageName = outputPackageName(*pkg);
    p->PackagePath = outputPackagePath(*pkg, arguments->OutputBase);
    p->HeaderText = header;
    std::string base = arguments->OutputFileBaseName;
    std::string pkgPath = pkg->Path;
    bool allTypes = ptag && ptag->value == "package";
    bool registerTypes = ptag && ptag->register_;
    // The settings are captured by value because the callback outlives this loop iteration. Each
    // call builds a fresh generator with its own import tracker and name cache.
    p->GeneratorFunc = [base, pkgPath, boundingDirs, allTypes, registerTypes](generator::Context*) {
      return std::vector<std::shared_ptr<generator::Generator>>{
          NewGenDeepCopy(base, pkgPath, boundingDirs, allTypes, registerTypes)};
    };
    // Keeps the package's own types; the engine takes them from its index
    // of the order instead of asking type by type.
    p->TypesOf = pkgPath;
    // Only the interfaces tag makes the generator load packages; without
    // it, the package may be generated beside the others.
    p->ConcurrentFunc = [pkg] { return !namesInterfaces(*pkg); };
    // The package's ConcurrentFunc holds the bare pkg pointer and reads the tags only when called,
    // so the universe must stay alive as long as the package is in use.
    packages.push_back(std::move(p));
  }
  return packages;
}

// raw_ is built from targetPackage_ and imports_, and members are initialized in the order of
// their declaration. Both must stay declared ahead of raw_ in the class; the targetPackage
// parameter has already been moved from by then.
genDeepCopy::genDeepCopy(std::string sanitizedName, std::string targetPackage,
                         std::vector<std::string> boundingDirs, bool allTypes, bool registerTypes)
    : DefaultGen(std::move(sanitizedName)),
      targetPackage_(std::move(targetPackage)),
      boundingDirs_(std::move(boundingDirs)),
      allTypes_(allTypes),
      registerTypes_(registerTypes),
      imports_(generator::NewImportTracker()),
      raw_(namer::NewRawNamer(targetPackage_, imports_)) {}

std::shared_ptr<genDeepCopy> NewGenDeepCopy(std::string sanitizedName, std::string targetPackage,
                                            std::vector<std::string> boundingDirs, bool allTypes,
                                            bool registerTypes) {
  return std::make_shared<genDeepCopy>(std::move(sanitizedName), std::move(targetPackage),
                                       std::move(boundingDirs), allTypes, registerTypes);
}

// First of two selection steps. With allTypes_ set the tag is not read here, so a copyable type
// tagged "false" passes and is turned away later by needsGeneration.
bool genDeepCopy::Filter(generator::Context*, const types::Type* t) {
  bool enabled = allTypes_;
  if (!enabled) {
    std::optional<enabledTagValue> tag = extractEnabledTypeTag(t);
    enabled = tag && tag->value == "true";
  }
  if (!enabled) return false;
  if (!copyableType(t)) {
    jotter::V(2).Infof("Type %v is not copyable", t->String());
    return false;
  }
  jotter::V(4).Infof("Type %v is copyable", t->String());
  return true;
}

bool genDeepCopy::needsGeneration(const types::Type* t) const {
  std::optional<enabledTagValue> tag = extractEnabledTypeTag(t);
  // An untagged type and an empty tag both give "", but only the tagged one is fatal below, hence
  // the test of tag as well as value.
  std::string value = tag ? tag->value : "";
  if (tag && value != "true" && value != "false") {
    jotter::Fatalf("Type %v: unsupported %s value: %q", t->String(), tagEnabledName, value);
  }
  // The default depends on the mode: an untagged type is generated under a package tag and left
  // out otherwise. Only the value that goes against the mode's default changes the outcome.
  if (allTypes_ && value == "false") {
    jotter::V(5).Infof("Not generating for type %v because type opted out", t->String());
    return false;
  }
  if (!allTypes_ && value != "true") {
    jotter::V(5).Infof("Not generating for type %v because type did not opt in", t->String());
    return false;
  }
  return true;
}

std::optional<namer::NameSystems> genDeepCopy::Namers(generator::Context*) {
  // Hands out the same namer that rawName uses, so snippets run through the template engine spell
  // a type just as those filled in by fillTypes do.
  return namer::NameSystems{{"raw", raw_}};
}

std::vector<std::string> genDeepCopy::Imports(generator::Context*) {
  std::vector<std::string> lines;
  const std::string quoted = "\"" + targetPackage_ + "\"";
  for (std::string& line : imports_->ImportLines()) {
    // A Go package cannot import itself, so its own line is dropped, either as a bare path or
    // after an alias. The opening quote is part of the match: for the target "a/b", a line ending
    // in "c/a/b" in quotes is kept.
    if (line == targetPackage_ || std::string_view(line).ends_with(quoted)) continue;
    lines.push_back(std::move(line));
  }
  return lines;
}

errors::Error genDeepCopy::Init(generator::Context*, generator::Writer*) { return {}; }

const std::string& genDeepCopy::rawName(const types::Type* t) {
  // An unordered_map does not move its elements when it grows. generateMethods relies on this: it
  // holds the reference to the type's name while looking up the interfaces' names.
  auto [it, fresh] = rawNames_.try_emplace(t);
  if (fresh) it->second = raw_->Name(t);
  return it->second;
}

namespace {

// A writer that appends to a string.
class appendWriter : public generator::Writer {
 public:
  // The string is borrowed and must outlive the writer.
  explicit appendWriter(std::string* s) : s_(s) {}
  errors::Error Write(std::string_view p) override {
    s_->append(p);
    return {};
  }

 private:
  std::string* s_;
};

// text with every action made value.
std::string fill(std::string_view text, std::string_view action, std::string_view value) {
  std::string out;
  out.reserve(text.size() + 2 * value.size());
  for (;;) {
    size_t i = text.find(action);
    out.append(text.substr(0, i));
    if (i == std::string_view::npos) return out;
    out.append(value);
    text.remove_prefix(i + action.size());
  }
}

constexpr std::string_view kTypeAction = "$.type|raw$";
constexpr std::string_view kType2Action = "$.type2|raw$";

// Whether every "$" of text belongs to one of the two actions.
bool onlyTypeActions(std::string_view text) {
  // A whole action is skipped at a time, so that its closing "$" is not taken for the start of
  // another. "(in *$.type|raw$)" passes; "$x" does not.
  for (size_t i = text.find('$'); i != std::string_view::npos; i = text.find('$', i)) {
    std::string_view rest = text.substr(i);
    if (rest.starts_with(kTypeAction)) i += kTypeAction.size();
    else if (rest.starts_with(kType2Action)) i += kType2Action.size();
    else return false;
  }
  return true;
}

// fill(fill(text, kTypeAction, type), kType2Action, type2) in one pass. The
// two passes are kept where the first could make a match for the second: a
// type whose name holds a "$", or a "$" outside the actions.
std::string fillTypes(std::string_view text, std::string_view type, std::string_view type2) {
  // Only type is tested for "$", not type2: in the two-pass form type2 goes in last and is not
  // searched again, so it cannot create a match.
  if (type.find('$') != std::string_view::npos || !onlyTypeActions(text)) {
    return fill(fill(text, kTypeAction, type), kType2Action, type2);
  }
  std::string out;
  out.reserve(text.size() + 2 * type.size());
  for (;;) {
    size_t i = text.find('$');
    out.append(text.substr(0, i));
    if (i == std::string_view::npos) return out;
    text.remove_prefix(i);
    if (text.starts_with(kTypeAction)) {
      out.append(type);
      text.remove_prefix(kTypeAction.size());
    } else {
      out.append(type2);
      text.remove_prefix(kType2Action.size());
    }
  }
}

}  // namespace

errors::Result<std::vector<types::Type*>> genDeepCopy::deepCopyableInterfacesInner(
    generator::Context* c, types::Type* t) {
  std::vector<types::Type*> result;
  // Only structs get interface methods; on any other kind the tag is ignored without an error.
  if (!types::IsKind(t->Kind, types::Struct)) return result;
  for (const std::string& name : extractInterfacesTag(t)) {
    // The interface may live in a package that was not among the inputs, so its directory is added
    // before the type is looked up. This changes the shared context, which is why Packages does
    // not let such a package run concurrently.
    types::Name n = types::ParseFullyQualifiedName(name);
    (void)c->AddDir(n.Package);  // a package that cannot load has no types
    types::Type* it = c->Universe->Type(n);
    if (!types::IsKind(it->Kind, types::Interface)) {
      return fmt::Errorf("type %q in %s tag of type %s is not an interface, but: %q", name,
                         interfacesTagName, t->String(), it->Kind);
    }
    // The interface appears as a return type in the generated code, so its package has to be among
    // the file's imports.
    imports_->AddType(it);
    result.push_back(it);
  }
  return result;
}

errors::Result<genDeepCopy::interfaceList> genDeepCopy::deepCopyableInterfaces(
    generator::Context* c, types::Type* t) {
  auto inner = deepCopyableInterfacesInner(c, t);
  if (!inner.ok()) return inner.error();
  interfaceList list;
  list.types = std::move(inner.value());
  auto byText = [](const types::Type* a, const types::Type* b) {
    return a->String() < b->String();
  };
  // Sorting makes the output independent of the order in the tag, and it puts equal names side by
  // side, which std::unique needs.
  std::sort(list.types.begin(), list.types.end(), byText);
  list.types.erase(std::unique(list.types.begin(), list.types.end(),
                               [](const types::Type* a, const types::Type* b) {
                                 return a->String() == b->String();
                               }),
                   list.types.end());
  // One method per simple name: two interfaces that share it would give
  // the type two methods of one name.
  for (size_t i = 0; i < list.types.size(); i++) {
    // All pairs are compared because the order is by full name, which need not bring equal simple
    // names together. Duplicates are already gone, so a.Obj listed twice passes, while a.Obj with
    // b.Obj is an error.
    for (size_t j = i + 1; j < list.types.size(); j++) {
      if (list.types[i]->Name.Name == list.types[j]->Name.Name) {
        return fmt::Errorf("interfaces %q and %q in %s tag of type %s share the name %s",
                           list.types[i]->String(), list.types[j]->String(), interfacesTagName,
                           t->String(), list.types[i]->Name.Name);
      }
    }
  }
  auto nonPointer = extractNonPointerInterfaces(t);
  if (!nonPointer.ok()) return nonPointer.error();
  list.nonPointerReceiver = nonPointer.value();
  return list;
}

errors::Error genDeepCopy::GenerateType(generator::Context* c, types::Type* t,
                                        generator::Writer* w) {
  if (!needsGeneration(t)) return {};
  jotter::V(5).Infof("Generating deepcopy function for type %v", t->String());

  // The methods are put together in text_, whose room serves every type,
  // and handed to w in one write.
  text_.clear();
  // This writer is local, so active_ may point at it only while generateMethods runs and is reset
  // before the function returns.
  appendWriter text(&text_);
  active_ = &text;
  generator::SnippetWriter sw(&text, c, "$", "$");
  errors::Error err = generateMethods(c, t, sw);
  active_ = nullptr;
  // The text is handed on even when err is set, so w may receive the methods finished before the
  // failure. The caller has to look at the returned error.
  if (!text_.empty()) (void)w->Write(text_);  // a write error stays with the writer
  return err;
}

errors::Error genDeepCopy::generateMethods(generator::Context* c, types::Type* t,
                                           generator::SnippetWriter& sw) {
  // The snippets' only actions name the type (and the interface) in the
  // "raw" system; they are filled in here without the template engine.
  const std::string& rawType = rawName(t);
  // Returns a finished snippet with the type's name, and the interface's if given, already in
  // place. The default is an empty rawType2, for snippets without the second action.
  auto typed = [&rawType](std::string_view text, const std::string& rawType2 = "") {
    return fillTypes(text, rawType, rawType2);
  };
  const bool reference = isReference(t);

  if (!deepCopyIntoMethodOrDie(t)) {
    putLiteral(sw,
               "// DeepCopyInto is an autogenerated deepcopy function, copying the receiver, "
               "writing into out. in must be non-nil.\n");
    if (reference) {
      put(sw, typed("func (in $.type|raw$) DeepCopyInto(out *$.type|raw$) {\n"));
      // A pointer, map or slice type has a value receiver, yet generateFor expects in to be a
      // pointer. The inner block allows in to be redeclared as one, which Go rejects in the
      // parameters' own scope; the extra brace written after "return" closes it.
      putLiteral(sw, "{in:=&in\n");
    } else {
      put(sw, typed("func (in *$.type|raw$) DeepCopyInto(out *$.type|raw$) {\n"));
    }
    // A handwritten DeepCopy is reused instead of copying field by field. This cannot loop back
    // through generated code, since the DeepCopy that calls DeepCopyInto is written only when the
    // user has none.
    if (const types::Signature* sig = deepCopyMethodOrDie(t)) {
      // A pointer receiver is taken to mean that the method returns a pointer, whose target is
      // then assigned to *out; otherwise the result is assigned as it is.
      if (sig->Receiver && types::IsKind(sig->Receiver->Kind, types::Pointer)) {
        putLiteral(sw, "clone := in.DeepCopy()\n");
        putLiteral(sw, "*out = *clone\n");
      } else {
        putLiteral(sw, "*out = in.DeepCopy()\n");
      }
    } else {
      generateFor(t, sw);
    }
    putLiteral(sw, "return\n");
    if (reference) putLiteral(sw, "}\n");
    putLiteral(sw, "}\n\n");
  }

  if (!deepCopyMethodOrDie(t)) {
    put(sw,
        typed("// DeepCopy is an autogenerated deepcopy function, copying the receiver, creating a "
              "new $.type|raw$.\n"));
    if (reference) {
      put(sw, typed("func (in $.type|raw$) DeepCopy() $.type|raw$ {\n"));
    } else {
      put(sw, typed("func (in *$.type|raw$) DeepCopy() *$.type|raw$ {\n"));
    }
    // One test fits both forms, as a pointer receiver and a pointer, map or slice value can each
    // be nil in Go.
    putLiteral(sw, "if in == nil { return nil }\n");
    put(sw, typed("out := new($.type|raw$)\n"));
    putLiteral(sw, "in.DeepCopyInto(out)\n");
    // new yields a pointer in either case. For a map type M the method returns M itself, hence
    // *out; for a struct it returns the pointer.
    put(sw, reference ? "return *out\n" : "return out\n");
    putLiteral(sw, "}\n\n");
  }

  // The interface tags are read only after the two basic methods are in the text, so an error here
  // leaves those methods written.
  auto interfaces = deepCopyableInterfaces(c, t);
  if (!interfaces.ok()) return interfaces.error();
  for (const types::Type* iface : interfaces->types) {
    const std::string& n = iface->Name.Name;
    const std::string& rawIface = rawName(iface);
    put(sw, typed(fmt::Sprintf("// DeepCopy%s is an autogenerated deepcopy function, copying the "
                               "receiver, creating a new $.type2|raw$.\n",
                               n),
                  rawIface));
    if (interfaces->nonPointerReceiver) {
      put(sw,
          typed(fmt::Sprintf("func (in $.type|raw$) DeepCopy%s() $.type2|raw$ {\n", n), rawIface));
      // No line break is needed, as Go accepts a closing brace right after a statement. in is a
      // value here, so a pointer-receiver DeepCopy gets its address, which is not nil.
      putLiteral(sw, "return *in.DeepCopy()");
    } else {
      put(sw,
          typed(fmt::Sprintf("func (in *$.type|raw$) DeepCopy%s() $.type2|raw$ {\n", n), rawIface));
      // Returning a nil pointer directly would give an interface value that does not equal nil.
      // The check makes a nil receiver come out as a plain nil.
      putLiteral(sw, "if c := in.DeepCopy(); c != nil {\n");
      putLiteral(sw, "return c\n");
      putLiteral(sw, "}\n");
      putLiteral(sw, "return nil\n");
    }
    putLiteral(sw, "}\n\n");
  }
  // The put calls return nothing, so a failure in any of them surfaces only here.
  return sw.Error();
}

std::shared_ptr<namer::NameStrategy> deepCopyNamer() {
  auto s = std::make_shared<namer::NameStrategy>();
  s->PrependPackageNames = 1;
  // The first and last arguments are ignored and only the parts are joined: "v1" and "Pod" give
  // "v1_Pod".
  s->Join = [](std::string_view, const std::vector<std::string>& parts, std::string_view) {
    std::string out;
    for (size_t i = 0; i < parts.size(); i++) {
      if (i) out += '_';
      out += parts[i];
    }
    return out;
  };
  return s;
}

namer::NameSystems NameSystems() {
  // This "raw" has no package and no import tracker, so it records no imports; the one from
  // genDeepCopy::Namers is tied to a target package and its tracker.
  return namer::NameSystems{{"public", deepCopyNamer()}, {"raw", namer::NewRawNamer("", nullptr)}};
}

}  // namespace generators
