/*
 * Presents numbered buffer files in a folder as a set that can be read but not written. C_FileList
 * scans the folder into a map from index to file name, and C_FileListSet answers size, range and
 * path from it. Buffers and headers are not cached: each request looks up a path through GetNext
 * and reads that file. The map changes only when the list is made or updateSize is called, so
 * files added later stay unseen until then.
 */
#include "Cohort/C_FileListSet.h"

#include "Cohort/C_SetUtilities.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/BufferStructureInformation.h"

#include <QFileInfo>

#include <climits>
#include <string_view>

namespace SetApi {

namespace {

const QString NotImplemented = QStringLiteral("The method or operation is not implemented.");

// Being noreturn, it lets the methods below that have a return type end without a return
// statement.
[[noreturn]] void Refuse()
{
    RTE_THROW(RTE::Exception, NotImplemented);
}

} // namespace

// File list

C_FileList::C_FileList(const QString& folder, const QString& prefix, const QString& extension)
    : m_folder(folder), m_prefix(prefix), m_extension(extension)
{
    UpdateFileList();
}

C_FileList::~C_FileList() = default;

// Rebuilds the map from nothing under the lock, so a GetNext on another thread sees the old list
// or the new one, never a half-filled one.
void C_FileList::UpdateFileList()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The limits start at the wrong ends so that the first accepted file sets both of them.
    m_lowest = UINT_MAX;
    m_highest = 0;
    m_files.clear();
    const QString pattern = m_prefix + QStringLiteral(".*\\.") + m_extension;
    for (const QString& path : RTE::FileSystem::GetFiles(m_folder, pattern, false, false)) {
        const QString name = QFileInfo(path).fileName();
        // The prefix is cut off by length and not compared again, so a name whose prefix differs
        // in case still yields its number. Latin-1 uses one byte per QString unit, which keeps
        // both lengths in step.
        const QByteArray rest = name.toLatin1().mid(m_prefix.toLatin1().size());
        int number = 0;
        if (!C_SetUtilities::LeadingNumber(std::string_view(rest.constData(), std::size_t(rest.size())), number) ||
            number < 1)
            continue;
        // Number 12 becomes index 11. The test for numbers below 1 has to come first, since 0
        // would turn into -1 and wrap to the largest unsigned value.
        const auto index = static_cast<unsigned int>(number - 1);
        // Two names with the same number, such as 1 and 01 after the prefix, share one entry: the
        // later one listed replaces the earlier, and the size counts them once.
        m_files[index] = name;
        m_lowest = std::min(m_lowest, index);
        m_highest = std::max(m_highest, index);
    }
    // Without this an empty list would report UINT_MAX as its lowest index. A list whose sole file
    // has index 0 gives the same limits, so the size is what tells them apart.
    if (m_files.empty())
        m_lowest = m_highest = 0;
}

// Moves index forward to the file it found, which lets a caller walk over gaps by adding 1 after
// each hit. With files at 0 and 4, asking for 1 gives index 4.
bool C_FileList::GetNext(unsigned int& index, QString& path)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The next entry is looked up, not walked to, so a far number costs nothing.
    const auto found = m_files.lower_bound(index);
    // Past the last file index still moves on by one, so with a highest index of 4 a request for 5
    // returns false and leaves 6. The path is not touched.
    if (found == m_files.end()) {
        index = m_files.empty() || index > m_highest ? index + 1 : m_highest + 1;
        return false;
    }
    index = found->first;
    path = m_folder + QStringLiteral("/") + found->second;
    return true;
}

// Counts files, not the span of indices: files at 0 and 4 give 2 while the maximum is 4.
unsigned int C_FileList::GetSize() const
{
    return static_cast<unsigned int>(m_files.size());
}

unsigned int C_FileList::GetMinimum() const
{
    return m_lowest;
}

unsigned int C_FileList::GetMaximum() const
{
    return m_highest;
}

QString C_FileList::GetFolderName() const
{
    return m_folder;
}

// File-list set

C_FileListSet::C_FileListSet(std::unique_ptr<C_FileList> list) : m_list(std::move(list))
{
    // The other methods use m_list without testing it, so a null list has to be stopped here.
    RTE_VERIFY(m_list != nullptr, QStringLiteral("A file-list set needs a file list."));
}

C_FileListSet::~C_FileListSet() = default;

QString C_FileListSet::GetPath() const
{
    return m_list->GetFolderName();
}

bool C_FileListSet::IsOpen() const
{
    return true;
}

std::unique_ptr<BufferApi::I_Buffer> C_FileListSet::LoadBuffer(unsigned int index) const
{
    unsigned int found = index;
    QString path;
    // GetNext skips gaps, so the comparison is needed to keep a missing index from silently
    // loading the next file. With files at 0 and 4, a request for 2 finds 4 and is refused.
    if (m_list->GetNext(found, path) && found == index) {
        try {
            std::unique_ptr<BufferApi::I_Buffer> buffer(
                BufferApi::ImportBuffer(RTE::FileSystem::FixPath(path), BufferApi::FileParameters()));
            // A null result is not returned but falls through to the same exception as a failed
            // import.
            if (buffer)
                return buffer;
        } catch (...) {
            // Every failure is told by the one message below.
        }
    }
    RTE_THROW(RTE::Exception, QStringLiteral("invalid index"));
}

// Unlike LoadBuffer it accepts the file found after a gap, so with files at 0 and 4 index 2
// describes file 4. The sizes, frame count and version come back through the references.
std::unique_ptr<BufferApi::I_Buffer> C_FileListSet::headerOf(unsigned int index, bool withAttributes,
                                                             unsigned int& sizeX, unsigned int& sizeY,
                                                             unsigned int& sizeZ, unsigned int& frameCount,
                                                             QVersionNumber& version) const
{
    unsigned int found = index;
    QString path;
    if (!m_list->GetNext(found, path))
        RTE_THROW(RTE::Exception, QStringLiteral("No buffer found in the set."));
    std::unique_ptr<BufferApi::I_Buffer> header(BufferApi::GetImportInformation(
        RTE::FileSystem::FixPath(path), sizeX, sizeY, sizeZ, frameCount, withAttributes, version));
    // GetBufferStructureInformation and GetAttributes rely on this check and use the header
    // without testing it again.
    if (!header || header->GetNumberOfFrames() == 0)
        RTE_THROW(RTE::Exception, QStringLiteral("The buffer file holds no frame: ") + path);
    return header;
}

// Joins two sources: sizes, frame count and version come from the import information, the
// remaining fields from the header buffer. The layout is copied field by field so that its own
// sizes do not replace those already read.
DataObjects::BufferStructureInformation C_FileListSet::GetBufferStructureInformation(unsigned int index) const
{
    DataObjects::BufferStructureInformation structure;
    QVersionNumber version;
    const auto header =
        headerOf(index, false, structure.sizeX, structure.sizeY, structure.sizeZ, structure.frameCount, version);
    structure.fileVersion = version;
    const DataObjects::BufferStructureInformation layout = DataObjects::GetBufferStructureInformationForBuffer(*header);
    structure.dataType = layout.dataType;
    structure.hasMask = layout.hasMask;
    structure.isVector = layout.isVector;
    structure.isVector3C = layout.isVector3C;
    structure.gridX = layout.gridX;
    structure.gridY = layout.gridY;
    structure.gridZ = layout.gridZ;
    structure.isImage = layout.isImage;
    return structure;
}

DataObjects::GlobalAndFrameAttributes C_FileListSet::GetAttributes(unsigned int index) const
{
    unsigned int sizeX = 0;
    unsigned int sizeY = 0;
    unsigned int sizeZ = 0;
    unsigned int frames = 0;
    QVersionNumber version;
    // True asks for the attributes too. The sizes and version are needed just for the call and are
    // dropped.
    const auto header = headerOf(index, true, sizeX, sizeY, sizeZ, frames, version);
    DataObjects::GlobalAndFrameAttributes attributes;
    attributes.global = DataObjects::AttributesContainer(DataObjects::BufferAttributes(*header));
    // Entry f of the list belongs to frame f of the header.
    for (unsigned int f = 0; f < header->GetNumberOfFrames(); ++f)
        attributes.frames.emplace_back(DataObjects::BufferAttributes(*header->GetFrame(f)));
    return attributes;
}

bool C_FileListSet::isEmpty() const
{
    return m_list->GetSize() == 0;
}

unsigned int C_FileListSet::getSize() const
{
    return m_list->GetSize();
}

void C_FileListSet::GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const
{
    count = m_list->GetSize();
    lowest = m_list->GetMinimum();
    highest = m_list->GetMaximum();
}

void C_FileListSet::updateSize()
{
    m_list->UpdateFileList();
}

// Nothing is held open between calls, so there is nothing to release, and the set still reports
// itself open and can be read afterwards.
void C_FileListSet::Close() {}

// Throws even for a plain query, so code that handles sets of mixed kinds must expect an exception
// when it asks this one for its type.
QString C_FileListSet::GetTypeIdentifier() const
{
    Refuse();
}

QString C_FileListSet::GetTitle() const
{
    Refuse();
}

void C_FileListSet::StoreBuffer(const BufferApi::I_Buffer*, unsigned int)
{
    Refuse();
}

void C_FileListSet::AppendBuffer(const BufferApi::I_Buffer*)
{
    Refuse();
}

void C_FileListSet::SetSourceMapping(unsigned int, unsigned int, unsigned int)
{
    Refuse();
}

void C_FileListSet::SetSourceName(const QString&)
{
    Refuse();
}

QString C_FileListSet::GetSourceSet() const
{
    Refuse();
}

unsigned int C_FileListSet::GetSourceIndex(unsigned int) const
{
    Refuse();
}

I_Set::E_SetType C_FileListSet::GetSetType() const
{
    Refuse();
}

bool C_FileListSet::WriteSetFile()
{
    Refuse();
}

bool C_FileListSet::IsVirtualDataSet() const
{
    Refuse();
}

bool C_FileListSet::SetPackTypeWord(BufferApi::BufferPackType_t)
{
    Refuse();
}

bool C_FileListSet::SetPackTypeFloat(BufferApi::BufferPackType_t)
{
    Refuse();
}

void C_FileListSet::removeItem(unsigned int)
{
    Refuse();
}

// The message differs from the one of Refuse, which matters to code that compares texts.
void C_FileListSet::removeItemRange(unsigned int, unsigned int)
{
    RTE_THROW(RTE::Exception, QStringLiteral("The method is not implemented."));
}

} // namespace SetApi
