#include "Cohort/ReaderWriter/SideStreamFiles.h"

#include "Keel/Exception.h"

#include <QLoggingCategory>
#include <QSaveFile>
#include <QVariant>
#include <QXmlStreamWriter>

namespace SetApi::Private {

namespace {

const QLoggingCategory& SideStreamLog()
{
    static const QLoggingCategory category("Cohort.SideStreams");
    return category;
}

// The text of the first failure of a file: later writes of a spoiled file only say that it was
// spoiled, which tells nobody why.
const char* const FirstFailure = "brindleFirstFailure";

QString Spoil(QSaveFile& file)
{
    if (!file.property(FirstFailure).isValid())
        file.setProperty(FirstFailure, file.errorString());
    file.cancelWriting();
    return file.property(FirstFailure).toString();
}

} // namespace

bool WriteAll(QSaveFile& file, const void* data, std::size_t bytes, QString& reason)
{
    if (bytes == 0 || file.write(static_cast<const char*>(data), qint64(bytes)) == qint64(bytes))
        return true;
    reason = Spoil(file);
    return false;
}

bool CommitChecked(QSaveFile& file, const QXmlStreamWriter* writer, QString* reason)
{
    // The flush inside commit may fail unnoticed, so the buffered bytes go out and are checked here.
    const bool flushed = file.flush();
    QString failure;
    if (!flushed || (writer && writer->hasError()) || file.property(FirstFailure).isValid())
        failure = Spoil(file);
    const bool committed = file.commit();
    if (!committed && failure.isEmpty())
        failure = file.errorString();
    file.setProperty(FirstFailure, QVariant());
    if (!committed && reason)
        *reason = failure;
    return committed;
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
    Spoil(file);
    file.commit();
    file.setProperty(FirstFailure, QVariant());
}

void LogClosingFailure(const QString& message)
{
    qCWarning(SideStreamLog()).noquote() << message;
}

void CloseInDestructor(const std::function<void()>& close) noexcept
{
    try {
        close();
    } catch (const RTE::Exception& e) {
        LogClosingFailure(e.message());
    } catch (const std::exception& e) {
        LogClosingFailure(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace SetApi::Private
