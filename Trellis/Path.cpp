/*
 * Keeps a path as one text with "/" as separator, and splits, joins, compares and converts it. New
 * text passes through normalize(), which unifies separators, resolves ".." with the help of
 * resolveParents() and empties the cached hash, so the other methods can rely on that form. A root
 * is a drive "c:", a network root "//server" or a plain "/". Name and extension are located by
 * nameStart() and extensionStart(), where -1 means that there is none. Comparison and hash ignore
 * case.
 */
#include "Trellis/Path.h"

#include <QDataStream>
#include <QDebug>
#include <QFileInfo>
#include <QHashFunctions>
#include <QRegularExpression>
#include <QSequentialIterable>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <ostream>
#include <utility>

namespace Mv {

// As the flag of isParentOf() and isChildOf(), true excludes an equal path and false accepts it.
const bool Path::strict = true;
const bool Path::liberal = false;

namespace {

// A function-local static is compiled on the first call, so paths built during static
// initialization can use it already.
const QRegularExpression& driveExpression()
{
    static const QRegularExpression expression(QStringLiteral("[a-z]:"),
                                               QRegularExpression::CaseInsensitiveOption);
    return expression;
}

// Covers the server part only: in "//server/share" it matches "//server", and "share" counts as an
// ordinary element.
const QRegularExpression& networkRootExpression()
{
    static const QRegularExpression expression(QStringLiteral("\\/\\/[^\\/]+"),
                                               QRegularExpression::CaseInsensitiveOption);
    return expression;
}

// The colon is not listed here because a drive needs one; isValid() checks its position.
const QRegularExpression& invalidCharactersExpression()
{
    static const QRegularExpression expression(QStringLiteral("[\\*\\?\\\"\\<\\>\\|\n\r\t]"));
    return expression;
}

// Length of the match of expression at index 0 of text, or -1.
qsizetype matchAtStart(const QRegularExpression& expression, const QString& text)
{
    const QRegularExpressionMatch match =
        expression.match(text, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    return match.hasMatch() ? match.capturedLength() : -1;
}

bool beginsWithDrive(const QString& text)
{
    return matchAtStart(driveExpression(), text) >= 0;
}

bool beginsWithNetworkRoot(const QString& text)
{
    return matchAtStart(networkRootExpression(), text) >= 0;
}

// The match has to span the whole text, so "c:" is a root and "c:/a" is not. A failed match gives
// -1, which equals no length, so the empty text is no root.
bool isRootText(const QString& text)
{
    return text == QLatin1String("/") || matchAtStart(driveExpression(), text) == text.length()
        || matchAtStart(networkRootExpression(), text) == text.length();
}

// The root stays in one piece as the first element: "//server/a" gives "//server" and "a", "/a"
// gives "/" and "a", "c:/a" gives "c:" and "a". The empty text is handled first because split()
// would return one empty element for it.
QStringList elementsOf(const QString& text)
{
    if (text.isEmpty())
        return {};
    if (text.startsWith(QLatin1String("//"))) {
        const qsizetype end = text.indexOf(QLatin1Char('/'), 2);
        if (end < 0)
            return {text};
        QStringList elements{text.left(end)};
        elements += text.mid(end + 1).split(QLatin1Char('/'));
        return elements;
    }
    if (text.startsWith(QLatin1Char('/'))) {
        QStringList elements{QStringLiteral("/")};
        if (text.length() > 1)
            elements += text.mid(1).split(QLatin1Char('/'));
        return elements;
    }
    return text.split(QLatin1Char('/'));
}

QString withoutOneLeadingDot(const QString& extension)
{
    return extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
}

} // namespace

Path::Path(const QString& text)
{
    assign(text);
}

Path::Path(const char* text)
{
    assign(QString::fromUtf8(text));
}

Path::Path(const Path& base, const QString& relative) : m_text(base.m_text)
{
    normalize();
    join(relative);
}

Path& Path::operator=(const QString& text)
{
    assign(text);
    return *this;
}

Path& Path::operator=(const char* text)
{
    assign(QString::fromUtf8(text));
    return *this;
}

bool Path::operator==(const char* other) const
{
    return compare(QString::fromUtf8(other)) == 0;
}

bool Path::operator!=(const char* other) const
{
    return compare(QString::fromUtf8(other)) != 0;
}

bool Path::operator<(const char* other) const
{
    return compare(QString::fromUtf8(other)) < 0;
}

// The other text is compared as it stands, without being normalized, so one written with
// backslashes differs from the same path here.
int Path::compare(const QString& other) const
{
    return QString::compare(m_text, other, Qt::CaseInsensitive);
}

// Zero in m_hash means "not computed yet", so code that changes m_text must set it back to 0, as
// normalize() and clear() do.
std::uint64_t Path::hash() const
{
    // Case folding, as the comparison does, so that equal paths hash alike.
    if (m_hash == 0)
        m_hash = ::qHash(m_text.toCaseFolded(), size_t(0));
    return m_hash;
}

Path Path::operator+(const QString& relative) const
{
    Path result(*this);
    result.join(relative);
    return result;
}

Path Path::operator+(const char* relative) const
{
    if (!relative)
        return *this;
    return *this + QString::fromUtf8(relative);
}

Path& Path::operator+=(const QString& relative)
{
    join(relative);
    return *this;
}

Path& Path::operator+=(const char* relative)
{
    if (relative)
        join(QString::fromUtf8(relative));
    return *this;
}

Path& Path::append(const QString& relative)
{
    join(relative);
    return *this;
}

// A drive is stored as "c:", but on Windows that means the current folder of the drive. The slash
// makes it the drive's root.
QString Path::toString() const
{
    if (m_text.length() == 2 && m_text.at(1) == QLatin1Char(':'))
        return m_text + QLatin1Char('/');
    return m_text;
}

QString Path::toNativeSeparators() const
{
    return toString().replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// Counts separators instead of splitting, with the same result as elementsOf(): "a/b" has 1 and
// gives 2, "/a/b" has 2 and gives 3 with the root, "//server/a" has 3 and gives 2.
std::uint32_t Path::elementCount() const
{
    if (m_text.isEmpty())
        return 0;
    const auto n = static_cast<std::uint32_t>(m_text.count(QLatin1Char('/')));
    if (m_text.startsWith(QLatin1String("//")))
        return n - 1;
    if (n == 0 || m_text == QLatin1String("/"))
        return 1;
    return n + 1;
}

QString Path::elementAt(std::uint32_t index) const
{
    const QStringList elements = elementsOf(m_text);
    return index < static_cast<std::uint32_t>(elements.size()) ? elements.at(index) : QString();
}

QString Path::root() const
{
    if (beginsWithDrive(m_text))
        return m_text.left(2);
    if (beginsWithNetworkRoot(m_text)) {
        const qsizetype end = m_text.indexOf(QLatin1Char('/'), 2);
        return end < 0 ? m_text : m_text.left(end);
    }
    if (m_text.startsWith(QLatin1Char('/')))
        return QStringLiteral("/");
    return QString();
}

QString Path::name() const
{
    const qsizetype start = nameStart();
    return start < 0 ? QString() : m_text.mid(start);
}

QString Path::extension() const
{
    const qsizetype start = extensionStart();
    return start < 0 ? QString() : m_text.mid(start);
}

// The additional character cut off is the dot. A name such as "a." has an empty extension and
// stays whole.
QString Path::pureName() const
{
    QString result = name();
    const QString ext = extension();
    if (!ext.isEmpty())
        result.chop(ext.length() + 1);
    return result;
}

// The separator left at the end is removed by the constructor: "c:/a/b" gives "c:/a". A lone name
// gives the empty path, and a root gives itself.
Path Path::path() const
{
    const qsizetype start = nameStart();
    if (start < 0)
        return *this;
    return Path(m_text.left(start));
}

// Exchanges only the root and keeps the elements behind it: "c:/a" becomes "/a" for "/",
// "//server/a" for "//server" and "a" for an empty root. A relative path gets the root put in
// front, and an empty path becomes the root.
void Path::setRoot(const QString& root)
{
    if (m_text.isEmpty()) {
        assign(root);
        return;
    }
    const QString current = this->root();
    if (QString::compare(current, root, Qt::CaseInsensitive) == 0)
        return;
    // The argument has not been normalized yet, so either kind of slash can stand for the plain
    // root.
    const bool toSlash = root == QLatin1String("/") || root == QLatin1String("\\");
    if (current.isEmpty()) {
        m_text = toSlash ? QLatin1Char('/') + m_text : root + QLatin1Char('/') + m_text;
    } else if (toSlash) {
        const QString rest = m_text.mid(current.length());
        m_text = rest.startsWith(QLatin1Char('/')) ? rest : QLatin1Char('/') + rest;
    } else if (root.isEmpty()) {
        m_text = m_text.mid(current == QLatin1String("/") ? 1 : current.length() + 1);
    } else if (current == QLatin1String("/")) {
        m_text = root + m_text;
    } else {
        m_text = root + m_text.mid(current.length());
    }
    normalize();
}

void Path::setName(const QString& name)
{
    const qsizetype start = nameStart();
    if (start >= 0) {
        m_text = m_text.left(start) + name;
        normalize();
    } else if (isRoot()) {
        // A drive or network root has no name to replace, so the name is added below it.
        join(name);
    } else {
        assign(name);
    }
}

// Keeps the text from the last dot on, so "a.txt" with "b" becomes "b.txt". A dot at the start of
// the name does not begin an extension.
void Path::setPureName(const QString& pureName)
{
    const QString current = name();
    if (current.isEmpty()) {
        join(pureName);
        return;
    }
    const qsizetype dot = current.lastIndexOf(QLatin1Char('.'));
    setName(dot >= 1 ? pureName + current.mid(dot) : pureName);
}

// The name has to be read first, because assign() replaces the text it comes from.
void Path::setPath(const QString& path)
{
    const QString kept = name();
    assign(path);
    join(kept);
}

// Replaces the last extension only: "a.tar.gz" with "zip" becomes "a.tar.zip". The dot may be
// given or left out, and an empty extension removes the present one with its dot.
void Path::setExtension(const QString& extension)
{
    if (isRoot())
        return;
    const QString suffix =
        extension.isEmpty() || extension.startsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension;
    const qsizetype start = extensionStart();
    if (start < 0)
        m_text += suffix;
    else
        m_text = m_text.left(start - 1) + suffix;
    normalize();
}

// Appends instead of replacing, so "a.txt" with "bak" becomes "a.txt.bak". The comparison is
// exact, while hasExtension() ignores case.
void Path::ensureExtension(const QString& extension)
{
    const QString wanted = withoutOneLeadingDot(extension);
    if (this->extension() == wanted)
        return;
    m_text += QLatin1Char('.') + wanted;
    normalize();
}

void Path::removeExtension(const QString& extension)
{
    if (hasExtension(extension))
        setExtension(QString());
}

bool Path::hasExtension(const QString& extension) const
{
    return QString::compare(this->extension(), withoutOneLeadingDot(extension), Qt::CaseInsensitive) == 0;
}

// Takes the drive and the slash behind it in separate steps: "c:/a/b" goes to "/a/b", "a/b", "b"
// and then to the empty path.
void Path::stripLeading()
{
    const qsizetype slash = m_text.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        m_text.clear();
    } else if (beginsWithDrive(m_text)) {
        m_text = m_text.mid(2);
    } else if (beginsWithNetworkRoot(m_text)) {
        const qsizetype end = m_text.indexOf(QLatin1Char('/'), 2);
        m_text = end < 0 ? QString() : m_text.mid(end);
    } else {
        m_text = m_text.mid(slash + 1);
    }
    normalize();
}

// path() returns a root unchanged, and that is the sign that only the root is left to remove:
// "c:/a" goes to "c:" and then to the empty path.
void Path::stripTrailing()
{
    const Path candidate = path();
    if (candidate.compare(m_text) != 0)
        *this = candidate;
    else
        clear();
}

bool Path::isValid() const
{
    if (m_text.isEmpty() || m_text.contains(invalidCharactersExpression()))
        return false;
    const qsizetype colon = m_text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return true;
    // A colon may appear once and only as the second character, with nothing or a slash behind it:
    // "c:" and "c:/a" pass, "c:a" does not.
    if (colon != 1 || m_text.indexOf(QLatin1Char(':'), colon + 1) >= 0)
        return false;
    return m_text.length() == 2 || m_text.at(2) == QLatin1Char('/');
}

bool Path::isAbsolute() const
{
    return isValid()
        && (beginsWithDrive(m_text) || beginsWithNetworkRoot(m_text) || m_text.startsWith(QLatin1Char('/')));
}

// An invalid or empty path is neither relative nor absolute, so this is not the plain opposite of
// isAbsolute().
bool Path::isRelative() const
{
    return isValid() && !isAbsolute();
}

bool Path::isRoot() const
{
    return isRootText(m_text);
}

bool Path::isUsable() const
{
    return isValid() && !isRoot() && m_text != QLatin1String(".") && m_text != QLatin1String("..")
        && !m_text.endsWith(QLatin1String("/.")) && !m_text.endsWith(QLatin1String("/.."));
}

// A relative other is first resolved against this path: below "c:/a", "b" becomes "c:/a/b" and is
// a child, while "../b" becomes "c:/b" and is not. The prefix ends with a slash so that "c:/a" is
// no parent of "c:/ab".
bool Path::isParentOf(const Path& other, bool flag) const
{
    if (!isAbsolute() || !other.isValid())
        return false;
    if (other.isRelative()) {
        Path absolute(other);
        return absolute.makeAbsolute(*this) && isParentOf(absolute, flag);
    }
    if (compare(other) == 0)
        return !flag;
    // The root "/" already ends with its separator.
    const QString prefix = m_text.endsWith(QLatin1Char('/')) ? m_text : m_text + QLatin1Char('/');
    return other.m_text.startsWith(prefix, Qt::CaseInsensitive);
}

bool Path::isChildOf(const Path& other, bool flag) const
{
    return other.isParentOf(*this, flag);
}

// Works on a copy, so the path stays as it was whenever the result is false, which includes a path
// that is absolute already.
bool Path::makeAbsolute(const Path& base)
{
    if (isAbsolute() || !base.isValid() || !base.isAbsolute())
        return false;
    Path joined(base);
    joined.join(m_text);
    if (!joined.isAbsolute())
        return false;
    *this = std::move(joined);
    m_hash = 0;
    return true;
}

// Skips the common leading elements, then adds one ".." for each remaining element of base and the
// rest of this path: "c:/a/b/c" relative to "c:/a/d" becomes "../b/c". Without a common root, as
// with two drives, it returns false and changes nothing.
bool Path::makeRelative(const Path& base)
{
    if (isRelative() || !base.isValid() || base.isRelative())
        return false;
    if (compare(base) == 0) {
        assign(QStringLiteral("."));
        return true;
    }
    const QStringList mine = elementsOf(m_text);
    const QStringList theirs = elementsOf(base.m_text);
    const qsizetype m = std::min(mine.size(), theirs.size());
    qsizetype common = 0;
    while (common < m && QString::compare(mine.at(common), theirs.at(common), Qt::CaseInsensitive) == 0)
        ++common;
    if (common == 0)
        return false;
    Path result;
    for (qsizetype i = common; i < theirs.size(); ++i)
        result.join(QStringLiteral(".."));
    for (qsizetype i = common; i < mine.size(); ++i)
        result.join(mine.at(i));
    if (!result.isValid())
        return false;
    *this = std::move(result);
    return true;
}

// A path that is already relative also gives the empty path, because makeRelative() refuses it.
Path Path::toRelative(const Path& base) const
{
    Path result(*this);
    return result.makeRelative(base) ? result : Path();
}

Path Path::toAbsolute(const Path& base) const
{
    Path result(*this);
    return result.makeAbsolute(base) ? result : Path();
}

// Asks with toString(), so a bare drive is looked up as its root folder.
bool Path::exists() const
{
    return QFileInfo::exists(toString());
}

bool Path::isFile() const
{
    return QFileInfo(toString()).isFile();
}

bool Path::isDir() const
{
    return QFileInfo(toString()).isDir();
}

void Path::clear()
{
    m_text.clear();
    m_hash = 0;
}

void Path::swap(Path& other) noexcept
{
    if (&other == this)
        return;
    std::swap(m_text, other.m_text);
    // The cached hash belongs to the text and has to move along with it.
    std::swap(m_hash, other.m_hash);
}

void Path::assign(const QString& text)
{
    m_text = text;
    normalize();
}

// Joining to an empty path takes the text as it is, so a leading slash there makes the result
// absolute. Otherwise a doubled slash is removed by normalize(), and ".." climbs at once: "c:/a"
// with ".." gives "c:".
void Path::join(const QString& relative)
{
    if (m_text == QLatin1String("/")) {
        // A second "/" here would make a network path out of a child of the root.
        qsizetype skip = 0;
        while (skip < relative.length()
               && (relative.at(skip) == QLatin1Char('/') || relative.at(skip) == QLatin1Char('\\')))
            ++skip;
        m_text += relative.mid(skip);
    } else if (m_text.isEmpty()) {
        m_text = relative;
    } else {
        m_text += QLatin1Char('/') + relative;
    }
    normalize();
}

void Path::normalize()
{
    m_hash = 0;
    m_text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_text.replace(QLatin1String("/./"), QLatin1String("/"));
    qsizetype p = m_text.indexOf(QLatin1String("//"));
    while (p >= 0) {
        // Two slashes at the very start, followed by something else, mark a network root and stay;
        // the search goes on behind them. Other doubled slashes lose one and are searched again
        // from the same place, so "a///b" ends as "a/b".
        if (p == 0 && m_text.length() > 2 && m_text.at(2) != QLatin1Char('/')) {
            p = m_text.indexOf(QLatin1String("//"), 2);
        } else {
            m_text.remove(p, 1);
            p = m_text.indexOf(QLatin1String("//"), p);
        }
    }
    // The length test spares the plain root "/", while "c:/" is stored as "c:".
    if (m_text.length() > 1 && m_text.endsWith(QLatin1Char('/')))
        m_text.chop(1);
    if (m_text.contains(QLatin1String("/../")) || m_text.endsWith(QLatin1String("/..")))
        resolveParents();
}

// Drops an element together with the ".." after it. In a relative path, ".." elements with nothing
// left to cancel are kept, so "a/../../b" becomes "../b", while "c:/../b" becomes "c:/b".
void Path::resolveParents()
{
    const QStringList elements = elementsOf(m_text);
    const bool rooted = !elements.isEmpty() && isRootText(elements.first());
    QStringList kept;
    for (const QString& element : elements) {
        if (element != QLatin1String("..")) {
            kept.append(element);
        } else if (kept.isEmpty() || kept.last() == QLatin1String("..")) {
            kept.append(element);
        } else if (rooted && kept.size() == 1) {
            // ".." at a root stays at the root: an absolute path never turns relative.
        } else {
            kept.removeLast();
        }
    }
    if (kept.isEmpty())
        m_text.clear();
    else if (kept.first() == QLatin1String("/"))
        m_text = QLatin1Char('/') + QStringList(kept.mid(1)).join(QLatin1Char('/'));
    else
        m_text = kept.join(QLatin1Char('/'));
}

qsizetype Path::nameStart() const
{
    const qsizetype slash = m_text.lastIndexOf(QLatin1Char('/'));
    // A last slash at index 1 after a leading one belongs to "//server", which has no name. For
    // "/" the result is 1, the end of the text, so the name is empty.
    if (slash >= 0)
        return slash == 1 && m_text.startsWith(QLatin1Char('/')) ? -1 : slash + 1;
    return beginsWithDrive(m_text) ? -1 : 0;
}

qsizetype Path::extensionStart() const
{
    if (isRoot())
        return -1;
    const qsizetype dot = m_text.lastIndexOf(QLatin1Char('.'));
    if (dot < 1)
        return -1;
    const qsizetype nameBegin = m_text.lastIndexOf(QLatin1Char('/')) + 1;
    // The last dot lies in a folder, as in "a.b/c", or begins the name, as in ".profile".
    if (dot <= nameBegin)
        return -1;
    // Something other than a dot must come before the last dot, so "..a" has no extension.
    for (qsizetype i = nameBegin; i < dot; ++i) {
        if (m_text.at(i) != QLatin1Char('.'))
            return dot + 1;
    }
    return -1;
}

bool operator==(const QString& left, const Path& right)
{
    return right.compare(left) == 0;
}

bool operator!=(const QString& left, const Path& right)
{
    return right.compare(left) != 0;
}

// compare() places right against left, so the sign is turned around.
bool operator<(const QString& left, const Path& right)
{
    return right.compare(left) > 0;
}

// Building a Path normalizes the left text first, so backslashes match here, unlike in the QString
// overloads.
bool operator==(const char* left, const Path& right)
{
    return Path(left) == right;
}

bool operator!=(const char* left, const Path& right)
{
    return Path(left) != right;
}

bool operator<(const char* left, const Path& right)
{
    return Path(left) < right;
}

std::uint64_t hash(const Path& path)
{
    return path.hash();
}

// The seed is ignored, so the value depends on the path alone.
size_t qHash(const Path& path, size_t)
{
    return static_cast<size_t>(path.hash());
}

QDataStream& operator<<(QDataStream& stream, const Path& path)
{
    return stream << path.toString();
}

QDataStream& operator>>(QDataStream& stream, Path& path)
{
    QString text;
    stream >> text;
    path = text;
    return stream;
}

QTextStream& operator<<(QTextStream& stream, const Path& path)
{
    return stream << path.toString();
}

// QTextStream reads a QString up to the next white space, so one call takes one word.
QTextStream& operator>>(QTextStream& stream, Path& path)
{
    QString word;
    stream >> word;
    path = word;
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const Path& path)
{
    return stream << path.toString().toStdString();
}

QDebug operator<<(QDebug debug, const Path& path)
{
    return debug << QString(path);
}

namespace Private {

void registerPathMetaTypes()
{
    qRegisterMetaType<Path>("Mv::Path");
    qRegisterMetaType<Paths>("Mv::Paths");
}

// Removes the converter and the mutable view through which Qt can treat Paths as a generic
// sequence.
void unregisterPathConversions()
{
    const QMetaType from = QMetaType::fromType<Paths>();
    const QMetaType to = QMetaType::fromType<QIterable<QMetaSequence>>();
    QMetaType::unregisterConverterFunction(from, to);
    QMetaType::unregisterMutableViewFunction(from, to);
}

} // namespace Private

} // namespace Mv
