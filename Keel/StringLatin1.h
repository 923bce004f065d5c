#pragma once

#include <QString>

#include <ostream>

namespace RTE::String {

// Writes the text's Latin-1 form, without a terminator; characters beyond Latin-1 become "?".
std::ostream& WriteLatin1(std::ostream& stream, const QString& text);

} // namespace RTE::String
