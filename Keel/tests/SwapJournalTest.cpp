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

// The set S in the folder of identity "F1", whose lock file the journals are read from.
const QByteArray Folder = "F1";
// The lock file's own set, against which each journal here is judged. It is built from Folder, so
// it must stay defined after it.
const FS::SwapJournalHolder Holder{Folder, QStringLiteral("S")};

QString NameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The bare name of a part of the set. The folder "/d/" is there to give PartPath a full path and
// is cut off again, since journals name entries relative to the folder of their set.
QString Part(FS::PartKind kind, std::uint64_t number, const QString& set = QStringLiteral("S"))
{
    return NameOf(FS::PartPath(QStringLiteral("/d/") + set, kind, number));
}

// A journal of the lines given, under a header of the generation given whose length is that of the
// whole text.
QByteArray Journal(const QByteArray& lines, const QByteArray& generation = "1")
{
    // The length counts the whole text, itself included: the 11 stands for its ten digits and the
    // line feed. With the single line "S 4631 S /d" and its line feed, 34 + 11 + 12 gives
    // 0000000057.
    const QByteArray head = "brindle-swap 2 " + generation + " 00000000000000ab ";
    return head + QByteArray::number(head.size() + 11 + lines.size()).rightJustified(10, '0') + '\n' + lines;
}

QByteArray Encoded(const QString& name)
{
    // Blanks part the fields and line feeds the lines, so both must be escaped within a name: "a
    // b" becomes "a%20b". The slash stays, as it parts the names of a path.
    return QFile::encodeName(name).toPercentEncoding("/");
}

QByteArray SetLine(const QByteArray& folder, const QString& name, const QString& hint = QStringLiteral("/d"))
{
    // The leading S is the kind of the line, not the set's name. The folder's identity is written
    // in hex, "F1" as 4631, so it may hold arbitrary bytes.
    return "S " + folder.toHex() + ' ' + Encoded(name) + ' ' + Encoded(hint) + '\n';
}

// The numbers are indexes into the set lines, counted from 0 in their order. The last field is the
// identity of the entry that moves, in hex; "-" stands for an unknown one, so that the field is
// never empty.
QByteArray Rename(int fromSet, const QString& from, int toSet, const QString& to, const QByteArray& mover = "m1")
{
    return "M " + QByteArray::number(fromSet) + ' ' + Encoded(from) + ' ' + QByteArray::number(toSet) + ' '
           + Encoded(to) + ' ' + (mover.isEmpty() ? QByteArray("-") : mover.toHex()) + '\n';
}

FS::SwapJournalReading Read(const QByteArray& bytes)
{
    return FS::ReadSwapJournal(bytes, [] { return Holder; });
}

TEST(SwapJournal, WhatTheSwapWritesReadsBackWhole)
{
    FS::SwapJournal journal;
    journal.id = 0x0123456789abcdefULL;
    journal.generation = 2;
    // A blank, a letter outside ASCII, a percent sign and a line feed: each would break the line
    // or come back changed if names were written without escaping.
    const QString other = QStringLiteral("T \u00e9%\n");
    journal.sets = {{Folder, QStringLiteral("S"), QStringLiteral("/d")},
                    {"F2", other, QStringLiteral("/d/other folder")}};
    const QString aside = Part(FS::PartKind::Discarded, 12, other);
    journal.aside = FS::SwapEntry{1, {aside}};
    // The first mover has a NUL as its second byte, so its size is passed along; without it the
    // identity would end after one byte. The fourth step has no mover, and its paths go several
    // names deep, one with a blank.
    journal.steps = {{{1, {other}}, {1, {aside}}, QByteArray("\x01\x00 x", 4)},
                     {{1, {other + QStringLiteral(".set")}}, {1, {aside + QStringLiteral(".set")}}, "o2"},
                     {{0, {QStringLiteral("S")}}, {1, {other}}, "n1"},
                     {{1, {aside, QStringLiteral("kept"), QStringLiteral("a b")}},
                      {1, {other, QStringLiteral("kept"), QStringLiteral("a b")}}, QByteArray()},
                     {{0, {Part(FS::PartKind::Set, 0) + QStringLiteral(".set")}}, {0, {QStringLiteral("S.set")}}, "n2"}};
    const QByteArray bytes = FS::SwapJournalBytes(journal);
    const FS::SwapJournalReading reading = Read(bytes);
    // Stops the test here when the journal was refused, because the lines below dereference it;
    // the size checks further down guard the indexing in the same way.
    ASSERT_TRUE(reading.journal) << reading.refusal.toStdString();
    EXPECT_EQ(reading.journal->id, journal.id);
    EXPECT_EQ(reading.journal->generation, 2);
    ASSERT_EQ(reading.journal->sets.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(reading.journal->sets[i].folder, journal.sets[i].folder);
        EXPECT_EQ(reading.journal->sets[i].name, journal.sets[i].name);
        EXPECT_EQ(reading.journal->sets[i].hint, journal.sets[i].hint);
    }
    ASSERT_TRUE(reading.journal->aside);
    EXPECT_EQ(reading.journal->aside->set, 1);
    EXPECT_EQ(reading.journal->aside->names, QStringList{aside});
    ASSERT_EQ(reading.journal->steps.size(), journal.steps.size());
    for (std::size_t i = 0; i < journal.steps.size(); ++i) {
        EXPECT_EQ(reading.journal->steps[i].from.set, journal.steps[i].from.set);
        EXPECT_EQ(reading.journal->steps[i].from.names, journal.steps[i].from.names);
        EXPECT_EQ(reading.journal->steps[i].to.set, journal.steps[i].to.set);
        EXPECT_EQ(reading.journal->steps[i].to.names, journal.steps[i].to.names);
        EXPECT_EQ(reading.journal->steps[i].mover, journal.steps[i].mover);
    }
    // The id can also be had straight from the bytes, without reading the journal as a whole.
    EXPECT_EQ(FS::SwapJournalId(bytes), journal.id);
    // The direction lies where a failed swap writes it in place.
    EXPECT_EQ(bytes.mid(FS::SwapJournalGenerationOffset, 1), FS::SwapJournalGenerationText(2));
}

TEST(SwapJournal, TheLayoutIsTheHeaderLineAndALinePerSetOldSetAndRename)
{
    FS::SwapJournal journal;
    journal.id = 0xab;
    journal.sets = {{Folder, QStringLiteral("S"), QStringLiteral("/d")}};
    const QString aside = Part(FS::PartKind::Discarded, 0);
    journal.aside = FS::SwapEntry{0, {aside}};
    // The first rename knows its mover and must end in "6d31", the hex of "m1"; the second has
    // none and must end in "-". The names "S" and "gone" are joined to "S/gone".
    journal.steps = {{{0, {QStringLiteral("S")}}, {0, {aside}}, "m1"},
                     {{0, {QStringLiteral("S"), QStringLiteral("gone")}}, {0, {aside}}, QByteArray()}};
    const QByteArray lines = "S 4631 S /d\nA 0 " + QFile::encodeName(aside) + "\nM 0 S 0 " + QFile::encodeName(aside)
                             + " 6d31\nM 0 S/gone 0 " + QFile::encodeName(aside) + " -\n";
    // Comparing whole texts also checks the length in the header, and that a journal whose
    // generation is not set is written with generation 1.
    EXPECT_EQ(FS::SwapJournalBytes(journal), Journal(lines));
}

// What a journal in the lock file of S in the folder F1 may name: only the entries of its sets, with
// nothing cut at a NUL or climbing out of them; a journal that is no journal of this layout is
// refused as damaged, one of the older layout as such.
TEST(SwapJournal, OnlyTheEntriesOfItsOwnSetsAreRenamed)
{
    const QString aside = Part(FS::PartKind::Discarded, 3);
    const QString part = Part(FS::PartKind::Set, 7);
    // The part's name up to its number, from which a case below writes the number 7 as "07". Such
    // a name must not pass for a part, even though the number is the same.
    const QString folder = part.section(QLatin1Char('.'), 0, 1);
    const QByteArray ownSet = SetLine(Folder, QStringLiteral("S"));
    // One rename within set 0, under the line of the lock file's own set, so that a refusal comes
    // from the names and not from a missing set.
    const auto rename = [&](const QString& from, const QString& to) { return ownSet + Rename(0, from, 0, to); };
    struct Case
    {
        const char* name;
        QByteArray bytes;
        // Empty when the reading gives no refusal. That covers the journals that are taken and
        // also the empty file, which holds no journal.
        const char* refusal;
    };
    QByteArray longer = Journal(ownSet);
    // Overwrites the ten digits before the header's line feed, so the header claims 99 bytes where
    // the text has 57, as in a file that was cut short.
    longer.replace(longer.indexOf('\n') - 10, 10, "0000000099");
    QByteArray seventeen;
    // The first of the 17 is S itself; without it the journal could be refused as one of other
    // sets instead of for the number of its sets.
    for (int i = 0; i < 17; ++i)
        seventeen += SetLine(Folder, i == 0 ? QStringLiteral("S") : QStringLiteral("T%1").arg(i));
    const QByteArray older = "brindle-swap 1 0000000002 00000000000000ab 0000000059\nS /d/S\nM /d/S /d/T\n";
    // Three refusals are told apart. "Damaged" is text that does not follow the layout, such as a
    // wrong length, an index "00" or a set line after a rename. "Of other sets" is sound text that
    // lacks S in the folder F1, even if it has an S elsewhere. "Renames outside its sets" is sound
    // text naming S whose entries go beyond a set, its .set file, their parts and the old set:
    // "S.notes" merely begins like S, S.set is a file with nothing below it, and the lock must
    // stay in place.
    const std::vector<Case> cases = {
        {"the set aside and a part in its place",
            Journal(ownSet + "A 0 " + Encoded(aside) + '\n' + Rename(0, "S", 0, aside)
                    + Rename(0, "S.set", 0, aside + ".set") + Rename(0, part, 0, "S")
                    + Rename(0, part + ".set", 0, "S.set")),
            ""},
        {"entries inside the set, its parts and its old set",
            Journal(rename(aside + "/kept/x", "S/kept/x") + Rename(0, "S/a b/c", 0, part + "/a b/c", QByteArray())),
            ""},
        {"the parts of a set in another folder that it names",
            Journal(ownSet + SetLine("F2", "T", "/e") + Rename(1, Part(FS::PartKind::Set, 0, "T"), 1, "T")), ""},
        {"a name beside the set that begins like it", Journal(rename("S.notes", "S.gone")), "renames outside its sets"},
        {"a folder beside the set", Journal(rename("victims/v", "S.stolen")), "renames outside its sets"},
        {"the folder that holds the set", Journal(rename(".", aside)), "renames outside its sets"},
        {"inside the set's .set file", Journal(rename("S.set/x", aside)), "renames outside its sets"},
        {"a path that climbs out", Journal(rename("S/../victims/v", aside)), "renames outside its sets"},
        {"an absolute path", Journal(rename("/d/S", aside)), "renames outside its sets"},
        {"a part of the set's kind that is its lock", Journal(rename(Part(FS::PartKind::Lock, 0), aside)),
            "renames outside its sets"},
        {"a part number written otherwise", Journal(rename(QStringLiteral("%1.07.part").arg(folder), "S")),
            "renames outside its sets"},
        {"a part of a set it does not name", Journal(rename(Part(FS::PartKind::Set, 0, "T"), "S")),
            "renames outside its sets"},
        {"a set it does not name", Journal(ownSet + Rename(1, "T", 0, "S")), "renames outside its sets"},
        {"another set as the old set", Journal(ownSet + SetLine(Folder, "docs") + "A 1 docs\n"),
            "renames outside its sets"},
        {"a part as the old set", Journal(ownSet + "A 0 " + Encoded(part) + '\n'), "renames outside its sets"},
        {"only other sets", Journal(SetLine(Folder, "T") + Rename(0, "T", 0, Part(FS::PartKind::Discarded, 0, "T"))),
            "of other sets"},
        {"the set's name in a folder of another identity", Journal(SetLine("F2", "S") + Rename(0, "S", 0, aside)),
            "of other sets"},
        {"a NUL in a set's name", Journal(ownSet + "S 4632 v%00 /d\n"), "damaged"},
        {"a NUL in a rename", Journal(ownSet + "M 0 S%00/x 0 " + Encoded(aside) + " 6d31\n"), "damaged"},
        {"bytes that are no name of the file system", Journal(ownSet + "M 0 S/%FF 0 " + Encoded(aside) + " 6d31\n"),
            "damaged"},
        {"a set's name with a folder in it", Journal(ownSet + SetLine("F2", "e/T")), "damaged"},
        {"a folder path that is not clean", Journal(ownSet + SetLine("F2", "T", "/e/./f")), "damaged"},
        {"one set twice", Journal(ownSet + ownSet), "damaged"},
        {"more sets than a swap locks", Journal(seventeen), "damaged"},
        {"an identity that is no hex", Journal(ownSet + "M 0 S 0 " + Encoded(aside) + " xyz\n"), "damaged"},
        {"a set index written otherwise", Journal(ownSet + "M 00 S 0 " + Encoded(aside) + " 6d31\n"), "damaged"},
        {"a set after a rename", Journal(rename("S", aside) + SetLine("F2", "T")), "damaged"},
        {"two old sets", Journal(ownSet + "A 0 " + Encoded(aside) + "\nA 0 " + Encoded(aside) + '\n'), "damaged"},
        {"a line of no kind", Journal(ownSet + "X /d/S\n"), "damaged"},
        {"a generation of no swap", Journal(ownSet, "3"), "damaged"},
        {"a longer length than it holds", longer, "damaged"},
        {"the older layout", older, "of an older layout, which named no identities"},
        {"garbage", QByteArray("14 bytes here!"), "damaged"},
        {"nothing", QByteArray(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FS::SwapJournalReading reading = Read(c.bytes);
        EXPECT_EQ(reading.refusal, QString::fromLatin1(c.refusal));
        // A journal is there exactly when nothing was refused and there were bytes to read: an
        // empty lock file gives neither a journal nor a refusal.
        EXPECT_EQ(bool(reading.journal), *c.refusal == 0 && !c.bytes.isEmpty());
    }
    // The id is still found in a journal of the older layout, which the reading above refuses.
    EXPECT_EQ(FS::SwapJournalId(older), 0xabu);
}

// An entry keeps its identity when it is renamed, another one at its name has another, a link is
// known as itself (not what it points at), and a missing entry has none.
TEST(SwapJournal, EntriesAreToldApartByTheirIdentity)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("S/sub")));
    FileTest::write(dir.filePath(QStringLiteral("S.set")), "set");
    // The link's target is relative, so it points at the folder S beside it; the check on L below
    // would fail if the identity were taken through the link.
    ASSERT_EQ(::symlink("S", QFile::encodeName(dir.filePath(QStringLiteral("L"))).constData()), 0);
    const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const QByteArray set = FS::SwapIdentity(folder, {QStringLiteral("S")});
    const QByteArray sub = FS::SwapIdentity(folder, {QStringLiteral("S"), QStringLiteral("sub")});
    ASSERT_FALSE(set.isEmpty());
    // The same entry must have the same identity whether it is reached from an open folder or by
    // its full path.
    EXPECT_EQ(FS::SwapIdentityAt(dir.filePath(QStringLiteral("S"))), set);
    EXPECT_NE(FS::SwapIdentity(folder, {QStringLiteral("L")}), set);
    // No names at all mean the open folder itself.
    EXPECT_NE(FS::SwapIdentity(folder, {}), set);
    EXPECT_NE(sub, set);
    ASSERT_TRUE(QDir().rename(dir.filePath(QStringLiteral("S")), dir.filePath(QStringLiteral("T"))));
    // The first folder lives on as T, so the new S exists beside it and must be told from it by
    // more than the name. What lies inside T keeps its identity as well.
    QDir().mkpath(dir.filePath(QStringLiteral("S")));
    EXPECT_EQ(FS::SwapIdentity(folder, {QStringLiteral("T")}), set);
    EXPECT_EQ(FS::SwapIdentity(folder, {QStringLiteral("T"), QStringLiteral("sub")}), sub);
    EXPECT_NE(FS::SwapIdentity(folder, {QStringLiteral("S")}), set);
    QString failure;
    // A missing entry is an answer and not an error: the identity is empty and the failure text
    // stays empty, so a caller can tell it from an entry that could not be examined.
    EXPECT_TRUE(FS::SwapIdentity(folder, {QStringLiteral("gone")}, &failure).isEmpty());
    EXPECT_EQ(failure, QString());
    ::close(folder);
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
    // Both links lead to the victims folder, one from beside the set and one from inside it. The
    // second is relative to S, hence the "..".
    ASSERT_EQ(::symlink("victims", QFile::encodeName(dir.filePath(QStringLiteral("L"))).constData()), 0);
    ASSERT_EQ(::symlink("../victims", QFile::encodeName(dir.filePath(QStringLiteral("S/link"))).constData()), 0);
    const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // Taken before the renames and compared after them, so a rename that went through a link would
    // show as a changed victims folder.
    const QStringList before = FileTest::digest(victims);
    struct Case
    {
        const char* name;
        QStringList from;
        QStringList to;
        FS::SwapRename outcome;
    };
    // The cases share one folder and run in order. The last two really move S/link and S/file,
    // which earlier cases need in their places, so they must stay last. Because a missing source
    // passes, a rename that is already done can be asked for again without failing.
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
        // The reason is filled in for a failure and for nothing else; a rename that passes leaves
        // it empty, just as one that is done.
        EXPECT_EQ(reason.isEmpty(), c.outcome != FS::SwapRename::Failed) << reason.toStdString();
    }
    ::close(folder);
    EXPECT_EQ(FileTest::digest(victims), before);
    // The outcomes alone would not show where things went: the file must have arrived with its
    // content, and the link must still be a link instead of a copy of its target.
    EXPECT_EQ(FileTest::read(dir.filePath(QStringLiteral("S/sub/file"))), "file");
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("S/sub/link"))).isSymLink());
}

} // namespace

} // namespace swap_journal_test_file
