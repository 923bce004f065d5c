/*
 * Collects progress reports per set file and passes them on from a worker thread, merged when they
 * come quickly. notifyOnPartialResult stores the report under its path and queues a job; the job
 * waits, takes the newest report of that path, has the set refreshed and emits the signal. m_mutex
 * guards the pending reports and the stop flag and is not held during the refresh. Two static
 * helpers turn a job id and a size into settings text and back.
 */
#include "Cohort/PartialResultSetTools.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/I_Set.h"

#include "Keel/SettingsStringBasedDocument.h"

#include <QLoggingCategory>

#include <chrono>
#include <exception>
#include <limits>

namespace SetApi {

namespace {

Q_LOGGING_CATEGORY(PartialResultLog, "brindle.cohort.partialresult")

const QString JobIdKey = QStringLiteral("JobID");
// createInfo writes under these keys and getPartialSetInfo reads them, so a change makes
// descriptions already stored unreadable.
const QString SizeKey = QStringLiteral("ApproximatedSetSize");

constexpr std::chrono::milliseconds MergeDelay(500);

} // namespace

PartialResultSetTools& PartialResultSetTools::instance()
{
    // The factory is made first, so that it ends after the worker that uses it.
    C_SetFactory::Instance();
    static PartialResultSetTools tools;
    return tools;
}

// m_queue is declared last, so it is made after the control it is given and destroyed before the
// mutex, map and condition that its jobs use.
PartialResultSetTools::PartialResultSetTools()
    : m_queue(std::numeric_limits<unsigned int>::max(), 1, m_control, QStringLiteral("PartialResultSetToolsThread"))
{
}

PartialResultSetTools::~PartialResultSetTools()
{
    stopThread();
}

void PartialResultSetTools::stopThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.clear();
        m_stopping = true;
    }
    m_stop.notify_all();
    // Called without the lock, because a job waking from its wait needs m_mutex to go on.
    m_queue.Cancel();
}

void PartialResultSetTools::notifyOnPartialResult(QUuid jobID, bool isLastOp, const QString& setFilePath,
                                                  int setIndex, int progress)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces a report still waiting for the same path. Progress 10, 20 and 30 in quick
    // succession queue three jobs: the first to run takes 30, and the other two find nothing and
    // return.
    m_pending[setFilePath] = Report{jobID, isLastOp, setIndex, progress};
    m_queue.Enqueue([this, setFilePath] { process(setFilePath); });
}

void PartialResultSetTools::process(const QString& setFilePath)
{
    Report report;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stop.wait_for(lock, MergeDelay, [this] { return m_stopping; });
        const auto pending = m_pending.find(setFilePath);
        if (pending == m_pending.end())
            return;
        report = pending->second;
        // Removed before the refresh, so a report that arrives meanwhile becomes a new entry for
        // its own job and is not lost.
        m_pending.erase(pending);
    }
    // A failure ends this report only: left to the queue, it would cancel the worker for good.
    try {
        refresh(setFilePath, report);
    } catch (const std::exception& e) {
        // Both arguments go into one arg call, so a "%2" inside the path is not taken for a
        // placeholder.
        qCWarning(PartialResultLog).noquote()
            << QStringLiteral("Partial result of '%1' not processed: %2").arg(setFilePath, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        qCWarning(PartialResultLog).noquote()
            << QStringLiteral("Partial result of '%1' not processed: unknown error").arg(setFilePath);
    }
}

void PartialResultSetTools::refresh(const QString& setFilePath, const Report& report)
{
    C_SetFactory& factory = C_SetFactory::Instance();
    const std::shared_ptr<I_Set> cached = factory.findInCache(setFilePath);
    if (cached->IsOpen()) {
        cached->updateSize();
    } else {
        factory.Open(setFilePath, true);
        factory.NotifyOnCreate(setFilePath);
    }
    // Comes last, so receivers find the set refreshed, and a refresh that throws emits nothing. As
    // m_mutex is free here, a directly connected slot may report again without a deadlock.
    Q_EMIT updatePartialResult(report.jobID, report.isLastOp, setFilePath, report.setIndex, report.progress);
}

QString PartialResultSetTools::createInfo(const PartialSetInfo& info)
{
    Storage::SettingsStringBasedDocument document;
    document.Set(JobIdKey, info.jobID.toString(QUuid::WithBraces));
    document.Set(SizeKey, static_cast<unsigned int>(info.approximatedSetSize));
    return document.GetContent();
}

PartialResultSetTools::PartialSetInfo PartialResultSetTools::getPartialSetInfo(const std::shared_ptr<I_Set>& set)
{
    PartialSetInfo info;
    const QString hidden = C_SetFactory::Instance().getHiddenInfo(set);
    if (hidden.isEmpty())
        return info;
    const Storage::SettingsStringBasedDocument document(hidden);
    // A missing key leaves the default of its field, and a malformed id becomes the null id.
    if (document.Contains(JobIdKey))
        info.jobID = QUuid::fromString(document.Get(JobIdKey, QString()));
    if (document.Contains(SizeKey))
        info.approximatedSetSize = document.Get(SizeKey, 0u);
    return info;
}

} // namespace SetApi
