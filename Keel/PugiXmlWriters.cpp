/*
 * Receives XML output in chunks and passes them to a device, a byte array or a string. Only the
 * device writer can fail, and it keeps that failure until the caller asks.
 */
#include "Keel/PugiXmlWriters.h"

#include <QIODevice>

namespace Storage::Private {

// The device is not owned and has to outlive the writer.
PugiXmlWriterToQFile::PugiXmlWriterToQFile(QIODevice* device) : m_device(device) {}

void PugiXmlWriterToQFile::write(const void* data, size_t size)
{
    // After a failure later chunks are dropped, so the output has no gap in its middle.
    if (!m_ok)
        return;
    // QIODevice returns -1 on error, so one comparison catches both errors and short writes.
    const qint64 written = m_device->write(static_cast<const char*>(data), qint64(size));
    m_ok = written == qint64(size);
}

void PugiXmlWriterToQByteArray::write(const void* data, size_t size)
{
    m_bytes.append(static_cast<const char*>(data), qsizetype(size));
}

PugiXmlWriterToQString::PugiXmlWriterToQString(const PugiXmlWriterToQString& other)
    : pugi::xml_writer(), m_text(other.m_text)
{
}

PugiXmlWriterToQString::PugiXmlWriterToQString(PugiXmlWriterToQString&& other) noexcept
    : pugi::xml_writer(), m_text(std::move(other.m_text))
{
}

PugiXmlWriterToQString& PugiXmlWriterToQString::operator=(const PugiXmlWriterToQString& other)
{
    m_text = other.m_text;
    return *this;
}

PugiXmlWriterToQString& PugiXmlWriterToQString::operator=(PugiXmlWriterToQString&& other) noexcept
{
    m_text = std::move(other.m_text);
    return *this;
}

void PugiXmlWriterToQString::write(const void* data, size_t size)
{
    m_text.append(QString::fromUtf8(static_cast<const char*>(data), qsizetype(size)));
}

} // namespace Storage::Private
