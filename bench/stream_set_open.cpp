// Cost tables of opening a stream set at one, two and four times a base size, with the time
// ratio against the size below (near 2 for work linear in the index, 4 for quadratic) and the
// growth of the peak resident memory beside the bytes of the set's files:
// - transformers_one_frame: n geometric transformers over the one frame of one camera;
// - transformers_own_frames: one camera of n frames per image, transformer i over frame i;
// - transformers_nested: one camera of n frames per image, transformer i over frames 0 to i;
// - descriptors: n reader descriptors that all name one stream of 36,000 entries.
// Run by hand: bench_stream_set_open [case].
#include "BenchSupport.h"
#include "ImsStreamFixtures.h"

#include "Cohort/StreamSetIndex.h"
#include "Cohort/StreamSetReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString FrameReaderType = QStringLiteral("Cohort.Recording.FrameReader");
const QString ImsReader = QStringLiteral("Images_16bit_8Bit");

enum class Layout { OneFrame, OwnFrames, Nested };

// One camera of 1 x 1 word frames, framesPerImage frames in each of the images.
void WriteCamera(const QString& folder, unsigned framesPerImage, unsigned images)
{
    ImsFixtures::Header header = ImsFixtures::WordHeader(1, 1);
    header.framesPerImage = framesPerImage;
    const std::vector<QByteArray> frames(std::size_t(framesPerImage) * images, QByteArray(2, '\x01'));
    ImsFixtures::WriteStream(folder + QStringLiteral("/Camera1"), header, frames);
}

void Transformers(const QString& folder, unsigned n, Layout layout)
{
    const unsigned frames = layout == Layout::OneFrame ? 1 : n;
    WriteCamera(folder, frames, 2);
    SetApi::StreamSetIndex index;
    index.append(SetApi::ReaderInfo(ImsReader, FrameReaderType, QStringLiteral("Camera1"), QStringLiteral("bench"),
                                    SetApi::createFrameLink(0, frames - 1)));
    static const char* const ids[] = {"rotate-cw-90", "rotate-ccw-90", "rotate-180", "horinzontal-mirror"};
    for (unsigned i = 0; i < n; ++i) {
        const SetApi::ContentPurpose purpose = layout == Layout::OneFrame  ? SetApi::createFrameLink(0)
                                               : layout == Layout::OwnFrames ? SetApi::createFrameLink(i)
                                                                             : SetApi::createFrameLink(0, i);
        index.append(SetApi::TransformerInfo(QStringLiteral("Turn"), QString::fromLatin1(ids[i % 4]),
                                             QVersionNumber(10, 2), QStringLiteral("Transformer%1").arg(i), purpose));
    }
    index.save(folder + QStringLiteral("/StreamSet.xml"));
}

void Descriptors(const QString& folder, unsigned n)
{
    WriteCamera(folder, 1, 36000);
    SetApi::StreamSetIndex index;
    for (unsigned i = 0; i < n; ++i)
        index.append(SetApi::ReaderInfo(ImsReader, FrameReaderType, QStringLiteral("Camera1"), QStringLiteral("bench"),
                                        SetApi::createFrameLink(i)));
    index.save(folder + QStringLiteral("/ReaderConfiguration.xml"));
}

struct Case
{
    const char* name;
    unsigned base;
    std::function<void(const QString& folder, unsigned n)> write;
};

std::uint64_t FolderBytes(const QString& folder)
{
    std::uint64_t bytes = 0;
    for (QDirIterator files(folder, QDir::Files); files.hasNext();)
        bytes += std::uint64_t(QFileInfo(files.next()).size());
    return bytes;
}

void Measure(const Case& c)
{
    double below = 0;
    for (unsigned factor = 1; factor <= 4; factor *= 2) {
        const unsigned n = c.base * factor;
        QTemporaryDir folder;
        if (!folder.isValid())
            std::abort();
        c.write(folder.path(), n);
        const QString index = SetApi::getStreamSetConfigurationName(folder.path());
        unsigned images = 0;
        bench::ResetPeak();
        const std::size_t before = bench::StatusBytes("VmRSS:");
        const double seconds = bench::ThreadSeconds(
            [&] {
                const SetApi::Private::StreamSetReader reader(index);
                images = reader.GetImageCount();
            },
            3);
        const double growth = double(bench::StatusBytes("VmHWM:") - before) / (1 << 20);
        if (images == 0)
            std::abort();
        std::printf("%-24s %ux %6u items  index %8.1f KB  files %8.1f KB  %8.4f s  peak +%7.1f MB", c.name, factor,
                    n, double(QFileInfo(index).size()) / 1024, double(FolderBytes(folder.path())) / 1024, seconds,
                    growth);
        bench::EndCostLine(seconds, factor, below);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const Case cases[] = {
        {"transformers_one_frame", 1000, [](const QString& f, unsigned n) { Transformers(f, n, Layout::OneFrame); }},
        {"transformers_own_frames", 1000, [](const QString& f, unsigned n) { Transformers(f, n, Layout::OwnFrames); }},
        {"transformers_nested", 1000, [](const QString& f, unsigned n) { Transformers(f, n, Layout::Nested); }},
        {"descriptors", 175, Descriptors},
    };
    for (const Case& c : cases)
        if (argc < 2 || c.name == std::string(argv[1]))
            Measure(c);
    return 0;
}
