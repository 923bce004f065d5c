/*
 * Produces a crash report when asked and hands the folder and level to the crash handlers. A
 * requested report takes its name from the dump clock and its level from the environment at that
 * moment, goes through Private::CrashReport, and has its path kept under the lock afterwards.
 * registerHandlers instead fixes folder and level once, because a signal handler must not look up
 * settings or allocate.
 */
#include "Keel/MemoryDumpManager.h"

#include "Keel/CrashReport.h"
#include "Keel/Locations.h"

#include <QDir>
#include <QFile>

#include <array>

namespace RTE {

namespace {

std::function<QDateTime()>& dumpClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QString logFolder()
{
    return Locations::getProgramDataSettingsPath() + QStringLiteral("log/");
}

} // namespace

MemoryDumpManager& MemoryDumpManager::getInstance()
{
    static MemoryDumpManager instance;
    return instance;
}

MemoryDumpManager::~MemoryDumpManager()
{
    // Handlers in this library must not outlive it.
    Private::CrashReport::removeHandlers();
}

MemoryDumpManager::DumpLevel MemoryDumpManager::getDumpLevel()
{
    const QString value = qEnvironmentVariable("NORIX_CRASH_DUMP_LEVEL");
    if (value.compare(QLatin1String("Full"), Qt::CaseInsensitive) == 0)
        return DumpLevel::Full;
    if (value.compare(QLatin1String("Medium"), Qt::CaseInsensitive) == 0)
        return DumpLevel::Medium;
    return DumpLevel::Minimal;
}

void MemoryDumpManager::registerHandlers()
{
    // absolutePath drops a trailing slash, and composePath joins folder and file name without a
    // separator, so the slash is put back here.
    Private::CrashReport::installHandlers(QFile::encodeName(QDir(logFolder()).absolutePath() + QLatin1Char('/')),
                                          getDumpLevel());
}

QString MemoryDumpManager::createMemoryDump(void* crashInfo)
{
    const QDateTime now = dumpClock() ? dumpClock()() : QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    const QByteArray folder = QFile::encodeName(QDir(logFolder()).absolutePath() + QLatin1Char('/'));
    std::array<char, 4096> path{};
    Private::CrashReport::composePath(path.data(), path.size(), folder.constData(),
                                      {date.year(), date.month(), date.day(), time.hour(), time.minute(),
                                       time.second()});
    // A folder too long for the buffer leaves path empty; the write then opens no file, and the
    // empty path is stored and returned.
    Private::CrashReport::write(path.data(), crashInfo, getDumpLevel());
    const QString written = QFile::decodeName(path.data());
    std::lock_guard<std::mutex> lock(m_lock);
    m_lastPath = written;
    return written;
}

QString MemoryDumpManager::createMemoryDump()
{
    return createMemoryDump(nullptr);
}

std::optional<QString> MemoryDumpManager::getLastCrashDumpFilePath() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastPath;
}

void Private::SetDumpClock(std::function<QDateTime()> clock)
{
    dumpClock() = std::move(clock);
}

} // namespace RTE
