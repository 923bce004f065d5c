#pragma once

namespace filewatch {

// The kind of a change.
enum class Event
{
    added,
    removed,
    modified,
    renamed_old,
    renamed_new
};

} // namespace filewatch
