/*
 * Holds a path as a list of tokens and the separator it was split with. Prefixes and suffixes are
 * matched by whole tokens, and asking for a token that is not there gives an empty string. Derived
 * paths are new objects: GetParent and GetSubPath start from a default-constructed path and copy
 * only tokens, while the trimming methods copy this path with its separator.
 */
#include "Keel/HierarchyPath.h"

#include "Keel/Settings.h"
#include "Keel/SettingsQtForms.h"

#include <algorithm>

namespace RTE {

namespace {

const QString ClassName = QStringLiteral("HierarchyPath");
const QString SeparatorKey = QStringLiteral("Separator");
const QString TokensKey = QStringLiteral("Tokens");
const QString DefaultSeparator = QStringLiteral("/");

} // namespace

HierarchyPath::HierarchyPath(const QString& text, const QString& separator) : m_separator(separator)
{
    // Splitting an empty text would give one empty token instead of none. A leading separator does
    // count: "/a" becomes an empty token and "a".
    if (!text.isEmpty())
        m_tokens = text.split(separator, Qt::KeepEmptyParts);
}

void HierarchyPath::AddChild(const QString& token)
{
    m_tokens.append(token);
}

HierarchyPath& HierarchyPath::operator<<(const QString& token)
{
    AddChild(token);
    return *this;
}

void HierarchyPath::RemoveLastChild()
{
    if (!m_tokens.isEmpty())
        m_tokens.removeLast();
}

QString HierarchyPath::First() const
{
    return m_tokens.isEmpty() ? QString() : m_tokens.first();
}

QString HierarchyPath::Last() const
{
    return m_tokens.isEmpty() ? QString() : m_tokens.last();
}

QString HierarchyPath::GetChild(int index) const
{
    return index < 0 || index >= m_tokens.size() ? QString() : m_tokens.at(index);
}

bool HierarchyPath::operator==(const HierarchyPath& other) const
{
    return m_separator == other.m_separator && m_tokens == other.m_tokens;
}

bool HierarchyPath::operator!=(const HierarchyPath& other) const
{
    return !(*this == other);
}

bool HierarchyPath::StartsWith(const HierarchyPath& other) const
{
    // Must come first, since std::equal below reads as many tokens from this path as the other one
    // has.
    if (other.m_tokens.size() > m_tokens.size())
        return false;
    if (other.IsEmpty() || *this == other)
        return true;
    // Only tokens are compared, so a/b/c also starts with a path of a and b that has another
    // separator.
    return std::equal(other.m_tokens.begin(), other.m_tokens.end(), m_tokens.begin());
}

bool HierarchyPath::EndsWith(const HierarchyPath& other) const
{
    if (other.m_tokens.size() > m_tokens.size())
        return false;
    if (other.IsEmpty() || *this == other)
        return true;
    return std::equal(other.m_tokens.rbegin(), other.m_tokens.rend(), m_tokens.rbegin());
}

bool HierarchyPath::Contains(const HierarchyPath& other) const
{
    if (other.m_tokens.size() > m_tokens.size())
        return false;
    if (other.IsEmpty() || *this == other)
        return true;
    const qsizetype first = m_tokens.indexOf(other.m_tokens.first());
    if (first < 0)
        return false;
    for (qsizetype i = 1; i < other.m_tokens.size(); ++i) {
        if (m_tokens.indexOf(other.m_tokens.at(i)) != first + i)
            return false;
    }
    return true;
}

bool HierarchyPath::hasParent() const
{
    const HierarchyPath parent = GetParent();
    // A path of one token has an empty parent and so counts as having none.
    return parent.m_valid && !parent.IsEmpty();
}

HierarchyPath HierarchyPath::GetParent() const
{
    HierarchyPath parent;
    if (m_tokens.isEmpty()) {
        // Tells the parent of an empty path, which does not exist, from the empty parent of a
        // single token.
        parent.m_valid = false;
        return parent;
    }
    parent.m_tokens = m_tokens.mid(0, m_tokens.size() - 1);
    return parent;
}

HierarchyPath HierarchyPath::GetSubPath(int start, int count) const
{
    HierarchyPath sub;
    if (start >= GetDepth())
        return sub;
    // Limited to the tokens left from start: at depth 3, start 1 and count 5 take two. A negative
    // count takes none.
    const qsizetype taken = std::min<qsizetype>(count, qsizetype(GetDepth()) - start);
    // A negative start contributes an empty token for each index below 0.
    for (qsizetype i = 0; i < taken; ++i)
        sub.m_tokens.append(GetChild(int(start + i)));
    return sub;
}

HierarchyPath HierarchyPath::TrimChilds(const HierarchyPath& other) const
{
    HierarchyPath copy(*this);
    // The flag was copied along with the tokens; the result counts as valid even if this path does
    // not.
    copy.m_valid = true;
    // The match guarantees that the new length is not negative: a/b/c trimmed by b/c leaves a.
    // Without a match the copy keeps all tokens.
    if (EndsWith(other))
        copy.m_tokens.resize(m_tokens.size() - other.m_tokens.size());
    return copy;
}

HierarchyPath HierarchyPath::TrimParents(const HierarchyPath& other) const
{
    HierarchyPath copy(*this);
    copy.m_valid = true;
    if (StartsWith(other))
        copy.m_tokens.remove(0, other.m_tokens.size());
    return copy;
}

Storage::Settings& HierarchyPath::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(ClassName);
    node.Set(SeparatorKey, m_separator);
    // The tokens are stored as a list, not as joined text, so one added by AddChild may contain
    // the separator.
    Storage::SerializeStringList(node, TokensKey, m_tokens);
    return node;
}

void HierarchyPath::DeserializeFrom(const Storage::Settings& node)
{
    // A node of another class replaces the old contents with an empty path.
    if (!node.IsClass(ClassName)) {
        m_separator = DefaultSeparator;
        m_tokens.clear();
        return;
    }
    m_separator = node.Get(SeparatorKey, DefaultSeparator);
    m_tokens = Storage::DeserializeStringList(node, TokensKey, QStringList());
}

} // namespace RTE
