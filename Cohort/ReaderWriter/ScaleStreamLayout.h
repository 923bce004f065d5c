#pragma once

// The ".scales" file: root "ScalesList", then "Scales" elements, each either for all images
// (children ScaleX, ScaleY, ScaleZ, ScaleI) or for the images "from" to "to" (ScaleX, ScaleY,
// ScaleI). Writer and reader of the scale stream take the names from here.

#include <QString>

namespace SetApi::Private::ScaleStream {

inline const QString Extension = QStringLiteral(".scales");
inline const QString RootElement = QStringLiteral("ScalesList");
inline const QString ScalesElement = QStringLiteral("Scales");
inline const QString FromAttribute = QStringLiteral("from");
inline const QString ToAttribute = QStringLiteral("to");
inline const QString ScaleXElement = QStringLiteral("ScaleX");
inline const QString ScaleYElement = QStringLiteral("ScaleY");
inline const QString ScaleZElement = QStringLiteral("ScaleZ");
inline const QString ScaleIElement = QStringLiteral("ScaleI");

} // namespace SetApi::Private::ScaleStream
