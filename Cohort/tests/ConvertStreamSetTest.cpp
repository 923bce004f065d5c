// Conversion of stream sets built from the layout tables into file-based sets: the swap on disk,
// progress and cancel, failures that keep the source, the traces buffer and the process-wide
// compression options.
#include "SideStreamTestSupport.h"
#include "StreamSetFolderBuilder.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/ConvertStreamSet.h"

#include "Keel/Exception.h"
#include "Keel/I_ActivityControl.h"
#include "Keel/I_ActivityFeedback.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/Trace.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <vector>

namespace convert_stream_set_test_file {

namespace {

using SideStreamTest::Folder;
using StreamSetFolders::Builder;

// Progress and messages go into two separate lists in call order, so a test can compare each whole
// sequence, but not how the two were interleaved.
class RecordingFeedback : public RTE::I_ActivityFeedback
{
public:
    void reportProgress(double percent) override { progress.push_back(percent); }
    void reportMessage(const QString& message) override { messages.push_back(message); }
    // The fixture keeps one feedback object for a whole test, so a test that loops over several
    // conversions has to empty it before each one, or the reports of the earlier turn would still
    // be in the lists it compares.
    void clear()
    {
        progress.clear();
        messages.clear();
    }

    std::vector<double> progress;
    QStringList messages;
};

// Answers true from the given question on (counting from 1); 0 never cancels.
class CancelAt : public RTE::I_ActivityControl
{
public:
    explicit CancelAt(int question) : m_question(question) {}
    // The next question raises the count to at least 1, so from here on each answer is true,
    // whatever question was given before.
    void cancel() override { m_question = 1; }
    // With question 2 the first call counts to 1 and answers false, the second counts to 2 and
    // answers true, as does each later one. For question 0 the left side already decides and
    // nothing is counted.
    bool isCanceled() const override { return m_question != 0 && ++m_asked >= m_question; }
    // Only the count starts again; the question stays, so a control that was cancelled still
    // answers true at once.
    void reset() override { m_asked = 0; }

private:
    int m_question;
    // Mutable because isCanceled() is const in the interface but has to count its calls.
    mutable int m_asked = 0;
};

using Pixels = std::vector<std::vector<std::vector<double>>>;

// Every pixel of every frame of every element.
Pixels PixelsOf(const SetApi::I_Set& set)
{
    // Indexed by element, then frame, then pixel, with the pixels row by row and x running
    // fastest. Only plane 0 is read. The values are copied out, so the result can still be
    // compared after the set was closed and replaced on disk.
    Pixels pixels;
    for (unsigned i = 0; i < set.getSize(); ++i) {
        // The buffer owns the frames; the frame pointers below are valid only while it lives,
        // which is this turn of the loop.
        const std::unique_ptr<BufferApi::I_Buffer> buffer = set.LoadBuffer(i);
        std::vector<std::vector<double>> frames;
        for (unsigned f = 0; f < buffer->GetNumberOfFrames(); ++f) {
            const auto* frame = dynamic_cast<const BufferApi::I_FrameImage*>(buffer->GetFrame(f));
            std::vector<double> values;
            for (unsigned y = 0; y < frame->GetSizeY(); ++y)
                for (unsigned x = 0; x < frame->GetSizeX(); ++x)
                    values.push_back(frame->GetPixel(x, y, 0));
            frames.push_back(values);
        }
        pixels.push_back(frames);
    }
    return pixels;
}

using Points = std::vector<std::vector<std::pair<double, double>>>;

// Copies the points as plain x and y pairs, one list per trace in the given order, so that traces
// of two sets can be compared with == and without any tolerance.
Points PointsOf(const std::vector<std::shared_ptr<DataObjects::I_Trace>>& traces)
{
    Points points;
    for (const auto& trace : traces) {
        std::vector<std::pair<double, double>> list;
        for (std::uint64_t i = 0; i < trace->size(); ++i)
            list.emplace_back(trace->at(i).x(), trace->at(i).y());
        points.push_back(list);
    }
    return points;
}

// Lists names only, sorted, without subfolders and without looking into them. A folder that
// doesn't exist gives an empty list, so an expected name must be checked for explicitly.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A stream set "Run 7" of 3 images from the given cameras, one trace, side files of every kind
// and one set kept inside its folder.
struct Recording
{
    // By default there is one trace of three points. A test that needs the copying of traces to
    // fail passes its own.
    Recording(const QString& path, unsigned cameras,
              const Points& traces = {{{0.0, 1.5}, {0.5, 2.5}, {1.0, -3.0}}}) : builder(path)
    {
        // The first argument grows with the camera, from 3 to 6 for four cameras, so no two
        // streams are built alike and a mix-up of cameras would show in the compared pixels.
        for (unsigned c = 0; c < cameras; ++c)
            builder.addFrameStream(3 + c, 2, 3);
        // Each trace needs an entry with its index, its name and the two scale records; entry t
        // belongs to traces[t].
        std::vector<SideStreamFixtures::TraceEntry> entries;
        for (unsigned t = 0; t < traces.size(); ++t)
            entries.push_back({t, "channel " + QByteArray::number(t), {"1", "0", "s", "time"}, {"1", "0", "V", "volts"}});
        if (!traces.empty())
            builder.addTraces(entries, traces);
        builder.save();
        // The set file lies beside the folder and not in it: a set is the pair of "<path>.set" and
        // the folder "<path>".
        ImsFixtures::WriteFile(path + QStringLiteral(".set"),
                               "SetType = 4352;\nSetIdentifier = \"StreamSet\";\nSetTitle = \"Run 7\";\n");
        // The conversion has to drop Recording.IMS and Camera1.xml and to keep the other three.
        // Camera1.xml and Camera1.XML differ only in case, so this needs a file system that tells
        // them apart; otherwise both writes would hit one file.
        for (const char* name : {"notes.xml", "calibration.dat", "Recording.IMS", "Camera1.xml", "Camera1.XML"})
            ImsFixtures::WriteFile(builder.file(QString::fromLatin1(name)), QByteArray("side ") + name);
        // A folder of the user's, which is no set.
        QDir().mkpath(builder.file(QStringLiteral("sub/deeper")));
        ImsFixtures::WriteFile(builder.file(QStringLiteral("sub/x.txt")), "the user's x");
        ImsFixtures::WriteFile(builder.file(QStringLiteral("sub/deeper/y.txt")), "the user's y");
        // The inner set is again a pair, kept.set and the folder kept, and both halves have to
        // move together.
        QDir().mkpath(builder.file(QStringLiteral("kept")));
        ImsFixtures::WriteFile(builder.file(QStringLiteral("kept.set")), "SetType = 256;\n");
        ImsFixtures::WriteFile(builder.file(QStringLiteral("kept/data.txt")), "kept data");
    }

    QString path() const { return builder.path(); }

    Builder builder;
};

// The factory is one object for the process, so its cache is cleared after each test; no set of a
// finished test is then handed to the next one.
class ConvertStreamSet : public ::testing::Test
{
protected:
    void SetUp() override { SetApi::C_SetFactory::Instance().EnableCache(true); }
    void TearDown() override { SetApi::C_SetFactory::Instance().ClearCache(); }

    // The cache is emptied first, so the factory can't hand back an object from before the
    // conversion: the path stays the same while the set behind it is exchanged.
    std::shared_ptr<SetApi::I_Set> Open(const QString& path)
    {
        SetApi::C_SetFactory::Instance().ClearCache();
        return SetApi::C_SetFactory::Instance().Open(path, false);
    }

    QString ErrorOf(const std::exception_ptr& error)
    {
        if (!error)
            return QStringLiteral("<none>");
        try {
            std::rethrow_exception(error);
        } catch (const RTE::Exception& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }

    Folder folder;
    RecordingFeedback feedback;
    // Receives failures that the conversion stores instead of throwing; null means none. A
    // cancelled conversion leaves it null too.
    std::exception_ptr error;
};

TEST_F(ConvertStreamSet, ConvertsInPlaceWithEveryImageAndTrace)
{
    for (unsigned cameras : {1u, 4u}) {
        SCOPED_TRACE(cameras);
        const Recording recording(folder.Path(QStringLiteral("run%1").arg(cameras)), cameras);
        const std::shared_ptr<SetApi::I_Set> source = Open(recording.path());
        ASSERT_EQ(source->GetTypeIdentifier(), QStringLiteral("SET_TYPE_ID_RECORDING"));
        // Pixels and traces have to be read before the conversion, since afterwards the path leads
        // to the new set.
        const Pixels pixels = PixelsOf(*source);
        ASSERT_EQ(pixels.size(), 3u);
        ASSERT_EQ(pixels[0].size(), cameras);
        const Points traces = PointsOf(source->loadTraces());
        // Closed first because the conversion renames and removes the files this set was read
        // from.
        source->Close();

        feedback.clear();
        CancelAt never(0);
        SetApi::ConvertStreamSetToNativeSet(recording.path(), SetApi::CompressionOptions(), never, feedback, error);

        EXPECT_EQ(ErrorOf(error), QStringLiteral("<none>"));
        // One report per image, cut down to whole percents: 2 of 3 images is 66.67 and is reported
        // as 66, not 67.
        EXPECT_EQ(feedback.progress, (std::vector<double>{33, 66, 100}));
        EXPECT_EQ(feedback.messages, (QStringList{QStringLiteral("Converting 'Run 7': 33% finished"),
                                                  QStringLiteral("Converting 'Run 7': 66% finished"),
                                                  QStringLiteral("Converting 'Run 7': 100% finished"),
                                                  QStringLiteral("Tidying up the set directory"),
                                                  QStringLiteral("Conversion finished")}));
        // Opened by the same path as the source: the conversion takes its place instead of leaving
        // a second set next to it.
        const std::shared_ptr<SetApi::I_Set> converted = Open(recording.path());
        ASSERT_TRUE(converted->IsOpen());
        EXPECT_NE(converted->GetTypeIdentifier(), QStringLiteral("StreamSet"));
        EXPECT_EQ(PixelsOf(*converted), pixels);
        EXPECT_EQ(PointsOf(converted->loadTraces()), traces);
        // Side files of the user came along, the recording's own went with the old set.
        const QStringList files = FilesIn(recording.path());
        for (const char* name : {"notes.xml", "calibration.dat", "Camera1.XML", "kept.set", "AnalogData.im7"})
            EXPECT_TRUE(files.contains(QString::fromLatin1(name))) << name;
        for (const char* name : {"Recording.IMS", "Camera1.xml", "ReaderConfiguration.xml", "Camera1-0.ims"})
            EXPECT_FALSE(files.contains(QString::fromLatin1(name))) << name;
        EXPECT_EQ(SideStreamTest::ReadBytes(recording.builder.file(QStringLiteral("kept/data.txt"))), "kept data");
        EXPECT_EQ(SideStreamTest::ReadBytes(recording.builder.file(QStringLiteral("sub/x.txt"))), "the user's x");
        EXPECT_EQ(SideStreamTest::ReadBytes(recording.builder.file(QStringLiteral("sub/deeper/y.txt"))),
                  "the user's y");
        // old_StreamSet, beside the recording, is where the source is put aside during the swap.
        // After a success neither its folder nor its set file may be left.
        EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("old_StreamSet"))));
        EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("old_StreamSet.set"))));
        EXPECT_FALSE(QFileInfo::exists(recording.path() + QStringLiteral("_temp_Conversion.set")));
        // The source's set file had a SetIdentifier line, so its absence shows that the set file
        // was exchanged along with the folder.
        EXPECT_FALSE(
            SideStreamTest::ReadBytes(recording.path() + QStringLiteral(".set")).contains("SetIdentifier"));
    }
}

TEST_F(ConvertStreamSet, BufferFilesTakeThePackTypeOfTheOptions)
{
    // 20 is also the default of the options, so a conversion that ignored them would pass with 20
    // and fail only with 0.
    for (BufferApi::BufferPackType_t packType : {0, 20}) {
        SCOPED_TRACE(packType);
        const Recording recording(folder.Path(QStringLiteral("run%1").arg(packType)), 1);
        SetApi::CompressionOptions options;
        options.packTypeWord = packType;
        CancelAt never(0);
        SetApi::ConvertStreamSetToNativeSet(recording.path(), options, never, feedback, error);
        ASSERT_EQ(ErrorOf(error), QStringLiteral("<none>"));
        // The header's pack type, a little-endian 16-bit number at byte 2.
        const QByteArray file = SideStreamTest::ReadBytes(recording.builder.file(QStringLiteral("B00001.im7")));
        // Bytes 2 and 3 are read next, so the file needs at least four.
        ASSERT_GE(file.size(), 4);
        // The bytes are made unsigned before widening, as a plain char may be negative and would
        // then fill the upper bits. The shift binds tighter than the |, so the bytes 20 and 0 give
        // 20 | (0 << 8) = 20.
        EXPECT_EQ(int(std::uint8_t(file[2])) | int(std::uint8_t(file[3])) << 8, packType);
    }
}

TEST_F(ConvertStreamSet, CancelKeepsTheSourceAsItWas)
{
    // Cancelled before the first image, and after the first of three.
    for (int question : {1, 2}) {
        SCOPED_TRACE(question);
        const Recording recording(folder.Path(QStringLiteral("run%1").arg(question)), 2);
        // The listing and the bytes of the set file are taken before the run, so that the
        // comparison covers both halves of the source.
        const QStringList before = FilesIn(recording.path());
        const QByteArray setFile = SideStreamTest::ReadBytes(recording.path() + QStringLiteral(".set"));
        feedback.clear();
        CancelAt control(question);
        SetApi::ConvertStreamSetToNativeSet(recording.path(), SetApi::CompressionOptions(), control, feedback, error);

        EXPECT_EQ(ErrorOf(error), QStringLiteral("<none>"));
        // A cancel isn't an error: the stored error stays null, and this last message is what
        // tells it from a finished conversion.
        EXPECT_EQ(feedback.messages.back(), QStringLiteral("Conversion canceled"));
        // The control is asked before each image. Question 1 therefore stops with no progress
        // report, and question 2 with one, that of the first image.
        EXPECT_EQ(feedback.progress.size(), std::size_t(question - 1));
        EXPECT_EQ(FilesIn(recording.path()), before);
        EXPECT_EQ(SideStreamTest::ReadBytes(recording.path() + QStringLiteral(".set")), setFile);
        EXPECT_FALSE(QFileInfo::exists(recording.path() + QStringLiteral("_temp_Conversion")));
        EXPECT_FALSE(QFileInfo::exists(recording.path() + QStringLiteral("_temp_Conversion.set")));
        EXPECT_EQ(Open(recording.path())->getSize(), 3u);
    }
}

TEST_F(ConvertStreamSet, CopyFailureIsStoredAndTheSourceKept)
{
    // Traces of different lengths do not fit one buffer file.
    const Recording recording(folder.Path(QStringLiteral("run")), 1,
                              {{{0.0, 1.0}, {1.0, 2.0}}, {{0.0, 1.0}, {1.0, 2.0}, {2.0, 4.0}}});
    const QStringList before = FilesIn(recording.path());
    CancelAt never(0);
    SetApi::ConvertStreamSetToNativeSet(recording.path(), SetApi::CompressionOptions(), never, feedback, error);

    // This failure is stored, not thrown; a caller who only catches exceptions would miss it.
    ASSERT_TRUE(error);
    EXPECT_NE(ErrorOf(error), QString());
    EXPECT_EQ(feedback.messages.back(), QStringLiteral("Error during conversion"));
    EXPECT_EQ(FilesIn(recording.path()), before);
    // The half-written set has to be gone, or the next conversion of this recording would meet it
    // as a leftover.
    EXPECT_FALSE(QFileInfo::exists(recording.path() + QStringLiteral("_temp_Conversion")));
    EXPECT_EQ(Open(recording.path())->GetTypeIdentifier(), QStringLiteral("SET_TYPE_ID_RECORDING"));
}

TEST_F(ConvertStreamSet, LeftoverTemporarySet)
{
    const Recording recording(folder.Path(QStringLiteral("run")), 1);
    const QString leftover = recording.path() + QStringLiteral("_temp_Conversion");
    QDir().mkpath(leftover);
    // The set file beside the folder is what marks it as a leftover of a conversion. A folder
    // without one is taken for the user's and refused.
    ImsFixtures::WriteFile(leftover + QStringLiteral(".set"), "SetType = 256;\n");
    ImsFixtures::WriteFile(leftover + QStringLiteral("/stale.im7"), "stale");
    // A leftover that holds a set is not deleted: the recording's own sets may lie in there.
    ImsFixtures::WriteFile(leftover + QStringLiteral("/inner.set"), "SetType = 256;\n");
    CancelAt never(0);
    // Here the call itself has to fail with a message, unlike errors during the copying, which end
    // up in the error argument.
    EXPECT_NE(SideStreamTest::MessageOf([&] {
                  SetApi::ConvertStreamSetToNativeSet(recording.path(), SetApi::CompressionOptions(), never, feedback,
                                                      error);
              }),
              QString());
    EXPECT_TRUE(QFileInfo::exists(leftover + QStringLiteral("/inner.set")));
    EXPECT_EQ(Open(recording.path())->GetTypeIdentifier(), QStringLiteral("SET_TYPE_ID_RECORDING"));

    // Without sets inside, it is replaced.
    QFile::remove(leftover + QStringLiteral("/inner.set"));
    SetApi::ConvertStreamSetToNativeSet(recording.path(), SetApi::CompressionOptions(), never, feedback, error);
    EXPECT_EQ(ErrorOf(error), QStringLiteral("<none>"));
    EXPECT_FALSE(QFileInfo::exists(leftover));
    // The new set must start from an empty folder: had the leftover only been written over, this
    // file would have come along into the converted set.
    EXPECT_FALSE(FilesIn(recording.path()).contains(QStringLiteral("stale.im7")));
    EXPECT_EQ(Open(recording.path())->getSize(), 3u);
}

// A folder of the user's where the conversion writes its new set, without a ".set" file beside
// it, is no leftover: the conversion is refused before anything is written, and it stays.
TEST_F(ConvertStreamSet, AFolderOfTheUsersWhereTheConvertedSetGoesIsRefusedAndKept)
{
    const Recording recording(folder.Path(QStringLiteral("run")), 1);
    const QString users = recording.path() + QStringLiteral("_temp_Conversion");
    QDir().mkpath(users);
    for (const char* name : {"B00001.im7", "notes.txt"})
        ImsFixtures::WriteFile(users + u'/' + QString::fromLatin1(name), QByteArray("the user's ") + name);
    // Taken of the folder around the recording, not just of the recording, so that a file written
    // beside it would show as well.
    const QStringList before = FileTest::digest(folder.Path(QString()));
    CancelAt never(0);
    const QString message = SideStreamTest::MessageOf([&] {
        SetApi::ConvertStreamSetToNativeSet(recording.path(), SetApi::CompressionOptions(), never, feedback, error);
    });
    // The message has to name the folder in the way, as the user must move it before the
    // conversion can run.
    EXPECT_TRUE(message.contains(users)) << message.toStdString();
    EXPECT_EQ(FileTest::digest(folder.Path(QString())), before);
}

TEST_F(ConvertStreamSet, BlockedRenameRestoresTheSource)
{
    const Recording recording(folder.Path(QStringLiteral("run")), 1);
    // Occupies the name under which the source is put aside, so the swap fails at its first
    // rename.
    QDir().mkpath(folder.Path(QStringLiteral("old_StreamSet")));
    ImsFixtures::WriteFile(folder.Path(QStringLiteral("old_StreamSet.set")), "SetType = 256;\n");
    const QStringList before = FilesIn(recording.path());
    CancelAt never(0);
    SetApi::ConvertStreamSetToNativeSet(recording.path(), SetApi::CompressionOptions(), never, feedback, error);

    // The rename failure is stored as well, and the source has to be back under its own name and
    // complete, as the checks below show.
    EXPECT_EQ(ErrorOf(error), QStringLiteral("Can not rename source set"));
    EXPECT_EQ(FilesIn(recording.path()), before);
    // The listing above sees only the top level, so a file inside the kept set is checked on its
    // own.
    EXPECT_EQ(SideStreamTest::ReadBytes(recording.builder.file(QStringLiteral("kept/data.txt"))), "kept data");
    EXPECT_FALSE(QFileInfo::exists(recording.path() + QStringLiteral("_temp_Conversion")));
    EXPECT_EQ(Open(recording.path())->GetTypeIdentifier(), QStringLiteral("SET_TYPE_ID_RECORDING"));
}

TEST_F(ConvertStreamSet, SideFileThatCannotBeMovedKeepsTheOldSet)
{
    // The converted set has a file of that name already.
    const Recording recording(folder.Path(QStringLiteral("run")), 1);
    // B00001.im7 is the name the conversion gives to the buffer file of the first image, so the
    // side file of that name has no free place in the new set.
    ImsFixtures::WriteFile(recording.builder.file(QStringLiteral("B00001.im7")), "user file");
    CancelAt never(0);
    SetApi::ConvertStreamSetToNativeSet(recording.path(), SetApi::CompressionOptions(), never, feedback, error);

    // This failure comes after the swap, and unlike the blocked rename it isn't rolled back: the
    // converted set stays at the path and the error names the file that was left behind.
    EXPECT_TRUE(ErrorOf(error).contains(QStringLiteral("B00001.im7"))) << ErrorOf(error).toStdString();
    // The old set holds the only copy of the user's file, so it must not be deleted here as it is
    // after a success.
    EXPECT_EQ(SideStreamTest::ReadBytes(folder.Path(QStringLiteral("old_StreamSet/B00001.im7"))), "user file");
    EXPECT_EQ(Open(recording.path())->getSize(), 3u);
    // One file that can't be moved doesn't keep the others from moving.
    EXPECT_TRUE(FilesIn(recording.path()).contains(QStringLiteral("notes.xml")));
}

TEST_F(ConvertStreamSet, SetThatCannotBeOpenedIsRefused)
{
    CancelAt never(0);
    EXPECT_NE(SideStreamTest::MessageOf([&] {
                  SetApi::ConvertStreamSetToNativeSet(folder.Path(QStringLiteral("missing")),
                                                      SetApi::CompressionOptions(), never, feedback, error);
              }),
              QString());
    // A refused conversion must not leave a temporary set or set file behind.
    EXPECT_EQ(FilesIn(folder.Path(QString())), QStringList());
}

TEST(ConvertTracesToBuffer, OneFramePerTraceWithItsScales)
{
    // Three points here and one in the second trace: in a buffer each frame may have its own
    // width, although traces of different lengths can't be stored in a buffer file.
    auto first = std::make_shared<DataObjects::Trace>(QStringLiteral("a"));
    first->append(0.5, 10.0);
    first->append(1.5, -20.0);
    first->append(2.5, 30.0);
    first->setXScaleProperties(QStringLiteral("ms"), QStringLiteral("time"));
    first->setYScaleProperties(QStringLiteral("bar"), QStringLiteral("pressure"));
    auto second = std::make_shared<DataObjects::Trace>(QStringLiteral("b"));
    second->append(7.0, 8.0);

    const std::unique_ptr<BufferApi::I_Buffer> buffer = SetApi::ConvertTracesToBuffer({first, second});
    ASSERT_EQ(buffer->GetNumberOfFrames(), 2u);
    const auto* frame = dynamic_cast<const BufferApi::I_FrameImage*>(buffer->GetFrame(0));
    ASSERT_NE(frame, nullptr);
    // The width is the number of points, the height is two rows, and there is a single plane.
    EXPECT_EQ((std::vector<unsigned>{frame->GetSizeX(), frame->GetSizeY(), frame->GetSizeZ()}),
              (std::vector<unsigned>{3, 2, 1}));
    std::vector<double> rows;
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 3; ++x)
            rows.push_back(frame->GetPixel(x, y, 0));
    // Row 0 holds the y values and row 1 the x values: the point (0.5, 10.0) becomes pixel (0, 0)
    // = 10.0 and pixel (0, 1) = 0.5.
    EXPECT_EQ(rows, (std::vector<double>{10.0, -20.0, 30.0, 0.5, 1.5, 2.5}));
    // The trace's x scale becomes the frame's x scale, and its y scale becomes the intensity
    // scale, since the y values are stored as pixels.
    EXPECT_EQ(frame->GetScaleX().getUnit(), QStringLiteral("ms"));
    EXPECT_EQ(frame->GetScaleX().getDescription(), QStringLiteral("time"));
    EXPECT_EQ(frame->GetScaleI().getUnit(), QStringLiteral("bar"));
    EXPECT_EQ(frame->GetScaleI().getDescription(), QStringLiteral("pressure"));
    // A factor of 1 means that the pixels are the trace values themselves.
    EXPECT_EQ(frame->GetScaleI().getFactor(), 1.0);
    EXPECT_EQ(buffer->GetFrame(1)->GetSizeX(), 1u);

    // No traces give a buffer without frames, not a null pointer.
    EXPECT_EQ(SetApi::ConvertTracesToBuffer({})->GetNumberOfFrames(), 0u);
}

TEST(CompressionOptions, ProcessWideRecord)
{
    // Both start at 0, so the 20 expected below can only come from the call that fills them. The
    // test also relies on nothing in this process having changed the options before.
    BufferApi::BufferPackType_t word = 0;
    BufferApi::BufferPackType_t floating = 0;
    SetApi::GetBufferPackType(word, floating);
    EXPECT_EQ((std::vector<int>{word, floating}), (std::vector<int>{20, 20}));
    EXPECT_TRUE(SetApi::PlaneWiseStorageEnabledForWord());
    EXPECT_TRUE(SetApi::PlaneWiseStorageEnabledForFloat());

    SetApi::SetBufferPackType(3, 7);
    // Only the switch for floats is turned off; the one for words has to stay on, which shows that
    // the two are kept apart.
    SetApi::EnablePlaneWiseStorageForFloat(false);
    SetApi::GetBufferPackType(word, floating);
    EXPECT_EQ((std::vector<int>{word, floating}), (std::vector<int>{3, 7}));
    EXPECT_TRUE(SetApi::PlaneWiseStorageEnabledForWord());
    EXPECT_FALSE(SetApi::PlaneWiseStorageEnabledForFloat());
    // The setters and compressionOptions() work on the same record, so a change made through one
    // is seen through the other.
    EXPECT_EQ(SetApi::compressionOptions().packTypeFloat, 7);
    EXPECT_FALSE(SetApi::compressionOptions().planeWiseStorageForFloat);

    // The function returns a reference, so this assignment resets the record itself. It also puts
    // the defaults back for later tests in the same process.
    SetApi::compressionOptions() = SetApi::CompressionOptions();
    SetApi::GetBufferPackType(word, floating);
    EXPECT_EQ((std::vector<int>{word, floating}), (std::vector<int>{20, 20}));
    EXPECT_TRUE(SetApi::PlaneWiseStorageEnabledForFloat());
}

} // namespace

} // namespace convert_stream_set_test_file
