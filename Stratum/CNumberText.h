#pragma once

#include <QByteArray>

namespace BufferApi::Private {

// Numbers at the start of attribute texts, read as the C library reads them but
// independent of the locale.

// C's "%lg": blanks skipped, the number ends where it cannot go on; 0 without a number.
double ReadNumber(const QByteArray& text);
// C's atoi, saturating instead of overflowing.
int ReadInteger(const QByteArray& text);

} // namespace BufferApi::Private
