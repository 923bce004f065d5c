/*
 * Presents chosen elements of other sets as one set by keeping a list of set pointers, each with
 * an index. Appending checks the set's type and adds an entry. A load or query turns the virtual
 * index into an entry and passes the call to that entry's set with the entry's own index; loaded
 * buffers and attributes are then marked with both places. The entries share ownership of their
 * sets, so a set lives at least as long as an entry names it. Storing or appending a buffer
 * throws, while source mapping and settings writes are ignored.
 */
#include "Cohort/C_VirtualSet.h"

#include "Cohort/ResizeImageToFrameSize.h"
#include "Cohort/SetFileDesc.h"
#include "Cohort/SetProvenance.h"

#include "Keel/Exception.h"
#include "Keel/Settings.h"
#include "Tessera/DataObjectFromBuffer.h"
#include "Tessera/SetTypeIds.h"
#include "Tessera/Variant.h"

#include <QFileInfo>

#include <utility>

namespace SetApi {

namespace {

struct VirtualType
{
    // Held by address, so building the table copies no string during static initialization; the
    // text is read only when FindType runs.
    const QString* identifier;
    I_Set::E_SetType type;
};

const VirtualType VirtualTypes[] = {
    {&DataObjects::SetTypeIds::Recording, I_Set::SET_TYPE_RECORDING},
    {&DataObjects::SetTypeIds::Image, I_Set::SET_TYPE_IMAGE},
    {&DataObjects::SetTypeIds::Vector, I_Set::SET_TYPE_VECTOR},
    {&DataObjects::SetTypeIds::Plot, I_Set::SET_TYPE_PLOT},
};

const VirtualType* FindType(const QString& identifier)
{
    for (const VirtualType& type : VirtualTypes) {
        if (identifier == *type.identifier)
            return &type;
    }
    return nullptr;
}

} // namespace

C_VirtualSet::C_VirtualSet(const QString& typeIdentifier, const QString& path)
    : m_typeIdentifier(typeIdentifier), m_path(path)
{
    // GetSetType dereferences the result of the same lookup without a test, so an identifier that
    // is not in the table has to be refused here.
    RTE_VERIFY(FindType(typeIdentifier) != nullptr, QStringLiteral("Unsupported set type identifier!"));
}

C_VirtualSet::~C_VirtualSet() = default;

bool C_VirtualSet::isIndexValid(unsigned int index) const
{
    return index < unsigned(m_entries.size());
}

bool C_VirtualSet::isValidSetType(const QString& typeIdentifier) const
{
    if (isImageLikeSetType(m_typeIdentifier))
        return isImageLikeSetType(typeIdentifier);
    return typeIdentifier == m_typeIdentifier;
}

void C_VirtualSet::AppendSetAndIndex(std::shared_ptr<I_Set> set, unsigned int index)
{
    // Has to come first, as the type check below already dereferences the pointer.
    RTE_EXPECTS(set != nullptr);
    RTE_VERIFY(isValidSetType(set->GetTypeIdentifier()), QStringLiteral("Wrong set type!"));
    // Only the pointer and the number are kept. The element is requested from its set again at
    // each load, as nothing is cached here.
    m_entries.append(Entry{std::move(set), index});
}

void C_VirtualSet::createMultiSetAsSingleSetAttributes()
{
    // Read at each LoadBuffer, so buffers handed out earlier stay as they are; GetAttributes does
    // not consult it.
    m_multiSetAsSingleSet = true;
}

QString C_VirtualSet::GetTypeIdentifier() const
{
    return m_typeIdentifier;
}

QString C_VirtualSet::GetPath() const
{
    return m_path;
}

QString C_VirtualSet::GetTitle() const
{
    return QFileInfo(m_path).fileName();
}

bool C_VirtualSet::IsOpen() const
{
    return true;
}

void C_VirtualSet::StoreBuffer(const BufferApi::I_Buffer*, unsigned int)
{
    RTE_THROW(RTE::Exception, QStringLiteral("Virtual sets can not be stored!"));
}

void C_VirtualSet::AppendBuffer(const BufferApi::I_Buffer*)
{
    RTE_THROW(RTE::Exception, QStringLiteral("A buffer can not be appended to a virtual set!"));
}

std::unique_ptr<BufferApi::I_Buffer> C_VirtualSet::LoadBuffer(unsigned int index) const
{
    RTE_VERIFY(isIndexValid(index), QStringLiteral("Invalid index!"));
    // If entry 2 holds set A and index 7, LoadBuffer(2) fetches element 7 of A, then records this
    // set's path with 2 as the current place and A's path with 7 as the source. The entry is a
    // copy, so it keeps A alive until the attributes are assigned.
    const Entry entry = m_entries.at(index);
    std::unique_ptr<BufferApi::I_Buffer> buffer = entry.set->LoadBuffer(entry.index);
    RTE_VERIFY(buffer != nullptr, QStringLiteral("Unable to load buffer!"));
    AssignCurrentSetAttributes(*buffer, m_path, index, GetTypeIdentifier());
    const SetFileDesc source(entry.set->GetPath(), entry.index);
    AssignSourceSetAttributes(*buffer, source);
    if (m_multiSetAsSingleSet)
        AssignMultiSetAsSingleSetAttributes(*buffer, source);
    return buffer;
}

std::unique_ptr<DataObjects::Variant> C_VirtualSet::load(unsigned int index) const
{
    // Goes through LoadBuffer, so the index check and the attributes come before the conversion.
    return DataObjects::GetDataObjectFromBuffer(LoadBuffer(index));
}

std::unique_ptr<DataObjects::ImageVariant> C_VirtualSet::loadPlane(unsigned int index, unsigned int frame,
                                                                   unsigned int plane) const
{
    return ExtractPlaneFromBuffer(LoadBuffer(index), frame, plane);
}

DataObjects::BufferStructureInformation C_VirtualSet::GetBufferStructureInformation(unsigned int index) const
{
    RTE_VERIFY(isIndexValid(index), QStringLiteral("Invalid index!"));
    const Entry& entry = m_entries.at(index);
    // Passed on as the entry's set gives it, with no mention of the virtual set.
    return entry.set->GetBufferStructureInformation(entry.index);
}

DataObjects::GlobalAndFrameAttributes C_VirtualSet::GetAttributes(unsigned int index) const
{
    RTE_VERIFY(isIndexValid(index), QStringLiteral("Invalid index!"));
    const Entry entry = m_entries.at(index);
    DataObjects::GlobalAndFrameAttributes attributes = entry.set->GetAttributes(entry.index);
    AssignCurrentSetAttributes(attributes.global, m_path, index, GetTypeIdentifier());
    AssignSourceSetAttributes(attributes.global, SetFileDesc(entry.set->GetPath(), entry.index));
    return attributes;
}

bool C_VirtualSet::isEmpty() const
{
    return m_entries.isEmpty();
}

unsigned int C_VirtualSet::getSize() const
{
    return static_cast<unsigned int>(m_entries.size());
}

void C_VirtualSet::GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const
{
    count = getSize();
    // Positions in the virtual set, not the entries' own indices: three entries give 3, 0 and 2.
    lowest = 0;
    highest = count - 1;
}

void C_VirtualSet::SetSourceMapping(unsigned int, unsigned int, unsigned int) {}

void C_VirtualSet::SetSourceName(const QString&) {}

I_Set::E_SetType C_VirtualSet::GetSetType() const
{
    return FindType(m_typeIdentifier)->type;
}

// The size is read from the entry list at each call, so there is nothing to refresh.
void C_VirtualSet::updateSize() {}

bool C_VirtualSet::IsVirtualDataSet() const
{
    return true;
}

void C_VirtualSet::writeSettings(E_SettingsType, const Storage::Settings&, const QString&, bool) {}

std::unique_ptr<Storage::Settings> C_VirtualSet::readSettings(E_SettingsType, const QString&) const
{
    // Throws for every type and context; hasSettings returns false for them all, so a caller that
    // asks first does not get here.
    RTE_THROW(RTE::Exception, QStringLiteral("It is not possible to read settings from the set."));
}

bool C_VirtualSet::hasSettings(E_SettingsType, const QString&) const
{
    return false;
}

// The entries stay, so the set can still be loaded from and IsOpen remains true.
void C_VirtualSet::Close() {}

} // namespace SetApi
