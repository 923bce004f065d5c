/*
 * Carries a linear scale into and out of four attributes of one XML element. Writing and reading
 * share the attribute names below, so a renamed attribute changes both directions together and
 * makes older files unreadable. Both work at the stream's current position, and the caller
 * provides the document around the element.
 */
#include "Cohort/ReaderWriter/ScaleElement.h"

#include "Keel/Exception.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace SetApi::Private {

namespace {

const QString FactorName = QStringLiteral("Factor");
const QString OffsetName = QStringLiteral("Offset");
const QString UnitName = QStringLiteral("Unit");
const QString DescriptionName = QStringLiteral("Description");

} // namespace

QString XmlNumber(double value)
{
    // Format 'g' drops trailing zeros: 0.5 gives "0.5" and 1e20 gives "1e+20". One third is kept
    // as 0.3333333333333, so a value read back can differ from the original in its last digits.
    return QString::number(value, 'g', 13);
}

void WriteScale(QXmlStreamWriter& writer, const QString& name, const Mv::LinearScale& scale)
{
    writer.writeStartElement(name);
    writer.writeAttribute(FactorName, XmlNumber(scale.getFactor()));
    writer.writeAttribute(OffsetName, XmlNumber(scale.getOffset()));
    writer.writeAttribute(UnitName, scale.getUnit());
    writer.writeAttribute(DescriptionName, scale.getDescription());
    writer.writeEndElement();
}

Mv::LinearScale ReadScale(QXmlStreamReader& reader)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    // Presence is tested before the conversion, because a missing number would otherwise turn into
    // 0 unnoticed. An empty unit or description passes.
    for (const QString& name : {FactorName, OffsetName, UnitName, DescriptionName})
        RTE_VERIFY(attributes.hasAttribute(name),
                   QStringLiteral("Scale-node: Attribute '%1' is missing.").arg(name));
    return Mv::LinearScale(attributes.value(FactorName).toDouble(), attributes.value(OffsetName).toDouble(),
                           attributes.value(UnitName).toString(), attributes.value(DescriptionName).toString());
}

} // namespace SetApi::Private
