// The attribute sinks over a buffer and over one frame, and the reader plug-ins that the library
// registers while it loads.
#include "SideStreamFixtures.h"
#include "SideStreamTestSupport.h"

#include "Cohort/ReaderWriter/AttributeWriter.h"
#include "Cohort/ReaderWriter/C_AttributeReader.h"
#include "Cohort/ReaderWriter/C_ScaleReader.h"
#include "Cohort/ReaderWriter/C_TraceReader.h"

#include "Keel/PluginFactory.h"
#include "Keel/tests/QStringPrinter.h"
#include "Stratum/BufferAttributeSink.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_FrameImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace attribute_sink_test_file {

namespace {

using namespace SideStreamTest;
using BufferApi::C_BufferAttributes;
using BufferApi::C_FrameAttributes;
using BufferApi::Private::C_BufferAttributeSink;
using BufferApi::Private::C_FrameAttributeSink;

// The caller owns the buffer. The sinks and attribute views in these tests are built from raw
// pointers to it or to its frame, so it has to stay in scope as long as they are used. One frame
// is enough: frame 0 serves the frame sink and the buffer itself the buffer sink.
std::unique_ptr<BufferApi::I_Buffer> AttributeSinkBuffer()
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    buffer->CreateImageFrame(2, 2, 1, BufferApi::DT_WORD);
    return buffer;
}

template <class Attributes>
std::vector<double> AttributeSinkValues(Attributes& attributes, const std::string& name)
{
    // The first call passes no destination and only asks for the number of values. A negative
    // result is raised to 0, because converted to std::size_t it would ask for an enormous vector.
    std::vector<double> values(std::size_t(std::max(attributes.GetArray(name, 1u << 20, BufferApi::DT_DOUBLE, nullptr), 0)));
    // The second call fills exactly the size found before. Values are requested as doubles
    // whatever type is stored, so callers check the stored type separately with GetType.
    attributes.GetArray(name, std::uint32_t(values.size()), BufferApi::DT_DOUBLE, values.data());
    return values;
}

// Both sinks alike: texts, every array type, replacing an attribute by another type, UTF-8 names.
template <class Sink, class Attributes, class Owner>
void AttributeSinkWrites(Owner* owner)
{
    // The sink writes and the attributes object reads on the same owner, so each check looks at
    // what reached the owner and not at anything the sink remembers.
    Sink sink(owner);
    Attributes attributes(owner);
    sink.Add("Text", "value");
    const double doubles[] = {1.5, -2};
    const float floats[] = {0.25f};
    const int ints[] = {-7, 8, 9};
    // 65535 is the largest 16-bit value; handled as a signed word it would come back as -1.
    const unsigned short words[] = {65535};
    sink.AddArray("Doubles", 2, doubles);
    sink.AddArray("Floats", 1, floats);
    sink.AddArray("Ints", 3, ints);
    sink.AddArray("Words", 1, words);
    EXPECT_EQ(attributes.GetString("Text"), "value");
    EXPECT_EQ(attributes.GetType("Doubles"), BufferApi::BufAttr_Double);
    EXPECT_EQ(AttributeSinkValues(attributes, "Doubles"), (std::vector<double>{1.5, -2}));
    EXPECT_EQ(attributes.GetType("Floats"), BufferApi::BufAttr_Float);
    EXPECT_EQ(AttributeSinkValues(attributes, "Ints"), (std::vector<double>{-7, 8, 9}));
    EXPECT_EQ(attributes.GetType("Words"), BufferApi::BufAttr_Word);

    // "Doubles" held two doubles and now gets one word. The expected list is {65535} alone, so
    // neither the old type nor the old second value may survive.
    sink.AddArray("Doubles", 1, words);
    EXPECT_EQ(attributes.GetType("Doubles"), BufferApi::BufAttr_Word);
    EXPECT_EQ(AttributeSinkValues(attributes, "Doubles"), std::vector<double>{65535});
    const float pair[] = {1, 2};
    // Here the replacement crosses from a string attribute to an array under the same name.
    sink.AddArray("Text", 2, pair);
    EXPECT_EQ(attributes.GetType("Text"), BufferApi::BufAttr_Float);

    // The name goes in as a QString and is looked up by its UTF-8 bytes. The literal is split
    // before the last "e" because a hex escape takes in every hex digit that follows, so \x9F
    // would otherwise swallow it.
    sink.Add(QString::fromUtf8("Größe"), "1");
    EXPECT_EQ(attributes.GetString("Gr\xC3\xB6\xC3\x9F" "e"), "1");

    // More values than an array attribute holds are refused, never cut.
    EXPECT_EQ(MessageOf([&] { sink.AddArray("Huge", 1ull << 32, doubles); }), "Can't create the double array attribute.");
    // 2^32 becomes 0 when cut to 32 bits, so a shortened count could pass as an empty array;
    // finding no attribute rules that out. The source array has just two values, so the refusal
    // must come before they are copied.
    EXPECT_EQ(attributes.Get("Huge"), nullptr);
}

TEST(AttributeSink, FrameAndBufferSinksWriteAndReplace)
{
    const auto buffer = AttributeSinkBuffer();
    // Owner is deduced from the argument, while the sink and its matching attributes class must be
    // named as a pair.
    AttributeSinkWrites<C_FrameAttributeSink, C_FrameAttributes>(buffer->GetFrame(0));
    AttributeSinkWrites<C_BufferAttributeSink, C_BufferAttributes>(buffer.get());
}

TEST(AttributeSink, RefusalsNameTheirType)
{
    const auto buffer = AttributeSinkBuffer();
    C_FrameAttributeSink sink(buffer->GetFrame(0));
    EXPECT_EQ(MessageOf([&] { sink.Add("", "x"); }), "Can't add/create the string attribute.");
    // The cast picks the overload, since a bare nullptr would fit all the pointer types. The count
    // of 1 promises a value that the null pointer cannot supply.
    EXPECT_EQ(MessageOf([&] { sink.AddArray("a", 1, static_cast<const double*>(nullptr)); }),
              "Can't create the double array attribute.");
    EXPECT_EQ(MessageOf([&] { sink.AddArray("a", 1, static_cast<const float*>(nullptr)); }),
              "Can't create the float array attribute.");
    EXPECT_EQ(MessageOf([&] { sink.AddArray("a", 1, static_cast<const int*>(nullptr)); }),
              "Can't create the int32 array attribute.");
    EXPECT_EQ(MessageOf([&] { sink.AddArray("a", 1, static_cast<const unsigned short*>(nullptr)); }),
              "Can't create the word array attribute.");
}

TEST(AttributeSink, AttributeStreamReplaysIntoAFrame)
{
    Folder folder;
    {
        // The inner block destroys the writer before the reader opens the same base path.
        SetApi::AttributeWriter writer;
        writer.Open(folder.Base());
        writer.Add(QString::fromUtf8("Temperatur °C"), "21");
        const float values[] = {1, 2};
        writer.AddArray("Curve", 2, values);
        // What was added before this call is read back below as image 0.
        writer.NextImage();
    }
    const auto buffer = AttributeSinkBuffer();
    SetApi::Private::C_AttributeReader reader;
    reader.Open(folder.Base());
    C_FrameAttributeSink sink(buffer->GetFrame(0));
    reader.ReadAttributes(0, sink);
    C_FrameAttributes attributes(buffer->GetFrame(0));
    EXPECT_EQ(attributes.GetString(QString::fromUtf8("Temperatur °C").toUtf8().toStdString()), "21");
    EXPECT_EQ(AttributeSinkValues(attributes, "Curve"), (std::vector<double>{1, 2}));
}

// After the load the factory lists the readers; the library's unload removes exactly them.
TEST(SideStreamPlugins, ListedAfterLoadAndGoneAfterUnload)
{
    // The factory is one instance for the whole process, so the test has to put back every
    // registration it removes. Its checks are EXPECTs, which do not return on failure, so the
    // registering calls further down are still reached.
    RTE::C_PluginFactory& factory = RTE::C_PluginFactory::GetInstance();
    struct Reader
    {
        const char* category;
        const char* name;
        const char* description;
        void (*unregister)();
        void (*reregister)();
    };
    const Reader readers[] = {
        {"Cohort.Recording.AttributeReader", "AttributeReaderV1", "Reader for attributes of recording V1.",
         &SetApi::Private::C_AttributeReader::pluginUnregister, &SetApi::Private::C_AttributeReader::pluginRegister},
        {"Cohort.Recording.ScaleReader", "ScaleReaderV1", "Reader for scales.", &SetApi::C_ScaleReader::pluginUnregister,
         &SetApi::C_ScaleReader::pluginRegister},
        {"Cohort.Recording.TraceReader", "TraceReaderV1", "Reader for traces.", &SetApi::C_TraceReader::pluginUnregister,
         &SetApi::C_TraceReader::pluginRegister},
    };
    for (const Reader& reader : readers) {
        EXPECT_EQ(factory.GetListOfPluginTypes(reader.category), std::vector<std::string>{reader.name});
        EXPECT_EQ(factory.GetListOfPluginDescriptions(reader.category), std::vector<std::string>{reader.description});
    }
    EXPECT_TRUE(factory.GetRegistrationErrors().empty());
    // Counts are compared with this starting value, so other plug-ins in the factory do not
    // matter: with 5 registered, 2 must remain after the three readers go.
    const unsigned all = factory.GetNumberOfPlugins();
    for (const Reader& reader : readers)
        reader.unregister();
    for (const Reader& reader : readers) {
        EXPECT_TRUE(factory.GetListOfPluginTypes(reader.category).empty());
        EXPECT_EQ(factory.CreatePluginObjectPtr(reader.category, reader.name), nullptr);
    }
    EXPECT_EQ(factory.GetNumberOfPlugins(), all - 3);
    for (const Reader& reader : readers)
        reader.reregister();
    EXPECT_EQ(factory.GetNumberOfPlugins(), all);
    // A second registration of a pair is no error and no second entry.
    SetApi::C_ScaleReader::pluginRegister();
    EXPECT_EQ(factory.GetNumberOfPlugins(), all);
    EXPECT_TRUE(factory.GetRegistrationErrors().empty());
    // The member pluginAutoRegister only deregisters.
    SetApi::C_TraceReader().pluginAutoRegister();
    EXPECT_EQ(factory.CreatePluginObjectPtr("Cohort.Recording.TraceReader", "TraceReaderV1"), nullptr);
    // Registers the trace reader again after the removal above, so that later tests in the same
    // process find it.
    SetApi::C_TraceReader::pluginRegister();
}

} // namespace

} // namespace attribute_sink_test_file
