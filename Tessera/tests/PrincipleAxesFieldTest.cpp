/*
 * Checks the storage of a field that holds two axis vectors and a validity flag for each position.
 * The tests cover the state of new fields, the mapping from position to element, and the
 * independence of copies and emptiness of moved-from fields. Positions are given both as two
 * coordinates and as one point, and both forms must reach the same element.
 */
#include "Tessera/PrincipleAxesField.h"

#include <gtest/gtest.h>

namespace principle_axes_field_test_file {

using DataObjects::PrincipleAxesField;
using Vf = Math::Vector2T<float>;
using Vd = Math::Vector2T<double>;

namespace {

TEST(PrincipleAxesField, DefaultAndNewFields)
{
    // A default field has no positions, yet its grid is 1 by 1 rather than 0.
    const PrincipleAxesField empty;
    EXPECT_EQ(empty.GetGridX(), 1u);
    EXPECT_EQ(empty.GetGridY(), 1u);
    EXPECT_EQ(empty.GetWidth(), 0u);
    EXPECT_EQ(empty.GetHeight(), 0u);
    EXPECT_EQ(empty.GetMask().GetRawSize(), 0u);

    PrincipleAxesField field(4, 3, 16, 8);
    EXPECT_EQ(field.GetGridX(), 16u);
    EXPECT_EQ(field.GetGridY(), 8u);
    EXPECT_EQ(field.GetMask().GetWidth(), 4u);
    EXPECT_EQ(field.GetMask().GetHeight(), 3u);
    for (unsigned int y = 0; y < 3; ++y)
        for (unsigned int x = 0; x < 4; ++x) {
            EXPECT_FALSE(field.IsValid(x, y)) << x << ',' << y;
            EXPECT_EQ(field.GetLongAxis(x, y), Vf(0, 0));
        }
    field.SetAxes(1, 2, Vf(1, 2), Vf(3, 4));
    // Setting axes does not make a position valid; SetValid must be called as well.
    EXPECT_FALSE(field.IsValid({1, 2}));
    field.SetValid({1, 2}, true);
    EXPECT_TRUE(field.IsValid(1, 2));
    // The mask is row-major too: position (1, 2) at width 4 is element 2 * 4 + 1 = 9.
    EXPECT_TRUE(field.GetMask().GetRawPointer()[9]);
}

TEST(PrincipleAxesField, PositionsAreRowMajor)
{
    PrincipleAxesField field(Math::Size2T<unsigned int>(4, 3), 1, 1);
    // Position (3, 2) is element 11, (1, 0) element 1; one position read as the other would differ.
    field.SetAxes(3, 2, Vf(1, 2), Vf(3, 4));
    field.SetAxes(Math::Point2T<unsigned int>(1, 0), Vf(5, 6), Vf(7, 8));
    // Double vectors are narrowed to float. 1e40 is beyond the range of float, so only x of this
    // short axis is compared below.
    field.SetAxes(2, 2, Vd(0.1, 0.2), Vd(-0.5, 1e40));
    EXPECT_EQ(field.GetLongAxis(3, 2), Vf(1, 2));
    EXPECT_EQ(field.GetShortAxis({3, 2}), Vf(3, 4));
    EXPECT_EQ(field.GetLongAxis({1, 0}), Vf(5, 6));
    EXPECT_EQ(field.GetShortAxis(1, 0), Vf(7, 8));
    EXPECT_EQ(field.GetLongAxis(2, 2), Vf(0.1f, 0.2f));
    EXPECT_EQ(field.GetShortAxis(2, 2).x, -0.5f);
    // (0, 1) is (1, 0) with its coordinates swapped; it must still hold the zeros of a new field.
    EXPECT_EQ(field.GetLongAxis(0, 1), Vf(0, 0));
    EXPECT_EQ(field.GetLongAxis(3, 0), Vf(0, 0));
}

TEST(PrincipleAxesField, CopiesAndMoves)
{
    PrincipleAxesField field(2, 2, 4, 5);
    field.SetAxes(1, 1, Vf(1, 2), Vf(3, 4));
    field.SetValid(1, 1, true);

    // Starts with another size and grid, so the assignment has to replace both and not just the
    // elements.
    PrincipleAxesField copy(3, 1, 1, 1);
    copy = field;
    EXPECT_EQ(copy.GetSize().width, 2u);
    EXPECT_EQ(copy.GetSize().height, 2u);
    EXPECT_EQ(copy.GetGridY(), 5u);
    EXPECT_TRUE(copy.IsValid(1, 1));
    // Clearing the flag in the copy must leave the source valid, which fails if the two share one
    // mask.
    copy.SetValid(1, 1, false);
    EXPECT_TRUE(field.IsValid(1, 1));
    const PrincipleAxesField& itself = copy;
    // Self-assignment must keep the contents; releasing the old elements before copying would lose
    // them.
    copy = itself;
    EXPECT_EQ(copy.GetLongAxis(1, 1), Vf(1, 2));

    PrincipleAxesField moved(std::move(field));
    EXPECT_EQ(moved.GetShortAxis(1, 1), Vf(3, 4));
    EXPECT_TRUE(moved.IsValid(1, 1));
    // Reads the moved-from field on purpose: it must report itself as empty, not keep its old size
    // without elements.
    EXPECT_EQ(field.GetWidth(), 0u);

    PrincipleAxesField target;
    target = std::move(moved);
    EXPECT_EQ(target.GetLongAxis(1, 1), Vf(1, 2));
    EXPECT_EQ(moved.GetMask().GetRawSize(), 0u);
}

} // namespace

} // namespace principle_axes_field_test_file
