// Stores of a particle field over a set (3 particles, then 5), each left as a power cut or a kill may
// leave it, with the lock file as the disk may hold it: the journal kept after the swap was done, the
// renames of one folder kept out of their order, the folder moved or opened by another spelling, a
// swap given up by removing its lock file, a journal of the older layout. The next open gives the old
// set or the new one whole, the next store works, and nothing of the swap is left.
#include "ParticleSetStoreSupport.h"

#include "Cohort/ParticleFieldSet.h"
#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/OperatingSystem/SetSwap.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Keel/tests/StoreTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace swaps_after_a_power_cut_test_file {

namespace {

namespace FS = RTE::FileSystem;
using ParticleSetStore::Field;
using ParticleSetStore::ParticlesIn;
using SetApi::C_ParticleFieldSet;

// The journal that the lock file held when the swap began.
QString lockOfSwap;
QByteArray journalOfSwap;

void KeepJournal(int step)
{
    if (step == 0)
        journalOfSwap = FileTest::read(lockOfSwap);
}

class SwapsAfterAPowerCut : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    // A folder of its own for a case, with the set S of 3 particles in it.
    void makeSet(const QString& name = QString())
    {
        folder = root.filePath(name.isEmpty() ? QString::number(++m_cases) : name);
        QDir().mkpath(folder);
        set = folder + QStringLiteral("/S");
        C_ParticleFieldSet::Store(set, *Field(3), 0);
    }

    QString lock() const { return FS::PartPath(set, FS::PartKind::Lock, 0); }
    QString aside() const { return FS::PartPath(set, FS::PartKind::Discarded, 0); }
    QString part() const { return FS::PartPath(set, FS::PartKind::Set, 0); }

    // Stores 5 particles over the set to its end, keeping the journal it wrote.
    void storeKeepingTheJournal()
    {
        lockOfSwap = lock();
        const FS::SwapStepHook before = FS::SetSwapStepHook(&KeepJournal);
        C_ParticleFieldSet::Store(set, *Field(5), 0);
        FS::SetSwapStepHook(before);
        ASSERT_FALSE(journalOfSwap.isEmpty());
    }

    // The next open gives one of the particle counts, the store after it 7, and nothing is left.
    void expectOpenGivesAndStoreWorks(const std::vector<int>& counts)
    {
        const int opened = ParticlesIn(set);
        EXPECT_NE(std::find(counts.begin(), counts.end(), opened), counts.end()) << opened;
        C_ParticleFieldSet::Store(set, *Field(7), 0);
        EXPECT_EQ(ParticlesIn(set), 7);
        EXPECT_EQ(StoreTest::EntriesOf(folder), StoreTest::Sorted({QStringLiteral("S"), QStringLiteral("S.set")}));
    }

    QTemporaryDir root;
    QString folder;
    QString set;

private:
    int m_cases = 0;
};

// A swap done to its end whose journal a power cut kept in the lock file (its emptying lost), with
// the old set removed from its discarded name, or another folder made there since: the journal finds
// every entry where the swap left it and the new set stays. Cut off before it removed the old set,
// the next open removes it.
TEST_F(SwapsAfterAPowerCut, AJournalKeptAfterItsSwapLeavesTheNewSet)
{
    for (const char* old : {"removed", "another folder at its name", "still there"}) {
        SCOPED_TRACE(std::string("the old set ") + old);
        makeSet();
        if (std::string(old) == "still there") {
            ASSERT_TRUE(StoreTest::CutOffAt(4, [&] { C_ParticleFieldSet::Store(set, *Field(5), 0); }));
        } else {
            storeKeepingTheJournal();
            FileTest::write(lock(), journalOfSwap);
        }
        if (std::string(old) == "another folder at its name") {
            QDir().mkpath(aside());
            FileTest::write(aside() + QStringLiteral("/info.bin"), "x");
        }
        EXPECT_EQ(ParticlesIn(set), 5);
        expectOpenGivesAndStoreWorks({5});
    }
}

// Of the renames of one folder that the swap made, a power cut kept the later ones and lost earlier
// ones: the new folder in the set's place beside the old ".set" file, the new ".set" file still at
// its part. The journal, which tells each entry by its identity, puts the new set whole.
TEST_F(SwapsAfterAPowerCut, RenamesKeptOutOfTheirOrderAreFinished)
{
    makeSet();
    ASSERT_TRUE(StoreTest::CutOffAt(4, [&] { C_ParticleFieldSet::Store(set, *Field(5), 0); }));
    // The renames of both ".set" files lost: the old one back in the set's place, the new one at its part.
    const QString setFile = set + QStringLiteral(".set");
    ASSERT_TRUE(QDir().rename(setFile, part() + QStringLiteral(".set")));
    ASSERT_TRUE(QDir().rename(aside() + QStringLiteral(".set"), setFile));
    expectOpenGivesAndStoreWorks({5});
}

// A store cut off after each step of its swap, then the folder of the set moved, or opened by another
// spelling (a linked folder above it, or the other way round): the next open there finishes the swap.
TEST_F(SwapsAfterAPowerCut, AJournalTravelsWithItsFolderUnderAnySpelling)
{
    const std::vector<const char*> ways = {"moved", "through a linked folder", "by the folder a link leads to"};
    for (const char* way : ways) {
        for (int step = 0; step <= 4; ++step) {
            SCOPED_TRACE(std::string(way) + ", cut off after step " + std::to_string(step));
            const QString base = root.filePath(QStringLiteral("%1-%2").arg(QString::fromLatin1(way).left(2)).arg(step));
            QDir().mkpath(base + QStringLiteral("/data/home"));
            ASSERT_EQ(::symlink("data/home", QFile::encodeName(base + QStringLiteral("/home")).constData()), 0);
            const QString linked = base + QStringLiteral("/home/S");
            const QString real = base + QStringLiteral("/data/home/S");
            const bool throughLink = std::string(way) == "through a linked folder";
            folder = base + QStringLiteral("/data/home");
            set = throughLink ? linked : real;
            C_ParticleFieldSet::Store(set, *Field(3), 0);
            ASSERT_TRUE(StoreTest::CutOffAt(step, [&] { C_ParticleFieldSet::Store(set, *Field(5), 0); }))
                << "the store was not cut off";
            if (std::string(way) == "moved") {
                ASSERT_TRUE(QDir().rename(base + QStringLiteral("/data"), base + QStringLiteral("/moved")));
                folder = base + QStringLiteral("/moved/home");
                set = folder + QStringLiteral("/S");
            } else {
                set = throughLink ? real : linked;
            }
            const StoreTest::SwapLog log;
            expectOpenGivesAndStoreWorks({3, 5});
            ASSERT_EQ(log.lines().size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("Finishing"))) << log.lines().front().toStdString();
        }
    }
}

// A swap given up as the refusal says, by removing its lock file, after each of its renames: the
// next open gives the old set, put back from where it lay aside, and the next store works; a store
// onto a free name given up after its first rename gives the new set.
TEST_F(SwapsAfterAPowerCut, ASwapGivenUpLeavesASetThatOpens)
{
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE("given up after step " + std::to_string(step));
        makeSet();
        ASSERT_TRUE(StoreTest::CutOffAt(step, [&] { C_ParticleFieldSet::Store(set, *Field(5), 0); }));
        ASSERT_TRUE(QFile::remove(lock()));
        const StoreTest::SwapLog log;
        EXPECT_EQ(ParticlesIn(set), 3);
        ASSERT_EQ(log.lines().size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log.lines().front().contains(QStringLiteral("put back"))) << log.lines().front().toStdString();
        expectOpenGivesAndStoreWorks({3});
    }
    folder = root.filePath(QStringLiteral("fresh"));
    QDir().mkpath(folder);
    set = folder + QStringLiteral("/S");
    ASSERT_TRUE(StoreTest::CutOffAt(1, [&] { C_ParticleFieldSet::Store(set, *Field(5), 0); }));
    QFile::remove(lock());
    expectOpenGivesAndStoreWorks({5});
}

// A journal of the older layout, which named no identities and counted its renames in place, found
// with its count ahead of the renames that reached the disk: it is not followed, and the set, half
// placed, opens as the old one.
TEST_F(SwapsAfterAPowerCut, AJournalOfTheOlderLayoutIsNotFollowed)
{
    makeSet();
    ASSERT_TRUE(StoreTest::CutOffAt(2, [&] { C_ParticleFieldSet::Store(set, *Field(5), 0); }));
    const QByteArray lines = "S " + QFile::encodeName(set) + "\nA " + QFile::encodeName(aside()) + "\nM "
                             + QFile::encodeName(set) + ' ' + QFile::encodeName(aside()) + '\n';
    const QByteArray head = "brindle-swap 1 0000000001 0000000000000007 ";
    FileTest::write(lock(), head + QByteArray::number(head.size() + 11 + lines.size()).rightJustified(10, '0')
                                + '\n' + lines);
    const StoreTest::SwapLog log;
    expectOpenGivesAndStoreWorks({3});
    EXPECT_TRUE(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("older layout")))
        << log.lines().join(QLatin1Char('\n')).toStdString();
}

} // namespace

} // namespace swaps_after_a_power_cut_test_file
