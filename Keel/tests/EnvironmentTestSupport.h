/*
 * Changes an environment variable while an object lives and restores its earlier value, or its
 * absence, when the object is destroyed.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets (or, with no value, removes) an environment variable for one test.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : m_name(name)
    {
        // The old text is copied before Apply, since changing the variable may invalidate the
        // pointer from getenv.
        if (const char* old = std::getenv(name))
            m_old = old;
        Apply(value);
    }
    ~ScopedVariable() { Apply(m_old); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Apply(const std::optional<std::string>& value)
    {
        if (value)
            setenv(m_name, value->c_str(), 1);
        else
            unsetenv(m_name);
    }

    // Not copied, so the name must outlive the object.
    const char* m_name;
    std::optional<std::string> m_old;
};
