#pragma once

#include "Keel/IndexRange.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {
class Variant;
} // namespace DataObjects

namespace SetApi {

class CopyParameterValueSpec;
class I_Set;

// The feature flag that lets one element hold frames of different sizes.
const QString DifferentFrameSizesFlag = QStringLiteral("SetApiSupportsDifferentFrameSizes");

// The element whose first frame's "AcqTimeSeries" (or "AcqPhase") lies nearest to the value,
// found by halving, the values taken as rising with the index; a tie goes to the later element.
// A set without the attribute raises RTE::VerificationFailed "Set does not have <name> attribute".
unsigned int getIndexForAcqTimeSeriesValue(const I_Set& set, double value);
unsigned int getIndexForAcqPhaseValue(const I_Set& set, double value);

// The flag in memory only; the flag file stays as it is.
void enableDifferentFrameSizeSupport(bool on);
bool supportsDifferentFrameSize();

// A set path in the path's folder (the path taken by C_SetUtilities::PrepareSetName) that no set
// uses, no open set there has as its title, and nothing else takes but an empty folder (a folder
// that holds files, a file or a link, also in the place of the ".set" file): the path itself when
// free, else the path with "_01", "_02", ... appended; a name ending in "~" or "~<number>" is
// numbered "~01", "~02", ... instead. The sets of the folder are opened through
// the set factory with the cache flag when their ".set" file is new or changed since the last
// call for the folder, so a call costs the same whatever the folder holds.
QString MakeUniqueSetName(const QString& path, bool cache);
// As MakeUniqueSetName, but a candidate whose last path element is one of the exempt names
// counts as free.
QString makeUniqueSetNameExempting(const QString& path, const QStringList& exempt, bool cache);
// The set paths of the ".set" files of the folder, by name; with leaveOutSubSets those of the
// folder's own sub-sets are left out. Empty for a missing folder.
QStringList GetSetNamesFromPath(const QString& folder, bool leaveOutSubSets);
std::vector<std::shared_ptr<I_Set>> GetSetsFromPath(const QString& folder, bool leaveOutSubSets);
// Whether the set folder (of a set file, too) holds a ".set" file.
bool HasChildSets(const QString& path);
// Moves the folder `from` to `to` and the file `from` + suffix to `to` + suffix, undoing the
// first move when the second fails; false, with nothing moved, when something is at `to`. A
// change of letter case only goes through a temporary name. With clearTitle the recorded full
// title of the moved set is cleared.
bool renameSetOrProject(const QString& from, const QString& to, const QString& suffix, bool clearTitle);
// A rename, else a move of the folder; false when both fail.
bool renameFolder(const QString& from, const QString& to);
// Raises RTE::Exception for control characters, any of <>:"/\|?* and a final dot or blank.
void verifyStorageName(const QString& name);
// Whether a name read from a file or given by a caller is one entry of the folder it is joined
// to: not empty, not only dots and blanks, without "/", "\\", NUL or a drive prefix ("C:").
bool isPlainName(const QString& name);
// A plain name under which a set opens as itself: no ".set" suffix, no final dot or blank.
bool isPlainSetName(const QString& name);
// RTE::Exception naming the name unless isPlainSetName.
void verifyPlainSetName(const QString& name);
// Whether a relative path stays below the folder it is taken in: every element a plain name.
bool isPlainRelativePath(const QString& path);
// The set file without its "SetIdentifier..." lines, written as UTF-8.
bool CopySetFileWithoutSetIdentifier(const QFileInfo& source, const QFileInfo& target);
// "B00001_Speed=25.im7" gives "Speed".
QString ExtractParameterNameFromFilename(const QString& fileName);
// The text behind "/<name>=" or "_<name>=" up to the next "/" or "_".
QString ExtractParameterValueFromFilename(const QString& path, const QString& parameterName);
// The set type that holds data objects of that type identifier; "NullSet" for none.
QString getSetTypeIdentifier(const QString& typeIdentifier);
QString getSetTypeIdentifier(const DataObjects::Variant& object);

// Keys of the set's ".set" file, reached through C_SetBase; other sets give 0, empty or false.
int GetIntParameter(const I_Set& set, const std::string& key);
QString GetStringParameter(const I_Set& set, const std::string& key);
bool SetIntParameter(I_Set& set, const std::string& key, int value);
bool SetStringParameter(I_Set& set, const std::string& key, const QString& value);
// Adds the text key when the set lacks it, then gives it the value.
void AddStringParameter(I_Set& set, const std::string& key, const QString& value);
// The source's processing history with a line for this step, "yyyy-MM-dd hh:mm:ss: <step>",
// stored in the open target as "bpInfoString".
void AddProcessingInfo(const I_Set& source, const QString& step, I_Set& target);
int GetStartIndexFromLastProcessing(const I_Set& set);
int GetEndIndexFromLastProcessing(const I_Set& set);
int GetIncrementFromLastProcessing(const I_Set& set);
RTE::IndexRange getMultiSetRangeFromLastProcessing(const I_Set& set);
bool IsCorrupt(const I_Set& set);
bool IsSuspicious(const I_Set& set);
// Adds the mark's key when the set lacks it.
void MarkAsCorrupt(I_Set& set, bool on);
void MarkAsSuspicious(I_Set& set, bool on);
// Copies the buffer file between two file-based sets, its name carrying the parameter that the
// copy mode selects; otherwise loads the element and stores it into the target.
// RTE::VerificationFailed for a closed set or an element that does not load.
void CopyBuffer(I_Set& source, unsigned int sourceIndex, I_Set& target, unsigned int targetIndex,
                const CopyParameterValueSpec& spec);
// Stores the buffer at the size of a file-based set with the title in its file name; other sets
// append it.
void AppendBufferWithTitle(I_Set& set, const BufferApi::I_Buffer* buffer, const QString& title);
// One set object, under one path.
bool isSameSet(const I_Set* first, const I_Set* second);

} // namespace SetApi
