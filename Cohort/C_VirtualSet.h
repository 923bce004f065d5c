#pragma once

#include "Cohort/C_SetBase.h"

#include <QList>

namespace SetApi {

// A read-only set assembled in memory: element i is element `index` of entry i's set. A loaded
// element names the virtual set as its load set and the entry's set and index as its source.
// Nothing of it is on disk: it cannot be stored, appended to or given settings.
class C_VirtualSet : public C_SetBase
{
public:
    // One of "SET_TYPE_ID_RECORDING", "SET_TYPE_ID_IMAGE", "SET_TYPE_ID_VECTOR",
    // "SET_TYPE_ID_PLOT"; RTE::VerificationFailed "Unsupported set type identifier!" otherwise.
    C_VirtualSet(const QString& typeIdentifier, const QString& path);
    // Copies share the entries until one side appends.
    C_VirtualSet(const C_VirtualSet&) = default;
    C_VirtualSet(C_VirtualSet&&) noexcept = default;
    C_VirtualSet& operator=(const C_VirtualSet&) = default;
    C_VirtualSet& operator=(C_VirtualSet&&) noexcept = default;
    ~C_VirtualSet() override;

    // An image-like virtual set takes any image-like set, another only sets of its own type
    // identifier; RTE::VerificationFailed "Wrong set type!" otherwise. The index is not checked.
    void AppendSetAndIndex(std::shared_ptr<I_Set> set, unsigned int index);
    // From now on loaded buffers also carry the multi-set-as-single-set attributes.
    void createMultiSetAsSingleSetAttributes();

    QString GetTypeIdentifier() const override;
    QString GetPath() const override;
    QString GetTitle() const override;
    bool IsOpen() const override;
    void StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index) override;
    void AppendBuffer(const BufferApi::I_Buffer* buffer) override;
    // RTE::VerificationFailed "Invalid index!" past the last entry, "Unable to load buffer!" when
    // the entry's set gives none.
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override;
    using C_SetBase::load;
    std::unique_ptr<DataObjects::Variant> load(unsigned int index) const override;
    using C_SetBase::loadPlane;
    std::unique_ptr<DataObjects::ImageVariant> loadPlane(unsigned int index, unsigned int frame,
                                                         unsigned int plane) const override;
    DataObjects::BufferStructureInformation GetBufferStructureInformation(unsigned int index) const override;
    DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int index) const override;
    bool isEmpty() const override;
    unsigned int getSize() const override;
    void GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const override;
    void SetSourceMapping(unsigned int first, unsigned int increment, unsigned int last) override;
    void SetSourceName(const QString& name) override;
    E_SetType GetSetType() const override;
    void updateSize() override;
    bool IsVirtualDataSet() const override;
    void writeSettings(E_SettingsType type, const Storage::Settings& settings, const QString& context,
                       bool overwrite) override;
    std::unique_ptr<Storage::Settings> readSettings(E_SettingsType type, const QString& context) const override;
    bool hasSettings(E_SettingsType type, const QString& context) const override;
    void Close() override;

private:
    struct Entry
    {
        std::shared_ptr<I_Set> set;
        unsigned int index = 0;
    };

    bool isIndexValid(unsigned int index) const;
    bool isValidSetType(const QString& typeIdentifier) const;

    QString m_typeIdentifier;
    QString m_path;
    QList<Entry> m_entries;
    bool m_multiSetAsSingleSet = false;
};

} // namespace SetApi
