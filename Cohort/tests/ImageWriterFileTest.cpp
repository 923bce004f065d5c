// The data-file writer of IMS streams: where frames go across file splits, sector padding and
// chunking, what a partly written frame leaves behind, the unbuffered writer's files, and the
// write semaphore replaced while other streams write.
#include "SideStreamTestSupport.h"

#include "Cohort/ReaderWriter/ImageWriterFile.h"
#include "Cohort/ReaderWriter/ImageWriterFile_windows.h"

#include "Keel/tests/QStringPrinter.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace image_writer_file_test_file {

namespace {

using SetApi::FrameDescriptor;
using SetApi::ImageWriterFile;
using SetApi::ImageWriterFile_windows;
using SideStreamTest::Folder;
using SideStreamTest::MessageOf;
using SideStreamTest::ReadBytes;

// The step of 7 shares no factor with 256, so the bytes repeat only after 256 positions and a
// piece written to the wrong place shows up in a comparison. Seed 1 gives 1, 8, 15 and so on.
QByteArray Pattern(int size, char seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7);
    return bytes;
}

// Exposes the chunk size, and fails the write of one chosen piece once.
class ProbeWriter : public ImageWriterFile_windows
{
public:
    using ImageWriterFile_windows::ImageWriterFile_windows;
    using ImageWriterFile::chunkSize;

    // Index of the piece to fail, counted from 0 over the writer's whole life and not per frame;
    // -1 fails none.
    int failPiece = -1;

protected:
    std::uint64_t writeImpl(const char* data, std::uint64_t size) override
    {
        // Writes half of the chosen piece and then reports 0, so that bytes of a failed write
        // really lie in the file. The counter moves on with each call, so later pieces are written
        // normally.
        if (m_pieces++ == failPiece)
            return ImageWriterFile_windows::writeImpl(data, size / 2) == size ? size : 0;
        return ImageWriterFile_windows::writeImpl(data, size);
    }

private:
    int m_pieces = 0;
};

TEST(ImageWriterFileTest, FramesMoveToTheNextFileAtTheMaximumSize)
{
    struct Case
    {
        const char* name;
        std::uint64_t maxFileSize;
        std::vector<int> frames;
        std::vector<FrameDescriptor> expected;
    };
    // An entry reads file number, offset, size. With 1000 bytes the third frame would end at 1200
    // and therefore opens file 2. A frame is not split across files: the one of 400 bytes exceeds
    // the maximum of 300, still goes whole into a file of its own, and the next frame moves on to
    // file 3.
    const Case cases[] = {
        {"no limit", 0, {400, 400, 400}, {{1, 0, 400}, {1, 400, 400}, {1, 800, 400}}},
        {"1000 bytes", 1000, {400, 400, 400, 400, 400}, {{1, 0, 400}, {1, 400, 400}, {2, 0, 400}, {2, 400, 400}, {3, 0, 400}}},
        {"frame over the maximum", 300, {100, 400, 100}, {{1, 0, 100}, {2, 0, 400}, {3, 0, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        ImageWriterFile writer(0, 4);
        writer.setFileName(folder.Path(QStringLiteral("Camera1")), QStringLiteral("ims"));
        writer.setMaxFileSize(c.maxFileSize);
        ASSERT_TRUE(writer.open());
        std::vector<FrameDescriptor> written;
        for (std::size_t k = 0; k < c.frames.size(); ++k) {
            const QByteArray frame = Pattern(c.frames[k], char(k));
            written.push_back(writer.write(frame.constData(), std::uint64_t(frame.size())));
        }
        writer.close();
        EXPECT_EQ(written, c.expected);
    }
}

TEST(ImageWriterFileTest, SectorSizePadsEveryFrameAndShapesChunks)
{
    Folder folder;
    ProbeWriter writer(10000, false, 4, 4096);
    writer.setFileName(folder.Path(QStringLiteral("Camera1")), QStringLiteral(".ims"));
    ASSERT_TRUE(writer.open());
    // The chunk size is rounded down to whole sectors: 10000 bytes hold two of 4096, which makes
    // 8192.
    EXPECT_EQ(writer.chunkSize(), 8192u);
    const QByteArray first = Pattern(10000, 1), second = Pattern(8192, 2);
    // 10000 bytes are padded to three sectors, 12288, where the second frame starts. The entry
    // keeps the real size of 10000, so a reader does not take the 2288 zeros for data. The second
    // frame fills two sectors exactly and gets no padding.
    EXPECT_EQ(writer.write(first.constData(), 10000), (FrameDescriptor{1, 0, 10000}));
    EXPECT_EQ(writer.write(second.constData(), 8192), (FrameDescriptor{1, 12288, 8192}));
    writer.close();
    EXPECT_EQ(ReadBytes(folder.Path(QStringLiteral("Camera1-1.ims"))), first + QByteArray(2288, '\0') + second);

    struct Case
    {
        std::uint64_t chunk;
        unsigned expected;
    };
    // 10485760 is 2560 sectors and stays, also serving as the upper limit for 20000000. A size
    // below one sector is raised to 4096, but 0 stays 0.
    for (const Case& c : {Case{10485760, 10485760}, Case{1000, 4096}, Case{0, 0}, Case{20000000, 10485760}}) {
        Folder other;
        ProbeWriter probe(c.chunk, false, 4, 4096);
        probe.setFileName(other.Path(QStringLiteral("C")), QStringLiteral("ims"));
        ASSERT_TRUE(probe.open());
        EXPECT_EQ(probe.chunkSize(), c.expected) << c.chunk;
    }
}

// Later entries point at their own bytes although a frame before them was written only in part.
TEST(ImageWriterFileTest, PartlyWrittenFrameIsCutBack)
{
    Folder folder;
    ProbeWriter writer(100, true, 4, 0);
    // With chunks of 100 bytes the first frame is piece 0 and the second consists of pieces 1, 2
    // and 3. Failing piece 2 leaves 100 + 50 bytes of the second frame behind the first one.
    writer.failPiece = 2;
    writer.setFileName(folder.Path(QStringLiteral("Camera1")), QStringLiteral("ims"));
    ASSERT_TRUE(writer.open());
    const QByteArray a = Pattern(100, 1), b = Pattern(250, 2), c = Pattern(60, 3);
    EXPECT_EQ(writer.write(a.constData(), 100), (FrameDescriptor{1, 0, 100}));
    // A failed write returns an empty entry. The 150 bytes already written must be gone before the
    // next frame, which therefore lands at 100 and not at 250.
    EXPECT_EQ(writer.write(b.constData(), 250), FrameDescriptor{});
    EXPECT_EQ(writer.write(c.constData(), 60), (FrameDescriptor{1, 100, 60}));
    writer.close();
    EXPECT_EQ(ReadBytes(folder.Path(QStringLiteral("Camera1-1.ims"))), a + c);
}

TEST(ImageWriterFileTest, UnbufferedFilesAreNewFilesBufferedOnesAreTruncated)
{
    Folder folder;
    const QString existing = folder.Path(QStringLiteral("Camera1-1.ims"));
    // The arguments are the chunk size, whether to write buffered, the number of write permits and
    // the sector size. Unbuffered with 4096, the three bytes below take a whole sector in the
    // file, while the entry still says 3.
    ImageWriterFile_windows unbuffered(0, false, 4, 4096);
    unbuffered.setFileName(folder.Path(QStringLiteral("Camera1")), QStringLiteral("ims"));
    ASSERT_TRUE(unbuffered.open());
    EXPECT_TRUE(unbuffered.write("abc", 3).size == 3);
    unbuffered.close();
    EXPECT_EQ(QFileInfo(existing).size(), 4096);

    // Reopening starts again at file 1, which exists by now. The unbuffered writer refuses to
    // replace it, so an earlier recording is kept, and the system's reason is handed on.
    EXPECT_FALSE(unbuffered.open());
    EXPECT_EQ(unbuffered.errorString(), QString::fromLocal8Bit(std::strerror(EEXIST)));

    ImageWriterFile_windows buffered(0, true, 4, 4096);
    buffered.setFileName(folder.Path(QStringLiteral("Camera1")), QStringLiteral("ims"));
    // Opening alone empties the file: nothing is written here, yet its size drops from 4096 to 0.
    ASSERT_TRUE(buffered.open());
    buffered.close();
    EXPECT_EQ(QFileInfo(existing).size(), 0);

    // Without a configured sector size no volume is asked and the writer stays buffered.
    ImageWriterFile_windows unknownVolume(0, false, 4, 0);
    unknownVolume.setFileName(folder.Path(QStringLiteral("Camera1")), QStringLiteral("ims"));
    ASSERT_TRUE(unknownVolume.open());
    // Although unbuffered writing was asked for, the existing file is opened and no padding is
    // added, so the file ends up with 3 bytes.
    EXPECT_EQ(unknownVolume.write("abc", 3), (FrameDescriptor{1, 0, 3}));
    unknownVolume.close();
    EXPECT_EQ(QFileInfo(existing).size(), 3);
}

TEST(ImageWriterFileTest, NamesAndRefusals)
{
    // The extension may come with or without its dot and the name gets one dot either way; an
    // empty extension leaves the dot at the end.
    EXPECT_EQ(ImageWriterFile::makeFilenameFrom(QStringLiteral("/x/Camera1"), QStringLiteral("ims"), 3),
              QStringLiteral("/x/Camera1-3.ims"));
    EXPECT_EQ(ImageWriterFile::makeFilenameFrom(QStringLiteral("/x/Camera1"), QStringLiteral(".ims"), 3),
              QStringLiteral("/x/Camera1-3.ims"));
    EXPECT_EQ(ImageWriterFile::makeFilenameFrom(QStringLiteral("/x/Camera1"), QString(), 3),
              QStringLiteral("/x/Camera1-3."));
    // Percent signs in a folder name must survive. Filling the name in by successive arg() calls
    // would take the %1 of the path for a place to fill.
    EXPECT_EQ(ImageWriterFile::makeFilenameFrom(QStringLiteral("/x/Run%2%1/Camera1"), QStringLiteral("ims"), 3),
              QStringLiteral("/x/Run%2%1/Camera1-3.ims"));
    EXPECT_EQ(MessageOf([] { ImageWriterFile::makeFilenameFrom(QString(), QStringLiteral("ims"), 1); }),
              QStringLiteral("Invalid argument: 'baseName.isEmpty()'"));
    // File numbers start at 1, so 0 is refused like an empty base name.
    EXPECT_EQ(MessageOf([] { ImageWriterFile::makeFilenameFrom(QStringLiteral("/x"), QStringLiteral("ims"), 0); }),
              QStringLiteral("Invalid argument: '!index'"));

    Folder folder;
    ImageWriterFile writer(0, 0);
    // The calls follow the order the writer demands: a name before open, open before write, and
    // settings changed only while the file is closed.
    EXPECT_EQ(MessageOf([&] { writer.open(); }), QStringLiteral("No filename assigned"));
    EXPECT_EQ(MessageOf([&] { writer.write("a", 1); }), QStringLiteral("File is not open"));
    writer.setFileName(folder.Path(QStringLiteral("C")), QStringLiteral("ims"));
    ASSERT_TRUE(writer.open());
    // Asking for 0 permits gives the default of 16, since with none no write could go ahead.
    EXPECT_EQ(SetApi::Private::writeSemaphorePermits(), 16u);
    EXPECT_EQ(MessageOf([&] { writer.write(nullptr, 1); }), QStringLiteral("Null buffer or size"));
    EXPECT_EQ(MessageOf([&] { writer.setMaxFileSize(5); }), QStringLiteral("File is already open"));
    EXPECT_EQ(MessageOf([&] { writer.setCompressor(QStringLiteral("LZ4"), -1, 1); }),
              QStringLiteral("File is already open"));
    writer.close();
    // Neither setCompressor nor open looks the codec up. An unknown name comes to light at the
    // first write, after the file has been created.
    writer.setCompressor(QStringLiteral("NoCodec"), -1, 1);
    ASSERT_TRUE(writer.open());
    EXPECT_EQ(MessageOf([&] { writer.write("a", 1); }), QStringLiteral("Failed to initialize compressor 'NoCodec'"));
}

// Writers with other permit counts open while others write: every write ends, and every frame
// lands where its entry says.
TEST(ImageWriterFileTest, SemaphoreReplacedWhileWriting)
{
    Folder folder;
    std::vector<std::thread> threads;
    // Sized before the threads start and not resized later. Each thread appends to its own element
    // only, so the lists need no lock.
    std::vector<std::vector<FrameDescriptor>> written(6);
    // The thread number is copied into the lambda because the loop changes it. Everything else is
    // taken by reference, which holds because all threads are joined before these variables go
    // away.
    for (unsigned t = 0; t < written.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                // The permit counts run through 1, 2 and 3, shifted by thread: thread 0 asks for
                // 1, 2, 3, 1, 2 and thread 1 for 2, 3, 1, 2, 3. Writers opening side by side thus
                // keep asking for different counts.
                ImageWriterFile writer(0, 1 + (t + unsigned(round)) % 3);
                writer.setFileName(folder.Path(QStringLiteral("T%1_%2").arg(t).arg(round)), QStringLiteral("ims"));
                if (!writer.open())
                    return;
                const QByteArray frame = Pattern(64, char(t));
                for (int k = 0; k < 20; ++k)
                    written[t].push_back(writer.write(frame.constData(), 64));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& descriptors : written) {
        // Five rounds of 20 frames make 100 entries. A thread whose writer failed to open returns
        // early and is noticed here.
        ASSERT_EQ(descriptors.size(), 100u);
        // Each round starts a new file, so the offset starts again after 20 frames: entry 19 lies
        // at 1216 and entry 20 at 0.
        for (std::size_t k = 0; k < descriptors.size(); ++k)
            EXPECT_EQ(descriptors[k], (FrameDescriptor{1, 64 * (k % 20), 64}));
    }
    // Which writer opened last is up to the scheduler, so the final count is known only as a range
    // from 1 to 3.
    EXPECT_GE(SetApi::Private::writeSemaphorePermits(), 1u);
    EXPECT_LE(SetApi::Private::writeSemaphorePermits(), 3u);
}

} // namespace

} // namespace image_writer_file_test_file
