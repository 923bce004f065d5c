// Program files on Linux carry no version block.
#include "Keel/OperatingSystem/FileVersion.h"

namespace RTE::FileSystem {

FileVersion GetFileVersion(const QString&)
{
    return FileVersion{};
}

} // namespace RTE::FileSystem
