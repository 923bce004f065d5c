/*
 * Keeps attributes in a map from name to an owned value and treats points in names as a hierarchy.
 * Writes from setAttribute, setAttributeValue and the building constructors end in setAV, which
 * stores a clone or, for a Null value, hands over to remove. Removing a name also takes its
 * children. Copies are deep, and every container has its own mutex, which is neither copied nor
 * moved.
 */
#include "Tessera/AttributesContainer.h"

#include "Keel/Exception.h"

namespace DataObjects {

namespace {

// True for the name itself and its children "name.*" in the dotted hierarchy.
bool isSelfOrChild(const std::string& entry, const std::string& name)
{
    // For the name "Scan", "Scan" and "Scan.Time" match but "Scanner" does not, as its next
    // character is no point. A shorter entry fails the comparison first, so the index is never out
    // of range.
    return entry.compare(0, name.size(), name) == 0 && (entry.size() == name.size() || entry[name.size()] == '.');
}

} // namespace

AttributesContainer::AttributesContainer() = default;

// Written by hand because neither the mutex nor the unique_ptr values can be copied.
AttributesContainer::AttributesContainer(const AttributesContainer& other)
    : Attributes(other), m_entries(copyOf(other.m_entries))
{
}

AttributesContainer::AttributesContainer(AttributesContainer&& other) noexcept
    : Attributes(other), m_entries(std::move(other.m_entries))
{
    // A moved-from map is only guaranteed to be valid, not empty, so it is emptied explicitly.
    other.m_entries.clear();
}

AttributesContainer::AttributesContainer(const std::vector<Attribute>& attributes)
{
    apply(attributes);
}

// Works for any Attributes implementation by going through its list form.
AttributesContainer::AttributesContainer(const Attributes& other)
{
    apply(other.toStdVector());
}

AttributesContainer& AttributesContainer::operator=(const AttributesContainer& other)
{
    if (this != &other) {
        // The copy is finished before anything changes, so if cloning throws, this container keeps
        // its content.
        Entries copy = copyOf(other.m_entries);
        m_entries.swap(copy);
    }
    return *this;
}

AttributesContainer& AttributesContainer::operator=(AttributesContainer&& other) noexcept
{
    if (this != &other) {
        m_entries.clear();
        m_entries.swap(other.m_entries);
    }
    return *this;
}

AttributesContainer::~AttributesContainer() = default;

void AttributesContainer::setAttribute(const Attribute& attribute)
{
    setAV(attribute.name, attribute.value);
}

// A name that is not found gives a Null value, while an empty name throws. The result is a copy,
// unaffected by later writes.
AttributeValue AttributesContainer::attributeValue(const std::string& name) const
{
    if (name.empty())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Empty name."));
    const auto found = m_entries.find(name);
    return found == m_entries.end() ? AttributeValue() : *found->second;
}

Attribute AttributesContainer::attribute(const std::string& name) const
{
    return Attribute{name, attributeValue(name)};
}

// Without a star, removes the name and its children. With one, the text before the first star is a
// plain prefix and the rest is ignored: "Sc*" removes "Scan" and "Scanner", and "*" removes
// everything. Unknown names are no error.
void AttributesContainer::remove(const std::string& name)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t star = name.find('*');
    const std::string prefix = star == std::string::npos ? name : name.substr(0, star);
    // The whole map is walked because children need not follow their parent directly: "A-x" sorts
    // between "A" and "A.b".
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const bool matches = star == std::string::npos ? isSelfOrChild(it->first, name)
                                                       : it->first.compare(0, prefix.size(), prefix) == 0;
        it = matches ? m_entries.erase(it) : std::next(it);
    }
}

bool AttributesContainer::contains(const std::string& name) const
{
    return m_entries.find(name) != m_entries.end();
}

void AttributesContainer::clear()
{
    m_entries.clear();
}

std::unique_ptr<Attributes> AttributesContainer::clone() const
{
    return std::make_unique<AttributesContainer>(*this);
}

bool AttributesContainer::isEmpty() const
{
    return m_entries.empty();
}

std::vector<Attribute> AttributesContainer::toStdVector() const
{
    std::vector<Attribute> attributes;
    attributes.reserve(m_entries.size());
    for (const auto& [name, value] : m_entries)
        attributes.push_back(Attribute{name, *value});
    return attributes;
}

void AttributesContainer::setAV(const std::string& name, const AttributeValue& value)
{
    // This branch must come before the lock, because remove locks the same non-recursive mutex and
    // would otherwise deadlock.
    if (value.IsNull()) {
        remove(name);
        return;
    }
    std::unique_ptr<AttributeValue> copy = value.Clone();
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[name] = std::move(copy);
}

// Adds attributes in order, a repeated name replacing the earlier one with its children: from "A",
// "A.b", "A" only the last "A" remains.
void AttributesContainer::apply(const std::vector<Attribute>& attributes)
{
    for (const Attribute& attribute : attributes) {
        if (contains(attribute.name))
            remove(attribute.name);
        setAttribute(attribute);
    }
}

AttributesContainer::Entries AttributesContainer::copyOf(const Entries& entries)
{
    Entries copy;
    // The source is already sorted, so the end is always the right hint and each insertion avoids
    // a search.
    for (const auto& [name, value] : entries)
        copy.emplace_hint(copy.end(), name, value->Clone());
    return copy;
}

} // namespace DataObjects
