/*
 * Builds the text of an index error; the printed range starts at 0, so callers pass the highest
 * allowed index, not the count.
 */
#include "Stratum/IndexMessage.h"

#include <QTextStream>

namespace BufferApi::Private {

QString IndexMessage(const char* text, unsigned index, unsigned highest, unsigned line, const char* file)
{
    QString message;
    QTextStream stream(&message);
    stream << text << " " << index << " out of bounds " << 0 << " - " << highest << " [line " << line
           << " in file " << file << "]";
    stream.flush();
    return message;
}

} // namespace BufferApi::Private
