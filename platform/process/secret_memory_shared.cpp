// Wiping a text's whole buffer, on top of each system's wipe.
#include "platform/process/secret_memory.h"

namespace platform {

namespace {

template <typename Text>
void WipeWholeBuffer(Text& text)
{
    // the bytes between the length and the capacity may hold an older, longer content: reach them through
    // the length, never past it
    text.resize(text.capacity());
    WipeMemory(text.data(), text.size() * sizeof(typename Text::value_type));
    text.clear();
}

}  // namespace

void WipeText(std::string& text)
{
    WipeWholeBuffer(text);
}

void WipeText(std::u16string& text)
{
    WipeWholeBuffer(text);
}

}  // namespace platform
