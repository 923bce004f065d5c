#pragma once

#include "Keel/OperatingSystem/FileSystem.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>

// The operating-system calls behind the portable file-system code; one
// implementation per platform (FileSystem_linux.cpp).
namespace RTE::FileSystem::Private {

// Makes the folder with every folder above it that is missing, as Qt's make-path does (an existing
// folder, or a link to one, is made already). 0 on success, else the errno of the failure.
int MakeFolders(const QString& path);

// Whether a failure to make a folder may pass by itself, as on a network drive whose view of the
// folders lags: a folder that may not be written, a file in the way or a name too long never does.
bool MayPass(int error);

// Puts the file at `from` in place of `to` in one step, replacing an existing
// file there. Returns an empty text on success, otherwise the system's error text.
QString ReplaceFile(const QString& from, const QString& to);

// A stream of its own on a duplicate of the open descriptor `handle`, positioned
// where the descriptor is; null when none can be made.
FILE* OpenStreamOnDuplicate(int handle, bool writing);

// Copies up to `size` bytes from where the descriptor `from` stands to where `to` stands, in
// the kernel where it can, else through `buffer`, which holds at least `size` bytes. Returns
// the bytes copied, fewer only at the end of the source, or -1 on failure.
qint64 CopyPiece(int from, int to, qint64 size, char* buffer);

// The pieces that CopyInPieces copies, and whose progress copies report.
constexpr qint64 CopyPieceSize = 1048576;

// On top of CopyPiece, the same on every platform (FileSystemFolders.cpp): copies from where
// `from` stands to its end in pieces of 1 MiB, calling `copied` with the number of each piece
// after it is copied, 1 first; false from it stops the copy. With the source's size, where its
// status tells one, the copy ends there without asking for more. False on a failed piece (errno
// tells why) or a stop.
bool CopyInPieces(int from, int to, const std::function<bool(std::uint32_t piece)>& copied = {},
                  qint64 size = 0);

// Opens the file of the path for reading without waiting on it: with O_NONBLOCK, refused where fstat
// then finds no regular file (a pipe, a device, a socket), and made blocking again. The descriptor,
// else -1: with errno where it does not open (a folder gives EISDIR), and with `refusal` set to
// "<path> is not a regular file" where it is no file to read.
int OpenRegularFile(const QString& path, QString& refusal);

// Gives the file or folder at the path its owner's write permission where it may, through a
// descriptor of the entry itself: a link in its place, or one that takes its place meanwhile, is
// left as it is, and so is what it points at.
void AddOwnerWritePermission(const QString& path);

// The type of the drive whose root is given ("X:/", "//server/share/" or a local folder).
E_DriveType DriveType(const QString& root);

} // namespace RTE::FileSystem::Private
