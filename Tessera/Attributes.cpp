#include "Tessera/Attributes.h"

namespace DataObjects {

Attributes::~Attributes() = default;

void Attributes::merge(const Attributes& other, bool overwrite)
{
    // Taken once up front, so that merging a set into itself sees its original content.
    const std::vector<Attribute> incoming = other.toStdVector();
    for (const Attribute& attribute : incoming) {
        if (overwrite) {
            if (contains(attribute.name))
                remove(attribute.name);
            setAttribute(attribute);
        } else if (!contains(attribute.name)) {
            setAttribute(attribute);
        }
    }
}

namespace Private {

int countWithinEntries(long long count, const Attributes& attributes)
{
    if (count <= 0)
        return 0;
    const std::size_t entries = attributes.toStdVector().size();
    return static_cast<unsigned long long>(count) > entries ? static_cast<int>(entries) : static_cast<int>(count);
}

} // namespace Private

} // namespace DataObjects
