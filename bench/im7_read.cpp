// Reads a 2048 x 2048 16-bit IM7 file in every pack type beside a plain fread of the same
// bytes, and reports the time ratio and the peak heap use against the decoded plane. Run by hand.
#include "BenchSupport.h"
#include "CountingAllocations.h"
#include "IM7FileBuilder.h"

#include "Stratum/Buffer2File.IM7/BufferIM7Reader.h"
#include "Stratum/I_Buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int Width = 2048;
constexpr int Height = 2048;
// Size of the decoded plane, 2048 * 2048 * 2 = 8388608 bytes, the unit of the peak/plane column.
constexpr std::size_t PlaneBytes = std::size_t(Width) * Height * 2;

} // namespace

int main()
{
    const im7test::Bytes image = im7test::Words(bench::CameraImage(Width, Height));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brindle_im7_bench";
    std::filesystem::create_directories(folder);
    std::printf("%-8s %10s %10s %10s %8s %10s\n", "pack", "file MB", "fread ms", "read ms", "ratio", "peak/plane");
    for (int pack : {0, 1, 2, 3, 6, 14, 19, 20}) {
        im7test::HeaderFields header;
        header.packType = pack;
        header.sizeX = Width;
        header.sizeY = Height;
        const im7test::Bytes file = im7test::SingleBlockFile(header, image);
        const std::string path = (folder / ("pack" + std::to_string(pack) + ".im7")).string();
        {
            // The inner scope closes the stream, so the whole file is written out before the first
            // read opens it.
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(file.data().data()), std::streamsize(file.size()));
        }

        // The plain read goes first, so the file has already been read through once when the
        // reader's turn comes.
        const double plain = bench::Seconds([&] { bench::ReadWholeFile(path, file.size()); }, 21);
        std::size_t worst = 0;
        const double read = bench::Seconds(
            [&] {
                // The peak is taken relative to the value returned here, so the column shows what
                // a read adds. An added 12582912 bytes gives 12582912 / 8388608 = 1.50.
                const std::size_t before = bench::heap.StartPeak();
                FILE* stream = std::fopen(path.c_str(), "rb");
                // The buffer lives until the end of the lambda, so creating and freeing it counts
                // in the read time, as do opening and closing the file.
                std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
                BufferApi::C_BufferIM7Reader::ReadBuffer(buffer.get(), stream, {});
                std::fclose(stream);
                // The largest peak of the runs is kept, while the times are compared through what
                // bench::Seconds returns.
                worst = std::max(worst, bench::heap.peak - before);
            },
            21);
        std::printf("%-8d %10.2f %10.2f %10.2f %8.2f %10.2f\n", pack, file.size() / 1048576.0, plain * 1e3, read * 1e3,
                    read / plain, double(worst) / double(PlaneBytes));
    }
    // All pack types write into this one folder, so it is removed only after the last of them.
    std::filesystem::remove_all(folder);
    return 0;
}
