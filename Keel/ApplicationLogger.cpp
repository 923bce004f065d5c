#include "Keel/ApplicationLogger.h"

#include "Keel/OperatingSystem/SystemInfo.h"

namespace RTE {

namespace {

// Linux has no graphics handles to count.
constexpr int graphicsHandles = 0;

} // namespace

ApplicationLogger& ApplicationLogger::instance()
{
    static ApplicationLogger logger;
    return logger;
}

void ApplicationLogger::log(const QString& first, const QString& second)
{
    instance().logInternal(first, second);
}

void ApplicationLogger::logInternal(const QString& first, const QString& second) const
{
    const QString line = QStringLiteral("%1: %2, %3 MB, %4 GDI-handles")
                             .arg(first, second,
                                  QString::number(C_SystemInfo::GetInstance().GetMemoryProcess() / 1024),
                                  QString::number(graphicsHandles));
    // Like every log record of the system, the line has no sink.
    Q_UNUSED(line);
}

} // namespace RTE
