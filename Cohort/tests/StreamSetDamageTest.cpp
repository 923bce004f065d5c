// Damaged stream sets read in a child process each, so that their time and memory are measured on
// their own and a runaway read cannot take the machine: IMS header fields and entry sizes set to
// edge values, and every file of small sets cut at every length and repaired. Every step answers or
// raises RTE::Exception, within the time and memory that the files' own size allows.
#include "SideStreamTestSupport.h"
#include "StreamSetTestSupport.h"

#include "Cohort/ReaderWriter/ImsStreamLayout.h"
#include "Cohort/RepairCorruptStreamSet.h"
#include "Cohort/StreamSet.h"

#include "Keel/tests/ChildPeakMemory.h"
#include "Stratum/I_Buffer.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/Variant.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace stream_set_damage_test_file {

namespace {

using namespace StreamSetFolders;
using SetApi::Private::ImsHeaderBytes;
using SetApi::Private::StreamSet;
using SideStreamFixtures::AttrText;
using SideStreamTest::Folder;

// Sanitizers slow every step down and keep freed memory in quarantine.
#ifdef BRINDLE_CHILD_SANITIZED
constexpr int Slowdown = 5;
#else
constexpr int Slowdown = 1;
#endif

using Files = std::map<QString, QByteArray>;

Files ReadFolder(const QString& folder)
{
    Files files;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        files[name] = SideStreamTest::ReadBytes(folder + QLatin1Char('/') + name);
    return files;
}

// The set's folder emptied and filled with the files; its ".set" file stays.
void WriteFolder(const QString& folder, const Files& files)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (const auto& [name, bytes] : files)
        ImsFixtures::WriteFile(folder + QLatin1Char('/') + name, bytes);
}

// How a step ended: empty when it answered or raised RTE::Exception in time, else what went
// wrong, named after the step. The time is the processor time the step took, which other work
// on a busy machine does not stretch.
std::string Outcome(const char* name, std::chrono::milliseconds limit, const std::function<void()>& step)
{
    const std::clock_t start = std::clock();
    std::string wrong;
    try {
        step();
    } catch (const RTE::Exception&) {
    } catch (const std::exception& e) {
        wrong = std::string(" ") + name + " threw " + e.what() + ";";
    }
    const auto took = std::chrono::milliseconds((std::clock() - start) * 1000 / CLOCKS_PER_SEC);
    if (took > limit)
        wrong += std::string(" ") + name + " took " + std::to_string(took.count()) + " ms;";
    return wrong;
}

// A set of 1 x 1 word frames, two images, whose global attributes carry a device signal in each
// image, so that its traces come from the attributes of every image.
void OneByOneSet(Builder& set, unsigned cameras)
{
    for (unsigned c = 0; c < cameras; ++c)
        set.addFrameStream(1, 1, 2);
    const std::vector<SideStreamFixtures::AttrItem> device = {
        {AttrText, "DevDataSources", "1"}, {AttrText, "DevDataName0", "Pressure"}};
    set.addAttributes(-1, {device, device});
    set.save();
}

// Sets a u32 field of the file at its offset.
void Patch(const QString& file, std::size_t offset, std::uint32_t value)
{
    QByteArray bytes = SideStreamTest::ReadBytes(file);
    ASSERT_GE(std::size_t(bytes.size()), offset + 4);
    qToLittleEndian(value, bytes.data() + offset);
    ImsFixtures::WriteFile(file, bytes);
}

struct HeaderField
{
    const char* name;
    std::size_t offset;
};

// The header fields at their offsets in the table of contents, and the size of its first entry
// (file index, offset, then size).
const HeaderField HeaderFields[] = {
    {"image count", offsetof(ImsHeaderBytes, imageCount)},
    {"frames per image", offsetof(ImsHeaderBytes, framesPerImage)},
    {"width", offsetof(ImsHeaderBytes, width)},
    {"height", offsetof(ImsHeaderBytes, height)},
    {"bits per pixel", offsetof(ImsHeaderBytes, bitsPerPixel)},
    {"frame depth", offsetof(ImsHeaderBytes, frameDepth)},
    {"size of entry 0", SetApi::Private::ImsHeaderSize + sizeof(std::uint32_t) + sizeof(std::uint64_t)},
};

struct HostileHeader
{
    unsigned cameras;
    HeaderField field;
    std::uint32_t value;
};

void PrintTo(const HostileHeader& c, std::ostream* os)
{
    *os << "camera " << c.cameras << " of " << c.cameras << ", " << c.field.name << " " << c.value;
}

std::vector<HostileHeader> HostileHeaders()
{
    std::vector<HostileHeader> cases;
    for (const unsigned cameras : {1u, 2u})
        for (const HeaderField& field : HeaderFields)
            for (const std::uint32_t value : {0u, 1u, 0xFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu})
                cases.push_back({cameras, field, value});
    return cases;
}

class HostileImsHeader : public ::testing::TestWithParam<HostileHeader>
{
};

// Loads, attributes and traces of every image the set promises either read what the files hold or
// raise RTE::Exception, each within 100 ms of processor time, and the whole read grows memory by
// less than 64 MB. The set promises no more images than its streams' entries hold.
TEST_P(HostileImsHeader, ReadsWhatTheFilesHoldInBoundedTimeAndMemory)
{
    const HostileHeader& c = GetParam();
    Folder folder;
    Builder set(folder.Path(QStringLiteral("hostile")));
    OneByOneSet(set, c.cameras);
    Patch(set.file(QStringLiteral("Camera%1-0.ims").arg(c.cameras)), c.field.offset, c.value);

    const std::chrono::milliseconds limit(100 * Slowdown);
    const ChildOutcome outcome = RunInChild([&] {
        // A read that runs away ends the child, and with it the test.
        alarm(10 * Slowdown);
        const std::unique_ptr<StreamSet> opened = StreamSet::Open(set.path());
        unsigned int size = 0;
        std::string wrong = Outcome("open", limit, [&] { size = opened->getSize(); });
        if (size > 2)
            wrong += " promises " + std::to_string(size) + " images;";
        for (unsigned int image = 0; image < std::max(size, 1u); ++image) {
            wrong += Outcome("LoadBuffer", limit, [&] { opened->LoadBuffer(image); });
            wrong += Outcome("GetAttributes", limit, [&] { opened->GetAttributes(image); });
            wrong += Outcome("load", limit, [&] { opened->load(image); });
        }
        wrong += Outcome("loadTraces", limit, [&] { opened->loadTraces(); });
        return wrong;
    });
    EXPECT_EQ(outcome.answer, "");
    EXPECT_LT(outcome.growthMegabytes, 64 * Slowdown);
}

INSTANTIATE_TEST_SUITE_P(Fields, HostileImsHeader, ::testing::ValuesIn(HostileHeaders()));

// Each camera's header fits its own stream, but the frames of one camera padded to the width of
// the other would make images of far more than the set's files: a buffer or a data object of
// such an image is refused before anything is made, while the attributes still read.
TEST(StreamSetDamage, FramesPaddedBeyondTheSetsFilesAreRefused)
{
    Folder folder;
    Builder set(folder.Path(QStringLiteral("padded")));
    set.addFrameStream(1, 1, 1, Pixel::Word, 100);
    set.addFrameStream(1, 1, 1);
    set.save();
    Patch(set.file(QStringLiteral("Camera2-0.ims")), offsetof(ImsHeaderBytes, width), 500000);
    const std::unique_ptr<StreamSet> opened = StreamSet::Open(set.path());
    ASSERT_EQ(opened->getSize(), 1u);
    const QString refusal = QStringLiteral("Images of 101 frames of 500000 x 1 pixels in 1 plane(s) are more than the "
                                           "files of %1 hold.")
                                .arg(SetApi::getStreamSetConfigurationName(set.path()));
    EXPECT_EQ(SideStreamTest::MessageOf([&] { opened->LoadBuffer(0); }), refusal);
    EXPECT_EQ(SideStreamTest::MessageOf([&] { opened->load(0u); }), refusal);
    EXPECT_EQ(opened->GetAttributes(0).frames.size(), 101u);
}

struct SmallSet
{
    const char* name;
    std::function<void(Builder&)> build;
};

void PrintTo(const SmallSet& s, std::ostream* os)
{
    *os << s.name;
}

class CutStreamSet : public ::testing::TestWithParam<SmallSet>
{
};

// Each file of the set cut at every length, one cut at a time: the set is opened, read, repaired
// with a dialog that agrees and read again, each cut within 5 s of processor time; the child whose
// cuts all read grows by less than 512 MB. Anything but RTE::Exception is reported with the file
// and length.
TEST_P(CutStreamSet, EveryFileCutAtEveryLengthReadsAndRepairs)
{
    // The set is written thousands of times, each time synced by the repair's writers: in memory,
    // where the system has a folder of it, the syncs cost nothing.
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    const QTemporaryDir folder(memory.isDir() && memory.isWritable() ? QStringLiteral("/dev/shm/cut-XXXXXX")
                                                                     : QDir::tempPath() + QStringLiteral("/cut-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    Builder set(folder.path() + QStringLiteral("/cut"));
    GetParam().build(set);
    const Files pristine = ReadFolder(set.path());
    ASSERT_FALSE(pristine.empty());
    for (const auto& [name, bytes] : pristine) {
        const ChildOutcome outcome = RunInChild([&, name = name, bytes = bytes] {
            std::string wrong;
            for (qsizetype length = 0; length < bytes.size() && wrong.empty(); ++length) {
                // A cut that runs away ends the child, and with it the test.
                alarm(30 * Slowdown);
                Files cut = pristine;
                cut[name] = bytes.left(length);
                WriteFolder(set.path(), cut);
                const auto reads = [&] {
                    const std::shared_ptr<StreamSet> opened(StreamSet::Open(set.path()));
                    StreamSetTest::ReadEverything(*opened, 1u << 20);
                    StreamSetTest::FakeRepairDialog dialog(true);
                    try {
                        SetApi::RepairCorruptStreamSet(opened, dialog);
                    } catch (const RTE::Exception&) {
                    }
                    StreamSetTest::ReadEverything(*opened, 1u << 20);
                };
                wrong = Outcome(qPrintable(QStringLiteral("cut at %1").arg(length)), std::chrono::seconds(5 * Slowdown), reads);
            }
            alarm(0);
            return wrong;
        });
        EXPECT_EQ(outcome.answer, "") << name.toStdString();
        EXPECT_LT(outcome.growthMegabytes, 512 * Slowdown) << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, CutStreamSet,
    ::testing::Values(SmallSet{"OneCamera",
                               [](Builder& set) {
                                   set.addFrameStream(4, 3, 2);
                                   set.save();
                               }},
                      SmallSet{"MaskAndScalarField",
                               [](Builder& set) {
                                   set.addFrameStream(2, 2, 2);
                                   set.addMaskStream(0, 2, 1, 2);
                                   set.addScalarField(0, "Vorticity", 2, 2, 2);
                                   set.save();
                               }},
                      SmallSet{"SideStreams", [](Builder& set) {
                                   set.addFrameStream(2, 1, 2);
                                   SideStreamFixtures::ScalesEntry scales;
                                   scales.x = {"0.5", "10", "mm", "X"};
                                   set.addScales(0, {scales});
                                   set.addAttributes(-1, {{{AttrText, "Run", "1"}}, {{AttrText, "Run", "2"}}});
                                   set.addAttributes(0, {{{AttrText, "Lens", "a"}}, {{AttrText, "Lens", "b"}}});
                                   set.addTraces({{0, "channel 1", {}, {}}}, {{{0, 1}, {1, 2}}}, {{0, 0, 1}, {1, 1, 1}});
                                   set.save();
                               }}),
    [](const ::testing::TestParamInfo<SmallSet>& info) { return std::string(info.param.name); });

} // namespace

} // namespace stream_set_damage_test_file
