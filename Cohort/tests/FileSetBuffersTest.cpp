/*
 * Checks how a C_Set writes buffers and data objects to numbered files in a folder and reads them
 * back. MakeBuffer computes contents from frame, plane and pixel, ObjectOf turns a copy into a
 * data object, and ExpectSameValues compares what was read value by value. Set indices start at 0
 * and file numbers at 1, so index 4 is file B00005. The tests also cover names, gaps, refused
 * input, path length, the fallback when compression is refused, and reading by set type. The LZ4
 * registration and the frame size flag reach beyond one set, so tests that switch them must switch
 * them back.
 */
#include "Cohort/C_Set.h"
#include "Cohort/SetTools.h"

#include "Keel/CompressionLZ4.h"
#include "Keel/Exception.h"
#include "Keel/PluginFactory.h"
#include "Keel/tests/QStringPrinter.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_PlaneBase.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/DataObjectFromBuffer.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/VectorBuffer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace file_set_buffers_test_file {

using SetApi::C_Set;
using SetApi::I_Set;

namespace {

// Vector buffers go to files ending in vc7, the other kinds to im7.
enum class Kind { Word, Float, Rgb, Vector };

// An aggregate whose last two members have defaults: {Kind::Word, 1, 1} means 16 bits from bit 0.
struct Shape
{
    Kind kind;
    unsigned int frames;
    unsigned int planes;
    // Word values fit a pack type that keeps `bits` bits from bit `start`, which reads them back
    // shifted down by `start`.
    unsigned int bits = 16;
    unsigned int start = 0;
};

// With shifted set, the words are as they go into the set; without it, as they should come back.
// For 8 bits from bit 4, a raw 5 is stored as 80 and read as 5. The flag changes nothing for the
// other kinds.
std::unique_ptr<BufferApi::I_Buffer> MakeBuffer(const Shape& shape, unsigned int width = 6, unsigned int height = 4,
                                                bool shifted = true)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (unsigned int f = 0; f < shape.frames; ++f) {
        switch (shape.kind) {
        case Kind::Word:
        case Kind::Float: {
            BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(
                width, height, shape.planes, shape.kind == Kind::Word ? BufferApi::DT_WORD : BufferApi::DT_FLOAT);
            for (unsigned int z = 0; z < shape.planes; ++z) {
                for (unsigned int k = 0; k < width * height; ++k) {
                    // The different weights for frame, plane and pixel let a mixed-up frame or
                    // plane show: pixel 0 is 0 in frame 0 and 37 in frame 1. The modulo keeps raw
                    // within the bits the pack type holds, so that raw << start still fits 16
                    // bits: 12 bits from bit 4 end at bit 15.
                    const unsigned int raw = (f * 37 + z * 11 + k * 5) % (1u << std::min(shape.bits, 15u));
                    // k runs row by row; at width 6, k = 7 is column 1 of row 1. Float values are
                    // multiples of 0.25 and partly negative, such as -1.75 for raw 5, and exact in
                    // binary, so they can be compared for equality.
                    frame->SetPixel(k % width, k / width, z,
                                    shape.kind == Kind::Word ? double(shifted ? raw << shape.start : raw)
                                                              : raw * 0.25 - 3.0);
                }
            }
            break;
        }
        case Kind::Rgb: {
            // RGB frames get one plane whatever the shape says.
            BufferApi::I_FrameRGB32* frame = buffer->CreateRGBFrame(width, height, 1);
            for (unsigned int k = 0; k < width * height; ++k) {
                // Each channel follows its own formula, so swapped channels would show.
                frame->SetRed(k % width, k / width, 0, static_cast<unsigned char>(k * 3 + f));
                frame->SetGreen(k % width, k / width, 0, static_cast<unsigned char>(200 - k));
                frame->SetBlue(k % width, k / width, 0, static_cast<unsigned char>(k * 7 % 256));
            }
            break;
        }
        case Kind::Vector: {
            BufferApi::I_FrameVector2C* frame =
                buffer->CreateVectorFrame2C(width, height, shape.planes, 1, BufferApi::DT_FLOAT, 8, 8, 1);
            for (unsigned int z = 0; z < shape.planes; ++z)
                for (unsigned int k = 0; k < width * height; ++k)
                    frame->SetEnabled(int(k % width), int(k / width), int(z), true);
            for (unsigned int c = 0; c < frame->GetNumberOfComponents(); ++c) {
                const std::string name = frame->GetComponentName(int(c));
                // Components other than U0 and V0 keep what the creation and SetEnabled gave them;
                // ExpectSameValues compares them all the same.
                if (name != "U0" && name != "V0")
                    continue;
                for (unsigned int z = 0; z < shape.planes; ++z) {
                    BufferApi::I_PlaneBase* plane = frame->GetPlane(int(c), z);
                    // U0 and V0 differ in sign and size, so one taken for the other shows. The
                    // factors 1.5 and -0.5 keep the values exact in float.
                    for (unsigned int k = 0; k < width * height; ++k)
                        plane->SetValue(k % width, k / width, (name == "U0" ? 1.5 : -0.5) * (k + f + z));
                }
            }
            break;
        }
        }
    }
    return buffer;
}

// Every component of the expected frames holds the same values in the read frames.
void ExpectSameValues(const BufferApi::I_Buffer& expected, const BufferApi::I_Buffer& read, const std::string& where)
{
    // A failed ASSERT ends this comparison but not the calling test, so the text in where has to
    // name the case.
    ASSERT_EQ(read.GetNumberOfFrames(), expected.GetNumberOfFrames()) << where;
    for (unsigned int f = 0; f < expected.GetNumberOfFrames(); ++f) {
        const BufferApi::I_Frame* a = expected.GetFrame(f);
        const BufferApi::I_Frame* b = read.GetFrame(f);
        unsigned int ax = 0, ay = 0, az = 0, bx = 0, by = 0, bz = 0;
        a->GetSize(ax, ay, az);
        b->GetSize(bx, by, bz);
        // The loops below run over the expected size in both frames, so the sizes must agree
        // first.
        ASSERT_EQ(bx, ax) << where;
        ASSERT_EQ(by, ay) << where;
        ASSERT_EQ(bz, az) << where;
        for (unsigned int c = 0; c < a->GetNumberOfComponents(); ++c) {
            const std::string name = a->GetComponentName(int(c));
            // Components are matched by name, as their order may differ between the frames.
            // Additional components in the read frame go unnoticed.
            const int other = b->GetComponentIndex(name);
            ASSERT_GE(other, 0) << where << " component " << name;
            for (unsigned int z = 0; z < az; ++z)
                for (unsigned int y = 0; y < ay; ++y)
                    for (unsigned int x = 0; x < ax; ++x)
                        ASSERT_EQ(b->GetValue(other, x, y, z), a->GetValue(int(c), x, y, z))
                            << where << " " << name << " frame " << f << " at " << x << "," << y << "," << z;
        }
    }
}

std::unique_ptr<DataObjects::Variant> ObjectOf(const BufferApi::I_Buffer& buffer)
{
    // The conversion takes ownership of the buffer it gets, and the callers still need theirs,
    // hence the copy.
    std::unique_ptr<BufferApi::I_Buffer> copy(BufferApi::CreateBuffer());
    copy->CopyFrom(&buffer);
    return DataObjects::GetDataObjectFromBuffer(std::move(copy));
}

QString LoadSetIndex(const BufferApi::I_Buffer& buffer)
{
    // The attribute view wants a pointer to a non-const buffer; here it is used just to read. The
    // value is text and counts from 1, so a buffer loaded from index 4 has "5".
    return BufferApi::C_BufferAttributes(const_cast<BufferApi::I_Buffer*>(&buffer)).GetString("LoadSetIndex");
}

struct RoundTrip
{
    std::string name;
    Shape shape;
    // Set for word and float data alike, so one number serves either kind of shape.
    int packType;
    bool planeWise;
    QString title;
};

std::vector<RoundTrip> RoundTrips()
{
    std::vector<RoundTrip> cases;
    // Each pack type of word data, with values that the pack type keeps whole.
    const unsigned int bits[] = {16, 16, 16, 12, 12, 12, 8, 8, 8, 8, 8, 12, 12, 12, 8, 8, 8, 8, 8, 16, 16};
    // Both tables are indexed by the pack type and need an entry for each of 0 to 20. Pack type 8,
    // for example, keeps 8 bits from bit 4, and 13 keeps 12 bits from bit 4.
    const unsigned int starts[] = {0, 0, 0, 0, 2, 4, 0, 2, 4, 6, 8, 0, 2, 4, 0, 2, 4, 6, 8, 0, 0};
    for (int pack = 0; pack <= 20; ++pack)
        cases.push_back({"word pack " + std::to_string(pack), {Kind::Word, 1, 1, bits[pack], starts[pack]}, pack,
                         false, {}});
    cases.push_back({"word frames planes plane-wise titled", {Kind::Word, 3, 2}, 20, true, "Run 3"});
    cases.push_back({"word frames planes DEZ", {Kind::Word, 2, 2}, 1, false, {}});
    // The 8 bits from bit 0 are those of pack type 6 in the tables above; a shape that does not
    // match its pack type would not read back equal.
    cases.push_back({"word frames planes 8 bits plane-wise", {Kind::Word, 2, 3, 8, 0}, 6, true, "a"});
    cases.push_back({"float", {Kind::Float, 1, 1}, 0, false, {}});
    cases.push_back({"float frames planes LZ4 titled", {Kind::Float, 3, 2}, 20, false, "T"});
    cases.push_back({"float plane-wise", {Kind::Float, 2, 2}, 20, true, {}});
    cases.push_back({"rgb", {Kind::Rgb, 1, 1}, 20, false, {}});
    cases.push_back({"rgb frames titled", {Kind::Rgb, 2, 1}, 0, false, "colour"});
    cases.push_back({"vector", {Kind::Vector, 1, 1}, 20, false, {}});
    cases.push_back({"vector frames titled", {Kind::Vector, 3, 1}, 0, false, "v"});
    return cases;
}

TEST(FileSetBuffers, RoundTripThroughBuffersAndDataObjects)
{
    for (const RoundTrip& c : RoundTrips()) {
        // A new folder for each case, so that indices 4 and 6 start without files.
        QTemporaryDir dir;
        C_Set set(dir.path() + QStringLiteral("/Set"), QStringLiteral("T"), I_Set::SET_TYPE_IMAGE);
        set.SetPackTypeWord(c.packType);
        set.SetPackTypeFloat(c.packType);
        if (c.planeWise) {
            set.EnablePlaneWiseIM7StorageForWord();
            set.EnablePlaneWiseIM7StorageForFloat();
        }
        const auto buffer = MakeBuffer(c.shape);
        // Differs from the stored buffer just for words whose pack type starts above bit 0.
        const auto expected = MakeBuffer(c.shape, 6, 4, false);
        const QString suffix = c.shape.kind == Kind::Vector ? QStringLiteral("vc7") : QStringLiteral("im7");

        set.StoreBufferWithParametersThrows(buffer.get(), 4, c.title, {});
        // The name is computed apart from the store, with the same index and title, and must be
        // that of the file just written.
        const QString name = C_Set::GetStorageName(c.shape.kind == Kind::Vector, 4, c.title, {});
        EXPECT_TRUE(QFile::exists(set.GetPath() + u'/' + name)) << c.name << " " << name.toStdString();
        EXPECT_TRUE(name.endsWith(suffix)) << c.name;
        const auto read = set.LoadBuffer(4);
        ExpectSameValues(*expected, *read, c.name + " buffer");
        EXPECT_EQ(LoadSetIndex(*read), QStringLiteral("5")) << c.name;
        EXPECT_EQ(set.GetBufferTitle(4), c.title) << c.name;

        // Made from the buffer as stored, not from the expected one: storing the object has to
        // drop the low bits in the same way.
        const auto object = ObjectOf(*buffer);
        // Another index than the buffer's, so both files are there for the crosswise reads below.
        set.store(*object, 6, c.title);
        EXPECT_TRUE(set.isIndexExisting(6)) << c.name;
        const auto loaded = set.load(6u);
        ASSERT_NE(loaded, nullptr) << c.name;
        EXPECT_EQ(loaded->getTypeIdentifier(), object->getTypeIdentifier()) << c.name;
        ExpectSameValues(*expected, *DataObjects::createBufferFromVariant(*loaded), c.name + " object");
        // Each way reads what the other wrote.
        ExpectSameValues(*expected, *set.LoadBuffer(6), c.name + " object as buffer");
        ExpectSameValues(*expected, *DataObjects::createBufferFromVariant(*set.load(4u)),
                         c.name + " buffer as object");
    }
}

TEST(FileSetBuffers, StoredWordBufferIsNamedAndLoadsEqualBothWays)
{
    QTemporaryDir dir;
    C_Set set(dir.path() + QStringLiteral("/Set"), QStringLiteral("T"), I_Set::SET_TYPE_IMAGE);
    const auto buffer = MakeBuffer({Kind::Word, 1, 1});
    set.StoreBufferWithParametersThrows(buffer.get(), 4, QStringLiteral("Run 3"), {});
    const QString path = set.GetPath() + QStringLiteral("/B00005_Run 3.im7");
    ASSERT_TRUE(QFile::exists(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The byte at offset 2 holds the pack type. It is cast to unsigned because a plain char may be
    // signed.
    const QByteArray header = file.read(64);
    // The pack type of word data at construction.
    EXPECT_EQ(static_cast<unsigned char>(header[2]), 20);

    const auto read = set.LoadBuffer(4);
    const auto object = set.load(4u);
    // The pointer looks into object, which must stay alive while it is used. It is null if the
    // file loads as another type.
    const auto* images = dynamic_cast<const DataObjects::ImageBufferVariant*>(object.get());
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->GetGlobalAttributes().attributeValue("LoadSetIndex").toString(), QStringLiteral("5"));
    ExpectSameValues(*read, *DataObjects::createBufferFromVariant(*object), "both ways");

    // A store at an index that has a file keeps its name.
    set.StoreBufferWithParametersThrows(buffer.get(), 4, QStringLiteral("Other"), QStringLiteral("IMG"));
    // The whole listing is compared: neither the title "Other" nor "IMG" may show up in a name,
    // and no second file may appear beside the first.
    EXPECT_EQ(QDir(set.GetPath()).entryList(QDir::Files), QStringList({"B00005_Run 3.im7"}));
    // Index 4 is the highest so far, so the appended buffer gets index 5.
    set.AppendBuffer(buffer.get());
    EXPECT_TRUE(set.isIndexExisting(5));
}

TEST(FileSetBuffers, GapsAreRefused)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Set");
    QDir().mkpath(folder);
    const auto buffer = MakeBuffer({Kind::Word, 1, 1});
    // Written past the set, so that the numbering starts at 3: index 2 exists, while 0 and 1 are
    // missing.
    BufferApi::ExportBuffer(buffer.get(), folder + QStringLiteral("/B00003.im7"), {});
    const C_Set set(folder);
    const QString gap =
        QStringLiteral("Gap (=missing buffer) in the numbering of the set data files: %1 doesn't exist in ") + folder;
    const auto expectMessage = [](const std::function<void()>& call, const QString& message) {
        try {
            call();
            ADD_FAILURE() << "no exception for " << message.toStdString();
        } catch (const RTE::Exception& e) {
            EXPECT_EQ(e.message(), message);
        }
    };
    // The message names the index asked for, counted from 0, and not the number of the missing
    // file.
    expectMessage([&] { set.LoadBuffer(0); }, gap.arg(0));
    expectMessage([&] { set.load(0u); }, gap.arg(0));
    expectMessage([&] { set.loadPlane(0u, 0u, 0u); }, gap.arg(0));
    // Loading beyond the last file is told as a gap too, whereas the two header calls below say
    // that no buffer was found.
    expectMessage([&] { set.LoadBuffer(5); }, gap.arg(5));
    // Structure information wants a file at the index itself, unlike GetAttributes, which moves on
    // from index 0 to the next file.
    expectMessage([&] { set.GetBufferStructureInformation(0); },
                  QStringLiteral("Gap (=missing buffer) in the numbering of the set's buffer-files."));
    expectMessage([&] { set.GetBufferStructureInformation(5); }, QStringLiteral("No buffer found in set ") + folder);
    expectMessage([&] { set.GetAttributes(5); }, QStringLiteral("No buffer found in set ") + folder);
    // The attributes of the next file answer for index 0.
    const auto attributes = set.GetAttributes(0);
    // This is the number of the file that was read, B00003, and not one derived from the index 0
    // that was asked for.
    EXPECT_EQ(attributes.global.attributeValue("LoadSetIndex").toString(), QStringLiteral("3"));
    EXPECT_EQ(set.GetBufferStructureInformation(2).sizeX, 6u);
}

TEST(FileSetBuffers, EmptyBuffersAreRefused)
{
    QTemporaryDir dir;
    C_Set set(dir.path() + QStringLiteral("/Set"), QStringLiteral("T"), I_Set::SET_TYPE_IMAGE);
    const std::unique_ptr<BufferApi::I_Buffer> empty(BufferApi::CreateBuffer());
    try {
        // A missing buffer and one without frames are told apart by their messages.
        set.StoreBuffer(nullptr, 0);
        FAIL();
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Source buffer is empty."));
    }
    try {
        set.StoreBuffer(empty.get(), 0);
        FAIL();
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Source buffer has no frames."));
    }
    // Neither refused store may leave a file that the set would count.
    EXPECT_TRUE(set.isEmpty());
}

TEST(FileSetBuffers, PathsOf260CharactersAreRefused)
{
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    // "/B00001.im7" takes 11 characters.
    const QString folder = root + QString(259 - 11 - root.size(), u'f');
    C_Set set(folder, QStringLiteral("T"), I_Set::SET_TYPE_IMAGE);
    const auto buffer = MakeBuffer({Kind::Word, 1, 1});
    set.StoreBuffer(buffer.get(), 0);
    EXPECT_EQ((folder + QStringLiteral("/B00001.im7")).size(), 259);
    EXPECT_TRUE(set.isIndexExisting(0));

    // One more character makes the path 260 long, which is the first length refused.
    const QString longer = folder + u'g';
    C_Set other(longer, QStringLiteral("T"), I_Set::SET_TYPE_IMAGE);
    const QString path = longer + QStringLiteral("/B00001.im7");
    const QString message =
        QStringLiteral("Can't store buffer: Total path and file name length must not exceed 260 characters: ") + path;
    // Buffers and data objects must refuse with the same message. The lambdas hold references to
    // the locals above and run right here in the loop.
    for (const auto& store : std::vector<std::function<void()>>{[&] { other.StoreBuffer(buffer.get(), 0); },
                                                                [&] { other.store(*ObjectOf(*buffer), 0u); }}) {
        try {
            store();
            ADD_FAILURE();
        } catch (const RTE::Exception& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(other.isEmpty());
}

// An LZ4 codec that refuses blocks larger than a limit; the real one packs the others.
std::size_t CodecLimit = 0;

// Packs like the real codec, except that it reports a maximum size of 0 for blocks above
// CodecLimit, which is how it refuses them.
class RefusingLZ4 : public RTE::C_LZ4
{
public:
    std::size_t GetMaxCompressedSize(std::size_t n) const override
    {
        return n > CodecLimit ? 0 : RTE::C_LZ4::GetMaxCompressedSize(n);
    }
};

// The factory passes just its context, so the limit cannot come in as an argument and is kept in
// CodecLimit.
std::unique_ptr<RTE::I_Plugin> CreateRefusingLZ4(RTE::I_CreationContext*)
{
    return std::make_unique<RefusingLZ4>();
}

// Replaces the registered LZ4 codec for as long as the object lives. The registration is shared by
// the whole process, so just one may exist at a time: the end of an inner one would bring the real
// codec back while the outer one still lives.
class RefusingCodec
{
public:
    explicit RefusingCodec(std::size_t limit)
    {
        // Set before the registration, so that no refusing codec can be made while the old limit
        // holds.
        CodecLimit = limit;
        RTE::C_PluginFactory::GetInstance().DeregisterPlugin(RTE::I_Compression::Category, RTE::C_LZ4::Name);
        // Registered under the name of the real codec, so code that asks for LZ4 by name gets this
        // one.
        RTE::C_PluginFactory::GetInstance().RegisterPlugin(RTE::I_Compression::Category, RTE::C_LZ4::Name, "refusing",
                                                           &CreateRefusingLZ4);
    }
    // Puts the real codec back with its own description. Without this, later tests would go on
    // with the refusing one.
    ~RefusingCodec()
    {
        RTE::C_PluginFactory::GetInstance().DeregisterPlugin(RTE::I_Compression::Category, RTE::C_LZ4::Name);
        RTE::C_PluginFactory::GetInstance().RegisterPlugin(RTE::I_Compression::Category, RTE::C_LZ4::Name,
                                                           RTE::C_LZ4::Description, [](RTE::I_CreationContext*) {
                                                               return std::unique_ptr<RTE::I_Plugin>(
                                                                   std::make_unique<RTE::C_LZ4>());
                                                           });
    }
    // A copy would put the real codec back a second time, at the end of its own life.
    RefusingCodec(const RefusingCodec&) = delete;
    RefusingCodec& operator=(const RefusingCodec&) = delete;
};

// The pack type in the file header.
int PackTypeOf(const QString& path)
{
    QFile file(path);
    // -1 equals no byte value, so a file that cannot be opened fails the comparison in the test.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return static_cast<unsigned char>(file.read(8)[2]);
}

TEST(FileSetBuffers, ARefusedBlockIsWrittenAgainPlaneWiseOrUncompressed)
{
    struct Case
    {
        std::string name;
        unsigned int planes;
        std::size_t limit;
        // What the file header must show after the last attempt: 20 is still compressed, 0 is not.
        int packType;
        // A buffer is written again once; a data object up to twice.
        bool bufferStored;
    };
    // A plane of 6 x 4 words is 48 bytes; two planes whole are 96.
    const std::vector<Case> cases = {
        {"two planes go plane-wise", 2, 60, 20, true},
        {"one plane goes uncompressed", 1, 20, 0, true},
        {"two planes refused plane-wise, too", 2, 20, 0, false},
    };
    // With a limit of 60, the 96 bytes of two planes are refused, but each plane of 48 passes.
    // With 20, a single plane of 48 is refused and goes uncompressed. Two planes at 20 fail whole
    // and plane-wise, so they need a third attempt, which a data object gets and a buffer does
    // not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        C_Set set(dir.path() + QStringLiteral("/Set"), QStringLiteral("T"), I_Set::SET_TYPE_IMAGE);
        const auto buffer = MakeBuffer({Kind::Word, 1, c.planes});
        const auto object = ObjectOf(*buffer);
        {
            // The codec is replaced just inside this block; the checks after it read the files
            // with the real one.
            const RefusingCodec refusing(c.limit);
            if (c.bufferStored)
                EXPECT_NO_THROW(set.StoreBuffer(buffer.get(), 0));
            else
                EXPECT_THROW(set.StoreBuffer(buffer.get(), 0), RTE::DataSizeTooLargeForCompression);
            // Stored at its own index, so it is there even when the buffer at index 0 was refused.
            EXPECT_NO_THROW(set.store(*object, 1u));
        }
        EXPECT_EQ(set.isIndexExisting(0), c.bufferStored);
        // A refused write leaves nothing behind in the folder.
        EXPECT_EQ(QDir(set.GetPath()).entryList(QDir::Files).size(), c.bufferStored ? 2 : 1);
        for (unsigned int index : {0u, 1u}) {
            if (!set.isIndexExisting(index))
                continue;
            EXPECT_EQ(PackTypeOf(set.GetFileInfoForIndex(index).absoluteFilePath()), c.packType) << index;
            // The words use all 16 bits from bit 0, so the source buffer itself is what must come
            // back.
            ExpectSameValues(*buffer, *set.LoadBuffer(index), c.name);
        }
    }
}

TEST(FileSetBuffers, IndexZeroCachesFollowAStoreAtZero)
{
    QTemporaryDir dir;
    C_Set set(dir.path() + QStringLiteral("/Set"), QStringLiteral("T"), I_Set::SET_TYPE_IMAGE);
    set.StoreBuffer(MakeBuffer({Kind::Word, 1, 1}, 6, 4).get(), 0);
    // These two reads matter: they give the set the chance to keep the header of index 0. The
    // second store has another size and frame count, so a kept header would show as 6 wide with
    // one frame.
    EXPECT_EQ(set.GetBufferStructureInformation(0).sizeX, 6u);
    EXPECT_EQ(set.GetAttributes(0).frames.size(), 1u);
    set.StoreBuffer(MakeBuffer({Kind::Word, 2, 1}, 9, 3).get(), 0);
    EXPECT_EQ(set.GetBufferStructureInformation(0).sizeX, 9u);
    EXPECT_EQ(set.GetBufferStructureInformation(0).frameCount, 2u);
    EXPECT_EQ(set.GetAttributes(0).frames.size(), 2u);
}

TEST(FileSetBuffers, PlanesOfAnotherSizeAreResizedUnlessTheFlagIsOn)
{
    QTemporaryDir dir;
    C_Set set(dir.path() + QStringLiteral("/Set"), QStringLiteral("T"), I_Set::SET_TYPE_IMAGE);
    // A file whose second frame is smaller than the first.
    std::vector<DataObjects::ImageVolume<unsigned short>> volumes;
    volumes.emplace_back(8, 6, 1, true);
    volumes.emplace_back(4, 3, 1, true);
    const DataObjects::ImageBuffer<unsigned short> buffer(std::move(volumes), DataObjects::AttributesContainer());
    // The flag belongs to no single set. It is on for the store and the first read, and off again
    // for the rest.
    SetApi::enableDifferentFrameSizeSupport(true);
    set.store(buffer, 0u);
    // The arguments are index, frame and plane: this is the second frame in its own size.
    EXPECT_EQ(set.loadPlane(0u, 1u, 0u)->GetWidth(), 4u);
    SetApi::enableDifferentFrameSizeSupport(false);
    // The same file now gives the second frame in the size of the first, 8 x 6, so the resizing
    // happens on reading and not in the file.
    const auto resized = set.loadPlane(0u, 1u, 0u);
    EXPECT_EQ(resized->GetWidth(), 8u);
    EXPECT_EQ(resized->GetHeight(), 6u);
    EXPECT_EQ(set.loadPlane(0u, 0u, 0u)->GetWidth(), 8u);
}

// A plot set reads a one-frame image of several rows as a profile of the older form, one frame
// per row; other sets read it as it is.
TEST(FileSetBuffers, PlotSetsReadProfilesOfTheOlderForm)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Plot");
    C_Set plot(path, QStringLiteral("T"), I_Set::SET_TYPE_PLOT);
    plot.StoreBuffer(MakeBuffer({Kind::Float, 1, 1}, 6, 4).get(), 0);
    EXPECT_EQ(plot.LoadBuffer(0)->GetNumberOfFrames(), 4u);
    // The stored file is unchanged and just the type is switched: the image of 4 rows now reads as
    // one frame, so the split into rows is made on loading.
    plot.SetType(I_Set::SET_TYPE_IMAGE);
    EXPECT_EQ(plot.LoadBuffer(0)->GetNumberOfFrames(), 1u);
}

} // namespace

} // namespace file_set_buffers_test_file
