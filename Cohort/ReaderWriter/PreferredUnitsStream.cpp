/*
 * Turns one preferred units object into XML elements and back. The writing half takes the target
 * and filter lists once each and puts their sizes into "Count"; the reading half uses those counts
 * to know how many children to step through. Both halves depend on the same fixed order of
 * children: base unit, targets, filters. The reading half moves a single shared reader forward and
 * cannot go back, so each step relies on where the one before it stopped.
 */
#include "Cohort/ReaderWriter/PreferredUnitsStream.h"

#include "Cohort/ReaderWriter/ScaleElement.h"

#include "Keel/Exception.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

namespace SetApi::Private {

using namespace PreferredUnitsXml;

namespace {

void VerifyNode(const QXmlStreamReader& reader, const QString& name)
{
    // An end tag has a name as well, so this also catches a reader that ran into the closing tag
    // of the parent instead of the expected child.
    RTE_VERIFY(reader.name() == name, QStringLiteral("Node '%1' is missing.").arg(name));
}

void VerifyAttribute(const QXmlStreamReader& reader, const QString& node, const QString& name)
{
    RTE_VERIFY(reader.attributes().hasAttribute(name),
               QStringLiteral("%1-node: Attribute '%2' is missing.").arg(node, name));
}

// "Count" of a "Units" or "Filters" element; what the loops read is bounded by the elements
// that are there, never by this number.
unsigned int Count(const QXmlStreamReader& reader, const QString& node)
{
    VerifyAttribute(reader, node, CountAttribute);
    return reader.attributes().value(CountAttribute).toUInt();
}

} // namespace

void writeUnit(QXmlStreamWriter& writer, const QString& name, const RTE::Unit& unit, int index)
{
    writer.writeStartElement(name);
    // The base unit is written with -1 and gets no "Index"; targets count from 0.
    if (index >= 0)
        writer.writeAttribute(IndexAttribute, QString::number(index));
    writer.writeAttribute(IdAttribute, unit.id);
    writer.writeAttribute(LabelAttribute, unit.label);
    writer.writeAttribute(FactorAttribute, XmlNumber(unit.factor));
    writer.writeAttribute(OffsetAttribute, XmlNumber(unit.offset));
    writer.writeAttribute(SortOrderAttribute, XmlNumber(unit.sortOrder));
    writer.writeEndElement();
}

void writePreferredUnits(QXmlStreamWriter& writer, const RTE::PreferredUnits& units)
{
    // This has to come before the children: an attribute can be added only while the start tag
    // opened by the caller is still the last thing written.
    writer.writeAttribute(PreferredIdAttribute, units.getPreferredUnitId());
    writeUnit(writer, BaseUnitElement, units.GetBaseUnit(), -1);
    const std::vector<RTE::Unit> targets = units.GetTargetUnits(true);
    writer.writeStartElement(UnitsElement);
    writer.writeAttribute(CountAttribute, QString::number(targets.size()));
    for (std::size_t i = 0; i < targets.size(); ++i)
        writeUnit(writer, UnitElement, targets[i], int(i));
    writer.writeEndElement();
    const std::vector<QString> filter = units.GetFilter();
    writer.writeStartElement(FiltersElement);
    writer.writeAttribute(CountAttribute, QString::number(filter.size()));
    for (std::size_t i = 0; i < filter.size(); ++i) {
        writer.writeStartElement(FilterNameElement);
        writer.writeAttribute(IndexAttribute, QString::number(i));
        writer.writeAttribute(ValueAttribute, filter[i]);
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

RTE::Unit readUnit(QXmlStreamReader& reader, const QString& name)
{
    VerifyNode(reader, name);
    // "Index" is not asked for, because the base unit has none; the targets keep the order in
    // which they stand in the file.
    for (const QString& attribute : {IdAttribute, LabelAttribute, FactorAttribute, OffsetAttribute, SortOrderAttribute})
        VerifyAttribute(reader, UnitElement, attribute);
    const QXmlStreamAttributes attributes = reader.attributes();
    RTE::Unit unit(attributes.value(IdAttribute).toString(), attributes.value(LabelAttribute).toString(),
                   attributes.value(FactorAttribute).toDouble(), attributes.value(OffsetAttribute).toDouble());
    // The constructor call takes no sort order, so it is set afterwards. As with factor and
    // offset, text that is no number gives 0.
    unit.sortOrder = attributes.value(SortOrderAttribute).toDouble();
    return unit;
}

RTE::PreferredUnits readPreferredUnits(QXmlStreamReader& reader)
{
    RTE_VERIFY(reader.attributes().hasAttribute(PreferredIdAttribute),
               QStringLiteral("PreferredUnits-node: Attribute 'Id' is missing."));
    // Taken before the reader moves, since attributes belong to the current start tag.
    const QString preferredId = reader.attributes().value(PreferredIdAttribute).toString();
    reader.readNextStartElement();
    const RTE::Unit base = readUnit(reader, BaseUnitElement);
    // Goes from the start tag of the base unit to its end tag. From the start tag, the next
    // readNextStartElement() would stop at that end tag instead of reaching "Units".
    reader.readNext();
    // The base unit's numbers in the file are not taken over: a base unit is factor 1, offset 0.
    RTE::PreferredUnits units(base.id, base.label);
    units.setPreferredUnitId(preferredId);

    reader.readNextStartElement();
    VerifyNode(reader, UnitsElement);
    const unsigned int targets = Count(reader, QStringLiteral("Units"));
    // With a "Count" of 3 but two units present, the third step stops at the end tag of "Units"
    // and readUnit() throws. With a "Count" of 1 and two units, the two steps after the loop end
    // on the second unit's end tag, where the check for "Filters" throws.
    for (unsigned int i = 0; i < targets; ++i) {
        reader.readNextStartElement();
        units.AppendTargetUnit(readUnit(reader, UnitElement));
        reader.readNext();
    }

    // The first step passes the end of "Units".
    reader.readNextStartElement();
    reader.readNextStartElement();
    VerifyNode(reader, FiltersElement);
    const unsigned int filters = Count(reader, QStringLiteral("Filter"));
    std::vector<QString> names;
    for (unsigned int i = 0; i < filters; ++i) {
        reader.readNextStartElement();
        VerifyNode(reader, FilterNameElement);
        VerifyAttribute(reader, FilterNameElement, IndexAttribute);
        VerifyAttribute(reader, FilterNameElement, ValueAttribute);
        // The index must equal the number of names read so far: the third name has to carry 2, so
        // a gap or a swap is refused.
        RTE_VERIFY(reader.attributes().value(IndexAttribute).toInt() == int(names.size()),
                   QStringLiteral("Wrong order of FilterName attributes."));
        names.push_back(reader.attributes().value(ValueAttribute).toString());
        reader.readNext();
    }
    units.SetFilter(names);
    // The end tags still open are left to the loop in PreferredUnitsReader::load(), which passes
    // over them.
    reader.readNext();
    return units;
}

} // namespace SetApi::Private
