// Writes a 2048 x 2048 16-bit image as an IM7 file, uncompressed and with each pack type, beside
// a plain fwrite of the pixels and one of the uncompressed file's own bytes (its header, the
// pixels behind it and what follows them), so that the writer's own overhead shows. Run by hand.
#include "Stratum/Buffer2File.IM7/BufferIM7Writer.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr unsigned Width = 2048;
constexpr unsigned Height = 2048;
constexpr int Rounds = 7;

// The best of several rounds, in milliseconds; each round writes a fresh temporary file.
double BestMilliseconds(const std::function<void(FILE*)>& write, long& bytes)
{
    double best = 1e30;
    for (int round = 0; round < Rounds; ++round) {
        FILE* file = std::tmpfile();
        const auto start = std::chrono::steady_clock::now();
        write(file);
        std::fflush(file);
        const auto stop = std::chrono::steady_clock::now();
        bytes = std::ftell(file);
        std::fclose(file);
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
    }
    return best;
}

} // namespace

int main()
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* image = buffer->CreateImageFrame(Width, Height, 1, BufferApi::DT_WORD);
    auto* pixels = static_cast<std::uint16_t*>(image->GetImagePlaneData(0));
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
        [&](FILE* file) { std::fwrite(pixels, 2, std::size_t(Width) * Height, file); }, bytes);
    std::printf("%-22s %9.2f ms %12ld bytes\n", "plain fwrite", plain, bytes);
    // The bytes of the uncompressed file, as one block for fwrite.
    std::vector<char> fileBytes;
    {
        FILE* file = std::tmpfile();
        BufferApi::WriteBufferIM7(buffer.get(), file, 0, false);
        fileBytes.resize(std::size_t(std::ftell(file)));
        std::rewind(file);
        if (std::fread(fileBytes.data(), 1, fileBytes.size(), file) != fileBytes.size())
            return 1;
        std::fclose(file);
    }
    const double sameBytes =
        BestMilliseconds([&](FILE* file) { std::fwrite(fileBytes.data(), 1, fileBytes.size(), file); }, bytes);
    std::printf("%-22s %9.2f ms %12ld bytes  %5.2fx\n", "fwrite of file bytes", sameBytes, bytes, sameBytes / plain);
    for (int packType : {0, 1, 2, 3, 6, 11, 19, 20}) {
        for (bool planeTable : {false, true}) {
            const double ms = BestMilliseconds(
                [&](FILE* file) { BufferApi::WriteBufferIM7(buffer.get(), file, packType, planeTable); }, bytes);
            char label[64];
            std::snprintf(label, sizeof label, "pack %d%s", packType, planeTable ? " plane table" : "");
            std::printf("%-22s %9.2f ms %12ld bytes  %5.2fx", label, ms, bytes, ms / plain);
            if (packType == 0)
                std::printf("  %5.2fx of the file's bytes", ms / sameBytes);
            std::printf("\n");
        }
    }
    return 0;
}
