#pragma once

#include <cstddef>
#include <locale>
#include <string>

namespace RTE::Private {

// The "C" number punctuation with another decimal point and no digit grouping.
template <class CharT>
class DecimalPointFacet : public std::numpunct<CharT>
{
public:
    // Reference count zero: the locale that receives the facet owns it.
    explicit DecimalPointFacet(CharT decimalPoint)
        : std::numpunct<CharT>(std::size_t{0}), m_decimalPoint(decimalPoint)
    {
    }

protected:
    CharT do_decimal_point() const override { return m_decimalPoint; }
    std::string do_grouping() const override { return std::string(); }

private:
    CharT m_decimalPoint;
};

// The global locale of this moment with the given decimal point.
inline std::locale LocaleWithDecimalPoint(char decimalPoint)
{
    return std::locale(std::locale(), new DecimalPointFacet<char>(decimalPoint));
}

} // namespace RTE::Private
