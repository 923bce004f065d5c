#pragma once

#include "Keel/DefaultThreadExeptionHandler.h"

#include <memory>
#include <thread>

namespace RTE {

// Base of a thread whose body a subclass writes. An exception that escapes the body becomes
// a text for the handler; the body of a subclass that uses its own members must have ended
// (Join) before the subclass's destructor runs.
class Thread
{
public:
    explicit Thread(std::shared_ptr<I_ThreadExceptionHandler> handler = CreateDefaultThreadExeptionHandler());
    // Waits for the body.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

protected:
    // Waits for an earlier run, then starts the body on a new thread.
    void Create();
    void Join();
    void ThreadFunctionInternal();
    virtual void ThreadFunction() = 0;

private:
    std::thread m_thread;
    std::shared_ptr<I_ThreadExceptionHandler> m_handler;
};

} // namespace RTE
