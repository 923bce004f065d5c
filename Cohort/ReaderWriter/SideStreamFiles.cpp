#include "Cohort/ReaderWriter/SideStreamFiles.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"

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
    return RTE::FileSystem::WriteAll(file, data, bytes, &reason);
}

bool CommitChecked(QSaveFile& file, const QXmlStreamWriter* writer, QString* reason)
{
    return writer ? RTE::FileSystem::Commit(file, *writer, reason) : RTE::FileSystem::Commit(file, reason);
}

void Discard(QSaveFile& file)
{
    RTE::FileSystem::Discard(file);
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
