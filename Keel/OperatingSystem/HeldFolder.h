#pragma once

// The folder of a set, held from the set's opening on, so that later reads of the set's files by
// their paths can tell whether they read the set that was opened: a swap that replaces the set
// renames its folder away and never back, and while the folder is held no other folder takes its
// identity, not even after it was removed. A read is of the set that was opened when the folder
// held still lies at the set's path after it.

#include <QString>

#include <type_traits>

namespace RTE::FileSystem {

class HeldFolder
{
public:
    // Follows no set: every read stands.
    HeldFolder() = default;
    // Holds the folder at the path of the set (links followed), or none when no folder lies there.
    // Throws RTE::Exception, naming the set and the reason, when the process or the system has no
    // descriptor left.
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
    int m_handle = -1;
};

} // namespace RTE::FileSystem
