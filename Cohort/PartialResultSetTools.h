#pragma once

#include "Keel/ActivityControl.h"
#include "Keel/JobQueue.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace SetApi {

class I_Set;

// The one object of the process through which the writer of a partial result set reports its
// progress. Reports for one set that come faster than the worker takes them are merged: the
// worker, "PartialResultSetToolsThread", waits half a second per report, refreshes the set in
// the set factory (its size, or opens and announces it when it is not open yet) and then emits
// updatePartialResult with the latest report of that set. A report whose refresh fails is
// logged and dropped; the worker goes on with the next.
class PartialResultSetTools : public QObject
{
    Q_OBJECT

public:
    // The description of a partial set kept as its hidden information in the set factory.
    struct PartialSetInfo
    {
        QUuid jobID;
        std::uint32_t approximatedSetSize = 0;
    };

    // Created on the first call, from any thread; destroyed at process exit.
    static PartialResultSetTools& instance();

    PartialResultSetTools(const PartialResultSetTools&) = delete;
    PartialResultSetTools& operator=(const PartialResultSetTools&) = delete;

    // Keeps the report as the pending one of its set and queues its processing; returns at once.
    void notifyOnPartialResult(QUuid jobID, bool isLastOp, const QString& setFilePath, int setIndex, int progress);

    // The description as the XML text of a settings document.
    static QString createInfo(const PartialSetInfo& info);
    // The description in the set's hidden information; a null id and size 0 where it says
    // nothing, also when it is no settings document.
    static PartialSetInfo getPartialSetInfo(const std::shared_ptr<I_Set>& set);

Q_SIGNALS:
    // Emitted on the worker thread.
    void updatePartialResult(QUuid jobID, bool isLastOp, QString setFilePath, int setIndex, int progress);

private:
    struct Report
    {
        QUuid jobID;
        bool isLastOp = false;
        int setIndex = -1;
        int progress = 0;
    };

    PartialResultSetTools();
    ~PartialResultSetTools() override;

    void process(const QString& setFilePath);
    void refresh(const QString& setFilePath, const Report& report);
    void stopThread();

    std::mutex m_mutex;
    std::map<QString, Report> m_pending;
    // Ends the wait of a job at once when the worker stops.
    std::condition_variable m_stop;
    bool m_stopping = false;
    RTE::ActivityControl m_control;
    RTE::JobQueue m_queue;
};

} // namespace SetApi
