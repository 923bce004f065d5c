/*
 * Stands in for a set where there is none, so callers get an object to ask and not a null pointer.
 * Queries about state answer with fixed values or with parts of the stored path, while access to
 * data ends in an exception. No method here touches the disk or changes the path.
 */
#include "Cohort/C_NullSet.h"

#include "Keel/Exception.h"
#include "Tessera/SetTypeIds.h"

#include <QFileInfo>

namespace SetApi {

C_NullSet::C_NullSet() = default;

// The path is kept as given, without a check, and later serves the title and the error text.
C_NullSet::C_NullSet(const QString& path) : m_path(path) {}

C_NullSet::C_NullSet(const C_NullSet& other) = default;
C_NullSet& C_NullSet::operator=(const C_NullSet& other) = default;
C_NullSet::~C_NullSet() = default;

QString C_NullSet::GetTypeIdentifier() const
{
    return DataObjects::SetTypeIds::NullSet;
}

QString C_NullSet::GetPath() const
{
    return m_path;
}

// The part after the last slash: /data/run1 gives run1, while a path ending in a slash gives an
// empty title.
QString C_NullSet::GetTitle() const
{
    return QFileInfo(m_path).fileName();
}

bool C_NullSet::IsOpen() const
{
    return false;
}

void C_NullSet::StoreBuffer(const BufferApi::I_Buffer*, unsigned int)
{
    RefuseWithoutData();
}

void C_NullSet::AppendBuffer(const BufferApi::I_Buffer*)
{
    RefuseWithoutData();
}

std::unique_ptr<BufferApi::I_Buffer> C_NullSet::LoadBuffer(unsigned int) const
{
    RefuseWithoutData();
}

void C_NullSet::store(const DataObjects::Variant&, unsigned int)
{
    RefuseWithoutData();
}

void C_NullSet::append(const DataObjects::Variant&)
{
    RefuseWithoutData();
}

std::unique_ptr<DataObjects::Variant> C_NullSet::load(unsigned int) const
{
    RefuseWithoutData();
}

std::unique_ptr<DataObjects::ImageVariant> C_NullSet::loadPlane(unsigned int, unsigned int, unsigned int) const
{
    RefuseWithoutData();
}

// Throws the same text that C_FileListSet uses when it finds no file, and so does not name the
// path.
DataObjects::BufferStructureInformation C_NullSet::GetBufferStructureInformation(unsigned int) const
{
    RTE_THROW(RTE::Exception, QStringLiteral("No buffer found in the set."));
}

DataObjects::GlobalAndFrameAttributes C_NullSet::GetAttributes(unsigned int) const
{
    RefuseWithoutData();
}

// Lowest and highest are 0 here too, so a caller must test count before it treats 0 as a valid
// index.
void C_NullSet::GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const
{
    count = 0;
    lowest = 0;
    highest = 0;
}

// Answers 1 whatever the index, and does not throw as the data methods do.
unsigned int C_NullSet::GetSourceIndex(unsigned int) const
{
    return 1;
}

void C_NullSet::removeItem(unsigned int)
{
    RTE_THROW(RTE::Exception, QStringLiteral("The method is not implemented."));
}

void C_NullSet::removeItemRange(unsigned int, unsigned int)
{
    RTE_THROW(RTE::Exception, QStringLiteral("The method is not implemented."));
}

void C_NullSet::Close() {}

// The name is dropped without an error, unlike data passed to store or append.
void C_NullSet::LoadCallback_Set(const std::string&) {}

void C_NullSet::ViewCallback_Set(const std::string&) {}

// As it never returns, the load methods need no return value after calling it. For a
// default-constructed set the message ends after the colon.
void C_NullSet::RefuseWithoutData() const
{
    RTE_THROW(RTE::Exception, QStringLiteral("Null set without data: ") + m_path);
}

} // namespace SetApi
