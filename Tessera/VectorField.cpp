/*
 * Holds a two-dimensional field of vectors in one or more alternative planes (choices) and
 * implements copying, moving, flagging and arithmetic on it. Beside the choices, a field keeps an
 * enabled flag and an active choice per position, a mask, four scales, attributes and scalar
 * fields. These are either built by MakeOwnedPlanes or handed in by the caller, so assignment has
 * to choose between writing through to foreign memory and exchanging pointers. Operands are
 * verified before any value is written. The in-place operators change the field itself, while the
 * free operators build a new one, in some cases reduced to a single choice.
 */
#include "Tessera/VectorField.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/Image.h"
#include "Tessera/Mask.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/ScalarFields.h"

#include "Keel/Exception.h"
#include "Trellis/LinearScale.h"

#include <QCoreApplication>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <type_traits>
#include <utility>

namespace DataObjects {

namespace {

// Makes a separate scale object, so a later set() on it does not reach the scale the value came
// from.
std::shared_ptr<Mv::LinearScale> NewScale(const Mv::LinearScale& value)
{
    return std::make_shared<Mv::LinearScale>(value);
}

Mv::LinearScale PixelScale()
{
    return Mv::LinearScale(1.0, 0.0, QStringLiteral("pixel"), QString());
}

// memmove allows the two ranges to overlap, as they may when a view is copied from another view of
// the same memory. Equal pointers and zero bytes skip the call, since memmove needs valid pointers
// even for a length of zero.
void CopyBytes(void* target, const void* source, std::uint64_t bytes)
{
    if (target != source && bytes != 0)
        std::memmove(target, source, std::size_t(bytes));
}

// Compares width and height only; callers that need equal grids check them separately.
bool SameSize(const VectorField& a, const VectorField& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

} // namespace

// The vectors are combined position by position, so size and grid must both agree: two 100 x 80
// fields with grids of 8 and 16 are refused. The number of choices and HasVz are not compared.
void Private::VerifyArithmeticOperands(const VectorField& a, const VectorField& b)
{
    RTE_VERIFY(SameSize(a, b),
               QStringLiteral("Arithmetic operations on vector fields don't allow vector fields with different sizes."));
    RTE_VERIFY(a.GetGridX() == b.GetGridX(),
               QStringLiteral("Arithmetic operations on vector fields don't allow vector fields with different grid "
                              "sizes."));
    RTE_VERIFY(a.GetGridY() == b.GetGridY(),
               QStringLiteral("Arithmetic operations on vector fields don't allow vector fields with different grid "
                              "sizes in y."));
}

// The accepted types are listed here so that an unsupported image is refused before the size check
// and before a pixel is read. Unlike the check for two fields, this one has no grid to compare.
void Private::VerifyArithmeticOperands(const VectorField& field, const ImageVariant& image)
{
    switch (image.GetDataType()) {
    case DT_BYTE:
    case DT_WORD:
    case DT_INT32:
    case DT_UINT32:
    case DT_FLOAT:
    case DT_DOUBLE:
        break;
    default:
        RTE_THROW(RTE::Exception, QStringLiteral("Unsupported image type"));
    }
    RTE_VERIFY(image.GetWidth() == field.GetWidth() && image.GetHeight() == field.GetHeight(),
               QCoreApplication::translate("DataObjects::VectorField",
                                           "The size of the image and this vector field aren't equal."));
}

namespace {

Math::Vector3T<float> Scaled(const Math::Vector3T<float>& v, float factor)
{
    return Math::Vector3T<float>(v.x * factor, v.y * factor, v.z * factor);
}

// Division where only an exact zero (of either sign) gives the null vector.
Math::Vector3T<float> Divided(const Math::Vector3T<float>& v, float divisor)
{
    // -0.0f compares equal to 0.0f, so both signs end here. A tiny divisor that is not zero is
    // divided by as usual, and a NaN divisor also goes on to the division.
    if (divisor == 0.0f)
        return Math::Vector3T<float>(0.0f, 0.0f, 0.0f);
    return Math::Vector3T<float>(v.x / divisor, v.y / divisor, v.z / divisor);
}

// Overload for image pixels. Dividing in double keeps 32-bit integer pixels exact: 16777217 would
// become 16777216 if it were turned into a float first. Only the quotient is narrowed.
Math::Vector3T<float> Divided(const Math::Vector3T<float>& v, double divisor)
{
    if (divisor == 0.0)
        return Math::Vector3T<float>(0.0f, 0.0f, 0.0f);
    return Math::Vector3T<float>(static_cast<float>(double(v.x) / divisor), static_cast<float>(double(v.y) / divisor),
                                 static_cast<float>(double(v.z) / divisor));
}

// Converting a double beyond the float range is undefined in C++, so such values are limited
// first: 1e300 gives FLT_MAX and -1e300 gives -FLT_MAX. NaN fails both comparisons and passes
// through. Very small values are not limited; 1e-60 becomes 0.0f.
float ClampedToFloat(double value)
{
    if (value > double(FLT_MAX))
        return FLT_MAX;
    if (value < -double(FLT_MAX))
        return -FLT_MAX;
    return static_cast<float>(value);
}

} // namespace

VectorField::VectorField(const Math::Size2T<unsigned int>& size, unsigned int gridX, unsigned int gridY, bool hasVz,
                         unsigned int choices)
{
    // At least one choice must exist, because other methods call m_choices.front() and back()
    // without testing for an empty list.
    RTE_VERIFY(choices != 0, QStringLiteral("Invalid number of choices"));
    m_choices.reserve(choices);
    for (unsigned int i = 0; i < choices; ++i)
        m_choices.push_back(std::make_shared<VectorFieldData>(size, gridX, gridY, hasVz, true));
    // Comes after the choices are filled: no size is passed on, so the planes are measured from
    // what the field already holds.
    MakeOwnedPlanes();
}

VectorField::VectorField(unsigned int width, unsigned int height, unsigned int gridX, unsigned int gridY, bool hasVz,
                         unsigned int choices)
    : VectorField(Math::Size2T<unsigned int>(width, height), gridX, gridY, hasVz, choices)
{
}

// Takes over the data as the only choice, so GetVectorFieldData() without an argument works on the
// result.
VectorField::VectorField(VectorFieldData&& data)
{
    m_choices.push_back(std::make_shared<VectorFieldData>(std::move(data)));
    MakeOwnedPlanes();
}

// Builds a field on planes and objects that belong to someone else. The shared pointers keep their
// objects alive, but enabled and activeChoice are plain pointers that are never freed here, so
// their memory must outlive the field. Nothing is assigned until all checks have passed.
VectorField::VectorField(const std::vector<std::shared_ptr<VectorFieldData>>& choices, bool* enabled,
                         int* activeChoice, std::shared_ptr<Mask> mask, ScalePtr scaleX, ScalePtr scaleY,
                         ScalePtr scaleZ, ScalePtr scaleI, std::shared_ptr<Attributes> attributes,
                         std::shared_ptr<ScalarFields> scalarFields)
{
    RTE_VERIFY(enabled != nullptr, QStringLiteral("Enabled field is not valid."));
    RTE_VERIFY(activeChoice != nullptr, QStringLiteral("Active choice is not valid."));
    RTE_VERIFY(mask != nullptr, QStringLiteral("Mask is not valid."));
    RTE_VERIFY(scaleX != nullptr, QStringLiteral("ScaleX is not valid."));
    RTE_VERIFY(scaleY != nullptr, QStringLiteral("ScaleY is not valid."));
    RTE_VERIFY(scaleZ != nullptr, QStringLiteral("ScaleZ is not valid."));
    RTE_VERIFY(scaleI != nullptr, QStringLiteral("ScaleI is not valid."));
    RTE_VERIFY(attributes != nullptr, QStringLiteral("Attributes are not valid."));
    RTE_VERIFY(scalarFields != nullptr, QStringLiteral("Scalar fields are not valid."));
    // Must precede choices.front() below, just as the null check on each choice must precede
    // reading its size.
    RTE_VERIFY(!choices.empty(), QStringLiteral("No vector fields."));
    for (const auto& choice : choices)
        RTE_VERIFY(choice != nullptr, QStringLiteral("No vector fields."));
    // The first choice is the reference for size, grid and HasVz. The field answers for all of its
    // choices with one value each, so they may not differ.
    const VectorFieldData& first = *choices.front();
    for (const auto& choice : choices) {
        RTE_VERIFY(choice->GetWidth() == first.GetWidth() && choice->GetHeight() == first.GetHeight(),
                   QStringLiteral("Vector fields have different sizes."));
        RTE_VERIFY(choice->GetGridX() == first.GetGridX() && choice->GetGridY() == first.GetGridY(),
                   QStringLiteral("Vector fields have different grids."));
        RTE_VERIFY(choice->HasVz() == first.HasVz(),
                   QStringLiteral("Vector fields have different HasVz-states: some are 2C others are 3C."));
    }
    // Scalar fields are addressed by the same positions as the vectors, hence the equal size.
    const Math::Size2T<unsigned int> scalarSize = scalarFields->GetSizeOfScalarFields();
    RTE_VERIFY(scalarSize.width == first.GetWidth() && scalarSize.height == first.GetHeight(),
               QStringLiteral("Sizes of scalar fields is different to vector field size."));
    m_choices = choices;
    // The flags are handled as bytes from here on, which relies on bool taking one byte.
    // SetEnabled writes just 0 or 1, so the memory stays readable as bool for its owner.
    m_enabled = reinterpret_cast<unsigned char*>(enabled);
    m_activeChoice = activeChoice;
    m_mask = std::move(mask);
    m_scaleX = std::move(scaleX);
    m_scaleY = std::move(scaleY);
    m_scaleZ = std::move(scaleZ);
    m_scaleI = std::move(scaleI);
    m_attributes = std::move(attributes);
    m_scalarFields = std::move(scalarFields);
}

VectorField::VectorField(const VectorField& other)
{
    // Each choice is copied once, with its values, instead of zeroed and then overwritten.
    m_choices.reserve(other.m_choices.size());
    for (const auto& choice : other.m_choices)
        m_choices.push_back(std::make_shared<VectorFieldData>(*choice));
    // The new planes hold default values at this point; CopyAllFrom then overwrites them. It gets
    // false because the choices were already copied above.
    MakeOwnedPlanes();
    CopyAllFrom(other, false);
}

// Exchanges contents with a field that has no choices yet, so the source is left without choices
// and can only be assigned to or destroyed.
VectorField::VectorField(VectorField&& other) noexcept
{
    Swap(other);
}

VectorField::~VectorField() = default;

// Copies values into the existing planes and does not resize: a target with another size, HasVz or
// number of choices is refused.
VectorField& VectorField::operator=(const VectorField& other)
{
    DeepCopyFrom(other);
    return *this;
}

VectorField& VectorField::operator=(VectorField&& other)
{
    MoveFrom(std::move(other));
    return *this;
}

// Has two outcomes. A field that works on foreign memory and has the same size receives the
// values, so that memory is updated too. Otherwise the contents are exchanged, and the source ends
// up with what this field held before.
void VectorField::MoveFrom(VectorField&& other)
{
    if (this == &other)
        return;
    // Both sides need a choice because the comparison asks each for its size. A field without
    // choices, such as one that was moved from, simply takes over the other's contents by Swap.
    if (!HasOwnerShip() && !m_choices.empty() && !other.m_choices.empty() && SameSize(*this, other)) {
        DeepCopyFrom(other);
        return;
    }
    Swap(other);
}

void VectorField::DeepCopyFrom(const VectorField& other)
{
    if (this == &other)
        return;
    RTE_VERIFY(m_choices.size() == other.m_choices.size(), QStringLiteral("Different number of choices."));
    // Checked in full before CopyAllFrom starts writing, so a refused copy leaves the target as it
    // was.
    VerifyCopyable(other);
    CopyAllFrom(other, true);
}

// Shared second half of the copy constructor and DeepCopyFrom; withChoices is false when the
// vectors are already in place. Sizes are not checked here, so the caller has to guarantee that
// they match.
void VectorField::CopyAllFrom(const VectorField& other, bool withChoices)
{
    // The other may view the very frame this field views: what is cleared below is read first.
    const AttributesContainer attributes(*other.m_attributes);
    CopyContentFrom(other, withChoices);
    // The scale values are written into the existing objects instead of replacing the pointers, so
    // whoever shares these scale objects sees the new values.
    m_scaleX->set(*other.m_scaleX);
    m_scaleY->set(*other.m_scaleY);
    m_scaleZ->set(*other.m_scaleZ);
    m_scaleI->set(*other.m_scaleI);
    // If both fields hold the same attributes object, it already has the right content and is
    // neither cleared nor refilled.
    if (m_attributes != other.m_attributes) {
        m_attributes->clear();
        m_attributes->merge(attributes, true);
    }
}

// The mask is a separate object that may have been handed in, and the view constructor does not
// compare its size with that of the vectors, so it is compared here on its own. Grids are not part
// of the check.
void VectorField::VerifyCopyable(const VectorField& other) const
{
    RTE_VERIFY(m_choices.size() == other.m_choices.size(), QStringLiteral("Different number of choices."));
    RTE_VERIFY(SameSize(*this, other), QStringLiteral("Source and destination have different sizes."));
    RTE_VERIFY(HasVz() == other.HasVz(),
               QStringLiteral("Source and destination have different number of vector components."));
    RTE_VERIFY(m_mask->GetWidth() == other.m_mask->GetWidth() && m_mask->GetHeight() == other.m_mask->GetHeight(),
               QStringLiteral("Source and destination have different sizes."));
}

void VectorField::CopyContentFrom(const VectorField& other, bool withChoices)
{
    // A view may share its frame with the other: its scalar fields are read before they are replaced.
    std::unique_ptr<ScalarFields> scalarFields;
    // The intermediate copy is made only for a field that does not own its data; an owning field
    // copies directly from the other further down.
    if (!HasOwnerShip() && m_scalarFields != other.m_scalarFields) {
        scalarFields = std::make_unique<ScalarFields>(other.m_scalarFields->GetSizeOfScalarFields());
        scalarFields->DeepCopyFrom(*other.m_scalarFields);
    }
    if (withChoices)
        for (std::size_t i = 0; i < m_choices.size(); ++i)
            m_choices[i]->DeepCopyFrom(*other.m_choices[i]);
    // One byte per position for the flags and one int for the active choice: with a raw size of 12
    // and a 4-byte int that is 12 and 48 bytes. Two fields on the same plane pass equal pointers,
    // and CopyBytes then does nothing.
    CopyBytes(m_enabled, other.m_enabled, GetRawSize());
    CopyBytes(m_activeChoice, other.m_activeChoice, GetRawSize() * sizeof(int));
    *m_mask = *other.m_mask;
    if (m_scalarFields != other.m_scalarFields)
        m_scalarFields->DeepCopyFrom(scalarFields ? *scalarFields : *other.m_scalarFields);
}

// Applied to all choices together to keep their grids equal, which the view constructor demands of
// the choices it is given.
void VectorField::SetGrid(unsigned int gridX, unsigned int gridY)
{
    for (auto& choice : m_choices)
        choice->SetGrid(gridX, gridY);
}

// Reuses the const overload with its range check. std::as_const selects that overload; without it
// the method would call itself. The cast is valid because this object is not const here.
float* VectorField::GetRawPointer(tVectorComponent component, unsigned int choice)
{
    return const_cast<float*>(std::as_const(*this).GetRawPointer(component, choice));
}

const float* VectorField::GetRawPointer(tVectorComponent component, unsigned int choice) const
{
    // Choices count from 0, so a field with two of them accepts 0 and 1.
    RTE_VERIFY(choice < m_choices.size(), QStringLiteral("Invalid choice."));
    return std::as_const(*m_choices[choice]).GetRawPointer(component);
}

VectorFieldData& VectorField::GetVectorFieldData(unsigned int choice)
{
    return const_cast<VectorFieldData&>(std::as_const(*this).GetVectorFieldData(choice));
}

const VectorFieldData& VectorField::GetVectorFieldData(unsigned int choice) const
{
    RTE_VERIFY(choice < m_choices.size(),
               QStringLiteral("Choice ") + QString::number(choice) + QStringLiteral(" out of range."));
    return *m_choices[choice];
}

VectorFieldData& VectorField::GetVectorFieldData()
{
    return const_cast<VectorFieldData&>(std::as_const(*this).GetVectorFieldData());
}

const VectorFieldData& VectorField::GetVectorFieldData() const
{
    // Leaving out the choice is only unambiguous when there is exactly one; a field with several,
    // or with none, is refused.
    RTE_VERIFY(m_choices.size() == 1, QStringLiteral("Vector field has more than one choice."));
    return *m_choices.front();
}

// Changes the value inside the current scale object, so other fields that share it through
// SetSharedScales change along with this one. The other three setters work the same way.
void VectorField::SetScaleX(const Mv::LinearScale& scale)
{
    m_scaleX->set(scale);
}

void VectorField::SetScaleY(const Mv::LinearScale& scale)
{
    m_scaleY->set(scale);
}

void VectorField::SetScaleZ(const Mv::LinearScale& scale)
{
    m_scaleZ->set(scale);
}

void VectorField::SetScaleI(const Mv::LinearScale& scale)
{
    m_scaleI->set(scale);
}

// Replaces the scale objects themselves, not their values; the earlier ones stay unchanged for
// other holders. The pointers must not be null, since the setters and GetScaled dereference them
// without a test.
void VectorField::SetSharedScales(ScalePtr scaleX, ScalePtr scaleY, ScalePtr scaleZ, ScalePtr scaleI)
{
    m_scaleX = std::move(scaleX);
    m_scaleY = std::move(scaleY);
    m_scaleZ = std::move(scaleZ);
    m_scaleI = std::move(scaleI);
}

void VectorField::SetAttributes(const Attributes& attributes)
{
    if (&attributes == m_attributes.get())
        return;
    // The copy is taken before clear(), as the argument may be a different object that reads the
    // same underlying storage, which clear() would empty.
    const AttributesContainer copy(attributes);
    m_attributes->clear();
    m_attributes->merge(copy, true);
}

// Exchanges the pointers only: the caller gets the previous attributes and no content is copied. A
// null pointer must not be left in the field, because copying dereferences it.
void VectorField::SwapAttributes(std::shared_ptr<Attributes>& attributes)
{
    m_attributes.swap(attributes);
}

template <class T>
Math::Point2T<double> VectorField::GetScaled(const Math::Point2T<T>& point) const
{
    // The result is one point without a unit of its own, so its two coordinates are only
    // comparable if both scales use the same unit.
    RTE_VERIFY(m_scaleY->getUnit() == m_scaleX->getUnit(), QStringLiteral("X/Y-scales have different units."));
    return Math::Point2T<double>(m_scaleX->getScaled(static_cast<double>(point.x)),
                                 m_scaleY->getScaled(static_cast<double>(point.y)));
}

// The template is defined in a source file, so other translation units can link only against the
// point types instantiated here. A further type needs its own line.
template Math::Point2T<double> VectorField::GetScaled(const Math::Point2T<int>&) const;
template Math::Point2T<double> VectorField::GetScaled(const Math::Point2T<unsigned int>&) const;
template Math::Point2T<double> VectorField::GetScaled(const Math::Point2T<float>&) const;
template Math::Point2T<double> VectorField::GetScaled(const Math::Point2T<double>&) const;

// The vector and the active choice use the same clamped index, so the choice that was just written
// is also the one marked active.
void VectorField::SetVectorAtChoice(unsigned int x, unsigned int y, tChoice choice, const Math::Vector3T<float>& v)
{
    const unsigned int index = ClampChoice(choice);
    SetVectorInternal(*m_choices[index], x, y, v);
    m_activeChoice[Index(x, y)] = static_cast<int>(index);
}

// A flagged vector goes into the last choice, and the active choice plane holds 4 or 5 as a marker
// in place of an index. Without a flag this is a plain SetVector.
void VectorField::SetVectorWithProcessingFlag(unsigned int x, unsigned int y, tProcessingFlag flag,
                                              const Math::Vector3T<float>& v)
{
    if (flag == NO_PROCESSING_FLAG) {
        SetVector(x, y, v);
        return;
    }
    SetVectorInternal(*m_choices.back(), x, y, v);
    m_activeChoice[Index(x, y)] = flag == PROCESSING_FLAG_1 ? 4 : 5;
}

// Reverses that marking: 4 and 5 map to the two flags, and other values, such as an ordinary
// choice 2, mean no flag.
tProcessingFlag VectorField::GetProcessingFlag(unsigned int x, unsigned int y) const
{
    switch (m_activeChoice[Index(x, y)]) {
    case 4:
        return PROCESSING_FLAG_1;
    case 5:
        return PROCESSING_FLAG_2;
    default:
        return NO_PROCESSING_FLAG;
    }
}

// Changes the marker only, not the vectors. NO_PROCESSING_FLAG matches neither branch, so the
// stored value stays as it is.
void VectorField::SetProcessingFlag(unsigned int x, unsigned int y, tProcessingFlag flag)
{
    if (flag == PROCESSING_FLAG_1)
        m_activeChoice[Index(x, y)] = 4;
    else if (flag == PROCESSING_FLAG_2)
        m_activeChoice[Index(x, y)] = 5;
}

// Disabling also resets the position, in a way that depends on the number of choices. Enabling
// again only sets the flag and does not bring back what was reset.
void VectorField::SetEnabled(unsigned int x, unsigned int y, bool enabled)
{
    m_enabled[Index(x, y)] = enabled ? 1 : 0;
    if (m_choices.size() == 1)
        SetEnabled_SpecialHandlingForSingleChoice(x, y, enabled);
    else
        SetEnabled_SpecialHandlingForMultiChoice(x, y, enabled);
}

void VectorField::SetEnabled_SpecialHandlingForSingleChoice(unsigned int x, unsigned int y, bool enabled)
{
    // With one choice there is no other vector to fall back to, so the vector itself is set to
    // zero and its old value is lost.
    if (!enabled)
        m_choices.front()->SetVector(x, y, Math::Vector3T<float>(0.0f, 0.0f, 0.0f));
}

void VectorField::SetEnabled_SpecialHandlingForMultiChoice(unsigned int x, unsigned int y, bool enabled)
{
    // With several choices the vectors are kept and only the selection returns to choice 0. This
    // also removes a processing flag, which is stored in the same plane as 4 or 5.
    if (!enabled)
        m_activeChoice[Index(x, y)] = 0;
}

bool VectorField::IsMaskValid(unsigned int x, unsigned int y) const
{
    return m_mask->IsValid(x, y);
}

// Mask validity and the enabled flag are independent: this leaves the flag and the vector alone,
// and SetEnabled does not touch the mask.
void VectorField::SetMaskValid(unsigned int x, unsigned int y, bool valid)
{
    m_mask->SetValid(x, y, valid);
}

// Allocates the planes at the size of the choices, so m_choices must be filled first. At the start
// each position is enabled and has choice 0 active.
void VectorField::MakeOwnedPlanes()
{
    const std::uint64_t count = GetRawSize();
    m_ownEnabled.reset(new unsigned char[count]);
    // new unsigned char[count] leaves the bytes uninitialized, hence the fill. The int array below
    // needs none, because its trailing parentheses set it to zero.
    std::fill_n(m_ownEnabled.get(), count, static_cast<unsigned char>(1));
    m_enabled = m_ownEnabled.get();
    m_ownActiveChoice.reset(new int[count]());
    m_activeChoice = m_ownActiveChoice.get();
    m_mask = std::make_shared<Mask>(GetSize(), true);
    m_scaleX = NewScale(Mv::LinearScale(Mv::ScalePreset::X));
    m_scaleY = NewScale(Mv::LinearScale(Mv::ScalePreset::Y));
    m_scaleZ = NewScale(Mv::LinearScale(Mv::ScalePreset::Z));
    m_scaleI = NewScale(PixelScale());
    m_attributes = std::make_shared<AttributesContainer>();
    m_scalarFields = std::make_shared<ScalarFields>(GetSize());
}

// The raw pointers move together with the arrays that own them. The arrays stay where they are on
// the heap, so each pointer remains valid in its new field, and pointers to foreign memory carry
// over in the same way.
void VectorField::Swap(VectorField& other) noexcept
{
    m_choices.swap(other.m_choices);
    m_ownEnabled.swap(other.m_ownEnabled);
    std::swap(m_enabled, other.m_enabled);
    m_ownActiveChoice.swap(other.m_ownActiveChoice);
    std::swap(m_activeChoice, other.m_activeChoice);
    m_mask.swap(other.m_mask);
    m_scaleX.swap(other.m_scaleX);
    m_scaleY.swap(other.m_scaleY);
    m_scaleZ.swap(other.m_scaleZ);
    m_scaleI.swap(other.m_scaleI);
    m_attributes.swap(other.m_attributes);
    m_scalarFields.swap(other.m_scalarFields);
}

// Positions that are disabled or masked out keep their vector unchanged; the other scalar
// operators follow the same rule.
VectorField& VectorField::operator*=(float factor)
{
    for (unsigned int y = 0; y < GetHeight(); ++y)
        for (unsigned int x = 0; x < GetWidth(); ++x)
            if (IsMaskValidAndEnabled(x, y))
                SetVector(x, y, Scaled(GetVector(x, y), factor));
    return *this;
}

VectorField& VectorField::operator+=(float offset)
{
    for (unsigned int y = 0; y < GetHeight(); ++y)
        for (unsigned int x = 0; x < GetWidth(); ++x)
            if (IsMaskValidAndEnabled(x, y)) {
                const Math::Vector3T<float> v = GetVector(x, y);
                SetVector(x, y, Math::Vector3T<float>(v.x + offset, v.y + offset, v.z + offset));
            }
    return *this;
}

VectorField& VectorField::operator/=(float divisor)
{
    for (unsigned int y = 0; y < GetHeight(); ++y)
        for (unsigned int x = 0; x < GetWidth(); ++x)
            if (IsMaskValidAndEnabled(x, y))
                SetVector(x, y, Divided(GetVector(x, y), divisor));
    return *this;
}

namespace {

// Calls apply(x, y, pixel) at every position that is enabled and valid in the field's mask
// and in the image's.
template <class Apply>
void ForEachImagePosition(VectorField& field, const ImageVariant& image, Apply apply)
{
    // Runs before the first apply, so a refused image leaves the field untouched. It also limits
    // the types that reach the dispatch.
    Private::VerifyArithmeticOperands(field, image);
    Private::DispatchPixelType(image.GetDataType(), QStringLiteral("Unsupported image type"), [&](auto tag) {
        using T = typename decltype(tag)::type;
        // The cast relies on GetDataType() naming the real pixel type of the image, since the
        // dispatch picks T from that value alone.
        const auto& typed = static_cast<const Image<T>&>(image);
        for (unsigned int y = 0; y < field.GetHeight(); ++y)
            for (unsigned int x = 0; x < field.GetWidth(); ++x)
                if (field.IsMaskValidAndEnabled(x, y) && typed.IsMaskValid(x, y))
                    apply(x, y, typed(x, y));
    });
}

} // namespace

VectorField& VectorField::operator*=(const ImageVariant& image)
{
    ForEachImagePosition(*this, image, [this](unsigned int x, unsigned int y, auto pixel) {
        SetVector(x, y, Scaled(GetVector(x, y), static_cast<float>(pixel)));
    });
    return *this;
}

VectorField& VectorField::operator/=(const ImageVariant& image)
{
    // Passing the pixel as double selects the double overload of Divided, and a pixel of exactly 0
    // gives the null vector.
    ForEachImagePosition(*this, image, [this](unsigned int x, unsigned int y, auto pixel) {
        SetVector(x, y, Divided(GetVector(x, y), static_cast<double>(pixel)));
    });
    return *this;
}

// Intersects the masks first, so the IsMaskValid test in the loop already stands for both fields.
// A position disabled in the other field becomes disabled here, with the reset that SetEnabled
// performs. One that is enabled in both but masked out in either keeps its old vector.
template <class Combine>
VectorField& VectorField::CombineWith(const VectorField& other, Combine combine)
{
    Private::VerifyArithmeticOperands(*this, other);
    *m_mask &= *other.m_mask;
    for (unsigned int y = 0; y < GetHeight(); ++y)
        for (unsigned int x = 0; x < GetWidth(); ++x) {
            if (!IsEnabled(x, y))
                continue;
            if (!other.IsEnabled(x, y))
                SetEnabled(x, y, false);
            else if (IsMaskValid(x, y))
                SetVector(x, y, combine(GetVector(x, y), other.GetVector(x, y)));
        }
    return *this;
}

VectorField& VectorField::operator+=(const VectorField& other)
{
    return CombineWith(other, [](const Math::Vector3T<float>& a, const Math::Vector3T<float>& b) { return a + b; });
}

VectorField& VectorField::operator-=(const VectorField& other)
{
    return CombineWith(other, [](const Math::Vector3T<float>& a, const Math::Vector3T<float>& b) { return a - b; });
}

namespace {

// A single-choice field of the source's shape with its scale values, attributes and
// scalar fields.
VectorField SingleChoiceLike(const VectorField& source)
{
    // Arithmetic yields one vector per position, so a single choice is enough however many the
    // source has. Mask and enabled flags are still at their defaults; the caller has to fill them
    // in.
    VectorField result(source.GetSize(), source.GetGridX(), source.GetGridY(), source.HasVz(), 1);
    result.SetScaleX(source.GetScaleX());
    result.SetScaleY(source.GetScaleY());
    result.SetScaleZ(source.GetScaleZ());
    result.SetScaleI(source.GetScaleI());
    result.GetAttributes().merge(source.GetAttributes(), true);
    result.GetScalarFields().DeepCopyFrom(source.GetScalarFields());
    return result;
}

// Reads the field and writes into a new one. The mask is taken over whole, disabled positions are
// disabled in the result, and positions masked out are not computed, so the source's vector does
// not appear there.
template <class Compute>
VectorField ScaledCopy(const VectorField& field, Compute compute)
{
    VectorField result = SingleChoiceLike(field);
    result.GetMask() = field.GetMask();
    for (unsigned int y = 0; y < field.GetHeight(); ++y)
        for (unsigned int x = 0; x < field.GetWidth(); ++x) {
            if (!field.IsEnabled(x, y))
                result.SetEnabled(x, y, false);
            else if (field.IsMaskValid(x, y))
                result.SetVector(x, y, compute(field.GetVector(x, y)));
        }
    return result;
}

// Counterpart of CombineWith that leaves both operands alone. A position is valid only if it is
// valid in both and enabled only if it is enabled in both. Scales, attributes and scalar fields
// come from a, so the order of the operands matters even for a sum.
template <class Combine>
VectorField CombinedCopy(const VectorField& a, const VectorField& b, Combine combine)
{
    Private::VerifyArithmeticOperands(a, b);
    VectorField result = SingleChoiceLike(a);
    for (unsigned int y = 0; y < a.GetHeight(); ++y)
        for (unsigned int x = 0; x < a.GetWidth(); ++x) {
            const bool valid = a.IsMaskValid(x, y) && b.IsMaskValid(x, y);
            result.SetMaskValid(x, y, valid);
            if (!a.IsEnabled(x, y) || !b.IsEnabled(x, y))
                result.SetEnabled(x, y, false);
            else if (valid)
                result.SetVector(x, y, combine(a.GetVector(x, y), b.GetVector(x, y)));
        }
    return result;
}

} // namespace

VectorField operator*(const VectorField& field, double factor)
{
    const float f = ClampedToFloat(factor);
    return ScaledCopy(field, [f](const Math::Vector3T<float>& v) { return Scaled(v, f); });
}

VectorField operator/(const VectorField& field, double divisor)
{
    // The divisor is narrowed before the zero test in Divided: 1e-60 becomes 0.0f and yields null
    // vectors, just as 0 does.
    const float f = ClampedToFloat(divisor);
    return ScaledCopy(field, [f](const Math::Vector3T<float>& v) { return Divided(v, f); });
}

// Starts from a full copy, so unlike the product with a number the result keeps all choices, and
// positions skipped by the operator keep the vectors of the source.
VectorField operator*(const VectorField& field, const ImageVariant& image)
{
    VectorField result(field);
    result *= image;
    return result;
}

VectorField operator/(const VectorField& field, const ImageVariant& image)
{
    VectorField result(field);
    result /= image;
    return result;
}

VectorField operator+(const VectorField& a, const VectorField& b)
{
    return CombinedCopy(a, b, [](const Math::Vector3T<float>& u, const Math::Vector3T<float>& v) { return u + v; });
}

VectorField operator-(const VectorField& a, const VectorField& b)
{
    return CombinedCopy(a, b, [](const Math::Vector3T<float>& u, const Math::Vector3T<float>& v) { return u - v; });
}

} // namespace DataObjects
