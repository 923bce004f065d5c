#pragma once

#include "Keel/Exception.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace DataObjects::Private {

// The list behind the decoder and transformer registries: owned prototypes of T in the
// order of addition, at most one per id(), looked up by exact comparison.
template <class T>
class Prototypes
{
public:
    // The refusals of add: an empty id, and a taken one ("%1" the label, "%2" the id).
    Prototypes(const char* emptyIdMessage, const char* takenIdMessage)
        : m_emptyIdMessage(emptyIdMessage), m_takenIdMessage(takenIdMessage)
    {
    }

    const T* find(const QString& id) const
    {
        const auto found = position(id);
        return found == m_list.end() ? nullptr : found->get();
    }

    std::optional<std::unique_ptr<T>> create(const QString& id) const
    {
        const T* prototype = find(id);
        if (!prototype)
            return std::nullopt;
        return prototype->clone();
    }

    QStringList ids() const
    {
        QStringList ids;
        for (const auto& prototype : m_list)
            ids << prototype->id();
        return ids;
    }

    // Throws before anything changes; the refused prototype is destroyed.
    void add(std::unique_ptr<T> prototype)
    {
        const QString id = prototype->id();
        if (id.isEmpty())
            RTE_THROW(RTE::InvalidArgumentError, QString::fromLatin1(m_emptyIdMessage));
        if (find(id))
            RTE_THROW(RTE::InvalidArgumentError, QString::fromLatin1(m_takenIdMessage).arg(prototype->label(), id));
        m_list.push_back(std::move(prototype));
    }

    // Removes the prototype of that id; false when there is none.
    bool remove(const QString& id)
    {
        const auto found = position(id);
        if (found == m_list.end())
            return false;
        m_list.erase(found);
        return true;
    }

private:
    typename std::vector<std::unique_ptr<T>>::const_iterator position(const QString& id) const
    {
        return std::find_if(m_list.begin(), m_list.end(), [&](const auto& prototype) { return prototype->id() == id; });
    }

    const char* m_emptyIdMessage;
    const char* m_takenIdMessage;
    std::vector<std::unique_ptr<T>> m_list;
};

} // namespace DataObjects::Private
