/*
 * Turns the changes read by a DirectoryMonitor into filtered callbacks with the help of two
 * threads. The monitor thread blocks in read(), keeps what passes() accepts and appends it to
 * m_pending under m_deliveryMutex. The delivery thread swaps that list out and calls the receiver
 * without holding the lock, so a slow receiver does not hold up the reading. stop() ends and joins
 * both threads, for the destructor as well as for a constructor that fails halfway.
 */
#include "Trellis/filewatch/FileWatch.h"

#include <exception>

namespace filewatch {

namespace {

// Position just behind the last separator of either kind; 0 when there is none.
template <class StringT>
typename StringT::size_type behindLastSeparator(const StringT& text)
{
    const auto at = text.find_last_of("/\\");
    return at == StringT::npos ? 0 : at + 1;
}

} // namespace

template <class StringT>
FileWatch<StringT>::FileWatch(const StringT& path, const std::regex& pattern, Callback callback)
    : m_pattern(pattern), m_callback(std::move(callback))
{
    m_singleFile = !Private::isFolder(path);
    StringT folder = path;
    if (m_singleFile) {
        // "/data/f.txt" splits at 6 into the folder "/data/" and the name "f.txt"; a bare "f.txt"
        // splits at 0 and is watched through "./".
        const auto split = behindLastSeparator(path);
        m_fileName = path.substr(split);
        folder = split == 0 ? StringT("./") : path.substr(0, split);
    }
    // Must exist before the threads start, since monitor() and stop() use it unchecked.
    m_folder = std::make_unique<Private::DirectoryMonitor>(folder);

    std::future<void> started = m_started.get_future();
    try {
        m_deliveryThread = std::thread(&FileWatch::deliver, this);
        m_monitorThread = std::thread(&FileWatch::monitor, this);
        started.get();
    } catch (...) {
        // The destructor does not run for a constructor that throws, and destroying a thread that
        // is still joinable would terminate the program.
        stop();
        throw;
    }
}

template <class StringT>
FileWatch<StringT>::~FileWatch()
{
    stop();
}

template <class StringT>
void FileWatch<StringT>::stop() noexcept
{
    m_stop = true;
    m_folder->close();
    {
        // Taking the lock orders the flag before a delivery thread's wait.
        std::lock_guard<std::mutex> lock(m_deliveryMutex);
    }
    m_wakeDelivery.notify_all();
    // Either thread may be missing when the constructor failed before starting it.
    if (m_monitorThread.joinable())
        m_monitorThread.join();
    if (m_deliveryThread.joinable())
        m_deliveryThread.join();
}

template <class StringT>
bool FileWatch<StringT>::passes(const StringT& name) const
{
    // Only the last part counts: for "f.txt" the change "sub/f.txt" passes as well, and the
    // pattern is not consulted.
    if (m_singleFile)
        return name.compare(behindLastSeparator(name), StringT::npos, m_fileName) == 0;
    return std::regex_match(name, m_pattern);
}

template <class StringT>
void FileWatch<StringT>::monitor()
{
    bool signalled = false;
    try {
        m_started.set_value();
        signalled = true;
        std::vector<Private::Change> changes;
        for (;;) {
            // read() appends, so the previous round's changes have to go first.
            changes.clear();
            // After a failure of the notifications the engine reports nothing further.
            const bool open = m_folder->read(changes);
            std::vector<std::pair<StringT, Event>> batch;
            for (Private::Change& change : changes)
                if (passes(change.name))
                    batch.emplace_back(std::move(change.name), change.event);
            {
                std::lock_guard<std::mutex> lock(m_deliveryMutex);
                m_pending.insert(m_pending.end(), std::make_move_iterator(batch.begin()),
                                 std::make_move_iterator(batch.end()));
            }
            m_wakeDelivery.notify_all();
            if (!open || m_stop)
                return;
        }
    } catch (...) {
        // Once the promise holds its value, setting an exception would itself throw, out of this
        // handler and the thread.
        if (!signalled)
            m_started.set_exception(std::current_exception());
    }
}

template <class StringT>
void FileWatch<StringT>::deliver()
{
    try {
        for (;;) {
            std::vector<std::pair<StringT, Event>> batch;
            {
                std::unique_lock<std::mutex> lock(m_deliveryMutex);
                // Changes queued while the callbacks ran are dropped if the watch was stopped
                // meanwhile.
                if (m_stop)
                    return;
                m_wakeDelivery.wait(lock, [this] { return !m_pending.empty() || m_stop; });
                // The batch is empty before the swap, which leaves m_pending empty for the monitor
                // thread.
                batch.swap(m_pending);
            }
            for (const auto& [name, event] : batch) {
                if (!m_callback)
                    continue;
                try {
                    m_callback(name, event);
                } catch (const std::exception&) {
                    // A failing receiver does not stop the delivery of the next change.
                }
            }
        }
    } catch (...) {
        // Anything else ends the delivery; the owner's thread is never disturbed.
    }
}

template class FileWatch<std::string>;

} // namespace filewatch
