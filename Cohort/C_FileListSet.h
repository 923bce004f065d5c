#pragma once

#include "Cohort/C_SetBase.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace SetApi {

// The numbered files of one folder whose names are prefix, a number from 1, any text, "." and
// the extension (case ignored), by index = number - 1.
class C_FileList
{
public:
    C_FileList(const QString& folder, const QString& prefix, const QString& extension);
    virtual ~C_FileList();
    C_FileList(const C_FileList&) = delete;
    C_FileList& operator=(const C_FileList&) = delete;

    // Lists the folder again; a missing folder gives an empty list.
    void UpdateFileList();
    // The first index at or above index that has a file, with its path.
    bool GetNext(unsigned int& index, QString& path);
    unsigned int GetSize() const;
    unsigned int GetMinimum() const;
    unsigned int GetMaximum() const;
    QString GetFolderName() const;

private:
    QString m_folder;
    QString m_prefix;
    QString m_extension;
    unsigned int m_lowest = 0;
    unsigned int m_highest = 0;
    std::map<unsigned int, QString> m_files;
    std::mutex m_mutex;
};

// A read-only set over a file list: no ".set" file and no kind of its own. What it does not
// answer it refuses with RTE::Exception "The method or operation is not implemented.".
class C_FileListSet : public C_SetBase
{
public:
    explicit C_FileListSet(std::unique_ptr<C_FileList> list);
    ~C_FileListSet() override;

    QString GetTypeIdentifier() const override;
    QString GetPath() const override;
    QString GetTitle() const override;
    bool IsOpen() const override;
    void StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index) override;
    void AppendBuffer(const BufferApi::I_Buffer* buffer) override;
    // Exactly the file of the index; every failure is "invalid index".
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override;
    // Of the first file at or above the index, from its header.
    DataObjects::BufferStructureInformation GetBufferStructureInformation(unsigned int index) const override;
    DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int index) const override;
    bool isEmpty() const override;
    unsigned int getSize() const override;
    void GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const override;
    void SetSourceMapping(unsigned int first, unsigned int increment, unsigned int last) override;
    void SetSourceName(const QString& name) override;
    QString GetSourceSet() const override;
    unsigned int GetSourceIndex(unsigned int index) const override;
    E_SetType GetSetType() const override;
    void updateSize() override;
    bool WriteSetFile() override;
    bool IsVirtualDataSet() const override;
    bool SetPackTypeWord(BufferApi::BufferPackType_t type) override;
    bool SetPackTypeFloat(BufferApi::BufferPackType_t type) override;
    void removeItem(unsigned int index) override;
    void removeItemRange(unsigned int first, unsigned int last) override;
    void Close() override;

private:
    // The header buffer of the first file at or above the index, with or without attributes;
    // a file whose header gives no frames is refused.
    std::unique_ptr<BufferApi::I_Buffer> headerOf(unsigned int index, bool withAttributes, unsigned int& sizeX,
                                                  unsigned int& sizeY, unsigned int& sizeZ,
                                                  unsigned int& frameCount, QVersionNumber& version) const;

    std::unique_ptr<C_FileList> m_list;
};

} // namespace SetApi
