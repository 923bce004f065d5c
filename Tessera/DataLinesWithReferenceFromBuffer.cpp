/*
 * Turns two-row frames into a plot, read from a raw buffer or from an image buffer. IsXYPlotBuffer
 * decides from height, frame count and attributes whether the data are a plot; the public readers
 * then choose the form and give ReadPlot a function that wraps a frame as a PlotFrame. ReadPlot
 * takes the axis from frame 0, lets MakeLine turn rows into lines with validity flags and errors,
 * and appends those that fit. The wrappers refer to the caller's frames without owning them, so
 * the source must stay alive during the reading.
 */
#include "Tessera/DataLinesWithReferenceFromBuffer.h"

#include "Tessera/BufferAttributes.h"
#include "Tessera/DataLineTypeTags.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageDataFromBuffer.h"
#include "Tessera/ImageExtraction.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/Mask.h"
#include "Tessera/PlotBufferNames.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace DataObjects {

namespace {

// The texts used where the source names no content: this one describes the counted axis of the
// pair form, the next two stand in for a missing line or axis description.
const QString indexContent = QStringLiteral("Index");
const QString defaultLineContent = QStringLiteral("Intensity");
const QString defaultReferenceContent = QStringLiteral("X");

// The uncertainties of a row: their scale and the value at a column of that row.
struct RowUncertainty
{
    Mv::LinearScale scale;
    // Gives the value before scaling, as MakeLine passes it to AppendUnscaled beside the raw row
    // values.
    std::function<double(unsigned int)> valueAt;
};

// One row as a line under the value scale. Uncertainties count only when their scale is
// the line's error scale (magnitude of the factor, no offset, same unit); otherwise the
// line has no errors and is marked as mismatching. Negative uncertainties become 0.
DataLine MakeLine(const Mv::LinearScale& scale, const std::vector<double>& values,
                  const std::vector<unsigned char>& flags, const std::optional<RowUncertainty>& uncertainty)
{
    std::vector<double> errors;
    bool withErrors = false;
    bool mismatching = false;
    if (uncertainty) {
        const Mv::LinearScale& u = uncertainty->scale;
        // The factors are compared exactly, without tolerance. For a value scale with factor -0.5,
        // offset 3 and unit "m", the uncertainties need factor 0.5, offset 0 and unit "m"; the
        // sign and the offset of the values have no bearing on the size of an error.
        if (u.getFactor() == std::abs(scale.getFactor()) && u.getOffset() == 0.0 && u.getUnit() == scale.getUnit()) {
            withErrors = true;
            errors.reserve(values.size());
            // std::max returns its first argument unless that is smaller, so -0.2 becomes 0 while
            // a NaN stays NaN.
            for (unsigned int x = 0; x < values.size(); ++x)
                errors.push_back(std::max(uncertainty->valueAt(x), 0.0));
        } else {
            mismatching = true;
        }
    }
    // The constructor must be told whether the line carries errors, which is why the scales are
    // compared before the line exists. The same flag selects the matching AppendUnscaled overload
    // below.
    DataLine line(QString(), QString(), {}, 0, withErrors);
    line.SetScale(scale);
    line.SetMismatchingScales(mismatching);
    if (withErrors) {
        line.AppendUnscaled(values, flags, errors);
        line.SetErrorDescription(uncertainty->scale.getDescription());
    } else {
        line.AppendUnscaled(values, flags);
    }
    return line;
}

// The attribute's text when the attribute exists, else the scale's description; an
// empty text gives the default.
QString TextWithFallback(const Attributes& attributes, const std::string& name, const Mv::LinearScale& scale,
                         const QString& fallback)
{
    // An attribute that exists but is empty hides the scale's description: with the description
    // "Force" the result is then the fallback, not "Force".
    const QString text =
        attributes.contains(name) ? attributes.attributeValue(name).value<QString>() : scale.getDescription();
    return text.isEmpty() ? fallback : text;
}

QList<QString> TagsOf(const Attributes& attributes)
{
    if (!attributes.contains(PlotBufferNames::dataLineTags))
        return {};
    // One tag per text line. Empty parts are kept, so "a\n\nb" gives three tags, the middle one
    // empty.
    return attributes.attributeValue(PlotBufferNames::dataLineTags)
        .value<QString>()
        .split(QLatin1Char('\n'), Qt::KeepEmptyParts);
}

// Works on its own copy, so the scale passed in keeps its description.
Mv::LinearScale WithDescription(Mv::LinearScale scale, const QString& description)
{
    scale.setDescription(description);
    return scale;
}

// What the two readers need of one frame, whether it comes from a buffer or an image.
class PlotFrame
{
public:
    virtual ~PlotFrame() = default;
    virtual const Attributes& attributes() const = 0;
    virtual Mv::LinearScale scaleX() const = 0;
    virtual Mv::LinearScale scaleI() const = 0;
    virtual std::vector<double> row(unsigned int r) const = 0;
    virtual std::vector<unsigned char> flags(unsigned int r, std::size_t count) const = 0;
    virtual std::optional<RowUncertainty> uncertainty(unsigned int r) const = 0;

    DataLine readRow(unsigned int r, bool withUncertainties) const
    {
        const std::vector<double> values = row(r);
        // The row's own length sets the number of flags, so values and flags stay in step. When
        // uncertainties are not wanted, they are not even looked up.
        return MakeLine(scaleI(), values, flags(r, values.size()),
                        withUncertainties ? uncertainty(r) : std::nullopt);
    }
};

// Reads component data through the frame interface. It holds a reference to the frame, which must
// outlive the wrapper.
class BufferFrame : public PlotFrame
{
public:
    explicit BufferFrame(BufferApi::I_FrameImage& frame) : m_frame(frame), m_attributes(frame) {}

    const Attributes& attributes() const override { return m_attributes; }
    Mv::LinearScale scaleX() const override { return m_frame.GetScaleX(); }
    Mv::LinearScale scaleI() const override { return m_frame.GetScaleI(); }
    std::vector<double> row(unsigned int r) const override
    {
        return getImageDataLine(*GetImageData(std::as_const(m_frame), 0), r);
    }
    std::vector<unsigned char> flags(unsigned int r, std::size_t count) const override
    {
        // Every column starts as valid, and that stands when the frame has no mask; otherwise the
        // mask decides for each column.
        std::vector<unsigned char> result(count, 1);
        if (m_frame.HasMask()) {
            for (unsigned int x = 0; x < count; ++x)
                result[x] = m_frame.IsValid(x, r, 0) ? 1 : 0;
        }
        return result;
    }
    std::optional<RowUncertainty> uncertainty(unsigned int r) const override
    {
        const int i = Private::UncertaintyComponentIndex(m_frame);
        if (i < 0)
            return std::nullopt;
        const BufferApi::I_PlaneBase* plane = m_frame.GetPlane(i, 0);
        // The function keeps a bare plane pointer, so it may be called only while the frame lives;
        // readRow uses it up at once. An absent plane reads as uncertainty 0, so the line still
        // gets errors if the scales match.
        return RowUncertainty{m_frame.GetComponentScale(i),
                              [plane, r](unsigned int x) { return plane ? plane->GetValue(x, r) : 0.0; }};
    }

private:
    BufferApi::I_FrameImage& m_frame;
    BufferAttributes m_attributes;
};

// Reads one image plane, taking the uncertainties from a named scalar field instead of a
// component. The image is held by reference and must outlive the wrapper.
class ImageFrame : public PlotFrame
{
public:
    explicit ImageFrame(const ImageVariant& image) : m_image(image) {}

    const Attributes& attributes() const override { return m_image.GetAttributes(); }
    Mv::LinearScale scaleX() const override { return m_image.GetScaleX(); }
    Mv::LinearScale scaleI() const override { return m_image.GetScaleI(); }
    std::vector<double> row(unsigned int r) const override { return getImageDataLine(m_image.GetImageData(), r); }
    std::vector<unsigned char> flags(unsigned int r, std::size_t count) const override
    {
        const Mask& mask = m_image.GetMask();
        std::vector<unsigned char> result(count, 1);
        for (unsigned int x = 0; x < count; ++x)
            result[x] = mask.IsValid(x, r) ? 1 : 0;
        return result;
    }
    std::optional<RowUncertainty> uncertainty(unsigned int r) const override
    {
        const ScalarFields& fields = m_image.GetScalarFields();
        const QString name = QString::fromStdString(PlotBufferNames::uncertainty);
        if (!fields.Contains(name))
            return std::nullopt;
        // The field is needed as double whatever type it is stored in. The function returned below
        // captures the shared pointer, so a converted copy lives on after this method ends.
        std::shared_ptr<const ScalarField<double>> field = CastOrCreateScalarFieldCopyOfType<double>(fields.Get(name));
        const Mv::LinearScale scale = field->GetScaleI();
        return RowUncertainty{scale, [field, r](unsigned int x) { return field->GetPixel(x, r); }};
    }

private:
    const ImageVariant& m_image;
};

// Builds the lines of every frame in the form the buffer holds; frame 0 gives the
// reference data. Lines of another length than the reference data are left out.
DataLinesWithReference ReadPlot(bool pairForm, unsigned int frameCount,
                                const std::function<std::unique_ptr<PlotFrame>(unsigned int)>& frameAt)
{
    // Frame 0 must be readable, as it is used without a null test. Both callers make sure of that
    // by running the plot check first.
    std::unique_ptr<PlotFrame> first = frameAt(0);
    ReferenceData reference = [&] {
        if (pairForm) {
            // In the pair form each frame brings its own x values in row 1, so no row can serve as
            // the common axis. Columns are counted instead: a width of 4 gives 0, 1, 2, 3.
            std::vector<double> indices(first->row(0).size());
            for (std::size_t i = 0; i < indices.size(); ++i)
                indices[i] = double(i);
            ReferenceData data(Mv::LinearScale(1.0, 0.0, QString(), indexContent), 0);
            data.SetUnscaledValues(indices);
            return data;
        }
        const Mv::LinearScale scaleX = first->scaleX();
        ReferenceData data(WithDescription(scaleX, TextWithFallback(first->attributes(),
                                                                     PlotBufferNames::referenceDataContent, scaleX,
                                                                     defaultReferenceContent)),
                           0);
        // In the other form row 1 of frame 0 holds the x values for all lines; row 1 of later
        // frames is not read.
        data.SetUnscaledValues(first->row(1));
        return data;
    }();
    first.reset();

    DataLinesWithReference plot(pairForm ? DataLineTypeTags::NoRixXYPlot : DataLineTypeTags::FlexuraXYPlot,
                                std::move(reference));
    // Taken from the plot because the local reference has been moved from.
    const std::size_t length = plot.GetReferenceData().GetLength();
    const auto append = [&](DataLine&& line) {
        // AppendDataLine would reject another length and end the whole reading. With a width of
        // 100 in frame 0, a frame of width 80 is passed over and the others are still read.
        if (line.GetLength() == length)
            plot.AppendDataLine(std::move(line));
    };
    for (unsigned int i = 0; i < frameCount; ++i) {
        // Frame 0 is fetched again here, since its row 0 is also a line. A null result means that
        // the frame is not an image frame, and it is skipped.
        const std::unique_ptr<PlotFrame> frame = frameAt(i);
        if (!frame)
            continue;
        if (pairForm) {
            // Each frame adds its y line, then its x line: two frames of fitting width give y0,
            // x0, y1, x1 at indices 0 to 3. Code that pairs them relies on this order.
            DataLine y = frame->readRow(0, true);
            if (frame->scaleI().getDescription().isEmpty())
                y.SetContent(defaultLineContent);
            DataLine x = frame->readRow(1, false);
            const Mv::LinearScale scaleX = frame->scaleX();
            // readRow has given the line the intensity scale, but row 1 holds x values, so the
            // frame's X scale takes its place. Without a description the preset one is used.
            x.SetScale(scaleX.getDescription().isEmpty() ? WithDescription(scaleX, Mv::scalePresetXDescription)
                                                         : scaleX);
            append(std::move(y));
            append(std::move(x));
        } else {
            DataLine line = frame->readRow(0, true);
            // Content and tags come from the attributes of this frame, not of the whole buffer, so
            // every line can have its own.
            line.SetContent(TextWithFallback(frame->attributes(), PlotBufferNames::dataLineContent, frame->scaleI(),
                                             defaultLineContent));
            line.SetTagList(TagsOf(frame->attributes()));
            append(std::move(line));
        }
    }
    return plot;
}

BufferApi::I_FrameImage* ImageFrameAt(const BufferApi::I_Buffer& buffer, unsigned int index)
{
    // The cast gives null for a frame of another kind, which callers must test for.
    return dynamic_cast<BufferApi::I_FrameImage*>(buffer.GetFrame(index));
}

} // namespace

// The tests run in order of precedence. A recording set type rules a plot out and a flame front
// set type confirms it, whatever the later attributes say; other set types leave the question
// open. Next, view mode "1" or "2" confirms a plot. If nothing has decided by then, the data count
// as a plot only when the minimal version attribute is absent or empty.
bool IsXYPlotBuffer(unsigned int height, unsigned int frameCount, const Attributes& attributes)
{
    if (frameCount == 0 || height != 2)
        return false;
    const auto text = [&](const std::string& name) { return attributes.attributeValue(name).value<QString>(); };
    if (attributes.contains(Attr::loadSetType)) {
        const QString setType = text(Attr::loadSetType);
        if (setType == QLatin1String("SET_TYPE_ID_RECORDING"))
            return false;
        if (setType == QLatin1String("SET_TYPE_ID_FLAMEFRONT"))
            return true;
    }
    if (attributes.contains(Attr::viewPlotMode)) {
        const QString mode = text(Attr::viewPlotMode);
        if (mode == QLatin1String("1") || mode == QLatin1String("2"))
            return true;
    }
    return !attributes.contains(Attr::headerMinimalVersion) || text(Attr::headerMinimalVersion).isEmpty();
}

bool IsXYPlotBuffer(const BufferApi::I_Buffer& buffer)
{
    // Tested before frame 0 is fetched, which an empty buffer does not have.
    if (buffer.GetNumberOfFrames() == 0)
        return false;
    const BufferApi::I_FrameImage* frame = ImageFrameAt(buffer, 0);
    if (frame == nullptr)
        return false;
    // The height is that of frame 0 alone, while the attributes are those of the buffer as a
    // whole.
    return IsXYPlotBuffer(frame->GetSizeY(), buffer.GetNumberOfFrames(),
                          BufferAttributes(const_cast<BufferApi::I_Buffer&>(buffer)));
}

bool isDataLinesWithReferenceBuffer(const BufferApi::I_Buffer& buffer)
{
    return IsXYPlotBuffer(buffer);
}

bool isDataLinesWithReferenceBuffer(const ImageBufferVariant& imageBuffer)
{
    if (imageBuffer.getFrameCount() == 0)
        return false;
    return IsXYPlotBuffer(imageBuffer.getFrame(0).GetHeight(), imageBuffer.getFrameCount(),
                          imageBuffer.GetGlobalAttributes());
}

// Throws when the buffer is no plot, so a returned optional holds a value; the image buffer reader
// below returns an empty one instead. Callers that are unsure should ask
// isDataLinesWithReferenceBuffer first.
std::optional<DataLinesWithReference> DataLinesWithReferenceFromBuffer(const BufferApi::I_Buffer& buffer)
{
    if (!IsXYPlotBuffer(buffer))
        RTE_THROW(RTE::InvalidArgumentError);
    // Only the presence of the attribute counts, not its value. Without it the frames are read as
    // y and x pairs, with it as lines over one common axis.
    const bool pairForm = buffer.GetAttribute(Attr::strainPlot) == nullptr;
    return ReadPlot(pairForm, buffer.GetNumberOfFrames(), [&](unsigned int index) -> std::unique_ptr<PlotFrame> {
        BufferApi::I_FrameImage* frame = ImageFrameAt(buffer, index);
        if (frame == nullptr)
            return nullptr;
        return std::make_unique<BufferFrame>(*frame);
    });
}

std::optional<DataLinesWithReference> DataLinesWithReferenceFromImageBuffer(const ImageBufferVariant& imageBuffer)
{
    if (!isDataLinesWithReferenceBuffer(imageBuffer))
        return std::nullopt;
    const bool pairForm = !imageBuffer.GetGlobalAttributes().contains(Attr::strainPlot);
    DataLinesWithReference plot =
        ReadPlot(pairForm, imageBuffer.getFrameCount(), [&](unsigned int index) -> std::unique_ptr<PlotFrame> {
            // Only plane 0 of each frame is read.
            return std::make_unique<ImageFrame>(imageBuffer.getFrame(index).getPlane(0));
        });
    // ReadPlot sets lines, axis and type tag but no plot attributes, so they are added here.
    plot.setAttributes(imageBuffer.getAllAttributes());
    return plot;
}

namespace Private {

// Accepts names that start with "ts:" and contain "uncertainty" somewhere after it, in any case:
// "TS:Mean Uncertainty" passes, "Uncertainty" and "ts:Mean" do not.
bool IsUncertaintyComponentName(std::string_view name)
{
    constexpr std::string_view prefix = "ts:";
    constexpr std::string_view word = "uncertainty";
    const auto sameLetter = [](char a, char b) {
        // Folds the letters A to Z only, so the result does not depend on the locale.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    };
    // The size is tested first because std::equal reads as many characters of the name as the
    // prefix has.
    if (name.size() < prefix.size() || !std::equal(prefix.begin(), prefix.end(), name.begin(), sameLetter))
        return false;
    const std::string_view rest = name.substr(prefix.size());
    // "." matches anything but a line break.
    if (rest.find_first_of("\n\r") != std::string_view::npos)
        return false;
    return std::search(rest.begin(), rest.end(), word.begin(), word.end(), sameLetter) != rest.end();
}

int UncertaintyComponentIndex(const BufferApi::I_Frame& frame)
{
    // The lowest matching index wins when several components qualify; -1 tells the caller that
    // there is none.
    for (unsigned int i = 0; i < frame.GetNumberOfComponents(); ++i)
        if (IsUncertaintyComponentName(frame.GetComponentName(int(i))))
            return int(i);
    return -1;
}

} // namespace Private

} // namespace DataObjects
