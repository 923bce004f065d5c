/*
 * Sends the path of a failed write to a file-local logging category, without Qt's quotes around
 * the message.
 */
#include "Cohort/SetFilesLog.h"

#include <QLoggingCategory>

namespace SetApi::Private {

namespace {

Q_LOGGING_CATEGORY(SetFilesLog, "brindle.cohort.setfiles")

} // namespace

void LogUnwrittenFile(const QString& path)
{
    qCWarning(SetFilesLog).noquote() << QStringLiteral("Writing '%1' failed; the file keeps what it held before.").arg(path);
}

} // namespace SetApi::Private
