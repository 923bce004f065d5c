/*
 * Registers a settings format with Qt on the first call and returns that same value afterwards;
 * its read and write callbacks refuse every request.
 */
#include "Keel/XmlSettingsFormat.h"

namespace RTE {

namespace {

bool refuseRead(QIODevice&, QSettings::SettingsMap&)
{
    return false;
}

bool refuseWrite(QIODevice&, const QSettings::SettingsMap&)
{
    return false;
}

} // namespace

QSettings::Format XmlSettingsFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("xml"), &refuseRead, &refuseWrite);
    return format;
}

} // namespace RTE
