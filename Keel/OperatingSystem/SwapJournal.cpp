// The journal's layout, written and read in one place, and the check of what it may rename.
#include "Keel/OperatingSystem/SwapJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>

namespace RTE::FileSystem {

namespace {

constexpr char JournalTag[] = "brindle-swap ";
constexpr qsizetype TagLength = sizeof(JournalTag) - 1;
constexpr qsizetype DoneDigits = 10;
// Of fixed width, so that the header's size is known before the length is: a journal written over a
// longer one and cut off before the file is cut to its size ends where its header says.
constexpr qsizetype LengthDigits = 10;
constexpr qsizetype IdDigits = 16;
const QString SetSuffix = QStringLiteral(".set");

QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path).toPercentEncoding("/");
}

// The path of the field, when its bytes hold no NUL and are a name that the file system gets back as
// they are.
std::optional<QString> Decoded(const QByteArray& field)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(field);
    if (bytes.contains('\0'))
        return std::nullopt;
    QString path = QFile::decodeName(bytes);
    if (QFile::encodeName(path) != bytes)
        return std::nullopt;
    return path;
}

bool CleanAbsolute(const QString& path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path;
}

struct Header
{
    int generation = 0;
    std::uint64_t done = 0;
    std::uint64_t id = 0;
    qlonglong length = 0;
};

std::optional<Header> ReadHeader(const QByteArray& bytes)
{
    if (!bytes.startsWith(JournalTag))
        return std::nullopt;
    const qsizetype end = bytes.indexOf('\n');
    const QList<QByteArray> fields = bytes.mid(TagLength, end < 0 ? -1 : end - TagLength).split(' ');
    if (fields.size() != 4 || fields[1].size() != DoneDigits || fields[2].size() != IdDigits
        || fields[3].size() != LengthDigits)
        return std::nullopt;
    Header header;
    bool generation = false;
    bool done = false;
    bool id = false;
    bool length = false;
    header.generation = fields[0].toInt(&generation);
    header.done = fields[1].toULongLong(&done);
    header.id = fields[2].toULongLong(&id, 16);
    header.length = fields[3].toLongLong(&length);
    if (!generation || !done || !id || !length || (header.generation != 1 && header.generation != 2))
        return std::nullopt;
    return header;
}

// What the first name of an entry is beside the set: its folder, its ".set" file, a part of the set
// or of an old set of it, or the ".set" file of one of those.
enum class FirstName { None, Folder, File, Part, PartFile, Aside, AsideFile };

// Whether the name is that of a part of the prefix's kind and set: the prefix, a number as the parts
// write it, ".part", and the suffix.
bool PartName(const QString& name, const QString& prefix, const QString& suffix)
{
    const QString ending = QStringLiteral(".part") + suffix;
    if (!name.startsWith(prefix) || !name.endsWith(ending) || name.size() <= prefix.size() + ending.size())
        return false;
    const QStringView number = QStringView(name).mid(prefix.size(), name.size() - prefix.size() - ending.size());
    bool valid = false;
    const qulonglong value = number.toULongLong(&valid);
    return valid && number == QString::number(value);
}

} // namespace

const qsizetype SwapJournalDoneOffset = TagLength + 2;

QByteArray SwapJournalDoneText(std::uint64_t done)
{
    return QByteArray::number(qulonglong(done)).rightJustified(DoneDigits, '0');
}

QByteArray SwapJournalBytes(const SwapJournal& journal)
{
    QByteArray body;
    for (const QString& set : journal.sets)
        body += "S " + Encoded(set) + '\n';
    if (!journal.aside.isEmpty())
        body += "A " + Encoded(journal.aside) + '\n';
    for (const SwapStep& step : journal.steps)
        body += "M " + Encoded(step.from) + ' ' + Encoded(step.to) + '\n';
    const QByteArray header = JournalTag + QByteArray::number(journal.generation) + ' '
                              + SwapJournalDoneText(journal.done) + ' '
                              + QByteArray::number(qulonglong(journal.id), 16).rightJustified(IdDigits, '0') + ' ';
    const qsizetype length = header.size() + LengthDigits + 1 + body.size();
    return header + QByteArray::number(qlonglong(length)).rightJustified(LengthDigits, '0') + '\n' + body;
}

std::optional<std::uint64_t> SwapJournalId(const QByteArray& bytes)
{
    const std::optional<Header> header = ReadHeader(bytes);
    if (!header)
        return std::nullopt;
    return header->id;
}

SwapJournalReading ReadSwapJournal(const QByteArray& bytes, const QString& set)
{
    SwapJournalReading reading;
    if (bytes.isEmpty())
        return reading;
    const auto refuse = [&](const char* why) {
        reading.refusal = QLatin1String(why);
        return reading;
    };
    const std::optional<Header> header = ReadHeader(bytes);
    // What lies beyond the journal's length is what is left of a longer one that it was written over.
    if (!header || header->length <= 0 || header->length > bytes.size()
        || bytes.at(qsizetype(header->length) - 1) != '\n')
        return refuse("damaged");
    SwapJournal journal;
    journal.generation = header->generation;
    journal.done = header->done;
    journal.id = header->id;
    const QList<QByteArray> lines = bytes.left(qsizetype(header->length)).split('\n');
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        std::optional<QString> first;
        std::optional<QString> second;
        if (fields.size() >= 2)
            first = Decoded(fields[1]);
        if (fields.size() == 3)
            second = Decoded(fields[2]);
        if (fields.size() == 2 && fields[0] == "S" && first)
            journal.sets << *first;
        else if (fields.size() == 2 && fields[0] == "A" && first && journal.aside.isEmpty())
            journal.aside = *first;
        else if (fields.size() == 3 && fields[0] == "M" && first && second)
            journal.steps.push_back({*first, *second});
        else
            return refuse("damaged");
    }
    if (journal.done > journal.steps.size() || journal.sets.size() > MostSwapJournalSets)
        return refuse("damaged");
    if (!std::all_of(journal.sets.begin(), journal.sets.end(),
                     [](const QString& named) { return CleanAbsolute(named) && named != QStringLiteral("/"); }))
        return refuse("damaged");
    if (!journal.sets.contains(set))
        return refuse("of other sets");
    const SwapEntries entries(journal.sets);
    if ((!journal.aside.isEmpty() && !entries.isAside(journal.aside))
        || !std::all_of(journal.steps.begin(), journal.steps.end(), [&](const SwapStep& step) {
               return entries.find(step.from) && entries.find(step.to);
           }))
        return refuse("renames outside its sets");
    reading.journal = std::move(journal);
    return reading;
}

SwapEntries::SwapEntries(const QStringList& sets)
{
    for (const QString& set : sets) {
        Set entry;
        const qsizetype slash = set.lastIndexOf(QLatin1Char('/'));
        entry.prefix = set.left(slash + 1);
        entry.name = set.mid(slash + 1);
        // The name of part 0, less its number and ".part".
        const auto prefix = [&](PartKind kind) { return QFileInfo(PartPath(set, kind, 0)).fileName().chopped(6); };
        entry.setPart = prefix(PartKind::Set);
        entry.discardedPart = prefix(PartKind::Discarded);
        m_sets.push_back(entry);
    }
}

namespace {

template <class Set>
FirstName FirstNameOf(const QString& name, const Set& set)
{
    if (name == set.name)
        return FirstName::Folder;
    if (name == set.name + SetSuffix)
        return FirstName::File;
    if (PartName(name, set.setPart, QString()))
        return FirstName::Part;
    if (PartName(name, set.setPart, SetSuffix))
        return FirstName::PartFile;
    if (PartName(name, set.discardedPart, QString()))
        return FirstName::Aside;
    if (PartName(name, set.discardedPart, SetSuffix))
        return FirstName::AsideFile;
    return FirstName::None;
}

} // namespace

std::optional<SwapEntry> SwapEntries::find(const QString& path) const
{
    if (!CleanAbsolute(path) || path.contains(QChar(0)))
        return std::nullopt;
    for (std::size_t i = 0; i < m_sets.size(); ++i) {
        const Set& set = m_sets[i];
        if (!path.startsWith(set.prefix))
            continue;
        const QStringList names = path.mid(set.prefix.size()).split(QLatin1Char('/'));
        if (std::any_of(names.begin(), names.end(), [](const QString& name) {
                return name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..");
            }))
            continue;
        const FirstName first = FirstNameOf(names.front(), set);
        const bool file = first == FirstName::File || first == FirstName::PartFile || first == FirstName::AsideFile;
        // Nothing lies in a file.
        if (first == FirstName::None || (file && names.size() > 1))
            continue;
        return SwapEntry{qsizetype(i), names};
    }
    return std::nullopt;
}

bool SwapEntries::isAside(const QString& path) const
{
    const std::optional<SwapEntry> entry = find(path);
    return entry && entry->names.size() == 1
           && FirstNameOf(entry->names.front(), m_sets[std::size_t(entry->set)]) == FirstName::Aside;
}

} // namespace RTE::FileSystem
