/*
 * Replaces listed pixels of a frame with the mean of their direct neighbours. The constructor that
 * takes blinkers finds the usable neighbours once and writes them into one flat list of pixel
 * offsets; transformed() then only walks that list, and store() and load() move the same list to
 * and from a calibration file. Each constructor sets the list pointer, so transformed() and
 * store() dereference it without a test. No method here edits a list in place: load() builds a new
 * one and swaps the pointer, so clones keep the list they had.
 */
#include "Tessera/ScmosBlinkerCorrection.h"

#include "Tessera/BlinkerCollection.h"
#include "Tessera/CalibrationFiles.h"
#include "Tessera/FrameData.h"

#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SaveFile.h"

#include <QFile>
#include <QtEndian>

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace DataObjects {

namespace {

constexpr const char* pattern = "%1-scmos-2.dat";

// The correction-offset file, little-endian: a header, then the entries as int32.
namespace Layout {
constexpr qint64 versionAt = 0;        // int32, written as 1, not read
constexpr qint64 countAt = 4;          // int32, the number of entries
constexpr qint64 entriesOffsetAt = 8;  // int64, where the entries begin; written as 16
constexpr qint64 headerSize = 16;
constexpr qint32 version = 1;
constexpr qint64 entrySize = 4;
} // namespace Layout

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

bool saveCorrectionOffsets(QFileDevice& file, const std::vector<int>& offsets)
{
    unsigned char header[Layout::headerSize];
    qToLittleEndian<qint32>(Layout::version, header + Layout::versionAt);
    qToLittleEndian<qint32>(qint32(offsets.size()), header + Layout::countAt);
    qToLittleEndian<qint64>(Layout::headerSize, header + Layout::entriesOffsetAt);
    if (file.write(reinterpret_cast<const char*>(header), Layout::headerSize) != Layout::headerSize)
        return false;
    std::vector<qint32> entries(offsets.size());
    // The list stays in host byte order and a converted copy is written, so the file is the same
    // on every host.
    qToLittleEndian<qint32>(offsets.data(), qsizetype(offsets.size()), entries.data());
    const qint64 bytes = qint64(entries.size()) * Layout::entrySize;
    return file.write(reinterpret_cast<const char*>(entries.data()), bytes) == bytes;
}

// The list of the file, or nothing when the file does not hold it whole. Header bytes the
// file lacks count as 0, so an empty file holds an empty list; count and offset are
// checked against the file's size before anything is allocated.
std::optional<std::vector<int>> loadCorrectionOffsets(QFile& file)
{
    unsigned char header[Layout::headerSize] = {};
    if (file.read(reinterpret_cast<char*>(header), Layout::headerSize) < 0)
        return std::nullopt;
    const qint32 count = qFromLittleEndian<qint32>(header + Layout::countAt);
    const qint64 entriesOffset = qFromLittleEndian<qint64>(header + Layout::entriesOffsetAt);
    const qint64 fileSize = file.size();
    // The offset is compared with the file size first, so the subtraction cannot go negative, and
    // the product is taken in 64 bits, where even the largest count fits. With 36 bytes and
    // entries at 16, 20 bytes remain: a count of 5 passes and 6 is refused.
    if (count < 0 || entriesOffset < 0 || entriesOffset > fileSize ||
        qint64(count) * Layout::entrySize > fileSize - entriesOffset)
        return std::nullopt;
    if (!file.seek(entriesOffset))
        return std::nullopt;
    std::vector<int> entries(std::size_t(count), 0);
    const qint64 bytes = qint64(count) * Layout::entrySize;
    if (file.read(reinterpret_cast<char*>(entries.data()), bytes) != bytes)
        return std::nullopt;
    qFromLittleEndian<qint32>(entries.data(), qsizetype(count), entries.data());
    return entries;
}

bool inFrame(const QPoint& point, const QSize& size)
{
    return point.x() >= 0 && point.y() >= 0 && point.x() < size.width() && point.y() < size.height();
}

// The groups of the blinkers, in the collection's order: the blinker's offset, those of its
// usable neighbours (left, right, top, bottom), then -1.
std::vector<int> correctionOffsets(const BlinkerCollection& blinkers, const QSize& size)
{
    const int width = size.width();
    const auto points = blinkers.begin();
    const std::size_t count = blinkers.size();
    // Wraps to the largest value for an empty collection, but the loop then never runs.
    const std::size_t last = count - 1;
    std::vector<int> offsets;
    for (std::size_t i = 0; i < count; ++i) {
        const QPoint blinker = points[i];
        // Out of order or out of the frame: no pixel of the frame to correct.
        if (!inFrame(blinker, size))
            continue;
        const int x = blinker.x();
        const int y = blinker.y();
        std::vector<QPoint> neighbours;
        // The left and right tests look only at the adjacent list entries, which relies on the
        // blinkers being ordered row by row: with (3, 2) and (4, 2) in sequence, the first loses
        // its right neighbour and the second its left. Blinkers above and below can lie many
        // entries away, so the collection looks them up.
        if (x >= 1 && !(i > 0 && points[i - 1] == QPoint(x - 1, y)))
            neighbours.emplace_back(x - 1, y);
        if (x + 1 < width && !(i < last && points[i + 1] == QPoint(x + 1, y)))
            neighbours.emplace_back(x + 1, y);
        if (y >= 1 && !(i > 0 && blinkers.findTopNeighbor(i, QPoint(x, y - 1))))
            neighbours.emplace_back(x, y - 1);
        if (y + 1 < size.height() && !(i < last && blinkers.findBottomNeighbor(i, QPoint(x, y + 1))))
            neighbours.emplace_back(x, y + 1);
        // With fewer than two values to average, the blinker keeps its recorded value.
        if (neighbours.size() < 2)
            continue;
        // In a frame 5 wide and at least 3 high, blinker (2, 1) with four usable neighbours gives
        // 7, 6, 8, 2, 12, -1.
        offsets.push_back(y * width + x);
        for (const QPoint& neighbour : neighbours)
            offsets.push_back(neighbour.y() * width + neighbour.x());
        offsets.push_back(-1);
    }
    return offsets;
}

} // namespace

// An allocated empty list rather than a null pointer, because transformed() and store()
// dereference it.
ScmosBlinkerCorrection::ScmosBlinkerCorrection() : m_offsets(std::make_shared<CorrectionOffsets>()) {}

ScmosBlinkerCorrection::ScmosBlinkerCorrection(std::shared_ptr<CorrectionOffsets> offsets)
    : m_offsets(Private::notNull(std::move(offsets), __FILE__, __LINE__))
{
}

// Two pixels per side are required so that even a corner pixel has two neighbours inside the
// frame. The pixel count is formed in 64 bits because the product of two ints could overflow
// before the test; 65536 x 32768 has the largest offset 2147483647 and just passes.
ScmosBlinkerCorrection::ScmosBlinkerCorrection(const BlinkerCollection& blinkers, const QSize& frameSize)
{
    if (frameSize.width() < 2 || frameSize.height() < 2)
        RTE_THROW(RTE::InvalidArgumentError,
                  QStringLiteral("Kamvex sCMOS correction 2: Frame dimension too small: %1").arg(sizeText(frameSize)));
    // Pixel offsets are int32: a frame of more pixels could not be listed.
    if (std::int64_t(frameSize.width()) * frameSize.height() - 1 > std::numeric_limits<int>::max())
        RTE_THROW(RTE::InvalidArgumentError,
                  QStringLiteral("Kamvex sCMOS correction 2: Frame dimension too large: %1").arg(sizeText(frameSize)));
    // Only the last blinker can make the construction fail; earlier ones outside the frame are
    // skipped by correctionOffsets().
    if (!blinkers.empty() && !inFrame(blinkers.last(), frameSize)) {
        const QPoint last = blinkers.last();
        RTE_THROW(RTE::InvalidArgumentError,
                  QStringLiteral("Kamvex sCMOS correction 2: Last point exceeds frameSize: %1 is not in %2 frame")
                      .arg(QStringLiteral("(%1, %2)").arg(last.x()).arg(last.y()), sizeText(frameSize)));
    }
    m_offsets = std::make_shared<CorrectionOffsets>(correctionOffsets(blinkers, frameSize));
}

FrameData ScmosBlinkerCorrection::transformed(FrameData&& frame) const
{
    const std::uint64_t pixelCount = frame.size();
    // The whole list is checked before the first write, since load() verifies the structure of the
    // file but not the values of its entries. The sign is tested before the cast, as a negative
    // int would turn into a huge unsigned number.
    for (const int entry : *m_offsets) {
        if (entry < -1 || (entry >= 0 && std::uint64_t(entry) >= pixelCount))
            RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Kamvex sCMOS correction 2: Image size inconsistent: %1")
                                                     .arg(sizeText(frame.frameSize())));
    }
    unsigned short* pixels = frame.data();
    int target = -1;
    int count = 0;
    double sum = 0.0;
    for (const int entry : *m_offsets) {
        // The first offset after a separator is the pixel to replace, the following ones are
        // summed, and -1 closes the group and resets the state. A group without its closing -1
        // changes no pixel. Working in place relies on blinkers being left out as neighbours, so
        // that no group reads a pixel an earlier group wrote.
        if (entry == -1) {
            // A separator without a target writes nothing, and a target without neighbours becomes
            // 0. Adding 0.5 before the truncating cast rounds: 10 and 11 give 10.5 + 0.5 = 11. The
            // mean is at most 65535, so the result fits 16 bits.
            if (target >= 0)
                pixels[target] = count == 0 ? 0 : static_cast<unsigned short>(sum / count + 0.5);
            target = -1;
            count = 0;
            sum = 0.0;
        } else if (target < 0) {
            target = entry;
        } else {
            sum += pixels[entry];
            ++count;
        }
    }
    return std::move(frame);
}

QSize ScmosBlinkerCorrection::transformed(const QSize& size) const
{
    return size;
}

void ScmosBlinkerCorrection::update(Attributes&) const
{
}

QString ScmosBlinkerCorrection::id() const
{
    return QStringLiteral("image-intensity-correction-2");
}

QVersionNumber ScmosBlinkerCorrection::minimalNoRixVersion() const
{
    return QVersionNumber(10, 2, 0);
}

QString ScmosBlinkerCorrection::label() const
{
    return QStringLiteral("Intensity correction 2");
}

FrameTransformer::Category ScmosBlinkerCorrection::category() const
{
    return Category::IntensityCorrection2;
}

void ScmosBlinkerCorrection::store(const QString& prefix) const
{
    const QString path = Private::calibrationPath(pattern, prefix);
    Private::refuseExisting(path, "File for intensity correction 2 already exists: %1");
    // Written beside and renamed into place only when complete.
    RTE::FileSystem::SaveFile file(path);
    // The short-circuit keeps Commit() from running after a failed open or write.
    if (!file.open(QIODevice::WriteOnly) || !saveCorrectionOffsets(file, *m_offsets) ||
        !RTE::FileSystem::Commit(file))
        RTE_THROW(RTE::FileWriteError, path);
}

void ScmosBlinkerCorrection::load(const QString& prefix)
{
    const QString path = Private::calibrationPath(pattern, prefix);
    if (!RTE::FileSystem::Exists(path))
        RTE_THROW(RTE::LogicError, QStringLiteral("No file for intensity correction 2 found: %1").arg(path));
    QFile file(path);
    if (!RTE::FileSystem::OpenToRead(file))
        RTE_THROW(RTE::FileReadError, path);
    std::optional<std::vector<int>> offsets = loadCorrectionOffsets(file);
    if (!offsets)
        RTE_THROW(RTE::FileReadError, path);
    m_offsets = std::make_shared<CorrectionOffsets>(std::move(*offsets));
}

std::unique_ptr<FrameTransformer> ScmosBlinkerCorrection::clone() const
{
    return std::make_unique<ScmosBlinkerCorrection>(*this);
}

} // namespace DataObjects
