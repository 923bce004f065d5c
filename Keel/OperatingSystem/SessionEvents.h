#pragma once

// The end of the user's session (log-off, shut-down) as the platform announces it.
namespace RTE::Private::SessionEvents {

// Calls onEnd on a thread of its own when the session ends, then lets the ending go on.
void install(void (*onEnd)());
// Puts back what was there before and stops the thread.
void remove() noexcept;

} // namespace RTE::Private::SessionEvents
