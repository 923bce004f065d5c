/*
 * Runs a subclass's body on a std::thread and turns an exception that escapes it into a text for
 * the handler, which is called on that same thread.
 */
#include "Keel/Thread.h"

#include "Keel/Exception.h"

#include <string>

namespace RTE {

Thread::Thread(std::shared_ptr<I_ThreadExceptionHandler> handler) : m_handler(std::move(handler)) {}

Thread::~Thread()
{
    Join();
}

void Thread::Create()
{
    // Assigning to a std::thread that is still joinable would end the process through
    // std::terminate.
    Join();
    m_thread = std::thread(&Thread::ThreadFunctionInternal, this);
}

void Thread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void Thread::ThreadFunctionInternal()
{
    std::string text;
    try
    {
        ThreadFunction();
    }
    catch (const Exception& e)
    {
        text = e.message().toLatin1().toStdString();
    }
    catch (const std::exception& e)
    {
        text = e.what();
    }
    catch (const std::string& e)
    {
        text = e;
    }
    catch (...)
    {
        text = "Unknown exception";
    }
    // An empty text stands for a run with nothing to report.
    if (!text.empty() && m_handler)
        m_handler->HandleException(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace RTE
