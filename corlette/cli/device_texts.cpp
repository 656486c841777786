/*
 * Puts a device text on one line by delegating to Simplified.
 */
#include "corlette/cli/device_texts.h"

#include "corlette/engine/device_identification.h"

namespace corlette::cli {

std::u16string OneLine(std::u16string_view text)
{
    return Simplified(text);
}

}  // namespace corlette::cli
