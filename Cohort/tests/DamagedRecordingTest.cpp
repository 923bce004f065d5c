// Recordings of one, two and four cameras written by the recording writer, then damaged as an
// interrupted recording or a damaged folder leaves them: one camera's table of contents ends in a
// cut entry, its header counts other images than its entries, or its data file lacks frames. Each
// case compares the images that the set offers before and after the repair with the recorded ones,
// byte for byte, and checks the dialog, that a repair answering NotRepaired changed nothing in or
// beside the set's folder, and that a resolved set opens sound.
#include "RecordingTestSupport.h"
#include "SideStreamTestSupport.h"
#include "StreamSetTestSupport.h"

#include "Cohort/BufferStreamWriter.h"
#include "Cohort/RepairCorruptStreamSet.h"
#include "Cohort/StreamSet.h"

#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Keel/tests/StoreTestSupport.h"
#include "Tessera/Image.h"

#include <QDir>
#include <QFile>
#include <QSize>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace damaged_recording_test_file {

namespace {

using SetApi::RepairCorruptStreamSet;
using SetApi::RepairCorruptStreamSetState;
using SetApi::Private::StreamSet;
using SideStreamTest::Folder;
using SideStreamTest::ReadBytes;
using StreamSetTest::FakeRepairDialog;

constexpr unsigned Recorded = 5;
const QSize FrameSize(3, 2);

// Every pixel differs between images and cameras.
std::vector<unsigned short> Pixels(unsigned image, unsigned camera)
{
    std::vector<unsigned short> pixels(std::size_t(FrameSize.width() * FrameSize.height()));
    for (std::size_t p = 0; p < pixels.size(); ++p)
        pixels[p] = static_cast<unsigned short>(100 * image + 10 * camera + p + 1);
    return pixels;
}

using Images = std::vector<std::vector<std::vector<unsigned short>>>;

Images RecordedImages(unsigned count, unsigned cameras)
{
    Images images(count);
    for (unsigned image = 0; image < count; ++image)
        for (unsigned camera = 0; camera < cameras; ++camera)
            images[image].push_back(Pixels(image, camera));
    return images;
}

// The pixels of every image that the set offers, plane by plane.
Images Offered(const StreamSet& set, unsigned cameras)
{
    Images images(set.getSize());
    for (unsigned image = 0; image < images.size(); ++image)
        for (unsigned camera = 0; camera < cameras; ++camera) {
            const std::unique_ptr<DataObjects::ImageVariant> plane = set.loadPlane(image, camera, 0u);
            const auto& words = dynamic_cast<const DataObjects::Image<unsigned short>&>(*plane);
            std::vector<unsigned short> pixels;
            for (unsigned y = 0; y < words.GetHeight(); ++y)
                for (unsigned x = 0; x < words.GetWidth(); ++x)
                    pixels.push_back(words.GetPixel(x, y));
            images[image].push_back(pixels);
        }
    return images;
}

void Record(const QString& path, unsigned cameras)
{
    SetApi::BufferStreamWriter writer(path, SetApi::I_Set::SET_TYPE_IMAGE_RECORDING, 0);
    for (unsigned image = 0; image < Recorded; ++image) {
        DataObjects::RecordedImage recorded;
        for (unsigned camera = 0; camera < cameras; ++camera)
            recorded.append(std::make_unique<DataObjects::RecordedFrame>(
                FrameSize, RecordingTest::BlockOf(RecordingTest::Raw16Bytes(Pixels(image, camera))),
                std::make_unique<DataObjects::FrameDecoder::Raw16>(), DataObjects::FrameTransformerChain()));
        writer.Store(recorded);
    }
    writer.Close();
}

// The set's files: its ".set" file and those of its folder.
using Files = std::map<QString, QByteArray>;

Files FilesOf(const QString& path)
{
    Files files{{QStringLiteral(".set"), ReadBytes(path + QStringLiteral(".set"))}};
    for (const QString& name : QDir(path).entryList(QDir::Files | QDir::Hidden))
        files[name] = ReadBytes(path + QLatin1Char('/') + name);
    return files;
}

void WriteFiles(const QString& path, const Files& files)
{
    QDir().mkpath(path);
    for (const auto& [name, bytes] : files)
        ImsFixtures::WriteFile(name == QStringLiteral(".set") ? path + name : path + QLatin1Char('/') + name, bytes);
}

// A recording of the cameras as the writer leaves it, written once per camera count.
const Files& Pristine(unsigned cameras)
{
    static std::map<unsigned, Files> written;
    auto found = written.find(cameras);
    if (found == written.end()) {
        Folder folder;
        const QString path = folder.Path(QStringLiteral("recording"));
        Record(path, cameras);
        found = written.emplace(cameras, FilesOf(path)).first;
    }
    return found->second;
}

enum class Damage {
    // The header's image count set to the value.
    HeaderCount,
    // The first bytes of a further entry after the last one.
    CutEntryAppended,
    // The last entry cut to its first bytes.
    LastEntryCut,
    // The data file cut within the frame of the image that many before its end.
    DataFileCut,
    // The entry of the image of the value moved past the data file.
    EntryPastData,
};

struct Case
{
    unsigned cameras;
    Damage damage;
    // The image count, or the bytes of the cut entry.
    std::uint32_t value;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.cameras << (c.cameras == 1 ? " camera, " : " cameras, ");
    switch (c.damage) {
    case Damage::HeaderCount:
        *os << "header count " << c.value;
        break;
    case Damage::CutEntryAppended:
        *os << "a cut entry of " << c.value << " bytes appended";
        break;
    case Damage::LastEntryCut:
        *os << "the last entry cut to " << c.value << " bytes";
        break;
    case Damage::DataFileCut:
        *os << "the data file cut in the frame of image " << Recorded - c.value;
        break;
    case Damage::EntryPastData:
        *os << "the entry of image " << c.value << " past the data file";
        break;
    }
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const unsigned cameras : {1u, 2u, 4u}) {
        for (const std::uint32_t count : {0u, 1u, Recorded - 2, Recorded + 2, 0xFFFFFFFFu})
            cases.push_back({cameras, Damage::HeaderCount, count});
        for (const Damage damage : {Damage::CutEntryAppended, Damage::LastEntryCut})
            for (const std::uint32_t bytes : {1u, 12u, 19u})
                cases.push_back({cameras, damage, bytes});
        for (const std::uint32_t images : {1u, 2u})
            cases.push_back({cameras, Damage::DataFileCut, images});
        cases.push_back({cameras, Damage::EntryPastData, 2});
    }
    return cases;
}

class DamagedRecording : public ::testing::TestWithParam<Case>
{
};

TEST_P(DamagedRecording, OffersTheRecordedImagesAndARepairKeepsEveryWholeOne)
{
    const Case& c = GetParam();
    const QString camera = QStringLiteral("Frame%1").arg(c.cameras - 1);
    const QString tocName = camera + QStringLiteral("-0.ims");
    Files damaged = Pristine(c.cameras);
    QByteArray& toc = damaged[tocName];
    ASSERT_EQ(toc.size(), 1024 + 20 * int(Recorded));
    const QByteArray lastEntry = toc.right(20);
    const auto entryAt = [&](unsigned image) { return 1024 + 20 * int(image); };
    // What the set offers before the repair, what it holds whole, what the dialog tells of the
    // camera, and whether a repair can make the set sound.
    unsigned before = Recorded;
    unsigned whole = Recorded;
    QString finding;
    bool repairable = true;
    const auto lacking = [&](const char* rest) {
        return QStringLiteral("Corrupt images: The data files of the camera stream '%1' lack frames of image %2%3")
            .arg(camera)
            .arg(whole)
            .arg(QLatin1String(rest));
    };
    switch (c.damage) {
    case Damage::HeaderCount:
        qToLittleEndian(c.value, toc.data() + 4);
        before = c.value == 0 ? Recorded : std::min(c.value, Recorded);
        if (c.value != 0)
            finding = QStringLiteral("Corrupt images: The header of the camera stream '%1' counts %2 images, its table "
                                     "of contents holds %3.")
                          .arg(camera)
                          .arg(c.value)
                          .arg(Recorded);
        break;
    case Damage::CutEntryAppended:
    case Damage::LastEntryCut:
        if (c.damage == Damage::LastEntryCut) {
            toc.chop(20);
            before = whole = Recorded - 1;
            repairable = c.cameras == 1;
        }
        toc += lastEntry.left(int(c.value));
        finding = QStringLiteral("Corrupt images: The table of contents of the camera stream '%1' ends in %2 bytes "
                                 "that make no whole image.")
                      .arg(camera)
                      .arg(c.value);
        break;
    case Damage::DataFileCut: {
        before = whole = Recorded - c.value;
        const int at = entryAt(whole);
        const auto end = qFromLittleEndian<std::uint64_t>(toc.constData() + at + 4) +
                         qFromLittleEndian<std::uint64_t>(toc.constData() + at + 12);
        damaged[camera + QStringLiteral("-1.ims")].truncate(qsizetype(end - 1));
        finding = lacking(" and of every image after it.");
        repairable = c.cameras == 1;
        break;
    }
    case Damage::EntryPastData:
        before = whole = c.value;
        qToLittleEndian(std::uint64_t(1) << 40, toc.data() + entryAt(c.value) + 4);
        finding = lacking(" but hold later images. This can't be repaired.");
        repairable = false;
        break;
    }
    QStringList problems{finding};
    if (whole != Recorded && c.cameras > 1)
        problems << QStringLiteral("Corrupt images: At least one image of the recording is missing. The number of "
                                   "available images is reduced to the minimum of %1 from %2 recorded images.")
                        .arg(whole)
                        .arg(Recorded)
                 << QStringLiteral("Corrupt images: The camera stream '%1' holds %2 of the %3 recorded images.")
                        .arg(camera)
                        .arg(whole)
                        .arg(Recorded);
    else if (repairable)
        problems << QStringLiteral("Corrupt images: Repairing keeps the %1 whole images of the recording.").arg(whole);

    Folder folder;
    const QString path = folder.Path(QStringLiteral("damaged"));
    WriteFiles(path, damaged);
    const auto open = [&] {
        const std::shared_ptr<StreamSet> set(StreamSet::Open(path));
        EXPECT_EQ(Offered(*set, c.cameras), RecordedImages(before, c.cameras));
        return set;
    };
    if (finding.isEmpty()) {
        FakeRepairDialog dialog;
        EXPECT_EQ(RepairCorruptStreamSet(open(), dialog), RepairCorruptStreamSetState::NotCorrupt);
        EXPECT_TRUE(dialog.calls.isEmpty());
        return;
    }

    // Refused, or not offered: nothing of the set changes, from before it is opened on.
    const QStringList untouched = FileTest::digest(folder.Path(QString()));
    {
        const std::shared_ptr<StreamSet> set = open();
        ASSERT_TRUE(set->ReaderFindsCorrupt());
        FakeRepairDialog refusing(false);
        EXPECT_EQ(RepairCorruptStreamSet(set, refusing), RepairCorruptStreamSetState::NotRepaired);
        EXPECT_EQ(refusing.problems, problems);
        EXPECT_EQ(refusing.calls, repairable ? (QStringList{QStringLiteral("ShowProblems"), QStringLiteral("AskForRepair")})
                                             : (QStringList{QStringLiteral("ShowProblems"),
                                                            QStringLiteral("ReportNotRepairable %1").arg(path)}));
        EXPECT_EQ(FileTest::digest(folder.Path(QString())), untouched);
        EXPECT_EQ(Offered(*set, c.cameras), RecordedImages(before, c.cameras));
    }

    const std::shared_ptr<StreamSet> set = open();
    FakeRepairDialog agreeing(true);
    const RepairCorruptStreamSetState state = RepairCorruptStreamSet(set, agreeing);
    EXPECT_EQ(agreeing.problems, problems);
    if (!repairable) {
        EXPECT_EQ(state, RepairCorruptStreamSetState::NotRepaired);
        EXPECT_EQ(FileTest::digest(folder.Path(QString())), untouched);
        EXPECT_EQ(Offered(*StreamSet::Open(path), c.cameras), RecordedImages(whole, c.cameras));
        return;
    }
    EXPECT_EQ(state, RepairCorruptStreamSetState::Resolved);
    EXPECT_FALSE(set->IsCorrupt());
    EXPECT_EQ(Offered(*set, c.cameras), RecordedImages(whole, c.cameras));
    EXPECT_EQ(ReadBytes(path + QLatin1Char('/') + tocName).size(), 1024 + 20 * int(whole));
    EXPECT_EQ(StoreTest::PartsIn(path), QStringList());
    const std::shared_ptr<StreamSet> reopened(StreamSet::Open(path));
    EXPECT_FALSE(reopened->IsCorrupt());
    EXPECT_EQ(Offered(*reopened, c.cameras), RecordedImages(whole, c.cameras));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedRecording, ::testing::ValuesIn(Cases()));

} // namespace

} // namespace damaged_recording_test_file
