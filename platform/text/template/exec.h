// Execution of a parsed template.
#ifndef TWINFORGE_PLATFORM_TEXT_TEMPLATE_EXEC_H_
#define TWINFORGE_PLATFORM_TEXT_TEMPLATE_EXEC_H_

#include "platform/text/template/parse.h"

namespace tmpl {

errors::Error Execute(const Tree& tree, const FuncTable& funcs, bool missing_error, const Writer& w,
                      const Value& data);

}  // namespace tmpl

#endif  // TWINFORGE_PLATFORM_TEXT_TEMPLATE_EXEC_H_
