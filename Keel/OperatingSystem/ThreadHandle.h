#pragma once

#include <QString>

#include <cstdint>

// Identifiers, priorities, processor affinity and names of the current process and its threads.
// A thread or process "handle" carries the thread or process identifier.
namespace RTE::ThreadHandle {

// The thread that loaded the library.
long long GetMainThreadId();
bool IsMainThread();

void* GetProcessHandle();
long long GetProcessId();
void* GetThreadHandle();
long long GetThreadId();

// Priorities are nice values; the class applies to every thread of the process.
bool SetAppPriorityClass(int priorityClass);
bool SetPriority(int priority, void* threadHandle);

// Limits every thread of the process to the processors first .. first + count - 1 (each modulo 64);
// a group of 0 or more is checked first.
bool SetProcessCoreAffinity(int firstProcessor, int processorCount, int group);
// Only processor group 0 exists here.
bool SetProcessGroupAffinity(int group);

// Names the calling thread for debuggers and process lists (at most 15 bytes of UTF-8).
void SetThreadName(const QString& name);

// "cpu affinity: <processors> / group affinity: <groups>", "none" for an empty list.
QString dumpCoreAndProcessAffinity();

namespace Private {
// Called once by the library's start-up on the loading thread.
void recordMainThread();

// The platform's part.
// The processors 0 to 63 that the process may run on; false when they cannot be read.
bool processAffinityMask(std::uint64_t& mask);
bool setProcessAffinityMask(std::uint64_t mask);
} // namespace Private

} // namespace RTE::ThreadHandle

namespace RTE {

// Stores the count, or 1 when it is below 2.
void setMaxThreadCount(int count);
// The number of threads that the system grants, which is always 1; the flag is not used.
int getMaxThreadCount(bool forceSingleThread);
int getMaxThreadCount(int requested, bool forceSingleThread);
int getProcessorCount();

} // namespace RTE
