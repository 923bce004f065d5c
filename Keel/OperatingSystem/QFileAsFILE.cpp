#include "Keel/OperatingSystem/QFileAsFILE.h"
#include "Keel/OperatingSystem/FileSystemPlatform.h"

#include "Keel/Exception.h"

#include <QFile>

#include <cerrno>
#include <new>
#include <utility>

namespace RTE {

namespace {

// A writer's many small pieces (tags, heads, small planes) leave in writes of this size, and a
// large plane mostly straight from its memory, rather than in pieces of the default 4 KiB.
constexpr std::size_t WriteBufferBytes = std::size_t(256) << 10;

} // namespace

QFileAsFILE::QFileAsFILE(const QString& path) : m_path(path) {}

QFileAsFILE::QFileAsFILE(QFileAsFILE&& other) noexcept
    : m_path(other.m_path)
    , m_stream(std::exchange(other.m_stream, nullptr))
    , m_buffer(std::move(other.m_buffer))
    , m_closingDuty(std::exchange(other.m_closingDuty, false))
    , m_writing(other.m_writing)
{
}

QFileAsFILE& QFileAsFILE::operator=(QFileAsFILE&& other) noexcept
{
    if (this != &other) {
        closeStream();
        m_path = other.m_path;
        m_stream = std::exchange(other.m_stream, nullptr);
        m_buffer = std::move(other.m_buffer);
        m_closingDuty = std::exchange(other.m_closingDuty, false);
        m_writing = other.m_writing;
    }
    return *this;
}

QFileAsFILE::~QFileAsFILE()
{
    closeStream();
}

void QFileAsFILE::openForReading()
{
    open(false);
}

void QFileAsFILE::openForWriting()
{
    open(true);
}

void QFileAsFILE::openForWriting(int handle)
{
    adopt(handle, true, QStringLiteral("Unable to create file \"") + m_path + QLatin1Char('"'));
}

void QFileAsFILE::close()
{
    if (!closeStream())
        RTE_THROW(FileWriteError, m_path);
}

bool QFileAsFILE::closeStream()
{
    if (!m_closingDuty || !m_stream)
        return true;
    // fclose hands over what the stream still buffers; a refusal there is a lost write.
    const bool failed = std::ferror(m_stream) != 0;
    const bool closed = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    return !m_writing || (closed && !failed);
}

void QFileAsFILE::open(bool writing)
{
    const QString message = writing ? QStringLiteral("Unable to create file") : QStringLiteral("Unable to open file");
    RTE_VERIFY(!m_stream, QStringLiteral("File already open"));
    const QString failure = message + QStringLiteral(" \"") + m_path + QLatin1Char('"');
    QFile file(m_path);
    if (!(writing ? file.open(QIODevice::WriteOnly) : FileSystem::OpenToRead(file)))
        RTE_THROW(Exception, failure + QStringLiteral(": ") + file.errorString());
    adopt(file.handle(), writing, failure);
}

void QFileAsFILE::adopt(int handle, bool writing, const QString& failure)
{
    RTE_VERIFY(!m_stream, QStringLiteral("File already open"));
    FILE* stream = FileSystem::Private::OpenStreamOnDuplicate(handle, writing);
    if (!stream)
        RTE_THROW(Exception, failure + QStringLiteral(": ") + qt_error_string(errno));
    if (writing) {
        // Without the buffer the stream keeps its own.
        m_buffer.reset(new (std::nothrow) char[WriteBufferBytes]);
        if (m_buffer)
            std::setvbuf(stream, m_buffer.get(), _IOFBF, WriteBufferBytes);
    }
    m_stream = stream;
    m_closingDuty = true;
    m_writing = writing;
}

} // namespace RTE
