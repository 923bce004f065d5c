/*
 * Holds a file-system path as one QString and offers comparison, joining, splitting and conversion
 * between relative and absolute form on top of it. The constructors that take text are implicit
 * and a conversion operator leads back to QString, so paths and strings mix freely in calls.
 * Comparisons between paths, or between a path and a QString, end in compare(const QString&),
 * which therefore decides equality and order alike. Free operators, hash functions and stream
 * operators fit the type into containers, Qt streams and the meta-type system.
 */
#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <iosfwd>
#include <vector>

// Forward declarations and iosfwd are enough for the operators below; code that streams a path
// includes the stream's own header.
class QDataStream;
class QDebug;
class QTextStream;

namespace Mv {

// A file-system path in one normal form: "/" as the only separator, drive and
// network roots recognised, compared and hashed without regard to case.
class Path
{
public:
    // Declared here without values, so including code cannot use either flag as a compile-time
    // constant.
    static const bool strict;  // a path is not its own parent
    static const bool liberal; // a path counts as its own parent

    Path() = default;
    Path(const QString& text);
    Path(const char* text);
    Path(const Path& base, const QString& relative);
    Path(const Path& other) = default;
    // With noexcept moves, a growing Paths vector moves its elements instead of copying them.
    Path(Path&& other) noexcept = default;
    ~Path() = default;

    Path& operator=(const Path& other) = default;
    Path& operator=(Path&& other) noexcept = default;
    Path& operator=(const QString& text);
    Path& operator=(const char* text);

    bool operator==(const Path& other) const { return compare(other) == 0; }
    bool operator!=(const Path& other) const { return compare(other) != 0; }
    bool operator<(const Path& other) const { return compare(other) < 0; }
    bool operator==(const QString& other) const { return compare(other) == 0; }
    bool operator!=(const QString& other) const { return compare(other) != 0; }
    bool operator<(const QString& other) const { return compare(other) < 0; }
    bool operator==(const char* other) const;
    bool operator!=(const char* other) const;
    bool operator<(const char* other) const;
    // Hands the other path's stored text to the QString overload, so both kinds of comparison
    // follow one rule.
    int compare(const Path& other) const { return compare(other.m_text); }
    int compare(const QString& other) const;

    static bool isCaseSensitive() { return false; }
    std::uint64_t hash() const;

    Path operator+(const QString& relative) const;
    Path operator+(const char* relative) const;
    Path& operator+=(const QString& relative);
    Path& operator+=(const char* relative);
    Path& append(const QString& relative);

    // A bare drive is written with its "/" (C: gives C:/).
    QString toString() const;
    // Gives the stored text as it is; toString() is the one that adds the "/" to a bare drive.
    operator QString() const { return m_text; }
    QString toNativeSeparators() const;
    // Counts UTF-16 units of the stored text, not of what toString() returns, and narrows the
    // count to 32 bits.
    std::uint32_t length() const { return static_cast<std::uint32_t>(m_text.length()); }
    bool isEmpty() const { return m_text.isEmpty(); }

    std::uint32_t elementCount() const;
    QString elementAt(std::uint32_t index) const;
    // Returns a copy of the element, so assigning to the result does not change the path.
    QString operator[](std::uint32_t index) const { return elementAt(index); }

    QString root() const;
    QString name() const;
    QString pureName() const;
    QString extension() const;
    Path path() const;

    void setRoot(const QString& root);
    void setName(const QString& name);
    void setPureName(const QString& pureName);
    void setPath(const QString& path);
    void setExtension(const QString& extension);
    void ensureExtension(const QString& extension);
    void removeExtension(const QString& extension);
    bool hasExtension(const QString& extension) const;
    void stripLeading();
    void stripTrailing();

    bool isValid() const;
    bool isAbsolute() const;
    bool isRelative() const;
    bool isRoot() const;
    bool isUsable() const;
    // The flag has no default: each call has to say whether a path counts as its own parent.
    bool isParentOf(const Path& other, bool flag) const;
    bool isChildOf(const Path& other, bool flag) const;

    bool makeAbsolute(const Path& base);
    bool makeRelative(const Path& base);
    Path toRelative(const Path& base) const;
    Path toAbsolute(const Path& base) const;

    bool exists() const;
    bool isFile() const;
    bool isDir() const;

    void clear();
    void swap(Path& other) noexcept;

private:
    void assign(const QString& text);
    void join(const QString& relative);
    void normalize();
    void resolveParents();
    qsizetype nameStart() const;
    qsizetype extensionStart() const;

    QString m_text;
    // Mutable so that the const hash() may write it.
    mutable std::uint64_t m_hash = 0;
};

using Paths = std::vector<Path>;

bool operator==(const QString& left, const Path& right);
bool operator!=(const QString& left, const Path& right);
bool operator<(const QString& left, const Path& right);
// A character text on the left is brought into normal form before comparing.
bool operator==(const char* left, const Path& right);
bool operator!=(const char* left, const Path& right);
bool operator<(const char* left, const Path& right);

std::uint64_t hash(const Path& path);
// Lets QHash and QSet use Path as a key; paths that compare equal must give equal hashes here.
size_t qHash(const Path& path, size_t seed = 0);

QDataStream& operator<<(QDataStream& stream, const Path& path);
QDataStream& operator>>(QDataStream& stream, Path& path);
QTextStream& operator<<(QTextStream& stream, const Path& path);
QTextStream& operator>>(QTextStream& stream, Path& path);
std::ostream& operator<<(std::ostream& stream, const Path& path);
QDebug operator<<(QDebug debug, const Path& path);

namespace Private {
// Makes Path and Paths known to Qt's meta-type system; the library does this at load.
void registerPathMetaTypes();
// Removes the list conversions that registerPathMetaTypes installed.
void unregisterPathConversions();
} // namespace Private

} // namespace Mv

// Has to stand outside the namespace and after the complete class; it lets QVariant carry a Path.
Q_DECLARE_METATYPE(Mv::Path)
