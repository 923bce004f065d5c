// The buffer stream writer: stream sets written from buffers, image buffers and recorded camera
// images and read back only through the stream readers (the IMS frame reader, the mask and
// scalar-field readers, the attribute reader and the index); refusals that write nothing.
#include "RecordingTestSupport.h"
#include "SideStreamTestSupport.h"

#include "Cohort/BufferStreamWriter.h"
#include "Cohort/ReaderWriter/C_AttributeReader.h"
#include "Cohort/ReaderWriter/ImsFrameReader.h"
#include "Cohort/ReaderWriter/MaskReader.h"
#include "Cohort/ReaderWriter/ScalarFieldStream.h"
#include "Cohort/StreamSetIndex.h"

#include "Keel/tests/QStringPrinter.h"

#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/TypedScalarComponent.h"

#include "Tessera/AddOffset.h"
#include "Tessera/FrameDecoders/FrameDecoders.h"
#include "Tessera/FrameDecoders/I_FrameDecoder.h"
#include "Tessera/Image.h"
#include "Tessera/LazyMask.h"
#include "Tessera/Mask.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace buffer_stream_writer_test_file {

namespace {

using BufferApi::E_DataType;
using BufferApi::I_Buffer;
using SetApi::BufferStreamWriter;
using SideStreamTest::Folder;
using SideStreamTest::MessageOf;

// The set type handed to every writer built here, so the tests differ in their input and settings
// and not in the kind of set.
constexpr auto ImageSet = SetApi::I_Set::SET_TYPE_IMAGE;

// One camera frame of a test buffer. The same description drives MakeBuffer, which fills a buffer,
// and ExpectBufferStored, which works out what must be read back. It is initialised by position,
// as in {6, 4, type, mask, scalars}, so the order of the fields matters.
struct FrameSpec
{
    unsigned int width;
    unsigned int height;
    E_DataType type;
    bool mask;
    // Name and element type of each typed scalar. Their order fixes the field number used for the
    // values, the scale and the stream number.
    std::vector<std::pair<std::string, E_DataType>> scalars;
};

// A value of every pixel that differs between images, frames and positions and fits a byte.
double PixelValue(unsigned int image, unsigned int frame, unsigned int p, E_DataType type)
{
    // The remainder stays at 250 or below. Image 2, frame 1, pixel 5 gives 74 + 11 + 5 = 90.
    // Floating types add a quarter, here 90.25, which binary floats hold exactly, so the readers'
    // results can be compared with plain equality and a detour through whole numbers would show.
    const double value = (37 * image + 11 * frame + p) % 251;
    return type == BufferApi::DT_FLOAT || type == BufferApi::DT_DOUBLE ? value + 0.25 : value;
}

// Marks every third pixel invalid and shifts the pattern by one for the next image or frame. In
// image 0, frame 0 the pixels 0, 3, 6 are invalid; in frame 1 they are 2, 5, 8.
bool MaskValue(unsigned int image, unsigned int frame, unsigned int p)
{
    return (image + frame + p) % 3 != 0;
}

// Small whole numbers, exact both in word and in floating fields. Image 1, frame 1, field 0, pixel
// 4 gives 3 + 5 + 0 + 4 = 12, and the same pixel of field 1 gives 19.
double ScalarValue(unsigned int image, unsigned int frame, unsigned int field, unsigned int p)
{
    return 3.0 * image + 5.0 * frame + 7.0 * field + p;
}

// Builds one image from the description and returns it to the caller as owner. Tests pass the
// pointer of the temporary straight to Store, so the buffer is gone when that statement ends.
// ExpectBufferStored recomputes everything set here, so a change to a value, name or scale must be
// made in both.
std::unique_ptr<I_Buffer> MakeBuffer(const std::vector<FrameSpec>& frames, unsigned int image)
{
    std::unique_ptr<I_Buffer> buffer(BufferApi::CreateBuffer());
    for (unsigned int f = 0; f < frames.size(); ++f) {
        const FrameSpec& spec = frames[f];
        // One plane per frame. FrameSpec can't describe more, which is why the multi-plane refusal
        // builds its buffer by hand.
        BufferApi::I_Frame* frame = buffer->CreateImageFrame(spec.width, spec.height, 1, spec.type);
        // The position p runs row by row: at width 5, p = 7 is column 2 of row 1.
        // ExpectBufferStored counts the same way, so its flat lists line up with what the readers
        // load.
        for (unsigned int p = 0; p < spec.width * spec.height; ++p)
            frame->SetValue(0, p % spec.width, p / spec.width, 0, PixelValue(image, f, p, spec.type));
        // A frame whose description has no mask gets none at all, rather than an all-valid one.
        // The refusals about masks coming and going depend on that difference.
        if (spec.mask) {
            frame->CreateMask();
            for (unsigned int p = 0; p < spec.width * spec.height; ++p)
                frame->SetValid(p % spec.width, p / spec.width, 0, MaskValue(image, f, p));
        }
        for (unsigned int s = 0; s < spec.scalars.size(); ++s) {
            BufferApi::CreateTypedScalarInFrame(frame, spec.scalars[s].first, spec.scalars[s].second);
            // The scalar is created under its bare name but looked up with the prefix in front.
            // The bare name is what the scalar-field reader must give back later.
            BufferApi::I_Component* component =
                frame->GetComponentByName(BufferApi::TYPED_SCALAR_PREFIX + spec.scalars[s].first);
            // The factor follows the field number, 2.0 for the first and 3.0 for the second, so
            // two fields of a frame stored in the wrong order are noticed.
            component->SetScale(Mv::LinearScale(2.0 + s, 0.5, QStringLiteral("m/s"), QStringLiteral("speed")));
            for (unsigned int p = 0; p < spec.width * spec.height; ++p)
                component->GetPlane(0)->SetValue(p % spec.width, p / spec.width, ScalarValue(image, f, s, p));
        }
        // The frame's attribute depends on the frame alone and the buffer's attribute below on the
        // image alone. They come back from different MetaData streams.
        BufferApi::C_FrameAttributes(frame).SetString("Camera", QStringLiteral("cam %1").arg(f));
    }
    BufferApi::C_BufferAttributes(buffer.get()).SetString("Exposure", QStringLiteral("image %1").arg(image));
    return buffer;
}

// Lists the stream prefixes in the order of the index, and the tests compare that order too. The
// name of the index file is asked for, since buffers and camera frames leave differently named
// ones. Transformers are kept apart in the index and don't appear here.
QStringList Prefixes(const QString& folder)
{
    QStringList prefixes;
    for (const SetApi::ReaderInfo& reader : SetApi::StreamSetIndex::load(SetApi::getStreamSetConfigurationName(folder)))
        prefixes << reader.filePrefix;
    return prefixes;
}

// The frame of the stream as doubles, through the reader plug-in of its kind.
template <class Reader>
std::vector<double> ReadStream(const QString& prefix, unsigned int image, E_DataType type)
{
    // The type only chooses the element type that the reader is asked to load; the result is
    // widened to double so that one comparison serves all types. It must fit the stream: for a
    // scalar field that is the field's own type, not that of its frame.
    Reader reader;
    reader.Open(prefix);
    // The size comes from the opened stream, so a stream written with a wrong size gives a list of
    // another length and fails the comparison.
    const std::size_t count = std::size_t(reader.GetFrameWidth()) * reader.GetFrameHeight();
    std::vector<double> values;
    // Generic because the three branches below pass pointers to different element types.
    auto take = [&](auto* data) { values.assign(data, data + count); };
    if (type == BufferApi::DT_FLOAT) {
        std::vector<float> data(count);
        reader.LoadFrame(image, 0, data.data());
        take(data.data());
    } else if (type == BufferApi::DT_DOUBLE) {
        std::vector<double> data(count);
        reader.LoadFrame(image, 0, data.data());
        take(data.data());
    } else {
        // Everything that is not float or double is loaded as words, byte frames included.
        std::vector<unsigned short> data(count);
        reader.LoadFrame(image, 0, data.data());
        take(data.data());
    }
    return values;
}

// Reads one mask in the row-by-row order of MaskValue, true meaning valid.
std::vector<bool> ReadMask(const QString& prefix, unsigned int image)
{
    SetApi::MaskReader reader;
    reader.Open(prefix);
    const std::size_t count = std::size_t(reader.GetFrameWidth()) * reader.GetFrameHeight();
    // A plain array, because std::vector<bool> packs its elements and has no bool pointer to hand
    // to LoadFrame.
    std::unique_ptr<bool[]> data(new bool[count]);
    reader.LoadFrame(image, 0, data.get());
    return std::vector<bool>(data.get(), data.get() + count);
}

// Counts the images in the stream itself rather than in the index, which lets the refusal tests
// show that a failed Store added nothing to it.
unsigned int ImageCount(const QString& prefix)
{
    SetApi::ImsFrameReader reader;
    reader.Open(prefix);
    return reader.GetImageCount();
}

// The codec named in the stream header: 32 bytes at offset 24 of the table of contents.
QByteArray CodecOf(const QString& prefix)
{
    const QByteArray header = SideStreamTest::ReadBytes(prefix + QStringLiteral("-0.ims"));
    // The name ends at its first zero byte, or after 32 bytes if it fills the whole field. Without
    // the cut the padding would be part of the result and no comparison with a short name would
    // hold.
    return header.mid(24, 32).left(int(qstrnlen(header.constData() + 24, 32)));
}

// Replays the attributes of one image into a sink that keeps the calls. The sink outlives the
// reader, so tests can ask for a text by name or check that there were no calls at all.
SideStreamTest::RecordingSink ReadAttributes(const QString& prefix, unsigned int image)
{
    SetApi::Private::C_AttributeReader reader;
    reader.Open(prefix);
    SideStreamTest::RecordingSink sink;
    reader.ReadAttributes(image, sink);
    return sink;
}

// Checks one stored image against the values MakeBuffer put in, stream by stream. The frame
// descriptions must be the ones the image was built from, and mask storage must have been on,
// since a Mask stream is demanded for each masked frame.
void ExpectBufferStored(const QString& folder, const std::vector<FrameSpec>& frames, unsigned int image)
{
    const QStringList prefixes = Prefixes(folder);
    // Masks and scalar fields are numbered through the whole image and not per frame. With two
    // scalars in each frame, frame 1 owns ScalarField2 and ScalarField3. A frame without a mask
    // uses up no mask number.
    unsigned int masks = 0;
    unsigned int fields = 0;
    for (unsigned int f = 0; f < frames.size(); ++f) {
        const FrameSpec& spec = frames[f];
        SCOPED_TRACE(testing::Message() << "image " << image << " frame " << f);
        const unsigned int count = spec.width * spec.height;
        std::vector<double> pixels;
        for (unsigned int p = 0; p < count; ++p)
            pixels.push_back(PixelValue(image, f, p, spec.type));
        EXPECT_EQ(ReadStream<SetApi::ImsFrameReader>(folder + QStringLiteral("/Frame%1").arg(f), image, spec.type),
                  pixels);
        if (spec.mask) {
            std::vector<bool> mask;
            for (unsigned int p = 0; p < count; ++p)
                mask.push_back(MaskValue(image, f, p));
            // The number advances only for frames with a mask. If the index lacks the stream, the
            // assertion leaves this helper but not the test that called it.
            const QString prefix = QStringLiteral("Mask%1").arg(masks++);
            ASSERT_TRUE(prefixes.contains(prefix));
            EXPECT_EQ(ReadMask(folder + QLatin1Char('/') + prefix, image), mask);
        }
        for (unsigned int s = 0; s < spec.scalars.size(); ++s) {
            std::vector<double> values;
            for (unsigned int p = 0; p < count; ++p)
                values.push_back(ScalarValue(image, f, s, p));
            const QString prefix = folder + QStringLiteral("/ScalarField%1").arg(fields++);
            // The stream is read with the scalar's own type, which may differ from the pixels:
            // word frames with float and double scalars occur in the round trip.
            EXPECT_EQ(ReadStream<SetApi::C_ScalarFieldReader>(prefix, image, spec.scalars[s].second), values);
            SetApi::C_ScalarFieldReader reader;
            reader.Open(prefix);
            EXPECT_EQ(reader.GetNameOfScalarField(), QString::fromStdString(spec.scalars[s].first));
            EXPECT_EQ(reader.GetIntensityScale().getFactor(), 2.0 + s);
        }
        EXPECT_EQ(ReadAttributes(folder + QStringLiteral("/MetaData%1").arg(f), image).Text(QStringLiteral("Camera")),
                  QStringLiteral("cam %1").arg(f));
    }
    // The attributes of the whole buffer follow those of the frames: with two frames, MetaData0
    // and MetaData1 belong to the frames and MetaData2 to the buffer.
    const auto global = ReadAttributes(folder + QStringLiteral("/MetaData%1").arg(frames.size()), image);
    EXPECT_EQ(global.Text(QStringLiteral("Exposure")), QStringLiteral("image %1").arg(image));
}

// Writes three images of two equal frames and checks which files, index entries and values result.
TEST(BufferStreamWriter, BuffersWithMasksAndTypedScalars)
{
    Folder folder;
    const QString path = folder.Path(QStringLiteral("Rec"));
    const std::vector<FrameSpec> frames = {
        {6, 4, BufferApi::DT_WORD, true, {{"speed", BufferApi::DT_WORD}}},
        {6, 4, BufferApi::DT_WORD, true, {{"speed", BufferApi::DT_WORD}}},
    };
    {
        // The writer has a block of its own, so it is destroyed before the index and the streams
        // are read back.
        BufferStreamWriter writer(path, ImageSet, 0);
        // The set file is there as soon as the writer is constructed, before any image arrives.
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".set")));
        for (unsigned int image = 0; image < 3; ++image)
            writer.Store(MakeBuffer(frames, image).get());
    }
    // Buffers are indexed in ReaderConfiguration.xml. StreamSet.xml belongs to recordings of
    // camera frames, as the transformer chain test shows.
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/ReaderConfiguration.xml")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("/StreamSet.xml")));
    // Each frame's image, mask and scalars come together, then the scales of all frames, then the
    // attributes. Two frames give three MetaData entries because the last one holds the buffer's
    // own attributes.
    EXPECT_EQ(Prefixes(path), (QStringList{"Frame0", "Mask0", "ScalarField0", "Frame1", "Mask1", "ScalarField1",
                                           "FrameScales0", "FrameScales1", "MetaData0", "MetaData1", "MetaData2"}));
    for (unsigned int image = 0; image < 3; ++image)
        ExpectBufferStored(path, frames, image);
    EXPECT_EQ(ImageCount(path + QStringLiteral("/Frame1")), 3u);
}

// Layouts of the round trip: cameras, images, widths, element types, masks, typed scalars
// and pack types.
TEST(BufferStreamWriter, RoundTripTable)
{
    // The word pack type goes to the writer's constructor, the float one to its setter. Only
    // values are compared here; which codec a pack type leads to is checked in
    // CompressionOfEachStream.
    struct Case
    {
        const char* name;
        std::vector<FrameSpec> frames;
        unsigned int images;
        std::int32_t packWord;
        std::int32_t packFloat;
    };
    const FrameSpec word1{1, 3, BufferApi::DT_WORD, false, {}};
    // Two scalars of different floating types in a word frame, so three streams of one frame each
    // need their own element type on reading.
    const FrameSpec wordOdd{5, 3, BufferApi::DT_WORD, true, {{"u", BufferApi::DT_FLOAT}, {"v", BufferApi::DT_DOUBLE}}};
    const FrameSpec floatEven{6, 2, BufferApi::DT_FLOAT, false, {{"t", BufferApi::DT_WORD}}};
    const FrameSpec floatMasked{7, 1, BufferApi::DT_FLOAT, true, {}};
    const FrameSpec byteEven{4, 4, BufferApi::DT_BYTE, false, {}};
    const FrameSpec doubleOdd{3, 3, BufferApi::DT_DOUBLE, true, {}};
    const Case cases[] = {
        {"one camera, one image, width 1", {word1}, 1, 0, 0},
        {"four cameras, several images, zlib", {wordOdd, wordOdd, wordOdd, wordOdd}, 3, 2, 2},
        {"dez words", {wordOdd, wordOdd}, 2, 1, 0},
        {"lz4 pack type maps to dez", {word1, word1, word1, word1}, 2, 20, 0},
        {"float frames, word scalars, zlib", {floatEven, floatEven}, 2, 2, 2},
        {"float with pack 1 stays uncompressed", {floatMasked}, 3, 0, 1},
        {"bytes", {byteEven, byteEven}, 2, 2, 0},
        {"doubles with masks", {doubleOdd}, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const QString path = folder.Path(QStringLiteral("Rec"));
        {
            BufferStreamWriter writer(path, ImageSet, c.packWord);
            // Set before the first Store, because storage parameters are frozen once an image has
            // been stored.
            writer.SetCompressionTypeFloat(c.packFloat);
            for (unsigned int image = 0; image < c.images; ++image)
                writer.Store(MakeBuffer(c.frames, image).get());
        }
        for (unsigned int image = 0; image < c.images; ++image)
            ExpectBufferStored(path, c.frames, image);
    }
}

// The codec each stream names: words uncompressed, zlib or DEZ; floats uncompressed or zlib;
// bytes and masks never compressed.
TEST(BufferStreamWriter, CompressionOfEachStream)
{
    // Pack types for the two classes of data and the codec names expected for the frame and for
    // its word scalar.
    struct Case
    {
        E_DataType type;
        std::int32_t packWord;
        std::int32_t packFloat;
        QByteArray image;
        QByteArray scalar;
    };
    // The class of the element type selects which pack type counts. In the double row, word pack 1
    // and float pack 2 give Zlib for the frame and DEZ for its word scalar, so one image can hold
    // streams of different codecs.
    const Case cases[] = {
        {BufferApi::DT_WORD, 0, 2, "", ""},        {BufferApi::DT_WORD, 2, 0, "Zlib", "Zlib"},
        {BufferApi::DT_WORD, 1, 1, "DEZ", "DEZ"},  {BufferApi::DT_WORD, 20, 2, "DEZ", "DEZ"},
        {BufferApi::DT_FLOAT, 2, 1, "", "Zlib"},   {BufferApi::DT_FLOAT, 0, 2, "Zlib", ""},
        {BufferApi::DT_DOUBLE, 1, 2, "Zlib", "DEZ"}, {BufferApi::DT_BYTE, 2, 0, "", "Zlib"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.packWord << " " << c.packFloat);
        Folder folder;
        const QString path = folder.Path(QStringLiteral("Rec"));
        // The scalar is a word field: it takes the word class's codec.
        const std::vector<FrameSpec> frames = {{4, 4, c.type, true, {{"w", BufferApi::DT_WORD}}}};
        {
            BufferStreamWriter writer(path, ImageSet, c.packWord);
            writer.SetCompressionTypeFloat(c.packFloat);
            writer.Store(MakeBuffer(frames, 0).get());
        }
        EXPECT_EQ(CodecOf(path + QStringLiteral("/Frame0")), c.image);
        EXPECT_EQ(CodecOf(path + QStringLiteral("/ScalarField0")), c.scalar);
        EXPECT_EQ(CodecOf(path + QStringLiteral("/Mask0")), QByteArray());
        // A codec name in the header proves little alone, so the values are read back through it
        // as well.
        ExpectBufferStored(path, frames, 0);
    }
}

// Fixes a layout with one good image, offers inputs that deviate from it, then stores a second
// good image. Afterwards the streams must hold exactly the two good ones.
TEST(BufferStreamWriter, ChangedLayoutIsRefusedAndWritesNothing)
{
    Folder folder;
    const QString path = folder.Path(QStringLiteral("Rec"));
    // Both frames have 2048 pixels, 64 by 32 and 128 by 16, so comparing pixel counts would not
    // reveal that they were swapped.
    const std::vector<FrameSpec> frames = {{64, 32, BufferApi::DT_WORD, false, {}},
                                           {128, 16, BufferApi::DT_WORD, false, {}}};
    struct Case
    {
        std::vector<FrameSpec> frames;
        QString message;
    };
    // The first case swaps the frames; width and height both differ then, and the width is what
    // gets reported. The other cases alter one property each, mostly in the second frame, so
    // checking the first frame alone would not be enough.
    const Case cases[] = {
        {{frames[1], frames[0]}, "Image width must not change"},
        {{frames[0], {128, 17, BufferApi::DT_WORD, false, {}}}, "Image height must not change"},
        {{frames[0]}, "Number of frames must not change"},
        {{frames[0], {128, 16, BufferApi::DT_FLOAT, false, {}}}, "Data type must not change"},
        {{frames[0], {128, 16, BufferApi::DT_WORD, true, {}}}, "Mask may not change between existing and not existing"},
        {{frames[0], {128, 16, BufferApi::DT_WORD, false, {{"s", BufferApi::DT_WORD}}}},
         "List of scalar fields must not change"},
    };
    {
        BufferStreamWriter writer(path, ImageSet, 0);
        writer.Store(MakeBuffer(frames, 0).get());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message.toStdString());
            EXPECT_EQ(MessageOf([&] { writer.Store(MakeBuffer(c.frames, 1).get()); }), c.message);
        }
        // The first stored image freezes the storage parameters, and the refused inputs above
        // don't lift that.
        EXPECT_EQ(MessageOf([&] { writer.SetCompressionTypeWord(2); }),
                  QStringLiteral("Can't change storage parameters after storage of first image."));
        EXPECT_EQ(MessageOf([&] { writer.DisableMaskStorage(); }),
                  QStringLiteral("Can't change storage parameters after storage of first image."));
        // A buffer without frames has a message of its own and is not reported as a changed number
        // of frames.
        std::unique_ptr<I_Buffer> empty(BufferApi::CreateBuffer());
        EXPECT_EQ(MessageOf([&] { writer.Store(empty.get()); }), QStringLiteral("Buffer must not be empty"));
        // A writer set up for buffers refuses camera frames. The opposite order gives a different
        // message, checked with the recorded images further down.
        EXPECT_EQ(MessageOf([&] { writer.Store(RecordingTest::Raw16Image(2, QSize(2, 2))); }),
                  QStringLiteral("Initializing parallel writer failed."));
        // The writer goes on with the layout it has.
        writer.Store(MakeBuffer(frames, 1).get());
    }
    // The refused buffers wrote nothing, into no stream.
    for (const QString& prefix : Prefixes(path)) {
        SCOPED_TRACE(prefix.toStdString());
        // The FrameScales streams share the beginning of their name with the image streams but are
        // not images, so they must be left out before the IMS reader opens the rest.
        if (prefix.startsWith(QStringLiteral("Frame")) && !prefix.startsWith(QStringLiteral("FrameScales"))) {
            EXPECT_EQ(ImageCount(path + QLatin1Char('/') + prefix), 2u);
        }
    }
    // MetaData2 holds the buffer attributes of this two-frame layout. Image index 2 would be a
    // third image, so any call here would come from a refused buffer.
    EXPECT_EQ(ReadAttributes(path + QStringLiteral("/MetaData2"), 2).calls.size(), 0u);
    ExpectBufferStored(path, frames, 0);
    ExpectBufferStored(path, frames, 1);
}

// A refused first input creates no stream and no index; the writer takes a good one afterwards.
TEST(BufferStreamWriter, RefusedFirstInputCreatesNothing)
{
    // These inputs are wrong in themselves, with no earlier image to compare them with. Three of
    // them have frames that disagree with each other inside one buffer.
    struct Case
    {
        std::vector<FrameSpec> frames;
        QString message;
    };
    // Bytes are accepted as pixels, as the round trip shows, but refused as a scalar field, and
    // that message names the field.
    const Case cases[] = {
        {{{4, 2, BufferApi::DT_WORD, false, {}}, {4, 2, BufferApi::DT_FLOAT, false, {}}}, "Data type must not change"},
        {{{4, 2, BufferApi::DT_INT32, false, {}}}, "Invalid datatype of image for storage as set in stream format."},
        {{{4, 2, BufferApi::DT_WORD, false, {{"flag", BufferApi::DT_BYTE}}}},
         "Invalid datatype of scalar field flag for storage as set in stream format."},
        {{{4, 2, BufferApi::DT_WORD, true, {}}, {4, 2, BufferApi::DT_WORD, false, {}}},
         "Mask may not change between existing and not existing"},
        {{{4, 2, BufferApi::DT_WORD, false, {{"a", BufferApi::DT_WORD}}},
          {4, 2, BufferApi::DT_WORD, false, {{"a", BufferApi::DT_FLOAT}}}},
         "Data type of typed scalar must not change"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Folder folder;
        const QString path = folder.Path(QStringLiteral("Rec"));
        const std::vector<FrameSpec> good = {{3, 3, BufferApi::DT_WORD, false, {}}};
        {
            BufferStreamWriter writer(path, ImageSet, 0);
            EXPECT_EQ(MessageOf([&] { writer.Store(MakeBuffer(c.frames, 0).get()); }), c.message);
            // The set file lies beside this folder and not in it, so the list is empty even though
            // the constructor has already written that file.
            EXPECT_EQ(QDir(path).entryList(QDir::Files), QStringList());
            // The same writer now takes a layout of another size, which shows that the refused one
            // was not kept as the layout to compare with.
            writer.Store(MakeBuffer(good, 0).get());
        }
        // The list is complete: a stream registered by the refused attempt would show up as an
        // extra entry.
        EXPECT_EQ(Prefixes(path), (QStringList{"Frame0", "FrameScales0", "MetaData0", "MetaData1"}));
        ExpectBufferStored(path, good, 0);
    }

    Folder folder;
    const QString path = folder.Path(QStringLiteral("Rec"));
    BufferStreamWriter writer(path, ImageSet, 0);
    std::unique_ptr<I_Buffer> volume(BufferApi::CreateBuffer());
    // The third argument is the number of planes, here two.
    volume->CreateImageFrame(2, 2, 2, BufferApi::DT_WORD);
    EXPECT_EQ(MessageOf([&] { writer.Store(volume.get()); }),
              QStringLiteral("Stream set writer: multi-plane storage not supported."));
    EXPECT_EQ(QDir(path).entryList(QDir::Files), QStringList());
}

// A set-up that fails on its way is not tried again: a second layout would join the streams
// that the first one registered.
TEST(BufferStreamWriter, FailedSetUpIsNotRepeated)
{
    Folder folder;
    const std::vector<FrameSpec> frames = {{3, 2, BufferApi::DT_WORD, false, {}}};
    // The writing strategy is shared by all writers of the process, so the old one is kept and put
    // back for the tests that follow.
    const SetApi::ImageWritingStrategy previous = SetApi::ImageWriter::writingStrategy();
    SetApi::ImageWritingStrategy unknownCodec = previous;
    unknownCodec.compressionName = QStringLiteral("Nope");
    // Installed before the writer is constructed and left in place during the first Store, so the
    // unknown codec is met whether it is looked up early or late.
    SetApi::ImageWriter::setWritingStrategy(unknownCodec);
    BufferStreamWriter writer(folder.Path(QStringLiteral("Rec")), ImageSet, 0);
    EXPECT_EQ(MessageOf([&] { writer.Store(MakeBuffer(frames, 0).get()); }),
              QStringLiteral("Compressor plugin 'Nope' does not exist or can't be initialized"));
    // Restored before the second attempt. That attempt can't fail for the codec any more, so its
    // different message must come from the writer remembering the failed set-up.
    SetApi::ImageWriter::setWritingStrategy(previous);
    EXPECT_EQ(MessageOf([&] { writer.Store(MakeBuffer(frames, 0).get()); }),
              QStringLiteral("Setting up the stream set failed."));
}

// With mask storage off a buffer's masks get no stream and no entry in the index.
TEST(BufferStreamWriter, MaskStorageOff)
{
    Folder folder;
    const QString path = folder.Path(QStringLiteral("Rec"));
    const std::vector<FrameSpec> frames = {{3, 2, BufferApi::DT_WORD, true, {}}};
    {
        BufferStreamWriter writer(path, ImageSet, 0);
        // Must come before the first Store; afterwards the call is refused.
        writer.DisableMaskStorage();
        writer.Store(MakeBuffer(frames, 0).get());
        writer.Store(MakeBuffer(frames, 1).get());
    }
    EXPECT_EQ(Prefixes(path), (QStringList{"Frame0", "FrameScales0", "MetaData0", "MetaData1"}));
    // Only the size is checked: 3 by 2 pixels in the second image. ExpectBufferStored can't be
    // used, as it would demand a Mask0 stream for this masked frame.
    EXPECT_EQ(ReadStream<SetApi::ImsFrameReader>(path + QStringLiteral("/Frame0"), 1, BufferApi::DT_WORD).size(), 6u);
}

// Image buffers: masks where the first image had one (or every frame with lazy storage), named
// scalar fields, and the volume's attributes.
TEST(BufferStreamWriter, ImageBuffers)
{
    // Builds a 5 by 3 image whose values all follow from n, which also lets a test tell which of
    // the four images ended up in which stream.
    auto makeImage = [](unsigned int n, bool spawnMask) {
        // A mask made only when it is first used, all valid.
        DataObjects::Image<float> image(DataObjects::ImageData<float>(Math::Size2T<unsigned int>(5, 3)),
                                        std::make_unique<DataObjects::LazyMask>(5, 3, true));
        // Pixel 4 of image 3 is 304.5, which a float holds exactly.
        for (unsigned int p = 0; p < 15; ++p)
            image.GetImageData().GetRawPointer()[p] = float(n * 100 + p) + 0.5f;
        // Without this branch GetMask is not called and the mask stays unmade. Even a read through
        // GetMask outside it would turn the image into one with a mask.
        if (spawnMask) {
            DataObjects::Mask& mask = image.GetMask();
            for (unsigned int p = 0; p < 15; ++p)
                mask.GetRawPointer()[p] = MaskValue(n, 0, p);
        }
        auto field = image.GetScalarFields().Add(QStringLiteral("Speed"));
        field->SetScaleI(Mv::LinearScale(4, 0, QStringLiteral("m/s"), QString()));
        // The cast to a reference throws if the new field doesn't hold floats, so a wrong type
        // ends the test here instead of writing through a wrong pointer.
        auto& data = dynamic_cast<DataObjects::ImageData<float>&>(field->GetData());
        for (unsigned int p = 0; p < 15; ++p)
            data.GetRawPointer()[p] = float(n + p);
        return image;
    };
    for (const bool lazy : {false, true}) {
        SCOPED_TRACE(lazy ? "lazy" : "eager");
        Folder folder;
        const QString path = folder.Path(QStringLiteral("Rec"));
        {
            BufferStreamWriter writer(path, ImageSet, 0);
            if (lazy)
                writer.EnableLazyMaskStorage();
            std::vector<DataObjects::Image<float>> first;
            // The first image has a mask in frame 0 only, the second in frame 1 only. Without lazy
            // storage the first image decides, so Mask0 exists and the mask of the second image's
            // frame 1 has no stream to go to.
            first.push_back(makeImage(0, true));
            first.push_back(makeImage(1, false));
            writer.Store(DataObjects::ImageBuffer<float>(std::move(first), DataObjects::AttributesContainer()));
            std::vector<DataObjects::Image<float>> second;
            second.push_back(makeImage(2, false));
            second.push_back(makeImage(3, true));
            // Uses write where the first image used Store; both must continue the same streams.
            writer.write(DataObjects::ImageBuffer<float>(std::move(second), DataObjects::AttributesContainer()));
        }
        // The two lists differ only in Mask1: with lazy storage every frame gets a mask stream,
        // whether or not its mask has been made yet.
        const QStringList expected =
            lazy ? QStringList{"Frame0", "Mask0", "ScalarField0", "Frame1", "Mask1", "ScalarField1",
                               "FrameScales0", "FrameScales1", "MetaData0", "MetaData1", "MetaData2"}
                 : QStringList{"Frame0", "Mask0", "ScalarField0", "Frame1", "ScalarField1",
                               "FrameScales0", "FrameScales1", "MetaData0", "MetaData1", "MetaData2"};
        EXPECT_EQ(Prefixes(path), expected);
        std::vector<double> pixels;
        std::vector<double> field;
        for (unsigned int p = 0; p < 15; ++p) {
            // Frame 1 of the second image was made with n = 3, so its pixels start at 300.5 and
            // its field at 3.
            pixels.push_back(300 + p + 0.5);
            field.push_back(3 + p);
        }
        EXPECT_EQ(ReadStream<SetApi::ImsFrameReader>(path + QStringLiteral("/Frame1"), 1, BufferApi::DT_FLOAT), pixels);
        EXPECT_EQ(
            ReadStream<SetApi::C_ScalarFieldReader>(path + QStringLiteral("/ScalarField1"), 1, BufferApi::DT_FLOAT),
            field);
        std::vector<bool> mask;
        for (unsigned int p = 0; p < 15; ++p)
            mask.push_back(MaskValue(0, 0, p));
        EXPECT_EQ(ReadMask(path + QStringLiteral("/Mask0"), 0), mask);
        // Frame 0 of the second image had no mask: it is stored all valid.
        EXPECT_EQ(ReadMask(path + QStringLiteral("/Mask0"), 1), std::vector<bool>(15, true));
        if (lazy) {
            // Frame 1 of the first image never had its mask made, so the stream that lazy storage
            // adds must read all valid.
            EXPECT_EQ(ReadMask(path + QStringLiteral("/Mask1"), 0), std::vector<bool>(15, true));
        }
    }
}

// A recorded image that wraps an image buffer is stored as that image buffer: no camera-frame
// decoders, its own pixel type; a recording of camera frames takes no such image.
TEST(BufferStreamWriter, RecordedImageWrappingAnImageBuffer)
{
    Folder folder;
    const QString path = folder.Path(QStringLiteral("Rec"));
    // Makes a recorded image around a 3 by 2 float buffer with one value everywhere. The buffer is
    // moved in, so the recorded image is its owner.
    const auto wrapped = [](float value) {
        std::unique_ptr<DataObjects::ImageBufferVariant> buffer = std::make_unique<DataObjects::ImageBuffer<float>>(
            DataObjects::Image<float>(3, 2, value, true), DataObjects::AttributesContainer());
        return DataObjects::RecordedImage(std::move(buffer));
    };
    {
        BufferStreamWriter writer(path, ImageSet, 0);
        writer.Store(wrapped(1.5f));
        writer.Store(wrapped(2.5f));
    }
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/ReaderConfiguration.xml")));
    // The second image must come back as six floats of 2.5; conversion to camera words would lose
    // the fraction.
    EXPECT_EQ(ReadStream<SetApi::ImsFrameReader>(path + QStringLiteral("/Frame0"), 1, BufferApi::DT_FLOAT),
              std::vector<double>(6, 2.5));

    Folder other;
    BufferStreamWriter recording(other.Path(QStringLiteral("Rec")), ImageSet, 0);
    // The first image makes this writer a recording of camera frames, which is why the same kind
    // of wrapped image that was accepted above is refused next.
    recording.Store(RecordingTest::Raw16Image(1, QSize(3, 2)));
    EXPECT_EQ(MessageOf([&] { recording.Store(wrapped(1.0f)); }),
              QStringLiteral("Stream set writer: a recording of camera frames takes no buffers."));
}

// Recorded camera frames of every decoder are written undecoded and read back decoded.
TEST(BufferStreamWriter, RecordedFramesOfEachDecoder)
{
    // Runs over whatever decoders are registered, so a new one is covered without a change here.
    const auto& decoders = DataObjects::FrameDecoder::frameDecoders();
    for (const QString& id : decoders.ids()) {
        SCOPED_TRACE(id.toStdString());
        const auto decoder = decoders.create(id);
        // The result of create may be empty and the pointer in it may be null; both are ruled out
        // before it is dereferenced.
        ASSERT_TRUE(decoder && *decoder);
        const QSize size(8, 2);
        // The raw blocks below are sized by this number. A decoder that reports 0 bytes for 8 by 2
        // pixels gives nothing to fill and is skipped.
        const std::uint64_t encoded = (*decoder)->encodedSize(size);
        if (encoded == 0)
            continue;
        Folder folder;
        const QString path = folder.Path(QStringLiteral("Rec"));
        std::vector<std::vector<unsigned short>> expected;
        {
            BufferStreamWriter writer(path, ImageSet, 2);
            for (unsigned int n = 0; n < 2; ++n) {
                DataObjects::RecordedImage image;
                for (unsigned int f = 0; f < 2; ++f) {
                    std::vector<unsigned char> bytes(encoded);
                    // The sum is cut to eight bits: image 1, frame 1, byte 20 gives 31 + 7 + 260 =
                    // 298, stored as 42. Blocks of different images and frames therefore differ.
                    for (std::size_t b = 0; b < bytes.size(); ++b)
                        bytes[b] = static_cast<unsigned char>(31 * n + 7 * f + 13 * b);
                    // Every frame gets a newly created decoder, since the frame takes it over.
                    image.append(std::make_unique<DataObjects::RecordedFrame>(
                        size, RecordingTest::BlockOf(bytes), (*decoders.create(id)),
                        DataObjects::FrameTransformerChain()));
                }
                // The expected pixels come from decoding the frames in memory before they are
                // stored. The test thus asks that the reader decodes the stored bytes to the same
                // 16 values, not that the values have a given meaning.
                for (unsigned int f = 0; f < 2; ++f) {
                    const auto decoded = image.getFrame(f);
                    const auto& typed = dynamic_cast<const DataObjects::Image<unsigned short>&>(*decoded);
                    const unsigned short* pixels = typed.GetImageData().GetRawPointer();
                    expected.emplace_back(pixels, pixels + 16);
                }
                writer.Store(image);
            }
        }
        EXPECT_TRUE(QFileInfo::exists(SetApi::getStreamSetConfigurationName(path)));
        for (unsigned int n = 0; n < 2; ++n) {
            for (unsigned int f = 0; f < 2; ++f) {
                SetApi::ImsFrameReader reader;
                reader.Open(path + QStringLiteral("/Frame%1").arg(f));
                std::vector<unsigned short> pixels(16);
                reader.LoadFrame(n, 0, pixels.data());
                // Expected frames were collected image by image, two for each: image 1, frame 0 is
                // entry 2.
                EXPECT_EQ(pixels, expected[n * 2 + f]);
            }
        }
    }
}

// A transformer chain stores its calibration under "Transformer0" before any frame is written;
// the index is "StreamSet.xml"; attributes and scales of each frame.
TEST(BufferStreamWriter, RecordedImageWithTransformerChain)
{
    Folder folder;
    const QString path = folder.Path(QStringLiteral("Rec"));
    const QSize size(4, 2);
    // A chain with one step that adds 5; the index must later list exactly one transformer for it.
    const auto chain = DataObjects::FrameTransformerChain().with(std::make_unique<DataObjects::AddOffset>(5));
    {
        BufferStreamWriter writer(path, ImageSet, 0);
        for (unsigned int n = 0; n < 2; ++n) {
            DataObjects::RecordedImage image;
            image.append(RecordingTest::Raw16Frame(n, size, chain));
            // The value follows the image, 10 and then 11, so reading the wrong image would show.
            image.frameAttributes(0).setAttribute({"Shutter", DataObjects::AttributeValue(int(n + 10))});
            image.globalAttributes().setAttribute({"Trigger", DataObjects::AttributeValue(QStringLiteral("ext"))});
            image.setXScaleForFrame(0, Mv::LinearScale(0.5, 1, QStringLiteral("mm"), QStringLiteral("x")));
            writer.Store(image);
        }
        // The writer is still open and in use for camera frames. None of the four refused inputs
        // may add an image, which the count of 2 further down confirms.
        EXPECT_EQ(MessageOf([&] { writer.Store(MakeBuffer({{4, 2, BufferApi::DT_WORD, false, {}}}, 0).get()); }),
                  QStringLiteral("Stream set writer: a recording of camera frames takes no buffers."));
        EXPECT_EQ(MessageOf([&] { writer.Store(RecordingTest::Raw16Image(1, QSize(5, 2))); }),
                  QStringLiteral("Image width must not change"));
        EXPECT_EQ(MessageOf([&] { writer.Store(RecordingTest::Raw16Image(2, size)); }),
                  QStringLiteral("Number of frames must not change"));
        EXPECT_EQ(MessageOf([&] { writer.Store(DataObjects::RecordedImage()); }),
                  QStringLiteral("Image must not be empty"));
    }
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/StreamSet.xml")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("/ReaderConfiguration.xml")));
    // The transformer is not among the readers; the index keeps it in a list of its own, checked
    // next.
    EXPECT_EQ(Prefixes(path), (QStringList{"Frame0", "FrameScales0", "MetaData0", "MetaData1"}));
    const auto index = SetApi::StreamSetIndex::load(path + QStringLiteral("/StreamSet.xml"));
    // An assertion and not an expectation, because the next line takes the first element.
    ASSERT_EQ(index.transformers().size(), 1);
    EXPECT_EQ(index.transformers()[0].filePrefix, QStringLiteral("Transformer0"));
    EXPECT_FALSE(QDir(path).entryList({QStringLiteral("Transformer0*")}, QDir::Files).isEmpty());
    EXPECT_EQ(ImageCount(path + QStringLiteral("/Frame0")), 2u);
    // The shutter was set as an integer for image 1 and comes back as the text of 1 + 10. The
    // global attribute sits in MetaData1, after the single frame's stream.
    EXPECT_EQ(ReadAttributes(path + QStringLiteral("/MetaData0"), 1).Text(QStringLiteral("Shutter")),
              QStringLiteral("11"));
    EXPECT_EQ(ReadAttributes(path + QStringLiteral("/MetaData1"), 1).Text(QStringLiteral("Trigger")),
              QStringLiteral("ext"));
}

// One of four camera frames fails: the failure's text is thrown, and the other three frames are
// taken back with it, so that every stream holds the same images; the image gets no attributes.
TEST(BufferStreamWriter, OneFailingCameraFrameOfFour)
{
    Folder folder;
    const QString path = folder.Path(QStringLiteral("Rec"));
    // Frame 2 is large enough to cross the file-size limit that the small frames stay under.
    const std::vector<QSize> sizes = {QSize(4, 2), QSize(4, 2), QSize(200, 100), QSize(4, 2)};
    const auto outcome = SideStreamTest::WriteWithFileSizeLimit(20000, [&] {
        BufferStreamWriter writer(path, ImageSet, 0);
        DataObjects::RecordedImage image;
        for (unsigned int f = 0; f < 4; ++f)
            image.append(RecordingTest::Raw16Frame(f, sizes[f]));
        image.globalAttributes().setAttribute({"Trigger", DataObjects::AttributeValue(QStringLiteral("ext"))});
        // Expected to throw; the empty string below is returned only if the write went through,
        // and the check for Refused would then fail.
        writer.Store(image);
        return std::string();
    });
    // Where the limit can't be imposed the write would not fail, so there is nothing to check and
    // the test is skipped.
    if (outcome.code == SideStreamTest::ChildOutcome::Unavailable)
        GTEST_SKIP() << "no file-size limit here";
    ASSERT_EQ(outcome.code, SideStreamTest::ChildOutcome::Refused) << outcome.message;
    // The text must occur once and at the start: one failure is reported as it is, not wrapped or
    // repeated for the other frames.
    EXPECT_EQ(QString::fromStdString(outcome.message).count(QStringLiteral("Failed to write image: ")), 1);
    EXPECT_TRUE(QString::fromStdString(outcome.message).startsWith(QStringLiteral("Failed to write image: ")));
    // Zero for the three small frames as well, although they fit under the limit; a stream that
    // kept its frame would be one image ahead of the others from then on.
    for (unsigned int f = 0; f < 4; ++f)
        EXPECT_EQ(ImageCount(path + QStringLiteral("/Frame%1").arg(f)), 0u) << f;
    // Every file the index names exists; the attribute streams hold no image.
    const QStringList files = QDir(path).entryList(QDir::Files);
    for (const QString& prefix : Prefixes(path)) {
        SCOPED_TRACE(prefix.toStdString());
        // The character after the prefix is checked too, so that MetaData1 would not be satisfied
        // by a file of MetaData10.
        EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const QString& file) {
            return file.startsWith(prefix + QLatin1Char('.')) || file.startsWith(prefix + QLatin1Char('-'));
        }));
    }
    // Five attribute streams: four for the frames and MetaData4 for the whole image. The Trigger
    // attribute was set before the failed Store and must not turn up in it.
    for (unsigned int s = 0; s < 5; ++s)
        EXPECT_TRUE(ReadAttributes(path + QStringLiteral("/MetaData%1").arg(s), 0).calls.empty());
}

} // namespace

} // namespace buffer_stream_writer_test_file
