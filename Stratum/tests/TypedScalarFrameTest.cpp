/*
 * Tests typed scalars, named extra components that a frame carries next to its pixels, with their
 * own element type and scale. Free functions create them in one frame or in a whole buffer, and
 * C_TypedScalarFrame is a handle, made from a buffer or a single frame and a name, that looks the
 * component up by that name. The tests fill components with numbers that depend on the position,
 * run a copy, import, export or type change, and then check values, type and scale. Refused calls
 * are compared by their message and, for imports, by the data left behind.
 */
#include "Stratum/C_TypedScalarFrame.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_PlaneBase.h"
#include "TestSupport.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

namespace typed_scalar_frame_test_file {

using namespace BufferApi;

namespace {

// Writes base + 10 * z + index to every element of every plane.
void Fill(I_Component* component, double base)
{
    // In a 3 x 2 plane, element (2, 1) of plane 1 gets base + 10 + 3 + 2. The numbers differ
    // throughout a component as long as a plane has no more than ten elements or is the only one.
    for (unsigned z = 0; z < component->GetNumberOfPlanes(); ++z) {
        I_PlaneBase* plane = component->GetPlane(z);
        for (unsigned y = 0; y < plane->GetHeight(); ++y)
            for (unsigned x = 0; x < plane->GetWidth(); ++x)
                plane->SetValue(x, y, base + 10.0 * z + y * plane->GetWidth() + x);
    }
}

bool Holds(const I_Component* component, double base)
{
    for (unsigned z = 0; z < component->GetNumberOfPlanes(); ++z) {
        const I_PlaneBase* plane = component->GetPlane(z);
        for (unsigned y = 0; y < plane->GetHeight(); ++y)
            for (unsigned x = 0; x < plane->GetWidth(); ++x)
                if (plane->GetValue(x, y) != base + 10.0 * z + y * plane->GetWidth() + x)
                    return false;
    }
    return true;
}

bool IsZero(const I_Component* component)
{
    for (unsigned z = 0; z < component->GetNumberOfPlanes(); ++z) {
        const I_PlaneBase* plane = component->GetPlane(z);
        for (unsigned y = 0; y < plane->GetHeight(); ++y)
            for (unsigned x = 0; x < plane->GetWidth(); ++x)
                if (plane->GetValue(x, y) != 0.0)
                    return false;
    }
    return true;
}

I_Component* TypedScalar(const I_Frame* frame, const std::string& name)
{
    // The component carries the scalar's name behind the prefix "TS:". The result is null when the
    // frame has no such component.
    return frame->GetComponentByName("TS:" + name);
}

// True just for this exception type; another exception, or none, gives false.
bool IsVerificationFailure(const std::function<void()>& action)
{
    try {
        action();
    } catch (const RTE::VerificationFailed&) {
        return true;
    } catch (...) {
    }
    return false;
}

TEST(TypedScalarInFrame, SameTypeKeepsValuesOtherTypeStartsAfresh)
{
    // One frame of 3 x 2 elements in 2 planes; the typed scalar has to take over this shape.
    auto buffer = ImageBuffer(1, 3, 2, 2);
    I_Frame* frame = buffer->GetFrame(0);
    CreateTypedScalarInFrame(frame, "speed", DT_FLOAT);
    I_Component* component = TypedScalar(frame, "speed");
    ASSERT_TRUE(component);
    EXPECT_EQ(component->GetNumberOfPlanes(), 2u);
    EXPECT_EQ(component->GetPlane(1)->GetWidth(), 3u);
    EXPECT_EQ(component->GetScale().getUnit(), QStringLiteral("counts"));
    Fill(component, 1.5);
    // A unit other than the initial "counts" shows below whether the component was kept or made
    // anew.
    component->SetScale(Mv::LinearScale(2.0, 1.0, QStringLiteral("m/s"), QString()));

    // Asking again with the same type keeps values and scale, so creating can be repeated without
    // loss.
    CreateTypedScalarInFrame(frame, "speed", DT_FLOAT);
    EXPECT_TRUE(Holds(TypedScalar(frame, "speed"), 1.5));
    EXPECT_EQ(TypedScalar(frame, "speed")->GetScale().getUnit(), QStringLiteral("m/s"));

    // A different type replaces the component: the values are 0 and the scale is back at its
    // start. ChangeDataTypeOfTypedScalar is the call that keeps the values.
    CreateTypedScalarInFrame(frame, "speed", DT_INT32);
    component = TypedScalar(frame, "speed");
    EXPECT_EQ(component->GetDataType(), DT_INT32);
    EXPECT_TRUE(IsZero(component));
    EXPECT_EQ(component->GetScale().getUnit(), QStringLiteral("counts"));
}

TEST(TypedScalarInFrame, RefusesMissingFrameOrName)
{
    auto buffer = ImageBuffer(1);
    EXPECT_EQ(MessageOf([] { CreateTypedScalarInFrame(nullptr, "a", DT_FLOAT); }),
              QStringLiteral("Frame must not be empty."));
    EXPECT_EQ(MessageOf([&] { CreateTypedScalarInFrame(buffer->GetFrame(0), "", DT_FLOAT); }),
              QStringLiteral("Name of typed scalar must not be empty."));
    // MessageOf accepts any library exception, so the exact type is checked separately.
    EXPECT_TRUE(IsVerificationFailure([&] { CreateTypedScalarInFrame(buffer->GetFrame(0), "", DT_FLOAT); }));
    EXPECT_EQ(MessageOf([] { CreateTypedScalarFrameBound(nullptr, "a", DT_FLOAT); }),
              QStringLiteral("Buffer must not be empty."));
    EXPECT_EQ(MessageOf([] { ChangeDataTypeOfTypedScalar(nullptr, "a", DT_FLOAT); }),
              QStringLiteral("Buffer must not be empty."));
    EXPECT_EQ(MessageOf([&] { ChangeDataTypeOfTypedScalar(buffer.get(), "", DT_FLOAT); }),
              QStringLiteral("Name of typed scalar must not be empty."));
}

TEST(TypedScalarInFrame, NamesAndCountInComponentOrder)
{
    auto buffer = ImageBuffer(1);
    I_Frame* frame = buffer->GetFrame(0);
    CreateTypedScalarInFrame(frame, "a", DT_FLOAT);
    // The mask sits between the two scalars in the component order and must be neither listed nor
    // counted.
    frame->CreateMask();
    CreateTypedScalarInFrame(frame, "b", DT_WORD);
    EXPECT_EQ(GetNamesOfFrameBoundTypedScalars(frame), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(GetNumberOfFrameBoundTypedScalars(frame), 2u);
    EXPECT_TRUE(GetNamesOfFrameBoundTypedScalars(nullptr).empty());
    EXPECT_EQ(GetNumberOfFrameBoundTypedScalars(nullptr), 0u);
    EXPECT_TRUE(HasTypedScalarFrameBound(frame, "b"));
    EXPECT_FALSE(HasTypedScalarFrameBound(frame, ""));
    // The cast picks the overload for a frame; a bare nullptr would fit the one for a buffer as
    // well.
    EXPECT_FALSE(HasTypedScalarFrameBound(static_cast<const I_Frame*>(nullptr), "b"));
}

TEST(TypedScalarFrame, ExistsWhenFrameZeroHoldsIt)
{
    auto buffer = ImageBuffer(2);
    // Only frame 1 of the two gets the scalar. A handle on the buffer looks at frame 0 and reports
    // it as not existing, while a handle on frame 1 finds it.
    CreateTypedScalarInFrame(buffer->GetFrame(1), "t", DT_FLOAT);
    EXPECT_FALSE(C_TypedScalarFrame(buffer.get(), "t").IsExisting());
    EXPECT_FALSE(HasTypedScalarFrameBound(buffer.get(), "t"));
    EXPECT_TRUE(C_TypedScalarFrame(buffer->GetFrame(1), "t").IsExisting());
    EXPECT_FALSE(HasTypedScalarFrameBound(ImageBuffer(0).get(), "t"));
    EXPECT_FALSE(HasTypedScalarFrameBound(static_cast<const I_Buffer*>(nullptr), "t"));

    // Starts from values that differ from the expected ones, so the test notices if GetLinearScale
    // leaves them alone. Without a component it must write factor 1, offset 0 and empty texts.
    double factor = 0;
    double offset = 1;
    QString unit = QStringLiteral("x");
    QString description = QStringLiteral("y");
    C_TypedScalarFrame(buffer.get(), "t").GetLinearScale(factor, offset, unit, description);
    EXPECT_EQ(factor, 1.0);
    EXPECT_EQ(offset, 0.0);
    EXPECT_TRUE(unit.isEmpty());
    EXPECT_TRUE(description.isEmpty());
}

TEST(TypedScalarFrame, ScaleIsSetInEveryFrame)
{
    auto buffer = ImageBuffer(3);
    C_TypedScalarFrame handle = CreateTypedScalarFrameBound(buffer.get(), "t", DT_FLOAT);
    ASSERT_TRUE(handle.IsExisting());
    // One call on a buffer handle reaches the component in each frame, as the loop confirms.
    handle.SetLinearScale(0.5, 2.0, QStringLiteral("K"), QStringLiteral("temperature"));
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(handle.GetComponent(i)->GetScale().getUnit(), QStringLiteral("K")) << i;
    double factor = 0;
    double offset = 0;
    QString unit;
    QString description;
    handle.GetLinearScale(factor, offset, unit, description);
    EXPECT_EQ(factor, 0.5);
    EXPECT_EQ(offset, 2.0);
    EXPECT_EQ(description, QStringLiteral("temperature"));
    // Index 3 is one past the last frame and gives null, so callers have to check the result.
    EXPECT_EQ(handle.GetComponent(3), nullptr);
}

TEST(TypedScalarFrame, RemoveDeletesFromEveryFrameOrTheOneFrame)
{
    auto buffer = ImageBuffer(3);
    CreateTypedScalarFrameBound(buffer.get(), "t", DT_FLOAT);

    C_TypedScalarFrame single(buffer->GetFrame(1), "t");
    // A handle made from a frame removes the component there and leaves the other frames alone.
    single.Remove();
    EXPECT_FALSE(single.IsExisting());
    EXPECT_EQ(TypedScalar(buffer->GetFrame(1), "t"), nullptr);
    EXPECT_NE(TypedScalar(buffer->GetFrame(0), "t"), nullptr);

    // Puts the scalar back into frame 1, so that the removal below finds it in all three frames.
    CreateTypedScalarInFrame(buffer->GetFrame(1), "t", DT_FLOAT);
    C_TypedScalarFrame all(buffer.get(), "t");
    all.Remove();
    EXPECT_FALSE(all.IsExisting());
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_FALSE(HasTypedScalarFrameBound(buffer->GetFrame(i), "t")) << i;
    // Removing what is already gone must pass without an exception.
    all.Remove();
    EXPECT_FALSE(all.IsExisting());
}

TEST(TypedScalarFrame, ChangeOfTypeKeepsValues)
{
    auto buffer = ImageBuffer(2);
    C_TypedScalarFrame handle = CreateTypedScalarFrameBound(buffer.get(), "t", DT_FLOAT);
    // 7.75 is exact in both float and double, so the comparison after the change needs no
    // tolerance.
    handle.GetComponent(1)->GetPlane(0)->SetValue(1, 1, 7.75);
    ChangeDataTypeOfTypedScalar(buffer.get(), "t", DT_DOUBLE);
    EXPECT_EQ(handle.GetComponent(1)->GetDataType(), DT_DOUBLE);
    EXPECT_EQ(handle.GetComponent(1)->GetPlane(0)->GetValue(1, 1), 7.75);

    // Frames are changed in order: frame 0 is already DT_WORD when the missing component in frame
    // 1 raises the exception, and it is not changed back.
    buffer->GetFrame(1)->RemoveComponentByName("TS:t");
    EXPECT_NE(MessageOf([&] { ChangeDataTypeOfTypedScalar(buffer.get(), "t", DT_WORD); }),
              QStringLiteral("<no exception>"));
    EXPECT_EQ(handle.GetComponent(0)->GetDataType(), DT_WORD);
}

TEST(TypedScalarFrame, CopyFromFillsCommonFramesAndZeroesTheRest)
{
    // Three source frames against five in the destination, so that two are left over.
    auto source = ImageBuffer(3, 2, 2, 2);
    auto destination = ImageBuffer(5, 2, 2, 2);
    C_TypedScalarFrame from = CreateTypedScalarFrameBound(source.get(), "t", DT_DOUBLE);
    for (unsigned i = 0; i < 3; ++i)
        Fill(from.GetComponent(i), 100.0 * (i + 1));
    from.SetLinearScale(3.0, 0.0, QStringLiteral("Pa"), QString());

    C_TypedScalarFrame to(destination.get(), "t");
    EXPECT_FALSE(to.IsExisting());
    // The destination has no such scalar yet; CopyFrom creates it with the source's type in all
    // five frames. Frames 0 to 2 get values and scale, and frames 3 and 4, which have no partner,
    // hold zeros.
    to.CopyFrom(from);
    EXPECT_TRUE(to.IsExisting());
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_TRUE(Holds(to.GetComponent(i), 100.0 * (i + 1))) << i;
        EXPECT_EQ(to.GetComponent(i)->GetScale().getUnit(), QStringLiteral("Pa"));
    }
    EXPECT_TRUE(IsZero(to.GetComponent(3)));
    EXPECT_TRUE(IsZero(to.GetComponent(4)));
    EXPECT_EQ(to.GetComponent(4)->GetDataType(), DT_DOUBLE);

    // A handle made from a single frame knows no buffer, so CopyFrom refuses it.
    C_TypedScalarFrame oneFrame(destination->GetFrame(0), "t");
    EXPECT_EQ(MessageOf([&] { oneFrame.CopyFrom(from); }), QStringLiteral("Buffer must not be empty."));
}

TEST(TypedScalarFrame, CopyBetweenBuffersByNameOrAll)
{
    auto source = ImageBuffer(2);
    auto destination = ImageBuffer(2);
    Fill(CreateTypedScalarFrameBound(source.get(), "a", DT_FLOAT).GetComponent(1), 5.0);
    CreateTypedScalarFrameBound(source.get(), "b", DT_WORD);

    // A name that the source does not have is skipped without an error and creates nothing in the
    // destination.
    C_TypedScalarFrame::Copy(source.get(), {"b", "missing"}, destination.get());
    EXPECT_TRUE(HasTypedScalarFrameBound(destination.get(), "b"));
    EXPECT_FALSE(HasTypedScalarFrameBound(destination.get(), "a"));
    EXPECT_FALSE(HasTypedScalarFrameBound(destination.get(), "missing"));

    // An empty list of names means all typed scalars of the source, so "a" now follows.
    C_TypedScalarFrame::Copy(source.get(), {}, destination.get());
    EXPECT_TRUE(Holds(C_TypedScalarFrame(destination.get(), "a").GetComponent(1), 5.0));

    const unsigned before = source->GetFrame(0)->GetNumberOfComponents();
    // Copying a buffer onto itself must neither add components nor lose values.
    C_TypedScalarFrame::Copy(source.get(), {}, source.get());
    EXPECT_EQ(source->GetFrame(0)->GetNumberOfComponents(), before);
    EXPECT_TRUE(Holds(C_TypedScalarFrame(source.get(), "a").GetComponent(1), 5.0));
}

TEST(TypedScalarFrame, FrameCopyIntoAnotherElementTypeTakesTheSourceType)
{
    auto buffer = ImageBuffer(2, 4, 4);
    I_Frame* source = buffer->GetFrame(0);
    I_Frame* destination = buffer->GetFrame(1);
    CreateTypedScalarInFrame(source, "t", DT_DOUBLE);
    Fill(TypedScalar(source, "t"), 0.5);
    // The type here is DT_BYTE, which could not hold the source's 0.5. Copy must therefore replace
    // the component by one of the source type instead of converting the values.
    CreateTypedScalarInFrame(destination, "t", DT_BYTE);

    C_TypedScalarFrame::Copy(source, {"t"}, destination);
    const I_Component* copied = TypedScalar(destination, "t");
    EXPECT_EQ(copied->GetDataType(), DT_DOUBLE);
    EXPECT_TRUE(Holds(copied, 0.5));

    CreateTypedScalarInFrame(source, "u", DT_WORD);
    // An empty list takes all scalars here too; "t" exists already and is not added twice.
    C_TypedScalarFrame::Copy(source, {}, destination);
    EXPECT_EQ(GetNamesOfFrameBoundTypedScalars(destination), (std::vector<std::string>{"t", "u"}));
    C_TypedScalarFrame::Copy(source, {}, source);
    EXPECT_TRUE(Holds(TypedScalar(source, "t"), 0.5));
}

TEST(TypedScalarFrame, ImportTakesPixelsAndScaleOfEachFrame)
{
    auto image = ImageBuffer(2, 3, 2, 2, DT_FLOAT);
    for (unsigned i = 0; i < 2; ++i) {
        I_Component* pixels = image->GetFrame(i)->GetComponentByName("PIXEL");
        // The fraction 0.25 would be lost in the DT_WORD scalar created below, so exact values
        // prove that the import took over the image's type.
        Fill(pixels, 1000.0 * i + 0.25);
        pixels->SetScale(Mv::LinearScale(2.0, 0.0, QStringLiteral("mm"), QString()));
    }
    auto buffer = ImageBuffer(3, 3, 2, 2);
    C_TypedScalarFrame handle = CreateTypedScalarFrameBound(buffer.get(), "t", DT_WORD);
    // Frame 2 has no partner in the two-frame image. Filled with 9 beforehand, it shows that the
    // import sets such frames to zero and does not leave old values.
    Fill(handle.GetComponent(2), 9.0);

    handle.ImportFromBuffer(image.get());
    EXPECT_TRUE(handle.IsExisting());
    EXPECT_EQ(handle.GetComponent(0)->GetDataType(), DT_FLOAT);
    EXPECT_TRUE(Holds(handle.GetComponent(0), 0.25));
    EXPECT_TRUE(Holds(handle.GetComponent(1), 1000.25));
    EXPECT_TRUE(IsZero(handle.GetComponent(2)));
    EXPECT_EQ(handle.GetComponent(1)->GetScale().getUnit(), QStringLiteral("mm"));
}

// One source that an import must refuse. source is a function and not a finished buffer, because
// test parameters have to be copyable and a unique_ptr is not; the buffer is built when the test
// runs.
struct ImportRefusal
{
    const char* label;
    std::function<std::unique_ptr<I_Buffer>()> source;
    const char* message;
};

void PrintTo(const ImportRefusal& c, std::ostream* os)
{
    *os << c.label;
}

class TypedScalarImportRefusal : public ::testing::TestWithParam<ImportRefusal>
{
};

TEST_P(TypedScalarImportRefusal, KeepsTheOldData)
{
    auto buffer = ImageBuffer(2, 3, 2);
    C_TypedScalarFrame handle = CreateTypedScalarFrameBound(buffer.get(), "t", DT_WORD);
    // Different values in the two frames, and a type that must also survive, let the checks below
    // tell untouched data from data written again.
    Fill(handle.GetComponent(0), 1.0);
    Fill(handle.GetComponent(1), 2.0);
    auto source = GetParam().source();

    EXPECT_EQ(MessageOf([&] { handle.ImportFromBuffer(source.get()); }), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(handle.GetComponent(0)->GetDataType(), DT_WORD);
    EXPECT_TRUE(Holds(handle.GetComponent(0), 1.0));
    EXPECT_TRUE(Holds(handle.GetComponent(1), 2.0));
}

// The sources are built against a destination of two frames of 3 x 2. In the two "later_frame"
// cases, frame 0 fits and frame 1 does not, so the import must check the whole source before it
// writes; otherwise the old values of frame 0 would be lost when frame 1 is refused.
INSTANTIATE_TEST_SUITE_P(
    Sources, TypedScalarImportRefusal,
    ::testing::Values(
        ImportRefusal{"null", [] { return std::unique_ptr<I_Buffer>(); }, "Source is empty!"},
        ImportRefusal{"no_frames", [] { return ImageBuffer(0); }, "Source is no image!"},
        ImportRefusal{"vector",
                      [] {
                          std::unique_ptr<I_Buffer> b(CreateBuffer());
                          b->CreateVectorFrame2C(3, 2, 1, 1, DT_FLOAT, 1, 1, 1);
                          return b;
                      },
                      "Source is no image!"},
        ImportRefusal{"other_size", [] { return ImageBuffer(2, 2, 3); },
                      "Source image has other size than typed scalar in destination!"},
        ImportRefusal{"later_frame_other_size",
                      [] {
                          auto b = ImageBuffer(1, 3, 2);
                          b->CreateImageFrame(30, 20, 1, DT_WORD);
                          return b;
                      },
                      "Source image has other size than typed scalar in destination!"},
        ImportRefusal{"later_frame_vector",
                      [] {
                          auto b = ImageBuffer(1, 3, 2);
                          b->CreateVectorFrame2C(3, 2, 1, 1, DT_FLOAT, 1, 1, 1);
                          return b;
                      },
                      "Source is no image!"}));

TEST(TypedScalarFrame, RgbImagesAreImages)
{
    std::unique_ptr<I_Buffer> image(CreateBuffer());
    image->CreateRGBFrame(2, 2, 1);
    image->GetFrame(0)->GetComponentByName("PIXEL")->GetPlane(0)->SetValueFromInt(1, 1, 0x010203);
    auto buffer = ImageBuffer(1);
    // No scalar of this name exists yet, so the import has to create it, with DT_RGB taken from
    // the image.
    C_TypedScalarFrame handle(buffer.get(), "colour");
    handle.ImportFromBuffer(image.get());
    EXPECT_EQ(handle.GetComponent(0)->GetDataType(), DT_RGB);
    // Compares the three colour bytes and masks out the fourth.
    EXPECT_EQ(handle.GetComponent(0)->GetPlane(0)->GetValueAsInt(1, 1) & 0xffffff, 0x010203);
}

TEST(TypedScalarFrame, ExportGivesOneOrAllFramesWithTheScaleOfFrameZero)
{
    auto buffer = ImageBuffer(5, 3, 2, 2);
    C_TypedScalarFrame handle = CreateTypedScalarFrameBound(buffer.get(), "t", DT_UINT32);
    for (unsigned i = 0; i < 5; ++i)
        Fill(handle.GetComponent(i), 4000000000.0 + 100.0 * i);
    // Only frame 0 gets this unit; the others keep theirs, yet all exported frames below must show
    // "u0".
    handle.GetComponent(0)->SetScale(Mv::LinearScale(2.0, 1.0, QStringLiteral("u0"), QString()));

    // An index exports that one frame: 4000000000 + 2 * 100 is the base expected in the single
    // result frame.
    std::unique_ptr<I_Buffer> one(handle.ExportToBuffer(2));
    ASSERT_EQ(one->GetNumberOfFrames(), 1u);
    const I_Component* pixels = one->GetFrame(0)->GetComponentByName("PIXEL");
    EXPECT_EQ(pixels->GetDataType(), DT_UINT32);
    EXPECT_EQ(pixels->GetNumberOfPlanes(), 2u);
    EXPECT_TRUE(Holds(pixels, 4000000200.0));

    // -1 stands for all frames, in their order. The result belongs to the caller.
    std::unique_ptr<I_Buffer> all(handle.ExportToBuffer(-1));
    ASSERT_EQ(all->GetNumberOfFrames(), 5u);
    for (unsigned i = 0; i < 5; ++i) {
        const I_Component* exported = all->GetFrame(i)->GetComponentByName("PIXEL");
        EXPECT_TRUE(Holds(exported, 4000000000.0 + 100.0 * i)) << i;
        EXPECT_EQ(const_cast<I_Component*>(exported)->GetScale().getUnit(), QStringLiteral("u0"));
    }
    // An index past the last frame gives an empty buffer, but a scalar that does not exist gives
    // null, so callers must tell the two apart.
    EXPECT_EQ(std::unique_ptr<I_Buffer>(handle.ExportToBuffer(5))->GetNumberOfFrames(), 0u);
    EXPECT_EQ(C_TypedScalarFrame(buffer.get(), "none").ExportToBuffer(-1), nullptr);

    // A handle made from a frame counts that frame as index 0, so the values are those of frame 3.
    std::unique_ptr<I_Buffer> single(C_TypedScalarFrame(buffer->GetFrame(3), "t").ExportToBuffer(0));
    ASSERT_EQ(single->GetNumberOfFrames(), 1u);
    EXPECT_TRUE(Holds(single->GetFrame(0)->GetComponentByName("PIXEL"), 4000000300.0));
}

} // namespace

} // namespace typed_scalar_frame_test_file
