// Loads a 2048 x 2048 16-bit IM7 file, unpacked and packed, as a data object through the
// buffer-library reader beside a plain fread of the same bytes in the same run, and reports the
// time ratio and the peak heap use against the decoded plane. Run by hand.
#include "BenchSupport.h"
#include "CountingAllocations.h"
#include "IM7FileBuilder.h"

#include "Cohort/DataObjectSerialization/LoadBufferLibFile.h"
#include "Tessera/Variant.h"

#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int Width = 2048;
constexpr int Height = 2048;
// Two bytes per pixel make 8388608 bytes, the unit of the peak/plane column.
constexpr std::size_t PlaneBytes = std::size_t(Width) * Height * 2;
constexpr int Rounds = 21;

} // namespace

int main()
{
    // Built once outside the loop, so each pack type stores the same pixels.
    const im7test::Bytes image = im7test::Words(bench::CameraImage(Width, Height));
    QTemporaryDir folder;
    std::printf("%-8s %10s %10s %10s %8s %10s\n", "pack", "file MB", "fread ms", "load ms", "ratio", "peak/plane");
    for (int pack : {0, 2, 20, 1}) {
        im7test::HeaderFields header;
        header.packType = pack;
        header.sizeX = Width;
        header.sizeY = Height;
        const im7test::Bytes file = im7test::SingleBlockFile(header, image);
        const std::string path = folder.filePath(QStringLiteral("pack%1.im7").arg(pack)).toStdString();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the first round reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data().data()), std::streamsize(file.size()));

        double plain = 1e30;
        double load = 1e30;
        std::size_t worst = 0;
        bench::Alternate(
            Rounds,
            [&] {
                // One repeat per call, because Alternate supplies the rounds; the minimum over
                // them is kept here.
                plain = std::min(plain, bench::Seconds([&] { bench::ReadWholeFile(path, file.size()); }, 1));
            },
            [&] {
                load = std::min(load, bench::Seconds(
                                          [&] {
                                              // The bytes live now, the image and the built file
                                              // among them, become the baseline, so the difference
                                              // below counts only what the load adds through
                                              // operator new.
                                              const std::size_t before = bench::heap.StartPeak();
                                              SetApi::LoadBufferLibFile reader(QString::fromStdString(path), false, true);
                                              if (!reader.load({}))
                                                  std::abort();
                                              // The largest peak of the rounds is kept, whereas
                                              // the times keep their smallest.
                                              worst = std::max(worst, bench::heap.peak - before);
                                          },
                                          1));
            });
        // A ratio of 2.00 means the load took twice as long as fread; a peak of 1.00 means it
        // added one decoded plane of heap.
        std::printf("%-8d %10.2f %10.2f %10.2f %8.2f %10.2f\n", pack, file.size() / 1048576.0, plain * 1e3, load * 1e3,
                    load / plain, double(worst) / double(PlaneBytes));
    }
    return 0;
}
