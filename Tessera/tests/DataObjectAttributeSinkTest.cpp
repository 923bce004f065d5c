/*
 * These tests pin an adapter that stores incoming attributes in an attribute set and can replay
 * the set into another sink. Arrays have to keep their element type both ways, while single values
 * are replayed as text. A recording sink turns each replayed call into a line of text, so the
 * tests can compare kind, name and content at once. The adapter is also tried with another adapter
 * as target, with device data as the source and with a set backed by a buffer.
 */
#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/DataObjectAttributeSink.h"

#include "Keel/DeviceDataCollection.h"
#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

namespace data_object_attribute_sink_test_file {

using DataObjects::Attribute;
using DataObjects::AttributesContainer;
using DataObjects::AttributeValue;
using DataObjects::BufferAttributes;
using DataObjects::DataObjectAttributeSink;

namespace {

// Writes down every call, one line each, with the elements of arrays.
class RecordingSink : public RTE::I_AttributesSink
{
public:
    // Single values have just this text entry, so a number reaches a sink already converted.
    void Add(const QString& name, const QString& value) override
    {
        calls.push_back("Add " + name.toStdString() + " " + value.toStdString());
    }
    // The array overloads differ only in element type. Each passes its own type name on, which
    // lets a test notice a replay that went through the wrong one.
    void AddArray(const QString& name, unsigned long long count, const double* values) override
    {
        record("double", name, count, values);
    }
    void AddArray(const QString& name, unsigned long long count, const float* values) override
    {
        record("float", name, count, values);
    }
    void AddArray(const QString& name, unsigned long long count, const int* values) override
    {
        record("int", name, count, values);
    }
    void AddArray(const QString& name, unsigned long long count, const unsigned short* values) override
    {
        record("ushort", name, count, values);
    }

    // Kept in the order of arrival, so comparing the whole vector also checks the order and that
    // no extra call was made.
    std::vector<std::string> calls;

private:
    // Numbers are printed in the default stream format, so 1.5 and -2 appear as [1.5,-2]. With a
    // count of 0 the pointer is not read and the result is [].
    template <class T>
    void record(const char* kind, const QString& name, unsigned long long count, const T* values)
    {
        std::ostringstream line;
        line << "AddArray<" << kind << "> " << name.toStdString() << " [";
        for (unsigned long long i = 0; i < count; ++i)
            line << (i ? "," : "") << values[i];
        line << "]";
        calls.push_back(line.str());
    }
};

// One element type for the parameterised test. The add function must store under the name E,
// because the test looks it up there, and kind is the list type expected in the set.
struct EmptyArray
{
    const char* label;
    std::function<void(DataObjectAttributeSink&)> add;
    AttributeValue::Type kind;
};

// GoogleTest finds this function through the namespace of EmptyArray, so the two must stay
// together. Without it a failing case would be shown as raw bytes instead of its label.
void PrintTo(const EmptyArray& c, std::ostream* os)
{
    *os << c.label;
}

class EmptyArrays : public ::testing::TestWithParam<EmptyArray>
{
};

// An empty array still records its name and element type in the set, with a count of 0. The replay
// leaves it out, so after copying the target cannot tell that the attribute existed.
TEST_P(EmptyArrays, AreStoredAsEmptyListsAndNotReplayed)
{
    AttributesContainer set;
    DataObjectAttributeSink sink(set);
    GetParam().add(sink);
    EXPECT_EQ(set.attributeValue("E").GetType(), GetParam().kind);
    EXPECT_EQ(set.attributeValue("E").Count(), 0u);
    RecordingSink replay;
    sink.copyTo(&replay);
    EXPECT_TRUE(replay.calls.empty());
}

// The casts choose the overload, as a bare nullptr would fit all four pointer types equally well.
// A null pointer has to be accepted when the count is 0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EmptyArrays,
    ::testing::Values(
        EmptyArray{"Double", [](DataObjectAttributeSink& s) { s.AddArray("E", 0, static_cast<const double*>(nullptr)); },
                   AttributeValue::DoubleList},
        EmptyArray{"Float", [](DataObjectAttributeSink& s) { s.AddArray("E", 0, static_cast<const float*>(nullptr)); },
                   AttributeValue::FloatList},
        EmptyArray{"Int", [](DataObjectAttributeSink& s) { s.AddArray("E", 0, static_cast<const int*>(nullptr)); },
                   AttributeValue::Int32List},
        EmptyArray{"UShort",
                   [](DataObjectAttributeSink& s) { s.AddArray("E", 0, static_cast<const unsigned short*>(nullptr)); },
                   AttributeValue::UInt16List}));

TEST(DataObjectAttributeSink, ReplaysListsAsArraysAndEverythingElseAsText)
{
    // The set is filled directly and not through the sink, so the replay must work from what the
    // set holds. The names are in both insertion and alphabetical order, so the expected sequence
    // does not tell the two apart.
    AttributesContainer set;
    set.setAttributeValue("a", std::vector<double>{1.5, -2});
    set.setAttributeValue("b", std::vector<float>{0.25f});
    set.setAttributeValue("c", std::vector<int>{-7, 8});
    // The largest unsigned short; it would come out as -1 if it were handled as a signed short on
    // the way.
    set.setAttributeValue("d", std::vector<unsigned short>{65535});
    set.setAttributeValue("e", 2.5);
    set.setAttributeValue("f", QStringLiteral("text"));
    set.setAttributeValue("g", 42);
    RecordingSink replay;
    DataObjectAttributeSink(set).copyTo(&replay);
    EXPECT_EQ(replay.calls, (std::vector<std::string>{"AddArray<double> a [1.5,-2]", "AddArray<float> b [0.25]",
                                                      "AddArray<int> c [-7,8]", "AddArray<ushort> d [65535]",
                                                      "Add e 2.5", "Add f text", "Add g 42"}));
}

TEST(DataObjectAttributeSink, ReplayIntoASecondSetKeepsListsAndTextsAndTurnsNumbersIntoText)
{
    AttributesContainer source;
    source.setAttributeValue("List", std::vector<unsigned short>{1, 2});
    source.setAttributeValue("Name", QStringLiteral("cam"));
    source.setAttributeValue("Number", 2.5);
    AttributesContainer target;
    DataObjectAttributeSink second(target);
    // One adapter replays into another, so the data passes through the sink interface alone. The
    // list keeps its type there, but 2.5 travels as text.
    DataObjectAttributeSink(source).copyTo(&second);

    EXPECT_EQ(target.attributeValue("List"), source.attributeValue("List"));
    EXPECT_EQ(target.attributeValue("List").GetType(), AttributeValue::UInt16List);
    EXPECT_EQ(target.attributeValue("Name").value<QString>(), QStringLiteral("cam"));
    // The stored type changes from a number to a string, so source and target are not equal for
    // this entry. Reading it as a double still gives 2.5.
    EXPECT_EQ(target.attributeValue("Number").GetType(), AttributeValue::String);
    EXPECT_EQ(target.attributeValue("Number").value<double>(), 2.5);
    EXPECT_EQ(target.size(), 3u);
}

TEST(DataObjectAttributeSink, CopyToNothingIsRefused)
{
    AttributesContainer set;
    // The exception is caught by hand because the test also checks its text. That text quotes the
    // condition, so renaming the parameter changes the expected message.
    try {
        DataObjectAttributeSink(set).copyTo(nullptr);
        FAIL() << "no exception";
    } catch (const RTE::PreconditionFailed& e) {
        EXPECT_STREQ(e.what(), "Precondition failed: attributesSink != nullptr");
    }
}

TEST(DataObjectAttributeSink, DeviceSignalsLandInTheSet)
{
    auto properties = std::make_shared<RTE::DeviceDataStatic>();
    properties->name = QStringLiteral("Pressure");
    properties->alias = QStringLiteral("p");
    RTE::DeviceDataCollection collection;
    // The signal shares ownership of its properties with the test, while the collection takes over
    // the signal itself.
    collection.Append(std::make_unique<RTE::DeviceDataT<double>>(properties, std::vector<double>{1, 2, 3}));
    AttributesContainer set;
    DataObjectAttributeSink sink(set);
    collection.Write(sink);

    // The collection numbers its attributes from 0, so the first signal writes its name, alias and
    // trace with the suffix 0. DevDataSources holds the number of signals, here 1.
    EXPECT_EQ(set.attributeValue("DevDataName0").value<QString>(), QStringLiteral("Pressure"));
    EXPECT_EQ(set.attributeValue("DevDataAlias0").value<QString>(), QStringLiteral("p"));
    EXPECT_EQ(set.attributeValue("DevDataTrace0"), AttributeValue(std::vector<double>{1, 2, 3}));
    EXPECT_EQ(set.attributeValue("DevDataSources").value<int>(), 1);
}

// Names beyond Latin-1 survive the trip into a buffer and back out of it.
TEST(DataObjectAttributeSink, NamesCrossIntoABufferAndBackUnchanged)
{
    // The view works on this buffer by reference. Declared first, the buffer is destroyed last and
    // outlives both the view and the sink.
    const std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferAttributes view(*buffer);
    DataObjectAttributeSink sink(view);
    // U+00E9 exists in Latin-1 as one byte but takes two in UTF-8, C3 A9. U+20AC, used for the
    // array below, has no Latin-1 form and would be lost in such a conversion.
    sink.Add(QStringLiteral("caf\u00E9"), QStringLiteral("\u00E9"));
    const unsigned short samples[] = {3, 4};
    sink.AddArray(QStringLiteral("\u20AC"), 2, samples);

    // Asking the buffer directly shows that it holds the names as UTF-8. A replay alone would not
    // reveal a wrong encoding that is undone on the way back.
    EXPECT_NE(buffer->GetAttribute("caf\xC3\xA9"), nullptr);
    EXPECT_NE(buffer->GetAttribute("\xE2\x82\xAC"), nullptr);
    RecordingSink replay;
    sink.copyTo(&replay);
    // The array is still replayed as unsigned short, so its element type survives the buffer as
    // well as the names do.
    EXPECT_EQ(replay.calls,
              (std::vector<std::string>{"Add caf\xC3\xA9 \xC3\xA9", "AddArray<ushort> \xE2\x82\xAC [3,4]"}));
}

} // namespace

} // namespace data_object_attribute_sink_test_file
