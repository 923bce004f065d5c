/*
 * Checks attribute names against a narrow character set; the QString form converts to Latin-1 and
 * leaves the decision to the std::string form.
 */
#include "Tessera/Attribute.h"

#include "Keel/StringHelpers.h"

#include <QByteArray>

namespace DataObjects {

namespace {

bool isNameCharacter(char c)
{
    // Spelled-out ASCII ranges keep the result independent of the locale and turn away accented
    // letters.
    return c == ' ' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

bool Attribute::isNameValid(const std::string& name)
{
    if (RTE::String::endsWithDigit(name))
        return false;
    for (const char c : name) {
        if (!isNameCharacter(c))
            return false;
    }
    return true;
}

bool Attribute::isNameValid(const QString& name)
{
    const QByteArray latin1 = name.toLatin1();
    const qsizetype nul = latin1.indexOf('\0');
    return isNameValid(std::string(latin1.constData(), std::size_t(nul < 0 ? latin1.size() : nul)));
}

} // namespace DataObjects
