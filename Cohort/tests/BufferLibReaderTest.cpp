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

#include <string>
#include <vector>

using namespace BufferLibTest;

namespace {

QString BufferLibReaderText(const DataObjects::Attributes& attributes, const std::string& name)
{
    return attributes.contains(name) ? attributes.attributeValue(name).toString() : QString();
}

// Header, unpacked data, extended header with the extra tags, offset table.
Bytes BufferLibReaderPlainFile(const HeaderFields& header, const Bytes& data, const Bytes& extraTags = Bytes())
{
    FileAssembler file(Header(header));
    file.Append(data);
    file.AppendSection(0, DefaultExtendedHeader(int(header.frames), extraTags));
    return file.Finish();
}

std::vector<std::uint16_t> BufferLibReaderPixels(const DataObjects::Image<unsigned short>& image)
{
    return std::vector<std::uint16_t>(image.begin(), image.end());
}

std::vector<bool> BufferLibReaderMask(const DataObjects::Mask& mask)
{
    return std::vector<bool>(mask.begin(), mask.end());
}

} // namespace

TEST(BufferLibReader, SmallestFileLoadsAsAnUnsignedShortImageBuffer)
{
    QTemporaryDir dir;
    const Bytes tags = StringTag("SourceSet", "old").Append(StringTag("ExpPathValue_Run", "3")).Append(StringTag("Gain", "2"));
    const QString path = WriteFile(dir, "B00001.im7", BufferLibReaderPlainFile(HeaderFields{}, Words({1, 2, 3, 4}), tags));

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

    const std::unique_ptr<DataObjects::Variant> object = reader.load({{"Option", QStringLiteral("on")}});
    ASSERT_TRUE(object);
    EXPECT_EQ(object->getTypeIdentifier(), QStringLiteral("ImageBufferVariant"));
    auto& images = dynamic_cast<DataObjects::ImageBuffer<unsigned short>&>(*object);
    ASSERT_EQ(images.getFrameCount(), 1u);
    EXPECT_EQ(BufferLibReaderPixels(images.getFrame(0).getPlane(0)), (std::vector<std::uint16_t>{1, 2, 3, 4}));
    const DataObjects::Attributes& global = images.GetGlobalAttributes();
    EXPECT_EQ(BufferLibReaderText(global, "_Header_PackType"), QStringLiteral("0"));
    EXPECT_EQ(BufferLibReaderText(global, "_Header_MinimalVersion"), QStringLiteral("0.0"));
    EXPECT_EQ(BufferLibReaderText(global, "LoadFile"), path);
    EXPECT_EQ(BufferLibReaderText(global, "Option"), QStringLiteral("on"));
    EXPECT_EQ(BufferLibReaderText(global, "Gain"), QStringLiteral("2"));
    EXPECT_FALSE(global.contains("SourceSet"));
    EXPECT_FALSE(global.contains("ExpPathValue_Run"));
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

Bytes BufferLibRefusalWith(void (*change)(HeaderFields&))
{
    HeaderFields header;
    change(header);
    return BufferLibReaderPlainFile(header, Words({1, 2, 3, 4}));
}

} // namespace

TEST(BufferLibReader, RefusedFilesAreClosedWithTheReason)
{
    const BufferLibRefusal cases[] = {
        {"short", Bytes().Zeros(255), "Invalid header."},
        {"sparse", BufferLibRefusalWith([](HeaderFields& h) { h.sparse = 1; }), "Sparse buffers retired, please use NoRix 7!"},
        {"newer", BufferLibRefusalWith([](HeaderFields& h) { h.versionMajor = 12, h.versionMinor = 1; }),
         "File is stored in software version 12.1 and can't be read in this version."},
        {"zero-width", BufferLibRefusalWith([](HeaderFields& h) { h.sizeX = 0; }), "Frame size invalid."},
        {"no-frames", BufferLibRefusalWith([](HeaderFields& h) { h.frames = 0; }), "Frame size invalid."},
        {"negative-extra", BufferLibRefusalWith([](HeaderFields& h) { h.extra = -1; }), "Frame size invalid."},
    };
    QTemporaryDir dir;
    for (const BufferLibRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        SetApi::LoadBufferLibFile reader(WriteFile(dir, c.name, c.file), false, true);
        EXPECT_FALSE(reader.isValid());
        EXPECT_EQ(reader.error(), QString::fromLatin1(c.error));
        EXPECT_FALSE(reader.load({}));
        EXPECT_FALSE(reader.loadPlane(0, 0, false));
    }
    SetApi::LoadBufferLibFile folder(dir.path(), false, true);
    EXPECT_EQ(folder.error(), QStringLiteral("Can't open file."));
    SetApi::LoadBufferLibFile missing(dir.filePath("missing.im7"), false, true);
    EXPECT_EQ(missing.error(), QStringLiteral("Can't open file."));
}

TEST(BufferLibReader, TheStoredVersionIsReportedUpToTwelveZeroAndIgnoredForLegacyProfiles)
{
    QTemporaryDir dir;
    HeaderFields header;
    header.versionMajor = 12;
    header.versionMinor = 1;
    const QString newer = WriteFile(dir, "newer.im7", BufferLibReaderPlainFile(header, Words({1, 2, 3, 4})));
    SetApi::LoadBufferLibFile refused(newer, false, true);
    EXPECT_EQ(refused.bufferStructureInformation().fileVersion, QVersionNumber(12, 1));

    SetApi::LoadBufferLibFile legacy(newer, true, true);
    ASSERT_TRUE(legacy.isValid());
    EXPECT_TRUE(legacy.bufferStructureInformation().fileVersion.isNull());

    header.versionMinor = 0;
    SetApi::LoadBufferLibFile current(WriteFile(dir, "current.im7", BufferLibReaderPlainFile(header, Words({1, 2, 3, 4}))),
                                      false, true);
    ASSERT_TRUE(current.isValid()) << current.error().toStdString();
    EXPECT_EQ(current.bufferStructureInformation().fileVersion, QVersionNumber(12, 0));
    const std::unique_ptr<DataObjects::Variant> object = current.load({});
    EXPECT_EQ(BufferLibReaderText(dynamic_cast<DataObjects::ImageBufferVariant&>(*object).GetGlobalAttributes(),
                                  "_Header_MinimalVersion"),
              QStringLiteral("12.0"));
}

TEST(BufferLibReader, UnknownBufferTypesAndPackTypesThrow)
{
    QTemporaryDir dir;
    HeaderFields header;
    header.format = 7;
    const QString unknownType = WriteFile(dir, "type7.im7", BufferLibReaderPlainFile(header, Words({1, 2, 3, 4})));
    try {
        SetApi::LoadBufferLibFile reader(unknownType, false, true);
        FAIL() << "buffer type 7 was read";
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't read this data format yet."));
    }

    header.format = -4;
    header.packType = 21;
    SetApi::LoadBufferLibFile pack21(WriteFile(dir, "pack21.im7", BufferLibReaderPlainFile(header, Words({1, 2, 3, 4}))),
                                     false, true);
    ASSERT_TRUE(pack21.isValid());
    try {
        pack21.load({});
        FAIL() << "pack type 21 was read";
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't decompress this format yet."));
    }
}
