/*
 * Converts between the header that the code works with and its packed 512-byte form in the file,
 * and builds the names of the stream's files. Both directions go through TraceDataHeaderBytes,
 * whose little-endian fields settle the byte order.
 */
#include "Cohort/ReaderWriter/TraceStreamLayout.h"

#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SaveFile.h"

#include <QFile>

namespace SetApi::Private {

bool WriteTraceDataHeaderToOpenedFile(const TraceDataHeader& header, RTE::FileSystem::SaveFile& file)
{
    // The braces clear the whole block, so the filler behind the 16 bytes of fields is written as
    // zeros.
    TraceDataHeaderBytes bytes{};
    bytes.fileContentIdentifier = header.fileContentIdentifier;
    bytes.dataForm = header.dataForm;
    bytes.count = header.count;
    return RTE::FileSystem::WriteAll(file, &bytes, sizeof bytes);
}

bool ReadTraceDataHeaderFromOpenedFile(TraceDataHeader& header, QFile& file)
{
    TraceDataHeaderBytes bytes{};
    // The fields are handed over as found, without judging identifier or form. A file of only 8
    // bytes yields both of these and a count of 0.
    file.read(reinterpret_cast<char*>(&bytes), sizeof bytes);
    header.fileContentIdentifier = bytes.fileContentIdentifier;
    header.dataForm = bytes.dataForm;
    header.count = bytes.count;
    return file.seek(TraceDataHeader::Size);
}

QString TraceDataFileName(const QString& basePath, unsigned int key)
{
    // Base "run/a" and key 7 give "run/a-7.trc".
    return basePath + QStringLiteral("-%1.trc").arg(key);
}

QString TraceMetaDataFileName(const QString& basePath)
{
    return basePath + QStringLiteral("-meta.xml");
}

} // namespace SetApi::Private
