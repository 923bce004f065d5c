#pragma once

#include <cstdint>

namespace BufferApi {

// Which vector of a position: 1 to 4 the choices 0 to 3, 5 and 6 the positions whose
// ACTIVE_CHOICE holds the marks 4 and 5; 0 no vector, or, as a request, the active choice.
enum E_VectorActive : std::int32_t
{
    VA_NoVector = 0,
    VA_Choice0 = 1,
    VA_Choice1 = 2,
    VA_Choice2 = 3,
    VA_Choice3 = 4,
    VA_Marked4 = 5,
    VA_Marked5 = 6
};

namespace Private {

// What a read with the selector does: the choice to read (-1: none) and the result.
struct VectorRead
{
    int choice;
    E_VectorActive result;
};

// What a write with the selector does: the ENABLED value, the choice to write (-1: none)
// and the ACTIVE_CHOICE value (-1: none written).
struct VectorWrite
{
    bool enabled;
    int choice;
    int activeChoice;
};

VectorRead DecideRead(E_VectorActive which, unsigned choices, bool enabled, int activeChoice);
VectorWrite DecideWrite(E_VectorActive which, unsigned choices);

} // namespace Private

} // namespace BufferApi
