#pragma once

#include "Cohort/C_SetBase.h"
#include "Cohort/SetFileDesc.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace SetApi {

// A set that lives in memory only. Each element keeps the form it was handed in, a buffer or a
// data object; the other form is made when asked for and kept beside it. Every read hands out a
// new copy stamped with this set's identity. The path is a new UUID text.
class MemorySet : public C_SetBase
{
public:
    // Shares the given buffers, one element each. An unsupported type identifier throws
    // RTE::InvalidArgumentError.
    MemorySet(const std::vector<std::shared_ptr<BufferApi::I_Buffer>>& buffers, const QString& typeIdentifier);
    explicit MemorySet(const QString& typeIdentifier);
    // Both sets then share their elements' objects.
    MemorySet(const MemorySet& other);
    MemorySet& operator=(const MemorySet& other);
    ~MemorySet() override;

    bool IsSetTypeIdentifierSupported(const QString& typeIdentifier) const;
    void SetName(const QString& path);

    QString GetTypeIdentifier() const override;
    QString GetPath() const override;
    QString GetTitle() const override;
    bool IsOpen() const override;
    void StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index) override;
    void AppendBuffer(const BufferApi::I_Buffer* buffer) override;
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override;
    using C_SetBase::load;
    using C_SetBase::loadPlane;
    using C_SetBase::store;
    void store(const DataObjects::Variant& object, unsigned int index) override;
    void append(const DataObjects::Variant& object) override;
    std::unique_ptr<DataObjects::Variant> load(unsigned int index) const override;
    std::unique_ptr<DataObjects::ImageVariant> loadPlane(unsigned int index, unsigned int frame,
                                                         unsigned int plane) const override;
    DataObjects::BufferStructureInformation GetBufferStructureInformation(unsigned int index) const override;
    DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int index) const override;
    bool isEmpty() const override;
    unsigned int getSize() const override;
    void GetInfo(unsigned int& count, unsigned int& first, unsigned int& last) const override;
    void SetSourceName(const QString& name) override;
    QString GetSourceSet() const override;
    E_SetType GetSetType() const override;
    bool supportsRemoveItem() const override;
    // An index at or past the end throws "Invalid set index".
    void removeItem(unsigned int index) override;
    void removeItemRange(unsigned int first, unsigned int last) override;
    void Close() override;

    void clear();
    // Empties both forms of the element; the size stays.
    void clearElement(unsigned int index);
    // Writes "SourceSet" and "SourceSetIndex" into every form the element has.
    void setSourceSet(unsigned int index, const SetFileDesc& source);
    // From now on reads keep the stored "_Header_MinimalVersion".
    void supportDeprecatedProfileImageBuffer();

private:
    struct Element
    {
        std::shared_ptr<BufferApi::I_Buffer> buffer;
        std::shared_ptr<DataObjects::Variant> object;
    };

    static const QStringList SupportedSetTypeIdentifiers;

    void checkIndex(unsigned int index) const;
    void CreateUniqueName();
    std::shared_ptr<BufferApi::I_Buffer> getBuffer(unsigned int index) const;
    std::unique_ptr<DataObjects::Variant> getVariant(unsigned int index) const;
    static std::unique_ptr<BufferApi::I_Buffer> createBufferFromVariant(const DataObjects::Variant& object);
    static std::unique_ptr<DataObjects::Variant> createVariantFromBuffer(const BufferApi::I_Buffer& buffer);
    void assignCurrentSetAttributes(DataObjects::Attributes& attributes, unsigned int index) const;

    // Reads add the missing form of an element, so the list changes under const operations.
    mutable std::vector<Element> m_elements;
    QString m_path;
    QString m_typeIdentifier;
    QString m_sourceName;
    bool m_deprecatedProfile = false;
};

// Whether the set is a memory set; whether the path is a memory set's UUID text.
bool isMemorySet(const I_Set& set);
bool isMemorySet(const QString& path);

} // namespace SetApi
