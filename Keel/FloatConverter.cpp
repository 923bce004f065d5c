/*
 * Turns doubles into text through one helper, AppendGeneral; the constructor decides whether a
 * locale is passed to it, and toString is append on an empty string.
 */
#include "Keel/FloatConverter.h"

#include "Keel/DecimalPointFacet.h"
#include "Keel/GeneralNumberText.h"

namespace RTE {

FloatConverter::FloatConverter(unsigned int precision) : m_precision(precision), m_decimalPoint('.') {}

FloatConverter::FloatConverter(unsigned int precision, char decimalPoint)
    : m_precision(precision), m_decimalPoint(decimalPoint)
{
    // Without a locale append uses the general form, which already writes '.'.
    if (decimalPoint != '.')
        m_locale = std::make_unique<std::locale>(Private::LocaleWithDecimalPoint(decimalPoint));
}

FloatConverter::~FloatConverter() = default;

void FloatConverter::append(std::string& text, double value) const
{
    Private::AppendGeneral(text, value, m_precision, m_locale.get());
}

std::string FloatConverter::toString(double value) const
{
    std::string text;
    append(text, value);
    return text;
}

} // namespace RTE
