/*
 * Keeps the latest exception text of each reporting thread in one map behind a mutex. Threads add
 * or remove their own entry only, while clearing and dumping work on the whole map.
 */
#include "Keel/ThreadExceptionReport.h"

#include "Keel/OperatingSystem/ThreadHandle.h"

#include <map>
#include <mutex>

namespace RTE::ThreadExceptionReport {

namespace {

struct Table
{
    std::mutex mutex;
    std::map<long long, QString> texts;
};

Table& table()
{
    static Table instance;
    return instance;
}

long long callingThreadKey()
{
    // Key 0 lets Dump find the main thread without knowing its identifier.
    return ThreadHandle::IsMainThread() ? 0 : ThreadHandle::GetThreadId();
}

} // namespace

void Add(const QString& text)
{
    const long long key = callingThreadKey();
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.texts[key] = text;
}

void UnregisterThread()
{
    const long long key = callingThreadKey();
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // Erasing a key that has no entry does nothing, so a thread that never reported may call this
    // too.
    t.texts.erase(key);
}

void Clean()
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.texts.clear();
}

QString Dump()
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const auto main = t.texts.find(0);
    // The main thread's line appears even when it has no entry, with nothing after the colon.
    QString text = QStringLiteral("Main thread: ") + (main != t.texts.end() ? main->second : QString())
                   + QLatin1Char('\n');
    for (const auto& [key, entry] : t.texts)
    {
        // The main thread's text is already written above.
        if (key != 0)
            text += QStringLiteral("Thread id=%1: ").arg(key) + entry + QLatin1Char('\n');
    }
    return text;
}

} // namespace RTE::ThreadExceptionReport
