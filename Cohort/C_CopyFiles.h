#pragma once

#include "Keel/Condition.h"
#include "Keel/I_ThreadExceptionHandler.h"
#include "Keel/Thread.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace RTE::FileSystem {
class TreeFolder;
}

namespace SetApi {

// Copies the files of one folder into another on a worker thread, optionally with every
// sub-folder (depth first, the files of a folder before its sub-folders), and counts progress.
// The finished event is signalled on every way out of a copy; an exception inside the copy is
// handed to the thread exception handler and ends the copy with false. Every entry is reached from
// the descriptor of its folder (SetTree.h): a link is copied as a link, never followed, also where it
// takes the place of a file or a folder while the copy runs, and a recursive copy into its own source
// folder is refused. A copy takes its source's permission bits and its owner's write permission.
class C_CopyFiles : public RTE::Thread
{
public:
    C_CopyFiles();
    // Waits for a running copy.
    ~C_CopyFiles() override;

    // Arms the next copy: the event is reset and the result set to true.
    void SetParameters(const QString& source, const QString& filter, const QString& destination, bool recursive,
                       bool withProgress);
    void Start();
    bool WaitUntilFinished();
    // True once the copy has ended; the totals and bytes copied may lag a little behind.
    bool GetProgress(int& filesToCopy, int& filesStarted, unsigned long long& bytesToCopy,
                     unsigned long long& bytesCopied, QString& currentFile);

private:
    void ThreadFunction() override;
    bool CopyFiles(const QString& source, const QString& destination, bool recursive);
    bool CopyFiles(const RTE::FileSystem::TreeFolder& source, const RTE::FileSystem::TreeFolder& target,
                   bool recursive);
    bool UpdateNumberOfFiles(const QString& source, bool recursive);
    bool Count(const RTE::FileSystem::TreeFolder& source, bool recursive);
    void Finish(bool result);

    QString m_source;
    // The filter's patterns, made once for the whole copy.
    std::vector<QRegularExpression> m_patterns;
    QString m_destination;
    bool m_recursive = false;
    bool m_withProgress = false;
    std::atomic<bool> m_result{true};
    RTE::Condition m_finished;
    std::atomic<int> m_filesToCopy{0};
    std::atomic<long long> m_bytesToCopy{0};
    std::atomic<long long> m_bytesCopied{0};
    int m_filesStarted = 0;
    QString m_currentFile;
    std::mutex m_progressLock;
    std::shared_ptr<RTE::I_ThreadExceptionHandler> m_exceptionHandler;
};

} // namespace SetApi
