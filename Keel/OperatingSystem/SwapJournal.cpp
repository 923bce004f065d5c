// The journal's layout, written and read in one place, and the check of what it may rename.
#include "Keel/OperatingSystem/SwapJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <cctype>

namespace RTE::FileSystem {

namespace {

// The trailing space belongs to the tag, so what HeaderFields splits after it starts with the
// layout itself, not with an empty field.
constexpr char JournalTag[] = "brindle-swap ";
constexpr qsizetype TagLength = sizeof(JournalTag) - 1;
constexpr char Layout[] = "2";
// Of fixed width, so that the header's size is known before the length is: a journal written over a
// longer one and cut off before the file is cut to its size ends where its header says.
constexpr qsizetype LengthDigits = 10;
// Sixteen hex digits hold exactly the 64 bits of a swap's number, so padding to this width never
// loses any.
constexpr qsizetype IdDigits = 16;
// The width of the count of renames done that the older layout wrote in place.
constexpr qsizetype OlderDoneDigits = 10;
const QString SetSuffix = QStringLiteral(".set");
// A dash is no hex digit, so it can't be mistaken for an identity, and unlike an empty field it
// stays visible between two spaces.
const QByteArray NoIdentity = "-";

// Spaces and line feeds in a name become %20 and %0A, so the reader can split lines at '\n' and
// fields at ' ' before decoding. The slash stays as it is: "My Mod/a.ini" is written as
// "My%20Mod/a.ini".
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
    // Bytes that the file name encoding can't represent would decode to another name. Encoding the
    // result again and comparing catches this, so a replay doesn't work on a different path from
    // the one written.
    if (QFile::encodeName(path) != bytes)
        return std::nullopt;
    return path;
}

// An outer nullopt means a malformed field, while an empty array inside means "-", taken only
// where the caller allows an entry without identity. The digits are checked first because fromHex
// skips characters that aren't hex instead of failing.
std::optional<QByteArray> DecodedIdentity(const QByteArray& field, bool mayBeNone)
{
    if (field == NoIdentity)
        return mayBeNone ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    if (field.isEmpty() || field.size() % 2 != 0
        || !std::all_of(field.begin(), field.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return QByteArray::fromHex(field);
}

QByteArray EncodedIdentity(const QByteArray& identity)
{
    return identity.isEmpty() ? NoIdentity : identity.toHex();
}

// A path with "..", a doubled slash or a trailing slash differs from its cleaned form: "/a/../b"
// cleans to "/b" and is turned down.
bool CleanAbsolute(const QString& path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path;
}

// Refusing "..", "." and slashes keeps a list of names from climbing out of the folder it starts
// in, which holds() relies on.
bool PlainName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
           && !name.contains(QLatin1Char('/'));
}

struct Header
{
    int generation = 0;
    std::uint64_t id = 0;
    qlonglong length = 0;
};

// Without a line feed the rest of the bytes is taken as the header, so a caller that needs a
// complete line must check for its end itself, as ReadSwapJournal does through the length.
QList<QByteArray> HeaderFields(const QByteArray& bytes)
{
    if (!bytes.startsWith(JournalTag))
        return {};
    const qsizetype end = bytes.indexOf('\n');
    return bytes.mid(TagLength, end < 0 ? -1 : end - TagLength).split(' ');
}

// Checks the widths and values of the fields but not the length against the bytes at hand;
// "-000000005" is ten characters too, so the caller has to refuse lengths of zero or less.
std::optional<Header> ReadHeader(const QByteArray& bytes)
{
    const QList<QByteArray> fields = HeaderFields(bytes);
    if (fields.size() != 4 || fields[0] != Layout || fields[1].size() != 1 || fields[2].size() != IdDigits
        || fields[3].size() != LengthDigits)
        return std::nullopt;
    Header header;
    bool id = false;
    bool length = false;
    // A character that is no digit gives a number outside 1 and 2 here, which the check below
    // refuses.
    header.generation = fields[1].at(0) - '0';
    header.id = fields[2].toULongLong(&id, 16);
    header.length = fields[3].toLongLong(&length);
    if (!id || !length || (header.generation != 1 && header.generation != 2))
        return std::nullopt;
    return header;
}

// The header of the layout before this one: a generation, the count of renames done, the swap's
// number and the length; its paths were absolute and it named no identities.
std::optional<std::uint64_t> OlderLayoutId(const QByteArray& bytes)
{
    // The second field is ten characters wide here and one in the present layout, so no header can
    // pass for both.
    const QList<QByteArray> fields = HeaderFields(bytes);
    if (fields.size() != 4 || fields[1].size() != OlderDoneDigits || fields[2].size() != IdDigits)
        return std::nullopt;
    bool id = false;
    const std::uint64_t number = fields[2].toULongLong(&id, 16);
    return id ? std::optional<std::uint64_t>(number) : std::nullopt;
}

// What the first name of an entry is beside the set: its folder, its ".set" file, a part of the set
// or of an old set of it, or the ".set" file of one of those.
enum class FirstName { None, Folder, File, Part, PartFile, Aside, AsideFile };

// Whether the name is that of a part of the prefix's kind and set: the prefix, a number as the parts
// write it, ".part", and the suffix.
bool PartName(const QString& name, const QString& prefix, const QString& suffix)
{
    const QString ending = QStringLiteral(".part") + suffix;
    // The size must exceed prefix and ending together, which leaves at least one character for the
    // number and keeps the two from overlapping in a short name.
    if (!name.startsWith(prefix) || !name.endsWith(ending) || name.size() <= prefix.size() + ending.size())
        return false;
    const QStringView number = QStringView(name).mid(prefix.size(), name.size() - prefix.size() - ending.size());
    bool valid = false;
    const qulonglong value = number.toULongLong(&valid);
    // Writing the value out again turns down spellings such as "007", which parses as 7 but isn't
    // how that part is named.
    return valid && number == QString::number(value);
}

// A template because SwapEntries::Set is private: the type is deduced from the argument and
// needn't be named here.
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

// Joining with '/' can be undone only while no name holds a slash itself; EntryOf splits at the
// same character.
QByteArray EntryText(const SwapEntry& entry)
{
    return QByteArray::number(qlonglong(entry.set)) + ' ' + Encoded(entry.names.join(QLatin1Char('/')));
}

// Comparing the index with its own text refuses forms like "01". The bound here is only the
// general limit, 0 to 15; whether the journal has a set of that index is settled later by holds(),
// which also refuses the single empty name that an empty field splits into.
std::optional<SwapEntry> EntryOf(const QByteArray& set, const QByteArray& names)
{
    bool valid = false;
    const qlonglong index = set.toLongLong(&valid);
    const std::optional<QString> path = Decoded(names);
    if (!valid || index < 0 || index >= MostSwapJournalSets || set != QByteArray::number(index) || !path)
        return std::nullopt;
    return SwapEntry{qsizetype(index), path->split(QLatin1Char('/'))};
}

} // namespace

// With the 13 characters of the tag, one of layout and one space, the direction is at offset 15. A
// change to the header's start has to keep this in step.
const qsizetype SwapJournalGenerationOffset = TagLength + 2;

// One digit for 1 and 2, so overwriting it in place shifts nothing and leaves the journal's length
// true.
QByteArray SwapJournalGenerationText(int generation)
{
    return QByteArray::number(generation);
}

// Sets come first, then the old set put aside, then the renames, since the reader refuses any
// other order. An empty folder identity is written as "-", which the reader doesn't accept for a
// set.
QByteArray SwapJournalBytes(const SwapJournal& journal)
{
    QByteArray body;
    for (const SwapJournalSet& set : journal.sets)
        body += "S " + EncodedIdentity(set.folder) + ' ' + Encoded(set.name) + ' ' + Encoded(set.hint) + '\n';
    if (journal.aside)
        body += "A " + EntryText(*journal.aside) + '\n';
    for (const SwapJournalStep& step : journal.steps)
        body += "M " + EntryText(step.from) + ' ' + EntryText(step.to) + ' ' + EncodedIdentity(step.mover) + '\n';
    const QByteArray header = JournalTag + QByteArray(Layout) + ' ' + SwapJournalGenerationText(journal.generation)
                              + ' ' + QByteArray::number(qulonglong(journal.id), 16).rightJustified(IdDigits, '0')
                              + ' ';
    // The length counts the whole journal, itself included: 34 bytes up to it, 10 digits and a
    // line feed make 45, so a journal with an empty body says "0000000045".
    const qsizetype length = header.size() + LengthDigits + 1 + body.size();
    return header + QByteArray::number(qlonglong(length)).rightJustified(LengthDigits, '0') + '\n' + body;
}

// Needs only a sound header, so a journal whose body is damaged or cut off still gives its number.
std::optional<std::uint64_t> SwapJournalId(const QByteArray& bytes)
{
    if (const std::optional<Header> header = ReadHeader(bytes))
        return header->id;
    return OlderLayoutId(bytes);
}

// Checks run from form to meaning: header and length, each line, duplicate sets, the holder, then
// the entries. Empty bytes give neither a journal nor a refusal.
SwapJournalReading ReadSwapJournal(const QByteArray& bytes, const std::function<SwapJournalHolder()>& holder)
{
    SwapJournalReading reading;
    if (bytes.isEmpty())
        return reading;
    // The journal is put into the reading only at the very end, so a refusal at whatever point
    // carries none of what was parsed before it.
    const auto refuse = [&](const char* why) {
        reading.refusal = QLatin1String(why);
        return reading;
    };
    const std::optional<Header> header = ReadHeader(bytes);
    if (!header && OlderLayoutId(bytes))
        return refuse("of an older layout, which named no identities");
    // What lies beyond the journal's length is what is left of a longer one that it was written over.
    if (!header || header->length <= 0 || header->length > bytes.size()
        || bytes.at(qsizetype(header->length) - 1) != '\n')
        return refuse("damaged");
    SwapJournal journal;
    journal.generation = header->generation;
    journal.id = header->id;
    const QList<QByteArray> lines = bytes.left(qsizetype(header->length)).split('\n');
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        const QByteArray& kind = fields.front();
        if (kind == "S" && fields.size() == 4 && journal.steps.empty() && !journal.aside) {
            const std::optional<QByteArray> folder = DecodedIdentity(fields[1], false);
            const std::optional<QString> name = Decoded(fields[2]);
            const std::optional<QString> hint = Decoded(fields[3]);
            if (!folder || !name || !hint || !PlainName(*name) || !CleanAbsolute(*hint)
                || journal.sets.size() >= std::size_t(MostSwapJournalSets))
                return refuse("damaged");
            journal.sets.push_back({*folder, *name, *hint});
        } else if (kind == "A" && fields.size() == 3 && !journal.aside && journal.steps.empty()) {
            journal.aside = EntryOf(fields[1], fields[2]);
            if (!journal.aside)
                return refuse("damaged");
        } else if (kind == "M" && fields.size() == 6) {
            const std::optional<SwapEntry> from = EntryOf(fields[1], fields[2]);
            const std::optional<SwapEntry> to = EntryOf(fields[3], fields[4]);
            const std::optional<QByteArray> mover = DecodedIdentity(fields[5], true);
            if (!from || !to || !mover)
                return refuse("damaged");
            journal.steps.push_back({*from, *to, *mover});
        } else {
            return refuse("damaged");
        }
    }
    // With at most 16 sets this compares no more than 120 pairs. The hint takes no part, since
    // folder identity and name alone tell sets apart.
    for (std::size_t i = 0; i < journal.sets.size(); ++i)
        for (std::size_t k = 0; k < i; ++k)
            if (journal.sets[i].folder == journal.sets[k].folder && journal.sets[i].name == journal.sets[k].name)
                return refuse("damaged");
    // An empty folder identity matches no set, so a holder whose folder couldn't be identified
    // leads to a refusal, as does a journal without sets.
    const SwapJournalHolder own = holder();
    if (std::none_of(journal.sets.begin(), journal.sets.end(), [&](const SwapJournalSet& set) {
            return !own.folder.isEmpty() && set.folder == own.folder && set.name == own.name;
        }))
        return refuse("of other sets");
    // Entries refer to sets by index, so they can be checked only now that the list is complete
    // and known to include the holder's set.
    const SwapEntries entries(journal.sets);
    if ((journal.aside && !entries.isAside(*journal.aside))
        || !std::all_of(journal.steps.begin(), journal.steps.end(), [&](const SwapJournalStep& step) {
               return entries.holds(step.from) && entries.holds(step.to);
           }))
        return refuse("renames outside its sets");
    reading.journal = std::move(journal);
    return reading;
}

// Sets are appended in the order given, so a set's index here equals its index in the caller's
// list, on which SwapEntry::set depends.
void SwapEntries::add(const QString& prefix, const QString& name)
{
    Set entry;
    entry.prefix = prefix;
    entry.name = name;
    // The name of part 0, less its number and ".part".
    const auto partPrefix = [&](PartKind kind) {
        // Six characters are the five of ".part" and the one digit of part 0; PartName puts the
        // number and the ending back after this prefix.
        return QFileInfo(PartPath(QStringLiteral("/") + name, kind, 0)).fileName().chopped(6);
    };
    entry.setPart = partPrefix(PartKind::Set);
    entry.discardedPart = partPrefix(PartKind::Discarded);
    m_sets.push_back(entry);
}

SwapEntries::SwapEntries(const QStringList& sets)
{
    for (const QString& set : sets) {
        // The prefix keeps its slash, so "/data/Mod" gives "/data/" and "Mod", and a path under
        // "/database" doesn't match it.
        const qsizetype slash = set.lastIndexOf(QLatin1Char('/'));
        add(set.left(slash + 1), set.mid(slash + 1));
    }
}

// Without prefixes, find() yields nothing on these entries: an absolute path then splits into an
// empty first name, which holds() refuses.
SwapEntries::SwapEntries(const std::vector<SwapJournalSet>& sets)
{
    for (const SwapJournalSet& set : sets)
        add(QString(), set.name);
}

// Looks at names alone, not at the disk. The index is checked before it is used, and the later
// names need only be plain, as what lies inside a set is free.
bool SwapEntries::holds(const SwapEntry& entry) const
{
    if (entry.set < 0 || std::size_t(entry.set) >= m_sets.size() || entry.names.isEmpty()
        || !std::all_of(entry.names.begin(), entry.names.end(), PlainName))
        return false;
    const FirstName first = FirstNameOf(entry.names.front(), m_sets[std::size_t(entry.set)]);
    const bool file = first == FirstName::File || first == FirstName::PartFile || first == FirstName::AsideFile;
    // Nothing lies in a file.
    return first != FirstName::None && !(file && entry.names.size() > 1);
}

// For the set "/data/Mod", "/data/Mod/a.ini" becomes set 0 with the names "Mod" and "a.ini". A
// matching prefix isn't enough, since sets can share a folder, so the search goes on until holds()
// agrees.
std::optional<SwapEntry> SwapEntries::find(const QString& path) const
{
    if (!CleanAbsolute(path) || path.contains(QChar(0)))
        return std::nullopt;
    for (std::size_t i = 0; i < m_sets.size(); ++i) {
        const Set& set = m_sets[i];
        if (!path.startsWith(set.prefix))
            continue;
        const SwapEntry entry{qsizetype(i), path.mid(set.prefix.size()).split(QLatin1Char('/'))};
        if (holds(entry))
            return entry;
    }
    return std::nullopt;
}

// Only the old set's own folder counts, not something inside it or its ".set" file. holds() must
// come first, as it guards the index and the front name used after it.
bool SwapEntries::isAside(const SwapEntry& entry) const
{
    return holds(entry) && entry.names.size() == 1
           && FirstNameOf(entry.names.front(), m_sets[std::size_t(entry.set)]) == FirstName::Aside;
}

bool SwapEntries::isSetPlace(const SwapEntry& entry) const
{
    if (!holds(entry) || entry.names.size() != 1)
        return false;
    const FirstName first = FirstNameOf(entry.names.front(), m_sets[std::size_t(entry.set)]);
    return first == FirstName::Folder || first == FirstName::File;
}

} // namespace RTE::FileSystem
