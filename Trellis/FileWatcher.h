#pragma once

#include "Trellis/filewatch/Event.h"

#include <QObject>
#include <QString>

#include <memory>

namespace Mv {

// Watches a folder or a file and announces each change with a signal. Signals are
// emitted on the watcher's own delivery thread; the watcher must not be destroyed there.
class FileWatcher : public QObject
{
    Q_OBJECT

public:
    // The kind of a change, as the watch engine reports it.
    using Event = filewatch::Event;

    // Reports "<path>/<name>" for every changed entry whose name matches the pattern as a
    // whole. A pattern that is no valid regular expression leaves an invalid watcher that
    // never signals. Throws std::system_error when the path does not exist.
    FileWatcher(const QString& path, const QString& pattern);
    // Reports the path itself for every change below it.
    explicit FileWatcher(const QString& path);
    ~FileWatcher() override;
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    bool isValid() const;
    bool event(QEvent* event) override;

signals:
    void changed(const QString& file, Mv::FileWatcher::Event event_type);
    void modified(const QString& file);

private:
    void callback(const QString& name, Event event);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Mv
