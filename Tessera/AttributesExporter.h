#pragma once

#include "Tessera/GlobalAndFrameAttributes.h"

#include "Keel/DeviceData.h"

#include <QString>
#include <QTextStream>

#include <vector>

namespace DataObjects {

class AttributesDictionary;

// Writes every attribute of a data object as semicolon-separated rows "Type;Name;Label;Value;
// Level;Description" for people and spreadsheets, labelled and ordered by the dictionary.
class AttributesExporter
{
public:
    // The dictionary must outlive the exporter.
    explicit AttributesExporter(const AttributesDictionary& dictionary);

    // Global attributes, frame attributes, device data and custom image tags, in that order.
    // The file is written beside the path and renamed over it, so a failure (RTE::FileIOError,
    // or an error of a value conversion) leaves what was there before.
    void exportTo(const GlobalAndFrameAttributes& attributes, const QString& path) const;

private:
    void write(QTextStream& stream, const Attribute& attribute, AttributeScope scope) const;
    void write(QTextStream& stream, const CustomImageTag& tag, AttributeScope scope) const;
    void write(QTextStream& stream, const std::vector<RTE::DeviceDataT<double>>& signalList) const;
    void write(QTextStream& stream, const std::vector<AttributesContainer>& frames) const;

    const AttributesDictionary& m_dictionary;
};

} // namespace DataObjects
