#pragma once

#include "Tessera/DataLinesWithReference.h"

#include <optional>
#include <string_view>

namespace BufferApi {
class I_Buffer;
class I_Frame;
}

namespace DataObjects {

class Attributes;
class ImageBufferVariant;

// Whether a buffer holds plot lines: frame 0 an image frame two rows high, then the
// buffer attributes "LoadSetType", "ViewPlotMode" and "_Header_MinimalVersion" decide.
bool IsXYPlotBuffer(const BufferApi::I_Buffer& buffer);
bool IsXYPlotBuffer(unsigned int height, unsigned int frameCount, const Attributes& attributes);
bool isDataLinesWithReferenceBuffer(const BufferApi::I_Buffer& buffer);
bool isDataLinesWithReferenceBuffer(const ImageBufferVariant& imageBuffer);

// The plot lines of a plot buffer; a buffer that is no plot buffer raises
// RTE::InvalidArgumentError. A buffer with the attribute "NewPlot" holds one line per frame
// over reference data, any other a pair of lines per frame over the point index. Lines
// whose length differs from the reference data are left out. Buffer attributes are not
// carried over.
std::optional<DataLinesWithReference> DataLinesWithReferenceFromBuffer(const BufferApi::I_Buffer& buffer);
// The same for an image buffer in memory, with all its attributes; empty when it is no
// plot buffer.
std::optional<DataLinesWithReference> DataLinesWithReferenceFromImageBuffer(const ImageBufferVariant& imageBuffer);

namespace Private {

// Whether the whole name matches "TS:.*Uncertainty.*" in any case, tested in one pass without
// a regular expression: names come from files and have no length limit.
bool IsUncertaintyComponentName(std::string_view name);
// The index of the first component, in component order, named like "TS:...Uncertainty..."
// in any case; -1 when there is none. The plot readers take a row's uncertainties from it.
int UncertaintyComponentIndex(const BufferApi::I_Frame& frame);

} // namespace Private

} // namespace DataObjects
