#pragma once

#include <QString>
#include <QStringList>

namespace Storage {
class Settings;
}

namespace RTE {

// A path of names in a hierarchy that is not the file system: tokens from the top level
// down and the separator that splits and joins their text form. Comparisons are exact.
class HierarchyPath
{
public:
    HierarchyPath() = default;
    // Splits at every separator, keeping empty parts; an empty text gives no tokens.
    HierarchyPath(const QString& text, const QString& separator);

    void AddChild(const QString& token);
    HierarchyPath& operator<<(const QString& token);
    // Nothing happens without tokens.
    void RemoveLastChild();
    void SetSeparator(const QString& separator) { m_separator = separator; }
    QString GetSeparator() const { return m_separator; }
    int GetDepth() const { return int(m_tokens.size()); }
    bool IsEmpty() const { return m_tokens.isEmpty(); }
    // Empty texts where there is no such token.
    QString First() const;
    QString Last() const;
    QString GetChild(int index) const;
    QString operator[](int index) const { return GetChild(index); }
    QString AsString() const { return m_tokens.join(m_separator); }

    QStringList::iterator begin() { return m_tokens.begin(); }
    QStringList::iterator end() { return m_tokens.end(); }
    QStringList::const_iterator begin() const { return m_tokens.begin(); }
    QStringList::const_iterator end() const { return m_tokens.end(); }
    QStringList::const_iterator cbegin() const { return m_tokens.cbegin(); }
    QStringList::const_iterator cend() const { return m_tokens.cend(); }
    QStringList::reverse_iterator rbegin() { return m_tokens.rbegin(); }
    QStringList::reverse_iterator rend() { return m_tokens.rend(); }
    QStringList::const_reverse_iterator rbegin() const { return m_tokens.rbegin(); }
    QStringList::const_reverse_iterator rend() const { return m_tokens.rend(); }
    QStringList::const_reverse_iterator crbegin() const { return m_tokens.crbegin(); }
    QStringList::const_reverse_iterator crend() const { return m_tokens.crend(); }

    // Separators and tokens; the valid flag takes no part.
    bool operator==(const HierarchyPath& other) const;
    bool operator!=(const HierarchyPath& other) const;
    // Beyond equality the separators take no part.
    bool StartsWith(const HierarchyPath& other) const;
    bool EndsWith(const HierarchyPath& other) const;
    // Every token of other is looked up from the start of this path: a run that occurs
    // only after an earlier occurrence of one of its tokens is not found.
    bool Contains(const HierarchyPath& other) const;
    // Two tokens or more.
    bool hasParent() const;

    // New paths always have the separator "/"; the parent of a path without tokens is invalid.
    HierarchyPath GetParent() const;
    HierarchyPath GetSubPath(int start, int count) const;
    // Copies that lose other's tokens from the end or the front when they stand there.
    HierarchyPath TrimChilds(const HierarchyPath& other) const;
    HierarchyPath TrimParents(const HierarchyPath& other) const;

    // Class "HierarchyPath" with the separator and the tokens as a string list; no version.
    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    // A node of another class resets the path to separator "/" and no tokens.
    void DeserializeFrom(const Storage::Settings& node);

private:
    bool m_valid = true;
    QString m_separator = QStringLiteral("/");
    QStringList m_tokens;
};

} // namespace RTE
