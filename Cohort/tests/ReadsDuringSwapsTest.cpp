// Reads of sets while stores replace them: readers of a particle-field set in other processes and
// threads, opening it directly or through the factory, load the old field or the new one whole and
// never fail on a set that is always whole on disk; a field loaded on demand keeps reading the set it
// opened after a store replaced it; the stream-set reader opens the old recording or the new one; and
// an image or stream set opened before a copy replaced it gives the items of the set it opened or
// says that it was replaced, never the items or the size of the set that took its place.
#include "AnotherUser.h"
#include "ReplacedSetFixtures.h"

#include "Cohort/C_Set.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/ParticleFieldSet.h"
#include "Cohort/StreamSet.h"
#include "Cohort/StreamSetReader.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/SetSwap.h"
#include "Keel/tests/QStringPrinter.h"
#include "Keel/tests/StoreTestSupport.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/ParticleField.h"
#include "Tessera/ParticleFieldMemoryManager.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <grp.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace reads_during_swaps_test_file {

namespace {

using SetApi::C_ParticleFieldSet;
using Clock = std::chrono::steady_clock;

// A field of `blocks` time steps, each snapshot with its own time, particles and scalar values.
std::unique_ptr<DataObjects::ParticleField> Field(unsigned int blocks, float seed)
{
    auto field = std::make_unique<DataObjects::ParticleField>(blocks, 1, 1);
    field->SetScalarName(0, QStringLiteral("d"));
    for (unsigned int b = 0; b < blocks; ++b) {
        field->SetSnapshotTime(b, 0, double(seed) + 0.25 * b);
        for (unsigned int p = 0; p < 40 + 7 * b; ++p)
            field->AppendParticleToSnapshot(b, 0, DataObjects::Particle(seed, float(b), float(p), 1.0f),
                                            {seed + float(p)});
    }
    return field;
}

void Add(QCryptographicHash& hash, const void* bytes, std::size_t size)
{
    hash.addData(QByteArrayView(static_cast<const char*>(bytes), qsizetype(size)));
}

// The blocks, times, particles and scalar values of the field, each snapshot read as it is asked for.
QByteArray Digest(const DataObjects::ParticleField& field)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const unsigned int blocks = field.BlockCount();
    Add(hash, &blocks, sizeof blocks);
    for (unsigned int b = 0; b < blocks; ++b) {
        const double time = field.GetSnapshotTime(b, 0);
        Add(hash, &time, sizeof time);
        const DataObjects::ParticleSnapshot& snapshot = field.GetSnapshot(b, 0);
        for (unsigned int p = 0; p < snapshot.GetParticleCount(); ++p) {
            const DataObjects::Particle& particle = snapshot.GetParticle(p);
            const float values[5] = {particle.GetX(), particle.GetY(), particle.GetZ(), particle.GetIntensity(),
                                     snapshot.GetScalar(p, 0)};
            Add(hash, values, sizeof values);
        }
    }
    return hash.result();
}

// Loads the set, directly or through the factory, reads its first snapshot, lets a store run and then
// digests the whole field.
QByteArray ReadWhole(const QString& path, bool throughFactory)
{
    RTE::DummyActivityControl control;
    std::shared_ptr<SetApi::I_Set> opened;
    if (throughFactory)
        opened = SetApi::C_SetFactory::Instance().Open(path, false);
    else
        opened = C_ParticleFieldSet::Open(path);
    auto* set = dynamic_cast<C_ParticleFieldSet*>(opened.get());
    if (set == nullptr)
        return "not opened";
    const std::shared_ptr<const DataObjects::ParticleField> field = set->LoadParticleField(control, nullptr);
    field->GetSnapshot(0, 0);
    std::this_thread::yield();
    return Digest(*field);
}

// The failure of a read of a set that a store replaced since it was opened.
bool SaysReplaced(const RTE::Exception& e, const QString& set)
{
    return e.message() == QStringLiteral("The set %1 was replaced since it was opened").arg(set);
}

// Reads until the deadline; counts reads, reads of neither field and failures.
struct Tally
{
    int reads = 0;
    int mixed = 0;
    int failed = 0;
};

Tally ReadUntil(const QString& path, Clock::time_point deadline, const std::vector<QByteArray>& whole)
{
    Tally tally;
    for (int round = 0; Clock::now() < deadline; ++round) {
        try {
            const QByteArray digest = ReadWhole(path, round % 2 == 1);
            ++tally.reads;
            if (digest != whole[0] && digest != whole[1])
                ++tally.mixed;
        } catch (const std::exception&) {
            ++tally.failed;
        }
    }
    return tally;
}

class ReadsDuringSwaps : public ReplacedSetFixtures::UncachedSets<>
{
};

TEST_F(ReadsDuringSwaps, ReadersSeeTheOldOrTheNewFieldWholeWhileStoresReplaceIt)
{
    ASSERT_TRUE(DataObjects::ParticleFieldMemoryManager::IsMemoryManagerActive());
    const QString path = dir.filePath(QStringLiteral("P"));
    const auto a = Field(3, 1.0f);
    const auto b = Field(5, 2.0f);
    std::vector<QByteArray> whole;
    for (const auto* field : {a.get(), b.get()}) {
        C_ParticleFieldSet::Store(path, *field, 0);
        whole.push_back(ReadWhole(path, false));
    }
    ASSERT_NE(whole[0], whole[1]);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(2500);
    std::vector<pid_t> children;
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        try {
            for (int round = 0; Clock::now() < deadline; ++round)
                C_ParticleFieldSet::Store(path, round % 2 == 0 ? *a : *b, 0);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    children.push_back(writer);
    int tallies[2];
    ASSERT_EQ(::pipe(tallies), 0);
    for (int process = 0; process < 2; ++process) {
        const pid_t reader = ::fork();
        ASSERT_GE(reader, 0);
        if (reader == 0) {
            const Tally tally = ReadUntil(path, deadline, whole);
            ::_exit(::write(tallies[1], &tally, sizeof tally) == sizeof tally ? 0 : 1);
        }
        children.push_back(reader);
    }
    std::vector<Tally> results(2);
    std::vector<std::thread> threads;
    for (Tally& result : results)
        threads.emplace_back([&] { result = ReadUntil(path, deadline, whole); });
    for (std::thread& thread : threads)
        thread.join();
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer or reader process failed";
    }
    for (int process = 0; process < 2; ++process) {
        Tally tally;
        ASSERT_EQ(::read(tallies[0], &tally, sizeof tally), ssize_t(sizeof tally));
        results.push_back(tally);
    }
    ::close(tallies[0]);
    ::close(tallies[1]);
    for (std::size_t r = 0; r < results.size(); ++r) {
        SCOPED_TRACE(r < 2 ? "reader thread " + std::to_string(r) : "reader process " + std::to_string(r - 2));
        EXPECT_GT(results[r].reads, 0);
        EXPECT_EQ(results[r].mixed, 0) << "of " << results[r].reads << " reads";
        EXPECT_EQ(results[r].failed, 0) << "of " << results[r].reads + results[r].failed << " reads";
    }
    const QByteArray last = ReadWhole(path, false);
    EXPECT_TRUE(last == whole[0] || last == whole[1]);
    EXPECT_EQ(StoreTest::EntriesOf(dir.path()), (QStringList{QStringLiteral("P"), QStringLiteral("P.set")}));
}

// A field loaded on demand, one of its snapshots read, then the set replaced by a store: the field
// still gives the times, particles and values of the set it opened, also for snapshots that it lets
// go and reads again, and also once the set object that loaded it has ended.
TEST_F(ReadsDuringSwaps, AFieldLoadedOnDemandReadsTheSetItOpenedAfterAStoreReplacesIt)
{
    const QString path = dir.filePath(QStringLiteral("P"));
    const auto a = Field(3, 1.0f);
    C_ParticleFieldSet::Store(path, *a, 0);
    RTE::DummyActivityControl control;
    std::unique_ptr<C_ParticleFieldSet> set = C_ParticleFieldSet::Open(path);
    const std::shared_ptr<const DataObjects::ParticleField> field = set->LoadParticleField(control, nullptr);
    ASSERT_TRUE(field->GetParticleFieldMemory().IsMemoryManagerUsed());
    const QByteArray before = Digest(*field);
    C_ParticleFieldSet::Store(path, *Field(5, 2.0f), 0);
    EXPECT_EQ(StoreTest::EntriesOf(dir.path()), (QStringList{QStringLiteral("P"), QStringLiteral("P.set")}));
    const auto released = [&] {
        for (unsigned int s = 0; s < field->GetParticleFieldMemory().RawSnapshotCount(); ++s)
            field->GetParticleFieldMemory().ClearSnapshot(s);
    };
    released();
    EXPECT_EQ(Digest(*field), before);
    set.reset();
    released();
    EXPECT_EQ(Digest(*field), before);
    EXPECT_EQ(C_ParticleFieldSet::Open(path)->LoadParticleField(control, nullptr)->BlockCount(), 5u);
}

// A recording copied over by one of two others again and again: the stream-set reader, alone and
// behind the stream set, opens one of them whole, never a corrupt set; a stream set replaced between
// its opening and its reader's says so.
TEST_F(ReadsDuringSwaps, StreamSetReadersOpenTheOldOrTheNewRecordingWhileCopiesReplaceIt)
{
    const QString path = dir.filePath(QStringLiteral("run"));
    QString index;
    for (const auto& [name, images] : {std::pair{"three", 3u}, std::pair{"five", 5u}}) {
        StreamSetFolders::Builder builder(dir.filePath(QString::fromLatin1(name)));
        builder.addFrameStream(4, 4, images);
        index = QFileInfo(builder.save()).fileName();
    }
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    ASSERT_TRUE(factory.Copy(dir.filePath(QStringLiteral("three")), path, false, true));
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(1500);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        for (int round = 0; Clock::now() < deadline; ++round)
            if (!factory.Copy(dir.filePath(QLatin1String(round % 2 == 0 ? "five" : "three")), path, false, true))
                ::_exit(1);
        ::_exit(0);
    }
    int reads = 0;
    int wrong = 0;
    for (int round = 0; Clock::now() < deadline; ++round) {
        unsigned int images = 0;
        if (round % 2 == 0) {
            const SetApi::Private::StreamSetReader reader(path + QLatin1Char('/') + index);
            images = reader.IsCorrupt() ? 0 : reader.GetImageCount();
        } else {
            try {
                images = SetApi::Private::StreamSet::Open(path)->getSize();
            } catch (const RTE::Exception& e) {
                EXPECT_TRUE(SaysReplaced(e, path)) << e.message().toStdString();
                continue;
            }
        }
        ++reads;
        wrong += images != 3 && images != 5;
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy failed";
    EXPECT_EQ(wrong, 0) << "of " << reads << " reads";
}


// ---- Image and stream sets opened before a copy replaced them.

using ReplacedSetFixtures::Digest;
using ReplacedSetFixtures::Digests;
using ReplacedSetFixtures::Kind;
using ReplacedSetFixtures::MakeSet;

std::string KindName(const testing::TestParamInfo<Kind>& info)
{
    return ReplacedSetFixtures::KindName(info.param);
}

class ReplacedSets : public ReplacedSetFixtures::UncachedSets<testing::TestWithParam<Kind>>
{
};

// Opened, read or not, then copied over by a larger set: the size and every item that the open set
// gives are those of the set it opened, or it raises naming the set; opened anew, the path gives the
// copy.
TEST_P(ReplacedSets, AnOpenSetGivesTheSetItOpenedOrSaysItWasReplaced)
{
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    const QString b = dir.filePath(QStringLiteral("B"));
    MakeSet(GetParam(), b, 5, 6, 200);
    const std::vector<std::string> itemsOfB = Digests(*factory.Open(b, false));
    for (const bool readFirst : {true, false}) {
        SCOPED_TRACE(readFirst ? "read before the copy" : "first read after the copy");
        const QString a = dir.filePath(QLatin1String(readFirst ? "A" : "A2"));
        MakeSet(GetParam(), a, 3, 4, 100);
        const std::vector<std::string> itemsOfA = Digests(*factory.Open(a, false));
        ASSERT_EQ(itemsOfA.size(), 3u);
        const std::shared_ptr<SetApi::I_Set> opened = factory.Open(a, false);
        if (readFirst) {
            EXPECT_EQ(Digest(*opened->LoadBuffer(0)), itemsOfA[0]);
        }
        ASSERT_TRUE(factory.Copy(b, a, false, true));
        int replaced = 0;
        try {
            EXPECT_EQ(opened->getSize(), 3u);
        } catch (const RTE::Exception& e) {
            EXPECT_TRUE(SaysReplaced(e, a)) << e.message().toStdString();
            ++replaced;
        }
        for (unsigned i = 0; i < 3; ++i) {
            try {
                EXPECT_EQ(Digest(*opened->LoadBuffer(i)), itemsOfA[i]) << "item " << i;
            } catch (const RTE::Exception& e) {
                EXPECT_TRUE(SaysReplaced(e, a)) << e.message().toStdString();
                ++replaced;
            }
        }
        // The old set is gone from the disk once the copy returns: nothing of it is left to give.
        EXPECT_EQ(replaced, readFirst ? 3 : 4);
        EXPECT_EQ(Digests(*factory.Open(a, false)), itemsOfB);
    }
}

// Two processes copy two sets of other sizes onto a set, each in turn, while two threads open it and
// read its size and every item again and again: every open gives a set, each item read is of the set
// that its open gave, whole, or the read says the set was replaced; no read fails otherwise, and
// every copy succeeds.
TEST_P(ReplacedSets, ReadersGetItemsOfTheSetTheyOpenedWhileCopiesReplaceIt)
{
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    const QString a = dir.filePath(QStringLiteral("A"));
    std::map<unsigned, std::vector<std::string>> bySize;
    const struct
    {
        const char* name;
        unsigned items;
        unsigned width;
        unsigned base;
    } sets[] = {{"A", 3, 4, 100}, {"B", 5, 6, 200}, {"C", 4, 5, 300}};
    for (const auto& set : sets) {
        const QString path = dir.filePath(QLatin1String(set.name));
        MakeSet(GetParam(), path, set.items, set.width, set.base);
        bySize[set.items] = Digests(*factory.Open(path, false));
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(2500);
    std::vector<pid_t> writers;
    for (int child = 0; child < 2; ++child) {
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // The two start apart, so that each copy replaces a set of the other size.
            for (int round = child; Clock::now() < deadline; ++round)
                if (!factory.Copy(dir.filePath(QLatin1String(round % 2 == 0 ? "B" : "C")), a, false, true))
                    ::_exit(10 + int(factory.getLastCopyResult()));
            ::_exit(0);
        }
        writers.push_back(writer);
    }
    struct Tally
    {
        int opens = 0;
        int none = 0;
        int items = 0;
        int wrong = 0;
        int replaced = 0;
        int failed = 0;
        QString failure;
    };
    std::vector<Tally> tallies(2);
    std::vector<std::thread> readers;
    for (Tally& tally : tallies)
        readers.emplace_back([&] {
            while (Clock::now() < deadline) {
                ++tally.opens;
                const std::shared_ptr<SetApi::I_Set> opened = factory.Open(a, false);
                if (!opened->IsOpen()) {
                    ++tally.none;
                    continue;
                }
                try {
                    const auto found = bySize.find(opened->getSize());
                    if (found == bySize.end()) {
                        ++tally.wrong;
                        continue;
                    }
                    for (unsigned i = 0; i < found->second.size(); ++i, ++tally.items)
                        tally.wrong += Digest(*opened->LoadBuffer(i)) != found->second[i];
                } catch (const RTE::Exception& e) {
                    if (SaysReplaced(e, a)) {
                        ++tally.replaced;
                    } else {
                        ++tally.failed;
                        tally.failure = e.message();
                    }
                }
            }
        });
    for (std::thread& reader : readers)
        reader.join();
    for (const pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a copy failed, result " << (WIFEXITED(status) ? WEXITSTATUS(status) - 10 : -1);
    }
    for (const Tally& tally : tallies) {
        EXPECT_GT(tally.items, 0);
        EXPECT_EQ(tally.none, 0) << "of " << tally.opens << " opens";
        EXPECT_EQ(tally.wrong, 0) << "of " << tally.items << " items";
        EXPECT_EQ(tally.failed, 0) << tally.failure.toStdString();
    }
}

// The step after which the swap step hook holds a swap, the pipe on which it says that it stopped
// there, and the pipe on which it waits for the word to go on.
int stoppedSwapStep = 0;
int stoppedSwapPipe = -1;
int goOnPipe = -1;

// Holds the swap after the step until told, and for a moment longer, in which the test meets it.
void StopSwapAfterStep(int step)
{
    if (step != stoppedSwapStep)
        return;
    char word = 's';
    (void)!::write(stoppedSwapPipe, &word, 1);
    (void)!::read(goOnPipe, &word, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// What meets a swap in its middle: an open, an open by a process of another user, which may not open
// the lock file that the swap holds and so reads without it, and a copy.
enum class Meets { Open, OpenByAnotherUser, Copy };

std::string MeetsName(Meets meets)
{
    return meets == Meets::Open ? "an open" : meets == Meets::Copy ? "a copy" : "an open by another user";
}

// Whether a child of the user 65534 opens the set through the factory and reads its items, as given;
// -1 where no child of that user reaches the set's folder.
int OpensAsNobody(const QString& set, const std::vector<std::string>& items)
{
    return AnotherUser::ExitCodeAsNobody(QFileInfo(set).absolutePath(), R_OK | X_OK, 2, [&] {
        const std::shared_ptr<SetApi::I_Set> opened = SetApi::C_SetFactory::Instance().Open(set, false);
        return !opened->IsOpen() ? 1 : Digests(*opened) == items ? 0 : 3;
    });
}

// A copy of B onto A held in the middle of its swap, after each of the renames that take the old set
// away and put the new folder in place: an open of A in another process waits for the swap and gives
// B, whole, and so does one that reads without the lock; a copy of C onto A waits for it too,
// succeeds, and leaves C.
TEST_P(ReplacedSets, OpensAndCopiesThatMeetASwapInItsMiddleWaitForIt)
{
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    // Another user may reach the sets, not change them.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString a = dir.filePath(QStringLiteral("A"));
    const QString b = dir.filePath(QStringLiteral("B"));
    const QString c = dir.filePath(QStringLiteral("C"));
    MakeSet(GetParam(), b, 5, 6, 200);
    MakeSet(GetParam(), c, 4, 5, 300);
    const std::vector<std::string> itemsOfB = Digests(*factory.Open(b, false));
    const std::vector<std::string> itemsOfC = Digests(*factory.Open(c, false));
    // The renames: the old folder aside, its ".set" file aside, the new folder in place.
    const struct
    {
        int step;
        bool folder;
        bool file;
    } stops[] = {{1, false, true}, {2, false, false}, {3, true, false}};
    for (const auto& stop : stops)
        for (const Meets meets : {Meets::Open, Meets::OpenByAnotherUser, Meets::Copy}) {
            SCOPED_TRACE(MeetsName(meets) + " after rename " + std::to_string(stop.step));
            if (meets == Meets::OpenByAnotherUser && ::geteuid() != 0)
                continue;
            MakeSet(GetParam(), a, 3, 4, 100);
            int stopped[2];
            int goOn[2];
            ASSERT_EQ(::pipe(stopped), 0);
            ASSERT_EQ(::pipe(goOn), 0);
            const pid_t writer = ::fork();
            ASSERT_GE(writer, 0);
            if (writer == 0) {
                stoppedSwapStep = stop.step;
                stoppedSwapPipe = stopped[1];
                goOnPipe = goOn[0];
                RTE::FileSystem::SetSwapStepHook(&StopSwapAfterStep);
                ::_exit(factory.Copy(b, a, false, true) ? 0 : 1);
            }
            ::close(stopped[1]);
            ::close(goOn[0]);
            char word = 0;
            const bool reached = ::read(stopped[0], &word, 1) == 1;
            ::close(stopped[0]);
            EXPECT_TRUE(reached) << "the copy ended before the step";
            EXPECT_EQ(QFileInfo::exists(a), stop.folder);
            EXPECT_EQ(QFileInfo::exists(a + QStringLiteral(".set")), stop.file);
            EXPECT_EQ(::write(goOn[1], &word, 1), 1);
            ::close(goOn[1]);
            if (meets == Meets::Copy) {
                EXPECT_TRUE(factory.Copy(c, a, false, true)) << "result " << int(factory.getLastCopyResult());
            } else if (meets == Meets::OpenByAnotherUser) {
                const int opened = OpensAsNobody(a, itemsOfB);
                EXPECT_TRUE(opened == 0 || opened == -1) << (opened == 1 ? "no set" : "not the new set whole");
            } else {
                const std::shared_ptr<SetApi::I_Set> opened = factory.Open(a, false);
                ASSERT_TRUE(opened->IsOpen());
                EXPECT_EQ(Digests(*opened), itemsOfB);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(writer, &status, 0), writer);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the held copy failed";
            EXPECT_EQ(Digests(*factory.Open(a, false)), meets == Meets::Copy ? itemsOfC : itemsOfB);
            ASSERT_TRUE(factory.Remove(a));
        }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReplacedSets, testing::Values(Kind::Images, Kind::Streams), KindName);

} // namespace

} // namespace reads_during_swaps_test_file
