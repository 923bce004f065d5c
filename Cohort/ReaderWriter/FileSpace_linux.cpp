/*
 * Reserves disk room for an open file through its system handle, falling back to growing the file
 * where the file system cannot allocate ahead.
 */
#include "Cohort/ReaderWriter/FileSpace.h"

#include <QFileDevice>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SetApi::Private {

bool ReserveFileSpace(QFileDevice& file, qint64 bytes, QString& reason)
{
    const int handle = file.handle();
    if (handle < 0) {
        reason = QStringLiteral("The file is not open.");
        return false;
    }
    int result;
    do {
        // Mode 0 also raises the file's size when the range ends behind it; a signal may interrupt
        // the call, hence the loop.
        result = ::fallocate(handle, 0, 0, off_t(bytes));
    } while (result != 0 && errno == EINTR);
    if (result != 0 && errno == EOPNOTSUPP) {
        struct stat status;
        result = ::fstat(handle, &status);
        // ftruncate would also shorten, so a file that is already longer is left alone.
        if (result == 0 && status.st_size < off_t(bytes))
            result = ::ftruncate(handle, off_t(bytes));
    }
    if (result == 0)
        return true;
    reason = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace SetApi::Private
