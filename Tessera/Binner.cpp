/*
 * Shrinks a frame by summing blocks of pixels and keeps the two factors in an XML settings file.
 * The frame overload takes its output size from the size overload, so the announced and the
 * delivered size agree. The attributes are adapted separately by update(), so a caller who bins
 * the pixels has to call it too if the recorded sizes are to follow. What store() writes under the
 * two keys is what load() demands, and load() checks it all before it touches the factors.
 */
#include "Tessera/Binner.h"

#include "Tessera/CameraAttributes.h"
#include "Tessera/CalibrationFiles.h"
#include "Tessera/FrameData.h"
#include "Tessera/FrameTransformerUtils.h"
#include "Tessera/SettingsKeys.h"

#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/SettingsDocument.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace DataObjects {

const QString BinnerSettingsName = QStringLiteral("Binner");
const QString XBinningKey = QStringLiteral("xBinning");
const QString YBinningKey = QStringLiteral("yBinning");

namespace {

// The marker takes the prefix, so the prefix "run" leads to "run-binning.xml".
constexpr const char* pattern = "%1-binning.xml";

// The extent of an area scaled by a factor, held within int.
int scaledExtent(int extent, int factor)
{
    // The product is formed in 64 bits because int could overflow: an extent of 2000000000 with
    // factor 4 gives 8000000000 and is held at 2147483647.
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(extent) * factor,
                                                  std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A factor read from the file: -1 and the other values below 1 are refused apart.
int checkedFactor(int factor, const char* direction)
{
    if (factor == -1)
        RTE_THROW(RTE::LogicError, QStringLiteral("Found invalid factor for binning in %1 direction").arg(direction));
    if (factor <= 0)
        RTE_THROW(RTE::LogicError,
                  QStringLiteral("Invalid binning factor for %1 direction: %2").arg(direction).arg(factor));
    return factor;
}

} // namespace

Binner::Binner() : m_x(1), m_y(1) {}

Binner::Binner(Factor x, Factor y) : m_x(x), m_y(y) {}

bool Binner::isActive() const
{
    // One factor above 1 is enough: with 1 by 2, pairs of rows are still summed.
    return m_x > 1 || m_y > 1;
}

FrameData Binner::transformed(FrameData&& frame) const
{
    // With both factors at 1 the sums would equal the input, so the frame is handed on by move. An
    // empty frame must leave here as well, since the size overload would make it at least 1 x 1.
    if (!isActive() || frame.empty())
        return std::move(frame);
    const std::size_t width = frame.width();
    const std::size_t height = frame.height();
    const std::size_t x = std::size_t(int(m_x));
    const std::size_t y = std::size_t(int(m_y));
    const QSize binnedSize = transformed(frame.frameSize());
    const std::size_t columns = std::size_t(binnedSize.width());
    const std::size_t rows = std::size_t(binnedSize.height());
    // A bin narrower or lower than its factor is the whole row or column.
    const std::size_t binWidth = std::min(width, x);
    const std::size_t binHeight = std::min(height, y);

    FrameData binned(binnedSize);
    std::vector<std::uint64_t> sums(columns);
    // Row by row: every input pixel is read once, in storage order.
    for (std::size_t row = 0; row < rows; ++row) {
        // The accumulators serve one output row at a time and are reused, so without this reset
        // the bins above would be added in.
        std::fill(sums.begin(), sums.end(), 0);
        for (std::size_t line = row * y; line < row * y + binHeight; ++line) {
            const unsigned short* pixels = frame.data() + line * width;
            for (std::size_t column = 0; column < columns; ++column) {
                const unsigned short* bin = pixels + column * x;
                std::uint64_t sum = 0;
                for (std::size_t i = 0; i < binWidth; ++i)
                    sum += bin[i];
                sums[column] += sum;
            }
        }
        unsigned short* target = binned.data() + row * columns;
        // The limit is applied to the finished sum: four pixels of 20000 give 80000 and are stored
        // as 65535, where the cast alone would wrap to 14464.
        for (std::size_t column = 0; column < columns; ++column)
            target[column] = static_cast<unsigned short>(std::min<std::uint64_t>(sums[column], 65535));
    }
    return binned;
}

QSize Binner::transformed(const QSize& size) const
{
    // Integer division drops the incomplete bin, and the lower limit keeps a short side alive: 10
    // / 4 gives 2, while 3 / 4 gives 0 and becomes 1.
    return QSize(std::max(size.width() / int(m_x), 1), std::max(size.height() / int(m_y), 1));
}

void Binner::update(Attributes& attributes) const
{
    // This return does more than save work: patchAoiUsed() writes an area even where none was
    // recorded, and an inactive binner must not do that.
    if (!isActive())
        return;
    patchRealFrameSize(attributes);
    patchAoiUsed(attributes);
}

QString Binner::id() const
{
    return QStringLiteral("binning");
}

QVersionNumber Binner::minimalNoRixVersion() const
{
    return QVersionNumber(10, 2, 0);
}

QString Binner::label() const
{
    return QStringLiteral("Bin image");
}

FrameTransformer::Category Binner::category() const
{
    return Category::Binning;
}

void Binner::store(const QString& prefix) const
{
    const QString path = Private::calibrationPath(pattern, prefix);
    Private::refuseExisting(path, "File for binning already exists: %1");
    Private::storeIntegerSettings(path, BinnerSettingsName, {{XBinningKey, m_x}, {YBinningKey, m_y}});
}

void Binner::load(const QString& prefix)
{
    const QString path = Private::calibrationPath(pattern, prefix);
    if (!RTE::FileSystem::Exists(path))
        RTE_THROW(RTE::LogicError, QStringLiteral("No configuration file for binning found: %1").arg(path));
    const Storage::SettingsDocument document(path, Storage::LoadOnly);
    if (!document.IsClass(BinnerSettingsName))
        RTE_THROW(RTE::LogicError, QStringLiteral("Binning configuration file has wrong class name."));
    // A missing key gets a message that names its direction, before integerSetting() looks at the
    // class of the stored value.
    if (!document.Contains(XBinningKey))
        RTE_THROW(RTE::LogicError, QStringLiteral("No binning factor for X direction found in configuration file."));
    if (!document.Contains(YBinningKey))
        RTE_THROW(RTE::LogicError, QStringLiteral("No binning factor for Y direction found in configuration file."));
    // Both values go through locals, so that a bad Y factor throws while m_x still has its old
    // value.
    const int x = checkedFactor(Private::integerSetting(document, XBinningKey), "X");
    const int y = checkedFactor(Private::integerSetting(document, YBinningKey), "Y");
    m_x = x;
    m_y = y;
}

std::unique_ptr<FrameTransformer> Binner::clone() const
{
    return std::make_unique<Binner>(*this);
}

void Binner::patchRealFrameSize(Attributes& attributes) const
{
    // No lower limit here: a real side smaller than its factor becomes 0.
    if (const std::optional<QSize> size = getRealFrameSize(attributes))
        setRealFrameSize(attributes, QSize(size->width() / m_x, size->height() / m_y));
}

void Binner::patchAoiUsed(Attributes& attributes) const
{
    // Without a recorded area, one pixel at the origin is assumed, which scales to m_x by m_y. A
    // recorded area keeps its origin: 8, 8, 100, 50 with factors 2 and 4 becomes 8, 8, 200, 200.
    std::vector<int> area{0, 0, m_x, m_y};
    if (const std::optional<std::vector<int>> used = getIntegerAoiUsed(attributes))
        area = {(*used)[0], (*used)[1], scaledExtent((*used)[2], m_x), scaledExtent((*used)[3], m_y)};
    setIntegerAoiUsed(attributes, area);
}

} // namespace DataObjects
