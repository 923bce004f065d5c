#pragma once

#include "Keel/Exception.h"

#include <QString>

#include <initializer_list>
#include <memory>
#include <utility>

namespace Storage {
class Settings;
}

// What the calibrated frame transformers share in handling their files beside a stream.
namespace DataObjects::Private {

// The file of a calibration: the prefix in place of %1 in the pattern ("%1-dark.im7").
QString calibrationPath(const char* pattern, const QString& prefix);

// A calibration file is never replaced: LogicError with the message, %1 the path, when a
// file or folder is there.
void refuseExisting(const QString& path, const char* message);

// Writes a settings document of the class, version 1, holding the int32 values; throws
// FileWriteError for the path when the file cannot be written, which then keeps no content.
void storeIntegerSettings(const QString& path, const QString& className,
                          std::initializer_list<std::pair<QString, int>> values);

// The int32 value of the key, which must exist; a value of another class is refused with
// the settings error for it.
int integerSetting(const Storage::Settings& settings, const QString& key);

[[noreturn]] void throwNullPointer(const char* file, unsigned int line);

// The pointer, unless it is empty: InvalidArgumentError "Pointer may not be NULL" naming
// the source file and line of the caller.
template <class Pointer>
Pointer notNull(Pointer pointer, const char* file, unsigned int line)
{
    if (!pointer)
        throwNullPointer(file, line);
    return pointer;
}

} // namespace DataObjects::Private
