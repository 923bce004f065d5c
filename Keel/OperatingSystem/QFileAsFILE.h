#pragma once

#include <QString>

#include <cstdio>
#include <memory>

namespace RTE {

// A file named by a Qt path, opened through Qt and handed out as a runtime-library
// stream on a descriptor of its own. Move-only: exactly one object closes a stream.
class QFileAsFILE
{
public:
    explicit QFileAsFILE(const QString& path);
    QFileAsFILE(const QFileAsFILE&) = delete;
    QFileAsFILE& operator=(const QFileAsFILE&) = delete;
    QFileAsFILE(QFileAsFILE&& other) noexcept;
    QFileAsFILE& operator=(QFileAsFILE&& other) noexcept;
    ~QFileAsFILE();

    void openForReading();
    // Creates a missing file and empties an existing one.
    void openForWriting();
    // Writes into the file open at the descriptor (a part of this object's path, say), on a
    // duplicate of it; failures name this object's path.
    void openForWriting(int handle);

    FILE* get() const { return m_stream; }

    // A stream opened for writing whose last bytes the system refuses throws
    // RTE::FileWriteError; the stream is closed all the same.
    void close();
    // Someone else has closed the stream: this object must not close it again.
    void alreadyClosed() { m_closingDuty = false; }

private:
    void open(bool writing);
    // Takes a stream on a duplicate of the descriptor; throws the failure when none can be made.
    void adopt(int handle, bool writing, const QString& failure);
    // Closes without a word, for the destructor; true when everything was written.
    bool closeStream();

    QString m_path;
    FILE* m_stream = nullptr;
    // The buffer of a stream opened for writing, freed after the stream is closed.
    std::unique_ptr<char[]> m_buffer;
    bool m_closingDuty = false;
    bool m_writing = false;
};

} // namespace RTE
