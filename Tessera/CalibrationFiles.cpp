/*
 * Names, writes and reads small settings files of integers, and turns each refusal into an
 * exception. Storing does not look for an existing file, so a caller who must not replace one has
 * to call refuseExisting() first.
 */
#include "Tessera/CalibrationFiles.h"

#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/SettingsDocument.h"
#include "Keel/StorageErrors.h"

#include <QFileInfo>

namespace DataObjects::Private {

namespace {

const QString int32Class = QStringLiteral("int32");

} // namespace

QString calibrationPath(const char* pattern, const QString& prefix)
{
    return QString::fromLatin1(pattern).arg(prefix);
}

void refuseExisting(const QString& path, const char* message)
{
    if (RTE::FileSystem::Exists(path))
        RTE_THROW(RTE::LogicError, QString::fromLatin1(message).arg(path));
}

void storeIntegerSettings(const QString& path, const QString& className,
                          std::initializer_list<std::pair<QString, int>> values)
{
    // Saved here and checked, not on closing, where a failed write would pass unnoticed.
    Storage::SettingsDocument document(path, Storage::NoSync);
    document.SetClass(className);
    document.SetVersion(1);
    for (const auto& [key, value] : values)
        document.Set(key, value);
    if (!document.Save())
        RTE_THROW(RTE::FileWriteError, path);
}

int integerSetting(const Storage::Settings& settings, const QString& key)
{
    // The class is compared before the value is read, so that an entry of another type is reported
    // instead of passing for the default 0 given to Get().
    const QString actual = settings.GetClass(key);
    if (actual != int32Class)
        RTE_THROW(Storage::SettingHasWrongClass, key, int32Class, actual);
    return settings.Get(key, 0);
}

void throwNullPointer(const char* file, unsigned int line)
{
    // Only the last part of the path is shown, so "dir/Part.cpp" appears as "Part.cpp" wherever
    // the sources were built.
    RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Pointer may not be NULL (%1, line %2)")
                                             .arg(QFileInfo(QString::fromUtf8(file)).fileName())
                                             .arg(line));
}

} // namespace DataObjects::Private
