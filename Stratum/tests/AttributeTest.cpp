/*
 * Tests the attribute kinds, the factory that makes them and the comparison of attribute maps. The
 * cases on single attributes go through the Create helper, which wraps the factory's raw pointer,
 * and then cast to the typed interface to read or change the value. They cover initial values, the
 * planes of arrays and volumes, cloning and plane replacement. The factory is one instance shared
 * by the tests, so a test that changes its registrations has to restore them.
 */
#include "Stratum/C_Attribute.h"
#include "Stratum/C_AttributeFactory.h"
#include "Stratum/C_PlaneFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace attribute_test_file {

using namespace BufferApi;

namespace {

std::unique_ptr<I_AttributeBase> Create(int type, const C_AttributeBaseParam& param)
{
    // The factory hands over a new object, or null for a type without a creator, and the returned
    // pointer owns it.
    return std::unique_ptr<I_AttributeBase>(C_AttributeFactory::GetInstance().CreateAttribute(E_AttributeType(type), param));
}

TEST(Attribute, EveryKindIsMadeWithItsNameAndType)
{
    // 1 to 9 are the nine attribute types registered at load; the loop needs a creator for each.
    for (int type = 1; type <= 9; ++type) {
        auto attribute = Create(type, C_AttributeBaseParam("_Comment"));
        ASSERT_TRUE(attribute) << type;
        EXPECT_EQ(attribute->GetName(), "_Comment");
        EXPECT_EQ(int(attribute->GetType()), type);
        std::unique_ptr<I_AttributeBase> copy(attribute->Clone());
        EXPECT_EQ(int(copy->GetType()), type);
        EXPECT_EQ(copy->GetName(), "_Comment");
    }
    auto text = Create(AT_STRING, C_AttributeBaseParam("_Comment"));
    auto* typed = dynamic_cast<I_Attribute<QString>*>(text.get());
    ASSERT_TRUE(typed);
    EXPECT_TRUE(typed->Get().isEmpty());
    typed->Set(QStringLiteral("hello"));
    EXPECT_EQ(*static_cast<QString*>(text->GetRawData()), QStringLiteral("hello"));
    // A scale offers no raw data even though it exists, unlike the string above.
    EXPECT_EQ(Create(AT_SCALE, C_AttributeBaseParam("s"))->GetRawData(), nullptr);
}

TEST(Attribute, InitialValueOnlyFromAParameterOfTheSameType)
{
    const C_AttributeParam<double> param("gain", 2.5);
    auto asDouble = Create(AT_DOUBLE, param);
    auto asFloat = Create(AT_FLOAT, param);
    EXPECT_EQ(dynamic_cast<I_Attribute<double>*>(asDouble.get())->Get(), 2.5);
    // The double parameter is not converted: the float attribute starts at 0, not at 2.5.
    EXPECT_EQ(dynamic_cast<I_Attribute<float>*>(asFloat.get())->Get(), 0.0f);
    EXPECT_EQ(*static_cast<double*>(asDouble->GetRawData()), 2.5);
    std::unique_ptr<I_AttributeBase> copy(asDouble->Clone());
    EXPECT_EQ(dynamic_cast<I_Attribute<double>*>(copy.get())->Get(), 2.5);
}

TEST(Attribute, ArraysAndVolumesGetTheirPlaneFromAPlaneParameter)
{
    auto bare = Create(AT_PLANE, C_AttributeBaseParam("a"));
    EXPECT_EQ(dynamic_cast<I_AttributePlane*>(bare.get())->GetPlane(), nullptr);
    EXPECT_EQ(bare->GetRawData(), nullptr);

    auto array = Create(AT_PLANE, C_AttributePlaneParam("a", 3, 1, DT_FLOAT));
    I_PlaneBase* plane = dynamic_cast<I_AttributePlane*>(array.get())->GetPlane();
    ASSERT_TRUE(plane);
    EXPECT_EQ(plane->GetWidth(), 3u);
    EXPECT_EQ(plane->GetDataType(), DT_FLOAT);
    EXPECT_EQ(array->GetRawData(), plane->GetData());

    auto volume = Create(AT_VOLUME, C_AttributePlaneParam("v", 4, 3, DT_WORD, 2, 5));
    auto* typedVolume = dynamic_cast<I_AttributeVolume*>(volume.get());
    ASSERT_TRUE(typedVolume->GetPlane());
    EXPECT_EQ(typedVolume->GetPlane()->GetWidth(), 4u);
    // The slices of all frames are stacked in one plane: height 3 * 2 slices * 5 frames = 30 rows.
    EXPECT_EQ(typedVolume->GetPlane()->GetHeight(), 30u);
    EXPECT_EQ(typedVolume->GetSizeZ(), 2u);
    EXPECT_EQ(typedVolume->GetNumberOfFrames(), 5u);

    // No plane is made for an unknown element type, yet the attribute itself is still created.
    auto unknownType = Create(AT_PLANE, C_AttributePlaneParam("a", 3, 1, DT_UNKNOWN));
    EXPECT_EQ(dynamic_cast<I_AttributePlane*>(unknownType.get())->GetPlane(), nullptr);
    // A parameter without sizes gives a volume of one slice and no plane.
    auto plainVolume = Create(AT_VOLUME, C_AttributeBaseParam("v"));
    EXPECT_EQ(dynamic_cast<I_AttributeVolume*>(plainVolume.get())->GetSizeZ(), 1u);
    EXPECT_EQ(dynamic_cast<I_AttributeVolume*>(plainVolume.get())->GetPlane(), nullptr);
}

TEST(Attribute, ClonesAreDeep)
{
    auto volume = Create(AT_VOLUME, C_AttributePlaneParam("v", 2, 1, DT_DOUBLE, 1, 1));
    auto* source = dynamic_cast<I_AttributeVolume*>(volume.get());
    source->GetPlane()->SetValue(1, 0, 4.5);
    source->SetScaleI(Mv::LinearScale(3.0, 0.0, QStringLiteral("K"), QString()));
    std::unique_ptr<I_AttributeBase> copy(volume->Clone());
    auto* cloned = dynamic_cast<I_AttributeVolume*>(copy.get());
    ASSERT_TRUE(cloned->GetPlane());
    // Different pointers with equal values show that the plane was copied and not shared.
    EXPECT_NE(cloned->GetPlane(), source->GetPlane());
    EXPECT_EQ(cloned->GetPlane()->GetValue(1, 0), 4.5);
    EXPECT_EQ(cloned->GetScaleI().getUnit(), QStringLiteral("K"));

    auto scale = Create(AT_SCALE, C_AttributeBaseParam("s"));
    dynamic_cast<I_AttributeScale*>(scale.get())->SetScale(Mv::LinearScale(2.0, 1.0, QStringLiteral("mm"), QString()));
    std::unique_ptr<I_AttributeBase> scaleCopy(scale->Clone());
    EXPECT_EQ(dynamic_cast<I_AttributeScale*>(scaleCopy.get())->GetScale().getFactor(), 2.0);
}

TEST(Attribute, SetPlaneTakesOnlyLibraryPlanes)
{
    auto array = Create(AT_PLANE, C_AttributePlaneParam("a", 3, 1, DT_FLOAT));
    auto* attribute = dynamic_cast<I_AttributePlane*>(array.get());
    // Differs from the held plane in type and width, so neither is a condition for replacing it.
    I_PlaneBase* replacement = CreatePlane(DT_INT32, 5, 1);
    EXPECT_EQ(attribute->SetPlane(replacement), replacement);
    EXPECT_EQ(attribute->GetPlane(), replacement);
    EXPECT_EQ(attribute->SetPlane(replacement), replacement) << "setting the held plane again keeps it";
    EXPECT_EQ(attribute->SetPlane(nullptr), nullptr);
    EXPECT_EQ(attribute->GetPlane(), nullptr);
}

TEST(AttributeFactory, RegisterAndUnregister)
{
    C_AttributeFactory& factory = C_AttributeFactory::GetInstance();
    // The type is taken, so the call fails and the integer creator stays in place.
    EXPECT_FALSE(factory.Register(AT_INT, &AttributeCreators::CreateDouble));
    EXPECT_EQ(Create(AT_INT, C_AttributeBaseParam("n"))->GetType(), AT_INT);
    EXPECT_TRUE(factory.UnregisterObject(AT_INT));
    EXPECT_FALSE(factory.UnregisterObject(AT_INT));
    EXPECT_EQ(factory.CreateAttribute(AT_INT, C_AttributeBaseParam("n")), nullptr);
    // Puts the creator back, as tests that run later in the process use the same factory.
    EXPECT_TRUE(factory.Register(AT_INT, &AttributeCreators::CreateInt));
    EXPECT_EQ(factory.CreateAttribute(E_AttributeType(0), C_AttributeBaseParam("n")), nullptr);
}

TEST(Attribute, MapEqualityComparesNamesOnly)
{
    C_Attribute<QString> one("CameraName", QStringLiteral("1"));
    C_Attribute<QString> two("CameraName", QStringLiteral("2"));
    C_Attribute<int> extra("Extra", 3);
    C_Attribute<int> renamed("Other", 3);
    // The maps hold plain pointers to the objects above, which must outlive them.
    const AttributeMap first{{"CameraName", &one}};
    const AttributeMap second{{"CameraName", &two}};
    const AttributeMap larger{{"CameraName", &two}, {"Extra", &extra}};
    // The key matches but the attribute's own name is "Other", which is enough to make the maps
    // unequal.
    const AttributeMap ownNameDiffers{{"CameraName", &renamed}};
    EXPECT_TRUE(AreAttributeMapsEqual(first, second));
    EXPECT_FALSE(AreAttributeMapsEqual(first, larger));
    // Checked both ways round, since a walk over the smaller map alone would miss the extra entry.
    EXPECT_FALSE(AreAttributeMapsEqual(larger, first));
    EXPECT_FALSE(AreAttributeMapsEqual(first, ownNameDiffers));
}

} // namespace

} // namespace attribute_test_file
