/*
 * Keeps plot lines and their shared axis equal in length: lines coming in by append or set pass
 * CheckLineLength before m_lines changes, and a new axis is compared with the stored lines before
 * it replaces the old one. Index access goes through IsValidLineIndex, for writing by way of
 * CheckIndexForWriting. Searches by key and value split tags at "=" through the helpers at the
 * top, so removal and lookup pick the same lines. The positions that searches return are plain
 * indices into m_lines and hold only until lines are removed or replaced.
 */
#include "Tessera/DataLinesWithReference.h"

#include "Tessera/DataLineTypeTags.h"
#include "Tessera/TypeIds.h"

#include "Keel/Exception.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace DataObjects {

namespace {

struct KeyValue
{
    QString key;
    QString value;
};

// A tag of exactly one "=" gives its trimmed key and value; any other tag takes no part.
std::optional<KeyValue> SplitTag(const QString& tag)
{
    // Keeping empty parts makes "key=" split in two, so it counts as a key with an empty value,
    // while "a=b=c" gives three parts and "plain" one, and both are turned down.
    const QStringList parts = tag.split(QLatin1Char('='), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() != 2)
        return std::nullopt;
    return KeyValue{parts[0].trimmed(), parts[1].trimmed()};
}

bool SameIgnoringCase(const QString& given, const QString& part)
{
    // Only the caller's text is trimmed, because SplitTag has already trimmed the part. Thus " vx
    // " matches the value in "Component = Vx".
    return given.trimmed().toUpper() == part.toUpper();
}

bool TagMatches(const QString& tag, const QString& key, const QString& value)
{
    const std::optional<KeyValue> split = SplitTag(tag);
    return split && SameIgnoringCase(key, split->key) && SameIgnoringCase(value, split->value);
}

bool LineMatches(const DataLine& line, const QString& key, const QString& value)
{
    // Kept in a local so that begin and end belong to the same list.
    const QList<QString> tags = line.GetTagList();
    return std::any_of(tags.begin(), tags.end(), [&](const QString& tag) { return TagMatches(tag, key, value); });
}

} // namespace

DataLinesWithReference::DataLinesWithReference(const QString& typeTag)
{
    SetInitialTypeTag(typeTag);
}

DataLinesWithReference::DataLinesWithReference(const QString& typeTag, const ReferenceData& reference)
    : m_reference(reference)
{
    SetInitialTypeTag(typeTag);
}

DataLinesWithReference::DataLinesWithReference(const QString& typeTag, ReferenceData&& reference)
    : m_reference(std::move(reference))
{
    SetInitialTypeTag(typeTag);
}

DataLinesWithReference::DataLinesWithReference(const DataLinesWithReference& other) = default;

// Lines, name and tags are exchanged for empty ones, so the source is left without them, its type
// tag included. What remains in its axis and attributes depends on how those types move.
DataLinesWithReference::DataLinesWithReference(DataLinesWithReference&& other) noexcept
    : Variant(other), m_reference(std::move(other.m_reference)), m_lines(std::exchange(other.m_lines, {})),
      m_name(std::exchange(other.m_name, {})), m_tags(std::exchange(other.m_tags, {})),
      m_attributes(std::move(other.m_attributes))
{
}

DataLinesWithReference& DataLinesWithReference::operator=(const DataLinesWithReference& other) = default;

DataLinesWithReference& DataLinesWithReference::operator=(DataLinesWithReference&& other) noexcept
{
    // Self-assignment must not move the axis and the attributes onto themselves.
    if (this != &other) {
        m_reference = std::move(other.m_reference);
        m_lines = std::exchange(other.m_lines, {});
        m_name = std::exchange(other.m_name, {});
        m_tags = std::exchange(other.m_tags, {});
        m_attributes = std::move(other.m_attributes);
    }
    return *this;
}

DataLinesWithReference::~DataLinesWithReference() = default;

QString DataLinesWithReference::getTypeIdentifier() const
{
    return TypeIds::DataLinesWithReference;
}

GlobalAndFrameAttributes DataLinesWithReference::getAllAttributes() const
{
    return m_attributes;
}

std::unique_ptr<Variant> DataLinesWithReference::createCopy() const
{
    return std::make_unique<DataLinesWithReference>(*this);
}

bool DataLinesWithReference::IsTypeTagSupported(const QString& typeTag)
{
    // The comparison is exact, case included: "Invalid" is accepted, "invalid" is not.
    return typeTag == DataLineTypeTags::Invalid || typeTag == DataLineTypeTags::NoRixXYPlot ||
           typeTag == DataLineTypeTags::FlexuraXYPlot;
}

void DataLinesWithReference::SetInitialTypeTag(const QString& typeTag)
{
    // The constructors call this, so a throw here means that no object with an unsupported tag
    // comes into being. m_tags is still empty at this point, which puts the type tag at position
    // 0, ahead of whatever AddTag appends.
    if (!IsTypeTagSupported(typeTag))
        RTE_THROW(RTE::InvalidArgumentError);
    m_tags.append(typeTag);
}

bool DataLinesWithReference::IsValidLineIndex(std::size_t index) const
{
    return index < m_lines.size();
}

bool DataLinesWithReference::TagListContainsKey(const QList<QString>& tags, const QString& key)
{
    // A substring test on the whole tag, value included: the key "vel" is found in "Velocity=1"
    // and also in "Source=Level".
    return std::any_of(tags.begin(), tags.end(),
                       [&](const QString& tag) { return tag.contains(key, Qt::CaseInsensitive); });
}

void DataLinesWithReference::CheckLineLength(const DataLine& line) const
{
    RTE_VERIFY(line.GetLength() == m_reference.GetLength(),
               QStringLiteral("Plot data line has other length than reference data."));
}

void DataLinesWithReference::CheckIndexForWriting(std::size_t index) const
{
    if (!IsValidLineIndex(index))
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("line index"));
}

std::size_t DataLinesWithReference::AppendDataLine(const DataLine& line)
{
    CheckLineLength(line);
    m_lines.push_back(line);
    // The index of the new line: with three lines stored before, the size is now 4 and 3 is
    // returned.
    return m_lines.size() - 1;
}

std::size_t DataLinesWithReference::AppendDataLine(DataLine&& line)
{
    CheckLineLength(line);
    m_lines.push_back(std::move(line));
    return m_lines.size() - 1;
}

void DataLinesWithReference::AppendDataLines(const std::vector<DataLine>& lines)
{
    // All lines are checked before the first is inserted, so a single line of the wrong length
    // leaves m_lines as it was.
    for (const DataLine& line : lines)
        CheckLineLength(line);
    m_lines.insert(m_lines.end(), lines.begin(), lines.end());
}

void DataLinesWithReference::AppendDataLines(std::vector<DataLine>&& lines)
{
    for (const DataLine& line : lines)
        CheckLineLength(line);
    // With nothing stored yet, the whole vector is taken over instead of moving line by line, and
    // the exchange leaves the caller's vector empty.
    if (m_lines.empty()) {
        m_lines = std::exchange(lines, {});
        return;
    }
    m_lines.insert(m_lines.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    // Moving the elements out does not shorten the vector, so it is cleared to give the same
    // result as the branch above.
    lines.clear();
}

void DataLinesWithReference::SetDataLine(std::size_t index, const DataLine& line)
{
    // Both checks come before the assignment, so the old line survives a failure.
    CheckIndexForWriting(index);
    CheckLineLength(line);
    m_lines[index] = line;
}

void DataLinesWithReference::SetDataLine(std::size_t index, DataLine&& line)
{
    CheckIndexForWriting(index);
    CheckLineLength(line);
    m_lines[index] = std::move(line);
}

DataLine& DataLinesWithReference::GetDataLine(std::size_t index)
{
    // Shares the range check of the const overload. Casting const away is allowed here because
    // this object itself is not const.
    return const_cast<DataLine&>(std::as_const(*this).GetDataLine(index));
}

const DataLine& DataLinesWithReference::GetDataLine(std::size_t index) const
{
    if (!IsValidLineIndex(index))
        RTE_THROW(RTE::OutOfRangeError, QStringLiteral("Invalid line index."));
    return m_lines[index];
}

std::size_t DataLinesWithReference::GetDataLineCount() const
{
    return m_lines.size();
}

const std::vector<DataLine>& DataLinesWithReference::GetAllDataLines() const
{
    return m_lines;
}

void DataLinesWithReference::RemoveDataLine(std::size_t index)
{
    CheckIndexForWriting(index);
    m_lines.erase(m_lines.begin() + std::ptrdiff_t(index));
}

void DataLinesWithReference::RemoveDataLine(const QString& key, const QString& value)
{
    // The remaining lines keep their order, and finding no match is not an error.
    std::erase_if(m_lines, [&](const DataLine& line) { return LineMatches(line, key, value); });
}

void DataLinesWithReference::RemoveAllDataLines()
{
    m_lines.clear();
}

void DataLinesWithReference::ClearAll()
{
    m_lines.clear();
    m_reference.Clear();
}

bool DataLinesWithReference::IsEmpty() const
{
    return m_reference.GetLength() == 0 && m_lines.empty();
}

const ReferenceData& DataLinesWithReference::GetReferenceData() const
{
    return m_reference;
}

void DataLinesWithReference::SetReferenceData(const ReferenceData& reference)
{
    // The first line stands for the rest, as lines are checked against the same axis when they
    // enter. Without lines any length is accepted, so an axis of another length can be set once
    // the lines are removed.
    RTE_VERIFY(m_lines.empty() || m_lines.front().GetLength() == reference.GetLength(),
               QStringLiteral("Reference data has not the same length as data lines."));
    m_reference = reference;
}

QString DataLinesWithReference::GetName() const
{
    return m_name;
}

void DataLinesWithReference::SetName(const QString& name)
{
    m_name = name;
}

QList<QString> DataLinesWithReference::GetTagList() const
{
    return m_tags;
}

void DataLinesWithReference::AddTag(const QString& tag)
{
    m_tags.append(tag);
}

bool DataLinesWithReference::HasTag(const QString& tag) const
{
    return m_tags.contains(tag);
}

void DataLinesWithReference::setAttributes(GlobalAndFrameAttributes attributes)
{
    m_attributes = std::move(attributes);
}

std::vector<std::size_t> DataLinesWithReference::GetDataLineIndicesByContent(const QString& content) const
{
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].GetContent() == content)
            indices.push_back(i);
    }
    return indices;
}

bool DataLinesWithReference::HasDataLineWithContent(const QString& content) const
{
    return !GetDataLineIndicesByContent(content).empty();
}

bool DataLinesWithReference::HasContentId(const QString& id) const
{
    return m_reference.GetContent() == id || HasDataLineWithContent(id);
}

std::size_t DataLinesWithReference::GetLineIndexByTags(const QList<QString>& tags) const
{
    // Whole lists are compared, so the order, case and number of tags matter: {"a", "b"} does not
    // find a line tagged {"b", "a"}. Of several matches the first wins.
    const auto found =
        std::find_if(m_lines.begin(), m_lines.end(), [&](const DataLine& line) { return line.GetTagList() == tags; });
    // A missing line counts as an error here; HasLineWithTags makes the same comparison for
    // callers that cannot be sure of a match.
    RTE_VERIFY(found != m_lines.end(), QStringLiteral("No line found."));
    return std::size_t(found - m_lines.begin());
}

bool DataLinesWithReference::HasLineWithTags(const QList<QString>& tags) const
{
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const DataLine& line) { return line.GetTagList() == tags; });
}

std::vector<std::size_t> DataLinesWithReference::GetLineIndexWithoutKey(const QString& key) const
{
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        // This is looser than the key comparison in GetLineIndexesByKeyValueTag: for the key
        // "key", a line tagged "Subkey=1" is left out here, although that search would not treat
        // the tag as having this key.
        if (!TagListContainsKey(m_lines[i].GetTagList(), key))
            indices.push_back(i);
    }
    return indices;
}

std::vector<std::size_t> DataLinesWithReference::GetLineIndexesByKeyValueTag(const QString& key,
                                                                             const QString& value) const
{
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (LineMatches(m_lines[i], key, value))
            indices.push_back(i);
    }
    return indices;
}

QList<QString> DataLinesWithReference::GetTagsWithKey(const QString& key) const
{
    QList<QString> values;
    for (const DataLine& line : m_lines) {
        for (const QString& tag : line.GetTagList()) {
            const std::optional<KeyValue> split = SplitTag(tag);
            // Keys are compared without regard to case, but values are told apart by it: "Axis=x"
            // and "axis=X" yield both "x" and "X".
            if (split && SameIgnoringCase(key, split->key) && !values.contains(split->value))
                values.append(split->value);
        }
    }
    return values;
}

} // namespace DataObjects
