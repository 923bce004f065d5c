// Opening stream sets whose index names many transformers or names one stream many times: the
// chains are those that adding the transformers one by one in index order gives, descriptors of
// one stream share its reader with the same findings, and the memory of an opening stays within
// a fixed allowance of twice the size of the set's files.
#include "SideStreamTestSupport.h"
#include "StreamSetTestSupport.h"

#include "Cohort/StreamSetReader.h"

#include "Keel/tests/ChildPeakMemory.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/AddOffset.h"
#include "Tessera/ImageData.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QVersionNumber>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace stream_set_opening_test_file {

namespace {

using namespace StreamSetFolders;
using SetApi::Private::StreamSetReader;
using SideStreamTest::Folder;

SetApi::TransformerInfo Turn(const char* id, const QString& prefix, const SetApi::ContentPurpose& purpose)
{
    return SetApi::TransformerInfo(QStringLiteral("Turn"), QString::fromLatin1(id), QVersionNumber(10, 2), prefix,
                                   purpose);
}

SetApi::TransformerInfo Offset(const Builder& set, const QString& prefix, int offset,
                               const SetApi::ContentPurpose& purpose)
{
    const DataObjects::AddOffset transformer(offset);
    transformer.store(set.file(prefix));
    return SetApi::TransformerInfo(transformer, prefix, purpose);
}

// The pixels of one frame as a data object, row by row, after its width and height.
std::vector<unsigned> Plane(const StreamSetReader& reader, unsigned frame)
{
    const std::unique_ptr<DataObjects::ImageDataVariant> plane = reader.loadImagePlane(0, frame, 0);
    const auto& data = dynamic_cast<const DataObjects::ImageData<unsigned short>&>(*plane);
    std::vector<unsigned> pixels{data.GetWidth(), data.GetHeight()};
    for (unsigned y = 0; y < data.GetHeight(); ++y)
        for (unsigned x = 0; x < data.GetWidth(); ++x)
            pixels.push_back(data.GetPixel(x, y));
    return pixels;
}

// Transformers of overlapping ranges over a camera of four frames: each frame reads as a set whose
// only transformers are, per category, the last in index order of those that cover it.
TEST(StreamSetOpening, ChainsAreThoseOfTheTransformersAddedInIndexOrder)
{
    Folder folder;
    Builder set(folder.Path(QStringLiteral("chains")));
    set.addFrameStream(4, 2, 1, Pixel::Word, 4);
    set.index().append(Turn("rotate-cw-90", QStringLiteral("Turn1"), SetApi::createFrameLink(0, 3)));
    set.index().append(Offset(set, QStringLiteral("Offset1"), 100, SetApi::createFrameLink(1, 2)));
    set.index().append(Turn("horinzontal-mirror", QStringLiteral("Turn2"), SetApi::createFrameLink(2, 3)));
    set.index().append(Offset(set, QStringLiteral("Offset2"), 1000, SetApi::createFrameLink(2)));
    set.index().append(Turn("rotate-180", QStringLiteral("Turn3"), SetApi::createFrameLink(3)));
    const StreamSetReader reader(set.save());
    ASSERT_EQ(reader.GetImageCount(), 1u);
    EXPECT_FALSE(reader.IsCorrupt());

    // Of each frame, the last transformer of each category that covers it.
    const auto winners = [](Builder& alone, unsigned frame) -> std::vector<SetApi::TransformerInfo> {
        const SetApi::ContentPurpose own = SetApi::createFrameLink(frame);
        switch (frame) {
        case 0:
            return {Turn("rotate-cw-90", QStringLiteral("Turn1"), own)};
        case 1:
            return {Turn("rotate-cw-90", QStringLiteral("Turn1"), own), Offset(alone, QStringLiteral("Offset1"), 100, own)};
        case 2:
            return {Turn("horinzontal-mirror", QStringLiteral("Turn2"), own),
                    Offset(alone, QStringLiteral("Offset2"), 1000, own)};
        default:
            return {Turn("rotate-180", QStringLiteral("Turn3"), own)};
        }
    };
    for (unsigned frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        Builder alone(folder.Path(QStringLiteral("alone%1").arg(frame)));
        alone.addFrameStream(4, 2, 1, Pixel::Word, 4);
        for (const SetApi::TransformerInfo& transformer : winners(alone, frame))
            alone.index().append(transformer);
        const StreamSetReader expected(alone.save());
        EXPECT_EQ(Plane(reader, frame), Plane(expected, frame));
    }
    const DataObjects::BufferStructureInformation structure = reader.GetBufferStructureInformation(0);
    EXPECT_EQ(structure.sizeX, 4u);
    EXPECT_EQ(structure.sizeY, 4u);
}

// Two descriptors of one broken attribute stream and two of one frame stream that cannot be read:
// each descriptor counts, as if each had its own reader. A repair cannot give the unread camera the
// images of the others, so it changes nothing until that camera is gone from the index.
TEST(StreamSetOpening, DescriptorsOfOneStreamFindWhatTheStreamHolds)
{
    Folder folder;
    Builder set(folder.Path(QStringLiteral("twice")));
    set.addFrameStream(2, 2, 3);
    set.addFrameStream(2, 2, 3);
    set.addReader(QStringLiteral("Images_16bit_8Bit"), FrameReaderType, QStringLiteral("Missing"),
                  SetApi::createFrameLink(2));
    set.addReader(QStringLiteral("Images_16bit_8Bit"), FrameReaderType, QStringLiteral("Missing"),
                  SetApi::createFrameLink(3));
    // A count of blocks that the file cannot hold.
    ImsFixtures::WriteFile(set.file(QStringLiteral("Broken.attr")),
                           SideStreamFixtures::AttrFile({{{SideStreamFixtures::AttrText, "Lens", "wide"}}}).chopped(2));
    for (unsigned frame : {0u, 1u})
        set.addReader(QStringLiteral("AttributeReaderV1"), AttributeReaderType, QStringLiteral("Broken"),
                      SetApi::createFrameLink(frame));
    StreamSetReader reader(set.save());
    const StreamSetReader::CorruptionStates& states = reader.GetCorruptionStates();
    EXPECT_EQ(states.imageCountsOfFrameReaders, (std::vector<std::uint32_t>{3, 3, 0, 0}));
    EXPECT_EQ(states.corruptAttributeFrames, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_FALSE(reader.Repair());
    EXPECT_TRUE(QFile::exists(set.file(QStringLiteral("Broken.attr"))));

    set.index().removeReaderAt(2);
    set.index().removeReaderAt(2);
    StreamSetReader twoCameras(set.save());
    EXPECT_TRUE(twoCameras.Repair());
    EXPECT_EQ(twoCameras.GetDetailsOfRepair(), QStringLiteral("attributes of frame 0, attributes of frame 1, "));
    EXPECT_FALSE(QFile::exists(set.file(QStringLiteral("Broken.attr"))));
}

std::uint64_t FolderBytes(const QString& folder)
{
    std::uint64_t bytes = 0;
    for (QDirIterator files(folder, QDir::Files); files.hasNext();)
        bytes += std::uint64_t(QFileInfo(files.next()).size());
    return bytes;
}

// Reader descriptors 0 .. n - 1, each of one frame, that all name one stream of 1 x 1 frames.
void DescriptorsOfOneStream(Builder& set, unsigned n, unsigned entries)
{
    std::vector<QByteArray> frames;
    for (unsigned i = 0; i < entries; ++i)
        frames.push_back(SideStreamFixtures::Bytes().u16(std::uint16_t(i + 1)));
    ImsFixtures::WriteStream(set.file(QStringLiteral("Camera1")), ImsFixtures::WordHeader(1, 1), frames);
    for (unsigned d = 0; d < n; ++d)
        set.addReader(QStringLiteral("Images_16bit_8Bit"), FrameReaderType, QStringLiteral("Camera1"),
                      SetApi::createFrameLink(d));
}

// n transformers over a camera of 1 x 1 frames: over its one frame, each over a frame of its own,
// or transformer i over frames 0 to i.
enum class Layout { OneFrame, OwnFrames, Nested };

void Transformers(Builder& set, unsigned n, Layout layout)
{
    set.addFrameStream(1, 1, 2, Pixel::Word, layout == Layout::OneFrame ? 1 : n);
    static const char* const ids[] = {"rotate-cw-90", "rotate-ccw-90", "rotate-180", "horinzontal-mirror"};
    for (unsigned i = 0; i < n; ++i)
        set.index().append(Turn(ids[i % 4], QStringLiteral("Turn%1").arg(i),
                                layout == Layout::OneFrame    ? SetApi::createFrameLink(0)
                                : layout == Layout::OwnFrames ? SetApi::createFrameLink(i)
                                                              : SetApi::createFrameLink(0, i)));
}

struct MemoryCase
{
    const char* name;
    unsigned base;
    std::function<void(Builder&, unsigned)> build;
    // What an opening must find; empty when it finds it.
    std::function<std::string(const StreamSetReader&)> check;
};

void PrintTo(const MemoryCase& c, std::ostream* os)
{
    *os << c.name;
}

class OpeningMemory : public ::testing::TestWithParam<MemoryCase>
{
};

// At one, two and four times the base size, an opening in a child process grows the resident
// memory by at most twice the bytes of the set's files and 16 MB (more under a sanitizer).
TEST_P(OpeningMemory, StaysWithinTwiceTheFilesAndAFixedAllowance)
{
    const MemoryCase& c = GetParam();
    for (unsigned factor = 1; factor <= 4; factor *= 2) {
        const unsigned n = c.base * factor;
        SCOPED_TRACE(n);
        Folder folder;
        Builder set(folder.Path(QStringLiteral("set")));
        c.build(set, n);
        const QString index = set.save();
        const double files = double(FolderBytes(set.path())) / (1 << 20);
        const ChildOutcome outcome = RunInChild([&] { return c.check(StreamSetReader(index)); });
        EXPECT_EQ(outcome.answer, "");
        EXPECT_LE(double(outcome.growthMegabytes), (2 * files + 16) * SanitizerFactor) << files << " MB of files";
    }
}

std::string FindsImages(const StreamSetReader& reader, unsigned expected)
{
    return reader.GetImageCount() == expected && !reader.IsCorrupt() ? std::string()
                                                                     : "images " + std::to_string(reader.GetImageCount());
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, OpeningMemory,
    ::testing::Values(
        MemoryCase{"DescriptorsOfOneStream", 175,
                   [](Builder& set, unsigned n) { DescriptorsOfOneStream(set, n, 36000); },
                   [](const StreamSetReader& reader) { return FindsImages(reader, 36000); }},
        MemoryCase{"TransformersOverOneFrame", 1000,
                   [](Builder& set, unsigned n) { Transformers(set, n, Layout::OneFrame); },
                   [](const StreamSetReader& reader) { return FindsImages(reader, 2); }},
        MemoryCase{"TransformersOverFramesOfTheirOwn", 1000,
                   [](Builder& set, unsigned n) { Transformers(set, n, Layout::OwnFrames); },
                   [](const StreamSetReader& reader) { return FindsImages(reader, 2); }},
        MemoryCase{"NestedTransformers", 1000,
                   [](Builder& set, unsigned n) { Transformers(set, n, Layout::Nested); },
                   [](const StreamSetReader& reader) { return FindsImages(reader, 2); }}),
    [](const ::testing::TestParamInfo<MemoryCase>& info) { return std::string(info.param.name); });

// 700 descriptors of one stream of 36,000 entries, a set of less than 1 MB, open within 64 MB and
// read every frame of the last image from the stream.
TEST(StreamSetOpening, SevenHundredDescriptorsOfOneStreamOpenWithin64Megabytes)
{
    Folder folder;
    Builder set(folder.Path(QStringLiteral("many")));
    DescriptorsOfOneStream(set, 700, 36000);
    const QString index = set.save();
    EXPECT_LT(FolderBytes(set.path()), std::uint64_t(1) << 20);
    const ChildOutcome outcome = RunInChild([&] {
        const StreamSetReader reader(index);
        std::string wrong = FindsImages(reader, 36000);
        const std::unique_ptr<BufferApi::I_Buffer> buffer = reader.LoadBuffer(35999);
        for (unsigned frame = 0; frame < 700; ++frame) {
            const auto* image = dynamic_cast<const BufferApi::I_FrameImage*>(buffer->GetFrame(frame));
            if (!image || *static_cast<const unsigned short*>(image->GetImagePlaneData(0)) != 36000)
                wrong += " frame " + std::to_string(frame);
        }
        return wrong;
    });
    EXPECT_EQ(outcome.answer, "");
    EXPECT_LT(outcome.growthMegabytes, 64);
}

} // namespace

} // namespace stream_set_opening_test_file
