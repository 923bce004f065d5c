#include "Keel/CapturedException.h"

#include "Keel/Exception.h"

#include <string>

namespace RTE::Private {

namespace {

// A std::exception that carries nothing but the text of the one it stands for.
class StandardExceptionText : public std::exception
{
public:
    explicit StandardExceptionText(const char* text) : m_text(text) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

} // namespace

std::exception_ptr CaptureCurrentException() noexcept
{
    // The outer handler takes what the inner ones leave: other types, and a failed copy.
    try
    {
        try
        {
            throw;
        }
        catch (const Exception& e)
        {
            return std::make_exception_ptr(Exception(e));
        }
        catch (const std::exception& e)
        {
            return std::make_exception_ptr(StandardExceptionText(e.what()));
        }
    }
    catch (...)
    {
        return std::current_exception();
    }
}

} // namespace RTE::Private
