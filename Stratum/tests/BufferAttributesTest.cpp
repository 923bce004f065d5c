/*
 * Checks how attribute names and values pass through C_BufferAttributes and C_FrameAttributes to
 * the objects held by a buffer and its frames. The buffer accessor splits a trailing number off a
 * name and uses it as a frame index, while the frame accessor takes names as they stand. Tests
 * usually plant attributes directly on the buffer or frame with the Put helpers, act through an
 * accessor, then look at the buffer again, so that an error in the accessor cannot hide itself.
 * The shared fixture gives a fresh buffer of three frames to each test, so valid suffixes there
 * run from 0 to 2.
 */
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/C_Attribute.h"
#include "Stratum/I_PlaneBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

namespace buffer_attributes_test_file {

using namespace BufferApi;

namespace {

// Creates the attribute on the frame itself, so the name is stored unsplit and even names the
// accessor refuses, such as "TS:hidden", can be planted.
I_AttributeBase* PutText(I_Frame* frame, const std::string& name, const QString& value)
{
    I_AttributeBase* attribute = frame->CreateAttribute(name, AT_STRING);
    dynamic_cast<I_Attribute<QString>*>(attribute)->Set(value);
    return attribute;
}

I_AttributeBase* PutText(I_Buffer* buffer, const std::string& name, const QString& value)
{
    I_AttributeBase* attribute = buffer->CreateAttribute(name, AT_STRING);
    dynamic_cast<I_Attribute<QString>*>(attribute)->Set(value);
    return attribute;
}

// T has to be the value type that belongs to the given attribute type. With a mismatch the pointer
// cast yields null and Set is called through it.
template <class T>
void PutValue(I_Buffer* buffer, const std::string& name, E_AttributeType type, T value)
{
    dynamic_cast<I_Attribute<T>*>(buffer->CreateAttribute(name, type))->Set(value);
}

struct RuleCase
{
    const char* name;
    bool accepted;
    // -1 stands for "no frame": the name is either global or rejected, and accepted tells which.
    int index;
    const char* stripped;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in a failure message
// instead of the bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << '"' << c.name << '"';
}

class FrameIndexRule : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(FrameIndexRule, SplitsTheName)
{
    // No case expects "old" or 99, so these start values prove that both outputs are written even
    // when the name is rejected: "7" must still give -1 and "7".
    std::string stripped = "old";
    int index = 99;
    EXPECT_EQ(Attributes::GetFrameIndexAndName(GetParam().name, stripped, index), GetParam().accepted);
    EXPECT_EQ(index, GetParam().index);
    EXPECT_EQ(stripped, GetParam().stripped);
}

// Leading zeros are dropped, so "AcqTime007" gives frame 7. A lone digit is rejected, yet "12"
// passes with an empty name. Names beginning with "TS:" are refused, with or without a digit.
// "DevData1", "Geo5" and the similar entries keep their digits and stay global. An index too large
// for int is held at 2147483647 instead of wrapping to some valid frame.
INSTANTIATE_TEST_SUITE_P(
    Names, FrameIndexRule,
    ::testing::Values(RuleCase{"AcqTime0", true, 0, "AcqTime"}, RuleCase{"CameraName3", true, 3, "CameraName"},
                      RuleCase{"AcqTime007", true, 7, "AcqTime"}, RuleCase{"X", true, -1, "X"},
                      RuleCase{"Gain", true, -1, "Gain"}, RuleCase{"7", false, -1, "7"},
                      RuleCase{"12", true, 12, ""}, RuleCase{"", false, -1, ""},
                      RuleCase{"TS:a", false, -1, "TS:a"}, RuleCase{"TS:a1", false, -1, "TS:a1"},
                      RuleCase{"DevData1", true, -1, "DevData1"},
                      RuleCase{"ExpPathValue_run2", true, -1, "ExpPathValue_run2"},
                      RuleCase{"Component4", true, -1, "Component4"}, RuleCase{"Geo5", true, -1, "Geo5"},
                      RuleCase{"Geometry2", true, -1, "Geometry2"},
                      RuleCase{"ProfileName3", true, -1, "ProfileName3"},
                      RuleCase{"Gain99999999999999", true, 2147483647, "Gain"}));

class BufferAttributes : public ::testing::Test
{
protected:
    // Has to be declared before attributes: members are initialised in declaration order, and the
    // accessor is built from this pointer.
    std::unique_ptr<I_Buffer> buffer = ImageBuffer(3);
    C_BufferAttributes attributes{buffer.get()};
    I_Frame* Frame(unsigned i) const { return buffer->GetFrame(i); }
};

TEST_F(BufferAttributes, NamesReachTheBufferOrTheFrameTheyAddress)
{
    const I_AttributeBase* frame0 = PutText(Frame(0), "AcqTime", QStringLiteral("100:350"));
    PutText(Frame(2), "CameraName", QStringLiteral("2"));
    const I_AttributeBase* global = PutText(buffer.get(), "X", QStringLiteral("x"));

    EXPECT_EQ(attributes.Get("AcqTime0"), frame0);
    EXPECT_EQ(attributes.GetString("AcqTime0"), QStringLiteral("100:350"));
    // "000" parses to 0, so different spellings of an index reach the same attribute.
    EXPECT_EQ(attributes.GetString("AcqTime000"), QStringLiteral("100:350"));
    EXPECT_EQ(attributes.GetString("CameraName2"), QStringLiteral("2"));
    // With three frames the last index is 2; an index past it yields null rather than an error.
    EXPECT_EQ(attributes.Get("CameraName3"), nullptr);
    EXPECT_EQ(attributes.Get("AcqTime007"), nullptr);
    // Without a suffix the lookup covers the buffer alone and does not go on to search the frames,
    // although frame 0 has an "AcqTime".
    EXPECT_EQ(attributes.Get("AcqTime"), nullptr);
    EXPECT_EQ(attributes.Get("X"), global);
    EXPECT_EQ(attributes.Get("7"), nullptr);
    EXPECT_FALSE(attributes.SetString("7", QStringLiteral("v")));

    // The suffix selects frame 1 and is cut off before storing, so the frame holds "Title", not
    // "Title1".
    EXPECT_TRUE(attributes.SetString("Title1", QStringLiteral("one")));
    EXPECT_EQ(C_FrameAttributes(Frame(1)).GetString("Title"), QStringLiteral("one"));
    // "DevData1" is exempt from the split, so the full name lands on the buffer although frame 1
    // exists.
    EXPECT_TRUE(attributes.SetString("DevData1", QStringLiteral("d")));
    EXPECT_NE(buffer->GetAttribute("DevData1"), nullptr);
    // A write to a missing frame fails and creates nothing. The size check that follows confirms
    // that frame 2, the last one, still holds just its "CameraName".
    EXPECT_FALSE(attributes.SetString("Title3", QStringLiteral("none")));
    EXPECT_EQ(Frame(2)->GetAttributes().size(), 1u);
}

TEST_F(BufferAttributes, DigitsOnlyNameStoresNothingAndSaysSo)
{
    // Like "12" in the rule table, "02" is a frame index with nothing left as a name. Frame 2
    // exists, so the refusal has to come from the empty name, and neither the frames nor the
    // buffer may gain an entry.
    EXPECT_FALSE(attributes.SetString("02", QStringLiteral("v")));
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_TRUE(Frame(i)->GetAttributes().empty());
    EXPECT_TRUE(buffer->GetAttributes().empty());
    EXPECT_EQ(attributes.GetString("02"), QString());
}

TEST_F(BufferAttributes, TypedScalarNamesAreOutOfReach)
{
    // Planted on the buffer directly, because the accessor refuses to create names with this
    // prefix.
    buffer->CreateAttributeVolume("TS:vol", 2, 2, 1, 3, DT_FLOAT);
    PutText(buffer.get(), "TS:a", QStringLiteral("hidden"));
    PutText(buffer.get(), "Keep", QStringLiteral("k"));
    const float values[] = {1.0f};

    EXPECT_EQ(attributes.Get("TS:a"), nullptr);
    EXPECT_EQ(attributes.GetString("TS:a"), QString());
    EXPECT_FALSE(attributes.SetString("TS:a", QStringLiteral("x")));
    EXPECT_FALSE(attributes.SetArray("TS:a", 1, DT_FLOAT, values));
    // Removing by exact name goes through the same refusal as reading and writing, so the call has
    // no effect and the text stays "hidden".
    attributes.Remove("TS:a");
    EXPECT_NE(buffer->GetAttribute("TS:a"), nullptr);
    EXPECT_EQ(dynamic_cast<I_Attribute<QString>*>(buffer->GetAttribute("TS:a"))->Get(), QStringLiteral("hidden"));

    // The wildcard form compares prefixes and does reach these names, whatever their kind: the
    // text and the volume both go, and "Keep" stays.
    attributes.Remove("TS:*");
    EXPECT_EQ(buffer->GetAttribute("TS:a"), nullptr);
    EXPECT_EQ(buffer->GetAttribute("TS:vol"), nullptr);
    EXPECT_NE(buffer->GetAttribute("Keep"), nullptr);
}

TEST_F(BufferAttributes, WildcardRemovesByPrefixEverywhere)
{
    PutText(buffer.get(), "ExpPathValue_a", QStringLiteral("1"));
    PutText(buffer.get(), "ExpPathValue_b", QStringLiteral("2"));
    PutText(buffer.get(), "Other", QStringLiteral("3"));
    PutText(Frame(1), "ExpPathValue_c", QStringLiteral("4"));
    PutText(Frame(1), "AcqTime", QStringLiteral("5"));

    // The prefix ends at the star and the text after it is ignored. "ExpPathValue_" therefore
    // clears a and b from the buffer and c from frame 1, leaving one attribute in each.
    attributes.Remove("ExpPathValue_*ignored");
    EXPECT_EQ(buffer->GetAttributes().size(), 1u);
    EXPECT_NE(buffer->GetAttribute("Other"), nullptr);
    EXPECT_EQ(Frame(1)->GetAttributes().size(), 1u);

    // Without a star the name is split again: this removes "AcqTime" from frame 1.
    attributes.Remove("AcqTime1");
    EXPECT_TRUE(Frame(1)->GetAttributes().empty());

    for (unsigned i = 0; i < 3; ++i)
        PutText(Frame(i), "CameraName", QStringLiteral("1"));
    // A star alone means an empty prefix, which matches each attribute of the buffer and its
    // frames.
    attributes.Remove("*");
    EXPECT_TRUE(buffer->GetAttributes().empty());
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_TRUE(Frame(i)->GetAttributes().empty());
}

TEST_F(BufferAttributes, FloatArrayReadsBackAsTruncatedInts)
{
    // The negative value tells truncation from rounding down: -1.7 must read as -1, where a floor
    // would give -2.
    const float values[] = {-1.7f, 2.9f, 3.5f};
    ASSERT_TRUE(attributes.SetArray("Temp", 3, DT_FLOAT, values));
    EXPECT_EQ(attributes.GetType("Temp"), BufAttr_Float);

    // Ten slots are offered but three values exist. The result is the number available, and slots
    // beyond it are left alone, as ints[3] shows.
    int ints[10] = {};
    EXPECT_EQ(attributes.GetArray("Temp", 10, DT_INT32, ints), 3);
    EXPECT_EQ(ints[0], -1);
    EXPECT_EQ(ints[1], 2);
    EXPECT_EQ(ints[2], 3);
    EXPECT_EQ(ints[3], 0);

    // Bytes are no supported target type: the call still reports the count of 3 but writes
    // nothing, so the 9s survive. The return value alone does not prove that data arrived.
    unsigned char bytes[4] = {9, 9, 9, 9};
    EXPECT_EQ(attributes.GetArray("Temp", 10, DT_BYTE, bytes), 3);
    EXPECT_EQ(bytes[0], 9);
    // A null target is allowed and serves to ask for the count.
    EXPECT_EQ(attributes.GetArray("Temp", 10, DT_INT32, nullptr), 3);

    double two[2] = {};
    // The capacity caps both the copy and the result: two of the three values are written and 2 is
    // returned.
    EXPECT_EQ(attributes.GetArray("Temp", 2, DT_DOUBLE, two), 2);
    // The stored float is widened, and double(2.9f) differs from the double literal 2.9, so the
    // comparison has to start from the float.
    EXPECT_EQ(two[1], double(2.9f));
    EXPECT_EQ(attributes.GetArray("Temp", 0, DT_DOUBLE, two), 0);
    EXPECT_EQ(attributes.GetArray("Missing", 2, DT_DOUBLE, two), 0);
}

TEST_F(BufferAttributes, ArraysOfEachTypeRoundTripAndReachFrames)
{
    const unsigned short words[] = {1, 65535};
    const int ints[] = {-5, 70000};
    const double doubles[] = {0.25, -1e300};
    // The suffix rule holds for arrays too: "W" stays on the buffer, "I1" becomes "I" on frame 1
    // and "D2" becomes "D" on frame 2.
    ASSERT_TRUE(attributes.SetArray("W", 2, DT_WORD, words));
    ASSERT_TRUE(attributes.SetArray("I1", 2, DT_INT32, ints));
    ASSERT_TRUE(attributes.SetArray("D2", 2, DT_DOUBLE, doubles));

    double back[2] = {};
    EXPECT_EQ(attributes.GetArray("W", 2, DT_DOUBLE, back), 2);
    EXPECT_EQ(back[1], 65535.0);
    EXPECT_EQ(attributes.GetType("W"), BufAttr_Word);

    const auto* frameArray = dynamic_cast<I_AttributePlane*>(Frame(1)->GetAttribute("I"));
    ASSERT_TRUE(frameArray);
    // An array is kept as a plane of one row, its width being the number of elements.
    EXPECT_EQ(frameArray->GetPlane()->GetWidth(), 2u);
    EXPECT_EQ(frameArray->GetPlane()->GetHeight(), 1u);
    unsigned short low[2] = {};
    EXPECT_EQ(attributes.GetArray("I1", 2, DT_WORD, low), 2);
    // Narrowing to a word keeps the low 16 bits: -5 + 65536 = 65531, and 70000 - 65536 = 4464.
    EXPECT_EQ(low[0], 65531);
    EXPECT_EQ(low[1], 4464);

    int clamped[2] = {};
    EXPECT_EQ(attributes.GetArray("D2", 2, DT_INT32, clamped), 2);
    // From floating point the fraction is dropped and the range is clamped: 0.25 gives 0, and
    // -1e300 gives INT_MIN. A plain cast of such a value to int would be undefined in C++.
    EXPECT_EQ(clamped[0], 0);
    EXPECT_EQ(clamped[1], INT_MIN);
    EXPECT_EQ(attributes.GetType("D2"), BufAttr_Double);
    EXPECT_NE(Frame(2)->GetAttribute("D"), nullptr);
}

TEST_F(BufferAttributes, ValueAttributesReadAsOneElement)
{
    PutValue<int>(buffer.get(), "Count", AT_INT, 70000);
    PutValue<double>(buffer.get(), "Gain", AT_DOUBLE, 2.75);
    PutValue<unsigned int>(buffer.get(), "Big", AT_UINT, 5u);

    unsigned short word = 0;
    // A scalar acts as an array of length one and converts by the same rules: 70000 again becomes
    // 4464.
    EXPECT_EQ(attributes.GetArray("Count", 1, DT_WORD, &word), 1);
    EXPECT_EQ(word, 4464);
    int value = 0;
    EXPECT_EQ(attributes.GetArray("Gain", 4, DT_INT32, &value), 1);
    EXPECT_EQ(value, 2);
    // As with arrays, a byte target gets the count but no value.
    EXPECT_EQ(attributes.GetArray("Gain", 4, DT_BYTE, &value), 1);
    // Unsigned int values are not readable as arrays, so the count is 0 even though 5 would fit
    // into an int.
    EXPECT_EQ(attributes.GetArray("Big", 1, DT_INT32, &value), 0);
    EXPECT_EQ(attributes.GetString("Gain"), QString());
    EXPECT_EQ(attributes.GetType("Gain"), BufAttr_Double);

    PutText(buffer.get(), "Text", QStringLiteral("12"));
    // Text is not parsed into a number, even when it consists of digits.
    EXPECT_EQ(attributes.GetArray("Text", 1, DT_INT32, &value), 0);
    // The raw pointer is untyped; the caller has to know the stored type, here double, before
    // casting.
    EXPECT_EQ(*static_cast<double*>(attributes.GetRawData("Gain")), 2.75);
    EXPECT_EQ(attributes.GetRawData("Missing"), nullptr);
}

TEST(AttributeKinds, ReportedTypeFollowsTheObject)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    const std::pair<E_AttributeType, BufAttr_Type> values[] = {
        {AT_STRING, BufAttr_String}, {AT_DOUBLE, BufAttr_Double}, {AT_FLOAT, BufAttr_Float},
        {AT_INT, BufAttr_Int},       {AT_WORD, BufAttr_Word},     {AT_UINT, BufAttr_None},
        {AT_SCALE, BufAttr_None},    {AT_PLANE, BufAttr_None}};
    // The name "a" is used again for each kind, so the answer has to follow the object just
    // created and cannot rest on the name. Kinds without a matching BufAttr_Type report
    // BufAttr_None.
    for (const auto& [kind, reported] : values)
        EXPECT_EQ(Attributes::GetType(buffer->CreateAttribute("a", kind)), reported) << kind;

    const std::pair<E_DataType, BufAttr_Type> arrays[] = {{DT_DOUBLE, BufAttr_Double}, {DT_FLOAT, BufAttr_Float},
                                                          {DT_INT32, BufAttr_Int},     {DT_WORD, BufAttr_Word},
                                                          {DT_BYTE, BufAttr_None},     {DT_UINT32, BufAttr_None}};
    for (const auto& [type, reported] : arrays)
        EXPECT_EQ(Attributes::GetType(buffer->CreateAttributePlane("a", 2, 1, type)), reported) << type;
    // A volume reports no type although a plane with the same element type reports BufAttr_Float.
    EXPECT_EQ(Attributes::GetType(buffer->CreateAttributeVolume("a", 2, 1, 1, 1, DT_FLOAT)), BufAttr_None);
    EXPECT_EQ(Attributes::GetType(nullptr), BufAttr_None);
}

TEST_F(BufferAttributes, RefusedArrayKeepsTheOldAttribute)
{
    PutText(buffer.get(), "Gain", QStringLiteral("old"));
    PutText(Frame(1), "Gain", QStringLiteral("frame"));
    const unsigned char bytes[] = {1, 2};
    const float floats[] = {1.0f, 2.0f};

    // An unsupported element type, a null source and a missing frame must each be noticed before
    // the existing attribute is dropped; otherwise a failed call would lose the old text.
    EXPECT_FALSE(attributes.SetArray("Gain", 2, DT_BYTE, bytes));
    EXPECT_FALSE(attributes.SetArray("Gain", 2, DT_FLOAT, nullptr));
    EXPECT_FALSE(attributes.SetArray("Gain1", 2, DT_FLOAT, nullptr));
    EXPECT_FALSE(attributes.SetArray("Gain7", 2, DT_FLOAT, floats));
    EXPECT_EQ(attributes.GetString("Gain"), QStringLiteral("old"));
    EXPECT_EQ(attributes.GetString("Gain1"), QStringLiteral("frame"));

    C_FrameAttributes frame(Frame(1));
    EXPECT_FALSE(frame.SetArray("Gain", 2, DT_BYTE, bytes));
    EXPECT_FALSE(frame.SetArray("Gain", 2, DT_FLOAT, nullptr));
    // An empty name is refused even with valid data, and the size check below shows that no
    // nameless entry was left on the frame.
    EXPECT_FALSE(frame.SetArray("", 2, DT_FLOAT, floats));
    EXPECT_EQ(frame.GetString("Gain"), QStringLiteral("frame"));
    EXPECT_EQ(Frame(1)->GetAttributes().size(), 1u);

    // A valid array does replace the text under the same name, so a successful write may change
    // the kind of an attribute.
    EXPECT_TRUE(frame.SetArray("Gain", 2, DT_FLOAT, floats));
    EXPECT_EQ(frame.GetType("Gain"), BufAttr_Float);
}

TEST_F(BufferAttributes, ListsBufferThenFramesWithSuffixesSkippingTypedScalars)
{
    PutText(buffer.get(), "_Comment", QStringLiteral("c"));
    buffer->CreateAttributeVolume("TS:vol", 1, 1, 1, 1, DT_FLOAT);
    PutText(Frame(0), "CameraName", QStringLiteral("1"));
    PutText(Frame(1), "CameraName", QStringLiteral("2"));
    PutText(Frame(1), "TS:hidden", QStringLiteral("h"));

    // The stale entry shows that GetList replaces the contents of the vector instead of appending.
    std::vector<std::string> names{"stale"};
    std::vector<I_AttributeBase*> objects;
    attributes.GetList(names, objects);
    // Buffer attributes come first with plain names, then those of each frame in index order with
    // the index appended. Names starting with "TS:" are left out at both levels, while a leading
    // underscore does not hide a name.
    EXPECT_EQ(names, (std::vector<std::string>{"_Comment", "CameraName0", "CameraName1"}));
    ASSERT_EQ(objects.size(), 3u);
    // The two vectors run in parallel: names[2] is "CameraName1", and objects[2] is the
    // "CameraName" object of frame 1.
    EXPECT_EQ(objects[2], Frame(1)->GetAttribute("CameraName"));

    std::string name;
    QString value;
    // GetN counts positions in the same listing, so three entries make 2 the last valid index and
    // 3 a failure.
    EXPECT_TRUE(attributes.GetN(2, name, value));
    EXPECT_EQ(name, "CameraName1");
    EXPECT_EQ(value, QStringLiteral("2"));
    EXPECT_FALSE(attributes.GetN(3, name, value));
    // The cast marks the argument as a position in the listing rather than a name. A position past
    // the end gives BufAttr_None.
    EXPECT_EQ(attributes.GetType(std::int64_t(0)), BufAttr_String);
    EXPECT_EQ(attributes.GetType(std::int64_t(3)), BufAttr_None);
}

TEST_F(BufferAttributes, ListedNameWithDigitsIsAnsweredFromItsOwnObject)
{
    // "Gain1" of frame 2 lists as "Gain12", a name that would address frame 12.
    PutText(Frame(2), "Gain1", QStringLiteral("from frame 2"));
    // The frame accessor does not split "Temp1", so it is stored whole on frame 2 and lists as
    // "Temp12".
    const float values[] = {1.0f, 2.0f, 3.0f};
    C_FrameAttributes(Frame(2)).SetArray("Temp1", 3, DT_FLOAT, values);

    std::string name;
    QString value;
    // Value and type have to come from the listed object itself. Looking "Gain12" up again would
    // address frame 12, which does not exist, and lose the text.
    ASSERT_TRUE(attributes.GetN(0, name, value));
    EXPECT_EQ(name, "Gain12");
    EXPECT_EQ(value, QStringLiteral("from frame 2"));
    EXPECT_EQ(attributes.GetType(std::int64_t(0)), BufAttr_String);

    std::uint32_t count = 0;
    BufAttr_Type type = BufAttr_None;
    ASSERT_TRUE(attributes.GetInfoN(1, name, count, type));
    EXPECT_EQ(name, "Temp12");
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(type, BufAttr_Float);
    ASSERT_TRUE(attributes.GetInfoN(0, name, count, type));
    // A text has no array elements, so its count is 0 and the type is what tells it from an empty
    // result.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(type, BufAttr_String);
    EXPECT_FALSE(attributes.GetInfoN(2, name, count, type));
}

TEST_F(BufferAttributes, RenameKeepsKindAndValue)
{
    PutValue<double>(buffer.get(), "Old", AT_DOUBLE, 1.5);
    PutText(buffer.get(), "Taken", QStringLiteral("t"));

    // An occupied target name or a missing source makes the rename fail; "Old" has to survive the
    // first attempt for the later rename to succeed.
    EXPECT_FALSE(attributes.Rename("Old", "Taken"));
    EXPECT_FALSE(attributes.Rename("Missing", "New"));
    ASSERT_TRUE(attributes.Rename("Old", "New"));
    EXPECT_EQ(buffer->GetAttribute("Old"), nullptr);
    const I_AttributeBase* renamed = buffer->GetAttribute("New");
    ASSERT_TRUE(renamed);
    // The object has to carry the new name as well, not merely be found under it.
    EXPECT_EQ(renamed->GetName(), "New");
    EXPECT_EQ(dynamic_cast<const I_Attribute<double>*>(renamed)->Get(), 1.5);
}

TEST(BufferAttributeCopy, GlobalWithoutAllSkipsPrivateAndTypedScalars)
{
    auto source = ImageBuffer(2);
    auto destination = ImageBuffer(1);
    PutText(source.get(), "_Comment", QStringLiteral("c"));
    PutText(source.get(), "Gain", QStringLiteral("g"));
    source->CreateAttributeVolume("TS:vol", 1, 1, 1, 1, DT_FLOAT);
    PutText(source->GetFrame(0), "CameraName", QStringLiteral("1"));
    PutText(source->GetFrame(1), "CameraName", QStringLiteral("2"));
    PutText(destination.get(), "Gain", QStringLiteral("old"));

    // With the last flag false, "_Comment" and "TS:vol" stay behind and "Gain" overwrites the old
    // text, so the destination ends with one global attribute. The source has a second frame
    // without a counterpart, which does not make the copy fail.
    EXPECT_TRUE(Attributes::Copy(source.get(), destination.get(), true, true, false));
    EXPECT_EQ(destination->GetAttributes().size(), 1u);
    EXPECT_EQ(C_BufferAttributes(destination.get()).GetString("Gain"), QStringLiteral("g"));
    EXPECT_EQ(C_BufferAttributes(destination.get()).GetString("CameraName0"), QStringLiteral("1"));

    // With the last flag true the private name and the volume come along too, making three.
    EXPECT_TRUE(Attributes::Copy(source.get(), destination.get(), true, false, true));
    EXPECT_EQ(destination->GetAttributes().size(), 3u);
    EXPECT_FALSE(Attributes::Copy(nullptr, destination.get(), true, true, true));

    // This overload copies from one frame to another by index: source frame 1 goes to destination
    // frame 0, turning "1" into "2". An index past the end on either side fails.
    EXPECT_TRUE(Attributes::Copy(source.get(), 1, destination.get(), 0));
    EXPECT_EQ(C_BufferAttributes(destination.get()).GetString("CameraName0"), QStringLiteral("2"));
    EXPECT_FALSE(Attributes::Copy(source.get(), 2, destination.get(), 0));
    EXPECT_FALSE(Attributes::Copy(source.get(), 0, destination.get(), 1));
    // Copying a buffer onto itself must not clear the target first, since that would destroy the
    // source; its three attributes remain.
    EXPECT_TRUE(Attributes::Copy(source.get(), source.get(), true, true, true));
    EXPECT_EQ(source->GetAttributes().size(), 3u);
}

TEST(AttributeAccessors, RefuseToBindToNothing)
{
    // Binding to null fails in the constructor, with the accessor named in the message, so no
    // accessor exists without a target.
    EXPECT_EQ(MessageOf([] { C_BufferAttributes accessor(nullptr); }),
              QStringLiteral("Empty buffer not allowed for C_BufferAttributes"));
    EXPECT_EQ(MessageOf([] { C_FrameAttributes accessor(nullptr); }),
              QStringLiteral("Empty frame not allowed for C_FrameAttributes"));
}

TEST(FrameAttributes, NamesStandAsTheyAre)
{
    auto buffer = ImageBuffer(1);
    C_FrameAttributes attributes(buffer->GetFrame(0));
    EXPECT_FALSE(attributes.SetString("", QStringLiteral("x")));
    // Digits are part of the name here. A split would turn "Gain1" and "Gain2" into one "Gain",
    // and the second write would replace the first.
    EXPECT_TRUE(attributes.SetString("Gain1", QStringLiteral("g")));
    EXPECT_TRUE(attributes.SetString("Gain2", QStringLiteral("h")));
    EXPECT_TRUE(attributes.SetString("Title", QStringLiteral("t")));
    EXPECT_EQ(attributes.GetString("Gain1"), QStringLiteral("g"));

    std::vector<std::string> names;
    std::vector<I_AttributeBase*> objects;
    attributes.GetList(names, objects);
    EXPECT_EQ(names, (std::vector<std::string>{"Gain1", "Gain2", "Title"}));

    attributes.Remove("Gain*");
    attributes.GetList(names, objects);
    EXPECT_EQ(names, (std::vector<std::string>{"Title"}));
    attributes.Remove("Title");
    EXPECT_TRUE(buffer->GetFrame(0)->GetAttributes().empty());
}

TEST(FrameAttributes, NonLatinTextsRoundTrip)
{
    auto buffer = ImageBuffer(1);
    C_BufferAttributes attributes(buffer.get());
    // The second character lies outside Latin-1, so storing the text through an 8-bit Latin-1
    // string would lose it.
    const QString text = QStringLiteral("caf\u00e9 \u4e2d");
    ASSERT_TRUE(attributes.SetString("Title0", text));
    EXPECT_EQ(attributes.GetString("Title0"), text);
}

} // namespace

} // namespace buffer_attributes_test_file
