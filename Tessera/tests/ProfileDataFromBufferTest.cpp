/*
 * Checks the conversion between lists of profiles and buffers in which each non-empty profile is
 * an image frame of one row. The first tests pin down which buffers count as profile buffers, then
 * reading is tested on buffers and a file laid out by hand, so that it does not depend on the
 * writer. Writing is tested next by looking into the frames directly. Last, round trips join both
 * directions through a buffer, an image buffer and files, where empty profiles vanish and the
 * remaining ones are numbered anew.
 */
#include "FrameConversionTestSupport.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/DataObjectFromBuffer.h"
#include "Tessera/ImageBufferFromBuffer.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ProfileDataFromBuffer.h"
#include "Tessera/ProfileDataList.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/Buffer2File.IM7/BufferIM7Reader.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/tests/BufferFileForms.h"
#include "Stratum/tests/IM7FileBuilder.h"
#include "Stratum/tests/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <tuple>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace profile_data_from_buffer_test_file {

using namespace DataObjects;

namespace {

using BufferPtr = std::unique_ptr<BufferApi::I_Buffer>;

// Global attributes given as name/text pairs.
AttributesContainer Texts(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    AttributesContainer attributes;
    for (const auto& [name, text] : pairs)
        attributes.setAttributeValue(name, QString::fromUtf8(text));
    return attributes;
}

// The cases fix an order of rules. There must be frames, all of one row; then a recording set type
// refuses and a plot set type accepts. After that ViewPlotMode "0" accepts, and only then does a
// non-empty minimal version refuse. What passes all of this is a profile buffer.
TEST(ProfileBufferRule, FirstMatchingRuleDecides)
{
    struct Case
    {
        const char* name;
        // One height per frame; an empty list stands for a buffer without frames.
        std::vector<unsigned int> heights;
        AttributesContainer attributes;
        bool profiles;
    };
    const Case cases[] = {
        {"no frames", {}, {}, false},
        {"rows only", {1, 1}, {}, true},
        {"one frame of two rows", {1, 1, 2}, {}, false},
        {"recording", {1, 1}, Texts({{"LoadSetType", "SET_TYPE_ID_RECORDING"}, {"ViewPlotMode", "0"}}), false},
        {"plot beats a version",
         {1, 1},
         Texts({{"LoadSetType", "SET_TYPE_ID_PLOT"}, {"_Header_MinimalVersion", "1.0"}}),
         true},
        {"plot in lower case goes on", {1}, Texts({{"LoadSetType", "set_type_id_plot"}, {"_Header_MinimalVersion", "1"}}), false},
        {"other set type goes on", {1}, Texts({{"LoadSetType", "SET_TYPE_ID_OTHER"}}), true},
        {"plot mode 1 with a version", {1, 1}, Texts({{"ViewPlotMode", "1"}, {"_Header_MinimalVersion", "2"}}), false},
        {"plot mode 0 beats a version", {1, 1}, Texts({{"ViewPlotMode", "0"}, {"_Header_MinimalVersion", "2"}}), true},
        {"empty version", {1}, Texts({{"ViewPlotMode", "1"}, {"_Header_MinimalVersion", ""}}), true},
        {"two rows with plot type", {2}, Texts({{"LoadSetType", "SET_TYPE_ID_PLOT"}}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProfileDataBuffer(c.heights, c.attributes), c.profiles) << c.name;
}

BufferPtr EmptyBuffer()
{
    return BufferPtr(BufferApi::CreateBuffer());
}

// One row high, but made as a profile frame and not as an image frame; such a buffer is refused
// all the same.
BufferPtr ProfileFrames()
{
    BufferPtr buffer(BufferApi::CreateBuffer());
    buffer->CreateProfileFrame(4, 1, BufferApi::DT_DOUBLE);
    return buffer;
}

// A single frame of two rows at the end is enough to refuse the whole buffer, so the test must
// look at every frame and not just the first.
BufferPtr RowsAndATallFrame()
{
    BufferPtr buffer(BufferApi::CreateBuffer());
    buffer->CreateImageFrame(3, 1, 1, BufferApi::DT_DOUBLE);
    buffer->CreateImageFrame(3, 1, 1, BufferApi::DT_DOUBLE);
    buffer->CreateImageFrame(3, 2, 1, BufferApi::DT_DOUBLE);
    return buffer;
}

TEST(ProfileDataFromBuffer, BuffersWithoutProfilesAreRefused)
{
    for (BufferPtr (*make)() : {&EmptyBuffer, &ProfileFrames, &RowsAndATallFrame}) {
        const BufferPtr buffer = make();
        EXPECT_FALSE(IsProfileDataBuffer(*buffer));
        // Reading applies the same rule as IsProfileDataBuffer and throws, so a caller need not
        // ask first.
        EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { ProfileDataFromBuffer(*buffer); }),
                  QStringLiteral("Buffer is no profile buffer."));
    }
    const BufferPtr tall = RowsAndATallFrame();
    const std::unique_ptr<ImageBufferVariant> images = GetImageBuffer(std::move(*tall), false);
    EXPECT_FALSE(IsProfileDataBuffer(*images));
    // On the image buffer road a refusal is an empty optional, whereas ProfileDataFromBuffer
    // throws for the same content.
    EXPECT_EQ(ProfileDataFromImageBuffer(*images), std::nullopt);
}

// Two frames of width 5 built from the layout of a profile buffer, not by the writer.
BufferPtr HandMadeProfileBuffer()
{
    BufferPtr buffer(BufferApi::CreateBuffer());
    const std::int32_t mode = 7;
    // The mode is stored as an integer array of one element, not as a plain number or text; the
    // reader expects this form.
    BufferApi::C_BufferAttributes(buffer.get()).SetArray("PreferredDisplayMode", 1, BufferApi::DT_INT32, &mode);
    BufferApi::C_BufferAttributes(buffer.get()).SetString("Source", QStringLiteral("rig"));
    for (unsigned int f = 0; f < 2; ++f) {
        BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(5, 1, 1, BufferApi::DT_DOUBLE);
        for (unsigned int x = 0; x < 5; ++x)
            frame->SetPixel(x, 0, 0, 10.0 * f + x + 0.5);
        // The offset differs per frame, 10 and 11, so a reader that applies the scale of frame 0
        // to each profile is caught.
        frame->SetScaleX(Scale(0.5, 10.0 + f, "mm", "Position"));
        frame->SetScaleI(Scale(2.0, -1.0, "K", "Temperature"));
        BufferApi::C_FrameAttributes attributes(frame);
        attributes.SetString("Title", QStringLiteral("plain %1").arg(f));
        attributes.SetString("Probe", QStringLiteral("p%1").arg(f));
    }
    // Only frame 0 gets "_Title", while both have "Title". So frame 0 shows which of the two wins
    // and frame 1 shows the fallback.
    BufferApi::C_FrameAttributes(buffer->GetFrame(0)).SetString("_Title", QStringLiteral("A"));
    return buffer;
}

// Holds the expectations for HandMadeProfileBuffer in one place, so both reading roads are held to
// the same result.
void ExpectHandMadeProfiles(const ProfileDataList& list)
{
    EXPECT_EQ(list.GetPreferredDisplayMode(), 7);
    EXPECT_EQ(list.getAttributes().attributeValue("Source").toString(), QStringLiteral("rig"));
    // The mode is read into its own property but also stays among the attributes of the list.
    EXPECT_TRUE(list.getAttributes().contains("PreferredDisplayMode"));
    ASSERT_EQ(list.GetSize(), 2u);
    for (unsigned int f = 0; f < 2; ++f) {
        const ProfileData& profile = list[f];
        EXPECT_EQ(profile.GetId(), QStringLiteral("Frame %1").arg(f));
        // The y values are the raw pixels, 10.5 to 14.5 for frame 1; the factor 2 and offset -1 of
        // the intensity scale are handed over as the y scale and not applied.
        EXPECT_EQ(profile.GetYValues(), (std::vector<double>{10.0 * f + 0.5, 10.0 * f + 1.5, 10.0 * f + 2.5,
                                                             10.0 * f + 3.5, 10.0 * f + 4.5}));
        EXPECT_EQ(profile.GetXScale(), Scale(0.5, 10.0 + f, "mm", "Position"));
        EXPECT_EQ(profile.GetYScale(), Scale(2.0, -1.0, "K", "Temperature"));
        // "_Title" is used up as the title of the profile and must not appear as an attribute as
        // well, while "Title" stays even where it served as the title.
        EXPECT_FALSE(profile.getAttributes().contains("_Title"));
        EXPECT_EQ(profile.getAttributes().attributeValue("Title").toString(), QStringLiteral("plain %1").arg(f));
        EXPECT_EQ(profile.getAttributes().attributeValue("Probe").toString(), QStringLiteral("p%1").arg(f));
    }
    EXPECT_EQ(list[0].GetTitle(), QStringLiteral("A"));
    EXPECT_EQ(list[1].GetTitle(), QStringLiteral("plain 1"));
}

TEST(ProfileDataFromBuffer, ReadsTheProfileLayout)
{
    const BufferPtr buffer = HandMadeProfileBuffer();
    ASSERT_TRUE(IsProfileDataBuffer(*buffer));
    ExpectHandMadeProfiles(ProfileDataFromBuffer(*buffer));

    // Needs a buffer of its own because the conversion takes it by move. That buffer is destroyed
    // at the end of this statement, so the images must not refer back to it.
    const std::unique_ptr<ImageBufferVariant> images = GetImageBuffer(std::move(*HandMadeProfileBuffer()), false);
    const std::optional<ProfileDataList> fromImages = ProfileDataFromImageBuffer(*images);
    ASSERT_TRUE(fromImages.has_value());
    ExpectHandMadeProfiles(*fromImages);
}

// A mode that is missing or has the wrong form must not make reading fail: the profiles still
// arrive and the mode falls back to 0. Text "3" is not parsed as a number.
TEST(ProfileDataFromBuffer, DisplayModeThatCannotBeReadIsZero)
{
    struct Case
    {
        const char* name;
        void (*store)(BufferApi::I_Buffer&);
    };
    const Case cases[] = {
        {"missing", [](BufferApi::I_Buffer&) {}},
        {"text", [](BufferApi::I_Buffer& b) {
             BufferApi::C_BufferAttributes(&b).SetString("PreferredDisplayMode", QStringLiteral("3"));
         }},
        {"empty list", [](BufferApi::I_Buffer& b) {
             // Only gives SetArray a valid address; with a count of 0 there is no element to take
             // from it.
             const std::int32_t none = 0;
             BufferApi::C_BufferAttributes(&b).SetArray("PreferredDisplayMode", 0, BufferApi::DT_INT32, &none);
         }},
    };
    for (const Case& c : cases) {
        BufferPtr buffer(BufferApi::CreateBuffer());
        buffer->CreateImageFrame(2, 1, 1, BufferApi::DT_DOUBLE);
        c.store(*buffer);
        EXPECT_EQ(ProfileDataFromBuffer(*buffer).GetPreferredDisplayMode(), 0) << c.name;
        // This comes after the direct read because the buffer is moved from here.
        const auto images = GetImageBuffer(std::move(*buffer), false);
        const std::optional<ProfileDataList> list = ProfileDataFromImageBuffer(*images);
        ASSERT_TRUE(list.has_value()) << c.name;
        EXPECT_EQ(list->GetPreferredDisplayMode(), 0) << c.name;
    }
}

// The same profiles as a file assembled from the IM7 layout: two double frames of one row,
// the mode as an integer array tag and the title of frame 1 as a frame tag.
TEST(ProfileDataFromBuffer, ReadsAProfileFile)
{
    using namespace im7test;
    HeaderFields h;
    h.format = -5;
    h.sizeX = 3;
    h.sizeY = 1;
    h.frames = 2;
    Bytes raw;
    // The frames follow one another without a gap: the first three values belong to frame 0, the
    // last three to frame 1.
    for (double v : {1.0, 2.0, 3.0, -1.0, -2.0, 0.25})
        raw.F64(v);
    Bytes mode = ArrayName("PreferredDisplayMode");
    mode.I32(2);
    // The digit at the end of "_Title1" assigns the text to frame 1. ViewPlotMode "0" makes the
    // buffer count as profiles even if a minimal version is present.
    const Bytes tags = Tag(9, mode).Append(StringTag("_Title1", "second")).Append(StringTag("ViewPlotMode", "0"));
    const Bytes file = SingleBlockFile(h, raw, tags);

    BufferPtr buffer(BufferApi::CreateBuffer());
    // The stream reads straight from the bytes of file, which must therefore live until fclose.
    // The cast is needed because fmemopen takes a non-const pointer; mode "rb" does not write
    // through it.
    FILE* stream = ::fmemopen(const_cast<std::uint8_t*>(file.data().data()), file.size(), "rb");
    ASSERT_NE(stream, nullptr);
    BufferApi::C_BufferIM7Reader::ReadBuffer(buffer.get(), stream, {});
    std::fclose(stream);

    const ProfileDataList list = ProfileDataFromBuffer(*buffer);
    EXPECT_EQ(list.GetPreferredDisplayMode(), 2);
    ASSERT_EQ(list.GetSize(), 2u);
    EXPECT_EQ(list[0].GetYValues(), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(list[1].GetYValues(), (std::vector<double>{-1.0, -2.0, 0.25}));
    EXPECT_EQ(list[1].GetTitle(), QStringLiteral("second"));
    EXPECT_EQ(list[1].GetId(), QStringLiteral("Frame 1"));
}

// Gives all profiles the same scales, so that they differ only in values and title. The non-ASCII
// unit and label also put the text encoding to the test.
ProfileData Profile(std::vector<double> values, const char* title)
{
    ProfileData profile(Scale(0.5, 10.0, "mm", "Position"), std::move(values), Scale(2.0, 1.0, "µm", "Höhe"));
    profile.SetTitle(QString::fromUtf8(title));
    return profile;
}

TEST(CreateBufferFromProfileData, WritesTheProfileLayout)
{
    // The empty profile stands in the middle, so a writer that leaves a gap or stops there gives
    // the wrong second frame.
    ProfileDataList list{Profile({1.0, 2.0, 3.0, 4.0, 5.0}, "first"), Profile({}, "empty"), Profile({7.0, 8.0, 9.0}, "")};
    // This attribute has the name under which the writer stores the title. The title "first" must
    // win over it, as the check of the titles below shows.
    list[0].getAttributes().setAttributeValue("_Title", QStringLiteral("stale"));
    list[0].getAttributes().setAttributeValue("Probe", 3);
    list.SetPreferredDisplaymode(ProfileDataList::PreferredDisplayMode(5));
    list.getAttributes().setAttributeValue("Source", QStringLiteral("rig"));

    const BufferPtr buffer = CreateBufferFromProfileData(list);
    // The cast succeeds only if the mode was stored as an array, the form that the reader accepts.
    const auto* mode = dynamic_cast<const BufferApi::I_AttributePlane*>(buffer->GetAttribute("PreferredDisplayMode"));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->GetPlane()->GetDataType(), BufferApi::DT_INT32);
    EXPECT_EQ(mode->GetPlane()->GetWidth() * mode->GetPlane()->GetHeight(), 1u);
    EXPECT_EQ(mode->GetPlane()->GetValue(0, 0), 5.0);
    EXPECT_EQ(BufferApi::C_BufferAttributes(buffer.get()).GetString("Source"), QStringLiteral("rig"));

    // The empty profile has no frame: the second frame holds the third profile.
    ASSERT_EQ(buffer->GetNumberOfFrames(), 2u);
    const unsigned int widths[] = {5, 3};
    const std::vector<double> pixels[] = {{1.0, 2.0, 3.0, 4.0, 5.0}, {7.0, 8.0, 9.0}};
    // Without a title of its own a profile is stored under the title of its y axis.
    const QString titles[] = {QStringLiteral("first"), list[2].GetTitleForYData()};
    for (unsigned int f = 0; f < 2; ++f) {
        auto* frame = dynamic_cast<BufferApi::I_FrameImage*>(buffer->GetFrame(f));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetSizeX(), widths[f]);
        EXPECT_EQ(frame->GetSizeY(), 1u);
        EXPECT_EQ(frame->GetSizeZ(), 1u);
        EXPECT_EQ(frame->GetDataType(), BufferApi::DT_DOUBLE);
        EXPECT_FALSE(frame->HasMask());
        // The pixels are the unscaled values; the scale is stored beside them and checked below.
        EXPECT_EQ(PlaneValues<double>(*frame, PixelComponent, 0), pixels[f]);
        EXPECT_EQ(frame->GetScaleX(), Scale(0.5, 10.0, "mm", "Position"));
        EXPECT_EQ(frame->GetScaleI(), Scale(2.0, 1.0, "µm", "Höhe"));
        // A profile has no scale for y and z of the frame, so both must keep their presets. Its
        // own y scale belongs to the intensity.
        EXPECT_EQ(frame->GetScaleY(), Mv::LinearScale(Mv::ScalePreset::Y));
        EXPECT_EQ(frame->GetScaleZ(), Mv::LinearScale(Mv::ScalePreset::Z));
        EXPECT_EQ(BufferApi::C_FrameAttributes(frame).GetString("_Title"), titles[f]);
    }
    // The attribute was set as the number 3 and is compared here as text.
    EXPECT_EQ(BufferAttributes(*buffer->GetFrame(0)).attributeValue("Probe").toString(), QStringLiteral("3"));
}

// The attributes of the list take precedence over its mode property: the text "custom" ends up in
// the buffer and the 5 is lost. The list has no profiles, which is no error and gives a buffer
// without frames.
TEST(CreateBufferFromProfileData, AListAttributeNamedLikeTheModeReplacesIt)
{
    ProfileDataList list;
    list.SetPreferredDisplaymode(ProfileDataList::PreferredDisplayMode(5));
    list.getAttributes().setAttributeValue("PreferredDisplayMode", QStringLiteral("custom"));
    const BufferPtr buffer = CreateBufferFromProfileData(list);
    EXPECT_EQ(buffer->GetNumberOfFrames(), 0u);
    EXPECT_EQ(BufferApi::C_BufferAttributes(buffer.get()).GetString("PreferredDisplayMode"), QStringLiteral("custom"));
}

TEST(CreateBufferFromProfileData, ComesThroughTheDataObjectDispatch)
{
    const ProfileDataList list{Profile({1.0, 2.0}, "one")};
    // From here on the list is known only as a Variant, so createBufferFromVariant has to find the
    // conversion for profiles by itself.
    const Variant& object = list;
    const BufferPtr buffer = createBufferFromVariant(object);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->GetNumberOfFrames(), 1u);
    EXPECT_EQ(BufferApi::C_FrameAttributes(buffer->GetFrame(0)).GetString("_Title"), QStringLiteral("one"));
}

// Reads a buffer back by one of its roads: as a buffer, as an image buffer, or through a file.
using Road = std::function<ProfileDataList(const ProfileDataList&, const QString& folder)>;

// The folder is unused; the parameter is there so that the function fits Road.
ProfileDataList ThroughBuffer(const ProfileDataList& list, const QString&)
{
    return ProfileDataFromBuffer(*CreateBufferFromProfileData(list));
}

ProfileDataList ThroughImageBuffer(const ProfileDataList& list, const QString&)
{
    const BufferPtr buffer = CreateBufferFromProfileData(list);
    const auto images = GetImageBuffer(std::move(*buffer), false);
    std::optional<ProfileDataList> read = ProfileDataFromImageBuffer(*images);
    // Turns the empty optional into an exception, so a refused buffer fails the test instead of
    // being dereferenced.
    if (!read)
        throw std::runtime_error("no profiles");
    return *read;
}

// A file read back carries "_Header_MinimalVersion"; the buffer stays a profile buffer all the same.
Road ThroughFile(const BufferFileForm& form)
{
    // The form is captured by copy because the returned function is called after the loop variable
    // it was made from is gone.
    return [form](const ProfileDataList& list, const QString& folder) {
        // The name is the same on every call, so later cases write over the file of earlier ones
        // in the shared folder.
        const QString path = folder + QStringLiteral("/profiles.im7");
        const BufferPtr read = WrittenAndReadBack(*CreateBufferFromProfileData(list), path, form);
        if (!IsProfileDataBuffer(*read))
            throw std::runtime_error("no profile buffer after the file");
        return ProfileDataFromBuffer(*read);
    };
}

// Sends each list along each road and compares what comes back with the non-empty profiles, in
// their order. A file road is left out for a list whose profiles differ in length.
TEST(ProfileBuffer, RoundTrips)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case
    {
        const char* name;
        std::vector<ProfileData> profiles;
        int mode;
        // A file holds frames of one size; profiles of other lengths are refused by it (below).
        bool oneSize;
    };
    std::vector<double> ramp(1000);
    // Runs from -0.3 to 0.699, so the long profile contains negative and fractional values.
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.001 * double(i) - 0.3;
    const Case cases[] = {
        {"one value", {Profile({42.0}, "single")}, 0, true},
        {"several with an empty one",
         {Profile({1.0, -2.5, 1e300}, "a"), Profile({}, "gone"), Profile({0.0, 4.0, -0.0}, "")},
         3,
         true},
        {"lengths differ", {Profile({1.0, 2.0, 3.0}, "a"), Profile({5.0}, "b"), Profile({6.0, 7.0}, "c")}, 1, false},
        {"long, negative mode", {Profile(ramp, "long")}, -2, true},
        {"text of another script", {Profile({1.0, 2.0}, "Länge in µm")}, 1, true},
    };
    // The last element of each tuple tells whether the road goes through a file and so needs
    // frames of one size.
    std::vector<std::tuple<std::string, Road, bool>> roads = {{"buffer", &ThroughBuffer, false},
                                                              {"image buffer", &ThroughImageBuffer, false}};
    for (const BufferFileForm& form : BufferFileForms())
        roads.emplace_back(std::string("file, ") + form.name, ThroughFile(form), true);
    for (const Case& c : cases) {
        ProfileDataList list(c.profiles);
        list.SetPreferredDisplaymode(ProfileDataList::PreferredDisplayMode(c.mode));
        list.getAttributes().setAttributeValue("Operator", QString::fromUtf8("Jürgen"));
        for (const auto& [road, read, file] : roads) {
            if (file && !c.oneSize)
                continue;
            const ProfileDataList back = read(list, folder.path());
            EXPECT_EQ(back.GetPreferredDisplayMode(), c.mode) << c.name << " via " << road;
            EXPECT_EQ(back.getAttributes().attributeValue("Operator").toString(), QString::fromUtf8("Jürgen"))
                << c.name << " via " << road;
            // Counts only the profiles that got a frame. In the case with an empty one, the third
            // profile is compared with frame 1 and must have the id "Frame 1".
            unsigned int frame = 0;
            for (const ProfileData& written : c.profiles) {
                if (written.IsEmpty())
                    continue;
                // Stops the test before back[frame] would be read beyond the end of a list that
                // came back too short.
                ASSERT_LT(frame, back.GetSize()) << c.name << " via " << road;
                // Within this loop the name hides the road function read from the enclosing loop.
                const ProfileData& read = back[frame];
                // The title comes back as the title the writer stored, so the profiles compare equal.
                ProfileData expected = written;
                // This matters for the profile with an empty title: it is written under the title
                // of its y axis and comes back with that as its own title.
                expected.SetTitle(written.GetTitle());
                EXPECT_EQ(read, expected) << c.name << " via " << road << ", frame " << frame;
                EXPECT_EQ(read.GetId(), QStringLiteral("Frame %1").arg(frame));
                ++frame;
            }
            // By now frame is the number of non-empty profiles, so this catches surplus profiles,
            // which the loop would not notice.
            EXPECT_EQ(back.GetSize(), frame) << c.name << " via " << road;
        }
    }
}

// The export writes one frame size to a file: profiles of other lengths are refused, not cut off.
TEST(ProfileBuffer, ProfilesOfOtherLengthsAreRefusedByTheFile)
{
    Folder folder;
    // The first two profiles have 3 values and the third has 1, so frame 2 is the first to differ
    // from frame 0, as the message says.
    const ProfileDataList list({Profile({1.0, 2.0, 3.0}, "a"), Profile({4.0, 5.0, 6.0}, "b"), Profile({7.0}, "c")});
    // Making the buffer works with mixed lengths; only the export below refuses them.
    const BufferPtr buffer = createBufferFromVariant(list);
    EXPECT_EQ(MessageOf([&] { BufferApi::ExportBuffer(buffer.get(), folder.Path("p.im7"), {}); }),
              QStringLiteral("Can't export frame 2 to IM7: its size 1 x 1 x 1 differs from frame 0's 3 x 1 x 1."));
    // A refused export must not leave an incomplete file behind.
    EXPECT_TRUE(folder.Entries().isEmpty());
}

} // namespace

} // namespace profile_data_from_buffer_test_file
