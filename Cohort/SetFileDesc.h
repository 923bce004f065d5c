#pragma once

#include <QMetaType>
#include <QString>

namespace SetApi {

// One element of a data set on disk: the set's path and the zero-based index of the element.
class SetFileDesc
{
public:
    SetFileDesc(const QString& path = QString(), unsigned int index = 0) : path(path), index(index) {}

    bool IsValid() const { return !path.isEmpty(); }
    // Paths compare exactly, letter case included.
    bool operator==(const SetFileDesc& other) const { return path == other.path && index == other.index; }
    bool operator!=(const SetFileDesc& other) const { return !(*this == other); }

    QString path;
    unsigned int index;
};

namespace Private {

// Makes the descriptor known to Qt variants and queued signals under "SetApi::SetFileDesc".
void registerSetFileDescMetaType();

} // namespace Private

} // namespace SetApi

Q_DECLARE_METATYPE(SetApi::SetFileDesc)
