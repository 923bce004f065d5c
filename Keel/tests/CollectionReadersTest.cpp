// Readers of collections of many items: the work they count grows linearly with the items,
// and the large inputs read within bounded memory.
#include "Keel/CycleTimestamps.h"
#include "Keel/Parameter/C_DoubleList.h"
#include "Keel/Parameter/C_Tree.h"
#include "Keel/Parameter/ParameterStorage.h"
#include "Keel/Recipes.h"
#include "Keel/SettingsStringBasedDocument.h"

#include "ChildPeakMemory.h"
#include "CollectionInputs.h"
#include "ReadWorkTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace collection_readers_test_file {

namespace {

// Recipes reads from a folder, so the text goes into a temporary "toc.xml" first. The text must
// hold at least one recipe, because the last id is looked up.
std::size_t ReadRecipes(const QString& text)
{
    QTemporaryDir folder;
    QFile toc(folder.path() + QStringLiteral("/toc.xml"));
    if (!toc.open(QIODevice::WriteOnly) || toc.write(text.toUtf8()) < 0)
        return 0;
    // Closing flushes what QFile still buffers, before Recipes opens the same file by its path.
    toc.close();
    const RTE::Recipes recipes(folder.path());
    const std::vector<QUuid> ids = recipes.allRecipes(RTE::Recipes::All);
    // TocText labels each recipe with its index, so the last of 10000 ids must lead to "r9999".
    // This checks the order of the ids as well as the lookup.
    EXPECT_EQ(recipes.recipe(ids.back(), RTE::Recipes::All).label, QStringLiteral("r%1").arg(ids.size() - 1));
    return ids.size();
}

TEST(CollectionReaders, RecipeListScalesLinearly)
{
    // The count is checked along with the work, so a reader that skipped items could not pass by
    // doing less.
    ExpectLinearWork([](int items) { EXPECT_EQ(ReadRecipes(TocText(items)), std::size_t(items)); }, 10000);
}

std::vector<double> ReadNumberList(const QString& text)
{
    const Storage::SettingsStringBasedDocument document(text);
    std::shared_ptr<RTE::Parameter::C_Tree> tree;
    Storage::DeserializeFrom(*document.GetNode(QStringLiteral("Tree")), tree);
    std::vector<double> values;
    // A missing tree or list gives an empty result, which the callers see as a wrong count.
    if (const auto list = tree ? tree->GetDoubleList(QStringLiteral("list")) : nullptr)
        for (std::size_t i = 0; i < list->GetSize(); ++i)
            values.push_back(list->GetValue(i));
    return values;
}

TEST(CollectionReaders, ParameterTreeNumberListScalesLinearly)
{
    ExpectLinearWork(
        [](int items) {
            const std::vector<double> values = ReadNumberList(NumberListText(items));
            ASSERT_EQ(values.size(), std::size_t(items));
            // NumberListText writes i % 10 as value i, so the last of 10000 values is 9.
            EXPECT_EQ(values[std::size_t(items) - 1], double((items - 1) % 10));
        },
        10000);
}

// Many distinct keys under one element: listing and looking them up one by one.
TEST(CollectionReaders, ManyKeysOfOneNodeScaleLinearly)
{
    ExpectLinearWork(
        [](int items) {
            QString text = QStringLiteral("<root>");
            for (int i = 0; i < items; ++i)
                text += QStringLiteral("<k%1 class=\"int32\" value=\"%1\"/>").arg(i);
            const Storage::SettingsStringBasedDocument document(text + QStringLiteral("</root>"));
            const QStringList names = document.GetChildrenNames();
            ASSERT_EQ(names.size(), items);
            // The key "k12" holds 12, so the number is taken from the name itself. The default of
            // -1 differs from every stored value and exposes a failed lookup.
            for (const QString& name : names)
                ASSERT_EQ(document.Get(name, -1), name.mid(1).toInt());
        },
        10000);
}

RTE::CycleTimestamps Load(const QByteArray& bytes)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    return RTE::CycleTimestamps::load(device);
}

TEST(CollectionReaders, TimestampsWithExposuresInNoStepScaleLinearly)
{
    ExpectLinearWork(
        [](int steps) {
            // Four exposures per step, all before 0 degrees while the steps begin at 100: a search
            // through the steps finds nothing for any of them.
            const RTE::CycleTimestamps cycle = Load(ExposuresInNoStep(steps, 4 * steps));
            EXPECT_EQ(cycle.exposureCount(), 4u * unsigned(steps));
            EXPECT_TRUE(cycle.exposureToPprMap().empty());
        },
        32000);
}

// Every step holds one exposure at its middle and a gap between two steps another: the
// exposures in the steps map to them, whatever the unmapped ones between.
TEST(CollectionReaders, TimestampsMapEveryExposureOfManySteps)
{
    constexpr int steps = 20000;
    cycletest::CurrentForm form = PprCycle(steps);
    std::map<std::uint64_t, std::uint64_t> expected;
    const double width = 240.0 / steps;
    for (int s = 0; s < steps; ++s) {
        // An angle a lies at (a + 360) µs; the times are whole picoseconds.
        const auto time = [](double angle) { return std::int64_t((angle + 360) * 1e6); };
        // The index is taken before the two exposures are added, so step s expects exposure 2 * s;
        // the odd indices lie in gaps and must not appear in the map.
        expected[form.exposures.size()] = std::uint64_t(s);
        // Each step fills the first half of its width. With 20000 steps the width is 0.012
        // degrees: step 0 covers 100 to 100.006, its exposure lies at 100.003 and the one in the
        // gap at 100.009.
        form.exposures.push_back(time(100 + s * width + width / 4));
        form.exposures.push_back(time(100 + s * width + width * 3 / 4));
    }
    std::uint64_t work = 0;
    const RTE::CycleTimestamps cycle = [&] {
        // The counter keeps running between reads, so only the difference belongs to this load.
        const std::uint64_t before = RTE::ReadWork();
        RTE::CycleTimestamps loaded = Load(cycletest::Assemble(form));
        work = RTE::ReadWork() - before;
        return loaded;
    }();
    EXPECT_EQ(cycle.exposureToPprMap(), expected);
    // The limit is 80000 for 20000 steps and 40000 exposures; work that grew with the product of
    // the two would exceed it by far.
    EXPECT_LE(work, 4u * unsigned(steps));
}

// The largest inputs read within bounded memory in a child process.
TEST(CollectionReaders, LargeInputsReadWithinBoundedMemory)
{
    const QString toc = TocText(20000);
    const QString list = NumberListText(20000);
    const QByteArray timestamps = ExposuresInNoStep(64000, 256000);
    // The inputs are built before the fork, so the child shares them and only reads.
    const ChildOutcome outcome = RunInChild([&] {
        return std::to_string(ReadRecipes(toc)) + " " + std::to_string(ReadNumberList(list).size()) + " "
             + std::to_string(Load(timestamps).exposureCount());
    });
    // Failed expectations inside the child do not reach this process; only its answer does. The
    // counts are therefore compared here, which also catches a child that did not finish.
    EXPECT_EQ(outcome.answer, "20000 20000 256000");
    EXPECT_LT(outcome.peakMegabytes, ResidentLimitMegabytes);
}

} // namespace

} // namespace collection_readers_test_file
