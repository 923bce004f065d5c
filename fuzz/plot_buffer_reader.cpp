// libFuzzer target: every input is read as an IM7 file, and the buffer, when it reads, goes
// through the plot-buffer test and both plot readers (the buffer one and, through an image
// buffer, the image-buffer one).
#include "im7_from_memory.h"

#include "Tessera/DataLinesWithReferenceFromBuffer.h"
#include "Tessera/ImageBufferFromBuffer.h"
#include "Tessera/ImageBufferVariant.h"

#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

volatile double sink;

// Touches every value and error so that memory checkers see what the readers produced.
void LookAt(const DataObjects::DataLinesWithReference& plot)
{
    double sum = 0.0;
    for (double value : plot.GetReferenceData().GetUnscaledValues())
        sum += value;
    for (const DataObjects::DataLine& line : plot.GetAllDataLines()) {
        for (double value : line.GetUnscaledValues())
            sum += value;
        if (line.HasErrors())
            for (double error : line.GetUnscaledErrors())
                sum += error;
        sum += double(line.GetTagList().size() + line.GetContent().size());
    }
    sink = sink + sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<BufferApi::I_Buffer> buffer = ReadIM7FromMemory(data, size);
    if (!buffer)
        return 0;

    try {
        if (DataObjects::IsXYPlotBuffer(*buffer))
            LookAt(*DataObjects::DataLinesWithReferenceFromBuffer(*buffer));
    } catch (const RTE::Exception&) {
    }
    try {
        const std::unique_ptr<const DataObjects::ImageBufferVariant> imageBuffer =
            DataObjects::GetImageBuffer(static_cast<const BufferApi::I_Buffer&>(*buffer));
        if (const auto plot = DataObjects::DataLinesWithReferenceFromImageBuffer(*imageBuffer))
            LookAt(*plot);
    } catch (const RTE::Exception&) {
    }
    return 0;
}
