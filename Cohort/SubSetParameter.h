#pragma once

#include "Cohort/ScanValueInfo.h"

#include <QString>

#include <optional>
#include <vector>

namespace SetApi::Private {

// The sub-set list of a multi-set as kept in "RecLoopData.xml" in the multi-set's folder: the
// sub-set names in multi-set order with each one's scan values, the descriptions of every scan
// value known to the multi-set, the label of one sub-set and three cached summary numbers.
// The file is written in its current layout; reading also takes the layout with only a list of
// names and the older archive form. A plain value, used on one thread at a time.
class SubSetParameter
{
public:
    static const QString FileName;

    struct Entry
    {
        QString name;
        std::vector<ScanValueInfo> scanValues;
    };

    explicit SubSetParameter(const QString& folder);

    bool Exists() const;
    QString GetFileName() const;
    QString getIdentifier() const;

    // Reads the file into this object: sub-sets, identifier and the traces count are replaced,
    // the file's scan-value descriptions are appended, the size counts change only when the file
    // holds them. RTE::Exception "Loading parameter file '%1' failed." when the file is missing,
    // no XML, or lacks the root, the identifier or the sub-set list. An entry whose name is no
    // plain set name is left out with a warning.
    void Load();
    // Writes beside the file and puts it in place; on failure the old file stays and
    // RTE::Exception "Saving parameter file '%1' failed." is raised.
    void Save() const;

    // Appends an entry (also under a name that is there already) with the scan values sorted by
    // name, one per name; merges them into the descriptions.
    void appendSubSetName(const QString& name, const std::vector<ScanValueInfo>& scanValues);
    // Removes every entry of exactly that name.
    void removeSubSetName(const QString& name);
    // Renames the entry at a valid index.
    void replaceSubSetName(int index, const QString& name);
    int indexOfSubSetName(const QString& name) const;
    bool hasSubSetName(const QString& name) const;
    // RTE::VerificationFailed "Invalid subset index %1" past the last entry.
    QString getSubSetName(unsigned int index) const;
    std::vector<QString> getSubSetNames() const;
    std::vector<ScanValueInfo> scanValueInfos(unsigned int index) const;
    std::vector<ScanValueInfo> scanValues() const;
    bool hasScanValueInfos() const;
    std::size_t subSetCount() const;

    std::optional<unsigned int> getSetsWithTracesCount() const;
    std::optional<unsigned int> getMaxSetSize() const;
    std::optional<unsigned int> getTotalElementCount() const;
    void setNumberOfSetsWithTraces(unsigned int count);
    void setMaxSetSize(unsigned int size);
    void setTotalElementCount(unsigned int count);
    // Forgets the total, so that the next size query counts the sub-sets again.
    void clearTotalElementCount();

    // Empties the file path, the identifier, both lists and the three counts.
    void clear();

private:
    void checkIndex(unsigned int index) const;
    void addLoadedEntry(Entry entry);

    QString m_filePath;
    QString m_identifier;
    std::vector<ScanValueInfo> m_scanValues;
    std::vector<Entry> m_subSets;
    std::optional<unsigned int> m_setsWithTracesCount;
    std::optional<unsigned int> m_maxSetSize;
    std::optional<unsigned int> m_totalElementCount;
};

} // namespace SetApi::Private
