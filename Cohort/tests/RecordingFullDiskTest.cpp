// What a full disk costs the recording writers. The disk fills (a file-size limit in a child
// process) before the first frame, after some frames, in the last bytes of a side stream, while
// the index or table of contents is started, or only at the close. Every writer reports the
// failure, every image stored before it reads back bit for bit with its attributes (through the
// set factory, or the stream readers where a writer makes no set), and no temporary or cut file
// is left behind.
#include "RecordingTestSupport.h"
#include "SideStreamTestSupport.h"

#include "Cohort/BufferStreamWriter.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/ParallelFrameWriter.h"
#include "Cohort/ReaderWriter/C_AttributeReader.h"
#include "Cohort/ReaderWriter/ImsFrameReader.h"
#include "Cohort/RecordingWriterAdapters.h"
#include "Cohort/StreamSet.h"
#include "Cohort/StreamSetIndex.h"
#include "Cohort/StreamSetWriter.h"

#include "Keel/UnmanagedMemory.h"
#include "Keel/tests/QStringPrinter.h"

#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/FrameDecoders/Raw16.h"
#include "Tessera/FrameTransformerChain.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/Mask.h"
#include "Tessera/RecordedFrame.h"
#include "Tessera/RecordedImage.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSize>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace recording_full_disk_test_file {

namespace {

using SideStreamTest::ChildOutcome;
using SideStreamTest::Folder;

enum class Writer
{
    ImageStream,
    ParallelFrames,
    AttributeStream,
    RecordedFrames,
    ImageBuffers,
    Queued,
};

const char* NameOf(Writer writer)
{
    switch (writer) {
    case Writer::ImageStream:
        return "image stream";
    case Writer::ParallelFrames:
        return "parallel frames";
    case Writer::AttributeStream:
        return "attribute stream";
    case Writer::RecordedFrames:
        return "recorded frames";
    case Writer::ImageBuffers:
        return "image buffers";
    case Writer::Queued:
        return "queued recording";
    }
    return "";
}

// The images of a recording: per camera a frame of 16-bit pixels, a text attribute and an array
// attribute of samples, and a text attribute of the image.
struct Layout
{
    QSize frame;
    unsigned int cameras;
    unsigned int samples;
    unsigned int images;
};

// Large frames: the data files are the largest files (the frames stay below the size a buffered
// file would have kept back). Small frames with long attribute arrays: the attribute streams are,
// and the tables of contents where a writer has no attributes.
const Layout DataFirst{QSize(96, 64), 2, 0, 12};
const Layout SideStreamFirst{QSize(4, 2), 2, 256, 40};

std::uint64_t FrameBytes(const Layout& layout)
{
    return 2ull * std::uint64_t(layout.frame.width()) * std::uint64_t(layout.frame.height());
}

std::vector<unsigned short> Pixels(unsigned int image, unsigned int camera, const QSize& size)
{
    std::vector<unsigned short> pixels(std::size_t(size.width()) * std::size_t(size.height()));
    for (std::size_t p = 0; p < pixels.size(); ++p)
        pixels[p] = static_cast<unsigned short>(7919u * image + 1049u * camera + 31u * p);
    return pixels;
}

bool MaskValue(unsigned int image, unsigned int camera, std::size_t p)
{
    return (image + camera + p) % 3 != 0;
}

QString CameraText(unsigned int image, unsigned int camera)
{
    return QStringLiteral("image %1 camera %2").arg(image).arg(camera);
}

std::vector<double> Samples(const Layout& layout, unsigned int image, unsigned int camera)
{
    std::vector<double> samples(layout.samples);
    for (std::size_t s = 0; s < samples.size(); ++s)
        samples[s] = 1000.0 * image + 100.0 * camera + double(s) + 0.5;
    return samples;
}

void SetFrameAttributes(DataObjects::Attributes& attributes, const Layout& layout, unsigned int image,
                        unsigned int camera)
{
    attributes.setAttribute({"Camera", DataObjects::AttributeValue(CameraText(image, camera))});
    if (layout.samples != 0)
        attributes.setAttribute({"Samples", DataObjects::AttributeValue(Samples(layout, image, camera))});
}

DataObjects::AttributesContainer FrameAttributes(const Layout& layout, unsigned int image, unsigned int camera)
{
    DataObjects::AttributesContainer attributes;
    SetFrameAttributes(attributes, layout, image, camera);
    return attributes;
}

DataObjects::RecordedImage Recorded(const Layout& layout, unsigned int image, const std::vector<QSize>& sizes)
{
    DataObjects::RecordedImage recorded;
    for (unsigned int c = 0; c < sizes.size(); ++c) {
        recorded.append(std::make_unique<DataObjects::RecordedFrame>(
            sizes[c], RecordingTest::BlockOf(RecordingTest::Raw16Bytes(Pixels(image, c, sizes[c]))),
            std::make_unique<DataObjects::FrameDecoder::Raw16>(), DataObjects::FrameTransformerChain()));
        SetFrameAttributes(recorded.frameAttributes(c), layout, image, c);
    }
    recorded.globalAttributes().setAttribute({"Image", DataObjects::AttributeValue(QString::number(image))});
    return recorded;
}

DataObjects::RecordedImage Recorded(const Layout& layout, unsigned int image)
{
    return Recorded(layout, image, std::vector<QSize>(layout.cameras, layout.frame));
}

// With a mask in every frame.
DataObjects::ImageBuffer<unsigned short> Buffered(const Layout& layout, unsigned int image)
{
    std::vector<DataObjects::Image<unsigned short>> frames;
    for (unsigned int c = 0; c < layout.cameras; ++c) {
        DataObjects::Image<unsigned short> frame(unsigned(layout.frame.width()), unsigned(layout.frame.height()), true);
        const std::vector<unsigned short> pixels = Pixels(image, c, layout.frame);
        std::copy(pixels.begin(), pixels.end(), frame.GetImageData().GetRawPointer());
        for (std::size_t p = 0; p < pixels.size(); ++p)
            frame.GetMask().GetRawPointer()[p] = MaskValue(image, c, p);
        frames.push_back(std::move(frame));
    }
    DataObjects::AttributesContainer global;
    global.setAttribute({"Image", DataObjects::AttributeValue(QString::number(image))});
    DataObjects::ImageBuffer<unsigned short> buffer(std::move(frames), global);
    for (unsigned int c = 0; c < layout.cameras; ++c)
        SetFrameAttributes(buffer.getFrame(c).GetAttributes(), layout, image, c);
    return buffer;
}

// One character per image, '+' stored and '-' refused, then a line with the failures.
struct Run
{
    std::string marks;
    QStringList failures;

    std::string text() const { return marks + '\n' + failures.join(QLatin1Char('\n')).toStdString(); }
};

void Attempt(Run& run, const std::function<void()>& action, bool marked = true)
{
    try {
        action();
        if (marked)
            run.marks += '+';
    } catch (const RTE::Exception& e) {
        if (marked)
            run.marks += '-';
        run.failures << e.message();
    }
}

// Records the images; beforeClose runs once they are all written (or refused), before the writer
// finishes its files.
Run Record(Writer writer, const Layout& layout, const QString& path, const std::function<void()>& beforeClose)
{
    Run run;
    const auto images = [&](const std::function<void(unsigned int)>& store) {
        for (unsigned int k = 0; k < layout.images; ++k)
            Attempt(run, [&] { store(k); });
        beforeClose();
    };
    switch (writer) {
    case Writer::ImageStream: {
        QDir().mkpath(path);
        SetApi::ImageWriter stream(unsigned(layout.frame.width()), unsigned(layout.frame.height()), 1,
                                   SetApi::ImageWriter::BPP_WORD, QString());
        bool open = false;
        Attempt(run, [&] { stream.Open(path + QStringLiteral("/Camera")); open = true; }, false);
        if (open)
            images([&](unsigned int k) {
                std::vector<unsigned short> pixels = Pixels(k, 0, layout.frame);
                stream.AppendFrame(RTE::UnmanagedMemory(pixels.data(), pixels.size() * 2));
            });
        stream.Close();
        break;
    }
    case Writer::ParallelFrames: {
        QDir().mkpath(path);
        std::vector<std::shared_ptr<DataObjects::RecordedFrameWriter>> sinks;
        bool open = true;
        for (unsigned int c = 0; c < layout.cameras && open; ++c) {
            auto sink = std::make_shared<SetApi::Private::GeneralImageWriter>(
                unsigned(layout.frame.width()), unsigned(layout.frame.height()), SetApi::ImageWriter::BPP_WORD,
                QString());
            sink->SetDestination(path + QStringLiteral("/Frame%1").arg(c));
            open = false;
            Attempt(run, [&] { sink->open(); open = true; }, false);
            sinks.push_back(sink);
        }
        if (open) {
            SetApi::ParallelFrameWriter parallel(sinks);
            images([&](unsigned int k) {
                const QList<QString> errors = parallel.write(Recorded(layout, k));
                if (!errors.isEmpty())
                    RTE_THROW(RTE::Exception, QStringList(errors).join(QLatin1Char('\n')));
            });
        }
        // The streams close with their writers.
        break;
    }
    case Writer::AttributeStream: {
        QDir().mkpath(path);
        SetApi::Private::AttributeRecordingWriter stream;
        stream.SetDestination(path + QStringLiteral("/MetaData0"));
        bool open = false;
        Attempt(run, [&] { stream.open(false); open = true; }, false);
        if (open) {
            unsigned int stored = 0;
            // As the recording drives it: a failed image is taken back.
            images([&](unsigned int k) {
                try {
                    stream.write(FrameAttributes(layout, k, 0), false);
                    ++stored;
                } catch (const RTE::Exception&) {
                    stream.rollBackTo(stored);
                    throw;
                }
            });
            Attempt(run, [&] { stream.close(); }, false);
        }
        break;
    }
    case Writer::RecordedFrames:
    case Writer::ImageBuffers: {
        SetApi::BufferStreamWriter recording(path, SetApi::I_Set::SET_TYPE_IMAGE_RECORDING, 0);
        images([&](unsigned int k) {
            if (writer == Writer::RecordedFrames)
                recording.Store(Recorded(layout, k));
            else
                recording.Store(Buffered(layout, k));
        });
        Attempt(run, [&] { recording.Close(); }, false);
        break;
    }
    case Writer::Queued: {
        SetApi::StreamSetWriter recording(path, 0);
        for (unsigned int k = 0; k < layout.images; ++k)
            recording.store(std::make_shared<const DataObjects::RecordedImage>(Recorded(layout, k)));
        recording.stop();
        recording.waitUntilDone();
        beforeClose();
        recording.close();
        if (recording.hasError())
            run.failures << recording.errorText();
        break;
    }
    }
    return run;
}

std::vector<QFileInfo> FilesBelow(const QString& folder)
{
    std::vector<QFileInfo> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.push_back(QFileInfo(it.next()));
    return files;
}

// The size of the largest file that a run without limit leaves.
qint64 LargestFileLeft(Writer writer, const Layout& layout)
{
    Folder folder;
    const QString path = folder.Path(QStringLiteral("Rec"));
    Record(writer, layout, path, [] {});
    qint64 largest = 0;
    for (const QFileInfo& file : FilesBelow(path))
        largest = std::max(largest, file.size());
    return largest;
}

// The size of the largest file the process holds open, the unnamed file of a save file included.
qint64 LargestOpenFile()
{
    qint64 largest = 0;
    for (const QString& handle : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System)) {
        struct stat status;
        if (::stat(QStringLiteral("/proc/self/fd/%1").arg(handle).toLocal8Bit().constData(), &status) == 0 &&
            S_ISREG(status.st_mode))
            largest = std::max(largest, qint64(status.st_size));
    }
    return largest;
}

// The disk fills just before the close: no file may grow beyond the largest one open.
void FillTheDisk()
{
    const rlim_t size = rlim_t(LargestOpenFile());
    const rlimit cap{size, size};
    if (::setrlimit(RLIMIT_FSIZE, &cap) != 0)
        throw std::runtime_error("no file-size limit");
}

enum class Fill
{
    BeforeFirstFrame,
    AfterFrames,
    SideStreamTail,
    Start,
    AtClose,
};

struct Case
{
    Writer writer;
    Fill fill;
    // Frames before the disk fills, or bytes cut from the end of the largest side stream.
    unsigned int count;
};

std::string Describe(const Case& c)
{
    const char* fills[] = {"before the first frame", "after frames", "in the last bytes of a side stream",
                           "at the start of the index or table of contents", "at the close"};
    return std::string(NameOf(c.writer)) + ", " + fills[int(c.fill)] + " " + std::to_string(c.count);
}

const Layout& LayoutOf(const Case& c)
{
    const bool sideStream =
        c.writer == Writer::AttributeStream || c.fill == Fill::SideStreamTail || c.fill == Fill::AtClose;
    return sideStream ? SideStreamFirst : DataFirst;
}

std::uint64_t LimitOf(const Case& c)
{
    const Layout& layout = LayoutOf(c);
    switch (c.fill) {
    case Fill::BeforeFirstFrame:
        return FrameBytes(layout) / 2;
    case Fill::AfterFrames:
        return c.count * FrameBytes(layout) + FrameBytes(layout) / 2;
    case Fill::SideStreamTail:
        return std::uint64_t(LargestFileLeft(c.writer, layout)) - c.count;
    case Fill::Start:
        // Above the set file, below a header or an index.
        return 700;
    case Fill::AtClose:
        // Lowered before the close.
        return std::uint64_t(1) << 40;
    }
    return 0;
}

void ExpectStream(const QString& prefix, const Layout& layout, unsigned int camera, unsigned int images)
{
    SetApi::ImsFrameReader reader;
    reader.Open(prefix);
    ASSERT_EQ(reader.GetImageCount(), images);
    for (unsigned int k = 0; k < images; ++k) {
        std::vector<unsigned short> pixels(std::size_t(layout.frame.width()) * std::size_t(layout.frame.height()));
        reader.LoadFrame(k, 0, pixels.data());
        EXPECT_EQ(pixels, Pixels(k, camera, layout.frame)) << "image " << k << " camera " << camera;
    }
}

void ExpectAttributeStream(const QString& prefix, const Layout& layout, unsigned int images)
{
    SetApi::Private::C_AttributeReader reader;
    reader.Open(prefix);
    for (unsigned int k = 0; k <= images; ++k) {
        SideStreamTest::RecordingSink sink;
        reader.ReadAttributes(k, sink);
        if (k == images) {
            EXPECT_TRUE(sink.calls.empty()) << "image " << k;
            continue;
        }
        EXPECT_EQ(sink.Text(QStringLiteral("Camera")), CameraText(k, 0));
        EXPECT_EQ(sink.Values(QStringLiteral("Samples")), Samples(layout, k, 0));
    }
}

// Through the set factory, as a user opens a recording; frames of the given sizes, per camera.
void ExpectSet(Writer writer, const QString& path, const Layout& layout, const std::vector<QSize>& sizes,
               unsigned int images)
{
    SetApi::C_SetFactory::Instance().EnableCache(false);
    const std::shared_ptr<SetApi::Private::StreamSet> set =
        SetApi::Private::CastToStreamSet(SetApi::C_SetFactory::Instance().Open(path, false));
    EXPECT_FALSE(set->IsCorrupt());
    ASSERT_EQ(set->getSize(), images);
    for (unsigned int k = 0; k < images; ++k) {
        SCOPED_TRACE(testing::Message() << "image " << k);
        const std::unique_ptr<BufferApi::I_Buffer> buffer = set->LoadBuffer(k);
        ASSERT_EQ(buffer->GetNumberOfFrames(), sizes.size());
        EXPECT_EQ(BufferApi::C_BufferAttributes(buffer.get()).GetString("Image"), QString::number(k));
        for (unsigned int c = 0; c < sizes.size(); ++c) {
            SCOPED_TRACE(testing::Message() << "camera " << c);
            BufferApi::I_Frame* frame = buffer->GetFrame(c);
            const std::vector<unsigned short> expected = Pixels(k, c, sizes[c]);
            std::vector<unsigned short> pixels;
            std::vector<bool> maskAsStored;
            for (std::size_t p = 0; p < expected.size(); ++p) {
                const unsigned x = unsigned(p % std::size_t(sizes[c].width()));
                const unsigned y = unsigned(p / std::size_t(sizes[c].width()));
                pixels.push_back(static_cast<unsigned short>(frame->GetValue(0, x, y, 0)));
                maskAsStored.push_back(frame->IsValid(x, y, 0) == MaskValue(k, c, p));
            }
            EXPECT_EQ(pixels, expected);
            if (writer == Writer::ImageBuffers) {
                EXPECT_EQ(maskAsStored, std::vector<bool>(expected.size(), true));
            }
            BufferApi::C_FrameAttributes attributes(frame);
            EXPECT_EQ(attributes.GetString("Camera"), CameraText(k, c));
            std::vector<double> samples(layout.samples);
            if (layout.samples != 0)
                attributes.GetArray("Samples", layout.samples, BufferApi::DT_DOUBLE, samples.data());
            EXPECT_EQ(samples, Samples(layout, k, c));
        }
    }
}

// No file that a save file leaves while it is written, nor a table of contents that ends in a
// cut entry or names other images than those stored.
void ExpectNoCutFiles(const QString& path, unsigned int images)
{
    const QStringList kept = {QStringLiteral("ims"), QStringLiteral("attr"), QStringLiteral("scales"),
                              QStringLiteral("xml"), QStringLiteral("sfn")};
    for (const QFileInfo& file : FilesBelow(path)) {
        SCOPED_TRACE(file.fileName().toStdString());
        EXPECT_TRUE(kept.contains(file.suffix()));
        if (file.fileName().endsWith(QStringLiteral("-0.ims"))) {
            EXPECT_EQ(file.size(), 1024 + 20 * qint64(images));
        }
    }
}

TEST(RecordingFullDisk, EveryWriterKeepsTheImagesStoredBeforeTheDiskFilled)
{
    std::vector<Case> cases;
    for (const Writer writer : {Writer::ImageStream, Writer::ParallelFrames, Writer::AttributeStream,
                                Writer::RecordedFrames, Writer::ImageBuffers, Writer::Queued}) {
        // An attribute stream holds no frames: its own images fill the disk in its last bytes.
        if (writer != Writer::AttributeStream) {
            cases.push_back({writer, Fill::BeforeFirstFrame, 0});
            for (const unsigned int frames : {1u, 3u, 10u})
                cases.push_back({writer, Fill::AfterFrames, frames});
        }
        for (const unsigned int bytes : {1u, 100u, 300u})
            cases.push_back({writer, Fill::SideStreamTail, bytes});
        cases.push_back({writer, Fill::Start, 0});
        cases.push_back({writer, Fill::AtClose, 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c));
        const Layout& layout = LayoutOf(c);
        const std::uint64_t limit = LimitOf(c);
        Folder folder;
        const QString path = folder.Path(QStringLiteral("Rec"));
        const ChildOutcome outcome = SideStreamTest::WriteWithFileSizeLimit(limit, [&] {
            const std::function<void()> beforeClose = c.fill == Fill::AtClose ? FillTheDisk : [] {};
            return Record(c.writer, layout, path, beforeClose).text();
        });
        if (outcome.code == ChildOutcome::Unavailable)
            GTEST_SKIP() << "no file-size limit here";
        ASSERT_EQ(outcome.code, ChildOutcome::Returned) << outcome.message;
        const std::string marks = outcome.message.substr(0, outcome.message.find('\n'));
        const std::string failures = outcome.message.substr(marks.size() + 1);

        // Images refused after the first refusal may follow; none is stored after it.
        const auto stored = unsigned(std::count(marks.begin(), marks.end(), '+'));
        EXPECT_EQ(std::min(marks.find('-'), marks.size()), stored) << marks;
        unsigned int images = stored;
        if (c.writer == Writer::Queued) {
            const std::shared_ptr<SetApi::I_Set> set =
                QFileInfo::exists(SetApi::getStreamSetConfigurationName(path))
                    ? SetApi::C_SetFactory::Instance().Open(path, false)
                    : nullptr;
            images = set ? set->getSize() : 0;
        }
        switch (c.fill) {
        case Fill::BeforeFirstFrame:
        case Fill::Start:
            EXPECT_EQ(images, 0u);
            break;
        case Fill::AfterFrames:
            EXPECT_EQ(images, c.count);
            break;
        case Fill::SideStreamTail:
            EXPECT_GE(images, 1u);
            EXPECT_LT(images, layout.images);
            break;
        case Fill::AtClose:
            // The close needs no room that the images did not hold already.
            EXPECT_EQ(images, layout.images);
            break;
        }
        if (c.fill == Fill::AtClose)
            EXPECT_EQ(failures, std::string());
        else
            EXPECT_NE(failures, std::string());

        ExpectNoCutFiles(path, images);
        if (c.fill == Fill::Start) {
            // Nothing that looks like a stream was started: no table of contents, no attribute
            // stream, and no index cut short.
            EXPECT_FALSE(QFileInfo::exists(SetApi::getStreamSetConfigurationName(path)));
            for (const QFileInfo& file : FilesBelow(path))
                EXPECT_FALSE(file.fileName().endsWith(QStringLiteral(".ims")) ||
                             file.fileName().endsWith(QStringLiteral(".attr")))
                    << file.fileName().toStdString();
            continue;
        }
        switch (c.writer) {
        case Writer::ImageStream:
            ExpectStream(path + QStringLiteral("/Camera"), layout, 0, images);
            break;
        case Writer::ParallelFrames:
            for (unsigned int camera = 0; camera < layout.cameras; ++camera)
                ExpectStream(path + QStringLiteral("/Frame%1").arg(camera), layout, camera, images);
            break;
        case Writer::AttributeStream:
            ExpectAttributeStream(path + QStringLiteral("/MetaData0"), layout, images);
            break;
        default:
            ExpectSet(c.writer, path, layout, std::vector<QSize>(layout.cameras, layout.frame), images);
            break;
        }
    }
}

// Four cameras into a queued recording whose third camera's data file fills after 50 images:
// the other cameras' frames of the failed images are taken back with them, the failures are in
// the error text, and the set holds the 50 images whole.
TEST(RecordingFullDisk, FourCameraQueuedRecordingOntoADiskThatFillsAfterFiftyImages)
{
    const Layout layout{QSize(32, 32), 4, 8, 60};
    const std::vector<QSize> sizes = {QSize(32, 32), QSize(32, 32), QSize(64, 32), QSize(32, 32)};
    const std::uint64_t largeFrame = 2 * 64 * 32;
    Folder folder;
    const QString path = folder.Path(QStringLiteral("Four"));
    const ChildOutcome outcome = SideStreamTest::WriteWithFileSizeLimit(50 * largeFrame + largeFrame / 2, [&] {
        SetApi::StreamSetWriter recording(path, 0);
        for (unsigned int k = 0; k < layout.images; ++k)
            recording.store(std::make_shared<const DataObjects::RecordedImage>(Recorded(layout, k, sizes)));
        recording.close();
        return recording.errorText().toStdString();
    });
    if (outcome.code == ChildOutcome::Unavailable)
        GTEST_SKIP() << "no file-size limit here";
    ASSERT_EQ(outcome.code, ChildOutcome::Returned) << outcome.message;
    const QString errors = QString::fromStdString(outcome.message);
    EXPECT_EQ(errors.count(QStringLiteral("Failed to write image: ")), 10) << outcome.message;
    // With the system's reason, which cutting the frame back must not clear.
    EXPECT_EQ(errors.count(QStringLiteral("File too large")), 10) << outcome.message;

    ExpectNoCutFiles(path, 50);
    ExpectSet(Writer::Queued, path, layout, sizes, 50);
}

} // namespace

} // namespace recording_full_disk_test_file
