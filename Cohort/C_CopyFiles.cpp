#include "Cohort/C_CopyFiles.h"

#include "Keel/DefaultThreadExeptionHandler.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <filesystem>
#include <system_error>

namespace SetApi {

namespace {

constexpr QDir::SortFlags ByName = QDir::Name | QDir::IgnoreCase;

QFileInfoList FilesOf(const QString& folder, const QString& filter)
{
    return QDir(folder).entryInfoList(QStringList{filter}, QDir::Files | QDir::NoDotAndDotDot, ByName);
}

QFileInfoList FoldersOf(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, ByName);
}

// A whole-file copy as the standard library makes it, without a flush to the disk per file. A
// file already at the target is removed first, so that a read-only or linked one is replaced.
bool CopyWholeFile(const QString& from, const QString& to)
{
    const std::filesystem::path source(QFile::encodeName(from).toStdString());
    const std::filesystem::path target(QFile::encodeName(to).toStdString());
    std::error_code error;
    std::filesystem::copy_file(source, target, error);
    if (error == std::errc::file_exists) {
        RTE::FileSystem::RemoveFile(to);
        std::filesystem::copy_file(source, target, error);
    }
    return !error;
}

// The link itself in place of a file or link at the target, never what it points to.
bool CopyLinkOver(const QString& from, const QString& to)
{
    const QFileInfo there(to);
    if (there.exists() || there.isSymLink())
        RTE::FileSystem::RemoveFile(to);
    return RTE::FileSystem::CopyLink(from, to);
}

} // namespace

C_CopyFiles::C_CopyFiles() : m_exceptionHandler(RTE::CreateDefaultThreadExeptionHandler()) {}

C_CopyFiles::~C_CopyFiles()
{
    // The worker reads this object's members: it must end before they go.
    Join();
}

void C_CopyFiles::SetParameters(const QString& source, const QString& filter, const QString& destination,
                                bool recursive, bool withProgress)
{
    m_source = source;
    m_filter = filter;
    m_destination = destination;
    m_recursive = recursive;
    m_withProgress = withProgress;
    m_finished.Reset();
    m_result = true;
}

void C_CopyFiles::Start()
{
    try {
        Create();
    } catch (...) {
        // No worker will signal: a waiting caller must not hang.
        Finish(false);
        throw;
    }
}

bool C_CopyFiles::WaitUntilFinished()
{
    m_finished.Wait();
    return m_result;
}

bool C_CopyFiles::GetProgress(int& filesToCopy, int& filesStarted, unsigned long long& bytesToCopy,
                              unsigned long long& bytesCopied, QString& currentFile)
{
    const std::lock_guard<std::mutex> lock(m_progressLock);
    filesToCopy = m_filesToCopy;
    filesStarted = m_filesStarted;
    bytesToCopy = static_cast<unsigned long long>(m_bytesToCopy.load());
    bytesCopied = static_cast<unsigned long long>(m_bytesCopied.load());
    currentFile = m_currentFile;
    return m_finished.IsSignaled();
}

void C_CopyFiles::ThreadFunction()
{
    bool result = false;
    QString error;
    try {
        {
            const std::lock_guard<std::mutex> lock(m_progressLock);
            m_filesStarted = 0;
            m_currentFile.clear();
        }
        m_filesToCopy = 0;
        m_bytesToCopy = 0;
        m_bytesCopied = 0;
        RTE_VERIFY(!m_recursive || !RTE::FileSystem::LiesWithin(m_destination, m_source),
                   QStringLiteral("The target folder must not lie inside the source folder: ") + m_destination);
        if (m_withProgress)
            UpdateNumberOfFiles(m_source, m_destination, m_recursive);
        result = CopyFiles(m_source, m_destination, m_recursive);
    } catch (const RTE::Exception& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("Unknown exception");
    }
    // The handler hears of the failure before the waiting caller may go on.
    if (!error.isEmpty())
        m_exceptionHandler->HandleException(error);
    Finish(result);
}

bool C_CopyFiles::UpdateNumberOfFiles(const QString& source, const QString& destination, bool recursive)
{
    if (!QFileInfo(source).isDir())
        return false;
    for (const QFileInfo& file : FilesOf(source, m_filter)) {
        ++m_filesToCopy;
        if (!file.isSymLink())
            m_bytesToCopy += file.size();
    }
    if (!recursive)
        return true;
    for (const QFileInfo& folder : FoldersOf(source)) {
        if (folder.isSymLink())
            continue;
        if (!UpdateNumberOfFiles(source + QLatin1Char('/') + folder.fileName(),
                                 destination + QLatin1Char('/') + folder.fileName(), recursive))
            return false;
    }
    return true;
}

bool C_CopyFiles::CopyFiles(const QString& source, const QString& destination, bool recursive)
{
    if (!QFileInfo(source).isDir() || !QFileInfo(destination).isDir())
        return false;
    const QDir target(destination);
    for (const QFileInfo& file : FilesOf(source, m_filter)) {
        const QString from = file.absoluteFilePath();
        if (m_withProgress) {
            const std::lock_guard<std::mutex> lock(m_progressLock);
            ++m_filesStarted;
            m_currentFile = from;
        }
        const QString to = target.absoluteFilePath(file.fileName());
        if (file.isSymLink()) {
            if (!CopyLinkOver(from, to))
                return false;
            continue;
        }
        if (!CopyWholeFile(from, to))
            return false;
        // The copy takes the source's permissions: only a read-only source needs a change.
        if (!file.permission(QFileDevice::WriteOwner))
            RTE::FileSystem::SetWritePermission(to);
        if (m_withProgress)
            m_bytesCopied += QFileInfo(to).size();
    }
    if (!recursive)
        return true;
    for (const QFileInfo& folder : FoldersOf(source)) {
        const QString into = destination + QLatin1Char('/') + folder.fileName();
        if (folder.isSymLink()) {
            if (!CopyLinkOver(folder.absoluteFilePath(), into))
                return false;
            continue;
        }
        QDir().mkpath(into);
        if (!CopyFiles(source + QLatin1Char('/') + folder.fileName(), into, m_recursive))
            return false;
    }
    return true;
}

void C_CopyFiles::Finish(bool result)
{
    m_result = result;
    m_finished.Broadcast();
}

} // namespace SetApi
