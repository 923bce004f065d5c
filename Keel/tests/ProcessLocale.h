#pragma once

// Process locales for tests of texts that must not depend on them.

#include <locale>
#include <string>

// German-style punctuation: decimal comma and grouped thousands.
class GermanPunctuation : public std::numpunct<char>
{
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Makes a locale the global one for its lifetime.
class GlobalLocaleGuard
{
public:
    explicit GlobalLocaleGuard(const std::locale& locale) : m_before(std::locale::global(locale)) {}
    ~GlobalLocaleGuard() { std::locale::global(m_before); }
    GlobalLocaleGuard(const GlobalLocaleGuard&) = delete;
    GlobalLocaleGuard& operator=(const GlobalLocaleGuard&) = delete;

private:
    std::locale m_before;
};
