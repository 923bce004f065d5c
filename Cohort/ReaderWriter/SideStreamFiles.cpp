#include "Cohort/ReaderWriter/SideStreamFiles.h"

#include <QLoggingCategory>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace SetApi::Private {

namespace {

const QLoggingCategory& SideStreamLog()
{
    static const QLoggingCategory category("Cohort.SideStreams");
    return category;
}

} // namespace

bool WriteAll(QSaveFile& file, const void* data, std::size_t bytes, QString& reason)
{
    if (bytes == 0 || file.write(static_cast<const char*>(data), qint64(bytes)) == qint64(bytes))
        return true;
    reason = file.errorString();
    file.cancelWriting();
    return false;
}

bool CommitChecked(QSaveFile& file, const QXmlStreamWriter* writer)
{
    // The flush inside commit may fail unnoticed, so the buffered bytes go out and are checked here.
    if ((writer && writer->hasError()) || !file.flush())
        file.cancelWriting();
    return file.commit();
}

bool StartXmlDocument(QSaveFile& file, QXmlStreamWriter& writer, const QString& path, const QString& root)
{
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    writer.setDevice(&file);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(root);
    return true;
}

bool FinishXmlDocument(QSaveFile& file, QXmlStreamWriter& writer)
{
    writer.writeEndElement();
    writer.writeEndDocument();
    const bool committed = CommitChecked(file, &writer);
    writer.setDevice(nullptr);
    return committed;
}

bool SaveBytes(const QString& path, const QByteArray& bytes, QString& reason)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && WriteAll(file, bytes.constData(), std::size_t(bytes.size()), reason) &&
        CommitChecked(file))
        return true;
    if (reason.isEmpty())
        reason = file.errorString();
    return false;
}

void Discard(QSaveFile& file)
{
    file.cancelWriting();
    file.commit();
}

void LogClosingFailure(const QString& message)
{
    qCWarning(SideStreamLog()).noquote() << message;
}

} // namespace SetApi::Private
