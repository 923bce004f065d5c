#pragma once

#include "Cohort/ReaderWriter/I_AttributeReader.h"
#include "Cohort/ReaderWriter/ReaderPlugin.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace SetApi::Private {

// The reader plug-in "AttributeReaderV1" of ".attr" files. Open reads the header and the offset
// table; every ReadAttributes opens the file anew and goes straight to the image's block.
class C_AttributeReader : public ReaderPlugin<C_AttributeReader, I_AttributeReader>
{
public:
    static constexpr const char* Category = "Cohort.Recording.AttributeReader";
    static constexpr const char* PluginName = "AttributeReaderV1";
    static constexpr const char* Description = "Reader for attributes of recording V1.";

    C_AttributeReader();
    C_AttributeReader(const C_AttributeReader& other);
    C_AttributeReader& operator=(const C_AttributeReader& other);
    ~C_AttributeReader() override;

    void Open(const QString& basePath) override;
    // As Open, from the bytes of the file of that base path, read already: every ReadAttributes reads
    // them in place of the file.
    void OpenBytes(const QString& basePath, const QByteArray& bytes);
    bool IsValidVersion() const override;
    // Delivers nothing for an image at or beyond the number of blocks.
    void ReadAttributes(unsigned int imageIndex, RTE::I_AttributesSink& sink) override;
    void Close() override;

    // The version of the header read last, 1 before Open.
    std::int32_t version() const { return m_version; }


private:
    void OpenDevice(QIODevice& file, const QString& path);

    std::optional<QString> m_fileName;
    std::optional<QByteArray> m_bytes;
    QList<std::int64_t> m_imageOffsets;
    std::int32_t m_version = 1;
    bool m_validVersion = false;
};

} // namespace SetApi::Private
