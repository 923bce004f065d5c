/*
 * Checks how device signals and collections of them write themselves as named attributes. A
 * recording sink takes the place of the real target: signals push texts and sample arrays into it,
 * and the tests then look at names, values, element types and order. Further tests cover what
 * clones share, the trace statistics, refused null pointers, and how a collection orders its
 * signals and numbers them from an offset.
 */
#include "Keel/DeviceData.h"
#include "Keel/DeviceDataCollection.h"

#include "Keel/Exception.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace device_data_test_file {

namespace {

// Keeps every call in order; arrays are kept as doubles with the element kind.
class RecordingSink : public RTE::I_AttributesSink
{
public:
    // One recorded call. An empty kind marks a text from Add; AddArray fills kind and data and
    // leaves value empty.
    struct Call
    {
        QString name;
        QString value;            // Add
        std::string kind;         // AddArray: the element type
        std::vector<double> data; // AddArray
    };

    void Add(const QString& name, const QString& value) override { calls.push_back({name, value, {}, {}}); }
    void AddArray(const QString& name, unsigned long long count, const double* values) override
    {
        Record(name, "double", count, values);
    }
    void AddArray(const QString& name, unsigned long long count, const float* values) override
    {
        Record(name, "float", count, values);
    }
    void AddArray(const QString& name, unsigned long long count, const int* values) override
    {
        Record(name, "int", count, values);
    }
    void AddArray(const QString& name, unsigned long long count, const unsigned short* values) override
    {
        Record(name, "ushort", count, values);
    }

    QStringList Names() const
    {
        QStringList names;
        for (const Call& call : calls)
            names << call.name;
        return names;
    }

    // Returns the first match. An absent name is reported as a failure, so an expected empty text
    // cannot be mistaken for an attribute that was not written.
    QString Value(const QString& name) const
    {
        for (const Call& call : calls)
            if (call.name == name)
                return call.value;
        ADD_FAILURE() << "no attribute " << name.toStdString();
        return {};
    }

    std::vector<Call> calls;

private:
    // Copies the samples, so the sink does not depend on the caller's buffer after the call.
    // Double holds every float, 32-bit int and unsigned short exactly, and kind keeps the type
    // that the widening would hide.
    template <typename T>
    void Record(const QString& name, const char* kind, unsigned long long count, const T* values)
    {
        calls.push_back({name, {}, kind, std::vector<double>(values, values + count)});
    }
};

// The sample type is arbitrary here; the collection tests look only at names and counts.
std::unique_ptr<RTE::DeviceData> Signal(const QString& name)
{
    auto signal = std::make_unique<RTE::DeviceDataT<int>>();
    signal->setName(name);
    return signal;
}

// Reference, named value and trace are absent because none was set; an unset one is left out, not
// written as empty.
TEST(DeviceData, DefaultSignalWritesSixTexts)
{
    RecordingSink sink;
    RTE::DeviceDataT<double>().write(0, sink);
    ASSERT_EQ(sink.calls.size(), 6u);
    EXPECT_EQ(sink.Names(), QStringList({"DevDataName0", "DevDataAlias0", "DevDataScaleX0", "DevDataScaleI0",
                                         "DevDataClass0", "DevDataChannel0"}));
    EXPECT_EQ(sink.Value("DevDataName0"), "");
    EXPECT_EQ(sink.Value("DevDataAlias0"), "");
    // Factor, offset, unit and description, one per line; the two line breaks at the end belong to
    // the empty unit and description.
    EXPECT_EQ(sink.Value("DevDataScaleX0"), "1\n0\n\n");
    EXPECT_EQ(sink.Value("DevDataScaleI0"), "1\n0\n\n");
    EXPECT_EQ(sink.Value("DevDataClass0"), "0");
    // The largest 32-bit unsigned value, which a signal reports until a channel is set.
    EXPECT_EQ(sink.Value("DevDataChannel0"), "4294967295");
    for (const auto& call : sink.calls)
        EXPECT_TRUE(call.kind.empty()) << call.name.toStdString();
}

TEST(DeviceData, FullSignalWritesEveryAttributeInOrder)
{
    // The record's fields go by position: class 7, name, alias, X scale, intensity scale, channel
    // 3.
    auto properties = std::make_shared<RTE::DeviceDataStatic>(
        RTE::DeviceDataStatic{7, "Pressure", "p1", Mv::LinearScale(0.5, -1, "ms", "time"),
                              Mv::LinearScale(1234567, 0.0001, "%_Strain", "%1 of %2"), 3});
    RTE::DeviceDataT<double> signal(properties, {0.1, 1e300, -2});
    signal.setReference(2.5);
    // Setting an empty text still counts as set, so the attribute must appear in the output.
    signal.setNamedValue("");

    RecordingSink sink;
    signal.write(12, sink);
    EXPECT_EQ(sink.Names(), QStringList({"DevDataName12", "DevDataAlias12", "DevDataScaleX12", "DevDataScaleI12",
                                         "DevDataClass12", "DevDataChannel12", "DevDataReference12",
                                         "DevDataNamedValue12", "DevDataTrace12"}));
    EXPECT_EQ(sink.Value("DevDataName12"), "Pressure");
    EXPECT_EQ(sink.Value("DevDataAlias12"), "p1");
    EXPECT_EQ(sink.Value("DevDataScaleX12"), "0.5\n-1\nms\ntime");
    // Numbers in a scale are written with six significant digits, so 1234567 becomes 1.23457e+06.
    // Percent signs in unit and description must come through unchanged, which would fail if these
    // texts were used as patterns for QString::arg.
    EXPECT_EQ(sink.Value("DevDataScaleI12"), "1.23457e+06\n0.0001\n%_Strain\n%1 of %2");
    EXPECT_EQ(sink.Value("DevDataClass12"), "7");
    EXPECT_EQ(sink.Value("DevDataChannel12"), "3");
    EXPECT_EQ(sink.Value("DevDataReference12"), "2.5");
    EXPECT_EQ(sink.Value("DevDataNamedValue12"), "");
    // Double samples keep their precision and range.
    EXPECT_EQ(sink.calls.back().kind, "double");
    // 1e300 does not fit in a float and 0.1 would be rounded differently, so a detour through
    // float would show here.
    EXPECT_EQ(sink.calls.back().data, std::vector<double>({0.1, 1e300, -2}));
}

// The trace is written last, so back() is the array call. 65535 would not survive a signed 16-bit
// type, and -7 would not survive an unsigned one.
TEST(DeviceData, EachSampleTypeUsesItsOwnArray)
{
    const std::pair<std::unique_ptr<RTE::DeviceData>, std::string> cases[] = {
        {std::make_unique<RTE::DeviceDataT<unsigned short>>(std::make_shared<RTE::DeviceDataStatic>(), std::vector<unsigned short>{65535}), "ushort"},
        {std::make_unique<RTE::DeviceDataT<int>>(std::make_shared<RTE::DeviceDataStatic>(), std::vector<int>{-7}), "int"},
        {std::make_unique<RTE::DeviceDataT<float>>(std::make_shared<RTE::DeviceDataStatic>(), std::vector<float>{0.5f}), "float"},
        {std::make_unique<RTE::DeviceDataT<double>>(std::make_shared<RTE::DeviceDataStatic>(), std::vector<double>{0.25}), "double"},
    };
    for (const auto& [signal, kind] : cases) {
        RecordingSink sink;
        signal->write(1, sink);
        EXPECT_EQ(sink.calls.back().name, "DevDataTrace1");
        EXPECT_EQ(sink.calls.back().kind, kind);
        EXPECT_EQ(sink.calls.back().data.size(), 1u);
    }
}

// Name and channel live in the shared record, so changing them through the clone changes the
// original as well. Trace and reference belong to each signal and stay apart.
TEST(DeviceData, ClonesShareTheRecordButNotTheTrace)
{
    RTE::DeviceDataT<float> original(std::make_shared<RTE::DeviceDataStatic>(), {1, 2});
    original.setName("a");
    const auto clone = original.clone();
    // The cast to a reference throws std::bad_cast if clone() gives back another sample type.
    auto& copy = dynamic_cast<RTE::DeviceDataT<float>&>(*clone);
    copy.setName("renamed");
    copy.setChannel(4);
    copy.setTraceData({9});
    copy.setReference(3);
    EXPECT_EQ(original.getName(), "renamed");
    EXPECT_EQ(original.getChannel(), 4u);
    EXPECT_EQ(original.getTraceData(), std::vector<float>({1, 2}));
    EXPECT_FALSE(original.hasReference());
    EXPECT_EQ(&original.getStaticProperties(), &copy.getStaticProperties());

    // The new signal takes over the trace and the reference value, while the source still reports
    // having a reference.
    RTE::DeviceDataT<float> moved(std::move(copy));
    EXPECT_EQ(moved.getTraceData(), std::vector<float>({9}));
    EXPECT_TRUE(copy.hasReference());
    EXPECT_EQ(moved.getReference(), 3);
}

// An empty trace yields 0 for all three instead of dividing by zero or reading a missing element.
// The average of 1, 2 and 4 is 7/3, so the division must not be done in integers.
TEST(DeviceData, TraceStatistics)
{
    const RTE::DeviceDataT<unsigned short> empty;
    EXPECT_EQ(empty.getAverage(), 0);
    EXPECT_EQ(empty.getMin(), 0);
    EXPECT_EQ(empty.getMax(), 0);

    RTE::DeviceDataT<unsigned short> signal(std::make_shared<RTE::DeviceDataStatic>(), {1, 2, 4});
    EXPECT_DOUBLE_EQ(signal.getAverage(), 7.0 / 3.0);
    EXPECT_EQ(signal.getMin(), 1);
    EXPECT_EQ(signal.getMax(), 4);
    signal.setScaleI(Mv::LinearScale(2, -1));
    // Each sample becomes 2 * value - 1: 1, 2, 4 turn into 1, 3, 7.
    EXPECT_EQ(signal.getTraceDataScaled(), std::vector<double>({1, 3, 7}));
}

// Null pointers are turned away on entry, both as a signal's record and as a signal for a
// collection.
TEST(DeviceData, EmptyRecordIsRefused)
{
    EXPECT_THROW(RTE::DeviceDataT<int>(std::shared_ptr<RTE::DeviceDataStatic>()), RTE::PreconditionFailed);
    RTE::DeviceDataCollection collection;
    EXPECT_THROW(collection.Append(std::unique_ptr<RTE::DeviceData>()), RTE::PreconditionFailed);
}

// Names are given in the order of appending; numbered is the order expected after writing.
struct CollectionCase
{
    std::vector<QString> names;
    unsigned int offset;
    QStringList numbered; // names in writing order
    // The offset plus the number of signals: three signals at offset 2 give "5", none at offset 4
    // give "4".
    QString sources;
};

void PrintTo(const CollectionCase& c, std::ostream* os)
{
    *os << c.names.size() << " signals, offset " << c.offset;
}

class DeviceDataCollectionWrite : public ::testing::TestWithParam<CollectionCase>
{
};

// The first signal in name order gets the offset as its number. With offset 2, x, y and z become
// DevDataName2 to DevDataName4, and DevDataSources follows after all signals.
TEST_P(DeviceDataCollectionWrite, NumbersSignalsByName)
{
    RTE::DeviceDataCollection collection;
    for (const QString& name : GetParam().names)
        collection.Append(Signal(name));
    collection.SetOffset(GetParam().offset);

    RecordingSink sink;
    collection.Write(sink);

    for (qsizetype i = 0; i < GetParam().numbered.size(); ++i)
        EXPECT_EQ(sink.Value(QStringLiteral("DevDataName%1").arg(i + GetParam().offset)), GetParam().numbered[i]);
    EXPECT_EQ(sink.calls.back().name, "DevDataSources");
    EXPECT_EQ(sink.calls.back().value, GetParam().sources);

    // Iteration happens after Write, so this shows the collection's order once it has been
    // written.
    QStringList order;
    for (const auto& signal : collection)
        order << signal->getName();
    EXPECT_EQ(order, GetParam().numbered);
}

// Names that differ only in case remain separate signals with their own numbers. The empty rows
// show that DevDataSources is written even without signals.
INSTANTIATE_TEST_SUITE_P(Collections, DeviceDataCollectionWrite,
                         ::testing::Values(CollectionCase{{"b", "A", "a"}, 0, {"A", "a", "b"}, "3"},
                                           CollectionCase{{"z", "y", "x"}, 2, {"x", "y", "z"}, "5"},
                                           CollectionCase{{}, 0, {}, "0"}, CollectionCase{{}, 4, {}, "4"}));

TEST(DeviceDataCollection, AppendAndCloneCopyTheSignals)
{
    RTE::DeviceDataCollection first;
    first.Append(Signal("a"));
    first.SetOffset(1);
    RTE::DeviceDataCollection second;
    second.Append(Signal("b"));
    second.Append(first);
    // Appending a collection to itself doubles it from 2 to 4, so the loop must not keep running
    // over the signals it adds.
    second.Append(second);
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(second.size(), 4u);

    const RTE::DeviceDataCollection copy = first.clone();
    RecordingSink sink;
    // The offset travels through both clones: the only signal is number 1 and the sources come to
    // 1 + 1 = 2.
    RTE::DeviceDataCollection(copy.clone()).Write(sink);
    EXPECT_EQ(sink.Value("DevDataName1"), "a");
    EXPECT_EQ(sink.Value("DevDataSources"), "2");
}

} // namespace

} // namespace device_data_test_file
