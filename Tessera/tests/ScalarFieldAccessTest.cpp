/*
 * Checks how a scalar field attached to an image, vector field, buffer frame or volume becomes an
 * image, either as a view on the same values or as an independent copy. Sample builders fill a
 * field named "s" with values that encode their position, so a wrong plane, row or column shows up
 * as a wrong number. Tests then write through one side and read the other to tell sharing from
 * copying. Sources with a vector grid must come out in pixel units, their scale factors multiplied
 * by the grid. Refusals are checked by exception type and exact message.
 */
#include "FrameConversionTestSupport.h"
#include "PixelTestSupport.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/FrameTransformerUtils.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/RGBImage.h"
#include "Tessera/Rgb16.h"
#include "Tessera/ScalarFieldAccess.h"
#include "Tessera/VectorField.h"
#include "Tessera/VectorVolume.h"

#include "Stratum/FrameCreation.h"
#include "Stratum/I_FrameVector2C.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace scalar_field_access_test_file {

using namespace DataObjects;
using Mv::LinearScale;

namespace {

// Both texts name the field 's', so cases that look up 't' spell out their own message.
const QString notOfType = QStringLiteral("Scalar field 's' is not of given type");
const QString notExisting = QStringLiteral("Scalar field 's' is not existing.");

// Compares the four parts separately, so a failure shows which one differs. Factor and offset may
// differ by a few units in the last place, which leaves room for products such as factor times
// grid.
void ExpectScale(const LinearScale& scale, double factor, double offset, const char* unit, const char* description)
{
    EXPECT_DOUBLE_EQ(scale.getFactor(), factor);
    EXPECT_DOUBLE_EQ(scale.getOffset(), offset);
    EXPECT_EQ(scale.getUnit(), QString::fromUtf8(unit));
    EXPECT_EQ(scale.getDescription(), QString::fromUtf8(description));
}

// A field of a type outside the six, with no data behind it.
class ForeignField : public ScalarFieldVariant
{
public:
    // The 1 x 1 size matches the 1 x 1 image used with this class, so the size check passes and
    // the type is what gets refused.
    const Math::Size2T<unsigned int>& GetSize() const override { return m_size; }
    unsigned int GetWidth() const override { return 1; }
    unsigned int GetHeight() const override { return 1; }
    const LinearScale& GetScaleI() const override { return m_scale; }
    void SetScaleI(const LinearScale&) override {}
    // Null is enough for the copying, moving and sharing functions here, because the tests expect
    // the type to be refused and never use such a result.
    std::unique_ptr<ScalarFieldVariant> CreateCopy() const override { return nullptr; }
    std::unique_ptr<ScalarFieldVariant> MoveFrom() override { return nullptr; }
    void DeepCopyFrom(const ScalarFieldVariant&) override {}
    void InitializeWithZeros() override {}
    ImageDataVariant& GetData() override { return m_data; }
    const ImageDataVariant& GetData() const override { return m_data; }
    std::shared_ptr<ImageDataVariant> ShareData() override { return nullptr; }
    std::shared_ptr<const ImageDataVariant> ShareData() const override { return nullptr; }
    // Uses the same number as m_data below. It has to stay outside the supported types, or the
    // "Unsupported scalar field type" cases would no longer test a refusal.
    E_DataType GetDataType() const override { return E_DataType(2); }
    bool HasSameType(const ScalarFieldVariant&) const override { return false; }
    void Assign(const ScalarFieldVariant&) override {}

private:
    Math::Size2T<unsigned int> m_size{1, 1};
    LinearScale m_scale;
    ForeignData m_data{2};
};

// A 3 x 2 vector field with grid 16 x 8, scales of its own, attribute "Source" = 7, position
// (0, 0) disabled, (1, 0) invalid and a float field "s" of values 10, 11, ....
VectorField SampleVectorField()
{
    // The two grid sizes differ, so mixing up the X and Y grid changes the expected scales.
    VectorField field(3, 2, 16, 8, false, 1);
    field.SetScaleX(Scale(0.5, 1.0, "mm", "X"));
    field.SetScaleY(Scale(0.25, 2.0, "mm", "Y"));
    field.SetScaleZ(Scale(2.0, 3.0, "m", "Z"));
    field.GetAttributes().setAttributeValue("Source", 7);
    // One position is disabled and another is invalid, so each reason for masking is seen on its
    // own. The combined mask is 0, 0, 1, 1, 1, 1.
    field.SetEnabled(0, 0, false);
    field.SetMaskValid(1, 0, false);
    auto s = field.GetScalarFields().Add(QStringLiteral("s"));
    // The six elements get 10 to 15; the last one, k = 5 at position (2, 1), holds the 15 that the
    // tests read.
    for (std::uint64_t k = 0; k < s->size(); ++k)
        (*s)[k] = float(10 + k);
    s->SetScaleI(Scale(0.5, 0.0, "K", "temperature"));
    return field;
}

// For results whose three axis scales carry over unchanged, so not for sources with a vector grid.
// The intensity scale is left out because it comes from the field and not from the source. The
// source must have "Source" set to 7.
template <class Source>
void ExpectSourceScalesAndAttributes(const ImageVariant& result, const Source& source)
{
    EXPECT_EQ(result.GetScaleX(), source.GetScaleX());
    EXPECT_EQ(result.GetScaleY(), source.GetScaleY());
    EXPECT_EQ(result.GetScaleZ(), source.GetScaleZ());
    EXPECT_EQ(result.GetAttributes().attributeValue("Source").template value<int>(), 7);
}

// Runs the same checks for one image pixel type S. The field stays float throughout, so the type
// of the view must follow the field and not the image.
template <class S>
void ViewWorksOnAnImageOf()
{
    // The six instantiations share these lines, so the trace is what tells which pixel type
    // failed.
    SCOPED_TRACE(int(PixelTypeOf<S>()));
    Image<S> image = SampleImage<S>(3, 2);
    Image<float> view = GetScalarFieldAsImage<float>(image, QStringLiteral("s"));
    auto field = image.GetScalarFields().template Get<float>(QStringLiteral("s"));

    EXPECT_EQ(view.GetSize(), image.GetSize());
    EXPECT_EQ(view.GetPixel(2, 1), 15.0f);
    // Writing goes first through the view and then through the field. A copy would fail one of the
    // two reads.
    view.SetPixel(2, 1, -1.0f);
    EXPECT_EQ(field->GetPixel(2, 1), -1.0f);
    field->SetPixel(0, 0, 42.0f);
    EXPECT_EQ(view.GetPixel(0, 0), 42.0f);

    // The mask is the very same object, so marking a pixel invalid in the view also marks it in
    // the image.
    EXPECT_EQ(view.GetMaskSPtr(), image.GetMaskSPtr());
    EXPECT_FALSE(view.IsMaskValid(1, 0));
    view.SetMaskValid(2, 1, false);
    EXPECT_FALSE(image.IsMaskValid(2, 1));

    ExpectSourceScalesAndAttributes(view, image);
    EXPECT_EQ(view.GetScaleI(), field->GetScaleI());
    // The view has no fields of its own, yet its empty container already knows the image size.
    EXPECT_TRUE(view.GetScalarFields().empty());
    EXPECT_EQ(view.GetScalarFields().GetSizeOfScalarFields(), image.GetSize());
    // Unlike values and mask, scales and attributes are copied: the image keeps its X factor 2 and
    // its "Source" 7 after the view changes.
    view.SetScaleX(Scale(9.0, 9.0, "", ""));
    view.GetAttributes().setAttributeValue("Source", 8);
    EXPECT_EQ(image.GetScaleX().getFactor(), 2.0);
    EXPECT_EQ(image.GetAttributes().attributeValue("Source").template value<int>(), 7);
}

TEST(ScalarFieldAsImage, ViewSharesTheFieldAndTheImageMaskWhateverThePixelTypeOfTheImage)
{
    ViewWorksOnAnImageOf<unsigned char>();
    ViewWorksOnAnImageOf<unsigned short>();
    ViewWorksOnAnImageOf<int>();
    ViewWorksOnAnImageOf<unsigned int>();
    ViewWorksOnAnImageOf<float>();
    ViewWorksOnAnImageOf<double>();
}

TEST(ScalarFieldAsImage, TypedLookupsRefuseAnotherTypeAndAMissingName)
{
    const Image<float> image = SampleImage<float>(3, 2);
    const VectorField vectorField = SampleVectorField();
    const QString s = QStringLiteral("s");
    const QString t = QStringLiteral("t");
    // Two kinds of refusal are kept apart: an existing field asked for with the wrong type, and a
    // name that does not exist. A near match such as double for a float field is refused and not
    // converted.
    const struct
    {
        std::function<void()> action;
        QString message;
    } cases[] = {
        {[&] { GetScalarFieldAsImage<unsigned short>(image, s); }, notOfType},
        {[&] { GetScalarFieldAsImage<double>(image, s); }, notOfType},
        {[&] { GetScalarFieldAsImage<float>(image, t); }, "Scalar field 't' is not existing."},
        {[&] { GetScalarFieldAsImageT<unsigned short>(vectorField, s); }, notOfType},
        {[&] { GetScalarFieldAsImageT<float>(vectorField, t); }, "Scalar field 't' is not existing."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(c.action), c.message);
    // After the refused lookups the field is still there under its real type, with its first value
    // unchanged.
    EXPECT_EQ(image.GetScalarFields().Get<float>(s)->GetPixel(0, 0), 10.0f);
}

TEST(ScalarFieldAsImage, VectorFieldViewInPixelUnitsWithTheValidAndEnabledMask)
{
    VectorField field = SampleVectorField();
    Image<float> view = GetScalarFieldAsImageT<float>(field, QStringLiteral("s"));
    auto s = field.GetScalarFields().Get<float>(QStringLiteral("s"));

    view.SetPixel(1, 1, 99.0f);
    EXPECT_EQ(s->GetPixel(1, 1), 99.0f);
    // Grid X 16, grid Y 8; the Z axis takes grid X as well.
    ExpectScale(view.GetScaleX(), 8.0, 1.0, "mm", "X");
    // Only the factors are multiplied by the grid: X 0.5 * 16 = 8, Y 0.25 * 8 = 2, Z 2 * 16 = 32.
    // The offsets stay 1, 2 and 3.
    ExpectScale(view.GetScaleY(), 2.0, 2.0, "mm", "Y");
    ExpectScale(view.GetScaleZ(), 32.0, 3.0, "m", "Z");
    EXPECT_EQ(view.GetScaleI(), s->GetScaleI());
    EXPECT_EQ(view.GetAttributes().attributeValue("Source").value<int>(), 7);
    // The first 0 comes from the disabled position (0, 0), the second from the invalid position
    // (1, 0).
    EXPECT_EQ(MaskBytes(view.GetMask()), (std::vector<unsigned char>{0, 0, 1, 1, 1, 1}));
    // The conversion to pixel units happens on the view's copy of the scale; the vector field
    // keeps its factor 0.5.
    ExpectScale(field.GetScaleX(), 0.5, 1.0, "mm", "X");
}

TEST(ScalarFieldAsImage, MaskOfAVectorFieldNeedsValidAndEnabled)
{
    // The four positions cover the four combinations: (0, 0) is only disabled, (1, 0) only
    // invalid, (0, 1) neither and (1, 1) both. Only (0, 1) may give 1.
    VectorField field(2, 2, 1, 1, false, 1);
    field.SetEnabled(0, 0, false);
    field.SetMaskValid(1, 0, false);
    field.SetEnabled(1, 1, false);
    field.SetMaskValid(1, 1, false);
    EXPECT_EQ(MaskBytes(CreateMaskForScalarField(field)), (std::vector<unsigned char>{0, 0, 1, 0}));

    Image<int> image(2, 1, 0, true);
    image.SetMaskValid(0, 0, false);
    // For an image the function returns a separate mask: clearing (1, 0) in the copy leaves that
    // pixel valid in the image. This differs from the view, which shares the mask.
    Mask copy = CreateMaskForScalarField(image);
    copy.SetValid(1, 0, false);
    EXPECT_EQ(MaskBytes(copy), (std::vector<unsigned char>{0, 0}));
    EXPECT_TRUE(image.IsMaskValid(1, 0));
}

class FrameView : public ::testing::Test
{
protected:
    // A 3 x 2 frame with two planes, a mask with invalid positions and a float typed
    // scalar "s" whose elements are 100 z + 10 y + x.
    void SetUp() override
    {
        frame = NewFrame(BufferApi::DT_WORD, 3, 2, 2);
        // The mask component has to exist before the loop below writes to it by name.
        frame->AddMaskComponent();
        frame->SetScaleX(Scale(0.5, 1.0, "mm", "X"));
        frame->SetScaleZ(Scale(3.0, 0.0, "m", "Z"));
        // The component names carry the prefix "TS:", while the functions under test are given the
        // bare name. "w" exists only to offer a second scalar of another type.
        frame->AddComponent("TS:s", BufferApi::DT_FLOAT);
        frame->AddComponent("TS:w", BufferApi::DT_WORD);
        BufferApi::I_Component* component = frame->GetComponentByName("TS:s");
        component->SetScale(Scale(2.0, 0.0, "K", "T"));
        for (unsigned z = 0; z < 2; ++z)
            for (unsigned y = 0; y < 2; ++y)
                for (unsigned x = 0; x < 3; ++x) {
                    // For example, (2, 1) in plane 1 gets 100 + 10 + 2 = 112, so a value tells its
                    // plane, row and column.
                    component->GetPlane(z)->SetValue(x, y, 100.0 * z + 10 * y + x);
                    // Every position of the frame is masked out, so a view that took over this
                    // mask would have no valid pixel.
                    frame->GetComponentByName(MaskComponent)->GetPlane(z)->SetValue(x, y, 0);
                }
    }

    // Owns the memory that the views point into. The views are local to the test bodies and so are
    // gone before the fixture releases the frame.
    std::unique_ptr<BufferApi::I_FrameImage> frame;
};

TEST_F(FrameView, ViewsThePlaneInPlaceAndWritesTheIntensityScaleBack)
{
    Image<float> view = GetScalarFieldFloatAsImage(*frame, "s", 1);
    EXPECT_EQ(view.GetSize(), Math::Size2T<unsigned int>(3, 2));
    // Equal addresses prove that the view starts at plane 1 of the component and that nothing was
    // copied.
    EXPECT_EQ(view.GetRawPointer(), PlaneMemory(*frame, "TS:s", 1));
    EXPECT_EQ(view.GetPixel(2, 1), 112.0f);
    view.SetPixel(0, 1, -5.0f);
    EXPECT_EQ(Value(*frame, "TS:s", 0, 1, 1), -5.0);

    // All six pixels are valid although the frame's own mask is 0 everywhere, so the view does not
    // use the frame's mask.
    EXPECT_EQ(MaskBytes(view.GetMask()), std::vector<unsigned char>(6, 1));
    EXPECT_TRUE(view.GetAttributes().isEmpty());
    EXPECT_TRUE(view.GetScalarFields().empty());
    ExpectScale(view.GetScaleX(), 0.5, 1.0, "mm", "X");
    ExpectScale(view.GetScaleZ(), 3.0, 0.0, "m", "Z");
    ExpectScale(view.GetScaleI(), 2.0, 0.0, "K", "T");

    // Setting the intensity scale on the view reaches the component in the frame. The X scale does
    // not behave this way and stays with the view.
    view.SetScaleI(Scale(4.0, 1.0, "C", "T"));
    EXPECT_EQ(frame->GetComponentByName("TS:s")->GetScale(), Scale(4.0, 1.0, "C", "T"));
    view.SetScaleX(Scale(7.0, 0.0, "", ""));
    ExpectScale(frame->GetScaleX(), 0.5, 1.0, "mm", "X");
}

TEST_F(FrameView, RefusesAMissingScalarAPlaneBeyondTheComponentAndAnotherType)
{
    // The frame has planes 0 and 1, so index 2 is the first one refused. The last two cases ask
    // for word data in a float component and for float data in a word component.
    const struct
    {
        std::function<void()> action;
        QString message;
    } cases[] = {
        {[&] { GetScalarFieldAsImageT<float>(*frame, "q", 0); }, "No typed scalar of name 'q' found"},
        {[&] { GetScalarFieldAsImageT<float>(*frame, "s", 2); }, "Invalid plane index 2"},
        {[&] { GetScalarFieldAsImageT<unsigned short>(*frame, "s", 0); }, "Invalid plane data type"},
        {[&] { GetScalarFieldAsImageT<float>(*frame, "w", 0); }, "Invalid plane data type"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(c.action), c.message);
    // The word scalar opens with its matching type, which shows that "w" was refused above for its
    // type and not for its name.
    EXPECT_EQ(GetScalarFieldAsImageT<unsigned short>(*frame, "w", 1).GetSize(), Math::Size2T<unsigned int>(3, 2));
}

TEST(FrameViewOnVectors, AxesAreMultipliedByTheFrameGrid)
{
    std::unique_ptr<BufferApi::I_FrameVector2C> frame(BufferApi::CreateVectorFrame2C(2, 2, 1, 1));
    // Grid Z differs from grid X so that the two can be told apart. Here Z takes its own grid, 3 *
    // 1 = 3; with grid X it would be 24. The vector field view, by contrast, uses grid X for Z.
    frame->SetGridX(8);
    frame->SetGridY(8);
    frame->SetGridZ(1);
    frame->SetScaleX(Scale(0.5, 1.0, "mm", "X"));
    frame->SetScaleY(Scale(0.25, 0.0, "mm", "Y"));
    frame->SetScaleZ(Scale(3.0, 2.0, "m", "Z"));
    frame->AddComponent("TS:s", BufferApi::DT_DOUBLE);
    frame->GetComponentByName("TS:s")->GetPlane(0)->SetValue(1, 1, 6.5);

    const Image<double> view = GetScalarFieldAsImageT<double>(*frame, "s", 0);
    // X becomes 0.5 * 8 = 4 and Y 0.25 * 8 = 2, with the offsets unchanged.
    ExpectScale(view.GetScaleX(), 4.0, 1.0, "mm", "X");
    ExpectScale(view.GetScaleY(), 2.0, 0.0, "mm", "Y");
    ExpectScale(view.GetScaleZ(), 3.0, 2.0, "m", "Z");
    EXPECT_EQ(view.GetPixel(1, 1), 6.5);
}

TEST(ScalarFieldCopy, BesideAnImageTakesTheFieldTypeAndCopiesTheValuesAndMask)
{
    Image<unsigned char> image = SampleImage<unsigned char>(3, 2);
    // A double field beside an unsigned char image: the result has to take its type from the
    // field, and 1.5 would not survive a conversion to the image type.
    image.GetScalarFields().Add(QStringLiteral("d"), ScalarField<double>(3, 2, Scale(0.1, 0.0, "Pa", "p")));
    auto field = image.GetScalarFields().Get<double>(QStringLiteral("d"));
    field->InitializeWithZeros();
    field->SetPixel(2, 0, 1.5);

    std::unique_ptr<ImageVariant> copy = CreateImageVariantFromScalarField(*field, image);
    // Asserted before the cast below, since a dynamic_cast to a reference throws on a wrong type.
    ASSERT_EQ(copy->GetDataType(), DT_DOUBLE);
    auto& typed = dynamic_cast<Image<double>&>(*copy);
    EXPECT_EQ(typed.GetPixel(2, 0), 1.5);
    // Writes to the copy's values, and later to its mask, must not reach the field or the image.
    typed.SetPixel(2, 0, 7.0);
    EXPECT_EQ(field->GetPixel(2, 0), 1.5);
    EXPECT_EQ(MaskBytes(typed.GetMask()), MaskBytes(image.GetMask()));
    typed.SetMaskValid(0, 0, false);
    EXPECT_TRUE(image.IsMaskValid(0, 0));
    ExpectSourceScalesAndAttributes(typed, image);
    ExpectScale(typed.GetScaleI(), 0.1, 0.0, "Pa", "p");
    EXPECT_TRUE(typed.GetScalarFields().empty());
}

TEST(ScalarFieldCopy, BesideAnRgbImageHasAPlainZScale)
{
    RGBImage rgb(3, 2, Rgb16(), true);
    rgb.GetMask().SetValid(2, 1, false);
    rgb.SetScaleX(Scale(2.0, 1.0, "mm", "X"));
    rgb.SetScaleY(Scale(3.0, -1.0, "mm", "Y"));
    rgb.GetAttributes().setAttributeValue("Source", 7);
    // The field is not attached to the image; a matching size is enough to combine them.
    ScalarField<int> field(3, 2, Scale(1.0, 0.0, "n", "count"));
    field.InitializeWithZeros();
    // A negative value shows that the sign survives the copy.
    field.SetPixel(1, 1, -4);

    std::unique_ptr<ImageVariant> copy = CreateImageVariantFromScalarField(field, rgb);
    auto& typed = dynamic_cast<Image<int>&>(*copy);
    EXPECT_EQ(typed.GetPixel(1, 1), -4);
    EXPECT_FALSE(typed.IsMaskValid(2, 1));
    EXPECT_EQ(typed.GetScaleX(), rgb.GetScaleX());
    EXPECT_EQ(typed.GetScaleY(), rgb.GetScaleY());
    // No Z scale is set on the RGB image in this test, and the copy is expected to have factor 1,
    // offset 0 and no texts. X and Y come from the image, the intensity scale from the field.
    ExpectScale(typed.GetScaleZ(), 1.0, 0.0, "", "");
    ExpectScale(typed.GetScaleI(), 1.0, 0.0, "n", "count");
    EXPECT_EQ(typed.GetAttributes().attributeValue("Source").value<int>(), 7);
}

TEST(ScalarFieldCopy, BesideAVectorFieldInPixelUnits)
{
    const VectorField field = SampleVectorField();
    // Without a type argument the lookup gives the field as a variant, so the copy function must
    // find out the float type by itself.
    auto s = field.GetScalarFields().Get(QStringLiteral("s"));
    std::unique_ptr<ImageVariant> copy = CreateImageVariantFromScalarField(*s, field);
    auto& typed = dynamic_cast<Image<float>&>(*copy);
    EXPECT_EQ(typed.GetPixel(2, 1), 15.0f);
    // A different address for the first element shows that the values were copied; a view would
    // have the same one.
    EXPECT_NE(typed.GetRawPointer(), &CastScalarFieldTo<float>(*s)[0]);
    EXPECT_EQ(MaskBytes(typed.GetMask()), (std::vector<unsigned char>{0, 0, 1, 1, 1, 1}));
    ExpectScale(typed.GetScaleX(), 8.0, 1.0, "mm", "X");
    ExpectScale(typed.GetScaleZ(), 32.0, 3.0, "m", "Z");
    EXPECT_EQ(typed.GetAttributes().attributeValue("Source").value<int>(), 7);
}

TEST(ScalarFieldCopy, RefusesAFieldOfAnotherSizeOrOfAForeignType)
{
    const Image<float> image(10, 11, 0.0f, true);
    const RGBImage rgb(10, 11, Rgb16(), true);
    const VectorField vectorField(10, 11, 1, 1, false, 1);
    // Only the height differs, 10 against 11, so comparing just the widths would let this field
    // through.
    const ScalarField<float> field(10, 10, LinearScale());
    const QString sizes = QStringLiteral("size of scalar field and image has to be identical!");
    const struct
    {
        std::function<void()> action;
        QString message;
    } mismatches[] = {
        {[&] { CreateImageVariantFromScalarField(field, image); }, sizes},
        {[&] { CreateImageVariantFromScalarField(field, rgb); }, sizes},
        {[&] { CreateImageVariantFromScalarField(field, vectorField); }, sizes},
        {[&] { WrapImageVariantFromScalarField(field, image); }, sizes},
    };
    for (const auto& c : mismatches)
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(c.action), c.message);

    // The image below is 1 x 1 like this field, so the sizes agree and the refusal is due to the
    // type. The size mismatches above are checked as VerificationFailed, these as RTE::Exception.
    const ForeignField foreign;
    const Image<float> small(1, 1, 0.0f, true);
    const QString unsupported = QStringLiteral("Unsupported scalar field type");
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { CreateImageVariantFromScalarField(foreign, small); }), unsupported);
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { WrapImageVariantFromScalarField(foreign, small); }), unsupported);
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { GetSizeOfScalarField(foreign); }), unsupported);
}

TEST(ScalarFieldWrap, SharesTheFieldAndTheImageMask)
{
    Image<unsigned short> image(10, 10, 0, true);
    image.GetAttributes().setAttributeValue("Source", 7);
    image.SetScaleY(Scale(3.0, -1.0, "mm", "Y"));
    ScalarField<float> field(10, 10, Scale(0.5, 0.0, "K", "T"));
    field.InitializeWithZeros();

    std::unique_ptr<const ImageVariant> wrap = WrapImageVariantFromScalarField(field, image);
    const auto& typed = dynamic_cast<const Image<float>&>(*wrap);
    // Written after wrapping, so a wrap that had copied the values would still read 0 here.
    field.SetPixel(3, 4, 2.5f);
    EXPECT_EQ(typed.GetPixel(3, 4), 2.5f);
    EXPECT_EQ(typed.GetRawPointer(), &field[0]);
    // The wrap shares the image's mask object, whereas CreateImageVariantFromScalarField makes a
    // mask of its own.
    EXPECT_EQ(typed.GetMaskSPtr(), image.GetMaskSPtr());
    ExpectSourceScalesAndAttributes(typed, image);
    ExpectScale(typed.GetScaleI(), 0.5, 0.0, "K", "T");
}

TEST(ScalarFieldSize, BytesOfTheValues)
{
    // Bytes are width * height * element size: 640 * 480 * 8 = 2457600 for double, 640 * 480 * 2 =
    // 614400 for unsigned short and 3 * 5 * 4 = 60 for the four-byte types. An empty field gives
    // 0.
    const struct
    {
        std::shared_ptr<ScalarFieldVariant> field;
        std::uint64_t bytes;
    } cases[] = {
        {std::make_shared<ScalarField<double>>(0, 0, LinearScale()), 0},
        {std::make_shared<ScalarField<double>>(640, 480, LinearScale()), 2457600},
        {std::make_shared<ScalarField<unsigned short>>(640, 480, LinearScale()), 614400},
        {std::make_shared<ScalarField<unsigned char>>(3, 5, LinearScale()), 15},
        {std::make_shared<ScalarField<int>>(3, 5, LinearScale()), 60},
        {std::make_shared<ScalarField<unsigned int>>(3, 5, LinearScale()), 60},
        {std::make_shared<ScalarField<float>>(3, 5, LinearScale()), 60},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSizeOfScalarField(*c.field), c.bytes) << int(c.field->GetDataType());
    EXPECT_EQ(GetSizeOfScalarFieldT(ScalarField<double>(640, 480, LinearScale())), 2457600u);
}

// Field "s" of every plane holds 100 z + 10 y + x; plane z's field has intensity factor z + 1.
template <class Volume>
void FillFields(Volume& volume, const std::function<ScalarFields&(unsigned int)>& fieldsOf)
{
    // fieldsOf must return a reference to the container inside plane z, so that the field added
    // here ends up in the volume. Width and height are read from the volume, so the fill works for
    // any size.
    for (unsigned int z = 0; z < volume.GetDepth(); ++z) {
        auto s = fieldsOf(z).Add(QStringLiteral("s"));
        for (unsigned int y = 0; y < volume.GetHeight(); ++y)
            for (unsigned int x = 0; x < volume.GetWidth(); ++x)
                s->SetPixel(x, y, float(100 * z + 10 * y + x));
        // The factor runs from 1 in plane 0 to 5 in plane 4, which lets the tests see from which
        // plane a result took its intensity scale.
        s->SetScaleI(Scale(z + 1.0, 0.0, "K", "T"));
    }
}

// A 4 x 3 x 5 image volume with its scales, attribute "Source" = 7, position (1, 2) of
// plane 3 invalid, and field "s".
ImageVolume<unsigned char> SampleImageVolume(unsigned int height = 3)
{
    // The height can be raised by the caller but must be at least 3, because row 2 is masked
    // below.
    ImageVolume<unsigned char> volume(Math::Size3T<unsigned int>(4, height, 5), true);
    volume.SetScaleX(Scale(2.0, 1.0, "mm", "X"));
    volume.SetScaleY(Scale(0.5, 10.0, "mm", "Y"));
    volume.SetScaleZ(Scale(4.0, 0.5, "m", "Z"));
    // Differs from the fields' scales on purpose of the checks: a result showing factor 9 would
    // have taken the volume's intensity and not the field's.
    volume.SetScaleI(Scale(9.0, 0.0, "counts", "I"));
    volume.GetAttributes().setAttributeValue("Source", 7);
    volume.getPlane(3).SetMaskValid(1, 2, false);
    // The return type has to be spelled out; a deduced one would drop the reference and the fields
    // would be added to a copy.
    FillFields(volume, [&](unsigned int z) -> ScalarFields& { return volume.getPlane(z).GetScalarFields(); });
    return volume;
}

// The same as a vector volume with grid 16 x 16 x 8, position (1, 2) of plane 3 disabled
// and an "AOIused" of 8, 8, 100, 50.
VectorVolume SampleVectorVolume()
{
    VectorVolume volume(Math::Size3T<unsigned int>(4, 3, 5), 16, 16, 8, false, 1);
    volume.SetScaleX(Scale(2.0, 1.0, "mm", "X"));
    volume.SetScaleY(Scale(0.5, 10.0, "mm", "Y"));
    volume.SetScaleZ(Scale(4.0, 0.5, "m", "Z"));
    volume.GetAttributes().setAttributeValue("Source", 7);
    SetAOIused(volume.GetAttributes(), AoiInfo{{8, 8}, 100, 50});
    // The arguments are x, y, z, so this disables (1, 2) in plane 3, the position that the image
    // volume marks invalid.
    volume.SetEnabled(1, 2, 3, false);
    FillFields(volume, [&](unsigned int z) -> ScalarFields& { return volume.getPlane(z).GetScalarFields(); });
    return volume;
}

TEST(ScalarFieldVolume, ImageVolumeViewSharesEveryPlaneField)
{
    ImageVolume<unsigned char> volume = SampleImageVolume();
    ImageVolume<float> view = GetScalarFieldAsImageVolumeT<float>(volume, QStringLiteral("s"));
    ASSERT_EQ(view.GetDepth(), 5u);
    // 100 * 2 + 10 * 1 + 3 = 213.
    EXPECT_EQ(view.getPlane(2).GetPixel(3, 1), 213.0f);
    view.getPlane(1).SetPixel(0, 0, -1.0f);
    EXPECT_EQ(volume.getPlane(1).GetScalarFields().Get<float>(QStringLiteral("s"))->GetPixel(0, 0), -1.0f);
    EXPECT_FALSE(view.getPlane(3).IsMaskValid(1, 2));
    // The volume view takes the masks over as copies, unlike the view of a single image: clearing
    // a pixel here leaves the volume's plane valid.
    view.getPlane(3).SetMaskValid(0, 0, false);
    EXPECT_TRUE(volume.getPlane(3).IsMaskValid(0, 0));

    EXPECT_EQ(view.GetScaleX(), volume.GetScaleX());
    EXPECT_EQ(view.GetScaleY(), volume.GetScaleY());
    EXPECT_EQ(view.GetScaleZ(), volume.GetScaleZ());
    // The planes' fields have factors 1 to 5, but the view has one intensity scale for the whole
    // volume, that of the last plane. Plane 0 reports 5 as well, although its own field has 1.
    ExpectScale(view.GetScaleI(), 5.0, 0.0, "K", "T");
    ExpectScale(view.getPlane(0).GetScaleI(), 5.0, 0.0, "K", "T");
    EXPECT_EQ(view.GetAttributes().attributeValue("Source").value<int>(), 7);
    view.SetScaleX(Scale(1.0, 0.0, "", ""));
    EXPECT_EQ(volume.GetScaleX().getFactor(), 2.0);

    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(
                  [&] { GetScalarFieldAsImageVolumeT<unsigned short>(volume, QStringLiteral("s")); }),
              notOfType);
}

TEST(ScalarFieldVolume, VectorVolumeViewInPixelUnitsWithValidAndEnabledMasks)
{
    VectorVolume volume = SampleVectorVolume();
    ImageVolume<float> view = GetScalarFieldAsImageVolumeT<float>(volume, QStringLiteral("s"));
    ASSERT_EQ(view.GetDepth(), 5u);
    view.getPlane(4).SetPixel(3, 2, 0.5f);
    EXPECT_EQ(volume.getPlane(4).GetScalarFields().Get<float>(QStringLiteral("s"))->GetPixel(3, 2), 0.5f);
    EXPECT_FALSE(view.getPlane(3).IsMaskValid(1, 2));
    // The same position one plane lower is valid, so the masks are built plane by plane.
    EXPECT_TRUE(view.getPlane(2).IsMaskValid(1, 2));
    // X is 2 * 16 = 32, Y 0.5 * 16 = 8 and Z 4 * 8 = 32. Z uses grid Z here; with grid X it would
    // be 64.
    ExpectScale(view.GetScaleX(), 32.0, 1.0, "mm", "X");
    ExpectScale(view.GetScaleY(), 8.0, 10.0, "mm", "Y");
    ExpectScale(view.GetScaleZ(), 32.0, 0.5, "m", "Z");
    ExpectScale(view.GetScaleI(), 5.0, 0.0, "K", "T");
}

TEST(ScalarFieldVolume, CopiesAreIndependentAndOfTheFieldType)
{
    ImageVolume<unsigned char> images = SampleImageVolume();
    VectorVolume vectors = SampleVectorVolume();
    // The fields passed in must belong to plane 2, since the pixel compared is 200 + 10 + 1 = 211.
    // The failing ASSERT leaves only the lambda, so the second call still runs.
    const auto check = [](std::unique_ptr<ImageVolumeVariant> copy, ScalarFields& fields) {
        ASSERT_EQ(copy->GetDataType(), DT_FLOAT);
        auto& plane = dynamic_cast<Image<float>&>(copy->getPlane(2));
        EXPECT_EQ(plane.GetPixel(1, 1), 211.0f);
        plane.SetPixel(1, 1, 0.0f);
        EXPECT_EQ(fields.Get<float>(QStringLiteral("s"))->GetPixel(1, 1), 211.0f);
        ExpectScale(copy->GetScaleI(), 5.0, 0.0, "K", "T");
        EXPECT_EQ(copy->GetAttributes().attributeValue("Source").value<int>(), 7);
    };
    check(CreateImageVolumeFromScalarField(images, QStringLiteral("s")), images.getPlane(2).GetScalarFields());
    check(CreateImageVolumeFromScalarField(vectors, QStringLiteral("s")), vectors.getPlane(2).GetScalarFields());
}

TEST(ScalarFieldVolume, AFieldMissingInOnePlaneIsRefusedByEveryWalk)
{
    ImageVolume<unsigned char> images = SampleImageVolume();
    // Only plane 2 loses the field, so a walk that looked at the first plane alone would not
    // notice.
    images.getPlane(2).GetScalarFields().Remove(QStringLiteral("s"));
    VectorVolume vectors = SampleVectorVolume();
    vectors.getPlane(2).GetScalarFields().Remove(QStringLiteral("s"));
    const QString s = QStringLiteral("s");
    // The XZ and YZ slices cross every plane and meet the gap at any index. An XY slice reads a
    // single plane, so it has to be asked for plane 2.
    const std::vector<std::function<void()>> walks = {
        [&] { GetScalarFieldAsImageVolumeT<float>(images, s); },
        [&] { GetScalarFieldAsImageVolumeT<float>(vectors, s); },
        [&] { CreateImageVolumeFromScalarField(images, s); },
        [&] { CreateImageVolumeFromScalarField(vectors, s); },
        [&] { ExtractScalarFieldXZ(images, 0, s); },
        [&] { ExtractScalarFieldXZ(vectors, 0, s); },
        [&] { ExtractScalarFieldYZ(images, 0, s); },
        [&] { ExtractScalarFieldYZ(vectors, 0, s); },
        [&] { ExtractScalarFieldXY(images, 2, s); },
        [&] { ExtractScalarFieldXY(vectors, 2, s); },
    };
    for (std::size_t i = 0; i < walks.size(); ++i)
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(walks[i]), notExisting) << i;

    // The name is looked up before the index is tested.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { ExtractScalarFieldXZ(images, 3, QStringLiteral("t")); }),
              "Scalar field 't' is not existing.");
}

TEST(ScalarFieldSlices, SliceValuesAndMasksAndIndexChecks)
{
    const ImageVolume<unsigned char> images = SampleImageVolume();
    const VectorVolume vectors = SampleVectorVolume();
    const QString s = QStringLiteral("s");
    using Extract = std::function<std::unique_ptr<ImageVariant>(unsigned int)>;
    // Each row gives a slice index, the expected size, one pixel (i, j) and the intensity factor.
    // XZ and YZ slices are expected to have factor 1, that of plane 0, while an XY slice has that
    // of its own plane: 4 for plane 3. Values decode as before: 423 is plane 4, row 2, column 3.
    const struct
    {
        const char* name;
        Extract extract;
        unsigned int index;
        Math::Size2T<unsigned int> size;
        unsigned int i;
        unsigned int j;
        float value;
        bool valid;
        double intensity;
    } cases[] = {
        // Pixel (1, 3) of the row-2 slice is plane 3's value at (1, 2), which is masked.
        {"image xz", [&](unsigned int y) { return ExtractScalarFieldXZ(images, y, s); }, 2, {4, 5}, 1, 3, 321, false, 1},
        {"vector xz", [&](unsigned int y) { return ExtractScalarFieldXZ(vectors, y, s); }, 2, {4, 5}, 1, 3, 321, false, 1},
        {"image xz", [&](unsigned int y) { return ExtractScalarFieldXZ(images, y, s); }, 2, {4, 5}, 3, 4, 423, true, 1},
        // Pixel (2, 3) of the column-1 slice is plane 3's value at (1, 2).
        {"image yz", [&](unsigned int x) { return ExtractScalarFieldYZ(images, x, s); }, 1, {3, 5}, 2, 3, 321, false, 1},
        {"vector yz", [&](unsigned int x) { return ExtractScalarFieldYZ(vectors, x, s); }, 1, {3, 5}, 2, 3, 321, false, 1},
        {"image yz", [&](unsigned int x) { return ExtractScalarFieldYZ(images, x, s); }, 0, {3, 5}, 1, 2, 210, true, 1},
        {"image xy", [&](unsigned int z) { return ExtractScalarFieldXY(images, z, s); }, 3, {4, 3}, 1, 2, 321, false, 4},
        {"vector xy", [&](unsigned int z) { return ExtractScalarFieldXY(vectors, z, s); }, 3, {4, 3}, 1, 2, 321, false, 4},
        {"vector xy", [&](unsigned int z) { return ExtractScalarFieldXY(vectors, z, s); }, 4, {4, 3}, 3, 1, 413, true, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ImageVariant> slice = c.extract(c.index);
        ASSERT_EQ(slice->GetDataType(), DT_FLOAT);
        const auto& typed = dynamic_cast<const Image<float>&>(*slice);
        EXPECT_EQ(typed.GetSize(), c.size);
        EXPECT_EQ(typed.GetPixel(c.i, c.j), c.value);
        EXPECT_EQ(typed.IsMaskValid(c.i, c.j), c.valid);
        ExpectScale(typed.GetScaleI(), c.intensity, 0.0, "K", "T");
    }

    // Each index is the first one past the end of the 4 x 3 x 5 volumes: 3 for y, 4 for x and 5
    // for z.
    const struct
    {
        std::function<void()> action;
        QString message;
    } outOfRange[] = {
        {[&] { ExtractScalarFieldXZ(images, 3, s); }, "y plane index"},
        {[&] { ExtractScalarFieldXZ(vectors, 3, s); }, "y plane index"},
        {[&] { ExtractScalarFieldYZ(images, 4, s); }, "x plane index"},
        {[&] { ExtractScalarFieldYZ(vectors, 4, s); }, "x plane index"},
        {[&] { ExtractScalarFieldXY(images, 5, s); }, "z plane index"},
        {[&] { ExtractScalarFieldXY(vectors, 5, s); }, "z plane index"},
    };
    for (const auto& c : outOfRange)
        EXPECT_EQ(RaisedBy<RTE::OutOfRangeError>(c.action), c.message);
}

TEST(ScalarFieldSlices, ImageVolumeSliceScalesTellWhereTheSliceLies)
{
    // Height 5 makes row 4 a valid index; the default height of 3 would not.
    const ImageVolume<unsigned char> volume = SampleImageVolume(5);
    const QString s = QStringLiteral("s");

    const std::unique_ptr<ImageVariant> xz = ExtractScalarFieldXZ(volume, 4, s);
    EXPECT_EQ(xz->GetScaleX(), volume.GetScaleX());
    // The slice's vertical axis runs along the planes, so its Y scale is the volume's Z scale.
    EXPECT_EQ(xz->GetScaleY(), volume.GetScaleZ());
    // The slice keeps the Y factor in its Z scale and moves the offset to row 4: 0.5 * 4 + 10 =
    // 12.
    ExpectScale(xz->GetScaleZ(), 0.5, 12.0, "mm", "Y");
    ExpectScale(xz->GetScaleI(), 1.0, 0.0, "K", "T");
    EXPECT_EQ(xz->GetAttributes().attributeValue("Source").value<int>(), 7);
    // The source volume has no used area, so the slice must not gain one.
    EXPECT_FALSE(hasAOIused(xz->GetAttributes()));

    const std::unique_ptr<ImageVariant> yz = ExtractScalarFieldYZ(volume, 3, s);
    EXPECT_EQ(yz->GetScaleX(), volume.GetScaleY());
    EXPECT_EQ(yz->GetScaleY(), volume.GetScaleZ());
    // Column 3 lies at 2 * 3 + 1 = 7.
    ExpectScale(yz->GetScaleZ(), 2.0, 7.0, "mm", "X");

    const std::unique_ptr<ImageVariant> xy = ExtractScalarFieldXY(volume, 2, s);
    // An XY slice of an image volume keeps the Z scale as it is, without moving the offset to
    // plane 2. The vector volume in the next test does move it.
    EXPECT_EQ(xy->GetScaleZ(), volume.GetScaleZ());
    ExpectScale(xy->GetScaleI(), 3.0, 0.0, "K", "T");
}

TEST(ScalarFieldSlices, VectorVolumeSlicesInPixelUnitsWithTheUsedAreaScaled)
{
    const VectorVolume volume = SampleVectorVolume();
    const QString s = QStringLiteral("s");

    // Row 2 lies at 16 * 2 pixels: 0.5 * 32 + 10.
    const std::unique_ptr<ImageVariant> xz = ExtractScalarFieldXZ(volume, 2, s);
    ExpectScale(xz->GetScaleX(), 32.0, 1.0, "mm", "X");
    // The vertical axis is the volume's Z axis in pixel units, 4 * 8 = 32.
    ExpectScale(xz->GetScaleY(), 32.0, 0.5, "m", "Z");
    ExpectScale(xz->GetScaleZ(), 8.0, 26.0, "mm", "Y");
    const AoiInfo aoi = GetAOIused(xz->GetAttributes());
    EXPECT_EQ(aoi.position.x, 8.0);
    EXPECT_EQ(aoi.position.y, 8.0);
    // Width and height are both multiplied by 16, from 100 to 1600 and from 50 to 800, while the
    // position stays at (8, 8).
    EXPECT_EQ(aoi.width, 1600.0);
    EXPECT_EQ(aoi.height, 800.0);
    EXPECT_EQ(xz->GetAttributes().attributeValue("Source").value<int>(), 7);
    // The scaling is done on the slice's attributes; the volume keeps its width of 100.
    EXPECT_EQ(GetAOIused(volume.GetAttributes()).width, 100.0);

    // Column 3 lies at 48 pixels: 2 * 48 + 1.
    const std::unique_ptr<ImageVariant> yz = ExtractScalarFieldYZ(volume, 3, s);
    ExpectScale(yz->GetScaleX(), 8.0, 10.0, "mm", "Y");
    ExpectScale(yz->GetScaleY(), 32.0, 0.5, "m", "Z");
    ExpectScale(yz->GetScaleZ(), 32.0, 97.0, "mm", "X");
    EXPECT_EQ(GetAOIused(yz->GetAttributes()).height, 800.0);

    // Plane 2 lies at 16 pixels in z: 4 * 16 + 0.5; the plane's own Z factor takes grid X.
    const std::unique_ptr<ImageVariant> xy = ExtractScalarFieldXY(volume, 2, s);
    ExpectScale(xy->GetScaleX(), 32.0, 1.0, "mm", "X");
    ExpectScale(xy->GetScaleZ(), 64.0, 64.5, "m", "Z");
    // In an XY slice the used area is taken over unscaled, unlike in the other two directions.
    EXPECT_EQ(GetAOIused(xy->GetAttributes()).width, 100.0);
}

TEST(ScalarFieldVolume, CopyScalesAndAttributesLeavesTheIntensityScale)
{
    const ImageVolume<unsigned char> images = SampleImageVolume();
    const VectorVolume vectors = SampleVectorVolume();
    // The target differs from the sources in size and pixel type, since only scales and attributes
    // are copied.
    ImageVolume<double> target(Math::Size3T<unsigned int>(1, 1, 2), true);
    target.SetScaleI(Scale(3.0, 1.0, "V", "U"));
    target.GetAttributes().setAttributeValue("Other", 1);

    CopyScalesAndAttributes(images, target);
    EXPECT_EQ(target.GetScaleX(), images.GetScaleX());
    EXPECT_EQ(target.GetScaleZ(), images.GetScaleZ());
    // The new scales must also be visible on the planes, not just on the volume.
    EXPECT_EQ(target.getPlane(1).GetScaleY(), images.GetScaleY());
    ExpectScale(target.GetScaleI(), 3.0, 1.0, "V", "U");
    EXPECT_EQ(target.GetAttributes().attributeValue("Source").value<int>(), 7);
    // The attributes are replaced and not merged, so the target's earlier "Other" is gone.
    EXPECT_FALSE(target.GetAttributes().contains("Other"));

    CopyScalesAndAttributes(vectors, target);
    // Copying from a vector volume multiplies by the grid as the view does: 2 * 16, 0.5 * 16 and 4
    // * 8. The source itself keeps its factor 2, as checked below.
    ExpectScale(target.GetScaleX(), 32.0, 1.0, "mm", "X");
    ExpectScale(target.GetScaleY(), 8.0, 10.0, "mm", "Y");
    ExpectScale(target.GetScaleZ(), 32.0, 0.5, "m", "Z");
    ExpectScale(target.GetScaleI(), 3.0, 1.0, "V", "U");
    EXPECT_EQ(GetAOIused(target.GetAttributes()).width, 100.0);
    ExpectScale(vectors.GetScaleX(), 2.0, 1.0, "mm", "X");

    // Onto itself nothing is lost.
    CopyScalesAndAttributes(target, target);
    // Since attributes are replaced, clearing the target before reading the source would lose
    // "Source" when both are the same object. The X factor also stays 32, as an image volume has
    // no grid to multiply by again.
    EXPECT_TRUE(target.GetAttributes().contains("Source"));
    ExpectScale(target.GetScaleX(), 32.0, 1.0, "mm", "X");
}

} // namespace

} // namespace scalar_field_access_test_file
