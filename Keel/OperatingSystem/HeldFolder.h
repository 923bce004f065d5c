#pragma once

// The folder of a set, held from the set's opening on, so that later reads of the set's files by
// their paths can tell whether they read the set that was opened: a swap that replaces the set
// renames its folder away and never back, and no other folder takes the identity of a folder held,
// not even after it was removed. A read is of the set that was opened when the folder held still
// lies at the set's path after it. A folder is held by its file handle, which costs no descriptor,
// where the file system gives one, else by a descriptor kept open.

#include <QByteArray>
#include <QString>

#include <type_traits>

namespace RTE::FileSystem {

class HeldFolder
{
public:
    // Follows no set: every read stands.
    HeldFolder() = default;
    // Holds the folder at the path of the set (links followed), or none when no folder lies there.
    // Throws RTE::Exception, naming the set and the reason, when it needs a descriptor and the
    // process or the system has none left.
    explicit HeldFolder(const QString& set);
    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder();

    // Whether the folder at the set's path is the one held, or, when none was there to hold, no
    // folder lies there.
    bool liesAtItsSet() const;
    // Throws RTE::Exception "The set <set> was replaced since it was opened" unless liesAtItsSet().
    void require() const;

    // Runs a read of the set's files: its result, or its failure, stands when the folder still lies
    // at the set's path afterwards; otherwise the read gives way to the exception of require().
    template <class Read>
    decltype(auto) read(Read&& read) const
    {
        const auto settled = [&]() -> decltype(auto) {
            try {
                return read();
            } catch (...) {
                require();
                throw;
            }
        };
        if constexpr (std::is_void_v<decltype(read())>) {
            settled();
            require();
        } else {
            auto result = settled();
            require();
            return result;
        }
    }

private:
    bool m_follows = false;
    QString m_set;
    // The mount, kind and bytes of the folder's file handle; empty when it is held otherwise.
    QByteArray m_identity;
    int m_handle = -1;
};

namespace Private {

// Whether folders are held by their file handles where the file system gives them, or always by a
// descriptor, so that tests can take either road; returns the previous choice.
bool HoldByHandles(bool byHandles);

} // namespace Private

} // namespace RTE::FileSystem
