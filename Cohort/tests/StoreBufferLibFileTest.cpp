#include "BufferLibFixtures.h"

#include "Cohort/DataObjectSerialization/LoadBufferLibFile.h"
#include "Cohort/DataObjectSerialization/StoreBufferLibFile.h"
#include "Cohort/SetTools.h"
#include "Keel/Exception.h"
#include "Keel/SystemAttributes.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/Mask.h"
#include "Tessera/RGBImage.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/VectorBuffer.h"
#include "Tessera/VectorField.h"
#include "Tessera/VectorVolume.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <barrier>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

namespace store_buffer_lib_file_test_file {

using DataObjects::ImageBuffer;
using SetApi::StoreBufferLibFile;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <class T>
T At(const QByteArray& bytes, qsizetype offset)
{
    T value{};
    std::memcpy(&value, bytes.constData() + offset, sizeof value);
    return value;
}

std::uint64_t Slot(const QByteArray& bytes, int slot)
{
    return At<std::uint64_t>(bytes, bytes.size() - 256 + 8 * slot);
}

// Pixels, masks, attributes, scales and a float scalar field that differ from frame to frame.
template <class T>
std::unique_ptr<ImageBuffer<T>> Sample(unsigned width, unsigned height, unsigned depth, unsigned frames)
{
    auto buffer = std::make_unique<ImageBuffer<T>>(width, height, depth, frames, T(0), true);
    buffer->GetGlobalAttributes().setAttributeValue("Camera", QStringLiteral("left"));
    for (unsigned i = 0; i < frames; ++i) {
        auto& volume = buffer->getFrame(i);
        volume.GetAttributes().setAttributeValue("Exposure", QString::number(10 + i));
        volume.SetScaleX(Mv::LinearScale(0.5, double(i), QStringLiteral("mm"), QStringLiteral("x")));
        volume.SetScaleI(Mv::LinearScale(2.0, -1.0, QStringLiteral("counts"), QString()));
        for (unsigned z = 0; z < depth; ++z) {
            auto& plane = volume.getPlane(z);
            T* pixels = plane.GetRawPointer();
            DataObjects::ScalarField<float> quality(width, height, Mv::LinearScale(1.0, 0.0, QStringLiteral("q")));
            for (unsigned k = 0; k < width * height; ++k) {
                pixels[k] = T((i * 31 + z * 7 + k * 3) % 120);
                plane.GetMask().GetRawPointer()[k] = (i + z + k) % 3 != 0;
                quality.begin()[k] = float(i) + 0.25f * float(k + z);
            }
            plane.GetScalarFields().Add(QStringLiteral("Quality"), std::move(quality));
        }
    }
    return buffer;
}

bool Store(const DataObjects::Variant& object, const QString& path, int packType, bool planeWise,
           StoreBufferLibFile::ErrorInfo* error = nullptr)
{
    StoreBufferLibFile writer(path);
    writer.setPackType(packType);
    writer.setPlaneWiseStorage(planeWise);
    const bool stored = writer.store(object);
    if (error)
        *error = writer.error();
    return stored;
}

template <class T>
void ExpectSameImageBuffer(const ImageBuffer<T>& written, const QString& path, const std::string& where)
{
    SetApi::LoadBufferLibFile reader(path, false, false);
    ASSERT_TRUE(reader.isValid()) << where << " " << reader.error().toStdString();
    const std::unique_ptr<DataObjects::Variant> object = reader.load({});
    const auto* read = dynamic_cast<const ImageBuffer<T>*>(object.get());
    ASSERT_NE(read, nullptr) << where;
    ASSERT_EQ(read->getFrameCount(), written.getFrameCount()) << where;
    EXPECT_EQ(read->GetGlobalAttributes().attributeValue("Camera").toString(), QStringLiteral("left")) << where;
    for (unsigned i = 0; i < written.getFrameCount(); ++i) {
        const auto& a = written.getFrame(i);
        const auto& b = read->getFrame(i);
        ASSERT_EQ(b.GetWidth(), a.GetWidth()) << where;
        ASSERT_EQ(b.GetHeight(), a.GetHeight()) << where;
        ASSERT_EQ(b.GetDepth(), a.GetDepth()) << where;
        EXPECT_EQ(b.GetAttributes().attributeValue("Exposure").toString(), QString::number(10 + i)) << where;
        EXPECT_EQ(b.GetScaleX().getFactor(), 0.5) << where;
        EXPECT_EQ(b.GetScaleX().getOffset(), double(i)) << where;
        EXPECT_EQ(b.GetScaleX().getUnit(), QStringLiteral("mm")) << where;
        EXPECT_EQ(b.GetScaleI().getFactor(), 2.0) << where;
        for (unsigned z = 0; z < a.GetDepth(); ++z) {
            const auto& pa = a.getPlane(z);
            const auto& pb = b.getPlane(z);
            const std::size_t n = std::size_t(pa.GetWidth()) * pa.GetHeight();
            EXPECT_EQ(std::vector<T>(pb.GetRawPointer(), pb.GetRawPointer() + n),
                      std::vector<T>(pa.GetRawPointer(), pa.GetRawPointer() + n))
                << where << " frame " << i << " plane " << z;
            EXPECT_EQ(std::vector<bool>(pb.GetMask().begin(), pb.GetMask().end()),
                      std::vector<bool>(pa.GetMask().begin(), pa.GetMask().end()))
                << where << " mask of frame " << i << " plane " << z;
            ASSERT_TRUE(pb.GetScalarFields().Contains(QStringLiteral("Quality"))) << where;
            const QString quality = QStringLiteral("Quality");
            const auto& fa = dynamic_cast<const DataObjects::ScalarField<float>&>(*pa.GetScalarFields().Get(quality));
            const auto& fb = dynamic_cast<const DataObjects::ScalarField<float>&>(*pb.GetScalarFields().Get(quality));
            EXPECT_EQ(std::vector<float>(fb.begin(), fb.begin() + n), std::vector<float>(fa.begin(), fa.begin() + n))
                << where << " scalar field of frame " << i << " plane " << z;
        }
    }
}

template <class T>
std::vector<double> Values(const void* data, std::size_t count)
{
    const auto* values = static_cast<const T*>(data);
    return std::vector<double>(values, values + count);
}

// The same file through the buffer-file import: sizes and pixels of every plane.
template <class T>
void ExpectSameImport(const ImageBuffer<T>& written, const QString& path, const std::string& where)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::ImportBuffer(path, {}));
    ASSERT_NE(buffer, nullptr) << where;
    ASSERT_EQ(buffer->GetNumberOfFrames(), written.getFrameCount()) << where;
    for (unsigned i = 0; i < written.getFrameCount(); ++i) {
        const auto* frame = dynamic_cast<const BufferApi::I_FrameImage*>(buffer->GetFrame(i));
        ASSERT_NE(frame, nullptr) << where;
        for (unsigned z = 0; z < written.getFrame(i).GetDepth(); ++z) {
            const auto& plane = written.getFrame(i).getPlane(z);
            const std::size_t n = std::size_t(plane.GetWidth()) * plane.GetHeight();
            const void* pixels = frame->GetImagePlaneData(z);
            ASSERT_NE(pixels, nullptr) << where;
            // Byte images come in as word images.
            EXPECT_EQ(frame->GetDataType() == BufferApi::DT_WORD ? Values<std::uint16_t>(pixels, n)
                                                                 : Values<T>(pixels, n),
                      Values<T>(plane.GetRawPointer(), n))
                << where << " frame " << i << " plane " << z;
        }
    }
}

struct Shape
{
    unsigned width, height, depth, frames;
};

template <class T>
void RoundTrips(const char* typeName)
{
    QTemporaryDir dir(BufferLibTest::ManyFilesFolderTemplate());
    const Shape shapes[] = {{1, 3, 1, 1}, {5, 3, 2, 3}, {4, 2, 3, 2}};
    // Fixed-bits pack types keep the bits from 0 up, where these pixels lie.
    const int packTypes[] = {0, 1, 2, 3, 6, 11, 14, 19, 20, 4096, 4097, 4098};
    int n = 0;
    for (const Shape& s : shapes)
        for (const int pack : packTypes)
            for (const bool planeWise : {false, true}) {
                const auto buffer = Sample<T>(s.width, s.height, s.depth, s.frames);
                const QString path = dir.filePath(QStringLiteral("B%1.im7").arg(++n));
                const std::string where = std::string(typeName) + " " + std::to_string(s.width) + "x"
                                        + std::to_string(s.height) + "x" + std::to_string(s.depth) + " frames "
                                        + std::to_string(s.frames) + " pack " + std::to_string(pack)
                                        + (planeWise ? " plane-wise" : " whole");
                StoreBufferLibFile::ErrorInfo error;
                ASSERT_TRUE(Store(*buffer, path, pack, planeWise, &error))
                    << where << " " << error.message.toStdString();
                ExpectSameImageBuffer(*buffer, path, where);
                ExpectSameImport(*buffer, path, where);
            }
}

} // namespace

TEST(StoreBufferLibFile, ImageBuffersOfEveryPixelTypeAndPackTypeReadBackEqual)
{
    RoundTrips<unsigned char>("u8");
    RoundTrips<unsigned short>("u16");
    RoundTrips<int>("i32");
    RoundTrips<float>("float");
    RoundTrips<double>("double");
}

TEST(StoreBufferLibFile, TwoWordFramesOfThreePlanesWholeAndPlaneWise)
{
    QTemporaryDir dir;
    ImageBuffer<unsigned short> buffer(4, 3, 3, 2, 0, true);
    for (unsigned i = 0; i < 2; ++i)
        for (unsigned z = 0; z < 3; ++z)
            for (unsigned k = 0; k < 12; ++k)
                buffer.getFrame(i).getPlane(z).GetRawPointer()[k] = std::uint16_t(1000 * i + 100 * z + k);
    const QString whole = dir.filePath(QStringLiteral("whole.im7"));
    ASSERT_TRUE(Store(buffer, whole, 2, false));
    const QByteArray bytes = ReadAll(whole);
    EXPECT_EQ(At<std::int16_t>(bytes, 0), 0);
    EXPECT_EQ(At<std::int16_t>(bytes, 2), 2);
    EXPECT_EQ(At<std::int16_t>(bytes, 4), -4);
    EXPECT_EQ(At<std::int32_t>(bytes, 8), 4);
    EXPECT_EQ(At<std::int32_t>(bytes, 12), 3);
    EXPECT_EQ(At<std::int32_t>(bytes, 16), 3);
    EXPECT_EQ(At<std::int32_t>(bytes, 20), 2);
    EXPECT_EQ(At<std::int16_t>(bytes, 28), 5);
    EXPECT_EQ(At<std::int16_t>(bytes, 30), 2);
    EXPECT_EQ(At<std::int16_t>(bytes, 38), 0);
    EXPECT_EQ(At<std::int16_t>(bytes, 40), 0);
    const auto length = At<std::uint32_t>(bytes, 256);
    QByteArray zlib(4, '\0');
    const std::uint32_t expected = 2 * 3 * 12 * 2;
    for (int b = 0; b < 4; ++b)
        zlib[b] = char(expected >> (8 * (3 - b)));
    zlib.append(bytes.mid(260, qsizetype(length)));
    const QByteArray planes = qUncompress(zlib);
    ASSERT_EQ(planes.size(), qsizetype(expected));
    for (unsigned i = 0; i < 2; ++i)
        for (unsigned z = 0; z < 3; ++z)
            for (unsigned k = 0; k < 12; ++k)
                EXPECT_EQ(At<std::uint16_t>(planes, 2 * ((i * 3 + z) * 12 + k)), 1000 * i + 100 * z + k);
    EXPECT_EQ(Slot(bytes, 0), 260 + length);
    EXPECT_EQ(Slot(bytes, 1), 0u);
    EXPECT_EQ(Slot(bytes, 10), 0u);
    EXPECT_EQ(bytes.right(168), QByteArray(168, '\0'));

    const QString planeWise = dir.filePath(QStringLiteral("planes.im7"));
    ASSERT_TRUE(Store(buffer, planeWise, 2, true));
    const QByteArray table = ReadAll(planeWise);
    EXPECT_EQ(At<std::int16_t>(table, 0), 1);
    EXPECT_EQ(At<std::int16_t>(table, 38), 10);
    EXPECT_EQ(At<std::int16_t>(table, 40), 2);
    const std::uint64_t at = Slot(table, 1);
    ASSERT_GT(at, 256u);
    std::uint64_t previous = 255;
    for (int e = 0; e < 6; ++e) {
        const auto entry = At<std::uint64_t>(table, qsizetype(at + 8 * e));
        EXPECT_GT(entry, previous) << e;
        previous = entry;
    }
}

TEST(StoreBufferLibFile, HeaderPackTypesFollowThePixelType)
{
    QTemporaryDir dir;
    struct Case
    {
        int requested;
        int header;
        QByteArray head; // the first bytes at 256 for a block with framing
    };
    auto header = [&](const DataObjects::Variant& object, int pack) {
        const QString path = dir.filePath(QStringLiteral("h.im7"));
        EXPECT_TRUE(Store(object, path, pack, false));
        return ReadAll(path);
    };
    const ImageBuffer<unsigned short> words(4, 3, 1, 1, 7, true);
    const ImageBuffer<unsigned char> bytes(4, 3, 1, 1, 7, true);
    const ImageBuffer<float> floats(4, 3, 1, 1, 7.0f, true);
    const ImageBuffer<int> ints(4, 3, 1, 1, 7, true);
    EXPECT_EQ(At<std::int16_t>(header(floats, 4098), 2), 2);
    EXPECT_EQ(At<std::int16_t>(header(bytes, 4098), 2), 0);
    EXPECT_EQ(At<std::int16_t>(header(words, 4098), 2), 1);
    EXPECT_EQ(At<std::int16_t>(header(ints, 4097), 2), 0);
    EXPECT_EQ(At<std::int16_t>(header(ints, 4098), 2), 2);
    EXPECT_EQ(At<std::int16_t>(header(ints, 5), 2), 0);
    const QByteArray parallel = header(words, 19);
    EXPECT_EQ(At<std::int16_t>(parallel, 2), 1);
    EXPECT_EQ(parallel.mid(256, 3), QByteArray("\x01\x01\x00", 3));
    // Float data under 19 is stored unpacked: the data right after the header are the pixels.
    const QByteArray plain = header(floats, 19);
    EXPECT_EQ(At<std::int16_t>(plain, 2), 0);
    EXPECT_EQ(At<float>(plain, 256), 7.0f);
}

TEST(StoreBufferLibFile, RefusalsNameTheObjectAndKeepWhatWasOnDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("B00001.im7"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    const ImageBuffer<unsigned int> wide(2, 2, 1, 1, 1u, true);
    StoreBufferLibFile writer(path);
    EXPECT_TRUE(writer.isValid());
    EXPECT_FALSE(writer.store(wide));
    EXPECT_FALSE(writer.isValid());
    EXPECT_EQ(writer.error().message.toStdString(),
              "Can't store data object of type ImageBufferVariant: Can't store the header.");
    EXPECT_EQ(ReadAll(path), QByteArray("old contents"));

    const ImageBuffer<unsigned short> words(2, 2, 1, 1, 3, true);
    EXPECT_FALSE(writer.store(words)) << "a second store needs reopen";
    EXPECT_EQ(writer.error().message.toStdString(),
              "Can't store data object of type ImageBufferVariant: Can't store the header.");
    writer.reopen();
    EXPECT_TRUE(writer.error().ok);
    EXPECT_TRUE(writer.store(words)) << writer.error().message.toStdString();
    EXPECT_NE(ReadAll(path), QByteArray("old contents"));

    DataObjects::RGBImageBuffer colours(2, 2, 1, DataObjects::Rgb16(1, 2, 3), true);
    const QString rgb = dir.filePath(QStringLiteral("rgb.im7"));
    StoreBufferLibFile::ErrorInfo error;
    EXPECT_FALSE(Store(colours, rgb, 0, true, &error));
    EXPECT_EQ(error.message.toStdString(), "Can't store data object of type RGBImageBuffer: Plane wise storage and "
                                           "loading not yet supported for RGB images!");
    EXPECT_FALSE(QFile::exists(rgb));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";

    // Missing folders are made; a file in the place of one refuses the store with the system's reason.
    StoreBufferLibFile deeper(dir.filePath(QStringLiteral("missing/deeper/B00001.im7")));
    EXPECT_TRUE(deeper.store(words)) << deeper.error().message.toStdString();
    StoreBufferLibFile nowhere(path + QStringLiteral("/B00001.im7"));
    EXPECT_FALSE(nowhere.isValid());
    EXPECT_EQ(nowhere.error().message, QStringLiteral("Can't open file %1 for writing: %2")
                                           .arg(path + QStringLiteral("/B00001.im7"), qt_error_string(ENOTDIR)));
}

// A name whose last part is empty, "." or ".." names a folder, no file: the store is refused with
// the system's reason for such a file before the missing folders of its path are made.
TEST(StoreBufferLibFile, ANameOfAFolderIsRefusedAndNothingIsMade)
{
    const ImageBuffer<unsigned short> words(2, 2, 1, 1, 3, true);
    for (const char* name : {"T/", "T/.", "T/..", "a/T/"}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(name);
        StoreBufferLibFile writer(path);
        EXPECT_FALSE(writer.isValid());
        EXPECT_EQ(writer.error().message,
                  QStringLiteral("Can't open file %1 for writing: %2").arg(path, qt_error_string(EISDIR)));
        EXPECT_FALSE(writer.store(words));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
}

TEST(StoreBufferLibFile, FramesOfDifferentSizesNeedTheFeatureFlag)
{
    QTemporaryDir dir;
    std::vector<DataObjects::ImageVolume<unsigned short>> volumes;
    volumes.emplace_back(3, 2, 2, true);
    volumes.emplace_back(5, 1, 1, true);
    for (auto& volume : volumes)
        for (unsigned z = 0; z < volume.GetDepth(); ++z)
            for (unsigned k = 0; k < volume.GetWidth() * volume.GetHeight(); ++k)
                volume.getPlane(z).GetRawPointer()[k] = std::uint16_t(10 * z + k + volume.GetWidth());
    const ImageBuffer<unsigned short> buffer(std::move(volumes), DataObjects::AttributesContainer());
    const QString path = dir.filePath(QStringLiteral("sizes.im7"));
    StoreBufferLibFile::ErrorInfo error;
    SetApi::enableDifferentFrameSizeSupport(false);
    EXPECT_FALSE(Store(buffer, path, 2, false, &error));
    EXPECT_EQ(error.message.toStdString(), "Can't store data object of type ImageBufferVariant: Can't store a image "
                                           "buffer with frames of different size.");
    SetApi::enableDifferentFrameSizeSupport(true);
    const bool stored = Store(buffer, path, 2, false, &error);
    SetApi::enableDifferentFrameSizeSupport(false);
    ASSERT_TRUE(stored) << error.message.toStdString();
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(At<std::int16_t>(bytes, 0), 1);
    EXPECT_EQ(At<std::int16_t>(bytes, 38), 12);
    EXPECT_EQ(At<std::int16_t>(bytes, 40), 0);
    EXPECT_EQ(At<std::int32_t>(bytes, 8), 5);
    EXPECT_EQ(At<std::int32_t>(bytes, 12), 2);
    EXPECT_EQ(At<std::int32_t>(bytes, 16), 2);
    const std::uint64_t table = Slot(bytes, 1);
    EXPECT_NE(At<std::uint64_t>(bytes, qsizetype(table + 16)), 0u);
    EXPECT_EQ(At<std::uint64_t>(bytes, qsizetype(table + 24)), 0u) << "frame 1 has no plane 1";
    const std::uint64_t sizes = Slot(bytes, 10);
    EXPECT_EQ(At<std::uint32_t>(bytes, qsizetype(sizes)), 3u);
    EXPECT_EQ(At<std::uint32_t>(bytes, qsizetype(sizes + 12)), 5u);
    EXPECT_EQ(At<std::uint32_t>(bytes, qsizetype(sizes + 20)), 1u);

    SetApi::LoadBufferLibFile reader(path, false, false);
    const auto object = reader.load({});
    const auto* read = dynamic_cast<const ImageBuffer<unsigned short>*>(object.get());
    ASSERT_NE(read, nullptr);
    for (unsigned i = 0; i < 2; ++i) {
        const auto& a = buffer.getFrame(i);
        const auto& b = read->getFrame(i);
        ASSERT_EQ(b.GetWidth(), a.GetWidth());
        ASSERT_EQ(b.GetHeight(), a.GetHeight());
        ASSERT_EQ(b.GetDepth(), a.GetDepth());
        for (unsigned z = 0; z < a.GetDepth(); ++z)
            for (unsigned k = 0; k < a.GetWidth() * a.GetHeight(); ++k)
                EXPECT_EQ(b.getPlane(z).GetRawPointer()[k], a.getPlane(z).GetRawPointer()[k]);
    }

    // The buffer-file import gives every frame its own sizes as well.
    std::unique_ptr<BufferApi::I_Buffer> imported(BufferApi::ImportBuffer(path, {}));
    ASSERT_EQ(imported->GetNumberOfFrames(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
        const BufferApi::I_Frame& frame = *imported->GetFrame(i);
        EXPECT_EQ(frame.GetSizeX(), buffer.getFrame(i).GetWidth());
        EXPECT_EQ(frame.GetSizeY(), buffer.getFrame(i).GetHeight());
        EXPECT_EQ(frame.GetSizeZ(), buffer.getFrame(i).GetDepth());
    }
    ExpectSameImport(buffer, path, "frames of their own sizes");
}

// The tags of the extended header, their data as bytes.
std::vector<std::pair<std::int32_t, QByteArray>> Tags(const QByteArray& bytes)
{
    std::vector<std::pair<std::int32_t, QByteArray>> tags;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    for (const auto& [type, text] : im7test::ExtendedHeaderTags({data, std::size_t(bytes.size())}))
        tags.emplace_back(type, QByteArray::fromStdString(text));
    return tags;
}

TEST(StoreBufferLibFile, ExtendedHeaderRecords)
{
    ASSERT_TRUE(SetApi::SystemAttributes::Get().empty());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tags.im7"));
    ImageBuffer<unsigned short> plain(2, 1, 1, 2, 0, true);
    plain.getFrame(0).SetScaleX(Mv::LinearScale(0.5, 10.0, QStringLiteral("mm"), QString()));
    ASSERT_TRUE(Store(plain, path, 0, false));
    const QByteArray bytes = ReadAll(path);
    const auto tags = Tags(bytes);
    std::vector<std::int32_t> types;
    for (const auto& [type, data] : tags)
        types.push_back(type);
    EXPECT_EQ(types, (std::vector<std::int32_t>{1, 2, 3, 4, 6, 6, 6, 6, 6, 6, 6, 6, 5, 11, 12}));
    EXPECT_EQ(tags[4].second, QByteArray("FrameScaleX0=0.5\n10\nmm\n"));
    EXPECT_TRUE(tags[11].second.startsWith("FrameScaleI1="));
    EXPECT_TRUE(tags[12].second.isEmpty());
    EXPECT_TRUE(tags[14].second.isEmpty());
    EXPECT_EQ(tags[0].second, QByteArray("0.5 10\0mm\0\0", 11));

    ImageBuffer<unsigned short> listed(2, 1, 1, 1, 0, true);
    listed.GetGlobalAttributes().setAttributeValue("abc", std::vector<double>{1.5, 2.5, 3.5});
    listed.GetGlobalAttributes().setAttributeValue("Place", QStringLiteral("Ze\u0142\u00e9"));
    ASSERT_TRUE(Store(listed, path, 0, false));
    const QByteArray listedBytes = ReadAll(path);
    const auto more = Tags(listedBytes);
    ASSERT_GE(more.size(), 7u);
    EXPECT_EQ(more[4].first, 6);
    EXPECT_EQ(more[4].second, QByteArray("Place=Ze?\xe9"));
    EXPECT_EQ(more[5].first, 19);
    EXPECT_EQ(more[5].second, QByteArray("Place=") + QStringLiteral("Ze\u0142\u00e9").toUtf8());
    EXPECT_EQ(more[6].first, 13);
    ASSERT_EQ(more[6].second.size(), 32);
    EXPECT_EQ(more[6].second.left(8), QByteArray("abc\0\0\0\0\0", 8));
    EXPECT_EQ(At<double>(more[6].second, 24), 3.5);
    EXPECT_TRUE(more[7].second.startsWith("FrameScaleX0="));
    // A global text of a typed scalar's name, which a reader drops, is refused before anything is written.
    listed.GetGlobalAttributes().setAttributeValue("TS:Hidden", QStringLiteral("x"));
    EXPECT_THROW(Store(listed, path, 0, false), RTE::VerificationFailed);
    EXPECT_EQ(ReadAll(path), listedBytes);

    ImageBuffer<unsigned short> timed(2, 1, 1, 1, 0, true);
    timed.GetGlobalAttributes().setAttributeValue("_Time", QStringLiteral("12:30 \u00b5s \u2192"));
    timed.GetGlobalAttributes().setAttributeValue("_Date", QStringLiteral("17.12.\u00e9"));
    timed.GetGlobalAttributes().setAttributeValue("_Comment", QStringLiteral("caf\u00e9"));
    ASSERT_TRUE(Store(timed, path, 0, false));
    SetApi::LoadBufferLibFile reader(path, false, false);
    ASSERT_TRUE(reader.isValid());
    const auto object = reader.load({});
    const auto* read = dynamic_cast<const ImageBuffer<unsigned short>*>(object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetGlobalAttributes().attributeValue("_Time").toString(), QStringLiteral("12:30 \u00b5s \u2192"));
    EXPECT_EQ(read->GetGlobalAttributes().attributeValue("_Date").toString(), QStringLiteral("17.12.\u00e9"));
    EXPECT_EQ(read->GetGlobalAttributes().attributeValue("_Comment").toString(), QStringLiteral("caf\u00e9"));
}

// The file holds the global comment, date and time as texts in tags of their own: a list of
// one of those names is refused before anything is written.
TEST(StoreBufferLibFile, AGlobalCommentDateOrTimeThatIsNoTextIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("own.im7"));
    ImageBuffer<unsigned short> plain(2, 1, 1, 1, 0, true);
    ASSERT_TRUE(Store(plain, path, 0, false));
    const QByteArray before = ReadAll(path);
    for (const char* name : {"_Comment", "_Date", "_Time"}) {
        SCOPED_TRACE(name);
        ImageBuffer<unsigned short> listed(2, 1, 1, 1, 0, true);
        listed.GetGlobalAttributes().setAttributeValue(name, std::vector<double>{1.5, 2.5});
        try {
            Store(listed, path, 0, false);
            ADD_FAILURE() << "stored";
        } catch (const RTE::VerificationFailed& refusal) {
            EXPECT_EQ(refusal.message(), QStringLiteral("Can't export the buffer attribute \"%1\" to IM7: the file "
                                                        "holds it as a text in a place of its own.")
                                             .arg(QString::fromLatin1(name)));
        }
        EXPECT_EQ(ReadAll(path), before);
    }
}

TEST(StoreBufferLibFile, RgbPixelsKeepTheLowByteOfEachChannel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rgb.im7"));
    DataObjects::RGBImageBuffer colours(3, 1, 2, DataObjects::Rgb16(0x1234, 0x00ff, 0xabcd), true);
    colours.getFrame(1).SetPixel(2, 0, DataObjects::Rgb16(1, 2, 3));
    ASSERT_TRUE(Store(colours, path, 0, false));
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(At<std::int16_t>(bytes, 4), -11);
    EXPECT_EQ(bytes.mid(256, 4), QByteArray("\xcd\xff\x34\x00", 4));
    EXPECT_EQ(bytes.mid(256 + 20, 4), QByteArray("\x03\x02\x01\x00", 4));

    SetApi::LoadBufferLibFile reader(path, false, false);
    const auto object = reader.load({});
    const auto* read = dynamic_cast<const DataObjects::RGBImageBuffer*>(object.get());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->getFrameCount(), 2u);
    EXPECT_EQ(read->getFrame(0)(0, 0).red, 0x34);
    EXPECT_EQ(read->getFrame(0)(0, 0).blue, 0xcd);
    EXPECT_EQ(read->getFrame(1)(2, 0).red, 1);
    EXPECT_EQ(read->getFrame(1)(2, 0).blue, 3);
}

namespace {

// Frames of vectors whose components, choices, enabled flags and masks differ everywhere.
std::unique_ptr<DataObjects::VectorBuffer> VectorSample(unsigned choices, bool hasVz, unsigned depth, unsigned frames)
{
    DataObjects::VectorBuffer::Frames volumes;
    for (unsigned i = 0; i < frames; ++i) {
        auto volume = std::make_shared<DataObjects::VectorVolume>(3, 2, depth, 8, 8, 8, hasVz, choices);
        for (unsigned z = 0; z < depth; ++z) {
            DataObjects::VectorField& field = volume->getPlane(z);
            for (unsigned c = 0; c < choices; ++c)
                for (unsigned l = 0; l < (hasVz ? 3u : 2u); ++l) {
                    float* values = field.GetRawPointer(DataObjects::tVectorComponent(l), c);
                    for (unsigned v = 0; v < 6; ++v)
                        values[v] = float(100 * i + 10 * z + v) + 0.5f * float(c) - float(l);
                }
            for (unsigned v = 0; v < 6; ++v) {
                field.GetEnabledRawPointer()[v] = (v + i + z) % 4 != 1;
                field.GetActiveChoiceRawPointer()[v] = int((v + z) % choices);
                field.GetMask().GetRawPointer()[v] = (v + i) % 3 != 2;
            }
        }
        volume->SetScaleX(Mv::LinearScale(0.25, 1.0 + i, QStringLiteral("mm"), QString()));
        volumes.push_back(volume);
    }
    auto buffer = std::make_unique<DataObjects::VectorBuffer>(volumes, DataObjects::AttributesContainer());
    buffer->GetGlobalAttributes().setAttributeValue("Camera", QStringLiteral("left"));
    return buffer;
}

void ExpectSameVectors(const DataObjects::VectorBuffer& written, const QString& path, const std::string& where)
{
    SetApi::LoadBufferLibFile reader(path, false, false);
    ASSERT_TRUE(reader.isValid()) << where << " " << reader.error().toStdString();
    const auto object = reader.load({});
    const auto* read = dynamic_cast<const DataObjects::VectorBuffer*>(object.get());
    ASSERT_NE(read, nullptr) << where;
    ASSERT_EQ(read->getFrameCount(), written.getFrameCount()) << where;
    EXPECT_EQ(read->GetGlobalAttributes().attributeValue("Camera").toString(), QStringLiteral("left")) << where;
    for (unsigned i = 0; i < written.getFrameCount(); ++i) {
        const auto& a = written.getFrame(i);
        const auto& b = read->getFrame(i);
        ASSERT_EQ(b.GetDepth(), a.GetDepth()) << where;
        ASSERT_EQ(b.GetChoicesCount(), a.GetChoicesCount()) << where;
        ASSERT_EQ(b.HasVz(), a.HasVz()) << where;
        EXPECT_EQ(b.GetScaleX().getOffset(), 1.0 + i) << where;
        for (unsigned z = 0; z < a.GetDepth(); ++z) {
            const auto& fa = a.getPlane(z);
            const auto& fb = b.getPlane(z);
            const std::string at = where + " frame " + std::to_string(i) + " plane " + std::to_string(z);
            // Disabled vectors carry no values that a reader keeps.
            for (unsigned c = 0; c < fa.GetChoicesCount(); ++c)
                for (unsigned l = 0; l < (fa.HasVz() ? 3u : 2u); ++l) {
                    const auto component = DataObjects::tVectorComponent(l);
                    for (unsigned v = 0; v < 6; ++v)
                        if (fa.GetEnabledRawPointer()[v]) {
                            EXPECT_EQ(fb.GetRawPointer(component, c)[v], fa.GetRawPointer(component, c)[v])
                                << at << " choice " << c << " component " << l << " vector " << v;
                        }
                }
            for (unsigned v = 0; v < 6; ++v) {
                EXPECT_EQ(fb.GetEnabledRawPointer()[v], fa.GetEnabledRawPointer()[v]) << at << " vector " << v;
                if (fa.GetEnabledRawPointer()[v]) {
                    EXPECT_EQ(fb.GetActiveChoiceRawPointer()[v], fa.GetActiveChoiceRawPointer()[v]) << at << " " << v;
                }
                EXPECT_EQ(fb.GetMask().GetRawPointer()[v], fa.GetMask().GetRawPointer()[v]) << at << " mask " << v;
            }
        }
    }
}

} // namespace

TEST(StoreBufferLibFile, VectorBuffersOfOneAndFourChoicesReadBackEqual)
{
    QTemporaryDir dir(BufferLibTest::ManyFilesFolderTemplate());
    int n = 0;
    for (const unsigned choices : {1u, 4u})
        for (const bool hasVz : {false, true})
            for (const unsigned depth : {1u, 2u})
                for (const int pack : {0, 1, 2, 19, 20, 4098})
                    for (const bool planeWise : {false, true}) {
                        const auto buffer = VectorSample(choices, hasVz, depth, 2);
                        const QString path = dir.filePath(QStringLiteral("B%1.vc7").arg(++n));
                        const std::string where = std::to_string(choices) + " choices" + (hasVz ? " 3C" : " 2C")
                                                + " depth " + std::to_string(depth) + " pack " + std::to_string(pack)
                                                + (planeWise ? " plane-wise" : " whole");
                        StoreBufferLibFile::ErrorInfo error;
                        ASSERT_TRUE(Store(*buffer, path, pack, planeWise, &error))
                            << where << " " << error.message.toStdString();
                        ExpectSameVectors(*buffer, path, where);
                    }
}

// One-choice vectors stored in one block hold their enabled flags as the field "isValid": a field of
// that name is refused before anything is written.
TEST(StoreBufferLibFile, AFieldOfTheNameOfTheEnabledFlagsIsRefusedWhereTheFlagsTakeIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("valid.vc7"));
    auto buffer = VectorSample(1, false, 1, 2);
    ASSERT_TRUE(Store(*buffer, path, 0, false));
    const QByteArray before = ReadAll(path);
    for (const char* name : {"isValid", "TS:isValid"}) {
        SCOPED_TRACE(name);
        auto flagged = VectorSample(1, false, 1, 2);
        DataObjects::ScalarField<float> own(3, 2, Mv::LinearScale(1.0, 0.0, QStringLiteral("n")));
        own.begin()[4] = 7.0f;
        flagged->GetVectorField(1, 0).GetScalarFields().Add(QString::fromLatin1(name), std::move(own));
        try {
            Store(*flagged, path, 0, false);
            ADD_FAILURE() << "stored";
        } catch (const RTE::VerificationFailed& refusal) {
            EXPECT_EQ(refusal.message(), QStringLiteral("Can't export the typed scalar \"%1\" of frame 1 to VC7: a "
                                                        "file of one-choice vectors holds the enabled flags under that "
                                                        "name.")
                                             .arg(QString::fromLatin1(name)));
        }
        EXPECT_EQ(ReadAll(path), before);
    }
}

// The readers end a typed scalar's name at its first NUL: such a field is refused, naming it, before
// anything is written, in every layout.
TEST(StoreBufferLibFile, AFieldWhoseNameHoldsNulIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nul.vc7"));
    ASSERT_TRUE(Store(*VectorSample(4, false, 1, 2), path, 0, false));
    const QByteArray before = ReadAll(path);
    for (const bool planeWise : {false, true}) {
        SCOPED_TRACE(planeWise ? "plane-wise" : "whole");
        auto named = VectorSample(4, false, 1, 2);
        named->GetVectorField(1, 0).GetScalarFields().Add(QStringLiteral("TS:a") + QChar(0) + QStringLiteral("b"),
                                                          DataObjects::ScalarField<float>(3, 2, Mv::LinearScale()));
        try {
            Store(*named, path, 0, planeWise);
            ADD_FAILURE() << "stored";
        } catch (const RTE::VerificationFailed& refusal) {
            EXPECT_EQ(refusal.message(), QStringLiteral("Can't export the typed scalar \"TS:a\\x00b\" of frame 1 to "
                                                        "VC7: a reader ends a name at its first NUL."));
        }
        EXPECT_EQ(ReadAll(path), before);
    }
}

TEST(StoreBufferLibFile, VectorHeadersAndPlaneHeads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v.vc7"));
    ASSERT_TRUE(Store(*VectorSample(1, false, 2, 1), path, 0, false));
    QByteArray bytes = ReadAll(path);
    EXPECT_EQ(At<std::int16_t>(bytes, 4), 2);
    EXPECT_EQ(At<std::int16_t>(bytes, 26), 8);
    EXPECT_EQ(At<std::int16_t>(bytes, 28), 5) << "equal grids leave flag bit 1 clear";
    EXPECT_EQ(At<std::int16_t>(bytes, 36), 1);
    EXPECT_NE(Slot(bytes, 3), 0u) << "the validity field is an unpacked typed scalar";

    auto four = VectorSample(4, true, 2, 1);
    four->getFrame(0).SetGrid(8, 16, 8);
    ASSERT_TRUE(Store(*four, path, 0, true));
    bytes = ReadAll(path);
    EXPECT_EQ(At<std::int16_t>(bytes, 4), 6);
    EXPECT_EQ(At<std::int16_t>(bytes, 28), 7);
    EXPECT_EQ(At<std::int16_t>(bytes, 32), 16);
    EXPECT_EQ(At<std::int16_t>(bytes, 34), 8);
    EXPECT_EQ(At<std::int16_t>(bytes, 36), 0);
    const std::uint64_t table = Slot(bytes, 1);
    std::vector<std::string> names;
    for (int k = 0; k < 14; ++k) {
        const auto head = At<std::uint64_t>(bytes, qsizetype(table + 8 * k));
        names.emplace_back(bytes.constData() + head + 2);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ACTIVE_CHOICE", "U0", "V0", "W0", "U1", "V1", "W1", "U2", "V2", "W2",
                                               "U3", "V3", "W3", "ENABLED"}));
}

// A vector file read and stored again keeps its grid, also where a volume of one plane has
// none of its own to give.
TEST(StoreBufferLibFile, VectorFilesStoredAgainKeepTheirGrid)
{
    struct Case
    {
        const char* name;
        std::int64_t depth;
        int grid;
        int gridY; // 0: the header names one grid for all three axes
        int gridZ;
    };
    const std::vector<Case> cases = {
        {"one plane, one grid", 1, 16, 0, 0},
        {"one plane, own grid Y", 1, 8, 16, 8},
        {"two planes, one grid", 2, 16, 0, 0},
        {"two planes, three grids", 2, 8, 16, 4},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BufferLibTest::HeaderFields header;
        header.format = 2;
        header.sizeX = 2;
        header.sizeY = 1;
        header.sizeZ = c.depth;
        header.grid = c.grid;
        header.flags = c.gridY == 0 ? 5 : 7;
        header.gridY = c.gridY;
        header.gridZ = c.gridZ;
        BufferLibTest::FileAssembler file(BufferLibTest::Header(header));
        file.Append(BufferLibTest::Floats(std::vector<float>(std::size_t(4 * c.depth), 1.0f)));
        file.AppendSection(0, BufferLibTest::DefaultExtendedHeader());
        const QString read = BufferLibTest::WriteFile(dir, QStringLiteral("read.vc7"), file.Finish());
        const QString stored = dir.filePath(QStringLiteral("stored.vc7"));

        SetApi::LoadBufferLibFile reader(read, false, false);
        ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
        ASSERT_TRUE(Store(*reader.load({}), stored, 0, false));
        const QByteArray bytes = ReadAll(stored);
        const QByteArray original = ReadAll(read);
        EXPECT_EQ(At<std::int16_t>(bytes, 26), c.grid);
        EXPECT_EQ(At<std::int16_t>(bytes, 28) & 2, At<std::int16_t>(original, 28) & 2) << "flag bit 1";
        EXPECT_EQ(At<std::int16_t>(bytes, 32), c.gridY);
        EXPECT_EQ(At<std::int16_t>(bytes, 34), c.gridZ);
        SetApi::LoadBufferLibFile again(stored, false, false);
        const auto& before = reader.bufferStructureInformation();
        const auto& after = again.bufferStructureInformation();
        EXPECT_EQ(std::vector<int>({after.gridX, after.gridY, after.gridZ}),
                  std::vector<int>({before.gridX, before.gridY, before.gridZ}));
    }
}

// Data objects hold typed scalars only as fields of their planes: a global typed scalar (a record
// not bound to the frames) is read past, and the fields bound to the frames keep their values and
// the per-frame scales that name them by their place behind it.
TEST(StoreBufferLibFile, GlobalTypedScalarsAreReadPastAndTheFramesFieldsKeptWhole)
{
    using namespace BufferLibTest;
    HeaderFields header;
    header.sizeX = 2;
    header.sizeY = 1;
    header.frames = 2;
    FileAssembler file(Header(header));
    file.Append(Words({1, 2, 3, 4}));
    file.AppendSection(0, DefaultExtendedHeader(2));
    // A global record of one frame, then one bound to the two frames.
    file.AppendSection(3, Bytes()
                              .I32(2)
                              .Append(ScalarRecord("g", -3, 3, 1, Floats({7, 8, 9}), "1 0", "g", 1, false))
                              .Append(ScalarRecord("f", -3, 2, 1, Floats({1.5f, 2.5f, 3.5f, 4.5f}), "1 0", "f", 2)));
    // Component 2 is the second record, behind the pixels (1) and the global record.
    file.AppendSection(6, Bytes().I32(1).I32(2).Append(ScalarScale("2 0", "f")).Append(ScalarScale("3 0", "f")));
    QTemporaryDir dir;
    const QString read = WriteFile(dir, QStringLiteral("global.im7"), file.Finish());
    const QString stored = dir.filePath(QStringLiteral("stored.im7"));

    auto expectFramesFields = [](const QString& path) {
        SetApi::LoadBufferLibFile reader(path, false, false);
        ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
        const auto object = reader.load({});
        const auto& images = dynamic_cast<const ImageBuffer<unsigned short>&>(*object);
        for (unsigned i = 0; i < 2; ++i) {
            const DataObjects::ScalarFields& fields = images.getFrame(i).getPlane(0).GetScalarFields();
            EXPECT_FALSE(fields.Contains(QStringLiteral("g"))) << i;
            ASSERT_TRUE(fields.Contains(QStringLiteral("f"))) << i;
            const auto& f = dynamic_cast<const DataObjects::ScalarField<float>&>(*fields.Get(QStringLiteral("f")));
            EXPECT_EQ(std::vector<float>(f.begin(), f.end()), (std::vector<float>{1.5f + 2 * i, 2.5f + 2 * i})) << i;
            EXPECT_EQ(f.GetScaleI().getFactor(), 2.0 + i) << i;
        }
    };
    std::vector<QString> names;
    {
        SetApi::LoadBufferLibFile reader(read, false, false);
        names = reader.bufferStructureInformation().scalarNames;
        ASSERT_TRUE(Store(*reader.load({}), stored, 0, false));
    }
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("g"), QStringLiteral("f")}));
    expectFramesFields(read);
    expectFramesFields(stored);
    std::unique_ptr<BufferApi::I_Buffer> imported(BufferApi::ImportBuffer(stored, {}));
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->GetAttribute("TS:g"), nullptr) << "the stored file holds no global typed scalar";
    EXPECT_GE(imported->GetFrame(1)->GetComponentIndex("TS:f"), 0);
}

TEST(StoreBufferLibFile, TypedScalarsKeepValuesScalesAndWideUnits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scalars.im7"));
    ImageBuffer<unsigned short> buffer(3, 1, 1, 2, 5, true);
    for (unsigned i = 0; i < 2; ++i) {
        DataObjects::ScalarFields& fields = buffer.getFrame(i).getPlane(0).GetScalarFields();
        DataObjects::ScalarField<unsigned char> small(3, 1, Mv::LinearScale(1.0, 0.0, QStringLiteral("n")));
        DataObjects::ScalarField<unsigned int> large(3, 1, Mv::LinearScale(1.0, 0.0, QStringLiteral("n")));
        DataObjects::ScalarField<double> speed(
            3, 1, Mv::LinearScale(1.0 + i, 0.0, QStringLiteral("\u00b5m/s \u2192"), QStringLiteral("speed")));
        for (unsigned v = 0; v < 3; ++v) {
            small.begin()[v] = static_cast<unsigned char>(250 + v);
            large.begin()[v] = 3000000000u + v;
            speed.begin()[v] = 0.125 * (v + 10 * i);
        }
        fields.Add(QStringLiteral("Small"), std::move(small));
        fields.Add(QStringLiteral("Large"), std::move(large));
        fields.Add(QStringLiteral("TS:Speed"), std::move(speed));
    }
    ASSERT_TRUE(Store(buffer, path, 1, false));
    const QByteArray bytes = ReadAll(path);
    EXPECT_NE(Slot(bytes, 4), 0u) << "packed list";
    EXPECT_EQ(Slot(bytes, 3), 0u);
    EXPECT_NE(Slot(bytes, 6), 0u) << "per-frame scales";
    EXPECT_NE(Slot(bytes, 9), 0u) << "UTF-8 units";

    SetApi::LoadBufferLibFile reader(path, false, false);
    const auto object = reader.load({});
    const auto* read = dynamic_cast<const ImageBuffer<unsigned short>*>(object.get());
    ASSERT_NE(read, nullptr);
    for (unsigned i = 0; i < 2; ++i) {
        const DataObjects::ScalarFields& fields = read->getFrame(i).getPlane(0).GetScalarFields();
        ASSERT_TRUE(fields.Contains(QStringLiteral("Speed")));
        const auto& speed = dynamic_cast<const DataObjects::ScalarField<double>&>(*fields.Get(QStringLiteral("Speed")));
        EXPECT_EQ(speed.begin()[2], 0.125 * (2 + 10 * i));
        EXPECT_EQ(speed.GetScaleI().getFactor(), 1.0 + i);
        EXPECT_EQ(speed.GetScaleI().getUnit(), QStringLiteral("\u00b5m/s \u2192"));
        // Byte fields come back as words, unsigned 32-bit ones as signed with their bits kept.
        const auto& small =
            dynamic_cast<const DataObjects::ScalarField<unsigned short>&>(*fields.Get(QStringLiteral("Small")));
        EXPECT_EQ(small.begin()[1], 251);
        const auto& large = dynamic_cast<const DataObjects::ScalarField<int>&>(*fields.Get(QStringLiteral("Large")));
        EXPECT_EQ(std::uint32_t(large.begin()[1]), 3000000001u);
    }

    StoreBufferLibFile::ErrorInfo error;
    EXPECT_FALSE(Store(buffer, path, 2, true, &error));
    EXPECT_EQ(error.message.toStdString(), "Can't store data object of type ImageBufferVariant: Can't store typed "
                                           "scalar with name Large because of unsupported data type.");

    buffer.getFrame(0).getPlane(0).GetScalarFields().Add(QStringLiteral("TS:"));
    StoreBufferLibFile nameless(path);
    EXPECT_THROW(nameless.store(buffer), RTE::VerificationFailed);
    EXPECT_FALSE(nameless.isValid());
}

namespace {

// Typed scalars "a", "h" and "w" whose scales differ by frame; those of "h" on frame 0 and of "w"
// on frame 1 need more than Latin-1.
Mv::LinearScale WideScale(const QString& name, unsigned frame)
{
    const bool wide = (name == QStringLiteral("h") && frame == 0) || (name == QStringLiteral("w") && frame == 1);
    return Mv::LinearScale(1.5, double(frame), wide ? QStringLiteral("m/s\u00b2 \u2192") : QStringLiteral("mm"),
                           wide ? QStringLiteral("H\u00f6he \u20ac") : QStringLiteral("H\u00f6he"));
}

void AddWideFields(DataObjects::ScalarFields& fields, unsigned width, unsigned height, unsigned frame)
{
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("h"), QStringLiteral("w")})
        fields.Add(name, DataObjects::ScalarField<float>(width, height, WideScale(name, frame)));
}

void ExpectWideScales(const DataObjects::ScalarFields& fields, unsigned frame, const std::string& where)
{
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("h"), QStringLiteral("w")}) {
        ASSERT_TRUE(fields.Contains(name)) << where;
        EXPECT_EQ(fields.Get(name)->GetScaleI(), WideScale(name, frame))
            << where << " field " << name.toStdString() << " of frame " << frame;
    }
}

} // namespace

// Units and descriptions outside Latin-1 come back from plane-wise files as from whole ones, frame
// by frame, through both readers, whatever number the first typed scalar has in the file.
TEST(StoreBufferLibFile, WideScaleTextsOfTypedScalarsComeBackFromEveryLayout)
{
    struct Case
    {
        const char* name;
        bool vectors;
        bool planeWise;
        bool masks;
        int packType;
    };
    const std::vector<Case> cases = {
        {"images, whole", false, false, true, 0},
        {"images, plane-wise", false, true, true, 0},
        {"images, plane-wise, packed, no masks", false, true, false, 2},
        {"vectors, plane-wise", true, true, true, 0},
        {"vectors, plane-wise, no masks", true, true, false, 0},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.im7"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DataObjects::Variant> object;
        if (c.vectors) {
            auto vectors = VectorSample(1, false, 1, 2);
            for (unsigned i = 0; i < 2; ++i)
                AddWideFields(vectors->GetVectorField(i, 0).GetScalarFields(), 3, 2, i);
            object = std::move(vectors);
        } else {
            auto images = std::make_unique<ImageBuffer<unsigned short>>(3, 1, 1, 2, 5, true);
            for (unsigned i = 0; i < 2; ++i)
                AddWideFields(images->getFrame(i).getPlane(0).GetScalarFields(), 3, 1, i);
            object = std::move(images);
        }
        StoreBufferLibFile writer(path);
        writer.setPackType(c.packType);
        writer.setPlaneWiseStorage(c.planeWise);
        if (!c.masks)
            writer.disableMaskStorage();
        ASSERT_TRUE(writer.store(*object)) << writer.error().message.toStdString();

        SetApi::LoadBufferLibFile reader(path, false, false);
        ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
        const auto read = reader.load({});
        for (unsigned i = 0; i < 2; ++i) {
            if (const auto* vectors = dynamic_cast<const DataObjects::VectorBuffer*>(read.get()))
                ExpectWideScales(vectors->GetVectorField(i, 0).GetScalarFields(), i, "load");
            else if (const auto* images = dynamic_cast<const ImageBuffer<unsigned short>*>(read.get()))
                ExpectWideScales(images->getFrame(i).getPlane(0).GetScalarFields(), i, "load");
            else
                FAIL() << "no object of the kind stored";
            if (!c.vectors)
                ExpectWideScales(reader.loadPlane(i, 0, false)->GetScalarFields(), i, "one plane");
            for (const std::size_t k : {std::size_t(0), std::size_t(1), std::size_t(2)})
                EXPECT_EQ(reader.bufferStructureInformation().scalarScales[i][k],
                          WideScale(reader.bufferStructureInformation().scalarNames[k], i))
                    << "structure information, frame " << i;
        }

        std::unique_ptr<BufferApi::I_Buffer> imported(BufferApi::ImportBuffer(path, {}));
        ASSERT_NE(imported, nullptr);
        for (unsigned i = 0; i < 2; ++i) {
            const BufferApi::I_Frame& frame = *imported->GetFrame(i);
            for (const char* name : {"a", "h", "w"})
                EXPECT_EQ(frame.GetComponentScale(frame.GetComponentIndex(std::string("TS:") + name)),
                          WideScale(QString::fromLatin1(name), i))
                    << "import, field " << name << " of frame " << i;
        }
    }
}

// A scale whose record (the number text "1.5 0" or "1.5 1", the unit "mm", the description and
// their three NULs) is length bytes long.
Mv::LinearScale ScaleOfRecordLength(int length, double offset = 0.0)
{
    return Mv::LinearScale(1.5, offset, QStringLiteral("mm"), QString(length - 10, u'd'));
}

// Two frames with the float field "h", whose scales differ by frame so that the records and the
// per-frame scales hold them.
ImageBuffer<unsigned short> ScaledFields(const Mv::LinearScale& scale)
{
    ImageBuffer<unsigned short> buffer(3, 2, 1, 2, 5, true);
    for (unsigned i = 0; i < 2; ++i) {
        Mv::LinearScale own = scale;
        own.setOffset(double(i));
        DataObjects::ScalarField<float> h(3, 2, own);
        for (unsigned v = 0; v < 6; ++v)
            h.begin()[v] = 1.5f + float(v) + 10.0f * float(i);
        buffer.getFrame(i).getPlane(0).GetScalarFields().Add(QStringLiteral("h"), std::move(h));
    }
    return buffer;
}

void ExpectSameFields(const ImageBuffer<unsigned short>& written, const QString& path)
{
    SetApi::LoadBufferLibFile reader(path, false, false);
    ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
    const auto object = reader.load({});
    const auto* read = dynamic_cast<const ImageBuffer<unsigned short>*>(object.get());
    ASSERT_NE(read, nullptr);
    for (unsigned i = 0; i < 2; ++i) {
        const auto* w = written.getFrame(i).getPlane(0).GetScalarFields().Get(QStringLiteral("h")).get();
        const auto& fields = read->getFrame(i).getPlane(0).GetScalarFields();
        ASSERT_TRUE(fields.Contains(QStringLiteral("h"))) << i;
        const auto& r = dynamic_cast<const DataObjects::ScalarField<float>&>(*fields.Get(QStringLiteral("h")));
        const auto& expected = dynamic_cast<const DataObjects::ScalarField<float>&>(*w);
        EXPECT_TRUE(std::equal(r.begin(), r.begin() + 6, expected.begin())) << i;
        EXPECT_EQ(r.GetScaleI(), expected.GetScaleI()) << i;
        EXPECT_EQ(read->getFrame(i).GetScaleX(), written.getFrame(i).GetScaleX()) << i;
    }
}

class StoredFieldScales : public ::testing::TestWithParam<std::tuple<int, bool>>
{
};

// A record fits the 1024 bytes that hold it with its three NULs; a longer one is refused and a
// file that was there stays as it was.
TEST_P(StoredFieldScales, FitOrAreRefusedBeforeTheFileIsReplaced)
{
    const auto [length, planeWise] = GetParam();
    const ImageBuffer<unsigned short> buffer = ScaledFields(ScaleOfRecordLength(length));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("B00001.im7"));
    if (length <= 1024) {
        ASSERT_TRUE(Store(buffer, path, 2, planeWise));
        ExpectSameFields(buffer, path);
        return;
    }
    const ImageBuffer<unsigned short> old(2, 2, 1, 1, 3, true);
    ASSERT_TRUE(Store(old, path, 0, false));
    const QByteArray before = ReadAll(path);
    StoreBufferLibFile writer(path);
    writer.setPackType(2);
    writer.setPlaneWiseStorage(planeWise);
    try {
        writer.store(buffer);
        ADD_FAILURE() << "stored";
    } catch (const RTE::VerificationFailed& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't store typed scalar h: the record of its scale needs %1 bytes, "
                                              "more than the 1024 of a buffer file.")
                                   .arg(length));
    }
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"B00001.im7"});
}

INSTANTIATE_TEST_SUITE_P(Table, StoredFieldScales,
                         ::testing::Combine(::testing::Values(1000, 1020, 1024, 1025, 5000), ::testing::Bool()));

// Frame scales are kept in full by the frame-scale tags: long ones beside scalar fields come back,
// and so do the fields behind them.
TEST(StoreBufferLibFile, LongFrameScalesBesideScalarFieldsComeBack)
{
    for (const bool planeWise : {false, true}) {
        ImageBuffer<unsigned short> buffer = ScaledFields(Mv::LinearScale(2.0, 0.0, QStringLiteral("m"), QString()));
        buffer.getFrame(0).SetScaleX(ScaleOfRecordLength(5000));
        buffer.getFrame(1).SetScaleX(ScaleOfRecordLength(1025, 1.0));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("B00001.im7"));
        ASSERT_TRUE(Store(buffer, path, 0, planeWise));
        ExpectSameFields(buffer, path);
    }
}

namespace {

// How a store in a child process whose files may not grow beyond limit bytes ended (the limit,
// with its signal ignored, makes every write past it fail as a full disk would): 0 refused,
// 1 stored, 2 raised, 77 the limit cannot be set; and the message of the refusal.
std::pair<int, std::string> StoreWithFileSizeLimit(const DataObjects::Variant& object, const QString& path,
                                                   int packType, std::uint64_t limit)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return {-1, {}};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit cap{rlim_t(limit), rlim_t(limit)};
        if (::setrlimit(RLIMIT_FSIZE, &cap) != 0)
            ::_exit(77);
        int code = 2;
        std::string message;
        try {
            StoreBufferLibFile writer(path);
            writer.setPackType(packType);
            code = writer.store(object) ? 1 : 0;
            message = writer.error().message.toStdString();
        } catch (const std::exception& e) {
            message = e.what();
        }
        const ssize_t written = ::write(ends[1], message.data(), message.size());
        ::_exit(written == ssize_t(message.size()) ? code : 2);
    }
    ::close(ends[1]);
    std::string message;
    char chunk[512];
    for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;)
        message.append(chunk, std::size_t(got));
    ::close(ends[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        return {WEXITSTATUS(status), message};
    return {-1, message};
}

} // namespace

TEST(StoreBufferLibFile, AStoreCutShortFailsAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("B00001.im7"));
    const auto buffer = Sample<unsigned short>(61, 47, 2, 3);
    ASSERT_TRUE(Store(*buffer, path, 2, false));
    const qsizetype whole = ReadAll(path).size();
    const auto old = Sample<unsigned short>(3, 1, 1, 1);
    ASSERT_TRUE(Store(*old, path, 0, false));
    const QByteArray before = ReadAll(path);
    const std::string prefix = "Can't store data object of type ImageBufferVariant: ";
    // Writes go through a stream buffer, so a write past the limit shows at the next write that
    // reaches the disk or at the close; the file and the system's reason follow the message.
    const std::string named = "\n" + path.toStdString() + ": File too large";
    const std::vector<std::string> failures = {
        prefix + "Can't store the header." + named,
        prefix + "Can't write data to IM7 file." + named,
        prefix + "Can't write data of typed scalar: Can't write data to IM7 file." + named,
        prefix + "Can't write complete IM7 file. Maybe no space left on device." + named,
    };
    const auto size = std::uint64_t(whole);
    for (const std::uint64_t limit : {std::uint64_t(0), std::uint64_t(300), size / 2, size - 300, size - 1}) {
        const auto [code, reported] = StoreWithFileSizeLimit(*buffer, path, 2, limit);
        if (code == 77)
            GTEST_SKIP() << "the file-size limit cannot be set here";
        EXPECT_EQ(code, 0) << limit << ": " << reported;
        EXPECT_NE(std::find(failures.begin(), failures.end(), reported), failures.end()) << limit << ": " << reported;
        EXPECT_EQ(ReadAll(path), before) << limit;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("B00001.im7")})
            << limit;
    }
    EXPECT_EQ(StoreWithFileSizeLimit(*buffer, path, 2, std::uint64_t(whole)).first, 1);
    EXPECT_EQ(ReadAll(path).size(), whole);
}

// Eight threads store and load their own files at once, each several times, whole and plane-wise,
// uncompressed and with Zlib (whose blocks of 512 KiB and more pack on threads of their own): every
// file has the bytes the same store made alone, and reads back equal.
TEST(StoreBufferLibFileThreads, DistinctFilesStoredAndLoadedAtOnceEqualTheSerialOnes)
{
    constexpr unsigned threadCount = 8;
    QTemporaryDir dir;
    struct Work
    {
        int packType;
        bool planeWise;
    };
    const Work works[] = {{0, false}, {2, false}, {2, true}};
    std::vector<std::unique_ptr<ImageBuffer<unsigned short>>> buffers;
    std::vector<std::vector<QByteArray>> serial(threadCount);
    for (unsigned t = 0; t < threadCount; ++t) {
        // Of its own width, so that no two threads write the same bytes.
        buffers.push_back(Sample<unsigned short>(400 + t, 330, 2, 2));
        for (const Work& work : works) {
            const QString path = dir.filePath(QStringLiteral("serial.im7"));
            ASSERT_TRUE(Store(*buffers[t], path, work.packType, work.planeWise));
            serial[t].push_back(ReadAll(path));
        }
    }
    std::barrier start(threadCount);
    std::vector<int> mismatches(threadCount, 0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            const QString path = dir.filePath(QStringLiteral("T%1.im7").arg(t));
            start.arrive_and_wait();
            for (unsigned round = 0; round < 2; ++round)
                for (std::size_t w = 0; w < std::size(works); ++w) {
                    const std::string where = "thread " + std::to_string(t) + " work " + std::to_string(w);
                    StoreBufferLibFile::ErrorInfo error;
                    EXPECT_TRUE(Store(*buffers[t], path, works[w].packType, works[w].planeWise, &error))
                        << where << " " << error.message.toStdString();
                    mismatches[t] += ReadAll(path) != serial[t][w];
                    ExpectSameImageBuffer(*buffers[t], path, where);
                }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (unsigned t = 0; t < threadCount; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// Two stores of different objects onto one path, at once and again and again: each succeeds and
// replaces the file whole, so the file is one of them and nothing is left beside it.
TEST(StoreBufferLibFileThreads, TwoStoresOntoOnePathLeaveOneWholeFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Shared.im7"));
    const std::unique_ptr<ImageBuffer<unsigned short>> buffers[2] = {Sample<unsigned short>(300, 200, 2, 2),
                                                                     Sample<unsigned short>(301, 200, 2, 2)};
    for (unsigned round = 0; round < 6; ++round) {
        std::barrier start(2);
        bool stored[2] = {false, false};
        std::vector<std::thread> threads;
        for (int w = 0; w < 2; ++w)
            threads.emplace_back([&, w] {
                start.arrive_and_wait();
                stored[w] = Store(*buffers[w], path, 2, round % 2 != 0);
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_TRUE(stored[0] && stored[1]) << "round " << round;
        SetApi::LoadBufferLibFile reader(path, false, false);
        ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
        const int w = reader.bufferStructureInformation().sizeX == 300 ? 0 : 1;
        ExpectSameImageBuffer(*buffers[w], path, "round " + std::to_string(round));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Shared.im7")});
    }
}

namespace {

// What a reader of the file says, at opening or at loading.
QString LoadFailure(const QString& path)
{
    try {
        SetApi::LoadBufferLibFile reader(path, false, false);
        if (!reader.isValid())
            return reader.error();
        reader.load({});
    } catch (const RTE::Exception& e) {
        return e.message();
    }
    return QStringLiteral("<loaded>");
}

// A file cut short is told as such, never by an offset that its remaining bytes hold.
TEST(StoreBufferLibFile, ACutFileIsToldAsIncomplete)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("whole.im7"));
    ImageBuffer<unsigned short> images(32, 32, 1, 3, 7, true);
    for (const int packType : {0, 19}) {
        SCOPED_TRACE(packType);
        ASSERT_TRUE(Store(images, path, packType, false));
        const QByteArray whole = ReadAll(path);
        for (const qsizetype kept : {whole.size() / 2, whole.size() - 1, qsizetype(300)}) {
            SCOPED_TRACE(kept);
            const QString cut = dir.filePath(QStringLiteral("cut.im7"));
            QFile file(cut);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(whole.left(kept));
            file.close();
            EXPECT_EQ(LoadFailure(cut), QStringLiteral("File corrupt with incomplete data"));
        }
    }
}

} // namespace

} // namespace store_buffer_lib_file_test_file
