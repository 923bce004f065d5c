#pragma once

// What the side-stream writers share about their files: each is written beside its place and
// takes it only when every byte has reached the disk, so a failed write never leaves a damaged
// file passing for good nor destroys the file that was there before.

#include <QString>

#include <cstddef>
#include <functional>

class QSaveFile;
class QXmlStreamWriter;

namespace SetApi::Private {

// The save-file checks of RTE::FileSystem under the names that the stream writers use.
bool WriteAll(QSaveFile& file, const void* data, std::size_t bytes, QString& reason);
bool CommitChecked(QSaveFile& file, const QXmlStreamWriter* writer = nullptr, QString* reason = nullptr);
void Discard(QSaveFile& file);

// Opens the file of the path and starts an indented XML document with the root element on it;
// false when the file cannot be opened.
bool StartXmlDocument(QSaveFile& file, QXmlStreamWriter& writer, const QString& path, const QString& root);
// Ends the root element and the document and commits the file as CommitChecked does.
bool FinishXmlDocument(QSaveFile& file, QXmlStreamWriter& writer);

// Records the failure of a closing write that a destructor cannot report.
void LogClosingFailure(const QString& message);

// Runs a destructor's closing write, recording its failure instead of letting it escape.
void CloseInDestructor(const std::function<void()>& close) noexcept;

} // namespace SetApi::Private
