#pragma once

#include "Tessera/AttributeValue.h"

#include <QString>

#include <string>

namespace DataObjects {

// One named attribute value.
class Attribute
{
public:
    std::string name;
    AttributeValue value;

    // A name must not end in a digit (after trimming) and holds only letters, digits, blanks and "_".
    static bool isNameValid(const std::string& name);
    static bool isNameValid(const QString& name);
};

} // namespace DataObjects
