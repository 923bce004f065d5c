#pragma once

#include "Tessera/DataLine.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/ReferenceData.h"
#include "Tessera/Variant.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

namespace DataObjects {

// The data object of a plot: data lines of one length over one reference axis, with a
// name, tags led by the plot type tag, and attributes set by callers. Every line that
// enters is checked against the axis's length; lines changed through GetDataLine are not.
class DataLinesWithReference : public Variant
{
public:
    // The type tag must be one of DataLineTypeTags.
    explicit DataLinesWithReference(const QString& typeTag);
    DataLinesWithReference(const QString& typeTag, const ReferenceData& reference);
    DataLinesWithReference(const QString& typeTag, ReferenceData&& reference);
    DataLinesWithReference(const DataLinesWithReference& other);
    DataLinesWithReference(DataLinesWithReference&& other) noexcept;
    DataLinesWithReference& operator=(const DataLinesWithReference& other);
    DataLinesWithReference& operator=(DataLinesWithReference&& other) noexcept;
    ~DataLinesWithReference() override;

    QString getTypeIdentifier() const override;
    // The stored bundle; nothing is derived from the lines.
    GlobalAndFrameAttributes getAllAttributes() const override;
    std::unique_ptr<Variant> createCopy() const override;

    static bool IsTypeTagSupported(const QString& typeTag);

    std::size_t AppendDataLine(const DataLine& line);
    std::size_t AppendDataLine(DataLine&& line);
    // All lines or none; the moving form leaves the vector empty.
    void AppendDataLines(const std::vector<DataLine>& lines);
    void AppendDataLines(std::vector<DataLine>&& lines);
    void SetDataLine(std::size_t index, const DataLine& line);
    void SetDataLine(std::size_t index, DataLine&& line);
    DataLine& GetDataLine(std::size_t index);
    const DataLine& GetDataLine(std::size_t index) const;
    std::size_t GetDataLineCount() const;
    const std::vector<DataLine>& GetAllDataLines() const;
    void RemoveDataLine(std::size_t index);
    // Removes every line with a tag key=value matching both (see GetLineIndexesByKeyValueTag).
    void RemoveDataLine(const QString& key, const QString& value);
    void RemoveAllDataLines();
    // Drops the lines and the axis's values; the axis's scale, name, tags and attributes stay.
    void ClearAll();
    bool IsEmpty() const;

    const ReferenceData& GetReferenceData() const;
    void SetReferenceData(const ReferenceData& reference);
    QString GetName() const;
    void SetName(const QString& name);
    QList<QString> GetTagList() const;
    void AddTag(const QString& tag);
    bool HasTag(const QString& tag) const;
    void setAttributes(GlobalAndFrameAttributes attributes);

    std::vector<std::size_t> GetDataLineIndicesByContent(const QString& content) const;
    bool HasDataLineWithContent(const QString& content) const;
    // Whether the axis or some line has this content.
    bool HasContentId(const QString& id) const;
    std::size_t GetLineIndexByTags(const QList<QString>& tags) const;
    bool HasLineWithTags(const QList<QString>& tags) const;
    // The lines none of whose tags contains the key anywhere, ignoring case.
    std::vector<std::size_t> GetLineIndexWithoutKey(const QString& key) const;
    // The lines with a tag of exactly one "=" whose trimmed key and value equal the given
    // ones, trimmed, ignoring case.
    std::vector<std::size_t> GetLineIndexesByKeyValueTag(const QString& key, const QString& value) const;
    // The distinct trimmed values of the tags with that key, in order of first appearance.
    QList<QString> GetTagsWithKey(const QString& key) const;

private:
    void SetInitialTypeTag(const QString& typeTag);
    bool IsValidLineIndex(std::size_t index) const;
    static bool TagListContainsKey(const QList<QString>& tags, const QString& key);
    void CheckLineLength(const DataLine& line) const;
    void CheckIndexForWriting(std::size_t index) const;

    ReferenceData m_reference;
    std::vector<DataLine> m_lines;
    QString m_name;
    QList<QString> m_tags;
    GlobalAndFrameAttributes m_attributes;
};

} // namespace DataObjects
