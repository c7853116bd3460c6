// The Go type checker, as the loader sees it (namespace gotypes).
#ifndef TWINFORGE_PARSER_GOTYPES_H_
#define TWINFORGE_PARSER_GOTYPES_H_

#include "platform/go/types/check.h"
#include "platform/go/types/types.h"

#endif  // TWINFORGE_PARSER_GOTYPES_H_
