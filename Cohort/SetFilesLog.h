#pragma once

#include <QString>

namespace SetApi::Private {

// Records, as a warning in the category "brindle.cohort.setfiles", that a file of a set could not
// be written where no caller can be told: in a destructor, or in an operation that reports
// nothing. The file keeps what it held before.
void LogUnwrittenFile(const QString& path);

} // namespace SetApi::Private
