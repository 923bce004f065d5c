// libFuzzer target: every input is read as the drive-mapping file (a TAB-separated drive "X:" or
// share "//server/share" and a local folder per line). Paths on every drive and on the shares
// read are mapped and the mapped paths unmapped; the mappings read are dropped again after each
// input.
#include "Keel/OperatingSystem/FileSystem.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

volatile qsizetype sink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/drives.txt");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    RTE::FileSystem::ReadLinuxDriveMappingConfiguration(path);

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList sources;
    for (const QString& line : QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n')))
        sources.append(line.section(QLatin1Char('\t'), 0, 0));
    for (char drive = 'A'; drive <= 'Z'; ++drive)
        sources.append(QString(QLatin1Char(drive)) + QLatin1Char(':'));
    for (const QString& source : sources)
        for (const QString& rest : {QString(), QStringLiteral("/a/b.im7"), QStringLiteral("\\a")}) {
            const QString mapped = RTE::FileSystem::LinuxDriveMapping(source + rest);
            sink = sink + mapped.size() + RTE::FileSystem::UnmapLinuxDrive(mapped).size();
        }

    for (const QString& source : sources) {
        if (source.size() == 2 && source.at(1) == QLatin1Char(':'))
            RTE::FileSystem::SetLinuxDriveMapping(source.toUtf8().at(0), QString());
        else
            RTE::FileSystem::SetLinuxShareMapping(source, QString());
    }
    return 0;
}
