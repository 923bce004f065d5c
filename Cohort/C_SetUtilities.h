#pragma once

#include <QString>

#include <memory>
#include <string>
#include <string_view>

namespace BufferApi {
class I_Buffer;
}

namespace SetApi {

class C_DataSetParameter;
class I_Set;

// Functions that the set kinds and the set factory share: set names, set folders, the set time,
// buffer and source indices, resizing, and the light ".set" reader and writer.
class C_SetUtilities
{
public:
    // "ddd MMMM d hh:mm:ss yyyy", English names.
    static const QString SetTimeFormat;

    // The set's own path: "/" for "\", final slashes, trailing blanks and then dots trimmed, runs
    // of "/" made one (unless the name starts with "//"), a final ".set" (any case) removed, and a
    // relative path made absolute against the current folder (its "." and ".." steps taken).
    // Every entry point puts the set paths it is given through this.
    static QString PrepareSetName(const QString& name);
    // Trailing blanks and dots trimmed, a final ".set" or ".exp" (any case) removed.
    static QString PrepareName(const QString& name);
    // Removes the files of the folder that hold a dot and are not ".set" files, those of the highest
    // index first.
    static void ClearSetDirectory(const QString& folder);
    // The files with a dot in their names, on a worker; false when a folder is missing or a copy fails.
    static bool CopyFiles(const QString& source, const QString& destination, bool recursive);
    static QString GetCurrentSetTime();
    // The first run of digits minus one: "B00001.im7" is 0; 0 without digits.
    static unsigned int GetIndexFromFileName(const QString& fileName);
    // The decimal number at the start of the bytes, as atoi reads it; false when it has no
    // digits or does not fit an int.
    static bool LeadingNumber(std::string_view text, int& number);
    // "SetSourceSet" when it names another existing set, else the folder that holds the set.
    static QString GetSourceSet(const QString& setPath, const C_DataSetParameter& parameters);
    // "SetStart" - 1 + index * "SetInc".
    static int GetSourceSetIndex(int index, const C_DataSetParameter& parameters);
    // Appends copies of the buffer (or of the last element) or removes elements from the end.
    static void ResizeSet(std::shared_ptr<I_Set> set, int size, BufferApi::I_Buffer* buffer);

    // Adds the set keys of any ".set" file to the store; false when the file cannot be read, the
    // store then unchanged and the system's reason in `reason` when one is asked for.
    static bool ReadSetGroupVariables(const QString& path, C_DataSetParameter& parameters, QString* reason = nullptr);
    // Writes the file beside the old one and puts it in its place; an existing file's other
    // groups and further text stay unless an appendix takes their place. A link in the place is
    // replaced, never read or written through. False on any failure, the old file then as it was,
    // with the system's reason in `reason` when one is asked for.
    static bool WriteSettings(const QString& path, const C_DataSetParameter& parameters, const std::string& appendix,
                              QString* reason = nullptr);
    // WriteSettings without an appendix; on failure throws RTE::FileWriteError naming `shown`, the
    // set file as the caller knows it, with the system's reason.
    static void WriteSettingsOrThrow(const QString& path, const C_DataSetParameter& parameters, const QString& shown);
};

} // namespace SetApi
