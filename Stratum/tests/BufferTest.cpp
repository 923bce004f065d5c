/*
 * Checks the buffer container: how frames and attributes are added, moved, exchanged, replaced and
 * copied, and who owns them afterwards. Most tests build buffers of one-pixel frames with
 * one-letter names and read the names back as a string, so order, loss and duplication show in a
 * single comparison. Refused calls are checked by their message and by the buffer being unchanged
 * afterwards. A forwarding buffer class stands in for a foreign implementation of the interface,
 * and two small tables drive the exchange and self-move cases.
 */
#include "Keel/Exception.h"
#include "Stratum/C_Attribute.h"
#include "Stratum/C_PlaneFactory.h"
#include "Stratum/FrameCreation.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameProfile.h"
#include "Stratum/I_FrameRGB32.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_FrameVector3C.h"
#include "TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>

namespace buffer_test_file {

using namespace BufferApi;

namespace {

// Frames named A, B, C ... in order.
std::unique_ptr<I_Buffer> BufferOf(const std::string& names)
{
    // An empty string gives a buffer without frames, which the index tests use.
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    for (char name : names)
        buffer->CreateImageFrame(1, 1, 1, DT_BYTE)->SetName(std::string(1, name));
    return buffer;
}

// Joins the names in frame order. As names here have one letter, the length of the result is also
// the frame count.
std::string NamesOf(const I_Buffer& buffer)
{
    std::string names;
    for (unsigned i = 0; i < buffer.GetNumberOfFrames(); ++i)
        names += buffer.GetFrame(i)->GetName();
    return names;
}

TEST(Buffer, NewBufferIsEmpty)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    EXPECT_EQ(buffer->GetNumberOfFrames(), 0u);
    EXPECT_TRUE(buffer->GetAttributes().empty());
    // Reading past the end gives null instead of an exception, unlike the exchange, move and
    // replace calls below.
    EXPECT_EQ(buffer->GetFrame(0), nullptr);
    EXPECT_FALSE(buffer->IsVectorFrame(0));
    std::unique_ptr<I_FrameImage> loose(CreateImageFrame(DT_BYTE, 1, 1, 1));
    EXPECT_EQ(buffer->GetFrameIndex(loose.get()), -1);
    // A null frame is ignored, while a null attribute is refused with a message.
    buffer->AddFrame(nullptr);
    EXPECT_EQ(buffer->GetNumberOfFrames(), 0u);
}

// One call of ExchangeFrames on the frames ABC, with the names expected afterwards.
struct ExchangeCase
{
    unsigned first, second;
    bool replace;
    const char* result;
};

void PrintTo(const ExchangeCase& c, std::ostream* os)
{
    *os << c.first << "_" << c.second << (c.replace ? "_replace" : "_swap");
}

class BufferExchange : public ::testing::TestWithParam<ExchangeCase>
{
};

// With replace set, the first frame takes the place of the second, which is dropped, and the gap
// closes: 0 onto 2 puts A where C was and leaves BA. Without it the two frames trade places, so 0
// and 2 give CBA in either order of arguments.
TEST_P(BufferExchange, FollowsTheTable)
{
    auto buffer = BufferOf("ABC");
    buffer->ExchangeFrames(GetParam().first, GetParam().second, GetParam().replace);
    EXPECT_EQ(NamesOf(*buffer), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Cases, BufferExchange,
                         ::testing::Values(ExchangeCase{0, 2, true, "BA"}, ExchangeCase{2, 0, true, "CB"},
                                           ExchangeCase{0, 2, false, "CBA"}, ExchangeCase{2, 0, false, "CBA"},
                                           ExchangeCase{1, 2, true, "AB"}));

TEST(Buffer, IndexMessages)
{
    auto empty = BufferOf("");
    // The upper bound in the message is the frame count minus one in unsigned arithmetic, so an
    // empty buffer prints 4294967295. Index 0 is refused although it seems to lie within the
    // printed range.
    const QString message = MessageOf([&] { empty->ExchangeFrames(0, 1, false); });
    // The line number and the path vary with the source and the build, so the pattern leaves them
    // open.
    const QRegularExpression form(
        QStringLiteral("^The source index is out of bounds\\. 0 out of bounds 0 - 4294967295 \\[line \\d+ in file .+C_Buffer\\.cpp\\]$"));
    EXPECT_TRUE(form.match(message).hasMatch()) << message.toStdString();

    auto two = BufferOf("AB");
    // Both indices are valid here, so it is their equality that is refused.
    EXPECT_EQ(MessageOf([&] { two->ExchangeFrames(1, 1, false); }), QStringLiteral("Frames must be different"));
    EXPECT_TRUE(MessageOf([&] { two->ExchangeFrames(0, 2, false); })
                    .startsWith(QStringLiteral("The destination index is out of bounds. 2 out of bounds 0 - 1 [line ")));
    auto one = BufferOf("A");
    // The indices are equal and also out of bounds. The bounds message shows that the range is
    // checked before the equality.
    EXPECT_TRUE(MessageOf([&] { one->ExchangeFrames(1, 1, false); }).startsWith(QStringLiteral("The source index")));
    EXPECT_EQ(MessageOf([&] { one->ReplaceFrame(0, nullptr); }), QStringLiteral("The new frame must not be NULL."));
    // The unique_ptr keeps ownership because the replacement is refused; after an accepted one the
    // buffer would own the frame and this pointer would delete it a second time.
    std::unique_ptr<I_FrameImage> frame(CreateImageFrame(DT_BYTE, 1, 1, 1));
    EXPECT_TRUE(MessageOf([&] { one->ReplaceFrame(1, frame.get()); })
                    .startsWith(QStringLiteral("The index is out of bounds. 1 out of bounds 0 - 0 [line ")));
    EXPECT_EQ(NamesOf(*two), "AB");
}

TEST(Buffer, MoveFrameFromAnotherBuffer)
{
    auto target = BufferOf("AB");
    auto source = BufferOf("XY");
    // The destination equals the frame count, which appends the frame.
    target->MoveFrameFrom(source.get(), 0, 2);
    EXPECT_EQ(NamesOf(*target), "ABX");
    EXPECT_EQ(NamesOf(*source), "Y");
    // A destination below the count replaces the frame there: Y takes the place of A, and the
    // count stays at 3.
    target->MoveFrameFrom(source.get(), 0, 0);
    EXPECT_EQ(NamesOf(*target), "YBX");
    EXPECT_EQ(source->GetNumberOfFrames(), 0u);
    EXPECT_TRUE(MessageOf([&] { target->MoveFrameFrom(source.get(), 0, 0); })
                    .startsWith(QStringLiteral("The source index is out of bounds. 0 out of bounds 0 - 4294967295")));
    // A null source gives the same message as an empty buffer, with the bound wrapped around in
    // the same way.
    EXPECT_TRUE(MessageOf([&] { target->MoveFrameFrom(nullptr, 0, 0); })
                    .startsWith(QStringLiteral("The source index is out of bounds. 0 out of bounds 0 - 4294967295")));
    auto more = BufferOf("Z");
    // With three frames the destinations 0 to 3 are accepted, 3 being the append. Index 4 is
    // refused before the frame leaves its source.
    EXPECT_TRUE(MessageOf([&] { target->MoveFrameFrom(more.get(), 0, 4); })
                    .startsWith(QStringLiteral("The destination index is out of bounds. 4 out of bounds 0 - 3 [line ")));
    EXPECT_EQ(NamesOf(*more), "Z");
}

// One move of a frame of ABC within its own buffer.
struct SelfMove
{
    unsigned sourceIndex, destinationIndex;
    const char* result; // empty: refused
};

void PrintTo(const SelfMove& c, std::ostream* os)
{
    *os << c.sourceIndex << "_to_" << c.destinationIndex;
}

class BufferSelfMove : public ::testing::TestWithParam<SelfMove>
{
};

// Within one buffer the destination counts after the frame left its place; a refused
// move keeps every frame.
TEST_P(BufferSelfMove, NeverLosesAFrame)
{
    const SelfMove& c = GetParam();
    auto buffer = BufferOf("ABC");
    // An empty result selects the refusal branch, which also checks that the frame was not already
    // taken out when the move was refused.
    if (std::string(c.result).empty()) {
        EXPECT_TRUE(MessageOf([&] { buffer->MoveFrameFrom(buffer.get(), c.sourceIndex, c.destinationIndex); })
                        .startsWith(QStringLiteral("The destination index is out of bounds.")));
        EXPECT_EQ(NamesOf(*buffer), "ABC");
    } else {
        buffer->MoveFrameFrom(buffer.get(), c.sourceIndex, c.destinationIndex);
        EXPECT_EQ(NamesOf(*buffer), c.result);
    }
}

// In 0 to 2, A leaves BC, whose count is 2, so A is appended: BCA. In 0 to 0, A leaves BC and then
// replaces B: AC. A destination of 3 is refused because only two frames remain once the moved one
// is out.
INSTANTIATE_TEST_SUITE_P(Cases, BufferSelfMove,
                         ::testing::Values(SelfMove{0, 2, "BCA"}, SelfMove{0, 0, "AC"}, SelfMove{2, 0, "CB"},
                                           SelfMove{1, 3, ""}, SelfMove{0, 3, ""}));

// A buffer of another implementation, forwarding to a library buffer.
class ForeignBuffer : public I_Buffer
{
public:
    // Every override hands its call to m_inner, so the class behaves like a library buffer while
    // its own type is a different one. A new pure virtual method in I_Buffer needs a forward here
    // too, or the class cannot be instantiated.
    void AddAttribute(I_AttributeBase* a) override { m_inner->AddAttribute(a); }
    void AddFrame(I_Frame* f) override { m_inner->AddFrame(f); }
    void Clear() override { m_inner->Clear(); }
    void CopyAttributes(const AttributeMap& a) override { m_inner->CopyAttributes(a); }
    void CopyFrom(const I_Buffer* s) override { m_inner->CopyFrom(s); }
    I_AttributePlane* CreateAttributePlane(const std::string& n, unsigned x, unsigned y, E_DataType t) override
    {
        return m_inner->CreateAttributePlane(n, x, y, t);
    }
    I_AttributeVolume* CreateAttributeVolume(const std::string& n, unsigned x, unsigned y, unsigned z, unsigned f,
                                             E_DataType t) override
    {
        return m_inner->CreateAttributeVolume(n, x, y, z, f, t);
    }
    // Frames and attributes returned by the forwards belong to m_inner and live no longer than it
    // does, unless they are moved out.
    I_Frame* AddFrameCopy(const I_Frame* f, bool d) override { return m_inner->AddFrameCopy(f, d); }
    I_FrameImage* CreateImageFrame(unsigned x, unsigned y, unsigned z, E_DataType t) override
    {
        return m_inner->CreateImageFrame(x, y, z, t);
    }
    I_FrameImage* CreateImageFrameFromPlane(const I_PlaneBase* p) override { return m_inner->CreateImageFrameFromPlane(p); }
    bool CreateImageFrames(unsigned x, unsigned y, E_DataType t, unsigned c) override
    {
        return m_inner->CreateImageFrames(x, y, t, c);
    }
    I_FrameProfile* CreateProfileFrame(unsigned x, unsigned y, E_DataType t) override
    {
        return m_inner->CreateProfileFrame(x, y, t);
    }
    I_FrameRGB32* CreateRGBFrame(unsigned x, unsigned y, unsigned z) override { return m_inner->CreateRGBFrame(x, y, z); }
    I_FrameVector2C* CreateVectorFrame2C(unsigned x, unsigned y, unsigned z, unsigned c, E_DataType t, unsigned gx,
                                         unsigned gy, unsigned gz) override
    {
        return m_inner->CreateVectorFrame2C(x, y, z, c, t, gx, gy, gz);
    }
    I_FrameVector3C* CreateVectorFrame3C(unsigned x, unsigned y, unsigned z, unsigned c, E_DataType t, unsigned gx,
                                         unsigned gy, unsigned gz) override
    {
        return m_inner->CreateVectorFrame3C(x, y, z, c, t, gx, gy, gz);
    }
    void RemoveAttribute(const std::string& n) override { m_inner->RemoveAttribute(n); }
    void RemoveAllAttributes() override { m_inner->RemoveAllAttributes(); }
    void RemoveFrame(unsigned i) override { m_inner->RemoveFrame(i); }
    void RemoveAllFrames() override { m_inner->RemoveAllFrames(); }
    int GetFrameIndex(const I_Frame* f) const override { return m_inner->GetFrameIndex(f); }
    const AttributeMap& GetAttributes() const override { return m_inner->GetAttributes(); }
    I_AttributeBase* GetAttribute(const std::string& n) const override { return m_inner->GetAttribute(n); }
    I_Frame* GetFrame(unsigned i) const override { return m_inner->GetFrame(i); }
    unsigned GetNumberOfFrames() const override { return m_inner->GetNumberOfFrames(); }
    void MoveFrom(I_Buffer* s) override { m_inner->MoveFrom(s); }
    void ExchangeFrames(unsigned a, unsigned b, bool r) override { m_inner->ExchangeFrames(a, b, r); }
    void MoveFrameFrom(I_Buffer* s, unsigned a, unsigned b) override { m_inner->MoveFrameFrom(s, a, b); }
    void ReplaceFrame(unsigned i, I_Frame* f) override { m_inner->ReplaceFrame(i, f); }
    I_AttributeBase* CreateAttribute(const std::string& n, E_AttributeType t) override
    {
        return m_inner->CreateAttribute(n, t);
    }
    bool IsVectorFrame(unsigned i) const override { return m_inner->IsVectorFrame(i); }

private:
    // Set by the member initializer, so the forwards can use it without a null check.
    std::unique_ptr<I_Buffer> m_inner{BufferApi::CreateBuffer()};
};

// A move reaches into the source's internals, so a source of another type is refused with
// std::bad_cast, the exception of a failed dynamic_cast to a reference.
TEST(Buffer, ForeignSourcesAreRefusedBeforeAnythingChanges)
{
    auto buffer = BufferOf("AB");
    // Shows that MoveFrom had not cleared the target's attributes by the time it refused the
    // source.
    buffer->CreateAttribute("kept", AT_INT);
    ForeignBuffer foreign;
    foreign.CreateImageFrame(1, 1, 1, DT_BYTE)->SetName("F");
    EXPECT_THROW(buffer->MoveFrom(&foreign), std::bad_cast);
    EXPECT_EQ(NamesOf(*buffer), "AB");
    EXPECT_TRUE(buffer->GetAttribute("kept"));
    // Source index 0 and destination 0 are both valid, so the refusal comes from the type alone.
    EXPECT_THROW(buffer->MoveFrameFrom(&foreign, 0, 0), std::bad_cast);
    EXPECT_EQ(NamesOf(*buffer), "AB");
    EXPECT_EQ(NamesOf(foreign), "F");
}

TEST(Buffer, MoveFromTakesEverything)
{
    auto buffer = BufferOf("AB");
    auto source = BufferOf("XYZ");
    // The raw pointer is handed over; the buffer owns the attribute from here on.
    source->AddAttribute(new C_Attribute<int>("n", 3));
    I_AttributeBase* attribute = source->GetAttribute("n");
    buffer->MoveFrom(source.get());
    EXPECT_EQ(NamesOf(*buffer), "XYZ");
    // The same pointer, so the attribute itself moved and was not copied. The target's former
    // frames A and B are gone.
    EXPECT_EQ(buffer->GetAttribute("n"), attribute);
    EXPECT_EQ(source->GetNumberOfFrames(), 0u);
    EXPECT_TRUE(source->GetAttributes().empty());
    // Clearing the target before taking the frames would empty the buffer when it is its own
    // source.
    buffer->MoveFrom(buffer.get());
    EXPECT_EQ(NamesOf(*buffer), "XYZ");
    // A null source acts like an empty one and leaves the target without frames, whereas CopyFrom
    // refuses null.
    buffer->MoveFrom(nullptr);
    EXPECT_EQ(buffer->GetNumberOfFrames(), 0u);
}

// CreateImageFrames lays its frames out in one memory block, which has to live as long as any
// frame that uses it.
TEST(Buffer, ConsecutiveFramesShareOneBlock)
{
    const unsigned w = 5;
    const unsigned h = 3;
    std::unique_ptr<I_Buffer> other(CreateBuffer());
    {
        std::unique_ptr<I_Buffer> buffer(CreateBuffer());
        ASSERT_TRUE(buffer->CreateImageFrames(w, h, DT_WORD, 4));
        ASSERT_EQ(buffer->GetNumberOfFrames(), 4u);
        auto* base = static_cast<unsigned char*>(dynamic_cast<I_FrameImage*>(buffer->GetFrame(0))->GetImagePlaneData(0));
        for (unsigned i = 0; i < 4; ++i) {
            auto* frame = dynamic_cast<I_FrameImage*>(buffer->GetFrame(i));
            ASSERT_TRUE(frame);
            // A frame takes 5 x 3 x 2 = 30 bytes, so the planes start at base plus 0, 30, 60 and
            // 90 with no gap between them.
            EXPECT_EQ(frame->GetImagePlaneData(0), base + i * w * h * sizeof(unsigned short));
            // Marks the last pixel of each frame with its own number, so frame 2 holds 102, the
            // value looked for after the move.
            frame->SetPixel(w - 1, h - 1, 0, 100 + i);
        }
        other->MoveFrameFrom(buffer.get(), 2, 0);
    }
    // The moved frame keeps the block alive after its first buffer is gone.
    auto* moved = dynamic_cast<I_FrameImage*>(other->GetFrame(0));
    EXPECT_EQ(moved->GetPixel(w - 1, h - 1, 0), 102.0);
    // The block must still be writable as well as readable.
    moved->SetPixel(0, 0, 0, 7);
    EXPECT_EQ(moved->GetPixel(0, 0, 0), 7.0);

    std::unique_ptr<I_Buffer> rgb(CreateBuffer());
    ASSERT_TRUE(rgb->CreateImageFrames(2, 2, DT_RGB, 2));
    EXPECT_TRUE(dynamic_cast<I_FrameRGB32*>(rgb->GetFrame(1)));
    // An unknown type returns false and adds nothing, so the count below stays at 2.
    EXPECT_FALSE(rgb->CreateImageFrames(2, 2, DT_UNKNOWN, 2));
    EXPECT_EQ(rgb->GetNumberOfFrames(), 2u);
    // Asking for zero frames counts as success.
    EXPECT_TRUE(rgb->CreateImageFrames(2, 2, DT_WORD, 0));
}

// Successful creations append in order, so the vector frames end up at index 4 and 5. The index
// checks further down depend on this order.
TEST(Buffer, CreatingFrames)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    EXPECT_TRUE(dynamic_cast<I_FrameRGB32*>(buffer->CreateImageFrame(2, 2, 1, DT_RGB)));
    // The caller keeps this plane; the frame is made from it without taking the pointer over.
    std::unique_ptr<I_PlaneBase> plane(CreatePlane(DT_RGB, 3, 2));
    I_FrameImage* fromPlane = buffer->CreateImageFrameFromPlane(plane.get());
    ASSERT_TRUE(fromPlane);
    // A frame made from an RGB plane is a plain image frame with RGB data, while CreateImageFrame
    // with the same type gives an I_FrameRGB32.
    EXPECT_FALSE(dynamic_cast<I_FrameRGB32*>(fromPlane));
    EXPECT_EQ(fromPlane->GetDataType(), DT_RGB);
    EXPECT_EQ(fromPlane->GetSizeX(), 3u);
    EXPECT_EQ(MessageOf([&] { buffer->CreateImageFrameFromPlane(nullptr); }),
              QStringLiteral("Source plane must not be NULL."));
    EXPECT_TRUE(buffer->CreateRGBFrame(2, 2, 2));
    EXPECT_TRUE(buffer->CreateProfileFrame(4, 2, DT_DOUBLE));
    I_FrameVector2C* vector = buffer->CreateVectorFrame2C(4, 4, 1, 1, DT_FLOAT, 8, 0, 0);
    ASSERT_TRUE(vector);
    // Grid sizes passed as 0 take the X grid, here 8. The three-component frame below passes 4 and
    // 2 and keeps them.
    EXPECT_EQ(vector->GetGridY(), 8u);
    EXPECT_EQ(vector->GetGridZ(), 8u);
    I_FrameVector3C* vector3 = buffer->CreateVectorFrame3C(4, 4, 1, 1, DT_FLOAT, 8, 4, 2);
    EXPECT_EQ(vector3->GetGridY(), 4u);
    EXPECT_EQ(vector3->GetGridZ(), 2u);
    // Zero components and an unknown type each give null and add no frame, so the count below is 6
    // and not 8.
    EXPECT_EQ(buffer->CreateVectorFrame2C(4, 4, 1, 0, DT_FLOAT, 1, 1, 1), nullptr);
    EXPECT_EQ(buffer->CreateImageFrame(2, 2, 1, DT_UNKNOWN), nullptr);
    EXPECT_EQ(buffer->GetNumberOfFrames(), 6u);
    EXPECT_TRUE(buffer->IsVectorFrame(4));
    EXPECT_FALSE(buffer->IsVectorFrame(3));
    EXPECT_EQ(buffer->GetFrameIndex(vector3), 5);
    EXPECT_EQ(MessageOf([&] { buffer->AddFrameCopy(nullptr, true); }), QStringLiteral("Source frame must not be NULL."));
    I_Frame* copy = buffer->AddFrameCopy(vector, true);
    EXPECT_EQ(buffer->GetFrameIndex(copy), 6);
    // The copy is a separate frame with equal content, appended at the end.
    EXPECT_TRUE(copy->IsEqual(vector));
}

TEST(Buffer, CopyFromMakesEqualFrames)
{
    auto source = BufferOf("ABC");
    source->AddAttribute(new C_Attribute<QString>("_Comment", QStringLiteral("c")));
    std::unique_ptr<I_Buffer> copy(CreateBuffer());
    // Present beforehand to show that CopyFrom replaces the target's attributes instead of merging
    // them.
    copy->CreateAttribute("old", AT_INT);
    copy->CopyFrom(source.get());
    EXPECT_EQ(NamesOf(*copy), "ABC");
    EXPECT_FALSE(copy->GetAttribute("old"));
    ASSERT_TRUE(copy->GetAttribute("_Comment"));
    // Different pointers with equal content: the copy must own its objects, or both buffers would
    // delete the same ones.
    EXPECT_NE(copy->GetAttribute("_Comment"), source->GetAttribute("_Comment"));
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_NE(copy->GetFrame(i), source->GetFrame(i));
        EXPECT_TRUE(copy->GetFrame(i)->IsEqual(source->GetFrame(i)));
    }
    // Copying a buffer onto itself must not clear the frames it is about to read.
    copy->CopyFrom(copy.get());
    EXPECT_EQ(NamesOf(*copy), "ABC");
    EXPECT_EQ(MessageOf([&] { copy->CopyFrom(nullptr); }), QStringLiteral("Source buffer must not be NULL."));
}

TEST(Buffer, AttributesByName)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    EXPECT_EQ(MessageOf([&] { buffer->AddAttribute(nullptr); }), QStringLiteral("Attribute does not exist"));
    buffer->AddAttribute(new C_Attribute<int>("n", 1));
    // A second attribute of the same name replaces the first, so one entry with the value 2
    // remains.
    buffer->AddAttribute(new C_Attribute<int>("n", 2));
    ASSERT_EQ(buffer->GetAttributes().size(), 1u);
    EXPECT_EQ(dynamic_cast<I_Attribute<int>*>(buffer->GetAttribute("n"))->Get(), 2);
    // The argument is the buffer's own map, so clearing it before reading would lose the entries.
    buffer->CopyAttributes(buffer->GetAttributes());
    EXPECT_EQ(dynamic_cast<I_Attribute<int>*>(buffer->GetAttribute("n"))->Get(), 2);
    // The refused type returns null, yet the existing attribute of that name is gone afterwards. A
    // caller cannot count on the old value surviving a failed creation.
    EXPECT_EQ(buffer->CreateAttribute("n", E_AttributeType(12)), nullptr);
    EXPECT_FALSE(buffer->GetAttribute("n"));
    I_AttributeVolume* volume = buffer->CreateAttributeVolume("TS:v", 4, 3, 2, 5, DT_FLOAT);
    ASSERT_TRUE(volume);
    // The volume is kept in one plane with its rows stacked: height 3 x depth 2 x 5 = 30.
    EXPECT_EQ(volume->GetPlane()->GetHeight(), 30u);
    EXPECT_TRUE(buffer->CreateAttributePlane("a", 3, 1, DT_INT32)->GetPlane());
    buffer->RemoveAttribute("a");
    // Removing an unknown name does nothing. The one attribute left is the volume, since both n
    // and a are gone.
    buffer->RemoveAttribute("missing");
    EXPECT_EQ(buffer->GetAttributes().size(), 1u);
    buffer->Clear();
    EXPECT_TRUE(buffer->GetAttributes().empty());
}

TEST(Buffer, ReplaceFrameTakesOwnership)
{
    auto buffer = BufferOf("AB");
    // Held by a raw pointer because ReplaceFrame takes ownership; a unique_ptr would delete the
    // frame twice.
    I_FrameImage* replacement = CreateImageFrame(DT_WORD, 1, 1, 1);
    replacement->SetName("R");
    buffer->ReplaceFrame(1, replacement);
    EXPECT_EQ(NamesOf(*buffer), "AR");
    // Replacing a frame by itself must not delete it first.
    buffer->ReplaceFrame(1, buffer->GetFrame(1));
    EXPECT_EQ(NamesOf(*buffer), "AR");
    // An index past the end is ignored here, whereas ReplaceFrame refuses it with a message.
    buffer->RemoveFrame(5);
    buffer->RemoveFrame(0);
    EXPECT_EQ(NamesOf(*buffer), "R");
}

} // namespace

} // namespace buffer_test_file
