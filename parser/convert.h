// The converter of checked packages into a universe; not part of the
// package's API.
#ifndef TWINFORGE_PARSER_CONVERT_H_
#define TWINFORGE_PARSER_CONVERT_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "parser/gotypes.h"
#include "parser/parse.h"

namespace parser {

// The entries a converter found for the checker's types, so that a type met
// again costs a lookup instead of being printed and looked up by its
// printed form. The checker makes a fresh object for each written pointer,
// slice or map type; these are keyed by their shape: the kind and the keys
// of their parts. Any other type is keyed by its object. Either key fixes
// the printed form, and so the entry. One open-addressed table holds every
// key with its entry; a shape's own key, used inside the keys of the shapes
// around it, is its slot's number made odd, which no object's address is.
struct Builder::convertMemo {
  struct slot {
    uintptr_t kind = 0;  // 0 for a key by object (a free slot has a == 0 too)
    uintptr_t a = 0;     // the object, or the key of the element
    uintptr_t b = 0;     // the key of a map's key
    uint32_t id = 0;     // the number of the key, in order of insertion
  };

  std::vector<slot> table;
  std::vector<types::Type*> entries;  // by the number of the key

  // expected: about how many keys the conversion will make, so that the
  // table need not grow again and again.
  explicit convertMemo(size_t expected);
  // Where the entry of t (not null) is kept, until the next key is made.
  types::Type** entryOf(gotypes::Type* t);

 private:
  uint32_t idOf(uintptr_t kind, uintptr_t a, uintptr_t b);
  void grow();
  uintptr_t keyOf(gotypes::Type* t, int depth);
  bool shapeId(gotypes::Type* t, int depth, uint32_t* id);
};

// What converting one checked package reads besides its types: taken
// from the loader's tables, or handed over with the package when it is
// converted while others are still being loaded.
struct Builder::checkedPackage {
  importPathString path;
  gotypes::Package* pkg = nullptr;
  std::string sourcePath;
  bool hasDocFile = false;             // a doc.go, whose comments follow
  std::vector<std::string> comments;   // of every group of the doc.go
  bool hasDoc = false;                 // the doc.go's package comment
  std::vector<std::string> docComments;
  std::vector<std::string> imports;    // in byte order
};

// One thread's conversion into u. A converter fills an entry only once it
// has claimed it: it gave the entry its kind while the entry had none.
//
// A converter "behind the loader" converts each package as soon as it is
// checked, on a thread of its own, while the checker goes on with other
// packages. It reads only what a check never changes afterwards; where a
// type would need more (an instance of a generic type, a type parameter,
// an interface embedding itself), it gives up, and so does it on an error
// or a warning, which must come in the order of a conversion in turn.
struct Builder::converter {
  Builder* b;
  types::Universe* u;
  convertMemo memo;
  // The comment lines to read when the conversion is done.
  std::vector<pendingComment> pending;
  int depth = 0;      // nesting of walk
  errors::Error err;  // the first depth overflow
  const bool behind;  // behind the loader
  bool gaveUp = false;

  converter(Builder* b, types::Universe* u, size_t expectedKeys, bool behind = false)
      : b(b), u(u), memo(expectedKeys), behind(behind) {}

  // The types, functions and variables of one checked package, found in
  // the loader's tables.
  errors::Error convertPackage(const importPathString& pkgPath);
  errors::Error convertChecked(const checkedPackage& p);
  // The entry of t; self, when given, is the entry of the named type whose
  // underlying type t is, claimed by the caller.
  types::Type* walk(types::Type* self, gotypes::Type* t);

 private:
  types::Type* convertMethod(gotypes::Func* m);
  types::Signature* convertSignature(gotypes::Signature* s);
  types::Type* addFunction(gotypes::Func* f);
  types::Type* addVariable(gotypes::Var* v);
  void fill(types::Type* out, gotypes::Type* t);
  void fillNamed(types::Type* out, gotypes::Named* n, gotypes::Type* under);

  // The kind the walk of t at the current depth gives its entry.
  const char* kindFor(gotypes::Type* t, gotypes::Type* under) const;
  // The entry named n, made when new; claimed for kind if it had none
  // (*claimed tells).
  types::Type* entry(types::Name&& n, const char* kind, bool* claimed);
  gotypes::Type* underlying(gotypes::Named* n);
  std::vector<gotypes::Func*> completeMethods(gotypes::Interface* t);
  bool methodsOf(gotypes::Interface* t, std::vector<gotypes::Interface*>* open,
                 std::vector<gotypes::Func*>* out);
};

// The conversion behind the loader: a thread that converts the packages
// handed to it, in turn, into a universe of its own.
class Builder::pipeline {
 public:
  explicit pipeline(Builder* b);
  ~pipeline();  // finishes
  pipeline(const pipeline&) = delete;
  pipeline& operator=(const pipeline&) = delete;

  void Hand(checkedPackage p);
  // Waits for the packages handed over to be converted; whether the
  // universe holds them all, as converting them in turn would make it.
  bool Finish();
  types::Universe& Universe() { return u_; }
  std::vector<pendingComment>& Pending() { return conv_.pending; }
  const std::set<importPathString>& Converted() const { return converted_; }

 private:
  struct mapper;
  void run();
  void mapAhead();

  types::Universe u_;
  converter conv_;
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<checkedPackage> queue_;
  bool closing_ = false;
  std::set<importPathString> converted_;  // by the thread, read once it ended
  bool failed_ = false;
  std::unique_ptr<mapper> mapper_;  // made by the thread, closed once it ended
  std::thread thread_;
};

}  // namespace parser

#endif  // TWINFORGE_PARSER_CONVERT_H_
