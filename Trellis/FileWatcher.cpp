/*
 * Turns the callbacks of the watch engine into Qt signals. An event passes from the engine through
 * the lambda in FileWatchImpl, which converts the name to a QString, to FileWatcher::callback(),
 * which builds the reported path and emits. The lambdas hold a plain this pointer, so the engine
 * must not outlive the watcher.
 */
#include "Trellis/FileWatcher.h"

#include "Trellis/filewatch/FileWatch.h"

#include <functional>
#include <regex>

namespace Mv {

namespace {

using QtCallback = std::function<void(const QString&, FileWatcher::Event)>;

// The watch engine with Qt texts and events.
class FileWatchImpl : public filewatch::FileWatch<std::string>
{
public:
    FileWatchImpl(const QString& path, const QString& pattern, const QtCallback& callback)
        : filewatch::FileWatch<std::string>(path.toStdString(),
                                            std::regex(pattern.toStdString(), std::regex::ECMAScript),
                                            [callback](const std::string& name, filewatch::Event event) {
                                                callback(QString::fromStdString(name), event);
                                            })
    {
    }

    FileWatchImpl(const QString& path, const QtCallback& callback)
        : FileWatchImpl(path, QStringLiteral(".*"), callback)
    {
    }
};

} // namespace

struct FileWatcher::Private
{
    QString path;
    bool wholePath = false;
    std::unique_ptr<FileWatchImpl> engine;
};

FileWatcher::FileWatcher(const QString& path, const QString& pattern) : d(std::make_unique<Private>())
{
    // Set before the engine exists, because callback() reads it and may run as soon as the engine
    // does.
    d->path = path;
    try {
        // Compiled once on trial, so that a bad pattern ends here with a null engine, while
        // exceptions from the engine's own construction still reach the caller.
        std::regex(pattern.toStdString(), std::regex::ECMAScript);
    } catch (const std::regex_error&) {
        return;
    }
    d->engine = std::make_unique<FileWatchImpl>(
        path, pattern, [this](const QString& name, Event event) { callback(name, event); });
}

FileWatcher::FileWatcher(const QString& path) : d(std::make_unique<Private>())
{
    d->path = path;
    d->wholePath = true;
    d->engine = std::make_unique<FileWatchImpl>(path, [this](const QString& name, Event event) { callback(name, event); });
}

FileWatcher::~FileWatcher()
{
    // Stops the engine's threads while the rest of the object still exists.
    d->engine.reset();
}

bool FileWatcher::isValid() const
{
    return d->engine != nullptr;
}

bool FileWatcher::event(QEvent* event)
{
    return QObject::event(event);
}

void FileWatcher::callback(const QString& name, Event event)
{
    const QString reported = d->wholePath ? d->path : d->path + QLatin1Char('/') + name;
    emit changed(reported, event);
    // A modification is announced twice, first by changed() and then by modified().
    if (event == Event::modified)
        emit this->modified(reported);
}

} // namespace Mv
