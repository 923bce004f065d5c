// Reads collections of many small items at one, two and four times a base size and prints
// the processor time of each read (the IM7 import of the buffer readers apart), the peak
// resident memory it added and its time ratio against the size below: a reader linear in its
// items stays near 2. Run by hand, for all readers or for one reader at one size:
//     bench_collection_readers [reader [factor]]
#include "BenchSupport.h"
#include "CollectionInputs.h"
#include "PlotInputs.h"

#include "Tessera/DataLinesWithReferenceFromBuffer.h"
#include "Tessera/ProfileDataFromBuffer.h"
#include "Tessera/ProfileDataList.h"
#include "Tessera/Shapes.h"
#include "Tessera/XYPlotListFromBuffer.h"

#include "Keel/CycleTimestamps.h"
#include "Keel/Parameter/C_DoubleList.h"
#include "Keel/Parameter/C_Tree.h"
#include "Keel/Parameter/ParameterStorage.h"
#include "Keel/Recipes.h"
#include "Keel/SettingsStringBasedDocument.h"
#include "Stratum/I_Buffer.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

double importSeconds = 0;

// The import of the IM7 bytes, timed apart from the reader.
std::unique_ptr<BufferApi::I_Buffer> Import(const std::vector<char>& bytes)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer;
    importSeconds = bench::ThreadSeconds([&] { buffer = ReadIM7(bytes); }, 1);
    return buffer;
}

struct Reader
{
    const char* name;
    int base;
    // Makes the input of n items and returns the read.
    std::function<std::function<void()>(int n)> prepare;
};

// A reader of the IM7 file of the frames; it must find some items.
std::function<std::function<void()>(int n)> FromIM7(
    std::unique_ptr<BufferApi::I_Buffer> (*frames)(int),
    std::function<std::size_t(const BufferApi::I_Buffer&)> read)
{
    return [frames, read](int n) -> std::function<void()> {
        auto bytes = std::make_shared<std::vector<char>>(IM7Bytes(*frames(n)));
        return [bytes, read] {
            if (read(*Import(*bytes)) == 0)
                std::abort();
        };
    };
}

// A reader of the node of a settings text; it must find some items.
std::function<std::function<void()>(int n)> FromSettings(QString (*text)(int), const char* node,
                                                         std::function<std::size_t(const Storage::Settings&)> read)
{
    return [text, node, read](int n) -> std::function<void()> {
        auto content = std::make_shared<QString>(text(n));
        return [content, node, read] {
            const Storage::SettingsStringBasedDocument document(*content);
            if (read(*document.GetNode(QString::fromUtf8(node))) == 0)
                std::abort();
        };
    };
}

std::vector<Reader> Readers()
{
    return {
        {"xy_plots", 10000,
         FromIM7(PlotFrames,
                 [](const BufferApi::I_Buffer& buffer) { return DataObjects::XYPlotListFromBuffer(buffer).getSize(); })},
        {"data_lines", 10000,
         FromIM7(PlotFrames,
                 [](const BufferApi::I_Buffer& buffer) {
                     return DataObjects::DataLinesWithReferenceFromBuffer(buffer)->GetDataLineCount();
                 })},
        {"profiles", 20000,
         FromIM7(ProfileFrames,
                 [](const BufferApi::I_Buffer& buffer) { return DataObjects::ProfileDataFromBuffer(buffer).GetSize(); })},
        {"recipes_toc", 10000,
         [](int n) -> std::function<void()> {
             auto folder = std::make_shared<QTemporaryDir>();
             QFile toc(folder->path() + QStringLiteral("/toc.xml"));
             if (!toc.open(QIODevice::WriteOnly))
                 std::abort();
             toc.write(TocText(n).toUtf8());
             toc.close();
             return [folder] {
                 if (RTE::Recipes(folder->path()).allRecipes(RTE::Recipes::All).empty())
                     std::abort();
             };
         }},
        {"number_list", 10000,
         FromSettings(NumberListText, "Tree",
                      [](const Storage::Settings& node) {
                          std::shared_ptr<RTE::Parameter::C_Tree> tree;
                          Storage::DeserializeFrom(node, tree);
                          return tree ? tree->GetDoubleList(QStringLiteral("list"))->GetSize() : std::size_t(0);
                      })},
        {"shapes", 5000,
         FromSettings(ShapesText, "Overlay",
                      [](const Storage::Settings& node) {
                          DataObjects::Shapes shapes;
                          shapes.DeserializeFrom(node);
                          return std::size_t(shapes.GetSize());
                      })},
        {"timestamps", 32000,
         [](int n) -> std::function<void()> {
             auto bytes = std::make_shared<QByteArray>(ExposuresInNoStep(n, 4 * n));
             return [bytes] {
                 QBuffer device(bytes.get());
                 device.open(QIODevice::ReadOnly);
                 if (RTE::CycleTimestamps::load(device).exposureCount() == 0)
                     std::abort();
             };
         }},
    };
}

void Measure(const Reader& reader, int factor, double below)
{
    const std::function<void()> read = reader.prepare(reader.base * factor);
    bench::ResetPeak();
    const std::size_t before = bench::StatusBytes("VmRSS:");
    importSeconds = 0;
    const double seconds = bench::ThreadSeconds(read, 1) - importSeconds;
    const std::size_t peak = bench::StatusBytes("VmHWM:");
    std::printf("%-12s %dx %7d items   import %7.3f s   read %7.3f s   peak +%6.1f MB", reader.name, factor,
                reader.base * factor, importSeconds, seconds, double(peak - std::min(before, peak)) / 1048576.0);
    if (below > 0)
        std::printf("   read x%.2f against %dx", seconds / below, factor / 2);
    std::printf("\n");
    std::fflush(stdout);
    if (factor < 4 && below >= 0)
        Measure(reader, factor * 2, seconds);
}

} // namespace

int main(int argc, char** argv)
{
    for (const Reader& reader : Readers()) {
        if (argc > 1 && reader.name != std::string(argv[1]))
            continue;
        if (argc > 2)
            Measure(reader, std::atoi(argv[2]), -1);
        else
            Measure(reader, 1, 0);
    }
    return 0;
}
