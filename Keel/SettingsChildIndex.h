#pragma once

#include <QByteArray>
#include <QHash>

#include <pugixml.hpp>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace Storage::Private {

// The children of one element by key, so that a collection read item by item takes one
// pass over the children instead of one per item.
class SettingsChildIndex
{
public:
    struct Key
    {
        unsigned long long count = 0;
        pugi::xml_node first;
        // The first child of the key whose "index" text is the decimal text of the number; Qt's
        // seeded hashing keeps numbers chosen by a file from crowding one bucket.
        QHash<unsigned long long, pugi::xml_node> items;
    };

    explicit SettingsChildIndex(const pugi::xml_node& element);

    const Key* Find(const QByteArray& key) const;
    // A child appended to the element.
    void Add(const pugi::xml_node& child);
    // Every child of the key is gone.
    void Remove(const QByteArray& key);

private:
    QHash<QByteArray, Key> m_keys;
};

// The child indexes of the large elements of one document, each made on the first lookup
// and kept up to date by the changes the tree makes. Lookups of several threads may meet.
class SettingsChildIndexes
{
public:
    // The element's index, made on the first call.
    const SettingsChildIndex* Of(const pugi::xml_node& element);
    void Appended(const pugi::xml_node& element, const pugi::xml_node& child);
    // Call before the children go: their own indexes are dropped with them.
    void Removing(const pugi::xml_node& element, const QByteArray& key);
    void Clearing(const pugi::xml_node& element);
    // The document was replaced as a whole.
    void Reset();

private:
    void Forget(const pugi::xml_node& subtree);

    std::mutex m_mutex;
    std::unordered_map<const void*, std::unique_ptr<SettingsChildIndex>> m_indexes;
};

} // namespace Storage::Private
