/*
 * Decorates an image that a sampler hands out: it writes cycle numbers, the attributes of a
 * provider and the engine speeds of one exposure onto the buffer and its frames.
 * AddAcquisitionAttributes runs the file-local helpers in that order, and they work on the buffer
 * passed in, so no state is held here between calls. The other functions turn an angle into text,
 * put a text on each frame and convert microseconds to a span.
 */
#include "Cohort/SamplerDecoration.h"

#include "Cohort/HypersamplingAttributes.h"

#include "Keel/AttributeNames.h"
#include "Keel/CycleTimestamps.h"
#include "Keel/DeviceData.h"
#include "Keel/DeviceDataCollection.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/BufferAttributeSink.h"
#include "Stratum/I_Buffer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/DeviceDataAttributes.h"

#include <cmath>
#include <vector>

namespace SetApi::Private {

namespace {

const std::string AbsoluteCycle = "Acq.AbsoluteCycle";

void SetWhereMissing(BufferApi::I_Buffer& buffer, const std::string& name, unsigned long long value)
{
    // Presence is judged frame by frame, so a frame that already has the value keeps it while its
    // neighbours are filled in.
    for (unsigned int k = 0; k < buffer.GetNumberOfFrames(); ++k) {
        DataObjects::BufferAttributes frame(*buffer.GetFrame(k));
        if (!frame.contains(name))
            frame.setTypedValue(name, value);
    }
}

// One device signal of one sample, numbered after those that the buffer holds already.
void AddSpeed(BufferApi::I_Buffer& buffer, const QString& name, const QString& description, double rpm)
{
    auto properties = std::make_shared<RTE::DeviceDataStatic>();
    properties->classId = 1;
    properties->name = name;
    properties->alias = description;
    properties->scaleX = Mv::LinearScale(1.0, 0.0, QString(), QString());
    properties->scaleI = Mv::LinearScale(1.0, 0.0, QStringLiteral("RPM"), description);
    properties->channel = 1;
    RTE::DeviceDataCollection collection;
    collection.Append(std::make_unique<RTE::DeviceDataT<double>>(properties, std::vector<double>{rpm}));
    // The count is read from the buffer at each call, so a second speed goes behind the first:
    // with 3 signals present the first is written at offset 3 and the next at 4.
    const int present = DataObjects::GetNumberOfDevData(DataObjects::BufferAttributes(buffer));
    collection.SetOffset(static_cast<unsigned int>(present));
    BufferApi::Private::C_BufferAttributeSink sink(&buffer);
    collection.Write(sink);
}

void AddProviderAttributes(BufferApi::I_Buffer& buffer, const RTE::CycleTimestamps& timestamps,
                           HypersamplingAttributes& provider, std::uint64_t exposure)
{
    // The step depends on the exposure and picks the provider overloads; an exposure without one
    // uses the overloads that take no step.
    const std::optional<std::uint64_t> step = timestamps.pprStepAt(RTE::CycleTimestamps::ExposureIndex(exposure));
    if (step) {
        const auto pprStep = static_cast<unsigned int>(*step);
        provider.addBufferAttributes(buffer, pprStep);
        for (unsigned int k = 0; k < buffer.GetNumberOfFrames(); ++k) {
            BufferApi::Private::C_FrameAttributeSink sink(buffer.GetFrame(k));
            provider.addFrameAttributes(sink, pprStep, k);
        }
    } else {
        provider.addBufferAttributes(buffer);
        for (unsigned int k = 0; k < buffer.GetNumberOfFrames(); ++k) {
            BufferApi::Private::C_FrameAttributeSink sink(buffer.GetFrame(k));
            provider.addFrameAttributes(sink, k);
        }
    }
}

} // namespace

QString PhaseText(const std::optional<RTE::CrankAngle>& angle)
{
    if (!angle)
        return QStringLiteral("unknown");
    return QString::number(double(*angle), 'f', 2) + QStringLiteral(" \u00B0CA");
}

void SetOnEveryFrame(BufferApi::I_Buffer& buffer, const std::string& name, const QString& text)
{
    for (unsigned int k = 0; k < buffer.GetNumberOfFrames(); ++k)
        BufferApi::C_FrameAttributes(buffer.GetFrame(k)).SetString(name, text);
}

void AddAcquisitionAttributes(BufferApi::I_Buffer& buffer, const RTE::CycleTimestamps& timestamps,
                              HypersamplingAttributes* provider, bool withProvider, std::uint64_t exposure)
{
    // Both numbers are stored one higher than the timestamps give them, so cycle 0 appears as 1.
    SetWhereMissing(buffer, Attr::acqCycle, static_cast<unsigned long long>(timestamps.cycle()) + 1);
    SetWhereMissing(buffer, AbsoluteCycle, static_cast<unsigned long long>(timestamps.absoluteCycle()) + 1);

    if (provider && withProvider)
        AddProviderAttributes(buffer, timestamps, *provider, exposure);

    if (const std::optional<RTE::Rpm> average = timestamps.rpm())
        AddSpeed(buffer, QStringLiteral("Engine.Speed.Average"), QStringLiteral("Engine Speed (Cycle average)"),
                 average->get());
    if (const std::optional<RTE::Rpm> speed = timestamps.rpmAt(RTE::CycleTimestamps::ExposureIndex(exposure)))
        AddSpeed(buffer, QStringLiteral("Engine.Speed"), QStringLiteral("Engine Speed"), speed->get());
}

RTE::TimeSpan SpanOfMicroseconds(double microseconds)
{
    const double nanoseconds = microseconds * 1000.0;
    // NaN must be caught first: it fails both range tests below and would reach the cast.
    if (std::isnan(nanoseconds))
        return RTE::TimeSpan(0);
    // The limits are tested before the last factor of 1000, because casting a double outside the
    // 64-bit range is undefined.
    if (nanoseconds >= 9223372036854776.0)
        return RTE::TimeSpan::Maximum();
    if (nanoseconds <= -9223372036854776.0)
        return RTE::TimeSpan::Minimum();
    // The span counts thousandths of a nanosecond, so 2.5 microseconds become 2500 and then
    // 2500000; the cast drops any fraction.
    return RTE::TimeSpan(static_cast<std::int64_t>(nanoseconds * 1000.0));
}

} // namespace SetApi::Private
