// The journal of a swap as the lock files hold it: written and read back whole, laid out as the
// header line and the lines of sets, old set and renames say, and taken only where it renames the
// entries of its own sets and nothing else; its renames go below the folder of each set through no link.
#include "FileTestSupport.h"
#include "QStringPrinter.h"

#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/OperatingSystem/SwapJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace swap_journal_test_file {

namespace {

namespace FS = RTE::FileSystem;

const QString Set = QStringLiteral("/d/S");

QString NameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString Part(FS::PartKind kind, std::uint64_t number, const QString& set = Set)
{
    return FS::PartPath(set, kind, number);
}

// A journal of the lines given, under a header of the generation, count and number given whose
// length is that of the whole text.
QByteArray Journal(const QByteArray& lines, const QByteArray& generation = "1", const QByteArray& done = "0000000000")
{
    const QByteArray head = "brindle-swap " + generation + ' ' + done + " 00000000000000ab ";
    return head + QByteArray::number(head.size() + 11 + lines.size()).rightJustified(10, '0') + '\n' + lines;
}

QByteArray Line(const char* key, const QString& path, const QString& to = QString())
{
    QByteArray line = QByteArray(key) + ' ' + QFile::encodeName(path).toPercentEncoding("/");
    if (!to.isNull())
        line += ' ' + QFile::encodeName(to).toPercentEncoding("/");
    return line + '\n';
}

TEST(SwapJournal, WhatTheSwapWritesReadsBackWhole)
{
    FS::SwapJournal journal;
    journal.id = 0x0123456789abcdefULL;
    journal.generation = 2;
    journal.done = 1;
    const QString other = QStringLiteral("/d/other folder/T \u00e9%\n");
    journal.sets = {Set, other};
    journal.aside = Part(FS::PartKind::Discarded, 12, other);
    journal.steps = {{other, journal.aside}, {other + QStringLiteral(".set"), journal.aside + QStringLiteral(".set")},
        {Set, other}, {journal.aside + QStringLiteral("/kept/a b"), other + QStringLiteral("/kept/a b")},
        {Part(FS::PartKind::Set, 0) + QStringLiteral(".set"), Set + QStringLiteral(".set")}};
    const QByteArray bytes = FS::SwapJournalBytes(journal);
    const FS::SwapJournalReading reading = FS::ReadSwapJournal(bytes, Set);
    ASSERT_TRUE(reading.journal) << reading.refusal.toStdString();
    EXPECT_EQ(reading.journal->id, journal.id);
    EXPECT_EQ(reading.journal->generation, 2);
    EXPECT_EQ(reading.journal->done, 1u);
    EXPECT_EQ(reading.journal->sets, journal.sets);
    EXPECT_EQ(reading.journal->aside, journal.aside);
    ASSERT_EQ(reading.journal->steps.size(), journal.steps.size());
    for (std::size_t i = 0; i < journal.steps.size(); ++i) {
        EXPECT_EQ(reading.journal->steps[i].from, journal.steps[i].from);
        EXPECT_EQ(reading.journal->steps[i].to, journal.steps[i].to);
    }
    EXPECT_EQ(FS::SwapJournalId(bytes), journal.id);
    // The count of renames done lies where it is written in place.
    EXPECT_EQ(bytes.mid(FS::SwapJournalDoneOffset, 10), FS::SwapJournalDoneText(1));
}

TEST(SwapJournal, TheLayoutIsTheHeaderLineAndALinePerSetOldSetAndRename)
{
    FS::SwapJournal journal;
    journal.id = 0xab;
    journal.sets = {Set};
    journal.aside = Part(FS::PartKind::Discarded, 0);
    journal.steps = {{Set, journal.aside}};
    const QByteArray lines = "S /d/S\nA " + QFile::encodeName(journal.aside) + "\nM /d/S "
                             + QFile::encodeName(journal.aside) + '\n';
    EXPECT_EQ(FS::SwapJournalBytes(journal), Journal(lines));
}

// What a journal in the lock file of /d/S may name: only the entries of its sets, with nothing cut
// at a NUL or climbing out of them; a journal that is no journal of this code is refused as damaged.
TEST(SwapJournal, OnlyTheEntriesOfItsOwnSetsAreRenamed)
{
    const QString aside = Part(FS::PartKind::Discarded, 3);
    const QString part = Part(FS::PartKind::Set, 7);
    const QString folder = NameOf(part).section(QLatin1Char('.'), 0, 1);
    const QByteArray ownSet = Line("S", Set);
    const auto rename = [&](const QString& from, const QString& to) { return ownSet + Line("M", from, to); };
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* refusal;
    };
    QByteArray longer = Journal(ownSet);
    longer.replace(longer.indexOf('\n') - 10, 10, "0000000099");
    QByteArray seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen += Line("S", i == 0 ? Set : QStringLiteral("/d/T%1").arg(i));
    const std::vector<Case> cases = {
        {"the set aside and a part in its place",
            Journal(ownSet + Line("A", aside) + Line("M", Set, aside) + Line("M", Set + ".set", aside + ".set")
                    + Line("M", part, Set) + Line("M", part + ".set", Set + ".set")),
            ""},
        {"entries inside the set, its parts and its old set",
            Journal(rename(aside + "/kept/x", Set + "/kept/x") + Line("M", Set + "/a b/c", part + "/a b/c")), ""},
        {"the parts of another set that it names",
            Journal(ownSet + Line("S", "/e/T") + Line("M", Part(FS::PartKind::Set, 0, "/e/T"), "/e/T")), ""},
        {"a name beside the set that begins like it", Journal(rename("/d/S.notes", "/d/S.gone")),
            "renames outside its sets"},
        {"a folder beside the set", Journal(rename("/d/victims/v", "/d/S.stolen")), "renames outside its sets"},
        {"the folder that holds the set", Journal(rename("/d", aside)), "renames outside its sets"},
        {"inside the set's .set file", Journal(rename("/d/S.set/x", aside)), "renames outside its sets"},
        {"a path that climbs out", Journal(rename("/d/S/../victims/v", aside)), "renames outside its sets"},
        {"a relative path", Journal(rename("d/S", aside)), "renames outside its sets"},
        {"a part of the set's kind that is its lock", Journal(rename(Part(FS::PartKind::Lock, 0), aside)),
            "renames outside its sets"},
        {"a part number written otherwise", Journal(rename(QStringLiteral("/d/%1.07.part").arg(folder), Set)),
            "renames outside its sets"},
        {"a part of a set it does not name", Journal(rename(Part(FS::PartKind::Set, 0, "/d/T"), Set)),
            "renames outside its sets"},
        {"another set as the old set", Journal(ownSet + Line("S", "/home/docs") + Line("A", "/home/docs")),
            "renames outside its sets"},
        {"a part as the old set", Journal(ownSet + Line("A", part)), "renames outside its sets"},
        {"only other sets", Journal(Line("S", "/e/T") + Line("M", "/e/T", Part(FS::PartKind::Discarded, 0, "/e/T"))),
            "of other sets"},
        {"a NUL in a set's path",
            Journal(ownSet + "S /d/victims/v%00\nM /d/victims/v%00 " + QFile::encodeName(aside) + '\n'), "damaged"},
        {"a NUL in a rename", Journal(ownSet + "M /d/S%00/x " + QFile::encodeName(aside) + '\n'), "damaged"},
        {"bytes that are no name of the file system", Journal(ownSet + "M /d/S/%FF " + QFile::encodeName(aside) + '\n'),
            "damaged"},
        {"a set that is no clean path", Journal(ownSet + Line("S", "/e/./T")), "damaged"},
        {"more sets than a swap locks", Journal(seventeen), "damaged"},
        {"more renames done than it holds", Journal(rename(Set, aside), "1", "0000000002"), "damaged"},
        {"two old sets", Journal(ownSet + Line("A", aside) + Line("A", aside)), "damaged"},
        {"a line of no kind", Journal(ownSet + "X /d/S\n"), "damaged"},
        {"a generation of no swap", Journal(ownSet, "3"), "damaged"},
        {"a count of another width", Journal(ownSet, "1", "0"), "damaged"},
        {"a longer length than it holds", longer, "damaged"},
        {"garbage", QByteArray("14 bytes here!"), "damaged"},
        {"nothing", QByteArray(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FS::SwapJournalReading reading = FS::ReadSwapJournal(c.bytes, Set);
        EXPECT_EQ(reading.refusal, QString::fromLatin1(c.refusal));
        EXPECT_EQ(bool(reading.journal), *c.refusal == 0 && !c.bytes.isEmpty());
    }
}

// The renames of a journal, below the folder of the set: a link or a file on the way stops one, what
// lies at its place already or is gone from its source lets it pass, and a link that is itself the
// entry goes as a link.
TEST(SwapJournal, RenamesFollowNoLinkOnTheWay)
{
    QTemporaryDir dir;
    const QString victims = dir.filePath(QStringLiteral("victims"));
    QDir().mkpath(victims);
    FileTest::write(victims + QStringLiteral("/secret.txt"), "secret");
    QDir().mkpath(dir.filePath(QStringLiteral("S/sub")));
    FileTest::write(dir.filePath(QStringLiteral("S/file")), "file");
    FileTest::write(dir.filePath(QStringLiteral("S/there")), "there");
    ASSERT_EQ(::symlink("victims", QFile::encodeName(dir.filePath(QStringLiteral("L"))).constData()), 0);
    ASSERT_EQ(::symlink("../victims", QFile::encodeName(dir.filePath(QStringLiteral("S/link"))).constData()), 0);
    const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const QStringList before = FileTest::digest(victims);
    struct Case
    {
        const char* name;
        QStringList from;
        QStringList to;
        FS::SwapRename outcome;
    };
    const std::vector<Case> cases = {
        {"a link as the first folder", {"L", "secret.txt"}, {"S", "secret.txt"}, FS::SwapRename::Failed},
        {"a link further down", {"S", "link", "secret.txt"}, {"S", "secret.txt"}, FS::SwapRename::Failed},
        {"a link on the target's way", {"S", "file"}, {"S", "link", "file"}, FS::SwapRename::Failed},
        {"a file on the way", {"S", "file", "x"}, {"S", "x"}, FS::SwapRename::Failed},
        {"a source that is gone", {"S", "gone"}, {"S", "sub", "gone"}, FS::SwapRename::Passed},
        {"a target that is there", {"S", "file"}, {"S", "there"}, FS::SwapRename::Passed},
        {"a link that is the entry", {"S", "link"}, {"S", "sub", "link"}, FS::SwapRename::Done},
        {"a file into a folder", {"S", "file"}, {"S", "sub", "file"}, FS::SwapRename::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString reason;
        EXPECT_EQ(FS::RenameSwapEntry(folder, c.from, folder, c.to, reason), c.outcome);
        EXPECT_EQ(reason.isEmpty(), c.outcome != FS::SwapRename::Failed) << reason.toStdString();
    }
    ::close(folder);
    EXPECT_EQ(FileTest::digest(victims), before);
    EXPECT_EQ(FileTest::read(dir.filePath(QStringLiteral("S/sub/file"))), "file");
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("S/sub/link"))).isSymLink());
}

} // namespace

} // namespace swap_journal_test_file
