/*
 * Checks how a data set's base class maps element indices to time or phase, builds traces from
 * device channels, keeps settings on disk and reports changes. Small helpers make attribute
 * bundles with a time, a phase or encoded channels; these fill an in-memory set, whose base-class
 * calls are then compared with values worked out by hand. That set counts reads per element, so
 * caching and early stops can be checked as well as results. The range-unit tests need the unit
 * registry filled first, which their fixture does before each test.
 */
#include "Cohort/C_SetBase.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/SetTools.h"

#include "Keel/AttributeNames.h"
#include "Keel/DeviceDataCollection.h"
#include "Keel/Exception.h"
#include "Keel/SettingsDocument.h"
#include "Keel/TimeUnits.h"
#include "Keel/UnitsRegistry.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/AcquisitionTimes.h"
#include "Tessera/DataObjectAttributeSink.h"
#include "Tessera/Trace.h"
#include "Trellis/Unicode.h"

#include "SetTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>

namespace c__set_base_test_file {

namespace {

using DataObjects::AttributesContainer;
using DataObjects::GlobalAndFrameAttributes;
using SetApi::RangeUnits;
using SetTest::Element;
using SetTest::MemorySet;

// Shares its name with the class RTE::TimeUnits, which is why the tests below always qualify the
// latter.
const RangeUnits TimeUnits(SetApi::RangeUnitsIds::Time, "Time", "s", "s");
const RangeUnits PhaseUnits(SetApi::RangeUnitsIds::Phase, "Phase", "x", "x");
// An identifier that is neither time nor phase, used to reach the fallback answers: NaN for a
// value and 0 for an index.
const RangeUnits OtherUnits(QStringLiteral("Other"), "Other", "x", "x");

// The time is in microseconds: 2000 here shows up as 2 in a trace whose unit is ms.
AttributesContainer Timed(double microseconds)
{
    AttributesContainer frame;
    DataObjects::SetAcqTimeSeries(frame, microseconds);
    return frame;
}

// The phase is stored as text, so tests can also supply strings that do not parse as a number.
AttributesContainer Phased(const QString& degrees)
{
    AttributesContainer frame;
    frame.setAttributeValue(Attr::acqPhase, degrees);
    return frame;
}

// Position in the list becomes the element index, so {10, 20, 30} gives element 1 the time 20.
std::vector<GlobalAndFrameAttributes> TimedElements(const std::vector<double>& times)
{
    std::vector<GlobalAndFrameAttributes> elements;
    for (const double time : times)
        elements.push_back(Element(Timed(time)));
    return elements;
}

// A set that adds nothing to the base but what every kind must give.
class BareSet : public SetApi::C_SetBase
{
public:
    QString GetPath() const override { return QStringLiteral("/sets/bare"); }
    QString GetTitle() const override { return QString(); }
    bool IsOpen() const override { return false; }
    void Close() override {}
};

// The base refuses what a kind leaves out, with RTE::NotImplemented and no message.
TEST(SetBase, RefusedOperations)
{
    BareSet set;
    // Each call carries its name so that a failure says which operation was let through. The 0u
    // and std::uint64_t{0} arguments pick different overloads, so both widths are covered.
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"StoreBuffer", [&] { set.StoreBuffer(nullptr, 0u); }},
        {"AppendBuffer", [&] { set.AppendBuffer(nullptr); }},
        {"LoadBuffer", [&] { set.LoadBuffer(0u); }},
        {"load", [&] { set.load(0u); }},
        {"load 64-bit", [&] { set.load(std::uint64_t{0}); }},
        {"loadPlane", [&] { set.loadPlane(0u, 0u, 0u); }},
        {"GetBufferStructureInformation", [&] { set.GetBufferStructureInformation(0u); }},
        {"getBufferStructureInformation", [&] { set.getBufferStructureInformation(std::uint64_t{0}); }},
        {"GetAttributes", [&] { set.GetAttributes(0u); }},
        {"getAttributes", [&] { set.getAttributes(std::uint64_t{0}); }},
    };
    for (const auto& [name, call] : refused) {
        try {
            // Only NotImplemented is caught below; an exception of another type leaves the loop
            // and fails the whole test.
            call();
            ADD_FAILURE() << name << " was not refused";
        } catch (const RTE::NotImplemented& e) {
            EXPECT_EQ(e.message(), QString()) << name;
        }
    }
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set.loadTraces(); }),
              QStringLiteral("Set has no analog data trace."));
}

// Records the indices that reach the 32-bit load, which shows whether a wide index was passed on,
// refused or cut down.
class IndexedSet : public MemorySet
{
public:
    using MemorySet::MemorySet;
    using C_SetBase::load;
    std::unique_ptr<DataObjects::Variant> load(unsigned int index) const override
    {
        loaded.push_back(index);
        return nullptr;
    }
    // Mutable because load is const yet has to record its argument.
    mutable std::vector<unsigned int> loaded;
};

// An index beyond 32 bits is refused, never narrowed onto another element.
TEST(SetBase, WideIndicesAreNotNarrowed)
{
    IndexedSet set;
    set.load(std::uint64_t{5});
    EXPECT_EQ(set.loaded, std::vector<unsigned int>{5});
    // 4294967301 is 2^32 + 5, so plain narrowing would give 5, the index already loaded above. The
    // check of the list further down would then find a second 5.
    EXPECT_THROW(set.load(std::uint64_t{4294967301}), RTE::OutOfRangeError);
    EXPECT_THROW(set.getSourceIndex(std::uint64_t{1} << 32), RTE::OutOfRangeError);
    // Only the middle index is too wide, so one bad index among three is enough for a refusal.
    EXPECT_THROW(set.loadPlane(std::uint64_t{0}, std::uint64_t{1} << 40, std::uint64_t{0}), RTE::OutOfRangeError);
    EXPECT_EQ(set.loaded, std::vector<unsigned int>{5});
    // 2^32 - 1 is the largest index that fits in 32 bits and must still pass unchanged.
    set.load(std::uint64_t{4294967295});
    EXPECT_EQ(set.loaded.back(), 4294967295u);
}

TEST(SetBase, IndexPastTheEndAnswersForTheLastElementFromTheCache)
{
    MemorySet set(TimedElements({10, 20, 30, 40, 50}));
    // Index 7 lies past the five elements, so the value comes from element 4.
    EXPECT_EQ(set.mapToValue(7, TimeUnits), 50.0);
    // The stored element changes after its time was read. The answer stays 50 and the read count
    // stays 1, which proves the second call did not go back to the element.
    set.elements[4] = Element(Timed(99));
    EXPECT_EQ(set.mapToValue(4, TimeUnits), 50.0);
    EXPECT_EQ(set.reads[4], 1);
    EXPECT_TRUE(std::isnan(set.mapToValue(1, OtherUnits)));
    EXPECT_EQ(set.mapToIndex(35, OtherUnits), 0u);
    // 35 is equally far from 30 and 40, and the tie goes to the later element, index 3.
    EXPECT_EQ(set.mapToIndex(35, TimeUnits), 3u);

    MemorySet phases({Element(Phased("10")), Element(Phased("20"))});
    EXPECT_EQ(phases.mapToValue(1, PhaseUnits), 20.0);
    EXPECT_TRUE(std::isnan(phases.mapToValue(1, TimeUnits)));
    // 12 is 2 away from phase 10 and 8 away from phase 20, so element 0 wins.
    EXPECT_EQ(phases.mapToIndex(12, PhaseUnits), 0u);
}

TEST(SetBase, EmptySet)
{
    MemorySet set;
    EXPECT_TRUE(set.getRangeUnits().empty());
    EXPECT_TRUE(std::isnan(set.mapToValue(0, TimeUnits)));
    // With no elements there is no index to return, so this direction throws, while the value
    // lookup above answers NaN.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { set.mapToIndex(1.0, TimeUnits); }), QString());
    EXPECT_THROW(set.mapToIndex(1.0, TimeUnits), RTE::VerificationFailed);
}

class RangeUnitsOfSet : public ::testing::Test
{
protected:
    void SetUp() override { RTE::registerDefaultUnits(); }
};

TEST_F(RangeUnitsOfSet, TimeFromTheFirstNonZeroTimeAndPhaseFromTheBundleLastRead)
{
    // Only element 1 has a phase, and it is also the first with a time other than zero. The search
    // for a time stops there, so its bundle is the one examined for a phase.
    AttributesContainer withPhase = Timed(2000);
    withPhase.setAttributeValue(Attr::acqPhase, QStringLiteral("90"));
    MemorySet set({Element(Timed(0)), Element(withPhase), Element(Timed(3000))});
    const std::vector<RangeUnits> units = set.getRangeUnits();
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].GetTypeIdentifier(), SetApi::RangeUnitsIds::Time);
    EXPECT_EQ(units[0].getDescription(), QStringLiteral("Time"));
    EXPECT_EQ(units[0].GetBaseUnitId(), RTE::TimeUnits::Second);
    // The default unit follows the size of the first non-zero time: 2000 microseconds are 2 ms.
    EXPECT_EQ(units[0].getDefaultUnitId(), RTE::TimeUnits::Millisecond);
    // Vectors compare element by element, so the target units must come in the registry's order,
    // with the base unit left out.
    std::vector<QString> expected;
    for (const RTE::Unit& unit : RTE::TimeUnits())
        if (unit.id != RTE::TimeUnits::Second)
            expected.push_back(unit.id);
    EXPECT_EQ(units[0].GetTargetUnitIds(), expected);
    EXPECT_EQ(units[1].GetTypeIdentifier(), SetApi::RangeUnitsIds::Phase);
    EXPECT_EQ(units[1].GetBaseUnit().label, Mv::Unicode::degree + "CA");
    EXPECT_TRUE(units[1].GetTargetUnits(true).empty());
    // Element 2 was never needed. Indexing the map for an unread element gives a zero count.
    EXPECT_EQ(set.reads[2], 0);
}

TEST_F(RangeUnitsOfSet, OnlyElementZeroDecidesWhetherTimeApplies)
{
    // Element 1 has a time, but element 0 has none, so no time range is offered.
    MemorySet late({Element(AttributesContainer()), Element(Timed(5))});
    EXPECT_TRUE(late.getRangeUnits().empty());

    MemorySet zeros(TimedElements({0, 0, 0}));
    const std::vector<RangeUnits> units = zeros.getRangeUnits();
    ASSERT_EQ(units.size(), 1u);
    // With no time other than zero to judge by, the default falls to picoseconds, after each
    // element has been read exactly once.
    EXPECT_EQ(units[0].getDefaultUnitId(), RTE::TimeUnits::Picosecond);
    EXPECT_EQ(zeros.reads, (std::map<unsigned int, int>{{0, 1}, {1, 1}, {2, 1}}));
}

TEST(SetTools, NearestPhase)
{
    std::vector<GlobalAndFrameAttributes> elements;
    for (const char* phase : {"0", "90", "180", "270"})
        elements.push_back(Element(Phased(phase)));
    const MemorySet set(elements);
    // 130 is nearer to 90 than to 180, while 135 is halfway and goes to the later element. Values
    // outside the range take the nearest end: 400 gives index 3 and -10 gives index 0.
    const std::vector<std::pair<double, unsigned int>> cases = {{90, 1}, {130, 1}, {135, 2}, {400, 3}, {-10, 0}};
    for (const auto& [value, index] : cases)
        EXPECT_EQ(SetApi::getIndexForAcqPhaseValue(set, value), index) << value;
    // An empty set is reported like one lacking the attribute, unlike the set's own mapToIndex,
    // whose message is empty.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { SetApi::getIndexForAcqPhaseValue(MemorySet(), 1); }),
              QStringLiteral("Set does not have AcqPhase attribute"));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { SetApi::getIndexForAcqTimeSeriesValue(set, 1); }),
              QStringLiteral("Set does not have AcqTimeSeries attribute"));
}

// An element without frames in the middle is refused like a set without the attribute.
TEST(SetTools, ElementWithoutFramesIsRefused)
{
    MemorySet set(TimedElements({1, 2, 3, 4, 5}));
    // The value sought below, 3, is the time this element held before it was emptied.
    set.elements[2] = GlobalAndFrameAttributes();
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { SetApi::getIndexForAcqTimeSeriesValue(set, 3); }),
              QStringLiteral("Set does not have AcqTimeSeries attribute"));
}

// One device channel as a test describes it: xFactor is the spacing of the samples along x in the
// scale, and the samples are raw, before the y scale is applied.
struct Channel
{
    QString alias;
    QString xUnit;
    double xFactor;
    std::vector<double> samples;
};

// Writes the channels into the element's global attributes through a sink, apart from the frame
// attributes that carry time or phase.
GlobalAndFrameAttributes WithChannels(const std::vector<Channel>& channels, AttributesContainer frame)
{
    RTE::DeviceDataCollection collection;
    for (const Channel& channel : channels) {
        auto properties = std::make_shared<RTE::DeviceDataStatic>();
        properties->name = channel.alias;
        properties->alias = channel.alias;
        properties->scaleX = Mv::LinearScale(channel.xFactor, 0.0, channel.xUnit, QStringLiteral("x"));
        // Every channel shares this y scale, 2 * raw + 1, so raw 1, 2 and 5 appear in traces as 3,
        // 5 and 11.
        properties->scaleI = Mv::LinearScale(2.0, 1.0, QStringLiteral("V"), QStringLiteral("voltage"));
        collection.Append(std::make_unique<RTE::DeviceDataT<double>>(properties, channel.samples));
    }
    GlobalAndFrameAttributes element = Element(frame);
    DataObjects::DataObjectAttributeSink sink(element.global);
    collection.Write(sink);
    return element;
}

// The list is held in a local so that both iterators belong to the same container, and the vector
// compares directly with the expected points.
std::vector<QPointF> Points(const DataObjects::I_Trace& trace)
{
    const QList<QPointF> data = trace.data();
    return {data.begin(), data.end()};
}

TEST(SetBase, TracesFromDeviceData)
{
    MemorySet set(
        {WithChannels({{"a", "s", 1, {1, 2}}, {"b", "s", 1, {3}}}, AttributesContainer()),
         WithChannels({{"a", "s", 1, {5}}, {"b", "s", 1, {6}}, {"c", "s", 1, {7, 8}}}, AttributesContainer())});
    EXPECT_TRUE(set.hasDevDataTraces());
    const auto traces = set.loadTracesFromDevData(false);
    ASSERT_EQ(traces.size(), 3u);
    EXPECT_EQ(traces[0]->name(), QStringLiteral("a"));
    // Without a start, each element's points continue after those the trace holds.
    EXPECT_EQ(Points(*traces[0]), (std::vector<QPointF>{{0, 3}, {1, 5}, {2, 11}}));
    // Channel c exists only in the second element. It still gets a trace of its own, whose x
    // starts at 0 and not after the points of other channels.
    EXPECT_EQ(Points(*traces[2]), (std::vector<QPointF>{{0, 15}, {1, 17}}));
    EXPECT_EQ(traces[2]->yScaleProperties().unit, QStringLiteral("V"));

    const auto averaged = set.loadTracesFromDevData(true);
    // Averaging leaves one point per element: the scaled values 3 and 5 of the first become 4, and
    // the single 11 of the second stays.
    EXPECT_EQ(Points(*averaged[0]), (std::vector<QPointF>{{0, 4}, {1, 11}}));
    EXPECT_FALSE(MemorySet({Element(AttributesContainer())}).hasDevDataTraces());
}

TEST(SetBase, TracesStartAtTheElementTime)
{
    MemorySet milliseconds({WithChannels({{"a", "ms", 0.5, {1, 1}}}, Timed(2000))});
    const auto fromMilliseconds = milliseconds.loadTracesFromDevData(false);
    // The start of 2000 microseconds becomes 2 ms. The expected step counts the factor 0.5 in
    // microseconds too, so the second point is 2000.5 microseconds, or 2.0005 ms.
    EXPECT_EQ(Points(*fromMilliseconds[0]), (std::vector<QPointF>{{2, 3}, {2.0005, 3}}));
    EXPECT_EQ(fromMilliseconds[0]->xScaleProperties().unit, QStringLiteral("ms"));
    EXPECT_EQ(fromMilliseconds[0]->xScaleProperties().description, RTE::TimeUnits::TypeIdentifier);

    MemorySet seconds({WithChannels({{"a", "s", 10, {1, 1}}}, Timed(2000))});
    const auto fromSeconds = seconds.loadTracesFromDevData(false);
    // A channel given in seconds comes out in microseconds: the start stays 2000 and the factor 10
    // leads to 2010.
    EXPECT_EQ(Points(*fromSeconds[0]), (std::vector<QPointF>{{2000, 3}, {2010, 3}}));
    EXPECT_EQ(fromSeconds[0]->xScaleProperties().unit, RTE::TimeUnits::Microsecond);

    AttributesContainer phase;
    phase.setAttributeValue(Attr::acqPhase, QStringLiteral("720"));
    MemorySet crank({WithChannels({{"a", Mv::Unicode::degree + "CA", 1, {1}}}, phase)});
    // A channel in crank angle starts at the element's phase instead of its time.
    EXPECT_EQ(Points(*crank.loadTracesFromDevData(true)[0]), (std::vector<QPointF>{{720, 3}}));
}

// Phase texts of elements come from files: one that holds no number reads as NaN, in the range
// mapping and in the traces, as an empty one does.
TEST(SetBase, PhaseThatIsNoNumberReadsAsNaN)
{
    // The last text is a well-formed number too large for a double; a conversion that let infinity
    // through would fail the NaN checks.
    for (const char* text : {"-", ".", "1e999"}) {
        AttributesContainer phase;
        phase.setAttributeValue(Attr::acqPhase, QString::fromLatin1(text));
        MemorySet crank({WithChannels({{"a", Mv::Unicode::degree + "CA", 1, {1}}}, phase)});
        EXPECT_TRUE(std::isnan(crank.mapToValue(0, PhaseUnits))) << text;
        const auto traces = crank.loadTracesFromDevData(true);
        // The unreadable phase must not drop the trace; only its x value is lost.
        ASSERT_EQ(traces.size(), 1u) << text;
        EXPECT_TRUE(std::isnan(Points(*traces[0]).front().x())) << text;
    }
}

TEST(SetBase, SettingsLiveInTheSetFolder)
{
    // Removes the folder when the test ends, so the settings file does not outlive it.
    QTemporaryDir dir;
    MemorySet set({}, dir.path());
    Storage::SettingsDocument settings;
    settings.Set(QStringLiteral("Value"), 3);
    EXPECT_FALSE(set.hasSettings(SetApi::E_SettingsType::Application, QStringLiteral("ctx")));
    set.writeSettings(SetApi::E_SettingsType::Application, settings, QStringLiteral("ctx"), false);
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/Settings_Application_ctx.xml"));
    EXPECT_TRUE(set.hasSettings(SetApi::E_SettingsType::Application, QStringLiteral("ctx")));
    const auto back = set.readSettings(SetApi::E_SettingsType::Application, QStringLiteral("ctx"));
    ASSERT_NE(back, nullptr);
    // The fallback 0 differs from the stored 3, so a value that was not read back would show.
    EXPECT_EQ(back->Get(QStringLiteral("Value"), 0), 3);
    // The last argument is false again, and now the file exists, so the write is refused instead
    // of replacing it.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] {
                  set.writeSettings(SetApi::E_SettingsType::Application, settings, QStringLiteral("ctx"), false);
              }),
              QStringLiteral("It is not possible to overwrite settings"));
}

TEST(SetBase, NotificationsGoThroughTheFactory)
{
    MemorySet set({}, QStringLiteral("/sets/N"));
    // The factory is one shared object, so the spies must be attached before the set notifies, or
    // the signals would be missed.
    QSignalSpy stored(&SetApi::C_SetFactory::Instance(), &SetApi::C_SetFactory::SetStoredNewData);
    QSignalSpy changed(&SetApi::C_SetFactory::Instance(), &SetApi::C_SetFactory::SetDataOrSizeChanged);
    set.notifyStoreBuffer(4);
    set.notifyDataOrSizeChanged();
    ASSERT_EQ(stored.count(), 1);
    // The signal carries the set's path and the index, which lets a listener tell which set
    // changed.
    EXPECT_EQ(stored[0], (QList<QVariant>{QStringLiteral("/sets/N"), 4}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0], (QList<QVariant>{QStringLiteral("/sets/N")}));
}

} // namespace

} // namespace c__set_base_test_file
