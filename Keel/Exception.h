#pragma once

#include <QByteArray>
#include <QString>
#include <QVersionNumber>

#include <cstdint>
#include <exception>
#include <string>

class QIODevice;

namespace RTE {

// Root of the one exception family through which every library reports failure.
class Exception : public std::exception
{
public:
    explicit Exception(const QString& message = QString());
    Exception(const Exception&) = default;
    Exception(Exception&&) noexcept = default;
    Exception& operator=(const Exception&) = default;
    Exception& operator=(Exception&&) noexcept = default;
    ~Exception() override;

    QString message() const { return m_message; }
    void setMessage(const QString& message)
    {
        m_message = message;
        m_narrow.clear();
    }
    QString sourceFile() const { return m_sourceFile; }
    unsigned int sourceLine() const { return m_sourceLine; }

    // Keeps only what follows the last "Sources" of the path, behind "<sources>".
    void setLocation(const QString& path, unsigned int line);
    // Composes the log record; no sink is attached, so nothing is emitted.
    void log() const noexcept;
    // The message in Latin-1, made on the first call after the message was set: the text stays
    // valid while the message stays as it is.
    const char* what() const noexcept override;

private:
    QString m_message;
    QString m_sourceFile;
    std::uint32_t m_sourceLine = 0;
    mutable QByteArray m_narrow;
};

#define RTE_SIMPLE_EXCEPTION(Name)                                                  \
    class Name : public Exception                                                   \
    {                                                                               \
    public:                                                                         \
        Name() = default;                                                           \
        explicit Name(const QString& message) : Exception(message) {}               \
    };

RTE_SIMPLE_EXCEPTION(AssertionFailed)
RTE_SIMPLE_EXCEPTION(VerificationFailed)
RTE_SIMPLE_EXCEPTION(InvalidArgumentError)
RTE_SIMPLE_EXCEPTION(InvalidRequest)
RTE_SIMPLE_EXCEPTION(LogicError)
RTE_SIMPLE_EXCEPTION(NotImplemented)
RTE_SIMPLE_EXCEPTION(OutOfRangeError)
RTE_SIMPLE_EXCEPTION(Timeout)
RTE_SIMPLE_EXCEPTION(FileIOError)

#undef RTE_SIMPLE_EXCEPTION

class PreconditionFailed : public Exception
{
public:
    explicit PreconditionFailed(const QString& message) : Exception(message) {}
};

class PostconditionFailed : public Exception
{
public:
    explicit PostconditionFailed(const QString& message) : Exception(message) {}
};

class ParseError : public Exception
{
public:
    ParseError();
    ParseError(const QString& text, int line, int column);

    int line() const { return m_line; }
    int column() const { return m_column; }
    QString errorString() const { return m_text; }

private:
    QString m_text;
    int m_line = -1;
    int m_column = -1;
};

class VersionConflict : public Exception
{
public:
    VersionConflict() = default;
    VersionConflict(int major, int minor);

    QVersionNumber version() const { return QVersionNumber(m_major, m_minor); }

private:
    int m_major = 0;
    int m_minor = 0;
};

class DataSizeTooLargeForCompression : public Exception
{
public:
    DataSizeTooLargeForCompression() = default;
    DataSizeTooLargeForCompression(int compressionType, const std::string& codecName, std::uint64_t size);
};

class FileError : public Exception
{
public:
    FileError(const QString& message, const QString& fileName);
    FileError(const QIODevice& device, const QString& fileName);

    virtual void setFileName(const QString& fileName) { m_fileName = fileName; }
    virtual QString fileName() const { return m_fileName; }

private:
    QString m_fileName;
};

class FileOpenError : public FileError
{
public:
    explicit FileOpenError(const QString& fileName = QString());
    FileOpenError(const QIODevice& device, const QString& fileName);
};

class FileReadError : public FileError
{
public:
    explicit FileReadError(const QString& fileName = QString());
    FileReadError(const QIODevice& device, const QString& fileName);
};

class FileWriteError : public FileError
{
public:
    explicit FileWriteError(const QString& fileName = QString());
    FileWriteError(const QIODevice& device, const QString& fileName);
    // A write to a stream that the system refused with the error number: the writer's message,
    // which names no file until a caller that knows it names it (nameFile).
    FileWriteError(const QString& message, int error);

    // The system's reason of a refused write; empty for the other kinds.
    QString reason() const { return m_reason; }
    // A refused write not named yet names the file: its message, then on a line of its own the
    // path and the system's reason.
    void nameFile(const QString& path);

private:
    QString m_reason;
};

class FileDeleteError : public FileError
{
public:
    explicit FileDeleteError(const QString& fileName = QString(), const QString& detail = QString());
    FileDeleteError(const QIODevice& device, const QString& fileName, const QString& detail = QString());

    QString detailedDescription() const { return m_detail; }

private:
    QString m_detail;
};

// The check-site protocol: locate, log, throw a copy.
template <class E>
[[noreturn]] void Raise(E exception, const char* file, unsigned int line)
{
    exception.setLocation(QString::fromUtf8(file), line);
    exception.log();
    throw exception;
}

} // namespace RTE

// Throws an exception of class E built from the remaining arguments.
#define RTE_THROW(E, ...) ::RTE::Raise(E(__VA_ARGS__), __FILE__, __LINE__)

// Verification of data or state: throws VerificationFailed with the message when cond is false.
#define RTE_VERIFY(cond, message)                                                   \
    do {                                                                            \
        if (!(cond))                                                                \
            RTE_THROW(::RTE::VerificationFailed, message);                          \
    } while (false)

#define RTE_EXPECTS(cond)                                                           \
    do {                                                                            \
        if (!(cond))                                                                \
            RTE_THROW(::RTE::PreconditionFailed,                                    \
                      QStringLiteral("Precondition failed: " #cond));               \
    } while (false)

#define RTE_ENSURES(cond)                                                           \
    do {                                                                            \
        if (!(cond))                                                                \
            RTE_THROW(::RTE::PostconditionFailed,                                   \
                      QStringLiteral("Postcondition failed: " #cond));              \
    } while (false)
