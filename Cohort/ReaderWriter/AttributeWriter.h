#pragma once

#include "Cohort/ReaderWriter/AttributeStreamLayout.h"

#include "Keel/I_AttributesSink.h"

#include <QSaveFile>
#include <QString>

#include <cstdint>
#include <vector>

namespace SetApi {

// Appends the attributes handed to it to an attribute stream, image after image, and ends the
// file with the offsets of the image blocks. The file takes its place at Close, only when
// every byte of it was written.
class AttributeWriter : public RTE::I_AttributesSink
{
public:
    AttributeWriter();
    AttributeWriter(const AttributeWriter&) = delete;
    AttributeWriter& operator=(const AttributeWriter&) = delete;
    // Closes as Close does; a failure is logged.
    ~AttributeWriter() override;

    void Add(const QString& name, const QString& value) override;
    void AddArray(const QString& name, unsigned long long count, const double* values) override;
    void AddArray(const QString& name, unsigned long long count, const float* values) override;
    void AddArray(const QString& name, unsigned long long count, const int* values) override;
    void AddArray(const QString& name, unsigned long long count, const unsigned short* values) override;

    // Takes effect at the next block that is opened: call it before Open.
    void EnableSystemAttributes();
    // A file still open is closed first, with its trailer.
    void Open(const QString& basePath);
    void NextImage();
    // Throws when any write of the file failed; the file is then not there.
    void Close();

    QString GetCorrespondingReaderName() const;
    QString GetCorrespondingReaderType() const;
    QString GetFormatDescription() const;
    bool usesDecoders() const { return false; }
    bool writesTraces() const { return false; }

private:
    void WriteItem(Private::AttributeItem::AttributeType type, const QString& name, std::uint64_t byteLength,
                   const void* data);
    template <class T>
    void WriteArray(Private::AttributeItem::AttributeType type, const QString& name, unsigned long long count,
                    const T* values);
    void WriteRecord(Private::AttributeItem::AttributeType type);
    void StartBlock();

    QSaveFile m_file;
    std::vector<std::int64_t> m_offsets;
    Private::AttributeHeader m_header;
    bool m_systemAttributes = false;
};

} // namespace SetApi
