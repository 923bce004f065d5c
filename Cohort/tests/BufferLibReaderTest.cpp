/*
 * Builds small buffer-library files in memory, writes them to a temporary folder and checks what
 * the reader reports and loads from them. Most tests fill a HeaderFields, add pixel words and tags
 * or sections, and hand the written path to LoadBufferLibFile. Its constructor already settles
 * validity, structure and attributes, while load and loadPlane convert the pixels, masks, vectors
 * and scalar fields. Failures come in two forms: an invalid reader with an error text, or an
 * RTE::Exception from the constructor or from loading, and the tests pin down which one applies.
 * Each test owns its folder, so no state passes between them.
 */
#include "BufferLibFixtures.h"

#include "Cohort/DataObjectSerialization/LoadBufferLibFile.h"
#include "Cohort/DataObjectSerialization/LoadDataObjectFromFile.h"
#include "Keel/Exception.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/Mask.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/VectorBuffer.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>
#include <string>
#include <vector>

namespace buffer_lib_reader_test_file {

using namespace BufferLibTest;

namespace {

// An absent attribute gives a null QString, which never equals a non-empty expected text.
// Comparisons with such a text therefore need no separate check that the attribute exists.
QString BufferLibReaderText(const DataObjects::Attributes& attributes, const std::string& name)
{
    return attributes.contains(name) ? attributes.attributeValue(name).toString() : QString();
}

// Copies the pixels in iteration order, so that a whole plane is compared at once and a mismatch
// prints both lists.
std::vector<std::uint16_t> BufferLibReaderPixels(const DataObjects::Image<unsigned short>& image)
{
    return std::vector<std::uint16_t>(image.begin(), image.end());
}

// True stands for a valid pixel and false for one that is masked out.
std::vector<bool> BufferLibReaderMask(const DataObjects::Mask& mask)
{
    return std::vector<bool>(mask.begin(), mask.end());
}

} // namespace

TEST(BufferLibReader, SmallestFileLoadsAsAnUnsignedShortImageBuffer)
{
    QTemporaryDir dir;
    // Three tags with different fates: Gain must arrive among the global attributes, while
    // SourceSet and ExpPathValue_Run must be dropped on loading.
    const Bytes tags = StringTag("SourceSet", "old").Append(StringTag("ExpPathValue_Run", "3")).Append(StringTag("Gain", "2"));
    const QString path = WriteFile(dir, "B00001.im7", PlainFile(HeaderFields{}, Words({1, 2, 3, 4}), tags));

    SetApi::LoadBufferLibFile reader(path, false, true);
    ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
    const DataObjects::BufferStructureInformation& structure = reader.bufferStructureInformation();
    EXPECT_EQ(structure.dataType, BufferApi::DT_WORD);
    EXPECT_TRUE(structure.readerFlag);
    EXPECT_TRUE(structure.isImage);
    EXPECT_FALSE(structure.hasMask);
    EXPECT_EQ(structure.frameCount, 1u);
    EXPECT_EQ(structure.sizeX, 2u);
    EXPECT_EQ(structure.sizeY, 2u);
    EXPECT_EQ(structure.sizeZ, 1u);

    // The entries passed to load end up as global attributes beside those from the file, as
    // "Option" shows below.
    const std::unique_ptr<DataObjects::Variant> object = reader.load({{"Option", QStringLiteral("on")}});
    ASSERT_TRUE(object);
    EXPECT_EQ(object->getTypeIdentifier(), QStringLiteral("ImageBufferVariant"));
    // The cast to a reference throws std::bad_cast if the element type is not unsigned short, so a
    // wrong type ends the test here instead of giving wrong pixels.
    auto& images = dynamic_cast<DataObjects::ImageBuffer<unsigned short>&>(*object);
    ASSERT_EQ(images.getFrameCount(), 1u);
    EXPECT_EQ(BufferLibReaderPixels(images.getFrame(0).getPlane(0)), (std::vector<std::uint16_t>{1, 2, 3, 4}));
    const DataObjects::Attributes& global = images.GetGlobalAttributes();
    // These attributes are made by the reader from the header and the path; the file holds no tags
    // for them. A default header has version 0.0 and pack type 0.
    EXPECT_EQ(BufferLibReaderText(global, "_Header_PackType"), QStringLiteral("0"));
    EXPECT_EQ(BufferLibReaderText(global, "_Header_MinimalVersion"), QStringLiteral("0.0"));
    EXPECT_EQ(BufferLibReaderText(global, "LoadFile"), path);
    EXPECT_EQ(BufferLibReaderText(global, "Option"), QStringLiteral("on"));
    EXPECT_EQ(BufferLibReaderText(global, "Gain"), QStringLiteral("2"));
    EXPECT_FALSE(global.contains("SourceSet"));
    EXPECT_FALSE(global.contains("ExpPathValue_Run"));
    // Without scale tags the axes count in "pixel" and the intensity in "counts".
    EXPECT_EQ(images.getFrame(0).GetScaleX().getUnit(), QStringLiteral("pixel"));
    EXPECT_EQ(images.getFrame(0).GetScaleI().getUnit(), QStringLiteral("counts"));
}

namespace {

struct BufferLibRefusal
{
    const char* name;
    Bytes file;
    const char* error;
};

// Changes one default header and always adds the same four words, so a case differs from a
// loadable file in its header fields alone. The lambdas passed in capture nothing, which lets them
// convert to a plain function pointer.
Bytes BufferLibRefusalWith(void (*change)(HeaderFields&))
{
    HeaderFields header;
    change(header);
    return PlainFile(header, Words({1, 2, 3, 4}));
}

} // namespace

// These files are refused without an exception: the reader is constructed, isValid is false and
// error holds the reason. Versions are checked against a limit, and zero or negative sizes are
// caught before any pixel is read.
TEST(BufferLibReader, RefusedFilesAreClosedWithTheReason)
{
    const BufferLibRefusal cases[] = {
        {"short", Bytes().Zeros(255), "Invalid header."},
        {"sparse", BufferLibRefusalWith([](HeaderFields& h) { h.sparse = 1; }), "Sparse buffers retired, please use NoRix 7!"},
        {"newer", BufferLibRefusalWith([](HeaderFields& h) { h.versionMajor = 12, h.versionMinor = 1; }),
         "File is stored in software version 12.1 and can't be read in this version."},
        {"zero-width", BufferLibRefusalWith([](HeaderFields& h) { h.sizeX = 0; }), "Frame size invalid."},
        {"no-frames", BufferLibRefusalWith([](HeaderFields& h) { h.frames = 0; }), "Frame size invalid."},
        {"negative-frames", BufferLibRefusalWith([](HeaderFields& h) { h.frames = -2; }), "Frame size invalid."},
        {"negative-extra", BufferLibRefusalWith([](HeaderFields& h) { h.extra = -1; }), "Frame size invalid."},
    };
    QTemporaryDir dir;
    for (const BufferLibRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        SetApi::LoadBufferLibFile reader(WriteFile(dir, c.name, c.file), false, true);
        EXPECT_FALSE(reader.isValid());
        EXPECT_EQ(reader.error(), QString::fromLatin1(c.error));
        // A refused reader may still be asked to load. Both calls must then return null and must
        // not throw.
        EXPECT_FALSE(reader.load({}));
        EXPECT_FALSE(reader.loadPlane(0, 0, false));
    }
    // A folder and a missing file both fail at opening, so neither reaches the header checks.
    SetApi::LoadBufferLibFile folder(dir.path(), false, true);
    EXPECT_EQ(folder.error(), QStringLiteral("Can't open file."));
    SetApi::LoadBufferLibFile missing(dir.filePath("missing.im7"), false, true);
    EXPECT_EQ(missing.error(), QStringLiteral("Can't open file."));
}

// Version 12.0 is the newest accepted and 12.1 the first refused. With true as second argument,
// the legacy case, the version is neither checked nor reported.
TEST(BufferLibReader, TheStoredVersionIsReportedUpToTwelveZeroAndIgnoredForLegacyProfiles)
{
    QTemporaryDir dir;
    HeaderFields header;
    header.versionMajor = 12;
    header.versionMinor = 1;
    const QString newer = WriteFile(dir, "newer.im7", PlainFile(header, Words({1, 2, 3, 4})));
    SetApi::LoadBufferLibFile refused(newer, false, true);
    // The version can be read even from a refused reader, so a caller can tell the user what the
    // file needs.
    EXPECT_EQ(refused.bufferStructureInformation().fileVersion, QVersionNumber(12, 1));

    SetApi::LoadBufferLibFile legacy(newer, true, true);
    ASSERT_TRUE(legacy.isValid());
    // The same file that was refused above is now valid, and its version stays null, so the number
    // can't be used to judge files read this way.
    EXPECT_TRUE(legacy.bufferStructureInformation().fileVersion.isNull());

    // Only the minor number changes; the major one is still 12 from above. This gives 12.0,
    // exactly at the limit.
    header.versionMinor = 0;
    SetApi::LoadBufferLibFile current(WriteFile(dir, "current.im7", PlainFile(header, Words({1, 2, 3, 4}))),
                                      false, true);
    ASSERT_TRUE(current.isValid()) << current.error().toStdString();
    EXPECT_EQ(current.bufferStructureInformation().fileVersion, QVersionNumber(12, 0));
    const std::unique_ptr<DataObjects::Variant> object = current.load({});
    EXPECT_EQ(BufferLibReaderText(dynamic_cast<DataObjects::ImageBufferVariant&>(*object).GetGlobalAttributes(),
                                  "_Header_MinimalVersion"),
              QStringLiteral("12.0"));
}

// Bytes appended to a file (a copy cut short of its preallocation, a file being grown) leave its
// offset table inside it, and zeros or the table shifted where the reader looks for it: the file is
// refused as damaged, never loaded without its mask or attributes.
TEST(BufferLibReader, FileWithBytesAppendedIsRefused)
{
    QTemporaryDir dir;
    for (const int pack : {0, 2}) {
        // The untouched file is read first. It must yield its comment and a mask with one invalid
        // pixel, which proves that there is something to lose when bytes are appended.
        const Bytes whole = MaskedSingleBlockFile(pack);
        SetApi::LoadBufferLibFile reader(WriteFile(dir, QStringLiteral("whole%1.im7").arg(pack), whole), false, true);
        ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
        const std::unique_ptr<DataObjects::Variant> object = reader.load({});
        const auto& images = dynamic_cast<const DataObjects::ImageBuffer<unsigned short>&>(*object);
        EXPECT_EQ(BufferLibReaderText(images.GetGlobalAttributes(), "_Comment"), QStringLiteral("kept"));
        EXPECT_EQ(BufferLibReaderMask(images.getFrame(0).getPlane(0).GetMask()),
                  (std::vector<bool>{true, false, true, true, true, true}));
        // The sizes run from a single byte to more than 64 KiB, so a reader that searched
        // backwards for the table over a short distance would still be caught.
        for (const std::size_t appended : {1u, 16u, 100u, 4096u, 70000u}) {
            SCOPED_TRACE("pack type " + std::to_string(pack) + ", " + std::to_string(appended) + " bytes appended");
            Bytes grown = whole;
            grown.Zeros(appended);
            const QString path = WriteFile(dir, QStringLiteral("grown%1-%2.im7").arg(pack).arg(appended), grown);
            // The damage may show as an exception from the constructor or from load, or as an
            // error text beside a null object. All are gathered into one string, and "<loaded>"
            // marks the outcome that must not happen.
            QString failure;
            try {
                SetApi::LoadBufferLibFile damaged(path, false, true);
                // If the constructor refused the file, load returns null and the text is taken
                // from error.
                failure = damaged.load({}) ? QStringLiteral("<loaded>") : damaged.error();
            } catch (const RTE::Exception& e) {
                failure = e.message();
            }
            EXPECT_EQ(failure, QStringLiteral("File corrupt with incomplete data"));
        }
    }
}

// The two kinds of unknown format fail at different moments. An unknown buffer type throws from
// the constructor, while an unknown pack type leaves a valid reader and throws when the pixels are
// needed.
TEST(BufferLibReader, UnknownBufferTypesAndPackTypesThrow)
{
    QTemporaryDir dir;
    HeaderFields header;
    header.format = 7;
    const QString unknownType = WriteFile(dir, "type7.im7", PlainFile(header, Words({1, 2, 3, 4})));
    try {
        SetApi::LoadBufferLibFile reader(unknownType, false, true);
        FAIL() << "buffer type 7 was read";
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't read this data format yet."));
    }

    // The header is reused, so the format must be set back to unsigned short words. Otherwise
    // buffer type 7 would throw first and the pack type would never be reached.
    header.format = -4;
    header.packType = 21;
    SetApi::LoadBufferLibFile pack21(WriteFile(dir, "pack21.im7", PlainFile(header, Words({1, 2, 3, 4}))),
                                     false, true);
    ASSERT_TRUE(pack21.isValid());
    try {
        pack21.load({});
        FAIL() << "pack type 21 was read";
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't decompress this format yet."));
    }
}

// Two frames of three pixels share six mask bytes in frame order. Bytes 1, 0, 7 give true, false,
// true and 0, 0, 1 give false, false, true: any value but zero means valid. Packed masks start
// with their pack type, 2 for zlib or 20 for LZ4, and must give the same result as raw ones.
TEST(BufferLibReader, MaskBlocksGiveEveryPlaneItsMask)
{
    Bytes raw;
    for (unsigned byte : {1u, 0u, 7u, 0u, 0u, 1u})
        raw.U8(byte);
    struct
    {
        const char* name;
        Bytes file;
    } cases[] = {
        {"raw", MaskFile(2, raw)},
        {"zlib", MaskFile(5, Bytes().I32(2).Append(Block(2, raw, 3, false)))},
        {"lz4", MaskFile(5, Bytes().I32(20).Append(Block(20, raw, 3, false)))},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetApi::LoadBufferLibFile reader(WriteFile(dir, c.name, c.file), false, true);
        ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
        EXPECT_TRUE(reader.bufferStructureInformation().hasMask);
        const std::unique_ptr<DataObjects::Variant> object = reader.load({});
        auto& images = dynamic_cast<DataObjects::ImageBuffer<unsigned short>&>(*object);
        EXPECT_EQ(BufferLibReaderMask(images.getFrame(0).getPlane(0).GetMask()), (std::vector<bool>{true, false, true}));
        EXPECT_EQ(BufferLibReaderMask(images.getFrame(1).getPlane(0).GetMask()), (std::vector<bool>{false, false, true}));
        // Stored masks win over the replace value, which goes.
        EXPECT_FALSE(images.GetGlobalAttributes().contains("DisplayReplaceByZero"));
        // Frame 1 is read on its own, so the reader has to find its mask bytes behind the three of
        // frame 0.
        const std::unique_ptr<DataObjects::ImageVariant> plane = reader.loadPlane(1, 0, false);
        ASSERT_TRUE(plane);
        EXPECT_EQ(BufferLibReaderMask(plane->GetMask()), (std::vector<bool>{false, false, true}));
    }
}

// Pack type 3 is not accepted for masks. The constructor does not notice it, so the file counts as
// valid until load reaches the mask and throws.
TEST(BufferLibReader, PackedMasksOfOtherPackTypesAreRefused)
{
    QTemporaryDir dir;
    Bytes raw;
    raw.Zeros(6);
    SetApi::LoadBufferLibFile reader(WriteFile(dir, "pack3.im7", MaskFile(5, Bytes().I32(3).Append(raw))), false,
                                     true);
    ASSERT_TRUE(reader.isValid());
    EXPECT_THROW(reader.load({}), RTE::Exception);
}

TEST(BufferLibReader, ReplaceValuesMarkTheirPixelsInvalidAFrameValueBeforeTheGlobalOne)
{
    HeaderFields header;
    header.frames = 2;
    // The number at the end of the second tag selects frame 1. Frame 0 has no value of its own and
    // falls back to the global 0.
    const Bytes tags = StringTag("DisplayReplaceByZero", "0").Append(StringTag("DisplayReplaceByZero1", "7"));
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "replace.im7", PlainFile(header, Words({0, 1, 0, 3, 7, 0, 7, 2}), tags));
    SetApi::LoadBufferLibFile reader(path, false, true);
    ASSERT_TRUE(reader.isValid());
    // The file stores no mask, yet one is reported, because the replace values will produce it on
    // loading.
    EXPECT_TRUE(reader.bufferStructureInformation().hasMask);
    const std::unique_ptr<DataObjects::Variant> object = reader.load({});
    auto& images = dynamic_cast<DataObjects::ImageBuffer<unsigned short>&>(*object);
    // Frame 0 holds 0, 1, 0, 3 and its replace value is 0, which makes the first and third pixels
    // invalid.
    EXPECT_EQ(BufferLibReaderMask(images.getFrame(0).getPlane(0).GetMask()), (std::vector<bool>{false, true, false, true}));
    // Frame 1 holds 7, 0, 7, 2 and its own value is 7. The pixel with 0 stays valid, so the frame
    // value takes the place of the global one and is not added to it.
    EXPECT_EQ(BufferLibReaderMask(images.getFrame(1).getPlane(0).GetMask()), (std::vector<bool>{false, true, false, true}));
    // Once turned into a mask, the replace value must be gone from the global and the frame
    // attributes alike.
    EXPECT_FALSE(images.GetGlobalAttributes().contains("DisplayReplaceByZero"));
    EXPECT_FALSE(images.getFrame(1).GetAttributes().contains("DisplayReplaceByZero"));

    // One plane read on its own follows the same rule and keeps no replace value either.
    const std::unique_ptr<DataObjects::ImageVariant> plane = reader.loadPlane(1, 0, true);
    ASSERT_TRUE(plane);
    EXPECT_EQ(BufferLibReaderMask(plane->GetMask()), (std::vector<bool>{false, true, false, true}));
    EXPECT_FALSE(plane->GetAttributes().contains("DisplayReplaceByZero"));
    // A single plane carries the frame and plane index it was read from as attributes.
    EXPECT_EQ(BufferLibReaderText(plane->GetAttributes(), "LoadPlane_Frame"), QStringLiteral("1"));
    EXPECT_EQ(BufferLibReaderText(plane->GetAttributes(), "LoadPlane_Plane"), QStringLiteral("0"));
    // The file has one plane per frame, so plane 1 gives null and no exception.
    EXPECT_FALSE(reader.loadPlane(0, 1, false));
}

// Many kinds of entries go into one extended header, among them numbers past the last of four
// frames, damaged arrays and an end tag. Entries that can't be used must be skipped without
// disturbing those after them.
TEST(BufferLibReader, ExtendedHeaderEntriesGoToTheFramesTheirNumbersName)
{
    HeaderFields header;
    header.sizeX = 1;
    header.sizeY = 1;
    header.frames = 4;
    // The 2 at the end of the name is a frame number: the array must arrive as "Counts" in frame
    // 2.
    Bytes counts = ArrayName("Counts2");
    counts.I32(4).I32(5);
    // Announces 5 by 5 elements but carries two floats. The reader has to compare the announced
    // count with the bytes present and drop the entry.
    Bytes tooLarge = ArrayName("Grid");
    tooLarge.I32(5).I32(5).F32(1).F32(2);
    // The order matters at the end of the list. The tag of type 20 ends the header, so the string
    // behind it must not be read. The name without a terminator comes earlier, and the valid
    // "Acq.Camera1" right after it shows that reading goes on.
    Bytes tags = StringTag("DisplayReplaceByZero3", "5")
                     .Append(StringTag("DisplayReplaceByZero4", "6"))
                     .Append(StringTag("FrameScaleX1", "2\n0\n[mm]\nx"))
                     .Append(StringTag("ComponentName0", "speed"))
                     .Append(StringTag("Frame_RGB_MATRIX", "0"))
                     .Append(StringTag("Frame_RGB_MATRIX", "2"))
                     .Append(StringTag("Frame_RGB_MATRIX", "5"))
                     .Append(Tag(8, Bytes("NoTerminator")))
                     .Append(StringTag("Acq.Camera1", "on"))
                     .Append(Tag(9, counts))
                     .Append(Tag(14, tooLarge))
                     .Append(Tag(20, Bytes("stop")))
                     .Append(StringTag("AfterTheEnd", "x"));
    QTemporaryDir dir;
    SetApi::LoadBufferLibFile reader(
        WriteFile(dir, "tags.im7", PlainFile(header, Words({1, 2, 3, 4}), tags)), false, true);
    ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
    const DataObjects::GlobalAndFrameAttributes& attributes = reader.attributes();
    ASSERT_EQ(attributes.frames.size(), 4u);
    // With four frames the indices are 0 to 3, so "DisplayReplaceByZero3" reaches the last frame
    // while the one numbered 4 has no frame to go to.
    EXPECT_EQ(BufferLibReaderText(attributes.frames[3], "DisplayReplaceByZero"), QStringLiteral("5"));
    for (const auto& frame : {attributes.frames[0], attributes.frames[1], attributes.frames[2]})
        EXPECT_FALSE(frame.contains("DisplayReplaceByZero"));
    // The value numbered 4 must not turn into the replace value of the whole file, which would
    // mask pixels in frames it was never meant for.
    EXPECT_FALSE(attributes.global.contains("DisplayReplaceByZero"));
    // The scale text has one part per line: factor 2, offset 0, unit and description. The brackets
    // around the unit are removed, so "[mm]" becomes "mm".
    EXPECT_EQ(attributes.scalesX[1].getFactor(), 2.0);
    EXPECT_EQ(attributes.scalesX[1].getOffset(), 0.0);
    EXPECT_EQ(attributes.scalesX[1].getUnit(), QStringLiteral("mm"));
    EXPECT_EQ(attributes.scalesX[1].getDescription(), QStringLiteral("x"));
    // Frame 0 has no scale tag and keeps the default unit.
    EXPECT_EQ(attributes.scalesX[0].getUnit(), QStringLiteral("pixel"));
    // Component names keep their number and stay global, although component 0 would also be a
    // valid frame number.
    EXPECT_EQ(BufferLibReaderText(attributes.global, "ComponentName0"), QStringLiteral("speed"));
    // Frame numbers of the matrix count from 1: 0 names no frame.
    EXPECT_EQ(BufferLibReaderText(attributes.frames[1], "RGBFrame"), QStringLiteral("1"));
    // Of the three matrix entries, 2 selects the frame with index 1, and 5 lies past the fourth
    // frame. No other frame may therefore carry the attribute.
    for (unsigned f : {0u, 2u, 3u})
        EXPECT_FALSE(attributes.frames[f].contains("RGBFrame"));
    EXPECT_EQ(BufferLibReaderText(attributes.frames[1], "Acq.Camera"), QStringLiteral("on"));
    EXPECT_EQ(attributes.frames[2].attributeValue("Counts").value<std::vector<int>>(), (std::vector<int>{4, 5}));
    EXPECT_FALSE(attributes.global.contains("Grid"));
    EXPECT_FALSE(attributes.global.contains("NoTerminator"));
    EXPECT_FALSE(attributes.global.contains("AfterTheEnd"));
    // The component name is reported a second time as the name of a scalar.
    EXPECT_EQ(reader.bufferStructureInformation().scalarNames, std::vector<QString>{QStringLiteral("speed")});
}

// Array tags give back their elements bit for bit, infinities and NaN among them.
TEST(BufferLibReader, ArrayEntriesKeepTheirElementsAsStored)
{
    QTemporaryDir dir;
    SetApi::LoadBufferLibFile reader(
        WriteFile(dir, "edges.im7", PlainFile(HeaderFields{}, Words({1, 2, 3, 4}), EdgeValueArrayTags())), false, true);
    ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
    const DataObjects::Attributes& global = reader.attributes().global;
    // Compares raw bytes because NaN is not equal to itself, so comparing the numbers would fail
    // even for a correct read. It would also hide a changed sign of zero.
    auto bytesOf = [](const auto& values) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(values.data());
        return std::vector<std::uint8_t>(first, first + values.size() * sizeof(values[0]));
    };
    for (const EdgeValueArray& array : EdgeValueArrays()) {
        SCOPED_TRACE(array.name);
        ASSERT_TRUE(global.contains(array.name));
        const DataObjects::AttributeValue value = global.attributeValue(array.name);
        std::vector<std::uint8_t> read;
        // Two tag types share each element type: 8 and 14 are float, 9 and 15 int, 10 and 16
        // unsigned short. The rest are read as double. The attribute has to be asked for with
        // exactly that vector type.
        switch (array.type) {
        case 8:
        case 14:
            read = bytesOf(value.value<std::vector<float>>());
            break;
        case 9:
        case 15:
            read = bytesOf(value.value<std::vector<int>>());
            break;
        case 10:
        case 16:
            read = bytesOf(value.value<std::vector<unsigned short>>());
            break;
        default:
            read = bytesOf(value.value<std::vector<double>>());
            break;
        }
        EXPECT_EQ(read, array.values.data());
    }
}

// A name whose number addresses a frame of the file is that frame's attribute; one numbered
// past the last frame is a global attribute under its whole name, text and array alike.
TEST(BufferLibReader, NamesNumberedPastTheLastFrameAreGlobalWhole)
{
    // Holds the stored name and how it splits if its number addresses a frame: "a.b5" becomes
    // "a.b" in frame 5. The array flag chooses between an int array and a text.
    struct Case
    {
        const char* stored;
        bool array;
        const char* frameName;
        unsigned frame;
    } cases[] = {
        {"Lens7", false, "Lens", 7}, {"Gain1", false, "Gain", 1}, {"Run12", false, "Run", 12},
        {"a.b5", false, "a.b", 5},   {"Temp3", true, "Temp", 3},
    };
    Bytes tags;
    // The texts contain the stored name, so a value that landed under another entry's name is
    // noticed. The array holds the single number 42.
    for (const Case& c : cases)
        tags.Append(c.array ? Tag(9, ArrayName(c.stored).I32(42)) : StringTag(c.stored, std::string("v-") + c.stored));
    auto shown = [](const DataObjects::Attributes& attributes, const std::string& name, bool array) {
        if (!attributes.contains(name))
            return QStringLiteral("<none>");
        return array ? QString::number(attributes.attributeValue(name).value<std::vector<int>>().at(0))
                     : BufferLibReaderText(attributes, name);
    };
    QTemporaryDir dir;
    // With 1 frame all five names stay global. With 3 frames only "Gain1" goes to a frame, and
    // "Temp3" is just past the last index, 2. With 12 frames all but "Run12" do, since the last
    // index is 11.
    for (const unsigned frames : {1u, 3u, 12u}) {
        SCOPED_TRACE(frames);
        HeaderFields header;
        header.frames = frames;
        SetApi::LoadBufferLibFile reader(
            WriteFile(dir, QStringLiteral("f%1.im7").arg(frames),
                      PlainFile(header, Words(std::vector<std::uint16_t>(4 * frames, 0)), tags)),
            false, true);
        ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
        const DataObjects::GlobalAndFrameAttributes& attributes = reader.attributes();
        ASSERT_EQ(attributes.frames.size(), frames);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.stored);
            const QString expected = c.array ? QStringLiteral("42") : QStringLiteral("v-") + QString::fromLatin1(c.stored);
            if (c.frame < frames) {
                EXPECT_EQ(shown(attributes.frames[c.frame], c.frameName, c.array), expected);
                // An entry must be in one place only: not under its whole name when it went to a
                // frame, and not under the shortened name when it stayed global.
                EXPECT_FALSE(attributes.global.contains(c.stored));
            } else {
                EXPECT_EQ(shown(attributes.global, c.stored, c.array), expected);
                EXPECT_FALSE(attributes.global.contains(c.frameName));
            }
        }
    }
}

// Frame times can come from several tags, and whichever is used, every frame must get both an
// "AcqTimeSeries" text and an "Acq.Time" array. Frames without a known time get 0.
TEST(BufferLibReader, FrameTimesComeFromTheSeriesTheFrameTimesAndPivDt)
{
    // The expected series text fits the first number times 1000000 plus the second divided by
    // 1000: 2 and 3000 give 2000003, and 0 and 3000 give 3. A series of one element is too short
    // for this and counts as absent. PivDt separates the two frames of one camera, giving 0 and 5.
    struct
    {
        const char* name;
        Bytes tags;
        QString series;
        std::vector<double> times[2];
    } cases[] = {
        {"pivdt", StringTag("CameraName0", "1").Append(StringTag("CameraName1", "1")).Append(StringTag("PivDt", "5 us")),
         QStringLiteral("no acquisition time series value"), {{0.0}, {5.0}}},
        {"frame-times", StringTag("FrameTimes", "3 us\n4 us"), QStringLiteral("no acquisition time series value"),
         {{3.0}, {4.0}}},
        {"one-element-series", Tag(9, ArrayName("AcqTimeSeries").I32(7)), QStringLiteral("no acquisition time series value"),
         {{0.0}, {0.0}}},
        {"series", Tag(9, ArrayName("AcqTimeSeries").I32(2).I32(3000)), QStringLiteral("2000003"), {{0.0}, {0.0}}},
        {"short-series", Tag(9, ArrayName("AcqTimeSeries").I32(0).I32(3000)), QStringLiteral("3"), {{0.0}, {0.0}}},
    };
    QTemporaryDir dir;
    HeaderFields header;
    header.frames = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetApi::LoadBufferLibFile reader(
            WriteFile(dir, c.name, PlainFile(header, Words({1, 2, 3, 4, 5, 6, 7, 8}), c.tags)), false, true);
        ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
        const DataObjects::GlobalAndFrameAttributes& attributes = reader.attributes();
        for (unsigned f = 0; f < 2; ++f) {
            EXPECT_EQ(BufferLibReaderText(attributes.frames[f], "AcqTimeSeries"), c.series);
            // The time is stored under the name with a dot; the form without it must not appear.
            EXPECT_FALSE(attributes.frames[f].contains("AcqTime"));
            EXPECT_EQ(attributes.frames[f].attributeValue("Acq.Time").value<std::vector<double>>(), c.times[f]);
        }
        // The source tags are used up when the frame times are made and must not remain among the
        // global attributes.
        EXPECT_FALSE(attributes.global.contains("PivDt"));
        EXPECT_FALSE(attributes.global.contains("FrameTimes"));
    }
}

// The first component of a four-choice buffer encodes three things in one number. Zero disables
// the vector, 1 to 4 select CHOICE_0 to CHOICE_3, and 5 and 6 set processing flags 1 and 2, with 5
// also giving CHOICE_3.
TEST(BufferLibReader, FourChoiceActiveValuesGiveChoicesAndProcessingFlags)
{
    HeaderFields header;
    header.format = 1;
    header.sizeX = 6;
    header.sizeY = 1;
    // One active value per column. The 0.7 tests rounding: it must count as 1, which enables the
    // vector with CHOICE_0, whereas cutting off the fraction would give 0 and disable it.
    std::vector<float> components = {5, 6, 0, 0.7f, 2, 4};
    // The eight components after the active one belong to four choices with U and V each.
    // Component k holds 10k + x, so a value names both its component and its column.
    for (int k = 1; k < 9; ++k)
        for (int x = 0; x < 6; ++x)
            components.push_back(float(10 * k + x));
    QTemporaryDir dir;
    SetApi::LoadBufferLibFile reader(WriteFile(dir, "four.vc7", PlainFile(header, Floats(components))),
                                     false, true);
    ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
    EXPECT_TRUE(reader.bufferStructureInformation().isVector);
    const std::unique_ptr<DataObjects::VectorBuffer> vectors =
        std::unique_ptr<DataObjects::VectorBuffer>(dynamic_cast<DataObjects::VectorBuffer*>(reader.load({}).release()));
    ASSERT_TRUE(vectors);
    const DataObjects::VectorField& field = vectors->GetVectorField(0, 0);
    EXPECT_EQ(field.GetActiveChoice(0, 0), DataObjects::CHOICE_3);
    EXPECT_EQ(field.GetProcessingFlag(0, 0), DataObjects::PROCESSING_FLAG_1);
    EXPECT_EQ(field.GetProcessingFlag(1, 0), DataObjects::PROCESSING_FLAG_2);
    EXPECT_FALSE(field.IsEnabled(2, 0));
    EXPECT_EQ(field.GetActiveChoice(3, 0), DataObjects::CHOICE_0);
    EXPECT_TRUE(field.IsEnabled(3, 0));
    EXPECT_EQ(field.GetActiveChoice(4, 0), DataObjects::CHOICE_1);
    EXPECT_EQ(field.GetActiveChoice(5, 0), DataObjects::CHOICE_3);
    // Column 5 holds 4, the last value without a flag. It selects the same choice as the 5 in
    // column 0 but must not carry its processing flag.
    EXPECT_EQ(field.GetProcessingFlag(5, 0), DataObjects::NO_PROCESSING_FLAG);
    // Choice c holds U and V of components 1 + 2c and 2 + 2c.
    EXPECT_EQ(field.GetVectorAtChoice(1, 0, DataObjects::CHOICE_2).x, 51.0f);
    // For choice 2 these are components 5 and 6, and column 1 gives 51 and 61.
    EXPECT_EQ(field.GetVectorAtChoice(1, 0, DataObjects::CHOICE_2).y, 61.0f);
}

TEST(BufferLibReader, AnIsValidFieldSetsTheEnabledFlagsOfSingleChoiceVectors)
{
    QTemporaryDir dir;
    // The flags are stored as unsigned short words, one per vector: 1 for the first and 0 for the
    // second.
    SetApi::LoadBufferLibFile reader(
        WriteFile(dir, "valid.vc7", IsValidFile(ScalarRecord("isValid", -4, 2, 1, Words({1, 0})))), false,
        true);
    ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
    const std::unique_ptr<DataObjects::Variant> object = reader.load({});
    const DataObjects::VectorField& field = dynamic_cast<DataObjects::VectorBuffer&>(*object).GetVectorField(0, 0);
    // The zero vector is enabled by its flag, the other disabled by it.
    EXPECT_TRUE(field.IsEnabled(0, 0));
    EXPECT_FALSE(field.IsEnabled(1, 0));
    // The field is consumed when the flags are set, so it must not appear a second time as an
    // ordinary scalar field.
    EXPECT_FALSE(field.GetScalarFields().Contains(QStringLiteral("isValid")));

    // The same field stored as floats is not converted. The file opens as valid and load throws,
    // so a wrong element type is reported and the flags are not silently ignored.
    SetApi::LoadBufferLibFile floats(
        WriteFile(dir, "float.vc7", IsValidFile(ScalarRecord("isValid", -3, 2, 1, Floats({1, 0})))),
        false, true);
    try {
        floats.load({});
        FAIL() << "a float isValid field was taken";
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Scalar field 'isValid' is not of given type"));
    }
}

// A profile of 100 x 5 values i of the format's element type, stored whole or through a plane table.
Bytes ProfileFile(int format, bool planeTable)
{
    // The values count on through all rows: row r starts at 100r. A pixel therefore tells which
    // row it came from.
    HeaderFields header;
    header.kind = planeTable ? 1 : 0;
    header.format = format;
    header.sizeX = 100;
    header.sizeY = 5;
    Bytes values;
    for (int i = 0; i < 500; ++i) {
        if (format == -4)
            values.I16(i);
        else if (format == -3)
            values.F32(float(i));
        else
            values.F64(double(i));
    }
    FileAssembler file(Header(header));
    // The offset is kept because the plane table below needs it. Without a table the reader has to
    // find the pixels from the header alone.
    const std::uint64_t at = file.Append(values);
    file.AppendSection(0, DefaultExtendedHeader(1, StringTag("ViewWinType", "2")));
    if (planeTable)
        file.AppendSection(1, Bytes().U64(at));
    return file.Finish();
}

// Checks the reader's view of a 100 x 5 image as five frames of 100 x 1. It returns void because
// the ASSERT macros require it; a failed one leaves this function but not the calling test, so the
// text in "where" says which file was meant.
template <class T>
void ExpectRowsAsFrames(SetApi::LoadBufferLibFile& legacy, const std::string& where)
{
    const std::unique_ptr<DataObjects::Variant> object = legacy.load({});
    auto& rows = dynamic_cast<DataObjects::ImageBuffer<T>&>(*object);
    ASSERT_EQ(rows.getFrameCount(), 5u) << where;
    for (unsigned r = 0; r < 5; ++r) {
        const DataObjects::Image<T>& row = rows.getFrame(r).getPlane(0);
        ASSERT_EQ(row.GetWidth(), 100u) << where;
        ASSERT_EQ(row.GetHeight(), 1u) << where;
        // Column 7 of row r holds 100r + 7, for example 207 in frame 2.
        EXPECT_EQ(row(7, 0), T(100 * r + 7)) << where;
        EXPECT_EQ(BufferLibReaderText(rows.getFrame(r).GetAttributes(), "AcqTimeSeries"),
                  QStringLiteral("no acquisition time series value"))
            << where;
    }
    // The frame index has to mean a row here too: frame 3 gives 307 in column 7. Index 5 is past
    // the last row and gives null.
    const std::unique_ptr<DataObjects::ImageVariant> row = legacy.loadPlane(3, 0, false);
    ASSERT_TRUE(row) << where;
    EXPECT_EQ(dynamic_cast<DataObjects::Image<T>&>(*row)(7, 0), T(307)) << where;
    EXPECT_FALSE(legacy.loadPlane(5, 0, false)) << where;
}

// Read as an older profile, the rows of an unsigned short or float image are reported and loaded
// as frames, whether the file holds the image whole or through a plane table; the rows of other
// element types stay one frame, as reported.
TEST(BufferLibReader, LegacyProfilesReportAndLoadOneFramePerRow)
{
    QTemporaryDir dir;
    // Covers unsigned short, float and double, each with and without a plane table. Doubles are
    // the case that must not be split.
    for (const int format : {-4, -3, -5})
        for (const bool planeTable : {false, true}) {
            const std::string where = std::to_string(format) + (planeTable ? " plane table" : " whole");
            const QString name = QString::number(-format) + QLatin1String(planeTable ? "p.im7" : "w.im7");
            const QString path = WriteFile(dir, name, ProfileFile(format, planeTable));
            SetApi::LoadBufferLibFile legacy(path, true, true);
            ASSERT_TRUE(legacy.isValid()) << legacy.error().toStdString();
            const bool split = format != -5;
            // What is reported has to match what load returns: 5 frames of height 1 if the rows
            // are split, otherwise 1 frame of height 5.
            EXPECT_EQ(legacy.bufferStructureInformation().frameCount, split ? 5u : 1u) << where;
            EXPECT_EQ(legacy.bufferStructureInformation().sizeY, split ? 1u : 5u) << where;
            if (format == -4)
                ExpectRowsAsFrames<unsigned short>(legacy, where);
            else if (format == -3)
                ExpectRowsAsFrames<float>(legacy, where);
            else
                EXPECT_EQ(dynamic_cast<DataObjects::ImageBufferVariant&>(*legacy.load({})).getFrameCount(), 1u)
                    << where;

            // The same file read without the legacy argument stays one frame, so the split depends
            // on how the file is read and not on its content alone.
            SetApi::LoadBufferLibFile plain(path, false, true);
            EXPECT_EQ(plain.bufferStructureInformation().frameCount, 1u) << where;
            EXPECT_EQ(dynamic_cast<DataObjects::ImageBufferVariant&>(*plain.load({})).getFrameCount(), 1u) << where;
        }
}

TEST(BufferLibReader, FrameSizesOfVersionTwelveGiveFramesOfTheirOwnSize)
{
    HeaderFields header;
    header.kind = 1;
    // These sizes are the largest of both frames. Section 10 then gives each frame its own width,
    // height and depth.
    header.sizeX = 2;
    header.sizeY = 2;
    header.sizeZ = 3;
    header.frames = 2;
    header.versionMajor = 12;
    FileAssembler file(Header(header));
    Bytes planes;
    // Frame 0 is 1 x 2 with two planes, frame 1 2 x 2 with three.
    planes.U64(file.Append(Words({1, 2}))).U64(file.Append(Words({3, 4}))).U64(0);
    // The first pixel is ten times the plane index, so plane 2 of frame 1 reads 20, 1, 2, 3.
    for (std::uint16_t p = 0; p < 3; ++p)
        planes.U64(file.Append(Words({std::uint16_t(10 * p), 1, 2, 3})));
    file.AppendSection(1, planes);
    file.AppendSection(0, DefaultExtendedHeader(2));
    file.AppendSection(10, Bytes().U32(1).U32(2).U32(2).U32(2).U32(2).U32(3));
    QTemporaryDir dir;
    SetApi::LoadBufferLibFile reader(WriteFile(dir, "sizes.im7", file.Finish()), false, true);
    ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
    const DataObjects::BufferStructureInformation& structure = reader.bufferStructureInformation();
    EXPECT_TRUE(structure.readerFlag);
    ASSERT_EQ(structure.frameSizes.size(), 2u);
    EXPECT_EQ(structure.frameSizes[0].width, 1u);
    EXPECT_EQ(structure.frameSizes[1].depth, 3u);
    const std::unique_ptr<DataObjects::Variant> object = reader.load({});
    auto& images = dynamic_cast<DataObjects::ImageBuffer<unsigned short>&>(*object);
    EXPECT_EQ(images.getFrame(0).GetDepth(), 2u);
    EXPECT_EQ(images.getFrame(1).GetDepth(), 3u);
    EXPECT_EQ(images.getFrame(0).GetWidth(), 1u);
    // Plane 1 of the narrower frame must consist of its own two words. Reading it at the header's
    // size would take four.
    EXPECT_EQ(BufferLibReaderPixels(images.getFrame(0).getPlane(1)), (std::vector<std::uint16_t>{3, 4}));
    EXPECT_EQ(BufferLibReaderPixels(images.getFrame(1).getPlane(2)), (std::vector<std::uint16_t>{20, 1, 2, 3}));
    // Two limits apply, with different results. Plane 3 is beyond the header's depth of 3 and
    // gives null. Plane 2 of frame 0 is within that depth but beyond the frame's own 2, and
    // throws.
    EXPECT_FALSE(reader.loadPlane(1, 3, false));
    try {
        reader.loadPlane(0, 2, false);
        FAIL() << "a plane beyond the frame's depth was read";
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid plane index"));
    }
}

// The UTF-8 unit table names a typed scalar of a plane-table file by its place behind the pixel
// and mask components; its unit and description replace the Latin-1 ones of the plane records.
TEST(BufferLibReader, PlaneScalarFieldsTakeTheUnitsTheUnitTableGivesThem)
{
    // Describes where the unit table points, whether the file has masks, and which unit and
    // description the scalar must end up with. "K" and "t" are the ones from the plane records.
    struct Case
    {
        const char* name;
        std::int32_t component;
        bool masks;
        QString unit;
        QString description;
    };
    // Component 0 is the pixels and, if present, 1 is the masks. The only scalar is therefore
    // number 2 with masks and 1 without. An entry for the mask's number or for one past the scalar
    // must leave the scalar's scale alone.
    const std::vector<Case> cases = {
        {"behind pixels and masks", 2, true, QStringLiteral("\u00b0C"), QStringLiteral("H\u00f6he")},
        {"behind the pixels", 1, false, QStringLiteral("\u00b0C"), QStringLiteral("H\u00f6he")},
        {"the mask's number", 1, true, QStringLiteral("K"), QStringLiteral("t")},
        {"past the fields", 3, true, QStringLiteral("K"), QStringLiteral("t")},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderFields h;
        h.kind = 1;
        h.sizeX = 2;
        h.sizeY = 1;
        h.sizeZ = 2;
        FileAssembler file(Header(h));
        file.AppendSection(1, Bytes().U64(file.Append(Words({1, 2}))).U64(file.Append(Words({3, 4}))));
        if (c.masks)
            file.AppendSection(7, Bytes()
                                      .U64(file.Append(Bytes().I32(0).U8(1).U8(0)))
                                      .U64(file.Append(Bytes().I32(0).U8(0).U8(1))));
        // The list starts with the number of scalars, followed by one offset for each plane. Both
        // records have the same name and scale and differ in their values.
        Bytes table = Bytes().I32(1);
        for (const float value : {5.0f, 6.0f})
            table.U64(file.Append(Bytes()
                                      .I32(1)
                                      .Text("t")
                                      .U8(0)
                                      .Append(ScalarScale("2 0", "K", "t"))
                                      .I32(-3)
                                      .I32(0)
                                      .Append(Floats({value, value}))));
        file.AppendSection(8, table);
        // The lengths count UTF-8 bytes, not letters: the unit has two letters in 3 bytes and the
        // description four in 5. The unit's literal is split because a C straight after the escape
        // would be read as another hexadecimal digit.
        file.AppendSection(9, Bytes().I32(1).I32(c.component).I32(3).Text("\xc2\xb0" "C").I32(5).Text("H\xc3\xb6he"));
        file.AppendSection(0, DefaultExtendedHeader());
        SetApi::LoadBufferLibFile reader(WriteFile(dir, "units.im7", file.Finish()), false, true);
        ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
        // The factor and offset are those of the plane record in all cases; the unit table
        // replaces only the texts.
        const Mv::LinearScale expected(2.0, 0.0, c.unit, c.description);
        EXPECT_EQ(reader.bufferStructureInformation().scalarScales.at(0).at(0), expected);
        const std::unique_ptr<DataObjects::Variant> object = reader.load({});
        const auto& images = dynamic_cast<DataObjects::ImageBuffer<unsigned short>&>(*object);
        for (unsigned z = 0; z < 2; ++z) {
            EXPECT_EQ(images.getFrame(0).getPlane(z).GetScalarFields().Get(QStringLiteral("t"))->GetScaleI(), expected)
                << z;
            // A plane loaded on its own has to get the same scale as within the whole buffer.
            EXPECT_EQ(reader.loadPlane(0, z, false)->GetScalarFields().Get(QStringLiteral("t"))->GetScaleI(), expected)
                << z;
        }
    }
}

TEST(BufferLibReader, LoadDataObjectFromFileGivesTheKindAskedForOrNothing)
{
    // Eight bytes make four pixels and, through the one extra component, four scalar values behind
    // them. The tag "ComponentName0" names that component.
    HeaderFields bytes;
    bytes.format = -2;
    bytes.extra = 1;
    QTemporaryDir dir;
    const QString bytePath =
        WriteFile(dir, "bytes.im7", PlainFile(bytes, Bytes().U8(1).U8(2).U8(3).U8(200).U8(5).U8(6).U8(7).U8(8),
                                                             StringTag("ComponentName0", "speed")));
    const std::unique_ptr<DataObjects::ImageBufferVariant> images =
        SetApi::loadDataObjectFromFile<DataObjects::ImageBufferVariant>(bytePath);
    ASSERT_TRUE(images);
    const auto& plane = dynamic_cast<DataObjects::ImageBuffer<unsigned short>&>(*images).getFrame(0).getPlane(0);
    // The pixel bytes are widened to unsigned short. The 200 would come out wrong if they were
    // treated as signed.
    EXPECT_EQ(BufferLibReaderPixels(plane), (std::vector<std::uint16_t>{1, 2, 3, 200}));
    // The extra component keeps the file's element type.
    const auto speed = plane.GetScalarFields().Get(QStringLiteral("speed"));
    EXPECT_EQ(DataObjects::CastScalarFieldTo<unsigned char>(*speed).GetPixel(1, 1), 8);
    EXPECT_EQ(speed->GetScaleI().getUnit(), QStringLiteral("pixel"));
    // Asking for a kind the file does not hold gives null, as do a missing file and, further down,
    // a refused one. The reason is not passed on, so callers who need it have to use the reader
    // itself.
    EXPECT_FALSE(SetApi::loadDataObjectFromFile<DataObjects::VectorBuffer>(bytePath));
    EXPECT_FALSE(SetApi::loadDataObjectFromFile<DataObjects::RGBImageBuffer>(bytePath));
    EXPECT_FALSE(SetApi::loadDataObjectFromFile<DataObjects::ImageBufferVariant>(dir.filePath("missing.im7")));

    HeaderFields colours;
    colours.format = -11;
    const QString colourPath =
        WriteFile(dir, "colours.im7", PlainFile(colours, Bytes().U32(0x010203).U32(0).U32(0).U32(0xFFFFFF)));
    const std::unique_ptr<DataObjects::RGBImageBuffer> rgb = SetApi::loadDataObjectFromFile<DataObjects::RGBImageBuffer>(colourPath);
    ASSERT_TRUE(rgb);
    // The pixel 0x010203 has red in its third byte from the bottom and blue in the lowest, hence
    // red 1 and blue 3. Different values reveal swapped channels.
    EXPECT_EQ(rgb->getFrame(0).GetPixel(0, 0).red, 1);
    EXPECT_EQ(rgb->getFrame(0).GetPixel(0, 0).blue, 3);

    HeaderFields sparse;
    sparse.sparse = 1;
    EXPECT_FALSE(SetApi::loadDataObjectFromFile<DataObjects::ImageBufferVariant>(
        WriteFile(dir, "sparse.im7", PlainFile(sparse, Words({1, 2, 3, 4})))));
}

// Two colour planes per frame are recognised but not converted. The reader stays valid and clears
// readerFlag, so a caller has to look at that flag as well as at isValid before calling load,
// which throws.
TEST(BufferLibReader, MultiPlaneColourFramesAreRefused)
{
    HeaderFields colours;
    colours.format = -11;
    colours.sizeZ = 2;
    QTemporaryDir dir;
    SetApi::LoadBufferLibFile reader(
        WriteFile(dir, "colours.im7", PlainFile(colours, Bytes().Zeros(32))), false, true);
    ASSERT_TRUE(reader.isValid());
    EXPECT_FALSE(reader.bufferStructureInformation().readerFlag);
    try {
        reader.load({});
        FAIL() << "two colour planes were read";
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't read multi plane RGB images into DataObjects yet."));
    }
}

} // namespace buffer_lib_reader_test_file
