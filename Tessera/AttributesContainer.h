/*
 * Declares an attribute set backed by a sorted map that owns its values. Other code reaches it
 * through the Attributes interface or, for direct iteration, through the map iterators. Copying
 * clones each value, and moving leaves the source empty.
 */
#pragma once

#include "Tessera/Attributes.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace DataObjects {

// The in-memory attribute set of every stand-alone data object. Only the writers
// setAV and remove take the lock; readers synchronise with writers themselves.
class AttributesContainer : public Attributes
{
public:
    using Entries = std::map<std::string, std::unique_ptr<AttributeValue>>;

    AttributesContainer();
    AttributesContainer(const AttributesContainer& other);
    AttributesContainer(AttributesContainer&& other) noexcept;
    // Implicit, so a plain list of attributes can be passed where a container is expected.
    AttributesContainer(const std::vector<Attribute>& attributes);
    AttributesContainer(const Attributes& other);
    AttributesContainer& operator=(const AttributesContainer& other);
    AttributesContainer& operator=(AttributesContainer&& other) noexcept;
    ~AttributesContainer() override;

    void setAttribute(const Attribute& attribute) override;
    AttributeValue attributeValue(const std::string& name) const override;
    Attribute attribute(const std::string& name) const override;
    void remove(const std::string& name) override;
    bool contains(const std::string& name) const override;
    void clear() override;
    std::unique_ptr<Attributes> clone() const override;
    bool isEmpty() const override;
    std::vector<Attribute> toStdVector() const override;

    std::size_t size() const { return m_entries.size(); }
    // Iteration follows the byte order of the names and takes no lock. A value may be changed
    // through the iterator, but its pointer must not be reset, since readers dereference it
    // unchecked.
    Entries::iterator begin() { return m_entries.begin(); }
    Entries::iterator end() { return m_entries.end(); }
    Entries::const_iterator begin() const { return m_entries.begin(); }
    Entries::const_iterator end() const { return m_entries.end(); }
    Entries::const_iterator cbegin() const { return m_entries.cbegin(); }
    Entries::const_iterator cend() const { return m_entries.cend(); }

protected:
    void setAV(const std::string& name, const AttributeValue& value) override;

private:
    void apply(const std::vector<Attribute>& attributes);
    static Entries copyOf(const Entries& entries);

    // Holds no null pointers, and setAV never puts a Null value in.
    Entries m_entries;
    // Guards m_entries against concurrent setAV and remove calls.
    std::mutex m_mutex;
};

} // namespace DataObjects
