// Writes the calibration-file seeds (layout in calibration_files.h): each transformer's file
// as store writes it, for small and odd calibrations, and correction-offset files whose
// header points elsewhere: calibration_seeds <folder>.
#include "calibration_files.h"
#include "seed_files.h"

#include "Tessera/BlinkerCollection.h"
#include "Tessera/FloatFrame.h"
#include "Tessera/FrameData.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <numeric>

namespace {

// The bytes of the file that store writes for the transformer, behind the kind's byte.
QByteArray Stored(const QTemporaryDir& scratch, std::size_t kind, const DataObjects::FrameTransformer& transformer)
{
    // Counts over all calls, so each transformer stores under a prefix of its own (1, 2, 3 ...)
    // and no seed picks up a file left by an earlier one.
    static int count = 0;
    const QString prefix = scratch.filePath(QString::number(++count));
    // The transformer gets only the prefix and picks the ending itself. The kind must therefore
    // belong to the transformer's class: the file is found again by the ending that
    // calibrationSuffix gives for the kind.
    transformer.store(prefix);
    QFile file(prefix + calibrationSuffix(kind));
    file.open(QIODevice::ReadOnly);
    return char(kind) + file.readAll();
}

// Fills the image with 1, 2, 3 and so on in the order of its iterators. A 3 x 5 image holds 1 to
// 15, so no pixel is zero and no two are alike.
template <class Frame>
std::shared_ptr<Frame> Image(const QSize& size)
{
    auto image = std::make_shared<Frame>(size);
    std::iota(image->begin(), image->end(), 1);
    return image;
}

// Assembles a correction-offsets file by hand: a header of 16 bytes, then the entries. Count and
// entriesAt go in as given and are not checked against the entries, which is what lets a seed hold
// a header that contradicts its data.
QByteArray CorrectionOffsets(qint32 count, qint64 entriesAt, const std::vector<qint32>& entries)
{
    QByteArray bytes(16 + 4 * qsizetype(entries.size()), '\0');
    // All numbers are stored in little-endian order whatever the machine. The header holds a 1 at
    // byte 0, the count at byte 4 and the 64-bit position at byte 8.
    qToLittleEndian<qint32>(1, bytes.data());
    qToLittleEndian<qint32>(count, bytes.data() + 4);
    qToLittleEndian<qint64>(entriesAt, bytes.data() + 8);
    qToLittleEndian<qint32>(entries.data(), qsizetype(entries.size()), bytes.data() + 16);
    return char(CorrectionOffsetsFile) + bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: calibration_seeds <folder>\n");
        return 2;
    }
    using namespace DataObjects;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QTemporaryDir scratch;
    seeds::Write(folder, "offset", Stored(scratch, OffsetFile, AddOffset(-1234)));
    seeds::Write(folder, "binning", Stored(scratch, BinningFile, Binner(3, 2)));
    seeds::Write(folder, "background_3x5", Stored(scratch, BackgroundFile, BackgroundSubtraction(Image<FrameData>(QSize(3, 5)))));
    seeds::Write(folder, "dark_1x1", Stored(scratch, DarkFile, DarkImageSubtraction(Image<FrameData>(QSize(1, 1)))));
    seeds::Write(folder, "white_4x2", Stored(scratch, WhiteFile, WhiteImageCorrection(Image<FloatFrame>(QSize(4, 2)))));
    seeds::Write(folder, "scmos_dark_4x4",
                 Stored(scratch, ScmosDarkFile, ScmosDarkImageSubtraction(Image<FrameData>(QSize(4, 4)))));
    BlinkerCollection blinkers;
    // In the 4 x 4 frame these take in two opposite corners, (0, 0) and (3, 3), a direct neighbour
    // and diagonal ones. Only the first pair spells out its type; the others take it from there.
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {2, 1}, {1, 2}, {3, 3}})
        blinkers.append(x, y);
    seeds::Write(folder, "blinkers_4x4", Stored(scratch, CorrectionOffsetsFile, ScmosBlinkerCorrection(blinkers, QSize(4, 4))));
    seeds::Write(folder, "blinkers_none", Stored(scratch, CorrectionOffsetsFile, ScmosBlinkerCorrection()));
    // Position 28 is 16 bytes of header plus three entries of 4 bytes, so 77, 88 and 99 are the
    // gap and the three counted entries are 5, 1 and -1.
    seeds::Write(folder, "blinkers_behind_a_gap", CorrectionOffsets(3, 28, {77, 88, 99, 5, 1, -1}));
    seeds::Write(folder, "blinkers_negative_count", CorrectionOffsets(-3, 16, {0, 1, -1}));
    // The count and the position fit the four entries here; it is the values 70000 and -2 that are
    // out of the ordinary.
    seeds::Write(folder, "blinkers_out_of_frame", CorrectionOffsets(4, 16, {0, 70000, -2, -1}));
    return 0;
}
