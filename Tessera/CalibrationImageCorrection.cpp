/*
 * Corrects a frame pixel by pixel with one calibration image and keeps that image in a file beside
 * the stream. One template holds the shared behaviour; what differs per correction comes from its
 * kindOf row, and the pixel type picks the matching correct and loadImage overloads. Frames go
 * through transformed, which checks the pixel count before changing data, while update records the
 * step in the attributes separately. store and load build the same path from pattern and prefix,
 * so a stored image is found again under the same prefix.
 */
#include "Tessera/CalibrationImageCorrection.h"

#include "Tessera/BackgroundSubtraction.h"
#include "Tessera/CalibrationFiles.h"
#include "Tessera/DarkImageSubtraction.h"
#include "Tessera/FrameDataIo.h"
#include "Tessera/FrameTransformerUtils.h"
#include "Tessera/PixelCorrections.h"
#include "Tessera/WhiteImageCorrection.h"

#include "Keel/OperatingSystem/FileSystem.h"

#include <utility>

namespace DataObjects::Private {

namespace {

// One row of the family's table.
struct CorrectionKind
{
    const char* id;
    const char* label;
    FrameTransformer::Category category;
    const char* pattern;
    unsigned int processingBit;
    const char* sizeMismatch;
    const char* fileExists;
};

// Declared without a general body, so a Kind can be used here only once it has its own
// specialization.
template <class Kind>
constexpr CorrectionKind kindOf();

template <>
constexpr CorrectionKind kindOf<BackgroundSubtraction>()
{
    return {"background-subtraction",
            "Background subtraction",
            FrameTransformer::Category::Background,
            "%1-bgnd.im7",
            0,
            "Size of camera image and background image do not match",
            "File for background image already exists: %1"};
}

template <>
constexpr CorrectionKind kindOf<DarkImageSubtraction>()
{
    return {"dark-image-subtraction",
            "Dark image subtraction",
            FrameTransformer::Category::DarkImage,
            "%1-dark.im7",
            3,
            "Size of camera image and dark image do not match",
            "File for dark image already exists: %1"};
}

template <>
constexpr CorrectionKind kindOf<WhiteImageCorrection>()
{
    return {"white-image-correction",
            "White image subtraction",
            FrameTransformer::Category::WhiteImage,
            "%1-white.im7",
            4,
            "Size of camera image and white image do not match",
            "File for white image already exists: %1"};
}

// Serves both background and dark images, as both are FrameData; the overload for FloatFrame
// divides instead.
void correct(FrameData& frame, const FrameData& image)
{
    subtractImage(frame.data(), image.data(), frame.size());
}

void correct(FrameData& frame, const FloatFrame& image)
{
    divideByWhite(frame.data(), image.data(), frame.size());
}

// The unnamed pointer is never read: its type alone selects the word or the float reader, since
// overloads cannot differ by return type only.
std::unique_ptr<FrameData> loadImage(const QString& path, const FrameData*)
{
    return FrameDataIo::loadWord(path);
}

std::unique_ptr<FloatFrame> loadImage(const QString& path, const FloatFrame*)
{
    return FrameDataIo::loadFloat(path);
}

} // namespace

template <class Kind, class Image>
CalibrationImageCorrection<Kind, Image>::CalibrationImageCorrection()
{
    // Filled through a pointer to a non-const image, because m_image points to a const one and
    // allows no writes afterwards.
    auto image = std::make_shared<Image>(QSize(1, 1));
    *image->begin() = 0;
    m_image = std::move(image);
}

template <class Kind, class Image>
CalibrationImageCorrection<Kind, Image>::CalibrationImageCorrection(std::shared_ptr<Image> image)
    : m_image(notNull(std::move(image), __FILE__, __LINE__))
{
}

template <class Kind, class Image>
FrameData CalibrationImageCorrection<Kind, Image>::transformed(FrameData&& frame) const
{
    // The correction runs over frame.size() pixels of both buffers, so a smaller image would be
    // read past its end without this check. Only counts are compared: a 4 x 2 frame passes with a
    // 2 x 4 image.
    if (frame.size() != m_image->size())
        RTE_THROW(RTE::LogicError, QString::fromLatin1(kindOf<Kind>().sizeMismatch));
    correct(frame, *m_image);
    return std::move(frame);
}

template <class Kind, class Image>
QSize CalibrationImageCorrection<Kind, Image>::transformed(const QSize& size) const
{
    return size;
}

template <class Kind, class Image>
void CalibrationImageCorrection<Kind, Image>::update(Attributes& attributes) const
{
    setFrameProcessingBit(attributes, kindOf<Kind>().processingBit);
}

template <class Kind, class Image>
QString CalibrationImageCorrection<Kind, Image>::id() const
{
    return QString::fromLatin1(kindOf<Kind>().id);
}

template <class Kind, class Image>
QVersionNumber CalibrationImageCorrection<Kind, Image>::minimalNoRixVersion() const
{
    return QVersionNumber(10, 2, 0);
}

template <class Kind, class Image>
QString CalibrationImageCorrection<Kind, Image>::label() const
{
    return QString::fromLatin1(kindOf<Kind>().label);
}

template <class Kind, class Image>
FrameTransformer::Category CalibrationImageCorrection<Kind, Image>::category() const
{
    return kindOf<Kind>().category;
}

template <class Kind, class Image>
void CalibrationImageCorrection<Kind, Image>::store(const QString& prefix) const
{
    const QString path = calibrationPath(kindOf<Kind>().pattern, prefix);
    // Has to come before save, so that a file already at the path stops the call while it is still
    // untouched.
    refuseExisting(path, kindOf<Kind>().fileExists);
    FrameDataIo::save(path, *m_image);
}

template <class Kind, class Image>
void CalibrationImageCorrection<Kind, Image>::load(const QString& prefix)
{
    const QString path = calibrationPath(kindOf<Kind>().pattern, prefix);
    if (!RTE::FileSystem::Exists(path))
        RTE_THROW(RTE::FileReadError, path);
    // Read into a local first: if the reader throws, the current image stays in use. The null
    // pointer is only the type tag for loadImage.
    std::shared_ptr<Image> read = loadImage(path, static_cast<const Image*>(nullptr));
    // The constructor refuses an empty pointer before the assignment starts, so a failed load
    // leaves this object as it was. Kind must therefore be constructible from a shared_ptr to
    // Image.
    static_cast<Kind&>(*this) = Kind(std::move(read));
}

template <class Kind, class Image>
std::unique_ptr<FrameTransformer> CalibrationImageCorrection<Kind, Image>::clone() const
{
    // Copies as Kind, not as this base, so the clone keeps its full type; the image itself is
    // shared.
    return std::make_unique<Kind>(static_cast<const Kind&>(*this));
}

// The member bodies are visible in this unit only, so other units link against these three
// instantiations. A new correction needs a kindOf specialization and a line here.
template class CalibrationImageCorrection<BackgroundSubtraction, FrameData>;
template class CalibrationImageCorrection<DarkImageSubtraction, FrameData>;
template class CalibrationImageCorrection<WhiteImageCorrection, FloatFrame>;

} // namespace DataObjects::Private
