/*
 * Builds the messages of the exception classes and records where an exception was raised. Most
 * constructors compose the full text at once and hand it to the base class, which converts it for
 * what() on demand. A refused write is completed in two steps: it starts without a file name, and
 * nameFile adds the path and the system's reason once a caller knows the path.
 */
#include "Keel/Exception.h"

#include <QCoreApplication>
#include <QIODevice>

#include <typeinfo>

namespace RTE {

namespace {

QString translated(const char* text)
{
    // The text is looked up with its %1 still in place and callers fill in the file name
    // afterwards, so a translation has to keep the placeholder.
    return QCoreApplication::translate("QObject", text);
}

} // namespace

Exception::Exception(const QString& message) : m_message(message) {}

Exception::~Exception() = default;

void Exception::setLocation(const QString& path, unsigned int line)
{
    static const QString marker = QStringLiteral("Sources");
    const qsizetype pos = path.lastIndexOf(marker);
    // "/work/Sources/Keel/A.cpp" becomes "<sources>/Keel/A.cpp"; a path without the marker is kept
    // whole.
    m_sourceFile = pos < 0 ? path : QStringLiteral("<sources>") + path.mid(pos + marker.size());
    m_sourceLine = line;
}

void Exception::log() const noexcept
{
    // Building the strings can throw, and an exception leaving a noexcept function would end the
    // program, so it is swallowed and Raise can still throw the real one.
    try {
        // The four texts are filled in by a single arg call, so a "%2" inside the message is not
        // taken for a placeholder.
        const QString record = QStringLiteral("%1\n%2 (line: %3) \n%4")
                                   .arg(m_message, m_sourceFile, QString::number(m_sourceLine),
                                        QString::fromLatin1(typeid(*this).name()));
        Q_UNUSED(record);
    } catch (...) {
    }
}

const char* Exception::what() const noexcept
{
    try {
        // A null copy means that the message has not been converted yet; setMessage clears the
        // copy to get back to this state.
        if (m_narrow.isNull())
            m_narrow = m_message.toLatin1();
        return m_narrow.constData();
    } catch (...) {
        // If the conversion fails, the type's name serves as the text, since it needs no
        // conversion and outlives the call.
        return typeid(*this).name();
    }
}

ParseError::ParseError() = default;

ParseError::ParseError(const QString& text, int line, int column)
    : Exception(QStringLiteral("%1 in line %2, column %3")
                    .arg(text, QString::number(line), QString::number(column)))
    , m_text(text)
    , m_line(line)
    , m_column(column)
{
}

// The message stays empty here, so a handler has to ask version() for the numbers.
VersionConflict::VersionConflict(int major, int minor) : m_major(major), m_minor(minor) {}

DataSizeTooLargeForCompression::DataSizeTooLargeForCompression(int compressionType, const std::string& codecName,
                                                               std::uint64_t size)
    : Exception(QStringLiteral("Compression type %1 (%2) can't handle a data block of %3 byte.")
                    .arg(QString::number(compressionType),
                         QString::fromLatin1(codecName.data(), qsizetype(codecName.size())), QString::number(size)))
{
}

FileError::FileError(const QString& message, const QString& fileName) : Exception(message), m_fileName(fileName) {}

FileError::FileError(const QIODevice& device, const QString& fileName)
    : Exception(device.errorString()), m_fileName(fileName)
{
}

FileOpenError::FileOpenError(const QString& fileName)
    : FileError(translated("Error opening file '%1'").arg(fileName), fileName)
{
}

// The device's text is appended after arg has run, so a percent sign in it is left alone.
FileOpenError::FileOpenError(const QIODevice& device, const QString& fileName)
    : FileError(translated("Error opening file '%1': ").arg(fileName) + device.errorString(), fileName)
{
}

FileReadError::FileReadError(const QString& fileName)
    : FileError(translated("Error reading from file '%1'").arg(fileName), fileName)
{
}

FileReadError::FileReadError(const QIODevice& device, const QString& fileName)
    : FileError(translated("Error reading from file '%1': ").arg(fileName) + device.errorString(), fileName)
{
}

FileWriteError::FileWriteError(const QString& fileName)
    : FileError(translated("Error writing to file '%1'").arg(fileName), fileName)
{
}

FileWriteError::FileWriteError(const QIODevice& device, const QString& fileName)
    : FileError(translated("Error writing to file '%1': ").arg(fileName) + device.errorString(), fileName)
{
}

// The number is turned into text at once, and the empty file name marks the error as still to be
// named.
FileWriteError::FileWriteError(const QString& message, int error)
    : FileError(message, QString()), m_reason(qt_error_string(error))
{
}

void FileWriteError::nameFile(const QString& path)
{
    // Other kinds of write error carry no reason, and a file name set earlier is kept, so several
    // callers on the way up may call this without adding the path twice.
    if (m_reason.isEmpty() || !fileName().isEmpty())
        return;
    setFileName(path);
    // Going through setMessage also drops the converted copy, so what() shows the new text; a
    // pointer obtained from it earlier is no longer valid.
    setMessage(message() + QLatin1Char('\n') + path + QStringLiteral(": ") + m_reason);
}

// The detail is not part of the message and is reached through detailedDescription.
FileDeleteError::FileDeleteError(const QString& fileName, const QString& detail)
    : FileError(translated("Error deleting file or folder '%1'").arg(fileName), fileName), m_detail(detail)
{
}

FileDeleteError::FileDeleteError(const QIODevice& device, const QString& fileName, const QString& detail)
    : FileError(translated("Error deleting file or folder '%1': ").arg(fileName) + device.errorString(), fileName)
    , m_detail(detail)
{
}

} // namespace RTE
