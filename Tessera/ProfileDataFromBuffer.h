#pragma once

#include "Tessera/ProfileDataList.h"

#include <optional>
#include <vector>

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {

class Attributes;
class ImageBufferVariant;

// Whether frames of these heights with these global attributes hold profiles: every
// frame one row high, unless "LoadSetType" marks a recording (no) or a plot (yes); then
// "ViewPlotMode" "0" says yes and a non-empty "_Header_MinimalVersion" says no.
bool IsProfileDataBuffer(const std::vector<unsigned int>& frameHeights, const Attributes& globalAttributes);
// The same over the buffer's frames, each of which must be an image frame.
bool IsProfileDataBuffer(const BufferApi::I_Buffer& buffer);
bool IsProfileDataBuffer(const ImageBufferVariant& buffer);

// Profile i from row 0 of frame i, named "Frame i", titled by the frame's "_Title" (else
// "Title"), with the frame's scales and attributes; "_Title" does not stay among them.
// A buffer that holds no profiles raises RTE::InvalidArgumentError.
ProfileDataList ProfileDataFromBuffer(const BufferApi::I_Buffer& buffer);
// The same from an image buffer; empty when it holds no profiles.
std::optional<ProfileDataList> ProfileDataFromImageBuffer(const ImageBufferVariant& buffer);

} // namespace DataObjects
