#pragma once

#include <QString>

// Checks and repairs of file names.
namespace RTE::FileNameOps {

bool IsFileNameValid(const QString& name);

// Replaces the characters that a file name cannot hold. With `wholeName` the text
// is one file name; otherwise it is a path whose separators and drive colon stay.
QString MakeValidFileName(const QString& name, char replacement, bool wholeName);

} // namespace RTE::FileNameOps
