// Stores a 2048 x 2048 16-bit image buffer uncompressed through the buffer-library writer, whole
// and plane-wise, beside a plain fwrite of its pixels into a new file of the same folder, all in
// one run. Each store writes a temporary file and renames it into place, as the set's elements
// are stored. Run by hand.
#include "Cohort/DataObjectSerialization/StoreBufferLibFile.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageVolume.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>

namespace {

constexpr unsigned Width = 2048;
constexpr unsigned Height = 2048;
constexpr int Rounds = 9;

// The best of several rounds in milliseconds; each round writes a fresh file of the folder.
double BestMilliseconds(const QTemporaryDir& dir, const std::function<bool(const QString&)>& write, long& bytes)
{
    double best = 1e30;
    for (int round = 0; round < Rounds; ++round) {
        const QString path = dir.filePath(QStringLiteral("B%1.im7").arg(round));
        const auto start = std::chrono::steady_clock::now();
        if (!write(path))
            return -1;
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
        if (FILE* file = std::fopen(path.toLocal8Bit().constData(), "rb")) {
            std::fseek(file, 0, SEEK_END);
            bytes = std::ftell(file);
            std::fclose(file);
        }
        std::remove(path.toLocal8Bit().constData());
    }
    return best;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    DataObjects::ImageBuffer<unsigned short> buffer(Width, Height, 1, 1, 0, true);
    std::uint16_t* pixels = buffer.getFrame(0).getPlane(0).GetRawPointer();
    std::mt19937 noise(7);
    std::normal_distribution<double> sensor(0.0, 12.0);
    for (unsigned y = 0; y < Height; ++y)
        for (unsigned x = 0; x < Width; ++x) {
            const double blob = 3000.0 * std::exp(-((x - 900.0) * (x - 900.0) + (y - 1200.0) * (y - 1200.0)) / 40000.0);
            pixels[std::size_t(y) * Width + x] =
                std::uint16_t(std::clamp(400.0 + 0.2 * x + 0.1 * y + blob + sensor(noise), 0.0, 65535.0));
        }

    long bytes = 0;
    const double plain = BestMilliseconds(
        dir,
        [&](const QString& path) {
            FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
            const std::size_t count = std::size_t(Width) * Height;
            const bool written = file && std::fwrite(pixels, 2, count, file) == count;
            return file && std::fclose(file) == 0 && written;
        },
        bytes);
    std::printf("%-34s %9.2f ms %12ld bytes\n", "plain fwrite of the pixels", plain, bytes);
    for (const bool masks : {false, true})
        for (const bool planeWise : {false, true}) {
            const double ms = BestMilliseconds(
                dir,
                [&](const QString& path) {
                    SetApi::StoreBufferLibFile writer(path);
                    writer.setPlaneWiseStorage(planeWise);
                    if (!masks)
                        writer.disableMaskStorage();
                    return writer.store(buffer);
                },
                bytes);
            char label[64];
            std::snprintf(label, sizeof label, "store %s%s", planeWise ? "plane-wise" : "whole",
                          masks ? " with mask" : "");
            std::printf("%-34s %9.2f ms %12ld bytes  %5.2fx\n", label, ms, bytes, ms / plain);
        }
    return 0;
}
