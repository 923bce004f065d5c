/*
 * Exercises the export of buffers to IM7, VC7 and the older IMG, DEZ and VEC files by writing them
 * into a scratch folder and judging the result. Three kinds of proof alternate: the file's bytes
 * against ones assembled by the fixture builder, the buffer read back against the one written, and
 * the exact text of a refusal. Refusal tests often put a good file in place first and compare its
 * bytes afterwards, since a refused export must leave the target untouched. Several tests find
 * sections through the 32 offsets of 64 bits that end the file. Drive mappings, system attributes
 * and registered file types outlive a single test, so the tests that change them set them back.
 */
#include "IM7FileBuilder.h"
#include "TestSupport.h"

#include "Stratum/Buffer2File.DEZ/OldNoRixFormats.h"
#include "Stratum/Buffer2File.IM7/BufferIM7Writer.h"
#include "Keel/AttributeNames.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/SystemAttributes.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Attribute.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_FrameVector3C.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/ScaleForm.h"
#include "Trellis/LinearScale.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>

namespace im7_writer_test_file {

using namespace BufferApi;
using namespace im7test;

namespace {

// Wraps the raw pointer from ImportBuffer in a unique_ptr at once, so a failing ASSERT that leaves
// a test early still frees the buffer. Without parameters the reader's defaults apply.
std::unique_ptr<I_Buffer> Import(const QString& path, FileParameters parameters = {})
{
    return std::unique_ptr<I_Buffer>(ImportBuffer(path, std::move(parameters)));
}

// Values that differ per frame, plane and position and fit every element type.
double Pattern(unsigned f, unsigned z, unsigned x, unsigned y)
{
    // The remainder lies in 0 ... 199, which a byte holds. The differing factors make swapped axes
    // visible: x=1, y=0 gives 3 while x=0, y=1 gives 11. With f=1, z=1, x=4, y=2 the sum is 7 + 5
    // + 12 + 22 = 46.
    return double((f * 7 + z * 5 + x * 3 + y * 11) % 200);
}

// Collects one plane of a named component row by row as doubles, so that planes of different
// element types can be compared with one EXPECT_EQ.
std::vector<double> Values(const I_Frame& frame, const std::string& component, unsigned z)
{
    std::vector<double> values;
    // The index is looked up in the frame at hand, because a frame that was read may hold its
    // components in another order than the one written.
    const int c = frame.GetComponentIndex(component);
    // A component that is absent yields an empty list. Against a present one the comparison fails,
    // but two absent ones compare equal, so a test that depends on presence has to assert the
    // index itself.
    if (c < 0)
        return values;
    for (unsigned y = 0; y < frame.GetSizeY(); ++y)
        for (unsigned x = 0; x < frame.GetSizeX(); ++x)
            values.push_back(frame.GetValue(c, x, y, z));
    return values;
}


TEST(IM7Writer, SmallestFileIsByteExact)
{
    // One frame of 2 x 2 pixels, the defaults of the fixture's ImageBuffer as far as this test
    // uses them: the loop below reaches just those four positions.
    const auto buffer = ImageBuffer(1);
    auto* image = dynamic_cast<I_FrameImage*>(buffer->GetFrame(0));
    // Fills row by row with 1, 2, 3, 4: i = 2 goes to column 0 of row 1 and gets 3.
    for (unsigned i = 0; i < 4; ++i)
        image->SetPixel(i % 2, i / 2, 0, i + 1);
    Folder folder;
    ExportBuffer(buffer.get(), folder.Path("small.im7"), {{"PackType", 0}});
    // Compares the complete file, header and trailing offset table included, so a change in any
    // byte of the layout shows up here first.
    EXPECT_EQ(FileBytes(folder.Path("small.im7")), SmallestFile().data());
}

// A masked 7 x 5 image without compression: the raw mask block ends with the bytes that its
// rows of words leave over (the last row, once more), as every mask block does.
TEST(IM7Writer, MaskedFileIsByteExact)
{
    const auto buffer = ImageBuffer(1, 7, 5);
    I_Frame* frame = buffer->GetFrame(0);
    frame->CreateMask();
    std::vector<std::uint16_t> words;
    Bytes mask;
    for (unsigned i = 0; i < 35; ++i) {
        // Pixel i holds 100 + i, so the 35 values run from 100 to 134 and differ from the mask
        // bytes, which are 0 or 1. The same loop builds the expected words and mask beside the
        // buffer.
        frame->SetValue(frame->GetComponentIndex(I_FrameImage::COMPONENT_PIXEL), i % 7, i / 7, 0, 100 + i);
        // Positions 0, 3, 6 and so on are invalid. Seven columns and a period of three do not line
        // up, so the rows of the mask differ from their neighbours and a row taken from the wrong
        // place is noticed.
        frame->SetValid(i % 7, i / 7, 0, i % 3 != 0);
        words.push_back(std::uint16_t(100 + i));
        mask.U8(i % 3 != 0 ? 1 : 0);
    }
    Folder folder;
    ExportBuffer(buffer.get(), folder.Path("masked.im7"), {{"PackType", 0}});
    HeaderFields h;
    h.sizeX = 7;
    h.sizeY = 5;
    // The expected file is put together in file order: header, pixel words, the extended header as
    // section 0, the mask as section 2. The order of the Append calls matters, since the section
    // offsets follow from it.
    FileAssembler file(Header(h));
    file.Append(Words(words));
    file.AppendSection(0, DefaultExtendedHeader());
    const Bytes section = MaskBlock(0, mask, 7);
    // 35 mask bytes hold two rows of seven 16-bit words, which is 28 bytes; the last 7 bytes are
    // left over and appear a second time, which makes 42.
    EXPECT_EQ(section.size(), 35u + 7u);
    file.AppendSection(2, section);
    EXPECT_EQ(FileBytes(folder.Path("masked.im7")), file.Finish().data());
}

// Calls the mapping from requested to stored pack type directly, without a buffer or a file. The
// stored type depends on the format code as well as on the request, so the same request appears
// with several formats.
TEST(IM7Writer, EffectivePackTypes)
{
    struct Case
    {
        // The pack type as a caller passes it, which may be a value that is not stored as such,
        // like 4097 or -1.
        int requested;
        int format;
        int stored;
    };
    // For example 4097 is stored as 1 with format -4, but as 0 with -2, -3 and -21. A request of
    // 4098 becomes 2 with format 1, 1 with -11 and 0 with -2. The values 20 and 21 pass through
    // unchanged for the formats listed with them.
    const Case cases[] = {{4096, -4, 0},  {4097, -4, 1}, {4097, -2, 0}, {4097, -3, 0}, {4098, 1, 2},
                          {4098, -11, 1}, {4098, -2, 0}, {19, -4, 1},   {19, -3, 0},   {1, -3, 0},
                          {20, -3, 20},   {-1, -5, 0},   {21, -4, 21},  {5, -4, 5},    {5, -2, 0},
                          {5, -11, 0},    {12, -21, 0},  {1, -21, 1},   {4097, -21, 0}, {4098, -21, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(EffectivePackType(c.requested, c.format), c.stored) << c.requested << " " << c.format;
}

// Selects the frame that MakeBuffer creates: five element types of images, then vector fields by
// components, choices and element type. The number of the enumerator appears in the printed test
// parameter, so inserting one in the middle renumbers the later ones there.
enum class Kind
{
    Word,
    Byte,
    Float,
    Int,
    Double,
    Vector2,
    // Two components with four choices per vector, which brings the active choice into the file
    // besides U and V.
    Vector2Four,
    Vector3,
    // Vector components of another type than float are gathered element by element.
    Vector2Double
};

// One parameter set of the round-trip test: what to build and how to write it.
struct RoundTrip
{
    Kind kind;
    int packType;
    // Chooses the layout through the export's "PlaneTable" parameter: false writes a single data
    // block, true one block per plane.
    bool planeTable;
    // The row count varies because the row codecs work on rows of 16-bit words, so odd and even
    // numbers of byte rows take different ways through them.
    unsigned sizeY;
    // One frame of one plane: its blocks unpack straight into the planes.
    bool singlePlane = false;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// RoundTrip. A byte image in the plane table with pack type 2 and three rows prints as
// kind1_pack2_table_rows3.
void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << "kind" << int(c.kind) << "_pack" << c.packType << (c.planeTable ? "_table" : "_block") << "_rows"
        << c.sizeY << (c.singlePlane ? "_single" : "");
}

// Builds a buffer whose every frame carries data, a mask and a typed scalar, with values that
// depend on frame, plane and position. Normally it has two frames of two planes; with singlePlane
// it has one of each, so a plane can be packed or unpacked without gathering.
std::unique_ptr<I_Buffer> MakeBuffer(Kind kind, unsigned sizeY, bool singlePlane = false)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    // An odd width gives planes with an odd number of bytes when the row count is odd as well, 15
    // for three rows of a byte image.
    const unsigned sizeX = 5;
    const unsigned sizeZ = singlePlane ? 1 : 2;
    for (unsigned f = 0; f < (singlePlane ? 1u : 2u); ++f) {
        // The switch covers every Kind, so the pointer is set before it is used. A new enumerator
        // needs its case here, or the code below dereferences null.
        I_Frame* frame = nullptr;
        switch (kind) {
        case Kind::Word:
            frame = buffer->CreateImageFrame(sizeX, sizeY, sizeZ, DT_WORD);
            break;
        case Kind::Byte:
            frame = buffer->CreateImageFrame(sizeX, sizeY, sizeZ, DT_BYTE);
            break;
        case Kind::Float:
            frame = buffer->CreateImageFrame(sizeX, sizeY, sizeZ, DT_FLOAT);
            break;
        case Kind::Int:
            frame = buffer->CreateImageFrame(sizeX, sizeY, sizeZ, DT_INT32);
            break;
        case Kind::Double:
            frame = buffer->CreateImageFrame(sizeX, sizeY, sizeZ, DT_DOUBLE);
            break;
        case Kind::Vector2:
            frame = buffer->CreateVectorFrame2C(sizeX, sizeY, sizeZ, 1, DT_FLOAT, 4, 4, 4);
            break;
        case Kind::Vector2Four:
            // Same call as for Vector2 but with 4 as the number of choices, the argument after the
            // three sizes.
            frame = buffer->CreateVectorFrame2C(sizeX, sizeY, sizeZ, 4, DT_FLOAT, 4, 4, 4);
            break;
        case Kind::Vector3:
            frame = buffer->CreateVectorFrame3C(sizeX, sizeY, sizeZ, 1, DT_FLOAT, 4, 4, 4);
            break;
        case Kind::Vector2Double:
            frame = buffer->CreateVectorFrame2C(sizeX, sizeY, sizeZ, 1, DT_DOUBLE, 4, 4, 4);
            break;
        }
        for (unsigned z = 0; z < sizeZ; ++z)
            for (unsigned y = 0; y < sizeY; ++y)
                for (unsigned x = 0; x < sizeX; ++x) {
                    // An image takes the value as it is. A vector gets U = value + 1 + c and V =
                    // -value - c for choice c, so U is at least 1, the choices differ from one
                    // another, and the sign tells U from V. With value 46 and choice 2 that is 49
                    // and -48.
                    const double value = Pattern(f, z, x, y);
                    if (auto* image = dynamic_cast<I_FrameImage*>(frame))
                        image->SetPixel(x, y, z, value);
                    else if (auto* two = dynamic_cast<I_FrameVector2C*>(frame))
                        for (unsigned c = 0; c < two->GetNumberOfChoices(); ++c)
                            two->SetVector(x, y, z, value + 1 + c, -value - c, c);
                    else if (auto* three = dynamic_cast<I_FrameVector3C*>(frame))
                        three->SetVector(x, y, z, value + 1, -value, value / 2 + 1, 0);
                }
        // The mask comes after the data components and before the typed scalar, so the frame's
        // component order is data, mask, typed scalar.
        frame->CreateMask();
        // Any mask value but 0 is valid, and is stored as 1.
        const int mask = frame->GetComponentIndex(I_Frame::COMPONENT_MASK);
        // Sets the mask plane's raw values instead of calling SetValid, so that values above 1
        // occur. At f=0, z=0, x=4, y=1 the sum 5 is no multiple of 3, and the value is 1 + (148 +
        // 1) % 200 = 150; at x=2, y=1 the sum 3 gives 0.
        for (unsigned z = 0; z < sizeZ; ++z)
            for (unsigned y = 0; y < sizeY; ++y)
                for (unsigned x = 0; x < sizeX; ++x)
                    frame->GetPlane(mask, z)->SetValue(x, y, (x + y + z + f) % 3 != 0 ? 1 + (x * 37 + y) % 200 : 0);
        const unsigned ts = frame->AddComponent("TS:height", DT_FLOAT);
        // The factor is 2 in frame 0 and 3 in frame 1, so a file that kept one scale for both
        // frames would fail the comparison.
        frame->SetComponentScale(int(ts), Mv::LinearScale(2.0 + f, 1.0, QStringLiteral("mm"), QStringLiteral("h")));
        // Passes x and y to Pattern in swapped order and divides by 4, so the scalar differs from
        // the image data and has fractions. At f=0, z=0, x=1, y=0 the value is 11 / 4 = 2.75,
        // which a float holds exactly.
        for (unsigned z = 0; z < sizeZ; ++z)
            for (unsigned y = 0; y < sizeY; ++y)
                for (unsigned x = 0; x < sizeX; ++x)
                    frame->SetValue(int(ts), x, y, z, Pattern(f, z, y, x) / 4);
    }
    return buffer;
}

// Adds nothing to the GoogleTest base; it ties the parameter type RoundTrip to the suite name.
class WriterRoundTrip : public ::testing::TestWithParam<RoundTrip>
{
};

// Writes the buffer, reads it back and compares plane by plane: validity first, then the data
// components by name, then the typed scalar with its scale.
TEST_P(WriterRoundTrip, PlanesMasksAndTypedScalarsComeBack)
{
    const RoundTrip c = GetParam();
    const auto buffer = MakeBuffer(c.kind, c.sizeY, c.singlePlane);
    Folder folder;
    // Images are written under the vector extension too, so this one path serves every Kind.
    const QString path = folder.Path("round.vc7");
    ExportBuffer(buffer.get(), path, {{"PackType", c.packType}, {"PlaneTable", c.planeTable}});
    // With the conversion switched off byte images stay bytes, so the file's own element type
    // reaches the comparison.
    const auto back = Import(path, {{"ConvertByteToWord", false}});
    // A fatal check, because the loops below take their bounds from the written buffer and would
    // otherwise ask the read one for frames it lacks.
    ASSERT_EQ(back->GetNumberOfFrames(), buffer->GetNumberOfFrames());
    for (unsigned f = 0; f < buffer->GetNumberOfFrames(); ++f) {
        const I_Frame& written = *buffer->GetFrame(f);
        const I_Frame& read = *back->GetFrame(f);
        ASSERT_EQ(read.GetSizeY(), c.sizeY);
        for (unsigned z = 0; z < written.GetSizeZ(); ++z) {
            for (unsigned y = 0; y < written.GetSizeY(); ++y)
                for (unsigned x = 0; x < written.GetSizeX(); ++x)
                    EXPECT_EQ(read.IsValid(x, y, z), written.IsValid(x, y, z)) << f << " " << x << y << z;
            // Runs over the components of the written frame, so whatever was written is looked
            // for. Additional components in the read frame are not noticed by this loop.
            for (unsigned i = 0; i < written.GetNumberOfComponents(); ++i) {
                const std::string name = written.GetComponentName(int(i));
                // The mask is left to the validity check above, since a written 150 comes back as
                // 1 and the raw values would differ. The typed scalar is compared once per plane
                // after the loop.
                if (name == I_Frame::COMPONENT_MASK || name == "TS:height")
                    continue;
                // Double vectors come back as float. The check uses the writer's index in the read
                // frame, so it also relies on U0 and V0 standing at the same places in both.
                if (c.kind == Kind::Vector2Double && (name == "U0" || name == "V0")) {
                    EXPECT_EQ(read.GetComponentDataType(int(i)), DT_FLOAT);
                }
                // The comparison is exact, without tolerance: the values of this test are whole
                // numbers, halves and quarters of small size, which float holds without rounding.
                EXPECT_EQ(Values(read, name, z), Values(written, name, z)) << name;
            }
            EXPECT_EQ(Values(read, "TS:height", z), Values(written, "TS:height", z));
        }
        const int ts = read.GetComponentIndex("TS:height");
        ASSERT_GE(ts, 0);
        // Each side looks up its own index by name, since the typed scalar may stand at another
        // place after reading.
        EXPECT_EQ(read.GetComponentScale(ts), written.GetComponentScale(written.GetComponentIndex("TS:height")));
    }
}

// Lists the combinations: 8 kinds x 5 pack types x 2 layouts = 80, 2 for double vectors, 6 x 2 x 3
// = 36 for byte rows and 5 x 5 = 25 for single planes, 143 cases in all.
std::vector<RoundTrip> RoundTrips()
{
    std::vector<RoundTrip> cases;
    for (Kind kind : {Kind::Word, Kind::Byte, Kind::Float, Kind::Int, Kind::Double, Kind::Vector2, Kind::Vector2Four,
                      Kind::Vector3})
        for (int packType : {0, 1, 2, 19, 20})
            for (bool planeTable : {false, true})
                cases.push_back({kind, packType, planeTable, 3});
    // The plane-table layout keeps the components' own type, which a reader of float vectors refuses.
    for (int packType : {0, 2})
        cases.push_back({Kind::Vector2Double, packType, false, 3});
    // Byte images with one, two and three rows have planes of 5, 10 and 15 bytes, so odd and even
    // sizes occur. Pack type 5 is requested in this group and in no other.
    for (int packType : {0, 1, 2, 5, 19, 20})
        for (bool planeTable : {false, true})
            for (unsigned rows : {1u, 2u, 3u})
                cases.push_back({Kind::Byte, packType, planeTable, rows});
    // One frame of one plane in the single-block layout, where the data need not be gathered from
    // several planes.
    for (Kind kind : {Kind::Word, Kind::Byte, Kind::Float, Kind::Double, Kind::Vector2})
        for (int packType : {0, 1, 2, 19, 20})
            cases.push_back({kind, packType, false, 3, true});
    return cases;
}

// The list is evaluated when the tests are registered, before any of them runs; it holds plain
// values, so no buffer is created at that point.
INSTANTIATE_TEST_SUITE_P(Table, WriterRoundTrip, ::testing::ValuesIn(RoundTrips()));

// One export that must fail: how to build the buffer, how to write it, and the exact message.
struct Refusal
{
    const char* name;
    // A function instead of a finished buffer, so that the buffer is built inside the running test
    // and belongs to it, while the table of cases stays copyable.
    std::function<std::unique_ptr<I_Buffer>()> make;
    // The extension selects the writer, so "x.vec" and "x.vc7" can give different messages for
    // similar buffers.
    const char* file;
    FileParameters parameters;
    const char* message;
};

// Prints the name alone, since the struct holds a function that has no useful text form.
void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.name;
}

class WriterRefusal : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(WriterRefusal, NamesTheCauseAndLeavesNoFile)
{
    const Refusal& r = GetParam();
    const auto buffer = r.make();
    Folder folder;
    // The full text is compared, not just the fact of an exception: the message is how a user
    // learns what to change, and a rewording has to be made here as well.
    EXPECT_EQ(MessageOf([&] { ExportBuffer(buffer.get(), folder.Path(r.file), r.parameters); }),
              QString::fromUtf8(r.message));
    // The folder is new in each test, so an empty listing shows that neither the target nor a
    // temporary file beside it stayed behind. On failure the names found are printed.
    EXPECT_TRUE(folder.Entries().isEmpty()) << folder.Entries().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriterRefusal,
    ::testing::Values(
        Refusal{"NoFrames", [] { return ImageBuffer(0); }, "x.im7", {}, "Can't export buffer without frames to IM7."},
        Refusal{"UnsignedImage", [] { return ImageBuffer(1, 2, 2, 1, DT_UINT32); }, "x.im7", {},
                "Can't export this data type to IM7."},
        Refusal{"DoubleAttribute",
                [] {
                    // The attribute is a number of type double; the message has to name it as
                    // "Gain", so a caller knows which attribute to change.
                    auto b = ImageBuffer(1);
                    b->CreateAttribute("Gain", AT_DOUBLE);
                    return b;
                },
                "x.im7", {}, "Data type of attribute Gain not allowed for IM7 export."},
        Refusal{"ChoicesDiffer",
                [] {
                    // Frame 0 has four choices and frame 1 has one. Both counts are exportable
                    // alone, so the refusal comes from the difference.
                    std::unique_ptr<I_Buffer> b(CreateBuffer());
                    b->CreateVectorFrame2C(2, 2, 1, 4, DT_FLOAT, 1, 1, 1);
                    b->CreateVectorFrame2C(2, 2, 1, 1, DT_FLOAT, 1, 1, 1);
                    return b;
                },
                "x.vc7", {}, "Can't export vector fields in VC7 with different number of choices."},
        Refusal{"TwoChoicesInPlaneTable",
                [] {
                    // Two choices with the plane table requested; the next case writes the same
                    // buffer without it and gets another message, as the two layouts word the
                    // limit differently.
                    std::unique_ptr<I_Buffer> b(CreateBuffer());
                    b->CreateVectorFrame2C(2, 2, 1, 2, DT_FLOAT, 1, 1, 1);
                    return b;
                },
                "x.vc7", {{"PlaneTable", true}},
                "Can't export vector fields with 2 choices in the plane-table layout; only one or four choices can "
                "be read back."},
        Refusal{"TwoChoices",
                [] {
                    std::unique_ptr<I_Buffer> b(CreateBuffer());
                    b->CreateVectorFrame2C(2, 2, 1, 2, DT_FLOAT, 1, 1, 1);
                    return b;
                },
                "x.vc7", {},
                "Can't export vector fields with 2 choices to VC7; only one or four choices can be read back "
                "(fewer come back as four, the others zero)."},
        Refusal{"FiveChoicesInTheOlderFile",
                [] {
                    // Three-component vectors with five choices, here to the older file type,
                    // whose message speaks of choices that would be left out instead of coming
                    // back as zero.
                    std::unique_ptr<I_Buffer> b(CreateBuffer());
                    b->CreateVectorFrame3C(2, 2, 1, 5, DT_FLOAT, 1, 1, 1);
                    return b;
                },
                "x.vec", {},
                "Can't export vector fields with 5 choices to VEC; only one or four choices can be read back "
                "(the choices past the fourth would be left out)."},
        Refusal{"UnsignedScalarInPlaneTable",
                [] {
                    // The component is called "TS:count", and the expected message says "count":
                    // the prefix that marks a typed scalar is not part of the name it reports.
                    auto b = ImageBuffer(1);
                    b->GetFrame(0)->AddComponent("TS:count", DT_UINT32);
                    return b;
                },
                "x.im7", {{"PlaneTable", true}},
                "Can't store typed scalar with name count because of unsupported data type."},
        Refusal{"PackTypeUnknown", [] { return ImageBuffer(1); }, "x.im7", {{"PackType", 21}},
                "Compression format not implemented yet."},
        Refusal{"UnknownType", [] { return ImageBuffer(1); }, "x.tif", {}, "Can't write files of type 'TIF'"}));

// What the mask sections hold in every layout, found through the offset table: 1 for every
// nonzero mask value, 0 for 0, and 1 throughout for a frame without a mask; the block raw
// without compression and Zlib-packed with it, the planes of a table always Zlib-packed.
// Planes of 700 x 401 bytes cross a slice of the raw write and pass every step of the
// conversion (32 and 16 bytes at a time, and the rest).
TEST(IM7Writer, MasksAreStoredAsOneAndZero)
{
    const unsigned sizeX = 700, sizeY = 401, sizeZ = 2;
    // 700 x 401 = 280700 bytes. That is 8771 steps of 32 bytes, one of 16 and 12 single bytes, and
    // it exceeds a slice of 262144 bytes by 18556.
    const std::size_t planeBytes = std::size_t(sizeX) * sizeY;
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    // The expected content of the mask for the whole buffer, plane after plane and frame after
    // frame, in the order in which the sections are compared at the end.
    std::vector<std::uint8_t> stored;
    for (unsigned f = 0; f < 3; ++f) {
        I_Frame* frame = buffer->CreateImageFrame(sizeX, sizeY, sizeZ, DT_WORD);
        // The last frame gets no mask while the two before it have one, so the writer has to
        // supply ones for its 2 planes at the end of the block.
        if (f == 2) {
            stored.insert(stored.end(), planeBytes * sizeZ, 1);
            continue;
        }
        frame->CreateMask();
        for (unsigned z = 0; z < sizeZ; ++z) {
            // Writes through the plane's memory, because setting 280700 values one at a time would
            // be slow. This relies on mask elements being one byte and on rows without gaps.
            auto* values =
                static_cast<std::uint8_t*>(frame->GetPlane(frame->GetComponentIndex(I_Frame::COMPONENT_MASK), z)->GetData());
            for (std::size_t i = 0; i < planeBytes; ++i) {
                // The remainder by 255 plus 1 spans 1 ... 255, so large values such as 128 and
                // above occur, which a signed comparison would get wrong. For f=0, z=0 the byte at
                // i=1 is 38 and is stored as 1; the one at i=0 is 0.
                values[i] = (i + f + z) % 3 == 0 ? 0 : std::uint8_t(1 + (i * 37 + 11 * f + 5 * z) % 255);
                stored.push_back(values[i] != 0);
            }
        }
    }
    // A packed block: the 32-bit length (0: a 64-bit one follows) and a zlib stream.
    auto unpack = [](const std::vector<std::uint8_t>& file, std::size_t at, std::size_t bytes) {
        // Set to zero first because the copy fills 4 of its 8 bytes. The value is then right on a
        // little-endian machine, which this reading takes for granted.
        std::uint64_t length = 0;
        std::memcpy(&length, file.data() + at, 4);
        at += 4;
        // A length of 0 cannot belong to a zlib stream, which has at least a header and a
        // checksum, so it can serve as the mark for the longer form.
        if (length == 0) {
            std::memcpy(&length, file.data() + at, 8);
            at += 8;
        }
        std::vector<std::uint8_t> plain(bytes);
        // On entry the variable tells uncompress how much room there is, on return how much was
        // produced, so comparing it with the vector's size catches a stream that is too short.
        uLongf size = plain.size();
        EXPECT_EQ(uncompress(plain.data(), &size, file.data() + at, uLong(length)), Z_OK);
        EXPECT_EQ(size, plain.size());
        return plain;
    };
    Folder folder;
    for (bool planeTable : {false, true})
        for (int packType : {0, 2}) {
            SCOPED_TRACE(std::to_string(packType) + (planeTable ? " planes" : " block"));
            const QString path = folder.Path(QStringLiteral("mask%1%2.im7").arg(packType).arg(planeTable));
            ExportBuffer(buffer.get(), path, {{"PackType", packType}, {"PlaneTable", planeTable}});
            const std::vector<std::uint8_t> file = FileBytes(path);
            std::uint64_t table[32];
            // The offset table is the last 256 bytes of the file, 32 entries of 8 bytes, so it is
            // found from the end without knowing anything about the sections before it.
            std::memcpy(table, file.data() + file.size() - sizeof table, sizeof table);
            std::vector<std::uint8_t> sections;
            if (planeTable) {
                // Entry 7 points to a list of positions, one per mask plane. Zero means that the
                // section does not exist, and reading on would take the file's header for the
                // list.
                ASSERT_NE(table[7], 0u);
                // Three frames of two planes give six positions. The planes are unpacked one by
                // one and joined, so the result can be compared with the same expectation as the
                // single block.
                for (unsigned i = 0; i < 3 * sizeZ; ++i) {
                    std::uint64_t at;
                    std::memcpy(&at, file.data() + table[7] + i * sizeof at, sizeof at);
                    // Mask planes of the table are packed with Zlib, with or without compression.
                    std::int32_t code;
                    std::memcpy(&code, file.data() + at, 4);
                    ASSERT_EQ(code, 2);
                    // Skips the 4 bytes of the pack code; the packed length starts behind them.
                    const std::vector<std::uint8_t> plane = unpack(file, std::size_t(at + 4), planeBytes);
                    sections.insert(sections.end(), plane.begin(), plane.end());
                }
            } else if (packType == 0) {
                // Entry 2 is the position of the raw mask block. Exactly as many bytes are taken
                // as the masks have, so bytes repeated behind them would not enter the comparison.
                ASSERT_NE(table[2], 0u);
                sections.assign(file.begin() + std::ptrdiff_t(table[2]),
                                file.begin() + std::ptrdiff_t(table[2] + stored.size()));
            } else {
                // Entry 5 is the position of the packed mask block, which starts with its pack
                // code. Here the masks of all frames are one stream.
                ASSERT_NE(table[5], 0u);
                std::int32_t code;
                std::memcpy(&code, file.data() + table[5], 4);
                EXPECT_EQ(code, 2);
                sections = unpack(file, std::size_t(table[5] + 4), stored.size());
            }
            // Compares with == inside EXPECT_TRUE, so a failure does not print the 1684200 bytes
            // of both vectors.
            EXPECT_TRUE(sections == stored);
        }
}

// A raw mask of 0 and 1 goes out as it is, and a single byte above 1 in it, first in a slice
// of the write, last in one, or among the bytes that the rows of words leave over (written
// once more at the end of the block), is still stored as 1. Rows of 701 bytes leave bytes over.
TEST(IM7Writer, LoneMaskByteAboveOneInARawMask)
{
    const unsigned sizeX = 701, sizeY = 401, sizeZ = 2;
    // A plane has 281101 bytes and a slice 262144, so the first slice boundary lies inside plane
    // 0.
    const std::size_t planeBytes = std::size_t(sizeX) * sizeY, slice = std::size_t(1) << 18;
    Folder folder;
    // The six positions are 0, then 262143 and 262144 on both sides of the slice boundary, 281100
    // as the last byte of plane 0, 281104 as the fourth of plane 1, and 562201 as the last of the
    // mask. A scan that leaves out one byte at such an edge would let the value through.
    for (std::size_t at : {std::size_t(0), slice - 1, slice, planeBytes - 1, planeBytes + 3, 2 * planeBytes - 1}) {
        SCOPED_TRACE(at);
        std::unique_ptr<I_Buffer> buffer(CreateBuffer());
        I_Frame* frame = buffer->CreateImageFrame(sizeX, sizeY, sizeZ, DT_WORD);
        frame->CreateMask();
        Bytes raw;
        for (unsigned z = 0; z < sizeZ; ++z) {
            auto* values =
                static_cast<std::uint8_t*>(frame->GetPlane(frame->GetComponentIndex(I_Frame::COMPONENT_MASK), z)->GetData());
            for (std::size_t i = 0; i < planeBytes; ++i) {
                // Everywhere else the mask is already 0 or 1, so this byte, 192, is the sole
                // reason to convert. Whoever decides to write the mask unconverted after looking
                // at part of it fails here.
                values[i] = z * planeBytes + i == at ? 0xC0 : std::uint8_t(i % 7 != 0);
                raw.U8(values[i] != 0);
            }
        }
        const QString path = folder.Path(QStringLiteral("lone.im7"));
        ExportBuffer(buffer.get(), path, {{"PackType", 0}});
        const std::vector<std::uint8_t> file = FileBytes(path);
        std::uint64_t table[32];
        std::memcpy(table, file.data() + file.size() - sizeof table, sizeof table);
        const Bytes expected = MaskBlock(0, raw, int(sizeX));
        // Must come before std::equal, which takes its length from the expected bytes and would
        // run past the end of a shorter file.
        ASSERT_LE(table[2] + expected.size(), file.size());
        EXPECT_TRUE(std::equal(expected.data().begin(), expected.data().end(),
                               file.begin() + std::ptrdiff_t(table[2])));
    }
}

// Reads the block at position at of a file as the fixture builder frames it and returns
// its bytes unpacked; at moves past the block. The row codecs' streams must be the
// builder's byte for byte; Zlib and LZ4 streams need only unpack (their bytes depend on
// the room given). tail: the bytes that the rows of words leave over follow, unpacked.
Bytes Next(const std::vector<std::uint8_t>& file, std::uint64_t& at, int packType, const Bytes& raw, bool prefix,
           bool tail, int width)
{
    // Builds the block with its framing from the unpacked bytes. For the row codecs it is the
    // expected text of the file, and its size tells how far to move on.
    const Bytes expected = tail ? MaskBlock(packType, raw, width, prefix) : Block(packType, raw, width, prefix);
    Bytes got;
    // Splits the two ways to compare: pack types other than 2 and 20 are checked byte for byte,
    // those two by unpacking.
    if (packType != 2 && packType != 20) {
        // The size check stands first, so the comparison never reads beyond the file. On a
        // mismatch got stays empty, which the caller sees as different from raw.
        if (at + expected.size() <= file.size() && std::equal(expected.data().begin(), expected.data().end(),
                                                               file.begin() + std::ptrdiff_t(at)))
            got = raw;
        // Moves on by the expected size even after a mismatch, so the caller's position checks and
        // the following blocks are still evaluated.
        at += expected.size();
        return got;
    }
    std::uint64_t length = 0;
    // LZ4 blocks carry a length of 8 bytes, Zlib blocks one of 4. The variable starts at zero, so
    // the shorter copy leaves the upper half clear.
    const std::size_t head = packType == 20 ? 8 : 4;
    std::memcpy(&length, file.data() + at, head);
    auto codec = Codec(packType == 2 ? "Zlib" : "LZ4");
    std::vector<std::uint8_t> plain(raw.size());
    std::size_t size = plain.size();
    // The order of the conditions matters: the block must end inside the file before its bytes go
    // to the codec. The codec reports success with 0, and the size has to match too, so a stream
    // that yields too little counts as a failure.
    if (at + head + length <= file.size()
        && codec->Decompress(file.data() + at + head, std::size_t(length), plain.data(), &size) == 0
        && size == plain.size())
        got.Raw(plain.data(), plain.size());
    at += head + length;
    // The uncovered bytes once more, unpacked.
    if (tail) {
        // The number of repeated bytes is taken from the builder: an unpacked mask block is the
        // raw bytes plus the repeated ones. For 7 x 5 bytes that is 42 - 35 = 7.
        const std::size_t extra = MaskBlock(0, raw, width).size() - raw.size();
        // Even if the stream unpacked well, a wrong tail clears the result, so one return value
        // stands for the whole block.
        if (at + extra > file.size()
            || !std::equal(raw.data().end() - std::ptrdiff_t(extra), raw.data().end(),
                           file.begin() + std::ptrdiff_t(at)))
            got = Bytes();
        at += extra;
    }
    return got;
}

// Byte and word images with masks of every row count, through export and import, in every
// pack type that keeps them whole and in both layouts. Every block is also compared with its
// form from the fixture builder: the blocks as other writers write them, and for byte data in
// the row codecs the rows of words and then the bytes they leave over; masks always so.
TEST(IM7Writer, ByteAndWordImagesOfEveryHeightComeBackExactly)
{
    // Nine columns give byte rows of odd length; with 1, 4 and 5 rows and 1 to 3 planes the totals
    // of a mask are odd in some cases and even in others.
    const unsigned sizeX = 9;
    Folder folder;
    for (E_DataType type : {DT_BYTE, DT_WORD})
        for (unsigned sizeY : {1u, 4u, 5u})
            for (unsigned sizeZ : {1u, 2u, 3u})
                for (unsigned frames : {1u, 3u}) {
                    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
                    // Keeps the expected bytes twice: by plane for the plane table, whose blocks
                    // hold one plane each, and joined in pixels and maskBytes for the single
                    // block.
                    std::vector<Bytes> planes, masks;
                    Bytes pixels, maskBytes;
                    for (unsigned f = 0; f < frames; ++f) {
                        I_Frame* frame = buffer->CreateImageFrame(sizeX, sizeY, sizeZ, type);
                        frame->CreateMask();
                        for (unsigned z = 0; z < sizeZ; ++z) {
                            Bytes plane, mask;
                            for (unsigned y = 0; y < sizeY; ++y)
                                for (unsigned x = 0; x < sizeX; ++x) {
                                    // Lies in 1 ... 250, so it fits a byte and never equals an
                                    // element that was left at 0. For f=1, z=1, y=1, x=1 it is 1 +
                                    // (53 + 31 + 17 + 7) % 250 = 109.
                                    const unsigned value = 1 + (f * 53 + z * 31 + y * 17 + x * 7) % 250;
                                    frame->SetValue(frame->GetComponentIndex(I_FrameImage::COMPONENT_PIXEL), x, y, z,
                                                    value);
                                    // Appends one byte or two, as the element type of the image
                                    // demands; the builder's bytes must match the plane's memory
                                    // layout.
                                    type == DT_BYTE ? plane.U8(value) : plane.I16(int(value));
                                    frame->SetValid(x, y, z, (x + y + z + f) % 4 != 0);
                                    mask.U8((x + y + z + f) % 4 != 0 ? 1 : 0);
                                }
                            planes.push_back(plane);
                            masks.push_back(mask);
                            pixels.Append(plane);
                            maskBytes.Append(mask);
                        }
                    }
                    for (int packType : {0, 1, 2, 19, 20})
                        for (bool planeTable : {false, true}) {
                            SCOPED_TRACE(testing::Message() << (type == DT_BYTE ? "byte " : "word ") << sizeX << "x"
                                                            << sizeY << "x" << sizeZ << " frames " << frames
                                                            << " pack " << packType
                                                            << (planeTable ? " table" : " block"));
                            // The same name serves all combinations, so each export also replaces
                            // the file of the one before.
                            const QString path = folder.Path("rows.im7");
                            ExportBuffer(buffer.get(), path, {{"PackType", packType}, {"PlaneTable", planeTable}});
                            const auto back = Import(path, {{"ConvertByteToWord", false}});
                            ASSERT_EQ(back->GetNumberOfFrames(), frames);
                            for (unsigned f = 0; f < frames; ++f)
                                for (unsigned z = 0; z < sizeZ; ++z) {
                                    const I_Frame& written = *buffer->GetFrame(f);
                                    const I_Frame& read = *back->GetFrame(f);
                                    // Without this check a byte image that came back as words
                                    // would pass, because Values turns both into doubles.
                                    ASSERT_EQ(read.GetComponentDataType(read.GetComponentIndex(I_FrameImage::COMPONENT_PIXEL)),
                                              type);
                                    EXPECT_EQ(Values(read, I_FrameImage::COMPONENT_PIXEL, z),
                                              Values(written, I_FrameImage::COMPONENT_PIXEL, z));
                                    EXPECT_EQ(Values(read, I_Frame::COMPONENT_MASK, z),
                                              Values(written, I_Frame::COMPONENT_MASK, z));
                                }

                            const std::vector<std::uint8_t> file = FileBytes(path);
                            std::uint64_t table[32];
                            std::memcpy(table, file.data() + file.size() - sizeof table, sizeof table);
                            // 19 asks for the parallel row codec in the single block; the
                            // per-plane blocks and the header keep 1.
                            const int pack = planeTable && packType == 19 ? 1 : packType;
                            // Only byte data in the row codecs is followed by the bytes that the
                            // rows of words leave over. Word rows are covered completely, and the
                            // other codecs take bytes as they are.
                            const bool byteRows = type == DT_BYTE && (pack == 1 || pack == 19);
                            // The data starts right behind the header of 256 bytes.
                            std::uint64_t at = 256;
                            // Holds at by reference, so consecutive calls walk through the file,
                            // and the position checks between them show that no byte lies
                            // unaccounted for between two blocks.
                            auto expect = [&](int blockPack, const Bytes& raw, bool prefix, bool tail) {
                                const Bytes got = Next(file, at, blockPack, raw, prefix, tail, int(sizeX));
                                EXPECT_TRUE(got.data() == raw.data()) << "block at " << at;
                            };
                            if (planeTable) {
                                for (const Bytes& plane : planes)
                                    expect(pack, plane, false, byteRows);
                                // After the last plane the position must equal entry 1 of the
                                // table, so the section that entry points to follows the data
                                // planes directly.
                                EXPECT_EQ(at, table[1]);
                                for (std::size_t i = 0; i < masks.size(); ++i) {
                                    // The default for the end of a block is the list of positions
                                    // itself, which holds for the last mask. For the others the
                                    // next entry of the list replaces it.
                                    std::uint64_t position = 0, next = table[7];
                                    std::memcpy(&position, file.data() + table[7] + i * 8, 8);
                                    if (i + 1 < masks.size())
                                        std::memcpy(&next, file.data() + table[7] + (i + 1) * 8, 8);
                                    std::int32_t code = 0;
                                    std::memcpy(&code, file.data() + position, 4);
                                    // Without compression the masks of a plane table are still
                                    // Zlib-packed, hence 2 for pack type 0. Otherwise they use the
                                    // pack type of the data, with 19 already turned into 1.
                                    EXPECT_EQ(code, pack == 0 ? 2 : pack);
                                    at = position + 4;
                                    expect(code, masks[i], false, true);
                                    // Each mask block ends where the next one (or the table) starts.
                                    EXPECT_EQ(at, next);
                                }
                            } else {
                                // One block holds the pixels of all frames and planes and carries
                                // a prefix, unlike the blocks of the plane table. It uses the
                                // requested pack type, 19 included.
                                expect(packType, pixels, true, byteRows);
                                EXPECT_EQ(at, table[0]);
                                // A raw mask is found through entry 2 and a packed one through
                                // entry 5; the packed one starts with a code that the raw one
                                // lacks.
                                at = table[packType == 0 ? 2 : 5];
                                if (packType != 0) {
                                    std::int32_t code = 0;
                                    std::memcpy(&code, file.data() + at, 4);
                                    // In the single-block layout a packed mask is Zlib whatever
                                    // codec the data uses, so the code is 2 for pack types 1, 19
                                    // and 20 too.
                                    EXPECT_EQ(code, 2);
                                    at += 4;
                                }
                                expect(packType == 0 ? 0 : 2, maskBytes, false, true);
                                // The mask is the last section, so its end is the start of the
                                // offset table.
                                EXPECT_EQ(at, file.size() - sizeof table);
                            }
                        }
                }
}

// Zlib-packed data blocks of images and vectors are zlib streams that zlib itself reads, of
// one plane (packed straight from the plane) and of several, small and packed in slices
// (641 x 409 words are just over one slice).
TEST(IM7Writer, PackedBlocksReadWithZlibItself)
{
    Folder folder;
    // The larger size has 641 x 409 = 262169 elements, 25 more than 2 to the power of 18, so the
    // last slice is very short.
    for (const auto& [sizeX, sizeY] : {std::pair{3u, 2u}, std::pair{641u, 409u}})
        for (bool vector : {false, true})
            for (unsigned frames : {1u, 2u}) {
                SCOPED_TRACE(std::to_string(sizeX) + " " + std::to_string(vector) + " " + std::to_string(frames));
                const unsigned count = sizeX * sizeY;
                std::unique_ptr<I_Buffer> buffer(CreateBuffer());
                std::vector<std::uint8_t> expected;
                auto append = [&](const void* data, std::size_t bytes) {
                    const auto* at = static_cast<const std::uint8_t*>(data);
                    expected.insert(expected.end(), at, at + bytes);
                };
                for (unsigned f = 0; f < frames; ++f) {
                    if (vector) {
                        auto* frame = buffer->CreateVectorFrame2C(sizeX, sizeY, 1, 1, DT_FLOAT, 1, 1, 1);
                        std::vector<float> u, v;
                        for (unsigned i = 0; i < count; ++i) {
                            // Quarters and halves of this size are exact in float, so the values
                            // set as doubles and the floats expected below agree bit for bit. At
                            // f=1 and i=1001 U is 10 + 1 + 0.25 = 11.25.
                            frame->SetVector(i % sizeX, i / sizeX, 0, 10.0 * f + i % 1000 + 0.25, -double(i % 7) - 0.5,
                                             0);
                            u.push_back(float(10.0 * f + i % 1000 + 0.25));
                            v.push_back(float(-double(i % 7) - 0.5));
                        }
                        // Fixes the order inside the block: the whole U plane, then the whole V
                        // plane, then the next frame.
                        append(u.data(), u.size() * sizeof(float));
                        append(v.data(), v.size() * sizeof(float));
                    } else {
                        auto* frame = buffer->CreateImageFrame(sizeX, sizeY, 1, DT_WORD);
                        auto* pixels = static_cast<std::uint16_t*>(frame->GetImagePlaneData(0));
                        // A ramp with a disturbance of 0 ... 15 from the upper four bits of the
                        // product, so the data neither packs to almost nothing nor is plain noise.
                        // The product wraps as unsigned arithmetic does, and the sum is cut to 16
                        // bits.
                        for (unsigned i = 0; i < count; ++i)
                            pixels[i] = std::uint16_t(1000 * f + 7 * i + (i * 2654435761u >> 28));
                        append(pixels, std::size_t(count) * 2);
                    }
                }
                const QString path = folder.Path(QStringLiteral("zlib%1%2%3.vc7").arg(sizeX).arg(vector).arg(frames));
                ExportBuffer(buffer.get(), path, {{"PackType", 2}});
                const std::vector<std::uint8_t> file = FileBytes(path);
                // Behind the header comes the 32-bit length and then, at 260, the stream. It goes
                // to uncompress directly instead of through the library's own codec, so both sides
                // cannot share a mistake.
                std::uint32_t length;
                std::memcpy(&length, file.data() + 256, 4);
                std::vector<std::uint8_t> block(expected.size());
                uLongf size = block.size();
                ASSERT_EQ(uncompress(block.data(), &size, file.data() + 260, length), Z_OK);
                EXPECT_EQ(size, block.size());
                EXPECT_TRUE(block == expected);
            }
}

// Two failures of different origin, an attribute that the format does not take and an unknown pack
// type, must leave the good file and the folder as they were.
TEST(IM7Writer, FailedExportKeepsTheExistingFile)
{
    Folder folder;
    const QString path = folder.Path("keep.im7");
    const auto good = ImageBuffer(1);
    ExportBuffer(good.get(), path, {});
    const std::vector<std::uint8_t> before = FileBytes(path);
    const auto bad = ImageBuffer(1);
    bad->CreateAttribute("Gain", AT_FLOAT);
    EXPECT_THROW(ExportBuffer(bad.get(), path, {}), RTE::Exception);
    // The buffer is the good one here, so the failure comes from the parameter alone.
    EXPECT_THROW(ExportBuffer(good.get(), path, {{"PackType", 21}}), RTE::Exception);
    EXPECT_EQ(FileBytes(path), before);
    // Exactly one entry also shows that no temporary file remains after the failures.
    EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("keep.im7")});
}

// One-choice vectors carry their enabled flags into the file as a typed scalar. The buffer must
// not keep a trace of that after the export, and a component of the caller's with the same name
// must not be lost.
TEST(IM7Writer, ExportLeavesTheBufferAsItWas)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    auto* frame = buffer->CreateVectorFrame2C(3, 2, 1, 1, DT_FLOAT, 1, 1, 1);
    frame->SetVector(1, 1, 0, 2.0, 3.0, 0);
    frame->SetEnabled(1, 1, 0, true);
    frame->SetEnabled(0, 0, 0, false);
    // Counted before the export and compared after it, so a helper component left in the frame
    // would be noticed.
    const unsigned components = frame->GetNumberOfComponents();
    Folder folder;
    ExportBuffer(buffer.get(), folder.Path("v.vc7"), {});
    ASSERT_EQ(frame->GetNumberOfComponents(), components);
    const auto back = Import(folder.Path("v.vc7"));
    auto* read = dynamic_cast<I_FrameVector*>(back->GetFrame(0));
    ASSERT_NE(read, nullptr);
    // One vector disabled and one enabled explicitly, so neither all true nor all false would
    // pass.
    EXPECT_FALSE(read->IsEnabled(0, 0, 0));
    EXPECT_TRUE(read->IsEnabled(1, 1, 0));
    // A typed scalar of the name under which the file holds the enabled flags would not come back:
    // it is refused before anything is written, and stays as it was.
    const std::vector<std::uint8_t> written = FileBytes(folder.Path("v.vc7"));
    // Takes the name under which the flags are stored, with a value of 7 that no flag would have,
    // so a later mix-up of the two is recognisable.
    const unsigned own = frame->AddComponent("TS:isValid", DT_WORD);
    frame->SetValue(int(own), 2, 1, 0, 7);
    EXPECT_EQ(MessageOf([&] { ExportBuffer(buffer.get(), folder.Path("v.vc7"), {}); }),
              QStringLiteral("Can't export the component \"TS:isValid\" of frame 0 to VC7: a file of one-choice "
                             "vectors holds the enabled flags under that name."));
    EXPECT_EQ(FileBytes(folder.Path("v.vc7")), written);
    // The refusal must not have overwritten the caller's component with flags.
    EXPECT_EQ(frame->GetValue(frame->GetComponentIndex("TS:isValid"), 2, 1, 0), 7.0);
    // In the plane-table layout it is a typed scalar like any other.
    ExportBuffer(buffer.get(), folder.Path("v.vc7"), {{"PlaneTable", true}});
    // The enabled flags have a place of their own in this layout, so the name is free and the 7
    // comes back.
    const auto table = Import(folder.Path("v.vc7"));
    const I_Frame& kept = *table->GetFrame(0);
    ASSERT_GE(kept.GetComponentIndex("TS:isValid"), 0);
    EXPECT_EQ(kept.GetValue(kept.GetComponentIndex("TS:isValid"), 2, 1, 0), 7.0);
}

// The enabled flags of one-choice vector frames go out as the typed-scalar record "isValid",
// whose value scale is that of every new component: factor 1, offset 0, unit "counts".
TEST(IM7Writer, TheValidityRecordCountsInCounts)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    buffer->CreateVectorFrame2C(3, 2, 1, 1, DT_FLOAT, 1, 1, 1)->SetVector(1, 1, 0, 2.0, 3.0, 0);
    Folder folder;
    ExportBuffer(buffer.get(), folder.Path("v.vc7"), {{"PackType", 0}});
    const std::vector<std::uint8_t> file = FileBytes(folder.Path("v.vc7"));
    std::uint64_t table[32];
    std::memcpy(table, file.data() + file.size() - sizeof table, sizeof table);
    // Entry 3 points to the typed scalars; zero would mean that the file has none.
    ASSERT_NE(table[3], 0u);
    std::size_t at = std::size_t(table[3]);
    // Reads a number and moves on by 4 bytes, so the calls below must stay in the order of the
    // fields in the record.
    auto i32 = [&] {
        std::int32_t value = 0;
        std::memcpy(&value, file.data() + at, 4);
        at += 4;
        return value;
    };
    ASSERT_EQ(i32(), 1);
    at += 5 * 4; // sizes X, Y, Z, count, frame-bound
    EXPECT_EQ(i32(), -4);
    const std::int32_t length = i32();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + at), std::size_t(length)), "isValid");
    // The stored length does not count the terminating NUL, hence the 1 added here and in the
    // following texts.
    at += std::size_t(length) + 1;
    // Skips four texts by their lengths. An empty one still takes 5 bytes, 4 for the length and 1
    // for its NUL.
    for (int scale = 0; scale < 4; ++scale)
        at += std::size_t(i32()) + 1;
    const std::int32_t size = i32();
    ASSERT_GT(size, 0);
    // The record: factor and offset as text, the unit and the description, each ended by NUL.
    const char* record = reinterpret_cast<const char*>(file.data() + at);
    // The record starts with the text of factor and offset; the unit begins one byte behind its
    // NUL.
    EXPECT_STREQ(record + std::strlen(record) + 1, "counts");
}

// The file holds typed scalars of unsigned int (and of unsigned char) as unsigned short: values
// in 0 ... 65535 come back, others are refused before anything is written instead of being
// clamped, frame-bound and global ones alike, and a file that was there stays as it was.
TEST(IM7Writer, TypedScalarsStoredAsWordsFitOrAreRefused)
{
    // The values sit on both sides of the largest unsigned short: 65535 is stored, 65536 is
    // refused.
    struct Case
    {
        E_DataType type;
        double value;
        bool refused;
    } cases[] = {
        {DT_UINT32, 0, false},     {DT_UINT32, 65535, false},     {DT_UINT32, 65536, true},
        {DT_UINT32, 4294967295.0, true}, {DT_BYTE, 255, false},
    };
    Folder folder;
    int n = 0;
    // Each value is tried as a global and as a frame-bound scalar. The plane table takes part for
    // global ones alone.
    for (const Case& c : cases)
        for (const bool global : {false, true})
            for (const bool planeTable : {false, true}) {
                // The plane-table layout refuses frame-bound typed scalars of these types whatever they hold.
                if (planeTable && !global)
                    continue;
                SCOPED_TRACE(std::to_string(c.value) + (global ? " global" : " frame-bound")
                             + (planeTable ? ", plane table" : ", single block") + " type " + std::to_string(c.type));
                const auto buffer = ImageBuffer(2, 3, 1);
                std::vector<I_PlaneBase*> planes;
                if (global) {
                    // Three columns and two time steps: the plane is 3 wide and 2 high, so the
                    // last element is at column 2, row 1, where the read-back looks for it.
                    planes.push_back(buffer->CreateAttributeVolume("TS:count", 3, 1, 1, 2, c.type)->GetPlane());
                } else {
                    for (unsigned f = 0; f < 2; ++f) {
                        I_Frame* frame = buffer->GetFrame(f);
                        planes.push_back(frame->GetPlane(int(frame->AddComponent("TS:count", c.type)), 0));
                    }
                }
                // Harmless values 12, 13, 14 and so on fill the planes first, so the value under
                // test is the only possible cause of a refusal.
                for (I_PlaneBase* plane : planes)
                    for (unsigned i = 0; i < plane->GetWidth() * plane->GetHeight(); ++i)
                        plane->SetValue(i % plane->GetWidth(), i / plane->GetWidth(), 12.0 + i);
                // The last element of frame 1 holds the value.
                I_PlaneBase* last = planes.back();
                // Put in the last place, so a check that looks at frame 0 alone or stops early
                // does not see it.
                last->SetValue(last->GetWidth() - 1, last->GetHeight() - 1, c.value);
                const QString path = folder.Path(QStringLiteral("t%1.im7").arg(++n));
                // A valid file under the same name, so that a refusal can be shown to leave it
                // alone.
                ExportBuffer(ImageBuffer(1).get(), path, {});
                const std::vector<std::uint8_t> old = FileBytes(path);
                const FileParameters parameters{{"PackType", 2}, {"PlaneTable", planeTable}};
                // The text names the frame for a frame-bound scalar and leaves it out for a global
                // one. Seventeen digits print 4294967295 in full instead of in exponent form.
                const QString refusal =
                    c.refused ? QStringLiteral("Can't export the typed scalar \"TS:count\" to IM7: the file holds its "
                                               "unsigned int values as unsigned short, and the value %1%2 lies outside "
                                               "0 ... 65535.")
                                    .arg(QString::number(c.value, 'g', 17), global ? QString() : QStringLiteral(" of frame 1"))
                              : QString();
                // The check can be asked without exporting and must answer with the same text that
                // the export throws, or an empty one if the export will succeed.
                EXPECT_EQ(TypedScalarRefusedByExport(buffer.get(), path, parameters), refusal);
                if (c.refused) {
                    EXPECT_EQ(MessageOf([&] { ExportBuffer(buffer.get(), path, parameters); }), refusal);
                    EXPECT_EQ(FileBytes(path), old);
                    continue;
                }
                ExportBuffer(buffer.get(), path, parameters);
                const auto back = Import(path);
                if (global) {
                    const auto* volume = dynamic_cast<const I_AttributeVolume*>(back->GetAttribute("TS:count"));
                    ASSERT_NE(volume, nullptr);
                    // The element type changes on the way: unsigned int and byte both return as
                    // unsigned short, with the same values.
                    EXPECT_EQ(volume->GetPlane()->GetDataType(), DT_WORD);
                    EXPECT_EQ(volume->GetPlane()->GetValue(2, 1), c.value);
                    EXPECT_EQ(volume->GetPlane()->GetValue(0, 0), 12.0);
                } else {
                    const I_Frame& frame = *back->GetFrame(1);
                    EXPECT_EQ(frame.GetComponentDataType(frame.GetComponentIndex("TS:count")), DT_WORD);
                    EXPECT_EQ(Values(frame, "TS:count", 0), (std::vector<double>{12, 13, c.value}));
                }
            }
}

// One record holds a frame-bound typed scalar of every frame in frame 0's element type: a frame that
// holds it in another type would come back as zeros, so the buffer is refused.
TEST(IM7Writer, TypedScalarsOfAnotherElementTypeInALaterFrameAreRefused)
{
    Folder folder;
    const auto buffer = ImageBuffer(3, 3, 1);
    for (unsigned f = 0; f < 3; ++f) {
        I_Frame* frame = buffer->GetFrame(f);
        // Frames 0 and 1 hold floats and frame 2 ints, so a comparison of neighbouring frames 0
        // and 1 alone would miss it.
        frame->GetPlane(int(frame->AddComponent("TS:v", f == 2 ? DT_INT32 : DT_FLOAT)), 0)->SetValue(1, 0, 7.0 + f);
    }
    const QString path = folder.Path(QStringLiteral("other.im7"));
    ExportBuffer(ImageBuffer(1).get(), path, {});
    const std::vector<std::uint8_t> old = FileBytes(path);
    const QString refusal = QStringLiteral("Can't export the typed scalar \"TS:v\" to IM7: frame 2 holds it as int, "
                                           "frame 0 as float, and the file holds it in one element type.");
    EXPECT_EQ(TypedScalarRefusedByExport(buffer.get(), path, {}), refusal);
    EXPECT_EQ(MessageOf([&] { ExportBuffer(buffer.get(), path, {}); }), refusal);
    EXPECT_EQ(FileBytes(path), old);
    // Of one element type in every frame, each frame's values come back.
    buffer->GetFrame(2)->ChangeComponentDataType("TS:v", DT_FLOAT, true);
    // After the conversion the same buffer passes, which shows that the differing type was the
    // only obstacle.
    EXPECT_EQ(TypedScalarRefusedByExport(buffer.get(), path, {}), QString());
    ExportBuffer(buffer.get(), path, {});
    const auto back = Import(path);
    for (unsigned f = 0; f < 3; ++f) {
        const I_Frame* frame = back->GetFrame(f);
        EXPECT_EQ(frame->GetPlane(frame->GetComponentIndex("TS:v"), 0)->GetValue(1, 0), 7.0 + f) << f;
    }
}

// An attribute that would read back as another is refused, older files alike, before anything
// is written: the message names it, the name it is stored as and what a reader makes of that.
TEST(IM7Writer, AttributesThatWouldReadBackAsOthersAreRefused)
{
    // A frame's attribute is stored under its name followed by the frame number, so "Camera1" of
    // frame 0 becomes "Camera10". How a reader splits that depends on the number of frames: with
    // 12 it finds frame 10, with 3 it does not and takes the whole as a name.
    struct Case
    {
        const char* type;
        unsigned frames;
        const char* name;
        int frame; // -1: the buffer's
        bool array;
        // Empty where the export must succeed and the attribute must come back.
        const char* refusal;
    } cases[] = {
        {"im7", 12, "Camera1", 0, false,
         "Can't export the attribute \"Camera1\" of frame 0 to IM7: it is stored as \"Camera10\", which a file of "
         "12 frames reads back as the attribute \"Camera\" of frame 10."},
        {"im7", 3, "Camera1", 0, true,
         "Can't export the attribute \"Camera1\" of frame 0 to IM7: it is stored as \"Camera10\", which a file of "
         "3 frames reads back as the buffer attribute \"Camera10\"."},
        {"im7", 3, "Gain1", -1, false,
         "Can't export the buffer attribute \"Gain1\" to IM7: it is stored as \"Gain1\", which a file of 3 frames "
         "reads back as the attribute \"Gain\" of frame 1."},
        {"im7", 2, "DevData", 1, false,
         "Can't export the attribute \"DevData\" of frame 1 to IM7: it is stored as \"DevData1\", which a file of "
         "2 frames reads back as the buffer attribute \"DevData1\"."},
        {"im7", 1, "FrameScaleI", 0, false,
         "Can't export the attribute \"FrameScaleI\" of frame 0 to IM7: it is stored as \"FrameScaleI0\", the name "
         "under which the file holds the intensity scale of frame 0."},
        {"im7", 2, "FrameScaleY1", -1, false,
         "Can't export the buffer attribute \"FrameScaleY1\" to IM7: it is stored as \"FrameScaleY1\", the name "
         "under which the file holds the y scale of frame 1."},
        {"im7", 2, "7", -1, false,
         "Can't export the buffer attribute \"7\" to IM7: it is stored as \"7\", a name that a reader drops."},
        {"im7", 2, "TS:note", 1, false,
         "Can't export the attribute \"TS:note\" of frame 1 to IM7: it is stored as \"TS:note1\", a name that a "
         "reader drops."},
        {"img", 3, "Gain1", -1, false,
         "Can't export the buffer attribute \"Gain1\" to IMG: it is stored as \"Gain1\", which a file of 3 frames "
         "reads back as the attribute \"Gain\" of frame 1."},
        // The array a frame holds under a frame scale's name is no frame scale.
        {"im7", 1, "FrameScaleX", 0, true, ""},
        {"dez", 3, "Lens7", -1, false, ""},
    };
    Folder folder;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.name);
        const auto buffer = ImageBuffer(c.frames);
        if (c.array) {
            // A negative frame number stands for the buffer, so the attribute is created there;
            // otherwise it goes to the frame.
            I_AttributePlane* array = c.frame < 0
                                          ? buffer->CreateAttributePlane(c.name, 2, 1, DT_FLOAT)
                                          : buffer->GetFrame(unsigned(c.frame))->CreateAttributePlane(c.name, 2, 1, DT_FLOAT);
            array->GetPlane()->SetValue(1, 0, 2.5);
        } else {
            I_AttributeBase* text = c.frame < 0 ? buffer->CreateAttribute(c.name, AT_STRING)
                                                : buffer->GetFrame(unsigned(c.frame))->CreateAttribute(c.name, AT_STRING);
            // The cast is to a reference, so an attribute of another type throws instead of giving
            // a null pointer that would crash later.
            dynamic_cast<I_Attribute<QString>&>(*text).Set(QStringLiteral("value"));
        }
        const QString path = folder.Path(QStringLiteral("a%1.%2").arg(++n).arg(QLatin1String(c.type)));
        ExportBuffer(ImageBuffer(c.frames).get(), path, {});
        const std::vector<std::uint8_t> old = FileBytes(path);
        const QString refusal = QString::fromLatin1(c.refusal);
        EXPECT_EQ(AttributeRefusedByExport(buffer.get(), path), refusal);
        // The allowed cases prove more than the lack of a message: the attribute has to be found
        // again under its own name and at its own holder.
        if (refusal.isEmpty()) {
            ExportBuffer(buffer.get(), path, {});
            const auto back = Import(path);
            const I_AttributeBase* read = c.frame < 0 ? back->GetAttribute(c.name)
                                                      : back->GetFrame(unsigned(c.frame))->GetAttribute(c.name);
            EXPECT_NE(read, nullptr);
            continue;
        }
        EXPECT_EQ(MessageOf([&] { ExportBuffer(buffer.get(), path, {}); }), refusal);
        EXPECT_EQ(FileBytes(path), old);
        if (QLatin1String(c.type) != QLatin1String("im7"))
            continue;
        // The writer itself refuses it before its first byte.
        std::FILE* direct = std::tmpfile();
        ASSERT_NE(direct, nullptr);
        // Calls the writer without the export in front of it, so the check cannot live in the
        // export alone. A position of 0 shows that not even the header was started.
        EXPECT_EQ(MessageOf([&] { WriteBufferIM7(buffer.get(), direct, 0, false); }), refusal);
        EXPECT_EQ(std::ftell(direct), 0);
        std::fclose(direct);
    }
    // Each case wrote to a name of its own, so the number of entries equals the number of cases
    // exactly when nothing else was left in the folder.
    EXPECT_EQ(folder.Entries().size(), n) << "no part file is left";
}

// Texts come back whole from every file type: a NUL, characters outside Latin-1, an empty text,
// in an attribute of the buffer or a frame and in the comment, time and date, which the files
// hold in places of their own.
TEST(IM7Writer, TextsComeBackWhole)
{
    // Chosen for what could cut or garble a text: a NUL in the middle or alone, characters beyond
    // Latin-1, an accented letter inside it, 70000 characters, which exceed a 16-bit length, and a
    // "=" like the one that separates name and value in the file's tags.
    const QString values[] = {QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                              QStringLiteral("\u6e29\u5ea6 ok"),
                              QString(),
                              QStringLiteral("caf\u00e9"),
                              QString(QChar(0)),
                              QString(70000, QLatin1Char('x')),
                              QStringLiteral("a=b\nc")};
    Folder folder;
    int n = 0;
    for (const char* type : {"im7", "img", "dez"})
        for (const QString& value : values) {
            SCOPED_TRACE(std::string(type) + " " + value.left(20).toStdString());
            const auto buffer = ImageBuffer(2);
            // "Gain" is an ordinary attribute, while the other three names have places of their
            // own in the files, so they take other ways through writer and reader.
            for (const char* name : {"Gain", "_Comment", "_Time", "_Date"})
                dynamic_cast<I_Attribute<QString>&>(*buffer->CreateAttribute(name, AT_STRING)).Set(value);
            dynamic_cast<I_Attribute<QString>&>(*buffer->GetFrame(1)->CreateAttribute("Note", AT_STRING)).Set(value);
            const QString path = folder.Path(QStringLiteral("t%1.%2").arg(++n).arg(QLatin1String(type)));
            ExportBuffer(buffer.get(), path, {});
            const auto back = Import(path);
            for (const char* name : {"Gain", "_Comment", "_Time", "_Date"}) {
                const auto* text = dynamic_cast<const I_Attribute<QString>*>(back->GetAttribute(name));
                ASSERT_NE(text, nullptr) << name;
                // QString treats a null and an empty string as equal, so the empty text may come
                // back as either.
                EXPECT_EQ(text->Get(), value) << name;
            }
            const auto* note = dynamic_cast<const I_Attribute<QString>*>(back->GetFrame(1)->GetAttribute("Note"));
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->Get(), value);
        }
    // A NUL ends the Latin-1 tag; the UTF-8 tag after it holds the text whole. Time and date are UTF-8.
    const auto buffer = ImageBuffer(1);
    dynamic_cast<I_Attribute<QString>&>(*buffer->CreateAttribute("Gain", AT_STRING)).Set(values[0]);
    dynamic_cast<I_Attribute<QString>&>(*buffer->CreateAttribute("_Time", AT_STRING)).Set(values[3]);
    ExportBuffer(buffer.get(), folder.Path("tags.im7"), {});
    const auto tags = ExtendedHeaderTags(FileBytes(folder.Path("tags.im7")));
    // The first tag, 6, holds the text up to the NUL. Finding it also gives the place where the
    // second one must follow.
    const auto gain = std::find(tags.begin(), tags.end(), std::pair<std::int32_t, std::string>(6, "Gain=a"));
    ASSERT_NE(gain, tags.end());
    ASSERT_NE(std::next(gain), tags.end());
    // The length 8 is given explicitly, since building the string from the literal alone would
    // stop at the NUL behind "Gain=a".
    EXPECT_EQ(*std::next(gain), (std::pair<std::int32_t, std::string>(19, std::string("Gain=a\0b", 8))));
    // Tag 11 holds the time without a name in front of it, as the plain UTF-8 bytes.
    EXPECT_NE(std::find(tags.begin(), tags.end(),
                        std::pair<std::int32_t, std::string>(11, QStringLiteral("caf\u00e9").toUtf8().toStdString())),
              tags.end());
}

// What no place of the file gives back is refused before anything is written, naming it and why.
TEST(IM7Writer, WhatTheFileWouldNotGiveBackIsRefusedNamingIt)
{
    SetApi::SystemAttributes::Register(QStringLiteral("Station"), QStringLiteral("A"));
    // From here on the writer stamps Station = "A" into every file, including those of the other
    // cases of this test. The registry is shared by the whole process, so the test deactivates the
    // attribute at its end.
    SetApi::SystemAttributes::Activate(QStringLiteral("Station"));
    struct Case
    {
        const char* type;
        // Applied to a fresh, exportable buffer, so whatever is refused stems from this one
        // change.
        std::function<void(I_Buffer&)> change;
        const char* refusal;
    } cases[] = {
        {"img",
         [](I_Buffer& b) { b.CreateAttributePlane("Grid", 2, 2, DT_FLOAT); },
         "Can't export the buffer attribute \"Grid\" to IMG: the older buffer files hold arrays of one row of float, "
         "int or unsigned short values only."},
        {"dez",
         [](I_Buffer& b) { b.GetFrame(0)->CreateAttributePlane("Temp", 3, 1, DT_DOUBLE); },
         "Can't export the attribute \"Temp\" of frame 0 to DEZ: the older buffer files hold arrays of one row of "
         "float, int or unsigned short values only."},
        {"dez", [](I_Buffer& b) { b.GetFrame(0)->CreateAttributePlane("Temp", 3, 1, DT_FLOAT); }, ""},
        {"im7",
         [](I_Buffer& b) { b.CreateAttributePlane("_Comment", 2, 1, DT_FLOAT); },
         "Can't export the buffer attribute \"_Comment\" to IM7: the file holds it as a text in a place of its own."},
        {"im7",
         [](I_Buffer& b) {
             // The value differs from the registered "A", so stamping would replace it. The next
             // case sets "A" itself, where nothing is lost and the export goes through.
             dynamic_cast<I_Attribute<QString>&>(*b.CreateAttribute("Station", AT_STRING)).Set(QStringLiteral("B"));
         },
         "Can't export the buffer attribute \"Station\" to IM7: the writer stamps the system attribute \"Station\" "
         "over it."},
        {"im7",
         [](I_Buffer& b) {
             dynamic_cast<I_Attribute<QString>&>(*b.CreateAttribute("Station", AT_STRING)).Set(QStringLiteral("A"));
         },
         ""},
        {"img",
         [](I_Buffer& b) {
             dynamic_cast<I_Attribute<QString>&>(*b.CreateAttribute("Overlay", AT_STRING)).Set(QStringLiteral("1,2"));
         },
         "Can't export the buffer attribute \"Overlay\" to IMG: a read of the older files turns its commas into "
         "blanks."},
        {"vec",
         [](I_Buffer& b) { b.CreateAttributeVolume("TS:g", 2, 2, 1, 1, DT_FLOAT); },
         "Can't export the typed scalar \"TS:g\" to VEC: the older buffer files hold no typed scalars."},
        {"im7",
         [](I_Buffer& b) {
             // Both frames have the same number of components, and only the names differ, so
             // comparing counts would not find it.
             for (unsigned f = 0; f < b.GetNumberOfFrames(); ++f)
                 b.GetFrame(f)->AddComponent(f == 1 ? "TS:b" : "TS:a", DT_FLOAT);
         },
         "Can't export the component \"TS:b\" of frame 1 to IM7: frame 0 lacks it, and the file holds the typed "
         "scalars of frame 0 in every frame."},
        // A renamed component leaves frame 1 as many components as frame 0, two of one name.
        {"im7",
         [](I_Buffer& b) {
             for (unsigned f = 0; f < b.GetNumberOfFrames(); ++f) {
                 b.GetFrame(f)->AddComponent("TS:a", DT_FLOAT);
                 b.GetFrame(f)->AddComponent("TS:b", DT_FLOAT);
             }
             I_Frame& second = *b.GetFrame(1);
             // Frame 1 now has "TS:a" twice and no "TS:b". A check that looks up frame 1's names
             // in frame 0 finds them all; the refusal needs the opposite direction.
             second.RenameComponent(second.GetComponentIndex("TS:b"), "TS:a");
         },
         "Can't export the typed scalar \"TS:b\" to IM7: frame 1 lacks it, and the file holds a typed scalar in every "
         "frame."},
    };
    Folder folder;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.refusal);
        const bool vectors = QLatin1String(c.type) == QLatin1String("vec");
        // The older vector file needs vector frames, the other types get images. It is called
        // twice per case, once for the buffer to be changed and once for the file that is already
        // there.
        auto make = [&] {
            if (!vectors)
                return ImageBuffer(2);
            std::unique_ptr<I_Buffer> buffer(CreateBuffer());
            for (unsigned f = 0; f < 2; ++f)
                buffer->CreateVectorFrame2C(2, 2, 1, 1, DT_FLOAT, 1, 1, 1);
            return buffer;
        };
        const auto buffer = make();
        c.change(*buffer);
        const QString path = folder.Path(QStringLiteral("w%1.%2").arg(++n).arg(QLatin1String(c.type)));
        ExportBuffer(make().get(), path, {});
        const std::vector<std::uint8_t> old = FileBytes(path);
        const QString refusal = QString::fromUtf8(c.refusal);
        const QString attribute = AttributeRefusedByExport(buffer.get(), path);
        // The attribute check is asked first, and the typed scalars only if it finds nothing. The
        // comparison with the export's message below shows that the export reports the same cause.
        const QString found = attribute.isEmpty() ? TypedScalarRefusedByExport(buffer.get(), path, {}) : attribute;
        EXPECT_EQ(found, refusal);
        if (refusal.isEmpty()) {
            ExportBuffer(buffer.get(), path, {});
            continue;
        }
        EXPECT_EQ(MessageOf([&] { ExportBuffer(buffer.get(), path, {}); }), refusal);
        EXPECT_EQ(FileBytes(path), old);
    }
    // Without this the stamp would go into the files of later tests in the same process.
    SetApi::SystemAttributes::Deactivate(QStringLiteral("Station"));
}

TEST(IM7Writer, ComponentScalesFollowTheReadBackOrder)
{
    // The mask is added after the typed scalars, so its place differs between writer and reader.
    const auto buffer = ImageBuffer(2);
    // Creates "TS:a" and "TS:b" before the mask. If scales were matched by index, a reader that
    // puts the mask earlier would give them to the wrong components.
    for (unsigned f = 0; f < 2; ++f) {
        I_Frame* frame = buffer->GetFrame(f);
        const int a = int(frame->AddComponent("TS:a", DT_FLOAT));
        const int b = int(frame->AddComponent("TS:b", DT_WORD));
        frame->CreateMask();
        // Four different factors, 1 and 2 for "TS:a", 10 and 11 for "TS:b", so a swap between
        // components or between frames shows. The arrow in the second unit lies outside Latin-1.
        frame->SetComponentScale(a, Mv::LinearScale(1.0 + f, 0.0, QStringLiteral("m"), QString()));
        frame->SetComponentScale(b, Mv::LinearScale(10.0 + f, 0.0, QStringLiteral("\u00b5s \u2192"), QString()));
    }
    Folder folder;
    ExportBuffer(buffer.get(), folder.Path("s.im7"), {});
    const auto back = Import(folder.Path("s.im7"));
    for (unsigned f = 0; f < 2; ++f)
        for (const char* name : {"TS:a", "TS:b"}) {
            const I_Frame& w = *buffer->GetFrame(f);
            const I_Frame& r = *back->GetFrame(f);
            ASSERT_GE(r.GetComponentIndex(name), 0);
            EXPECT_EQ(r.GetComponentScale(r.GetComponentIndex(name)), w.GetComponentScale(w.GetComponentIndex(name)))
                << f << name;
        }
}

// The plane-table layout holds typed scalars in per-plane records, whose scales hold Latin-1 texts
// and whose values the element types of planes: the rest is refused before anything is written,
// also by the export's check, while the single data block holds it.
TEST(IM7Writer, ThePlaneTableRefusesTypedScalarsThatItsRecordsDoNotHold)
{
    const FileParameters planes{{"PackType", 2}, {"PlaneTable", true}};
    struct Case
    {
        const char* unit;
        const char* description;
        E_DataType type;
        const char* refusal;
    };
    // The micro sign and the accented letters of the first case are Latin-1 and pass; the arrow
    // and the Chinese characters are not. The last case fails for its element type, with texts
    // that would fit.
    const Case cases[] = {
        {"\u00b5s", "d\u00e9j\u00e0", DT_FLOAT, ""},
        {"\u00b5s \u2192", "", DT_FLOAT,
         "Can't store typed scalar TS:b in the plane-table layout: its records hold the unit and the description of "
         "its scale as Latin-1 texts, and frame 1 gives it the unit \"\u00b5s \u2192\"."},
        {"s", "\u6e29\u5ea6", DT_WORD,
         "Can't store typed scalar TS:b in the plane-table layout: its records hold the unit and the description of "
         "its scale as Latin-1 texts, and frame 1 gives it the description \"\u6e29\u5ea6\"."},
        {"s", "", DT_UINT32, "Can't store typed scalar with name b because of unsupported data type."},
    };
    Folder folder;
    const QString path = folder.Path("s.im7");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const auto buffer = ImageBuffer(2);
        for (unsigned f = 0; f < 2; ++f) {
            I_Frame* frame = buffer->GetFrame(f);
            const int b = int(frame->AddComponent("TS:b", c.type));
            // Frame 0 gets empty texts and frame 1 the ones under test, so the check has to look
            // past the first frame, and its message names frame 1.
            frame->SetComponentScale(b, Mv::LinearScale(1.0, 0.0, f == 1 ? QString::fromUtf8(c.unit) : QString(),
                                                        f == 1 ? QString::fromUtf8(c.description) : QString()));
        }
        // Without the plane table every case is allowed, so the limit belongs to the layout and
        // not to the scalar.
        EXPECT_EQ(TypedScalarRefusedByExport(buffer.get(), path, {}), QString());
        const QString refusal = QString::fromUtf8(c.refusal);
        EXPECT_EQ(TypedScalarRefusedByExport(buffer.get(), path, planes), refusal);
        if (!refusal.isEmpty()) {
            EXPECT_EQ(MessageOf([&] { ExportBuffer(buffer.get(), path, planes); }), refusal);
            EXPECT_TRUE(folder.Entries().isEmpty());
            continue;
        }
        ExportBuffer(buffer.get(), path, planes);
        const auto back = Import(path);
        const I_Frame& read = *back->GetFrame(1);
        EXPECT_EQ(read.GetComponentScale(read.GetComponentIndex("TS:b")),
                  buffer->GetFrame(1)->GetComponentScale(buffer->GetFrame(1)->GetComponentIndex("TS:b")));
        // Removes the file so that a refused case after this one can still demand an empty folder.
        QFile::remove(path);
    }
}

TEST(IM7Writer, VectorRunEndsAtTheOtherKind)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    buffer->CreateVectorFrame2C(2, 2, 1, 1, DT_FLOAT, 1, 1, 1)->SetVector(0, 0, 0, 1.0, 2.0, 0);
    buffer->CreateVectorFrame3C(2, 2, 1, 1, DT_FLOAT, 1, 1, 1);
    // The analysis counts the leading frames of the same kind, here one, and does not complain.
    // The refusal is left to the export, which would otherwise drop frame 1 silently.
    const IM7Analysis analysis = AnalyseBufferForIM7(buffer.get());
    EXPECT_EQ(analysis.frameCount, 1u);
    // The run is what a file could hold; the export refuses to hold less than the buffer.
    Folder folder;
    EXPECT_EQ(MessageOf([&] { ExportBuffer(buffer.get(), folder.Path("run.vc7"), {}); }),
              QStringLiteral("Can't export frame 1 to VC7: its kind three-component vector field differs from "
                             "frame 0's two-component vector field."));
    EXPECT_TRUE(folder.Entries().isEmpty());
}

TEST(IM7Writer, AttributesAndScalesComeBack)
{
    const auto buffer = ImageBuffer(2);
    auto* gain = dynamic_cast<I_Attribute<QString>*>(buffer->CreateAttribute("Gain", AT_STRING));
    gain->Set(QStringLiteral("5 \u2192 6"));
    auto* note = dynamic_cast<I_Attribute<QString>*>(buffer->GetFrame(1)->CreateAttribute("Note", AT_STRING));
    note->Set(QStringLiteral("second"));
    // Sets the scale in frame 1 alone, so one taken from frame 0 would not match.
    buffer->GetFrame(1)->SetScaleX(Mv::LinearScale(0.5, 2.0, QStringLiteral("mm"), QStringLiteral("x")));
    Folder folder;
    ExportBuffer(buffer.get(), folder.Path("a.im7"), {{"PackType", 2}});
    const auto back = Import(folder.Path("a.im7"));
    // Works for the buffer and for a frame, as both have GetAttribute. A missing attribute or one
    // of another type gives an empty text, which differs from the texts expected here.
    auto text = [](const auto& holder, const std::string& name) {
        const auto* a = dynamic_cast<const I_Attribute<QString>*>(holder.GetAttribute(name));
        return a ? a->Get() : QString();
    };
    EXPECT_EQ(text(*back, "Gain"), gain->Get());
    EXPECT_EQ(text(*back->GetFrame(1), "Note"), QStringLiteral("second"));
    EXPECT_EQ(back->GetFrame(1)->GetScaleX(), buffer->GetFrame(1)->GetScaleX());
}

TEST(IM7Writer, EveryFrameKeepsItsScalesWhereFramesShareSome)
{
    // Runs of equal scales, a change, a return to the first, and scales that differ in one text only.
    const Mv::LinearScale first(0.5, 2.0, QStringLiteral("mm"), QStringLiteral("x"));
    const Mv::LinearScale second(0.25, 2.0, QStringLiteral("mm"), QStringLiteral("x"));
    const Mv::LinearScale otherUnit(0.5, 2.0, QStringLiteral("m"), QStringLiteral("x"));
    const Mv::LinearScale otherDescription(0.5, 2.0, QStringLiteral("mm"), QStringLiteral("y"));
    // In x the scale changes at frame 2, returns at frame 3 and changes its unit at frame 4; y has
    // a run of two that differs in the description alone. A comparison that leaves out unit or
    // description would merge scales that are not equal.
    const std::vector<Mv::LinearScale> x{first, first, second, first, otherUnit};
    const std::vector<Mv::LinearScale> y{first, otherDescription, otherDescription, first, first};
    const auto buffer = ImageBuffer(unsigned(x.size()));
    for (unsigned f = 0; f < x.size(); ++f) {
        buffer->GetFrame(f)->SetScaleX(x[f]);
        buffer->GetFrame(f)->SetScaleY(y[f]);
        // The z scales are those of x in reverse, so frame 0 gets the differing unit and the three
        // axes have their changes at different frames.
        buffer->GetFrame(f)->SetScaleZ(x[x.size() - 1 - f]);
    }
    Folder folder;
    ExportBuffer(buffer.get(), folder.Path("a.im7"), {});
    const auto back = Import(folder.Path("a.im7"));
    ASSERT_EQ(back->GetNumberOfFrames(), x.size());
    for (unsigned f = 0; f < x.size(); ++f) {
        EXPECT_EQ(back->GetFrame(f)->GetScaleX(), x[f]) << f;
        EXPECT_EQ(back->GetFrame(f)->GetScaleY(), y[f]) << f;
        EXPECT_EQ(back->GetFrame(f)->GetScaleZ(), x[x.size() - 1 - f]) << f;
    }
}

TEST(IM7Writer, GlobalTypedScalarsComeBackInBothLayouts)
{
    for (bool planeTable : {false, true}) {
        const auto buffer = ImageBuffer(2);
        I_AttributeVolume* volume = buffer->CreateAttributeVolume("TS:field", 3, 2, 1, 2, DT_FLOAT);
        ASSERT_NE(volume, nullptr);
        I_PlaneBase* plane = volume->GetPlane();
        // Each element has a value of its own, for instance 2 + 10 + 0.5 = 12.5 at x=2, y=1, so a
        // shifted row or column does not go unnoticed.
        for (unsigned y = 0; y < plane->GetHeight(); ++y)
            for (unsigned x = 0; x < plane->GetWidth(); ++x)
                plane->SetValue(x, y, x + 10.0 * y + 0.5);
        Folder folder;
        ExportBuffer(buffer.get(), folder.Path("g.im7"), {{"PlaneTable", planeTable}, {"PackType", 2}});
        const auto back = Import(folder.Path("g.im7"));
        const auto* read = dynamic_cast<const I_AttributeVolume*>(back->GetAttribute("TS:field"));
        ASSERT_NE(read, nullptr) << planeTable;
        // The size is checked before the content, so a plane of another shape is reported as such.
        ASSERT_TRUE(read->GetPlane()->IsSameSize(plane));
        EXPECT_FALSE(read->GetPlane()->IsDifferent(plane)) << planeTable;
    }
}

// A scale whose record (the number text "1.5 0" or "1.5 1", the unit "mm", the description and
// their three NULs) is length bytes long.
Mv::LinearScale ScaleOfRecordLength(int length, double offset = 0.0)
{
    // Number text 5, unit 2 and three NULs make 10 bytes, and the description fills the rest: 1024
    // needs 1014 letters. The length must be at least 10, and the offset has to print as a single
    // digit, or the sum is wrong.
    return Mv::LinearScale(1.5, offset, QStringLiteral("mm"), QString(length - 10, u'd'));
}

// Two frames with the typed scalar TS:h, whose scales differ by frame so that every section that
// holds typed-scalar scales holds them, and a global typed scalar TS:field.
std::unique_ptr<I_Buffer> ScaledTypedScalars(const Mv::LinearScale& scale, const Mv::LinearScale& volumeScale)
{
    // The frames have 3 x 2 pixels, the size that the value loops below and the global scalar use.
    auto buffer = ImageBuffer(2, 3, 2);
    for (unsigned f = 0; f < 2; ++f) {
        I_Frame* frame = buffer->GetFrame(f);
        const int h = int(frame->AddComponent("TS:h", DT_FLOAT));
        Mv::LinearScale own = scale;
        // The offset is the frame number, 0 or 1. Either is one digit, so the record keeps the
        // length that the caller chose.
        own.setOffset(double(f));
        frame->SetComponentScale(h, own);
        for (unsigned y = 0; y < 2; ++y)
            for (unsigned x = 0; x < 3; ++x)
                frame->SetValue(h, x, y, 0, 1.5 + x + 3.0 * y + 10.0 * f);
    }
    I_AttributeVolume* volume = buffer->CreateAttributeVolume("TS:field", 3, 2, 1, 1, DT_FLOAT);
    volume->SetScaleI(volumeScale);
    // One value other than 0 in the last element is enough to tell the plane from one that was
    // never filled.
    volume->GetPlane()->SetValue(2, 1, 4.5);
    return buffer;
}

// Compares values and scales of "TS:h" in both frames and then the global scalar. It expects
// buffers made by ScaledTypedScalars: exactly two frames are visited, and the written buffer must
// hold "TS:field", as that pointer is not checked.
void ExpectSameTypedScalars(const I_Buffer& written, const I_Buffer& read)
{
    for (unsigned f = 0; f < 2; ++f) {
        const I_Frame& w = *written.GetFrame(f);
        const I_Frame& r = *read.GetFrame(f);
        EXPECT_EQ(Values(r, "TS:h", 0), Values(w, "TS:h", 0)) << f;
        ASSERT_GE(r.GetComponentIndex("TS:h"), 0);
        EXPECT_EQ(r.GetComponentScale(r.GetComponentIndex("TS:h")), w.GetComponentScale(w.GetComponentIndex("TS:h")));
    }
    // The casts drop const merely to reach the attribute for reading; neither buffer is changed.
    auto* in = dynamic_cast<I_AttributeVolume*>(const_cast<I_Buffer&>(written).GetAttribute("TS:field"));
    auto* out = dynamic_cast<I_AttributeVolume*>(const_cast<I_Buffer&>(read).GetAttribute("TS:field"));
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(out->GetPlane()->IsDifferent(in->GetPlane()));
    EXPECT_EQ(out->GetScaleI(), in->GetScaleI());
}

// One case of a scale length: how long the record is, which scalar has it, and in which layout it
// is written.
struct ScaleLength
{
    int length;
    bool onVolume; // the long scale is the global typed scalar's, else the frames' typed scalar's
    bool planeTable;
};

void PrintTo(const ScaleLength& c, std::ostream* os)
{
    *os << c.length << (c.onVolume ? " global" : " frames") << (c.planeTable ? " plane table" : " single block");
}

class TypedScalarScales : public ::testing::TestWithParam<ScaleLength>
{
};

// A record fits the 1024 bytes that hold it with its three NULs; a longer one is refused before
// anything is written, and a file that was there stays as it was.
TEST_P(TypedScalarScales, FitOrAreRefusedBeforeAnythingIsWritten)
{
    const ScaleLength& c = GetParam();
    const Mv::LinearScale scale = ScaleOfRecordLength(c.length);
    // ToRecord without a destination returns the negative of the size it needs. Checking that
    // first shows that the scale really has the intended length, so a later failure concerns the
    // writer.
    ASSERT_EQ(ScaleForm::ToRecord(scale, nullptr, 0), -c.length);
    const Mv::LinearScale plain(2.0, 0.0, QStringLiteral("m"), QString());
    // The long scale goes to one of the two scalars and a short one to the other, so the message
    // has to name the right one.
    const auto buffer = c.onVolume ? ScaledTypedScalars(plain, scale) : ScaledTypedScalars(scale, plain);
    const FileParameters parameters{{"PackType", 2}, {"PlaneTable", c.planeTable}};
    Folder folder;
    const QString path = folder.Path("s.im7");
    // The length in the message is the full record, NULs included, so 1025 is reported for the
    // smallest record that is refused.
    const QString refusal =
        c.length <= 1024 ? QString()
                         : QStringLiteral("Can't store typed scalar %1: the record of its scale needs %2 bytes, more "
                                          "than the 1024 of a buffer file.")
                               .arg(c.onVolume ? "TS:field" : "TS:h")
                               .arg(c.length);
    EXPECT_EQ(TypedScalarRefusedByExport(buffer.get(), path, parameters), refusal);
    if (refusal.isEmpty()) {
        ExportBuffer(buffer.get(), path, parameters);
        ExpectSameTypedScalars(*buffer, *Import(path));
        return;
    }
    EXPECT_EQ(MessageOf([&] { ExportBuffer(buffer.get(), path, parameters); }), refusal);
    EXPECT_TRUE(folder.Entries().isEmpty());
    // Opens a file of its own to call the writer directly. encodeName turns the path into the form
    // that fopen expects.
    FILE* file = std::fopen(QFile::encodeName(folder.Path("direct.im7")).constData(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(MessageOf([&] { WriteBufferIM7(buffer.get(), file, 2, c.planeTable); }), refusal);
    // The writer has to check the scales before it writes the header, not when it comes to the
    // section that holds them.
    EXPECT_EQ(std::ftell(file), 0L);
    std::fclose(file);
    // Deleted so that the listing at the end of the test shows the one file expected there.
    QFile::remove(folder.Path("direct.im7"));

    ExportBuffer(ImageBuffer(1).get(), path, {});
    const std::vector<std::uint8_t> before = FileBytes(path);
    EXPECT_EQ(MessageOf([&] { ExportBuffer(buffer.get(), path, parameters); }), refusal);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(folder.Entries(), QStringList{"s.im7"});
}

std::vector<ScaleLength> ScaleLengths()
{
    std::vector<ScaleLength> cases;
    // 1000, 1020 and 1024 fit, 1025 and 5000 do not. With both scalars and both layouts that makes
    // 20 cases.
    for (const int length : {1000, 1020, 1024, 1025, 5000})
        for (const bool onVolume : {false, true})
            for (const bool planeTable : {false, true})
                cases.push_back({length, onVolume, planeTable});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, TypedScalarScales, ::testing::ValuesIn(ScaleLengths()));

// Frame scales are kept in full by the frame-scale tags: long ones beside typed scalars come
// back, and so do the typed scalars behind them.
TEST(IM7Writer, LongFrameScalesBesideTypedScalarsComeBack)
{
    const Mv::LinearScale plain(2.0, 0.0, QStringLiteral("m"), QString());
    for (const bool planeTable : {false, true}) {
        const auto buffer = ScaledTypedScalars(plain, plain);
        // Far beyond the 1024 bytes that a typed scalar's scale may take. The limit does not apply
        // to frame scales, which are stored elsewhere.
        buffer->GetFrame(0)->SetScaleX(ScaleOfRecordLength(5000));
        buffer->GetFrame(1)->SetScaleY(ScaleOfRecordLength(1025, 2.0));
        Folder folder;
        ExportBuffer(buffer.get(), folder.Path("f.im7"), {{"PlaneTable", planeTable}});
        const auto back = Import(folder.Path("f.im7"));
        ExpectSameTypedScalars(*buffer, *back);
        EXPECT_EQ(back->GetFrame(0)->GetScaleX(), buffer->GetFrame(0)->GetScaleX()) << planeTable;
        EXPECT_EQ(back->GetFrame(1)->GetScaleY(), buffer->GetFrame(1)->GetScaleY()) << planeTable;
    }
    // One-choice vectors carry their enabled flags as a typed scalar next to the frame's scales.
    std::unique_ptr<I_Buffer> vectors(CreateBuffer());
    I_FrameVector2C* frame = vectors->CreateVectorFrame2C(3, 2, 1, 1, DT_FLOAT, 1, 1, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            frame->SetVector(x, y, 0, 2.5 + x, -1.0 - y, 0);
            // Disables the vector at column 2, row 0 alone. Its components are not 0, so the flag
            // must come from the stored record and cannot be derived from the values.
            frame->SetEnabled(x, y, 0, x != 2 || y != 0);
        }
    frame->SetScaleX(ScaleOfRecordLength(2000));
    Folder folder;
    ExportBuffer(vectors.get(), folder.Path("v.vc7"), {});
    const auto back = Import(folder.Path("v.vc7"));
    const auto* read = dynamic_cast<const I_FrameVector*>(back->GetFrame(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetScaleX(), frame->GetScaleX());
    EXPECT_FALSE(read->IsEnabled(2, 0, 0));
    EXPECT_TRUE(read->IsEnabled(1, 1, 0));
}

TEST(BufferFiles, DriveMappingAppliesToImportAndExport)
{
    Folder folder;
    // Maps drive Q to the scratch folder for the whole process, so a path in Windows form leads
    // there.
    RTE::FileSystem::SetLinuxDriveMapping('Q', folder.Path(QString()));
    const auto buffer = ImageBuffer(1);
    ExportBuffer(buffer.get(), QStringLiteral("Q:/mapped.im7"), {});
    EXPECT_TRUE(QFile::exists(folder.Path("mapped.im7")));
    const auto back = Import(QStringLiteral("Q:/mapped.im7"));
    EXPECT_EQ(back->GetNumberOfFrames(), 1u);
    // Sets Q back to an empty path, so that later tests do not reach this folder through it.
    RTE::FileSystem::SetLinuxDriveMapping('Q', QString());
}

TEST(BufferFiles, ImportInformationReportsTheWrittenVersion)
{
    const auto buffer = ImageBuffer(3, 4, 3);
    Folder folder;
    for (bool planeTable : {false, true}) {
        ExportBuffer(buffer.get(), folder.Path("i.im7"), {{"PlaneTable", planeTable}});
        unsigned x = 0, y = 0, z = 0, frames = 0;
        QVersionNumber version;
        // The sizes, the frame count and the version come back through references, while the
        // returned buffer belongs to the caller. The argument after the frame count asks for the
        // attributes too.
        std::unique_ptr<I_Buffer> info(GetImportInformation(folder.Path("i.im7"), x, y, z, frames, true, version));
        EXPECT_EQ(x, 4u);
        EXPECT_EQ(y, 3u);
        EXPECT_EQ(frames, 3u);
        // A plane table raises the version in the file to 10.2. The single-block file written here
        // reports none, which equals a default-made QVersionNumber.
        EXPECT_EQ(version, planeTable ? QVersionNumber(10, 2) : QVersionNumber()) << planeTable;
    }
}

TEST(BufferFiles, OlderTypesFallBackToIM7Content)
{
    const auto buffer = ImageBuffer(1, 3, 2);
    dynamic_cast<I_FrameImage*>(buffer->GetFrame(0))->SetPixel(2, 1, 0, 42);
    Folder folder;
    ExportBuffer(buffer.get(), folder.Path("a.im7"), {});
    // Gives a file of IM7 content the older extension; the import has to go by the content and not
    // by the name.
    ASSERT_TRUE(QFile::copy(folder.Path("a.im7"), folder.Path("a.img")));
    const auto back = Import(folder.Path("a.img"));
    ASSERT_EQ(back->GetNumberOfFrames(), 1u);
    // Component 0 of the frame, at column 2, row 1, plane 0: the pixel set above.
    EXPECT_EQ(back->GetFrame(0)->GetValue(0, 2, 1, 0), 42.0);
}

TEST(BufferFiles, OlderFormatsRoundTripAndCountStoredPlanes)
{
    const auto buffer = ImageBuffer(1, 3, 200);
    auto* image = dynamic_cast<I_FrameImage*>(buffer->GetFrame(0));
    // Fills the middle column with multiples of 3 up to 597, which need more than a byte.
    for (unsigned y = 0; y < 200; ++y)
        image->SetPixel(1, y, 0, y * 3);
    image->CreateMask();
    Folder folder;
    for (const char* name : {"o.img", "o.dez"}) {
        for (bool img : {false, true}) {
            // The "IMG" parameter is tried with both extensions, so the first byte, 18 or 19, is
            // shown to follow the parameter and not the file name.
            ExportBuffer(buffer.get(), folder.Path(name), {{"IMG", img}});
            const std::vector<std::uint8_t> bytes = FileBytes(folder.Path(name));
            ASSERT_GE(bytes.size(), 256u);
            EXPECT_EQ(bytes[0], img ? 18 : 19);
            EXPECT_EQ(bytes[33], '7');
            // Both fields are 16 bits with the low byte first. Each holds 200, the rows of the
            // image, although the frame has a mask as well.
            EXPECT_EQ(bytes[10] | bytes[11] << 8, 200);
            EXPECT_EQ(bytes[16] | bytes[17] << 8, 200);
            const auto back = Import(folder.Path(name));
            ASSERT_EQ(back->GetNumberOfFrames(), 1u);
            EXPECT_EQ(Values(*back->GetFrame(0), "PIXEL", 0), Values(*image, "PIXEL", 0));
        }
    }
}

TEST(BufferFiles, OlderVectorFileRoundTrip)
{
    const auto buffer = MakeBuffer(Kind::Vector2Four, 3);
    Folder folder;
    // The older files hold no typed scalars: one is refused, and the vectors come back without it.
    EXPECT_EQ(MessageOf([&] { ExportBuffer(buffer.get(), folder.Path("v.vec"), {}); }),
              QStringLiteral("Can't export the component \"TS:height\" of frame 0 to VEC: the older buffer "
                             "files hold no typed scalars."));
    EXPECT_TRUE(folder.Entries().isEmpty());
    // Takes the refused component out of both frames, after which the same buffer can be written.
    for (unsigned f = 0; f < buffer->GetNumberOfFrames(); ++f)
        buffer->GetFrame(f)->RemoveComponentByName("TS:height");
    ExportBuffer(buffer.get(), folder.Path("v.vec"), {});
    const auto back = Import(folder.Path("v.vec"));
    ASSERT_EQ(back->GetNumberOfFrames(), 2u);
    // Looks at the last frame and plane and at the first and the fourth choice, the corners where
    // a wrong offset would show.
    for (const char* name : {"U0", "V0", "U3", "V3", "ACTIVE_CHOICE"})
        EXPECT_EQ(Values(*back->GetFrame(1), name, 1), Values(*buffer->GetFrame(1), name, 1)) << name;
}

TEST(BufferFiles, ImportRefusesUnknownTypes)
{
    // Neither path exists, yet the message is about the type: the extension is judged before the
    // file is opened. It is reported in upper case, and as an empty text if there is none.
    EXPECT_EQ(MessageOf([] { Import(QStringLiteral("/nonexistent/noext")); }),
              QStringLiteral("Can't read files of type ''"));
    EXPECT_EQ(MessageOf([] { Import(QStringLiteral("/nonexistent/a.tif")); }),
              QStringLiteral("Can't read files of type 'TIF'"));
}

TEST(BufferFiles, FileTypesAreListedUntilUnload)
{
    std::vector<QString> names;
    for (const auto& [name, description] : GetListOfFiletypes())
        names.push_back(name);
    // The order of the list is part of the expectation, not just its content.
    EXPECT_EQ(names, (std::vector<QString>{"IM7", "VC7", "IMG", "DEZ", "VEC"}));
    // The name is accepted in lower case, but not with the dot in front.
    EXPECT_TRUE(IsFiletypeAvailable(QStringLiteral("vc7")));
    EXPECT_FALSE(IsFiletypeAvailable(QStringLiteral(".vc7")));
    DeregisterFileTypes();
    EXPECT_TRUE(GetListOfFiletypes().empty());
    // Registers the types again, because other tests in the process need them. The count of 5
    // shows that they are neither lost nor doubled.
    RegisterFileTypes();
    EXPECT_EQ(GetListOfFiletypes().size(), 5u);
}

} // namespace

// A read buffer describes the place it was read from: stale load and path-value attributes go,
// the name=value parts of the new path come back; the header information does so only with attributes.
TEST(BufferFiles, ImportRefreshesLoadAndPathValueAttributes)
{
    Folder folder;
    // The folder's name contains speed=5.2 and T=300, separated by underscores, which the import
    // has to turn into attributes.
    ASSERT_TRUE(QDir().mkpath(folder.Path("Run_speed=5.2_T=300")));
    const QString path = folder.Path("Run_speed=5.2_T=300/B00001.im7");
    const auto buffer = ImageBuffer(1);
    C_BufferAttributes written(buffer.get());
    // Three stale entries: one about an earlier load, one whose name occurs in the new path with
    // another value, and one whose name does not occur there.
    written.SetString("LoadSet", QStringLiteral("old set"));
    written.SetString("ExpPathValue_speed", QStringLiteral("1"));
    written.SetString("ExpPathValue_old", QStringLiteral("x"));
    ExportBuffer(buffer.get(), path, {});

    enum class Read { Import, InformationWithAttributes, InformationWithout };
    for (const Read read : {Read::Import, Read::InformationWithAttributes, Read::InformationWithout}) {
        SCOPED_TRACE(int(read));
        std::unique_ptr<I_Buffer> back;
        if (read == Read::Import) {
            back = Import(path);
        } else {
            unsigned x = 0, y = 0, z = 0, frames = 0;
            QVersionNumber version;
            // Reads the header information with or without attributes, depending on the round;
            // reset takes over the buffer.
            back.reset(GetImportInformation(path, x, y, z, frames, read == Read::InformationWithAttributes, version));
        }
        const C_BufferAttributes attributes(back.get());
        // Without attributes the path values are not filled in either, so there is nothing more to
        // compare.
        if (read == Read::InformationWithout) {
            EXPECT_EQ(attributes.Get("ExpPathValue_T"), nullptr);
            continue;
        }
        EXPECT_EQ(attributes.Get("LoadSet"), nullptr);
        EXPECT_EQ(attributes.Get("ExpPathValue_old"), nullptr);
        // The value from the path replaces the stale "1"; the entry without a counterpart in the
        // path has gone.
        EXPECT_EQ(attributes.GetString("ExpPathValue_speed"), QStringLiteral("5.2"));
        EXPECT_EQ(attributes.GetString("ExpPathValue_T"), QStringLiteral("300"));
        EXPECT_EQ(attributes.GetString("LoadFile"), path);
    }
}

// A vector of four choices keeps its enabled flag and active choice in one value of the single
// data block: the states that a value gives back come back from the IM7/VC7 and the older
// reader, the others are refused naming the vector before anything is written; the plane
// table stores both planes and takes every state.
TEST(IM7Writer, VectorStatesComeBackOrAreRefusedNamingTheVector)
{
    struct State
    {
        bool enabled;
        int choice;
        // Whether the single data block can give this state back. The plane table takes every
        // state, so the flag does not matter there.
        bool inOneBlock;
    };
    // A disabled vector fits with choice 0 alone, an enabled one with -1 ... 999999. The entries
    // 999999 and 1000000 lie on both sides of the upper limit, -1 and -2 on both sides of the
    // lower.
    const State states[] = {{false, 0, true},     {false, 3, false},     {false, -1, false},
                            {true, -1, true},     {true, 0, true},       {true, 3, true},
                            {true, 7, true},      {true, 999999, true},  {true, 1000000, false},
                            {true, -2, false}};
    struct Road
    {
        const char* file;
        FileParameters parameters;
        bool planeTable;
    };
    const Road roads[] = {{"v.vc7", {{"PackType", 0}}, false},
                          {"v.vc7", {{"PackType", 2}}, false},
                          {"v.vec", {}, false},
                          {"v.vc7", {{"PlaneTable", true}}, true}};
    Folder folder;
    for (const Road& road : roads)
        for (const State& state : states) {
            SCOPED_TRACE(std::string(road.file) + (road.planeTable ? " plane table" : "") + ": "
                         + (state.enabled ? "enabled " : "disabled ") + std::to_string(state.choice));
            const QString path = folder.Path(QString::fromLatin1(road.file));
            std::unique_ptr<I_Buffer> buffer(CreateBuffer());
            I_FrameVector2C* frame = buffer->CreateVectorFrame2C(2, 1, 1, 4, DT_FLOAT, 1, 1, 1);
            // Exported before the states are set, while the frame is as it was created, so that a
            // file exists whose bytes a refusal must not change.
            ExportBuffer(buffer.get(), path, {});
            frame->SetVector(0, 0, 0, 1.0, 2.0, 0);
            frame->SetEnabled(0, 0, 0, state.enabled);
            frame->SetActiveChoice(0, 0, 0, state.choice);
            // The second vector has an ordinary state. It must come back unharmed, and a refusal
            // must name column 0 and not this one.
            frame->SetEnabled(1, 0, 0, true);
            frame->SetActiveChoice(1, 0, 0, 1);
            const std::vector<std::uint8_t> old = FileBytes(path);
            if (!state.inOneBlock && !road.planeTable) {
                const QString refusal = FramesLeftOutOfExport(buffer.get(), path, road.parameters);
                // Adding 2 to the file name skips "v." and leaves the extension, which the message
                // shows in upper case.
                EXPECT_TRUE(refusal.startsWith(QStringLiteral("Can't export frame 0 to %1: its vector at column 0, "
                                                              "row 0, plane 0 is %2 with the active choice %3")
                                                   .arg(QString::fromLatin1(road.file + 2).toUpper())
                                                   .arg(state.enabled ? "enabled" : "disabled")
                                                   .arg(state.choice)))
                    << refusal.toStdString();
                // The message names the layout that holds the state, where the file type has one.
                EXPECT_TRUE(refusal.endsWith(road.file == std::string("v.vec")
                                                 ? QStringLiteral(", or write it to a VC7 file in the plane-table "
                                                                  "layout (the export's \"PlaneTable\").")
                                                 : QStringLiteral(", or write the plane-table layout (the export's "
                                                                  "\"PlaneTable\").")))
                    << refusal.toStdString();
                EXPECT_EQ(MessageOf([&] { ExportBuffer(buffer.get(), path, road.parameters); }), refusal);
                EXPECT_EQ(FileBytes(path), old);
            }
            // A caller that picks no layout gets the plane table for these states alone.
            FileParameters picked = road.parameters;
            // Works on a copy, so the export below still uses the road's own parameters.
            PickPlaneTableForVectorStates(buffer.get(), path, picked);
            // The key is looked for first, because reading it when absent would throw.
            const bool pickedTable = picked.count("PlaneTable") && std::get<bool>(picked.at("PlaneTable"));
            // The table is chosen where the road asks for it already, and otherwise just for a
            // state that the single block cannot hold. The older file has no such layout, so
            // nothing is picked there.
            EXPECT_EQ(pickedTable, road.planeTable || (!state.inOneBlock && road.file != std::string("v.vec")));
            if (!state.inOneBlock && !road.planeTable)
                continue;
            ExportBuffer(buffer.get(), path, road.parameters);
            const auto back = Import(path);
            const auto& read = dynamic_cast<const I_FrameVector&>(*back->GetFrame(0));
            EXPECT_EQ(read.IsEnabled(0, 0, 0), state.enabled);
            EXPECT_EQ(read.GetActiveChoice(0, 0, 0), state.choice);
            EXPECT_TRUE(read.IsEnabled(1, 0, 0));
            EXPECT_EQ(read.GetActiveChoice(1, 0, 0), 1);
        }
}

// No file holds the active choice of a vector of one choice, and the older vector files hold no
// enabled flag of it either: there a vector reads back enabled exactly where a component is other
// than 0, so a disabled one must hold 0 (an enabled one of 0 reads back disabled, as the readers
// of these files have always taken it). The states that a file gives back come back; the others
// are refused naming the frame and the vector before anything is written, by the export and by
// the writer of the file type alike.
TEST(IM7Writer, OneChoiceVectorStatesComeBackOrAreRefusedNamingTheVector)
{
    // One state of a vector together with what each file type makes of it. The three flags are
    // separate, because a state can be held by the VC7 file and refused by the older one.
    struct State
    {
        const char* what;
        bool enabled;
        int choice;
        float held; // the last component; the others are 0
        bool inOlderFile;
        bool inFile;
        bool enabledFromOlderFile;
    };
    // NaN counts as different from 0, so the older readers would take such a vector for enabled.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // "enabled and 0" is accepted by the older file although it reads back disabled, which is why
    // the last flag exists. Any active choice but 0 is refused by every file type.
    const State states[] = {{"enabled", true, 0, 1.5f, true, true, true},
                            {"disabled and 0", false, 0, 0.0f, true, true, false},
                            {"disabled holding a component", false, 0, -2.0f, false, true, false},
                            {"disabled holding NaN", false, 0, nan, false, true, false},
                            {"enabled and 0", true, 0, 0.0f, true, true, false},
                            {"enabled without a choice", true, -1, 1.5f, false, false, true},
                            {"enabled with the choice 1", true, 1, 1.5f, false, false, true},
                            {"enabled and marked 4", true, 4, 1.5f, false, false, true},
                            {"disabled with the choice 2", false, 2, 0.0f, false, false, false}};
    struct Road
    {
        const char* file;
        FileParameters parameters;
    };
    const Road roads[] = {{"v.vc7", {{"PackType", 0}}},
                          {"v.vc7", {{"PackType", 2}}},
                          {"v.vc7", {{"PackType", 2}, {"PlaneTable", true}}},
                          {"v.vec", {}}};
    Folder folder;
    int n = 0;
    for (const bool three : {false, true})
        for (const unsigned depth : {1u, 2u})
            for (const Road& road : roads)
                for (const State& state : states) {
                    const bool older = road.file == std::string("v.vec");
                    const bool planeTable = road.parameters.count("PlaneTable") != 0;
                    SCOPED_TRACE(std::string(three ? "3C " : "2C ") + std::to_string(depth) + " planes, " + road.file
                                 + (planeTable ? " plane table: " : ": ") + state.what);
                    // The vector under test lies in the last plane, so with two planes a check of
                    // plane 0 alone would not find it.
                    const unsigned z = depth - 1;
                    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
                    for (unsigned f = 0; f < 2; ++f) {
                        // The cast gives both branches of the conditional one pointer type, since
                        // the 2C and 3C frames have different ones.
                        I_FrameVector* frame =
                            three ? static_cast<I_FrameVector*>(buffer->CreateVectorFrame3C(2, 1, depth, 1, DT_FLOAT, 1, 1, 1))
                                  : buffer->CreateVectorFrame2C(2, 1, depth, 1, DT_FLOAT, 1, 1, 1);
                        for (unsigned p = 0; p < depth; ++p)
                            for (unsigned x = 0; x < 2; ++x) {
                                if (three)
                                    dynamic_cast<I_FrameVector3C*>(frame)->SetVector(x, 0, p, 1.0, 2.0, 3.0, 0);
                                else
                                    dynamic_cast<I_FrameVector2C*>(frame)->SetVector(x, 0, p, 1.0, 2.0, 0);
                                // All vectors start enabled and with components other than 0, a
                                // state that every file holds. The one changed below is then the
                                // only cause of a refusal.
                                frame->SetEnabled(int(x), 0, int(p), true);
                            }
                    }
                    auto* frame = dynamic_cast<I_FrameVector*>(buffer->GetFrame(1));
                    const int last = frame->GetComponentIndex(three ? "W0" : "V0");
                    // Two-component frames have no W0, for which the index is negative and is
                    // passed over. All components but the last become 0, so a check that looks at
                    // U alone misses the one that counts.
                    for (const char* name : {"U0", "V0", "W0"})
                        if (const int c = frame->GetComponentIndex(name); c >= 0)
                            frame->SetValue(c, 1, 0, z, c == last ? double(state.held) : 0.0);
                    frame->SetEnabled(1, 0, int(z), state.enabled);
                    frame->SetActiveChoice(1, 0, int(z), state.choice);

                    // The running number gives each case its own file, so the older content
                    // compared after a refusal is the one written just before.
                    const QString path = folder.Path(QStringLiteral("%1-%2").arg(++n).arg(QLatin1String(road.file)));
                    ExportBuffer(ImageBuffer(1).get(), path, {});
                    const std::vector<std::uint8_t> old = FileBytes(path);
                    const QString format = older ? QStringLiteral("VEC") : QStringLiteral("VC7");
                    const bool back = older ? state.inOlderFile : state.inFile;
                    if (!back) {
                        const QString at = QStringLiteral("its vector at column 1, row 0, plane %1 is ").arg(z);
                        // A choice other than 0 is reported first, even for a disabled vector; the
                        // reason about the enabled flag applies with the choice 0.
                        const QString why =
                            state.choice != 0
                                ? QStringLiteral("%1 with the active choice %2, and a file holds no active choice of "
                                                 "one-choice vectors, which read back with the choice 0: give it that.")
                                      .arg(state.enabled ? "enabled" : "disabled")
                                      .arg(state.choice)
                                : QStringLiteral("disabled and holds a component other than 0, and the older vector "
                                                 "files hold no enabled flag of one-choice vectors, which read back "
                                                 "enabled where a component is other than 0 (NaN too): make its "
                                                 "components 0, or write it to a VC7 file.");
                        // The name of the format is a parameter, because the writer of the older
                        // files says "IMG/DEZ/VEC" where the export says "VEC". The rest of the
                        // message is the same.
                        auto refusal = [&](const QString& name) {
                            return QStringLiteral("Can't export frame 1 to %1: ").arg(name) + at + why;
                        };
                        EXPECT_EQ(FramesLeftOutOfExport(buffer.get(), path, road.parameters), refusal(format));
                        EXPECT_EQ(MessageOf([&] { ExportBuffer(buffer.get(), path, road.parameters); }),
                                  refusal(format));
                        EXPECT_EQ(FileBytes(path), old);
                        // The writer of the file type refuses it too, before its first byte.
                        std::FILE* direct = std::tmpfile();
                        ASSERT_NE(direct, nullptr);
                        if (older)
                            EXPECT_EQ(MessageOf([&] { WriteOldHeader(buffer.get(), false); }),
                                      refusal(QStringLiteral("IMG/DEZ/VEC")));
                        else
                            EXPECT_EQ(MessageOf([&] {
                                          // The roads to VC7 all give a pack type, so the lookup
                                          // finds one; the road to the older file takes the other
                                          // branch.
                                          WriteBufferIM7(buffer.get(), direct, std::get<int>(road.parameters.at("PackType")),
                                                         planeTable);
                                      }),
                                      refusal(format));
                        EXPECT_EQ(std::ftell(direct), 0);
                        std::fclose(direct);
                        continue;
                    }
                    EXPECT_EQ(FramesLeftOutOfExport(buffer.get(), path, road.parameters), QString());
                    ExportBuffer(buffer.get(), path, road.parameters);
                    const auto read = Import(path);
                    ASSERT_EQ(read->GetNumberOfFrames(), 2u);
                    const auto& vector = dynamic_cast<const I_FrameVector&>(*read->GetFrame(1));
                    // The older file derives the flag from the components, so its expectation is a
                    // column of its own; the VC7 file returns what was set.
                    EXPECT_EQ(vector.IsEnabled(1, 0, int(z)), older ? state.enabledFromOlderFile : state.enabled);
                    EXPECT_EQ(vector.GetActiveChoice(1, 0, int(z)), state.choice);
                    const float value = float(vector.GetValue(vector.GetComponentIndex(three ? "W0" : "V0"), 1, 0, z));
                    // NaN is not equal to itself, so it needs the second condition. The value is
                    // reduced to float first, the type in which it was set.
                    EXPECT_TRUE(value == state.held || (std::isnan(value) && std::isnan(state.held))) << value;
                    // The neighbour in the same row and plane must be enabled with its U of 1 as
                    // before.
                    EXPECT_TRUE(vector.IsEnabled(0, 0, int(z)));
                    EXPECT_EQ(vector.GetValue(vector.GetComponentIndex("U0"), 0, 0, z), 1.0);
                }
}

// What a read of the file written sets the names to that describe the file: a buffer that came
// from no read (as inscribe's) passes those values, which come back, and any other is refused;
// the roads of the library pass the names as a read gives them to every buffer.
TEST(BufferFiles, NamesThatAReadSetsAnewPassWithTheValuesTheReadGives)
{
    // One way to write a file, with the values that a read of it gives to the four names. A null
    // pointer marks a name that this file type or layout treats like any other attribute.
    struct Case
    {
        const char* file;
        FileParameters parameters;
        const char* packType;
        const char* version; // none for the older files, whose read gives the tag back
        const char* frameTable; // the mark of a plane table, none where a read gives the tag back
    };
    // The version is 0.0 for plain pack types 0 and 2 and becomes 10.2 with pack type 20 or with
    // the plane table.
    const Case cases[] = {{"a.im7", {{"PackType", 0}}, "0", "0.0", nullptr},
                          {"a.im7", {{"PackType", 2}}, "2", "0.0", nullptr},
                          {"a.im7", {{"PackType", 20}}, "20", "10.2", nullptr},
                          {"a.im7", {{"PackType", 2}, {"PlaneTable", true}}, "2", "10.2", "1"},
                          {"a.dez", {}, "1", nullptr, nullptr},
                          {"a.img", {{"IMG", true}}, "0", nullptr, nullptr}};
    Folder folder;
    for (const Case& c : cases) {
        const QString path = folder.Path(QString::fromLatin1(c.file));
        SCOPED_TRACE(c.file + std::string(" pack type ") + c.packType);
        const auto buffer = ImageBuffer(1);
        C_BufferAttributes attributes(buffer.get());
        // The read stores the path after the drive mapping, so the same conversion is applied
        // here.
        attributes.SetString(Attr::loadFile, RTE::FileSystem::LinuxDriveMapping(path));
        attributes.SetString(Attr::headerPackType, QString::fromLatin1(c.packType));
        if (c.version)
            attributes.SetString(Attr::headerMinimalVersion, QString::fromLatin1(c.version));
        if (c.frameTable)
            attributes.SetString(Attr::headerFrameTable, QString::fromLatin1(c.frameTable));
        // The last argument turns on the strict check of these names. With exactly the values that
        // a read would give it finds nothing to refuse.
        EXPECT_EQ(AttributeRefusedByExport(buffer.get(), path, c.parameters, true), QString());
        ExportBuffer(buffer.get(), path, c.parameters);
        const auto back = Import(path);
        C_BufferAttributes read(back.get());
        EXPECT_EQ(read.GetString(Attr::loadFile), RTE::FileSystem::LinuxDriveMapping(path));
        EXPECT_EQ(read.GetString(Attr::headerPackType), QString::fromLatin1(c.packType));
        if (c.version) {
            EXPECT_EQ(read.GetString(Attr::headerMinimalVersion), QString::fromLatin1(c.version));
        }
        if (c.frameTable) {
            EXPECT_EQ(read.GetString(Attr::headerFrameTable), QString::fromLatin1(c.frameTable));
        }
        for (const Attr::Name* name :
             {&Attr::loadFile, &Attr::headerPackType, &Attr::headerMinimalVersion, &Attr::headerFrameTable}) {
            const std::string& stored = *name;
            const auto caller = ImageBuffer(1);
            // The buffer has this one attribute with a text that no read would produce; the
            // temporary accessor writes it into the buffer.
            C_BufferAttributes(caller.get()).SetString(stored, QStringLiteral("my note"));
            const QString refusal = AttributeRefusedByExport(caller.get(), path, c.parameters, true);
            // Names without an expectation in the table come back from such a file as they were
            // stored, so even "my note" is allowed there. The comparison of addresses works
            // because the list holds pointers to those very constants.
            if ((!c.version && name == &Attr::headerMinimalVersion)
                || (!c.frameTable && name == &Attr::headerFrameTable)) {
                EXPECT_EQ(refusal, QString()) << stored;
                continue;
            }
            EXPECT_TRUE(refusal.startsWith(QStringLiteral("Can't export the buffer attribute \"%1\" to %2: a read ")
                                               .arg(QString::fromStdString(stored))
                                               .arg(QString::fromLatin1(c.file + 2).toUpper())))
                << refusal.toStdString();
            // Without the strict check the same buffer passes, since the name is then taken as a
            // leftover of an earlier read that the next one will replace.
            EXPECT_EQ(AttributeRefusedByExport(caller.get(), path, c.parameters), QString()) << stored;
        }
    }
}

// Every read of an IM7 file gives its first frames the acquisition time as the array "Acq.Time",
// which the older files cannot hold: a conversion says so and what to do, and does it then.
TEST(BufferFiles, AConversionToTheOlderFilesNamesTheTimesThatTheReadMade)
{
    Folder folder;
    ExportBuffer(ImageBuffer(2).get(), folder.Path("a.im7"), {});
    // The arrays in question are not set by the test: the import adds them, so a plain read
    // followed by a write to an older type is enough to meet the refusal.
    const auto read = Import(folder.Path("a.im7"));
    for (const char* older : {"a.img", "a.dez"}) {
        EXPECT_EQ(MessageOf([&] { ExportBuffer(read.get(), folder.Path(QString::fromLatin1(older)), {}); }),
                  QStringLiteral("Can't export the attribute \"Acq.Time\" of frame 0 to %1: the older buffer files "
                                 "hold arrays of one row of float, int or unsigned short values only; a read of IM7 "
                                 "and VC7 files makes this array of the acquisition time of each of the first 32 "
                                 "frames, which the older files do not hold: delete it from the frames to write the "
                                 "rest.")
                      .arg(QString::fromLatin1(older + 2).toUpper()));
        // The check comes before the file is created, so no empty file remains under the older
        // name.
        EXPECT_FALSE(QFile::exists(folder.Path(QString::fromLatin1(older))));
    }
    // Does what the message advises, for all frames, since the array of any one of them would be
    // refused again. After that the same buffer can be written, and both frames come back.
    for (unsigned f = 0; f < read->GetNumberOfFrames(); ++f)
        read->GetFrame(f)->RemoveAttribute(Attr::acqTime);
    ExportBuffer(read.get(), folder.Path("a.dez"), {});
    EXPECT_EQ(Import(folder.Path("a.dez"))->GetNumberOfFrames(), 2u);
}

} // namespace im7_writer_test_file
