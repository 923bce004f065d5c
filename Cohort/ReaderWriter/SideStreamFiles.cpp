/*
 * Frames the writing of an XML side file and gives its users one logging category for trouble.
 * StartXmlDocument ties the writer to the file, the caller adds its elements, and
 * FinishXmlDocument ends the document and commits. The caller owns both objects and has to keep
 * them alive between the two calls.
 */
#include "Cohort/ReaderWriter/SideStreamFiles.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SaveFile.h"

#include <QLoggingCategory>
#include <QXmlStreamWriter>

namespace SetApi::Private {

namespace {

const QLoggingCategory& SideStreamLog()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static const QLoggingCategory category("Cohort.SideStreams");
    return category;
}

} // namespace

bool StartXmlDocument(RTE::FileSystem::SaveFile& file, QXmlStreamWriter& writer, const QString& path, const QString& root)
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

bool FinishXmlDocument(RTE::FileSystem::SaveFile& file, QXmlStreamWriter& writer)
{
    writer.writeEndElement();
    writer.writeEndDocument();
    // The commit must follow the end of the document, or the closing tags would be missing from
    // the file.
    const bool committed = RTE::FileSystem::Commit(file, writer);
    // Detached whether or not the commit succeeded, so the writer keeps no pointer to a file that
    // may be destroyed before it.
    writer.setDevice(nullptr);
    return committed;
}

void LogClosingFailure(const QString& message)
{
    LogSideStreamWarning(message);
}

void LogSideStreamWarning(const QString& message)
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
