// The swaps that put one set in the place of another, or under another name, cut off by SIGKILL:
// after its journal alone and after each of its renames, every store, copy onto a set, move and
// rename is finished by the next open of either set (or the next store), which finds the set whole
// and leaves nothing of the swap behind; a move killed at random moments leaves whole sets only.
#include "ParticleSetStoreSupport.h"

#include "Cohort/C_Set.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/ParticleFieldSet.h"
#include "Cohort/ScatterPlotSet.h"
#include "Keel/DummyActivityControl.h"
#include "Keel/tests/QStringPrinter.h"
#include "Keel/tests/StoreTestSupport.h"
#include "Stratum/I_Buffer.h"
#include "Tessera/ParticleField.h"
#include "Tessera/ScatterPlot.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace cut_off_swaps_test_file {

namespace {

namespace FS = RTE::FileSystem;
using SetApi::C_ParticleFieldSet;
using SetApi::C_Set;
using SetApi::C_SetFactory;
using SetApi::I_Set;
using ParticleSetStore::Field;
using ParticleSetStore::ParticlesIn;

std::unique_ptr<BufferApi::I_Buffer> Buffer()
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    buffer->CreateImageFrame(4, 4, 1, BufferApi::DT_WORD);
    return buffer;
}

void WriteImageSet(const QString& path, unsigned int items)
{
    C_Set set(path, QStringLiteral("images"), I_Set::SET_TYPE_IMAGE);
    for (unsigned int i = 0; i < items; ++i)
        set.StoreBuffer(Buffer().get(), i);
}

// The items of the set as the factory opens it; -1 when there is none.
int ItemsOf(const QString& path)
{
    const std::shared_ptr<I_Set> set = C_SetFactory::Instance().Open(path, false);
    return set->IsOpen() ? int(set->getSize()) : -1;
}

void WriteScatterSet(const QString& path, unsigned int plots)
{
    const auto set = SetApi::ScatterPlotSet::Create(path, QStringLiteral("scatter"), false);
    for (unsigned int n = 0; n < plots; ++n) {
        DataObjects::ScatterPlot::Points points;
        for (unsigned int p = 0; p < 10; ++p)
            points.emplace_back(std::vector<DataObjects::ScatterPlotValue>{{double(n + p), true}});
        set->AppendScatterPlot(DataObjects::ScatterPlot(points, {}, {}));
    }
    set->Close();
}

// An operation that swaps sets in a folder: the sets before it, the operation, what the folder holds
// once it is done, and the ways in which the next one meets the sets (each to be tried after a kill).
struct Operation
{
    const char* name;
    std::function<void(const QString& folder)> before;
    std::function<void(const QString& folder)> run;
    std::function<void(const QString& folder)> expectDone;
    std::vector<std::pair<const char*, std::function<void(const QString& folder)>>> nextOnes;
};

QString In(const QString& folder, const char* name)
{
    return folder + QLatin1Char('/') + QLatin1String(name);
}

void ExpectEntries(const QString& folder, const QStringList& names)
{
    EXPECT_EQ(StoreTest::EntriesOf(folder), StoreTest::Sorted(names));
}

const std::vector<Operation>& Operations()
{
    C_SetFactory& factory = C_SetFactory::Instance();
    const auto openT = std::make_pair("open of the target", [](const QString& f) { ItemsOf(In(f, "T")); });
    static const std::vector<Operation> operations = {
        {"store of a particle field over a set",
         [](const QString& f) { C_ParticleFieldSet::Store(In(f, "T"), *Field(3), 0); },
         [](const QString& f) { C_ParticleFieldSet::Store(In(f, "T"), *Field(5), 0); },
         [](const QString& f) {
             EXPECT_EQ(ParticlesIn(In(f, "T")), 5);
             ExpectEntries(f, {QStringLiteral("T"), QStringLiteral("T.set")});
         },
         {{"load of the set", [](const QString& f) { ParticlesIn(In(f, "T")); }},
          {"next store", [](const QString& f) { C_ParticleFieldSet::Store(In(f, "T"), *Field(5), 0); }}}},
        {"store of a scatter-plot set over another", [](const QString& f) { WriteScatterSet(In(f, "T"), 2); },
         [](const QString& f) { WriteScatterSet(In(f, "T"), 3); },
         [](const QString& f) {
             EXPECT_EQ(SetApi::ScatterPlotSet::Open(In(f, "T"))->getSize(), 3u);
             ExpectEntries(f, {QStringLiteral("T"), QStringLiteral("T.set")});
         },
         {openT}},
        {"copy onto a set",
         [](const QString& f) {
             WriteImageSet(In(f, "S"), 4);
             WriteImageSet(In(f, "T"), 1);
         },
         [&factory](const QString& f) { factory.Copy(In(f, "S"), In(f, "T"), false, true); },
         [](const QString& f) {
             EXPECT_EQ(ItemsOf(In(f, "T")), 4);
             EXPECT_EQ(ItemsOf(In(f, "S")), 4);
             ExpectEntries(f, {QStringLiteral("S"), QStringLiteral("S.set"), QStringLiteral("T"),
                               QStringLiteral("T.set")});
         },
         {openT}},
        {"move onto a set",
         [](const QString& f) {
             WriteImageSet(In(f, "S"), 4);
             WriteImageSet(In(f, "T"), 1);
         },
         [&factory](const QString& f) { factory.Move(In(f, "S"), In(f, "T"), false); },
         [](const QString& f) {
             EXPECT_EQ(ItemsOf(In(f, "T")), 4);
             ExpectEntries(f, {QStringLiteral("T"), QStringLiteral("T.set")});
         },
         {openT, {"open of the source", [](const QString& f) { ItemsOf(In(f, "S")); }}}},
        {"move to a free name", [](const QString& f) { WriteImageSet(In(f, "S"), 4); },
         [&factory](const QString& f) { factory.Move(In(f, "S"), In(f, "T"), false); },
         [](const QString& f) {
             EXPECT_EQ(ItemsOf(In(f, "T")), 4);
             ExpectEntries(f, {QStringLiteral("T"), QStringLiteral("T.set")});
         },
         {openT, {"open of the source", [](const QString& f) { ItemsOf(In(f, "S")); }}}},
        {"rename", [](const QString& f) { WriteImageSet(In(f, "S"), 4); },
         [&factory](const QString& f) { factory.Rename(In(f, "S"), QStringLiteral("T")); },
         [](const QString& f) {
             EXPECT_EQ(ItemsOf(In(f, "T")), 4);
             ExpectEntries(f, {QStringLiteral("T"), QStringLiteral("T.set")});
         },
         {openT, {"open of the old name", [](const QString& f) { ItemsOf(In(f, "S")); }}}},
    };
    return operations;
}

class CutOffSwaps : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        C_SetFactory::Instance().EnableCache(false);
    }
    void TearDown() override { C_SetFactory::Instance().EnableCache(true); }

    // A folder of its own for a case, copied from the sets that `before` made once.
    QString caseFolder(const Operation& operation)
    {
        const QString fixture = dir.filePath(QString::fromLatin1(operation.name).replace(u' ', u'_'));
        if (!QFileInfo::exists(fixture)) {
            QDir().mkpath(fixture);
            operation.before(fixture);
        }
        const QString folder = dir.filePath(QString::number(++m_cases));
        std::filesystem::copy(QFile::encodeName(fixture).toStdString(), QFile::encodeName(folder).toStdString(),
                              std::filesystem::copy_options::recursive);
        return folder;
    }

    QTemporaryDir dir;

private:
    int m_cases = 0;
};

TEST_F(CutOffSwaps, EveryStepOfEverySwapIsFinishedByTheNextOneThatMeetsTheSets)
{
    for (const Operation& operation : Operations()) {
        for (const auto& [way, next] : operation.nextOnes) {
            int steps = 0;
            for (int step = 0;; ++step) {
                SCOPED_TRACE(std::string(operation.name) + ", cut off after step " + std::to_string(step) + ", then "
                             + way);
                const QString folder = caseFolder(operation);
                if (!StoreTest::CutOffAt(step, [&] { operation.run(folder); }))
                    break;
                ++steps;
                const StoreTest::SwapLog log;
                next(folder);
                operation.expectDone(folder);
                EXPECT_EQ(StoreTest::PartsIn(folder), QStringList());
                ASSERT_EQ(log.lines().size(), 1);
                EXPECT_TRUE(log.lines().front().contains(QStringLiteral("cut off after %1 of").arg(step)))
                    << log.lines().front().toStdString();
            }
            EXPECT_GE(steps, 3) << operation.name;
        }
    }
}

// Moves onto a set, each of a fresh copy of a source set, killed at random moments: the target opens
// with its old items or the moved ones, a source that is there opens with all of its items, and the
// next move leaves nothing of the killed ones.
TEST_F(CutOffSwaps, MovesOntoASetKilledAtRandomLeaveWholeSets)
{
    const QString folder = dir.path();
    const QString origin = dir.filePath(QStringLiteral("origin"));
    const QString source = dir.filePath(QStringLiteral("S"));
    const QString target = dir.filePath(QStringLiteral("T"));
    WriteImageSet(origin, 4);
    WriteImageSet(target, 1);
    C_SetFactory& factory = C_SetFactory::Instance();
    const auto move = [&](int) {
        ASSERT_TRUE(factory.Copy(origin, source, false, true));
        ASSERT_TRUE(factory.Move(source, target, false));
    };
    std::mt19937 random(88);
    std::uniform_int_distribution<int> microseconds(0, 3000);
    for (int kill = 0; kill < 300; ++kill) {
        const std::chrono::microseconds delay(microseconds(random));
        SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " microseconds");
        StoreTest::KillStoresAfter(delay, move);
        const int moved = ItemsOf(target);
        EXPECT_TRUE(moved == 1 || moved == 4) << moved;
        const int left = ItemsOf(source);
        EXPECT_TRUE(left == -1 || left == 4) << left;
        EXPECT_EQ(ItemsOf(origin), 4);
    }
    move(0);
    EXPECT_EQ(ItemsOf(target), 4);
    EXPECT_EQ(StoreTest::PartsIn(folder), QStringList());
    ExpectEntries(folder, {QStringLiteral("T"), QStringLiteral("T.set"), QStringLiteral("origin"),
                           QStringLiteral("origin.set")});
}

} // namespace

} // namespace cut_off_swaps_test_file
