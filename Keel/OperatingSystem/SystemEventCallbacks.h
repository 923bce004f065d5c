#pragma once

#include <functional>

namespace RTE::Private {

// The callbacks of the operating-system events. Ending them first unhooks the event filter and
// the session-end handlers, so that nothing calls into a library that is going away.
struct SystemEventCallbacks
{
    SystemEventCallbacks() = default;
    ~SystemEventCallbacks();
    SystemEventCallbacks(const SystemEventCallbacks&) = delete;
    SystemEventCallbacks& operator=(const SystemEventCallbacks&) = delete;

    std::function<void(void*)> applicationCrash;
    std::function<void()> shutdown;
    std::function<void()> resume;
    std::function<void()> suspend;
};

} // namespace RTE::Private
