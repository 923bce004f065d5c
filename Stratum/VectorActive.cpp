/*
 * Turns a vector selector and a position's stored state into the choice to read or write, without
 * touching any buffer.
 */
#include "Stratum/VectorActive.h"

#include <algorithm>

namespace BufferApi::Private {

VectorRead DecideRead(E_VectorActive which, unsigned choices, bool enabled, int activeChoice)
{
    const int last = int(choices) - 1;
    if (which == VA_NoVector) {
        if (!enabled)
            return {-1, VA_NoVector};
        const int choice = std::min(last, activeChoice);
        if (choice < 0)
            return {-1, VA_NoVector};
        // The result reports the stored mark, not the clamped choice: with 2 choices and
        // activeChoice 4, choice 1 is read and VA_Marked4 returned.
        return {choice, E_VectorActive(int(unsigned(activeChoice) + 1u))};
    }
    if (which < VA_NoVector || which > VA_Marked5)
        return {-1, VA_NoVector};
    const int choice = std::min(int(which) - 1, 3);
    if (choice > last)
        return {-1, VA_NoVector};
    return {choice, E_VectorActive(choice + 1)};
}

VectorWrite DecideWrite(E_VectorActive which, unsigned choices)
{
    if (which == VA_NoVector)
        return {false, -1, -1};
    if (which < VA_NoVector || which > VA_Marked5)
        return {true, -1, -1};
    const int wanted = std::min(int(which) - 1, 3);
    // VA_Marked4 with 2 choices writes choice 1 and stores 4.
    const int choice = std::min(int(choices) - 1, wanted);
    return {true, choice, int(which) - 1};
}

} // namespace BufferApi::Private
