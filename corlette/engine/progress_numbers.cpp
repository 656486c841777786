/*
 * Keeps a position within a range; range changes and steps both finish in SetPos.
 */
#include "corlette/engine/progress_numbers.h"

#include <algorithm>

namespace corlette {

void ProgressNumbers::SetRange(int newLow, int newHigh)
{
    low = newLow;
    high = newHigh;
    SetPos(pos);
}

void ProgressNumbers::SetPos(int newPos)
{
    // If high is below low, max keeps std::clamp's bounds ordered and pos becomes low.
    pos = std::clamp(newPos, low, std::max(low, high));
}

void ProgressNumbers::StepIt()
{
    int next = pos + step;
    if (next > high) {
        // In 0 to 100, 95 plus 10 gives 105, which becomes 5.
        next = low + (next - high);  // wraps like the common control
    }
    SetPos(next);
}

}  // namespace corlette
