#pragma once

// Names that a file or a caller may give where one entry of a set's folder belongs: each climbs
// out, names a folder around the set, is empty or blank, names another set or carries a drive
// or a share.

#include <QStringList>

namespace HostileNames {

inline QStringList All()
{
    return {QStringLiteral("../x"), QStringLiteral("/abs"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
            QStringLiteral(".."),   QStringLiteral("."),    QString(),             QStringLiteral(" "),
            QStringLiteral("x.set"), QStringLiteral("C:x"), QStringLiteral("//server/share")};
}

} // namespace HostileNames
