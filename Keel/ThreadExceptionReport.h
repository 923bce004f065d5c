#pragma once

#include <QString>

// The process-wide table of texts of exceptions that ended threads, one per thread; the
// main thread files under key 0, every other thread under its identifier.
namespace RTE::ThreadExceptionReport {

// Sets the calling thread's text, replacing an earlier one.
void Add(const QString& text);
void UnregisterThread();
void Clean();
// "Main thread: <text>\n", then "Thread id=<id>: <text>\n" per other thread in ascending order.
QString Dump();

} // namespace RTE::ThreadExceptionReport
