#pragma once

// Removing the tree of a set: its folder with all it holds, and the ".set" file beside it.

#include <QString>

namespace RTE::FileSystem {

// Removes the folder with everything in it, links as links; a link in the folder's place goes as a
// link. Folders of the process's owner that may not be written are made writable first. True when
// nothing of it is left.
bool RemoveFolderTree(const QString& path);
// Removes the ".set" file beside the folder at the path. True when none is left.
bool RemoveSetFile(const QString& path);

// Removes the folder with all it holds (links, never what they point at) and the ".set" file
// beside it; a link in the folder's place goes as a link. Folders of the process's owner that may
// not be written are made writable first. True when nothing of it is left.
bool RemoveSetTree(const QString& path);
// Whether RemoveSetTree can remove the folder and everything in it: every folder in it may be written
// by the process, or belongs to its owner. A missing folder and a link can.
bool SetTreeRemovable(const QString& path);

} // namespace RTE::FileSystem
