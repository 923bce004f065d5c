#include "Cohort/TraceLoader.h"

#include "Cohort/I_Set.h"

#include "Keel/Exception.h"

#include <QMetaObject>

#include <exception>

namespace SetApi {

TraceLoader::TraceLoader(QObject* parent) : QObject(parent) {}

std::unique_ptr<TraceLoader> TraceLoader::create(QObject* parent)
{
    return std::unique_ptr<TraceLoader>(new TraceLoader(parent));
}

TraceLoader::~TraceLoader()
{
    if (m_pendingLoad.valid())
        m_pendingLoad.wait();
}

void TraceLoader::load(std::shared_ptr<I_Set> set)
{
    // The earlier task writes the list: it must have ended before the list is touched here.
    if (m_pendingLoad.valid())
        m_pendingLoad.wait();
    m_traces.clear();
    m_error.clear();
    m_pendingLoad = std::async(std::launch::async, [this, set = std::move(set)] {
        // A failure is kept for the caller instead of the list: the caller hears of the end either way.
        try {
            m_traces = set->loadTraces();
        } catch (const RTE::Exception& e) {
            m_error = e.message();
        } catch (const std::exception& e) {
            m_error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            m_error = QStringLiteral("Unknown error while loading the traces.");
        }
        QMetaObject::invokeMethod(this, [this] { Q_EMIT loadFinished(); }, Qt::QueuedConnection);
    });
}

DataObjects::TraceList TraceLoader::getTraceList() const
{
    return m_traces;
}

QString TraceLoader::getError() const
{
    return m_error;
}

} // namespace SetApi
