#pragma once

namespace RTE::ThreadHandle {

long long GetThreadId();
// The thread that loaded the library.
long long GetMainThreadId();
bool IsMainThread();

namespace Private {
// Called once by the library's start-up on the loading thread.
void recordMainThread();
} // namespace Private

} // namespace RTE::ThreadHandle
