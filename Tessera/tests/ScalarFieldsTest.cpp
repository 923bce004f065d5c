/*
 * Tests a container that keeps equally sized pixel fields of differing element types under names.
 * They pin down how names are ordered and looked up, when adding under a taken name reuses the
 * held field object and when it puts a new one in its place, and who owns the pixel memory after a
 * call. Pixels are checked through ValuesOf, which turns a typed field into doubles, so expected
 * values read alike whatever the element type. FieldOf builds input fields carrying the kelvin
 * scale, so a test can tell whether the scale travelled with the pixels.
 */
#include "PixelTestSupport.h"

#include "Tessera/ElementMemory.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace scalar_fields_test_file {

using DataObjects::ScalarField;
using DataObjects::ScalarFields;
using DataObjects::ScalarFieldVariant;

namespace {

// Differs in every part from the scale of a field added by name alone (factor 1, offset 0, no
// texts), so a scale that is lost or reset shows up in a comparison.
const Mv::LinearScale kelvin(2.0, 1.0, QStringLiteral("K"), QStringLiteral("Temperature"));

// T is deduced from value unless it is named: FieldOf(3, 2, 1.0f) gives a float field, while a
// bare 9 would give an int field, hence the spelled-out FieldOf<unsigned short>.
template <class T>
ScalarField<T> FieldOf(unsigned int width, unsigned int height, T value)
{
    return ScalarField<T>(DataObjects::ImageData<T>(width, height, value), kelvin);
}

std::vector<double> ValuesOf(const ScalarFieldVariant& field)
{
    // The dispatcher turns the run-time data type into a tag whose type is the element type, so
    // the cast below names the type the image really has. The lambda returns the same vector type
    // for each tag, as one call has to yield one result type.
    return DataObjects::Private::DispatchPixelType(field.GetDataType(), QString(), [&](auto tag) {
        using T = typename decltype(tag)::type;
        const auto& data = DataObjects::ImageDataCast<T>(field.GetData());
        // A double holds the int, unsigned short and float values used here exactly, so the tests
        // may compare results with plain equality.
        return std::vector<double>(data.begin(), data.end());
    });
}

TEST(ScalarFields, NamesComeInCodeUnitOrder)
{
    ScalarFields fields(2, 1);
    EXPECT_TRUE(fields.empty());
    // The names go in as the reverse of the expected order. 'P' (0x50) sorts before 'p' (0x70), so
    // Peak precedes peak; keeping insertion order would fail here.
    for (const char* name : {"q", "peak", "Peak"})
        fields.Add(QString::fromLatin1(name));
    EXPECT_EQ(fields.GetNames(), (QList<QString>{"Peak", "peak", "q"}));
    EXPECT_EQ(fields.GetCount(), 3u);
    EXPECT_EQ(fields.size(), 3u);
    EXPECT_FALSE(fields.empty());
}

TEST(ScalarFields, AddByNameGivesZeroedFloatFields)
{
    ScalarFields fields(3, 2);
    const auto added = fields.Add(QStringLiteral("u"));
    EXPECT_EQ(ValuesOf(*added), std::vector<double>(6, 0));
    EXPECT_EQ(added->GetScaleI(), Mv::LinearScale(1.0, 0.0, QString(), QString()));
    added->SetPixel(1, 1, 4.0f);
    added->SetScaleI(kelvin);
    // Adding under a taken name hands back the same object with its pixels set to zero again: the
    // 4 at (1, 1) is gone, but the kelvin scale stays.
    EXPECT_EQ(fields.Add(QStringLiteral("u")), added);
    EXPECT_EQ(ValuesOf(*added), std::vector<double>(6, 0));
    EXPECT_EQ(added->GetScaleI(), kelvin);

    // A value over a field of another type replaces it by a new float field.
    fields.Add(QStringLiteral("n"), FieldOf<unsigned short>(3, 2, 9));
    // This shared pointer keeps the unsigned short field alive once the container has dropped it.
    // Without it the address check and the last read below would use a destroyed object.
    const std::shared_ptr<ScalarFieldVariant> words = fields.Get(QStringLiteral("n"));
    const auto filled = fields.Add(QStringLiteral("n"), 2.5);
    EXPECT_NE(static_cast<const void*>(filled.get()), words.get());
    EXPECT_EQ(fields.Get(QStringLiteral("n"))->GetDataType(), DataObjects::DT_FLOAT);
    EXPECT_EQ(ValuesOf(*filled), std::vector<double>(6, 2.5));
    EXPECT_EQ(ValuesOf(*words), std::vector<double>(6, 9));
}

TEST(ScalarFields, AddByElementTypeRefusesWhatNoFieldCanBe)
{
    ScalarFields fields(1, 1);
    // The refused calls by element type pass a null pointer, so no memory is left without an owner
    // when they throw.
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { fields.Add(BufferApi::E_DataType(2), QStringLiteral("n"), nullptr); }),
              "Unsupported scalar data type");
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { fields.Add(BufferApi::DT_UNKNOWN, QStringLiteral("n"), nullptr); }),
              "Unsupported scalar data type");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { fields.Add(BufferApi::DT_FLOAT, QString(), nullptr); }),
              "empty scalar field name is not allowed.");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { fields.Add(QString(), 1.0f); }),
              "empty scalar field name is not allowed.");
    // One check after all four refusals: none of them may leave an entry behind.
    EXPECT_TRUE(fields.empty());
}

TEST(ScalarFields, AddByElementTypeTakesTheMemoryGiven)
{
    ScalarFields fields(2, 1);
    // Ownership passes to the container with Add, so the test doesn't free this memory. The equal
    // raw pointer below shows that the buffer is adopted and not copied.
    int* memory = DataObjects::Private::AllocateElements<int>(2, 1);
    memory[0] = -4;
    memory[1] = 11;
    const auto added = fields.Add(BufferApi::DT_INT32, QStringLiteral("i"), memory);
    EXPECT_EQ(DataObjects::CastScalarFieldTo<int>(*added).GetDataT().GetRawPointer(), memory);
    EXPECT_TRUE(added->GetData().HasOwnerShip());
    added->SetScaleI(kelvin);

    // Over a field of that type the values are copied in and the memory is freed.
    int* more = DataObjects::Private::AllocateElements<int>(2, 1);
    more[0] = 5;
    more[1] = 6;
    // The returned object is the one from the first Add, and it keeps its kelvin scale because
    // just the pixels change. The pointer more must not be used after this call.
    EXPECT_EQ(fields.Add(BufferApi::DT_INT32, QStringLiteral("i"), more), added);
    EXPECT_EQ(ValuesOf(*added), (std::vector<double>{5, 6}));
    EXPECT_EQ(added->GetScaleI(), kelvin);

    // A field of another type gives way to a new one over the memory.
    double* doubles = DataObjects::Private::AllocateElements<double>(2, 1);
    doubles[0] = 0.25;
    doubles[1] = 0.5;
    const auto replaced = fields.Add(BufferApi::DT_DOUBLE, QStringLiteral("i"), doubles);
    EXPECT_EQ(replaced->GetDataType(), DataObjects::DT_DOUBLE);
    // An int field would turn 0.25 and 0.5 into 0, so these values also show that nothing was
    // converted into the old field.
    EXPECT_EQ(ValuesOf(*fields.Get(QStringLiteral("i"))), (std::vector<double>{0.25, 0.5}));
}

TEST(ScalarFields, GivenFieldsMustHaveTheContainerSize)
{
    ScalarFields fields(2, 2);
    const QString message = QStringLiteral("Source scalar field has wrong size.");
    // Only the width differs, 3 against 2, which is enough for a refusal by copy, by move and by
    // unique pointer alike.
    ScalarField<float> wide = FieldOf<float>(3, 2, 1.0f);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { fields.Add(QStringLiteral("w"), wide); }), message);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { fields.Add(QStringLiteral("w"), std::move(wide)); }), message);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(
                  [&] { fields.Add(QStringLiteral("w"), std::make_unique<ScalarField<float>>(FieldOf(3, 2, 1.0f))); }),
              message);
    EXPECT_TRUE(fields.empty());
    // wide was passed with std::move to a call that threw, and it must still hold its pixels: a
    // refusal comes before anything is taken.
    EXPECT_NE(wide.ShareData(), nullptr);
}

TEST(ScalarFields, RefusedMoveKeepsTheFieldItsData)
{
    ScalarFields fields(2, 2);
    ScalarField<float> field = FieldOf<float>(2, 2, 3.0f);
    // The size fits here, so the empty name alone causes the refusal.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { fields.Add(QString(), std::move(field)); }),
              "Empty scalar field names are not allowed.");
    ASSERT_NE(field.ShareData(), nullptr);
    EXPECT_EQ(ValuesOf(field), std::vector<double>(4, 3));

    // The address is noted before the move, to show afterwards that the very same buffer went into
    // the container and that the source was left without data.
    const float* memory = field.GetDataT().GetRawPointer();
    const auto added = fields.Add(QStringLiteral("f"), std::move(field));
    EXPECT_EQ(field.ShareData(), nullptr);
    EXPECT_EQ(DataObjects::CastScalarFieldTo<float>(*added).GetDataT().GetRawPointer(), memory);
    EXPECT_EQ(added->GetScaleI(), kelvin);
}

TEST(ScalarFields, LookUpsOfMissingNames)
{
    ScalarFields fields(1, 1);
    fields.Add(QStringLiteral("a"), FieldOf<int>(1, 1, 3));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { fields.Get(QStringLiteral("x")); }),
              "Scalar field 'x' is not existing.");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { fields.Set(QStringLiteral("x"), FieldOf<int>(1, 1, 3)); }),
              "Scalar field 'x' is not existing.");
    // Square brackets report a missing name with the standard out_of_range, in both the const and
    // the non-const form, whereas Get and Set raise VerificationFailed with the name in the
    // message.
    EXPECT_THROW(fields[QStringLiteral("x")], std::out_of_range);
    EXPECT_THROW(std::as_const(fields)[QStringLiteral("x")], std::out_of_range);
    EXPECT_EQ(fields[QStringLiteral("a")], fields.Get(QStringLiteral("a")));

    // The name exists but holds an int field, so the typed Get refuses it instead of converting.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { fields.Get<float>(QStringLiteral("a")); }),
              "Scalar field 'a' is not of given type");
    EXPECT_EQ(std::as_const(fields).Get<int>(QStringLiteral("a"))->GetPixel(0, 0), 3);
}

TEST(ScalarFields, SetCopiesIntoTheFieldObject)
{
    ScalarFields fields(2, 1);
    const auto field = fields.Add(QStringLiteral("a"), FieldOf<int>(2, 1, 0));
    // Set writes into the object that field already points to. It replaces the scale as well, from
    // kelvin to factor 4, unlike an Add over a field of the same type, which keeps the scale.
    fields.Set(QStringLiteral("a"), ScalarField<int>(DataObjects::ImageData<int>(2, 1, 8), Mv::LinearScale(4.0)));
    EXPECT_EQ(ValuesOf(*field), (std::vector<double>{8, 8}));
    EXPECT_EQ(field->GetScaleI().getFactor(), 4.0);
    // Set does not change the element type: a float field over an int field is refused, where Add
    // would put a new field in place.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { fields.Set(QStringLiteral("a"), FieldOf<float>(2, 1, 1)); }),
              "bad scalar field cast");
}

TEST(ScalarFields, RenameKeepsTheFieldObject)
{
    ScalarFields fields(1, 1);
    const auto a = fields.Add(QStringLiteral("a"));
    fields.Add(QStringLiteral("b"));
    const QString taken = QStringLiteral("Scalar field already contains item of the new name.");
    // The new name is looked up without regard to the old one, so renaming a field to its own name
    // counts as taken.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { fields.Rename(QStringLiteral("a"), QStringLiteral("a")); }),
              taken);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { fields.Rename(QStringLiteral("a"), QStringLiteral("b")); }),
              taken);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { fields.Rename(QStringLiteral("a"), QString()); }),
              "Empty scalar field names are not allowed.");
    // An unknown old name is ignored without an exception, as it is in Remove below.
    fields.Rename(QStringLiteral("missing"), QStringLiteral("c"));
    EXPECT_EQ(fields.GetNames(), (QList<QString>{"a", "b"}));

    fields.Rename(QStringLiteral("a"), QStringLiteral("c"));
    EXPECT_EQ(fields.GetNames(), (QList<QString>{"b", "c"}));
    EXPECT_EQ(fields.Get(QStringLiteral("c")), a);

    fields.Remove(QStringLiteral("missing"));
    fields.Clear();
    EXPECT_TRUE(fields.empty());
    // Clear drops the fields but not the container size.
    EXPECT_EQ(fields.GetSizeOfScalarFields().width, 1u);
}

TEST(ScalarFields, CopiesAreDeepAndMappingsShare)
{
    ScalarFields source(2, 1);
    source.Add(QStringLiteral("a"), FieldOf<unsigned short>(2, 1, 5));
    ScalarFields copy(source);
    // Starts with another size and another name, so the assignment has to replace both.
    ScalarFields assigned(9, 9);
    assigned.Add(QStringLiteral("old"));
    assigned = source;
    EXPECT_EQ(assigned.GetNames(), (QList<QString>{"a"}));
    EXPECT_EQ(assigned.GetSizeOfScalarFields().width, 2u);
    for (ScalarFields* target : {&copy, &assigned}) {
        // Writes 1 into each copy. The source must still read 5, 5 afterwards, which fails if a
        // copy shares pixels with it.
        target->Get<unsigned short>(QStringLiteral("a"))->SetPixel(0, 0, 1);
        EXPECT_EQ(target->Get(QStringLiteral("a"))->GetScaleI(), kelvin);
    }
    EXPECT_EQ(ValuesOf(*source.Get(QStringLiteral("a"))), (std::vector<double>{5, 5}));

    // The mapping hands out the container's own field objects, so zeroing one through it is seen
    // by Get.
    source.GetMapping()[QStringLiteral("a")]->InitializeWithZeros();
    EXPECT_EQ(ValuesOf(*source.Get(QStringLiteral("a"))), (std::vector<double>{0, 0}));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { source.GetMapping()[QString()]; }),
              "Empty scalar field names are not allowed.");
}

TEST(ScalarFields, MoveLeavesTheSourceEmpty)
{
    ScalarFields source(3, 1);
    const auto field = source.Add(QStringLiteral("a"));
    ScalarFields target(1, 1);
    // The target takes over the source's size too, going from width 1 to 3, while the source drops
    // to width 0. The field pointer stays the same, so no pixels are copied.
    target.MoveFrom(std::move(source));
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(source.GetSizeOfScalarFields().width, 0u);
    EXPECT_EQ(target.Get(QStringLiteral("a")), field);
    EXPECT_EQ(target.GetSizeOfScalarFields().width, 3u);

    const ScalarFields moved(std::move(target));
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(moved.Get(QStringLiteral("a")), field);
}

} // namespace

} // namespace scalar_fields_test_file
