#pragma once

#include <locale>
#include <memory>
#include <string>

namespace RTE {

// Formats doubles with a fixed number of significant digits and a chosen decimal point;
// builds its locale once so that many numbers can be written cheaply.
class FloatConverter
{
public:
    explicit FloatConverter(unsigned int precision = 6);
    FloatConverter(unsigned int precision, char decimalPoint);
    FloatConverter(FloatConverter&&) noexcept = default;
    FloatConverter& operator=(FloatConverter&&) noexcept = default;
    FloatConverter(const FloatConverter&) = delete;
    FloatConverter& operator=(const FloatConverter&) = delete;
    ~FloatConverter();

    void append(std::string& text, double value) const;
    std::string toString(double value) const;

private:
    unsigned int m_precision;
    [[maybe_unused]] char m_decimalPoint; // kept with the class; formatting reads it from the locale
    std::unique_ptr<std::locale> m_locale; // none for "."
};

} // namespace RTE
