#include "Cohort/C_CopyFiles.h"

#include "Keel/DefaultThreadExeptionHandler.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SetTree.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace SetApi {

namespace {

using RTE::FileSystem::EntryKind;
using RTE::FileSystem::TreeEntry;
using RTE::FileSystem::TreeFolder;

// What a folder holds that a copy takes, by name without regard to case: the visible files (and
// links to files) whose names match the filter, and the visible folders (and links to folders).
struct Listing
{
    std::vector<TreeEntry> files;
    std::vector<TreeEntry> folders;
};

// The entries in the order of their names without regard to case, each name read once.
void SortByName(std::vector<TreeEntry>& entries)
{
    std::vector<std::pair<QString, TreeEntry>> named;
    named.reserve(entries.size());
    for (TreeEntry& entry : entries)
        named.emplace_back(entry.text(), std::move(entry));
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    for (std::size_t i = 0; i < named.size(); ++i)
        entries[i] = std::move(named[i].second);
}

// The wildcard patterns of a filter as a folder listing takes them ("*.*", or several apart), each
// made once for every name of a copy.
// The patterns of a filter such as "*.im7;*.vc7", matched without regard to case.
std::vector<QRegularExpression> NamePatterns(const QString& filter)
{
    std::vector<QRegularExpression> patterns;
    for (const QString& pattern : QDir::nameFiltersFromString(filter))
        patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern),
                              QRegularExpression::CaseInsensitiveOption);
    return patterns;
}

bool Matches(const std::vector<QRegularExpression>& patterns, const QString& name)
{
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const QRegularExpression& pattern) { return pattern.match(name).hasMatch(); });
}

Listing ListingOf(const TreeFolder& folder, const std::vector<QRegularExpression>& patterns)
{
    Listing listing;
    std::vector<TreeEntry> entries;
    folder.entries(entries);
    for (TreeEntry& entry : entries) {
        if (entry.hidden())
            continue;
        const bool isFolder = entry.kind == EntryKind::Folder || (entry.kind == EntryKind::Link && entry.toFolder);
        const bool isFile = entry.kind == EntryKind::File || (entry.kind == EntryKind::Link && entry.toFile);
        if (isFolder)
            listing.folders.push_back(std::move(entry));
        else if (isFile && Matches(patterns, entry.text()))
            listing.files.push_back(std::move(entry));
    }
    SortByName(listing.files);
    SortByName(listing.folders);
    return listing;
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
    m_patterns = NamePatterns(filter);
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
            UpdateNumberOfFiles(m_source, m_recursive);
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

bool C_CopyFiles::UpdateNumberOfFiles(const QString& source, bool recursive)
{
    const TreeFolder folder = TreeFolder::open(source);
    return folder.held() && Count(folder, recursive);
}

bool C_CopyFiles::Count(const TreeFolder& source, bool recursive)
{
    const Listing listing = ListingOf(source, m_patterns);
    for (const TreeEntry& file : listing.files) {
        ++m_filesToCopy;
        if (file.kind == EntryKind::File)
            m_bytesToCopy += file.size;
    }
    if (!recursive)
        return true;
    for (const TreeEntry& folder : listing.folders) {
        if (folder.kind == EntryKind::Link)
            continue;
        const TreeFolder below = source.below(folder.name);
        if (!below.held() || !Count(below, recursive))
            return false;
    }
    return true;
}

bool C_CopyFiles::CopyFiles(const QString& source, const QString& destination, bool recursive)
{
    // What a link in the place of either folder points at is not the copy's.
    const TreeFolder from = TreeFolder::open(source);
    const TreeFolder to = TreeFolder::open(destination);
    return from.held() && to.held() && CopyFiles(from, to, recursive);
}

bool C_CopyFiles::CopyFiles(const TreeFolder& source, const TreeFolder& target, bool recursive)
{
    const Listing listing = ListingOf(source, m_patterns);
    for (const TreeEntry& file : listing.files) {
        if (m_withProgress) {
            const std::lock_guard<std::mutex> lock(m_progressLock);
            ++m_filesStarted;
            m_currentFile = source.pathOf(file.name);
        }
        QString reason;
        // A file or a link already at the target gives way; a link is copied as a link.
        if (file.kind == EntryKind::Link) {
            if (!RTE::FileSystem::CopyTreeLink(source, file.name, target, file.name, true, reason))
                return false;
            continue;
        }
        RTE::FileSystem::TreeFileCopy how;
        how.overwrite = true;
        // A free name takes its copy straight away, as a copy of the standard library makes it.
        how.beside = false;
        if (RTE::FileSystem::CopyTreeFile(source, file.name, target, file.name, how, reason)
            != RTE::FileSystem::FileCopied::Copied)
            return false;
        if (m_withProgress)
            m_bytesCopied += file.size;
    }
    if (!recursive)
        return true;
    for (const TreeEntry& folder : listing.folders) {
        QString reason;
        if (folder.kind == EntryKind::Link) {
            if (!RTE::FileSystem::CopyTreeLink(source, folder.name, target, folder.name, true, reason))
                return false;
            continue;
        }
        const TreeFolder from = source.below(folder.name);
        const TreeFolder into = target.make(folder.name);
        if (!from.held() || !into.held() || !CopyFiles(from, into, m_recursive))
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
