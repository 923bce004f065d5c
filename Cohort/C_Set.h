#pragma once

#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_SetBase.h"
#include "Cohort/CopyParameterValueSpec.h"

#include "Keel/OperatingSystem/HeldFolder.h"
#include "Stratum/Buffer2File.IM7/IM7Layout.h"
#include "Tessera/BufferStructureInformation.h"
#include "Tessera/GlobalAndFrameAttributes.h"

#include <QFileInfo>
#include <QRecursiveMutex>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace DataObjects {
class I_Trace;
class Variant;
} // namespace DataObjects

namespace SetApi {

// A set whose elements are buffer files of one folder.
class I_FileBasedSet
{
public:
    I_FileBasedSet() = default;
    I_FileBasedSet(const I_FileBasedSet&) = default;
    I_FileBasedSet& operator=(const I_FileBasedSet&) = default;
    virtual ~I_FileBasedSet();

    // The file of the index; RTE::Exception "Filename for index <i> not available." for none.
    virtual QFileInfo GetFileInfoForIndex(unsigned int index) const = 0;
    // Copies the source's buffer file of sourceIndex to this set's targetIndex, its name carrying
    // the parameter name and value that the copy mode selects.
    virtual void CopyBufferFromSet(const I_FileBasedSet& source, unsigned int sourceIndex, unsigned int targetIndex,
                                   CopyParameterValueSpec spec) = 0;
};

// The set of a folder P holding one buffer file per index, "B" + (index + 1) in at least five
// digits + an optional "_title" + "." + suffix, with its parameters in the text file P + ".set".
// The folder is listed once, on first use; stores, copies and removals keep the map of index to
// file name current, and updateSize lists the folder again. The folder is held from the opening
// on: a listing or a read after a store replaced the set raises, naming the set, instead of
// giving what the new set holds.
class C_Set : public C_SetBase, public I_FileBasedSet
{
public:
    enum E_UpdateMode {
        RefreshWhenStale = 0,
        Rescan = 1,
    };

    // Creates the set on disk: an existing folder is emptied of its files, the ".set" file is
    // written once with type, title and time.
    C_Set(const QString& path, const QString& title, I_Set::E_SetType type);
    // Opens the set; a missing or unreadable ".set" file leaves the default parameters.
    explicit C_Set(const QString& path);
    C_Set(const C_Set&) = delete;
    C_Set& operator=(const C_Set&) = delete;
    // A set that removals left empty becomes a folder set; what is pending is written.
    ~C_Set() override;

    static std::unique_ptr<C_Set> Create(const QString& path, const QString& title, I_Set::E_SetType type);
    static std::unique_ptr<C_Set> Open(const QString& path);

    QString GetTypeIdentifier() const override;
    QString GetPath() const override;
    QString GetTitle() const override;
    bool IsOpen() const override;

    // Buffers through the buffer import and export; data objects through the buffer-library
    // reader and writer. Reads of an index without its own file throw the gap message.
    void StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index) override;
    void AppendBuffer(const BufferApi::I_Buffer* buffer) override;
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override;
    using C_SetBase::store;
    void store(const DataObjects::Variant& object, unsigned int index) override;
    void store(const DataObjects::Variant& object, unsigned int index, const QString& title);
    void append(const DataObjects::Variant& object) override;
    void append(const DataObjects::Variant& object, const QString& title);
    using C_SetBase::load;
    std::unique_ptr<DataObjects::Variant> load(unsigned int index) const override;
    using C_SetBase::loadPlane;
    std::unique_ptr<DataObjects::ImageVariant> loadPlane(unsigned int index, unsigned int frame,
                                                         unsigned int plane) const override;
    // Read from the file header; those of index 0 are cached until a store at 0 or a removal
    // that empties the set.
    DataObjects::BufferStructureInformation GetBufferStructureInformation(unsigned int index) const override;
    DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int index) const override;
    // Writes the buffer as file of the index: a new file takes the title and suffix, an existing
    // one keeps its name. A codec that refuses a block makes it write again plane-wise, else
    // uncompressed.
    void StoreBufferWithParametersThrows(const BufferApi::I_Buffer* buffer, unsigned int index, const QString& title,
                                         const QString& suffix);

    bool isEmpty() const override;
    // The number of files, not the highest index + 1.
    unsigned int getSize() const override;
    void GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const override;
    void SetSourceMapping(unsigned int first, unsigned int increment, unsigned int last) override;
    void SetSourceName(const QString& name) override;
    QString GetSourceSet() const override;
    unsigned int GetSourceIndex(unsigned int index) const override;
    E_SetType GetSetType() const override;
    void updateSize() override;
    // Writes the ".set" file when a write is pending or the last one failed; false when it fails.
    bool WriteSetFile() override;
    bool SetPackTypeWord(BufferApi::BufferPackType_t type) override;
    bool SetPackTypeFloat(BufferApi::BufferPackType_t type) override;
    bool EnablePlaneWiseIM7StorageForWord() override;
    bool EnablePlaneWiseIM7StorageForFloat() override;
    bool supportsRemoveItem() const override;
    // The later files move down one number each, keeping title and suffix.
    void removeItem(unsigned int index) override;
    void removeItemRange(unsigned int first, unsigned int last) override;
    // Traces of "AnalogData.im7" in the folder (plot data lines or a profile buffer of two
    // one-row frames), else of the elements' device data; read once and kept.
    bool hasTraces() const override;
    std::vector<std::shared_ptr<DataObjects::I_Trace>> loadTraces() const override;
    // The title of a file "B<n>_<title>.<suffix>"; empty for no or several "_". Does not
    // list the folder.
    QString GetBufferTitle(unsigned int index) const override;
    void Close() override;

    bool GetParameter(const std::string& name, int& value) const override;
    bool GetParameter(const std::string& name, QString& value) const override;
    // Changes a key the set holds with a value of that kind and writes the ".set" file; false
    // for any other key.
    bool SetParameter(const std::string& name, int value) override;
    bool SetParameter(const std::string& name, const QString& value) override;

    QFileInfo GetFileInfoForIndex(unsigned int index) const override;
    void CopyBufferFromSet(const I_FileBasedSet& source, unsigned int sourceIndex, unsigned int targetIndex,
                           CopyParameterValueSpec spec) override;

    // Adds (or sets) a text key and writes the ".set" file.
    void AddParameter(const std::string& name, const QString& value);
    void SetType(I_Set::E_SetType type);
    void SetTitle(const QString& title);
    // Any date and time the time formatter reads; stored as ISO 8601 local time.
    void SetTime(const std::string& time);
    void SetComment(const std::string& comment);
    void SetGroups(const std::string& groups);
    QString GetFullName() const;
    unsigned int GetIndexMin() const;
    unsigned int GetIndexMax() const;
    // The first index at or above index that has a file, with its path.
    bool GetNext(unsigned int& index, QString& path) const;
    bool isIndexExisting(unsigned int index) const;
    // "B%05d" of index + 1, the title made a valid file name behind "_", "." and the
    // suffix ("vc7" for vectors, else "im7" when none is given).
    static QString GetStorageName(bool isVector, unsigned int index, const QString& title, const QString& suffix);
    QString getAnalogDataPath() const;
    // Empties the trace cache, so the next loadTraces reads again.
    void setTraceAsAverage(bool average);

protected:
    // The file name the map holds for the index, without listing the folder.
    QString filenameFor(unsigned int index) const;

private:
    enum E_TraceKind {
        TracesUnknown = 0,
        NoTraces = 1,
        TracesFromPlotLines = 2,
        TracesFromProfile = 3,
        TracesFromDeviceData = 4,
    };

    void UpdateFilenameMap(E_UpdateMode mode) const;
    // The buffer files of the folder by index (the number in the name - 1).
    std::map<unsigned int, QString> getFileList(bool stopAtFirst) const;
    void AddFilenameToMap(unsigned int index, const QString& name) const;
    QFileInfo BuildFileNameForBufferIndex(unsigned int index, const QString& suffix, const QString& name,
                                          const QString& value) const;
    static QString GetParameterStrFromFileName(const QString& fileName);
    void ReorganizeBufferFileNames();
    QString readTypeIdentifier() const;
    // Writes the ".set" file at once unless a write is pending; a failed write leaves the change
    // pending for the next one and is logged, since the setters report nothing.
    void changed(bool accepted);
    // The name a write at the index uses: the existing file's, else the storage name.
    QString nameForStore(bool isVector, unsigned int index, const QString& title, const QString& suffix) const;
    void resetIndexZeroCaches() const;
    void afterStore(unsigned int index, const QString& name);
    [[noreturn]] void throwGap(unsigned int index) const;
    // The path of exactly that index; the gap error when the first file at or above it is another.
    QString pathOfExactly(unsigned int index) const;
    static std::vector<std::shared_ptr<DataObjects::I_Trace>> loadTracesFromXYPlot(BufferApi::I_Buffer& buffer);
    static std::vector<std::shared_ptr<DataObjects::I_Trace>>
    loadTracesFromProfileBuffer(BufferApi::I_Buffer& buffer);

    QString m_path;
    bool m_setFilePending = false;
    bool m_setFileUnwritten = false;
    mutable QString m_title;
    mutable unsigned int m_lowest = 0;
    mutable unsigned int m_highest = 0;
    mutable std::map<unsigned int, QString> m_files;
    mutable bool m_mapStale = true;
    mutable QRecursiveMutex m_mutex;
    bool m_open = false;
    C_DataSetParameter m_parameters;
    BufferApi::BufferPackType_t m_packTypeWord = 20;
    BufferApi::BufferPackType_t m_packTypeOther = 20;
    bool m_planeWiseWord = false;
    bool m_planeWiseOther = false;
    bool m_emptied = false;
    mutable DataObjects::BufferStructureInformation m_structureOfFirst;
    mutable DataObjects::GlobalAndFrameAttributes m_attributesOfFirst;
    mutable int m_traceKind = TracesUnknown;
    mutable std::vector<std::shared_ptr<DataObjects::I_Trace>> m_traces;
    bool m_tracesAveraged = true;
    RTE::FileSystem::HeldFolder m_folder;
};

// A file-based set that reports the identifier it was opened with.
class ViewCallbackSetAdapter : public C_Set
{
public:
    ViewCallbackSetAdapter(const QString& path, const QString& typeIdentifier);
    ~ViewCallbackSetAdapter() override;

    QString GetTypeIdentifier() const override;

private:
    QString m_typeIdentifier;
};

std::unique_ptr<I_Set> OpenSetWithTypeIdentifier(const QString& path, const QString& typeIdentifier);

namespace Private {

// The kinds kept as file-based sets, one registration each, in load order.
void registerFileSetKind(const QString& identifier);

} // namespace Private

} // namespace SetApi
