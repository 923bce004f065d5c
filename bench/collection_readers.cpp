// Reads collections of many small items at one, two and four times a base size and prints
// the processor time of each read (the IM7 import of the buffer readers apart), the peak
// resident memory it added and its time ratio against the size below: a reader linear in its
// items stays near 2. Run by hand, for all readers or for one reader at one size:
//     bench_collection_readers [reader [factor]]
#include "BenchSupport.h"
#include "CycleTimestampsFileBuilder.h"

#include "Tessera/DataLinesWithReferenceFromBuffer.h"
#include "Tessera/DataObjectFromBuffer.h"
#include "Tessera/ProfileDataFromBuffer.h"
#include "Tessera/ProfileDataList.h"
#include "Tessera/Shapes.h"
#include "Tessera/XYPlotListFromBuffer.h"

#include "Keel/CycleTimestamps.h"
#include "Keel/Parameter/C_Tree.h"
#include "Keel/Parameter/ParameterStorage.h"
#include "Keel/Recipes.h"
#include "Keel/SettingsStringBasedDocument.h"
#include "Stratum/Buffer2File.IM7/BufferIM7Reader.h"
#include "Stratum/Buffer2File.IM7/BufferIM7Writer.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"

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

// The bytes of an IM7 file as the writer makes it from the buffer.
std::vector<char> IM7Bytes(const BufferApi::I_Buffer& buffer)
{
    char* data = nullptr;
    std::size_t size = 0;
    FILE* file = open_memstream(&data, &size);
    BufferApi::WriteBufferIM7(&buffer, file, 0, false);
    std::fclose(file);
    std::vector<char> bytes(data, data + size);
    std::free(data);
    return bytes;
}

double importSeconds = 0;

std::unique_ptr<BufferApi::I_Buffer> ReadIM7(std::vector<char>& bytes)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    importSeconds = bench::ThreadSeconds(
        [&] {
            FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
            BufferApi::C_BufferIM7Reader::ReadBuffer(buffer.get(), file, {});
            std::fclose(file);
        },
        1);
    return buffer;
}

// Plot frames of one point: y in row 0, x in row 1.
std::vector<char> PlotFile(int frames)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::C_BufferAttributes(buffer.get()).SetString("ViewPlotMode", QStringLiteral("1"));
    for (int f = 0; f < frames; ++f) {
        BufferApi::I_FrameImage& frame = *buffer->CreateImageFrame(1, 2, 1, BufferApi::DT_FLOAT);
        frame.GetImagePlane(0)->SetValue(0, 0, f);
        frame.GetImagePlane(0)->SetValue(0, 1, 1);
    }
    return IM7Bytes(*buffer);
}

std::vector<char> ProfileFile(int profiles)
{
    DataObjects::ProfileDataList list;
    list.getAttributes().setAttributeValue("ViewPlotMode", QStringLiteral("0"));
    for (int p = 0; p < profiles; ++p)
        list.append(DataObjects::ProfileData(Mv::LinearScale(), std::vector<double>{double(p)}, Mv::LinearScale()));
    return IM7Bytes(*DataObjects::CreateBufferFromProfileData(list));
}

QString TocText(int recipes)
{
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<root>\n");
    for (int i = 0; i < recipes; ++i)
        text += QStringLiteral("<Recipes index=\"%1\"><Id class=\"string\" value=\"{%2-0000-4000-8000-000000000000}\"/>"
                               "<Label class=\"string\" value=\"r%1\"/><Archived class=\"bool\" value=\"false\"/>"
                               "<FolderName class=\"string\" value=\"f%1\"/></Recipes>\n")
                    .arg(i)
                    .arg(i, 8, 16, QLatin1Char('0'));
    return text + QStringLiteral("</root>\n");
}

QString NumberListText(int values)
{
    QString text = QStringLiteral("<root><Tree class=\"ParameterTree\"><Root version=\"1\" class=\"list\">"
                                  "<item index=\"0\" class=\"DoubleList\"><Name class=\"string\" value=\"list\"/>"
                                  "<Values version=\"1\" class=\"list\">\n");
    for (int i = 0; i < values; ++i)
        text += QStringLiteral("<item index=\"%1\" class=\"double\" value=\"%2\"/>\n").arg(i).arg(i % 10);
    return text + QStringLiteral("</Values><Min class=\"double\" value=\"0\"/><Max class=\"double\" value=\"10\"/>"
                                 "</item></Root></Tree></root>");
}

QString ShapesText(int shapes)
{
    QString text = QStringLiteral("<root><Overlay class=\"Shapes\">\n");
    for (int i = 0; i < shapes; ++i)
        text += QStringLiteral("<Shape index=\"%1\" class=\"Rectangle\"><Name class=\"string\" value=\"s%1\"/>"
                               "<TopLeftPoint class=\"point2D\"><X class=\"double\" value=\"1\"/>"
                               "<Y class=\"double\" value=\"2\"/></TopLeftPoint></Shape>\n")
                    .arg(i);
    return text + QStringLiteral("</Overlay></root>");
}

// A full 720-degree cycle with a CDM every degree, its PPR steps packed into 100 to 340
// degrees and every exposure between -360 and 0 degrees, so in no step.
QByteArray TimestampsFile(int steps, int exposures)
{
    constexpr std::int64_t us = 1000000;
    cycletest::CurrentForm form;
    form.start = 0;
    form.nextStart = 720 * us;
    for (std::int64_t c = 0; c < 720; ++c)
        form.cdms.push_back(c * us);
    const double width = 240.0 / steps;
    for (int s = 0; s < steps; ++s)
        form.steps.push_back({100 + s * width, 720, 100 + s * width + width / 2, 720});
    for (int e = 0; e < exposures; ++e)
        form.exposures.push_back(std::int64_t(e) * (360 * us / exposures));
    return cycletest::Assemble(form);
}

struct Reader
{
    const char* name;
    int base;
    // Makes the input of n items and returns the read.
    std::function<std::function<void()>(int n)> prepare;
};

std::vector<Reader> Readers()
{
    return {
        {"xy_plots", 10000,
         [](int n) -> std::function<void()> {
             auto bytes = std::make_shared<std::vector<char>>(PlotFile(n));
             return [bytes] {
                 const auto buffer = ReadIM7(*bytes);
                 if (DataObjects::XYPlotListFromBuffer(*buffer).getSize() == 0)
                     std::abort();
             };
         }},
        {"data_lines", 10000,
         [](int n) -> std::function<void()> {
             auto bytes = std::make_shared<std::vector<char>>(PlotFile(n));
             return [bytes] {
                 const auto buffer = ReadIM7(*bytes);
                 if (DataObjects::DataLinesWithReferenceFromBuffer(*buffer)->GetDataLineCount() == 0)
                     std::abort();
             };
         }},
        {"profiles", 20000,
         [](int n) -> std::function<void()> {
             auto bytes = std::make_shared<std::vector<char>>(ProfileFile(n));
             return [bytes] {
                 const auto buffer = ReadIM7(*bytes);
                 if (DataObjects::ProfileDataFromBuffer(*buffer).GetSize() == 0)
                     std::abort();
             };
         }},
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
         [](int n) -> std::function<void()> {
             auto text = std::make_shared<QString>(NumberListText(n));
             return [text] {
                 const Storage::SettingsStringBasedDocument document(*text);
                 std::shared_ptr<RTE::Parameter::C_Tree> tree;
                 Storage::DeserializeFrom(*document.GetNode(QStringLiteral("Tree")), tree);
                 if (!tree)
                     std::abort();
             };
         }},
        {"shapes", 5000,
         [](int n) -> std::function<void()> {
             auto text = std::make_shared<QString>(ShapesText(n));
             return [text] {
                 const Storage::SettingsStringBasedDocument document(*text);
                 DataObjects::Shapes shapes;
                 shapes.DeserializeFrom(*document.GetNode(QStringLiteral("Overlay")));
                 if (shapes.GetSize() == 0)
                     std::abort();
             };
         }},
        {"timestamps", 32000,
         [](int n) -> std::function<void()> {
             auto bytes = std::make_shared<QByteArray>(TimestampsFile(n, 4 * n));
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
