/*
 * Writes go through QFile's buffer to the descriptor of a PartFile, which open makes beside the
 * resolved place. finishWriting flushes and closes the QFile but keeps the part, and commit then
 * has that part take the place. Closing or destroying the object earlier drops the part.
 */
#include "Keel/OperatingSystem/SaveFile.h"
#include "Keel/OperatingSystem/PartFiles.h"

#include <QFileInfo>

namespace RTE::FileSystem {

namespace {

// The file that a chain of links in the place names, or the place itself.
QString FileOfPlace(const QString& place)
{
    QFileInfo info(place);
    // The bound ends a ring of links: with a to b and b to a, the 128th step still finds a link
    // and the place itself comes back. A dangling link yields its missing target.
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? place : info.filePath();
}

} // namespace

SaveFile::SaveFile(const QString& name) : m_name(name) {}

SaveFile::~SaveFile()
{
    drop();
}

void SaveFile::setFileName(const QString& name)
{
    if (!isOpen())
        m_name = name;
}

QString SaveFile::fileName() const
{
    return m_name;
}

bool SaveFile::open(OpenMode mode)
{
    if (isOpen()) {
        setErrorString(QStringLiteral("The file %1 is open already").arg(m_name));
        return false;
    }
    // ReadWrite is refused too, as it contains the ReadOnly bit.
    if ((mode & (ReadOnly | Append)) || !(mode & WriteOnly)) {
        setErrorString(QStringLiteral("Unsupported open mode for %1").arg(m_name));
        return false;
    }
    const QString place = FileOfPlace(m_name);
    const QFileInfo existing(place);
    if (existing.isDir()) {
        setErrorString(QStringLiteral("Filename refers to a directory"));
        return false;
    }
    if (existing.exists() && !existing.isWritable()) {
        setErrorString(QStringLiteral("Existing file %1 is not writable").arg(m_name));
        return false;
    }
    QString reason;
    m_part = std::make_unique<PartFile>(place, reason);
    if (m_part->handle() < 0) {
        m_part.reset();
        setErrorString(reason);
        return false;
    }
    m_cancelled = false;
    // The descriptor stays the part's own, so closing the QFile leaves it open for the part's
    // commit.
    if (!QFile::open(m_part->handle(), mode, DontCloseHandle)) {
        m_part.reset();
        return false;
    }
    return true;
}

PartFile* SaveFile::finishWriting()
{
    if (!isOpen() || !m_part)
        return nullptr;
    const bool flushed = QFile::flush();
    // Taken before close, which resets the error text.
    const QString failure = errorString();
    QFile::close();
    if (!flushed || m_cancelled) {
        m_part.reset();
        setErrorString(failure);
        return nullptr;
    }
    return m_part.get();
}

bool SaveFile::commit()
{
    PartFile* part = finishWriting();
    if (part == nullptr)
        return false;
    const QString placed = part->commit();
    m_part.reset();
    if (!placed.isEmpty()) {
        setErrorString(placed);
        return false;
    }
    return true;
}

void SaveFile::cancelWriting()
{
    if (isOpen())
        m_cancelled = true;
}

qint64 SaveFile::writeData(const char* data, qint64 length)
{
    if (m_cancelled)
        return -1;
    return QFile::writeData(data, length);
}

void SaveFile::close()
{
    drop();
}

void SaveFile::drop()
{
    // The QFile lets go of the descriptor before the part that owns it is destroyed.
    if (isOpen())
        QFile::close();
    m_part.reset();
}

} // namespace RTE::FileSystem
