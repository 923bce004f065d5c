/*
 * Tests the bundle that keeps a buffer's global attributes apart from the attributes and scales of
 * its frames, and the free functions that read it. twoFrames builds a small bundle, and
 * withTagsAndSignals adds a custom tag and two device signals to its global set; expected values
 * in many tests trace back to these helpers. The tests go from collecting a bundle out of a
 * Stratum buffer, through lookups by level and scope, to key-value pairs and filled-in text
 * references. The last ones read ellipse data and a time stamp straight from an attribute set.
 */
#include "Tessera/BufferAttributes.h"
#include "Tessera/DataObjectAttributeSink.h"
#include "Tessera/GlobalAndFrameAttributes.h"

#include "Keel/DeviceDataCollection.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_FrameImage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace global_and_frame_attributes_test_file {

using DataObjects::AttributeScope;
using DataObjects::AttributesContainer;
using DataObjects::AttributeValue;
using DataObjects::BufferAttributes;
using DataObjects::GlobalAndFrameAttributes;

namespace {

// Global Exposure 10, frame 1 Exposure 20, frame 0 Gain 2.
GlobalAndFrameAttributes twoFrames()
{
    // Exposure exists at both levels with different values, so a result of 10 or 20 tells which
    // level answered. Gain exists in frame 0 alone and shows whether a lookup falls through to the
    // frames.
    GlobalAndFrameAttributes bundle;
    bundle.global.setAttributeValue("Exposure", 10);
    bundle.frames.resize(2);
    bundle.frames[0].setAttributeValue("Gain", 2);
    bundle.frames[1].setAttributeValue("Exposure", 20);
    return bundle;
}

// Name and alias are separate properties of the signal: lookups below go by name, while the
// key-value pairs use the alias as key.
void addSignal(RTE::DeviceDataCollection& collection, const char* name, const char* alias,
               std::vector<double> trace)
{
    auto properties = std::make_shared<RTE::DeviceDataStatic>();
    properties->name = QString::fromLatin1(name);
    properties->alias = QString::fromLatin1(alias);
    collection.Append(std::make_unique<RTE::DeviceDataT<double>>(properties, trace));
}

// twoFrames plus the tag Operator = Ann and the device signals Pressure (alias p) and Big (alias b).
GlobalAndFrameAttributes withTagsAndSignals()
{
    GlobalAndFrameAttributes bundle = twoFrames();
    // One tag takes three attributes: the count, and a name and a value that carry the tag's
    // index, counted from 0.
    bundle.global.setAttributeValue("CustomImageTag_Count", 1);
    bundle.global.setAttributeValue("CustomImageTag0_Name", QStringLiteral("Operator"));
    bundle.global.setAttributeValue("CustomImageTag0_Value", QStringLiteral("Ann"));
    RTE::DeviceDataCollection collection;
    // The third sample has more digits than the six shown in the key-value pairs, so the tests can
    // tell the full trace from its shortened text.
    addSignal(collection, "Pressure", "p", {1, 2, 3.1234567});
    addSignal(collection, "Big", "b", {1234567});
    // The sink writes the signals into the global set as attributes. The collection ends with this
    // function, so later lookups have to rebuild each signal from those attributes alone.
    DataObjects::DataObjectAttributeSink sink(bundle.global);
    collection.Write(sink);
    return bundle;
}

// Each frame gets its own X factor, intensity offset and Index, so entries in the wrong frame
// order would show up.
TEST(GetBufferAttributes, TakesTheReadableAttributesAndScalesOfEveryFrame)
{
    const std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (int i = 0; i < 3; ++i) {
        BufferApi::I_Frame* frame = buffer->CreateImageFrame(2, 2, 1, BufferApi::DT_FLOAT);
        frame->SetScaleX(Mv::LinearScale(i + 1, 0, QStringLiteral("mm")));
        frame->SetScaleI(Mv::LinearScale(1, i, QStringLiteral("counts")));
        BufferAttributes(*frame).setAttributeValue("Index", i);
    }
    BufferAttributes(*buffer).setAttributeValue("Camera", std::vector<int>{1, 2});
    // This attribute is created on the buffer itself with the type AT_DOUBLE. The bundle has to
    // leave it out, while the integer list above is carried over.
    buffer->CreateAttribute("Raw", BufferApi::AT_DOUBLE);

    const GlobalAndFrameAttributes bundle = DataObjects::GetBufferAttributes(*buffer);
    EXPECT_TRUE(bundle.global.contains("Camera"));
    EXPECT_FALSE(bundle.global.contains("Raw"));
    ASSERT_EQ(bundle.frames.size(), 3u);
    // Y and Z scales were not set on the frames, yet each list still has one entry per frame, so a
    // frame index is valid in all four.
    for (auto* scales : {&bundle.scalesX, &bundle.scalesY, &bundle.scalesZ, &bundle.scalesI})
        EXPECT_EQ(scales->size(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(bundle.frames[i].attributeValue("Index").value<unsigned>(), i);
        EXPECT_EQ(bundle.scalesX[i], buffer->GetFrame(i)->GetScaleX());
        EXPECT_EQ(bundle.scalesI[i].getOffset(), double(i));
    }
}

// The two lookups stay on their own level: Gain is in a frame, so the global lookup does not find
// it. An empty name finds nothing either.
TEST(GlobalAndFrameAttributes, LookupsByLevel)
{
    const GlobalAndFrameAttributes bundle = twoFrames();
    ASSERT_TRUE(bundle.getGlobalAttribute(QStringLiteral("Exposure")).has_value());
    EXPECT_EQ(bundle.getGlobalAttribute(QStringLiteral("Exposure"))->value.toStdString(), "10");
    EXPECT_FALSE(bundle.getGlobalAttribute(QStringLiteral("Gain")).has_value());
    EXPECT_FALSE(bundle.getGlobalAttribute(QString()).has_value());

    // The result has one entry per frame, empty where the frame lacks the name, so the position in
    // the list remains the frame index.
    const auto frames = bundle.getFrameAttributes(QStringLiteral("Exposure"));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_FALSE(frames[0].has_value());
    ASSERT_TRUE(frames[1].has_value());
    EXPECT_EQ(frames[1]->name, "Exposure");
    EXPECT_EQ(frames[1]->value.toStdString(), "20");
    EXPECT_TRUE(GlobalAndFrameAttributes().getFrameAttributes(QStringLiteral("Exposure")).empty());
}

TEST(GlobalAndFrameAttributes, QtNamesFindTheUtf8NamesOfABuffer)
{
    const std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    // The bytes E2 80 93 and C3 A9 are the UTF-8 forms of U+2013 and U+00E9. The space after \x93
    // also ends that hex escape, which would otherwise take in following hex digits.
    BufferAttributes(*buffer).setAttributeValue("Zeit \xE2\x80\x93 \xC3\xA9", 1);
    const GlobalAndFrameAttributes bundle = DataObjects::GetBufferAttributes(*buffer);
    EXPECT_TRUE(bundle.getGlobalAttribute(QStringLiteral("Zeit \u2013 \u00E9")).has_value());
}

// Exposure gives the global 10 although frame 1 holds 20; Gain is missing globally and comes from
// frame 0. An unknown name compares equal to QString(), as an empty text value would in Qt, so
// containsAttribute is the clear test for presence.
TEST(GlobalAndFrameAttributes, ValueAtAnyLevelAsksTheGlobalSetFirst)
{
    const GlobalAndFrameAttributes bundle = twoFrames();
    EXPECT_EQ(DataObjects::getAttributeValue(bundle, "Exposure"), QStringLiteral("10"));
    EXPECT_EQ(DataObjects::getAttributeValue(bundle, "Gain"), QStringLiteral("2"));
    EXPECT_EQ(DataObjects::getAttributeValue(bundle, "Nope"), QString());
    EXPECT_TRUE(DataObjects::containsAttribute(bundle, "Gain"));
    EXPECT_FALSE(DataObjects::containsAttribute(bundle, "Nope"));
}

TEST(GlobalAndFrameAttributes, CopiesAreDeepAndMovesEmptyTheSource)
{
    GlobalAndFrameAttributes original = twoFrames();
    original.scalesX.resize(2);
    GlobalAndFrameAttributes copy(original);
    // Frame 1 of the copy now holds 30 while the original must keep 20, which fails if the frame
    // sets were shared.
    copy.frames[1].setAttributeValue("Exposure", 30);
    EXPECT_EQ(DataObjects::getAttributeValue(original, "Exposure"), QStringLiteral("10"));
    EXPECT_EQ(original.frames[1].attributeValue("Exposure").toStdString(), "20");

    GlobalAndFrameAttributes moved(std::move(original));
    EXPECT_EQ(moved.frames.size(), 2u);
    EXPECT_EQ(moved.scalesX.size(), 2u);
    // The state after a move is part of what is tested: global set, frames and X scales are all
    // empty, not merely unspecified.
    EXPECT_TRUE(original.global.isEmpty());
    EXPECT_TRUE(original.frames.empty());
    EXPECT_TRUE(original.scalesX.empty());

    // The target still held 30 in frame 1, so reading 20 afterwards proves that move assignment
    // replaced its old frames.
    copy = std::move(moved);
    EXPECT_EQ(copy.frames[1].attributeValue("Exposure").toStdString(), "20");
    EXPECT_TRUE(moved.frames.empty());
}

struct ScopeCase
{
    const char* name;
    AttributeScope scope;
    bool expected;
};

// Tag names are case-sensitive, and a tag is not a global attribute of the same name. A signal
// answers to its name or to "name - alias", but not to the alias alone. Scope None and a value
// outside the named scopes give false.
TEST(GlobalAndFrameAttributes, ContainsAnswersPerScope)
{
    const GlobalAndFrameAttributes bundle = withTagsAndSignals();
    const std::vector<ScopeCase> table = {
        {"Exposure", AttributeScope::Global, true},
        {"Gain", AttributeScope::Global, false},
        {"Gain", AttributeScope::Frame, true},
        {"Exposure", AttributeScope::Frame, true},
        {"Operator", AttributeScope::CustomImageTag, true},
        {"operator", AttributeScope::CustomImageTag, false},
        {"Operator", AttributeScope::Global, false},
        {"Pressure", AttributeScope::DeviceData, true},
        {"Pressure - p", AttributeScope::DeviceData, true},
        {"p", AttributeScope::DeviceData, false},
        {"Exposure", AttributeScope::None, false},
        {"Exposure", AttributeScope(7), false},
    };
    // Both overloads, for QString and for std::string, have to agree on each row.
    for (const ScopeCase& c : table) {
        EXPECT_EQ(bundle.contains(QString::fromLatin1(c.name), c.scope), c.expected) << c.name << " " << int(c.scope);
        EXPECT_EQ(bundle.contains(std::string(c.name), c.scope), c.expected) << c.name << " " << int(c.scope);
    }

    // Without frames the Frame scope answers false, even for a name that the global set holds.
    GlobalAndFrameAttributes noFrames;
    noFrames.global.setAttributeValue("Exposure", 10);
    EXPECT_FALSE(noFrames.contains(QStringLiteral("Exposure"), AttributeScope::Frame));
    EXPECT_TRUE(noFrames.contains(std::string("Exposure"), AttributeScope::Global));
}

// The name is stored as UTF-8 bytes and has to be found both by the same bytes and by the equal
// Unicode text.
TEST(GlobalAndFrameAttributes, EightBitNamesAreReadAsUtf8)
{
    GlobalAndFrameAttributes bundle;
    bundle.global.setAttributeValue("Zeit \xC3\xA9", 1);
    EXPECT_TRUE(bundle.contains(std::string("Zeit \xC3\xA9"), AttributeScope::Global));
    EXPECT_TRUE(bundle.contains(QStringLiteral("Zeit \u00E9"), AttributeScope::Global));
}

TEST(GlobalAndFrameAttributes, TagsAndSignalsOfTheGlobalSet)
{
    const GlobalAndFrameAttributes bundle = withTagsAndSignals();
    const auto tag = bundle.getCustomImageTag(QStringLiteral("Operator"));
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(tag->name, QStringLiteral("Operator"));
    EXPECT_EQ(tag->value, QStringLiteral("Ann"));
    EXPECT_FALSE(bundle.getCustomImageTag(QStringLiteral("Nope")).has_value());

    // The text after " - " plays no part in the lookup, so any alias finds Pressure. Without the
    // spaces, "Pressure-p" counts as one whole name and is not found.
    const auto signal = bundle.getDeviceData(QStringLiteral("Pressure - any alias"));
    ASSERT_TRUE(signal.has_value());
    EXPECT_EQ(signal->getName(), QStringLiteral("Pressure"));
    EXPECT_EQ(signal->getTraceData(), (std::vector<double>{1, 2, 3.1234567}));
    EXPECT_FALSE(bundle.getDeviceData(QStringLiteral("p")).has_value());
    EXPECT_FALSE(bundle.getDeviceData(QStringLiteral("Pressure-p")).has_value());
}

TEST(KeyValuePairs, FramesOverrideAndTagsAndSignalsHaveTheirOwnKeys)
{
    GlobalAndFrameAttributes bundle = withTagsAndSignals();
    // Exposure is now 10 globally, 15 in frame 0 and 20 in frame 1. The pair must read 20: frames
    // override the global set, and a later frame overrides an earlier one.
    bundle.frames[0].setAttributeValue("Exposure", 15);
    // A device data attribute inside a frame must not turn up as an "attr:" pair, nor as a signal.
    bundle.frames[0].setAttributeValue("DevDataName7", QStringLiteral("stray"));

    const std::map<QString, QString> all = DataObjects::GetKeyValuePairsFromAttributes(bundle, true, true);
    // Signals are keyed by alias and show their mean with six significant digits: (1 + 2 +
    // 3.1234567) / 3 = 2.04115..., and 1234567 becomes 1.23457e+06.
    const std::map<QString, QString> expected = {
        {QStringLiteral("attr:Exposure"), QStringLiteral("20")},
        {QStringLiteral("attr:Gain"), QStringLiteral("2")},
        {QStringLiteral("tag:Operator"), QStringLiteral("Ann")},
        {QStringLiteral("device:p"), QStringLiteral("2.04115")},
        {QStringLiteral("device:b"), QStringLiteral("1.23457e+06")},
    };
    EXPECT_EQ(all, expected);
    // The single lookup keeps the opposite order and still answers with the global value.
    EXPECT_EQ(DataObjects::getAttributeValue(bundle, "Exposure"), QStringLiteral("10"));

    // With both flags off the tag and the signals vanish; the raw attributes that store them do
    // not come back as "attr:" pairs.
    std::map<QString, QString> attributesOnly = expected;
    attributesOnly.erase(QStringLiteral("tag:Operator"));
    attributesOnly.erase(QStringLiteral("device:p"));
    attributesOnly.erase(QStringLiteral("device:b"));
    EXPECT_EQ(DataObjects::GetKeyValuePairsFromAttributes(bundle, false, false), attributesOnly);
}

struct Resolve
{
    // Also serves as the name suffix of the test case, so it must be unique and made of letters,
    // digits or underscores.
    const char* label;
    QString text;
    bool asFileName;
    QString expected;
};

// GoogleTest finds this overload through the namespace of Resolve and then prints the label
// instead of the object's bytes.
void PrintTo(const Resolve& c, std::ostream* os)
{
    *os << c.label;
}

class ResolveAttributes : public ::testing::TestWithParam<Resolve>
{
};

TEST_P(ResolveAttributes, FillsReferences)
{
    GlobalAndFrameAttributes bundle = withTagsAndSignals();
    // Slash and colon cannot stay in a file name, and ".." below would lead to the parent folder;
    // both matter when asFileName is set.
    bundle.global.setAttributeValue("Camera", QStringLiteral("A/B: 1"));
    bundle.global.setAttributeValue("Up", QStringLiteral(".."));
    EXPECT_EQ(DataObjects::resolveAttributes(GetParam().text, bundle, GetParam().asFileName), GetParam().expected);
}

// As a file name, "A/B: 1" becomes "A_B_ 1" and ".." becomes "__", but a slash written in the text
// itself stays. An unknown reference gives "_", also with the prefix in capitals, while "<Camera>"
// without prefix or a reference broken by a line end is left alone. In "<attr:X<attr:Gain>" the
// match starts at the first prefix and runs to the ">", so it is one unknown name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveAttributes,
    ::testing::Values(
        Resolve{"AsFileName", QStringLiteral("Run_<attr:Camera>"), true, QStringLiteral("Run_A_B_ 1")},
        Resolve{"AsText", QStringLiteral("Run_<attr:Camera>"), false, QStringLiteral("Run_A/B: 1")},
        Resolve{"Missing", QStringLiteral("Run_<attr:Nope>"), false, QStringLiteral("Run__")},
        Resolve{"PrefixInCapitals", QStringLiteral("<ATTR:Camera>"), false, QStringLiteral("_")},
        Resolve{"NoReferences", QStringLiteral("plain <Camera> text"), true, QStringLiteral("plain <Camera> text")},
        Resolve{"AcrossALineBreak", QStringLiteral("<attr:Cam\nera>"), false, QStringLiteral("<attr:Cam\nera>")},
        Resolve{"Repeated", QStringLiteral("<attr:Gain>x<attr:Gain>"), false, QStringLiteral("2x2")},
        Resolve{"FrameValue", QStringLiteral("<attr:Exposure>"), false, QStringLiteral("20")},
        Resolve{"TagAndDevice", QStringLiteral("<tag:Operator>_<device:p>"), false, QStringLiteral("Ann_2.04115")},
        Resolve{"ParentFolderValue", QStringLiteral("<attr:Up>/out.im7"), true, QStringLiteral("__/out.im7")},
        Resolve{"Overlapping", QStringLiteral("<attr:X<attr:Gain>"), false, QStringLiteral("_")}),
    [](const ::testing::TestParamInfo<Resolve>& info) { return info.param.label; });

TEST(AttributeScope, Texts)
{
    // Code 7 is no named scope and has to fall back to the text of None.
    const std::vector<std::pair<int, const char*>> table = {
        {0, "None"}, {1, "Global"}, {2, "Frame"}, {3, "Device Data"}, {4, "Custom Image Tag"}, {7, "None"}};
    for (const auto& [code, text] : table)
        EXPECT_EQ(DataObjects::getAttributeScopeAsString(AttributeScope(code)), QString::fromLatin1(text)) << code;
}

struct Ellipse
{
    const char* label;
    AttributeValue orientation; // Null: not set
    bool expected;
};

void PrintTo(const Ellipse& c, std::ostream* os)
{
    *os << c.label;
}

class EllipseData : public ::testing::TestWithParam<Ellipse>
{
};

TEST_P(EllipseData, IsMarkedByOrientationTen)
{
    AttributesContainer set;
    // For the row Missing this passes a null value, which must end up like an attribute that is
    // not there.
    set.setAttributeValue("CellSizeOrientation", GetParam().orientation);
    EXPECT_EQ(DataObjects::hasEllipseData(set), GetParam().expected);
}

// The value is read as an integer: the text "10" converts, and 10.9 is cut to 10 rather than
// rounded to 11.
INSTANTIATE_TEST_SUITE_P(Values, EllipseData,
                         ::testing::Values(Ellipse{"Int", AttributeValue(10), true},
                                           Ellipse{"Text", AttributeValue("10"), true},
                                           Ellipse{"DoubleTowardZero", AttributeValue(10.9), true},
                                           Ellipse{"Eleven", AttributeValue(11), false},
                                           Ellipse{"Missing", AttributeValue(), false}));

TEST(TimeStampFromAttributes, ReadsTheIsoTextWhenPresent)
{
    AttributesContainer set;
    EXPECT_FALSE(DataObjects::getTimeStampFromAttributes(set).has_value());
    // The fraction of a second follows a comma, and the text must come back unchanged when written
    // in UTC.
    const QString text = QStringLiteral("2024-05-01T10:00:00,25Z");
    set.setAttributeValue("Timestamp", text);
    const auto stamp = DataObjects::getTimeStampFromAttributes(set);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(*stamp, RTE::TimeStamp::FromISO8601String(text));
    EXPECT_EQ(stamp->ToISO8601String(RTE::TimeStamp::UTC), text);
}

} // namespace

} // namespace global_and_frame_attributes_test_file
