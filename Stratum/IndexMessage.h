#pragma once

#include <QString>

namespace BufferApi::Private {

// "<text> <index> out of bounds 0 - <highest> [line <line> in file <file>]"
QString IndexMessage(const char* text, unsigned index, unsigned highest, unsigned line, const char* file);

} // namespace BufferApi::Private

#define STRATUM_THROW_INDEX(text, index, highest)                                               \
    RTE_THROW(::RTE::Exception,                                                                 \
              ::BufferApi::Private::IndexMessage(text, index, highest, __LINE__, __FILE__))
