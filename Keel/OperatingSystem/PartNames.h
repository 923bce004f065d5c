#pragma once

// The names of parts: what a store writes beside its target before the whole of it takes the
// target's place lies in the target's folder under a hidden name made from a hash of the target's
// name, short whatever that name, so a target may be as long as a name may be.

#include <QString>

#include <cstdint>
#include <optional>

namespace RTE::FileSystem {

// What a part stands for: a file, a set (a folder with its ".set" file beside it), an old set that a
// swap put out of the way of a new one, or the lock of the renames that swap sets.
enum class PartKind { File, Set, Discarded, Lock };

// The hidden path of the part of that kind and number beside the target: "." and 16 hex digits of
// a hash of the kind and the target's name, ".", the number and ".part".
QString PartPath(const QString& target, PartKind kind, std::uint64_t number);
// The number of the part of that kind beside the target whose entry (or, for a part set, whose
// ".set" file) bears the name, as PartPath writes it; nothing for any other name.
std::optional<std::uint64_t> PartNumber(const QString& target, PartKind kind, const QString& name);
// Whether the entry name is that of a part (also of the ".set" file of a part set): hidden names
// that end in ".part" or ".part.set". Listings of items, sets and stream files leave them out.
bool IsPartName(const QString& name);

// The path as its user knows it: where it lies in the part of a set that a store of this process
// is making (PartFolder), or is the part's ".set" file, the part's path is replaced by the set's;
// any other path comes back as it is.
QString PlaceOf(const QString& path);

// Called inside the handler of a store's failure: the RTE::Exception being handled names the
// target where it named the part (the file of a FileError as well), and, when it did not name the
// target at all, ends in a line that does. Any other exception stays as it is.
void NameTargetInFailure(const QString& part, const QString& target);
// Called inside the handler of a store's failure, where the store works with `absolute`, the form
// of the caller's path `given` made absolute: when `given` is relative, the RTE::Exception being
// handled names that path and the folder that holds it as the caller gave them, relative to the
// current folder. Any other exception, and any failure of a store given an absolute path, stays.
void NameGivenPathInFailure(const QString& absolute, const QString& given);

// The bits of a replaced entry that its replacement takes: the permission bits of a file, and of
// a folder also its set-group-id and sticky bits.
std::uint32_t KeptModeBits(std::uint32_t mode, bool folder);
namespace Private {

// The name of the part of a set that a store of this process makes, for PlaceOf, from its making
// to its end.
void NoteSetPart(const QString& part, const QString& target);
void ForgetSetPart(const QString& part);

} // namespace Private

} // namespace RTE::FileSystem
