/*
 * Builds IM7 files (and some with older headers) byte by byte in memory, reads them through a
 * temporary stream, and compares the resulting buffer, or the exception's message, with expected
 * values. HeaderFields with SingleBlockFile covers files of one data block; FileAssembler covers
 * files whose sections are found by position, where Append gives the position of what it wrote,
 * AppendSection files it under a numbered entry of the offset table, and Finish closes the file.
 * Tests that bound memory run the read in a child process or measure the heap around it.
 * Expectations are mostly traced from the layout: frames outermost, then components or vector
 * slots, then z, y and x.
 */
#include "IM7FileBuilder.h"
#include "OldFileBuilder.h"

#include "Keel/Exception.h"
#include "Keel/tests/ChildPeakMemory.h"
#include "Stratum/Buffer2File.IM7/BufferIM7Reader.h"
#include "Stratum/Buffer2File.IM7/IM7Layout.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_FrameVector3C.h"
#include "Stratum/I_PlaneBase.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

namespace im7_reader_test_file {

using namespace BufferApi;
using namespace im7test;

namespace {

// A temporary file holding the bytes, positioned at its start.
struct TempFile
{
    // The stream is opened in the initializer list and stays with this object until the destructor
    // closes it. A copy would close the same stream twice, so pass it by its file member and do
    // not copy it.
    explicit TempFile(const Bytes& bytes) : file(std::tmpfile())
    {
        // An empty Bytes is a fixture of its own, and the data pointer of an empty vector may be
        // null, so nothing is written then.
        if (bytes.size())
            std::fwrite(bytes.data().data(), 1, bytes.size(), file);
        // Besides going back to the start, the repositioning is what C requires between writing to
        // a stream and reading from it.
        std::rewind(file);
    }
    ~TempFile() { std::fclose(file); }
    FILE* file;
};

// Goes the way of a full read, including the caller's parameters. The stream is closed when the
// function returns, so whatever a test looks at afterwards has to come from the buffer alone.
std::unique_ptr<I_Buffer> Read(const Bytes& bytes, const RTE::PluginParameters& parameters = {})
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    TempFile file(bytes);
    C_BufferIM7Reader::ReadBuffer(buffer.get(), file.file, parameters);
    return buffer;
}

// Reads for header information. The sizes come back through a reference and not as the result, so
// they can be looked at even when the read throws. The attributes flag decides whether the tags of
// an IM7 file are read; the frames get small sizes, as HeaderInformation checks, and the real ones
// stand in sizes.
std::unique_ptr<I_Buffer> ReadInfo(const Bytes& bytes, bool attributes, IM7HeaderSizes& sizes)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    TempFile file(bytes);
    ReadBufferIM7(buffer.get(), file.file, false, attributes, false, false, sizes);
    return buffer;
}

// Gives an empty string both for an attribute that does not exist and for one that is not text.
// Tests that need to prove absence therefore compare GetAttribute with nullptr instead.
QString Text(const I_Buffer& buffer, const std::string& name)
{
    auto* text = dynamic_cast<I_Attribute<QString>*>(buffer.GetAttribute(name));
    return text ? text->Get() : QString();
}

QString Text(const I_Frame& frame, const std::string& name)
{
    auto* text = dynamic_cast<I_Attribute<QString>*>(frame.GetAttribute(name));
    return text ? text->Get() : QString();
}

// The message of the RTE::Exception that reading throws; empty when it reads.
QString ReadFailure(const Bytes& bytes, const RTE::PluginParameters& parameters = {})
{
    try {
        Read(bytes, parameters);
    } catch (const RTE::Exception& e) {
        // Just RTE::Exception counts as a refusal. Another exception, such as std::bad_alloc from
        // an unchecked size, passes through here and fails the test that called.
        return e.message();
    }
    return QString();
}

// Flattens one plane row by row with x running fastest, the order in which the fixtures list their
// values, so a result can be compared with a plain list. The component must exist: an unknown name
// gives a negative index, and the plane is used without a check.
std::vector<double> PlaneValues(const I_Frame& frame, const std::string& component, unsigned z = 0)
{
    std::vector<double> values;
    const I_PlaneBase* plane = frame.GetPlane(frame.GetComponentIndex(component), z);
    for (unsigned y = 0; y < plane->GetHeight(); ++y)
        for (unsigned x = 0; x < plane->GetWidth(); ++x)
            values.push_back(plane->GetValue(x, y));
    return values;
}

TEST(IM7Reader, SmallestFileIsTheWorkedExample)
{
    // The 754 bytes are a header of 256, four 16-bit pixels (8), the tags (234) and an offset
    // table of 256. The tags thus begin at 256 + 8 = 264, which is the value expected in the
    // table's entry 0.
    const Bytes file = SmallestFile();
    ASSERT_EQ(file.size(), 754u);
    std::uint64_t extendedHeader;
    // The offset table starts at 754 - 256 = 498, and its first 8-byte entry gives the position of
    // the extended header. Copying the bytes avoids a misaligned access; the comparison relies on
    // a little-endian host.
    std::memcpy(&extendedHeader, file.data().data() + 498, 8);
    EXPECT_EQ(extendedHeader, 264u);

    const auto buffer = Read(file);
    ASSERT_EQ(buffer->GetNumberOfFrames(), 1u);
    const I_Frame* frame = buffer->GetFrame(0);
    EXPECT_EQ(frame->GetDataType(), DT_WORD);
    EXPECT_EQ(frame->GetSizeX(), 2u);
    EXPECT_EQ(frame->GetSizeY(), 2u);
    EXPECT_EQ(frame->GetSizeZ(), 1u);
    EXPECT_EQ(PlaneValues(*frame, "PIXEL"), (std::vector<double>{1, 2, 3, 4}));
    for (const Mv::LinearScale* scale : {&frame->GetScaleX(), &frame->GetScaleY(), &frame->GetScaleZ()}) {
        EXPECT_EQ(scale->getUnit(), "pixel");
        EXPECT_EQ(scale->getFactor(), 1.0);
        EXPECT_EQ(scale->getOffset(), 0.0);
    }
    EXPECT_EQ(frame->GetScaleI().getUnit(), "counts");
    EXPECT_EQ(Text(*buffer, "_Header_PackType"), "0");
    EXPECT_EQ(Text(*buffer, "_Header_MinimalVersion"), "0.0");
    // Parts that the file does not have leave no attribute at all, rather than an empty one. Text
    // could not tell the two apart, hence the pointer comparisons.
    EXPECT_EQ(buffer->GetAttribute("_Comment"), nullptr);
    EXPECT_EQ(buffer->GetAttribute("_Header_FrameTable"), nullptr);
    EXPECT_EQ(frame->GetAttribute("COMPONENT_INDEX"), nullptr);
    EXPECT_FALSE(frame->HasMask());
}

// The file is a function and not a value, so that its bytes are built when the case runs and not
// while the parameters are registered. The message is compared as a whole, since the texts are
// what tells one check from another.
struct RefusalCase
{
    const char* name;
    std::function<Bytes()> file;
    const char* message;
};

// GoogleTest finds this overload by its argument type and prints the case's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class IM7Refusal : public testing::TestWithParam<RefusalCase>
{
};

// Changes the default header and leaves the data block at four words, whatever sizes the change
// sets. A refusal then comes from the header fields and not from a block made to fit them.
Bytes WithHeader(const std::function<void(HeaderFields&)>& change)
{
    HeaderFields h;
    change(h);
    return SingleBlockFile(h, Words({1, 2, 3, 4}));
}

// Some cases break two rules at once to pin the order of the checks. Kind 5 with the sparse field
// set reports the kind, sparse with format 7 reports sparse, and format -1 with depth 0 reports
// the format: so kind comes before sparse, sparse before format, format before size. Moving a
// check in the reader changes which message these files give.
TEST_P(IM7Refusal, GivesTheMessageOfTheFirstFailingCheck)
{
    EXPECT_EQ(ReadFailure(GetParam().file()), QString::fromUtf8(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    CheckOrder, IM7Refusal,
    testing::Values(
        RefusalCase{"Empty", [] { return Bytes(); }, "Invalid header."},
        RefusalCase{"Short255", [] { Bytes b; b.Zeros(255); return b; }, "Invalid header."},
        RefusalCase{"OldSparse", [] {
                        // The expected text starts with IMG/DEZ/VEC, unlike the one for an IM7
                        // header with its sparse field set, so the message also shows that the
                        // file took the path for older headers.
                        OldHeaderFields sparse;
                        sparse.kind = 21;
                        return OldFile(sparse, Words({1, 2, 3, 4}));
                    },
                    "IMG/DEZ/VEC Sparse buffers retired, please use NoRix 7!"},
        RefusalCase{"OldTruncatedBlock", [] { return OldHeader({}).Append(Words({1, 2})); },
                    "File corrupt with incomplete data"},
        RefusalCase{"OtherKind", [] { return WithHeader([](HeaderFields& h) { h.kind = 2; }); }, "File not of type IM7."},
        RefusalCase{"NegativeKind", [] { return WithHeader([](HeaderFields& h) { h.kind = -1; }); },
                    "File not of type IM7."},
        RefusalCase{"KindBeforeSparse",
                    [] { return WithHeader([](HeaderFields& h) { h.kind = 5; h.sparse = 1; }); },
                    "File not of type IM7."},
        RefusalCase{"FrameSizeTable",
                    [] {
                        // Entry 10 of the offset table gives the position of the frame-size table.
                        // Entries take 8 bytes, so in the smallest file this one lies at 498 + 80
                        // = 578. Position 300 falls among the tags, which run from 264 to 498, so
                        // the entry points at bytes that are no size table.
                        Bytes b = SmallestFile();
                        b.Patch(b.size() - 256 + 8 * 10, 300, 8);
                        return b;
                    },
                    "File corrupt with incomplete data"},
        RefusalCase{"Sparse", [] { return WithHeader([](HeaderFields& h) { h.sparse = 1; }); },
                    "Sparse buffers retired, please use NoRix 7!"},
        RefusalCase{"SparseBeforeFormat",
                    [] { return WithHeader([](HeaderFields& h) { h.sparse = 1; h.format = 7; }); },
                    "Sparse buffers retired, please use NoRix 7!"},
        RefusalCase{"UnknownFormat", [] { return WithHeader([](HeaderFields& h) { h.format = 7; }); },
                    "Can't read this data format yet."},
        RefusalCase{"FormatBeforeSize",
                    [] { return WithHeader([](HeaderFields& h) { h.format = -1; h.sizeZ = 0; }); },
                    "Can't read this data format yet."},
        RefusalCase{"ZeroDepth", [] { return WithHeader([](HeaderFields& h) { h.sizeZ = 0; }); },
                    "Frame size invalid."},
        RefusalCase{"ZeroFrames", [] { return WithHeader([](HeaderFields& h) { h.frames = 0; }); },
                    "Frame size invalid."},
        RefusalCase{"NegativeWidth", [] { return WithHeader([](HeaderFields& h) { h.sizeX = -2; }); },
                    "Frame size invalid."},
        RefusalCase{"PackType21",
                    [] {
                        Bytes b = SmallestFile();
                        // The pack type is the 16-bit field at offset 2. LZ4 has number 20, so 21
                        // lies just past it.
                        b.Patch(2, 21, 2);
                        return b;
                    },
                    "Can't decompress this format yet."},
        RefusalCase{"NegativePackType",
                    [] {
                        Bytes b = SmallestFile();
                        // Read as a signed 16-bit number 0xFFFF is -1: a range check with an upper
                        // limit alone would let it through.
                        b.Patch(2, 0xFFFF, 2);
                        return b;
                    },
                    "Can't decompress this format yet."},
        RefusalCase{"DataCut",
                    [] {
                        Bytes b;
                        // The default header announces 2 x 2 words, which are 8 bytes, and 4
                        // follow.
                        b.Append(Header(HeaderFields{})).I16(1).I16(2);
                        return b;
                    },
                    "File corrupt with incomplete data"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Callers that ask for header information get the sizes as stored even if a later check refuses
// them. The reader must therefore fill in sizes before it validates them; the depth of 0 is
// reported here and also causes the exception.
TEST(IM7Reader, ZeroSizeIsReportedBeforeTheRefusal)
{
    HeaderFields h;
    h.sizeX = 7;
    h.sizeY = 5;
    h.sizeZ = 0;
    h.frames = 3;
    IM7HeaderSizes sizes;
    EXPECT_THROW(ReadInfo(SingleBlockFile(h, Words({1})), false, sizes), RTE::Exception);
    EXPECT_EQ(sizes.sizeX, 7);
    EXPECT_EQ(sizes.sizeY, 5);
    EXPECT_EQ(sizes.sizeZ, 0);
    EXPECT_EQ(sizes.frameCount, 3);
}

TEST(IM7Reader, VersionRule)
{
    // Flag 1 announces the offset table and flag 4 makes the version fields count, so 5 sets both
    // and 1 leaves the version out.
    auto file = [](int flags, int major, int minor) {
        HeaderFields h;
        h.flags = flags;
        h.versionMajor = major;
        h.versionMinor = minor;
        return SingleBlockFile(h, Words({1, 2, 3, 4}));
    };
    EXPECT_EQ(Text(*Read(file(5, 10, 2)), "_Header_MinimalVersion"), "10.2");
    EXPECT_EQ(Text(*Read(file(5, 12, 0)), "_Header_MinimalVersion"), "12.0");
    // 12.0 is the newest version that a plain read accepts. A higher minor number (12.1) and a
    // higher major number with a lower minor one (13.0) are both refused, which a comparison of
    // minor numbers alone would get wrong for 13.0. Reading the header information and reading
    // with SetLegacyProfile skip the refusal, and the latter sets no version attribute either.
    for (auto [major, minor] : {std::pair{12, 1}, std::pair{13, 0}}) {
        try {
            Read(file(5, major, minor));
            // Without this line a read that throws nothing would pass unnoticed, as the
            // expectation sits in the catch block.
            ADD_FAILURE() << major << "." << minor << " was read";
        } catch (const RTE::VersionConflict& e) {
            EXPECT_EQ(e.version(), QVersionNumber(major, minor));
        }
        IM7HeaderSizes sizes;
        EXPECT_EQ(ReadInfo(file(5, major, minor), true, sizes)->GetNumberOfFrames(), 1u);
        const auto legacy = Read(file(5, major, minor), {{"SetLegacyProfile", true}});
        EXPECT_EQ(legacy->GetAttribute("_Header_MinimalVersion"), nullptr);
    }
    // Without the version flag the fields mean nothing.
    const auto unversioned = Read(file(1, 11, 0));
    EXPECT_EQ(unversioned->GetAttribute("_Header_MinimalVersion"), nullptr);
}

// Formats -4, 0 and -10 all mean 16-bit words. Kind 1, which the plane-table tests also use, is
// read here with a single block, so the kind alone must not decide how the pixels are found.
TEST(IM7Reader, KindsZeroAndOneAndWordFormatsReadAlike)
{
    for (auto [kind, format] : {std::pair{1, -4}, std::pair{0, 0}, std::pair{0, -10}}) {
        HeaderFields h;
        h.kind = kind;
        h.format = format;
        const auto buffer = Read(SingleBlockFile(h, Words({1, 2, 3, 4})));
        EXPECT_EQ(buffer->GetFrame(0)->GetDataType(), DT_WORD);
        EXPECT_EQ(PlaneValues(*buffer->GetFrame(0), "PIXEL"), (std::vector<double>{1, 2, 3, 4}));
    }
}

// The form chooses how a length is written in front of packed data, which gives zlib its two
// cases. Mask limits the generated values to the bits the pack type stores; without it the
// fixed-bits types would rightly lose bits and the comparison would fail.
struct PackCase
{
    const char* name;
    int packType;
    U32Form form;
    std::uint16_t mask; // the bits that survive the pack type
};

void PrintTo(const PackCase& c, std::ostream* os)
{
    *os << c.name;
}

class IM7PackType : public testing::TestWithParam<PackCase>
{
};

// Packs one run of values in each pack type and expects the same run back. The first shape has 3
// frames of 2 planes, 144 values in one block: value 60 belongs to frame 1 (48 a frame), plane 0,
// row 2, x 0. The second shape is a single plane of 24.
TEST_P(IM7PackType, DecodesTheSamePlanes)
{
    const PackCase& c = GetParam();
    // Several planes in one block, and a block of a single plane, which unpacks straight into it.
    for (const auto& [frames, depth] : {std::pair{3, 2}, std::pair{1, 1}}) {
        SCOPED_TRACE(frames);
        HeaderFields h;
        h.packType = c.packType;
        h.sizeX = 6;
        h.sizeY = 4;
        h.sizeZ = depth;
        h.frames = frames;
        std::vector<std::uint16_t> values;
        // The step of 37 makes neighbours differ, and the mask cuts to what survives: at i = 7 the
        // value is 270, which an 8-bit mask turns into 14.
        for (int i = 0; i < 6 * 4 * depth * frames; ++i)
            values.push_back(std::uint16_t((i * 37 + 11) & c.mask));
        const auto buffer = Read(SingleBlockFile(h, Words(values), Bytes(), c.form));
        ASSERT_EQ(buffer->GetNumberOfFrames(), unsigned(frames));
        std::vector<double> read;
        // Collects the planes in the order of the block, frame by frame and plane by plane, so one
        // comparison of the two lists also catches planes that were swapped.
        for (unsigned f = 0; f < unsigned(frames); ++f)
            for (unsigned z = 0; z < unsigned(depth); ++z)
                for (double v : PlaneValues(*buffer->GetFrame(f), "PIXEL", z))
                    read.push_back(v);
        EXPECT_EQ(read, std::vector<double>(values.begin(), values.end()));
        EXPECT_EQ(Text(*buffer, "_Header_PackType"), QString::number(c.packType));
        // The extended header after the block was found through the offset table.
        EXPECT_EQ(buffer->GetFrame(unsigned(frames) - 1)->GetScaleI().getUnit(), "counts");
    }
}

// Planes are not zero-filled before a read: the bytes that the rows of a fixed-bits block
// leave over must still read as 0, whichever way the block reaches the planes.
TEST(IM7Reader, BytesThatAFixedBitsBlockDoesNotCoverAreZero)
{
    // 12 bits from bit 0 keep these pairs of bytes whole.
    const Bytes raw = Bytes().U8(5).U8(1).U8(7).U8(2).U8(9).U8(3).U8(11).U8(12).U8(13);
    // Nine bytes hold one full row of three 16-bit words, and that is what the block covers. The
    // pairs are words below 4096 (5 and 1 make 0x0105), so 12 bits keep them; the last three bytes
    // belong to no full row and have to read as 0.
    const std::vector<double> kept = {5, 1, 7, 2, 9, 3, 0, 0, 0};
    HeaderFields h;
    h.format = -2;
    h.packType = 3;
    h.sizeX = 3;
    h.sizeY = 3;
    const RTE::PluginParameters asBytes = {{"ConvertByteToWord", false}};
    EXPECT_EQ(PlaneValues(*Read(SingleBlockFile(h, raw), asBytes)->GetFrame(0), "PIXEL"), kept);

    // The same nine bytes now fill three frames of one row. The row of words ends in the middle of
    // the block, not of a frame: frame 0 reads 5 1 7, frame 1 reads 2 9 3 and frame 2 nothing but
    // zeros.
    h.sizeY = 1;
    h.frames = 3;
    const auto frames = Read(SingleBlockFile(h, raw), asBytes);
    for (unsigned f = 0; f < 3; ++f)
        EXPECT_EQ(PlaneValues(*frames->GetFrame(f), "PIXEL"),
                  std::vector<double>(kept.begin() + 3 * f, kept.begin() + 3 * f + 3));

    // Third route: the plane has a block of its own that is found through the plane table, and the
    // bytes left over must be zero there too.
    h.kind = 1;
    h.sizeY = 3;
    h.frames = 1;
    h.versionMajor = 10;
    h.versionMinor = 2;
    FileAssembler table(Header(h));
    // Append gives the position where the block was placed. Section 1 is the plane table, a list
    // of such 64-bit positions, one for each plane.
    const std::uint64_t at = table.Append(Block(3, raw, 3, false));
    table.AppendSection(1, Bytes().U64(at));
    table.AppendSection(0, DefaultExtendedHeader());
    EXPECT_EQ(PlaneValues(*Read(table.Finish(), asBytes)->GetFrame(0), "PIXEL"), kept);
}

INSTANTIATE_TEST_SUITE_P(All, IM7PackType,
                         testing::Values(PackCase{"Uncompressed", 0, U32Form::Short, 0xFFFF},
                                         PackCase{"DEZ", 1, U32Form::Short, 0xFFFF},
                                         PackCase{"DEZParallel", 19, U32Form::Short, 0xFFFF},
                                         PackCase{"ZlibShortLength", 2, U32Form::Short, 0xFFFF},
                                         PackCase{"ZlibWideLength", 2, U32Form::Wide, 0xFFFF},
                                         PackCase{"LZ4", 20, U32Form::Short, 0xFFFF},
                                         PackCase{"Fixed12", 3, U32Form::Short, 0x0FFF},
                                         PackCase{"Fixed8", 6, U32Form::Short, 0x00FF},
                                         PackCase{"Fixed8Wrapping", 14, U32Form::Short, 0x00FF}),
                         [](const testing::TestParamInfo<PackCase>& info) { return std::string(info.param.name); });

TEST(IM7Reader, DEZBlockEndsWhereTheStreamEnds)
{
    // Without an offset table the extended header follows the block directly.
    HeaderFields h;
    // With flag 4 alone there is no offset table, so the tags start at the byte where the packed
    // stream stops. The decoder has to report that place exactly; one byte off, and the comment
    // tag would not be found.
    h.packType = 1;
    h.sizeX = 3;
    h.flags = 4;
    const auto buffer = Read(SingleBlockFile(h, Words({10, 11, 13, 200, 7, 9}), Tag(5, Bytes("remark"))));
    EXPECT_EQ(PlaneValues(*buffer->GetFrame(0), "PIXEL"), (std::vector<double>{10, 11, 13, 200, 7, 9}));
    EXPECT_EQ(Text(*buffer, "_Comment"), "remark");
}

TEST(IM7Reader, ByteImagesBecomeWordsUnlessAskedNotTo)
{
    // A plain read widens bytes to words without changing the values, so 255 stays 255. Only the
    // ConvertByteToWord parameter set to false keeps the byte type.
    HeaderFields h;
    h.format = -2;
    Bytes raw;
    raw.U8(0).U8(7).U8(200).U8(255);
    const Bytes file = SingleBlockFile(h, raw);
    const auto words = Read(file);
    EXPECT_EQ(words->GetFrame(0)->GetDataType(), DT_WORD);
    EXPECT_EQ(PlaneValues(*words->GetFrame(0), "PIXEL"), (std::vector<double>{0, 7, 200, 255}));
    const auto bytes = Read(file, {{"ConvertByteToWord", false}});
    EXPECT_EQ(bytes->GetFrame(0)->GetDataType(), DT_BYTE);
    EXPECT_EQ(PlaneValues(*bytes->GetFrame(0), "PIXEL"), (std::vector<double>{0, 7, 200, 255}));
}

TEST(IM7Reader, ImageFormatsKeepTheirElementTypes)
{
    struct Case
    {
        int format;
        E_DataType type;
        Bytes raw;
    };
    Bytes ints, floats, doubles, rgb;
    // The samples include values that a narrower type would spoil: 70000 does not fit 16 bits and
    // 1e300 does not fit a float. A conversion on the way would show in the comparison of bytes
    // below.
    for (int v : {-5, 0, 70000, 3})
        ints.I32(v);
    for (float v : {-1.5f, 0.25f, 3e8f, 2.0f})
        floats.F32(v);
    for (double v : {-1.5, 0.125, 1e300, 2.0})
        doubles.F64(v);
    for (std::uint32_t v : {0x00010203u, 0x00FFFFFFu, 0u, 0x00000080u})
        rgb.U32(v);
    // Formats -3 and -20 both give floats. Each format is read unpacked, with DEZ (1) and with LZ4
    // (20).
    for (const Case& c : {Case{-21, DT_INT32, ints}, Case{-3, DT_FLOAT, floats}, Case{-20, DT_FLOAT, floats},
                          Case{-5, DT_DOUBLE, doubles}, Case{-11, DT_RGB, rgb}})
        // DEZ sees the elements as 16-bit words: twice or four times as many rows as the image.
        for (int pack : {0, 1, 20}) {
            HeaderFields h;
            h.format = c.format;
            h.packType = pack;
            const auto buffer = Read(SingleBlockFile(h, c.raw));
            const I_Frame* frame = buffer->GetFrame(0);
            EXPECT_EQ(frame->GetDataType(), c.type) << c.format;
            const auto* image = dynamic_cast<const I_FrameImage*>(frame);
            ASSERT_NE(image, nullptr);
            // Compares memory and not values, so the sign, the exponent and the unused byte of an
            // RGB element must come through unchanged.
            EXPECT_EQ(std::memcmp(image->GetImagePlaneData(0), c.raw.data().data(), c.raw.size()), 0)
                << c.format << " in pack type " << pack;
        }
}

TEST(IM7Reader, ExtraComponentsFollowThePixelsOfEachFrame)
{
    // A frame stores its pixels and then its added components before the next frame begins. With 3
    // planes of 4 words a frame takes 12, so frame 1 has its pixels at 12 to 15, the first
    // component at 16 to 19 and the second at 20 to 23.
    HeaderFields h;
    h.extra = 2;
    h.frames = 2;
    std::vector<std::uint16_t> values;
    for (int i = 0; i < 2 * 3 * 4; ++i)
        values.push_back(std::uint16_t(i));
    // The number in these tags counts added components from 0, leaving out PIXEL. An unnamed one
    // is called #0#, a named one gets the prefix TS:. The scale text holds factor, offset, unit
    // and description on lines of their own, and the brackets around the unit are removed.
    Bytes tags = StringTag("ComponentName1", "second");
    tags.Append(StringTag("ComponentScale0", "2\n1\n[mm]\nlength\n"));
    const auto buffer = Read(SingleBlockFile(h, Words(values), tags));
    const I_Frame* frame = buffer->GetFrame(1);
    EXPECT_EQ(PlaneValues(*frame, "PIXEL"), (std::vector<double>{12, 13, 14, 15}));
    EXPECT_EQ(PlaneValues(*frame, "#0#"), (std::vector<double>{16, 17, 18, 19}));
    EXPECT_EQ(PlaneValues(*frame, "TS:second"), (std::vector<double>{20, 21, 22, 23}));
    const Mv::LinearScale& scale = frame->GetComponentScale(frame->GetComponentIndex("#0#"));
    EXPECT_EQ(scale.getFactor(), 2.0);
    EXPECT_EQ(scale.getOffset(), 1.0);
    EXPECT_EQ(scale.getUnit(), "mm");
    EXPECT_EQ(scale.getDescription(), "length");
}

// Vector slot data: for every frame, slot, z, y, x one float.
struct VectorCase
{
    const char* name;
    int format;
    unsigned components;
    unsigned choices;
    bool peak;
    // Floats stored for each vector. Formats with four choices begin with a slot for the active
    // choice, followed by the components of the four choices and, if present, the peak ratio: 1 +
    // 4 x 2 = 9, or 10 with it, and 1 + 4 x 3 = 13, or 14 with it. One-choice formats store just
    // the 2 or 3 components.
    unsigned slotCount;
};

void PrintTo(const VectorCase& c, std::ostream* os)
{
    *os << c.name;
}

class IM7VectorFormat : public testing::TestWithParam<VectorCase>
{
};

TEST_P(IM7VectorFormat, FillsChoicesActiveChoiceAndPeakRatio)
{
    const VectorCase& c = GetParam();
    HeaderFields h;
    h.format = c.format;
    h.sizeX = 3;
    h.sizeY = 1;
    h.sizeZ = 2;
    h.frames = 2;
    h.extra = 1;
    h.grid = 8;
    // Slot s of element x in plane z of frame f holds 1000 f + 100 z + 10 s + x + 1, the
    // added component following the vector's slots; the active slot of four-choice formats
    // holds 2.7 (choice 1), 0.3 (disabled) and 4.0 (choice 3).
    const float active[3] = {2.7f, 0.3f, 4.0f};
    // The value spells out its own place, so a wrong index shows in the failure message: frame 1,
    // plane 1, slot 2, x 0 holds 1000 + 100 + 20 + 0 + 1 = 1121. Slot 0 of a four-choice format is
    // the exception, as it holds the active choice.
    auto stored = [&](unsigned f, unsigned z, unsigned s, unsigned x) {
        return c.choices == 4 && s == 0 ? active[x] : float(1000 * f + 100 * z + 10 * s + x + 1);
    };
    std::vector<float> values;
    // The slot loop runs up to and including slotCount: the last turn writes the added component,
    // which lies behind the vector's own slots. Slots are the outer loop, so both planes of one
    // slot stand together.
    for (unsigned f = 0; f < 2; ++f)
        for (unsigned s = 0; s <= c.slotCount; ++s)
            for (unsigned z = 0; z < 2; ++z)
                for (unsigned x = 0; x < 3; ++x)
                    values.push_back(stored(f, z, s, x));
    const auto buffer = Read(SingleBlockFile(h, Floats(values)));
    ASSERT_EQ(buffer->GetNumberOfFrames(), 2u);
    for (unsigned f = 0; f < 2; ++f) {
        const I_Frame* frame = buffer->GetFrame(f);
        const auto* vector = dynamic_cast<const I_FrameVector*>(frame);
        ASSERT_NE(vector, nullptr);
        EXPECT_EQ(vector->GetNumberOfChoices(), c.choices);
        EXPECT_EQ(vector->GetGridX(), 8u);
        EXPECT_EQ(vector->GetGridZ(), 8u);
        // GetComponentIndex gives a negative number for a name that the frame does not have, which
        // is how the absence of a peak ratio is checked.
        const int peak = frame->GetComponentIndex("TS:Peak ratio");
        EXPECT_EQ(peak >= 0, c.peak);
        const int extra = frame->GetComponentIndex("#0#");
        ASSERT_GE(extra, 0);
        for (unsigned z = 0; z < 2; ++z) {
            for (unsigned choice = 0; choice < c.choices; ++choice)
                for (unsigned x = 0; x < 3; ++x) {
                    // Skips the active-choice slot: with three components, choice 2 begins at slot
                    // 1 + 2 x 3 = 7 and uses 7, 8 and 9. One-choice formats have no such slot and
                    // begin at 0.
                    const unsigned first = c.choices == 4 ? 1 + choice * c.components : 0;
                    double u, v, w = 0;
                    if (c.components == 3)
                        dynamic_cast<const I_FrameVector3C*>(frame)->GetVector(x, 0, z, u, v, w, choice);
                    else
                        dynamic_cast<const I_FrameVector2C*>(frame)->GetVector(x, 0, z, u, v, choice);
                    EXPECT_EQ(u, stored(f, z, first, x));
                    EXPECT_EQ(v, stored(f, z, first + 1, x));
                    if (c.components == 3) {
                        EXPECT_EQ(w, stored(f, z, first + 2, x));
                    }
                }
            // The stored number counts choices from 1 and loses its fraction: 2.7 becomes 2 and
            // means choice 1, 4.0 means choice 3, and 0.3 becomes 0, which disables the vector and
            // reports choice 0. Rounding to the nearest number would turn 2.7 into choice 2.
            if (c.choices == 4) {
                EXPECT_TRUE(vector->IsEnabled(0, 0, int(z)));
                EXPECT_EQ(vector->GetActiveChoice(0, 0, int(z)), 1);
                EXPECT_FALSE(vector->IsEnabled(1, 0, int(z)));
                EXPECT_EQ(vector->GetActiveChoice(1, 0, int(z)), 0);
                EXPECT_EQ(vector->GetActiveChoice(2, 0, int(z)), 3);
            } else {
                EXPECT_TRUE(vector->IsEnabled(0, 0, int(z)));
            }
            if (c.peak) {
                // The peak ratio is the last of the vector's slots, number 9 of 10 or 13 of 14;
                // the added component that follows it is at slotCount.
                EXPECT_EQ(frame->GetValue(peak, 1, 0, z), stored(f, z, c.slotCount - 1, 1));
            }
            EXPECT_EQ(frame->GetValue(extra, 2, 0, z), stored(f, z, c.slotCount, 2));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, IM7VectorFormat,
                         testing::Values(VectorCase{"TwoComponentsFourChoices", 1, 2, 4, false, 9},
                                         VectorCase{"TwoComponents", 2, 2, 1, false, 2},
                                         VectorCase{"TwoComponentsPeakRatio", 3, 2, 4, true, 10},
                                         VectorCase{"ThreeComponents", 4, 3, 1, false, 3},
                                         VectorCase{"ThreeComponentsPeakRatio", 5, 3, 4, true, 14},
                                         VectorCase{"ThreeComponentsFourChoices", 6, 3, 4, false, 13}),
                         [](const testing::TestParamInfo<VectorCase>& info) { return std::string(info.param.name); });

TEST(IM7Reader, OneChoiceVectorsAreEnabledWhereAnyComponentIsNonzero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // U then V of four elements: zero, NaN in U, nonzero V, infinite U; the values are kept as stored.
    const Bytes uv = Floats({0, nan, 0, -infinity, 0, 0, 5, 0});
    // One-choice files have no active-choice slot, so the enabled flags are derived. The header's
    // isValid set to 1 enables even the zero vector; with 0 a vector is enabled once a component
    // is not zero. NaN and infinity count as nonzero, and deriving the flags must not overwrite
    // them.
    for (int isValid : {0, 1}) {
        HeaderFields h;
        h.format = 2;
        h.sizeX = 4;
        h.sizeY = 1;
        h.isValid = isValid;
        const auto buffer = Read(SingleBlockFile(h, uv));
        const auto* vector = dynamic_cast<const I_FrameVector*>(buffer->GetFrame(0));
        EXPECT_EQ(vector->IsEnabled(0, 0, 0), isValid != 0);
        EXPECT_TRUE(vector->IsEnabled(1, 0, 0));
        EXPECT_TRUE(vector->IsEnabled(2, 0, 0));
        EXPECT_TRUE(vector->IsEnabled(3, 0, 0));
        const std::vector<double> u = PlaneValues(*buffer->GetFrame(0), "U0");
        EXPECT_TRUE(std::isnan(u[1]));
        EXPECT_EQ(u[3], -double(infinity));
        EXPECT_EQ(PlaneValues(*buffer->GetFrame(0), "V0"), (std::vector<double>{0, 0, 5, 0}));
    }
}

TEST(IM7Reader, PlaneTableImages)
{
    HeaderFields h;
    h.kind = 1;
    h.packType = 2;
    h.sizeX = 3;
    h.sizeY = 2;
    h.sizeZ = 2;
    h.frames = 2;
    h.versionMajor = 10;
    h.versionMinor = 2;
    FileAssembler file(Header(h));
    std::vector<std::uint64_t> positions;
    // Blocks stored in reverse so that only the table can find them.
    std::vector<Bytes> blocks;
    for (int plane = 0; plane < 4; ++plane) {
        std::vector<std::uint16_t> values;
        for (int i = 0; i < 6; ++i)
            values.push_back(std::uint16_t(100 * plane + i));
        // Plane p holds 100 p to 100 p + 5, so the hundreds of a value name the plane it came
        // from.
        blocks.push_back(Block(2, Words(values), 3, false));
    }
    positions.resize(4);
    // Planes are numbered through the frames, depth 2 each: plane 2 is frame 1 at z 0 and plane 1
    // is frame 0 at z 1, as expected below. The table stays in this order although the blocks lie
    // in the file the other way round.
    for (int plane = 3; plane >= 0; --plane)
        positions[std::size_t(plane)] = file.Append(blocks[std::size_t(plane)]);
    Bytes table;
    for (std::uint64_t p : positions)
        table.U64(p);
    file.AppendSection(1, table);
    file.AppendSection(0, DefaultExtendedHeader(2));
    const auto buffer = Read(file.Finish());
    EXPECT_EQ(Text(*buffer, "_Header_FrameTable"), "1");
    EXPECT_EQ(Text(*buffer, "_Header_MinimalVersion"), "10.2");
    EXPECT_EQ(PlaneValues(*buffer->GetFrame(1), "PIXEL", 0), (std::vector<double>{200, 201, 202, 203, 204, 205}));
    EXPECT_EQ(PlaneValues(*buffer->GetFrame(0), "PIXEL", 1), (std::vector<double>{100, 101, 102, 103, 104, 105}));
}

TEST(IM7Reader, PlaneTableVectorsFindComponentsByTheirHeads)
{
    HeaderFields h;
    h.kind = 1;
    h.format = 2;
    h.sizeX = 2;
    h.sizeY = 1;
    FileAssembler file(Header(h));
    // Stored components of a one-choice frame: U0, V0, ENABLED (in component order).
    const std::uint64_t u = file.Append(ComponentHead(4, "U0").Append(Floats({1.5f, -2})));
    const std::uint64_t v = file.Append(ComponentHead(4, "V0").Append(Floats({3, 4})));
    // The first vector (1.5, 3) is nonzero and its stored flag is 0. It must come out disabled, so
    // stored flags win over the rule that derives them from the components.
    Bytes enabled = ComponentHead(1, "ENABLED");
    enabled.U8(0).U8(1);
    const std::uint64_t e = file.Append(enabled);
    Bytes table;
    table.U64(u).U64(v).U64(e);
    file.AppendSection(1, table);
    file.AppendSection(0, DefaultExtendedHeader());
    const auto buffer = Read(file.Finish());
    const auto* frame = dynamic_cast<const I_FrameVector2C*>(buffer->GetFrame(0));
    double uu, vv;
    frame->GetVector(0, 0, 0, uu, vv, 0);
    EXPECT_EQ(uu, 1.5);
    EXPECT_EQ(vv, 3);
    EXPECT_FALSE(frame->IsEnabled(0, 0, 0));
    EXPECT_TRUE(frame->IsEnabled(1, 0, 0));

    // A head whose element type differs from the component's.
    FileAssembler wrong(Header(h));
    // The head says type 7 where U0 needs the type 4 used above. The table needs three entries for
    // the three components, and all of them point at this one head.
    const std::uint64_t w = wrong.Append(ComponentHead(7, "U0").Append(Words({1, 2})));
    Bytes wrongTable;
    wrongTable.U64(w).U64(w).U64(w);
    wrong.AppendSection(1, wrongTable);
    EXPECT_EQ(ReadFailure(wrong.Finish()), "Invalid plane wise vector component data type");
}

TEST(IM7Reader, ExtendedHeaderNameRules)
{
    // One list of tags holds the naming rules, and it is read with three frames and then with two.
    // A trailing number that addresses a frame moves the attribute to that frame without the
    // number: Title2 becomes Title of frame 2. Names that are empty, that consist of a digit or
    // that begin with TS: are dropped, as is a text without an equals sign. Gain appears twice,
    // and the later tag, of type 19 and in UTF-8, wins.
    Bytes tags;
    tags.Append(StringTag("Title2", "third"))
        .Append(StringTag("Gain", "caf\xe9"))
        .Append(StringTag("Gain", "caf\xc3\xa9 \xe2\x82\xac", 19))
        .Append(Tag(6, Bytes("NoEquals")))
        .Append(StringTag("", "empty name"))
        .Append(StringTag("TS:hidden", "x"))
        .Append(StringTag("7", "digit"))
        .Append(StringTag("Frame_RGB_MATRIX", "3"))
        .Append(StringTag("Geometry2", "buffer"))
        .Append(StringTag("a.b1", "dotted"))
        .Append(StringTag("Late9", "beyond"))
        .Append(StringTag("FrameScaleY1", "0.5\n2\n[mm]\ny axis\n"));
    Bytes time, date;
    time.Text("12:00 \xc2\xb5s");
    date.Text("2026-12-16");
    tags.Append(Tag(11, time)).Append(Tag(12, date)).Append(Tag(18, Bytes("dropped")));
    HeaderFields h;
    h.frames = 3;
    const auto three = Read(SingleBlockFile(h, Words(std::vector<std::uint16_t>(12, 0)), tags));
    EXPECT_EQ(Text(*three->GetFrame(2), "Title"), "third");
    EXPECT_EQ(Text(*three, "Gain"), QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac"));
    EXPECT_EQ(three->GetAttribute("NoEquals"), nullptr);
    EXPECT_EQ(three->GetAttribute(""), nullptr);
    EXPECT_EQ(three->GetAttribute("TS:hidden"), nullptr);
    EXPECT_EQ(three->GetAttribute("7"), nullptr);
    // Frame_RGB_MATRIX does not appear under its own name but as RGBFrame with the value 1. With
    // two frames, below, the same tag yields nothing.
    EXPECT_EQ(Text(*three, "RGBFrame"), "1");
    // Geometry2 stays with the buffer under its whole name although the file has a frame 2: it is
    // an exception to the numbering rule and not a case of a number out of range.
    EXPECT_EQ(Text(*three, "Geometry2"), "buffer");
    EXPECT_EQ(Text(*three->GetFrame(1), "a.b"), "dotted");
    // A number past the file's frames names no frame: the name is the buffer's, whole.
    EXPECT_EQ(three->GetAttribute("Late"), nullptr);
    EXPECT_EQ(Text(*three, "Late9"), "beyond");
    EXPECT_EQ(Text(*three, "_Time"), QString::fromUtf8("12:00 \xc2\xb5s"));
    EXPECT_EQ(Text(*three, "_Date"), "2026-12-16");
    const Mv::LinearScale& y = three->GetFrame(1)->GetScaleY();
    EXPECT_EQ(y.getFactor(), 0.5);
    EXPECT_EQ(y.getOffset(), 2.0);
    EXPECT_EQ(y.getUnit(), "mm");
    EXPECT_EQ(y.getDescription(), "y axis");

    // With two frames the highest index is 1, so the 2 in Title2 addresses no frame any more and
    // the whole name goes to the buffer.
    h.frames = 2;
    const auto two = Read(SingleBlockFile(h, Words(std::vector<std::uint16_t>(8, 0)), tags));
    for (unsigned f = 0; f < 2; ++f)
        EXPECT_EQ(two->GetFrame(f)->GetAttribute("Title"), nullptr);
    EXPECT_EQ(Text(*two, "Title2"), "third");
    EXPECT_EQ(two->GetAttribute("RGBFrame"), nullptr);
}

TEST(IM7Reader, ArrayTags)
{
    // Tag 8 carries a name and then floats to the end of the tag, so the width follows from the
    // size: 12 bytes make 3 elements in one row. Tags 15 and 16 state their sizes first. Wide
    // claims 1000 x 1000 elements and brings 4 bytes, and the last tag's name has no terminating
    // zero.
    Bytes temp = ArrayName("Temp1");
    temp.F32(1.5f).F32(2.5f).F32(-3);
    Bytes grid = ArrayName("Grid");
    grid.I32(2).I32(2).I32(-1).I32(2).I32(3).I32(4);
    Bytes wide = ArrayName("Wide");
    wide.I32(1000).I32(1000).I32(1);
    Bytes unnamed;
    unnamed.Text("NoNul");
    const Bytes tags =
        Tag(8, temp).Append(Tag(15, grid)).Append(Tag(16, wide)).Append(Tag(13, unnamed)).Append(Tag(5, Bytes("after")));
    // Temp1 addresses frame 1, which exists only in the file of two frames. With one frame the
    // array is the buffer's and keeps the number in its name.
    for (unsigned frames : {1u, 2u}) {
        HeaderFields h;
        h.frames = frames;
        const auto buffer = Read(SingleBlockFile(h, Words(std::vector<std::uint16_t>(4 * frames, 0)), tags));
        const I_AttributeBase* found =
            frames == 2 ? buffer->GetFrame(1)->GetAttribute("Temp") : buffer->GetAttribute("Temp1");
        const auto* array = dynamic_cast<const I_AttributePlane*>(found);
        ASSERT_NE(array, nullptr) << frames;
        ASSERT_EQ(array->GetPlane()->GetWidth(), 3u);
        EXPECT_EQ(array->GetPlane()->GetHeight(), 1u);
        EXPECT_EQ(array->GetPlane()->GetDataType(), DT_FLOAT);
        EXPECT_EQ(array->GetPlane()->GetValue(2, 0), -3.0);
        const auto* grid2 = dynamic_cast<const I_AttributePlane*>(buffer->GetAttribute("Grid"));
        ASSERT_NE(grid2, nullptr);
        // The array is stored row by row: in the 2 x 2 grid of -1, 2, 3, 4 the third element is x
        // 0, y 1.
        EXPECT_EQ(grid2->GetPlane()->GetValue(0, 1), 3.0);
        EXPECT_EQ(grid2->GetPlane()->GetValue(0, 0), -1.0);
        // Sizes that run past the tag drop it; the next tag is still read.
        EXPECT_EQ(buffer->GetAttribute("Wide"), nullptr);
        EXPECT_EQ(Text(*buffer, "_Comment"), "after");
    }
}

// Array tags give back their elements bit for bit, infinities and NaN among them, in the IM7
// files and in the older ones.
TEST(IM7Reader, ArrayTagsKeepTheirElementsAsStored)
{
    const Bytes tags = EdgeValueArrayTags();
    OldHeaderFields older;
    for (const Bytes& file : {SingleBlockFile(HeaderFields{}, Words({1, 2, 3, 4}), tags),
                              OldFile(older, Words({1, 2, 3, 4}), tags)}) {
        const auto buffer = Read(file);
        for (const EdgeValueArray& array : EdgeValueArrays()) {
            SCOPED_TRACE(array.name);
            const auto* read = dynamic_cast<const I_AttributePlane*>(buffer->GetAttribute(array.name));
            ASSERT_NE(read, nullptr);
            I_PlaneBase* plane = read->GetPlane();
            ASSERT_EQ(plane->GetWidth(), array.width);
            ASSERT_EQ(plane->GetHeight(), array.height);
            // The bytes are compared and not the values, because a NaN is unequal even to itself
            // and GetValue would convert the elements to double.
            const auto* bytes = static_cast<const std::uint8_t*>(plane->GetData());
            EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + array.values.size()), array.values.data());
        }
    }
}

// A stored name whose number addresses a frame of the file is that frame's attribute; one whose
// number lies past the last frame is the buffer's under its whole name, text and array alike,
// in the IM7 files and in the older ones.
TEST(IM7Reader, NamesNumberedPastTheLastFrameAreTheBuffersWhole)
{
    // The counts put the names on both sides of the limit. With 1 frame none of the numbers
    // addresses a frame, with 3 frames only Gain1 does, and with 12 frames (0 to 11) Wide11 just
    // does while Run12 just does not.
    const unsigned frameCounts[] = {1, 3, 12};
    struct Case
    {
        const char* stored;
        bool array;
        const char* frameName; // the name of the frame's attribute where the number addresses one
        int frame;
    } cases[] = {
        {"Lens7", false, "Lens", 7},  {"Gain1", false, "Gain", 1}, {"Run12", false, "Run", 12},
        {"a.b5", false, "a.b", 5},    {"Temp3", true, "Temp", 3},  {"Wide11", true, "Wide", 11},
        {"Camera", false, nullptr, -1},
    };
    Bytes tags;
    for (const Case& c : cases) {
        if (c.array)
            tags.Append(Tag(8, ArrayName(c.stored).F32(2.5f)));
        else
            tags.Append(StringTag(c.stored, std::string("v-") + c.stored));
    }
    // A missing attribute gives a text that no stored value has, so it cannot be mistaken for an
    // empty one. Arrays are compared by their first element.
    auto valueAt = [](const I_AttributeBase* attribute, bool array) -> QString {
        if (!array) {
            const auto* text = dynamic_cast<const I_Attribute<QString>*>(attribute);
            return text ? text->Get() : QStringLiteral("<none>");
        }
        const auto* plane = dynamic_cast<const I_AttributePlane*>(attribute);
        return plane && plane->GetPlane() ? QString::number(plane->GetPlane()->GetValue(0, 0)) : QStringLiteral("<none>");
    };
    for (const unsigned frames : frameCounts)
        for (const bool older : {false, true}) {
            SCOPED_TRACE(std::to_string(frames) + (older ? " frames, older file" : " frames, IM7"));
            const Bytes raw = Words(std::vector<std::uint16_t>(4 * frames, 0));
            Bytes file;
            if (older) {
                OldHeaderFields h;
                h.frames = int(frames);
                file = OldFile(h, raw, tags);
            } else {
                HeaderFields h;
                h.frames = frames;
                file = SingleBlockFile(h, raw, tags);
            }
            const auto buffer = Read(file);
            ASSERT_EQ(buffer->GetNumberOfFrames(), frames);
            for (const Case& c : cases) {
                SCOPED_TRACE(c.stored);
                const QString expected = c.array ? QStringLiteral("2.5") : QStringLiteral("v-") + QString::fromLatin1(c.stored);
                if (c.frame >= 0 && unsigned(c.frame) < frames) {
                    EXPECT_EQ(valueAt(buffer->GetFrame(unsigned(c.frame))->GetAttribute(c.frameName), c.array), expected);
                    // The attribute must not also remain on the buffer under the name as stored.
                    EXPECT_EQ(buffer->GetAttribute(c.stored), nullptr);
                } else {
                    EXPECT_EQ(valueAt(buffer->GetAttribute(c.stored), c.array), expected);
                    if (c.frameName) {
                        // In the other direction, the shortened name must not appear when the
                        // number addresses no frame.
                        EXPECT_EQ(buffer->GetAttribute(c.frameName), nullptr);
                    }
                }
            }
        }
}

TEST(IM7Reader, TagListStopsAtAnUnknownTypeAndAtTheFileEndButNotInsideATag)
{
    testing::internal::CaptureStdout();
    // Type 20 is unknown, so the length that follows it cannot be relied on to find the next tag.
    // Reading stops with a warning: what came before is kept and the tag behind it is lost, but
    // the file still reads.
    const auto buffer = Read(SingleBlockFile(HeaderFields{}, Words({1, 2, 3, 4}),
                                             Tag(5, Bytes("kept")).Append(Tag(20, Bytes())).Append(Tag(6, Bytes("Lost=1")))));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: Tag error in extended header\n");
    EXPECT_EQ(Text(*buffer, "_Comment"), "kept");
    EXPECT_EQ(buffer->GetAttribute("Lost"), nullptr);

    // The list may end with the file between two tags; a file cut inside a tag is refused.
    HeaderFields h;
    h.flags = 4;
    Bytes file = Header(h);
    file.Append(Words({1, 2, 3, 4}));
    file.Append(Tag(5, Bytes("first")));
    EXPECT_EQ(Text(*Read(file), "_Comment"), "first");
    Bytes cutHead = file;
    // The tag's type alone, 4 of the 8 bytes of a tag head. The three refusals in this test have
    // messages of their own: a cut head, cut data, and data announced with nothing left.
    cutHead.I32(6);
    EXPECT_EQ(ReadFailure(cutHead), "Extended header: tag head cut short.");
    // The head announces 100 bytes and 7 follow. The part that is there must not become an
    // attribute.
    file.I32(6).I32(100).Text("Cut=abc");
    EXPECT_EQ(ReadFailure(file), "Extended header: tag data cut short.");

    // A tag head with data announced but none left is refused.
    Bytes empty = Header(h);
    empty.Append(Words({1, 2, 3, 4})).I32(5).I32(4);
    EXPECT_EQ(ReadFailure(empty), "Extended header: no tag data.");
}

// The offset table is the last 256 bytes: a file cut anywhere before its end must not
// read the stray bytes where the table now seems to be as one, nor its sections from them.
TEST(IM7Reader, FileWithOffsetTableCutShortIsRefused)
{
    HeaderFields h;
    h.flags = 5;
    const Bytes whole = SingleBlockFile(h, Words({1, 2, 3, 4}), Tag(5, Bytes("kept")));
    EXPECT_EQ(Text(*Read(whole), "_Comment"), "kept");
    // Cutting 256 removes exactly the offset table, and the last cut leaves 512 bytes, the header
    // and as many bytes as a table takes. The message depends on which stray bytes are taken for a
    // table, so just the refusal itself is checked.
    for (std::size_t cut : {std::size_t(1), std::size_t(8), std::size_t(200), std::size_t(256), whole.size() - 512}) {
        SCOPED_TRACE(cut);
        Bytes shorter = whole;
        shorter.data().resize(whole.size() - cut);
        EXPECT_FALSE(ReadFailure(shorter).isEmpty());
    }
}

// Bytes appended to a file (a copy cut short of its preallocation, a file being grown) leave its
// offset table inside it, and zeros or the table shifted where a reader looks for it: the file is
// refused as damaged, never read without its mask or attributes, also for its header information.
TEST(IM7Reader, FileWithBytesAppendedIsRefused)
{
    for (const int pack : {0, 2}) {
        const Bytes whole = MaskedSingleBlockFile(pack);
        const auto read = Read(whole);
        EXPECT_EQ(Text(*read, "_Comment"), "kept");
        EXPECT_FALSE(read->GetFrame(0)->IsValid(1, 0, 0));
        for (const std::size_t appended : {1u, 16u, 100u, 4096u, 70000u}) {
            SCOPED_TRACE("pack type " + std::to_string(pack) + ", " + std::to_string(appended) + " bytes appended");
            Bytes grown = whole;
            grown.Zeros(appended);
            EXPECT_EQ(ReadFailure(grown), "File corrupt with incomplete data");
            // Stays empty if reading the header information throws nothing, and the comparison
            // after the block then fails.
            QString information;
            try {
                IM7HeaderSizes sizes;
                ReadInfo(grown, true, sizes);
            } catch (const RTE::Exception& e) {
                information = e.message();
            }
            EXPECT_EQ(information, "File corrupt with incomplete data");
        }
    }
}

// Byte images in the row codecs as other writers store them: the rows of 16-bit words only,
// with the next section right behind the stream. The bytes that the rows leave over read as
// 0, never as bytes of the next section (the extended header, the next plane's block, the
// plane table); where they follow the stream (as our writer adds them) they are read.
TEST(IM7Reader, ByteImageRowsLeftOverByTheRowCodecAreZeroUnlessTheBlockHoldsThem)
{
    const RTE::PluginParameters asBytes = {{"ConvertByteToWord", false}};
    struct Case
    {
        bool planeTable;
        int packType;
        int sizeY;
        int frames;
    };
    // (A block of a single row of bytes has no row of words; the row codec refuses to pack it.)
    const Case cases[] = {{false, 1, 5, 1}, {false, 1, 5, 3}, {false, 19, 3, 1}, {false, 19, 1, 3},
                          {false, 1, 4, 1}, {true, 1, 5, 1},  {true, 1, 3, 2}};
    const int sizeX = 9;
    for (const Case& c : cases)
        for (bool tail : {false, true}) {
            SCOPED_TRACE(testing::Message() << (c.planeTable ? "table" : "block") << " pack " << c.packType << " 9x"
                                            << c.sizeY << " frames " << c.frames << (tail ? " with" : " without")
                                            << " tail");
            HeaderFields h;
            h.format = -2;
            h.packType = c.packType;
            h.sizeX = sizeX;
            h.sizeY = c.sizeY;
            h.frames = c.frames;
            const std::size_t planeBytes = std::size_t(sizeX) * std::size_t(c.sizeY);
            Bytes raw;
            std::vector<double> expected;
            for (std::size_t i = 0; i < planeBytes * std::size_t(c.frames); ++i) {
                // The values run from 1 to 250 and are never 0, so a zero in the result can only
                // be a byte that was filled in.
                raw.U8(1 + unsigned(i * 7) % 250);
                expected.push_back(1 + double(i * 7 % 250));
            }
            // What the rows of words cover: of the whole block, or of each plane.
            const std::size_t unit = c.planeTable ? planeBytes : raw.size();
            // Counts the bytes in full rows of 16-bit words, with one row as the least. A 9 x 5
            // image has 45 bytes: 45 / 9 / 2 = 2 rows of 9 words, that is 36 bytes, and the last 9
            // are left over. At 9 x 4 the rows cover all 36 bytes and nothing remains.
            const std::size_t covered = std::max<std::size_t>(unit / sizeX / 2, 1) * 2 * sizeX;
            if (!tail)
                for (std::size_t i = 0; i < expected.size(); ++i)
                    if (i % unit >= std::min(covered, unit))
                        expected[i] = 0;
            auto block = [&](const Bytes& bytes, bool prefix) {
                // With a tail, MaskBlock adds the left-over bytes behind the packed rows, while
                // Block stores the rows alone. The image is the same in both runs; what differs is
                // whether the last bytes can be recovered.
                return tail ? MaskBlock(c.packType, bytes, sizeX, prefix) : Block(c.packType, bytes, sizeX, prefix);
            };
            Bytes file;
            if (c.planeTable) {
                h.kind = 1;
                h.versionMajor = 10;
                h.versionMinor = 2;
                FileAssembler assembler(Header(h));
                Bytes positions;
                for (int f = 0; f < c.frames; ++f) {
                    Bytes plane;
                    plane.Raw(raw.data().data() + std::size_t(f) * planeBytes, planeBytes);
                    positions.U64(assembler.Append(block(plane, false)));
                }
                assembler.AppendSection(1, positions);
                assembler.AppendSection(0, DefaultExtendedHeader(c.frames));
                file = assembler.Finish();
            } else {
                FileAssembler assembler(Header(h));
                assembler.Append(block(raw, true));
                assembler.AppendSection(0, DefaultExtendedHeader(c.frames));
                file = assembler.Finish();
            }
            const auto buffer = Read(file, asBytes);
            std::vector<double> read;
            for (int f = 0; f < c.frames; ++f)
                for (double v : PlaneValues(*buffer->GetFrame(unsigned(f)), "PIXEL"))
                    read.push_back(v);
            EXPECT_EQ(read, expected);
        }
}

// Reads a single-block file of two frames whose raw mask section holds `stored` and checks
// that every nonzero stored byte is a valid position.
void ExpectRawMaskReadAsOneOrZero(unsigned sizeX, unsigned sizeY, const std::vector<std::uint8_t>& stored)
{
    // Stored must hold the mask bytes of both frames, 2 x planeBytes, one after the other. Its
    // size also sets the number of pixel words written below.
    const unsigned planeBytes = sizeX * sizeY;
    HeaderFields h;
    h.frames = 2;
    h.sizeX = int(sizeX);
    h.sizeY = int(sizeY);
    Bytes maskBytes;
    maskBytes.Raw(stored.data(), stored.size());
    FileAssembler file(Header(h));
    file.Append(Words(std::vector<std::uint16_t>(stored.size(), 5)));
    file.AppendSection(0, DefaultExtendedHeader(2));
    // Section 2 holds raw masks: one byte for each element, without a pack type or length in
    // front.
    file.AppendSection(2, maskBytes);
    const auto buffer = Read(file.Finish());
    for (unsigned f = 0; f < 2; ++f) {
        std::vector<double> expected;
        for (unsigned i = 0; i < planeBytes; ++i)
            expected.push_back(stored[f * planeBytes + i] != 0 ? 1 : 0);
        // Compares inside EXPECT_TRUE so that a failure prints the frame number and not two lists
        // of up to 280700 values.
        EXPECT_TRUE(PlaneValues(*buffer->GetFrame(f), "MASK") == expected) << f;
    }
}

// Single-block files with the masks and typed-scalar sections after the extended header.
// Any nonzero stored byte is a valid position, whatever its bits, in whole words and in the
// rest: rows of 61 bytes pass through the 32- and 16-byte steps of the conversion and its tail;
// planes of 700 x 401 bytes are read and converted in more than one slice.
TEST(IM7Reader, RawMaskBytesBecomeOneOrZero)
{
    // 61 bytes are one step of 32, one of 16 and a tail of 13. A plane of 700 x 401 has 280700
    // bytes, more than a slice of 262144.
    for (const auto& [sizeX, sizeY] : {std::pair{61u, 1u}, std::pair{700u, 401u}}) {
        SCOPED_TRACE(sizeY);
        std::vector<std::uint8_t> stored = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x00, 0x02, 0x40, 0x00, 0x81, 0x00,
                                            0xFE, 0x00, 0x00, 0x10, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
        for (unsigned i = unsigned(stored.size()); i < 2 * sizeX * sizeY; ++i)
            stored.push_back(i % 3 == 0 ? 0 : (i * 53) & 0xFF);
        ExpectRawMaskReadAsOneOrZero(sizeX, sizeY, stored);
    }
}

// Slices that already hold only 0 and 1 are left as read: a single byte above 1 among them,
// first in a slice, inside its wide steps or in the last bytes that the wide steps leave over,
// still becomes 1, and the slices around it are unchanged.
TEST(IM7Reader, LoneRawMaskByteAboveOneBecomesOne)
{
    // The positions below are edges only for slices of 2^18 = 262144 bytes: the first byte of a
    // slice, the last one, the first of the next, and the ends of both planes. If the reader's
    // slice length changes, this constant has to follow or the edges are no longer hit.
    constexpr unsigned sizeX = 700, sizeY = 401, planeBytes = sizeX * sizeY;
    constexpr unsigned slice = 1u << 18;
    for (unsigned at : {0u, 4097u, slice - 1, slice, planeBytes - 1, planeBytes + 77, 2 * planeBytes - 1}) {
        SCOPED_TRACE(at);
        std::vector<std::uint8_t> stored(2 * planeBytes);
        for (unsigned i = 0; i < stored.size(); ++i)
            stored[i] = i % 5 == 0 ? 0 : 1;
        stored[at] = 0xC0;
        ExpectRawMaskReadAsOneOrZero(sizeX, sizeY, stored);
    }
}

// A block as zlib's own one-shot function packs it, with the 32-bit length in front.
Bytes ZlibItselfBlock(const Bytes& raw)
{
    // compressBound gives the largest size that the packed data can have. The size variable goes
    // in as the room available and comes back as the bytes used, which is the length written in
    // front.
    std::vector<std::uint8_t> packed(compressBound(raw.size()));
    uLongf size = packed.size();
    if (compress(packed.data(), &size, raw.data().data(), raw.size()) != Z_OK)
        throw std::runtime_error("zlib failed");
    Bytes b;
    return b.U32(std::uint32_t(size)).Raw(packed.data(), size);
}

// Files packed by zlib itself, as older writers packed them: pixels or vectors and the
// mask, of one plane (unpacked straight into it) and of several.
TEST(IM7Reader, BlocksPackedByZlibItselfAreRead)
{
    for (bool vector : {false, true})
        for (int frames : {1, 2}) {
            SCOPED_TRACE(std::to_string(vector) + " " + std::to_string(frames));
            HeaderFields h;
            h.packType = 2;
            h.format = vector ? 2 : -4;
            h.sizeX = 3;
            h.sizeY = 2;
            h.frames = frames;
            Bytes raw;
            std::vector<std::uint8_t> maskValues;
            for (int f = 0; f < frames; ++f)
                for (int slot = 0; slot < (vector ? 2 : 1); ++slot)
                    for (int i = 0; i < 6; ++i) {
                        if (vector)
                            raw.F32(float(100 * f + 10 * slot + i) + 0.5f);
                        else
                            raw.I16(100 * f + i);
                        // A mask has one byte for each point and not for each component, so it is
                        // collected during the first slot alone. The stored bytes of a frame are
                        // 1, 0, 81, 121, 0 and 201, which have to read as 1 or 0.
                        if (slot == 0)
                            maskValues.push_back(std::uint8_t(i % 3 == 1 ? 0 : 1 + 40 * i));
                    }
            Bytes maskBytes;
            maskBytes.Raw(maskValues.data(), maskValues.size());
            FileAssembler file(Header(h));
            file.Append(ZlibItselfBlock(raw));
            file.AppendSection(0, DefaultExtendedHeader(frames));
            // The packed mask section starts with its own pack type, here 2, followed by the
            // block; it does not rely on the pack type in the header.
            file.AppendSection(5, Bytes().I32(2).Append(ZlibItselfBlock(maskBytes)));
            const auto buffer = Read(file.Finish());
            ASSERT_EQ(buffer->GetNumberOfFrames(), unsigned(frames));
            for (int f = 0; f < frames; ++f) {
                const I_Frame& frame = *buffer->GetFrame(unsigned(f));
                std::vector<double> mask, first, second;
                for (int i = 0; i < 6; ++i) {
                    mask.push_back(maskValues[std::size_t(6 * f + i)] != 0 ? 1 : 0);
                    first.push_back(vector ? 100 * f + i + 0.5 : 100 * f + i);
                    second.push_back(100 * f + 10 + i + 0.5);
                }
                EXPECT_EQ(PlaneValues(frame, "MASK"), mask);
                EXPECT_EQ(PlaneValues(frame, vector ? "U0" : "PIXEL"), first);
                if (vector) {
                    EXPECT_EQ(PlaneValues(frame, "V0"), second);
                }
            }
        }
}

TEST(IM7Reader, MaskSections)
{
    HeaderFields h;
    h.frames = 2;
    h.sizeX = 3;
    h.sizeY = 1;
    const Bytes raw = Words({1, 2, 3, 4, 5, 6});
    Bytes maskBytes;
    for (unsigned v : {1u, 0u, 7u, 0u, 0u, 1u})
        maskBytes.U8(v);
    // The three forms of a stored mask must give the same result: section 2 raw, section 5 as one
    // packed block, and section 7 as a table of blocks for the planes. The bytes are 1 0 7 for
    // frame 0 and 0 0 1 for frame 1, and the 7 counts as valid.
    auto expectMasks = [](const I_Buffer& buffer) {
        EXPECT_TRUE(buffer.GetFrame(0)->IsValid(0, 0, 0));
        EXPECT_FALSE(buffer.GetFrame(0)->IsValid(1, 0, 0));
        EXPECT_TRUE(buffer.GetFrame(0)->IsValid(2, 0, 0));
        EXPECT_FALSE(buffer.GetFrame(1)->IsValid(0, 0, 0));
        EXPECT_TRUE(buffer.GetFrame(1)->IsValid(2, 0, 0));
        EXPECT_EQ(buffer.GetAttribute("DisplayReplaceByZero"), nullptr);
    };
    {
        FileAssembler file(Header(h));
        file.Append(raw);
        // The file has a stored mask and a replacement value. The mask decides, and the attribute
        // is still removed from the buffer.
        file.AppendSection(0, DefaultExtendedHeader(2, StringTag("DisplayReplaceByZero", "0")));
        file.AppendSection(2, maskBytes);
        expectMasks(*Read(file.Finish()));
    }
    {
        FileAssembler file(Header(h));
        file.Append(raw);
        file.AppendSection(0, DefaultExtendedHeader(2));
        Bytes packed;
        packed.I32(2).Append(Block(2, maskBytes, 3, false));
        file.AppendSection(5, packed);
        expectMasks(*Read(file.Finish()));
    }
    for (int pack : {0, 1, 2, 20}) {
        HeaderFields table = h;
        table.kind = 1;
        FileAssembler file(Header(table));
        Bytes planeTable;
        for (int f = 0; f < 2; ++f)
            planeTable.U64(file.Append(Words({std::uint16_t(f), 2, 3})));
        file.AppendSection(1, planeTable);
        file.AppendSection(0, DefaultExtendedHeader(2));
        Bytes maskTable;
        for (int f = 0; f < 2; ++f) {
            Bytes one;
            one.Raw(maskBytes.data().data() + 3 * f, 3);
            Bytes block;
            // Each block in the mask table names its own pack type, so the masks may be packed
            // while the pixels of the same file are not. Planes of 3 x 1 bytes are smaller than a
            // row of words, so MaskBlock, which adds what the row codec leaves over, is used.
            block.I32(pack).Append(MaskBlock(pack, one, 3));
            maskTable.U64(file.Append(block));
        }
        file.AppendSection(7, maskTable);
        expectMasks(*Read(file.Finish()));
    }
}

TEST(IM7Reader, ReplaceByZeroMasksTheGivenValue)
{
    HeaderFields h;
    // The value in the tag names the pixels to be masked. With 0, the pixels 0 5 0 7 lose x 0 in
    // both rows, and the attribute is gone once it has been turned into a mask.
    const auto buffer =
        Read(SingleBlockFile(h, Words({0, 5, 0, 7}), StringTag("DisplayReplaceByZero", "0")));
    const I_Frame* frame = buffer->GetFrame(0);
    ASSERT_TRUE(frame->HasMask());
    EXPECT_FALSE(frame->IsValid(0, 0, 0));
    EXPECT_TRUE(frame->IsValid(1, 0, 0));
    EXPECT_FALSE(frame->IsValid(0, 1, 0));
    EXPECT_EQ(buffer->GetAttribute("DisplayReplaceByZero"), nullptr);

    // The trailing 0 makes this the setting of frame 0. Its value is 5, so the 5 is masked this
    // time and the zeros stay valid, although the name speaks of zero.
    const auto own = Read(SingleBlockFile(h, Words({0, 5, 0, 7}), StringTag("DisplayReplaceByZero0", "5")));
    EXPECT_TRUE(own->GetFrame(0)->IsValid(0, 0, 0));
    EXPECT_FALSE(own->GetFrame(0)->IsValid(1, 0, 0));
    EXPECT_EQ(own->GetFrame(0)->GetAttribute("DisplayReplaceByZero"), nullptr);
}

Bytes ScalarRecord(int sizeX, int sizeY, int sizeZ, int count, int frameBound, int format, const std::string& name,
                   const Bytes& data, int packType = -1)
{
    // A record has four sizes (the last counts the volumes), the frame-bound flag, the format, the
    // length of the name without its terminating zero, the name, five scales and the data. The
    // first scales belong to x, y and z and the fifth to the values. A pack type of -1 leaves that
    // field out and stores the block unpacked, as section 3 wants it; section 4 has the field.
    Bytes b;
    b.I32(sizeX).I32(sizeY).I32(sizeZ).I32(count).I32(frameBound).I32(format).I32(std::int64_t(name.size()));
    b.Text(name).U8(0);
    b.Append(ScalarScale("1 0", "px")).Append(ScalarScale("1 0", "py")).Append(ScalarScale("1 0", "pz"));
    b.Append(ScalarScale("1 0", "pixel")).Append(ScalarScale("0.5 1", "[V]"));
    if (packType >= 0)
        b.I32(packType);
    b.Append(Block(packType < 0 ? 0 : packType, data, sizeX, true));
    return b;
}

TEST(IM7Reader, TypedScalarSections)
{
    HeaderFields h;
    h.frames = 2;
    h.sizeX = 2;
    h.sizeY = 1;
    h.scalarPack = 2;
    FileAssembler file(Header(h));
    file.Append(Words({1, 2, 3, 4}));
    file.AppendSection(0, DefaultExtendedHeader(2));
    Bytes records;
    records.I32(2);
    // Frame-bound with a count of 2: the four values are split over the frames, so frame 1 gets
    // 3.5 and 4.5 as a component named with the prefix TS:.
    records.Append(ScalarRecord(2, 1, 1, 2, 1, -3, "speed", Floats({1.5f, 2.5f, 3.5f, 4.5f})));
    Bytes volume;
    for (int v : {10, 20, 30})
        volume.I32(v);
    // Not frame-bound, so its size of 3 x 1 need not match the frames. It becomes a volume
    // attribute of the buffer and keeps scales of its own.
    records.Append(ScalarRecord(3, 1, 1, 1, 0, -21, "global", volume));
    file.AppendSection(3, records);
    Bytes packed;
    packed.I32(1).Append(ScalarRecord(2, 1, 1, 2, 1, -5, "heat", Bytes().F64(1).F64(2).F64(3).F64(4), 2));
    file.AppendSection(4, packed);
    Bytes scales;
    scales.I32(1).I32(0).Append(ScalarScale("3 0", "[m/s]")).I32(0);
    file.AppendSection(6, scales);
    Bytes texts;
    const std::string unit = "\xc2\xb5m";
    texts.I32(1).I32(0);
    // The text lengths count bytes of UTF-8 and not characters: the unit takes 3 bytes for 2
    // characters.
    texts.I32(std::int64_t(unit.size())).Text(unit).I32(4).Text("wide");
    texts.I32(0).I32(0);
    file.AppendSection(9, texts);
    const auto buffer = Read(file.Finish());

    const I_Frame* second = buffer->GetFrame(1);
    EXPECT_EQ(PlaneValues(*second, "TS:speed"), (std::vector<double>{3.5, 4.5}));
    EXPECT_EQ(PlaneValues(*second, "TS:heat"), (std::vector<double>{3, 4}));
    const int speed = second->GetComponentIndex("TS:speed");
    EXPECT_EQ(second->GetComponentScale(speed).getUnit(), "V");
    EXPECT_EQ(second->GetComponentScale(speed).getFactor(), 0.5);
    auto* global = dynamic_cast<I_AttributeVolume*>(buffer->GetAttribute("TS:global"));
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->GetPlane()->GetDataType(), DT_INT32);
    EXPECT_EQ(global->GetPlane()->GetValue(2, 0), 30.0);
    EXPECT_EQ(global->GetScaleX().getUnit(), "px");
    EXPECT_EQ(global->GetScaleI().getUnit(), "V");
    // Component 0 (PIXEL) of frame 0: scale from the scale section, texts from the text section.
    const Mv::LinearScale& pixel0 = buffer->GetFrame(0)->GetComponentScale(0);
    EXPECT_EQ(pixel0.getFactor(), 3.0);
    // The scale section gave the unit m/s, and the text section replaces it. The factor of 3 from
    // the scale section stays, so the texts have to be applied after the scales and must change
    // nothing else.
    EXPECT_EQ(pixel0.getUnit(), QString::fromUtf8("\xc2\xb5m"));
    EXPECT_EQ(pixel0.getDescription(), "wide");
    EXPECT_EQ(second->GetComponentScale(0).getUnit(), "");
    EXPECT_EQ(second->GetComponentScale(0).getFactor(), 1.0);
}

TEST(IM7Reader, ValidComponentDecidesTheEnabledFlags)
{
    HeaderFields h;
    h.format = 2;
    h.sizeX = 2;
    h.sizeY = 1;
    h.isValid = 1;
    FileAssembler file(Header(h));
    file.Append(Block(0, Floats({1, 2, 3, 4}), 2, true));
    file.AppendSection(0, DefaultExtendedHeader());
    Bytes records;
    // The record named isValid holds a word for each vector, 0 and then 1. It overrules both the
    // header's isValid of 1 and the nonzero components of the first vector, and it is used up: no
    // component TS:isValid remains.
    records.I32(1).Append(ScalarRecord(2, 1, 1, 1, 1, -4, "isValid", Words({0, 1})));
    file.AppendSection(3, records);
    const auto buffer = Read(file.Finish());
    const auto* vector = dynamic_cast<const I_FrameVector*>(buffer->GetFrame(0));
    EXPECT_FALSE(vector->IsEnabled(0, 0, 0));
    EXPECT_TRUE(vector->IsEnabled(1, 0, 0));
    EXPECT_LT(buffer->GetFrame(0)->GetComponentIndex("TS:isValid"), 0);
}

TEST(IM7Reader, FrameTypedScalarTable)
{
    HeaderFields h;
    h.kind = 1;
    h.frames = 2;
    h.sizeX = 2;
    h.sizeY = 1;
    FileAssembler file(Header(h));
    Bytes planes;
    for (int f = 0; f < 2; ++f)
        planes.U64(file.Append(Words({std::uint16_t(f), 9})));
    file.AppendSection(1, planes);
    file.AppendSection(0, DefaultExtendedHeader(2));
    std::vector<std::uint64_t> entries;
    for (int f = 0; f < 2; ++f) {
        Bytes plane;
        // An entry describes one component of one frame: name length, name with terminating zero,
        // scale, format, pack type and block. The pack type of 20 belongs to this entry, as the
        // pixels of the file are stored unpacked.
        plane.I32(4).Text("temp").U8(0).Append(ScalarScale("2 0", "K")).I32(-3).I32(20);
        plane.Append(Block(20, Floats({float(f), 0.5f}), 2, false));
        entries.push_back(file.Append(plane));
    }
    Bytes table;
    // The table starts with the number of components, 1, followed by the positions of the entries
    // for the frames, so frame 1 uses the second position.
    table.I32(1);
    for (std::uint64_t p : entries)
        table.U64(p);
    file.AppendSection(8, table);
    const auto buffer = Read(file.Finish());
    EXPECT_EQ(PlaneValues(*buffer->GetFrame(1), "TS:temp"), (std::vector<double>{1, 0.5}));
    const I_Frame* frame = buffer->GetFrame(0);
    EXPECT_EQ(frame->GetComponentScale(frame->GetComponentIndex("TS:temp")).getUnit(), "K");
}

TEST(IM7Reader, HeaderInformation)
{
    HeaderFields h;
    h.flags = 4;
    h.sizeZ = 2;
    h.frames = 2;
    const Bytes file = SingleBlockFile(h, Words(std::vector<std::uint16_t>(16, 3)), Tag(5, Bytes("found")));
    IM7HeaderSizes sizes;
    // The sizes of the file come back in the sizes argument, while the frames themselves are 1 x
    // 1. With attributes the frames keep the real depth of 2; without them, below, the depth is 1
    // as well.
    const auto withAttributes = ReadInfo(file, true, sizes);
    EXPECT_EQ(sizes.sizeX, 2);
    EXPECT_EQ(sizes.sizeZ, 2);
    EXPECT_EQ(sizes.frameCount, 2);
    EXPECT_EQ(Text(*withAttributes, "_Comment"), "found");
    ASSERT_EQ(withAttributes->GetNumberOfFrames(), 2u);
    EXPECT_EQ(withAttributes->GetFrame(1)->GetSizeX(), 1u);
    EXPECT_EQ(withAttributes->GetFrame(1)->GetSizeY(), 1u);
    EXPECT_EQ(withAttributes->GetFrame(1)->GetSizeZ(), 2u);
    const auto bare = ReadInfo(file, false, sizes);
    EXPECT_EQ(bare->GetAttribute("_Comment"), nullptr);
    EXPECT_EQ(bare->GetFrame(0)->GetSizeZ(), 1u);
}

TEST(IM7Reader, LegacyProfilesSplitIntoRows)
{
    HeaderFields h;
    h.sizeX = 2;
    h.sizeY = 5;
    h.flags = 1;
    std::vector<std::uint16_t> values;
    for (int i = 0; i < 10; ++i)
        values.push_back(std::uint16_t(i));
    // An image of 2 x 5 with this tag is taken for five profiles, so each row becomes a frame of
    // height 1: frame 3 holds values 6 and 7.
    const auto split = Read(SingleBlockFile(h, Words(values), StringTag("ViewWinType", "2")));
    ASSERT_EQ(split->GetNumberOfFrames(), 5u);
    EXPECT_EQ(PlaneValues(*split->GetFrame(3), "PIXEL"), (std::vector<double>{6, 7}));
    EXPECT_EQ(split->GetFrame(3)->GetSizeY(), 1u);

    h.sizeY = 2;
    // With ViewPlotMode 1 beside it, the same ViewWinType leaves the image of two rows whole.
    Bytes tags = StringTag("ViewWinType", "2");
    tags.Append(StringTag("ViewPlotMode", "1"));
    EXPECT_EQ(Read(SingleBlockFile(h, Words({1, 2, 3, 4}), tags))->GetNumberOfFrames(), 1u);
    // Off unless the file asks for it, or the caller does.
    h.sizeY = 3;
    EXPECT_EQ(Read(SingleBlockFile(h, Words({1, 2, 3, 4, 5, 6})))->GetNumberOfFrames(), 1u);
    EXPECT_EQ(Read(SingleBlockFile(h, Words({1, 2, 3, 4, 5, 6})), {{"SetLegacyProfile", true}})->GetNumberOfFrames(),
              3u);
}

TEST(IM7Reader, TitleMovesWhenAPreferredDisplayModeIsSet)
{
    Bytes tags = StringTag("PreferredDisplayMode", "3");
    tags.Append(StringTag("Title0", "mine"));
    // Title0 first becomes Title of frame 0 by the numbering rule, and the preferred display mode
    // then moves it to _Title, so the old name must be gone.
    const auto buffer = Read(SingleBlockFile(HeaderFields{}, Words({1, 2, 3, 4}), tags));
    EXPECT_EQ(Text(*buffer->GetFrame(0), "_Title"), "mine");
    EXPECT_EQ(buffer->GetFrame(0)->GetAttribute("Title"), nullptr);
}

// Every prefix of every fixture either reads or fails with our exception.
std::vector<Bytes> Fixtures()
{
    std::vector<Bytes> files;
    files.push_back(SmallestFile());
    for (int pack : {1, 2, 20, 3}) {
        HeaderFields h;
        h.packType = pack;
        h.sizeX = 4;
        h.sizeY = 3;
        files.push_back(SingleBlockFile(h, Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), Tag(5, Bytes("c"))));
    }
    HeaderFields v;
    v.format = 1;
    v.sizeX = 2;
    v.sizeY = 1;
    // Format 1 takes 9 floats for each vector, and two vectors make 18.
    files.push_back(SingleBlockFile(v, Floats(std::vector<float>(18, 2.0f))));

    // One file with as many kinds of section as possible: a plane table, tags, a mask table,
    // packed scalar records and component scales. Cutting it at each byte then ends the read
    // inside each of these in turn.
    HeaderFields t;
    t.kind = 1;
    t.packType = 20;
    t.frames = 2;
    t.scalarPack = 2;
    FileAssembler table(Header(t));
    Bytes planes;
    for (int f = 0; f < 2; ++f)
        planes.U64(table.Append(Block(20, Words({1, 2, 3, std::uint16_t(f)}), 2, false)));
    table.AppendSection(1, planes);
    table.AppendSection(0, DefaultExtendedHeader(2, StringTag("Gain", "1")));
    Bytes masks;
    for (int f = 0; f < 2; ++f) {
        Bytes block;
        block.I32(1).Append(MaskBlock(1, Bytes().U8(1).U8(0).U8(0).U8(1), 2));
        masks.U64(table.Append(block));
    }
    table.AppendSection(7, masks);
    Bytes records;
    records.I32(1).Append(ScalarRecord(2, 2, 1, 2, 1, -3, "s", Floats({1, 2, 3, 4, 5, 6, 7, 8}), 2));
    table.AppendSection(4, records);
    Bytes scales;
    scales.I32(1).I32(0).Append(ScalarScale("2 0", "u")).I32(0);
    table.AppendSection(6, scales);
    files.push_back(table.Finish());
    return files;
}

TEST(IM7Reader, TruncatedFilesFailCleanly)
{
    for (const Bytes& whole : Fixtures())
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            // Nothing is expected of the result, because a prefix may still be readable. The test
            // fails when an exception other than RTE::Exception escapes or the process crashes.
            Bytes part;
            part.Raw(whole.data().data(), cut);
            try {
                Read(part);
            } catch (const RTE::Exception&) {
            }
        }
}

TEST(IM7Reader, AbsurdSizesAreRefusedBeforeAllocating)
{
    auto patched = [](std::size_t offset, std::uint64_t value, unsigned size) {
        Bytes b = SmallestFile();
        b.Patch(offset, value, size);
        return b;
    };
    // The patches go to fields of the smallest file by offset: width at 8, frames at 20, extra
    // components at 24, and entry 0 of the offset table at 754 - 256 = 498. The loop below accepts
    // a refusal of any wording but no other exception, such as a failed allocation.
    const std::vector<Bytes> files = {
        patched(8, 0x7FFFFFFF, 4),         // width
        patched(20, 0x7FFFFFFF, 4),        // frames
        patched(24, 0x7FFF, 2),            // extra components
        patched(754 - 256, 1u << 30, 8),   // extended header far past the end
    };
    for (const Bytes& file : files)
        try {
            Read(file);
        } catch (const RTE::Exception&) {
        }
    HeaderFields h;
    h.packType = 2;
    h.sizeX = 60000;
    h.sizeY = 60000;
    // 60000 x 60000 words are 7.2 GB, announced by a file with 4 bytes of pixels before packing.
    EXPECT_EQ(ReadFailure(SingleBlockFile(h, Words({1, 2}))), "File corrupt with incomplete data");

    // Tables and counts that point past the end.
    HeaderFields t;
    t.kind = 1;
    FileAssembler table(Header(t));
    table.SetEntry(1, 1u << 20);
    EXPECT_EQ(ReadFailure(table.Finish()), "File corrupt with incomplete data");
    FileAssembler records(Header(HeaderFields{}));
    records.Append(Words({1, 2, 3, 4}));
    records.AppendSection(0, DefaultExtendedHeader());
    Bytes huge;
    // The record claims 100000 x 100000 x 1000 words and a name of nearly 2 GB, and the section
    // ends there. Neither number may lead to an allocation before it is compared with what the
    // file still holds.
    huge.I32(1).I32(100000).I32(100000).I32(1000).I32(1).I32(1).I32(-4).I32(0x7FFFFFF0);
    records.AppendSection(3, huge);
    EXPECT_EQ(ReadFailure(records.Finish()), "File corrupt with incomplete data");
    // Also when the record's own pack type is one no reader knows.
    HeaderFields ownPack;
    ownPack.scalarPack = 77;
    FileAssembler unknownPack(Header(ownPack));
    unknownPack.Append(Words({1, 2, 3, 4}));
    unknownPack.AppendSection(0, DefaultExtendedHeader());
    Bytes bigRecord;
    // This record is complete up to its pack type, so the reader gets as far as the data. 100000 x
    // 100000 floats are 40 GB, and the expected message shows that the size is refused before the
    // unknown pack type 77 is.
    bigRecord.I32(1).I32(100000).I32(100000).I32(1).I32(1).I32(0).I32(-3).I32(3).Text("big").U8(0);
    for (int i = 0; i < 5; ++i)
        bigRecord.Append(ScalarScale("1 0", "px"));
    bigRecord.I32(77);
    unknownPack.AppendSection(4, bigRecord);
    EXPECT_EQ(ReadFailure(unknownPack.Finish()), "File corrupt with incomplete data");

    FileAssembler masks(Header(HeaderFields{}));
    masks.Append(Words({1, 2, 3, 4}));
    masks.AppendSection(0, DefaultExtendedHeader());
    masks.SetEntry(2, std::uint64_t(1) << 40);
    EXPECT_EQ(ReadFailure(masks.Finish()), "File corrupt with incomplete data");

    HeaderFields zlib;
    zlib.packType = 2;
    zlib.flags = 4;
    Bytes longStream = Header(zlib);
    // A packed length close to the 32-bit limit with 16 bytes behind it. Adding it to a position
    // in 32 bits would wrap around to a small number and pass a comparison with the end of the
    // file.
    longStream.U32(0xFFFFFFF0u).Zeros(16);
    EXPECT_EQ(ReadFailure(longStream), "File corrupt with incomplete data");
}

} // namespace

namespace {

// Returns the first row of an array attribute, and an empty list if the attribute is missing or no
// array. The use of at(0) below turns such a gap into an exception instead of a read past the end.
std::vector<double> DoubleArray(const I_Frame& frame, const std::string& name)
{
    std::vector<double> values;
    const auto* array = dynamic_cast<const I_AttributePlane*>(frame.GetAttribute(name));
    if (array && array->GetPlane())
        for (unsigned x = 0; x < array->GetPlane()->GetWidth(); ++x)
            values.push_back(array->GetPlane()->GetValue(x, 0));
    return values;
}

TEST(IM7Reader, OlderFrameTimesBecomeAcquisitionTimeArrays)
{
    HeaderFields h;
    h.frames = 40;
    h.sizeX = 1;
    h.sizeY = 1;
    QString times;
    // One line for each frame, 10 f, with a second time on the line of frame 1: "10:350" becomes
    // the two elements 10 and 350.
    for (int f = 0; f < 40; ++f)
        times += QString::number(f * 10) + (f == 1 ? ":350" : "") + "\n";
    Bytes tags = StringTag("FrameTimes", times.toStdString());
    tags.Append(StringTag("AcqTime3", "7 ms"));
    const auto buffer = Read(SingleBlockFile(h, Words(std::vector<std::uint16_t>(40, 1)), tags));
    EXPECT_EQ(DoubleArray(*buffer->GetFrame(0), "Acq.Time"), (std::vector<double>{0}));
    EXPECT_EQ(DoubleArray(*buffer->GetFrame(1), "Acq.Time"), (std::vector<double>{10, 350}));
    // The frame's own AcqTime3 wins over the 30 on its line of the frame times, and its unit is
    // taken off.
    EXPECT_EQ(DoubleArray(*buffer->GetFrame(3), "Acq.Time"), (std::vector<double>{7}));
    EXPECT_EQ(DoubleArray(*buffer->GetFrame(31), "Acq.Time"), (std::vector<double>{310}));
    EXPECT_EQ(buffer->GetFrame(31)->GetAttribute("AcqTime"), nullptr);
    EXPECT_EQ(Text(*buffer->GetFrame(31), "AcqTimeSeries"), "no acquisition time series value");
    // Frame times reach the first 32 frames only, so frame 31 is the last to get a time although
    // the text has 40 lines.
    for (unsigned f = 32; f < 40; ++f) {
        EXPECT_EQ(buffer->GetFrame(f)->GetAttribute("Acq.Time"), nullptr);
        EXPECT_EQ(buffer->GetFrame(f)->GetAttribute("AcqTimeSeries"), nullptr);
    }
    EXPECT_EQ(buffer->GetAttribute("FrameTimes"), nullptr);

    // Without frame times every second frame of each camera takes the PIV time step.
    h.frames = 4;
    Bytes piv = StringTag("PivDt", "250 us");
    // Frames 0 and 1 belong to camera 1, frames 2 and 3 to camera 2. The count starts anew for
    // each camera, so the times are 0, 250, 0, 250; counting through all frames would give the
    // same here, and the names show where a pair begins.
    for (int f = 0; f < 4; ++f)
        piv.Append(StringTag("CameraName" + std::to_string(f), f < 2 ? "1" : "2"));
    const auto pairs = Read(SingleBlockFile(h, Words({1, 1, 1, 1}), piv));
    std::vector<double> firsts;
    for (unsigned f = 0; f < 4; ++f)
        firsts.push_back(DoubleArray(*pairs->GetFrame(f), "Acq.Time").at(0));
    EXPECT_EQ(firsts, (std::vector<double>{0, 250, 0, 250}));
    EXPECT_EQ(pairs->GetAttribute("PivDt"), nullptr);
}


// An older IMG/DEZ header behind an IM7 name is read whole by the older-format reader.
TEST(IM7Reader, OlderHeaderKindIsReadAsOldFile)
{
    const Bytes file = OldFile(OldHeaderFields(), Words({1, 2, 3, 4}), StringTag("Operator", "Jo"));
    for (const bool headerOnly : {false, true}) {
        SCOPED_TRACE(headerOnly);
        IM7HeaderSizes sizes;
        const auto buffer = headerOnly ? ReadInfo(file, false, sizes) : Read(file);
        ASSERT_EQ(buffer->GetNumberOfFrames(), 1u);
        const I_Frame* frame = buffer->GetFrame(0);
        EXPECT_EQ(frame->GetDataType(), DT_WORD);
        EXPECT_EQ(frame->GetSizeX(), 2u);
        EXPECT_EQ(frame->GetSizeY(), 2u);
        EXPECT_EQ(PlaneValues(*frame, "PIXEL"), (std::vector<double>{1, 2, 3, 4}));
        EXPECT_EQ(Text(*buffer, "Operator"), QStringLiteral("Jo"));
        // The reader for older files does not fill in the IM7 sizes, so they keep their initial 0
        // even when header information was asked for, and the frames come back whole.
        EXPECT_EQ(sizes.sizeX, 0);
    }
}

} // namespace

namespace {

// What reading a file in a child process gave: its message (empty when it read) and the
// child's peak resident memory.
struct ChildRead
{
    std::string message;
    long peakMegabytes;
};

ChildRead ReadInChild(const Bytes& bytes)
{
    // The child sends back a string: the message of a refusal, nothing for a successful read, and
    // other exceptions in angle brackets so that they match no expected message. The read runs in
    // a process of its own because peak memory never goes down again, and earlier tests would
    // count otherwise.
    const ChildOutcome outcome = RunInChild([&] {
        try {
            Read(bytes);
        } catch (const RTE::Exception& e) {
            return e.message().toStdString();
        } catch (const std::exception& e) {
            return std::string("<") + e.what() + ">";
        }
        return std::string();
    });
    return {outcome.answer, outcome.peakMegabytes};
}

struct HostileCase
{
    const char* name;
    std::function<Bytes()> file;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class IM7HostileCounts : public testing::TestWithParam<HostileCase>
{
};

// Counts that make objects are held against what the file can carry before anything is made.
TEST_P(IM7HostileCounts, AreRefusedWithinBoundedMemory)
{
    // Built in the parent, so the work of making the file is not part of the read. Both checks are
    // needed: the right message could also come after a huge allocation, and low memory could also
    // come from a different failure.
    const Bytes file = GetParam().file();
    const ChildRead outcome = ReadInChild(file);
    EXPECT_EQ(outcome.message, "File corrupt with incomplete data") << file.size() << " bytes";
    EXPECT_LT(outcome.peakMegabytes, ResidentLimitMegabytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IM7HostileCounts,
    testing::Values(
        HostileCase{"OldHeaderComponentsWithoutData",
                    [] { return OldHeader(OldComponents(18, 2, 2, 32000)).Append(Words({1})); }},
        HostileCase{"OldHeaderComponentsBeyondTheData",
                    [] {
                        // 7000 components of 256 x 256 words would take about 917 MB, while the
                        // file brings 16384 bytes. The block must be measured against the file
                        // before the components are made.
                        return OldHeader(OldComponents(18, 256, 256, 7000))
                            .Append(Words(std::vector<std::uint16_t>(8192, 0)));
                    }},
        HostileCase{"OldHeaderPackedComponentsBeyondTheData",
                    [] {
                        return OldHeader(OldComponents(19, 256, 256, 32000))
                            .Append(Words(std::vector<std::uint16_t>(8192, 0)));
                    }},
        HostileCase{"EmptyFrameScalarRecords", [] { return ManyEmptyScalarRecords(800, false); }},
        HostileCase{"EmptyPackedFrameScalarRecords", [] { return ManyEmptyScalarRecords(800, true); }},
        HostileCase{"LegacyProfileOfManyRows", [] { return LegacyProfile(1, 2000000); }},
        HostileCase{"TinyFramesFromOneSmallBlock", [] { return TinyFramesInOneZlibBlock(2000000, 1, 0); }},
        HostileCase{"PlanesOfOneTinyFrame", [] { return TinyFramesInOneZlibBlock(1, 2000000, 0); }},
        HostileCase{"ComponentsOfTinyFrames", [] { return TinyFramesInOneZlibBlock(60, 1, 32767); }},
        HostileCase{"RecordsOverTinyFrames", [] { return ScalarRecordsOverTinyFrames(1000, 800); }},
        HostileCase{"FrameScalarEntriesReadingOneBlockAgain", [] { return FrameScalarEntriesOfOneBlock(2000); }},
        HostileCase{"OldHeaderSizesPastSixtyFourBits", [] { return OldSizesPastSixtyFourBits(); }}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(IM7Reader, OldHeaderComponentsThatTheDataHoldsAreRead)
{
    // The block holds the pixels, then #0# and #1#, each a 2 x 2 plane of words.
    const Bytes file = OldFile(OldComponents(18, 2, 2, 3), Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    const auto buffer = Read(file);
    const I_Frame* frame = buffer->GetFrame(0);
    EXPECT_EQ(PlaneValues(*frame, "PIXEL"), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(frame->GetComponentIndex("#1#"), 2);
    // Eight of the twelve words are there, enough for two of the three components. The file is
    // refused as a whole and not read with fewer components.
    EXPECT_EQ(ReadFailure(OldHeader(OldComponents(18, 2, 2, 3)).Append(Words({1, 2, 3, 4, 5, 6, 7, 8}))),
              "File corrupt with incomplete data");
}

// Frames of 1 x 1 x depth elements, stored without tags or offset table.
HeaderFields TinyFramesWithoutTable(int format, std::int64_t frames, std::int64_t depth, int extra)
{
    HeaderFields h;
    h.format = format;
    h.sizeX = 1;
    h.sizeY = 1;
    h.frames = frames;
    h.sizeZ = depth;
    h.extra = extra;
    // Flags 0 announce neither an offset table nor a version. The tags would follow the block
    // directly, and the file may simply end there, which keeps it down to header and data.
    h.flags = 0;
    return h;
}

// Frames, planes and components whose bytes are really in the file read, however small each is.
TEST(IM7Reader, ManySmallObjectsWhoseDataIsInTheFileAreRead)
{
    struct Case
    {
        const char* name;
        std::int64_t frames;
        std::int64_t depth;
        int extra;
    };
    const Case cases[] = {{"frames", 20000, 1, 0}, {"planes", 1, 20000, 0}, {"components", 2, 1, 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HeaderFields h = TinyFramesWithoutTable(-4, c.frames, c.depth, c.extra);
        // One word for each element of the pixels and added components: the last case has 2 x
        // 10001 = 20002 of them. The file is therefore as large as its counts claim, which is what
        // separates these files from the refused ones.
        std::vector<std::uint16_t> values(std::size_t(c.frames * c.depth * (1 + c.extra)));
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = std::uint16_t(i * 7 + 1);
        // Header and data block alone: no tags, no offset table.
        const Bytes file = Header(h).Append(Words(values));
        // The child gives the peak memory, and the second read in this process gives the contents.
        // The last element of the last frame is compared because any miscounted object before it
        // would shift it.
        const ChildRead outcome = ReadInChild(file);
        EXPECT_EQ(outcome.message, "");
        EXPECT_LT(outcome.peakMegabytes, ResidentLimitMegabytes);
        const auto buffer = Read(file);
        ASSERT_EQ(buffer->GetNumberOfFrames(), unsigned(c.frames));
        const I_Frame& last = *buffer->GetFrame(unsigned(c.frames - 1));
        EXPECT_EQ(last.GetSizeZ(), unsigned(c.depth));
        EXPECT_EQ(last.GetNumberOfComponents(), unsigned(1 + c.extra));
        EXPECT_EQ(last.GetPlane(int(c.extra), unsigned(c.depth - 1))->GetValue(0, 0), double(values.back()));
    }
}

std::uint64_t HeapInUse()
{
    const struct mallinfo2 heap = mallinfo2();
    // Large blocks are mapped on their own by glibc and are not part of uordblks, so the two
    // figures have to be added.
    return heap.uordblks + heap.hblkhd;
}

// The memory a read keeps for its buffer, measured on the heap.
std::uint64_t HeapOfRead(const Bytes& file)
{
    const std::uint64_t before = HeapInUse();
    const auto buffer = Read(file);
    // The buffer is still alive while this is computed and is released afterwards. The temporary
    // file is already closed, so the difference is what the buffer holds.
    return HeapInUse() - before;
}

// The least costs that the readers charge for each object made from a count are no smaller than
// what those objects really take, so that counts of near-empty objects cannot outgrow the budget.
TEST(IM7Reader, ObjectCostsCoverWhatTheReaderMakes)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps no glibc heap figures";
#endif
    using namespace BufferApi::IM7;
    struct Case
    {
        const char* name;
        int format;
        std::int64_t frames;
        std::int64_t depth;
        int extra;
        // Bytes allowed for the elements of a frame: 4000 planes of one word are 8000, and the
        // pixel with 4000 components is 8002. The two vector cases have allowances above the 9 x 4
        // = 36 and 14 x 4 = 56 bytes stored.
        std::uint64_t dataPerFrame;
    };
    const Case cases[] = {
        {"frames", -4, 4000, 1, 0, 2},
        {"planes", -4, 1, 4000, 0, 8000},
        {"components", -4, 1, 1, 4000, 8002},
        {"vector frames", 1, 2000, 1, 0, 64},
        {"vector frames with peak ratio", 5, 2000, 1, 0, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HeaderFields h = TinyFramesWithoutTable(c.format, c.frames, c.depth, c.extra);
        const std::size_t elementBytes = c.format < 0 ? 2 : 4;
        const std::size_t perPoint = c.format < 0 ? 1 + std::size_t(c.extra) : FindFormat(c.format)->planesPerVector;
        const Bytes file = Header(h).Append(Bytes().Zeros(std::size_t(c.frames * c.depth) * perPoint * elementBytes));
        // The figure of this first read is dropped. It lets allocations that are made once and
        // then kept happen before the measured read, where they would be charged to the objects.
        HeapOfRead(file);
        const std::uint64_t perFrame =
            FrameObjectBytes(*FindFormat(c.format), std::uint64_t(c.extra), std::uint64_t(c.depth));
        const std::uint64_t charged = std::uint64_t(c.frames) * (perFrame + c.dataPerFrame);
        // The charge may be too high but not too low. If an object class grows, this comparison
        // fails, and the cost constant has to be raised with it.
        EXPECT_LE(HeapOfRead(file), charged);
    }

    // Rows of a legacy profile: a frame each, with a copy of the frame's attributes.
    HeaderFields h;
    h.sizeX = 1;
    h.sizeY = 4000;
    h.flags = 1;
    const Bytes profile = SingleBlockFile(h, Bytes().Zeros(8000), StringTag("ViewWinType", "2"));
    HeapOfRead(profile);
    const std::uint64_t before = HeapInUse();
    const auto rows = Read(profile);
    const std::uint64_t used = HeapInUse() - before;
    ASSERT_EQ(rows->GetNumberOfFrames(), 4000u);
    std::uint64_t attributes = 0;
    // Splitting copies the attributes into each row, so their cost is summed for frame 0 and
    // charged 4000 times below. A name counts twice its length on top of the fixed cost, and an
    // array adds a plane and its elements.
    for (const auto& [name, attribute] : rows->GetFrame(0)->GetAttributes()) {
        attributes += ObjectCost::Attribute + 2 * name.size();
        if (const auto* array = dynamic_cast<const I_AttributePlane*>(attribute)) {
            const I_PlaneBase& plane = *array->GetPlane();
            attributes += ObjectCost::Plane
                          + std::uint64_t(plane.GetWidth()) * plane.GetHeight() * GetDataTypeSize(plane.GetDataType());
        }
    }
    // The 2 is the single word of pixel data in a row of width 1.
    EXPECT_LE(used, 4000 * (ObjectCost::Frame + ObjectCost::Component + ObjectCost::Plane + 2 + attributes));
}

// Scale tags and component rules concern every frame: many of them over many frames cost no pass
// over the frames each (that took minutes here), and the last tag of each kind still holds.
TEST(IM7Reader, TagsForEveryFrameTakeNoPassOverTheFramesEach)
{
    constexpr int frames = 50000;
    constexpr int repeats = 20000;
    // The order of the tags carries the expected result. This scale for frame 1 comes before the
    // tags of type 1, which set x for all frames, and is overwritten by them: factor 3 in cm. The
    // one for frame 2 comes after them and stays at 5 in m. A reader that collects such tags and
    // applies them at the end has to keep that order.
    Bytes tags = StringTag("FrameScaleX1", "2\n0\nmm\n");
    for (int i = 0; i < repeats; ++i)
        tags.Append(Tag(1, ScaleRecord(i + 1 == repeats ? "3 0" : "7 0", "cm")));
    tags.Append(StringTag("FrameScaleX2", "5\n0\nm\n"));
    // The same component is renamed 20000 times and only the last name counts. Number 0 is the
    // first added component, index 1 in the frame, and the scale tag with number 1 below goes to
    // index 2.
    for (int i = 0; i < repeats; ++i)
        tags.Append(StringTag("ComponentName0", "n" + std::to_string(i)));
    tags.Append(StringTag("ComponentScale1", "4\n0\nK\n"));
    const auto buffer = Read(TinyFramesInOneZlibBlock(frames, 1, 2, tags));
    ASSERT_EQ(buffer->GetNumberOfFrames(), unsigned(frames));
    const I_Frame& last = *buffer->GetFrame(frames - 1);
    EXPECT_EQ(last.GetScaleX().getFactor(), 3.0);
    EXPECT_EQ(last.GetScaleX().getUnit(), "cm");
    EXPECT_EQ(buffer->GetFrame(1)->GetScaleX().getFactor(), 3.0);
    EXPECT_EQ(buffer->GetFrame(2)->GetScaleX().getFactor(), 5.0);
    EXPECT_EQ(buffer->GetFrame(2)->GetScaleX().getUnit(), "m");
    EXPECT_EQ(last.GetComponentName(1), "TS:n" + std::to_string(repeats - 1));
    EXPECT_EQ(last.GetComponentName(2), "#1#");
    EXPECT_EQ(last.GetComponentScale(2).getFactor(), 4.0);
    EXPECT_EQ(last.GetComponentScale(1).getFactor(), 1.0);
}

TEST(IM7Reader, FrameScalarRecordsWhoseDataIsInTheFileAreRead)
{
    // Zeros pack well: many full records still fit what the file carries.
    HeaderFields h;
    h.sizeX = 256;
    h.sizeY = 64;
    h.scalarPack = 2;
    FileAssembler file(Header(h));
    file.Append(Words(std::vector<std::uint16_t>(256 * 64, 0)));
    file.AppendSection(0, DefaultExtendedHeader());
    Bytes records;
    // 50 records of 256 x 64 doubles are 131072 bytes each and about 6.5 MB together, yet they
    // pack into a small section. The limit that refuses oversized counts must leave room for the
    // ratio that zlib really reaches.
    records.I32(50);
    for (int r = 0; r < 50; ++r)
        records.Append(ScalarRecord(256, 64, 1, 1, 1, -5, "field" + std::to_string(r),
                                    Bytes().Zeros(256 * 64 * 8), 2));
    file.AppendSection(4, records);
    const ChildRead outcome = ReadInChild(file.Finish());
    EXPECT_EQ(outcome.message, "");
    EXPECT_LT(outcome.peakMegabytes, ResidentLimitMegabytes);
}

// "ComponentName<k>" renames the component k places after the frame's "COMPONENT_INDEX", which
// the file can set itself: a sum outside the components renames nothing.
TEST(IM7Reader, ComponentNameOffsetsOutsideTheComponentsRenameNothing)
{
    struct Case
    {
        const char* index;
        const char* tag;
        const char* renamed;
    };
    // With an index of 1 the tag number 0 gives component 1. The next two sums go past the largest
    // 64-bit number, so the range has to be checked without first adding; the last index is the
    // smallest one and stays negative.
    const Case cases[] = {
        {"1", "ComponentName0", "TS:second"},
        {"9223372036854775807", "ComponentName5", nullptr},
        {"9223372036854775807", "ComponentName2147483647", nullptr},
        {"-9223372036854775808", "ComponentName0", nullptr},
    };
    for (const Case& c : cases) {
        HeaderFields h;
        h.extra = 1;
        Bytes tags = StringTag("COMPONENT_INDEX0", c.index);
        tags.Append(StringTag(c.tag, "second"));
        const auto buffer = Read(SingleBlockFile(h, Words({1, 2, 3, 4, 5, 6, 7, 8}), tags));
        const I_Frame* frame = buffer->GetFrame(0);
        EXPECT_EQ(frame->GetComponentName(1), c.renamed ? c.renamed : "#0#") << c.index << " + " << c.tag;
        EXPECT_EQ(frame->GetComponentName(0), "PIXEL");
    }
}


// Frames of their own sizes from the frame-size table: each frame gets its own planes, and
// planes past a frame's depth are not looked for.
TEST(IM7Reader, FramesOfTheirOwnSizes)
{
    // In the second set no frame has the largest size in all directions, so planes cannot be
    // located from the sizes of any single frame. The third set has equal frames, for which the
    // table is allowed too.
    const std::vector<std::vector<FrameExtent>> cases = {
        {{3, 2, 1}, {1, 1, 1}},
        {{1, 4, 2}, {5, 1, 1}, {2, 2, 3}},
        {{2, 2, 2}, {2, 2, 2}},
    };
    for (const auto& frames : cases) {
        const auto buffer = Read(FrameSizedFile(frames));
        ASSERT_EQ(buffer->GetNumberOfFrames(), frames.size());
        EXPECT_EQ(Text(*buffer, "_Header_MinimalVersion"), "12.0");
        for (std::size_t f = 0; f < frames.size(); ++f) {
            const auto* image = dynamic_cast<const I_FrameImage*>(buffer->GetFrame(unsigned(f)));
            ASSERT_NE(image, nullptr);
            ASSERT_EQ(image->GetSizeX(), frames[f].x);
            ASSERT_EQ(image->GetSizeY(), frames[f].y);
            ASSERT_EQ(image->GetSizeZ(), frames[f].z);
            for (unsigned z = 0; z < frames[f].z; ++z)
                for (unsigned y = 0; y < frames[f].y; ++y)
                    for (unsigned x = 0; x < frames[f].x; ++x)
                        EXPECT_EQ(image->GetPixel(x, y, z), FrameSizedValue(f, z, std::size_t(y) * frames[f].x + x))
                            << f << " " << x << " " << y << " " << z;
        }
    }
}

// Frame-size tables that the file cannot hold, or sizes beyond the header's, are refused
// before any frame is made.
TEST(IM7Reader, HostileFrameSizeTables)
{
    const Bytes good = FrameSizedFile({{3, 2, 1}, {1, 1, 2}});
    const std::size_t table = good.size() - 256 + 8 * 10;
    std::uint64_t sizesAt = 0;
    // Puts the 8 bytes of entry 10 together from the lowest up, which gives the position of the
    // size table. The sizes are three 32-bit numbers for each frame, x, y and z, so frame 1 begins
    // 12 bytes in and its depth lies 8 further.
    for (unsigned i = 0; i < 8; ++i)
        sizesAt |= std::uint64_t(good.data()[table + i]) << (8 * i);
    struct Case
    {
        const char* name;
        std::function<void(Bytes&)> change;
        const char* message;
    };
    // The file has frames of 3 x 2 x 1 and 1 x 1 x 2, so a width of 4 and a depth of 3 go beyond
    // the header. The position 12 bytes before the offset table leaves room for one frame's sizes
    // where two need 24. The plane table has 2 x 2 = 4 entries of 8 bytes, hence its start at 4 x
    // 8 before the sizes.
    const std::vector<Case> cases = {
        {"TableAtTheEnd", [&](Bytes& b) { b.Patch(table, b.size() - 256 - 12, 8); }, "File corrupt with incomplete data"},
        {"TablePastTheEnd", [&](Bytes& b) { b.Patch(table, b.size() + 4096, 8); }, "File corrupt with incomplete data"},
        {"ManyFrames", [](Bytes& b) { b.Patch(20, 0x7fffffff, 4); }, "File corrupt with incomplete data"},
        {"WiderThanHeader", [&](Bytes& b) { b.Patch(sizesAt, 4, 4); }, "Frame size invalid."},
        {"DeeperThanHeader", [&](Bytes& b) { b.Patch(sizesAt + 12 + 8, 3, 4); }, "Frame size invalid."},
        {"ZeroHeight", [&](Bytes& b) { b.Patch(sizesAt + 4, 0, 4); }, "Frame size invalid."},
        {"HugeWidth", [&](Bytes& b) { b.Patch(sizesAt, 0xffffffff, 4); }, "Frame size invalid."},
        {"NoPlaneTable", [&](Bytes& b) { b.Patch(good.size() - 256 + 8, 0, 8); }, "File corrupt with incomplete data"},
        // The plane table of two frames of the header's depth 2 stands right before the sizes.
        {"MissingPlane", [&](Bytes& b) { b.Patch(sizesAt - 4 * 8, 0, 8); }, "File corrupt with incomplete data"},
        {"VectorFormat", [](Bytes& b) { b.Patch(4, 2, 2); }, "Can't read vector fields with different frame sizes."},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy, so the changes do not add up and the message belongs to
        // the one that was made.
        Bytes b = good;
        c.change(b);
        try {
            Read(b);
            ADD_FAILURE() << c.name << " was read";
        } catch (const RTE::Exception& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message)) << c.name;
        }
    }
}

} // namespace

} // namespace im7_reader_test_file
