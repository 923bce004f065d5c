#pragma once

// One Mv::LinearScale as an empty XML element with the attributes "Factor", "Offset", "Unit" and
// "Description": the scale element of the scale, trace and scalar-field streams and of the
// particle-field sets.

#include "Trellis/LinearScale.h"

#include <QString>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace SetApi::Private {

// Numbers in the C locale, format 'g', 13 significant digits.
void WriteScale(QXmlStreamWriter& writer, const QString& name, const Mv::LinearScale& scale);
// Reads the attributes of the start element at which the reader stands; the reader stays there.
Mv::LinearScale ReadScale(QXmlStreamReader& reader);

// The number form of every XML side file of the streams: C locale, 'g', 13 significant digits.
QString XmlNumber(double value);

} // namespace SetApi::Private
