/*
 * Turns plot lines into a buffer of image frames two rows high. The type tag of the lines picks
 * one of two forms: pairs, where two neighbouring lines share a frame, or reference, where each
 * line gets a frame over the reference data. Both forms write their pixels through
 * CreatePlotFrame, which checks the line lengths first. The buffer attributes set here and the
 * frame attributes added after each reference frame carry what the pixels cannot hold.
 */
#include "Tessera/DataLinesWithReferenceToBuffer.h"

#include "Tessera/BufferAttributes.h"
#include "Tessera/DataLineTypeTags.h"
#include "Tessera/DataLinesWithReference.h"
#include "Tessera/PlotBufferNames.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/TypedScalarComponent.h"

#include <algorithm>
#include <string>

namespace DataObjects {

namespace {

// One frame of N x 2 doubles: row 0 the Y line's raw values, row 1 the x values, the mask
// from both flag rows and, when the plot has uncertainties, the uncertainty component.
BufferApi::I_FrameImage& CreatePlotFrame(BufferApi::I_Buffer& buffer, unsigned int length, const DataLine& y,
                                         const QList<double>& xValues, const QList<bool>& xFlags,
                                         const Mv::LinearScale& xScale, bool withUncertainties)
{
    // A line changed in place may have left the reference data's length.
    RTE_VERIFY(y.GetLength() == length && std::size_t(xValues.size()) == length,
               QStringLiteral("Plot data line has other length than reference data."));
    // The buffer owns the frame; the reference returned stays usable only as long as the buffer
    // does.
    BufferApi::I_FrameImage& frame = *buffer.CreateImageFrame(length, 2, 1, BufferApi::DT_DOUBLE);
    frame.SetScaleX(xScale);
    frame.AddMaskComponent();
    const QList<double> yValues = y.GetUnscaledValues();
    const QList<bool> yFlags = y.GetValidFlags();
    BufferApi::I_PlaneBase& pixels = *frame.GetImagePlane(0);
    // With y values 5, 6, 7 over x values 0, 1, 2, row 0 becomes 5 6 7 and row 1 becomes 0 1 2,
    // each pixel with the flag of its own line.
    for (unsigned int j = 0; j < length; ++j) {
        frame.SetValid(j, 0, 0, yFlags[j]);
        frame.SetValid(j, 1, 0, xFlags[j]);
        pixels.SetValue(j, 0, yValues[j]);
        pixels.SetValue(j, 1, xValues[j]);
    }
    // Both rows hold raw values. The intensity scale belongs to the Y line alone; the scale of the
    // x values in row 1 travels as the frame's X scale.
    frame.SetScaleI(y.GetScale());

    // The choice is made once for the whole plot, so a line without errors gets the component too,
    // with no values written to it here.
    if (withUncertainties) {
        BufferApi::CreateTypedScalarInFrame(&frame, PlotBufferNames::uncertainty, BufferApi::DT_FLOAT);
        BufferApi::I_Component& component =
            *frame.GetComponentByName(BufferApi::TYPED_SCALAR_PREFIX + PlotBufferNames::uncertainty);
        // The unit is cleared first for lines without errors; a line with errors replaces the
        // whole scale below.
        Mv::LinearScale scale = component.GetScale();
        scale.setUnit(QString());
        component.SetScale(scale);
        if (y.HasErrors()) {
            const QList<double> errors = y.GetUnscaledErrors();
            BufferApi::I_PlaneBase& plane = *component.GetPlane(0);
            // The cast rounds each error to the precision of the float component: 0.1 is passed on
            // as about 0.1000000015.
            for (unsigned int j = 0; j < length; ++j)
                plane.SetValue(j, 0, double(float(errors[j])));
            component.SetScale(y.GetErrorScale());
        }
    }
    return frame;
}

} // namespace

std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromDataLinesWithReference(const DataLinesWithReference& lines)
{
    // Exactly one of the two tags must be set: with both or neither the flags are equal and the
    // check below fails.
    const bool pairForm = lines.HasTag(DataLineTypeTags::NoRixXYPlot);
    const bool referenceForm = lines.HasTag(DataLineTypeTags::FlexuraXYPlot);
    // Both forms in one buffer could not be told apart again: a reader would take the pair
    // frames for reference frames.
    RTE_VERIFY(lines.GetDataLineCount() > 0 && pairForm != referenceForm, QString());

    const std::vector<DataLine>& all = lines.GetAllDataLines();
    // One line with errors is enough to give each frame of the plot the uncertainty component.
    const bool withUncertainties =
        std::any_of(all.begin(), all.end(), [](const DataLine& line) { return line.HasErrors(); });
    const ReferenceData& reference = lines.GetReferenceData();
    // The reference length sets the width of each frame, and CreatePlotFrame refuses a line that
    // differs from it.
    const auto length = static_cast<unsigned int>(reference.GetLength());

    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferAttributes bufferAttributes(*buffer);
    bufferAttributes.setAttributeValue(Attr::viewPlotMode, std::string("1"));
    bufferAttributes.setAttributeValue(Attr::viewWinType, std::string("22"));

    if (pairForm) {
        for (std::size_t i = 0; i < lines.GetDataLineCount(); i += 2) {
            const DataLine& y = lines.GetDataLine(i);
            const DataLine& x = lines.GetDataLine(i + 1);
            CreatePlotFrame(*buffer, length, y, x.GetUnscaledValues(), x.GetValidFlags(), x.GetScale(),
                            withUncertainties);
        }
        // Returns before the strainPlot attribute is set, so that attribute marks the reference
        // form only.
        return buffer;
    }

    bufferAttributes.setAttributeValue(Attr::strainPlot, std::string("yes"));
    const QList<double> referenceValues = reference.GetUnscaledValues();
    // The reference data contributes no flags of its own, so row 1 is marked valid throughout.
    const QList<bool> allValid(referenceValues.size(), true);
    for (const DataLine& line : all) {
        BufferApi::I_FrameImage& frame = CreatePlotFrame(*buffer, length, line, referenceValues, allValid,
                                                         reference.GetScale(), withUncertainties);
        BufferAttributes frameAttributes(frame);
        frameAttributes.setAttributeValue(PlotBufferNames::referenceDataContent, reference.GetContent());
        frameAttributes.setAttributeValue(PlotBufferNames::dataLineContent, line.GetContent());
        // The tag list becomes one string with a line feed between tags, so the tags "a" and "b"
        // take two lines of text.
        frameAttributes.setAttributeValue(PlotBufferNames::dataLineTags, line.GetTagList().join(QLatin1Char('\n')));
    }
    return buffer;
}

} // namespace DataObjects
