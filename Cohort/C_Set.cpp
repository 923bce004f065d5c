/*
 * Keeps a folder of numbered buffer files as an indexed set, with its parameters in a settings
 * file beside the folder, and registers the kinds of set stored this way with the factory.
 * Lookups, removals and copies share one map from index to file name, filled by a folder listing
 * on first use. A recursive mutex guards it, because methods holding the lock call others that
 * take it again. Setters go through changed, which writes the settings file at once unless a write
 * is already pending. Removals note an emptied set, which Close and the destructor turn into a
 * folder set if it is still empty.
 */
#include "Cohort/C_Set.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/DataObjectSerialization/LoadBufferLibFile.h"
#include "Cohort/DataObjectSerialization/StoreBufferLibFile.h"
#include "Cohort/ResizeImageToFrameSize.h"
#include "Cohort/SetFilesLog.h"
#include "Cohort/SetProvenance.h"
#include "Cohort/SetReplacement.h"
#include "Cohort/SetTools.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileNameOps.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/WholeRead.h"
#include "Keel/SettingsDocument.h"
#include "Keel/TimeFormatter.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/PathValueAttributes.h"
#include "Tessera/AllValuesValid.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/DataLinesWithReferenceFromBuffer.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/SetTypeIds.h"
#include "Tessera/Trace.h"
#include "Tessera/VectorBuffer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <cctype>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>

namespace SetApi {

namespace {

// Characters outside Latin-1 do not survive the conversion, so it suits plain text such as the
// time string handed to SetTime.
std::string Latin1(const QString& text)
{
    return text.toLatin1().toStdString();
}

// The bytes of the first character of a UTF-8 name.
std::size_t FirstCharacterLength(std::string_view name)
{
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the count runs on over them:
    // "B00001" gives 1, a name starting with the bytes C3 A9 gives 2, an empty name gives 0.
    std::size_t length = name.empty() ? 0 : 1;
    while (length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

// "B" and the index counted from 1 in at least five digits: the start of a buffer file's name.
QString BufferFileNumber(unsigned int index)
{
    // The index is widened before 1 is added, so the highest unsigned value does not wrap to 0.
    // Index 0 gives "B00001" and index 123456 gives "B123457".
    return QStringLiteral("B%1").arg(qulonglong(index) + 1, 5, 10, QLatin1Char('0'));
}

// Expects the suffix without its dot and ignores case, so "im7" and "IM7" both match.
bool IsBufferFileSuffix(std::string_view suffix)
{
    // The comparison below reads exactly three characters, so any other length has to be turned
    // away first.
    if (suffix.size() != 3)
        return false;
    for (const char* known : {"DEZ", "IMG", "IM7", "VEC", "VC7"}) {
        // toupper is undefined for negative values other than EOF, which a plain char above 127
        // can have, hence the casts.
        if (std::toupper(static_cast<unsigned char>(suffix[0])) == known[0] &&
            std::toupper(static_cast<unsigned char>(suffix[1])) == known[1] &&
            std::toupper(static_cast<unsigned char>(suffix[2])) == known[2])
            return true;
    }
    return false;
}

} // namespace

I_FileBasedSet::~I_FileBasedSet() = default;

// Construction

C_Set::C_Set(const QString& path, const QString& title, I_Set::E_SetType type)
    : m_path(C_SetUtilities::PrepareSetName(path))
{
    // Past the check, a folder there is empty or the set's own: only a set's files are cleared.
    Private::RefuseSetPlace(m_path);
    RTE::FileSystem::CreateDirectory(m_path, "Set");
    m_folder = RTE::FileSystem::HeldFolder(m_path);
    // While a write is marked pending, changed does nothing, so the three setters below only fill
    // m_parameters and the file is written once instead of three times.
    m_setFilePending = true;
    SetType(type);
    SetTitle(title);
    SetTime(Latin1(C_SetUtilities::GetCurrentSetTime()));
    // The set file goes first: a set whose file cannot be written keeps the items it holds.
    C_SetUtilities::WriteSettingsOrThrow(GetFullName(), m_parameters, GetFullName());
    // Reached only when the write did not throw. Once the pending mark is cleared, each accepted
    // change writes the file by itself.
    m_open = true;
    m_setFilePending = false;
    C_SetUtilities::ClearSetDirectory(m_path);
}

C_Set::C_Set(const QString& path) : m_path(C_SetUtilities::PrepareSetName(path))
{
    // The parameters and the folder held are of one set, the old one or the new one should a store
    // replace it meanwhile.
    m_folder = RTE::FileSystem::ReadSetWhole(m_path, [this] {
        // Each run of the lambda starts from default parameters, so nothing read in an earlier run
        // can mix with the keys of another set.
        m_parameters = C_DataSetParameter();
        C_SetUtilities::ReadSetGroupVariables(GetFullName(), m_parameters);
        return RTE::FileSystem::HeldFolder(m_path);
    });
    m_open = true;
}

C_Set::~C_Set()
{
    // An exception leaving a destructor would end the program, and isEmpty raises when the set on
    // disk was replaced.
    try {
        // m_emptied alone does not decide: a store or copy after the removal may have filled the
        // set again.
        if (m_emptied && isEmpty())
            SetType(SET_TYPE_FOLDER);
        // Returns at once when SetType has just written the file; it does work when that write or
        // an earlier one failed.
        if (!C_Set::WriteSetFile())
            Private::LogUnwrittenFile(GetFullName());
    } catch (...) {
        // A destructor reports nothing; Close is the call that reports.
    }
}

std::unique_ptr<C_Set> C_Set::Create(const QString& path, const QString& title, I_Set::E_SetType type)
{
    return std::make_unique<C_Set>(path, title, type);
}

std::unique_ptr<C_Set> C_Set::Open(const QString& path)
{
    return std::make_unique<C_Set>(path);
}

// Identity

QString C_Set::GetTypeIdentifier() const
{
    namespace Ids = DataObjects::SetTypeIds;
    // The order of the tests decides when several apply, since the type is a set of bits and the
    // identifier a separate text. A recording bit wins over any stored text, a stored XyPlot wins
    // over the folder bit, and the folder bit wins over a stored Trashcan. Moving a test changes
    // what existing sets report. With no match the set counts as images.
    const QString identifier = readTypeIdentifier();
    const int type = GetSetType();
    if (type & SET_TYPE_RECORDING)
        return Ids::Recording;
    if (type & SET_TYPE_VECTOR)
        return Ids::Vector;
    if (type & SET_TYPE_PLOT)
        return Ids::Plot;
    if (identifier == Ids::XyPlot)
        return Ids::XyPlot;
    if (type & SET_TYPE_FOLDER)
        return Ids::Folder;
    if (identifier == Ids::Trashcan)
        return Ids::Trashcan;
    if (type & SET_TYPE_PROPERTIES)
        return Ids::Properties;
    if (type & SET_TYPE_CALIBRATION)
        return Ids::Calibration;
    if (identifier == Ids::ParticleField)
        return Ids::ParticleField;
    if (type & SET_TYPE_SPRAY_QC)
        return Ids::SprayQC;
    return Ids::Image;
}

QString C_Set::GetPath() const
{
    return m_path;
}

QString C_Set::GetTitle() const
{
    // The title is looked up once and kept: first the stored "SetTitle", then the last part of the
    // path, so ".../Run1" without a stored title gives "Run1".
    if (m_title.isEmpty())
        m_parameters.GetValue("SetTitle", m_title);
    if (m_title.isEmpty())
        m_title = QFileInfo(m_path).fileName();
    return m_title;
}

bool C_Set::IsOpen() const
{
    return m_open;
}

QString C_Set::GetFullName() const
{
    return m_path + QStringLiteral(".set");
}

QString C_Set::readTypeIdentifier() const
{
    QString identifier;
    m_parameters.GetValue("SetIdentifier", identifier);
    return identifier;
}

// Parameters and the set file

void C_Set::changed(bool accepted)
{
    // The mark has to be set before the call, because WriteSetFile returns without writing when
    // nothing is pending or left over from a failure. A change that was not accepted leaves the
    // file alone.
    if (accepted && !m_setFilePending) {
        m_setFilePending = true;
        if (!WriteSetFile())
            Private::LogUnwrittenFile(GetFullName());
    }
}

bool C_Set::WriteSetFile()
{
    if (!m_setFilePending && !m_setFileUnwritten)
        return true;
    const bool written = C_SetUtilities::WriteSettings(GetFullName(), m_parameters, std::string());
    m_open = true;
    // Cleared even after a failed write. Were it left set, changed would take every later change
    // for part of a batch and write none of them; the failure is kept in m_setFileUnwritten
    // instead.
    m_setFilePending = false;
    // A failed write is tried again by the next call.
    m_setFileUnwritten = !written;
    return written;
}

bool C_Set::GetParameter(const std::string& name, int& value) const
{
    return m_parameters.GetValue(name, value);
}

bool C_Set::GetParameter(const std::string& name, QString& value) const
{
    return m_parameters.GetValue(name, value);
}

bool C_Set::SetParameter(const std::string& name, int value)
{
    const bool accepted = m_parameters.SetValue(name, value);
    changed(accepted);
    return accepted;
}

bool C_Set::SetParameter(const std::string& name, const QString& value)
{
    const bool accepted = m_parameters.SetValue(name, value);
    changed(accepted);
    return accepted;
}

void C_Set::AddParameter(const std::string& name, const QString& value)
{
    // Used for keys the set may not hold yet, which SetParameter refuses, so there is no result to
    // check and the file is always due for writing.
    m_parameters.Add(name, value);
    changed(true);
}

void C_Set::SetType(I_Set::E_SetType type)
{
    SetParameter("SetType", static_cast<int>(type));
}

void C_Set::SetTitle(const QString& title)
{
    // Replaces the cached title directly, so GetTitle needs no lookup. An empty title clears the
    // cache, and GetTitle then falls back to the stored value and the folder name.
    m_title = title;
    changed(m_parameters.SetValue("SetTitle", title));
}

void C_Set::SetTime(const std::string& time)
{
    changed(m_parameters.SetValue("SetTime", Common::TimeFormatter::toISOFormat(QString::fromLatin1(time.c_str()))));
}

void C_Set::SetComment(const std::string& comment)
{
    changed(m_parameters.SetValue("SetComments", QString::fromLatin1(comment.c_str())));
}

void C_Set::SetGroups(const std::string& groups)
{
    changed(m_parameters.SetValue("SetGroups", QString::fromLatin1(groups.c_str())));
}

void C_Set::SetSourceMapping(unsigned int first, unsigned int increment, unsigned int last)
{
    // Indices count from 0 here but are stored counting from 1, while the increment is stored as
    // it is: 4, 2, 10 becomes 5, 2, 11.
    SetParameter("SetStart", static_cast<int>(first + 1));
    SetParameter("SetInc", static_cast<int>(increment));
    SetParameter("SetEnd", static_cast<int>(last + 1));
}

void C_Set::SetSourceName(const QString& name)
{
    changed(m_parameters.SetValue("SetSourceSet", name));
}

QString C_Set::GetSourceSet() const
{
    return C_SetUtilities::GetSourceSet(m_path, m_parameters);
}

unsigned int C_Set::GetSourceIndex(unsigned int index) const
{
    return static_cast<unsigned int>(C_SetUtilities::GetSourceSetIndex(static_cast<int>(index), m_parameters));
}

I_Set::E_SetType C_Set::GetSetType() const
{
    int type = 0;
    m_parameters.GetValue("SetType", type);
    return static_cast<E_SetType>(type);
}

// The index map

std::map<unsigned int, QString> C_Set::getFileList(bool stopAtFirst) const
{
    // The entries directly in the folder that are not folders and whose names hold a "B" (any
    // case) with a dot after it. Names are looked at as the bytes the listing gives, and the
    // listing tells the kind of most entries, so a folder of many files costs little beyond the
    // listing itself.
    std::map<unsigned int, QString> files;
    // The path is turned into the file system's own bytes, as opendir takes no QString; names are
    // decoded back only for files that enter the map.
    const QByteArray folder = QFile::encodeName(RTE::FileSystem::FixPath(m_path));
    // The pointer closes the directory on every way out, including an exception while the map
    // grows.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.constData()), &closedir);
    // A folder that cannot be opened gives an empty map, not an error.
    if (!listing)
        return files;
    while (const dirent* entry = readdir(listing.get())) {
        // In "B00012_a.im7" the first B is at 0 and the last dot at 8, so "im7" is checked as the
        // suffix. Taking the last dot lets titles contain dots, as in "B00012_x=1.5.im7".
        const std::string_view name(entry->d_name);
        const std::size_t dot = name.rfind('.');
        const std::size_t b = name.find_first_of("bB");
        if (b == std::string_view::npos || dot == std::string_view::npos || dot < b ||
            !IsBufferFileSuffix(name.substr(dot + 1)) || entry->d_type == DT_DIR)
            continue;
        // Some file systems report no kind, and a link only says that it is a link. stat follows
        // the link, so a link to a folder is skipped; an entry whose stat fails stays in.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat status {};
            if (stat((folder + '/' + entry->d_name).constData(), &status) == 0 && S_ISDIR(status.st_mode))
                continue;
        }
        // The number starts after the first character: "B00012_a.im7" gives 12 and is kept as
        // index 11. Zero and negative numbers are dropped because subtracting 1 would leave no
        // valid unsigned index.
        int number = 0;
        if (!C_SetUtilities::LeadingNumber(name.substr(FirstCharacterLength(name)), number) || number <= 0)
            continue;
        // Of two files with the same number, such as "B00003.im7" and "B00003_a.im7", the one
        // listed later takes the index, and the listing has no fixed order.
        files[static_cast<unsigned int>(number - 1)] = QFile::decodeName(entry->d_name);
        // isEmpty needs to know only whether there is a file at all, so the first one ends the
        // listing for it.
        if (stopAtFirst)
            break;
    }
    return files;
}

void C_Set::UpdateFilenameMap(E_UpdateMode mode) const
{
    // Also entered from removals that already hold this lock, so the mutex must stay recursive.
    QMutexLocker lock(&m_mutex);
    if (!m_mapStale && mode != Rescan)
        return;
    // The listing of a set that replaced the one opened never becomes the map.
    std::map<unsigned int, QString> files = m_folder.read([this] { return getFileList(false); });
    // The flag, map and bounds change only after the listing succeeded; when it throws, all of
    // them stay as they were.
    m_mapStale = false;
    m_files = std::move(files);
    // The bounds of an empty set are 0 and 0, the same as for a single file at index 0, so only
    // the size tells the two apart.
    m_lowest = 0;
    m_highest = 0;
    if (!m_files.empty()) {
        m_lowest = m_files.begin()->first;
        m_highest = m_files.rbegin()->first;
    }
}

void C_Set::AddFilenameToMap(unsigned int index, const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    // In an empty map the bounds are not real ones. Adding index 5 must give 5 as the lowest,
    // where a minimum with the leftover 0 would keep 0.
    if (m_files.empty()) {
        m_lowest = index;
        m_highest = index;
    } else {
        m_lowest = std::min(m_lowest, index);
        m_highest = std::max(m_highest, index);
    }
    m_files[index] = name;
}

bool C_Set::GetNext(unsigned int& index, QString& path) const
{
    UpdateFilenameMap(RefreshWhenStale);
    QMutexLocker lock(&m_mutex);
    // The next entry is looked up, not walked to, so a far number costs nothing.
    const auto found = m_files.lower_bound(index);
    if (found == m_files.end()) {
        // The caller's index is moved past the end, and path is left unchanged. With files at 0
        // and 2, a start at 1 finds 2, and a start at 3 returns false with index 4. To go on after
        // a hit, the caller adds 1 itself.
        index = index > m_highest || m_files.empty() ? index + 1 : m_highest + 1;
        return false;
    }
    index = found->first;
    path = m_path + QStringLiteral("/") + found->second;
    return true;
}

bool C_Set::isEmpty() const
{
    QMutexLocker lock(&m_mutex);
    // A current map answers without touching the disk. Otherwise a short listing looks for one
    // file and leaves the map stale, so the full listing is put off until an index is needed.
    if (!m_mapStale)
        return m_files.empty();
    bool empty = true;
    try {
        empty = getFileList(true).empty();
    } catch (const std::exception&) {
        // A listing that fails counts as empty; a set replaced meanwhile does not.
    }
    // Stands after the listing and outside the try block, so a replacement during the listing is
    // noticed and its exception reaches the caller.
    m_folder.require();
    return empty;
}

unsigned int C_Set::getSize() const
{
    UpdateFilenameMap(RefreshWhenStale);
    QMutexLocker lock(&m_mutex);
    return static_cast<unsigned int>(m_files.size());
}

void C_Set::GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const
{
    count = getSize();
    lowest = GetIndexMin();
    highest = GetIndexMax();
}

unsigned int C_Set::GetIndexMin() const
{
    UpdateFilenameMap(RefreshWhenStale);
    QMutexLocker lock(&m_mutex);
    return m_lowest;
}

unsigned int C_Set::GetIndexMax() const
{
    UpdateFilenameMap(RefreshWhenStale);
    QMutexLocker lock(&m_mutex);
    return m_highest;
}

bool C_Set::isIndexExisting(unsigned int index) const
{
    UpdateFilenameMap(RefreshWhenStale);
    QMutexLocker lock(&m_mutex);
    return m_files.count(index) != 0;
}

void C_Set::updateSize()
{
    UpdateFilenameMap(Rescan);
}

QString C_Set::filenameFor(unsigned int index) const
{
    // Gives an empty string before the first listing as well as for an index without a file, so
    // callers that need a sure answer run UpdateFilenameMap first.
    QMutexLocker lock(&m_mutex);
    const auto found = m_files.find(index);
    return found == m_files.end() ? QString() : found->second;
}

QFileInfo C_Set::GetFileInfoForIndex(unsigned int index) const
{
    UpdateFilenameMap(RefreshWhenStale);
    const QString name = filenameFor(index);
    if (name.isEmpty())
        RTE_THROW(RTE::Exception, QStringLiteral("Filename for index %1 not available.").arg(index));
    return QFileInfo(m_path + QStringLiteral("/") + name);
}

// File names

QString C_Set::GetStorageName(bool isVector, unsigned int index, const QString& title, const QString& suffix)
{
    // Both ".im7" and "im7" are accepted. Index 4 with title "mean" and no suffix gives
    // "B00005_mean.im7", or "B00005_mean.vc7" for a vector.
    QString extension = suffix.startsWith(u'.') ? suffix.mid(1) : suffix;
    if (extension.isEmpty())
        extension = isVector ? QStringLiteral("vc7") : QStringLiteral("im7");
    const QString number = BufferFileNumber(index);
    if (title.isEmpty())
        return number + u'.' + extension;
    // A title that already starts with "_" gets no second one, which would otherwise end up in the
    // file name.
    const QString titled = title.startsWith(u'_') ? title : u'_' + title;
    return number + RTE::FileNameOps::MakeValidFileName(titled, '_', true) + u'.' + extension;
}

QFileInfo C_Set::BuildFileNameForBufferIndex(unsigned int index, const QString& suffix, const QString& name,
                                             const QString& value) const
{
    // Index 2 with name "x", value "1.5" and suffix "im7" gives "B00003_x=1.5.im7". A value
    // without a name is dropped, and unlike in GetStorageName the name and value are not turned
    // into valid file name text here.
    QString path = m_path + u'/' + BufferFileNumber(index);
    if (!name.isEmpty()) {
        path += u'_' + name;
        if (!value.isEmpty())
            path += u'=' + value;
    }
    return QFileInfo(path + u'.' + suffix);
}

QString C_Set::GetBufferTitle(unsigned int index) const
{
    const QString name = filenameFor(index);
    if (name.isEmpty())
        return QString();
    // Exactly one "_" makes two parts: "B00001_mean.im7" gives "mean", while "B00001_a_b.im7"
    // makes three and gives an empty title.
    const QStringList parts = name.split(u'_');
    return parts.size() == 2 ? RTE::FileSystem::GetFileNameWithoutExtension(parts[1]) : QString();
}

QString C_Set::GetParameterStrFromFileName(const QString& fileName)
{
    // Takes everything from the first "_" to the last dot, further underscores included, so
    // renumbering keeps titles that GetBufferTitle does not report: "B00003_a_b.im7" has them at 6
    // and 10 and gives the 3 characters "a_b". Without a dot after the "_", the rest of the name
    // is taken.
    const qsizetype underscore = fileName.indexOf(u'_');
    if (underscore < 0)
        return QString();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return fileName.mid(underscore + 1, dot > underscore ? dot - underscore - 1 : -1);
}

// Removal and renumbering

bool C_Set::supportsRemoveItem() const
{
    return true;
}

void C_Set::removeItem(unsigned int index)
{
    UpdateFilenameMap(RefreshWhenStale);
    {
        // Held across the deletion, the renaming and the new listing, so no other thread reads the
        // map while names and numbers disagree.
        QMutexLocker lock(&m_mutex);
        // Exactly an index without a file is refused; a set numbered from above 1 keeps its
        // later files removable.
        const auto found = m_files.find(index);
        if (found == m_files.end())
            RTE_THROW(RTE::Exception, QStringLiteral("C_Set::removeItem: Can't remove file with index %1").arg(index));
        // Noted before the file goes, because the listing below changes m_highest. After the
        // highest file nothing has to move up or down; otherwise the remaining files are
        // renumbered.
        const bool highest = index == m_highest;
        RTE::FileSystem::RemoveFile(m_path + QStringLiteral("/") + found->second);
        m_files.erase(found);
        if (highest)
            UpdateFilenameMap(Rescan);
        else
            ReorganizeBufferFileNames();
    }
    if (isEmpty()) {
        // Only removals set this mark, so a set that was created and never filled keeps its type
        // on closing.
        m_emptied = true;
        resetIndexZeroCaches();
    }
}

void C_Set::removeItemRange(unsigned int first, unsigned int last)
{
    RTE_VERIFY(first <= last, QStringLiteral("C_Set::removeItemRange: End index must not be smaller than start index."));
    UpdateFilenameMap(RefreshWhenStale);
    {
        QMutexLocker lock(&m_mutex);
        // Both ends must lie within the present bounds, but numbers without a file inside the
        // range are allowed and simply skipped.
        RTE_VERIFY(first >= m_lowest,
                   QStringLiteral("C_Set::removeItemRange: Start index must not be smaller than minimum index."));
        RTE_VERIFY(last <= m_highest,
                   QStringLiteral("C_Set::removeItemRange: End index must not be higher than maximum index."));
        try {
            // The files of the range, not every number in it: a range can span far more numbers
            // than there are files.
            for (auto entry = m_files.lower_bound(first); entry != m_files.end() && entry->first <= last; ++entry)
                RTE::FileSystem::RemoveFile(m_path + QStringLiteral("/") + entry->second);
        } catch (...) {
            // Some files of the range may already be gone, so the folder is listed again before
            // the error goes on to the caller.
            UpdateFilenameMap(Rescan);
            throw;
        }
        // Removing everything or the tail leaves no later file to move, and a new listing is
        // enough. A range before the end needs renumbering: with files 0 to 9, removing 3 to 5
        // moves 6 to 3 and 9 to 6.
        if (first == m_lowest && last == m_highest) {
            m_emptied = true;
            UpdateFilenameMap(Rescan);
        } else if (last == m_highest) {
            UpdateFilenameMap(Rescan);
        } else {
            ReorganizeBufferFileNames();
        }
    }
    if (isEmpty())
        resetIndexZeroCaches();
}

void C_Set::ReorganizeBufferFileNames()
{
    // removeItemRange deletes files without touching the map, so the names have to be listed anew
    // before any is renamed.
    UpdateFilenameMap(Rescan);
    {
        QMutexLocker lock(&m_mutex);
        // Counts files from 0 and not from the lowest index, so every gap closes, also one at the
        // start: files at 4 and 6 become 0 and 1.
        unsigned int counter = 0;
        // Works only in ascending order. A file that moves always goes to a lower number, and any
        // mapped file that had this number came earlier in the loop and has moved on already. The
        // map itself must not change while the loop runs.
        for (const auto& [index, name] : m_files) {
            if (index != counter) {
                // Title and suffix are carried over, so "B00007_mean.vc7" at counter 5 becomes
                // "B00006_mean.vc7". The false for isVector has no effect, as every listed file
                // has a suffix.
                const QString title = GetParameterStrFromFileName(name);
                const QString suffix = RTE::FileSystem::ExtractExtension(name, false);
                RTE::FileSystem::Rename(m_path + QStringLiteral("/") + name,
                                        m_path + QStringLiteral("/") + GetStorageName(false, counter, title, suffix));
            }
            ++counter;
        }
    }
    // The map still holds the old names and numbers after the renaming.
    UpdateFilenameMap(Rescan);
}

void C_Set::resetIndexZeroCaches() const
{
    QMutexLocker lock(&m_mutex);
    // What was read from the header of the first file no longer holds once that file is gone or
    // replaced.
    m_structureOfFirst = DataObjects::BufferStructureInformation();
    m_attributesOfFirst = DataObjects::GlobalAndFrameAttributes();
}

// Copying from another file-based set

void C_Set::CopyBufferFromSet(const I_FileBasedSet& source, unsigned int sourceIndex, unsigned int targetIndex,
                              CopyParameterValueSpec spec)
{
    // The map must be current before filenameFor looks for an older file of the target index
    // further down.
    UpdateFilenameMap(RefreshWhenStale);
    // Throws for a source index without a file, before anything in this set has changed.
    const QFileInfo file = source.GetFileInfoForIndex(sourceIndex);
    QString name;
    QString value;
    switch (spec.GetCopyMode()) {
    case CopyParameterValueSpec::NoParameter:
        break;
    case CopyParameterValueSpec::ParameterFromFileName:
        name = ExtractParameterNameFromFilename(file.completeBaseName());
        value = ExtractParameterValueFromFilename(file.completeBaseName(), name);
        break;
    case CopyParameterValueSpec::SpecifiedParameter:
        name = spec.GetSpecifiedParameterName();
        // Searches the full path, folder names included, while the mode above looks only at the
        // file's base name.
        value = ExtractParameterValueFromFilename(file.absoluteFilePath(), name);
        // Without a value the name is dropped too, so the copy is called "B00003.im7" and not
        // "B00003_x.im7".
        if (value.isEmpty())
            name.clear();
        break;
    }
    const QFileInfo target = BuildFileNameForBufferIndex(targetIndex, file.suffix(), name, value);
    RTE::FileSystem::CopyFile(file.absoluteFilePath(), target.absoluteFilePath(), true);
    // An older file of the index under another name would come back as the index at the next
    // listing.
    const QString older = filenameFor(targetIndex);
    // Comes after the copy, so a copy that throws leaves the older file in place. The comparison
    // keeps the file just written from being deleted when both names are the same.
    if (!older.isEmpty() && older != target.fileName())
        RTE::FileSystem::RemoveFile(m_path + QStringLiteral("/") + older);
    if (targetIndex == 0)
        resetIndexZeroCaches();
    // Enters the one new name directly, which spares a listing of the whole folder for each copy.
    AddFilenameToMap(targetIndex, target.fileName());
}

// Closing

void C_Set::Close()
{
    // Does the same as the destructor, but an exception from isEmpty reaches the caller here.
    if (m_emptied && isEmpty())
        SetType(SET_TYPE_FOLDER);
    if (!WriteSetFile())
        Private::LogUnwrittenFile(GetFullName());
}

// Opening with an identifier of the caller's

ViewCallbackSetAdapter::ViewCallbackSetAdapter(const QString& path, const QString& typeIdentifier)
    : C_Set(path), m_typeIdentifier(typeIdentifier)
{
}

ViewCallbackSetAdapter::~ViewCallbackSetAdapter() = default;

QString ViewCallbackSetAdapter::GetTypeIdentifier() const
{
    // Overrides what C_Set derives from type bits and stored text. The identifier lives only in
    // this object, so opening the same folder through C_Set::Open reports the derived one.
    return m_typeIdentifier;
}

std::unique_ptr<I_Set> OpenSetWithTypeIdentifier(const QString& path, const QString& typeIdentifier)
{
    return std::make_unique<ViewCallbackSetAdapter>(path, typeIdentifier);
}

namespace Private {

namespace {

// Wraps Open because the factory is given a function returning a pointer to I_Set, and a function
// returning a pointer to C_Set has another type.
std::unique_ptr<I_Set> OpenFileSet(const QString& path)
{
    return C_Set::Open(path);
}

C_SetFactory::CreateFunction CreateOfType(I_Set::E_SetType type)
{
    // The type is captured by value, since the factory calls the function after CreateOfType has
    // returned.
    return [type](const QString& path, const QString& title) -> std::unique_ptr<I_Set> {
        return C_Set::Create(path, title, type);
    };
}

} // namespace

// Hands the factory a creator from path and title, an opener, and a creator that also takes a
// type; nullptr stands where a kind has no such function.
void registerFileSetKind(const QString& identifier)
{
    namespace Ids = DataObjects::SetTypeIds;
    C_SetFactory& factory = C_SetFactory::Instance();
    if (identifier == QStringLiteral("Set")) {
        // The general kind has no type of its own, so it can be created only with one given.
        factory.registerIdentifier(
            identifier, nullptr, &OpenFileSet,
            [](const QString& path, const QString& title, I_Set::E_SetType type) -> std::unique_ptr<I_Set> {
                return C_Set::Create(path, title, type);
            });
    } else if (identifier == Ids::Trashcan) {
        factory.registerIdentifier(
            identifier,
            [](const QString& path, const QString& title) -> std::unique_ptr<I_Set> {
                auto set = C_Set::Create(path, title, I_Set::SET_TYPE_OTHER);
                // The stored text is what GetTypeIdentifier recognises a trashcan by. The key is
                // added after creation, which writes the settings file a second time.
                set->AddParameter("SetIdentifier", Ids::Trashcan);
                return set;
            },
            &OpenFileSet, nullptr);
    } else if (identifier == Ids::StrainPlot) {
        factory.registerIdentifier(
            identifier,
            [](const QString& path, const QString& title) -> std::unique_ptr<I_Set> {
                // On disk this is an ordinary plot set, and its type alone would make it report
                // Plot. The opener below therefore goes through the adapter, which supplies the
                // strain plot identifier.
                auto set = C_Set::Create(path, title, I_Set::SET_TYPE_PLOT);
                {
                    // Made and destroyed, the document writes an empty settings file.
                    const Storage::SettingsDocument document(
                        set->GetPath() + QDir::separator() + Ids::SettingsPlotCalcFileName, Storage::LoadAndSave);
                }
                return set;
            },
            [](const QString& path) { return OpenSetWithTypeIdentifier(path, Ids::StrainPlot); },
            [](const QString&, const QString&, I_Set::E_SetType) -> std::unique_ptr<I_Set> {
                RTE_THROW(RTE::Exception, QStringLiteral("Could not create strain plot with factory"));
            });
    } else {
        // Image and Rgb create sets of the same type, so the stored type does not tell them apart.
        static const std::map<QString, I_Set::E_SetType> types = {
            {Ids::Recording, I_Set::SET_TYPE_IMAGE_RECORDING}, {Ids::Image, I_Set::SET_TYPE_IMAGE},
            {Ids::Rgb, I_Set::SET_TYPE_IMAGE},                 {Ids::Vector, I_Set::SET_TYPE_VECTOR},
            {Ids::Plot, I_Set::SET_TYPE_PLOT},                 {Ids::Folder, I_Set::SET_TYPE_FOLDER},
            {Ids::Calibration, I_Set::SET_TYPE_CALIBRATION},   {Ids::Properties, I_Set::SET_TYPE_PROPERTIES},
        };
        const auto type = types.find(identifier);
        // An unknown identifier throws here, before anything is registered for it.
        RTE_VERIFY(type != types.end(), QStringLiteral("Not a file-based set kind: %1").arg(identifier));
        factory.registerIdentifier(identifier, CreateOfType(type->second), &OpenFileSet, nullptr);
    }
}

} // namespace Private

} // namespace SetApi
