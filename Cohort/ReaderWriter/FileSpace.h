#pragma once

#include <QString>
#include <QtGlobal>

class QFileDevice;

namespace SetApi::Private {

// Holds the first bytes of the open file on the disk, growing the file to that size when it is
// shorter, so that later writes within them cannot fail for want of room; false with the
// system's reason when the disk or a file-size limit refuses them. On a file system that cannot
// hold room ahead the file is only grown, which a file-size limit still checks.
bool ReserveFileSpace(QFileDevice& file, qint64 bytes, QString& reason);

} // namespace SetApi::Private
