#pragma once

// What the side-stream writers share about their files: each is written beside its place and
// takes it only when every byte has reached the disk, so a failed write never leaves a damaged
// file passing for good nor destroys the file that was there before.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>

class QSaveFile;
class QXmlStreamWriter;

namespace SetApi::Private {

// Writes all bytes; a short write spoils the file, so that no later commit can make it take its
// place, and gives false with the file's error text in the reason.
bool WriteAll(QSaveFile& file, const void* data, std::size_t bytes, QString& reason);

// Commits the file when the XML writer (if any) and every write of the file went well; otherwise
// the file is dropped. False when the file did not take its place, with the file's error text in
// the reason when one is asked for.
bool CommitChecked(QSaveFile& file, const QXmlStreamWriter* writer = nullptr, QString* reason = nullptr);

// Opens the file of the path and starts an indented XML document with the root element on it;
// false when the file cannot be opened.
bool StartXmlDocument(QSaveFile& file, QXmlStreamWriter& writer, const QString& path, const QString& root);
// Ends the root element and the document and commits the file as CommitChecked does.
bool FinishXmlDocument(QSaveFile& file, QXmlStreamWriter& writer);

// Writes the bytes as the file of the path; false with the file's error text in the reason when
// they did not all reach it, and the path then keeps what it held before.
bool SaveBytes(const QString& path, const QByteArray& bytes, QString& reason);

// Drops what was written; the place keeps the file that was there before.
void Discard(QSaveFile& file);

// Records the failure of a closing write that a destructor cannot report.
void LogClosingFailure(const QString& message);

// Runs a destructor's closing write, recording its failure instead of letting it escape.
void CloseInDestructor(const std::function<void()>& close) noexcept;

} // namespace SetApi::Private
