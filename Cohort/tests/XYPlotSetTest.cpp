/*
 * Stores plot lists through XYPlotSet, loads them back, compares the written bytes with files
 * built by the fixtures, and feeds the set partial or damaged files. Records are the common
 * source: recordsOf makes them from a list number and a size, listOf turns them into the plots
 * given to the set, and Fixtures::XYDataFile turns the same records into the expected bytes. The
 * values depend on the list number n and the plot number i, so data read from the wrong place
 * shows up as a mismatch. A set is closed or destroyed before its files are examined.
 */
#include "Cohort/C_SetFactory.h"
#include "Cohort/ReaderWriter/C_AttributeReader.h"
#include "Cohort/XYPlotSet.h"

#include "Keel/Exception.h"
#include "Keel/PreferredUnits.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/AttributeValue.h"
#include "Tessera/DataObjectAttributeSink.h"
#include "Tessera/GlobalAndFrameAttributes.h"

#include "PlotSetFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace xy_plot_set_test_file {

namespace {

using DataObjects::XYPlot;
using DataObjects::XYPlotList;
using SetApi::XYPlotSet;
namespace Fixtures = PlotSetFixtures;

// Plot i of list n: n + i + 1 points (every second one invalid), its own title, scales, units
// and attributes.
Fixtures::XYPlotRecord recordOf(unsigned int n, unsigned int i)
{
    Fixtures::XYPlotRecord record;
    // The bound includes n + i, so even plot 0 of list 0 has a point. For n = 2 and i = 1, p runs
    // from 0 to 3 and y is 21, 21.25, 21.5 and 21.75. The steps are binary fractions that a double
    // holds exactly, which lets the tests compare with EXPECT_EQ.
    for (unsigned int p = 0; p <= n + i; ++p)
        record.points.push_back({0.5 * p, 10.0 * n + i + 0.25 * p, p % 2 == 0, 0.125 * p});
    // The micro sign takes two bytes in UTF-8, so the byte length of the title differs from its
    // number of characters.
    record.title = QStringLiteral("curve %1.%2 \u00b5").arg(n).arg(i).toUtf8();
    return record;
}

XYPlot plotOf(const Fixtures::XYPlotRecord& record, unsigned int n, unsigned int i)
{
    std::vector<DataObjects::XYPlotPoint> points;
    for (const Fixtures::XYPoint& point : record.points)
        points.push_back({point.x, point.y, point.valid, point.uncertainty});
    // The x factor tells the lists apart and the y offset the plots of a list: plot 1 of list 2
    // has x factor 4 and y offset -1. The id p1 is not kept by the set; a loaded plot gets a
    // generated one.
    XYPlot plot(QStringLiteral("p%1").arg(i), std::move(points), Mv::LinearScale(2.0 + n, 1.0, QStringLiteral("s")),
                Mv::LinearScale(3.0, -1.0 * i, QStringLiteral("m/s"), QStringLiteral("speed")));
    plot.setTitle(QString::fromUtf8(record.title));
    plot.setUnits(RTE::PreferredUnits(QStringLiteral("unit-%1-%2").arg(n).arg(i), QStringLiteral("speed")));
    DataObjects::AttributesContainer attributes;
    attributes.setAttributeValue("Note", QStringLiteral("plot %1 of list %2").arg(i).arg(n));
    plot.setAttributes(attributes);
    return plot;
}

// The n passed here must be the one the records were made with, or the attributes and scales no
// longer belong to the points.
XYPlotList listOf(const Fixtures::XYList& records, unsigned int n)
{
    std::vector<XYPlot> plots;
    for (unsigned int i = 0; i < records.size(); ++i)
        plots.push_back(plotOf(records[i], n, i));
    XYPlotList list(std::move(plots));
    DataObjects::AttributesContainer global;
    global.setAttributeValue("List", QStringLiteral("list %1").arg(n));
    list.setGlobalAttributes(global);
    return list;
}

Fixtures::XYList recordsOf(unsigned int n, unsigned int size)
{
    Fixtures::XYList records;
    for (unsigned int i = 0; i < size; ++i)
        records.push_back(recordOf(n, i));
    return records;
}

class XYPlotSetTest : public ::testing::Test
{
protected:
    // The set's name without extension: the description lies beside the folder as xy.set, the data
    // and side files lie inside the folder xy.
    QString setPath() const { return folder.path() + QStringLiteral("/xy"); }
    QString file(const QString& name) const { return setPath() + QLatin1Char('/') + name; }

    // Puts a set on disk without using XYPlotSet, so that a test can choose the bytes of the data
    // file freely. The folder is made first because the files go into it. No scales or units files
    // are written.
    void writeSet(const QByteArray& data)
    {
        QDir().mkpath(setPath());
        FileTest::write(setPath() + QStringLiteral(".set"), Fixtures::SetFile(setPath(), "SET_TYPE_ID_XY_PLOT"));
        FileTest::write(file(QStringLiteral("data.xyplot")), data);
        FileTest::write(file(QStringLiteral("attributes.attr")), SideStreamFixtures::AttrFile({{}}));
    }

    // The lists as a stored set of the version, closed.
    void store(std::uint32_t version, const std::vector<Fixtures::XYList>& lists)
    {
        // Only version 1 needs the special factory function; it takes no title.
        std::unique_ptr<XYPlotSet> set =
            version == 1 ? XYPlotSet::CreateV1ForTests(setPath()) : XYPlotSet::Create(setPath(), QStringLiteral("T"));
        for (unsigned int n = 0; n < lists.size(); ++n)
            set->AppendXYPlotList(listOf(lists[n], n));
        // The callers read the files right after this, so the set has to be finished here.
        set->Close();
    }

    // Removes the folder and its content when the fixture goes. As gtest builds a fixture per
    // test, no test sees the files of another.
    QTemporaryDir folder;
};

// One set to store and load: sizes[n] is the number of plots in list n. In version 1 the sizes
// must all be equal, since such a set refuses a list of another size.
struct RoundTripCase
{
    const char* name;
    std::uint32_t version;
    std::vector<unsigned int> sizes;
};

TEST_F(XYPlotSetTest, ListsComeBackAndTheFileFollowsTheLayout)
{
    const std::vector<RoundTripCase> cases = {
        {"version 1, lists of no plot", 1, {0, 0}},
        {"version 1, lists of one plot", 1, {1, 1, 1}},
        {"version 1, lists of several plots", 1, {3, 3}},
        {"version 2, a list of no plot", 2, {0}},
        {"version 2, a list of one plot", 2, {1}},
        {"version 2, lists of several sizes", 2, {2, 0, 3, 1}},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path. Without this, side files of a case with more plots per list
        // would still lie there for the next one.
        QDir(setPath()).removeRecursively();
        std::vector<Fixtures::XYList> lists;
        for (unsigned int n = 0; n < c.sizes.size(); ++n)
            lists.push_back(recordsOf(n, c.sizes[n]));
        store(c.version, lists);
        // Comparing the bytes as well catches a writer and a reader that agree with each other but
        // both depart from the layout.
        EXPECT_EQ(FileTest::read(file(QStringLiteral("data.xyplot"))), Fixtures::XYDataFile(c.version, lists));

        std::unique_ptr<XYPlotSet> set = XYPlotSet::Open(setPath());
        ASSERT_EQ(set->getSize(), c.sizes.size());
        // Loads the last list first, so a load can't rely on the one before it having read the
        // preceding list. The decrement sits in the condition because n is unsigned: for three
        // lists n takes the values 2, 1, 0 and the loop ends without an index below zero.
        for (unsigned int n = unsigned(lists.size()); n-- > 0;) {
            const XYPlotList loaded = set->LoadXYPlotList(n);
            const XYPlotList original = listOf(lists[n], n);
            ASSERT_EQ(loaded.getSize(), original.getSize());
            EXPECT_EQ(loaded.getGlobalAttributes().attributeValue("List").toString(), QStringLiteral("list %1").arg(n));
            // The load adds this attribute itself, counted from 1: list 0 reports 1. The original
            // list doesn't have it.
            EXPECT_EQ(loaded.getGlobalAttributes().attributeValue("LoadSetIndex").toString(), QString::number(n + 1));
            for (unsigned int i = 0; i < loaded.getSize(); ++i) {
                const XYPlot& plot = loaded[i];
                EXPECT_EQ(plot.getId(), QStringLiteral("AUTO_ID_%1").arg(i));
                EXPECT_EQ(plot.getTitle(), original[i].getTitle());
                EXPECT_EQ(plot.getScaleX(), original[i].getScaleX());
                EXPECT_EQ(plot.getScaleY(), original[i].getScaleY());
                EXPECT_EQ(plot.getUnits().getPreferredUnitId(), original[i].getUnits().getPreferredUnitId());
                EXPECT_EQ(plot.getAttributes().attributeValue("Note").toString(),
                          QStringLiteral("plot %1 of list %2").arg(i).arg(n));
                // An assertion rather than an expectation, because the loop below reads the
                // original's points by the same index.
                ASSERT_EQ(plot.getSize(), original[i].getSize());
                for (unsigned int p = 0; p < plot.getSize(); ++p) {
                    EXPECT_EQ(plot.getPoint(p).x, original[i].getPoint(p).x);
                    EXPECT_EQ(plot.getPoint(p).y, original[i].getPoint(p).y);
                    EXPECT_EQ(plot.getPoint(p).valid, original[i].getPoint(p).valid);
                    EXPECT_EQ(plot.getPoint(p).uncertainty, original[i].getPoint(p).uncertainty);
                }
            }
        }
    }
}

TEST_F(XYPlotSetTest, PlotSlotFilesHoldOneRecordPerList)
{
    // Slot 1 stands for the second plot of a list. With sizes 2, 1 and 2, lists 0 and 2 have such
    // a plot and list 1 has none, so the files of slot 1 must have a gap at index 1.
    store(2, {recordsOf(0, 2), recordsOf(1, 1), recordsOf(2, 2)});

    SetApi::Private::C_AttributeReader reader;
    reader.Open(file(QStringLiteral("attributes1")));
    // One record more than there are lists: reading index 3, past the end, must leave the
    // container empty instead of failing.
    std::vector<DataObjects::AttributesContainer> records(4);
    for (unsigned int n = 0; n < records.size(); ++n) {
        DataObjects::DataObjectAttributeSink sink(records[n]);
        reader.ReadAttributes(n, sink);
    }
    EXPECT_EQ(records[0].attributeValue("Note").toString(), QStringLiteral("plot 1 of list 0"));
    EXPECT_TRUE(records[1].isEmpty());
    EXPECT_EQ(records[2].attributeValue("Note").toString(), QStringLiteral("plot 1 of list 2"));
    EXPECT_TRUE(records[3].isEmpty());

    const QByteArray units = FileTest::read(file(QStringLiteral("units1.units")));
    // Units and scales keep the list number with each entry, so the gap is an entry that is
    // absent, not an empty one.
    EXPECT_TRUE(units.contains("Index=\"0\""));
    EXPECT_FALSE(units.contains("Index=\"1\""));
    EXPECT_TRUE(units.contains("Index=\"2\""));
    const QByteArray scales = FileTest::read(file(QStringLiteral("scales1.scales")));
    EXPECT_TRUE(scales.contains("from=\"0\""));
    EXPECT_FALSE(scales.contains("from=\"1\""));
    EXPECT_TRUE(scales.contains("from=\"2\""));

    std::unique_ptr<XYPlotSet> set = XYPlotSet::Open(setPath());
    EXPECT_EQ(set->LoadXYPlotList(2)[1].getUnits().getPreferredUnitId(), QStringLiteral("unit-2-1"));
    // One frame per plot of the list, not per slot of the set: list 1 has one plot although the
    // set has two slots.
    EXPECT_EQ(set->GetAttributes(1).frames.size(), 1u);
    // Every load names its plots from 0 again.
    EXPECT_EQ(set->LoadXYPlotList(0)[1].getId(), QStringLiteral("AUTO_ID_1"));
}

TEST_F(XYPlotSetTest, PercentSignsInTheFolderNameAreText)
{
    // If file names were made by calling arg on the whole path, the markers in the folder name
    // would be filled first: xy%1%2/scales%1.scales with 0 would become xy0%2/scales0.scales.
    const QString path = folder.path() + QStringLiteral("/xy%1%2");
    {
        // Close isn't called here; the end of the block destroys the set, and that alone has to
        // leave complete files behind.
        std::unique_ptr<XYPlotSet> set = XYPlotSet::Create(path, QStringLiteral("T"));
        set->AppendXYPlotList(listOf(recordsOf(0, 1), 0));
    }
    for (const char* name : {"/scales0.scales", "/units0.units"})
        EXPECT_TRUE(QFile::exists(path + QLatin1String(name))) << name;
    const XYPlotList list = XYPlotSet::Open(path)->LoadXYPlotList(0);
    ASSERT_EQ(list.getSize(), 1u);
    EXPECT_EQ(list[0].getAttributes().attributeValue("Note").toString(), QStringLiteral("plot 0 of list 0"));
    EXPECT_EQ(list[0].getScaleY().getUnit(), QStringLiteral("m/s"));
}

TEST_F(XYPlotSetTest, PointsWithoutNumbersAreDroppedAndMissingSideFilesLeaveDefaults)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Fixtures::XYPlotRecord record;
    // The second point lacks x and the third lacks y, so both are dropped and the fourth becomes
    // point 1. The fourth is marked invalid but has numbers, so it stays: the valid flag doesn't
    // decide about dropping.
    record.points = {{1.0, 2.0, true, 0.0}, {nan, 3.0, true, 0.0}, {4.0, nan, false, 0.0}, {5.0, 6.0, false, 1.0}};
    // The length is given because the constructor would otherwise stop at the null byte. All 8
    // bytes go into the file, and the loaded title must end before the null.
    record.title = QByteArray("cut\0tail", 8);
    writeSet(Fixtures::XYDataFile(2, {{record}}));
    // Takes away the file that writeSet has just made. The global attributes are then wholly
    // empty, without even the LoadSetIndex that a load adds elsewhere.
    QFile::remove(file(QStringLiteral("attributes.attr")));
    std::unique_ptr<XYPlotSet> set = XYPlotSet::Open(setPath());
    const XYPlotList list = set->LoadXYPlotList(0);
    ASSERT_EQ(list.getSize(), 1u);
    ASSERT_EQ(list[0].getSize(), 2u);
    EXPECT_EQ(list[0].getPoint(1).x, 5.0);
    EXPECT_EQ(list[0].getTitle(), QStringLiteral("cut"));
    EXPECT_EQ(list[0].getScaleX(), Mv::LinearScale());
    EXPECT_TRUE(list[0].getUnits().getPreferredUnitId().isEmpty());
    EXPECT_TRUE(list.getGlobalAttributes().isEmpty());
}

TEST_F(XYPlotSetTest, APlotWithoutTitleIsStoredWithItsDefaultTitle)
{
    // The default title comes from the y scale, as its description followed by the unit in
    // brackets: height and m give "height [m]".
    XYPlot untitled(QStringLiteral("u"), std::vector<DataObjects::XYPlotPoint>{{1.0, 2.0, true, 0.0}}, Mv::LinearScale(),
                    Mv::LinearScale(1.0, 0.0, QStringLiteral("m"), QStringLiteral("height")));
    {
        std::unique_ptr<XYPlotSet> set = XYPlotSet::Create(setPath(), QString());
        set->AppendXYPlotList(XYPlotList(std::vector<XYPlot>{untitled}));
    }
    const QByteArray data = FileTest::read(file(QStringLiteral("data.xyplot")));
    // The title must already be in the file, not merely made up again by the load.
    EXPECT_TRUE(data.contains("height [m]"));
    std::unique_ptr<XYPlotSet> set = XYPlotSet::Open(setPath());
    EXPECT_EQ(set->LoadXYPlotList(0)[0].getTitle(), QStringLiteral("height [m]"));
}

TEST_F(XYPlotSetTest, AListOfMoreThanFiveHundredPlotsLoadsWhole)
{
    const unsigned int count = 501;
    Fixtures::XYList records;
    for (unsigned int i = 0; i < count; ++i) {
        records.push_back({{{1.0 * i, 2.0, true, 0.0}}, QByteArray::number(i)});
        // The attribute files are written before writeSet makes the folder, so it has to be made
        // here. On later rounds it exists and mkpath changes nothing.
        QDir().mkpath(setPath());
        FileTest::write(file(QStringLiteral("attributes%1.attr").arg(i)),
                        SideStreamFixtures::AttrFile({{{SideStreamFixtures::AttrText, "Slot",
                                                        SideStreamFixtures::AttrTextData(QByteArray::number(i))}}}));
    }
    // The attributes.attr written here has no number in its name and so leaves the 501 numbered
    // files alone.
    writeSet(Fixtures::XYDataFile(2, {records}));
    std::unique_ptr<XYPlotSet> set = XYPlotSet::Open(setPath());
    const XYPlotList list = set->LoadXYPlotList(0);
    ASSERT_EQ(list.getSize(), count);
    // The last plot is number 500; its title comes from the data file and its Slot attribute from
    // the last numbered file, so both sources must have been read to the end.
    EXPECT_EQ(list[count - 1].getTitle(), QString::number(count - 1));
    EXPECT_EQ(list[count - 1].getAttributes().attributeValue("Slot").toString(), QString::number(count - 1));
    EXPECT_EQ(set->GetAttributes(0).frames.size(), count);
}

TEST_F(XYPlotSetTest, RefusalsNameWhatIsWrong)
{
    std::unique_ptr<XYPlotSet> v1 = XYPlotSet::CreateV1ForTests(setPath());
    // The first list fixes the size of a version 1 set at three plots, so the list of two that
    // follows is refused.
    v1->AppendXYPlotList(listOf(recordsOf(0, 3), 0));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { v1->AppendXYPlotList(listOf(recordsOf(1, 2), 1)); }),
              QStringLiteral("Size of XYPlotList may not change"));
    // Destroys the writing set, so that its files are finished before they are opened for reading.
    v1.reset();

    std::unique_ptr<XYPlotSet> opened = XYPlotSet::Open(setPath());
    // The set holds one list, which makes 1 the first index out of range.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { opened->LoadXYPlotList(1); }),
              QStringLiteral("Invalid set index"));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { opened->AppendXYPlotList(XYPlotList()); }),
              QStringLiteral("Can't write xyplots in read-only mode"));

    // A set made from lists in memory reports a bad index with another text than one opened from
    // files.
    std::unique_ptr<XYPlotSet> memory = XYPlotSet::Create({listOf(recordsOf(0, 1), 0)});
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { memory->LoadXYPlotList(1); }), QStringLiteral("Invalid index"));
    EXPECT_EQ(memory->GetAttributes(0).frames.size(), 1u);
    EXPECT_EQ(memory->GetTitle(), QStringLiteral("XYPlot"));
    std::unique_ptr<XYPlotSet> named = XYPlotSet::CreateInMemory(folder.path() + QStringLiteral("/none"), QString());
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("/none.set")));
    EXPECT_TRUE(named->isEmpty());

    // The set file is still there, but without the data file no version can be read, and it is
    // reported as 0.
    QFile::remove(file(QStringLiteral("data.xyplot")));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { XYPlotSet::Open(setPath()); }),
              QStringLiteral("Can't read XYPlotSet of version 0"));
    QFile::remove(setPath() + QStringLiteral(".set"));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { XYPlotSet::Open(setPath()); }), QString());
}

TEST_F(XYPlotSetTest, DamagedDataFilesAreRefusedCleanly)
{
    const QByteArray good = Fixtures::XYDataFile(2, {recordsOf(0, 2), recordsOf(1, 1)});
    // The file ends with two tables for its two lists: offsets of 8 bytes each, then plot counts
    // of 4 bytes each. From tables on, the offsets lie at 0 and 8, the counts at 16 and 20.
    const qsizetype tables = good.size() - 2 * 8 - 2 * 4;
    // Overwrites as many bytes as it is given in a copy of the good file, so the size and all
    // other positions stay the same.
    auto patched = [&](qsizetype at, const QByteArray& bytes) {
        QByteArray data = good;
        data.replace(at, bytes.size(), bytes);
        return data;
    };
    struct Damage
    {
        const char* name;
        QByteArray data;
    };
    // The positions follow from the layout: the list count lies at 4, the table offset at 16, and
    // list 0 starts at 24 with the point count of its first plot. That plot has one point of 32
    // bytes, so its title length lies at 24 + 4 + 32 = 60. The huge counts also test the
    // arithmetic: 0x10000000 points of 32 bytes make 2^33 bytes, which is 0 in 32 bits, and
    // 0xFFFFFFF0 wraps to 0 when 16 is added.
    const std::vector<Damage> damages = {
        {"list cut inside its points", patched(tables + 8, Fixtures::Bytes().u64(24 + 4 + 20))},
        {"file cut inside the tables", good.left(good.size() - 2)},
        {"huge list count", patched(4, Fixtures::Bytes().u32(0x7FFFFFFF))},
        {"table offset past the end", patched(16, Fixtures::Bytes().u64(1ull << 40))},
        {"list offset outside the file", patched(tables, Fixtures::Bytes().u64(1ull << 40))},
        {"huge plot count of the list", patched(tables + 16, Fixtures::Bytes().u32(0xFFFFFFFF))},
        {"huge point count", patched(24, Fixtures::Bytes().u32(0x10000000))},
        {"huge title length", patched(24 + 4 + 32, Fixtures::Bytes().u32(0xFFFFFFF0))},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        writeSet(damage.data);
        // Opening has to succeed even with these files; only the load is expected to throw.
        std::unique_ptr<XYPlotSet> set = XYPlotSet::Open(setPath());
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set->LoadXYPlotList(0); }),
                  QStringLiteral("Corrupt data."));
    }

    // A load after a failed one works: nothing stays locked.
    QByteArray cutSecond = good;
    // Moves list 1 to six bytes before the tables, too few for a point count and a title length of
    // four bytes each. List 0 only gets a longer range, and its two plots still read as before.
    cutSecond.replace(tables + 8, 8, QByteArray(Fixtures::Bytes().u64(std::uint64_t(tables - 6))));
    writeSet(cutSecond);
    std::unique_ptr<XYPlotSet> set = XYPlotSet::Open(setPath());
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set->LoadXYPlotList(1); }), QStringLiteral("Corrupt data."));
    EXPECT_EQ(set->LoadXYPlotList(0).getSize(), 2u);
}

TEST_F(XYPlotSetTest, TheFactoryMakesSetsOfAnyListSize)
{
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    {
        // The factory hands out the general interface; appending needs the concrete type, hence
        // the cast. The block drops the last reference before the set is opened again.
        std::shared_ptr<SetApi::I_Set> created = factory.Create(setPath(), QStringLiteral("SET_TYPE_ID_XY_PLOT"), false);
        auto* set = dynamic_cast<XYPlotSet*>(created.get());
        ASSERT_NE(set, nullptr);
        // Lists of two plots and then one: a set made by the factory must not be bound to the size
        // of its first list.
        set->AppendXYPlotList(listOf(recordsOf(0, 2), 0));
        set->AppendXYPlotList(listOf(recordsOf(1, 1), 1));
    }
    std::shared_ptr<SetApi::I_Set> opened = factory.Open(setPath(), false);
    EXPECT_TRUE(XYPlotSet::IsXYPlotSet(*opened));
    EXPECT_EQ(opened->getSize(), 2u);
    std::unique_ptr<DataObjects::Variant> loaded = opened->load(1u);
    // The cast pointer owns nothing; loaded keeps the list alive.
    auto* list = dynamic_cast<XYPlotList*>(loaded.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getSize(), 1u);
}

} // namespace

} // namespace xy_plot_set_test_file
