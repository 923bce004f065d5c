/*
 * Writes data objects to real files in a temporary folder, reads them back through the variant and
 * the typed import functions, and compares values, masks, scales and attributes. Image-like
 * objects go to .im7 files and vector objects to .vc7 files, and where no suffix is given the
 * export adds it, so exports name "scan" while imports name "scan.im7". VectorFrame and
 * ExpectVectorFrame form a pair: the first builds a frame from a tag and the second expects the
 * same constants after the round trip, so a change to one needs the same change in the other. The
 * remaining tests fix the error contract, where some imports throw with an exact message and
 * others return an empty list.
 */
#include "PixelTestSupport.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/DataObjectFiles.h"
#include "Tessera/DataObjectFromBuffer.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/Image.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/ImageData.h"
#include "Tessera/Mask.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/VectorBuffer.h"

#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Trellis/LinearScale.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace data_object_files_test_file {

using namespace DataObjects;

namespace {

using BufferPtr = std::unique_ptr<BufferApi::I_Buffer>;

// The test framework builds a new fixture for each test, and QTemporaryDir deletes its folder when
// the fixture is destroyed. Tests can therefore reuse file names such as "volume" or "field"
// without meeting files from one another.
class DataObjectFiles : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return m_folder.filePath(name); }
    QTemporaryDir m_folder;
};

// Pixels are filled row by row: (0,0)=1, (1,0)=2, (0,1)=250 and (1,1)=4. The 250 lies above the
// signed 8-bit range, so a conversion that treated bytes as signed would give -6 and be noticed.
Image<unsigned char> ByteImage()
{
    Image<unsigned char> image(2, 2, true);
    const unsigned char values[] = {1, 2, 250, 4};
    std::copy(std::begin(values), std::end(values), image.begin());
    return image;
}

TEST_F(DataObjectFiles, ExportNamesGetTheDefaultExtensionOnlyWithoutASuffix)
{
    // A suffix is what follows the last dot of the file name. The dot in the folder "run.1"
    // therefore doesn't count, "scan." has an empty suffix and gains the extension after its own
    // dot, and "scan.tar.im7" is left as it is. The last case also needs two folder levels to be
    // created on the way.
    struct Case
    {
        const char* given;
        const char* written;
    };
    const Image<unsigned char> image = ByteImage();
    for (const Case c : {Case{"scan", "scan.im7"}, Case{"scan.im7", "scan.im7"}, Case{"run.1/scan", "run.1/scan.im7"},
                         Case{"scan.", "scan..im7"}, Case{"scan.tar.im7", "scan.tar.im7"},
                         Case{"new/deeper/scan", "new/deeper/scan.im7"}}) {
        ExportImage(image, Path(QString::fromLatin1(c.given)));
        EXPECT_TRUE(QFileInfo::exists(Path(QString::fromLatin1(c.written)))) << c.given;
    }
    // A suffix that is present is taken as the file type and not extended, so an unknown one is
    // refused. The message shows it in capitals, and for "scan.im7.bak" it names the last part,
    // not the im7 before it.
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { ExportImage(image, Path(QStringLiteral("scan.b16"))); }),
              QStringLiteral("Can't write files of type 'B16'"));
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { ExportImage(image, Path(QStringLiteral("scan.im7.bak"))); }),
              QStringLiteral("Can't write files of type 'BAK'"));
}

TEST_F(DataObjectFiles, FolderThatCannotBeMadeIsRefused)
{
    // A plain file takes the name that the export needs for a folder. Creating the directory
    // "file" must then fail, which is a way to provoke the error without depending on access
    // rights.
    QFile blocker(Path(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { ExportImage(ByteImage(), Path(QStringLiteral("file/scan"))); }),
              QStringLiteral("Failed to create directory for export!"));
}

TEST_F(DataObjectFiles, ByteImagesComeBackAsWordsOrAsAskedFor)
{
    Image<unsigned char> image = ByteImage();
    // One masked pixel is enough to follow the mask through the file and through the conversion to
    // float, where (1,1) must stay invalid and (0,1) valid.
    image.SetMaskValid(1, 1, false);
    ExportImage(image, Path(QStringLiteral("bytes")));
    const std::unique_ptr<ImageVariant> read = ImportImage(Path(QStringLiteral("bytes.im7")), 0, 0);
    // Without a requested type, bytes are widened to words on import. The assertion has to come
    // before the dynamic_cast to a reference, which would throw std::bad_cast for another pixel
    // type.
    ASSERT_EQ(read->GetDataType(), DT_WORD);
    EXPECT_EQ(dynamic_cast<Image<unsigned short>&>(*read)(0, 1), 250);
    const Image<unsigned char> typed = ImportImageT<unsigned char>(Path(QStringLiteral("bytes.im7")), 0, 0);
    EXPECT_EQ(typed(0, 1), 250);
    const Image<float> floats = ImportImageT<float>(Path(QStringLiteral("bytes.im7")), 0, 0);
    EXPECT_EQ(floats(1, 0), 2.0f);
    EXPECT_FALSE(floats.IsMaskValid(1, 1));
    EXPECT_TRUE(floats.IsMaskValid(0, 1));
}

TEST_F(DataObjectFiles, MasksAreWrittenAsBytes)
{
    Mask mask(2, 2, true);
    mask.SetValid(1, 0, false);
    mask.SetValid(0, 1, false);
    ExportMask(mask, Path(QStringLiteral("mask")));
    // The default import would turn the bytes into words, so the option switches that off to show
    // the type that was really stored. The returned raw pointer is owned by the BufferPtr from
    // here on.
    const BufferPtr buffer(BufferApi::ImportBuffer(Path(QStringLiteral("mask.im7")), {{"ConvertByteToWord", false}}));
    const BufferApi::I_Frame* frame = buffer->GetFrame(0);
    EXPECT_EQ(frame->GetDataType(), BufferApi::DT_BYTE);
    const auto* bytes = static_cast<const unsigned char*>(
        dynamic_cast<const BufferApi::I_FrameImage&>(*frame).GetImagePlaneData(0));
    // Valid elements are stored as 255 and invalid ones as 0. Read row by row, the two invalid
    // elements (1,0) and (0,1) are the middle two of the four bytes.
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 4), (std::vector<unsigned char>{255, 0, 0, 255}));
    const ImageData<unsigned short> words = ImportImageDataT<unsigned short>(Path(QStringLiteral("mask.im7")), 0, 0);
    EXPECT_EQ(words(0, 0), 255);
    EXPECT_EQ(words(1, 0), 0);
}

TEST_F(DataObjectFiles, ScalarFieldsAreWrittenAsValidImagesWithTheirScale)
{
    // The scale travels beside the pixels and isn't applied to them: the stored 3.5 comes back as
    // 3.5, not as 2 * 3.5 + 1 = 8.
    const Mv::LinearScale kelvin(2.0, 1.0, QStringLiteral("K"), QStringLiteral("temperature"));
    ScalarField<float> field(2, 1, kelvin);
    field.GetDataT()(1, 0) = 3.5f;
    ExportScalarField(field, Path(QStringLiteral("field")));
    const Image<float> read = ImportImageT<float>(Path(QStringLiteral("field.im7")), 0, 0);
    EXPECT_EQ(read(1, 0), 3.5f);
    EXPECT_EQ(read.GetScaleI().getUnit(), QStringLiteral("K"));
    EXPECT_EQ(read.GetScaleI().getFactor(), 2.0);
    // This pixel was never assigned by the test. It must still be valid, because a scalar field
    // exported here carries no invalid positions.
    EXPECT_TRUE(read.IsMaskValid(0, 0));
}

TEST_F(DataObjectFiles, ImportsReportMissingFramesAndFiles)
{
    ExportImage(ByteImage(), Path(QStringLiteral("one")));
    // The file has a single frame, so index 1 lies one past the end. The image import reports this
    // with the same text as a frame of the wrong kind.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { ImportImage(Path(QStringLiteral("one.im7")), 1, 0); }),
              QStringLiteral("Frame type is not an image."));
    const QString missing = Path(QStringLiteral("missing.im7"));
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { ImportImage(missing, 0, 0); }),
              QStringLiteral("Unable to open file \"%1\": No such file or directory").arg(missing));
    // The list form answers a missing file with an empty result, while the single import above
    // throws for the same path. Callers of the list form can't tell a missing file from an
    // unreadable one.
    EXPECT_TRUE(ImportImages(missing).empty());
}

TEST_F(DataObjectFiles, ImportImagesGivesOneImagePerFrameAndNeverThrows)
{
    BufferPtr buffer(BufferApi::CreateBuffer());
    // The frames are made directly on the buffer instead of through an image export, because one
    // exported image gives one frame and this test needs several.
    for (int i = 0; i < 3; ++i)
        buffer->CreateImageFrame(2, 2, 1, BufferApi::DT_FLOAT);
    const QString path = Path(QStringLiteral("frames.im7"));
    // The export borrows the raw pointer, and the BufferPtr still deletes the buffer at the end of
    // the test.
    BufferApi::ExportBuffer(buffer.get(), path, {});
    const std::vector<std::unique_ptr<ImageVariant>> images = ImportImages(path);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[2]->GetDataType(), DT_FLOAT);

    QFile damaged(Path(QStringLiteral("damaged.im7")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The file exists and can be opened, so this reaches the failure in reading the contents and
    // not the one for a missing file.
    damaged.write("not a buffer file");
    damaged.close();
    EXPECT_TRUE(ImportImages(damaged.fileName()).empty());
}

TEST_F(DataObjectFiles, VolumesRoundTripAndConvert)
{
    ImageVolume<unsigned short> volume(2, 2, 3, true);
    // Assigning a number fills the whole volume, so it has to come before SetVoxel, which would
    // otherwise lose its 900. That value doesn't fit in a byte and so shows that the full word is
    // kept.
    volume = static_cast<unsigned short>(7);
    volume.SetVoxel(1, 1, 2, 900);
    volume.SetMaskValid(0, 0, 1, false);
    ExportImageVolume(volume, Path(QStringLiteral("volume")));
    const std::unique_ptr<ImageVolumeVariant> read = ImportImageVolume(Path(QStringLiteral("volume.im7")), 0);
    EXPECT_EQ(read->GetDepth(), 3u);
    const ImageVolume<double> doubles = ImportImageVolumeT<double>(Path(QStringLiteral("volume.im7")), 0);
    EXPECT_EQ(doubles.GetVoxel(1, 1, 2), 900.0);
    EXPECT_EQ(doubles.GetVoxel(0, 1, 0), 7.0);
    // Column (0,0) is invalid in plane 1 and valid in plane 0, which shows that the mask is stored
    // per plane and not once for the whole volume.
    EXPECT_FALSE(doubles.IsMaskValid(0, 0, 1));
    EXPECT_TRUE(doubles.IsMaskValid(0, 0, 0));
    // The index check of the volume import has its own message, different from the one ImportImage
    // gives for an index past the end.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { ImportImageVolume(Path(QStringLiteral("volume.im7")), 1); }),
              QStringLiteral("Frame index out of bounds"));
}

TEST_F(DataObjectFiles, PixelBlocksRoundTripWithoutMask)
{
    ImageData<float> data(3, 1, 0.5f);
    // A negative whole number can be compared exactly after conversion to int and would be lost in
    // an unsigned pixel type.
    data(2, 0) = -4.0f;
    ExportImageData(data, Path(QStringLiteral("block")));
    const ImageData<int> ints = ImportImageDataT<int>(Path(QStringLiteral("block.im7")), 0, 0);
    EXPECT_EQ(ints(2, 0), -4);
    // Without a requested type the block stays float, so the int values above come from the
    // conversion on import and not from what was written.
    const std::unique_ptr<ImageDataVariant> read = ImportImageData(Path(QStringLiteral("block.im7")), 0, 0);
    EXPECT_EQ(read->GetDataType(), DT_FLOAT);
}

TEST_F(DataObjectFiles, ImageBuffersRoundTripWithMasksAndConvert)
{
    std::vector<ImageVolume<unsigned short>> volumes;
    for (unsigned short i = 0; i < 2; ++i) {
        ImageVolume<unsigned short> volume(2, 1, 2, true);
        // Frame 0 is filled with 100 and frame 1 with 200, so swapped frames would be noticed. The
        // 60000 set afterwards exceeds the signed 16-bit maximum of 32767.
        volume = static_cast<unsigned short>(100 * (i + 1));
        volume.SetVoxel(1, 0, 1, 60000);
        volumes.push_back(std::move(volume));
    }
    // The mask change must happen before the vector is moved into the buffer on the next
    // statement, after which volumes can't be relied on to hold its elements.
    volumes[1].SetMaskValid(0, 0, 1, false);
    const DataObjects::ImageBuffer<unsigned short> buffer(std::move(volumes), AttributesContainer());
    ExportImageBuffer(buffer, Path(QStringLiteral("run.1/frames")));

    const std::unique_ptr<ImageBufferVariant> read = ImportImageBuffer(Path(QStringLiteral("run.1/frames.im7")));
    ASSERT_EQ(read->getFrameCount(), 2u);
    ASSERT_EQ(read->GetDataType(), DT_WORD);
    const auto& words = dynamic_cast<const DataObjects::ImageBuffer<unsigned short>&>(*read);
    EXPECT_EQ(words.getFrame(1).GetVoxel(0, 0, 0), 200);
    EXPECT_EQ(words.getFrame(0).GetVoxel(1, 0, 1), 60000);
    // The same voxel is invalid in frame 1 and valid in frame 0, so each frame has to bring back
    // its own mask.
    EXPECT_FALSE(words.getFrame(1).IsMaskValid(0, 0, 1));
    EXPECT_TRUE(words.getFrame(0).IsMaskValid(0, 0, 1));

    const DataObjects::ImageBuffer<float> floats = ImportImageBufferT<float>(Path(QStringLiteral("run.1/frames.im7")));
    EXPECT_EQ(floats.getFrame(0).GetVoxel(1, 0, 1), 60000.0f);
    EXPECT_FALSE(floats.getFrame(1).IsMaskValid(0, 0, 1));
    const DataObjects::ImageBuffer<unsigned short> same = ImportImageBufferT<unsigned short>(Path(QStringLiteral("run.1/frames.im7")));
    EXPECT_EQ(same.getFrame(1).GetVoxel(1, 0, 0), 200);

    // Reading a whole buffer from a missing file throws, unlike ImportImages, which returns an
    // empty list.
    EXPECT_THROW(ImportImageBuffer(Path(QStringLiteral("missing.im7"))), RTE::Exception);
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { ExportImageBuffer(buffer, Path(QStringLiteral("frames.b16"))); }),
              QStringLiteral("Can't write files of type 'B16'"));
}

using Vec = Math::Vector3T<float>;

// Four choices with Vz, a vector at choice 2, a processing flag, a disabled position, an
// invalid mask element, a scalar field, scales and attributes; tag tells the frames apart.
std::shared_ptr<VectorVolume> VectorFrame(float tag)
{
    // The frame has 3 by 2 positions in one plane, a grid of 16 by 8 in x and y, Vz and four
    // choices.
    auto volume = std::make_shared<VectorVolume>(3, 2, 1, 16, 8, 16, true, 4);
    VectorField& field = volume->getPlane(0);
    // The tag goes into the x component here, into y at the next position and into z at the third,
    // so that exchanged components or positions can't cancel out in the comparison.
    field.SetVectorAtChoice(0, 0, tChoice(2), Vec(tag, 2.0f, 3.0f));
    field.SetVectorWithProcessingFlag(1, 0, tProcessingFlag(2), Vec(4.0f, tag, 6.0f));
    field.SetVector(2, 0, Vec(7.0f, 8.0f, tag));
    // The disabled position and the invalid mask element are placed apart, because they are
    // separate states and must not be mistaken for each other when read back.
    field.SetEnabled(2, 1, false);
    field.SetMaskValid(0, 1, false);
    field.GetScalarFields().Add(QStringLiteral("peak"), tag)->SetScaleI(
        Mv::LinearScale(2.0, 0.0, QStringLiteral("counts"), QStringLiteral("peak")));
    field.SetScaleX(Mv::LinearScale(0.5, 1.0, QStringLiteral("mm"), QStringLiteral("x")));
    field.SetScaleI(Mv::LinearScale(3.0, 0.0, QStringLiteral("m/s"), QStringLiteral("velocity")));
    volume->GetAttributes().setAttributeValue("Origin", std::string("camera"));
    return volume;
}

void ExpectVectorFrame(const VectorField& field, float tag)
{
    // These are non-fatal expectations, so one mismatch doesn't hide the later ones. Exact
    // comparison of the floats works because the values are small whole numbers without rounding.
    EXPECT_EQ(field.GetChoicesCount(), 4u);
    EXPECT_TRUE(field.HasVz());
    EXPECT_EQ(field.GetGridX(), 16u);
    EXPECT_EQ(field.GetGridY(), 8u);
    EXPECT_EQ(field.GetVector(0, 0), Vec(tag, 2.0f, 3.0f));
    EXPECT_EQ(field.GetActiveChoice(0, 0), tChoice(2));
    EXPECT_EQ(field.GetVector(1, 0), Vec(4.0f, tag, 6.0f));
    EXPECT_EQ(field.GetProcessingFlag(1, 0), tProcessingFlag(2));
    // VectorFrame gave this position a processing flag but no choice. It is expected in choice 3,
    // the last of the four counted from 0.
    EXPECT_EQ(field.GetActiveChoice(1, 0), tChoice(3));
    EXPECT_EQ(field.GetVector(2, 0), Vec(7.0f, 8.0f, tag));
    EXPECT_TRUE(field.IsEnabled(1, 1));
    EXPECT_FALSE(field.IsEnabled(2, 1));
    EXPECT_FALSE(field.IsMaskValid(0, 1));
    EXPECT_TRUE(field.IsMaskValid(1, 1));
    EXPECT_EQ(field.GetScalarFields().Get<float>(QStringLiteral("peak"))->GetPixel(2, 1), tag);
    EXPECT_EQ(field.GetScalarFields().Get(QStringLiteral("peak"))->GetScaleI().getUnit(), QStringLiteral("counts"));
    EXPECT_EQ(field.GetScaleX(), Mv::LinearScale(0.5, 1.0, QStringLiteral("mm"), QStringLiteral("x")));
    EXPECT_EQ(field.GetScaleI(), Mv::LinearScale(3.0, 0.0, QStringLiteral("m/s"), QStringLiteral("velocity")));
    EXPECT_EQ(field.GetAttributes().attributeValue("Origin").value<std::string>(), "camera");
}

TEST_F(DataObjectFiles, VectorBuffersRoundTripWhole)
{
    // Tags of opposite sign tell the two frames apart, and the negative one also checks that signs
    // survive in the vectors and in the scalar field.
    VectorBuffer buffer({VectorFrame(1.0f), VectorFrame(-1.0f)});
    // This attribute belongs to the buffer as a whole, while "Origin" sits on the single frames.
    // Both levels have to come back.
    buffer.GetGlobalAttributes().setAttributeValue("Run", 3);
    ExportVectorBuffer(buffer, Path(QStringLiteral("run/vec")));
    const QString written = Path(QStringLiteral("run/vec.vc7"));
    ASSERT_TRUE(QFileInfo::exists(written));

    const VectorBuffer read = ImportVectorBuffer(written);
    EXPECT_TRUE(read.HasOwnerShip());
    ASSERT_EQ(read.getFrameCount(), 2u);
    ExpectVectorFrame(read.GetVectorField(0, 0), 1.0f);
    ExpectVectorFrame(read.GetVectorField(1, 0), -1.0f);
    EXPECT_EQ(read.GetGlobalAttributes().attributeValue("Run").value<int>(), 3);

    // The same file, loaded as a plain buffer and handed to the dispatch function, has to be
    // recognised as vectors from its content alone.
    const std::unique_ptr<Variant> object =
        GetDataObjectFromBuffer(BufferPtr(BufferApi::ImportBuffer(written, {})));
    EXPECT_EQ(object->getTypeIdentifier(), QStringLiteral("VectorBuffer"));
}

TEST_F(DataObjectFiles, VectorFieldsAndVolumesRoundTrip)
{
    const std::shared_ptr<VectorVolume> volume = VectorFrame(5.0f);
    ExportVectorField(volume->getPlane(0), Path(QStringLiteral("field")));
    // The plane was exported alone, yet it must bring its choices, scales, scalar fields and
    // attributes with it just as the whole volume does below.
    ExpectVectorFrame(ImportVectorField(Path(QStringLiteral("field.vc7")), 0, 0), 5.0f);
    ExportVectorVolume(*volume, Path(QStringLiteral("volume")));
    const VectorVolume read = ImportVectorVolume(Path(QStringLiteral("volume.vc7")), 0);
    EXPECT_TRUE(read.HasOwnerShip());
    ExpectVectorFrame(read.getPlane(0), 5.0f);
}

TEST_F(DataObjectFiles, VectorImportsRefuseOtherFramesAndImportVectorFieldsNeverThrows)
{
    VectorBuffer vectors({VectorFrame(1.0f), VectorFrame(2.0f)});
    ExportVectorBuffer(vectors, Path(QStringLiteral("two")));
    const std::vector<std::unique_ptr<VectorField>> fields = ImportVectorFields(Path(QStringLiteral("two.vc7")));
    ASSERT_EQ(fields.size(), 2u);
    ExpectVectorFrame(*fields[1], 2.0f);

    ExportImage(ByteImage(), Path(QStringLiteral("image")));
    const QString image = Path(QStringLiteral("image.im7"));
    QFile damaged(Path(QStringLiteral("damaged.vc7")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a buffer file");
    damaged.close();
    // Three different causes lead to the same empty list: a readable file without vector frames, a
    // file with damaged contents, and a missing file.
    for (const QString& unreadable : {image, damaged.fileName(), Path(QStringLiteral("missing.vc7"))})
        EXPECT_TRUE(ImportVectorFields(unreadable).empty()) << unreadable.toStdString();

    // The single-object imports throw for the image file that ImportVectorFields answered with an
    // empty list. The field import words its message differently from the buffer and volume
    // imports.
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { ImportVectorBuffer(image); }),
              QStringLiteral("Buffer contains no vector-frame(s)"));
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { ImportVectorField(image, 0, 0); }),
              QStringLiteral("Frame type is not VECTOR"));
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { ImportVectorVolume(image, 0); }),
              QStringLiteral("Buffer contains no vector-frame(s)"));
    // With two frames the valid indices are 0 and 1, so 2 is the first one to be refused.
    EXPECT_THROW(ImportVectorVolume(Path(QStringLiteral("two.vc7")), 2), RTE::OutOfRangeError);
}

} // namespace

} // namespace data_object_files_test_file
