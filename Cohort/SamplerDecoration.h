#pragma once

// The steps that both samplers of a hypersampled recording take with an image they hand out.

#include "Keel/CrankAngle.h"
#include "Keel/TimeSpan.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace BufferApi {
class I_Buffer;
}

namespace RTE {
class CycleTimestamps;
}

namespace SetApi::Private {

class HypersamplingAttributes;

// "12.50 °CA": the angle in degrees with two decimals; "unknown" when there is none.
QString PhaseText(const std::optional<RTE::CrankAngle>& angle);
// Sets the text on every frame (name in Latin-1); a frame that refuses it is passed over.
void SetOnEveryFrame(BufferApi::I_Buffer& buffer, const std::string& name, const QString& text);

// After the phase: the cycle numbers on every frame that lacks them, the provider's attributes
// (when there is a provider and withProvider holds) and the engine speeds of the exposure.
void AddAcquisitionAttributes(BufferApi::I_Buffer& buffer, const RTE::CycleTimestamps& timestamps,
                              HypersamplingAttributes* provider, bool withProvider, std::uint64_t exposure);

// A time in microseconds as a span, held to the span's range; NaN is no time.
RTE::TimeSpan SpanOfMicroseconds(double microseconds);

} // namespace SetApi::Private
