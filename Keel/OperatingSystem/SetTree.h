#pragma once

// The tree of a set, or of any folder that copies, moves and removals walk: the folder with
// everything below it, walked and changed through descriptors only. A set folder may come from
// anyone, and its owner may change it while this process works in it: every entry is reached by its
// name from the descriptor of its own folder, a link never followed (it is an entry of its own), and
// changed through its own descriptor or its folder's (fchown, fchmod, unlinkat, renameat), so that no
// rename between a look and a change makes the change reach outside the tree. Every set kind's
// store, copy, move and removal walks its folders here.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct stat;

namespace RTE::FileSystem {

// What an entry is as it lies: a link is never followed.
enum class EntryKind { File, Folder, Link, Other };

// An entry of a folder as the folder's listing found it.
struct TreeEntry
{
    // Its name in the system's bytes; in a walk, its path below the walked folder, "/" between names.
    QByteArray name;
    EntryKind kind = EntryKind::Other;
    // The permission bits, and the size of a file.
    std::uint32_t mode = 0;
    std::int64_t size = 0;
    // For a link, whether what it points at is a folder or a file (looked at, never entered).
    bool toFolder = false;
    bool toFile = false;

    QString text() const;
    bool hidden() const;
};

// A folder held open by its descriptor, from which what lies in it and below it is reached.
class TreeFolder
{
public:
    TreeFolder() = default;
    ~TreeFolder();
    TreeFolder(TreeFolder&& other) noexcept;
    TreeFolder& operator=(TreeFolder&& other) noexcept;
    TreeFolder(const TreeFolder&) = delete;
    TreeFolder& operator=(const TreeFolder&) = delete;

    // The folder at the path, reached as the path says, but never through a link in its own place:
    // none where nothing, a link or anything but a folder lies there (errno tells why). A folder that
    // the process may enter but not list is held all the same: what lies in it is reached by name.
    static TreeFolder open(const QString& path);
    // The folder that holds the entry at the path, reached as the path says (links on the way
    // followed), and the entry's name in it.
    static TreeFolder holding(const QString& path, QByteArray& name);
    // The folder at the relative path below this one (a name, or names with "/" between), no element
    // of it a link; none where there is no such folder (errno tells why).
    TreeFolder below(const QByteArray& relative) const;
    // below(relative), with every folder on the way made where it is missing (0777 and the umask).
    TreeFolder make(const QByteArray& relative) const;

    bool held() const { return m_handle >= 0; }
    int handle() const { return m_handle; }
    // The path that it was reached under, for messages and the places of parts.
    const QString& path() const { return m_path; }
    QString pathOf(const QByteArray& relative) const;

    // Adds the entries of the folder to `into`, hidden ones too, "." and ".." left out, in the order
    // of the listing; false (errno tells why) when it cannot be listed.
    bool entries(std::vector<TreeEntry>& into) const;
    // entries(into) with the kinds alone, as the listing tells them (looked at only where it tells
    // none): no mode, no size, and a link's target not looked at.
    bool kinds(std::vector<TreeEntry>& into) const;
    // The entry at the relative path below the folder; nothing where none lies there.
    std::optional<TreeEntry> entry(const QByteArray& relative) const;

private:
    TreeFolder(int handle, QString path);

    int m_handle = -1;
    QString m_path;
};

// Adds every entry below the folder to `into`, in the order of a walk (a folder before what it
// holds), names as paths below it; linked folders are not entered, and with `hidden` false hidden
// entries are left out and hidden folders not entered. False (errno tells why) when a folder on the
// way could not be listed; the walk goes on past it.
bool WalkTree(const TreeFolder& root, bool hidden, std::vector<TreeEntry>& into);

// Removes the entry at the relative path below the folder: a file or a link itself (never what it
// points at), a folder with everything in it. Folders of the process's owner that it may not list or
// change are made so first. True when nothing of it is left, also when nothing was there.
bool RemoveTreeEntry(const TreeFolder& folder, const QByteArray& relative);

// How a file of a tree is copied.
struct TreeFileCopy
{
    // A file or a link at the target is replaced; otherwise the copy fails where anything lies there.
    bool overwrite = false;
    // A copy onto a free name is written beside it too and renamed there once whole; without, it is
    // written at its name, as in the part of a set, and removed should the copy fail.
    bool beside = true;
    // Called with (piece, pieces) after each piece of 1 MiB of a file of more than one piece.
    std::function<void(std::uint32_t, std::uint32_t)> progress;
    // Asked after each piece: true stops the copy, which then fails.
    std::function<bool()> cancel;
};

// How a copy of a file of a tree ended.
enum class FileCopied { Copied, NoFile, Failed };

// Copies the file at the relative path `from` below `source` to `to` below `target`, whose folder
// there must exist. The source is opened from its folder's descriptor without following a link and
// without waiting (O_NOFOLLOW, O_NONBLOCK) and copied only when fstat finds a regular file: a link by
// then is copied as a link, and anything else (a pipe, a device, a folder) is NoFile, with nothing
// written. The copy takes the source's permission bits and its owner's write permission (never a
// set-user or set-group id); it is written under a part's name beside its place and renamed there
// only once whole (and, where it replaces a file outside the part of a set, on the disk), unless it
// goes onto a free name in the part of a set or `beside` is off. Failed sets `reason`, with the
// system's text.
FileCopied CopyTreeFile(const TreeFolder& source, const QByteArray& from, const TreeFolder& target,
                        const QByteArray& to, const TreeFileCopy& how, QString& reason);
// Copies the link at `from` below `source` itself to `to` below `target`, a file or link there
// replaced with `overwrite`. False with the system's text in `reason`.
bool CopyTreeLink(const TreeFolder& source, const QByteArray& from, const TreeFolder& target, const QByteArray& to,
                  bool overwrite, QString& reason);

// Copies every entry of the folder at `source`, hidden ones too, into the folder at `target`, which
// exists: folders with what they hold, links as links, files as CopyTreeFile copies them. With
// `missingOnly` an entry whose name the target holds already stays as it is (a folder of both is
// merged so); otherwise anything there fails the copy. A pipe, a device or a socket fails it as well,
// naming it. An empty text, else the reason.
QString CopyWholeTree(const QString& source, const QString& target, bool missingOnly);
// Copies the file at the path to the path `to`, as CopyTreeFile does; a link in its place is never
// followed: it is refused as no regular file. An empty text, else the reason, which names the source
// where it is no file.
QString CopyTreeEntry(const QString& from, const QString& to, bool overwrite);

// Renames one entry of a swap of sets, never onto an entry that is there, and never copying: the
// entry of a set or of a part by its name in the folder that holds it (reached as its path says), and
// what a folder of an old set that a swap put under a hidden part's name carries, relative to the
// folder that holds both sets, through no link on the way. A link that takes the place of a folder of
// either set meanwhile never leads the rename out of the sets. False with errno on failure.
bool RenameSetEntry(const QString& from, const QString& to);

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

// Gives every file and folder below the folder `made` that the folder `from` has as well (the same
// kind at the same place) the owner, group and kept mode bits of that entry, and then `made` itself
// those of `from`, when both are folders; owner and group only where the process may set them. Each
// entry is given away only once nothing below it is walked any more: a folder after what it holds,
// the top last. Links are never followed on either side, and a file with more than one name is left
// as it is.
void TakeOwnersAndModes(const QString& made, const QString& from);

// Gives every visible file below the folder (hidden entries and what they hold left out) its owner's
// write permission; links are left as they are, and so is what they point at.
void AddOwnerWriteBelow(const TreeFolder& folder);

namespace Private {

// Gives the open entry the owner, group and kept mode bits of `from`; owner and group only where the
// process may set them, the mode bits also where it may not, so that a stranger's entry stays closed.
void ChangeOwnerAndMode(int handle, const struct stat& from, bool folder);
// The same for an entry whose status `own` was just taken from the handle.
void ChangeOwnerAndMode(int handle, const struct stat& own, const struct stat& from, bool folder);
// Whether the entry of status `own` has the owner, group and kept mode bits of `from` already.
bool TakenAlready(const struct stat& own, const struct stat& from, bool folder);

} // namespace Private

} // namespace RTE::FileSystem
