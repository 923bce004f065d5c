#pragma once

// What the seed writers share: one seed file written into the corpus folder.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace seeds {

inline void Write(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QFile file(folder + "/" + name);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace seeds
