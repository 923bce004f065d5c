/*
 * Checks typed scalar fields: conversion between pixel types, assignment, shared casts, moves,
 * copies and the printed names of the types. Many of the tests build a one-row field with FieldOf,
 * run one operation and compare the values, read back as doubles by ValuesOf, and the scale.
 * Addresses of pixel memory and of the scale object tell a hand-over from a copy, so they are
 * taken before the operation. Refusals are compared by exception type and exact text through
 * RaisedBy.
 */
#include "PixelTestSupport.h"

#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/ScalarField.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <vector>

namespace scalar_field_test_file {

using DataObjects::E_DataType;
using DataObjects::ImageData;
using DataObjects::ScalarField;
using DataObjects::ScalarFieldVariant;

namespace {

// Differs from a default LinearScale, so a scale that was not carried over shows up when it is
// compared.
const Mv::LinearScale millimetres(0.5, 2.0, QStringLiteral("mm"), QStringLiteral("Depth"));

template <class T>
ScalarField<T> FieldOf(const std::vector<double>& values, const Mv::LinearScale& scale = millimetres)
{
    // One row, as wide as the list is long, so index i is the pixel at x = i.
    ScalarField<T> field(unsigned(values.size()), 1, scale);
    // The plain cast does not clamp. A value must fit into T, because converting an out-of-range
    // double to an integer type is undefined behaviour.
    for (std::size_t i = 0; i < values.size(); ++i)
        field[i] = static_cast<T>(values[i]);
    return field;
}

template <class T>
std::vector<double> ValuesOf(const ScalarField<T>& field)
{
    // A double holds every float and every 32-bit integer exactly, so values such as 4294967295
    // can be compared without rounding.
    return std::vector<double>(field.begin(), field.end());
}

// A float field that claims a pixel type outside the six.
class ForeignField : public ScalarField<float>
{
public:
    // Data and scale are filled in by hand, which makes this a complete 1 x 1 field. The reported
    // type is then the one thing that can get it refused.
    ForeignField()
    {
        m_data = std::make_shared<ImageData<float>>(1, 1, 0.0f);
        m_scale = std::make_shared<Mv::LinearScale>();
    }
    // 2 lies in the gap between DT_BYTE (1) and DT_DOUBLE (3). The C++ type is still a float
    // field, so code that goes by GetDataType and code that goes by the class see different
    // things.
    E_DataType GetDataType() const override { return E_DataType(2); }
};

class ScalarFieldConversion : public ::testing::TestWithParam<ConversionCase>
{
};

// The two nested dispatches turn the runtime types of the case into the compile-time types S and
// T. The inner lambda is instantiated for each pair of types the dispatcher offers, so a
// conversion has to compile even when no case below runs it.
TEST_P(ScalarFieldConversion, ConvertsValuesAndCopiesTheScale)
{
    const ConversionCase& c = GetParam();
    DataObjects::Private::DispatchPixelType(c.from, QString(), [&](auto source) {
        using S = typename decltype(source)::type;
        const ScalarField<S> field = FieldOf<S>(c.values);
        DataObjects::Private::DispatchPixelType(c.to, QString(), [&](auto target) {
            using T = typename decltype(target)::type;
            const ScalarField<T> converted = DataObjects::CreateScalarFieldCopyOfType<T>(field);
            EXPECT_EQ(converted.GetDataType(), c.to);
            EXPECT_EQ(ValuesOf(converted), c.expected);
            EXPECT_EQ(converted.GetScaleI(), millimetres);
            // Equal in value but a separate object: changing the scale of the copy must not reach
            // the source.
            EXPECT_NE(&converted.GetScaleI(), &field.GetScaleI());
        });
    });
}

INSTANTIATE_TEST_SUITE_P(
    ScalarField, ScalarFieldConversion,
    ::testing::Values(
        ConversionCase{DataObjects::DT_FLOAT, {-3.7, 0.5, 254.9, 300}, DataObjects::DT_BYTE, {0, 0, 254, 255}},
        ConversionCase{DataObjects::DT_INT32, {-5, 70000}, DataObjects::DT_WORD, {0, 65535}},
        ConversionCase{DataObjects::DT_UINT32, {4000000000}, DataObjects::DT_INT32, {2147483647}},
        ConversionCase{DataObjects::DT_DOUBLE, {1e40, -1e40}, DataObjects::DT_FLOAT,
                        {3.4028234663852886e+38, -3.4028234663852886e+38}},
        ConversionCase{DataObjects::DT_DOUBLE, {-1, 4294967296.0}, DataObjects::DT_UINT32, {0, 4294967295}},
        ConversionCase{DataObjects::DT_WORD, {65535}, DataObjects::DT_DOUBLE, {65535}},
        ConversionCase{DataObjects::DT_FLOAT, {1.5}, DataObjects::DT_FLOAT, {1.5}}));

TEST(ScalarField, AssignBetweenPixelTypesIsRefused)
{
    const ScalarField<int> ints = FieldOf<int>({1, 2});
    ScalarField<float> floats = FieldOf<float>({5, 6});
    EXPECT_FALSE(floats.HasSameType(ints));
    // Assignment never converts, unlike CreateScalarFieldCopyOfType. The free function and the
    // member refuse with the same text, and the target keeps 5 and 6.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { DataObjects::Assign(ints, floats); }),
              "bad scalar field cast");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { floats.Assign(ints); }), "bad scalar field cast");
    EXPECT_EQ(ValuesOf(floats), (std::vector<double>{5, 6}));

    // Both operands are float fields in C++, yet the assignment is refused in either direction
    // because of the type that foreign reports.
    ForeignField foreign;
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { DataObjects::Assign(foreign, floats); }),
              "Unsupported scalar field type");
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { DataObjects::Assign(floats, foreign); }),
              "Unsupported scalar field type");
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { DataObjects::CreateScalarFieldCopyOfType<int>(foreign); }),
              "Unsupported scalar field type");
}

TEST(ScalarField, AssignCopiesValuesAndScaleIntoTheField)
{
    ScalarField<double> target = FieldOf<double>({0, 0}, Mv::LinearScale());
    // Both addresses must survive the assignment: values and scale are written into the existing
    // objects, so whoever holds a pointer to them sees the new content.
    const Mv::LinearScale* scale = &target.GetScaleI();
    const double* memory = target.GetDataT().GetRawPointer();
    DataObjects::Assign(FieldOf<double>({3, 4}), target);
    EXPECT_EQ(ValuesOf(target), (std::vector<double>{3, 4}));
    EXPECT_EQ(target.GetScaleI(), millimetres);
    EXPECT_EQ(&target.GetScaleI(), scale);
    EXPECT_EQ(target.GetDataT().GetRawPointer(), memory);
}

TEST(ScalarField, CopyAssignmentOfAnotherSizeChangesNothing)
{
    ScalarField<unsigned char> target(10, 20, Mv::LinearScale());
    target.InitializeWithZeros();
    ScalarField<unsigned char> source(10, 10, millimetres);
    source.InitializeWithZeros();
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { target = source; }),
              "Source and destination have different sizes.");
    // The source carries another scale, so a scale copied ahead of the size check would show here.
    EXPECT_EQ(target.GetScaleI(), Mv::LinearScale());
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { target.SetData(ImageData<unsigned char>(10, 10, 1)); }),
              "Image data has different size than scalar field.");
    // 10 x 20 pixels make 200 values; the refused 10 x 10 image did not replace the data.
    EXPECT_EQ(ValuesOf(target), std::vector<double>(200, 0));
}

TEST(ScalarField, SharedCastsAndCopies)
{
    const std::shared_ptr<const ScalarFieldVariant> floats = std::make_shared<ScalarField<float>>(FieldOf<float>({1.5}));
    // When the type already matches, the result is the very same object and no pixel is copied.
    EXPECT_EQ(DataObjects::CastOrCreateScalarFieldCopyOfType<float>(floats).get(), floats.get());
    // A shared cast to the wrong type gives a null pointer and does not throw; callers have to
    // test for it.
    EXPECT_EQ(DataObjects::CastScalarFieldTo<double>(floats), nullptr);

    const std::shared_ptr<const ScalarFieldVariant> ints = std::make_shared<ScalarField<int>>(FieldOf<int>({-2, 9}));
    const auto converted = DataObjects::CastOrCreateScalarFieldCopyOfType<float>(ints);
    EXPECT_NE(converted.get(), static_cast<const void*>(ints.get()));
    EXPECT_EQ(ValuesOf(*converted), (std::vector<double>{-2, 9}));
    EXPECT_EQ(converted->GetScaleI(), millimetres);

    // A null input is an error here, whereas a field of another type is converted.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { DataObjects::CastOrCreateScalarFieldCopyOfType<float>(nullptr); }),
              "Scalar field is null");
}

TEST(ScalarField, MovesHandDataAndScaleOver)
{
    ScalarField<int> source = FieldOf<int>({4, 5});
    const int* memory = source.GetDataT().GetRawPointer();
    const Mv::LinearScale* scale = &source.GetScaleI();

    const std::unique_ptr<ScalarFieldVariant> moved = source.MoveFrom();
    // After MoveFrom the source has no image data left, so its pixels must not be read any more.
    EXPECT_EQ(source.ShareData(), nullptr);
    EXPECT_EQ(&moved->GetScaleI(), scale);
    EXPECT_EQ(DataObjects::CastScalarFieldTo<int>(*moved).GetDataT().GetRawPointer(), memory);

    // Of the same type the rvalue form moves out; of another it converts and leaves the source.
    ScalarField<int> again = DataObjects::CastOrCreateScalarFieldCopyOfType<int>(std::move(*moved));
    // The same pixel memory has now gone from source through moved to again without being copied.
    EXPECT_EQ(moved->ShareData(), nullptr);
    EXPECT_EQ(again.GetDataT().GetRawPointer(), memory);
    const ScalarField<double> doubles = DataObjects::CastOrCreateScalarFieldCopyOfType<double>(std::move(again));
    EXPECT_EQ(again.GetDataT().GetRawPointer(), memory);
    EXPECT_EQ(ValuesOf(doubles), (std::vector<double>{4, 5}));
}

TEST(ScalarField, MoveAssignmentSharesTheScaleObject)
{
    ScalarField<float> target = FieldOf<float>({0, 0}, Mv::LinearScale());
    ScalarField<float> source = FieldOf<float>({7, 8});
    const float* memory = source.GetDataT().GetRawPointer();
    target = std::move(source);
    EXPECT_EQ(target.GetDataT().GetRawPointer(), memory);
    // After the move both fields refer to one scale object, so a change made through the
    // moved-from source appears in the target.
    source.SetScaleI(Mv::LinearScale(3.0));
    EXPECT_EQ(target.GetScaleI().getFactor(), 3.0);

    // A field viewing memory shares the source's data instead of taking it.
    float viewed[2] = {1, 1};
    // With false the field does not own the array, which must therefore outlive it.
    ScalarField<float> view(2, 1, viewed, false, Mv::LinearScale());
    ScalarField<float> other = FieldOf<float>({5, 6});
    view = std::move(other);
    EXPECT_EQ(view.ShareData(), other.ShareData());
    // The view was pointed at the other field's data; 5 and 6 were not written into the array it
    // used to show.
    EXPECT_EQ(viewed[0], 1);
}

TEST(ScalarField, CopiesOwnTheirMemoryAndScale)
{
    double viewed[2] = {1, 2};
    const ScalarField<double> view(2, 1, viewed, false, millimetres);
    const std::unique_ptr<ScalarFieldVariant> copy = view.CreateCopy();
    // The copy owns its memory although the field it came from only views the array, so zeroing
    // the copy leaves viewed[1] at 2.
    EXPECT_TRUE(copy->GetData().HasOwnerShip());
    EXPECT_NE(&copy->GetScaleI(), &view.GetScaleI());
    copy->InitializeWithZeros();
    EXPECT_EQ(viewed[1], 2);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { ScalarField<double>(1, 1, nullptr, true, Mv::LinearScale()); }),
              "data-pointer is null");
}

TEST(ScalarField, WritesPixelTypeNames)
{
    // The numbers are spelled out, so this pins the values of the enumeration as well as its
    // names. 2 and 0 have no name and print as empty text, not as a number.
    const std::pair<int, const char*> names[] = {{1, "DT_BYTE"},   {3, "DT_DOUBLE"}, {4, "DT_FLOAT"}, {5, "DT_INT32"},
                                                 {6, "DT_UINT32"}, {7, "DT_WORD"},   {2, ""},         {0, ""}};
    for (const auto& [type, name] : names) {
        std::ostringstream text;
        text << E_DataType(type);
        EXPECT_EQ(text.str(), name);
    }
}

} // namespace

} // namespace scalar_field_test_file
