/*
 * Checks the functions that copy one component plane between frames and images, and those that
 * fill planes with a constant. Helpers number the values by position and print a plane as text, so
 * one string comparison shows which area was copied, which was filled and which was left alone.
 * Tables pair each bad call with its exact message, and the destination is read afterwards to show
 * that a refusal came before any write. The last tests pin down number conversion, which clamps in
 * some functions and wraps around in others.
 */
#include "Stratum/C_Component.h"
#include "Stratum/C_ComponentOp.h"
#include "Stratum/FrameCreation.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace component_op_test_file {

using namespace BufferApi;

namespace {

// The caller owns the image. The type comes last here but first in CreateImageFrame. The tests
// rely on new pixels reading as 0.
std::unique_ptr<I_FrameImage> Image(unsigned sizeX, unsigned sizeY, unsigned sizeZ = 1, E_DataType type = DT_WORD)
{
    return std::unique_ptr<I_FrameImage>(CreateImageFrame(type, sizeX, sizeY, sizeZ));
}

// A component "Extra" of the type whose value at (x, y, z) is 100 z + 10 y + x.
void AddNumbered(I_Frame& frame, E_DataType type, const std::string& name = "Extra")
{
    // The image's PIXEL component has index 0, so the first component added gets index 1; some
    // calls below use that number.
    const int index = int(frame.AddComponent(name, type));
    for (unsigned z = 0; z < frame.GetSizeZ(); ++z)
        for (unsigned y = 0; y < frame.GetSizeY(); ++y)
            for (unsigned x = 0; x < frame.GetSizeX(); ++x)
                frame.SetValue(index, x, y, z, 100.0 * z + 10.0 * y + x);
}

// The plane row by row, values separated by blanks and rows by '/'.
std::string Rows(const I_PlaneBase* plane)
{
    std::string text;
    for (unsigned y = 0; y < plane->GetHeight(); ++y) {
        if (y > 0)
            text += '/';
        // The cast drops fractions, so the text shows whole parts. For integer planes it is the
        // exact stored value.
        for (unsigned x = 0; x < plane->GetWidth(); ++x)
            text += (x > 0 ? " " : "") + std::to_string(int(plane->GetValue(x, y)));
    }
    return text;
}

// A missing name gives index -1, so callers use it for components the frame has.
I_PlaneBase* PlaneOf(const I_Frame& frame, const std::string& name, unsigned z = 0)
{
    return frame.GetPlane(frame.GetComponentIndex(name), z);
}

TEST(ComponentCopy, NewComponentTakesSourceTypeAndZeroesOutsideTheCommonArea)
{
    auto source = Image(4, 4, 2);
    AddNumbered(*source, DT_FLOAT);
    auto destination = Image(2, 6);
    // Plane 1 of a 4 x 4 source goes into a 2 x 6 frame. The common area is 2 x 4, holding 100 101
    // down to 130 131, and the two rows below it become 0.
    C_ComponentOp::CopyComponent(source.get(), "Extra", 1, destination.get(), 0);
    const int index = destination->GetComponentIndex("Extra");
    ASSERT_GE(index, 0);
    // The new component is DT_FLOAT like its source, although the image itself is DT_WORD.
    EXPECT_EQ(destination->GetComponentDataType(index), DT_FLOAT);
    EXPECT_EQ(Rows(PlaneOf(*destination, "Extra")), "100 101/110 111/120 121/130 131/0 0/0 0");
}

TEST(ComponentCopy, ExistingComponentKeepsItsTypeAndTakesItsFillValueOutside)
{
    auto source = Image(3, 2);
    AddNumbered(*source, DT_FLOAT);
    // Both values lie outside the byte range: 300.5 is clamped to 255 and -4 to 0 in the result.
    source->SetValue(source->GetComponentIndex("Extra"), 0, 0, 0, 300.5);
    source->SetValue(source->GetComponentIndex("Extra"), 1, 0, 0, -4.0);
    auto destination = Image(4, 3);
    destination->AddComponent("Extra", DT_BYTE);
    // Content and fill value differ on purpose: a 7 left in the result would mean that the area
    // outside the source had not been written.
    PlaneOf(*destination, "Extra")->Fill(7.0);
    PlaneOf(*destination, "Extra")->SetFillValue(9.0);
    C_ComponentOp::CopyComponent(source.get(), unsigned(source->GetComponentIndex("Extra")), 0, destination.get(), 0);
    EXPECT_EQ(destination->GetComponentDataType(destination->GetComponentIndex("Extra")), DT_BYTE);
    // The 3 x 2 source covers the upper left of the 4 x 3 plane; the last column and the last row
    // take the fill value 9.
    EXPECT_EQ(Rows(PlaneOf(*destination, "Extra")), "255 0 2 9/10 11 12 9/9 9 9 9");
}

TEST(ComponentCopy, ImageFramesBothWays)
{
    auto source = Image(3, 2);
    AddNumbered(*source, DT_INT32);
    // Without a destination image a new one is made with the size of the source, one plane and the
    // component's type. The caller owns it.
    std::unique_ptr<I_FrameImage> made(C_ComponentOp::CopyComponentToImage(source.get(), "Extra", 0, nullptr, 0));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetSizeX(), 3u);
    EXPECT_EQ(made->GetSizeY(), 2u);
    EXPECT_EQ(made->GetSizeZ(), 1u);
    EXPECT_EQ(made->GetDataType(), DT_INT32);
    EXPECT_EQ(Rows(made->GetImagePlane(0)), "0 1 2/10 11 12");

    // Into an existing image: its own plane, its own type.
    auto image = Image(3, 2, 2);
    // Given an image, the function returns that same pointer, so the result must not be deleted
    // separately.
    EXPECT_EQ(C_ComponentOp::CopyComponentToImage(source.get(), 1u, 0, image.get(), 1), image.get());
    EXPECT_EQ(Rows(image->GetImagePlane(1)), "0 1 2/10 11 12");
    EXPECT_EQ(Rows(image->GetImagePlane(0)), "0 0 0/0 0 0");

    // Back into a frame that lacks the component: it gets the image plane's type.
    auto target = Image(3, 2);
    EXPECT_EQ(C_ComponentOp::CopyImageToComponent(made.get(), 0, target.get(), "Copy", 0), target.get());
    EXPECT_EQ(target->GetComponentDataType(target->GetComponentIndex("Copy")), DT_INT32);
    EXPECT_EQ(Rows(PlaneOf(*target, "Copy")), "0 1 2/10 11 12");
    // Index 0 is PIXEL, so this overload writes to the image plane itself.
    C_ComponentOp::CopyImageToComponent(made.get(), 0, target.get(), 0u, 0);
    EXPECT_EQ(Rows(target->GetImagePlane(0)), "0 1 2/10 11 12");
}

TEST(ComponentCopy, RefusalsWriteNothing)
{
    auto source = Image(2, 2, 2);
    AddNumbered(*source, DT_FLOAT);
    auto destination = Image(2, 2);
    const std::string sourcePlane = "The source frame's plane index must not exceed the frame's boundaries.";
    const std::string destinationPlane = "The destination frame's plane index must not exceed the frame's boundaries.";
    const std::string bothNull = "The source and the destination frame must not be NULL.";
    const std::string notInSource = "The component does not exist in the source frame.";
    I_FrameImage* s = source.get();
    I_FrameImage* d = destination.get();
    // Source planes run from 0 to 1 and the destination has plane 0 alone, so 2 and 1 are the
    // first refused indices. A destination component given by index must exist, while a missing
    // one given by name is created. A null image would be created with a single plane, so plane 1
    // is refused there too.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { C_ComponentOp::CopyComponent(nullptr, 0u, 0, d, 0); }, "The source frame must not be NULL."},
        {[&] { C_ComponentOp::CopyComponent(s, 2u, 0, d, 0); }, notInSource},
        {[&] { C_ComponentOp::CopyComponent(s, "Extra", 0, nullptr, 0); }, bothNull},
        {[&] { C_ComponentOp::CopyComponent(s, "Extra", 2, d, 0); }, sourcePlane},
        {[&] { C_ComponentOp::CopyComponent(s, "Extra", 1, d, 1); }, destinationPlane},
        {[&] { C_ComponentOp::CopyComponent(s, "None", 0, d, 0); }, notInSource},
        {[&] { C_ComponentOp::CopyComponentToImage(nullptr, "Extra", 0, d, 0); }, bothNull},
        {[&] { C_ComponentOp::CopyComponentToImage(nullptr, 0u, 0, d, 0); }, bothNull},
        {[&] { C_ComponentOp::CopyComponentToImage(s, 5u, 0, d, 0); }, notInSource},
        {[&] { C_ComponentOp::CopyComponentToImage(s, "Extra", 0, nullptr, 1); }, destinationPlane},
        {[&] { C_ComponentOp::CopyImageToComponent(s, 0, nullptr, 0u, 0); }, "The destination frame must not be NULL."},
        {[&] { C_ComponentOp::CopyImageToComponent(s, 0, d, 1u, 0); },
         "The component does not exist in the destination frame."},
        {[&] { C_ComponentOp::CopyImageToComponent(nullptr, 0, d, "PIXEL", 0); }, bothNull},
        {[&] { C_ComponentOp::CopyImageToComponent(s, 2, d, "PIXEL", 0); }, sourcePlane},
        {[&] { C_ComponentOp::CopyImageToComponent(s, 0, d, "New", 3); }, destinationPlane},
    };
    for (const auto& [action, message] : cases)
        EXPECT_EQ(MessageOf(action).toStdString(), message);
    // Neither Extra nor New was added: the plane index is checked before a missing component is
    // created.
    EXPECT_EQ(destination->GetNumberOfComponents(), 1u);
    EXPECT_EQ(Rows(destination->GetImagePlane(0)), "0 0/0 0");
}

// A component may hold fewer planes than its frame; copies refuse it instead of reading a
// plane that is not there.
TEST(ComponentCopy, ComponentWithFewerPlanesThanItsFrameIsRefused)
{
    auto source = Image(2, 2, 2);
    AddNumbered(*source, DT_FLOAT, "Whole");
    AddNumbered(*source, DT_FLOAT, "Short");
    // Removes the plane from this component alone; the frame still reports two planes. The frame's
    // own bounds check therefore accepts index 1, and the component needs a check of its own.
    dynamic_cast<C_Component*>(source->GetComponentByName("Short"))->RemovePlane(1);
    auto destination = Image(2, 2, 2);
    AddNumbered(*destination, DT_FLOAT, "Whole");
    AddNumbered(*destination, DT_FLOAT, "Short");
    dynamic_cast<C_Component*>(destination->GetComponentByName("Short"))->RemovePlane(1);
    auto image = Image(2, 2, 2);
    dynamic_cast<C_Component*>(image->GetComponentByName("PIXEL"))->RemovePlane(1);

    const std::string refused = "The component has fewer planes than its frame.";
    // The missing plane turns up as source and as destination, in single copies, in the copy of
    // all non-data components and in the constant fill.
    const std::vector<std::function<void()>> cases = {
        [&] { C_ComponentOp::CopyComponent(source.get(), "Short", 1, destination.get(), 0); },
        [&] { C_ComponentOp::CopyComponent(source.get(), "Short", 0, destination.get(), 1); },
        [&] { C_ComponentOp::CopyComponentToImage(source.get(), "Short", 1, nullptr, 0); },
        [&] { C_ComponentOp::CopyComponentToImage(source.get(), "Whole", 0, image.get(), 1); },
        [&] { C_ComponentOp::CopyImageToComponent(image.get(), 1, destination.get(), "Whole", 0); },
        [&] { C_ComponentOp::CopyNonDataComponents(source.get(), 1, destination.get(), 0); },
        [&] { C_ComponentOp::CopyNonDataComponents(source.get(), 0, destination.get(), 1); },
        [&] { C_ComponentOp::SetImagePlaneConst(image.get(), 0u, 1u, 5); },
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(MessageOf(cases[i]).toStdString(), refused) << "case " << i;
    // The pair of whole components comes first and was not written before the short one was found.
    EXPECT_EQ(Rows(PlaneOf(*destination, "Whole", 0)), "0 1/10 11");
    // The non-data copies pair plane 1 with plane 0 or the reverse. A premature write would
    // therefore show, for example as 0 1/10 11 in this plane.
    EXPECT_EQ(Rows(PlaneOf(*destination, "Whole", 1)), "100 101/110 111");
}

TEST(ComponentCopy, NonDataComponentsCopyOnlyWhatBothFramesHave)
{
    auto source = Image(3, 3);
    AddNumbered(*source, DT_FLOAT, "TS:speed");
    AddNumbered(*source, DT_FLOAT, "OnlySource");
    // The mask and the pixels are given different content in the source, so that copying either of
    // them would be seen in the destination.
    source->CreateMask();
    source->SetValid(0, 0, 0, false);
    source->GetImagePlane(0)->Fill(5.0);
    auto destination = Image(2, 4);
    destination->AddComponent("TS:speed", DT_WORD);
    PlaneOf(*destination, "TS:speed")->Fill(7.0);
    destination->CreateMask();

    C_ComponentOp::CopyNonDataComponents(source.get(), 0, destination.get(), 0);
    // The common area is 2 x 3. The row below it keeps its 7, unlike in CopyComponent, which
    // writes the fill value outside.
    EXPECT_EQ(Rows(PlaneOf(*destination, "TS:speed")), "0 1/10 11/20 21/7 7");
    EXPECT_EQ(destination->GetComponentIndex("OnlySource"), -1);
    // Both frames have a mask, yet the invalid source pixel did not carry over: the mask is left
    // out, and so is PIXEL.
    EXPECT_TRUE(destination->IsValid(0, 0, 0));
    EXPECT_EQ(Rows(destination->GetImagePlane(0)), "0 0/0 0/0 0/0 0");

    const std::vector<std::pair<std::function<void()>, std::string>> refusals = {
        {[&] { C_ComponentOp::CopyNonDataComponents(nullptr, 0, destination.get(), 0); },
         "The source and the destination frame must not be NULL."},
        {[&] { C_ComponentOp::CopyNonDataComponents(source.get(), 0, nullptr, 0); },
         "The source and the destination frame must not be NULL."},
        {[&] { C_ComponentOp::CopyNonDataComponents(source.get(), 1, destination.get(), 0); },
         "The source frame's plane index must not exceed the frame's boundaries."},
        {[&] { C_ComponentOp::CopyNonDataComponents(source.get(), 0, destination.get(), 1); },
         "The destination frame's plane index must not exceed the frame's boundaries."},
    };
    for (const auto& [action, message] : refusals)
        EXPECT_EQ(MessageOf(action).toStdString(), message);
}

TEST(ComponentConst, OnePlaneOrAllWithThePlanesConversion)
{
    auto frame = Image(2, 1, 3, DT_BYTE);
    // With the last argument false just plane 1 is set, and 300 is clamped to 255 in a byte plane.
    C_ComponentOp::SetComponentConst(frame.get(), 0u, 300.0, 1, false);
    EXPECT_EQ(Rows(frame->GetImagePlane(0)), "0 0");
    EXPECT_EQ(Rows(frame->GetImagePlane(1)), "255 255");
    // With the last argument true all three planes are set, whichever valid plane is named. 7.9 is
    // truncated to 7 and not rounded to 8.
    C_ComponentOp::SetComponentConst(frame.get(), "PIXEL", 7.9, 2, true);
    for (unsigned z = 0; z < 3; ++z)
        EXPECT_EQ(Rows(frame->GetImagePlane(z)), "7 7");

    const std::vector<std::pair<std::function<void()>, std::string>> refusals = {
        {[&] { C_ComponentOp::SetComponentConst(nullptr, 0u, 1.0, 0, false); }, "Frame must not be NULL."},
        {[&] { C_ComponentOp::SetComponentConst(nullptr, "PIXEL", 1.0, 0, false); }, "Frame must not be NULL."},
        {[&] { C_ComponentOp::SetComponentConst(frame.get(), 1u, 1.0, 0, false); },
         "Component index is out of bounds."},
        {[&] { C_ComponentOp::SetComponentConst(frame.get(), 0u, 1.0, 3, true); }, "Plane index is out of bounds."},
        {[&] { C_ComponentOp::SetComponentConst(frame.get(), "None", 1.0, 0, false); },
         "The component does not exist."},
    };
    for (const auto& [action, message] : refusals)
        EXPECT_EQ(MessageOf(action).toStdString(), message);
    // The refused calls asked for 1, so a 7 here shows that none of them wrote.
    EXPECT_EQ(Rows(frame->GetImagePlane(2)), "7 7");
}

// Without clamping: integers keep their low 16 bits, values beyond the int range truncate
// to -2147483648, doubles beyond the float range become infinities.
TEST(ComponentConst, ImagePlaneConversions)
{
    // A callable holds each call because the overload is chosen by the argument's type: int,
    // float, double or unsigned short.
    struct Case
    {
        E_DataType type;
        std::function<void(I_FrameImage*)> set;
        double stored;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // For DT_WORD 70000 - 65536 leaves 4464, and 65537.9 is first cut to 65537, which leaves 1.
    // 1e12 becomes -2147483648, whose low 16 bits are 0. A float has 24 bits of precision, so
    // 16777217 is stored as 16777216.
    const std::vector<Case> cases = {
        {DT_WORD, [](I_FrameImage* f) { C_ComponentOp::SetImagePlaneConst(f, 0u, 1u, 70000); }, 4464},
        {DT_WORD, [](I_FrameImage* f) { C_ComponentOp::SetImagePlaneConst(f, 0u, 1u, -1.0); }, 65535},
        {DT_WORD, [](I_FrameImage* f) { C_ComponentOp::SetImagePlaneConst(f, 0u, 1u, 65537.9f); }, 1},
        {DT_WORD, [](I_FrameImage* f) { C_ComponentOp::SetImagePlaneConst(f, 0u, 1u, 1e12); }, 0},
        {DT_WORD, [](I_FrameImage* f) { C_ComponentOp::SetImagePlaneConst(f, 0u, 1u, (unsigned short)(40000)); },
         40000},
        {DT_INT32, [](I_FrameImage* f) { C_ComponentOp::SetImagePlaneConst(f, 0u, 1u, -3.99); }, -3},
        {DT_INT32, [](I_FrameImage* f) { C_ComponentOp::SetImagePlaneConst(f, 0u, 1u, 3e9f); }, -2147483648.0},
        {DT_INT32, [](I_FrameImage* f) { C_ComponentOp::SetImagePlaneConst(f, 0u, 1u, std::nan("")); },
         -2147483648.0},
        {DT_INT32, [](I_FrameImage* f) { C_ComponentOp::SetImagePlaneConst(f, 0u, 1u, (unsigned short)(65535)); },
         65535},
        {DT_FLOAT, [](I_FrameImage* f) { C_ComponentOp::SetImagePlaneConst(f, 0u, 1u, 16777217); }, 16777216},
        {DT_FLOAT, [](I_FrameImage* f) { C_ComponentOp::SetImagePlaneConst(f, 0u, 1u, 1e300); }, infinity},
        {DT_FLOAT, [](I_FrameImage* f) { C_ComponentOp::SetImagePlaneConst(f, 0u, 1u, -1e300); }, -infinity},
        {DT_DOUBLE, [](I_FrameImage* f) { C_ComponentOp::SetImagePlaneConst(f, 0u, 1u, 0.1f); }, double(0.1f)},
        {DT_DOUBLE, [](I_FrameImage* f) { C_ComponentOp::SetImagePlaneConst(f, 0u, 1u, -7); }, -7},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto frame = Image(3, 2, 2, cases[i].type);
        cases[i].set(frame.get());
        for (unsigned y = 0; y < 2; ++y)
            for (unsigned x = 0; x < 3; ++x) {
                // Exact comparison is meant: 0.1f widened to double must keep the float's value,
                // and infinities compare equal to themselves.
                EXPECT_EQ(frame->GetPixel(x, y, 1), cases[i].stored) << "case " << i;
                // Plane 0 must stay 0, since the call names plane 1.
                EXPECT_EQ(frame->GetPixel(x, y, 0), 0.0) << "case " << i;
            }
    }

    // SetComponentConst accepts a byte frame above, but this function refuses these three types
    // instead of converting.
    for (E_DataType type : {DT_BYTE, DT_RGB, DT_UINT32}) {
        auto frame = Image(2, 2, 1, type);
        EXPECT_EQ(MessageOf([&] { C_ComponentOp::SetImagePlaneConst(frame.get(), 0u, 0u, 1.0); }),
                  QStringLiteral("Component's data type is not supported."));
    }
    // One component and one plane, so index 1 is the first one out of bounds for both.
    auto frame = Image(2, 2);
    EXPECT_EQ(MessageOf([&] { C_ComponentOp::SetImagePlaneConst(nullptr, 0u, 0u, 1); }),
              QStringLiteral("Frame must not be NULL."));
    EXPECT_EQ(MessageOf([&] { C_ComponentOp::SetImagePlaneConst(frame.get(), 1u, 0u, 1); }),
              QStringLiteral("Component index is out of bounds."));
    EXPECT_EQ(MessageOf([&] { C_ComponentOp::SetImagePlaneConst(frame.get(), 0u, 1u, 1); }),
              QStringLiteral("Plane index is out of bounds."));
}

} // namespace

} // namespace component_op_test_file
