/*
 * Subtracts a stored dark image from each frame and adds a fixed pedestal. The constructor that
 * takes an image refuses one whose pixel count is not a multiple of 4, so transformed() only has
 * to compare the two counts before it works in place. store() and load() exchange the image with a
 * calibration file, and load() goes through that checking constructor again.
 */
#include "Tessera/ScmosDarkImageSubtraction.h"

#include "Tessera/CalibrationFiles.h"
#include "Tessera/FrameData.h"
#include "Tessera/FrameDataIo.h"
#include "Tessera/PixelCorrections.h"

#include "Keel/OperatingSystem/FileSystem.h"

#include <algorithm>
#include <utility>

namespace DataObjects {

namespace {

constexpr const char* pattern = "%1-scmos-1.im7";

// Added to every pixel so that noise below the dark level is kept.
constexpr unsigned short pedestal = 300;

} // namespace

ScmosDarkImageSubtraction::ScmosDarkImageSubtraction()
{
    // Filled through a local pointer because the member points to const; its 16 pixels also meet
    // the multiple-of-4 rule of the other constructor.
    auto darkImage = std::make_shared<FrameData>(QSize(16, 1));
    std::fill(darkImage->begin(), darkImage->end(), 0);
    m_darkImage = std::move(darkImage);
}

ScmosDarkImageSubtraction::ScmosDarkImageSubtraction(std::shared_ptr<FrameData> darkImage)
    : m_darkImage(Private::notNull(std::move(darkImage), __FILE__, __LINE__))
{
    if (m_darkImage->size() % 4 != 0)
        RTE_THROW(RTE::InvalidArgumentError,
                  QStringLiteral("Kamvex sCMOS correction 1: Image size must be multiple of %1, but is %2")
                      .arg(4)
                      .arg(m_darkImage->size()));
}

FrameData ScmosDarkImageSubtraction::transformed(FrameData&& frame) const
{
    // Only pixel counts are compared, not shapes: an 8 x 2 frame is accepted with a 16 x 1 dark
    // image. Equal counts are what lets one length serve both buffers below.
    if (frame.size() != m_darkImage->size())
        RTE_THROW(RTE::LogicError, QStringLiteral("Kamvex sCMOS correction 1: Image area mismatch: expected %1, got %2")
                                       .arg(m_darkImage->size())
                                       .arg(frame.size()));
    // A pixel of 100 over a dark value of 120 becomes 280; without the pedestal it would be cut
    // off at 0.
    Private::subtractDarkWithPedestal(frame.data(), m_darkImage->data(), frame.size(), pedestal);
    return std::move(frame);
}

QSize ScmosDarkImageSubtraction::transformed(const QSize& size) const
{
    return size;
}

void ScmosDarkImageSubtraction::update(Attributes&) const
{
}

QString ScmosDarkImageSubtraction::id() const
{
    return QStringLiteral("intensity-correction-1");
}

QVersionNumber ScmosDarkImageSubtraction::minimalNoRixVersion() const
{
    return QVersionNumber(10, 2, 0);
}

QString ScmosDarkImageSubtraction::label() const
{
    return QStringLiteral("Intensity correction 1");
}

FrameTransformer::Category ScmosDarkImageSubtraction::category() const
{
    return Category::IntensityCorrection1;
}

void ScmosDarkImageSubtraction::store(const QString& prefix) const
{
    const QString path = Private::calibrationPath(pattern, prefix);
    Private::refuseExisting(path, "Kamvex sCMOS: File for intensity correction 1 already exists: %1");
    FrameDataIo::save(path, *m_darkImage);
}

// The image goes into a temporary object first, so a throw while reading or from the constructor
// leaves the current one in place. The assignment replaces the pointer, not the pixels, and clones
// made earlier keep their image.
void ScmosDarkImageSubtraction::load(const QString& prefix)
{
    const QString path = Private::calibrationPath(pattern, prefix);
    if (!RTE::FileSystem::Exists(path))
        RTE_THROW(RTE::FileReadError, path);
    *this = ScmosDarkImageSubtraction(std::shared_ptr<FrameData>(FrameDataIo::loadWord(path)));
}

std::unique_ptr<FrameTransformer> ScmosDarkImageSubtraction::clone() const
{
    return std::make_unique<ScmosDarkImageSubtraction>(*this);
}

} // namespace DataObjects
