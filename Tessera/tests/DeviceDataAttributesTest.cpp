#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/DataObjectAttributeSink.h"
#include "Tessera/DeviceDataAttributes.h"

#include "Keel/DeviceDataCollection.h"
#include "Stratum/I_Buffer.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <utility>

using DataObjects::AttributesContainer;
using DataObjects::AttributeValue;
using DataObjects::GetAllDevData;
using DataObjects::GetDevDataAlias;
using DataObjects::GetNumberOfDevData;

namespace {

constexpr unsigned int noChannel = std::numeric_limits<unsigned int>::max();

// What a decoded signal should hold; defaults are those of a signal with no attributes.
struct Expected
{
    QString name;
    QString alias;
    unsigned int classId = 1;
    unsigned int channel = noChannel;
    Mv::LinearScale scaleX;
    Mv::LinearScale scaleI;
    std::vector<double> samples;
    std::optional<double> reference;
    std::optional<QString> namedValue;
};

void expectSignal(const RTE::DeviceDataT<double>& signal, const Expected& expected)
{
    EXPECT_EQ(signal.getName(), expected.name);
    EXPECT_EQ(signal.getAlias(), expected.alias);
    EXPECT_EQ(signal.getClass(), expected.classId);
    EXPECT_EQ(signal.getChannel(), expected.channel);
    EXPECT_EQ(signal.getScaleX(), expected.scaleX) << signal.getScaleX().toString().toStdString();
    EXPECT_EQ(signal.getScaleI(), expected.scaleI) << signal.getScaleI().toString().toStdString();
    EXPECT_EQ(signal.getTraceData(), expected.samples);
    EXPECT_EQ(signal.hasReference(), expected.reference.has_value());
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
    const char* label;
    std::vector<std::pair<std::string, AttributeValue>> attributes;
    std::vector<Expected> expected;
};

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
    EXPECT_EQ(GetNumberOfDevData(set), int(expected.size()));
    const std::vector<RTE::DeviceDataT<double>> decoded = GetAllDevData(set);
    ASSERT_EQ(decoded.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        expectSignal(decoded[i], expected[i]);
        EXPECT_EQ(GetDevDataAlias(int(i), set), expected[i].alias);
    }
}

Expected named(const char* name, unsigned int classId)
{
    Expected e;
    e.name = e.alias = QString::fromLatin1(name);
    e.classId = classId;
    return e;
}

Expected with(Expected e, void (*change)(Expected&))
{
    change(e);
    return e;
}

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
               e.scaleX = Mv::LinearScale(0.5, -1, QStringLiteral("m/s"), QStringLiteral("Speed"));
               e.scaleI = Mv::LinearScale(0, 2, QStringLiteral("V"), QString());
           })}},
    {"Class0ReferenceWithoutTraceIsMarked",
     {{"DevDataSources", 1}, {"DevDataName0", "p"}, {"DevDataClass0", "0"}, {"DevDataReference0", "2.5"}},
     {with(named("p", 0), [](Expected& e) {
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
    properties->scaleX = Mv::LinearScale(0.001, 0, QStringLiteral("[s]"), QStringLiteral("Time"));
    properties->scaleI = Mv::LinearScale(2.5, -1, QStringLiteral("bar"), QStringLiteral("Pressure"));
    return std::make_unique<RTE::DeviceDataT<double>>(properties, trace);
}

TEST(DevData, SignalsWrittenThroughTheSinkDecodeBack)
{
    RTE::DeviceDataCollection collection;
    std::unique_ptr<RTE::DeviceData> valveSignal = makeSignal(QStringLiteral("Valve"), QStringLiteral("v"), 1, {});
    valveSignal->setNamedValue(QStringLiteral("open"));
    collection.Append(std::move(valveSignal));
    std::unique_ptr<RTE::DeviceData> pressureSignal =
        makeSignal(QStringLiteral("Pressure"), QStringLiteral("p"), 0, {1, 2.25, 3});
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
    buffer->CreateAttribute("DevDataReference0", BufferApi::AT_DOUBLE);
    buffer->CreateAttribute("DevDataAlias0", BufferApi::AT_DOUBLE);

    const std::vector<RTE::DeviceDataT<double>> decoded = GetAllDevData(view);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].getName(), QStringLiteral("p"));
    EXPECT_EQ(decoded[0].getAlias(), QStringLiteral("p"));
    EXPECT_FALSE(decoded[0].hasReference());
}

} // namespace
