// Snippets of a recording's analog traces by crank angle and by time, written into the ADC
// device data of a buffer, and the whole traces by crank angle.
#include "RecordingTestSet.h"
#include "SamplerFixtures.h"

#include "Cohort/HypersampledTraces.h"

#include "Keel/CrankAngleSample.h"
#include "Keel/Exception.h"
#include "Keel/TimeSample.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/Trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace hypersampled_traces_test_file {

namespace {

using SetApi::Private::HypersampledTraces;

// A recording of four images whose traces each test sets by hand. It counts the calls of its
// traceGate, so a test can tell traces that were kept from traces that were fetched again.
class TracedSet : public SetTest::RecordingTestSet
{
public:
    // The lambda holds this, so it counts for the very object it was made in. The tests build each
    // set in place with make_shared and share it by pointer.
    TracedSet() : RecordingTestSet(4) { traceGate = [this] { ++reads; }; }
    // A set with a traceFailure reports traces although its list is empty. That keeps it apart
    // from a recording without traces, for which nothing is written and nothing is raised.
    bool hasTraces() const override { return !traces.empty() || traceFailure.has_value(); }
    int reads = 0;
};

// y = 2 t + offset at every microsecond t = 0 to 35 of the fixture's cycle (x in the unit given).
std::shared_ptr<DataObjects::Trace> Trace(const QString& name, const QString& unit, double offset, double perMicrosecond)
{
    auto trace = std::make_shared<DataObjects::Trace>(name);
    for (int t = 0; t < 36; ++t)
        trace->append(t * perMicrosecond, 2.0 * t + offset);
    trace->setXScaleProperties(unit, QStringLiteral("time"));
    trace->setYScaleProperties(QStringLiteral("bar"), QStringLiteral("pressure"));
    return trace;
}

// A buffer whose device data are named as given.
std::unique_ptr<BufferApi::I_Buffer> BufferWithDevData(const std::vector<QString>& names)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    buffer->CreateImageFrame(2, 2, 1, BufferApi::DT_WORD);
    BufferApi::C_BufferAttributes attributes(buffer.get());
    // The count is stored as text and the names are numbered from 0, so the index of a name in the
    // list is also the entry number that Snippet, ScaleText and HasSnippet take.
    attributes.SetString("DevDataSources", QString::number(names.size()));
    for (std::size_t j = 0; j < names.size(); ++j)
        attributes.SetString("DevDataName" + std::to_string(j), names[j]);
    return buffer;
}

// An empty vector alone does not prove that a snippet was written. Where an empty one is expected,
// the test asks HasSnippet first.
std::vector<double> Snippet(BufferApi::I_Buffer& buffer, int entry)
{
    return DataObjects::BufferAttributes(buffer)
        .attributeValue("DevDataTrace" + std::to_string(entry))
        .value<std::vector<double>>();
}

// The text has four lines; the last two are the unit and the description of the x axis.
QString ScaleText(BufferApi::I_Buffer& buffer, int entry)
{
    return DataObjects::BufferAttributes(buffer).attributeValue("DevDataScaleX" + std::to_string(entry)).value<QString>();
}

bool HasSnippet(BufferApi::I_Buffer& buffer, int entry)
{
    return DataObjects::BufferAttributes(buffer).contains("DevDataTrace" + std::to_string(entry));
}

RTE::CycleTimestamps Cycle(double minimalPprDistance = 25.0)
{
    SamplerFixtures::Cycle cycle;
    cycle.exposures = SamplerFixtures::OnEveryCdm();
    cycle.minimalPprDistance = minimalPprDistance;
    return SamplerFixtures::Timestamps(cycle);
}

// The trace, of x in microseconds or milliseconds, as the time stamps map it: one mean value
// per CDM.
std::vector<RTE::CrankAngleSample> ByCrankAngle(const DataObjects::I_Trace& trace)
{
    // Factor from the trace's unit to picoseconds: 0.004 ms and 4 microseconds both become
    // 4000000. Any unit but "ms" is taken as microseconds, so this helper suits traces in these
    // two units only.
    const double ps = trace.xScaleProperties().unit == QStringLiteral("ms") ? 1e9 : 1e6;
    std::vector<RTE::TimeSample> samples;
    // Rounding is needed because multiples of 0.001 are not exact in binary; truncating could put
    // a sample one picosecond early.
    for (const QPointF& point : trace.constData())
        samples.emplace_back(RTE::TimeSpan(std::llround(point.x() * ps)), point.y());
    return Cycle().mapToCrankAngle(samples);
}

TEST(HypersampledTraces, SnippetsByCrankAngleGoToTheAdcEntriesInOrder)
{
    auto set = std::make_shared<TracedSet>();
    // Both traces cover the same 36 microseconds in different units, so each has to be converted
    // by its own unit. The offset of 100 tells their values apart.
    set->traces = {Trace(QStringLiteral("first"), QStringLiteral("\u00B5s"), 0.0, 1.0),
                   Trace(QStringLiteral("second"), QStringLiteral("ms"), 100.0, 0.001)};
    const HypersampledTraces traces(set, Cycle());
    // Only entries 0 and 4 receive a trace, the first and the second in this order. "Speed" is no
    // ADC entry, entries 2 and 3 differ from the accepted spellings in upper and lower case, and
    // entry 5 comes when both traces are used up.
    const std::unique_ptr<BufferApi::I_Buffer> buffer = BufferWithDevData(
        {QStringLiteral("ADC 1 channel 1"), QStringLiteral("Speed"), QStringLiteral("adc 3 channel 1"),
         QStringLiteral("A/D converter, Channel 4"), QStringLiteral("A/D Converter, Channel 2"),
         QStringLiteral("ADC 2 channel 3")});
    // At 0 degrees with a distance of 25 the window is -12.5 to 12.5 degrees: the samples of
    // CDMs 17, 18 and 19.
    traces.addSnippetsTo(*buffer, 18, RTE::CrankAngle(0.0, 360.0));

    const std::vector<RTE::CrankAngleSample> first = ByCrankAngle(*set->traces[0]);
    const std::vector<RTE::CrankAngleSample> second = ByCrankAngle(*set->traces[1]);
    ASSERT_EQ(first.size(), 36u);
    // The CDMs are 10 degrees apart from -180 on, so sample 17 lies at -180 + 17 * 10 = -10.
    EXPECT_EQ((std::vector<double>{first[17].angle, first[18].angle, first[19].angle}),
              (std::vector<double>{-10, 0, 10}));
    EXPECT_EQ(Snippet(*buffer, 0), (std::vector<double>{first[17].value, first[18].value, first[19].value}));
    EXPECT_EQ(Snippet(*buffer, 4), (std::vector<double>{second[17].value, second[18].value, second[19].value}));
    // Without this difference, the checks above would also pass if one trace had been written to
    // both entries.
    EXPECT_NE(first[17].value, second[17].value);
    EXPECT_EQ(ScaleText(*buffer, 0), QStringLiteral("1\n12.5\n\u00B0CA\nCrank angle"));
    for (int entry : {1, 2, 3, 5})
        EXPECT_FALSE(HasSnippet(*buffer, entry)) << entry;
    EXPECT_FALSE(traces.empty());

    // Both ends belong to the window.
    const HypersampledTraces exact(set, Cycle(20.0));
    const std::unique_ptr<BufferApi::I_Buffer> bounds = BufferWithDevData({QStringLiteral("ADC 1 channel 1")});
    exact.addSnippetsTo(*bounds, 18, RTE::CrankAngle(0.0, 360.0));
    EXPECT_EQ(Snippet(*bounds, 0), (std::vector<double>{first[17].value, first[18].value, first[19].value}));

    // A window between two samples holds none.
    SamplerFixtures::Cycle narrow;
    narrow.exposures = SamplerFixtures::OnEveryCdm();
    narrow.minimalPprDistance = 4.0;
    const HypersampledTraces fine(set, SamplerFixtures::Timestamps(narrow));
    const std::unique_ptr<BufferApi::I_Buffer> between = BufferWithDevData({QStringLiteral("ADC 1 channel 1")});
    // The angle passed places the window, here 3 to 7 degrees, while the samples lie at multiples
    // of 10.
    fine.addSnippetsTo(*between, 0, RTE::CrankAngle(5.0, 360.0));
    // A window without samples still writes the attribute, with an empty list. This differs from
    // an entry that gets no trace, which has no attribute at all.
    ASSERT_TRUE(HasSnippet(*between, 0));
    EXPECT_EQ(Snippet(*between, 0), std::vector<double>());
}

TEST(HypersampledTraces, SnippetsByTimeAroundTheExposure)
{
    auto set = std::make_shared<TracedSet>();
    set->traces = {Trace(QStringLiteral("first"), QStringLiteral("ms"), 0.0, 0.001),
                   Trace(QStringLiteral("short"), QStringLiteral("ms"), 500.0, 0.001)};
    // The short trace has points up to 10 microseconds only.
    auto shortTrace = std::make_shared<DataObjects::Trace>(QStringLiteral("short"));
    for (int t = 0; t <= 10; ++t)
        shortTrace->append(t * 0.001, 500.0 + t);
    shortTrace->setXScaleProperties(QStringLiteral("ms"), QString());
    // This takes the place of the full-length second trace and has to happen before the traces are
    // first read.
    set->traces[1] = shortTrace;
    const HypersampledTraces traces(set, Cycle());

    struct Case
    {
        unsigned exposure;
        std::vector<double> first, second;
    };
    // The image period is 1 microsecond: the window is t - 0.5 to t + 0.5, the lower end included.
    for (const Case& c : {Case{4, {8}, {504}}, Case{20, {40}, {0.0}}, Case{35, {70}, {0.0}}}) {
        SCOPED_TRACE(c.exposure);
        const std::unique_ptr<BufferApi::I_Buffer> buffer =
            BufferWithDevData({QStringLiteral("ADC 1 channel 1"), QStringLiteral("ADC 1 channel 2")});
        // Without a crank angle the snippet is cut by time, even though this cycle has CDMs.
        traces.addSnippetsTo(*buffer, c.exposure, std::nullopt);
        EXPECT_EQ(Snippet(*buffer, 0), c.first);
        EXPECT_EQ(Snippet(*buffer, 1), c.second);
        EXPECT_EQ(ScaleText(*buffer, 0), QStringLiteral("1\n0\nms\ntime"));
    }

    // Past the last exposure there is no time: nothing is written.
    const std::unique_ptr<BufferApi::I_Buffer> none = BufferWithDevData({QStringLiteral("ADC 1 channel 1")});
    // The cycle has 36 exposures, numbered 0 to 35, so 36 is the first index without a time.
    traces.addSnippetsTo(*none, 36, std::nullopt);
    EXPECT_FALSE(HasSnippet(*none, 0));
}

TEST(HypersampledTraces, WindowInMicrosecondsForAFirstTraceInMicroseconds)
{
    auto set = std::make_shared<TracedSet>();
    set->traces = {Trace(QStringLiteral("first"), QStringLiteral("\u00B5s"), 0.0, 1.0)};
    const HypersampledTraces traces(set, Cycle());
    const std::unique_ptr<BufferApi::I_Buffer> buffer = BufferWithDevData({QStringLiteral("ADC 1 channel 1")});
    // The half period is 0.5 in this trace's unit, where it was 0.0005 for traces in milliseconds.
    // The window 6.5 to 7.5 holds only t = 7, with the value 14; a window left in milliseconds
    // would not give this.
    traces.addSnippetsTo(*buffer, 7, std::nullopt);
    EXPECT_EQ(Snippet(*buffer, 0), (std::vector<double>{14}));
}

TEST(HypersampledTraces, WholeTracesByCrankAngleAreReadOnce)
{
    auto set = std::make_shared<TracedSet>();
    set->traces = {Trace(QStringLiteral("first"), QStringLiteral("\u00B5s"), 0.25, 1.0)};
    const HypersampledTraces traces(set, Cycle());
    const std::vector<std::shared_ptr<DataObjects::I_Trace>> whole = traces.traces();
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0]->name(), QStringLiteral("first"));
    ASSERT_EQ(whole[0]->size(), 36u);
    const std::vector<RTE::CrankAngleSample> samples = ByCrankAngle(*set->traces[0]);
    // The 36 samples run from -180 in steps of 10, so the last lies at -180 + 35 * 10 = 170. The x
    // scale becomes that of the crank angle, while the y unit stays that of the raw trace.
    EXPECT_EQ(whole[0]->at(0), QPointF(-180.0, samples[0].value));
    EXPECT_EQ(whole[0]->at(35), QPointF(170.0, samples[35].value));
    EXPECT_EQ(whole[0]->xScaleProperties().unit, QStringLiteral("\u00B0CA"));
    EXPECT_EQ(whole[0]->xScaleProperties().description, QStringLiteral("Crank angle"));
    EXPECT_EQ(whole[0]->yScaleProperties().unit, QStringLiteral("bar"));
    // The result is dropped on purpose: this call and the snippet below must use the traces
    // already fetched, which leaves the count at 1.
    traces.traces();
    const std::unique_ptr<BufferApi::I_Buffer> buffer = BufferWithDevData({QStringLiteral("ADC 1 channel 1")});
    traces.addSnippetsTo(*buffer, 0, RTE::CrankAngle(0.0, 360.0));
    EXPECT_EQ(set->reads, 1);
}

TEST(HypersampledTraces, PointWithoutATimeCountsAsTimeZero)
{
    // Builds traces that differ only in the x of their first point. The return type is deduced as
    // a value, so the points are copied before the temporary HypersampledTraces is destroyed.
    const auto wholeTrace = [](double firstX) {
        auto set = std::make_shared<TracedSet>();
        auto trace = std::make_shared<DataObjects::Trace>(QStringLiteral("first"));
        trace->append(firstX, 1.0);
        for (int t = 1; t < 36; ++t)
            trace->append(t, 2.0 * t);
        trace->setXScaleProperties(QStringLiteral("\u00B5s"), QStringLiteral("time"));
        set->traces = {trace};
        return HypersampledTraces(set, Cycle()).traces().at(0)->constData();
    };
    // The two results are compared with each other and not with ByCrankAngle, because llround has
    // no defined result for NaN.
    EXPECT_EQ(wholeTrace(std::numeric_limits<double>::quiet_NaN()), wholeTrace(0.0));
}

TEST(HypersampledTraces, WithoutCdmsTheRawTracesThemselves)
{
    auto set = std::make_shared<TracedSet>();
    set->traces = {Trace(QStringLiteral("first"), QStringLiteral("ms"), 0.0, 0.001)};
    RTE::CycleTimestamps::Settings settings;
    settings.start = SamplerFixtures::Microseconds(0);
    settings.nextStart = SamplerFixtures::Microseconds(36);
    // The CDM list is empty and the two exposures lie at 4 and 5 microseconds, which gives an
    // image period of 1 microsecond.
    const RTE::CycleTimestamps noCdms(settings, {}, {SamplerFixtures::Microseconds(4), SamplerFixtures::Microseconds(5)});
    const HypersampledTraces traces(set, noCdms);
    const std::vector<std::shared_ptr<DataObjects::I_Trace>> whole = traces.traces();
    ASSERT_EQ(whole.size(), 1u);
    // Comparing the pointers shows that the raw trace object itself is handed out, not an equal
    // copy. Whoever changes it changes the set's trace, too.
    EXPECT_EQ(whole[0].get(), set->traces[0].get());
    // Even with a crank angle the snippet is cut by time.
    const std::unique_ptr<BufferApi::I_Buffer> buffer = BufferWithDevData({QStringLiteral("ADC 1 channel 1")});
    traces.addSnippetsTo(*buffer, 1, RTE::CrankAngle(0.0, 360.0));
    // Exposure 1 lies at 5 microseconds, so the value is 2 * 5 = 10.
    EXPECT_EQ(Snippet(*buffer, 0), (std::vector<double>{10}));
}

TEST(HypersampledTraces, RecordingWithoutTraces)
{
    auto set = std::make_shared<TracedSet>();
    const HypersampledTraces traces(set, Cycle());
    EXPECT_TRUE(traces.empty());
    EXPECT_TRUE(traces.traces().empty());
    const std::unique_ptr<BufferApi::I_Buffer> buffer = BufferWithDevData({QStringLiteral("ADC 1 channel 1")});
    traces.addSnippetsTo(*buffer, 3, std::nullopt);
    // Both ways of cutting are tried, and neither may leave even an empty snippet behind.
    traces.addSnippetsTo(*buffer, 3, RTE::CrankAngle(0.0, 360.0));
    EXPECT_FALSE(HasSnippet(*buffer, 0));
}

TEST(HypersampledTraces, FailedFillRaisesAgainOnRetry)
{
    auto set = std::make_shared<TracedSet>();
    set->traces = {Trace(QStringLiteral("first"), QStringLiteral("s"), 0.0, 1e-6)};
    // The unit "s" is not refused here: the constructor succeeds and the error comes with the
    // first use of the traces.
    const HypersampledTraces traces(set, Cycle());
    const std::unique_ptr<BufferApi::I_Buffer> buffer = BufferWithDevData({QStringLiteral("ADC 1 channel 1")});
    // The second round shows that a failed fill is not taken for a finished one. Otherwise the
    // retry would quietly return no traces or only some of them.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { traces.traces(); }),
                  QStringLiteral("Invalid unit for ADC trace: s"));
        EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>(
                      [&] { traces.addSnippetsTo(*buffer, 0, RTE::CrankAngle(0.0, 360.0)); }),
                  QStringLiteral("Invalid unit for ADC trace: s"));
    }
    EXPECT_FALSE(HasSnippet(*buffer, 0));

    // A raw set whose traces cannot be read raises each time, too.
    auto failing = std::make_shared<TracedSet>();
    failing->traceFailure = QStringLiteral("disk gone");
    const HypersampledTraces unreadable(failing, Cycle());
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { unreadable.traces(); }), QStringLiteral("disk gone"));
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { unreadable.traces(); }), QStringLiteral("disk gone"));

    // A null set is refused by the constructor already. The message goes on with a source line
    // number, so only its beginning is compared.
    EXPECT_TRUE(thrownMessage<RTE::InvalidArgumentError>([] { HypersampledTraces(nullptr, Cycle()); })
                    .startsWith(QStringLiteral("Pointer may not be NULL (HypersampledTraces.cpp, line ")));
}

} // namespace

} // namespace hypersampled_traces_test_file
