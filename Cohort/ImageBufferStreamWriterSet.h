#pragma once

#include "Cohort/C_SetBase.h"

#include <QString>

#include <memory>

namespace SetApi {

class BufferStreamWriter;

// A write-only set that records every buffer appended to it into a stream set on disk. The set
// is announced through the set factory when this object is destroyed, once the streams are
// complete; it is read like any other set from then on.
class ImageBufferStreamWriterSet : public C_SetBase
{
public:
    // Creates the stream set at the cleaned path; a failure passes through.
    ImageBufferStreamWriterSet(const QString& path, E_SetType setType);
    ImageBufferStreamWriterSet(const ImageBufferStreamWriterSet&) = delete;
    ImageBufferStreamWriterSet& operator=(const ImageBufferStreamWriterSet&) = delete;
    ~ImageBufferStreamWriterSet() override;

    QString GetTypeIdentifier() const override;
    E_SetType GetSetType() const override;
    QString GetPath() const override;
    QString GetTitle() const override;
    bool IsOpen() const override;
    void AppendBuffer(const BufferApi::I_Buffer* buffer) override;
    // Only the next index is taken.
    void StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index) override;
    // The set cannot be read through itself.
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override;
    unsigned int getSize() const override;
    bool isEmpty() const override;
    void GetInfo(unsigned int& count, unsigned int& first, unsigned int& last) const override;
    bool SetPackTypeWord(BufferApi::BufferPackType_t packType) override;
    bool SetPackTypeFloat(BufferApi::BufferPackType_t packType) override;
    // The set is finished by the destructor only.
    void Close() override;

private:
    QString m_path;
    std::unique_ptr<BufferStreamWriter> m_writer;
    E_SetType m_setType;
    unsigned int m_count = 0;
};

} // namespace SetApi
