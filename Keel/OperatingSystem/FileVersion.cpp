/*
 * Reads dotted version text into four 16-bit numbers, writes them back and compares them. All
 * comparisons go through Numbers, so they share one order, with major weighing most.
 */
#include "Keel/OperatingSystem/FileVersion.h"

#include <QStringList>

#include <tuple>

namespace RTE::FileSystem {

namespace {

std::uint16_t Part(const QStringList& parts, qsizetype index)
{
    if (index >= parts.size())
        return 0;
    bool ok = false;
    const qulonglong number = parts.at(index).toULongLong(&ok, 10);
    // Keeps the low 16 bits: "70000" reads as 4464.
    return ok ? std::uint16_t(number & 0xFFFFu) : 0;
}

auto Numbers(const FileVersion& version)
{
    // A tuple of references, valid only while the version lives.
    return std::tie(version.major, version.minor, version.build, version.revision);
}

} // namespace

void FileVersion::fromString(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    valid = !parts.isEmpty();
    major = Part(parts, 0);
    minor = Part(parts, 1);
    build = Part(parts, 2);
    revision = Part(parts, 3);
}

QString FileVersion::toString() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(build).arg(revision);
}

bool FileVersion::operator==(const FileVersion& other) const
{
    return Numbers(*this) == Numbers(other);
}

bool FileVersion::operator!=(const FileVersion& other) const
{
    return !(*this == other);
}

bool FileVersion::operator>(const FileVersion& other) const
{
    return Numbers(*this) > Numbers(other);
}

} // namespace RTE::FileSystem
