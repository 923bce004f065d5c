#pragma once

#include "Cohort/C_SetBase.h"

#include <QString>

#include <memory>
#include <vector>

namespace DataObjects {
class ImageBufferVariant;
class VectorBuffer;
} // namespace DataObjects

namespace SetApi {

// A read-only set in memory over data objects of one kind that the caller holds: image buffers
// or vector buffers. The set shares the caller's objects and never changes them; every read
// converts or copies on the spot. Its path is a new UUID text. It cannot be written through
// the set interface.
template <class T>
class DataObjectMemorySet : public C_SetBase
{
public:
    DataObjectMemorySet();
    DataObjectMemorySet(const DataObjectMemorySet& other);
    DataObjectMemorySet(DataObjectMemorySet&& other) noexcept;
    DataObjectMemorySet& operator=(const DataObjectMemorySet& other);
    DataObjectMemorySet& operator=(DataObjectMemorySet&& other) noexcept;
    ~DataObjectMemorySet() override;

    // Grows the list to index + 1 slots when needed; the slot then shares the object.
    void setBuffer(std::shared_ptr<const T> object, unsigned int index);
    void setName(const QString& path);

    QString GetTypeIdentifier() const override;
    QString GetPath() const override;
    QString GetTitle() const override;
    bool IsOpen() const override;
    E_SetType GetSetType() const override;
    // A slot that setBuffer left empty reads as "Invalid set index", as one past the end does.
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override;
    using C_SetBase::load;
    using C_SetBase::loadPlane;
    std::unique_ptr<DataObjects::Variant> load(unsigned int index) const override;
    // Image sets only; vector sets refuse it with RTE::NotImplemented.
    std::unique_ptr<DataObjects::ImageVariant> loadPlane(unsigned int index, unsigned int frame,
                                                         unsigned int plane) const override;
    DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int index) const override;
    DataObjects::BufferStructureInformation GetBufferStructureInformation(unsigned int index) const override;
    bool isEmpty() const override;
    unsigned int getSize() const override;
    void GetInfo(unsigned int& count, unsigned int& first, unsigned int& last) const override;
    // Writes through the set interface throw "not implemented".
    void AppendBuffer(const BufferApi::I_Buffer* buffer) override;
    void StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index) override;
    void removeItem(unsigned int index) override;
    // Empties the list; path and type identifier stay.
    void Close() override;

private:
    void CreateUniqueName();
    const T& element(unsigned int index) const;

    std::vector<std::shared_ptr<const T>> m_elements;
    QString m_path;
    QString m_typeIdentifier;
};

template <>
std::unique_ptr<DataObjects::ImageVariant> DataObjectMemorySet<DataObjects::ImageBufferVariant>::loadPlane(
    unsigned int index, unsigned int frame, unsigned int plane) const;
template <>
std::unique_ptr<DataObjects::ImageVariant> DataObjectMemorySet<DataObjects::VectorBuffer>::loadPlane(
    unsigned int index, unsigned int frame, unsigned int plane) const;

using ImageBufferMemorySet = DataObjectMemorySet<DataObjects::ImageBufferVariant>;
using VectorBufferMemorySet = DataObjectMemorySet<DataObjects::VectorBuffer>;

extern template class DataObjectMemorySet<DataObjects::ImageBufferVariant>;
extern template class DataObjectMemorySet<DataObjects::VectorBuffer>;

} // namespace SetApi
