// Reads a trace stream of 4 channels and 10 million samples in all, as raw 16-bit samples and as
// pairs of doubles, beside an fread of the same files' bytes into fresh memory, and for the raw
// samples also beside an fread followed by a plain scaling loop into points. Run by hand:
// bench_trace_read [folder] [rounds].
#include "BenchSupport.h"

#include "Cohort/ReaderWriter/C_TraceReader.h"
#include "Cohort/ReaderWriter/TraceWriter.h"
#include "Tessera/Trace.h"

#include <QPointF>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes the same number of samples in two forms, raw 16-bit values and point pairs, and passes
// each form to Measure. There a complete open through C_TraceReader alternates with a bare fread
// of the same files, and the raw form also gets a fread followed by a scaling loop. Files ties the
// two sides together by naming the channel files that the writer made. A last untimed pass sums Y
// over the points the reader returns.
constexpr unsigned Channels = 4;
constexpr std::size_t SamplesPerChannel = 2500000;
const Mv::LinearScale ScaleX(1e-5, 0.25, "s", "time");
const Mv::LinearScale ScaleY(0.001, -10, "V", "voltage");

// Channel 2 of base /tmp/raw is /tmp/raw-2.trc. The names have to agree with those TraceWriter
// produces, since ReadBytes aborts on a file it cannot open.
std::vector<std::string> Files(const QString& base)
{
    std::vector<std::string> files;
    for (unsigned key = 0; key < Channels; ++key)
        files.push_back((base + QStringLiteral("-%1.trc").arg(key)).toStdString());
    return files;
}

// Every file's bytes into memory of its own, as a reader without any format would take them.
std::vector<std::unique_ptr<char[]>> ReadBytes(const std::vector<std::string>& files, std::size_t bytes)
{
    std::vector<std::unique_ptr<char[]>> memory;
    for (const std::string& file : files) {
        FILE* stream = std::fopen(file.c_str(), "rb");
        // The block is not initialized, so the cost of touching new pages falls into the fread.
        // All blocks stay alive until the caller drops the result.
        memory.emplace_back(new char[bytes]);
        if (!stream || std::fread(memory.back().get(), 1, bytes, stream) != bytes)
            std::abort();
        std::fclose(stream);
    }
    return memory;
}

// Uses a reader of its own, outside the timed calls, so walking the points adds nothing to the
// reported times.
double SumOfY(const QString& base)
{
    SetApi::C_TraceReader reader;
    reader.Open(base);
    double sum = 0;
    for (unsigned i = 0; i < Channels; ++i)
        for (const QPointF& point : reader.GetTrace(i)->constData())
            sum += point.y();
    return sum;
}

// fileBytes is the size of one channel file including its first 512 bytes. raw switches on the
// scaling loop, which takes the data as 16-bit samples and so fits that form only.
void Measure(const char* form, const QString& base, std::size_t fileBytes, bool raw, int rounds)
{
    const std::vector<std::string> files = Files(base);
    double plain = 1e30, scaled = 1e30, read = 1e30;
    bench::Alternate(
        rounds,
        [&] { plain = std::min(plain, bench::ThreadSeconds([&] { ReadBytes(files, fileBytes); }, 1)); },
        [&] {
            // The reader is created and destroyed inside the timed call, so releasing its memory
            // counts. The plain side matches this, as the unused result of ReadBytes is freed
            // within its own call.
            read = std::min(read, bench::ThreadSeconds(
                                      [&] {
                                          SetApi::C_TraceReader reader;
                                          reader.Open(base);
                                      },
                                      1));
        });
    if (raw)
        scaled = bench::ThreadSeconds(
            [&] {
                const auto memory = ReadBytes(files, fileBytes);
                for (const auto& bytes : memory) {
                    // The samples begin after the first 512 bytes, the same amount that main adds
                    // to the sample bytes for the file size.
                    const auto* samples = reinterpret_cast<const std::uint16_t*>(bytes.get() + 512);
                    // One point array per channel, freed before the next channel, while the file
                    // bytes of all four channels stay in memory.
                    std::unique_ptr<QPointF[]> points(new QPointF[SamplesPerChannel]);
                    for (std::size_t k = 0; k < SamplesPerChannel; ++k)
                        points[k] = QPointF(ScaleX.getScaled(double(k)), ScaleY.getScaled(samples[k]));
                }
            },
            rounds);
    // The size column covers all channels: 4 x 5,000,512 bytes print as 19.1 for the raw form, and
    // 4 x 40,000,512 as 152.6 for the pairs.
    std::printf("%-12s %9.1f %9.2f %9.2f %7.2f", form, double(fileBytes * Channels) / 1048576.0, plain * 1e3,
                read * 1e3, read / plain);
    // For pairs, scaled still holds its start value of 1e30, so its columns are left out.
    if (raw)
        std::printf(" %12.2f %7.2f", scaled * 1e3, read / scaled);
    std::printf("   (sum of Y %.6g)\n", SumOfY(base));
}

} // namespace

int main(int argc, char** argv)
{
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    QTemporaryDir folder(parent.isEmpty() ? QDir::tempPath() + "/bench_trace_read-XXXXXX"
                                          : parent + "/bench_trace_read-XXXXXX");
    if (!folder.isValid())
        return 1;
    const QString rawBase = folder.path() + "/raw";
    const QString pairBase = folder.path() + "/pairs";
    {
        // Both writers live in this block only, so they are destroyed before Measure opens their
        // files.
        SetApi::TraceWriter raw(rawBase), pairs(pairBase);
        // 2000 x 1251 gives 2,502,000 samples. The last channel starts at 3 x 7 = 21 and needs
        // 2,500,021, so the one extra row covers the shifts.
        const std::vector<std::uint16_t> image = bench::CameraImage(2000, 1251);
        for (unsigned key = 0; key < Channels; ++key) {
            const std::uint16_t* samples = image.data() + key * 7;
            raw.SetTraceMetaData(key, QStringLiteral("channel %1").arg(key + 1), ScaleX, ScaleY);
            raw.Write(key, SamplesPerChannel, samples);
            DataObjects::Trace trace(QStringLiteral("channel %1").arg(key + 1));
            QList<QPointF> points;
            points.reserve(qsizetype(SamplesPerChannel));
            // The pairs repeat the first 1000 samples of the channel while X keeps rising, so
            // their sum of Y is not expected to equal that of the raw form.
            for (std::size_t k = 0; k < SamplesPerChannel; ++k)
                points.push_back(QPointF(ScaleX.getScaled(double(k)), ScaleY.getScaled(samples[k % 1000])));
            trace.setData(std::move(points));
            pairs.SetTraceMetaData(key, trace.name(), ScaleX, ScaleY);
            pairs.Write(key, trace);
        }
        raw.WriteMetaData();
        pairs.WriteMetaData();
    }
    std::printf("%u channels of %zu samples, best of %d rounds, processor time of the thread\n", Channels,
                SamplesPerChannel, rounds);
    std::printf("%-12s %9s %9s %9s %7s %12s %7s\n", "form", "file MB", "fread ms", "read ms", "ratio",
                "fread+loop", "ratio");
    // A raw sample takes 2 bytes and a pair of doubles 16. ReadBytes demands these sizes, so a
    // change of the stored form has to be followed here.
    Measure("raw u16", rawBase, 512 + 2 * SamplesPerChannel, true, rounds);
    Measure("pairs f64", pairBase, 512 + 16 * SamplesPerChannel, false, rounds);
    return 0;
}
