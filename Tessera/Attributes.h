#pragma once

#include "Tessera/Attribute.h"
#include "Tessera/AttributeValue.h"

#include "Keel/Exception.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace DataObjects {

// A set of named attribute values. Names are 8-bit texts; a point makes a hierarchy,
// and storing a Null value under a name removes the name.
class Attributes
{
public:
    virtual ~Attributes();

    virtual void setAttribute(const Attribute& attribute) = 0;
    virtual AttributeValue attributeValue(const std::string& name) const = 0;
    virtual Attribute attribute(const std::string& name) const = 0;
    virtual void remove(const std::string& name) = 0;
    virtual bool contains(const std::string& name) const = 0;
    virtual void clear() = 0;
    virtual std::unique_ptr<Attributes> clone() const = 0;
    virtual bool isEmpty() const = 0;
    virtual std::vector<Attribute> toStdVector() const = 0;

    // Copies the other set's attributes into this one; with overwrite a name present on
    // both sides (and its children here) gives way to the other's value.
    void merge(const Attributes& other, bool overwrite);

    template <class T>
    void setAttributeValue(const std::string& name, const T& v)
    {
        setAV(name, AttributeValue(v));
    }

    template <class T>
    void setTypedValue(const std::string& name, const T& value)
    {
        setAV(name, AttributeValue(value));
    }

    // Element index of the list of T stored under name.
    template <class T>
    T listElementAt(const std::string& name, std::size_t index) const
    {
        const std::vector<T> list = attributeValue(name).template value<std::vector<T>>();
        RTE_EXPECTS(list.size() > index);
        return list[index];
    }

protected:
    virtual void setAV(const std::string& name, const AttributeValue& value) = 0;
};

namespace Private {

// A count read from the set, bounded by 0 and the number of entries the set holds: every
// counted item brings attributes of its own, so a larger count is damaged and must not
// make a reader build or walk millions of empty items.
int countWithinEntries(long long count, const Attributes& attributes);

} // namespace Private

} // namespace DataObjects
