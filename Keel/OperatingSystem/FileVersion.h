#pragma once

#include <QString>

#include <cstdint>

namespace RTE::FileSystem {

// The four-part version number of a program file.
struct FileVersion
{
    bool valid = false;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t build = 0;
    std::uint16_t revision = 0;

    // Dot-separated decimal numbers; a part that is no number, or is missing, reads as 0,
    // each is cut to its low 16 bits and parts after the fourth are ignored. Always valid after.
    void fromString(const QString& text);
    // "major.minor.build.revision"; the valid flag is not shown.
    QString toString() const;

    // The four numbers decide; the valid flag takes no part.
    bool operator==(const FileVersion& other) const;
    bool operator!=(const FileVersion& other) const;
    bool operator>(const FileVersion& other) const;
};

// The product version from the file's version block; invalid and 0.0.0.0 without one.
FileVersion GetFileVersion(const QString& path);

} // namespace RTE::FileSystem
