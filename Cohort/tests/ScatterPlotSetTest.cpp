/*
 * Checks that scatter plots survive the way to disk and back and that the stored bytes follow a
 * fixed layout. Plots are generated from a few numbers, written through a set, and compared both
 * with a data file built independently by the fixtures and with what a newly opened set loads. A
 * set takes plots until it is closed or destroyed; only then does the data file get its table of
 * record offsets, which loading relies on. Scales and attributes lie in files of their own beside
 * the data. Further tests feed in hand-made or damaged data files and pin the refusals.
 */
#include "Cohort/C_SetFactory.h"
#include "Cohort/ScatterPlotSet.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/AttributeValue.h"
#include "Tessera/GlobalAndFrameAttributes.h"

#include "PlotSetFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace scatter_plot_set_test_file {

namespace {

using DataObjects::ScatterPlot;
using SetApi::ScatterPlotSet;
namespace Fixtures = PlotSetFixtures;

// Plot p of the given point count and dimension, its values telling plot, point and
// coordinate apart, every third value invalid.
Fixtures::ScatterPoints pointsOf(unsigned int p, unsigned int count, unsigned int dimension)
{
    Fixtures::ScatterPoints points;
    for (unsigned int n = 0; n < count; ++n) {
        Fixtures::ScatterPoint point;
        // Plot 2, point 1, coordinate 1 gives 201.125, and as (1 + 1) % 3 is 2 it is marked
        // invalid. Steps of 0.125 are exact in binary, so the tests can compare for equality.
        for (unsigned int d = 0; d < dimension; ++d)
            point.push_back({100.0 * p + n + 0.125 * d, (n + d) % 3 != 2});
        points.push_back(point);
    }
    return points;
}

// Here p only shapes scales, titles and the note, not the points. A test can therefore combine the
// same points with different scales, or the reverse.
ScatterPlot plotOf(const Fixtures::ScatterPoints& points, unsigned int p)
{
    ScatterPlot::Points values;
    for (const Fixtures::ScatterPoint& point : points) {
        std::vector<DataObjects::ScatterPlotValue> coordinates;
        for (const Fixtures::ScatterValue& value : point)
            coordinates.push_back({value.value, value.valid});
        values.emplace_back(coordinates);
    }
    // The first point decides the dimension for the whole plot. Without points there are no scales
    // or titles either.
    const unsigned int dimension = points.empty() ? 0 : unsigned(points[0].size());
    ScatterPlot::Scales scales;
    ScatterPlot::Titles titles;
    for (unsigned int d = 0; d < dimension; ++d) {
        // The factor tells the axes apart and the offset the plots, so a scale taken from the
        // wrong file or the wrong plot would show.
        scales.emplace_back(0.5 + d, -1.0 * p, QStringLiteral("mm"), QStringLiteral("axis %1").arg(d));
        titles.push_back(QStringLiteral("title %1 of %2").arg(d).arg(p));
    }
    ScatterPlot plot(values, scales, titles);
    plot.Attributes().setAttributeValue("Note", QStringLiteral("plot %1").arg(p));
    return plot;
}

// Each test has its own temporary folder, in which the set consists of a .set file and a folder of
// the same name.
class ScatterPlotSetTest : public ::testing::Test
{
protected:
    QString setPath() const { return folder.path() + QStringLiteral("/plots"); }
    QString dataFile() const { return setPath() + QStringLiteral("/data.scatterplot"); }

    // Puts a stored set in place around the given data bytes without using the writer. It writes
    // no scale files, so it suits tests that look at the data file or at refusals.
    void writeSet(const QByteArray& data)
    {
        // The folder has to exist before the files inside it can be written.
        QDir().mkpath(setPath());
        FileTest::write(setPath() + QStringLiteral(".set"),
                        Fixtures::SetFile(setPath(), "SET_TYPE_ID_SCATTER_PLOT"));
        FileTest::write(dataFile(), data);
        FileTest::write(setPath() + QStringLiteral("/attributes.attr"), SideStreamFixtures::AttrFile({{}}));
    }

    QTemporaryDir folder;
};

struct RoundTripCase
{
    const char* name;
    // Also decides the version number at the start of the data file: 1 for a shared size, 2 when
    // each plot has its own.
    bool constantSize;
    // Point count and dimension of each plot.
    std::vector<std::pair<unsigned int, unsigned int>> plots;
};

TEST_F(ScatterPlotSetTest, PlotsComeBackAndTheFileFollowsTheLayout)
{
    const std::vector<RoundTripCase> cases = {
        {"one plot of one 2-D point", true, {{1, 2}}},
        {"several 3-D plots, odd point count", true, {{3, 3}, {3, 3}, {3, 3}}},
        {"several 2-D plots, even point count", true, {{4, 2}, {4, 2}}},
        {"own point counts", false, {{1, 2}, {4, 2}, {3, 2}}},
        {"own point counts in 3-D", false, {{2, 3}, {5, 3}}},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rounds share one path, so the files of the previous case are cleared away first.
        QDir(setPath()).removeRecursively();
        std::vector<Fixtures::ScatterPoints> expected;
        {
            std::unique_ptr<ScatterPlotSet> set = ScatterPlotSet::Create(setPath(), QStringLiteral("T"), c.constantSize);
            for (unsigned int p = 0; p < c.plots.size(); ++p) {
                expected.push_back(pointsOf(p, c.plots[p].first, c.plots[p].second));
                set->AppendScatterPlot(plotOf(expected.back(), p));
            }
            // The table and the final header are only in the file after this, and the byte
            // comparison below needs both.
            set->Close();
        }
        // The expected bytes come from the fixtures and not from the set's own code, so a layout
        // error shared by writer and reader would still be found.
        EXPECT_EQ(FileTest::read(dataFile()), Fixtures::ScatterDataFile(c.constantSize ? 1 : 2, expected));

        std::unique_ptr<ScatterPlotSet> set = ScatterPlotSet::Open(setPath());
        ASSERT_EQ(set->getSize(), c.plots.size());
        EXPECT_EQ(set->GetTitle(), QStringLiteral("T"));
        // Backwards, so that no plot is found by reading the ones before it.
        for (unsigned int p = unsigned(c.plots.size()); p-- > 0;) {
            const ScatterPlot loaded = set->LoadScatterPlot(p);
            const ScatterPlot original = plotOf(expected[p], p);
            // An assertion and not an expectation, since the loops below index both plots with the
            // same counts.
            ASSERT_EQ(loaded.GetPointCount(), original.GetPointCount());
            for (unsigned int n = 0; n < loaded.GetPointCount(); ++n) {
                ASSERT_EQ(loaded.GetPoint(n).GetDimension(), original.GetPoint(n).GetDimension());
                for (unsigned int d = 0; d < loaded.GetPoint(n).GetDimension(); ++d) {
                    EXPECT_EQ(loaded.GetPoint(n).values[d].value, original.GetPoint(n).values[d].value);
                    EXPECT_EQ(loaded.GetPoint(n).values[d].valid, original.GetPoint(n).values[d].valid);
                }
            }
            ASSERT_EQ(loaded.GetScales().size(), original.GetScales().size());
            for (unsigned int d = 0; d < loaded.GetScales().size(); ++d) {
                EXPECT_EQ(loaded.GetScales()[d], original.GetScales()[d]);
                EXPECT_EQ(loaded.GetTitle(d), original.GetTitle(d));
            }
            EXPECT_EQ(loaded.Attributes().attributeValue("Note").toString(), QStringLiteral("plot %1").arg(p));
            EXPECT_EQ(loaded.Attributes().attributeValue("LoadSet").toString(), setPath());
            // The stored index counts from 1, so plot 0 carries "1".
            EXPECT_EQ(loaded.Attributes().attributeValue("LoadSetIndex").toString(), QString::number(p + 1));
        }
    }
}

TEST_F(ScatterPlotSetTest, PercentSignsInTheFolderNameAreText)
{
    // If the path were ever used as a pattern for QString::arg, these markers would be replaced by
    // the arguments and the files would end up elsewhere.
    const QString path = folder.path() + QStringLiteral("/plots%1%2");
    const Fixtures::ScatterPoints points = pointsOf(0, 2, 2);
    {
        std::unique_ptr<ScatterPlotSet> set = ScatterPlotSet::Create(path, QStringLiteral("T"), true);
        set->AppendScatterPlot(plotOf(points, 0));
    }
    // The second axis is the telling one: its file name has a number put in beside the folder's
    // own percent signs.
    EXPECT_TRUE(QFile::exists(path + QStringLiteral("/scales1.scales")));
    const ScatterPlot loaded = ScatterPlotSet::Open(path)->LoadScatterPlot(0);
    ASSERT_EQ(loaded.GetScales().size(), 2u);
    EXPECT_EQ(loaded.GetScales()[1], plotOf(points, 0).GetScales()[1]);
}

TEST_F(ScatterPlotSetTest, ConstantSizeSetKeepsItsShapeInTheHeader)
{
    std::unique_ptr<ScatterPlotSet> set = ScatterPlotSet::Create(setPath(), QStringLiteral("T"), true);
    for (unsigned int p = 0; p < 3; ++p)
        set->AppendScatterPlot(plotOf(pointsOf(p, 4, 2), p));
    // The first plot fixed the size at 4 points of dimension 2. Point count and dimension are
    // refused separately, each with its own message.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set->AppendScatterPlot(plotOf(pointsOf(3, 5, 2), 3)); }),
              QStringLiteral("Size of ScatterPlot may not change"));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set->AppendScatterPlot(plotOf(pointsOf(3, 4, 3), 3)); }),
              QStringLiteral("Dimension of points of ScatterPlot may not change"));
    // Destroying the set closes it. Both refused plots must have left no trace in the bytes
    // examined below.
    set.reset();

    const QByteArray data = FileTest::read(dataFile());
    // One point takes 4 bytes for its value count and 2 values of 16 bytes, 36 in all, so a plot
    // of 4 points takes 144.
    const std::uint64_t record = 4 * (4 + 32);
    Fixtures::Bytes header;
    // Version 1, 3 plots, 4 points, dimension 2, and then the offset of the table: 24 + 3 * 144 =
    // 456.
    header.u32(1).u32(3).u32(4).u32(2).u64(24 + 3 * record);
    EXPECT_EQ(data.left(24), QByteArray(header));
    Fixtures::Bytes table;
    // The records follow the 24-byte header without gaps, at 24, 168 and 312. With three offsets
    // of 8 bytes the file ends at 480.
    table.u64(24).u64(24 + record).u64(24 + 2 * record);
    EXPECT_EQ(data.size(), qsizetype(24 + 3 * record + 24));
    EXPECT_EQ(data.right(24), QByteArray(table));
    EXPECT_TRUE(QFile::exists(setPath() + QStringLiteral("/scales0.scales")));
    EXPECT_TRUE(QFile::exists(setPath() + QStringLiteral("/scales1.scales")));
    // There is one scale file per axis. The refused 3-D plot must not have brought a third one
    // into being.
    EXPECT_FALSE(QFile::exists(setPath() + QStringLiteral("/scales2.scales")));
    EXPECT_TRUE(QFile::exists(setPath() + QStringLiteral("/attributes.attr")));
}

TEST_F(ScatterPlotSetTest, AHigherDimensionAddsAScaleFileFromItsPlotOn)
{
    {
        std::unique_ptr<ScatterPlotSet> set = ScatterPlotSet::Create(setPath(), QStringLiteral("T"), false);
        set->AppendScatterPlot(plotOf(pointsOf(0, 2, 2), 0));
        set->AppendScatterPlot(plotOf(pointsOf(1, 2, 3), 1));
    }
    std::unique_ptr<ScatterPlotSet> set = ScatterPlotSet::Open(setPath());
    // The third scale file has no range for plot 0. Loading takes that as the plot having two
    // axes, not as an error.
    EXPECT_EQ(set->LoadScatterPlot(0).GetScales().size(), 2u);
    EXPECT_EQ(set->LoadScatterPlot(1).GetScales().size(), 3u);
    EXPECT_EQ(set->LoadScatterPlot(1).GetTitle(2), QStringLiteral("title 2 of 1"));
}

TEST_F(ScatterPlotSetTest, PlotsInARowWithEqualScalesShareOneScaleRange)
{
    // Plots 0, 1 and 3 share their scales and titles, plot 2 has its own.
    const std::vector<unsigned int> scaleOf = {0, 0, 7, 0};
    {
        std::unique_ptr<ScatterPlotSet> set = ScatterPlotSet::Create(setPath(), QString(), true);
        // The points are the same each time; only the number behind scales and titles changes.
        for (unsigned int scale : scaleOf)
            set->AppendScatterPlot(plotOf(pointsOf(0, 2, 2), scale));
    }
    const QByteArray scales = FileTest::read(setPath() + QStringLiteral("/scales1.scales"));
    // The ranges are 0 to 1, 2 and 3. Plot 3 equals plots 0 and 1 but does not follow them
    // directly, so it gets a range of its own.
    EXPECT_EQ(scales.count("<Scales "), 3);
    EXPECT_TRUE(scales.contains("from=\"0\" to=\"1\""));
    std::unique_ptr<ScatterPlotSet> set = ScatterPlotSet::Open(setPath());
    for (unsigned int p = 0; p < scaleOf.size(); ++p) {
        const ScatterPlot expected = plotOf(pointsOf(0, 2, 2), scaleOf[p]);
        const ScatterPlot loaded = set->LoadScatterPlot(p);
        EXPECT_EQ(loaded.GetScales(), expected.GetScales());
        EXPECT_EQ(loaded.GetTitle(1), expected.GetTitle(1));
    }
}

TEST_F(ScatterPlotSetTest, RefusalsNameWhatIsWrong)
{
    // A set made from plots alone lives in memory and has no path. It words its index refusal
    // differently from a stored set.
    std::unique_ptr<ScatterPlotSet> memory = ScatterPlotSet::Create({plotOf(pointsOf(0, 1, 2), 0)});
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { memory->LoadScatterPlot(1); }), QStringLiteral("Invalid index"));
    // Attributes for an index past the end come back empty, whereas loading a plot there throws.
    EXPECT_TRUE(memory->GetAttributes(7).global.isEmpty());
    EXPECT_EQ(memory->GetTitle(), QStringLiteral("ScatterPlot"));

    // The table of a set being written is only there once it is closed.
    std::unique_ptr<ScatterPlotSet> writing = ScatterPlotSet::Create(setPath(), QString(), false);
    writing->AppendScatterPlot(plotOf(pointsOf(0, 3, 2), 0));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { writing->LoadScatterPlot(0); }),
              QStringLiteral("Can't open file '%1' for reading").arg(dataFile()));
    writing->Close();
    // The same object can load once it is closed; it need not be opened again.
    EXPECT_EQ(writing->LoadScatterPlot(0).GetPointCount(), 3u);
    // An empty plot is enough here, because the state of the set is what gets refused, not the
    // plot.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { writing->AppendScatterPlot(ScatterPlot()); }),
              QStringLiteral("Can't write scatter plots into a closed set"));
    writing.reset();

    writeSet(Fixtures::ScatterDataFile(1, {pointsOf(0, 1, 2)}));
    std::unique_ptr<ScatterPlotSet> stored = ScatterPlotSet::Open(setPath());
    EXPECT_EQ(stored->LoadScatterPlot(0).GetPointCount(), 1u);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { stored->LoadScatterPlot(1); }),
              QStringLiteral("Invalid set index"));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { stored->AppendScatterPlot(ScatterPlot()); }),
              QStringLiteral("Can't write scatter plots in read-only mode"));

    QByteArray version3 = Fixtures::ScatterDataFile(1, {pointsOf(0, 1, 2)});
    // The version is a little-endian 32-bit number at the very start, so changing the first byte
    // turns 1 into 3.
    version3[0] = 3;
    writeSet(version3);
    // The version is checked on opening already, before any plot is asked for.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { ScatterPlotSet::Open(setPath()); }),
              QStringLiteral("Can't read ScatterPlotSet of version 3"));

    QFile::remove(dataFile());
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { ScatterPlotSet::Open(setPath()); }),
              QStringLiteral("Can't open file '%1' for reading").arg(dataFile()));
    EXPECT_THROW(ScatterPlotSet::Open(QString()), RTE::VerificationFailed);
    EXPECT_THROW(ScatterPlotSet::Create(QString(), QString(), true), RTE::VerificationFailed);
}

TEST_F(ScatterPlotSetTest, ASetDestroyedWithoutCloseStillGetsItsTable)
{
    {
        // The plots are appended and the set simply goes out of scope, so its destructor alone has
        // to write the table and complete the header.
        std::unique_ptr<ScatterPlotSet> set = ScatterPlotSet::Create(setPath(), QString(), true);
        set->AppendScatterPlot(plotOf(pointsOf(0, 3, 2), 0));
        set->AppendScatterPlot(plotOf(pointsOf(1, 3, 2), 1));
    }
    EXPECT_EQ(FileTest::read(dataFile()), Fixtures::ScatterDataFile(1, {pointsOf(0, 3, 2), pointsOf(1, 3, 2)}));
}

TEST_F(ScatterPlotSetTest, DamagedDataFilesAreRefusedCleanly)
{
    // Two plots with their own point counts, hence version 2. The first record starts at 24 with
    // its point count, the value count of its first point is at 28, and the values begin at 32.
    const QByteArray good = Fixtures::ScatterDataFile(2, {pointsOf(0, 2, 2), pointsOf(1, 3, 2)});
    // The table closes the file with one 8-byte offset per plot, so for two plots it starts 16
    // bytes before the end.
    const qsizetype table = good.size() - 16;
    struct Damage
    {
        const char* name;
        QByteArray data;
        unsigned int index;
    };
    // Overwrites as many bytes as it is given, so the size of the file and all later offsets stay
    // as they were.
    auto patched = [&](qsizetype at, const QByteArray& bytes) {
        QByteArray data = good;
        data.replace(at, bytes.size(), bytes);
        return data;
    };
    // The first cut falls 20 bytes into the values, 4 bytes into the second one. The value count
    // 0x40000000 is chosen to overflow: times 16 bytes per value it is 2^34, which is 0 in 32
    // bits, so a size check in that width would let it pass.
    const std::vector<Damage> damages = {
        {"cut inside a point's values", good.left(24 + 4 + 4 + 20), 0},
        {"cut inside the table", good.left(good.size() - 4), 0},
        {"huge plot count", patched(4, Fixtures::Bytes().u32(0x7FFFFFFF)), 0},
        {"table offset past the end", patched(16, Fixtures::Bytes().u64(1ull << 40)), 0},
        {"table offset inside the header", patched(16, Fixtures::Bytes().u64(8)), 0},
        {"record offset past the table", patched(table, Fixtures::Bytes().u64(1ull << 40)), 0},
        {"huge point count", patched(24, Fixtures::Bytes().u32(0xFFFFFFFF)), 0},
        {"huge value count", patched(28, Fixtures::Bytes().u32(0x40000000)), 0},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        writeSet(damage.data);
        // Opening has to succeed in each case. The damage is only reported when a plot is loaded,
        // with the same message whatever its kind.
        std::unique_ptr<ScatterPlotSet> set = ScatterPlotSet::Open(setPath());
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set->LoadScatterPlot(damage.index); }),
                  QStringLiteral("Corrupt data."));
    }
}

TEST_F(ScatterPlotSetTest, TheFactoryMakesConstantSizeSets)
{
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    {
        std::shared_ptr<SetApi::I_Set> created = factory.Create(setPath(), QStringLiteral("SET_TYPE_ID_SCATTER_PLOT"), false);
        auto* set = dynamic_cast<ScatterPlotSet*>(created.get());
        ASSERT_NE(set, nullptr);
        set->AppendScatterPlot(plotOf(pointsOf(0, 2, 2), 0));
        // The first plot had 2 points and this one has 3. The refusal is what proves that the
        // factory chose the constant-size form.
        EXPECT_THROW(set->AppendScatterPlot(plotOf(pointsOf(1, 3, 2), 1)), RTE::VerificationFailed);
    }
    std::shared_ptr<SetApi::I_Set> opened = factory.Open(setPath(), false);
    EXPECT_TRUE(ScatterPlotSet::IsScatterPlotSet(*opened));
    EXPECT_EQ(opened->getSize(), 1u);
    // Written as a plain number so that a changed enum value is noticed here.
    EXPECT_EQ(opened->GetSetType(), SetApi::I_Set::E_SetType(32768));
    // Loads through the general set interface, which hands the plot back as a Variant.
    std::unique_ptr<DataObjects::Variant> loaded = opened->load(0u);
    ASSERT_NE(dynamic_cast<ScatterPlot*>(loaded.get()), nullptr);
    // The first four bytes are the version, and 1 confirms the constant-size layout on disk as
    // well.
    EXPECT_EQ(FileTest::read(dataFile()).left(4), QByteArray(Fixtures::Bytes().u32(1)));
}

} // namespace

} // namespace scatter_plot_set_test_file
