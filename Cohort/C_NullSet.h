#pragma once

#include "Cohort/C_SetBase.h"

#include <string>

namespace SetApi {

// The set that stands for a path holding no set that can be opened or created: never open,
// without elements, and every read or write of data is refused naming the path. What it does
// not override keeps the set base's answer.
class C_NullSet : public C_SetBase
{
public:
    C_NullSet();
    explicit C_NullSet(const QString& path);
    C_NullSet(const C_NullSet& other);
    C_NullSet& operator=(const C_NullSet& other);
    ~C_NullSet() override;

    QString GetTypeIdentifier() const override;
    QString GetPath() const override;
    QString GetTitle() const override;
    bool IsOpen() const override;
    // Data given to a null set would be lost: the writes are refused like the reads.
    void StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index) override;
    void AppendBuffer(const BufferApi::I_Buffer* buffer) override;
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override;
    using C_SetBase::store;
    void store(const DataObjects::Variant& object, unsigned int index) override;
    void append(const DataObjects::Variant& object) override;
    using C_SetBase::load;
    std::unique_ptr<DataObjects::Variant> load(unsigned int index) const override;
    using C_SetBase::loadPlane;
    std::unique_ptr<DataObjects::ImageVariant> loadPlane(unsigned int index, unsigned int frame,
                                                         unsigned int plane) const override;
    DataObjects::BufferStructureInformation GetBufferStructureInformation(unsigned int index) const override;
    DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int index) const override;
    void GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const override;
    unsigned int GetSourceIndex(unsigned int index) const override;
    void removeItem(unsigned int index) override;
    void removeItemRange(unsigned int first, unsigned int last) override;
    void Close() override;

    virtual void LoadCallback_Set(const std::string& name);
    virtual void ViewCallback_Set(const std::string& name);

private:
    [[noreturn]] void RefuseWithoutData() const;

    QString m_path;
};

} // namespace SetApi
