#pragma once

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <utility>

class QIODevice;

namespace Storage::Private {

// Passes pugixml's output unchanged to a device and remembers whether every byte arrived.
class PugiXmlWriterToQFile : public pugi::xml_writer
{
public:
    explicit PugiXmlWriterToQFile(QIODevice* device);

    void write(const void* data, size_t size) override;

    // False once any write failed or came up short.
    bool ok() const { return m_ok; }

private:
    QIODevice* m_device;
    bool m_ok = true;
};

// Collects pugixml's output bytes unchanged.
class PugiXmlWriterToQByteArray : public pugi::xml_writer
{
public:
    void write(const void* data, size_t size) override;

    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Collects pugixml's UTF-8 output as text (pugixml never splits a character between chunks).
class PugiXmlWriterToQString : public pugi::xml_writer
{
public:
    PugiXmlWriterToQString() = default;
    PugiXmlWriterToQString(const PugiXmlWriterToQString& other);
    PugiXmlWriterToQString(PugiXmlWriterToQString&& other) noexcept;
    PugiXmlWriterToQString& operator=(const PugiXmlWriterToQString& other);
    PugiXmlWriterToQString& operator=(PugiXmlWriterToQString&& other) noexcept;

    void write(const void* data, size_t size) override;

    const QString& text() const& { return m_text; }
    // Hands the text over without a copy, which for a large document would double its cost.
    QString text() && { return std::move(m_text); }

private:
    QString m_text;
};

} // namespace Storage::Private
