// The generation engine's files: the in-memory File of one output file,
// the Go file type that lays it out, formats it and writes or verifies it.
#ifndef TWINFORGE_GENERATOR_EXECUTE_H_
#define TWINFORGE_GENERATOR_EXECUTE_H_

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "generator/generator.h"
#include "platform/fmt/fmt.h"

namespace generator {

// One output file being built.
struct File {
  std::string Name;         // file name inside the package directory
  std::string FileType;     // key of its handler in the context's FileTypes
  std::string PackageName;  // the name for the package clause
  std::string Header;       // written first, verbatim
  std::set<std::string> Imports;
  Buffer Vars;
  Buffer Consts;
  Buffer Body;
};

class DefaultFileType : public FileType {
 public:
  using FormatFunc = std::function<errors::Result<std::string>(std::string_view src)>;
  using AssembleFunc = std::function<void(Writer* w, const File& f)>;

  FormatFunc Format;
  AssembleFunc Assemble;
  // Whether Format may run on several threads at once. The engine then
  // formats the files of ExecutePackages on its workers; otherwise on the
  // thread that runs the generators. The golang file type's formatter may.
  bool ConcurrentFormat = false;

  // Assembles, formats and writes f to pathname: the whole text goes to a
  // temporary file beside it, which is then renamed into place (mode 0666
  // less the umask). When formatting fails the unformatted text is written
  // and the failure reported.
  errors::Error AssembleFile(File* f, std::string_view pathname) override;
  // Compares what AssembleFile would write with the file at pathname.
  errors::Error VerifyFile(File* f, std::string_view pathname) override;
};

// The Go file type: the import fixer and formatter, and the Go layout.
std::shared_ptr<DefaultFileType> NewGolangFile();

// Writes the Go layout of f: header, package clause, import block, var and
// const blocks, body.
void assembleGolangFile(Writer* w, const File& f);

// The whole Go file src through the import fixer and formatter.
errors::Result<std::string> importsWrapper(std::string_view src);

// Writes "// " + the formatted comment + "\n" to b, after a blank line when
// b holds text already.
template <class... A>
void addIndentHeaderComment(Buffer* b, std::string_view format, const A&... args);

// The messages of errs, in order.
std::vector<std::string> errs2strings(const std::vector<errors::Error>& errs);

template <class... A>
void addIndentHeaderComment(Buffer* b, std::string_view format, const A&... args) {
  std::string text = b->empty() ? "// " : "\n// ";
  text += fmt::Sprintf(format, args...);
  text += "\n";
  b->Write(text);
}

}  // namespace generator

#endif  // TWINFORGE_GENERATOR_EXECUTE_H_
