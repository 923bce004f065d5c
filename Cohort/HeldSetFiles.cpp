/*
 * Opens files once by path and lends their handles to other QFile objects.
 */
#include "Cohort/HeldSetFiles.h"

namespace SetApi::Private {

bool HeldSetFiles::hold(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    m_files[path] = std::move(file);
    return true;
}

bool HeldSetFiles::view(const QString& path, QFile& view, QIODevice::OpenMode mode) const
{
    const auto held = m_files.find(path);
    // DontCloseHandle leaves the held file open when the view closes, so further views can follow.
    return held != m_files.end() && view.open(held->second->handle(), mode, QFileDevice::DontCloseHandle);
}

} // namespace SetApi::Private
