// Trace streams: the writer's files against fixtures of the layout, the reader's traces and the
// device signals it makes of each image's snippet, and the refusals of damaged files.
#include "SideStreamFixtures.h"
#include "SideStreamTestSupport.h"

#include "Cohort/ReaderWriter/C_TraceReader.h"
#include "Cohort/ReaderWriter/TraceWriter.h"

#include "Keel/PluginFactory.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace trace_stream_test_file {

namespace {

using namespace SideStreamFixtures;
using namespace SideStreamTest;
// Before the child outcome of the peak-memory tests, which a unity build may bring beside it.
using FullDiskTest::ChildOutcome;
using Mv::LinearScale;
using SetApi::C_TraceReader;
using SetApi::TraceWriter;

// One trace in the two forms the tests need: values handed to the writer and text for the expected
// files. The flag raw decides which sample list counts: samples when it is set, pairs otherwise,
// the other list staying empty.
struct TraceStreamTrace
{
    unsigned key;
    QString name;
    LinearScale x, y;
    // Same scales as x and y, spelled as the metadata file must show them. The files are compared
    // byte by byte, so a change to one form has to be made in the other too.
    ScaleText xText, yText;
    bool raw;
    std::vector<std::uint16_t> samples;
    std::vector<std::pair<double, double>> pairs;

    // Gives the points a reader should return. Pairs are already in their final units and pass
    // unscaled, while a raw sample gets its x from its position and its y from its value. With the
    // scales of TraceStreamRaw, sample 7 at position 0 becomes (0 * 0.5 + 10, 7 * 2 + 1) = (10,
    // 15).
    std::vector<std::pair<double, double>> Points() const
    {
        if (!raw)
            return pairs;
        std::vector<std::pair<double, double>> points;
        for (std::size_t k = 0; k < samples.size(); ++k)
            points.emplace_back(x.getScaled(double(k)), y.getScaled(samples[k]));
        return points;
    }
};

struct TraceStreamCase
{
    const char* name;
    std::vector<TraceStreamTrace> traces;
    std::vector<SnippetEntry> snippets;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case's name,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const TraceStreamCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<std::pair<double, double>> TraceStreamPoints(const DataObjects::I_Trace& trace)
{
    std::vector<std::pair<double, double>> points;
    for (const QPointF& point : trace.constData())
        points.emplace_back(point.x(), point.y());
    return points;
}

// The device signals a sink received, by name.
struct TraceStreamSignal
{
    QString channel, scaleX, scaleI;
    std::vector<double> samples;
};

// Rebuilds the signals from the numbered attributes in the sink: the count comes first, then each
// field is looked up under its name plus the index, as in DevDataName0. The result is keyed by
// signal name, so traces of one recording need distinct names. Two equal names would merge into
// one entry and the size check in the round trip would fail.
std::map<QString, TraceStreamSignal> TraceStreamSignals(const RecordingSink& sink)
{
    std::map<QString, TraceStreamSignal> result;
    // A text that is not a number converts to 0, so a sink without a usable count yields an empty
    // map and the callers' size checks or at() calls report it.
    const int count = sink.Text("DevDataSources").toInt();
    for (int n = 0; n < count; ++n) {
        const QString index = QString::number(n);
        result[sink.Text("DevDataName" + index)] = {sink.Text("DevDataChannel" + index),
                                                    sink.Text("DevDataScaleX" + index),
                                                    sink.Text("DevDataScaleI" + index),
                                                    sink.Values("DevDataTrace" + index)};
    }
    return result;
}

// Both axes get a factor and an offset that change the values, so a reader that skips a scale or
// swaps the two cannot pass. The text scales at the end repeat the numbers of the LinearScale
// arguments.
TraceStreamTrace TraceStreamRaw(unsigned key, const QString& name, std::vector<std::uint16_t> samples)
{
    return {key,           name, LinearScale(0.5, 10, "s", "time"), LinearScale(2, 1, "V", "volt"),
            {"0.5", "10", "s", "time"}, {"2", "1", "V", "volt"}, true, std::move(samples), {}};
}

// The scales are neutral because pairs are stored as final values. Only x has a unit and only y
// has a description, which shows up any mix-up of the axes or of the two fields.
TraceStreamTrace TraceStreamPairs(unsigned key, const QString& name, std::vector<std::pair<double, double>> pairs)
{
    return {key, name, LinearScale(1, 0, "ms", ""), LinearScale(1, 0, "", "p"), {"1", "0", "ms", ""},
            {"1", "0", "", "p"}, false, {}, std::move(pairs)};
}

class TraceStreamRoundTrip : public ::testing::TestWithParam<TraceStreamCase>
{
};

// Runs in three stages. The writer's files are compared with the fixtures' bytes, the reader then
// opens files made from those fixtures, and finally each snippet is turned into signals and
// compared with the expected samples. A failure in the first stage points to the writer, later
// ones to the reader.
TEST_P(TraceStreamRoundTrip, WriterMatchesTheLayoutAndReaderGivesBackTracesAndSnippets)
{
    const TraceStreamCase& c = GetParam();
    Folder folder;
    std::vector<TraceEntry> entries;
    {
        // The inner scope ends the writer's life before its files are read back below.
        TraceWriter writer(folder.Base());
        for (const TraceStreamTrace& trace : c.traces) {
            writer.SetTraceMetaData(trace.key, trace.name, trace.x, trace.y);
            if (trace.raw) {
                writer.Write(trace.key, trace.samples.size(), trace.samples.data());
            } else {
                // Pairs go through the overload of Write that takes a trace object, raw samples
                // through the one that takes a count and a pointer.
                DataObjects::Trace points(trace.name);
                for (const auto& [x, y] : trace.pairs)
                    points.append(x, y);
                writer.Write(trace.key, points);
            }
            entries.push_back({trace.key, trace.name.toUtf8(), trace.xText, trace.yText});
        }
        for (const SnippetEntry& snippet : c.snippets)
            writer.DefineImageSnippet(snippet.image, {snippet.min, snippet.max});
        writer.WriteMetaData();
    }
    // The metadata file lists traces by key and snippets by image index, whatever order the writer
    // was given them in. Keys entered as 3, 1, 12 are expected as 1, 3, 12, so the expected lists
    // are sorted before the fixture is built.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    std::vector<SnippetEntry> snippets = c.snippets;
    std::sort(snippets.begin(), snippets.end(), [](const auto& a, const auto& b) { return a.image < b.image; });
    const QByteArray meta = TraceMetaFile(entries, snippets);
    EXPECT_EQ(ReadBytes(folder.Base() + "-meta.xml"), meta);

    // The reader gets a second set of files under another base name, written from the fixtures and
    // not by the writer. A mistake that writer and reader share therefore cannot cancel itself
    // out.
    const QString fixture = folder.Path("fixture");
    WriteBytes(fixture + "-meta.xml", meta);
    for (const TraceStreamTrace& trace : c.traces) {
        const QByteArray data = trace.raw ? TraceRawFile(trace.samples) : TracePairFile(trace.pairs);
        EXPECT_EQ(ReadBytes(folder.Base() + QStringLiteral("-%1.trc").arg(trace.key)), data) << trace.key;
        WriteBytes(fixture + QStringLiteral("-%1.trc").arg(trace.key), data);
    }

    C_TraceReader reader;
    reader.Open(fixture);
    ASSERT_EQ(reader.GetTraceCount(), c.traces.size());
    // The map puts the traces in key order, which is the order GetTrace must follow. For keys 3,
    // 1, 12 index 0 is the trace with key 1, not the first one listed in the case.
    std::map<unsigned, const TraceStreamTrace*> byKey;
    for (const TraceStreamTrace& trace : c.traces)
        byKey[trace.key] = &trace;
    unsigned index = 0;
    for (const auto& [key, trace] : byKey) {
        const auto read = reader.GetTrace(index++);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->name(), trace->name);
        EXPECT_EQ(TraceStreamPoints(*read), trace->Points());
        EXPECT_EQ(read->xScaleProperties().unit, trace->x.getUnit());
        EXPECT_EQ(read->yScaleProperties().description, trace->y.getDescription());
    }
    // After the loop index equals the number of traces. One step past the end gives a null pointer
    // and no exception, and with no traces at all this checks index 0.
    EXPECT_EQ(reader.GetTrace(index), nullptr);

    for (const SnippetEntry& snippet : c.snippets) {
        RecordingSink sink;
        reader.AddSnippetsToImage(snippet.image, sink);
        const auto signalsRead = TraceStreamSignals(sink);
        // A trace that is too short for the snippet still gets its signal, only without samples,
        // so the number of signals is the number of traces for each image.
        ASSERT_EQ(signalsRead.size(), c.traces.size());
        for (const TraceStreamTrace& trace : c.traces) {
            const std::vector<std::pair<double, double>> points = trace.Points();
            std::vector<double> expected;
            // Min and max are both included, and the range is cut where the trace ends. For the
            // snippet 1 to 4, "channel 2" gives 13, 15, 17, 19 from its raw values 6 to 9, "Speed"
            // gives one sample, and "Pressure", with its single point, gives none. The loop relies
            // on min not exceeding max; reversed limits are tested with TraceStreamSnippets.
            // Expected values pass through float because the signals are held to single precision
            // and the comparison is exact.
            for (std::size_t k = snippet.min; k <= snippet.max && k < points.size(); ++k)
                expected.push_back(double(float(points[k].second)));
            EXPECT_EQ(signalsRead.at(trace.name).samples, expected) << trace.name.toStdString();
        }
    }
}

// The cases cover the edges of the format: a single sample, the largest 16-bit value (65535 scales
// to 131071), several snippets over the same traces, keys and images given out of order, and a
// recording with neither traces nor snippets.
INSTANTIATE_TEST_SUITE_P(
    Table, TraceStreamRoundTrip,
    ::testing::Values(TraceStreamCase{"OneRawSample", {TraceStreamRaw(0, "a", {7})}, {{0, 0, 0}}},
                      TraceStreamCase{"OddRawSamples", {TraceStreamRaw(7, "a", {0, 1, 65535})}, {{2, 1, 2}}},
                      TraceStreamCase{"EvenPairs", {TraceStreamPairs(2, "p", {{0, -1}, {0.25, 2}, {1, 3}, {9, 4}})},
                                      {{0, 0, 1}, {1, 2, 3}}},
                      TraceStreamCase{"SeveralChannelsAndSnippets",
                                      {TraceStreamRaw(3, "channel 2", {5, 6, 7, 8, 9}),
                                       TraceStreamPairs(1, "Pressure", {{1, 1}}),
                                       TraceStreamRaw(12, "Speed", {1, 2})},
                                      {{5, 0, 1}, {0, 1, 4}, {3, 4, 4}}},
                      TraceStreamCase{"NoTraces", {}, {}}));

// Checks the raw layout against literal bytes, so it still holds if the shared fixtures and the
// writer were changed together by mistake.
TEST(TraceStream, ThreeRawSamplesUnderKeySeven)
{
    Folder folder;
    TraceWriter writer(folder.Base());
    const std::uint16_t samples[] = {0, 1, 2};
    writer.Write(7, 3, samples);
    const QByteArray bytes = ReadBytes(folder.Base() + "-7.trc");
    // The header takes 512 bytes, 16 with fields and 496 zeros, and three samples of two bytes
    // follow: 512 + 6 = 518. The assertion stops the test before the slices below are compared on
    // a file of another size.
    ASSERT_EQ(bytes.size(), 518);
    EXPECT_EQ(bytes.left(16), QByteArray::fromHex("1b850000010000000300000000000000"));
    EXPECT_EQ(bytes.mid(16, 496), QByteArray(496, '\0'));
    EXPECT_EQ(bytes.mid(512), QByteArray::fromHex("000001000200"));

    // Here the metadata follows the data, while the round trip sets it first. Both orders must
    // work, as the two meet only in the files.
    writer.SetTraceMetaData(7, "raw", LinearScale(0.5, 10), LinearScale(2, 1));
    writer.WriteMetaData();
    C_TraceReader reader;
    reader.Open(folder.Base());
    const auto trace = reader.GetTrace(0);
    ASSERT_NE(trace, nullptr);
    // The first point is (0 * 0.5 + 10, 0 * 2 + 1) and the second is (1 * 0.5 + 10, 1 * 2 + 1).
    EXPECT_EQ(trace->at(0), QPointF(10, 1));
    EXPECT_EQ(trace->at(1), QPointF(10.5, 3));
}

// A recording of 200 samples in one trace under several names, with the snippets of the images.
class TraceStreamSnippets : public ::testing::Test
{
protected:
    // Each sample holds its own position, so after the y factor of 2 a signal value tells where it
    // came from: 240 is sample 120. The four traces share these samples and differ in key and name
    // only.
    void SetUp() override
    {
        std::vector<std::uint16_t> samples(200);
        for (std::size_t k = 0; k < samples.size(); ++k)
            samples[k] = std::uint16_t(k);
        std::vector<TraceEntry> entries;
        // The names exercise the choice of channel: a usable number, a number with nothing below
        // it, no number, and a number too large for 32 bits.
        const QByteArray names[] = {"channel 3", "channel 0", "Flow", "channel 99999999999"};
        for (unsigned key = 0; key < 4; ++key) {
            WriteBytes(m_folder.Base() + QStringLiteral("-%1.trc").arg(key), TraceRawFile(samples));
            entries.push_back({key, names[key], {"0.5", "10", "s", "t"}, {"2", "0", "V", "v"}});
        }
        // Image 1 has its limits reversed, image 2 ends beyond 32 bits, image 3 lies wholly behind
        // the last sample at 199, and image 4 covers a single sample. Other images, such as 9,
        // have no snippet.
        WriteBytes(m_folder.Base() + "-meta.xml",
                   TraceMetaFile(entries, {{1, 120, 100}, {2, 150, 5000000000ull}, {3, 300, 400}, {4, 5, 5}}));
        m_reader.Open(m_folder.Base());
    }

    std::map<QString, TraceStreamSignal> SignalsOf(unsigned image)
    {
        RecordingSink sink;
        m_reader.AddSnippetsToImage(image, sink);
        // This has to be an EXPECT, since the ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_EQ(sink.Text("DevDataSources"), "4");
        return TraceStreamSignals(sink);
    }

    // Members are destroyed in reverse order, so the reader goes before the folder that holds its
    // files.
    Folder m_folder;
    C_TraceReader m_reader;
};

// Limits 120 and 100 are read as 100 to 120, both included, which makes 21 samples. The first is 2
// * 100 = 200 and the last 2 * 120 = 240. The x offset moves with the start of the snippet: 10 +
// 0.5 * 100 = 60.
TEST_F(TraceStreamSnippets, MinAndMaxInEitherOrder)
{
    const auto signalsRead = SignalsOf(1);
    const TraceStreamSignal& flow = signalsRead.at("Flow");
    ASSERT_EQ(flow.samples.size(), 21u);
    EXPECT_EQ(flow.samples.front(), 200.0);
    EXPECT_EQ(flow.samples.back(), 240.0);
    // The signal's X scale keeps the trace's sampling and begins at its own first sample.
    EXPECT_EQ(flow.scaleX, "0.5\n60\ns\nt");
    // The samples are already scaled, so the signal's own scale is neutral. Keeping the trace's
    // factor of 2 here would apply it twice; unit and description are carried over.
    EXPECT_EQ(flow.scaleI, "1\n0\nV\nv");
}

// A name of the form "channel N" gives channel N - 1, so "channel 3" becomes 2. The other names
// fall back to the position in the list: "channel 0" is at 1, "Flow" at 2, and the number that
// does not fit at 3. Channels are not unique, as "channel 3" and "Flow" both end up with 2, which
// is why the signals are looked up by name.
TEST_F(TraceStreamSnippets, ChannelsFromTheNameOrTheListPosition)
{
    const auto signalsRead = SignalsOf(1);
    EXPECT_EQ(signalsRead.at("channel 3").channel, "2");
    EXPECT_EQ(signalsRead.at("channel 0").channel, "1");
    EXPECT_EQ(signalsRead.at("Flow").channel, "2");
    EXPECT_EQ(signalsRead.at("channel 99999999999").channel, "3");
}

TEST_F(TraceStreamSnippets, SnippetsReachingPastTheTraceEndWithIt)
{
    // Max beyond 32 bits comes back whole and is cut at the trace's last sample.
    const auto beyond = SignalsOf(2);
    // Samples 150 to 199 remain, which is 50, and the last one is 2 * 199 = 398.
    ASSERT_EQ(beyond.at("Flow").samples.size(), 50u);
    EXPECT_EQ(beyond.at("Flow").samples.back(), 398.0);
    EXPECT_TRUE(SignalsOf(3).at("Flow").samples.empty());
    EXPECT_EQ(SignalsOf(4).at("Flow").samples, std::vector<double>{10.0});
    // Without a snippet every signal is there, without samples, and its X scale is the trace's.
    const auto none = SignalsOf(9);
    EXPECT_TRUE(none.at("Flow").samples.empty());
    EXPECT_EQ(none.at("Flow").scaleX, "0.5\n10\ns\nt");
}

// Metadata is unique per key and a snippet unique per image. A repeat is refused even when its
// content is identical, as with the second snippet here. Both can be entered before the writer has
// a destination.
TEST(TraceStream, WriterRefusesSecondEntries)
{
    TraceWriter writer;
    writer.SetTraceMetaData(3, "a", {}, {});
    EXPECT_EQ(MessageOf([&] { writer.SetTraceMetaData(3, "b", {}, {}); }),
              "TraceWriter: Meta data for device data key '3' already set.");
    writer.DefineImageSnippet(4, {1, 2});
    EXPECT_EQ(MessageOf([&] { writer.DefineImageSnippet(4, {1, 2}); }), "ImageSnippet for imageIndex '4' already defined.");
    Folder folder;
    // The folder "missing" does not exist and the writer does not create it, so both kinds of file
    // fail on opening with the full path in the message.
    writer.SetDestination(folder.Path("missing/t"));
    const std::uint16_t sample = 1;
    EXPECT_EQ(MessageOf([&] { writer.Write(1, 1, &sample); }),
              "Open file error for write-only mode for " + folder.Path("missing/t") + "-1.trc");
    EXPECT_EQ(MessageOf([&] { writer.WriteMetaData(); }),
              "Open file error for write-only mode for " + folder.Path("missing/t") + "-meta.xml");
}

TEST(TraceStream, ReaderRefusesDamagedFiles)
{
    Folder folder;
    const QString base = folder.Base();
    // The name and key given here come back in the length messages, which shows that the reader
    // knows the metadata before it checks the data file.
    const QByteArray meta = TraceMetaFile({{5, "volts", {}, {}}}, {});
    struct Damage
    {
        QByteArray meta, data, message;
    };
    // The cases go from the header to the length to the metadata. A damaged header or a file
    // shorter than a header gives the identifier message. Cutting one byte splits the last raw
    // sample, and cutting eight takes part of the last pair. The count ~0 would wrap in 64 bits
    // when multiplied by the sample size, so it tests the length check against overflow. Where the
    // metadata itself is damaged its own message must appear, although the data file is mostly
    // empty there too.
    const Damage cases[] = {
        {meta, TraceRawFile({1, 2}, 34076), "Detected invalid FileContentIdentifier"},
        {meta, TraceRawFile({1, 2}, 34075, 3), "Detected invalid FileContentIdentifier"},
        {meta, QByteArray::fromHex("1b85"), "Detected invalid FileContentIdentifier"},
        {meta, TraceRawFile({1, 2, 3}).chopped(1), "Reading trace volts (DeviceDataKey=5) failed: wrong length"},
        {meta, TracePairFile({{1, 2}, {3, 4}}).chopped(8), "Reading trace volts (DeviceDataKey=5) failed: wrong length"},
        // Counts the file cannot hold are refused before anything is allocated.
        {meta, Bytes().u32(34075).u32(2).u64(0xFFFFFFFFFFFFull).zeros(496),
         "Reading trace volts (DeviceDataKey=5) failed: wrong length"},
        {meta, Bytes().u32(34075).u32(1).u64(~0ull).zeros(496).u16(1),
         "Reading trace volts (DeviceDataKey=5) failed: wrong length"},
        {"<TracesMetaData><Trace Name=\"a\"/></TracesMetaData>", {}, "Trace-node: Attribute 'DeviceDataKey' is missing."},
        {"<TracesMetaData><Trace DeviceDataKey=\"5\"/></TracesMetaData>", {}, "Trace-node: Attribute 'Name' is missing."},
        {"<TracesMetaData><Trace DeviceDataKey=\"5\" Name=\"a\"><ScaleY Factor=\"1\" Offset=\"0\" Unit=\"\" "
         "Description=\"\"/></Trace></TracesMetaData>",
         {}, "Detected unexpected/invalid XML-content."},
        {"<TracesMetaData><ImageSnippet ImageIndex=\"1\" Min=\"2\"/></TracesMetaData>", {},
         "ImageSnippet-node: Attribute 'Max' is missing."},
        {TraceMetaFile({{5, "a", {}, {}}, {5, "b", {}, {}}}, {}), TraceRawFile({1}),
         "Trace-node: DeviceDataKey '5' is stored twice."},
        {"<TracesMetaData>", {}, "Reading traces-metadata from XML-content failed:\nXML-error is:\n"
                                 "Premature end of document."},
    };
    for (const Damage& c : cases) {
        WriteBytes(base + "-meta.xml", c.meta);
        WriteBytes(base + "-5.trc", c.data);
        C_TraceReader reader;
        // The start of the data file in hex is printed on failure to tell the cases apart, since
        // they have no names.
        EXPECT_EQ(MessageOf([&] { reader.Open(base); }), QString::fromUtf8(c.message)) << c.data.toHex().left(40).toStdString();
        // A failed Open leaves the reader opened.
        EXPECT_EQ(MessageOf([&] { reader.Open(base); }), "Reader is already opened.");
    }
    C_TraceReader reader;
    // Queries need an Open first and throw without one, unlike an index past the end on an opened
    // reader, which gives null.
    EXPECT_EQ(MessageOf([&] { reader.GetTraceCount(); }), "Reader is not opened.");
    EXPECT_EQ(MessageOf([&] { reader.GetTrace(0); }), "Reader is not opened.");
    RecordingSink sink;
    EXPECT_EQ(MessageOf([&] { reader.AddSnippetsToImage(0, sink); }), "Reader is not opened.");
    // The metadata file is opened first, so a recording that does not exist is reported under that
    // name.
    EXPECT_EQ(MessageOf([&] { reader.Open(folder.Path("none")); }),
              "Open file error for read-only mode for " + folder.Path("none") + "-meta.xml");

    // Two traces are announced but only the first has a data file, so Open fails halfway through.
    // The snippet for image 0 is needed for the last check below.
    WriteBytes(base + "-meta.xml", TraceMetaFile({{5, "a", {}, {}}, {6, "b", {}, {}}}, {{0, 0, 1}}));
    QFile::remove(base + "-6.trc");
    WriteBytes(base + "-5.trc", TraceRawFile({1, 2}));
    C_TraceReader partly;
    EXPECT_EQ(MessageOf([&] { partly.Open(base); }), "Open file error for read-only mode for " + base + "-6.trc");
    // The count comes from the metadata and is 2 although one trace was read. The first trace
    // stays usable, while building signals walks on to the second and stops at the precondition,
    // as index 1 is not below the one trace loaded.
    EXPECT_EQ(partly.GetTraceCount(), 2u);
    EXPECT_NE(partly.GetTrace(0), nullptr);
    EXPECT_EQ(MessageOf([&] { partly.AddSnippetsToImage(0, sink); }),
              "Precondition failed: traceIndex < m_traces.size()");
}

// Each write needs far more than the 1000 bytes allowed; the raw samples alone take 10000. The
// write must fail with its message, leave the earlier contents as they were and add no file to the
// folder.
TEST(TraceStream, AShortWriteKeepsTheFilesThatWereThere)
{
    Folder folder;
    const QString data = folder.Base() + "-1.trc";
    const QString meta = folder.Base() + "-meta.xml";
    WriteBytes(data, "old data");
    WriteBytes(meta, "old meta");
    const std::vector<std::uint16_t> samples(5000, 3);
    // Raw samples, a trace of points, and metadata, in the order of the messages below. The loop
    // pairs them by index, so both lists must change together.
    const std::function<void(TraceWriter&)> writes[] = {
        [&](TraceWriter& w) { w.Write(1, samples.size(), samples.data()); },
        [&](TraceWriter& w) {
            DataObjects::Trace trace("t");
            for (int k = 0; k < 5000; ++k)
                trace.append(k, -k);
            w.Write(1, trace);
        },
        [&](TraceWriter& w) {
            for (unsigned key = 0; key < 50; ++key)
                w.SetTraceMetaData(key, "trace", {}, {});
            w.WriteMetaData();
        },
    };
    const char* messages[] = {"Writing trace to file failed.", "Writing trace to file failed.",
                              "Writing metadata to file-stream failed."};
    for (int i = 0; i < 3; ++i) {
        // The limit applies to a child process, which keeps it away from the files the test
        // process writes. The function returns an empty string if the write goes through, so a
        // missing error shows up as a different outcome.
        const ChildOutcome outcome = WriteWithFileSizeLimit(1000, [&] {
            TraceWriter writer(folder.Base());
            writes[i](writer);
            return std::string();
        });
        if (outcome.code == ChildOutcome::Unavailable)
            GTEST_SKIP() << "the file-size limit cannot be set here";
        EXPECT_EQ(outcome.code, ChildOutcome::Refused) << i;
        EXPECT_EQ(outcome.message, messages[i]);
        EXPECT_EQ(ReadBytes(data), "old data");
        EXPECT_EQ(ReadBytes(meta), "old meta");
        // An exact list of the folder's contents also catches a temporary file left behind by the
        // failed write.
        EXPECT_EQ(folder.Entries(), (QStringList{"stream-1.trc", "stream-meta.xml"}));
    }
}

// Creates the reader by its registered name and type, as a caller would that knows nothing but
// these strings. They link recordings to their reader, so changing one breaks the lookup.
TEST(TraceStream, PluginIdentityAndWriterNames)
{
    auto plugin =
        RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr("Cohort.Recording.TraceReader", "TraceReaderV1");
    // A plugin that was not created also gives null here, and the assertion ends the test before
    // the pointer is used.
    ASSERT_NE(dynamic_cast<C_TraceReader*>(plugin.get()), nullptr);
    EXPECT_EQ(plugin->GetPluginName(), "Cohort.Recording.TraceReader");
    EXPECT_EQ(plugin->GetPluginType(), "TraceReaderV1");
    EXPECT_EQ(plugin->GetPluginDescription(), "Reader for traces.");
    const TraceWriter writer;
    EXPECT_EQ(writer.GetCorrespondingReaderName(), "TraceReaderV1");
    EXPECT_EQ(writer.GetCorrespondingReaderType(), "Cohort.Recording.TraceReader");
    EXPECT_EQ(writer.GetFormatDescription(), "Trace streaming files");
    EXPECT_FALSE(writer.usesDecoders());
    EXPECT_TRUE(writer.writesTraces());
}

} // namespace

} // namespace trace_stream_test_file
