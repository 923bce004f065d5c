#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace RTE::FileSystem {
class TreeFolder;
}

namespace SetApi {

// Copies whole sets: the ".set" file, the set folder's files and, recursively, the sub-sets in
// the folder, each file announced to a callback that may stop the copy. Every entry is reached from
// the descriptor of its folder (SetTree.h), links copied as links; a pipe, a device or a socket in a
// set fails the copy.
class SetCopier
{
public:
    using NotifyFunction = std::function<bool(const QString&)>;

    explicit SetCopier(NotifyFunction notify = {});

    // Copies each source to a free set name derived from the target at the same position; stops
    // at the first failure. Lists of different lengths raise RTE::InvalidArgumentError.
    bool Copy(const QStringList& sources, const QStringList& targets);
    // The targets used by the last Copy, the failed one included.
    QStringList GetTargetSets() const { return m_targetSets; }

private:
    bool CopySet(const QString& source, const QString& target);
    bool CopyContent(const RTE::FileSystem::TreeFolder& from, const RTE::FileSystem::TreeFolder& to);
    bool Notify(const QString& path) const;

    NotifyFunction m_notify;
    QStringList m_sources;
    QStringList m_targets;
    QStringList m_targetSets;
};

} // namespace SetApi
