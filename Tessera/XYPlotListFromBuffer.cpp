/*
 * Turns a buffer recognized by IsXYPlotBuffer into a list with one plot per usable image frame. In
 * each frame, row 0 holds the y values and row 1 the x values, and ReadRow fetches either together
 * with validity and uncertainty. PlotOfFrame pairs the two rows column by column, and
 * XYPlotListFromBuffer adds the attributes and collects the plots. A buffer of another kind gives
 * an empty list.
 */
#include "Tessera/XYPlotListFromBuffer.h"

#include "Tessera/BufferAttributes.h"
#include "Tessera/DataLinesWithReferenceFromBuffer.h"
#include "Tessera/ImageDataFromBuffer.h"
#include "Tessera/ImageDataVariant.h"
#include "Tessera/ImageExtraction.h"

#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"

#include <optional>
#include <vector>

namespace DataObjects {

namespace {

struct RowEntry
{
    double value;
    bool valid;
    double uncertainty;
};

std::vector<RowEntry> ReadRow(const BufferApi::I_FrameImage& frame, unsigned int row, bool withUncertainties)
{
    const std::vector<double> values = getImageDataLine(*GetImageData(frame, 0), row);
    // A negative index stands for no uncertainties, either because the caller did not ask for them
    // or because the frame has no such component. They then read as 0.
    const int component = withUncertainties ? Private::UncertaintyComponentIndex(frame) : -1;
    // The component's scale is not consulted.
    const BufferApi::I_PlaneBase* uncertainties = component < 0 ? nullptr : frame.GetPlane(component, 0);
    std::vector<RowEntry> entries;
    entries.reserve(values.size());
    for (unsigned int x = 0; x < values.size(); ++x) {
        const double uncertainty = uncertainties ? uncertainties->GetValue(x, row) : 0.0;
        // A negative uncertainty is stored as 0, so -0.5 becomes 0 and 0.5 stays.
        entries.push_back({values[x], frame.IsValid(x, row, 0), uncertainty < 0.0 ? 0.0 : uncertainty});
    }
    return entries;
}

std::optional<XYPlot> PlotOfFrame(const BufferApi::I_FrameImage& frame, unsigned int index)
{
    // Uncertainties are read for the y row only, since a plot point has none for x.
    const std::vector<RowEntry> y = ReadRow(frame, 0, true);
    if (y.empty())
        return std::nullopt;
    Mv::LinearScale yScale = frame.GetScaleI();
    // The y scale's description also serves as the plot's default title, so an empty one would
    // leave the plot without a title.
    if (yScale.getDescription().isEmpty())
        yScale.setDescription(QStringLiteral("Intensity"));
    const std::vector<RowEntry> x = ReadRow(frame, 1, false);
    if (x.empty())
        return std::nullopt;
    Mv::LinearScale xScale = frame.GetScaleX();
    if (xScale.getDescription().isEmpty())
        xScale.setDescription(Mv::scalePresetXDescription);

    // The number is the frame's index in the buffer, not the plot's place in the list: if frame 1
    // is skipped, the plots are "Frame_0" and "Frame_2".
    XYPlot plot(QStringLiteral("Frame_%1").arg(index), xScale, yScale);
    // Both rows have the frame's width.
    for (std::size_t k = 0; k < x.size() && k < y.size(); ++k)
        plot.addPoint({x[k].value, y[k].value, x[k].valid && y[k].valid, y[k].uncertainty});
    return plot;
}

} // namespace

XYPlotList XYPlotListFromBuffer(const BufferApi::I_Buffer& buffer)
{
    if (!IsXYPlotBuffer(buffer))
        return XYPlotList();
    // The views only read.
    auto& source = const_cast<BufferApi::I_Buffer&>(buffer);
    std::vector<XYPlot> plots;
    for (unsigned int i = 0; i < buffer.GetNumberOfFrames(); ++i) {
        const auto* frame = dynamic_cast<const BufferApi::I_FrameImage*>(buffer.GetFrame(i));
        // Frames that are not images are passed over without ending the conversion.
        if (!frame)
            continue;
        std::optional<XYPlot> plot = PlotOfFrame(*frame, i);
        if (!plot)
            continue;
        plot->setAttributes(AttributesContainer(BufferAttributes(*buffer.GetFrame(i))));
        plots.push_back(std::move(*plot));
    }
    // The frame indices make the identifiers unique; the list tests them once, not per plot.
    XYPlotList list(std::move(plots));
    list.setGlobalAttributes(AttributesContainer(BufferAttributes(source)));
    return list;
}

} // namespace DataObjects
