#pragma once

#include <QString>
#include <QVersionNumber>

#include <cstddef>
#include <vector>

class QIODevice;

namespace DataObjects {

// The transformers of a recording described for the host: id, label and minimal host
// version each, in the order of appending, with its XML file (root "transformers").
class TransformerConfiguration
{
public:
    struct Entry
    {
        QString id;
        QString label;
        QVersionNumber minimalNoRixVersion;

        bool operator==(const Entry&) const = default;
    };
    using const_iterator = std::vector<Entry>::const_iterator;

    TransformerConfiguration();

    // Throws InvalidArgumentError "Entry is invalid" for an empty id or label or a null
    // version, and LogicError for an id already present.
    void append(const Entry& entry);
    void append(const QString& id, const QString& label, const QVersionNumber& minimalNoRixVersion);

    // Unknown elements and a root of another name are skipped; an XML error throws, so that a
    // damaged file never passes for the entries read before the damage.
    static TransformerConfiguration load(const QString& path);
    static TransformerConfiguration load(QIODevice& device);
    // A path keeps its old file when the write fails.
    void store(const QString& path) const;
    void store(QIODevice& device) const;

    const_iterator begin() const { return m_entries.cbegin(); }
    const_iterator cbegin() const { return m_entries.cbegin(); }
    const_iterator end() const { return m_entries.cend(); }
    const_iterator cend() const { return m_entries.cend(); }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

private:
    std::vector<Entry> m_entries;
};

} // namespace DataObjects
