/*
 * Turns the attributes of one data object into semicolon-separated text and saves it as UTF-8.
 * exportTo builds the whole text in memory, with each write overload adding the rows of one kind
 * of data through writeRow, and only then hands the bytes to the file. Global attributes, frame
 * attributes and tags look up a descriptor, which when active supplies the texts and the unit or
 * hides the row. Device data takes only its base level from the dictionary.
 */
#include "Tessera/AttributesExporter.h"

#include "Tessera/AttributeNames.h"
#include "Tessera/AttributesDictionary.h"
#include "Tessera/CustomImageTag.h"
#include "Tessera/DeviceDataAccess.h"
#include "Tessera/DeviceDataAttributes.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SaveFile.h"

#include <optional>

namespace DataObjects {

namespace {

// The heading line in exportTo spells the separator out itself, so a change here must be made
// there too.
const QChar fieldSeparator = QLatin1Char(';');

// A value on one line.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// One arg call fills both places, so a "%2" inside the text stays as it is. "12.5" with "mm" gives
// "12.5 mm"; an empty unit adds no trailing blank.
QString withUnit(const QString& text, const QString& unit)
{
    return unit.isEmpty() ? text : QStringLiteral("%1 %2").arg(text, unit);
}

void writeRow(QTextStream& stream, const QString& type, const QString& name, const QString& label,
              const QString& value, const QString& level, const QString& description)
{
    stream << type << fieldSeparator << name << fieldSeparator << label << fieldSeparator << oneLine(value)
           << fieldSeparator << level << fieldSeparator << QLatin1Char('"') << oneLine(description) << QLatin1Char('"')
           << QLatin1Char('\n');
}

// Label, level and description of a row, from the entry when it applies.
struct RowTexts
{
    QString label;
    QString level;
    QString description;
};

RowTexts rowTexts(const std::optional<AttributeDescriptor>& entry, const QString& name)
{
    if (!entry)
        return {name, MiscHierarchyPath.AsString(), QString()};
    return {entry->label, entry->level.AsString(), entry->description};
}

// The explicit size keeps a zero byte from ending the text early.
QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

AttributesExporter::AttributesExporter(const AttributesDictionary& dictionary) : m_dictionary(dictionary) {}

void AttributesExporter::exportTo(const GlobalAndFrameAttributes& attributes, const QString& path) const
{
    RTE::FileSystem::SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        RTE_THROW(RTE::FileIOError, QStringLiteral("File %1 could not be opened for writing.").arg(path));
    QString text;
    {
        QTextStream stream(&text);
        stream << QStringLiteral("Type;Name;Label;Value;Level;Description\n");
        for (const Attribute& attribute : attributes.global.toStdVector())
            write(stream, attribute, AttributeScope::Global);
        write(stream, attributes.frames);
        write(stream, GetAllDevData(attributes.global));
        for (const CustomImageTag& tag : getCustomImageTags(attributes))
            write(stream, tag, AttributeScope::CustomImageTag);
    }
    const QByteArray bytes = text.toUtf8();
    // The size counts UTF-8 bytes, which can outnumber the characters. Commit runs only after
    // WriteAll has succeeded, so a partial write does not replace the old file.
    if (!RTE::FileSystem::WriteAll(file, bytes.constData(), std::size_t(bytes.size())) || !RTE::FileSystem::Commit(file))
        RTE_THROW(RTE::FileIOError, QStringLiteral("File %1 could not be written.").arg(path));
}

void AttributesExporter::write(QTextStream& stream, const Attribute& attribute, AttributeScope scope) const
{
    const QString name = latin1(attribute.name);
    const AttributeDescriptor entry = m_dictionary.getAttribute(name, scope);
    // getAttribute returns a descriptor for unknown names as well, so the active flag decides
    // whether the entry counts. Only an active entry can hide a row; with an inactive one the row
    // is still written, with the plain name as label and no unit.
    if (entry.active && !entry.isVisible())
        return;
    const RowTexts texts = rowTexts(entry.active ? std::optional(entry) : std::nullopt, name);
    const QString value = attribute.value.toString();
    writeRow(stream, getAttributeScopeAsString(scope), name, texts.label,
             entry.active ? withUnit(value, entry.displayUnit) : value, texts.level, texts.description);
}

void AttributesExporter::write(QTextStream& stream, const CustomImageTag& tag, AttributeScope scope) const
{
    const AttributeDescriptor entry = m_dictionary.getAttribute(tag.name, scope);
    if (entry.active && !entry.isVisible())
        return;
    const RowTexts texts = rowTexts(entry.active ? std::optional(entry) : std::nullopt, tag.name);
    // A tag takes the unit of the entry, where an attribute takes its displayUnit.
    writeRow(stream, getAttributeScopeAsString(scope), tag.name, texts.label,
             entry.active ? withUnit(tag.value, entry.unit) : tag.value, texts.level, texts.description);
}

void AttributesExporter::write(QTextStream& stream, const std::vector<RTE::DeviceDataT<double>>& signalList) const
{
    const RTE::HierarchyPath base = m_dictionary.getDeviceDataDescriptor().level;
    const QString type = getAttributeScopeAsString(AttributeScope::DeviceData);
    for (const RTE::DeviceDataT<double>& signal : signalList) {
        const DeviceDataAccess access(signal);
        // A fresh copy for each signal, since AddChild changes the path in place and the names
        // would otherwise pile up.
        RTE::HierarchyPath level = base;
        level.AddChild(signal.getName());
        // A signal with three values gives three rows that differ only in the value, and one
        // without values gives no row.
        for (const QString& value : access.getValuesAsList())
            writeRow(stream, type, signal.getName(), signal.getAlias(), value, level.AsString(), QString());
    }
}

void AttributesExporter::write(QTextStream& stream, const std::vector<AttributesContainer>& frames) const
{
    if (frames.empty())
        return;
    const QString type = getAttributeScopeAsString(AttributeScope::Frame);
    // The first frame supplies the names, and rows are grouped by attribute: with two frames a
    // name X gives "X (#0)" and "X (#1)" before the next attribute starts.
    for (const Attribute& attribute : frames.front().toStdVector()) {
        const QString name = latin1(attribute.name);
        const AttributeDescriptor entry = m_dictionary.getAttribute(name, AttributeScope::Frame);
        if (entry.active && !entry.isVisible())
            continue;
        const RowTexts texts = rowTexts(entry.active ? std::optional(entry) : std::nullopt, name);
        const QString unit = entry.active ? entry.displayUnit : QString();
        for (std::size_t j = 0; j < frames.size(); ++j) {
            // A later frame is asked with contains first; one that lacks the attribute keeps its
            // row with empty value text, so the frame numbers have no gaps.
            const QString value =
                j == 0 ? attribute.value.toString()
                       : (frames[j].contains(attribute.name) ? frames[j].attributeValue(attribute.name).toString()
                                                             : QString());
            writeRow(stream, type, QStringLiteral("%1 (#%2)").arg(name, QString::number(j)), texts.label,
                     withUnit(value, unit), texts.level, texts.description);
        }
    }
}

} // namespace DataObjects
