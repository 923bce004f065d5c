/*
 * Turns a buffer into readable text, section by section, in one pass over its attributes and
 * frames. ToString drives the work and writes into a single stream, while attributes and scales
 * are formatted by helpers that return finished strings. For each frame it also runs a min/max
 * evaluation and prints a few pixels of the first plane. Number formatting set for the pixels has
 * to be undone afterwards, as the same stream goes on to the next frame.
 */
#include "Stratum/C_BufferDump.h"

#include "Keel/StringLatin1.h"
#include "Stratum/C_PlaneMinMaxHistogram.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameVector.h"
#include "Stratum/I_PlaneBase.h"
#include "Trellis/LinearScale.h"

#include <iomanip>
#include <locale>
#include <sstream>
#include <type_traits>

namespace BufferApi {

namespace {

// A stream that writes numbers in the "C" conventions whatever the global locale.
class TextStream : public std::ostringstream
{
public:
    // A new stream starts with the global locale, so each helper that opens its own stream needs
    // this class too; otherwise 1234.5 could come out as 1.234,5.
    TextStream() { imbue(std::locale::classic()); }
};

// The data type only matters for image frames. One without a word of its own, such as DT_RGB, is
// called plain "Image".
const char* KindWord(const I_Frame& frame)
{
    if (!dynamic_cast<const I_FrameImage*>(&frame))
        return "unknown";
    switch (frame.GetDataType()) {
    case DT_BYTE:
        return "Byte-Image";
    case DT_WORD:
        return "Word-Image";
    case DT_FLOAT:
        return "Float-Image";
    case DT_DOUBLE:
        return "Double-Image";
    default:
        return "Image";
    }
}

// The sample positions of the pixel line, in order.
constexpr unsigned samples[6][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};

// "Pixel " and the values of plane 0 at the sample positions that the plane has;
// integers as they are, floating values in fields of 10 with three decimals.
template <class T>
void PixelLine(std::ostream& out, const I_PlaneBase* plane)
{
    const auto* typed = dynamic_cast<const I_Plane<T>*>(plane);
    // Covers both a null plane and one whose element type differs from T; not even the line end is
    // written then.
    if (!typed)
        return;
    out << "Pixel ";
    bool first = true;
    for (const auto& [x, y] : samples) {
        // Small planes give fewer values: one of 2 x 1 prints only positions (0, 0) and (1, 0).
        if (x >= typed->GetWidth() || y >= typed->GetHeight())
            continue;
        if (!first)
            out << ' ';
        first = false;
        // The width holds for one output only and is set again for each value: 1.5 is written as
        // five blanks and 1.500. The integer branch converts to unsigned because a byte of 65
        // would otherwise appear as the letter A.
        if constexpr (std::is_floating_point_v<T>)
            out << std::fixed << std::setprecision(3) << std::setw(10) << typed->Get(x, y);
        else
            out << unsigned(typed->Get(x, y));
    }
    // Back to the stream defaults, or the scales and ranges of the next frame would be printed
    // with three fixed decimals.
    out << std::defaultfloat << std::setprecision(6) << '\n';
}

void PixelLine(std::ostream& out, const I_Frame& frame)
{
    const auto* image = dynamic_cast<const I_FrameImage*>(&frame);
    if (!image)
        return;
    const I_PlaneBase* plane = image->GetImagePlane(0);
    switch (frame.GetDataType()) {
    case DT_BYTE:
        return PixelLine<unsigned char>(out, plane);
    case DT_WORD:
        return PixelLine<unsigned short>(out, plane);
    case DT_FLOAT:
        return PixelLine<float>(out, plane);
    case DT_DOUBLE:
        return PixelLine<double>(out, plane);
    default:
        return;
    }
}

} // namespace

std::string C_BufferDump::ToString() const
{
    if (!m_buffer)
        return std::string();
    TextStream out;
    const AttributeMap& attributes = m_buffer->GetAttributes();
    out << "Global Attributes: " << unsigned(attributes.size()) << '\n';
    for (const auto& entry : attributes)
        out << DumpAttribute(entry.second, " ");

    const int frames = int(m_buffer->GetNumberOfFrames());
    out << "Frames: " << frames << '\n';
    for (int i = 0; i < frames; ++i) {
        I_Frame* frame = m_buffer->GetFrame(unsigned(i));
        out << "Frame #" << i << '\n';
        out << "\tName: " << frame->GetName() << '\n';
        out << "\tType: " << KindWord(*frame) << '\n';
        out << "\tSize: " << frame->GetSizeX() << " x " << frame->GetSizeY() << " x " << frame->GetSizeZ() << '\n';
        out << '\t' << DumpScale(frame->GetScaleX(), 'X');
        out << '\t' << DumpScale(frame->GetScaleY(), 'Y');
        out << '\t' << DumpScale(frame->GetScaleZ(), 'Z');
        // Other kinds of frame are shown with the neutral intensity scale, factor 1 and offset 0.
        const bool hasIntensity = dynamic_cast<const I_FrameImage*>(frame) || dynamic_cast<const I_FrameVector*>(frame);
        out << '\t' << DumpScale(hasIntensity ? frame->GetScaleI() : Mv::LinearScale(1.0, 0.0), 'I');

        // A new object per frame keeps the ranges apart. The mask setting comes before Process,
        // and Finish before the results are read.
        C_PlaneMinMaxHistogram range(100.0);
        range.SetMaskUsage(true);
        range.Process(frame, I_FrameImage::COMPONENT_PIXEL);
        range.Finish(C_PlaneMinMaxHistogram::CMMode_MinMax);
        out << "\tMin= " << range.GetMin() << ", Max= " << range.GetMax() << ", Count= " << range.GetCount()
            << '\n';

        // Written even if PixelLine adds nothing; the Components line then follows directly,
        // behind two tabs.
        out << '\t';
        PixelLine(out, *frame);

        const unsigned components = frame->GetNumberOfComponents();
        out << "\tComponents: " << components << '\n';
        for (unsigned j = 0; j < components; ++j)
            out << "\t#" << j << " Name: " << frame->GetComponentName(int(j)) << '\n';
    }
    return out.str();
}

// The attribute must not be null. The indent applies to the name line only, and the second line
// describes the content. Types other than word and int32 are labelled float, and so is an
// attribute without a plane, which reads "0 x 0 of type float".
std::string C_BufferDump::DumpAttribute(I_AttributeBase* attribute, const std::string& indent) const
{
    TextStream out;
    out << indent << "Attribute: " << attribute->GetName() << '\n';
    if (const auto* array = dynamic_cast<const I_AttributePlane*>(attribute)) {
        const I_PlaneBase* plane = array->GetPlane();
        const E_DataType type = plane ? plane->GetDataType() : DT_UNKNOWN;
        out << " (plane): " << (plane ? plane->GetWidth() : 0u) << " x " << (plane ? plane->GetHeight() : 0u)
            << " of type " << (type == DT_WORD ? "word" : type == DT_INT32 ? "int32" : "float");
    } else if (const auto* text = dynamic_cast<const I_Attribute<QString>*>(attribute)) {
        out << " (string): " << RTE::String::ToLatin1String(text->Get());
    } else {
        out << " (unknown type)";
    }
    out << '\n';
    return out.str();
}

// Factor 0.5, offset 0, unit mm and description Position on axis X give "X-Scale: 0.5 0 [mm]
// Position".
std::string C_BufferDump::DumpScale(const Mv::LinearScale& scale, char axis) const
{
    TextStream out;
    out << axis << "-Scale: " << scale.getFactor() << ' ' << scale.getOffset() << " [";
    RTE::String::WriteLatin1(out, scale.getUnit());
    out << "] ";
    RTE::String::WriteLatin1(out, scale.getDescription());
    out << '\n';
    return out.str();
}

} // namespace BufferApi
