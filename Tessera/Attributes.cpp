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

} // namespace DataObjects
