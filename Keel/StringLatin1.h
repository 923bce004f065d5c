#pragma once

#include <QString>

#include <ostream>
#include <string>

namespace RTE::String {

// The Latin-1 bytes of the text ('?' for what Latin-1 cannot hold), cut at the first NUL.
std::string ToLatin1String(const QString& text);

// Writes the text's Latin-1 form, without a terminator; characters beyond Latin-1 become "?".
std::ostream& WriteLatin1(std::ostream& stream, const QString& text);

} // namespace RTE::String
