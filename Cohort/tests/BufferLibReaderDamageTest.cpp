// The buffer-library reader against files whose sections disagree with their layout: what it
// converts, what it refuses, and that cut files end in an exception or a refusal.
#include "BufferLibFixtures.h"

#include "Cohort/DataObjectSerialization/LoadBufferLibFile.h"
#include "Keel/Exception.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/VectorBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace buffer_lib_reader_damage_test_file {

using namespace BufferLibTest;

namespace {

// A refused file is turned into std::runtime_error, which DamageMessage does not catch. A test
// that expects an exception from load therefore can't mistake a refusal in the constructor for it.
std::unique_ptr<DataObjects::VectorBuffer> DamageLoadVectors(const QTemporaryDir& dir, const QString& name,
                                                            const Bytes& file)
{
    SetApi::LoadBufferLibFile reader(WriteFile(dir, name, file), false, true);
    if (!reader.isValid())
        throw std::runtime_error(reader.error().toStdString());
    return std::unique_ptr<DataObjects::VectorBuffer>(dynamic_cast<DataObjects::VectorBuffer*>(reader.load({}).release()));
}

// Runs the call and gives the text of the RTE::Exception it throws. A call that returns normally
// gives "no exception", so a failed comparison shows which of the two happened. Exceptions of
// other types pass through and fail the test.
QString DamageMessage(const std::function<void()>& run)
{
    try {
        run();
    } catch (const RTE::Exception& e) {
        return e.message();
    }
    return QStringLiteral("no exception");
}

} // namespace

// A plane-wise ACTIVE_CHOICE holds the choice number itself: 1 gives CHOICE_1 and 3 gives
// CHOICE_3. The active component of a whole four-choice buffer counts one higher, where 2 gives
// CHOICE_1, so the two conversions must stay apart.
TEST(BufferLibReaderDamage, PlaneWiseActiveChoicesAreConvertedFromTheirElementType)
{
    Bytes active;
    active.I32(1).I32(3).I32(2);
    std::vector<VectorBlock> blocks = {{5, "ACTIVE_CHOICE", active}};
    // Column 1 of every V block holds the number of its choice. The y value read at (1, 0) thus
    // tells which choice's block it came from: 3.0 for CHOICE_3.
    for (int c = 0; c < 4; ++c) {
        blocks.push_back({4, "U" + std::to_string(c), Floats({float(c), 1, 2})});
        blocks.push_back({4, "V" + std::to_string(c), Floats({3, float(c), 4})});
    }
    // The third vector has a usable active choice, 2, but a zero here. Its disabled state can come
    // only from the ENABLED block.
    blocks.push_back({1, "ENABLED", Bytes().U8(1).U8(1).U8(0)});
    QTemporaryDir dir;
    const auto vectors = DamageLoadVectors(dir, "four.vc7", VectorPlaneFile(1, 3, {blocks}));
    const DataObjects::VectorField& field = vectors->GetVectorField(0, 0);
    EXPECT_EQ(field.GetActiveChoice(0, 0), DataObjects::CHOICE_1);
    EXPECT_EQ(field.GetActiveChoice(1, 0), DataObjects::CHOICE_3);
    EXPECT_TRUE(field.IsEnabled(1, 0));
    EXPECT_FALSE(field.IsEnabled(2, 0));
    EXPECT_EQ(field.GetVectorAtChoice(1, 0, DataObjects::CHOICE_3).y, 3.0f);
}

// Each case adds a single block that the buffer type or the element type rules out, and all six
// must end in the same message. U1 is refused here although the four-choice file of the test above
// accepts it, since that file is built with 1 and not 2 as its first argument.
TEST(BufferLibReaderDamage, PlaneWiseComponentsTheBufferTypeDoesNotHaveAreRefused)
{
    const Bytes floats = Floats({1, 2});
    const Bytes enabled = Bytes().U8(1).U8(1);
    struct
    {
        const char* name;
        VectorBlock block;
    } cases[] = {
        {"w-of-two-components", {4, "W0", floats}},
        {"choice-beyond", {4, "U1", floats}},
        {"double-elements", {3, "U0", Bytes().F64(1).F64(2)}},
        {"unknown-letter", {4, "X0", floats}},
        {"active-choice-of-one-choice", {5, "ACTIVE_CHOICE", Bytes().I32(0).I32(0)}},
        {"peak-ratio-without-one", {4, "P", floats}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // U0 and ENABLED alone make a loadable plane, as the next test shows with a plane that has
        // no V0. The exception is therefore due to the block placed between them.
        const Bytes file = VectorPlaneFile(2, 2, {{{4, "U0", floats}, c.block, {1, "ENABLED", enabled}}});
        EXPECT_EQ(DamageMessage([&] { DamageLoadVectors(dir, c.name, file); }),
                  QStringLiteral("Invalid plane wise vector component name"));
    }
}

// The second plane stores U0 twice and V0 not at all. The later U0 block wins, so x at (1, 0) is 8
// and not 6, while y must be 0. A buffer carried over from the first plane would give 4 there.
TEST(BufferLibReaderDamage, AComponentMissingFromAPlaneIsZeroNotThePreviousPlanes)
{
    const Bytes enabled = Bytes().U8(1).U8(1);
    QTemporaryDir dir;
    const auto vectors = DamageLoadVectors(
        dir, "planes.vc7",
        VectorPlaneFile(2, 2,
                         {{{4, "U0", Floats({1, 2})}, {4, "V0", Floats({3, 4})}, {1, "ENABLED", enabled}},
                          {{4, "U0", Floats({5, 6})}, {4, "U0", Floats({7, 8})}, {1, "ENABLED", enabled}}}));
    const DataObjects::VectorField& second = vectors->GetVectorField(0, 1);
    EXPECT_EQ(second.GetVector(1, 0).x, 8.0f);
    EXPECT_EQ(second.GetVector(1, 0).y, 0.0f);
    // The first plane must still hold its own V0, so the zero above is not the result of V0 being
    // ignored everywhere.
    EXPECT_EQ(vectors->GetVectorField(0, 0).GetVector(1, 0).y, 4.0f);
}

TEST(BufferLibReaderDamage, TypedScalarsMustFitTheirPlanesAndReplaceFieldsOfAnotherType)
{
    QTemporaryDir dir;
    SetApi::LoadBufferLibFile wide(WriteFile(dir, "wide.im7", ScalarListFile({ScalarRecord("temp", -3, 3, 1, Floats({1, 2, 3}))})),
                                   false, true);
    // The constructor accepts the file although its scalar is three values wide. The size is
    // compared with the planes during load, so isValid alone does not promise that load succeeds.
    ASSERT_TRUE(wide.isValid()) << wide.error().toStdString();
    EXPECT_EQ(DamageMessage([&] { wide.load({}); }), QStringLiteral("Typed scalar 'temp' does not fit the size of the planes."));

    // Two records share the name "temp", first as floats, then as doubles. The second must replace
    // the first together with its element type, because a field kept as float could not be cast to
    // double below.
    SetApi::LoadBufferLibFile twice(
        WriteFile(dir, "twice.im7",
                  ScalarListFile({ScalarRecord("temp", -3, 2, 1, Floats({1, 2}), "2 0", "K"), ScalarRecord("temp", -5, 2, 1, Bytes().F64(3).F64(4), "2 0", "K")})),
        false, true);
    ASSERT_TRUE(twice.isValid()) << twice.error().toStdString();
    const std::unique_ptr<DataObjects::Variant> object = twice.load({});
    const DataObjects::ScalarFields& fields =
        dynamic_cast<DataObjects::ImageBuffer<unsigned short>&>(*object).getFrame(0).getPlane(0).GetScalarFields();
    const auto& temp = DataObjects::CastScalarFieldTo<double>(*fields.Get(QStringLiteral("temp")));
    // The value 4.0 is from the second record; the first would give 2.0. The scale text "2 0"
    // gives the factor 2.
    EXPECT_EQ(temp.GetPixel(1, 0), 4.0);
    EXPECT_EQ(temp.GetScaleI().getFactor(), 2.0);
    EXPECT_EQ(temp.GetScaleI().getUnit(), QStringLiteral("K"));
    // The structure information lists one name per stored record, so the duplicate stays visible
    // here even though the loaded plane keeps a single field of that name.
    EXPECT_EQ(twice.bufferStructureInformation().scalarNames,
              (std::vector<QString>{QStringLiteral("temp"), QStringLiteral("temp")}));

    // Byte elements are accepted by the constructor too and refused by load.
    SetApi::LoadBufferLibFile bytes(WriteFile(dir, "bytes.im7", ScalarListFile({ScalarRecord("b", -2, 2, 1, Bytes().U8(1).U8(2))})),
                                    false, true);
    EXPECT_EQ(DamageMessage([&] { bytes.load({}); }), QStringLiteral("TypedScalar_ReadSingle: Can't read data type 1"));
}

TEST(BufferLibReaderDamage, PlaneWiseScalarNamesAreLatin1)
{
    HeaderFields header;
    header.kind = 1;
    header.sizeX = 2;
    header.sizeY = 1;
    FileAssembler file(Header(header));
    // Append returns the offset of what it wrote, and the table stores that offset. The pixel
    // words are appended while the argument is evaluated, so they lie in the file before the
    // section that points to them.
    file.AppendSection(1, Bytes().U64(file.Append(Words({1, 2}))));
    const std::string name = "Temp\xe9";
    Bytes entry;
    // The length counts stored bytes, 5 for this name, and a zero byte follows the text. Byte 0xE9
    // on its own is not valid UTF-8, so decoding the name as UTF-8 would lose the letter and the
    // lookups below would fail.
    entry.I32(std::int64_t(name.size())).Text(name).U8(0).Append(ScalarScale("1 0", "K")).I32(-3).I32(0).Append(Floats({5, 6}));
    const std::uint64_t at = file.Append(entry);
    file.AppendSection(8, Bytes().I32(1).U64(at));
    file.AppendSection(0, DefaultExtendedHeader());
    QTemporaryDir dir;
    SetApi::LoadBufferLibFile reader(WriteFile(dir, "latin1.im7", file.Finish()), false, true);
    ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
    const QString expected = QString::fromLatin1("Temp\xe9");
    EXPECT_EQ(reader.bufferStructureInformation().scalarNames, std::vector<QString>{expected});
    const std::unique_ptr<DataObjects::ImageVariant> plane = reader.loadPlane(0, 0, false);
    ASSERT_TRUE(plane);
    ASSERT_TRUE(plane->GetScalarFields().Contains(expected));
    EXPECT_EQ(DataObjects::CastScalarFieldTo<float>(*plane->GetScalarFields().Get(expected)).GetPixel(1, 0), 6.0f);
}

// The pixel data ends early in three ways: raw words without an offset table, a compressed block,
// and a file whose offset table follows too few words. The last must be caught although the file
// does not end where its pixels do.
TEST(BufferLibReaderDamage, DataCutShortIsRefusedNotReadAsPixels)
{
    HeaderFields noTable;
    noTable.flags = 4;
    // Three words are stored where the default 2 x 2 frame needs four.
    const Bytes cutRaw = Header(noTable).Append(Words({1, 2, 3}));
    HeaderFields zlib;
    zlib.packType = 2;
    zlib.flags = 4;
    zlib.sizeX = 64;
    zlib.sizeY = 64;
    Bytes cutZlib = Header(zlib).Append(Block(2, Words(std::vector<std::uint16_t>(64 * 64, 9)), 64, true));
    // The block was complete before this, so the five bytes removed from its end are the sole
    // damage.
    cutZlib.data().resize(cutZlib.size() - 5);
    HeaderFields twoFrames;
    twoFrames.frames = 2;
    FileAssembler shortData(Header(twoFrames));
    // Two frames of 2 x 2 need eight words. With four stored, the sections written by Finish come
    // where the second frame's pixels would be.
    shortData.Append(Words({1, 2, 3, 4}));
    QTemporaryDir dir;
    for (const auto& [name, file] : {std::pair("raw", cutRaw), std::pair("zlib", cutZlib), std::pair("table", shortData.Finish())}) {
        SCOPED_TRACE(name);
        const QString path = WriteFile(dir, name, file);
        // Constructing the reader is enough to get the exception; load is not called.
        EXPECT_EQ(DamageMessage([&] { SetApi::LoadBufferLibFile reader(path, false, true); }),
                  QStringLiteral("File corrupt with incomplete data"));
    }
}

// Nine bytes do not fill a whole number of 16-bit words, so the end of the data needs handling of
// its own. The values 11 to 99 are distinct and not zero, which makes a lost, repeated or swapped
// row show up in the comparison.
TEST(BufferLibReaderDamage, ByteDataInRowCodecsReadsBackTheRowsTheWordsLeaveOver)
{
    HeaderFields header;
    header.format = -2;
    header.packType = 1;
    header.sizeX = 3;
    header.sizeY = 3;
    Bytes raw;
    for (unsigned v = 1; v <= 9; ++v)
        raw.U8(v * 11);
    FileAssembler file(Header(header));
    file.Append(MaskBlock(1, raw, 3, true));
    file.AppendSection(0, DefaultExtendedHeader());
    QTemporaryDir dir;
    SetApi::LoadBufferLibFile reader(WriteFile(dir, "bytes.im7", file.Finish()), false, true);
    ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
    EXPECT_EQ(reader.bufferStructureInformation().dataType, BufferApi::DT_WORD);
    const std::unique_ptr<DataObjects::Variant> object = reader.load({});
    const auto& image = dynamic_cast<DataObjects::ImageBuffer<unsigned short>&>(*object).getFrame(0).getPlane(0);
    EXPECT_EQ(std::vector<std::uint16_t>(image.begin(), image.end()),
              (std::vector<std::uint16_t>{11, 22, 33, 44, 55, 66, 77, 88, 99}));
}

// Every length from empty to whole is tried. An RTE::Exception or an invalid reader counts as a
// refusal and a load that succeeds is accepted as well, but any other exception escapes and fails
// the test.
TEST(BufferLibReaderDamage, FilesCutAnywhereEndInARefusalOrAnException)
{
    QTemporaryDir dir(ManyFilesFolderTemplate());
    int refused = 0;
    for (const Bytes& whole : SectionWalkFiles()) {
        for (std::size_t length = 0; length <= whole.size(); ++length) {
            // The cut is made on a copy, since the whole file is needed again for the next length.
            Bytes cut = whole;
            cut.data().resize(length);
            const QString path = WriteFile(dir, "cut.im7", cut);
            try {
                SetApi::LoadBufferLibFile reader(path, false, true);
                if (!reader.isValid()) {
                    ++refused;
                    continue;
                }
                reader.load({});
                reader.loadPlane(0, 0, true);
            } catch (const RTE::Exception&) {
                ++refused;
            }
        }
    }
    // Guards against a loop that tested nothing, such as an empty list of files.
    EXPECT_GT(refused, 0);
}

} // namespace buffer_lib_reader_damage_test_file
