#pragma once

#include "Cohort/ReaderWriter/AttributeStreamLayout.h"

#include "Keel/I_AttributesSink.h"
#include "Keel/OperatingSystem/SaveFile.h"

#include <QFile>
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
    // For a recording, from the next Open on: room for the end of the file is held on the disk
    // ahead of every write, so that a write refused for want of room fails before any byte of it
    // is written, the file stays good, and Close never needs more room than it holds.
    void KeepImagesOnFailure();
    // A file still open is closed first, with its trailer.
    void Open(const QString& basePath);
    // The same for a file of a folder that takes its place whole, a set made beside the one it
    // replaces, which nobody reads before: written straight into its place, not beside it. A
    // failure leaves it there, to go with the folder.
    void OpenInPlace(const QString& basePath);
    void NextImage();
    // Of a file kept on failure: drops what was added after the given number of images, which is
    // the number completed or one less.
    void RollBackTo(unsigned int images);
    // Throws when any write of the file failed; the file is then not there.
    void Close();

    QString GetCorrespondingReaderName() const;
    QString GetCorrespondingReaderType() const;
    QString GetFormatDescription() const;
    bool usesDecoders() const { return false; }
    bool writesTraces() const { return false; }

private:
    void OpenFile(const QString& basePath, bool inPlace);
    // The file written: the save file, or the file in its place.
    QFile& Out();
    // All the bytes, or RTE::VerificationFailed "Writing to file '...' failed: ..." and a file that
    // will not take its place.
    void Write(const void* data, std::size_t bytes);
    // After a failure: the file does not take its place.
    void Drop();
    void WriteItem(Private::AttributeItem::AttributeType type, const QString& name, std::uint64_t byteLength,
                   const void* data);
    template <class T>
    void WriteArray(Private::AttributeItem::AttributeType type, const QString& name, unsigned long long count,
                    const T* values);
    void WriteRecord(Private::AttributeItem::AttributeType type);
    void StartBlock();
    // Holds room for the bytes and the end of the file behind them (a file kept on failure only).
    void Reserve(std::uint64_t bytes);
    [[noreturn]] void ThrowWriteFailure(const QString& reason) const;

    // Where the file stood after an image was completed: the place of its next byte and the
    // number of block offsets.
    struct Checkpoint
    {
        qint64 position = 0;
        std::size_t offsets = 0;
    };

    RTE::FileSystem::SaveFile m_file;
    QFile m_placed;
    bool m_inPlace = false;
    std::vector<std::int64_t> m_offsets;
    Private::AttributeHeader m_header;
    bool m_systemAttributes = false;
    bool m_keepImages = false;
    // The bytes of the file held on the disk.
    qint64 m_reserved = 0;
    unsigned int m_images = 0;
    Checkpoint m_lastImage;
    Checkpoint m_imageBefore;
};

} // namespace SetApi
