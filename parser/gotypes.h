// The Go type checker, seen by the loader under the namespace gotypes.
//
// The checker's own namespace is types, the namespace of our type universe
// too. The loader links a copy of the checker compiled with its namespace
// renamed (parser/CMakeLists.txt), and reads its header the same way here.
// Every header the checker's header includes is read first, unrenamed, so
// that only the checker's own declarations change namespace.
#ifndef TWINFORGE_PARSER_GOTYPES_H_
#define TWINFORGE_PARSER_GOTYPES_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/go/ast/ast.h"
#include "platform/go/constant/constant.h"
#include "platform/go/token/token.h"

#ifdef types
#error "types is already a macro"
#endif
#define types gotypes
#include "platform/go/types/types.h"
#undef types

#endif  // TWINFORGE_PARSER_GOTYPES_H_
