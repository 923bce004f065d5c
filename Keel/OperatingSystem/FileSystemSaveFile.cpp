// Save files that take their place only when whole: the one check that every writer of a file
// that replaces another goes through.
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/PartFiles.h"
#include "Keel/OperatingSystem/SaveFile.h"

#include <QDataStream>
#include <QTextStream>
#include <QVariant>
#include <QXmlStreamWriter>

namespace RTE::FileSystem {

namespace {

// The text of a file's first failure: later writes of a spoiled file only say that it was
// spoiled, which tells nobody why.
const char* const FirstFailure = "rteFirstFailure";

// Cancels the file and returns the text of its first failure. That text is kept as a property on
// the file itself, so it lasts from a failed WriteAll to the later Commit. It is taken before
// cancelWriting, so that the cancel cannot replace it.
QString Spoil(SaveFile& file)
{
    if (!file.property(FirstFailure).isValid())
        file.setProperty(FirstFailure, file.errorString());
    file.cancelWriting();
    return file.property(FirstFailure).toString();
}

// The shared end of the single-file commits. A failed flush, a failed writer or an earlier failure
// cancels the file before commit is called.
bool CommitIf(SaveFile& file, bool writerSucceeded, QString* reason)
{
    if (!file.isOpen()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    // The buffered bytes go out here, so that a failed flush is told as the first failure.
    const bool flushed = file.flush();
    QString failure;
    if (!flushed || !writerSucceeded || file.property(FirstFailure).isValid())
        failure = Spoil(file);
    const bool committed = file.commit();
    if (!committed && failure.isEmpty())
        failure = file.errorString();
    // Cleared so that the next use of the same object does not start as spoiled.
    file.setProperty(FirstFailure, QVariant());
    if (!committed && reason)
        *reason = failure;
    return committed;
}

} // namespace

// A short write counts as a failure and spoils the file, so a later Commit reports this same
// reason. With 0 bytes `data` is not touched.
bool WriteAll(SaveFile& file, const void* data, std::size_t bytes, QString* reason)
{
    if (bytes == 0 || file.write(static_cast<const char*>(data), qint64(bytes)) == qint64(bytes))
        return true;
    const QString failure = Spoil(file);
    if (reason)
        *reason = failure;
    return false;
}

bool Commit(SaveFile& file, QString* reason)
{
    return CommitIf(file, true, reason);
}

bool Commit(SaveFile& file, QTextStream& stream, QString* reason)
{
    // The stream has a buffer of its own, which must reach the file before CommitIf flushes that;
    // only then is the status final.
    stream.flush();
    return CommitIf(file, stream.status() == QTextStream::Ok, reason);
}

bool Commit(SaveFile& file, const QDataStream& stream, QString* reason)
{
    return CommitIf(file, stream.status() == QDataStream::Ok, reason);
}

bool Commit(SaveFile& file, const QXmlStreamWriter& writer, QString* reason)
{
    return CommitIf(file, !writer.hasError(), reason);
}

// Finishes every file before any takes its place. If the second of three fails, `failed` is 1, the
// first one's part is discarded and the third is not touched.
bool Commit(const std::vector<SaveFile*>& files, std::size_t& failed, QString* reason)
{
    std::vector<PartFile*> parts;
    QString failure;
    for (std::size_t i = 0; i < files.size() && failure.isEmpty(); ++i) {
        SaveFile& file = *files[i];
        const bool open = file.isOpen();
        if (open && (!file.flush() || file.property(FirstFailure).isValid()))
            failure = Spoil(file);
        PartFile* part = file.finishWriting();
        file.setProperty(FirstFailure, QVariant());
        if (part != nullptr) {
            parts.push_back(part);
            continue;
        }
        if (failure.isEmpty())
            failure = file.errorString();
        failed = i;
    }
    if (failure.isEmpty())
        failure = CommitParts(parts, &failed);
    else
        for (PartFile* part : parts)
            part->discard();
    if (!failure.isEmpty() && reason)
        *reason = failure;
    return failure.isEmpty();
}

// Ends an open file without letting it replace its target, and forgets the failure so that the
// object can be used again.
void Discard(SaveFile& file)
{
    if (!file.isOpen())
        return;
    Spoil(file);
    file.commit();
    file.setProperty(FirstFailure, QVariant());
}

bool SaveBytes(const QString& path, const QByteArray& bytes, QString* reason)
{
    SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    // Commit runs only after a complete write, so `reason` comes from the step that failed. Empty
    // bytes are saved as an empty file.
    return WriteAll(file, bytes.constData(), std::size_t(bytes.size()), reason) && Commit(file, reason);
}

} // namespace RTE::FileSystem
