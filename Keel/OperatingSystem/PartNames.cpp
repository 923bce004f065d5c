// The names of parts: one rule for every store that writes beside its target.
#include "Keel/OperatingSystem/PartNames.h"

#include "Keel/Exception.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>

namespace RTE::FileSystem {

namespace {

const char* KindTag(PartKind kind)
{
    switch (kind) {
    case PartKind::File:
        return "file:";
    case PartKind::Set:
        return "set:";
    case PartKind::Discarded:
        return "discarded:";
    case PartKind::Lock:
        return "lock:";
    }
    return "";
}

struct SetParts
{
    std::mutex mutex;
    std::map<QString, QString> targets;
};

SetParts& Parts()
{
    static SetParts parts;
    return parts;
}

} // namespace

void Private::NoteSetPart(const QString& part, const QString& target)
{
    SetParts& parts = Parts();
    const std::lock_guard lock(parts.mutex);
    parts.targets[part] = target;
}

void Private::ForgetSetPart(const QString& part)
{
    SetParts& parts = Parts();
    const std::lock_guard lock(parts.mutex);
    parts.targets.erase(part);
}

QString PlaceOf(const QString& path)
{
    SetParts& parts = Parts();
    const std::lock_guard lock(parts.mutex);
    for (const auto& [part, target] : parts.targets) {
        if (!path.startsWith(part))
            continue;
        const QStringView rest = QStringView(path).mid(part.size());
        if (rest.isEmpty() || rest.startsWith(QLatin1Char('/')) || rest == QLatin1String(".set"))
            return target + rest.toString();
    }
    return path;
}

void NameTargetInFailure(const QString& part, const QString& target)
{
    const std::exception_ptr failure = std::current_exception();
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (Exception& e) {
        QString message = e.message();
        if (!part.isEmpty())
            message.replace(part, target);
        if (!message.contains(target))
            message += QLatin1Char('\n') + target;
        e.setMessage(message);
        if (auto* file = dynamic_cast<FileError*>(&e); file && !part.isEmpty())
            file->setFileName(QString(file->fileName()).replace(part, target));
    } catch (...) {
        // Not of the family: it stays as it was thrown.
    }
}

namespace {

// The text with every path `from` replaced by `to` where a "/", a space, the text's end or one of
// the marks `ends` follows it: where it names that entry or what lies in it, never a longer name.
QString ReplacePath(QString text, const QString& from, const QString& to, QStringView ends)
{
    for (qsizetype at = text.indexOf(from); at >= 0; at = text.indexOf(from, at)) {
        const qsizetype end = at + from.size();
        if (end < text.size() && text[end] != QLatin1Char('/') && !text[end].isSpace() && !ends.contains(text[end])) {
            at = end;
            continue;
        }
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

} // namespace

void NameGivenPathInFailure(const QString& absolute, const QString& given)
{
    if (given.isEmpty() || !QDir::isRelativePath(QString(given).replace(QLatin1Char('\\'), QLatin1Char('/'))))
        return;
    const std::exception_ptr failure = std::current_exception();
    if (!failure)
        return;
    const QString relative = QDir::current().relativeFilePath(absolute);
    const QString folder = QFileInfo(absolute).absolutePath();
    const QString givenFolder = QFileInfo(relative).path();
    const auto asGiven = [&](const QString& text) {
        // The set's path goes with the ".set" of its file too; the root holds every path.
        const QString named = ReplacePath(text, absolute, relative, u":\"'),;.");
        return folder == QDir::rootPath() ? named : ReplacePath(named, folder, givenFolder, u":\"'),;");
    };
    try {
        std::rethrow_exception(failure);
    } catch (Exception& e) {
        e.setMessage(asGiven(e.message()));
        if (auto* file = dynamic_cast<FileError*>(&e))
            file->setFileName(asGiven(file->fileName()));
    } catch (...) {
        // Not of the family: it stays as it was thrown.
    }
}

namespace {

// What the names of the parts of that kind beside the target begin with: ".", the hash and ".".
QString PartPrefix(const QFileInfo& target, PartKind kind)
{
    // The name's bytes as the file system gets them, so that every process finds the same parts.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(KindTag(kind)) + QFile::encodeName(target.fileName()), QCryptographicHash::Sha256);
    return QLatin1Char('.') + QString::fromLatin1(digest.left(8).toHex()) + QLatin1Char('.');
}

} // namespace

QString PartPath(const QString& target, PartKind kind, std::uint64_t number)
{
    const QFileInfo info(target);
    return info.absolutePath() + QLatin1Char('/') + PartPrefix(info, kind) + QString::number(number)
           + QStringLiteral(".part");
}

std::optional<std::uint64_t> PartNumber(const QString& target, PartKind kind, const QString& name)
{
    const QString prefix = PartPrefix(QFileInfo(target), kind);
    QStringView digits(name);
    if (!digits.startsWith(prefix))
        return std::nullopt;
    digits = digits.mid(prefix.size());
    if (kind == PartKind::Set && digits.endsWith(QLatin1String(".part.set")))
        digits.chop(4);
    if (!digits.endsWith(QLatin1String(".part")))
        return std::nullopt;
    digits.chop(5);
    // QString::number writes no sign and no leading zero.
    if (digits.isEmpty() || (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const std::uint64_t number = digits.toULongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

bool IsPartName(const QString& name)
{
    return name.startsWith(QLatin1Char('.'))
           && (name.endsWith(QLatin1String(".part")) || name.endsWith(QLatin1String(".part.set")));
}

std::uint32_t KeptModeBits(std::uint32_t mode, bool folder)
{
    // A replacement is new content: it never inherits the right to run as the old file's owner.
    return mode & (folder ? 03777u : 0777u);
}

} // namespace RTE::FileSystem
