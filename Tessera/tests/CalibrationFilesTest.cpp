/*
 * Checks that calibrated frame transformers survive a trip through their files and refuse bad
 * ones. A table of rows drives the shared checks: a transformer is built for a frame size, stored
 * under a path prefix to which it adds its own suffix, loaded into a default object, and compared
 * through the frames both produce. Further tests pin the exact XML and binary bytes, the error
 * messages and the outcome of failed writes. The comparisons feed in one synthetic frame, so
 * expected pixels can be worked out by hand. A store is expected to refuse an existing file, so a
 * second successful store needs another prefix.
 */
#include "ConfigurationTestSupport.h"

#include "Tessera/AddOffset.h"
#include "Tessera/BackgroundSubtraction.h"
#include "Tessera/Binner.h"
#include "Tessera/BlinkerCollection.h"
#include "Tessera/DarkImageSubtraction.h"
#include "Tessera/FloatFrame.h"
#include "Tessera/FrameData.h"
#include "Tessera/FrameDataIo.h"
#include "Tessera/ScmosBlinkerCorrection.h"
#include "Tessera/ScmosDarkImageSubtraction.h"
#include "Tessera/WhiteImageCorrection.h"

#include "Keel/Exception.h"
#include "Keel/StorageErrors.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace calibration_files_test_file {

using DataObjects::FloatFrame;
using DataObjects::FrameData;
using DataObjects::FrameTransformer;

namespace {

// The file is closed when the local QFile goes out of scope, so the bytes are on disk before the
// caller loads them. A failed ASSERT leaves this helper but not the calling test, which then goes
// on and fails at its own checks.
void writeCalibrationBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Pixels that tell positions apart: 1, 8, 15, ... wrapping below 4000.
FrameData calibrationFrame(const QSize& size)
{
    // With step 7 the first pixels are 1, 8, 15 and 22, and the expected values in the tests below
    // are derived from these. The pattern would repeat after 4000 pixels, far more than the frames
    // here have.
    FrameData frame(size);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame.data()[i] = static_cast<unsigned short>((i * 7 + 1) % 4000);
    return frame;
}

// Runs a fresh input frame through the transformer and copies the result into a vector, which
// gtest can compare and print element by element. Two transformers count as alike here when these
// vectors match.
std::vector<unsigned short> calibrationCorrected(const FrameTransformer& transformer, const QSize& size)
{
    const FrameData result = transformer.transformed(calibrationFrame(size));
    return std::vector<unsigned short>(result.begin(), result.end());
}

// Fills the image with first + step * i in storage order, cast to the frame's own pixel type.
// Dereferencing data() gives a reference, hence the remove_reference. With 3 and 5 the pixels are
// 3, 8, 13 and so on.
template <class Frame>
std::shared_ptr<Frame> calibrationImage(const QSize& size, double first, double step)
{
    auto image = std::make_shared<Frame>(size);
    for (std::size_t i = 0; i < image->size(); ++i)
        image->data()[i] = static_cast<std::remove_reference_t<decltype(*image->data())>>(first + step * double(i));
    return image;
}

// One row of the round-trip table: which transformer to build, at which frame size, and which file
// it is expected to write. The three CalibrationFiles tests run once for each row.
struct CalibrationRoundTrip
{
    const char* name;
    // What the transformer appends to the prefix given to store and load. The tests add it
    // themselves when they look at the file directly.
    const char* suffix;
    QSize size;
    // The calibrated transformer for frames of the size, and a default one to load into.
    std::function<std::unique_ptr<FrameTransformer>(const QSize&)> make;
    // Builds an object without the row's calibration, so that matching results after a load can
    // come from the file alone.
    std::function<std::unique_ptr<FrameTransformer>()> makeDefault;
};

// Found by gtest through argument lookup, which is why it sits in the namespace of the struct.
// Failure output then shows the row name instead of raw bytes.
void PrintTo(const CalibrationRoundTrip& c, std::ostream* os)
{
    *os << c.name;
}

// gtest builds a new fixture for each test and row, so each run starts with its own empty folder,
// which QTemporaryDir removes afterwards. Rows sharing a suffix therefore cannot collide.
class CalibrationFiles : public ::testing::TestWithParam<CalibrationRoundTrip>
{
protected:
    QString prefix(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_folder;
};

// Compares behaviour rather than members: the stored and the loaded transformer must turn the same
// frame into the same pixels and report the same output size for the row's size.
TEST_P(CalibrationFiles, StoreThenLoadCorrectsAlike)
{
    const CalibrationRoundTrip& c = GetParam();
    const auto stored = c.make(c.size);
    stored->store(prefix("stream"));
    EXPECT_TRUE(QFile::exists(prefix("stream") + c.suffix));

    const auto loaded = c.makeDefault();
    loaded->load(prefix("stream"));
    EXPECT_EQ(calibrationCorrected(*loaded, c.size), calibrationCorrected(*stored, c.size));
    // The overload taking a size gives the size of the result, which the pixel vectors alone would
    // not show: 2x3 and 3x2 results both hold six values.
    EXPECT_EQ(loaded->transformed(c.size), stored->transformed(c.size));

    // What was loaded is stored again as it was read.
    loaded->store(prefix("again"));
    const auto reloaded = c.makeDefault();
    reloaded->load(prefix("again"));
    EXPECT_EQ(calibrationCorrected(*reloaded, c.size), calibrationCorrected(*stored, c.size));
}

// The second store comes from a default object. Where its calibration differs from the row's, an
// overwrite would show up in the bytes compared at the end.
TEST_P(CalibrationFiles, ASecondStoreLeavesTheFirstFile)
{
    const CalibrationRoundTrip& c = GetParam();
    const QString path = prefix("stream") + c.suffix;
    c.make(c.size)->store(prefix("stream"));
    const QByteArray first = configurationFileBytes(path);
    try {
        c.makeDefault()->store(prefix("stream"));
        // Reached when the store returns normally. ADD_FAILURE does not end the test, so the byte
        // comparison still runs and tells whether the file was changed.
        ADD_FAILURE() << "no exception";
    } catch (const RTE::LogicError& error) {
        // Only the end of the message is compared, because its beginning names the kind of file
        // and differs between transformers.
        EXPECT_TRUE(error.message().endsWith("already exists: " + path)) << error.message().toStdString();
    }
    EXPECT_EQ(configurationFileBytes(path), first);
}

// Two failures in a row, an absent file and a damaged one, must leave the transformer correcting
// as before. A load that changed members before it had read and checked the file would fail the
// last comparison.
TEST_P(CalibrationFiles, AFailedLoadKeepsTheCalibration)
{
    const CalibrationRoundTrip& c = GetParam();
    const auto transformer = c.make(c.size);
    const std::vector<unsigned short> before = calibrationCorrected(*transformer, c.size);
    EXPECT_THROW(transformer->load(prefix("missing")), RTE::Exception);
    // The length 6 is explicit because the bytes contain zeros, at which a plain C string would
    // end. Read with the correction-offset layout further down, they are int32 1 followed by the
    // start of a count whose low bytes ff ff already mean 65535 entries, far more than the file
    // holds.
    writeCalibrationBytes(prefix("damaged") + c.suffix, QByteArray("\x01\x00\x00\x00\xff\xff", 6));
    EXPECT_THROW(transformer->load(prefix("damaged")), RTE::Exception);
    EXPECT_EQ(calibrationCorrected(*transformer, c.size), before);
}

// Returns the base pointer type so that an instantiation can be stored directly in the makeDefault
// field of a row.
template <class T>
std::unique_ptr<FrameTransformer> calibrationDefault()
{
    return std::make_unique<T>();
}

std::unique_ptr<FrameTransformer> offsetOf(const QSize&)
{
    return std::make_unique<DataObjects::AddOffset>(-1234);
}

// The factors differ so that a file that swapped the X and Y values would give a different result.
// The size is ignored; the rows choose frames smaller than the factors (1x1), not divisible by
// them (7x5) and divisible by both (8x6).
std::unique_ptr<FrameTransformer> binnerOf(const QSize&)
{
    return std::make_unique<DataObjects::Binner>(2, 3);
}

// Serves both subtraction types that take a FrameData image. Input minus image is 1 - 3, 8 - 8 and
// 15 - 13 for the first pixels, so the differences start below zero, reach zero and then grow.
template <class T>
std::unique_ptr<FrameTransformer> subtractionOf(const QSize& size)
{
    return std::make_unique<T>(calibrationImage<FrameData>(size, 3, 5));
}

// The values 0.25, 0.625, 1.0 and so on are exact in binary floating point, so the image itself
// brings no rounding, and none of its pixels is zero.
std::unique_ptr<FrameTransformer> whiteOf(const QSize& size)
{
    return std::make_unique<DataObjects::WhiteImageCorrection>(calibrationImage<FloatFrame>(size, 0.25, 0.375));
}

// The image must have a pixel count divisible by 4, or the transformer refuses it. The rows that
// use this function have 4, 20 and 24 pixels.
std::unique_ptr<FrameTransformer> scmosDarkOf(const QSize& size)
{
    return std::make_unique<DataObjects::ScmosDarkImageSubtraction>(calibrationImage<FrameData>(size, 200, 3));
}

// Blinkers on every third pixel, giving several groups.
std::unique_ptr<FrameTransformer> blinkersOf(const QSize& size)
{
    DataObjects::BlinkerCollection blinkers;
    // Row y starts at column y % 3, which puts the blinkers on diagonals: 0, 3, 6 in row 0, then
    // 1, 4 in row 1 and 2, 5 in row 2 of a frame 7 wide. No two blinkers are direct horizontal or
    // vertical neighbours.
    for (int y = 0; y < size.height(); ++y)
        for (int x = y % 3; x < size.width(); x += 3)
            blinkers.append(x, y);
    return std::make_unique<DataObjects::ScmosBlinkerCorrection>(blinkers, size);
}

// Builds a correction straight from an offset list instead of from blinkers. A group is the index
// of the pixel to correct, then the indices of the pixels it is computed from, then -1; {0, 1, -1}
// replaces pixel 0 by pixel 1.
std::unique_ptr<FrameTransformer> groupsOf(std::vector<int> offsets)
{
    return std::make_unique<DataObjects::ScmosBlinkerCorrection>(std::make_shared<std::vector<int>>(std::move(offsets)));
}

// The suffix of a row must be the one its transformer really uses, since the tests open that file
// themselves. Sizes cover single pixels, odd and even sides where the type allows them. The
// blinker rows add an empty list and a list with one entry and no closing -1.
const CalibrationRoundTrip calibrationRoundTrips[] = {
    {"offset", "-offset.xml", QSize(5, 3), offsetOf, calibrationDefault<DataObjects::AddOffset>},
    {"binning_1x1", "-binning.xml", QSize(1, 1), binnerOf, calibrationDefault<DataObjects::Binner>},
    {"binning_odd", "-binning.xml", QSize(7, 5), binnerOf, calibrationDefault<DataObjects::Binner>},
    {"binning_even", "-binning.xml", QSize(8, 6), binnerOf, calibrationDefault<DataObjects::Binner>},
    {"background_1x1", "-bgnd.im7", QSize(1, 1), subtractionOf<DataObjects::BackgroundSubtraction>,
     calibrationDefault<DataObjects::BackgroundSubtraction>},
    {"background_odd", "-bgnd.im7", QSize(5, 3), subtractionOf<DataObjects::BackgroundSubtraction>,
     calibrationDefault<DataObjects::BackgroundSubtraction>},
    {"dark_even", "-dark.im7", QSize(4, 6), subtractionOf<DataObjects::DarkImageSubtraction>,
     calibrationDefault<DataObjects::DarkImageSubtraction>},
    {"dark_1x1", "-dark.im7", QSize(1, 1), subtractionOf<DataObjects::DarkImageSubtraction>,
     calibrationDefault<DataObjects::DarkImageSubtraction>},
    {"white_1x1", "-white.im7", QSize(1, 1), whiteOf, calibrationDefault<DataObjects::WhiteImageCorrection>},
    {"white_odd", "-white.im7", QSize(5, 3), whiteOf, calibrationDefault<DataObjects::WhiteImageCorrection>},
    {"white_even", "-white.im7", QSize(4, 6), whiteOf, calibrationDefault<DataObjects::WhiteImageCorrection>},
    {"scmos_dark_4x1", "-scmos-1.im7", QSize(4, 1), scmosDarkOf, calibrationDefault<DataObjects::ScmosDarkImageSubtraction>},
    {"scmos_dark_odd", "-scmos-1.im7", QSize(5, 4), scmosDarkOf, calibrationDefault<DataObjects::ScmosDarkImageSubtraction>},
    {"scmos_dark_even", "-scmos-1.im7", QSize(4, 6), scmosDarkOf,
     calibrationDefault<DataObjects::ScmosDarkImageSubtraction>},
    {"blinkers_none", "-scmos-2.dat", QSize(3, 3), [](const QSize&) { return groupsOf({}); },
     calibrationDefault<DataObjects::ScmosBlinkerCorrection>},
    {"blinkers_one_entry", "-scmos-2.dat", QSize(3, 3), [](const QSize&) { return groupsOf({4}); },
     calibrationDefault<DataObjects::ScmosBlinkerCorrection>},
    {"blinkers_odd", "-scmos-2.dat", QSize(7, 5), blinkersOf, calibrationDefault<DataObjects::ScmosBlinkerCorrection>},
    {"blinkers_even", "-scmos-2.dat", QSize(8, 6), blinkersOf, calibrationDefault<DataObjects::ScmosBlinkerCorrection>},
};

// The row name becomes part of the test name, so names must be unique and made of letters, digits
// and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Table, CalibrationFiles, ::testing::ValuesIn(calibrationRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

using CalibrationFileForms = ConfigurationFolder;

// The XML declaration that stored settings documents are expected to begin with, shared by the
// byte comparisons below.
const QByteArray settingsHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Pins the stored documents byte for byte, including tabs, attribute order and the final line
// break, so any change in how they are written fails here even if loading still works.
TEST_F(CalibrationFileForms, OffsetAndBinningSettingsDocuments)
{
    DataObjects::AddOffset(-42).store(path("stream"));
    EXPECT_EQ(configurationFileBytes(path("stream-offset.xml")),
              settingsHead + "<root class=\"AddOffset\" version=\"1\">\n\t<offset class=\"int32\" value=\"-42\" />\n</root>\n");
    DataObjects::Binner(3, 2).store(path("stream"));
    EXPECT_EQ(configurationFileBytes(path("stream-binning.xml")),
              settingsHead + "<root class=\"Binner\" version=\"1\">\n\t<xBinning class=\"int32\" value=\"3\" />\n"
                             "\t<yBinning class=\"int32\" value=\"2\" />\n</root>\n");

    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { DataObjects::AddOffset(7).store(path("stream")); }),
              "File for offset adjustment already exists: " + path("stream-offset.xml"));

    // Written elsewhere: the version is not examined.
    writeCalibrationBytes(path("other-offset.xml"),
                          "<root version=\"7\" class=\"AddOffset\"><offset value=\"250\" class=\"int32\"/></root>");
    DataObjects::AddOffset offset;
    // The document also has no XML declaration and lists its attributes in another order than
    // store writes them. The offset 250 added to the first test pixel, 1, gives the 251 expected
    // next.
    offset.load(path("other"));
    EXPECT_EQ(calibrationCorrected(offset, QSize(1, 1)), std::vector<unsigned short>{251});
}

// A settings file that load must refuse, with the full message it must give.
struct SettingsRefusal
{
    const char* name;
    const char* suffix;
    // Written to the file as it stands, so it may also be text that is no XML document.
    QByteArray content;
    QString message;
};

void PrintTo(const SettingsRefusal& c, std::ostream* os)
{
    *os << c.name;
}

class CalibrationSettingsRefusals : public ::testing::TestWithParam<SettingsRefusal>
{
};

// Each refusal leaves the transformer as it was: an offset of 5, factors of 2 and 2.
TEST_P(CalibrationSettingsRefusals, KeepTheCalibration)
{
    const SettingsRefusal& c = GetParam();
    const QTemporaryDir folder;
    const QString prefix = folder.filePath("stream");
    writeCalibrationBytes(prefix + c.suffix, c.content);
    std::unique_ptr<FrameTransformer> transformer;
    // The suffix decides which transformer the row is for. It is wrapped in a QByteArray because
    // comparing two char pointers would compare addresses, not text.
    if (QByteArray(c.suffix) == "-offset.xml")
        transformer = std::make_unique<DataObjects::AddOffset>(5);
    else
        transformer = std::make_unique<DataObjects::Binner>(2, 2);
    const std::vector<unsigned short> before = calibrationCorrected(*transformer, QSize(4, 4));
    // Accepts any exception derived from RTE::Exception, so the message is what tells the refusals
    // apart.
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { transformer->load(prefix); }), c.message);
    EXPECT_EQ(calibrationCorrected(*transformer, QSize(4, 4)), before);
}

// Builds a Binner document with chosen factors. A null factor leaves its element out, which is how
// the rows for a missing X or Y are made, while "0" writes an element with the value 0.
QByteArray binningDocument(const char* x, const char* y, const char* className = "Binner")
{
    QByteArray text = QByteArray("<root class=\"") + className + "\" version=\"1\">";
    if (x)
        text += QByteArray("<xBinning class=\"int32\" value=\"") + x + "\"/>";
    if (y)
        text += QByteArray("<yBinning class=\"int32\" value=\"") + y + "\"/>";
    return text + "</root>";
}

// A factor of -1 has its own message, whereas 0 and -7 are reported with their value. The rows
// with a bad Y use 4 for X: it passes the X check, and because it differs from the current factor
// 2, a load that applied X before checking Y would be caught. Text that is not XML is reported
// like a wrong class name.
INSTANTIATE_TEST_SUITE_P(
    Table, CalibrationSettingsRefusals,
    ::testing::Values(
        SettingsRefusal{"offset_other_class", "-offset.xml",
                        "<root class=\"Binner\" version=\"1\"><offset class=\"int32\" value=\"1\"/></root>",
                        "Offset configuration file has wrong class name."},
        SettingsRefusal{"offset_no_document", "-offset.xml", "not XML", "Offset configuration file has wrong class name."},
        SettingsRefusal{"offset_missing", "-offset.xml", "<root class=\"AddOffset\" version=\"1\"/>",
                        "No offset value found in configuration file."},
        SettingsRefusal{"offset_of_another_kind", "-offset.xml",
                        "<root class=\"AddOffset\" version=\"1\"><offset class=\"double\" value=\"1.5\"/></root>",
                        "Setting has wrong class. (Setting name: 'offset')"},
        SettingsRefusal{"binning_x_zero", "-binning.xml", binningDocument("0", "1"),
                        "Invalid binning factor for X direction: 0"},
        SettingsRefusal{"binning_x_minus_one", "-binning.xml", binningDocument("-1", "1"),
                        "Found invalid factor for binning in X direction"},
        SettingsRefusal{"binning_y_negative", "-binning.xml", binningDocument("4", "-7"),
                        "Invalid binning factor for Y direction: -7"},
        SettingsRefusal{"binning_y_minus_one", "-binning.xml", binningDocument("4", "-1"),
                        "Found invalid factor for binning in Y direction"},
        SettingsRefusal{"binning_other_class", "-binning.xml", binningDocument("2", "2", "AddOffset"),
                        "Binning configuration file has wrong class name."},
        SettingsRefusal{"binning_no_x", "-binning.xml", binningDocument(nullptr, "2"),
                        "No binning factor for X direction found in configuration file."},
        SettingsRefusal{"binning_no_y", "-binning.xml", binningDocument("2", nullptr),
                        "No binning factor for Y direction found in configuration file."}),
    [](const auto& info) { return std::string(info.param.name); });

// The error type depends on the format: the two settings files and the offset list give a
// LogicError with their own text, the image files a FileReadError that names the path.
TEST_F(CalibrationFileForms, MissingFiles)
{
    const QString missing = path("none");
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { DataObjects::AddOffset().load(missing); }),
              "No file for offset adjustment found: " + missing + "-offset.xml");
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { DataObjects::Binner().load(missing); }),
              "No configuration file for binning found: " + missing + "-binning.xml");
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { DataObjects::ScmosBlinkerCorrection().load(missing); }),
              "No file for intensity correction 2 found: " + missing + "-scmos-2.dat");
    EXPECT_EQ(thrownMessage<RTE::FileReadError>([&] { DataObjects::DarkImageSubtraction().load(missing); }),
              "Error reading from file '" + missing + "-dark.im7'");
    EXPECT_EQ(thrownMessage<RTE::FileReadError>([&] { DataObjects::ScmosDarkImageSubtraction().load(missing); }),
              "Error reading from file '" + missing + "-scmos-1.im7'");
}

TEST_F(CalibrationFileForms, ImagesOfTheWrongKindAreRefused)
{
    // Saves a float image under the name where the background subtraction looks for an integer
    // one. The file itself is readable, so it is the kind of image that must be refused.
    DataObjects::FrameDataIo::save(path("float-bgnd.im7"), *calibrationImage<FloatFrame>(QSize(2, 2), 1, 1));
    DataObjects::BackgroundSubtraction background(calibrationImage<FrameData>(QSize(2, 2), 1, 0));
    EXPECT_TRUE(thrownMessage<RTE::InvalidArgumentError>([&] { background.load(path("float")); })
                    .startsWith("Pointer may not be NULL ("));
    // The image of ones from the constructor must still be in use: 1, 8, 15, 22 minus 1 gives 0,
    // 7, 14, 21.
    EXPECT_EQ(calibrationCorrected(background, QSize(2, 2)), (std::vector<unsigned short>{0, 7, 14, 21}));

    // A 5x3 image has 15 pixels, which is not a multiple of 4.
    DataObjects::FrameDataIo::save(path("odd-scmos-1.im7"), *calibrationImage<FrameData>(QSize(5, 3), 0, 0));
    DataObjects::ScmosDarkImageSubtraction dark;
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { dark.load(path("odd")); }),
              "Kamvex sCMOS correction 1: Image size must be multiple of 4, but is 15");
    // The first input pixel is 1 and must come out as 301 although no image was loaded, so the
    // refused image has left no trace. The frame has 16 pixels to respect the multiple of 4.
    EXPECT_EQ(calibrationCorrected(dark, QSize(16, 1)).front(), 301);
}

// The folder of the file is a file: the save fails and must not pass for a stored file.
TEST_F(CalibrationFileForms, AFailedWriteIsReportedAndLeavesNoFile)
{
    writeCalibrationBytes(path("blocker"), "x");
    // A path below a regular file cannot be created, whatever rights the process has, so the
    // failure does not depend on the user running the tests.
    const QString inside = path("blocker") + "/stream";
    // The lambdas capture by reference, so inside has to outlive the list. Each store is paired
    // with the path that its error message must name.
    const std::vector<std::pair<std::function<void()>, QString>> stores = {
        {[&] { DataObjects::AddOffset(3).store(inside); }, inside + "-offset.xml"},
        {[&] { DataObjects::Binner(2, 2).store(inside); }, inside + "-binning.xml"},
        {[&] { DataObjects::ScmosBlinkerCorrection().store(inside); }, inside + "-scmos-2.dat"},
    };
    for (const auto& [store, file] : stores) {
        EXPECT_EQ(thrownMessage<RTE::FileWriteError>(store), "Error writing to file '" + file + "'");
        EXPECT_FALSE(QFile::exists(file));
    }
    // For the image file only the exception base class and the absence of a file are required, not
    // a message.
    EXPECT_THROW(DataObjects::DarkImageSubtraction().store(inside), RTE::Exception);
    EXPECT_FALSE(QFile::exists(inside + "-dark.im7"));
}

// The correction-offset file, assembled from its layout: int32 1, int32 count, int64 offset
// of the entries, then the entries as int32, all little-endian.
QByteArray correctionOffsetsFile(qint32 count, qint64 entriesAt, const std::vector<qint32>& entries,
                                 const QByteArray& gap = QByteArray())
{
    // The header takes 4 + 4 + 8 = 16 bytes. Count and entry position are written as given,
    // without checking them against the entries, so that the refusal rows can build headers that
    // contradict the content.
    QByteArray bytes(16, '\0');
    qToLittleEndian<qint32>(1, bytes.data());
    qToLittleEndian<qint32>(count, bytes.data() + 4);
    qToLittleEndian<qint64>(entriesAt, bytes.data() + 8);
    // The gap lies between header and entries, so entriesAt must include it: 16 + 4 = 20 for a gap
    // of four bytes.
    bytes += gap;
    for (const qint32 entry : entries) {
        char word[4];
        qToLittleEndian<qint32>(entry, word);
        bytes.append(word, 4);
    }
    return bytes;
}

TEST_F(CalibrationFileForms, CorrectionOffsetsFileBytes)
{
    // Even an empty list gets a full header: 1, count 0, and the position 16 (0x10) where entries
    // would begin.
    DataObjects::ScmosBlinkerCorrection().store(path("empty"));
    EXPECT_EQ(configurationFileBytes(path("empty-scmos-2.dat")),
              QByteArray("\x01\x00\x00\x00\x00\x00\x00\x00\x10\x00\x00\x00\x00\x00\x00\x00", 16));

    DataObjects::ScmosBlinkerCorrection(DataObjects::BlinkerCollection(std::make_shared<std::vector<QPoint>>(
                                            std::vector<QPoint>{{1, 1}})),
                                        QSize(3, 3))
        .store(path("centre"));
    // The blinker (1, 1) in a frame 3 wide is pixel 1 * 3 + 1 = 4. Its left and right neighbours
    // are 3 and 5, those above and below 1 and 7, and -1 closes the group, which makes six
    // entries.
    EXPECT_EQ(configurationFileBytes(path("centre-scmos-2.dat")), correctionOffsetsFile(6, 16, {4, 3, 5, 1, 7, -1}));

    // Entries behind a gap, where the header points.
    writeCalibrationBytes(path("gap-scmos-2.dat"), correctionOffsetsFile(3, 20, {0, 1, -1}, "GAP!"));
    DataObjects::ScmosBlinkerCorrection gap;
    gap.load(path("gap"));
    // Pixel 0 takes the value of pixel 1, so the input 1, 8 becomes 8, 8. Reading the entries
    // directly after the header would pick up the gap text instead.
    EXPECT_EQ(calibrationCorrected(gap, QSize(2, 1)), (std::vector<unsigned short>{8, 8}));
}

// An offset file whose header and content do not fit together. The error is the same for each row,
// so no message is stored.
struct DamagedOffsets
{
    const char* name;
    QByteArray content;
};

void PrintTo(const DamagedOffsets& c, std::ostream* os)
{
    *os << c.name;
}

class CorrectionOffsetsRefusals : public ::testing::TestWithParam<DamagedOffsets>
{
};

// A damaged file gives FileReadError and leaves the list that was there, group 0, 1.
TEST_P(CorrectionOffsetsRefusals, KeepTheList)
{
    const QTemporaryDir folder;
    const QString prefix = folder.filePath("stream");
    writeCalibrationBytes(prefix + "-scmos-2.dat", GetParam().content);
    // Starts from a list with a visible effect, so the final 8, 8 proves it is still there; an
    // emptied list would give 1, 8.
    auto correction = groupsOf({0, 1, -1});
    EXPECT_EQ(thrownMessage<RTE::FileReadError>([&] { correction->load(prefix); }),
              "Error reading from file '" + prefix + "-scmos-2.dat'");
    EXPECT_EQ(calibrationCorrected(*correction, QSize(2, 1)), (std::vector<unsigned short>{8, 8}));
}

// Covers a count below zero, a count of 4 with three entries present, and a count whose size in
// bytes, 2147483647 * 4, overflows 32 bits. A position past the end is refused even when the count
// is 0. The last row cuts 28 bytes to 25, leaving two entries and one byte of the third.
INSTANTIATE_TEST_SUITE_P(
    Table, CorrectionOffsetsRefusals,
    ::testing::Values(DamagedOffsets{"negative_count", correctionOffsetsFile(-1, 16, {})},
                      DamagedOffsets{"count_past_the_end", correctionOffsetsFile(4, 16, {0, 1, -1})},
                      DamagedOffsets{"huge_count", correctionOffsetsFile(0x7fffffff, 16, {0, 1, -1})},
                      DamagedOffsets{"offset_past_the_end", correctionOffsetsFile(0, 64, {})},
                      DamagedOffsets{"negative_offset", correctionOffsetsFile(1, -4, {0})},
                      DamagedOffsets{"entries_cut_short", correctionOffsetsFile(3, 16, {0, 1, -1}).left(25)}),
    [](const auto& info) { return std::string(info.param.name); });

// In contrast to the damaged files above, an empty file is accepted: it counts as a header with
// count 0 and so replaces the list by an empty one. Pixel 0 then keeps its 1 instead of taking the
// 8.
TEST_F(CalibrationFileForms, ShortFilesReadAsZeroHeaders)
{
    writeCalibrationBytes(path("empty-scmos-2.dat"), QByteArray());
    auto correction = groupsOf({0, 1, -1});
    correction->load(path("empty"));
    EXPECT_EQ(calibrationCorrected(*correction, QSize(2, 1)), (std::vector<unsigned short>{1, 8}));
}

} // namespace

} // namespace calibration_files_test_file
