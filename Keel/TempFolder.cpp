/*
 * Makes a folder under a name built from the time and a random number, and deletes it when the
 * object goes.
 */
#include "Keel/TempFolder.h"

#include "Keel/Locations.h"

#include <QDateTime>
#include <QDir>

#include <cstdlib>

namespace RTE {

TempFolder::TempFolder(const QString& parent)
{
    QString base = parent.isEmpty() ? Locations::getTemporaryPath() : parent;
    // "/tmp//" becomes "/tmp"; a lone "/" is kept.
    while (base.length() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // A name taken by another object or process is never shared: try the next one.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        m_path = base + QStringLiteral("/Temp_") + getRandomFileName();
        bool failed = false;
        m_created = Locations::Private::createNewFolder(m_path, failed);
        // After a failure, or 1000 refused names, m_created stays false and m_path still holds the
        // last name tried.
        if (m_created || failed)
            return;
    }
}

TempFolder::~TempFolder()
{
    // A folder this object did not create is left alone.
    if (m_created)
        QDir(m_path).removeRecursively();
}

QString TempFolder::getRandomFileName()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmsszzz")) + QLatin1Char('_')
        + QString::number(std::rand());
}

} // namespace RTE
