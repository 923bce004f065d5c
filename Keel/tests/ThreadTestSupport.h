#pragma once

#include <QByteArray>
#include <QFile>

#include <chrono>
#include <thread>

namespace ThreadTest {

using namespace std::chrono_literals;

// A generous bound for things that happen at once on an idle machine.
constexpr auto patience = 20s;

// The scheduler state ('R', 'S', 'Z', ...) in a procfs stat file; 0 when it cannot be read.
inline char schedulerState(const QString& statFile)
{
    QFile stat(statFile);
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may hold blanks and parentheses itself.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() ? text[close + 2] : 0;
}

// The state of a thread of this process; 0 when it has ended.
inline char threadState(long long threadId)
{
    return schedulerState(QStringLiteral("/proc/self/task/%1/stat").arg(threadId));
}

// Waits, within the bound, until the thread sleeps in the kernel, as it does while it waits on
// a lock or a condition; false when it never does.
inline bool waitUntilBlocked(long long threadId, std::chrono::milliseconds bound = patience)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (threadState(threadId) == 'S')
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Polls the predicate until it holds or the bound has passed.
template <class Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds bound = patience)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!predicate())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace ThreadTest
