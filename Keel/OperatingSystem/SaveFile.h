#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace RTE::FileSystem {

class PartFile;

// A file that is written as a part beside its place (PartFiles.h) and takes the place only when
// committed, the way QSaveFile works: the part keeps the short hidden name of every part, so a file
// name as long as a name may be still stores, and the file takes the owner, group and mode of the
// file it replaces. A link in the file's place is followed to the file it names. fileName() is the
// place as given, never the part. Opened write-only; a save file is committed or dropped, not closed.
class SaveFile : public QFile
{
public:
    explicit SaveFile(const QString& name = QString());
    ~SaveFile() override;
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    void setFileName(const QString& name);
    QString fileName() const override;

    // Refuses an open file, a mode that reads or appends, a place taken by a folder and an existing
    // file that may not be written, with the reason in errorString().
    bool open(OpenMode mode) override;
    // Hands over what is buffered and lets the part take the place, as PartFile::commit does (on the
    // disk first where it replaces a file); false, with the reason in errorString(), when a write
    // failed, writing was cancelled or the place could not be taken: the part is then dropped and the
    // place keeps what it held.
    bool commit();
    // The first half of commit, for CommitParts of several files: hands over what is buffered and
    // closes the file. The part, which the file keeps, or null, with the reason in errorString(), when
    // a write failed or writing was cancelled: the part is then dropped.
    PartFile* finishWriting();
    // Every later write fails and the commit drops the part.
    void cancelWriting();

protected:
    qint64 writeData(const char* data, qint64 length) override;

private:
    void close() override;
    void drop();

    QString m_name;
    std::unique_ptr<PartFile> m_part;
    bool m_cancelled = false;
};

} // namespace RTE::FileSystem
