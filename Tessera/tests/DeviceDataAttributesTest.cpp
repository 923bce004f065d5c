/*
 * Checks how device signals are stored as numbered attributes such as "DevDataName0" and decoded
 * from them again. One group decodes hand-built attribute sets, including damaged ones; another
 * writes signals through a DeviceDataCollection and a DataObjectAttributeSink and reads them back
 * by index, name or alias. "DevDataSources" holds the number of signals, and the number at the end
 * of an attribute name ties it to its signal. The last group checks how DeviceDataAccess turns a
 * decoded signal into text. Samples stay raw in decoded signals, and their intensity scale is
 * applied in the range form and in DeviceDataAccess.
 */
#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/DataObjectAttributeSink.h"
#include "Tessera/DeviceData.h"
#include "Tessera/DeviceDataAccess.h"
#include "Tessera/DeviceDataAttributes.h"

#include "Keel/DeviceDataCollection.h"
#include "Stratum/I_Buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace device_data_attributes_test_file {

using DataObjects::AttributesContainer;
using DataObjects::AttributeValue;
using DataObjects::GetAllDevData;
using DataObjects::GetDevDataAlias;
using DataObjects::GetNumberOfDevData;

namespace {

// The largest unsigned value marks a signal without a channel, so the highest channel that can be
// told apart from it is 4294967294, which the ClassAndChannel case uses.
constexpr unsigned int noChannel = std::numeric_limits<unsigned int>::max();

// What a decoded signal should hold; defaults are those of a signal with no attributes.
struct Expected
{
    QString name;
    QString alias;
    // A signal without a class attribute decodes as class 1. The class matters beyond its number,
    // because a reference is honoured for class 0 and ignored for class 1.
    unsigned int classId = 1;
    unsigned int channel = noChannel;
    Mv::LinearScale scaleX;
    Mv::LinearScale scaleI;
    std::vector<double> samples;
    // An empty optional is an expectation too: the signal must then report that it has no
    // reference. The same holds for the named value.
    std::optional<double> reference;
    std::optional<QString> namedValue;
};

void expectSignal(const RTE::DeviceDataT<double>& signal, const Expected& expected)
{
    EXPECT_EQ(signal.getName(), expected.name);
    EXPECT_EQ(signal.getAlias(), expected.alias);
    EXPECT_EQ(signal.getClass(), expected.classId);
    EXPECT_EQ(signal.getChannel(), expected.channel);
    // The scale is printed as text on failure, so that the message shows which of its parts
    // differs.
    EXPECT_EQ(signal.getScaleX(), expected.scaleX) << signal.getScaleX().toString().toStdString();
    EXPECT_EQ(signal.getScaleI(), expected.scaleI) << signal.getScaleI().toString().toStdString();
    EXPECT_EQ(signal.getTraceData(), expected.samples);
    EXPECT_EQ(signal.hasReference(), expected.reference.has_value());
    // The presence was compared just above. The value is read only if both sides have one, so a
    // mismatch there gives one failure and doesn't go on to read a missing reference.
    if (expected.reference && signal.hasReference()) {
        EXPECT_EQ(signal.getReference(), *expected.reference);
    }
    EXPECT_EQ(signal.hasNamedValue(), expected.namedValue.has_value());
    if (expected.namedValue && signal.hasNamedValue()) {
        EXPECT_EQ(signal.getNamedValue(), *expected.namedValue);
    }
}

struct DecodeCase
{
    // Becomes part of the test name, so it must be unique in the table and consist of letters and
    // digits.
    const char* label;
    std::vector<std::pair<std::string, AttributeValue>> attributes;
    std::vector<Expected> expected;
};

// The test framework finds this function by its name and argument type and prints the label
// instead of the raw bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.label;
}

class DecodeDevData : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeDevData, FromHandBuiltAttributes)
{
    AttributesContainer set;
    for (const auto& [name, value] : GetParam().attributes)
        set.setAttributeValue(name, value);

    const std::vector<Expected>& expected = GetParam().expected;
    // The count is asked for separately from the decoding, because both must apply the same limit
    // to a damaged count.
    EXPECT_EQ(GetNumberOfDevData(set), int(expected.size()));
    const std::vector<RTE::DeviceDataT<double>> decoded = GetAllDevData(set);
    // This has to be fatal, since the loop below indexes decoded by the size of expected.
    ASSERT_EQ(decoded.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        expectSignal(decoded[i], expected[i]);
        // The alias has a lookup of its own, which must fall back to the name in the same way as
        // the full decoding does.
        EXPECT_EQ(GetDevDataAlias(int(i), set), expected[i].alias);
    }
}

Expected named(const char* name, unsigned int classId)
{
    Expected e;
    // Name and alias are set together because a signal without an alias attribute reports its name
    // as the alias.
    e.name = e.alias = QString::fromLatin1(name);
    e.classId = classId;
    return e;
}

// Works on its own copy and returns it, so a table entry can adjust a few members of a default
// inside an initializer. The change is a plain function pointer, so the lambdas passed in can't
// capture anything.
Expected with(Expected e, void (*change)(Expected&))
{
    change(e);
    return e;
}

// Numbers may be given as text or as integers. A negative, missing or unreadable count means no
// signals, and a huge one is limited by the number of attributes in the set: two entries give two
// signals, the second with default values. A signal within the count is decoded even if it has no
// attributes of its own.
const std::vector<DecodeCase> decodeCases = {
    {"NoSources", {{"DevDataName0", "p"}}, {}},
    {"NegativeSources", {{"DevDataSources", "-3"}, {"DevDataName0", "p"}}, {}},
    {"NegativeSourcesAsNumber", {{"DevDataSources", -1}}, {}},
    {"UnreadableSources", {{"DevDataSources", "many"}, {"DevDataName0", "p"}}, {}},
    {"CountWithoutSignalAttributes", {{"DevDataSources", "1"}}, {Expected{}}},
    {"DamagedHugeCountBoundedByEntries",
     {{"DevDataSources", "2147483647"}, {"DevDataName0", "p"}},
     {named("p", 1), Expected{}}},
    {"AliasMissingOrEmptyGivesName",
     {{"DevDataSources", 3},
      {"DevDataName0", "a"},
      {"DevDataName1", "b"},
      {"DevDataAlias1", ""},
      {"DevDataName2", "c"},
      {"DevDataAlias2", "see"}},
     {named("a", 1), named("b", 1), with(named("c", 1), [](Expected& e) { e.alias = QStringLiteral("see"); })}},
    {"ThreeLineScaleIsIdentity",
     {{"DevDataSources", 1}, {"DevDataScaleX0", "2\n1\nmm"}, {"DevDataScaleI0", "2\n1\nV\nx\n"}},
     {Expected{}}},
    {"BracketedUnitIsStripped",
     {{"DevDataSources", 1}, {"DevDataScaleX0", "0.5\n-1\n[m/s]\nSpeed"}, {"DevDataScaleI0", "x\n2\n[[V]\n"}},
     {with(Expected{},
           [](Expected& e) {
               // A scale text consists of four lines: factor, offset, unit and description. The
               // case before this one shows that three lines, or five because of a trailing line
               // break, give the identity scale instead.
               e.scaleX = Mv::LinearScale(0.5, -1, QStringLiteral("m/s"), QStringLiteral("Speed"));
               // The factor "x" can't be read and becomes 0, while the offset 2 is still used.
               // Both opening brackets and the closing one are removed from the unit, and the
               // empty fourth line gives an empty description.
               e.scaleI = Mv::LinearScale(0, 2, QStringLiteral("V"), QString());
           })}},
    {"Class0ReferenceWithoutTraceIsMarked",
     {{"DevDataSources", 1}, {"DevDataName0", "p"}, {"DevDataClass0", "0"}, {"DevDataReference0", "2.5"}},
     {with(named("p", 0), [](Expected& e) {
         // A class 0 signal that has a reference but no samples is marked in its name. The alias
         // stays "p", because it is taken from the stored name without the addition.
         e.name = QStringLiteral("p (reference)");
         e.reference = 2.5;
     })}},
    {"Class0ReferenceWithTrace",
     {{"DevDataSources", 1},
      {"DevDataName0", "p"},
      {"DevDataClass0", "0"},
      {"DevDataReference0", "2.5"},
      {"DevDataTrace0", std::vector<double>{1, 2}}},
     {with(named("p", 0), [](Expected& e) {
         // With a trace present the name stays unmarked, and the reference is kept beside the
         // samples.
         e.reference = 2.5;
         e.samples = {1, 2};
     })}},
    {"Class1IgnoresReference",
     {{"DevDataSources", 1}, {"DevDataName0", "p"}, {"DevDataClass0", "1"}, {"DevDataReference0", "2.5"}},
     {named("p", 1)}},
    {"MissingClassIgnoresReference",
     {{"DevDataSources", 1}, {"DevDataName0", "p"}, {"DevDataReference0", "2.5"}},
     {named("p", 1)}},
    {"UnreadableClassAndChannel",
     {{"DevDataSources", 1}, {"DevDataClass0", "zero"}, {"DevDataChannel0", "-1"}},
     {Expected{}}},
    {"ClassAndChannel",
     {{"DevDataSources", 1}, {"DevDataClass0", "2"}, {"DevDataChannel0", "4294967294"}},
     {with(Expected{}, [](Expected& e) {
         e.classId = 2;
         // One below noChannel, so it is still read as a real channel. The text "-1" in the case
         // before isn't a valid unsigned number and leaves the signal without a channel.
         e.channel = 4294967294u;
     })}},
    {"Int32ListTrace",
     {{"DevDataSources", 1}, {"DevDataTrace0", std::vector<int>{-1, 7, 2147483647}}},
     {with(Expected{}, [](Expected& e) { e.samples = {-1, 7, 2147483647}; })}},
    {"UInt16AndFloatTraces",
     {{"DevDataSources", 2},
      {"DevDataTrace0", std::vector<unsigned short>{65535}},
      {"DevDataTrace1", std::vector<float>{0.5f}}},
     {with(Expected{}, [](Expected& e) { e.samples = {65535}; }),
      with(Expected{}, [](Expected& e) { e.samples = {0.5}; })}},
    {"TextTraceHasNoSamples", {{"DevDataSources", 1}, {"DevDataTrace0", "1,2,3"}}, {Expected{}}},
    {"NamedValue",
     {{"DevDataSources", 1}, {"DevDataNamedValue0", "open"}},
     {with(Expected{}, [](Expected& e) { e.namedValue = QStringLiteral("open"); })}},
};

// The labels replace the running numbers in the test names, so a failing case can be found and run
// by name.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeDevData, ::testing::ValuesIn(decodeCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.label; });

std::unique_ptr<RTE::DeviceData> makeSignal(const QString& name, const QString& alias, unsigned int classId,
                                            std::vector<double> trace)
{
    auto properties = std::make_shared<RTE::DeviceDataStatic>();
    properties->name = name;
    properties->alias = alias;
    properties->classId = classId;
    properties->channel = 3;
    // The unit is given in brackets on purpose. They are gone after a round trip through the
    // attributes, so the tests expect "s".
    properties->scaleX = Mv::LinearScale(0.001, 0, QStringLiteral("[s]"), QStringLiteral("Time"));
    properties->scaleI = Mv::LinearScale(2.5, -1, QStringLiteral("bar"), QStringLiteral("Pressure"));
    return std::make_unique<RTE::DeviceDataT<double>>(properties, trace);
}

TEST(DevData, SignalsWrittenThroughTheSinkDecodeBack)
{
    RTE::DeviceDataCollection collection;
    // Appended first but expected second, since the collection sorts by name and "Pressure" comes
    // before "Valve".
    std::unique_ptr<RTE::DeviceData> valveSignal = makeSignal(QStringLiteral("Valve"), QStringLiteral("v"), 1, {});
    valveSignal->setNamedValue(QStringLiteral("open"));
    collection.Append(std::move(valveSignal));
    std::unique_ptr<RTE::DeviceData> pressureSignal =
        makeSignal(QStringLiteral("Pressure"), QStringLiteral("p"), 0, {1, 2.25, 3});
    // The reference goes to the class 0 signal, because decoding would ignore it on the class 1
    // signal.
    pressureSignal->setReference(1.5);
    collection.Append(std::move(pressureSignal));
    AttributesContainer set;
    DataObjects::DataObjectAttributeSink sink(set);
    collection.Write(sink);

    const std::vector<RTE::DeviceDataT<double>> decoded = GetAllDevData(set);
    ASSERT_EQ(decoded.size(), 2u);
    // The collection writes its signals in name order.
    Expected pressure = named("Pressure", 0);
    pressure.alias = QStringLiteral("p");
    pressure.channel = 3;
    pressure.scaleX = Mv::LinearScale(0.001, 0, QStringLiteral("s"), QStringLiteral("Time"));
    pressure.scaleI = Mv::LinearScale(2.5, -1, QStringLiteral("bar"), QStringLiteral("Pressure"));
    pressure.samples = {1, 2.25, 3};
    pressure.reference = 1.5;
    // Channel and both scales are the same in every signal from makeSignal, so the copy keeps them
    // and the lines below replace what differs. The reference has to be reset explicitly, or the
    // valve would be expected to have one.
    Expected valve = pressure;
    valve.name = QStringLiteral("Valve");
    valve.alias = QStringLiteral("v");
    valve.classId = 1;
    valve.samples = {};
    valve.reference.reset();
    valve.namedValue = QStringLiteral("open");
    expectSignal(decoded[0], pressure);
    expectSignal(decoded[1], valve);
}

// A buffer attribute of a type that a set cannot read must not break decoding.
TEST(DevData, UnreadableBufferAttributeCountsAsMissing)
{
    const std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    DataObjects::BufferAttributes view(*buffer);
    view.setAttributeValue("DevDataSources", 1);
    view.setAttributeValue("DevDataName0", "p");
    view.setAttributeValue("DevDataClass0", 0);
    // The two attributes are created on the buffer itself, past the view, because the view's
    // setter would store a readable type. Both exist by name but give no usable value.
    buffer->CreateAttribute("DevDataReference0", BufferApi::AT_DOUBLE);
    buffer->CreateAttribute("DevDataAlias0", BufferApi::AT_DOUBLE);

    const std::vector<RTE::DeviceDataT<double>> decoded = GetAllDevData(view);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].getName(), QStringLiteral("p"));
    // The unreadable alias falls back to the name, as a missing one does. The unreadable reference
    // also adds no "(reference)" to the name, although the signal is of class 0 and has no
    // samples.
    EXPECT_EQ(decoded[0].getAlias(), QStringLiteral("p"));
    EXPECT_FALSE(decoded[0].hasReference());
}

// Three signals, written as a device writes them: "Alpha" and "Gamma" measured, "Beta" of class 2.
AttributesContainer threeSignals()
{
    // Written in name order, the signals get the indices 0 for Alpha, 1 for Beta and 2 for Gamma.
    // The tests below use these numbers directly, so a new name that sorts between them would
    // shift them.
    RTE::DeviceDataCollection collection;
    collection.Append(makeSignal(QStringLiteral("Alpha"), QStringLiteral("a"), 0, {1, 2, 3}));
    collection.Append(makeSignal(QStringLiteral("Beta"), QStringLiteral("b"), 2, {4}));
    collection.Append(makeSignal(QStringLiteral("Gamma z-position"), QStringLiteral("g"), 0, {5, 6}));
    AttributesContainer set;
    // Two attributes that don't belong to a signal, used to check that removing a signal leaves
    // others alone.
    set.setAttributeValue<int>("Exposure", 10);
    set.setAttributeValue<QString>("Note", QStringLiteral("kept"));
    DataObjects::DataObjectAttributeSink sink(set);
    collection.Write(sink);
    return set;
}

std::vector<QString> namesOf(const std::vector<RTE::DeviceDataT<double>>& signalList)
{
    std::vector<QString> names;
    for (const RTE::DeviceDataT<double>& signal : signalList)
        names.push_back(signal.getName());
    return names;
}

TEST(DevData, MeasuredSignalsIncludeThoseWithoutClass)
{
    AttributesContainer set = threeSignals();
    // Takes the class away from Beta, while Gamma gets one that isn't a number. The two are judged
    // differently: a missing class counts as measured, but an unreadable one does not.
    set.remove("DevDataClass1");
    set.setAttributeValue<QString>("DevDataClass2", QStringLiteral("x"));

    const DataObjects::DeviceData view(set);
    EXPECT_TRUE(view.isDevDataMeasuredData(0));
    EXPECT_TRUE(view.isDevDataMeasuredData(1));
    EXPECT_FALSE(view.isDevDataMeasuredData(2));
    EXPECT_EQ(DataObjects::GetNumberOfMeasuredDevData(set), 2);
    const std::vector<RTE::DeviceDataT<double>> measured = DataObjects::GetMeasuredAdcDevDataList(set);
    EXPECT_EQ(namesOf(measured), (std::vector<QString>{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    // Decoding still gives the class-less signal the class 1.
    EXPECT_EQ(measured[1].getClass(), 1u);
    EXPECT_EQ(DataObjects::GetMeasuredDeviceDataByName(set, QStringLiteral("Beta")).getName(), QStringLiteral("Beta"));
    // Gamma exists in the set, but the measured lookup passes over it and answers with a signal
    // whose name is empty. No exception is thrown for a name that isn't found.
    EXPECT_TRUE(DataObjects::GetMeasuredDeviceDataByName(set, QStringLiteral("Gamma z-position")).getName().isEmpty());
}

TEST(DevData, ViewRefusesIndicesBeyondItsCount)
{
    const AttributesContainer set = threeSignals();
    const DataObjects::DeviceData view(set);
    ASSERT_EQ(view.size(), 3);
    EXPECT_EQ(view.nameAt(2), QStringLiteral("Gamma z-position"));
    try {
        // Index 3 is the first one past the three signals. The expected message repeats the
        // checked condition word for word, so renaming the member in that condition changes the
        // text.
        view.at(3);
        FAIL() << "index 3 accepted";
    } catch (const RTE::PreconditionFailed& e) {
        EXPECT_STREQ(e.what(), "Precondition failed: index < m_count");
    }
    EXPECT_THROW(view.nameAt(3), RTE::PreconditionFailed);
    // Part of the name is enough, and case matters. The small "a" occurs in all three names, while
    // the capital one is found in Alpha alone.
    EXPECT_EQ(namesOf(view.withNamesContaining(QStringLiteral("a"))),
              (std::vector<QString>{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma z-position")}));
    EXPECT_EQ(namesOf(view.withNamesContaining(QStringLiteral("A"))), std::vector<QString>{QStringLiteral("Alpha")});
}

TEST(DevData, DamagedCountsNeverWalkBeyondTheSet)
{
    AttributesContainer set;
    set.setAttributeValue<int>("DevDataSources", 2147483647);
    set.setAttributeValue<QString>("DevDataName0", QStringLiteral("p"));
    // The set has two attributes, so the view holds at most two signals whatever the stored count
    // says. Both lack a class and therefore also count as measured.
    EXPECT_EQ(DataObjects::DeviceData(set).size(), 2);
    EXPECT_EQ(DataObjects::GetNumberOfMeasuredDevData(set), 2);
    // A search for a name that doesn't exist has to visit the whole range, and so would run for
    // two thousand million steps if the count weren't limited.
    EXPECT_TRUE(DataObjects::GetDeviceDataByName(set, QStringLiteral("absent")).getName().isEmpty());

    set.setAttributeValue<int>("DevDataSources", -4);
    EXPECT_EQ(DataObjects::DeviceData(set).size(), 0);
    EXPECT_TRUE(DataObjects::GetAllDevDataWithRange(set).empty());
}

TEST(DevData, LookupsByAliasAndName)
{
    const AttributesContainer set = threeSignals();
    EXPECT_EQ(DataObjects::GetDeviceDataByAlias(set, QStringLiteral("b")).getName(), QStringLiteral("Beta"));
    EXPECT_EQ(DataObjects::GetDeviceDataByName(set, QStringLiteral("Alpha")).getTraceData(), (std::vector<double>{1, 2, 3}));
    // "Beta" is a name and not an alias, so nothing is found. The signal returned for this has
    // class 0, unlike a decoded signal without a class, which has class 1, so the empty name is
    // the better sign of a miss.
    const RTE::DeviceDataT<double> none = DataObjects::GetDeviceDataByAlias(set, QStringLiteral("Beta"));
    EXPECT_TRUE(none.getName().isEmpty());
    EXPECT_EQ(none.getClass(), 0u);
    EXPECT_EQ(none.getChannel(), noChannel);
    EXPECT_TRUE(none.empty());
    // The trace lookup accepts a part of the name, as "amm" in "Gamma", but it minds the case, so
    // "alpha" finds nothing.
    EXPECT_EQ(DataObjects::GetTraceOfDevData(set, QStringLiteral("amm")), (std::vector<double>{5, 6}));
    EXPECT_TRUE(DataObjects::GetTraceOfDevData(set, QStringLiteral("alpha")).empty());
}

TEST(DevData, RangeFormScalesSamplesAndKeepsTheRawSpan)
{
    const AttributesContainer set = threeSignals();
    const std::vector<RTE::DeviceDataWithRangeT<double>> ranged = DataObjects::GetAllDevDataWithRange(set);
    ASSERT_EQ(ranged.size(), 3u);
    // Intensity scale 2.5 x - 1 in bar.
    EXPECT_EQ(ranged[0].getTraceData(), (std::vector<double>{1.5, 4, 6.5}));
    EXPECT_EQ(ranged[0].getRangeLower(), -1.0);
    // The range covers the raw values 0 to 65535 and not the samples present: 0 gives -1, and
    // 65535 gives 163836.5.
    EXPECT_EQ(ranged[0].getRangeUpper(), 2.5 * 65535 - 1);
    // The samples are already scaled, so the scale becomes the identity and keeps its unit and
    // description. With the old factor left in place, a reader would scale the values a second
    // time.
    EXPECT_EQ(ranged[0].getScaleI(), Mv::LinearScale(1, 0, QStringLiteral("bar"), QStringLiteral("Pressure")));
    EXPECT_EQ(ranged[0].getName(), QStringLiteral("Alpha"));
    // The decoded signal it came from keeps its own scale.
    EXPECT_EQ(GetAllDevData(set)[0].getScaleI().getFactor(), 2.5);
    EXPECT_EQ(DataObjects::GetMeasuredAdcDevDataWithRangeList(set).size(), 2u);

    AttributesContainer falling;
    falling.setAttributeValue<int>("DevDataSources", 1);
    // With a negative factor the raw 0 gives the larger end, 10, and 65535 gives -65525. The two
    // ends have to be exchanged so that the lower one stays below the upper.
    falling.setAttributeValue<QString>("DevDataScaleI0", QStringLiteral("-1\n10\nV\n"));
    const RTE::DeviceDataWithRangeT<double> inverted = DataObjects::GetAdcDevDataWithRangeList(falling).at(0);
    EXPECT_EQ(inverted.getRangeLower(), 10.0 - 65535);
    EXPECT_EQ(inverted.getRangeUpper(), 10.0);
}

TEST(DevData, RemovingASignalRenumbersTheRest)
{
    const AttributesContainer set = threeSignals();
    // Beta has index 1, so Gamma moves from 2 to 1 with its attributes and the count drops to 2.
    // Leaving the old entries with index 2 behind would keep stale data in the set.
    const AttributesContainer kept = DataObjects::RemoveDeviceDataEntry(set, QStringLiteral("Beta"));

    EXPECT_EQ(kept.attributeValue("DevDataSources").value<int>(), 2);
    EXPECT_EQ(kept.attributeValue("Exposure"), set.attributeValue("Exposure"));
    EXPECT_EQ(kept.attributeValue("Note").value<QString>(), QStringLiteral("kept"));
    EXPECT_FALSE(kept.contains("DevDataName2"));
    EXPECT_FALSE(kept.contains("DevDataTrace2"));
    const std::vector<RTE::DeviceDataT<double>> signalList = GetAllDevData(kept);
    EXPECT_EQ(namesOf(signalList), (std::vector<QString>{QStringLiteral("Alpha"), QStringLiteral("Gamma z-position")}));
    EXPECT_EQ(signalList[1].getTraceData(), (std::vector<double>{5, 6}));
    // The trace must still be a list of doubles after the move to its new number, not a text form
    // of it.
    EXPECT_TRUE(kept.attributeValue("DevDataTrace1").IsList<double>());
    // The input stays as it was.
    EXPECT_EQ(GetNumberOfDevData(set), 3);
}

TEST(DevData, ScanPositionAndItsScale)
{
    AttributesContainer set = threeSignals();
    // The position is the first sample of "Gamma z-position", taken as stored. Scaled, it would be
    // 2.5 * 5 - 1 = 11.5, so a caller needs the scale from the second function.
    EXPECT_EQ(DataObjects::GetScanPositionZ(set), 5.0);
    EXPECT_EQ(DataObjects::GetScanPositionZScaleI(set).getUnit(), QStringLiteral("bar"));

    set.setAttributeValue<QString>("DevDataName2", QStringLiteral("Stage Z-Position"));
    // With capital letters in the name the position is no longer found, but the scale still is.
    // The two lookups thus differ, and a scale is no proof that there is a position.
    EXPECT_FALSE(DataObjects::GetScanPositionZ(set).has_value());
    EXPECT_EQ(DataObjects::GetScanPositionZScaleI(set).getUnit(), QStringLiteral("bar"));

    const AttributesContainer empty;
    // Without a matching signal the scale falls back to the identity in mm, so callers can use it
    // without a test.
    EXPECT_EQ(DataObjects::GetScanPositionZScaleI(empty), Mv::LinearScale(1, 0, QStringLiteral("mm"), QString()));
}

TEST(DevData, RobotCoordinatesText)
{
    RTE::DeviceDataCollection collection;
    collection.Append(makeSignal(QStringLiteral("Arm"), QStringLiteral("Robot control 1"), 1, {1, 2, 3, 4, 5, 6}));
    AttributesContainer set;
    DataObjects::DataObjectAttributeSink sink(set);
    collection.Write(sink);
    // The first three samples are the position and the last three the angles, written with one
    // decimal. They are the stored values: scaled, the first would be 1.5.
    EXPECT_EQ(DataObjects::GetRoboCoordinatesAsString(set), QStringLiteral("P[mm]=1.0_2.0_3.0_A[deg]=4.0_5.0_6.0"));

    set.setAttributeValue("DevDataTrace0", std::vector<double>{1, 2, 3, 4, 5});
    // The samples are handed out whatever their number. Only the text needs six of them, and it is
    // empty for five.
    EXPECT_EQ(DataObjects::GetRoboCoordinatesFrom(set).size(), 5u);
    EXPECT_TRUE(DataObjects::GetRoboCoordinatesAsString(set).isEmpty());

    set.setAttributeValue<QString>("DevDataAlias0", QStringLiteral("arm"));
    // The signal was recognised by its alias, so changing that hides it. The name set on the next
    // line is a second way to be recognised and brings the samples back.
    EXPECT_TRUE(DataObjects::GetRoboCoordinatesFrom(set).empty());
    set.setAttributeValue<QString>("DevDataName0", QStringLiteral("RobotControl.RoboDK.RdkTargetScan_3"));
    EXPECT_EQ(DataObjects::GetRoboCoordinatesFrom(set).size(), 5u);
}

TEST(DevData, RawViewFlagOnBuffers)
{
    const std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    DataObjects::BufferAttributes view(*buffer);
    // A missing attribute means that the flag is off. The view was made before the attribute was
    // added and must still see it afterwards, since it reads from the buffer.
    EXPECT_FALSE(DataObjects::IsRawViewAndBgImageDisabled(view));
    DataObjects::AddDisableRawViewAndBgImageAttribute(*buffer);
    EXPECT_TRUE(DataObjects::IsRawViewAndBgImageDisabled(view));
    EXPECT_EQ(view.attributeValue("_DisableRawViewAndBgImage").value<int>(), 1);
}

RTE::DeviceDataT<double> signalOf(unsigned int classId, std::vector<double> trace, const QString& unit = QString())
{
    auto properties = std::make_shared<RTE::DeviceDataStatic>();
    properties->classId = classId;
    // The factor 1 and offset 0 leave the samples unchanged, so the expected texts can be compared
    // directly with the numbers in the table.
    properties->scaleI = Mv::LinearScale(1, 0, unit, QString());
    return RTE::DeviceDataT<double>(properties, trace);
}

struct AccessCase
{
    const char* label;
    RTE::DeviceDataT<double> signal;
    QString text;
    // Holds the same content as the text, with one entry per statistic and longer labels. Where
    // the text is a single value, the list has that one entry.
    QList<QString> list;
    bool trace;
};

void PrintTo(const AccessCase& c, std::ostream* os)
{
    *os << c.label;
}

class DeviceDataTexts : public ::testing::TestWithParam<AccessCase>
{
};

TEST_P(DeviceDataTexts, ValueTextListAndTraceFlag)
{
    const DataObjects::DeviceDataAccess access(GetParam().signal);
    EXPECT_EQ(access.getValueAsString(), GetParam().text);
    EXPECT_EQ(access.getValuesAsList(), GetParam().list);
    EXPECT_EQ(access.isTrace(), GetParam().trace);
}

RTE::DeviceDataT<double> withReference(RTE::DeviceDataT<double> signal, double reference)
{
    // The signal is a copy, changed and returned, which allows the call inside the initializer of
    // the table.
    signal.setReference(reference);
    return signal;
}

RTE::DeviceDataT<double> withNamedValue(RTE::DeviceDataT<double> signal, const QString& value)
{
    signal.setNamedValue(value);
    return signal;
}

// A named value comes first, even with samples present. Class 0 with two or more samples gives
// statistics, and just these cases count as a trace; class 1 gives the average followed by dots.
// One sample or a lone reference is shown as it is, and "---" stands for nothing at all. The
// deviation divides by the count less one: 1 and 3 have the mean 2, so it is the root of 2 / 1, or
// 1.41421.
const std::vector<AccessCase> accessCases = {
    {"Statistics",
     signalOf(0, {1, 2, 3}),
     QStringLiteral("avg: 2 | min: 1 | max: 3 | stdDev: 1"),
     {QStringLiteral("Average: 2"), QStringLiteral("Minimum: 1"), QStringLiteral("Maximum: 3"),
      QStringLiteral("Standard deviation: 1")},
     true},
    {"StatisticsWithUnit",
     signalOf(0, {1, 3}, QStringLiteral("V")),
     QStringLiteral("avg: 2 V | min: 1 V | max: 3 V | stdDev: 1.41421 V"),
     {QStringLiteral("Average: 2 V"), QStringLiteral("Minimum: 1 V"), QStringLiteral("Maximum: 3 V"),
      QStringLiteral("Standard deviation: 1.41421 V")},
     true},
    {"OneSample", signalOf(0, {2.5}, QStringLiteral("V")), QStringLiteral("2.5 V"), {QStringLiteral("2.5 V")}, false},
    {"NoSamples", signalOf(0, {}), QStringLiteral("---"), {QStringLiteral("---")}, false},
    {"ReferenceOnly", withReference(signalOf(0, {}), 4), QStringLiteral("4"), {QStringLiteral("4")}, false},
    {"ClassOneAverage", signalOf(1, {1, 2}), QStringLiteral("1.5 ..."), {QStringLiteral("1.5 ...")}, false},
    {"NamedValueWins",
     withNamedValue(signalOf(0, {1, 2}), QStringLiteral("open")),
     QStringLiteral("open"),
     {QStringLiteral("open")},
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, DeviceDataTexts, ::testing::ValuesIn(accessCases),
                         [](const ::testing::TestParamInfo<AccessCase>& info) { return info.param.label; });

TEST(DeviceDataAccess, ScalesValuesAndReferenceAndReadsKeysByTheirEnd)
{
    auto properties = std::make_shared<RTE::DeviceDataStatic>();
    properties->scaleI = Mv::LinearScale(2, 1, QStringLiteral("bar"), QStringLiteral("Pressure"));
    RTE::DeviceDataT<double> signal(properties, {1, 2});
    signal.setReference(10);
    signal.setNamedValue(QStringLiteral("high"));
    const DataObjects::DeviceDataAccess access(signal);
    // The scale is applied to the samples and to the reference alike: 1 and 2 become 3 and 5, and
    // 10 becomes 21.
    EXPECT_EQ(access.values, (std::vector<double>{3, 5}));
    EXPECT_EQ(access.reference, 21.0);
    EXPECT_EQ(access.unit, QStringLiteral("bar"));
    EXPECT_EQ(access.description, QStringLiteral("Pressure"));
    EXPECT_EQ(access.getValue(QStringLiteral("DevDataNamedValue")), QStringLiteral("high"));
    // Keys are matched by their ending, and "MyValue" gives the average of 3 and 5.
    // "DevDataNamedValue" also ends in "Value", so the longer ending has to be tested first, or it
    // would give 4 as well.
    EXPECT_EQ(access.getValue(QStringLiteral("MyValue")), QStringLiteral("4"));
    EXPECT_EQ(access.getValueWithUnit(QStringLiteral("Maximum")), QStringLiteral("5 bar"));
    // A key with an unknown ending gives an empty text and no error.
    EXPECT_EQ(access.getValue(QStringLiteral("Median")), QString());

    const DataObjects::DeviceDataAccess single(signalOf(0, {7}));
    // With one sample the deviation would divide by zero, so it is not a number. The text form
    // passes this on as "nan", which callers must expect for single values.
    EXPECT_TRUE(std::isnan(single.standardDeviation));
    EXPECT_EQ(single.getValue(QStringLiteral("StandardDeviation")), QStringLiteral("nan"));
}

} // namespace

} // namespace device_data_attributes_test_file
