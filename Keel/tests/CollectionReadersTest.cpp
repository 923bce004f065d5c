// Readers of collections of many items: the work they count grows linearly with the items,
// and the large inputs read within bounded memory.
#include "Keel/CycleTimestamps.h"
#include "Keel/Parameter/C_DoubleList.h"
#include "Keel/Parameter/C_Tree.h"
#include "Keel/Parameter/ParameterStorage.h"
#include "Keel/Recipes.h"
#include "Keel/SettingsStringBasedDocument.h"

#include "ChildPeakMemory.h"
#include "CycleTimestampsFileBuilder.h"
#include "ReadWorkTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

QString TocText(int recipes)
{
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<root>\n");
    for (int i = 0; i < recipes; ++i)
        text += QStringLiteral("<Recipes index=\"%1\"><Id class=\"string\" value=\"{%2-0000-4000-8000-000000000000}\"/>"
                               "<Label class=\"string\" value=\"r%1\"/></Recipes>\n")
                    .arg(i)
                    .arg(i, 8, 16, QLatin1Char('0'));
    return text + QStringLiteral("</root>\n");
}

std::size_t ReadRecipes(const QString& text)
{
    QTemporaryDir folder;
    QFile toc(folder.path() + QStringLiteral("/toc.xml"));
    if (!toc.open(QIODevice::WriteOnly) || toc.write(text.toUtf8()) < 0)
        return 0;
    toc.close();
    const RTE::Recipes recipes(folder.path());
    const std::vector<QUuid> ids = recipes.allRecipes(RTE::Recipes::All);
    EXPECT_EQ(recipes.recipe(ids.back(), RTE::Recipes::All).label, QStringLiteral("r%1").arg(ids.size() - 1));
    return ids.size();
}

TEST(CollectionReaders, RecipeListScalesLinearly)
{
    ExpectLinearWork([](int items) { EXPECT_EQ(ReadRecipes(TocText(items)), std::size_t(items)); }, 10000);
}

QString NumberListText(int values)
{
    QString text = QStringLiteral("<root><Tree class=\"ParameterTree\"><Root version=\"1\" class=\"list\">"
                                  "<item index=\"0\" class=\"DoubleList\"><Name class=\"string\" value=\"list\"/>"
                                  "<Values version=\"1\" class=\"list\">\n");
    for (int i = 0; i < values; ++i)
        text += QStringLiteral("<item index=\"%1\" class=\"double\" value=\"%2\"/>\n").arg(i).arg(i % 10);
    return text + QStringLiteral("</Values><Min class=\"double\" value=\"0\"/><Max class=\"double\" value=\"10\"/>"
                                 "</item></Root></Tree></root>");
}

std::vector<double> ReadNumberList(const QString& text)
{
    const Storage::SettingsStringBasedDocument document(text);
    std::shared_ptr<RTE::Parameter::C_Tree> tree;
    Storage::DeserializeFrom(*document.GetNode(QStringLiteral("Tree")), tree);
    std::vector<double> values;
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
            for (const QString& name : names)
                ASSERT_EQ(document.Get(name, -1), name.mid(1).toInt());
        },
        10000);
}

// A full 720-degree cycle with a CDM every degree; the steps are packed into 100 to 340 degrees.
cycletest::CurrentForm PprCycle(int steps)
{
    constexpr std::int64_t us = 1000000;
    cycletest::CurrentForm form;
    form.start = 0;
    form.nextStart = 720 * us;
    for (std::int64_t c = 0; c < 720; ++c)
        form.cdms.push_back(c * us);
    const double width = 240.0 / steps;
    for (int s = 0; s < steps; ++s)
        form.steps.push_back({100 + s * width, 720, 100 + s * width + width / 2, 720});
    return form;
}

RTE::CycleTimestamps Load(const QByteArray& bytes)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    return RTE::CycleTimestamps::load(device);
}

// Exposures between -360 and 0 degrees lie in no step.
QByteArray ExposuresInNoStep(int steps, int exposures)
{
    cycletest::CurrentForm form = PprCycle(steps);
    constexpr std::int64_t span = 360000000;
    for (int e = 0; e < exposures; ++e)
        form.exposures.push_back(std::int64_t(e) * (span / exposures));
    return cycletest::Assemble(form);
}

TEST(CollectionReaders, TimestampsWithExposuresInNoStepScaleLinearly)
{
    ExpectLinearWork(
        [](int steps) {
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
        expected[form.exposures.size()] = std::uint64_t(s);
        form.exposures.push_back(time(100 + s * width + width / 4));
        form.exposures.push_back(time(100 + s * width + width * 3 / 4));
    }
    std::uint64_t work = 0;
    const RTE::CycleTimestamps cycle = [&] {
        const std::uint64_t before = RTE::ReadWork();
        RTE::CycleTimestamps loaded = Load(cycletest::Assemble(form));
        work = RTE::ReadWork() - before;
        return loaded;
    }();
    EXPECT_EQ(cycle.exposureToPprMap(), expected);
    EXPECT_LE(work, 4u * unsigned(steps));
}

// The largest inputs read within bounded memory in a child process.
TEST(CollectionReaders, LargeInputsReadWithinBoundedMemory)
{
    const QString toc = TocText(20000);
    const QString list = NumberListText(20000);
    const QByteArray timestamps = ExposuresInNoStep(64000, 256000);
    const ChildOutcome outcome = RunInChild([&] {
        return std::to_string(ReadRecipes(toc)) + " " + std::to_string(ReadNumberList(list).size()) + " "
             + std::to_string(Load(timestamps).exposureCount());
    });
    EXPECT_EQ(outcome.answer, "20000 20000 256000");
    EXPECT_LT(outcome.peakMegabytes, 256);
}

} // namespace
