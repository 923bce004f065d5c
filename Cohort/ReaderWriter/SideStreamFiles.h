#pragma once

// What the side-stream writers share about their files: each is written beside its place and
// takes it only when every byte has reached the disk, so a failed write never leaves a damaged
// file passing for good nor destroys the file that was there before.

#include <QString>

#include <functional>

namespace RTE::FileSystem {
class SaveFile;
}
class QXmlStreamWriter;

namespace SetApi::Private {

// Opens the file of the path and starts an indented XML document with the root element on it;
// false when the file cannot be opened.
bool StartXmlDocument(RTE::FileSystem::SaveFile& file, QXmlStreamWriter& writer, const QString& path, const QString& root);
// Ends the root element and the document and commits the file as RTE::FileSystem::Commit does.
bool FinishXmlDocument(RTE::FileSystem::SaveFile& file, QXmlStreamWriter& writer);

// Records the failure of a closing write that a destructor cannot report.
void LogClosingFailure(const QString& message);
// Records what a side stream's reader passed over.
void LogSideStreamWarning(const QString& message);

// Runs a destructor's closing write, recording its failure instead of letting it escape.
void CloseInDestructor(const std::function<void()>& close) noexcept;

} // namespace SetApi::Private
