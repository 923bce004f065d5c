#include "Cohort/ReaderWriter/AttributeStreamLayout.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SaveFile.h"

#include <QFile>

namespace SetApi::Private {

void WriteAttributeBytes(RTE::FileSystem::SaveFile& file, const void* data, std::size_t bytes)
{
    QString reason;
    RTE_VERIFY(RTE::FileSystem::WriteAll(file, data, bytes, &reason),
               QStringLiteral("Writing to file '") + file.fileName() + QStringLiteral("' failed: ") + reason);
}

AttributeHeader ReadAttributeHeaderFromOpenedFile(QFile& file)
{
    return ReadAttributeHeader(file, file.fileName());
}

AttributeHeader ReadAttributeHeader(QIODevice& device, const QString& name)
{
    AttributeHeader header;
    quint32_le version(header.version);
    const bool read = device.read(reinterpret_cast<char*>(&version), sizeof version) == qint64(sizeof version);
    RTE_VERIFY(read && device.seek(AttributeHeaderSize),
               QStringLiteral("Reading from file '") + name + QStringLiteral("' failed."));
    header.version = version;
    return header;
}

} // namespace SetApi::Private
