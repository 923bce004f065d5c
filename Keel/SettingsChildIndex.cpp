/*
 * Groups the children of an XML element by name, keeping for a name the count, the first child and
 * the children by index number, so that keyed lookups need no new walk over the siblings.
 * SettingsChildIndexes maps node addresses to these indexes under one mutex. Of builds an index on
 * demand, Appended and Removing keep an existing one in step with the tree, and Clearing and Reset
 * drop them. Removing and Clearing walk the children, so they must run while these are still
 * attached.
 */
#include "Keel/SettingsChildIndex.h"

#include "Keel/ReadWork.h"

#include <charconv>
#include <cstring>
#include <optional>

namespace Storage::Private {

namespace {

constexpr const char* attrIndex = "index";

// The number whose decimal text the index text is ("0", "17"; never "00" or "+1").
std::optional<unsigned long long> IndexNumber(const char* text)
{
    const std::size_t length = std::strlen(text);
    // A leading zero is refused so that a number has one accepted spelling: "7" passes, "07" does
    // not.
    if (length == 0 || (text[0] == '0' && length > 1) || text[0] < '0' || text[0] > '9')
        return std::nullopt;
    unsigned long long number = 0;
    const auto [end, error] = std::from_chars(text, text + length, number);
    // Parsing "12a" stops at the letter, so end falls short of the text's end; a number beyond 64
    // bits sets the error.
    if (error != std::errc() || end != text + length)
        return std::nullopt;
    return number;
}

} // namespace

SettingsChildIndex::SettingsChildIndex(const pugi::xml_node& element)
{
    unsigned long long visits = 0;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        ++visits;
        Add(child);
    }
    RTE::AddReadWork(visits);
}

const SettingsChildIndex::Key* SettingsChildIndex::Find(const QByteArray& key) const
{
    // The pointer leads into the hash, so a later Add or Remove may invalidate it.
    const auto found = m_keys.constFind(key);
    return found == m_keys.cend() ? nullptr : &found.value();
}

void SettingsChildIndex::Add(const pugi::xml_node& child)
{
    if (child.type() != pugi::node_element)
        return;
    Key& key = m_keys[QByteArray(child.name())];
    // A new name starts with count 0, which marks this child as the first.
    if (key.count++ == 0)
        key.first = child;
    // Children with index texts "0", "0" and "x" give count 3 but one entry in items, leading to
    // the first of them.
    if (const pugi::xml_attribute index = child.attribute(attrIndex))
        if (const std::optional<unsigned long long> number = IndexNumber(index.value());
            number && !key.items.contains(*number))
            key.items.insert(*number, child);
}

void SettingsChildIndex::Remove(const QByteArray& key)
{
    m_keys.remove(key);
}

const SettingsChildIndex* SettingsChildIndexes::Of(const pugi::xml_node& element)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_indexes.find(element.internal_object());
    if (found != m_indexes.end())
        return found->second.get();
    return m_indexes.emplace(element.internal_object(), std::make_unique<SettingsChildIndex>(element))
        .first->second.get();
}

void SettingsChildIndexes::Appended(const pugi::xml_node& element, const pugi::xml_node& child)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_indexes.find(element.internal_object());
    // Without an index nothing is lost: the next Of reads the child from the tree.
    if (found != m_indexes.end())
        found->second->Add(child);
}

void SettingsChildIndexes::Removing(const pugi::xml_node& element, const QByteArray& key)
{
    const std::lock_guard lock(m_mutex);
    if (m_indexes.empty())
        return;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && std::strcmp(child.name(), key.constData()) == 0)
            Forget(child);
    const auto found = m_indexes.find(element.internal_object());
    if (found != m_indexes.end())
        found->second->Remove(key);
}

void SettingsChildIndexes::Clearing(const pugi::xml_node& element)
{
    const std::lock_guard lock(m_mutex);
    if (m_indexes.empty())
        return;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        Forget(child);
    m_indexes.erase(element.internal_object());
}

void SettingsChildIndexes::Reset()
{
    const std::lock_guard lock(m_mutex);
    m_indexes.clear();
}

// Removed nodes are freed and their memory may come back as new nodes, so no index may
// outlive its element.
void SettingsChildIndexes::Forget(const pugi::xml_node& subtree)
{
    pugi::xml_node node = subtree;
    while (node) {
        m_indexes.erase(node.internal_object());
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            continue;
        }
        // Climbs to the nearest ancestor with a next sibling but not past the subtree's top, whose
        // own siblings must keep their indexes.
        while (node != subtree && !node.next_sibling())
            node = node.parent();
        if (node == subtree)
            break;
        node = node.next_sibling();
    }
}

} // namespace Storage::Private
