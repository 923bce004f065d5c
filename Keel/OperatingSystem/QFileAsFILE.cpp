#include "Keel/OperatingSystem/QFileAsFILE.h"
#include "Keel/OperatingSystem/FileSystemPlatform.h"

#include "Keel/Exception.h"

#include <QFile>

#include <utility>

namespace RTE {

QFileAsFILE::QFileAsFILE(const QString& path) : m_path(path) {}

QFileAsFILE::QFileAsFILE(QFileAsFILE&& other) noexcept
    : m_path(other.m_path)
    , m_stream(std::exchange(other.m_stream, nullptr))
    , m_closingDuty(std::exchange(other.m_closingDuty, false))
{
}

QFileAsFILE& QFileAsFILE::operator=(QFileAsFILE&& other) noexcept
{
    if (this != &other) {
        close();
        m_path = other.m_path;
        m_stream = std::exchange(other.m_stream, nullptr);
        m_closingDuty = std::exchange(other.m_closingDuty, false);
    }
    return *this;
}

QFileAsFILE::~QFileAsFILE()
{
    close();
}

void QFileAsFILE::openForReading()
{
    open(false);
}

void QFileAsFILE::openForWriting()
{
    open(true);
}

void QFileAsFILE::close()
{
    if (m_closingDuty && m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
}

void QFileAsFILE::open(bool writing)
{
    const QString message = writing ? QStringLiteral("Unable to create file") : QStringLiteral("Unable to open file");
    RTE_VERIFY(!m_stream, QStringLiteral("File already open"));
    const QString failure = message + QStringLiteral(" \"") + m_path + QLatin1Char('"');
    QFile file(m_path);
    if (!file.open(writing ? QIODevice::WriteOnly : QIODevice::ReadOnly))
        RTE_THROW(Exception, failure);
    FILE* stream = FileSystem::Private::OpenStreamOnDuplicate(file.handle(), writing);
    if (!stream)
        RTE_THROW(Exception, failure);
    file.close();
    m_stream = stream;
    m_closingDuty = true;
}

} // namespace RTE
