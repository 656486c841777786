#pragma once

#include <cstddef>
#include <string>

namespace platform {

/// While a program holds a password: no core dump of it is written (and no other process of the same user
/// may read its memory). Linux makes the process non-dumpable; Windows writes no core file of its own, so
/// there it changes nothing. Call once, before the password is read.
void KeepMemoryOutOfCoreDumps();

/// Overwrites `size` bytes at `data` with zeros; the compiler may not drop this as a dead store.
void WipeMemory(void* data, std::size_t size);

/// Overwrites the whole buffer of `text` (its capacity, not only its length) and leaves it empty.
void WipeText(std::string& text);
void WipeText(std::u16string& text);

/// Wipes a text when it goes out of scope, on every way out.
template <typename Text>
class WipedOnExit {
public:
    explicit WipedOnExit(Text& text) : m_text(text) {}
    ~WipedOnExit() { WipeText(m_text); }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    Text& m_text;
};

}  // namespace platform
