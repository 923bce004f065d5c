#pragma once

#include "Tessera/Trace.h"

#include <QObject>
#include <QString>

#include <future>
#include <memory>

namespace SetApi {

class I_Set;

// Loads the analog traces of a set on a task of its own, so that the caller's thread, which runs
// an event loop, is not blocked; loadFinished arrives through that event loop once the load has
// ended, also when it failed. The caller reads the list and the error after loadFinished only,
// and starts the next load only after that (or waits in load for the one still running).
class TraceLoader : public QObject
{
    Q_OBJECT

public:
    static std::unique_ptr<TraceLoader> create(QObject* parent);
    // Waits for a load still running before the list goes.
    ~TraceLoader() override;

    // Clears the list and the error and starts the load; returns at once, unless the previous
    // load still runs: then it waits for that first.
    void load(std::shared_ptr<I_Set> set);
    DataObjects::TraceList getTraceList() const;
    // Why the last load failed; empty when it did not.
    QString getError() const;

Q_SIGNALS:
    void loadFinished();

private:
    explicit TraceLoader(QObject* parent = nullptr);

    std::future<void> m_pendingLoad;
    DataObjects::TraceList m_traces;
    QString m_error;
};

} // namespace SetApi
