#pragma once

// The ".units" file: root "Stream", one "PreferredUnits" element (Index, Id) per record with
// the children "BaseUnit", "Units" (Count) of "Unit" elements and "Filters" (Count) of
// "FilterName" elements (Index, Value). A unit element carries Index (only as a target), ID,
// Label, FactorToBaseUnit, OffsetToBaseUnit and SortOrder. Reader and writer of the stream and
// these four functions take the names from here.

#include "Keel/PreferredUnits.h"
#include "Keel/Unit.h"

#include <QString>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace SetApi::Private {

namespace PreferredUnitsXml {

inline const QString Extension = QStringLiteral(".units");
inline const QString RootElement = QStringLiteral("Stream");
inline const QString RecordElement = QStringLiteral("PreferredUnits");
inline const QString IndexAttribute = QStringLiteral("Index");
inline const QString PreferredIdAttribute = QStringLiteral("Id");
inline const QString BaseUnitElement = QStringLiteral("BaseUnit");
inline const QString UnitsElement = QStringLiteral("Units");
inline const QString UnitElement = QStringLiteral("Unit");
inline const QString CountAttribute = QStringLiteral("Count");
inline const QString FiltersElement = QStringLiteral("Filters");
inline const QString FilterNameElement = QStringLiteral("FilterName");
inline const QString ValueAttribute = QStringLiteral("Value");
inline const QString IdAttribute = QStringLiteral("ID");
inline const QString LabelAttribute = QStringLiteral("Label");
inline const QString FactorAttribute = QStringLiteral("FactorToBaseUnit");
inline const QString OffsetAttribute = QStringLiteral("OffsetToBaseUnit");
inline const QString SortOrderAttribute = QStringLiteral("SortOrder");

} // namespace PreferredUnitsXml

// Writes "Id" on the element the caller has opened, then its three children.
void writePreferredUnits(QXmlStreamWriter& writer, const RTE::PreferredUnits& units);
// A negative index writes no "Index".
void writeUnit(QXmlStreamWriter& writer, const QString& name, const RTE::Unit& unit, int index);
// Reads one record; the reader stands at the start of its "PreferredUnits" element.
RTE::PreferredUnits readPreferredUnits(QXmlStreamReader& reader);
// Reads the unit element at which the reader stands, which must be named name.
RTE::Unit readUnit(QXmlStreamReader& reader, const QString& name);

} // namespace SetApi::Private
