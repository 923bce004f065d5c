// Attribute streams: the writer's files against byte fixtures of the layout, the reader over
// those fixtures, and the refusals of damaged files.
#include "SideStreamFixtures.h"
#include "SideStreamTestSupport.h"

#include "Cohort/ReaderWriter/AttributeWriter.h"
#include "Cohort/ReaderWriter/C_AttributeReader.h"
#include "Cohort/ReaderWriter/StoreAttributesContainer.h"

#include "Keel/AttributeNames.h"
#include "Keel/PluginFactory.h"
#include "Keel/SystemAttributes.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/AttributesContainer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace attribute_stream_test_file {

namespace {

using namespace SideStreamFixtures;
using namespace SideStreamTest;
// Before the child outcome of the peak-memory tests, which a unity build may bring beside it.
using FullDiskTest::ChildOutcome;
using SetApi::AttributeWriter;
using SetApi::Private::C_AttributeReader;

// One call of the writer: a text, or an array of the type's values.
struct AttributeStreamWrite
{
    // Selects which of the next fields counts: AttrText uses the text, the array types use the
    // values. AttributeStreamFixture also puts the number into the record as it is, so it has to
    // be a type number of the file layout.
    std::int32_t type;
    QString name;
    QString text;
    // A double holds every 16-bit and 32-bit integer exactly, so one vector serves all array
    // types. Only the floats can lose digits on the way, which AttributeStreamExpected allows for.
    std::vector<double> values;
};

using AttributeStreamImages = std::vector<std::vector<AttributeStreamWrite>>;

// Converts the doubles to T first, because the element type of the pointer decides which array
// type AddArray records. An empty list passes the count 0 with a pointer that may be null, which
// the writer accepts.
template <class T>
void AttributeStreamAddValues(AttributeWriter& writer, const AttributeStreamWrite& write)
{
    const std::vector<T> values(write.values.begin(), write.values.end());
    writer.AddArray(write.name, values.size(), values.data());
}

// Maps the type number to the matching writer call. A type without a case of its own is written as
// doubles, and AttributeStreamExpected falls back in the same way, so a new array type needs a
// branch in both.
void AttributeStreamAdd(AttributeWriter& writer, const AttributeStreamWrite& write)
{
    switch (write.type) {
    case AttrText:
        writer.Add(write.name, write.text);
        break;
    case AttrUShorts:
        AttributeStreamAddValues<unsigned short>(writer, write);
        break;
    case AttrInts:
        AttributeStreamAddValues<int>(writer, write);
        break;
    case AttrFloats:
        AttributeStreamAddValues<float>(writer, write);
        break;
    default:
        AttributeStreamAddValues<double>(writer, write);
    }
}

// The writer as the recording writers use it: each image's attributes, then NextImage.
void AttributeStreamWriteImages(const QString& base, const AttributeStreamImages& images, bool inPlace = false)
{
    // NextImage follows every image, the last one too, so n images leave n + 1 blocks: two images
    // give three blocks, the third holding no items. An image with an empty list still gets its
    // block, which keeps the later image numbers in step.
    AttributeWriter writer;
    if (inPlace)
        writer.OpenInPlace(base);
    else
        writer.Open(base);
    for (const auto& image : images) {
        for (const AttributeStreamWrite& write : image)
            AttributeStreamAdd(writer, write);
        writer.NextImage();
    }
    // Closed by hand and not left to the destructor, because Close throws when the bytes cannot be
    // written while the destructor only logs it.
    writer.Close();
}

// The file of the layout tables: one block per image and the empty block that Close ends.
QByteArray AttributeStreamFixture(const AttributeStreamImages& images)
{
    // Built from the same list that drives the writer, but through the fixture helpers alone, so
    // the expected bytes do not depend on AttributeWriter.
    std::vector<std::vector<AttrItem>> blocks;
    for (const auto& image : images) {
        std::vector<AttrItem> items;
        for (const AttributeStreamWrite& write : image)
            items.push_back({write.type, write.name.toUtf8(),
                             write.type == AttrText ? AttrTextData(write.text.toUtf8())
                                                    : AttrArrayData(write.type, write.values)});
        blocks.push_back(items);
    }
    // Close ends one more block after the last NextImage. Without this entry the fixture would
    // lack one end record and one offset, and its count would be one too low.
    blocks.push_back({});
    return AttrFile(blocks);
}

// Turns an image into the sink calls expected for it, in the order of writing. Text calls carry no
// values and array calls no text, since the lists fill only one of the two.
std::vector<Delivered> AttributeStreamExpected(const std::vector<AttributeStreamWrite>& image)
{
    std::vector<Delivered> calls;
    for (const AttributeStreamWrite& write : image) {
        const Delivered::Kind kind = write.type == AttrText      ? Delivered::Text
                                     : write.type == AttrUShorts ? Delivered::UShorts
                                     : write.type == AttrInts    ? Delivered::Ints
                                     : write.type == AttrFloats  ? Delivered::Floats
                                                                 : Delivered::Doubles;
        std::vector<double> values = write.values;
        // A float array has been through 32 bits, so the expected values must be narrowed as well:
        // 0.001 comes back as about 0.00100000005, while 0.5 and -1.25 stay as they are.
        if (kind == Delivered::Floats)
            for (double& value : values)
                value = double(float(value));
        calls.push_back({kind, write.name, write.text, values});
    }
    return calls;
}

// Each call uses a sink of its own, so the result holds the items of one image only. An exception
// of the reader passes through, which the refusal tests catch with MessageOf.
std::vector<Delivered> AttributeStreamRead(C_AttributeReader& reader, unsigned image)
{
    RecordingSink sink;
    reader.ReadAttributes(image, sink);
    return sink.calls;
}

struct AttributeStreamCase
{
    const char* name;
    AttributeStreamImages images;
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it a failing case
// would be shown as a dump of the struct's bytes instead of its name.
void PrintTo(const AttributeStreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class AttributeStreamRoundTrip : public ::testing::TestWithParam<AttributeStreamCase>
{
};

// The two directions are checked apart: the writer's file against the fixture bytes, then the
// reader over the fixture and not over the writer's file. A mistake made alike in writer and
// reader would pass a plain round trip, but not this.
TEST_P(AttributeStreamRoundTrip, WriterMatchesTheLayoutAndReaderGivesBackEveryImage)
{
    const AttributeStreamCase& c = GetParam();
    Folder folder;
    const QByteArray fixture = AttributeStreamFixture(c.images);
    // The in-place pass comes second and so writes over the file that the first pass left. Equal
    // bytes then also show that nothing of the earlier file remains.
    for (const bool inPlace : {false, true}) {
        AttributeStreamWriteImages(folder.Base(), c.images, inPlace);
        EXPECT_EQ(ReadBytes(folder.Base() + ".attr"), fixture) << (inPlace ? "in place" : "beside");
    }

    WriteBytes(folder.Path("fixture.attr"), fixture);
    C_AttributeReader reader;
    reader.Open(folder.Path("fixture"));
    ASSERT_TRUE(reader.IsValidVersion());
    for (unsigned i = 0; i < c.images.size(); ++i)
        EXPECT_EQ(AttributeStreamRead(reader, i), AttributeStreamExpected(c.images[i])) << "image " << i;
    // The index behind the last image is the empty block that Close ended, and 7 further there is
    // no block at all. Both deliver nothing and neither throws.
    EXPECT_TRUE(AttributeStreamRead(reader, unsigned(c.images.size())).empty());
    EXPECT_TRUE(AttributeStreamRead(reader, unsigned(c.images.size()) + 7).empty());
}

// The braces nest as list of images, image, single write. The numbers sit at the ends of their
// types, such as 65535 and the smallest and largest 32-bit integers; 40000 would turn negative if
// it were read as a signed 16-bit value.
INSTANTIATE_TEST_SUITE_P(
    Table, AttributeStreamRoundTrip,
    ::testing::Values(
        AttributeStreamCase{"NoImage", {}},
        AttributeStreamCase{"OneImageWithoutItems", {{}}},
        AttributeStreamCase{"OneText", {{{AttrText, "a", "b", {}}}}},
        AttributeStreamCase{"EmptyTextAndUtf8",
                            {{{AttrText, "Empty", "", {}}, {AttrText, QString::fromUtf8("Größe"), "5 µm", {}}}}},
        AttributeStreamCase{"EveryTypeWithNoneOneAndSeveralValues",
                            {{{AttrUShorts, "u0", {}, {}},
                              {AttrUShorts, "u1", {}, {65535}},
                              {AttrUShorts, "u3", {}, {0, 1, 40000}},
                              {AttrInts, "i0", {}, {}},
                              {AttrInts, "i1", {}, {-2147483648.0}},
                              {AttrInts, "i3", {}, {-1, 0, 2147483647}},
                              {AttrFloats, "f0", {}, {}},
                              {AttrFloats, "f1", {}, {0.5}},
                              {AttrFloats, "f3", {}, {-1.25, 3e38, 1e-3}},
                              {AttrDoubles, "d0", {}, {}},
                              {AttrDoubles, "d1", {}, {1.0 / 3.0}},
                              {AttrDoubles, "d3", {}, {-0.0, 1e300, 2.5}}}}},
        AttributeStreamCase{"SeveralImagesOneEmpty",
                            {{{AttrText, "Time", "1", {}}, {AttrDoubles, "AcqTime", {}, {0.25}}},
                             {},
                             {{AttrText, "Time", "3", {}}, {AttrInts, "Counts", {}, {1, 2}}}}}));

TEST(AttributeStream, AFileWrittenInPlaceIsThereFromItsOpeningOnAndOneBesideOnlyOnceClosed)
{
    for (const bool inPlace : {false, true}) {
        Folder folder;
        AttributeWriter writer;
        if (inPlace)
            writer.OpenInPlace(folder.Base());
        else
            writer.Open(folder.Base());
        writer.Add(QStringLiteral("a"), QStringLiteral("b"));
        // Looked at between Add and Close, the only time at which the two ways of opening differ:
        // in place the final name exists already, beside it does not yet.
        EXPECT_EQ(folder.Entries().contains(QStringLiteral("stream.attr")), inPlace);
        writer.Close();
        // The whole folder is compared, so a helper file left behind by writing beside would fail
        // here too.
        EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("stream.attr")});
    }
}

// The size adds up as 1024 bytes of header, 12 for the end record, 8 for one offset and 4 for the
// count, which is 1048. Even a file without any image has one block.
TEST(AttributeStream, OpenedAndClosedFileHoldsTheEndRecordOneOffsetAndTheCount)
{
    Folder folder;
    {
        AttributeWriter writer;
        writer.Open(folder.Base());
        writer.Close();
    }
    const QByteArray bytes = ReadBytes(folder.Base() + ".attr");
    ASSERT_EQ(bytes.size(), 1048);
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("01000000"));
    // These zeros cover two parts: the 1020 header bytes after the version, and the 12 bytes of
    // the end record (type 0, name length 0, data length 0).
    EXPECT_EQ(bytes.mid(4, 1032), QByteArray(1032, '\0'));
    // Numbers are stored with the low byte first, so these bytes are 0x400 or 1024, the place
    // right behind the header where the first block begins.
    EXPECT_EQ(bytes.mid(1036, 8), QByteArray::fromHex("0004000000000000"));
    EXPECT_EQ(bytes.mid(1044), QByteArray::fromHex("01000000"));

    C_AttributeReader reader;
    reader.Open(folder.Base());
    EXPECT_TRUE(reader.IsValidVersion());
    EXPECT_TRUE(AttributeStreamRead(reader, 0).empty());
}

// The size is 1024 for the header, 14 for the item (a head of 12, one byte of name, one of text),
// two end records of 12, two offsets of 8 and the count of 4, together 1082.
TEST(AttributeStream, OneTextItemThenNextImage)
{
    Folder folder;
    AttributeStreamWriteImages(folder.Base(), {{{AttrText, "a", "b", {}}}});
    const QByteArray bytes = ReadBytes(folder.Base() + ".attr");
    ASSERT_EQ(bytes.size(), 1082);
    EXPECT_EQ(bytes.mid(1024, 14), QByteArray::fromHex("01000000010000000100000061") + "b");
    // NextImage ends its block with type -1, whereas the block ended by Close has type 0 in the
    // lines below. Both records have no name and no data.
    EXPECT_EQ(bytes.mid(1038, 12), QByteArray::fromHex("ffffffff0000000000000000"));
    EXPECT_EQ(bytes.mid(1050, 12), QByteArray(12, '\0'));
    // The offsets are 0x400 = 1024 for image 0 and 0x41a = 1050 for the empty block, since 1024 +
    // 14 + 12 = 1050. The count 2 takes in that empty block.
    EXPECT_EQ(bytes.mid(1062, 20), QByteArray::fromHex("00040000000000001a0400000000000002000000"));

    C_AttributeReader reader;
    reader.Open(folder.Base());
    EXPECT_EQ(AttributeStreamRead(reader, 0), (std::vector<Delivered>{{Delivered::Text, "a", "b", {}}}));
    EXPECT_TRUE(AttributeStreamRead(reader, 1).empty());
    EXPECT_TRUE(AttributeStreamRead(reader, 5).empty());
}

// Registered and activated with Zeta before Alpha, so the expected order can come only from
// sorting by key and not from the order of the calls.
TEST(AttributeStream, EveryBlockBeginsWithTheSystemAttributesInKeyOrder)
{
    SetApi::SystemAttributes::Register("ZetaSystem", "z");
    SetApi::SystemAttributes::Register("AlphaSystem", "a");
    SetApi::SystemAttributes::Activate("ZetaSystem");
    SetApi::SystemAttributes::Activate("AlphaSystem");
    Folder folder;
    {
        AttributeWriter writer;
        writer.EnableSystemAttributes();
        writer.Open(folder.Base());
        writer.Add("Own", "1");
        writer.NextImage();
        writer.Close();
    }
    // The active system attributes belong to the process and not to the writer, so they are
    // switched off again to keep them out of the tests that run later.
    SetApi::SystemAttributes::Deactivate("ZetaSystem");
    SetApi::SystemAttributes::Deactivate("AlphaSystem");

    C_AttributeReader reader;
    reader.Open(folder.Base());
    const std::vector<Delivered> system = {{Delivered::Text, "AlphaSystem", "a", {}},
                                           {Delivered::Text, "ZetaSystem", "z", {}}};
    std::vector<Delivered> first = system;
    first.push_back({Delivered::Text, "Own", "1", {}});
    EXPECT_EQ(AttributeStreamRead(reader, 0), first);
    // The block that Close ends has no attribute of its own but still carries the system ones, so
    // with them enabled the block behind the last image is not empty.
    EXPECT_EQ(AttributeStreamRead(reader, 1), system);
}

TEST(AttributeStream, TextIsReadUpToItsFirstZeroByte)
{
    Folder folder;
    // The length 5 has to be given, because QByteArray would otherwise stop at the zero byte
    // itself and the file would never contain the "cd" that the reader must drop.
    WriteBytes(folder.Base() + ".attr", AttrFile({{{AttrText, "t", QByteArray("ab\0cd", 5)}}}));
    C_AttributeReader reader;
    reader.Open(folder.Base());
    EXPECT_EQ(AttributeStreamRead(reader, 0), (std::vector<Delivered>{{Delivered::Text, "t", "ab", {}}}));
}

// One writer goes through all refusals in turn. The failed Open must leave it usable, as the same
// object then opens a real file, writes to it and closes it.
TEST(AttributeStream, WriterRefusals)
{
    Folder folder;
    AttributeWriter writer;
    EXPECT_EQ(MessageOf([&] { writer.Add("a", "b"); }), "Open not called");
    EXPECT_EQ(MessageOf([&] { writer.NextImage(); }), "Open not called");
    EXPECT_EQ(MessageOf([&] { writer.Open(folder.Path("missing/stream")); }),
              "Opening file '" + folder.Path("missing/stream") + ".attr' for writing failed: No such file or directory");
    writer.Open(folder.Base());
    EXPECT_EQ(MessageOf([&] { writer.Add("", "b"); }), "Attribute name is empty.");
    // No values and no memory is an empty array; values without memory are refused behind a
    // record of length 0, so the file stays readable.
    writer.AddArray("empty", 0, static_cast<const double*>(nullptr));
    EXPECT_EQ(MessageOf([&] { writer.AddArray("lost", 3, static_cast<const int*>(nullptr)); }),
              "Data pointer is NULL.");
    writer.Close();

    C_AttributeReader reader;
    reader.Open(folder.Base());
    EXPECT_EQ(AttributeStreamRead(reader, 0), (std::vector<Delivered>{{Delivered::Doubles, "empty", {}, {}},
                                                                      {Delivered::Ints, "lost", {}, {}}}));
}

// The length is counted in bytes, not in values: 2^29 doubles of 8 bytes and 2^31 words of 2 bytes
// both make 4294967296, one more than 32 bits can hold.
TEST(AttributeStream, AnArrayWhoseLengthDoesNotFit32BitsIsRefusedUnwritten)
{
    Folder folder;
    AttributeWriter writer;
    writer.Open(folder.Base());
    writer.Add("before", "1");
    const double value = 1.0;
    // The values are never read: the length is refused first.
    EXPECT_EQ(MessageOf([&] { writer.AddArray("huge", 1ull << 29, &value); }),
              "Attribute 'huge' is too long for an attribute file (4294967296 bytes).");
    // Here the byte count does not fit 64 bits either. A wrapped product would end in 608; the
    // message shows the largest 64-bit number instead, so the size is capped before it is compared
    // and printed.
    EXPECT_EQ(MessageOf([&] { writer.AddArray("huge", std::numeric_limits<unsigned long long>::max(), &value); }),
              "Attribute 'huge' is too long for an attribute file (18446744073709551615 bytes).");
    const unsigned short word = 7;
    EXPECT_EQ(MessageOf([&] { writer.AddArray("words", 1ull << 31, &word); }),
              "Attribute 'words' is too long for an attribute file (4294967296 bytes).");
    writer.Add("after", "2");
    writer.Close();

    C_AttributeReader reader;
    reader.Open(folder.Base());
    // The attributes before and after the refused ones are neighbours in the file. A refusal
    // leaves no partial record, and the writer goes on as if the call had not been made.
    EXPECT_EQ(AttributeStreamRead(reader, 0), (std::vector<Delivered>{{Delivered::Text, "before", "1", {}},
                                                                      {Delivered::Text, "after", "2", {}}}));
}

// Whether the disk refuses the bytes at an item or at the end, Close says so and the file that was
// there before stays; a writer that is only destroyed logs it.
TEST(AttributeStream, AShortWriteKeepsTheFileThatWasThere)
{
    Folder folder;
    const QString path = folder.Base() + ".attr";
    WriteBytes(path, "old");
    const QString failure = "Writing to file '" + path + "' failed: ";
    // Both amounts exceed the limit of 1500 bytes. Ten items take 10 * (12 + 5 + 64) = 810 bytes,
    // which with the header of 1024 makes 1834; a thousand take about 83 kB, far more than the
    // limit before Close is reached.
    for (const int items : {10, 1000}) {
        for (const bool close : {true, false}) {
            const ChildOutcome outcome = WriteWithFileSizeLimit(1500, [&] {
                CapturedWarnings warnings;
                {
                    // The inner block ends the writer's life before the warnings are read. Without
                    // it the message that the destructor logs would come too late for the returned
                    // text.
                    AttributeWriter writer;
                    writer.Open(folder.Base());
                    const std::vector<double> values(8, 0.5);
                    for (int i = 0; i < items; ++i) {
                        const QString name = QStringLiteral("Item%1").arg(i);
                        const QString message = MessageOf([&] { writer.AddArray(name, values.size(), values.data()); });
                        // An item may fail with the write error or not at all. Any other message
                        // is returned at once, so that the prefix check on the outcome fails and
                        // shows it.
                        if (!message.isEmpty() && !message.startsWith(failure))
                            return message.toStdString();
                    }
                    if (close)
                        writer.Close();
                }
                return warnings.lines().join('\n').toStdString();
            });
            if (outcome.code == ChildOutcome::Unavailable)
                GTEST_SKIP() << "the file-size limit cannot be set here";
            // With Close the exception leaves the lambda, which counts as Refused. Without it the
            // lambda returns normally, and its message is the logged warning.
            EXPECT_EQ(outcome.code, close ? ChildOutcome::Refused : ChildOutcome::Returned) << items;
            EXPECT_TRUE(QString::fromStdString(outcome.message).startsWith(failure)) << outcome.message;
            EXPECT_FALSE(QString::fromStdString(outcome.message).contains("canceled")) << outcome.message;
            EXPECT_EQ(ReadBytes(path), "old");
            // Besides the old content, the folder must hold nothing but the old file, so the
            // failed attempt has to take its partial file away.
            EXPECT_EQ(folder.Entries(), QStringList{"stream.attr"});
        }
    }
}

// The second Open does the work of Close for the first file, including the empty last block and
// the offsets. The second file gets no attributes, so nothing of the first is carried over.
TEST(AttributeStream, OpeningAgainFinishesTheFileBefore)
{
    Folder folder;
    AttributeWriter writer;
    writer.Open(folder.Path("first"));
    writer.Add("a", "b");
    writer.NextImage();
    writer.Open(folder.Path("second"));
    writer.Close();
    EXPECT_EQ(ReadBytes(folder.Path("first.attr")), AttributeStreamFixture({{{AttrText, "a", "b", {}}}}));
    EXPECT_EQ(ReadBytes(folder.Path("second.attr")), AttributeStreamFixture({}));
}

TEST(AttributeStream, ReaderRefusesDamagedFiles)
{
    Folder folder;
    const QString base = folder.Base();
    const QString path = base + ".attr";
    // Two blocks, so the tail is two offsets and the count: seen from the end, the offset of image
    // 0 starts at 20 bytes, that of image 1 at 12 and the count at 4. The damaged copies below
    // change one of these each.
    const QByteArray sound = AttrFile({{{AttrText, "a", "b"}}, {}});
    QByteArray countZero = sound;
    countZero.chop(4);
    countZero += QByteArray(4, '\0');
    QByteArray tooManyOffsets = sound;
    tooManyOffsets.chop(4);
    // 200 offsets would need 1600 bytes, more than the whole file of 1082, so the count must be
    // checked against the size before the table is read.
    tooManyOffsets += Bytes().u32(200);
    QByteArray offsetPastCount = sound;
    // Points image 1 at the count itself, which lies inside the file but behind the blocks. Being
    // smaller than the file size is therefore not enough for an offset.
    offsetPastCount.replace(offsetPastCount.size() - 12, 8, QByteArray(Bytes().i64(offsetPastCount.size() - 4)));
    QByteArray offsetInHeader = sound;
    offsetInHeader.replace(offsetInHeader.size() - 20, 8, QByteArray(Bytes().i64(16)));
    QByteArray negativeOffset = sound;
    negativeOffset.replace(negativeOffset.size() - 20, 8, QByteArray(Bytes().i64(-8)));

    const QString corrupt = "Attribute file is corrupt '" + path + "'";
    const std::pair<QByteArray, QString> cases[] = {
        {QByteArray(), "Reading from file '" + path + "' failed."},
        {QByteArray::fromHex("0100"), "Reading from file '" + path + "' failed."},
        {countZero, corrupt},
        {tooManyOffsets, corrupt},
        {Bytes().u32(1).zeros(4), corrupt},
        {offsetPastCount, "Attributes of image 1 are corrupt in file '" + path + "'"},
        {offsetInHeader, "Attributes of image 0 are corrupt in file '" + path + "'"},
        {negativeOffset, "Attributes of image 0 are corrupt in file '" + path + "'"},
    };
    for (const auto& [bytes, message] : cases) {
        WriteBytes(path, bytes);
        C_AttributeReader reader;
        EXPECT_EQ(MessageOf([&] { reader.Open(base); }), message);
        EXPECT_FALSE(reader.IsValidVersion());
        // After a failed Open the reader delivers nothing, in contrast to one on which Open was
        // never called, which throws below.
        EXPECT_TRUE(AttributeStreamRead(reader, 0).empty());
    }
    C_AttributeReader missing;
    EXPECT_EQ(MessageOf([&] { missing.Open(folder.Path("nothing")); }),
              "Can't open " + folder.Path("nothing.attr") + ": No such file or directory");
    C_AttributeReader unopened;
    EXPECT_EQ(MessageOf([&] { AttributeStreamRead(unopened, 0); }),
              "C_AttributeReader hasn't been properly initialized with Open");
}

// The second argument of AttrFile sets the version in the header. An unknown version is no error
// for Open: callers must ask IsValidVersion, or they cannot tell such a file from one without
// attributes.
TEST(AttributeStream, AnotherVersionOpensButDeliversNothing)
{
    Folder folder;
    WriteBytes(folder.Base() + ".attr", AttrFile({{{AttrText, "a", "b"}}, {}}, 2));
    C_AttributeReader reader;
    reader.Open(folder.Base());
    EXPECT_FALSE(reader.IsValidVersion());
    EXPECT_EQ(reader.version(), 2);
    EXPECT_TRUE(AttributeStreamRead(reader, 0).empty());
}

// Header, offset and count are in order in each of these files, so Open succeeds and the damage
// shows only once ReadAttributes walks the items.
TEST(AttributeStream, ReaderRefusesDamagedItems)
{
    Folder folder;
    Bytes unknownType;
    unknownType.u32(1).zeros(1020);
    AttrRecord(unknownType, 7, "x", "y");
    AttrRecord(unknownType, AttrEndOfData, {}, {});
    unknownType.i64(1024).u32(1);

    // A name length that asks for 4 GiB: refused from the file's size, before anything is taken.
    Bytes hugeName;
    hugeName.u32(1).zeros(1020).i32(AttrText).u32(0xFFFFFFFF).u32(0).raw("abc").i64(1024).u32(1);
    Bytes hugeData;
    // 0xFFFFFFF0 is a multiple of 8, a whole number of doubles, so the length can be refused only
    // because the file is too short for it.
    hugeData.u32(1).zeros(1020).i32(AttrDoubles).u32(1).u32(0xFFFFFFF0).raw("a").i64(1024).u32(1);
    // The value reaches into the offset, and the file ends inside the next head.
    Bytes noEnd;
    // The length 11 takes "xyz" and the 8 bytes of the offset. Only the 4 bytes of the count are
    // left, too few for the 12 of the next head.
    noEnd.u32(1).zeros(1020).i32(AttrText).u32(1).u32(11).raw("a").raw("xyz").i64(1024).u32(1);

    const std::pair<QByteArray, QString> cases[] = {
        {unknownType, "Attribute of type 7 is unknown."},
        {hugeName, "Corrupt data."},
        {hugeData, "Corrupt data."},
        {noEnd, "Corrupt data."},
    };
    for (const auto& [bytes, message] : cases) {
        WriteBytes(folder.Base() + ".attr", bytes);
        C_AttributeReader reader;
        reader.Open(folder.Base());
        RecordingSink sink;
        EXPECT_EQ(MessageOf([&] { reader.ReadAttributes(0, sink); }), message);
    }
}

// Covers the copy constructor and the assignment. The original stays open and is read in turn with
// each copy, so neither may disturb the other's place in the file.
TEST(AttributeStream, ACopyOfAnOpenedReaderReadsWithoutOpen)
{
    Folder folder;
    AttributeStreamWriteImages(folder.Base(), {{{AttrText, "a", "b", {}}}, {{AttrInts, "n", {}, {4}}}});
    C_AttributeReader reader;
    reader.Open(folder.Base());
    C_AttributeReader copy(reader);
    C_AttributeReader assigned;
    assigned = reader;
    for (C_AttributeReader* other : {&copy, &assigned}) {
        EXPECT_TRUE(other->IsValidVersion());
        EXPECT_EQ(AttributeStreamRead(*other, 1), AttributeStreamRead(reader, 1));
    }
}

TEST(AttributeStream, BytesReadAlreadyGiveWhatTheFileGivesWithoutTheFile)
{
    Folder folder;
    const QString path = folder.Base() + ".attr";
    AttributeStreamWriteImages(folder.Base(), {{{AttrText, "a", "b", {}}}, {{AttrInts, "n", {}, {4}}}});
    C_AttributeReader fromFile;
    fromFile.Open(folder.Base());
    std::vector<std::vector<Delivered>> expected;
    // Images 0 and 1 have an attribute each, and 2 is the empty block of Close, so the bytes are
    // also compared where nothing is delivered.
    for (unsigned image : {0u, 1u, 2u})
        expected.push_back(AttributeStreamRead(fromFile, image));
    C_AttributeReader fromBytes;
    // The base name is passed along with the bytes although no file is opened, because the
    // refusals have to name the same path as those of Open.
    fromBytes.OpenBytes(folder.Base(), ReadBytes(path));
    // Removing the file before the first read makes sure that neither the reader nor its copy goes
    // back to the disk.
    ASSERT_TRUE(QFile::remove(path));
    C_AttributeReader copy(fromBytes);
    for (unsigned image : {0u, 1u, 2u}) {
        EXPECT_EQ(AttributeStreamRead(fromBytes, image), expected[image]) << image;
        EXPECT_EQ(AttributeStreamRead(copy, image), expected[image]) << image;
    }
    EXPECT_FALSE(expected[1].empty());
    // Damaged bytes are refused as the same file would be: short of the header, past it, and with
    // an item that runs past the end.
    QByteArray cutItem = AttrFile({{{AttrText, "a", "bcdef"}}});
    // The value starts 13 bytes into the block, after the head of 12 and the one-byte name.
    // Cutting 4 bytes from 14 on leaves "b" under a length that still says 5.
    cutItem.remove(SetApi::Private::AttributeHeaderSize + 14, 4);
    const QByteArray cases[] = {QByteArray::fromHex("0100"), QByteArray(Bytes().u32(1).zeros(4)),
                                QByteArray(Bytes().u32(1).zeros(30)), cutItem};
    for (const QByteArray& bytes : cases) {
        WriteBytes(path, bytes);
        C_AttributeReader damagedFile;
        // Open and the read share one call, because damage may show at either step. The file's
        // message then serves as the expected text for the bytes.
        const QString fileMessage = MessageOf([&] {
            damagedFile.Open(folder.Base());
            AttributeStreamRead(damagedFile, 0);
        });
        C_AttributeReader damagedBytes;
        EXPECT_EQ(MessageOf([&] {
                      damagedBytes.OpenBytes(folder.Base(), bytes);
                      AttributeStreamRead(damagedBytes, 0);
                  }),
                  fileMessage)
            << bytes.size();
        // Two empty messages would compare equal as well, so this makes sure that the damage was
        // noticed at all.
        EXPECT_FALSE(fileMessage.isEmpty()) << bytes.size();
        EXPECT_EQ(damagedBytes.IsValidVersion(), damagedFile.IsValidVersion()) << bytes.size();
    }
}

// The attributes are set out of order and arrive sorted by name. Single numbers arrive as text, 5
// as "5" and 0.5 as "0.5", while vectors keep their element type even with one value.
TEST(AttributeStream, ContainerGoesToTheSinkWithoutProvenanceAndSystemNames)
{
    SetApi::SystemAttributes::Register("HostSystem", "h");
    SetApi::SystemAttributes::Activate("HostSystem");
    DataObjects::AttributesContainer container;
    container.setAttributeValue("Text", QStringLiteral("t"));
    container.setAttributeValue("Count", 5);
    container.setAttributeValue("Ratio", 0.5);
    container.setAttributeValue("Words", std::vector<unsigned short>{1, 2});
    container.setAttributeValue("Ints", std::vector<int>{-3});
    container.setAttributeValue("Floats", std::vector<float>{1.5f});
    container.setAttributeValue("Doubles", std::vector<double>{2.25, 4});
    for (const Attr::Name* skipped : {&Attr::sourceFileExp, &Attr::sourceSet, &Attr::sourceSetIndex, &Attr::loadSet,
                                      &Attr::loadSetIndex, &Attr::loadSetType, &Attr::noRixVersion})
        container.setAttributeValue(static_cast<const std::string&>(*skipped), QStringLiteral("x"));
    container.setAttributeValue("HostSystem", QStringLiteral("x"));

    RecordingSink sink;
    SetApi::Private::storeAttributesContainerIntoAttributeSink(container, sink);
    // Comes after the store call, since HostSystem has to be active while the container is walked
    // for its own value "x" to be left out as a system name.
    SetApi::SystemAttributes::Deactivate("HostSystem");
    EXPECT_EQ(sink.calls, (std::vector<Delivered>{{Delivered::Text, "Count", "5", {}},
                                                   {Delivered::Doubles, "Doubles", {}, {2.25, 4}},
                                                   {Delivered::Floats, "Floats", {}, {1.5}},
                                                   {Delivered::Ints, "Ints", {}, {-3}},
                                                   {Delivered::Text, "Ratio", "0.5", {}},
                                                   {Delivered::Text, "Text", "t", {}},
                                                   {Delivered::UShorts, "Words", {}, {1, 2}}}));
}

TEST(AttributeStream, FactoryMakesUnopenedReaders)
{
    auto plugin = RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr("Cohort.Recording.AttributeReader",
                                                                            "AttributeReaderV1");
    auto* reader = dynamic_cast<C_AttributeReader*>(plugin.get());
    // The cast gives null if the factory makes another class or nothing, and the ASSERT ends the
    // test before the pointer is used.
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(reader->IsValidVersion());
    // Before any Open the version is already 1, so the number alone does not tell that a file was
    // read; IsValidVersion does.
    EXPECT_EQ(reader->version(), 1);
    EXPECT_EQ(reader->GetPluginName(), "Cohort.Recording.AttributeReader");
    EXPECT_EQ(reader->GetPluginType(), "AttributeReaderV1");
    EXPECT_EQ(reader->GetPluginDescription(), "Reader for attributes of recording V1.");
    const AttributeWriter writer;
    EXPECT_EQ(writer.GetCorrespondingReaderName(), "AttributeReaderV1");
    EXPECT_EQ(writer.GetCorrespondingReaderType(), "Cohort.Recording.AttributeReader");
    EXPECT_EQ(writer.GetFormatDescription(), "Attribute streaming file");
}

} // namespace

} // namespace attribute_stream_test_file
