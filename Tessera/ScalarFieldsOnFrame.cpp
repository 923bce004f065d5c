/*
 * Presents one plane of a buffer frame as a set of scalar fields, with the frame as the store and
 * the inherited name table as a second index for iteration. Lookups go to the frame's components
 * by prefixed name, while changes are made in the frame first and in the table afterwards.
 * Assignment and moving share one sequence: verify, remove what does not fit, overwrite what does,
 * add the rest, and rebuild the table. Code that touches the components must keep the table's
 * names equal to the frame's, or begin and end will throw.
 */
#include "Tessera/ScalarFieldsOnFrame.h"

#include "Tessera/ImageDataFromBuffer.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFieldFromFrame.h"
#include "Tessera/ScalarFieldToBuffer.h"

#include "Keel/Exception.h"
#include "Stratum/I_Frame.h"
#include "Stratum/TypedScalarComponent.h"
#include "Trellis/LinearScale.h"

#include <algorithm>
#include <utility>

namespace DataObjects {

std::unique_ptr<ScalarFields> GetScalarFields(BufferApi::I_Frame& frame, unsigned int z)
{
    return std::make_unique<Private::ScalarFieldsOnFrame>(frame, z);
}

namespace Private {

namespace {

// Names must be representable in Latin-1: toLatin1 does not preserve other characters, so such a
// name would not read back from GetNames as it was given.
std::string Latin1(const QString& name)
{
    return name.toLatin1().toStdString();
}

bool IsTypedScalar(const std::string& componentName)
{
    return BufferApi::Private::IsTypedScalarName(componentName);
}

const QString multiPlaneRemoval = QStringLiteral("Removing scalar fields of multi-plane-frames is not supported.");

} // namespace

ScalarFieldsOnFrame::ScalarFieldsOnFrame(BufferApi::I_Frame& frame, unsigned int z)
    : ScalarFields(frame.GetSizeX(), frame.GetSizeY())
    , m_frame(&frame)
    , m_z(z)
{
    // Inside the constructor these virtual calls resolve to this class's overrides, which need
    // m_frame and m_z to be set already.
    for (const QString& name : GetNames())
        Table()[name] = Get(name);
}

ScalarFieldsOnFrame::~ScalarFieldsOnFrame() = default;

ScalarFields& ScalarFieldsOnFrame::operator=(const ScalarFields& source)
{
    if (this == &source)
        return *this;
    // Size and removals are verified before the first change, so these refusals leave the frame as
    // it was.
    VerifySynchronisable(source);
    // Removals returns a finished list, so removing components does not disturb the loop over it.
    for (const QString& name : Removals(source))
        Remove(name);
    // A name still present now has the source's type, so its values can be overwritten in place.
    // With float A and ushort B in the frame and float A, B and C in the source, B is removed, A
    // is overwritten, and B and C are added.
    for (const QString& name : source.GetNames()) {
        if (Contains(name))
            Get(name)->DeepCopyFrom(*source.Get(name));
        else
            AddCopy(name, *source.Get(name));
    }
    // Rebuilding from the frame drops entries for removed components and also picks up typed
    // scalars that were added past the view, so iteration works again afterwards.
    Table().clear();
    for (const QString& name : GetNames())
        Table()[name] = Get(name);
    return *this;
}

void ScalarFieldsOnFrame::VerifySynchronisable(const ScalarFields& source) const
{
    const Math::Size2T<unsigned int> size = GetSizeOfScalarFields();
    const Math::Size2T<unsigned int> sourceSize = source.GetSizeOfScalarFields();
    RTE_VERIFY(sourceSize.width == size.width && sourceSize.height == size.height,
               QStringLiteral("Source's frame size must be identical to target's frame size."));
    // Only removals are refused on several planes; overwriting a field of the same type or adding
    // a new one may go ahead.
    if (m_frame->GetSizeZ() > 1 && !Removals(source).isEmpty())
        RTE_THROW(RTE::Exception,
                  QStringLiteral("Assignment not possible: Removing scalar fields of multi-plane-frames is not supported."));
}

QList<QString> ScalarFieldsOnFrame::Removals(const ScalarFields& source) const
{
    QList<QString> removals;
    // A field whose type differs counts as a removal, because the assignment replaces its
    // component instead of converting it. The source is asked for its field only after Contains
    // has confirmed the name.
    for (const QString& name : GetNames())
        if (!source.Contains(name) || !Get(name)->HasSameType(*source.Get(name)))
            removals.append(name);
    return removals;
}

void ScalarFieldsOnFrame::MoveIn(ScalarFields& other)
{
    // This must precede MoveFrom, which empties the other container: a refusal from the assignment
    // further down would come too late to leave it untouched.
    VerifySynchronisable(other);
    // A plain container holds the fields in between; the assignment copies their values into the
    // frame, and the originals end with this scope.
    ScalarFields moved;
    moved.MoveFrom(std::move(other));
    *this = moved;
}

// Declared so that assigning one view to another copies fields; the implicit operator would also
// rebind m_frame and m_z. The cast selects the overload for the base class, without which this
// function would call itself.
ScalarFieldsOnFrame& ScalarFieldsOnFrame::operator=(const ScalarFieldsOnFrame& source)
{
    *this = static_cast<const ScalarFields&>(source);
    return *this;
}

unsigned int ScalarFieldsOnFrame::size() const
{
    unsigned int count = 0;
    const unsigned int components = m_frame->GetNumberOfComponents();
    for (unsigned int i = 0; i < components; ++i)
        if (IsTypedScalar(m_frame->GetComponentName(int(i))))
            ++count;
    return count;
}

bool ScalarFieldsOnFrame::empty() const
{
    return size() == 0;
}

std::shared_ptr<ScalarFieldVariant> ScalarFieldsOnFrame::operator[](const QString& name)
{
    return Get(name);
}

std::shared_ptr<const ScalarFieldVariant> ScalarFieldsOnFrame::operator[](const QString& name) const
{
    return Get(name);
}

ScalarFieldMap::const_iterator ScalarFieldsOnFrame::begin() const
{
    // The check runs in end() as well, and each run lists and sorts the frame's names, so a loop
    // that calls end() on every turn pays for it every time.
    ThrowOnIntegrityCheckFailure();
    return Table().begin();
}

ScalarFieldMap::iterator ScalarFieldsOnFrame::begin()
{
    ThrowOnIntegrityCheckFailure();
    return Table().begin();
}

ScalarFieldMap::const_iterator ScalarFieldsOnFrame::end() const
{
    ThrowOnIntegrityCheckFailure();
    return Table().end();
}

ScalarFieldMap::iterator ScalarFieldsOnFrame::end()
{
    ThrowOnIntegrityCheckFailure();
    return Table().end();
}

Math::Size2T<unsigned int> ScalarFieldsOnFrame::GetSizeOfScalarFields() const
{
    return Math::Size2T<unsigned int>(m_frame->GetSizeX(), m_frame->GetSizeY());
}

unsigned int ScalarFieldsOnFrame::GetCount() const
{
    return size();
}

bool ScalarFieldsOnFrame::Contains(const QString& name) const
{
    return ContainsScalarField(*m_frame, Latin1(name));
}

std::shared_ptr<ScalarFieldVariant> ScalarFieldsOnFrame::Get(const QString& name)
{
    return GetScalarField(*m_frame, Latin1(name), m_z);
}

std::shared_ptr<const ScalarFieldVariant> ScalarFieldsOnFrame::Get(const QString& name) const
{
    return GetScalarField(*m_frame, Latin1(name), m_z);
}

std::shared_ptr<ScalarFieldVariant> ScalarFieldsOnFrame::AddCopy(const QString& name, const ScalarFieldVariant& field)
{
    const Math::Size2T<unsigned int> size = GetSizeOfScalarFields();
    RTE_VERIFY(field.GetWidth() == size.width && field.GetHeight() == size.height,
               QStringLiteral("Source scalar field has wrong size."));
    // A present component is written in place, so its other planes keep their values; only a new
    // name creates a component.
    if (Contains(name))
        Get(name)->DeepCopyFrom(field);
    else
        CopyScalarFieldToFrameTypedScalar(field, *m_frame, Latin1(name), m_z);
    // The field is read back from the frame, so callers receive one that refers to the frame's
    // plane and not the object they passed in.
    std::shared_ptr<ScalarFieldVariant> added = Get(name);
    Table()[name] = added;
    return added;
}

std::shared_ptr<ScalarFieldVariant> ScalarFieldsOnFrame::Add(const QString& name, ScalarFieldVariant&& field)
{
    // A named rvalue reference is an lvalue and AddCopy only reads it, so the caller's field keeps
    // its data and scale.
    return AddCopy(name, field);
}

// Reuses a present field of type T, replaces one of another type, or creates a new one. In the
// first case only the values of plane m_z change and the scale stays; in the other two the field
// starts with a plain scale.
template <class T>
std::shared_ptr<ScalarFieldVariant> ScalarFieldsOnFrame::AddTyped(const QString& name, T fill)
{
    const std::string componentName = GetTypedScalarName(Latin1(name));
    if (Contains(name)) {
        std::shared_ptr<ScalarFieldVariant> present = Get(name);
        if (auto typed = CastScalarFieldTo<T>(present)) {
            typed->GetDataT().Fill(fill);
            Table()[name] = present;
            return present;
        }
        // A component spans every plane: replacing it is refused as removing it is.
        RTE_VERIFY(m_frame->GetSizeZ() == 1, multiPlaneRemoval);
        // The field in present refers to this component and must not be used beyond this point;
        // the table's entry goes for the same reason.
        m_frame->RemoveComponentByName(componentName);
        Table().erase(name);
    }
    // The component spans all planes, while the fill below reaches plane m_z alone.
    m_frame->AddComponent(componentName, BufferApi::GetDataType<T>());
    // The Get overrides of this class hide the base's Get template, so it has to be named with its
    // class.
    std::shared_ptr<ScalarField<T>> added = ScalarFields::Get<T>(name);
    added->GetDataT().Fill(fill);
    added->SetScaleI(Mv::LinearScale(1.0, 0.0, QString(), QString()));
    Table()[name] = added;
    return added;
}

std::shared_ptr<ScalarFieldVariant> ScalarFieldsOnFrame::Add(BufferApi::E_DataType type, const QString& name,
                                                             void* data)
{
    RTE_VERIFY(!data, QStringLiteral("ScalarFieldsOnFrame::Add does not allow transfer of ownership."));
    return DispatchPixelType(type, QStringLiteral("Unsupported scalar data type"),
                             [&](auto tag) -> std::shared_ptr<ScalarFieldVariant> {
                                 using T = typename decltype(tag)::type;
                                 return AddTyped<T>(name, T(0));
                             });
}

std::shared_ptr<ScalarFieldVariant> ScalarFieldsOnFrame::Add(const QString& name,
                                                             std::unique_ptr<ScalarFieldVariant> field)
{
    RTE_EXPECTS(field);
    return AddCopy(name, *field);
}

std::shared_ptr<ScalarFieldVariant> ScalarFieldsOnFrame::Add(const QString& name, const ScalarFieldVariant& field)
{
    return AddCopy(name, field);
}

std::shared_ptr<ScalarField<float>> ScalarFieldsOnFrame::Add(const QString& name, float value)
{
    // AddTyped<float> returns a float field on every path, so this cast matches its type.
    return CastScalarFieldTo<float>(AddTyped<float>(name, value));
}

std::shared_ptr<ScalarField<float>> ScalarFieldsOnFrame::Add(const QString& name)
{
    return Add(name, 0.0f);
}

void ScalarFieldsOnFrame::Set(const QString& name, const ScalarFieldVariant& source)
{
    Get(name)->DeepCopyFrom(source);
}

void ScalarFieldsOnFrame::Rename(const QString& oldName, const QString& newName)
{
    // Tested first, so renaming a present field to its own name is refused too.
    RTE_VERIFY(!Contains(newName), QStringLiteral("Scalar field already contains item of the new name."));
    const int index = m_frame->GetComponentIndex(GetTypedScalarName(Latin1(oldName)));
    // An unknown old name is ignored silently, even when the new name is empty, because that test
    // comes later.
    if (index == -1)
        return;
    RTE_VERIFY(!newName.isEmpty(), QStringLiteral("Empty scalar field names are not allowed."));
    m_frame->RenameComponent(index, GetTypedScalarName(Latin1(newName)));
    Table().erase(oldName);
    Table()[newName] = Get(newName);
}

void ScalarFieldsOnFrame::Remove(const QString& name)
{
    const std::string componentName = GetTypedScalarName(Latin1(name));
    if (m_frame->GetComponentIndex(componentName) != -1) {
        RTE_VERIFY(m_frame->GetSizeZ() == 1, multiPlaneRemoval);
        try {
            // If this throws, the table's entry is still there, matching a component that was not
            // removed; the new exception adds the field's name to the message.
            m_frame->RemoveComponentByName(componentName);
        } catch (const RTE::Exception& e) {
            RTE_THROW(RTE::Exception, QStringLiteral("Removing scalar field '") + name +
                                          QStringLiteral("' from frame failed: ") + e.message());
        }
    }
    // Runs for an absent component too, so a name that was removed directly from the frame can be
    // cleared from the table.
    Table().erase(name);
}

void ScalarFieldsOnFrame::Clear()
{
    // Checked up front, so a frame of several planes refuses even when it has no typed scalars.
    RTE_VERIFY(m_frame->GetSizeZ() == 1,
               QStringLiteral("Clearing scalar fields of multi-plane-frames is not supported."));
    for (const QString& name : GetNames())
        Remove(name);
    // Drops entries whose components had already left the frame and which GetNames therefore did
    // not list.
    Table().clear();
}

QList<QString> ScalarFieldsOnFrame::GetNames() const
{
    QList<QString> names;
    const unsigned int components = m_frame->GetNumberOfComponents();
    for (unsigned int i = 0; i < components; ++i) {
        const std::string componentName = m_frame->GetComponentName(int(i));
        if (IsTypedScalar(componentName))
            names.append(QString::fromLatin1(componentName.substr(3)));
    }
    // Components come in frame order; sorting gives the order of ScalarFieldMap, which the list
    // comparison in ThrowOnIntegrityCheckFailure relies on.
    std::sort(names.begin(), names.end());
    return names;
}

ScalarFieldMap ScalarFieldsOnFrame::GetMapping() const
{
    // Built from the frame and not from the table, so it works even while iteration is refused.
    // GetScalarField is called directly because the const Get would yield fields that cannot be
    // changed.
    ScalarFieldMap mapping;
    for (const QString& name : GetNames())
        mapping[name] = GetScalarField(*m_frame, Latin1(name), m_z);
    return mapping;
}

void ScalarFieldsOnFrame::VerifyAdd(const QString& name, BufferApi::E_DataType type,
                                    const Math::Size2T<unsigned int>& size) const
{
    const Math::Size2T<unsigned int> frameSize = GetSizeOfScalarFields();
    RTE_VERIFY(size.width == frameSize.width && size.height == frameSize.height,
               QStringLiteral("Source scalar field has wrong size."));
    if (Contains(name))
        RTE_VERIFY(int(Get(name)->GetDataType()) == int(type), QStringLiteral("bad scalar field cast"));
    else
        RTE_VERIFY(m_z < m_frame->GetSizeZ(), QStringLiteral("Invalid plane index ") + QString::number(m_z));
}

ScalarFieldMap ScalarFieldsOnFrame::FieldsToMove() const
{
    ScalarFieldMap copies;
    for (const auto& [name, field] : GetMapping())
        copies[name] = field->CreateCopy();
    return copies;
}

void ScalarFieldsOnFrame::ThrowOnIntegrityCheckFailure() const
{
    // The base's GetNames is called by its class name to read the table; the override would
    // compare the frame with itself. Only names are compared, so a component replaced under the
    // same name passes.
    RTE_VERIFY(GetNames() == ScalarFields::GetNames(),
               QStringLiteral("Inconsistent scalar fields beween DataObjects and I_Frame."));
}

} // namespace Private

} // namespace DataObjects
